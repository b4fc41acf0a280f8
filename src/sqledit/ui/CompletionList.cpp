#include "sqledit/ui/CompletionList.h"

#include <Qsci/qscilexer.h>
#include <Qsci/qsciscintilla.h>

#include <QFontMetrics>
#include <QGuiApplication>
#include <QTimer>

namespace calvenor::sqledit {

namespace {

constexpr int ListId = 1;
// The list box's size: lines in view, and its width in pixels.
constexpr int ListLines = 10;
constexpr int ListWidth = 260;

} // namespace

CompletionList::CompletionList(QsciScintilla& editor) : QObject(&editor), m_editor(editor)
{
    connect(&m_editor, &QsciScintilla::userListActivated, this,
            [this](int id, const QString& chosen) {
                if (id == ListId)
                    choose(int(m_items.indexOf(chosen)));
            });
    // A letter typed into the open list narrows it to the items that still match, once the
    // editor has taken the letter.
    connect(&m_editor, &QsciScintilla::SCN_CHARADDED, this, [this](int character) {
        const QChar typed(character);
        // A character the editor counts as part of a word (typedWord): letters, digits and '_'.
        if (m_editor.isListActive() && (typed.isLetterOrNumber() || typed == QLatin1Char('_')))
            QTimer::singleShot(0, this, &CompletionList::showAgain);
    });
}

void CompletionList::show(const QStringList& items, const QStringList& inserts, MatchOn matchOn)
{
    m_items = items;
    m_inserts = inserts;
    m_matchOn = matchOn;
    showAgain();
}

void CompletionList::showAgain()
{
    const QString typed = typedWord();
    QStringList shown;
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        if (matches(i, typed))
            shown.append(m_items[i]);
    }
    // The list box places itself on the editor's screen: an editor that is not on one (hidden)
    // keeps the items without the box.
    const QPoint centre = m_editor.mapToGlobal(m_editor.rect().center());
    if (shown.isEmpty() || !m_editor.isVisible() || !QGuiApplication::screenAt(centre)) {
        m_editor.cancelList();
        return;
    }
    const QFont font = m_editor.lexer() ? m_editor.lexer()->defaultFont() : m_editor.font();
    const int charWidth = qMax(1, QFontMetrics(font).averageCharWidth());
    m_editor.SendScintilla(QsciScintilla::SCI_AUTOCSETMAXHEIGHT, ListLines);
    m_editor.SendScintilla(QsciScintilla::SCI_AUTOCSETMAXWIDTH, ListWidth / charWidth);
    m_editor.showUserList(ListId, shown);
}

void CompletionList::close()
{
    m_editor.cancelList();
}

bool CompletionList::matches(qsizetype index, const QString& typed) const
{
    const QString matched = m_matchOn == MatchOn::Insert
                                ? m_inserts.value(index)
                                : m_items[index].section(QLatin1Char('\t'), 0, 0);
    return matched.startsWith(typed, Qt::CaseInsensitive);
}

QString CompletionList::typedWord(long* start, long* caret) const
{
    const long at = m_editor.SendScintilla(QsciScintilla::SCI_GETCURRENTPOS);
    const long from = m_editor.SendScintilla(QsciScintilla::SCI_WORDSTARTPOSITION,
                                             static_cast<unsigned long>(at), true);
    if (start)
        *start = from;
    if (caret)
        *caret = at;
    return from < at ? m_editor.text(int(from), int(at)) : QString();
}

void CompletionList::choose(int index)
{
    if (index < 0 || index >= m_inserts.size())
        return;
    long start = 0;
    long caret = 0;
    const QString typed = typedWord(&start, &caret);
    if (!typed.isEmpty() && matches(index, typed))
        m_editor.SendScintilla(QsciScintilla::SCI_DELETERANGE, static_cast<unsigned long>(start),
                               caret - start);
    // Positions count the text's UTF-8 bytes: the caret goes behind the inserted text.
    const long at = m_editor.SendScintilla(QsciScintilla::SCI_GETCURRENTPOS);
    m_editor.insert(m_inserts[index]);
    const long behind = at + long(m_inserts[index].toUtf8().size());
    m_editor.SendScintilla(QsciScintilla::SCI_GOTOPOS, static_cast<unsigned long>(behind));
}

} // namespace calvenor::sqledit
