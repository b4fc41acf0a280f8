// The main window's commands on editors (files, clipboard, search, printing) and its tool
// launchers, FLUSH commands and object lists.

#include "shell/MainWindow.h"

#include "admin/ui/NewDatabaseDialog.h"
#include "admin/ui/OwnPasswordChange.h"
#include "admin/ui/ProcedureBuilder.h"
#include "admin/ui/ReportWindow.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "platform/Job.h"
#include "session/SessionQueue.h"
#include "db/SqlText.h"
#include "platform/AtomicFile.h"
#include "platform/Error.h"
#include "session/AppTexts.h"
#include "session/OptionsStore.h"
#include "session/ProjectStrings.h"
#include "session/Session.h"
#include "session/NavigatorTexts.h"
#include "session/SessionQueries.h"
#include "shell/AboutDialog.h"
#include "shell/EditorClipboard.h"
#include "shell/ExpiredPasswordDialog.h"
#include "shell/FileEditorWindow.h"
#include "shell/ObjectNavigator.h"
#include "shell/QueryBuilderDialog.h"
#include "shell/VisualCompareDialog.h"
#include "sqledit/ui/DataGridFrame.h"
#include "sqledit/ui/SqlEditorWindow.h"
#include "widgets/ErrorDisplay.h"
#include "widgets/ListFillers.h"
#include "widgets/ObjectSelectionDialog.h"
#include "widgets/FileDialogFilter.h"
#include "widgets/PlainMessageBox.h"

#include <Qsci/qsciscintilla.h>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProcess>
#include <QTabWidget>
#include <QTableView>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <map>
#include <memory>

namespace calvenor::shell {

namespace {

// A window caption that can stand as a file name: none of blank, '"', '*', '.', '/', '\', '|'.
bool isPlainFileName(const QString& text)
{
    static const QString forbidden = QStringLiteral(" \"*./\\|");
    // The empty text needs its own test because none_of is true for an empty range. A caption such
    // as "orders" passes, while "shop.orders" fails on the dot and "Query 1" on the blank.
    return !text.isEmpty() &&
           std::none_of(text.begin(), text.end(), [](QChar c) { return forbidden.contains(c); });
}

// The document window an editor belongs to: an SQL editor, a PHP/Java editor, a procedure
// builder or a report viewer.
QWidget* documentOf(QWidget* widget)
{
    // The walk starts at the widget itself and goes up through its parents. A null widget skips
    // the loop and gives null, so callers can pass the result of activeEditor() without testing it
    // first.
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        if (qobject_cast<sqledit::SqlEditorWindow*>(w) || qobject_cast<FileEditorWindow*>(w) ||
            qobject_cast<admin::ProcedureBuilder*>(w) || qobject_cast<admin::ReportWindow*>(w))
            return w;
    }
    return nullptr;
}

// The report viewer whose HTML browser has the focus.
admin::ReportWindow* reportOfFocusedBrowser()
{
    bool inBrowser = false;
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget()) {
        // The flag stays set once a browser has been met on the way up, so a report window counts
        // only when the focus is in its browser. Focus in another part of the same window gives
        // null, and the save commands then treat the report as an editor document.
        inBrowser = inBrowser || qobject_cast<QTextBrowser*>(w);
        if (auto* report = qobject_cast<admin::ReportWindow*>(w))
            return inBrowser ? report : nullptr;
    }
    return nullptr;
}

// The first-column texts of the selected rows of a tree list, joined with ",".
QString selectedRowsText(QTreeWidget* tree)
{
    QStringList texts;
    for (QTreeWidgetItem* item : tree->selectedItems())
        texts.append(item->text(0));
    return texts.join(QLatin1Char(','));
}

// The selected cells of a grid: cells of a row separated by tabs, rows by line ends.
QString selectedCellsText(QTableView* view)
{
    // A view without a model has no selection model either, hence the test. The current cell
    // stands in when nothing is selected.
    QModelIndexList cells =
        view->selectionModel() ? view->selectionModel()->selectedIndexes() : QModelIndexList{};
    if (cells.isEmpty() && view->currentIndex().isValid())
        cells.append(view->currentIndex());
    // Qt returns selected indexes in no guaranteed order. The loop below compares each cell only
    // with the one before it, so the cells must come row by row and, within a row, from left to
    // right.
    std::sort(cells.begin(), cells.end(), [](const QModelIndex& a, const QModelIndex& b) {
        return a.row() != b.row() ? a.row() < b.row() : a.column() < b.column();
    });
    QString text;
    // The value -1 means that no cell has been written yet, so no separator precedes the first
    // one. Cells at (0,1), (0,2) and (3,1) holding a, b and c give "a<tab>b<newline>c": skipped
    // rows and columns leave no empty fields.
    int row = -1;
    for (const QModelIndex& cell : cells) {
        if (row != -1)
            text += cell.row() != row ? QLatin1Char('\n') : QLatin1Char('\t');
        row = cell.row();
        text += cell.data().toString();
    }
    return text;
}

} // namespace

// --- editor files ----------------------------------------------------------------------------

QsciScintilla* MainWindow::activeEditor() const
{
    // A focused editor wins only if it sits in this window, so one in a separate top-level dialog
    // is passed over. Otherwise the first editor found inside the active document window is taken.
    // The result is null when there is no such window or it has no editor.
    if (auto* focused = qobject_cast<QsciScintilla*>(QApplication::focusWidget())) {
        if (focused->window() == this)
            return focused;
    }
    if (QMdiSubWindow* sub = m_mdi->activeSubWindow())
        return sub->findChild<QsciScintilla*>();
    return nullptr;
}

void MainWindow::openFile()
{
    QFileDialog dialog(this, session::mainText("dialog.Open"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(widgets::fileDialogFilter(session::mainText("filter.Editor")));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    // Errors thrown while opening end here as a message, so none escapes from the command into the
    // event loop.
    try {
        openFileInEditor(dialog.selectedFiles().constFirst());
    } catch (const Error& e) {
        widgets::showErrorMessage(e);
    }
}

bool MainWindow::saveEditor()
{
    // The browser is asked first. activeEditor() would otherwise fall back to an editor of the
    // active window, and the report would be saved through the XML path instead of as HTML.
    if (admin::ReportWindow* report = reportOfFocusedBrowser())
        return saveReport(report, true, true);
    QsciScintilla* editor = activeEditor();
    return saveEditorFile(documentOf(editor), editor);
}

// Unlike saveEditor(), this asks for a path even if the document already has one. It does not
// propose the caption, and it leaves the recent files alone except when a report is saved from its
// HTML browser.
bool MainWindow::saveEditorAsNew()
{
    if (admin::ReportWindow* report = reportOfFocusedBrowser())
        return saveReport(report, true, true);
    QsciScintilla* editor = activeEditor();
    QWidget* form = documentOf(editor);
    if (!form)
        return false;
    if (auto* report = qobject_cast<admin::ReportWindow*>(form))
        return saveReport(report, false, false);
    return saveEditorAs(form, editor, false, false);
}

// The html flag picks the name filter, the default suffix and the content together, so the three
// must stay in step. The result is true only after the file is written: a cancelled dialog and a
// failed write both give false.
bool MainWindow::saveReport(admin::ReportWindow* report, bool html, bool rememberFile)
{
    using session::ProjectString;
    QFileDialog dialog(this, session::mainText("dialog.SaveAs"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(widgets::fileDialogFilter(
        session::projectString(html ? ProjectString::FilterHtml : ProjectString::FilterXml)));
    dialog.setDefaultSuffix(html ? QStringLiteral("html") : QStringLiteral("xml"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    // The path is made absolute before it is used, so an entry in the recent files does not depend
    // on the working directory.
    const QString path = QFileInfo(dialog.selectedFiles().constFirst()).absoluteFilePath();
    try {
        writeFileAtomically(path, html ? report->htmlText() : report->xmlText().toUtf8());
    } catch (const Error& e) {
        widgets::showErrorMessage(session::mainText("saveFailed").arg(path, e.message()));
        return false;
    }
    // This is reached only after a successful write, so a file that could not be saved is not
    // remembered.
    if (rememberFile)
        addRecentFile(path);
    return true;
}

namespace {

// Writes the editor's text to path for its window; a failure is reported and leaves the editor
// modified.
bool writeEditor(QWidget* form, const QString& path)
{
    // The window type decides who writes. The first two kinds return their own success flag, while
    // FileEditorWindow::save() throws, so its error is shown and turned into false here. A report
    // viewer matches none of them, so callers must send it to saveReport() before they get this
    // far.
    if (auto* sql = qobject_cast<sqledit::SqlEditorWindow*>(form))
        return sql->saveEditorFile(path);
    if (auto* builder = qobject_cast<admin::ProcedureBuilder*>(form))
        return builder->saveEditorFile(path);
    if (auto* file = qobject_cast<FileEditorWindow*>(form)) {
        try {
            file->save(path);
            return true;
        } catch (const Error& e) {
            widgets::showErrorMessage(session::mainText("saveFailed").arg(path, e.message()));
            return false;
        }
    }
    return false;
}

} // namespace

// Saves to the document's known path, or asks for one if it has none. The editor is only tested
// for null, because the text is written through the window that owns it.
bool MainWindow::saveEditorFile(QWidget* form, QsciScintilla* editor)
{
    if (!form || !editor)
        return false;
    // Reports go first because writeEditor() cannot write them. From here they are saved as XML
    // and remembered as a recent file.
    if (auto* report = qobject_cast<admin::ReportWindow*>(form))
        return saveReport(report, false, true);
    // A property that was not set reads as an empty string, so a document without a path goes on
    // to the Save As dialog.
    const QString path = form->property(widgets::EditorPathProperty).toString();
    if (path.isEmpty())
        return saveEditorAs(form, editor, true, true);
    return writeEditor(form, path);
}

// The two flags separate the callers: a first save proposes the caption and remembers the file,
// and saveEditorAsNew() does neither. Both a null argument and a cancelled dialog give false, as
// does a failed write.
bool MainWindow::saveEditorAs(QWidget* form, QsciScintilla* editor, bool proposeCaption,
                              bool rememberFile)
{
    if (!form || !editor)
        return false;
    const bool php = qobject_cast<FileEditorWindow*>(form) != nullptr;
    QFileDialog dialog(this, session::mainText("dialog.SaveAs"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(
        widgets::fileDialogFilter(session::mainText(php ? "filter.PhpJava" : "filter.Editor")));
    dialog.setDefaultSuffix(php ? QStringLiteral("php") : QStringLiteral("sql"));
    // A document that already has a file opens the dialog in that file's directory; otherwise the
    // dialog keeps its own starting directory.
    const QString current = form->property(widgets::EditorPathProperty).toString();
    if (!current.isEmpty())
        dialog.setDirectory(QFileInfo(current).absolutePath());
    // The caption is proposed only when it can be a bare file name. With the caption "orders" and
    // no extension typed, the default suffix makes it orders.sql, or orders.php for a
    // FileEditorWindow.
    if (proposeCaption && isPlainFileName(form->windowTitle()))
        dialog.selectFile(form->windowTitle());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    const QString path = QFileInfo(dialog.selectedFiles().constFirst()).absoluteFilePath();
    if (!writeEditor(form, path))
        return false;
    if (rememberFile)
        addRecentFile(path);
    return true;
}

// What gets attached is the file on disk, so edits not yet saved are not in the mail. For
// /tmp/a.sql the subject is the prefix text plus "a.sql", the body is "a.sql" and the full path is
// attached. Without a path the name is empty and nothing is attached.
void MainWindow::sendMail()
{
    QsciScintilla* editor = activeEditor();
    QWidget* form = documentOf(editor);
    if (!form)
        return;
    const QString path = form->property(widgets::EditorPathProperty).toString();
    const QString name = QFileInfo(path).fileName();
    // The option is used whole as the program name. QProcess does not split it, so it cannot carry
    // arguments of its own. A configured program receives the same switches as xdg-email and must
    // understand them.
    const QString command =
        session::readOptionString(session::opt::MailCommand, QString()).trimmed();
    QStringList arguments{QStringLiteral("--utf8"), QStringLiteral("--subject"),
                          session::mainText("mailSubject") + name, QStringLiteral("--body"), name};
    if (!path.isEmpty())
        arguments << QStringLiteral("--attach") << path;
    QProcess::startDetached(command.isEmpty() ? QStringLiteral("xdg-email") : command, arguments);
}

// --- printing ----------------------------------------------------------------------------------

QPrinter* MainWindow::printer()
{
    // The printer is created on first use and then kept by the window. Printing, preview and setup
    // share this one object, so settings accepted in one of them hold for the others. Callers get
    // a borrowed pointer and must not delete it.
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return m_printer.get();
}

void MainWindow::printText(QPrinter* printer, const QString& text)
{
    // The text goes through a document of its own, laid out for whichever printer is passed in, so
    // the print command and the preview share this code. Setting it as plain text keeps "<" and
    // "&" in SQL from being read as markup, and the fixed-width font keeps columns aligned.
    QTextDocument document;
    document.setDefaultFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    document.setPlainText(text);
    document.print(printer);
}

void MainWindow::printEditor()
{
    QsciScintilla* editor = activeEditor();
    if (!editor)
        return;
    // The text is copied before the dialog opens, so the printout shows the editor as it was when
    // the command was given.
    const QString text = editor->text();
    QPrintDialog dialog(printer(), this);
    dialog.setObjectName(QStringLiteral("PrintDialog"));
    if (dialog.exec() == QDialog::Accepted)
        printText(printer(), text);
}

void MainWindow::previewEditor()
{
    QsciScintilla* editor = activeEditor();
    if (!editor)
        return;
    const QString text = editor->text();
    QPrintPreviewDialog preview(printer(), this);
    preview.setObjectName(QStringLiteral("PrintPreview"));
    preview.setWindowTitle(action("actReportDesigner")->text());
    // The preview emits this signal whenever it has to draw its pages again, for instance after a
    // change of page layout. The handler therefore holds its own copy of the text and draws to the
    // printer it is handed.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this,
            [text](QPrinter* target) { printText(target, text); });
    preview.exec();
}

void MainWindow::printSetup()
{
    // Nothing is printed from here. An accepted dialog only leaves its choices in the shared
    // printer for the next print or preview.
    QPrintDialog dialog(printer(), this);
    dialog.setObjectName(QStringLiteral("PrintDialog"));
    dialog.exec();
}

// --- search --------------------------------------------------------------------------------------

void MainWindow::findText()
{
    // The editor is looked up before the dialog opens and takes the focus, so the search runs in
    // the editor the user was working in.
    QsciScintilla* editor = activeEditor();
    if (!editor)
        return;
    EditorSearchDialog dialog(false, m_search, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // A cancelled dialog returns before this point, so the previous search settings survive it.
    dialog.readInto(m_search);
    // fromCaret keeps the user's choice for the next dialog, while currentFromCaret steers the
    // next run. With fromCaret false, the first search runs with currentFromCaret false; it is
    // then set to true so that a repeat goes on from the caret instead of starting over. An empty
    // search text runs nothing and leaves the flag as chosen.
    m_search.currentFromCaret = m_search.fromCaret;
    if (!m_search.text.isEmpty()) {
        searchEditor(editor, m_search, m_search.backwards, ReplaceMode::None);
        m_search.currentFromCaret = true;
    }
}

void MainWindow::replaceText()
{
    QsciScintilla* editor = activeEditor();
    if (!editor)
        return;
    EditorSearchDialog dialog(true, m_search, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    dialog.readInto(m_search);
    m_search.currentFromCaret = m_search.fromCaret;
    if (!m_search.text.isEmpty()) {
        // The replace mode comes straight from the dialog and is not stored in m_search, so
        // repeating the search afterwards finds text without replacing it.
        searchEditor(editor, m_search, m_search.backwards, dialog.replaceMode());
        m_search.currentFromCaret = true;
    }
}

void MainWindow::searchAgain()
{
    // The direction is fixed here to forwards, and in searchPrevious() to backwards; the direction
    // chosen in the dialog is not consulted by either. Both set currentFromCaret so that repeated
    // calls move on from hit to hit.
    searchEditor(activeEditor(), m_search, false, ReplaceMode::None);
    m_search.currentFromCaret = true;
}

void MainWindow::searchPrevious()
{
    searchEditor(activeEditor(), m_search, true, ReplaceMode::None);
    m_search.currentFromCaret = true;
}

// --- clipboard -------------------------------------------------------------------------------

void MainWindow::editCopy()
{
    // The focused widget decides what is copied, and the active editor is the last resort, for
    // example when a button has the focus. QPlainTextEdit does not derive from QTextEdit, so each
    // needs its own branch, while the report's QTextBrowser is covered by QTextEdit. The object
    // tree gives its current item, and other trees give all their selected rows.
    QWidget* focused = QApplication::focusWidget();
    if (auto* editor = qobject_cast<QsciScintilla*>(focused))
        copyEditorSelection(editor, true);
    else if (auto* line = qobject_cast<QLineEdit*>(focused))
        line->copy();
    else if (auto* memo = qobject_cast<QPlainTextEdit*>(focused))
        memo->copy();
    else if (auto* rich = qobject_cast<QTextEdit*>(focused))
        rich->copy();
    else if (auto* tree = qobject_cast<QTreeWidget*>(focused))
        QApplication::clipboard()->setText(tree == m_trvObjects && tree->currentItem()
                                               ? tree->currentItem()->text(0)
                                               : selectedRowsText(tree));
    else if (auto* grid = qobject_cast<QTableView*>(focused))
        QApplication::clipboard()->setText(selectedCellsText(grid));
    else if (QsciScintilla* active = activeEditor())
        copyEditorSelection(active, true);
}

void MainWindow::editCut()
{
    QWidget* focused = QApplication::focusWidget();
    // The second argument tells the two commands apart: editCopy() passes true and this one passes
    // false. With the focus in a list, tree or grid the command stops, so it does not cut text
    // from an editor the user is not in.
    if (auto* editor = qobject_cast<QsciScintilla*>(focused))
        copyEditorSelection(editor, false);
    else if (auto* line = qobject_cast<QLineEdit*>(focused))
        line->cut();
    else if (auto* memo = qobject_cast<QPlainTextEdit*>(focused))
        memo->cut();
    else if (auto* rich = qobject_cast<QTextEdit*>(focused))
        rich->cut();
    else if (qobject_cast<QAbstractItemView*>(focused))
        return;
    else if (QsciScintilla* active = activeEditor())
        copyEditorSelection(active, false);
}

void MainWindow::editPaste()
{
    QWidget* focused = QApplication::focusWidget();
    // As with cutting, an item view with the focus ends the command. Falling through to
    // activeEditor() would insert the clipboard into a document behind it.
    if (auto* editor = qobject_cast<QsciScintilla*>(focused))
        editor->paste();
    else if (auto* line = qobject_cast<QLineEdit*>(focused))
        line->paste();
    else if (auto* memo = qobject_cast<QPlainTextEdit*>(focused))
        memo->paste();
    else if (auto* rich = qobject_cast<QTextEdit*>(focused))
        rich->paste();
    else if (qobject_cast<QAbstractItemView*>(focused))
        return;
    else if (QsciScintilla* active = activeEditor())
        active->paste();
}

void MainWindow::editSelectAll()
{
    QWidget* focused = QApplication::focusWidget();
    // QTableView derives from QAbstractItemView, so the grid branch has to stand before the
    // general one or it would not be reached. The remaining item views, trees included, ignore the
    // command.
    if (auto* editor = qobject_cast<QsciScintilla*>(focused))
        editor->selectAll();
    else if (auto* line = qobject_cast<QLineEdit*>(focused))
        line->selectAll();
    else if (auto* memo = qobject_cast<QPlainTextEdit*>(focused))
        memo->selectAll();
    else if (auto* grid = qobject_cast<QTableView*>(focused))
        grid->selectAll();
    else if (qobject_cast<QAbstractItemView*>(focused))
        return;
    else if (QsciScintilla* active = activeEditor())
        active->selectAll();
}

void MainWindow::editUndo()
{
    // A focused line edit is asked first, because activeEditor() would otherwise undo a change in
    // the document while the user is typing in the field.
    if (auto* line = qobject_cast<QLineEdit*>(QApplication::focusWidget()))
        line->undo();
    else if (QsciScintilla* editor = activeEditor())
        editor->undo();
}

void MainWindow::editRedo()
{
    if (auto* line = qobject_cast<QLineEdit*>(QApplication::focusWidget()))
        line->redo();
    else if (QsciScintilla* editor = activeEditor())
        editor->redo();
}

// --- FLUSH, locks and transactions ---------------------------------------------------------------

void MainWindow::flush(const char* statementId)
{
    // The argument is the key of a text, not SQL: the statement itself is looked up through
    // mainText().
    session::executeInSession(*m_session, this, session::mainText(statementId));
}

void MainWindow::flushTablesWithReadLock()
{
    // No is the default button, so pressing Enter does not take the lock.
    const auto answer = QMessageBox::question(this, action("actFlushTablesRedo")->text(),
                                              session::mainText("confirmReadLock"),
                                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    // The lock belongs to the connection that takes it: always the session's own.
    session::executeInSession(*m_session, this, session::mainText("flush.ReadLock"),
                              [this](bool ran) {
                                  // The flag, the action and the caption change only after the
                                  // statement has run. If it did not, the window goes on showing
                                  // that no lock is held.
                                  if (!ran)
                                      return;
                                  m_readLockHeld = true;
                                  action("actUnlockTables")->setVisible(true);
                                  action("actUnlockTables")->setEnabled(true);
                                  updateCaption();
                              });
}

void MainWindow::unlockTables()
{
    session::executeInSession(*m_session, this, session::mainText("unlockTables"),
                              [this](bool ran) {
                                  // If the statement did not run, the lock still counts as held
                                  // and the unlock action stays visible, so the user can try
                                  // again.
                                  if (!ran)
                                      return;
                                  m_readLockHeld = false;
                                  action("actUnlockTables")->setVisible(false);
                                  action("actUnlockTables")->setEnabled(false);
                                  updateCaption();
                              });
}

void MainWindow::commitTransaction()
{
    // The transaction is the session's: after the work queued on it before.
    m_session->queue().run(
        this, [](db::Connection& main, Job&) { main.commit(); },
        [](const QString& error) {
            // The handler is called with an empty string on success, so a commit that worked
            // passes without a message. The rollback below reports in the same way.
            if (!error.isEmpty())
                widgets::showErrorMessage(error);
        });
}

void MainWindow::rollbackTransaction()
{
    // The transaction is the session's: after the work queued on it before.
    m_session->queue().run(
        this, [](db::Connection& main, Job&) { main.rollback(); },
        [](const QString& error) {
            if (!error.isEmpty())
                widgets::showErrorMessage(error);
        });
}

// --- status and variables ------------------------------------------------------------------------

namespace {

void showServerInfo(session::Session& session, QWidget* parent, const QString& caption,
                    const QString& sql)
{
    // Session-scope values: the statement runs in the user's session, through its queue (after
    // an editor's run that holds it), and the grid shows its rows once they came. The rows are
    // read before the window goes, so the query outlives it.
    auto query = std::make_shared<db::Query>(&session.connection());
    query->setMacroCheck(false);
    query->setFetchAll(true);
    query->setReadOnly(true);
    query->setSql(sql);
    // The query is declared before the window, so it is destroyed after it. The frame is given
    // only a raw pointer to the query, and this order keeps that pointer valid for as long as the
    // frame exists.
    QDialog window(parent);
    window.setObjectName(QStringLiteral("forDefaultFrame"));
    window.setWindowTitle(caption + session.currentDatabase());
    window.resize(500, 500);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* frame = new sqledit::DataGridFrame(session, &window);
    frame->setObjectName(QStringLiteral("StatusFrame"));
    layout->addWidget(frame);
    // Only the tab page that is the grid, or that contains it, stays visible. Both tests are
    // needed because isAncestorOf() is false for the widget itself.
    if (QTabWidget* pages = frame->pacoData()) {
        for (int i = 0; i < pages->count(); ++i) {
            if (pages->widget(i) != frame->cxdbgrData() &&
                !pages->widget(i)->isAncestorOf(frame->cxdbgrData()))
                pages->setTabVisible(i, false);
        }
    }
    if (QToolBar* panel = frame->tbToolbar1())
        panel->hide();
    frame->setReadOnly(true);
    frame->setServerFilter(false);
    QPointer<sqledit::DataGridFrame> shown(frame);
    // The statement is queued before exec(), so the window can open empty and fill later. Closing
    // it early destroys the frame; the QPointer then reads as null and the rows are dropped. After
    // an error the message is shown and the window stays open without data.
    session.queue().run(
        &window, [query](db::Connection&, Job&) { query->open(); },
        [query, shown](const QString& error) {
            if (!error.isEmpty()) {
                widgets::showErrorMessage(error);
                return;
            }
            if (!shown)
                return;
            shown->setDataSet(query.get());
            shown->setKeyFields(QString());
        });
    window.exec();
    // The frame's work is stopped while the frame and the query still exist, since both go when
    // this function returns.
    frame->stopBackgroundWork();
}

} // namespace

void MainWindow::showServerStatus()
{
    showServerInfo(*m_session, this, session::mainText("status.Caption"),
                   session::mainText("status.Sql"));
}

void MainWindow::showServerVariables()
{
    showServerInfo(*m_session, this, session::mainText("variables.Caption"),
                   session::mainText("variables.Sql"));
}

// --- object lists
// ----------------------------------------------------------------------------------

void MainWindow::showObjectSelection(
    const QString& sql, const QString& statementTemplate, const QString& database,
    const QString& prefix, const QString& preselect, const QString& caption,
    const QString& columnCaption, const QString& fieldName,
    std::function<QStringList(db::Connection& reader, const QStringList& names)> readConfirmation,
    std::function<bool(const QStringList& found)> confirm)
{
    widgets::ObjectSelectionDialog dialog(*m_session, this);
    dialog.setWindowTitle(caption);
    dialog.setStatementTemplate(statementTemplate);
    // The two callbacks form a pair: confirm is handed over only together with readConfirmation,
    // and without the latter the dialog gets neither.
    if (readConfirmation)
        dialog.setConfirmation(std::move(readConfirmation), std::move(confirm));
    dialog.addColumn(columnCaption, 186);
    // The list is read last, after the template, the confirmation and the column have been set up.
    dialog.readList(sql, fieldName, database, prefix, preselect);
    dialog.exec();
}

void MainWindow::dropDatabases()
{
    using session::mainText;
    showObjectSelection(
        mainText("select.DropDatabasesSql"), mainText("select.DropDatabasesTemplate"), QString(),
        QString(), QString(), mainText("select.DropDatabasesCaption"),
        mainText("select.DropDatabasesColumn"), mainText("select.DropDatabasesField"));
    // The selection returns no result, so the tree is filled again even if the user dropped
    // nothing.
    fillObjectTree();
}

void MainWindow::showTableSelection(bool dropping)
{
    // The question about the current database is answered through a callback, so the real work
    // sits in the overload that takes the answer. Code placed after this call could not rely on
    // the dialog having been shown.
    ensureCurrentDatabase(
        [this, dropping](bool haveDatabase) { showTableSelection(dropping, haveDatabase); });
}

void MainWindow::showTableSelection(bool dropping, bool haveDatabase)
{
    using session::mainText;
    // Emptying tables needs a current database, but dropping still opens its list without one. In
    // that case neither branch below applies and all four strings stay empty.
    if (!haveDatabase && !dropping)
        return;
    const QString current = m_session->currentDatabase();
    QTreeWidgetItem* node = m_trvObjects->currentItem();
    QString database, suffix, prefix, preselect;
    // A table node sits at level 3, below a folder at level 2 and its database at level 1. The
    // level test is what makes the two parent() steps valid.
    if (haveDatabase && node && nodeLevel(node) == 3 &&
        widgets::nodeImage(node) == widgets::img::Table) {
        const QString owner = node->parent()->parent()->text(0);
        // With "shop" current and table "orders" of "crm" selected, the list is read from crm, the
        // prefix is "crm." and "crm.orders" is preselected. If "shop" owns the table, only the
        // preselection "orders" is set and the names stay unqualified.
        if (owner != current) {
            database = owner;
            suffix = mainText("select.From") + db::quoteIdentifier(owner);
            prefix = owner + QLatin1Char('.');
            preselect = prefix + node->text(0);
        } else {
            preselect = node->text(0);
        }
    } else if (haveDatabase && dropping && !node && !current.isEmpty()) {
        suffix = mainText("select.From") + db::quoteIdentifier(current);
    }
    showObjectSelection(
        mainText("select.TablesSql") + suffix,
        mainText(dropping ? "select.DropTablesTemplate" : "select.DeleteDataTemplate"), database,
        prefix, preselect,
        mainText(dropping ? "select.DropTablesCaption" : "select.DeleteDataCaption"),
        mainText("select.TablesColumn"), mainText("select.TablesField"));
}

void MainWindow::dropTables()
{
    showTableSelection(true);
}

void MainWindow::deleteTableData()
{
    showTableSelection(false);
}

// False means that nothing was started, and done is not called. True means that the outcome comes
// later through done, unless the job is cancelled, in which case done is not called at all.
bool MainWindow::offerNewPassword(const db::ConnectionParams& params,
                                  const std::function<void(bool connected)>& done)
{
    using session::mainText;
    const QString account = params.user + QLatin1Char('@') + params.server;
    // The account's name is shown as it is, never read as markup.
    if (widgets::askPlain(this, mainText("expiredPassword.caption"),
                          mainText("expiredPassword.ask").arg(account)) != QMessageBox::Yes)
        return false;
    ExpiredPasswordDialog dialog(account, this);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Both sets of parameters are needed: the old password still has to log in for the change, and
    // the new one serves the connection afterwards. The job and its handler capture copies because
    // they run after this function has returned.
    db::ConnectionParams renewed = params;
    renewed.password = dialog.password();
    // m_renewal can hold only one job, so an earlier one has to be dealt with before the pointer
    // is overwritten below.
    stopRenewal();
    auto* job = new Job(
        [params, renewed](Job& job) {
            db::Connection::changeExpiredPassword(params, renewed.password,
                                                  [&job] { return job.isCancelled(); });
        },
        this);
    // Cancelled (the connect dialog's Cancel), it leaves at once; its worker ends on its own.
    job->setDetachable(true);
    m_renewal = job;
    // The job is the sender of this signal, so it is released with deleteLater() and not deleted
    // on the spot. A cancelled job returns before m_renewal is cleared, since that pointer may
    // already belong to a newer job.
    connect(job, &Job::finished, this, [this, job, renewed, done](const QString& error) {
        job->deleteLater();
        if (job->isCancelled())
            return;
        m_renewal = nullptr;
        if (!error.isEmpty()) {
            widgets::showErrorMessage(error);
            if (done)
                done(false);
            return;
        }
        // The new password is offered for storing only after the change has gone through without
        // an error.
        admin::offerNewStoredPassword(renewed, this, renewed.password);
        // Once startConnect() accepts the work, reporting through done is its task. Only if it
        // returns false is done called here, so the caller still hears of the failure.
        if (!startConnect(renewed, done) && done)
            done(false);
    });
    // The job starts only after its handler is connected, so even a very quick finish is noticed.
    job->start();
    return true;
}

// Two callbacks split the check: accountsOf reads the matching accounts on the connection it is
// given, and confirm shows them and returns whether to go on. The list statement gets its
// condition appended with AND, so its text must already contain a WHERE clause.
void MainWindow::dropUsers()
{
    using session::mainText;
    QTreeWidgetItem* node = m_trvObjects->currentItem();
    const QString preselect =
        node && nodeLevel(node) == 2 && widgets::nodeImage(node) == widgets::img::User
            ? node->text(0)
            : QString();
    // A user name stands for every account of that name: the accounts are named once before
    // any goes. They are read by the reader that makes their literals.
    auto accountsOf = [](db::Connection& reader, const QStringList& names) {
        // Each name becomes a quoted literal made by the same connection that runs the query, so a
        // name containing a quote cannot end the string early.
        QStringList literals;
        for (const QString& name : names)
            literals.append(reader.quoteString(name));
        db::Query query(&reader);
        query.setMacroCheck(false);
        query.setFetchAll(true);
        // One name can match several rows: "bob" with the hosts "%" and "localhost" gives bob@%
        // and bob@localhost. The dialect's condition is the one that also narrows the selection
        // list, so the confirmation and the list leave out the same accounts.
        query.setSql(QStringLiteral("SELECT User, Host FROM mysql.user WHERE User IN (") +
                     literals.join(QStringLiteral(", ")) + QStringLiteral(") AND ") +
                     reader.dialect().userAccountsCondition() +
                     QStringLiteral(" ORDER BY User, Host"));
        query.open();
        QStringList accounts;
        if (query.isActive()) {
            for (query.first(); !query.eof(); query.next())
                accounts.append(query.text(0) + QLatin1Char('@') + query.text(1));
        }
        return accounts;
    };
    auto confirm = [this](const QStringList& accounts) {
        if (accounts.isEmpty())
            return true; // the failures list says what went wrong
        // The account names are shown as plain text, one per line. Any answer other than Yes
        // returns false.
        return widgets::askPlain(this,
                                 session::navigatorText(session::NavigatorText::ConfirmCaption),
                                 session::mainText("select.UsersConfirm")
                                     .arg(accounts.join(QLatin1Char('\n')))) == QMessageBox::Yes;
    };
    // Reserved system accounts and roles are not users to drop here.
    showObjectSelection(mainText("select.UsersSql") + QStringLiteral(" AND ") +
                            m_session->dialect().userAccountsCondition(),
                        QString(), QString(), QString(), preselect, mainText("select.UsersCaption"),
                        mainText("select.UsersColumn"), mainText("select.UsersField"), accountsOf,
                        confirm);
}

// --- tools
// ----------------------------------------------------------------------------------------

void MainWindow::newDatabase()
{
    // The tree is filled again whether or not a database was created, as the dialog's outcome is
    // not looked at here.
    admin::NewDatabaseDialog::run(*m_session, this);
    fillObjectTree();
}

void MainWindow::showQueryBuilder()
{
    // The builder opens from the callback, once it is known that there is a current database;
    // without one the command ends silently.
    ensureCurrentDatabase([this](bool haveDatabase) {
        if (!haveDatabase)
            return;
        QueryBuilderDialog dialog(*m_session, this);
        dialog.exec();
    });
}

void MainWindow::showCompareFiles()
{
    VisualCompareDialog dialog(this);
    dialog.exec();
}

void MainWindow::showAbout()
{
    AboutDialog dialog(this);
    dialog.exec();
}

// Starts from the session's current database and lets the selected node override it in two cases.
// Any other node, such as a table of another database, leaves the current database in place.
QString MainWindow::toolDatabase() const
{
    QString name = m_session->currentDatabase();
    if (QTreeWidgetItem* node = m_trvObjects->currentItem()) {
        const int image = widgets::nodeImage(node);
        const int level = nodeLevel(node);
        if (level == 1 &&
            (image == widgets::img::Database || image == widgets::img::CurrentDatabase))
            name = node->text(0);
        else if (level == 4 &&
                 node->text(0) == session::projectString(session::ProjectString::FolderIndex))
            name = node->parent()->parent()->parent()->text(0);
    }
    return name;
}

QString MainWindow::selectedUserName() const
{
    QTreeWidgetItem* node = m_trvObjects->currentItem();
    // Without a selected user node the name falls back to the user of the session's connection, so
    // callers get the logged-in user instead of an empty string.
    if (node && widgets::nodeImage(node) == widgets::img::User)
        return node->text(0);
    return m_session->connection().params().user;
}

QString MainWindow::selectedDatabaseName() const
{
    QTreeWidgetItem* node = m_trvObjects->currentItem();
    // The value -1 stands for no selection. Unlike toolDatabase(), this does not fall back to the
    // current database: an empty result means that no database node is selected.
    const int image = node ? widgets::nodeImage(node) : -1;
    return node && nodeLevel(node) == 1 &&
                   (image == widgets::img::Database || image == widgets::img::CurrentDatabase)
               ? node->text(0)
               : QString();
}

QString MainWindow::selectedTableName() const
{
    QTreeWidgetItem* node = m_trvObjects->currentItem();
    // The result is the bare table name without its database, so a caller cannot tell from it
    // which database owns the table.
    return node && widgets::nodeImage(node) == widgets::img::Table ? node->text(0) : QString();
}

} // namespace calvenor::shell
