/*
 * Finds and replaces text in the editor through Scintilla's target range, and asks for the terms
 * in a dialog. The state carries the values between the two: the dialog is preset from it,
 * readInto writes the dialog's values back, and searchEditor reads them without changing them. The
 * direction reaches searchEditor as an argument of its own, so the state's backwards value has no
 * effect there. Neither the dialog nor the search sets currentFromCaret; that is left to the
 * caller.
 */
#include "shell/EditorSearch.h"

#include "session/AppTexts.h"
#include "widgets/DialogButtons.h"

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace calvenor::shell {

namespace {

constexpr int HistorySize = 20;

QComboBox* historyBox(const char* name, const QString& text, const QStringList& history)
{
    auto* box = new QComboBox;
    box->setObjectName(QString::fromLatin1(name));
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->addItems(history);
    // Comes after the items, since filling an empty box makes its first entry the current text.
    box->setCurrentText(text);
    return box;
}

QCheckBox* optionBox(const char* name, const char* caption, bool checked)
{
    auto* box = new QCheckBox(session::mainText(caption));
    box->setObjectName(QString::fromLatin1(name));
    box->setChecked(checked);
    return box;
}

// Moves the text to the front of the history: b used again in a, b, c gives b, a, c. Removing it
// first avoids duplicates; an empty text is not kept, and beyond 20 entries the oldest drop off.
void remember(QStringList& history, const QString& text)
{
    if (text.isEmpty())
        return;
    history.removeAll(text);
    history.prepend(text);
    while (history.size() > HistorySize)
        history.removeLast();
}

// A half-open range of byte positions in the document.
struct Range
{
    int from;
    int to;
};

} // namespace

int searchEditor(QsciScintilla* editor, const EditorSearchState& state, bool backwards,
                 ReplaceMode mode)
{
    if (!editor || state.text.isEmpty())
        return 0;
    // The search works on bytes, so both texts are encoded as the document is.
    const QByteArray pattern = editor->isUtf8() ? state.text.toUtf8() : state.text.toLatin1();
    const QByteArray replacement =
        editor->isUtf8() ? state.replaceText.toUtf8() : state.replaceText.toLatin1();
    const long length = editor->SendScintilla(QsciScintilla::SCI_GETLENGTH);
    const long selStart = editor->SendScintilla(QsciScintilla::SCI_GETSELECTIONSTART);
    const long selEnd = editor->SendScintilla(QsciScintilla::SCI_GETSELECTIONEND);

    // The scope of the search and where it starts.
    Range scope{0, int(length)};
    // An empty selection does not limit the search, even when only the selection is asked for.
    if (state.selectionOnly && selStart != selEnd)
        scope = Range{int(selStart), int(selEnd)};
    int start = backwards ? scope.to : scope.from;
    // Starting past the selected match keeps the search from finding it again: with 10..14
    // selected, forwards starts at 14 and backwards at 10. Within a selection scope the search
    // starts at the scope's edge instead.
    if (state.currentFromCaret && !(state.selectionOnly && selStart != selEnd))
        start = int(backwards ? selStart : selEnd);

    int flags = 0;
    if (state.caseSensitive)
        flags |= QsciScintilla::SCFIND_MATCHCASE;
    if (state.wholeWords)
        flags |= QsciScintilla::SCFIND_WHOLEWORD;
    editor->SendScintilla(QsciScintilla::SCI_SETSEARCHFLAGS, flags);

    // Returns start and end of the next match between the given position and the scope's limit, or
    // -1, -1. A target whose start lies behind its end makes Scintilla search backwards, so the
    // same calls serve both directions; after a hit the target is the match, which is where the
    // end comes from.
    auto findFrom = [&](int from) -> std::pair<long, long> {
        const int limit = backwards ? scope.from : scope.to;
        editor->SendScintilla(QsciScintilla::SCI_SETTARGETSTART, from);
        editor->SendScintilla(QsciScintilla::SCI_SETTARGETEND, limit);
        const long at = editor->SendScintilla(QsciScintilla::SCI_SEARCHINTARGET, pattern.size(),
                                              pattern.constData());
        if (at < 0)
            return {-1, -1};
        return {at, editor->SendScintilla(QsciScintilla::SCI_GETTARGETEND)};
    };

    int found = 0;
    if (mode == ReplaceMode::All) {
        // Groups the replacements, so that one undo takes them back together.
        editor->beginUndoAction();
        int from = start;
        while (true) {
            const auto [at, end] = findFrom(from);
            if (at < 0)
                break;
            editor->SendScintilla(QsciScintilla::SCI_SETTARGETSTART, at);
            editor->SendScintilla(QsciScintilla::SCI_SETTARGETEND, end);
            const long written = editor->SendScintilla(QsciScintilla::SCI_REPLACETARGET,
                                                       replacement.size(), replacement.constData());
            ++found;
            const int change = int(written - (end - at));
            // The end of the scope moves with the text: if 8..10 in the scope 0..10 becomes five
            // bytes, both the limit and the next start are 13. With the limit left at 10 the
            // target would be reversed and the search would run backwards.
            scope.to += change;
            // Forwards goes on behind the new text, so replacing a by aa comes to an end;
            // backwards goes on before it.
            from = backwards ? int(at) : int(at + written);
            if (backwards && from <= scope.from)
                break;
        }
        editor->endUndoAction();
    } else {
        const auto [at, end] = findFrom(start);
        if (at >= 0) {
            found = 1;
            if (mode == ReplaceMode::Once) {
                editor->SendScintilla(QsciScintilla::SCI_SETTARGETSTART, at);
                editor->SendScintilla(QsciScintilla::SCI_SETTARGETEND, end);
                const long written = editor->SendScintilla(
                    QsciScintilla::SCI_REPLACETARGET, replacement.size(), replacement.constData());
                editor->SendScintilla(QsciScintilla::SCI_SETSEL, at, at + written);
            } else if (backwards) {
                // Puts the caret at the start of the match, where a backward search goes on.
                editor->SendScintilla(QsciScintilla::SCI_SETSEL, end, at);
            } else {
                editor->SendScintilla(QsciScintilla::SCI_SETSEL, at, end);
            }
            editor->SendScintilla(QsciScintilla::SCI_SCROLLCARET);
        }
    }
    if (found == 0) {
        QApplication::beep();
        // Nothing was replaced in this case, so the positions read at the beginning still hold.
        const long collapse = backwards ? selStart : selEnd;
        editor->SendScintilla(QsciScintilla::SCI_SETSEL, collapse, collapse);
    }
    return found;
}

EditorSearchDialog::EditorSearchDialog(bool replace, const EditorSearchState& state,
                                       QWidget* parent)
    : QDialog(parent), m_replace(replace),
      m_text(historyBox("cbSearchText", state.text, state.textHistory)),
      m_backwards(optionBox("cbSearchBackwards", "search.Backwards", state.backwards)),
      m_caseSensitive(
          optionBox("cbSearchCaseSensitive", "search.CaseSensitive", state.caseSensitive)),
      m_wholeWords(optionBox("cbSearchWholeWords", "search.WholeWords", state.wholeWords)),
      m_fromCaret(optionBox("cbSearchFromCaret", "search.FromCaret", state.fromCaret)),
      m_selectionOnly(
          optionBox("cbSearchSelectedOnly", "search.SelectionOnly", state.selectionOnly))
{
    setObjectName(replace ? QStringLiteral("TextReplaceDialog")
                          : QStringLiteral("TextSearchDialog"));
    setWindowTitle(session::mainText(replace ? "replace.Caption" : "search.Caption"));
    auto* form = new QFormLayout;
    form->addRow(session::mainText("search.Text"), m_text);
    if (replace) {
        m_replaceText = historyBox("cbReplaceText", state.replaceText, state.replaceHistory);
        form->addRow(session::mainText("replace.Text"), m_replaceText);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    for (QCheckBox* box :
         {m_caseSensitive, m_wholeWords, m_backwards, m_fromCaret, m_selectionOnly})
        layout->addWidget(box);
    widgets::DialogButtons buttons = widgets::addOkCancelButtons(this);
    if (replace) {
        auto* all = new QPushButton(session::mainText("replace.All"));
        all->setObjectName(QStringLiteral("btnReplaceAll"));
        buttons.row->insertWidget(buttons.row->indexOf(buttons.cancel), all);
        connect(all, &QPushButton::clicked, this, [this] {
            // Set before accept, so that replaceMode is right once the dialog has closed.
            m_mode = ReplaceMode::All;
            accept();
        });
    }
    layout->addLayout(buttons.row);
    connect(buttons.ok, &QPushButton::clicked, this, [this] {
        m_mode = m_replace ? ReplaceMode::Once : ReplaceMode::None;
        accept();
    });
    connect(buttons.cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void EditorSearchDialog::readInto(EditorSearchState& state) const
{
    state.backwards = m_backwards->isChecked();
    state.caseSensitive = m_caseSensitive->isChecked();
    state.wholeWords = m_wholeWords->isChecked();
    state.fromCaret = m_fromCaret->isChecked();
    state.selectionOnly = m_selectionOnly->isChecked();
    state.text = m_text->currentText();
    remember(state.textHistory, state.text);
    // Null in a search dialog, which leaves the replace text and its history as they were.
    if (m_replaceText) {
        state.replaceText = m_replaceText->currentText();
        remember(state.replaceHistory, state.replaceText);
    }
}

} // namespace calvenor::shell
