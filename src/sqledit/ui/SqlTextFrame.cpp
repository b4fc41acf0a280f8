/*
 * Wraps a QScintilla editor for SQL and adds completion lists, auto-correction, a painted error
 * line, case and indent commands and saving. Typed characters go through keyTyped, which corrects
 * a finished word and, after a ".", starts a timer whose tick looks for a table name before the
 * dot and asks for its columns. Columns are read in the background and shown only if the caret has
 * not moved; tables and templates are listed at once. Display texts and inserts are built in step,
 * so one index serves both.
 */
#include "sqledit/ui/SqlTextFrame.h"

#include "session/OptionsStore.h"
#include "session/ReaderJob.h"
#include "session/Session.h"
#include "session/SessionQueries.h"
#include "widgets/DocumentHost.h"
#include "widgets/ErrorDisplay.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "platform/AppPaths.h"
#include "platform/AtomicFile.h"
#include "platform/Error.h"
#include "platform/IniFile.h"
#include "sqledit/EditorStrings.h"
#include "sqledit/TableSql.h"
#include "sqledit/ui/CompletionList.h"
#include "sqledit/ui/EditorAppearance.h"
#include "sqledit/ui/EditorOptionValues.h"

#include <Qsci/qscilexer.h>
#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>
#include <QVBoxLayout>

namespace calvenor::sqledit {

namespace {

constexpr int ErrorMarker = 1;
constexpr int ErrorIndicator = 9;
constexpr int CodeInsightInterval = 700;

// The shared editor actions of the host that the popup carries, in popup order; an
// empty name is a separator.
constexpr const char* SharedPopupActions[] = {
    "actOpen",         "actSave",  "", "EditCopy", "EditPaste",      "EditCut",
    "EditSelectAll",   "EditUndo", "", "actFind",  "actSearchAgain", "actSearchPrevius",
    "actSearchReplace"};

// Shared by keyTyped, where a character outside this set ends a word, and by the timer check,
// which walks back over the set to find a table name. A "." is not in it, so in "shop.city." the
// walk stops at the start of "city".
bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

} // namespace

// A single pass with `current` as its state: null until the first header, then the template whose
// lines gather in `body`. A body line that itself starts with "[" and ends with "]" therefore
// begins a new template.
QList<CodeTemplate> parseCodeTemplates(const QString& text)
{
    QList<CodeTemplate> out;
    QString normalized = text;
    // Without this, each line of a CRLF file would keep its CR, and blank lines at the end of a
    // body would not count as empty.
    normalized.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    const QStringList lines = normalized.split(QLatin1Char('\n'));
    CodeTemplate* current = nullptr;
    QStringList body;
    auto finish = [&] {
        if (!current)
            return;
        while (!body.isEmpty() && body.last().isEmpty())
            body.removeLast();
        current->body = body.join(QLatin1Char('\n'));
        body.clear();
    };
    for (const QString& line : lines) {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']'))) {
            // The previous template must be finished before the append below, which may move the
            // list's items and leave `current` dangling until it is set again.
            finish();
            const QString inner = trimmed.mid(1, trimmed.size() - 2);
            const qsizetype bar = inner.indexOf(QLatin1Char('|'));
            CodeTemplate item;
            // "[sel | select all]" has its bar at index 4 of the inner text and gives "sel" and
            // "select all"; "[sel]" gives the shortcut "sel" and no description. Only the first
            // bar splits.
            item.shortcut = (bar < 0 ? inner : inner.left(bar)).trimmed();
            item.description = bar < 0 ? QString() : inner.mid(bar + 1).trimmed();
            out.append(item);
            current = &out.last();
            continue;
        }
        if (current)
            body.append(line);
    }
    // No header follows the last template, so its body is stored here.
    finish();
    return out;
}

SqlTextFrame::SqlTextFrame(session::Session& session, widgets::DocumentHost* host, QWidget* parent)
    : QWidget(parent), m_session(session), m_editor(new QsciScintilla(this)),
      m_popup(new QMenu(this)), m_tmrCodeInsight(new QTimer(this)),
      m_completion(new CompletionList(*m_editor))
{
    setObjectName(QStringLiteral("fraSQL"));
    m_editor->setObjectName(QStringLiteral("sySQLEdit"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_editor);

    // Designed defaults; applyEditorOptions replaces them in windows that want the user's.
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    m_editor->setFont(font);
    m_editor->setFrameShape(QFrame::NoFrame);
    m_editor->setAutoIndent(true);
    m_editor->setTabWidth(4);
    m_editor->setIndentationsUseTabs(true);
    m_editor->setUtf8(true);
    m_editor->setMarginWidth(1, SymbolMarginWidth);

    m_editor->markerDefine(QsciScintilla::Background, ErrorMarker);
    m_editor->setMarkerBackgroundColor(Qt::red, ErrorMarker);
    m_editor->indicatorDefine(QsciScintilla::TextColorIndicator, ErrorIndicator);
    m_editor->setIndicatorForegroundColor(Qt::white, ErrorIndicator);

    m_tmrCodeInsight->setObjectName(QStringLiteral("tmrCodeInsight"));
    m_tmrCodeInsight->setInterval(CodeInsightInterval);
    // Not a single-shot timer: it ticks every 700 ms until a tick finds a table name and stops it.
    connect(m_tmrCodeInsight, &QTimer::timeout, this, &SqlTextFrame::tmrCodeInsightTimer);
    connect(m_editor, &QsciScintilla::SCN_CHARADDED, this, &SqlTextFrame::keyTyped);
    // Added or removed lines shift the marked text, so the paint is put back on the stored line
    // number.
    connect(m_editor, &QsciScintilla::linesChanged, this, &SqlTextFrame::paintErrorLine);

    // Popup: the host's shared actions, then the frame's own.
    m_popup->setObjectName(QStringLiteral("TBPopupMenu1"));
    if (host) {
        for (const char* name : SharedPopupActions) {
            if (!*name) {
                m_popup->addSeparator();
            } else if (auto* act = host->hostWidget()->findChild<QAction*>(QLatin1String(name))) {
                m_popup->addAction(act);
            }
        }
        m_popup->addSeparator();
    }
    auto addOwn = [this](const char* name, EditorText caption, auto slot) {
        auto* act = new QAction(editorText(caption), this);
        act->setObjectName(QLatin1String(name));
        connect(act, &QAction::triggered, this, slot);
        m_popup->addAction(act);
        return act;
    };
    addOwn("actIncreaseIndent", EditorText::PopupIncreaseIndent, &SqlTextFrame::increaseIndent);
    addOwn("actDecreaseIndent", EditorText::PopupDecreaseIndent, &SqlTextFrame::decreaseIndent);
    addOwn("actUpper", EditorText::PopupUpper, &SqlTextFrame::upperSelection);
    addOwn("actLower", EditorText::PopupLower, &SqlTextFrame::lowerSelection);
    m_popup->addSeparator();
    QAction* sqlList =
        addOwn("actSqlList", EditorText::PopupSqlList, &SqlTextFrame::showTemplateCompletion);
    sqlList->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_J));
    sqlList->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // A WidgetWithChildrenShortcut is judged by the widgets its action is added to. Adding it to
    // the frame, besides the menu, lets Ctrl+J fire while the editor inside has the focus, and
    // keeps it apart from the same key in other frames.
    addAction(sqlList);
    auto* complete = new QAction(this);
    complete->setObjectName(QStringLiteral("actCompletion"));
    complete->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Space));
    complete->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(complete, &QAction::triggered, this, &SqlTextFrame::showCompletion);
    addAction(complete);

    m_editor->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_editor, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { m_popup->popup(m_editor->mapToGlobal(at)); });
}

SqlTextFrame::~SqlTextFrame() = default;

void SqlTextFrame::setLexer(QsciLexer* lexer)
{
    m_editor->setLexer(lexer);
}

// m_sqlText holds the text as last set here; typing does not update it, so sqlText() can differ
// from what the editor shows.
void SqlTextFrame::setSQLText(const QString& text)
{
    m_sqlText = text;
    m_editor->setText(text);
}

void SqlTextFrame::loadCodeTemplates()
{
    loadCodeTemplatesFrom(appDataPath(QStringLiteral("Utils/sql.dci")));
}

void SqlTextFrame::loadCodeTemplatesFrom(const QString& path)
{
    m_templates.clear();
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        m_templates = parseCodeTemplates(QString::fromUtf8(file.readAll()));
}

void SqlTextFrame::showTemplateCompletion()
{
    QStringList items;
    QStringList inserts;
    for (const CodeTemplate& item : m_templates) {
        items.append(item.shortcut + QLatin1Char('\t') + item.description);
        inserts.append(item.body);
    }
    // A template's body need not begin with its shortcut, so the typed word is matched against the
    // leading text of the item instead of the insert.
    m_completion->show(items, inserts, CompletionList::MatchOn::LeadingText);
}

void SqlTextFrame::showColumnCompletion(const QString& table)
{
    if (!m_serverLookups || !m_session.isConnected())
        return;
    if (m_columnRead)
        m_columnRead->cancel();
    using Columns = std::pair<QStringList, QStringList>; // names, types
    // The caret's byte position at the time of the request; if the answer finds the caret
    // elsewhere, neither the list nor columnNames and columnTypes change.
    const long caret = m_editor->SendScintilla(QsciScintilla::SCI_GETCURRENTPOS);
    auto show = [this, caret](const Columns& columns) {
        m_columnRead = nullptr;
        if (m_editor->SendScintilla(QsciScintilla::SCI_GETCURRENTPOS) != caret)
            return; // the user typed on
        m_columnNames = columns.first;
        m_columnTypes = columns.second;
        QStringList items;
        for (qsizetype i = 0; i < m_columnNames.size(); ++i)
            items.append(m_columnTypes.value(i) + QLatin1Char('\t') + m_columnNames[i]);
        m_completion->show(items, m_columnNames, CompletionList::MatchOn::Insert);
    };
    // The work gets its own connection and captures just the finished statement, not the frame.
    // What touches the frame is left to show, which also serves a failed read by passing on empty
    // columns.
    m_columnRead = session::readOnReader<Columns>(
        m_session.connection(), this,
        [sql = TableSql::describeInCurrentDatabase(table)](db::Connection& reader, Job&) {
            db::Query query(&reader);
            query.setMacroCheck(false);
            query.setFetchAll(true);
            query.setSql(sql);
            query.open();
            Columns columns;
            const int field = query.fieldIndex(u"field");
            const int type = query.fieldIndex(u"type");
            for (query.first(); !query.eof(); query.next()) {
                columns.first.append(query.text(field));
                columns.second.append(query.text(type));
            }
            return columns;
        },
        show, [show](const QString&) { show(Columns()); }); // quietly: no columns
}

// Uses the names the session holds, whatever setServerLookups says. value(i) gives an empty kind
// if the list of kinds is shorter than that of the names.
void SqlTextFrame::showCompletion()
{
    QStringList items;
    QStringList inserts;
    const QStringList& names = m_session.tableNames();
    const QStringList& kinds = m_session.tableKinds();
    for (qsizetype i = 0; i < names.size(); ++i) {
        items.append(kinds.value(i) + QLatin1Char('\t') + names[i]);
        inserts.append(names[i]);
    }
    m_completion->show(items, inserts, CompletionList::MatchOn::Insert);
}

const QStringList& SqlTextFrame::completionItems() const
{
    return m_completion->items();
}

const QStringList& SqlTextFrame::completionInserts() const
{
    return m_completion->inserts();
}

void SqlTextFrame::chooseCompletion(int index)
{
    m_completion->choose(index);
}

void SqlTextFrame::loadAutoCorrect(const QString& path)
{
    m_autoCorrect.clear();
    IniFile ini;
    if (!ini.load(path))
        return;
    const QString section = QStringLiteral("AutoCorrect");
    for (const QString& key : ini.keys(section))
        m_autoCorrect.insert(key, ini.readString(section, key));
}

// In "teh " the caret is at 4 and the space takes 1 byte, so position is 3, the word starts at 0
// and "teh" is looked up. Positions are byte offsets into the UTF-8 text, not character counts.
void SqlTextFrame::autoCorrectBefore(long position)
{
    // position: just behind the word; the typed character follows it.
    const long start =
        m_editor->SendScintilla(QsciScintilla::SCI_WORDSTARTPOSITION, position, true);
    if (start >= position)
        return;
    const auto found = m_autoCorrect.constFind(m_editor->text(int(start), int(position)));
    if (found == m_autoCorrect.constEnd() || *found == found.key())
        return;
    m_editor->SendScintilla(QsciScintilla::SCI_SETTARGETSTART, start);
    m_editor->SendScintilla(QsciScintilla::SCI_SETTARGETEND, position);
    // SCI_REPLACETARGET wants the length in bytes: "é" counts as 2.
    const QByteArray bytes = found->toUtf8();
    m_editor->SendScintilla(QsciScintilla::SCI_REPLACETARGET, bytes.size(), bytes.constData());
}

// Runs once the character is in the text, so the caret stands behind it and its UTF-8 length is
// taken off to reach the end of the word. The correction comes before the timer starts, so after
// "teh." the column check sees the corrected word.
void SqlTextFrame::keyTyped(int character)
{
    m_lastKey = QChar(character);
    if (!m_autoCorrect.isEmpty() && !isWordChar(m_lastKey)) {
        const long caret = m_editor->SendScintilla(QsciScintilla::SCI_GETCURRENTPOS);
        const long typed = long(QString(m_lastKey).toUtf8().size());
        autoCorrectBefore(caret - typed);
    }
    // start() on a running timer begins the interval anew, so the wait counts from the latest ".".
    if (m_lastKey == QLatin1Char('.'))
        m_tmrCodeInsight->start();
}

bool SqlTextFrame::codeInsightPending() const
{
    return m_tmrCodeInsight->isActive();
}

// An early return leaves the timer running, so the next tick looks again; the tick that finds a
// table name stops it. The last key must still be ".", so no list opens over a word being typed.
void SqlTextFrame::tmrCodeInsightTimer()
{
    if (!m_session.isConnected() || m_lastKey != QLatin1Char('.'))
        return;
    int line = 0;
    int column = 0;
    m_editor->getCursorPosition(&line, &column);
    const QString text = m_editor->text(line);
    // The word that ends just before the "." left of the caret.
    int end = column - 1;
    if (end < 0 || end > text.size() || text.at(end) != QLatin1Char('.'))
        return;
    // In "from city." with the caret at column 10, end is 9 and the walk stops at 5, which gives
    // "city".
    int start = end;
    while (start > 0 && isWordChar(text.at(start - 1)))
        --start;
    const QString word = text.mid(start, end - start);
    if (word.isEmpty() || !m_session.tableNames().contains(word, Qt::CaseSensitive))
        return;
    m_tmrCodeInsight->stop();
    showColumnCompletion(word);
}

// The appearance every editor shares, then the editing flags. Options with no counterpart in
// this editor ("Alt sets column mode", "Maintain caret column", "Smart tabs", "Right mouse moves
// cursor", "Enhance Home Key", the scroll and scroll-hint options, "Trim trailing spaces", "Group
// undo", "Disable scroll arrows") are left to the editor's own behaviour.
void SqlTextFrame::applyEditorOptions()
{
    applyEditorAppearance(*m_editor);
    m_editor->setAutoIndent(optionFlag(session::opt::AutoIndent, true));
    const bool dropText = optionFlag(session::opt::DragAndDropEditing, false);
    const bool dropFiles = optionFlag(session::opt::DragAndDropFiles, false);
    m_editor->setAcceptDrops(dropText || dropFiles);
    m_editor->setTabIndents(optionFlag(session::opt::WantTabs, false));
    m_editor->setBackspaceUnindents(optionFlag(session::opt::SmartTabDelete, false));
    // Scintilla's flag means stopping at the last line, the reverse of the option, hence the
    // negation; the tabs-to-spaces option below is turned round in the same way.
    m_editor->SendScintilla(QsciScintilla::SCI_SETENDATLASTLINE,
                            !optionFlag(session::opt::ScrollPastEndOfFile, false));
    m_editor->setIndentationsUseTabs(!optionFlag(session::opt::TabsToSpaces, false));
    const bool special = optionFlag(session::opt::ShowSpecialChars, false);
    m_editor->setWhitespaceVisibility(special ? QsciScintilla::WsVisible
                                              : QsciScintilla::WsInvisible);
    m_editor->setEolVisibility(special);
}

void SqlTextFrame::setErrorLine(int line)
{
    m_errorLine = line;
    paintErrorLine();
}

// Wipes the marker and the indicator from the whole text first, so at most one line is painted.
// The stored number counts from 1 and the editor from 0: 3 becomes index 2, and a text of 2 lines
// gets no paint. The number is kept, so the line is painted once the text grows to reach it.
void SqlTextFrame::paintErrorLine()
{
    m_editor->markerDeleteAll(ErrorMarker);
    const int lastLine = m_editor->lines() - 1;
    m_editor->clearIndicatorRange(0, 0, lastLine, m_editor->text(lastLine).size(), ErrorIndicator);
    const int index = m_errorLine - 1;
    if (m_errorLine == 0 || index < 0 || index > lastLine)
        return;
    m_editor->markerAdd(index, ErrorMarker);
    m_editor->fillIndicatorRange(index, 0, index, m_editor->text(index).size(), ErrorIndicator);
}

void SqlTextFrame::upperSelection()
{
    caseSelection(true);
}

void SqlTextFrame::lowerSelection()
{
    caseSelection(false);
}

// ASCII letters shift by the 32 that separates the cases ('a' is 97, 'A' is 65). Each stays one
// character, so the saved positions still fit when the selection, lost by the replacement, is set
// again.
void SqlTextFrame::caseSelection(bool upper)
{
    if (!m_editor->hasSelectedText())
        return;
    int lineFrom = 0;
    int indexFrom = 0;
    int lineTo = 0;
    int indexTo = 0;
    m_editor->getSelection(&lineFrom, &indexFrom, &lineTo, &indexTo);
    QString text = m_editor->selectedText();
    for (QChar& c : text) {
        const char16_t u = c.unicode();
        if (upper && u >= 'a' && u <= 'z')
            c = QChar(u - 32);
        else if (!upper && u >= 'A' && u <= 'Z')
            c = QChar(u + 32);
    }
    m_editor->replaceSelectedText(text);
    m_editor->setSelection(lineFrom, indexFrom, lineTo, indexTo);
}

// With several lines selected, Scintilla's tab command indents them all; otherwise it acts as the
// Tab key does at the caret.
void SqlTextFrame::increaseIndent()
{
    m_editor->SendScintilla(QsciScintilla::SCI_TAB);
}

void SqlTextFrame::decreaseIndent()
{
    m_editor->SendScintilla(QsciScintilla::SCI_BACKTAB);
}

// True comes from an unmodified text, the answer No, or a save that worked. Leaving the file
// dialog without a choice gives false just as Cancel does, and save's own result is passed on, so
// a failed write keeps the window open.
bool SqlTextFrame::askToSaveBeforeClose(QWidget* owner, const QString& prompt,
                                        const QString& fileName, const QString& caption,
                                        const QString& filter,
                                        const std::function<bool(const QString& path)>& save)
{
    if (!m_editor->isModified())
        return true;
    const auto answer = QMessageBox::question(
        owner, owner->windowTitle(), prompt,
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Cancel);
    if (answer == QMessageBox::No)
        return true;
    if (answer != QMessageBox::Yes)
        return false;
    QString path = fileName;
    if (path.isEmpty()) {
        QFileDialog dialog(owner, caption);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setNameFilter(filter);
        // A name typed without an extension gets this one: "query" becomes "query.sql".
        dialog.setDefaultSuffix(QStringLiteral("sql"));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return false;
        path = dialog.selectedFiles().constFirst();
    }
    return save(path);
}

bool SqlTextFrame::writeToFile(const QString& path)
{
    try {
        writeFileAtomically(path, m_editor->text().toUtf8());
    } catch (const Error& e) {
        widgets::showErrorMessage(e);
        return false;
    }
    // Reached only when the write succeeded; after a failure the text stays modified, so
    // askToSaveBeforeClose asks again.
    m_editor->setModified(false);
    return true;
}

} // namespace calvenor::sqledit
