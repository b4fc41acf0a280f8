#include "sqledit/ui/SqlEditorWindow.h"

#include "widgets/WaitCursor.h"
#include "session/OptionsStore.h"
#include "widgets/ErrorDisplay.h"
#include "session/Session.h"
#include "session/SessionQueries.h"
#include "widgets/DocumentHost.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "platform/AppPaths.h"
#include "platform/AtomicFile.h"
#include "platform/Error.h"
#include "session/AppTexts.h"
#include "sqledit/EditorStrings.h"
#include "sqledit/SqlEditStrings.h"
#include "session/SqlHistory.h"
#include "sqledit/ui/DataGridFrame.h"
#include "sqledit/ui/SqlTextFrame.h"

#include <Qsci/qscilexer.h>
#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

namespace calvenor::sqledit {

namespace {

using widgets::WaitCursor;

constexpr int PanelWidths[5] = {75, 100, 110, 165, 50};
constexpr int BlockMarker = 2;

bool fetchAllRows(const session::Session& session)
{
    if (session.tunnelActive())
        return true;
    try {
        return session::ReadOptionBool(session::opt::FetchAllRecords, false);
    } catch (const Error&) {
        return false;
    }
}

} // namespace

CurrentBlock currentSqlBlock(const QStringList& lines, int caretLine)
{
    CurrentBlock block;
    if (caretLine < 0 || lines.isEmpty())
        return block;
    caretLine = qMin(caretLine, int(lines.size()) - 1);
    int start = caretLine;
    while (start > 0 && !lines[start - 1].trimmed().isEmpty())
        --start;
    block.firstLine = start;
    for (int i = start; i < lines.size() && !lines[i].trimmed().isEmpty(); ++i)
        block.text += QStringLiteral("\n\r") + lines[i];
    return block;
}

QString elapsedSecondsText(qint64 milliseconds, const QLocale& locale)
{
    return locale.toString(double(milliseconds) / 1000.0, 'g', QLocale::FloatingPointShortest);
}

SqlEditorWindow::SqlEditorWindow(session::Session& session, widgets::DocumentHost* host,
                                 QWidget* parent)
    : QWidget(parent), m_session(session), m_host(host),
      m_fraSQL(new SqlTextFrame(session, host, this)),
      m_splitter(new QSplitter(Qt::Vertical, this)), m_fraData(new DataGridFrame(session, this)),
      m_toolBar(new QToolBar(this)), m_stbaSQL(new QStatusBar(this))
{
    setObjectName(QStringLiteral("formSQLEditor"));
    setWindowTitle(editorText(EditorText::EditorCaption));
    setAttribute(Qt::WA_DeleteOnClose);
    setProperty(widgets::KeepAcrossConnections, true);

    m_query = std::make_unique<db::Query>(&m_session.connection());
    m_query->setObjectName(QStringLiteral("mySqlTable"));
    m_query->setFetchAll(fetchAllRows(m_session));
    m_script.setConnection(&m_session.connection());

    m_toolBar->setObjectName(QStringLiteral("tbSQL"));
    using E = EditorText;
    addRunAction("actRun", int(E::ActRun), int(E::ActRunHint), QKeySequence(Qt::Key_F9),
                 &SqlEditorWindow::actRunExecute);
    addRunAction("actRunSelec", int(E::ActRunSelected), int(E::ActRunSelectedHint),
                 QKeySequence(Qt::Key_F8), &SqlEditorWindow::actRunSelecExecute);
    addRunAction("actRunScript", int(E::ActRunScript), int(E::ActRunScriptHint),
                 QKeySequence(Qt::Key_F7), &SqlEditorWindow::actRunScriptExecute);
    addRunAction("actRunCurrentSQL", int(E::ActRunCurrent), int(E::ActRunCurrentHint),
                 QKeySequence(Qt::SHIFT | Qt::Key_Return), &SqlEditorWindow::actRunCurrentSQLExecute);
    addRunAction("actExplain", int(E::ActExplain), int(E::ActExplainHint), QKeySequence(),
                 &SqlEditorWindow::actExplainExecute);
    addRunAction("actClear", int(E::ActClear), int(E::ActClearHint), QKeySequence(),
                 &SqlEditorWindow::actClearExecute);

    if (m_host) {
        if (auto* lexer = m_host->hostWidget()->findChild<QsciLexer*>(QStringLiteral("sySqlSync")))
            m_fraSQL->setLexer(lexer);
    }
    m_fraSQL->LoadAutoCorrect(appDataPath(QStringLiteral("Utils/upperwords.ini")));
    m_fraSQL->LoadCodeTemplates();
    m_fraSQL->ApplyEditorOptions();
    QsciScintilla* editor = m_fraSQL->sySQLEdit();
    editor->markerDefine(QsciScintilla::RightArrow, BlockMarker);

    // The grid shows the editor's query; the editor runs it itself.
    m_fraData->setObjectName(QStringLiteral("fraData"));
    m_fraData->SetDataSet(m_query.get());
    m_fraData->SetServerFilter(false);
    m_fraData->pacoData()->setTabVisible(1, false);
    if (QAction* act = m_fraData->action(QStringLiteral("actLoadAll")))
        act->setVisible(false);
    for (const char* name : {"actImportData", "actRecordCount"}) {
        if (QAction* act = m_fraData->action(QLatin1String(name)))
            act->setEnabled(false);
    }
    m_splitter->addWidget(m_fraSQL);
    m_splitter->addWidget(m_fraData);
    m_splitter->setStretchFactor(0, 1);
    m_splitter->setStretchFactor(1, 1);

    m_stbaSQL->setObjectName(QStringLiteral("stbaSQL"));
    m_stbaSQL->setSizeGripEnabled(false);
    for (int i = 0; i < 5; ++i) {
        m_panels[i] = new QLabel(m_stbaSQL);
        m_panels[i]->setObjectName(QStringLiteral("panel%1").arg(i));
        m_panels[i]->setMinimumWidth(PanelWidths[i]);
        m_stbaSQL->addWidget(m_panels[i], i == 3 ? 1 : 0);
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolBar);
    layout->addWidget(m_splitter, 1);
    layout->addWidget(m_stbaSQL);

    connect(editor, &QsciScintilla::cursorPositionChanged, this, [this](int line, int index) {
        m_panels[0]->setText(editorText(EditorText::CaretPosition)
                                 .arg(line + 1)
                                 .arg(index + 1));
    });
    connect(editor, &QsciScintilla::modificationChanged, this, [this](bool modified) {
        m_panels[0]->setText(editorText(modified ? EditorText::Modified : EditorText::NotModified));
    });
    connect(m_fraData, &DataGridFrame::recordChanged, this, [this] { updateRecordPanel(); });
    updateRecordPanel();
    editor->installEventFilter(this);
    editor->viewport()->installEventFilter(this);
    editor->setFocus();
}

bool SqlEditorWindow::eventFilter(QObject* watched, QEvent* event)
{
    QsciScintilla* editor = m_fraSQL->sySQLEdit();
    if (watched == editor && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Insert) {
        // The editor switches its mode on this key; the panel shows the mode it switches to.
        m_panels[0]->setText(editorText(editor->overwriteMode() ? EditorText::InsertMode
                                                                : EditorText::OverwriteMode));
    }
    if (watched == editor->viewport() && event->type() == QEvent::Drop) {
        auto* drop = static_cast<QDropEvent*>(event);
        if (drop->mimeData()->hasUrls()) {
            QStringList paths;
            for (const QUrl& url : drop->mimeData()->urls()) {
                if (url.isLocalFile())
                    paths.append(url.toLocalFile());
            }
            if (!paths.isEmpty()) {
                dropFiles(paths);
                drop->acceptProposedAction();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SqlEditorWindow::dropFiles(const QStringList& paths)
{
    WaitCursor wait;
    QString buffer;
    for (const QString& path : paths) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            buffer += QLatin1Char('\n') + QString::fromUtf8(file.readAll());
    }
    QsciScintilla* editor = m_fraSQL->sySQLEdit();
    editor->setUpdatesEnabled(false);
    editor->append(buffer);
    const int last = editor->lines() - 1;
    editor->setCursorPosition(last, int(editor->text(last).size()));
    editor->setUpdatesEnabled(true);
}

SqlEditorWindow::~SqlEditorWindow()
{
    m_fraData->SetDataSet(nullptr);
}

QTableView* SqlEditorWindow::resultView() const
{
    return m_fraData->cxdbgrData();
}

QAction* SqlEditorWindow::addRunAction(const char* name, int caption, int hint,
                                      const QKeySequence& key, void (SqlEditorWindow::*handler)())
{
    auto* act = new QAction(editorText(EditorText(caption)), this);
    act->setObjectName(QLatin1String(name));
    act->setToolTip(editorText(EditorText(hint)));
    act->setStatusTip(editorText(EditorText(hint)));
    act->setProperty("category", editorText(EditorText::ActionCategory));
    act->setShortcut(key);
    act->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(act, &QAction::triggered, this, handler);
    addAction(act);
    m_toolBar->addAction(act);
    return act;
}

QString SqlEditorWindow::panelText(int panel) const
{
    return panel >= 0 && panel < 5 ? m_panels[panel]->text() : QString();
}

void SqlEditorWindow::SetEditorFileName(const QString& path)
{
    m_fileName = path;
    m_panels[4]->setText(path);
    m_panels[4]->setToolTip(path);
    setProperty(widgets::EditorPathProperty, path);
    setWindowTitle(path);
}

void SqlEditorWindow::updateRecordPanel()
{
    // Rows read so far until the result is used up, then the total.
    m_panels[1]->setText(m_query->isActive() ? m_fraData->RecordText()
                                             : text(TextId::RecordUnknown));
}

void SqlEditorWindow::recordHistory(const QString& sql)
{
    // A history that cannot be written never stops the statement; SqlHistory reports it once.
    m_session.sqlHistory().addStatement(sql, m_session.connection().userName());
}

void SqlEditorWindow::runQuery(const QString& sql, RunKind kind)
{
    QsciScintilla* editor = m_fraSQL->sySQLEdit();
    editor->markerDeleteAll(BlockMarker);
    QElapsedTimer elapsed;
    try {
        m_query->close();
        m_query->setSql(sql);
        m_query->setFetchAll(fetchAllRows(m_session));
        if (kind == RunKind::All || kind == RunKind::Selection)
            m_fraSQL->SetErrorLine(-1);
        if (kind != RunKind::Explain)
            recordHistory(sql);
        elapsed.start();
        WaitCursor wait;
        session::FillMacroValues(m_session, *m_query);
        m_query->open();
        m_fraData->SetKeyFields(QString());
    } catch (const Error& e) {
        // Server errors have been shown by the connection's error event.
        if (!e.isReported())
            widgets::ShowErrorMessage(e);
    }
    const qint64 ms = elapsed.isValid() ? elapsed.elapsed() : 0;
    const int rows = m_query->isActive() ? m_query->rowCount() : 0;
    m_panels[2]->setText(editorText(EditorText::RowsCount).arg(rows));
    m_panels[3]->setText(
        editorText(EditorText::SqlExecuted).arg(elapsedSecondsText(ms, QLocale::system())));
    updateRecordPanel();
}

void SqlEditorWindow::actRunExecute()
{
    runQuery(m_fraSQL->sySQLEdit()->text(), RunKind::All);
}

void SqlEditorWindow::actRunSelecExecute()
{
    QsciScintilla* editor = m_fraSQL->sySQLEdit();
    runQuery(editor->hasSelectedText() ? editor->selectedText() : editor->text(),
             RunKind::Selection);
}

void SqlEditorWindow::actExplainExecute()
{
    runQuery(editorText(EditorText::ExplainPrefix) + m_fraSQL->sySQLEdit()->text(),
             RunKind::Explain);
}

void SqlEditorWindow::actRunCurrentSQLExecute()
{
    QsciScintilla* editor = m_fraSQL->sySQLEdit();
    int line = 0;
    int column = 0;
    editor->getCursorPosition(&line, &column);
    QString all = editor->text();
    all.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    const CurrentBlock block = currentSqlBlock(all.split(QLatin1Char('\n')), line);
    runQuery(block.text, RunKind::Current);
    editor->setCursorPosition(block.firstLine, 0);
    editor->setFocus();
    // The block's first line keeps a mark until the next run.
    editor->markerAdd(block.firstLine, BlockMarker);
}

void SqlEditorWindow::markScriptError(const QString& statement)
{
    if (m_scriptErrorMarked)
        return;
    m_scriptErrorMarked = true;
    const qsizetype offset = m_statementOffset;
    int line = m_scriptFirstLine + int(m_scriptText.left(offset).count(QLatin1Char('\n')));
    // Comment lines sent in front of the statement are not where it failed.
    const QStringList lines = statement.split(QLatin1Char('\n'));
    for (const QString& text : lines) {
        const QString t = text.trimmed();
        if (!t.isEmpty() && !t.startsWith(QLatin1String("--")) && !t.startsWith(QLatin1Char('#')))
            break;
        ++line;
    }
    m_fraSQL->SetErrorLine(line + 1);
}

void SqlEditorWindow::CollectScriptError(const QString& statement, const QString& message)
{
    m_scriptErrors += statement + QLatin1Char('\r') + message + QLatin1Char('\n');
}

void SqlEditorWindow::actRunScriptExecute()
{
    db::Connection& session = m_session.connection();
    QsciScintilla* editor = m_fraSQL->sySQLEdit();
    const bool wasPaused = session.isErrorHandlerPaused();
    // Every failing statement reaches the runner's error event instead of the error display.
    session.setErrorHandlerPaused(true);
    QElapsedTimer elapsed;
    try {
        m_scriptFirstLine = 0;
        if (editor->hasSelectedText()) {
            int lineTo = 0;
            int indexFrom = 0;
            int indexTo = 0;
            editor->getSelection(&m_scriptFirstLine, &indexFrom, &lineTo, &indexTo);
            m_scriptText = editor->selectedText();
        } else {
            m_scriptText = editor->text();
        }
        m_scriptText.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        m_scriptScan = 0;
        m_statementOffset = 0;
        m_scriptErrorMarked = false;
        m_script.setSql(m_scriptText);
        m_scriptErrors.clear();
        m_script.setBeforeExecute([this](QString& sql, bool&) {
            // Where the statement stands in the script, for the error line.
            const QString first = sql.trimmed().section(QLatin1Char('\n'), 0, 0);
            const qsizetype at = m_scriptText.indexOf(first, m_scriptScan);
            if (at >= 0) {
                m_statementOffset = at;
                m_scriptScan = at + first.size();
            }
        });
        m_script.setOnError([this](const Error& error, const QString& sql,
                                   ErrorAction& action) {
            CollectScriptError(sql, error.message());
            action = ErrorAction::eaContinue;
            markScriptError(sql);
        });
        m_fraSQL->SetErrorLine(-1);
        editor->markerDeleteAll(BlockMarker);
        recordHistory(m_scriptText);
        elapsed.start();
        {
            WaitCursor wait;
            m_script.execute();
        }
        if (!m_scriptErrors.isEmpty())
            widgets::ShowErrorMessage(m_scriptErrors);
    } catch (const Error& e) {
        if (!e.isReported())
            widgets::ShowErrorMessage(e);
    }
    const qint64 ms = elapsed.isValid() ? elapsed.elapsed() : 0;
    m_panels[3]->setText(
        editorText(EditorText::SqlExecuted).arg(elapsedSecondsText(ms, QLocale::system())));
    session.setErrorHandlerPaused(wasPaused);
}

void SqlEditorWindow::actClearExecute()
{
    if (QMessageBox::question(this, windowTitle(), editorText(EditorText::ClearConfirm),
                              QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    QsciScintilla* editor = m_fraSQL->sySQLEdit();
    editor->clear();
    editor->markerDeleteAll();
    editor->SendScintilla(QsciScintilla::SCI_EMPTYUNDOBUFFER);
}

bool SqlEditorWindow::PromptSaveEditor()
{
    QsciScintilla* editor = m_fraSQL->sySQLEdit();
    if (!editor->isModified())
        return true;
    const auto answer = QMessageBox::question(
        this, windowTitle(), editorText(EditorText::SavePrompt).arg(windowTitle()),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Cancel);
    if (answer == QMessageBox::No)
        return true;
    if (answer != QMessageBox::Yes)
        return false;
    QString path = m_fileName;
    if (path.isEmpty()) {
        QFileDialog dialog(this, editorText(EditorText::EditorCaption));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setNameFilter(editorText(EditorText::EditorFileFilter));
        dialog.setDefaultSuffix(QStringLiteral("sql"));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return false;
        path = dialog.selectedFiles().constFirst();
    }
    return SaveEditorFile(path);
}

bool SqlEditorWindow::SaveEditorFile(const QString& path)
{
    QsciScintilla* editor = m_fraSQL->sySQLEdit();
    try {
        writeFileAtomically(path, editor->text().toUtf8());
    } catch (const Error& e) {
        widgets::ShowErrorMessage(e);
        return false;
    }
    editor->setModified(false);
    SetEditorFileName(path);
    return true;
}

void SqlEditorWindow::closeEvent(QCloseEvent* event)
{
    if (!PromptSaveEditor()) {
        event->ignore();
        return;
    }
    m_query->close();
    if (m_host)
        m_host->setEditorActionsEnabled(false);
    event->accept();
}

namespace {

SqlEditorWindow* addEditorWindow(SqlEditorWindow* editor, widgets::DocumentHost& host)
{
    QMdiArea* area = host.documentArea();
    QMdiSubWindow* sub = area->addSubWindow(editor);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(area, &QMdiArea::subWindowActivated, editor,
                     [editor, &host](QMdiSubWindow* active) {
                         if (active && active->widget() == editor) {
                             host.setEditorActionsEnabled(true);
                             host.updateEditorRunActions();
                         }
                     });
    sub->showMaximized();
    host.updateEditorRunActions();
    editor->fraSQL()->sySQLEdit()->setFocus();
    return editor;
}

} // namespace

SqlEditorWindow* NewSQLEditor(session::Session& session, widgets::DocumentHost& host,
                              const QString& text)
{
    if (session.tableNames().isEmpty() && session.isConnected()) {
        WaitCursor wait;
        session.refreshTableNames();
    }
    auto* editor = new SqlEditorWindow(session, &host);
    if (!text.isEmpty())
        editor->fraSQL()->SetSQLText(text);
    return addEditorWindow(editor, host);
}

SqlEditorWindow* OpenSQLEditorFile(session::Session& session, widgets::DocumentHost& host,
                                   const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(session::appText(session::AppText::CannotOpenFile).arg(path, file.errorString()));
    auto* editor = new SqlEditorWindow(session, &host);
    editor->fraSQL()->SetSQLText(QString::fromUtf8(file.readAll()));
    editor->fraSQL()->sySQLEdit()->setModified(false);
    editor->SetEditorFileName(path);
    return addEditorWindow(editor, host);
}

} // namespace calvenor::sqledit
