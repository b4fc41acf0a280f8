#include "sqledit/ui/SqlEditorWindow.h"

#include "sqledit/ui/RunIcons.h"

#include "widgets/ThemeIcons.h"
#include "widgets/WaitCursor.h"
#include "session/OptionsStore.h"
#include "widgets/DisabledActions.h"
#include "widgets/ErrorDisplay.h"
#include "widgets/JobProgressBar.h"
#include "widgets/DocumentHost.h"
#include "session/Session.h"
#include "session/LeftRun.h"
#include "session/SessionQueue.h"
#include "session/SessionQueries.h"
#include "db/Connection.h"
#include "db/ErrorHandlerPause.h"
#include "db/Query.h"
#include "platform/AppPaths.h"
#include "platform/AtomicFile.h"
#include "platform/Error.h"
#include "platform/Job.h"
#include "session/AppTexts.h"
#include "sqledit/EditorStrings.h"
#include "sqledit/SqlEditStrings.h"
#include "session/SqlHistory.h"
#include "sqledit/ui/DataGridFrame.h"
#include "sqledit/ui/ParameterManagerDialog.h"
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
#include <QPointer>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

#include <optional>

namespace calvenor::sqledit {

// What a run holds until it ends: its run actions off, the connection's error handler paused
// (the worker must not show anything), column look-ups off, and the time the work took on the
// worker (written there; read once the job has finished).
struct SqlEditorWindow::RunState
{
    RunState(const QList<QAction*>& actions, db::Connection* connection) : actions(actions)
    {
        if (connection)
            pause.emplace(*connection);
    }

    widgets::DisabledActions actions;
    std::optional<db::ErrorHandlerPause> pause;
    std::shared_ptr<qint64> workMs = std::make_shared<qint64>(0);
    // The user disconnected the session during the run: its stop is no error to show.
    bool stoppedByDisconnect = false;
};

// A statement of a script that failed, as the worker saw it.
struct SqlEditorWindow::ScriptFailure
{
    QString sql;
    QString message;
    qsizetype offset = 0;
};

namespace {

using widgets::WaitCursor;

constexpr int PanelWidths[5] = {75, 100, 110, 165, 50};
constexpr int BlockMarker = 2;
constexpr const char* RunActionNames[] = {"actRun", "actRunSelec", "actRunScript",
                                          "actRunCurrentSQL", "actExplain"};

// The toolbar's icons (freedesktop names, the style's icon where the theme has none); the
// captions are their tooltips.
struct RunActionIcon
{
    const char* action;
    const char* name;
    QStyle::StandardPixmap fallback;
};
constexpr RunActionIcon RunActionIcons[] = {
    {"actExplain", "dialog-question", QStyle::SP_MessageBoxQuestion},
    {"actClear", "edit-clear", QStyle::SP_DialogResetButton},
};

// The run actions' own icons (RunIcons.h).
constexpr std::pair<const char*, RunGlyph> RunGlyphs[] = {
    {"actRun", RunGlyph::Run},
    {"actRunSelec", RunGlyph::RunSelected},
    {"actRunScript", RunGlyph::RunScript},
    {"actRunCurrentSQL", RunGlyph::RunCurrent},
};

bool fetchAllRows(const session::Session& session)
{
    if (session.tunnelActive())
        return true;
    try {
        return session::readOptionBool(session::opt::FetchAllRecords, false);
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
      m_toolBar(new QToolBar(this)), m_stbaSQL(new QStatusBar(this)),
      m_progress(new widgets::JobProgressBar(this))
{
    setObjectName(QStringLiteral("formSQLEditor"));
    setWindowTitle(editorText(EditorText::EditorCaption));
    setAttribute(Qt::WA_DeleteOnClose);
    setProperty(widgets::KeepAcrossConnections, true);

    m_query = newQuery();
    m_script = newScriptRunner();
    connect(&m_session, &session::Session::aboutToDisconnect, this, [this] {
        if (m_run)
            m_run->stoppedByDisconnect = true;
    });

    m_toolBar->setObjectName(QStringLiteral("tbSQL"));
    using E = EditorText;
    addRunAction("actRun", int(E::ActRun), int(E::ActRunHint), QKeySequence(Qt::Key_F9),
                 &SqlEditorWindow::actRunExecute);
    addRunAction("actRunSelec", int(E::ActRunSelected), int(E::ActRunSelectedHint),
                 QKeySequence(Qt::Key_F8), &SqlEditorWindow::actRunSelecExecute);
    addRunAction("actRunScript", int(E::ActRunScript), int(E::ActRunScriptHint),
                 QKeySequence(Qt::Key_F7), &SqlEditorWindow::actRunScriptExecute);
    QAction* runCurrent = addRunAction(
        "actRunCurrentSQL", int(E::ActRunCurrent), int(E::ActRunCurrentHint),
        QKeySequence(Qt::SHIFT | Qt::Key_Return), &SqlEditorWindow::actRunCurrentSQLExecute);
    // The Enter key of the number pad as well.
    runCurrent->setShortcuts(
        {QKeySequence(Qt::SHIFT | Qt::Key_Return), QKeySequence(Qt::SHIFT | Qt::Key_Enter)});
    addRunAction("actExplain", int(E::ActExplain), int(E::ActExplainHint), QKeySequence(),
                 &SqlEditorWindow::actExplainExecute);
    addRunAction("actClear", int(E::ActClear), int(E::ActClearHint), QKeySequence(),
                 &SqlEditorWindow::actClearExecute);

    if (m_host) {
        if (auto* lexer = m_host->hostWidget()->findChild<QsciLexer*>(QStringLiteral("sySqlSync")))
            m_fraSQL->setLexer(lexer);
    }
    m_fraSQL->loadAutoCorrect(appDataPath(QStringLiteral("Utils/upperwords.ini")));
    m_fraSQL->loadCodeTemplates();
    m_fraSQL->applyEditorOptions();
    QsciScintilla* editor = m_fraSQL->sySQLEdit();
    editor->markerDefine(QsciScintilla::RightArrow, BlockMarker);

    // The grid shows the editor's query; the editor runs it itself.
    m_fraData->setObjectName(QStringLiteral("fraData"));
    m_fraData->setDataSet(m_query.get());
    m_fraData->setServerFilter(false);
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
        m_panels[i]->setTextFormat(Qt::PlainText); // a file's path as it is
        m_panels[i]->setObjectName(QStringLiteral("panel%1").arg(i));
        m_panels[i]->setMinimumWidth(PanelWidths[i]);
        m_stbaSQL->addWidget(m_panels[i], i == 3 ? 1 : 0);
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolBar);
    layout->addWidget(m_splitter, 1);
    layout->addWidget(m_progress);
    layout->addWidget(m_stbaSQL);

    connect(editor, &QsciScintilla::cursorPositionChanged, this, [this](int line, int index) {
        m_panels[0]->setText(editorText(EditorText::CaretPosition).arg(line + 1).arg(index + 1));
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

QAction* SqlEditorWindow::shortcutAction(const QKeyEvent& key) const
{
    const QKeySequence pressed(
        QKeyCombination(key.modifiers() & ~Qt::KeypadModifier, Qt::Key(key.key())));
    for (QAction* act : actions()) {
        if (act->shortcuts().contains(pressed))
            return act;
    }
    return nullptr;
}

bool SqlEditorWindow::eventFilter(QObject* watched, QEvent* event)
{
    QsciScintilla* editor = m_fraSQL->sySQLEdit();
    if (watched == editor &&
        (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)) {
        // The window's run keys (Shift+Enter among them) mean the action, never text: the
        // editor is told the key is taken, and its press runs the action here.
        auto* key = static_cast<QKeyEvent*>(event);
        if (QAction* act = shortcutAction(*key)) {
            key->accept();
            if (event->type() == QEvent::KeyPress && !key->isAutoRepeat() && act->isEnabled())
                act->trigger();
            return true;
        }
    }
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
    stopRun();
    m_fraData->setDataSet(nullptr);
    closeResultInBackground();
}

std::unique_ptr<db::Query> SqlEditorWindow::newQuery() const
{
    auto query = std::make_unique<db::Query>(&m_session.connection());
    query->setObjectName(QStringLiteral("mySqlTable"));
    query->setFetchAll(fetchAllRows(m_session));
    return query;
}

std::unique_ptr<ScriptRunner> SqlEditorWindow::newScriptRunner() const
{
    auto script = std::make_unique<ScriptRunner>(&m_session.connection());
    script->setMacrosEnabled(true);
    return script;
}

void SqlEditorWindow::closeResultInBackground()
{
    if (session::closeInBackground(m_session.queue(), m_query))
        m_query = newQuery();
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
    for (const RunActionIcon& icon : RunActionIcons) {
        if (qstrcmp(icon.action, name) == 0)
            widgets::setThemeIcon(act, icon.name, icon.fallback);
    }
    for (const auto& [action, glyph] : RunGlyphs) {
        if (qstrcmp(action, name) == 0)
            act->setIcon(runIcon(glyph));
    }
    return act;
}

QString SqlEditorWindow::panelText(int panel) const
{
    return panel >= 0 && panel < 5 ? m_panels[panel]->text() : QString();
}

void SqlEditorWindow::setEditorFileName(const QString& path)
{
    m_fileName = path;
    m_panels[4]->setText(path);
    m_panels[4]->setToolTip(path);
    setProperty(widgets::EditorPathProperty, path);
    setWindowTitle(path);
}

void SqlEditorWindow::updateRecordPanel()
{
    // Rows read so far until the result is used up, then the total. The worker owns the query
    // while a run goes on.
    m_panels[1]->setText(!isRunning() && m_query->isActive() ? m_fraData->recordText()
                                                             : text(TextId::RecordUnknown));
}

void SqlEditorWindow::recordHistory(const QString& sql)
{
    // A history that cannot be written never stops the statement; SqlHistory reports it once.
    m_session.sqlHistory().addStatement(sql, m_session.connection().userName());
}

void SqlEditorWindow::runQuery(const QString& sql, RunKind kind)
{
    if (isRunning())
        return;
    QsciScintilla* editor = m_fraSQL->sySQLEdit();
    auto runEnded = [this](int rows) {
        m_panels[2]->setText(editorText(EditorText::RowsCount).arg(rows));
        updateRecordPanel();
    };
    // Macro values first, asked on this thread: Cancel in the Parameter Manager stops the run
    // before the last result or anything on the server changes.
    db::Query values;
    values.setSql(sql);
    try {
        session::fillMacroValues(m_session, values);
    } catch (const ParameterInputCancelled&) {
        return;
    } catch (const Error& e) {
        if (!e.isReported())
            widgets::showErrorMessage(e);
        runEnded(0);
        showRunTime(0); // nothing ran
        return;
    }
    m_fraData->stopBackgroundWork(); // the grid may be reading the last result
    editor->markerDeleteAll(BlockMarker);
    try {
        // The previous result stays open until the run's worker opens the new one: closing it
        // reads what is left of it from the server.
        m_query->setSql(sql);
        for (const QString& name : m_query->macroNames())
            m_query->setMacro(name, values.macroValue(name));
        m_query->setFetchAll(fetchAllRows(m_session));
        if (kind == RunKind::All || kind == RunKind::Selection)
            m_fraSQL->setErrorLine(-1);
        if (kind != RunKind::Explain)
            recordHistory(sql);
    } catch (const Error& e) {
        if (!e.isReported())
            widgets::showErrorMessage(e);
        runEnded(0);
        showRunTime(0);
        return;
    }
    db::Query* query = m_query.get();
    startRun([query](Job&) { query->open(); }, editorText(EditorText::ActRun),
             [this, runEnded](const QString& error, bool stoppedByDisconnect) {
                 // Stopped because the session closes: nothing ran to be told of.
                 if (stoppedByDisconnect)
                     return;
                 // A cancelled statement ends as the server says (a result, or "interrupted").
                 if (error.isEmpty())
                     m_fraData->setKeyFields(QString());
                 else
                     widgets::showErrorMessage(error);
                 // Rows of a result; the rows a changing statement touched.
                 qint64 rows = 0;
                 if (m_query->isActive())
                     rows = m_query->rowCount();
                 else if (error.isEmpty())
                     rows = qint64(m_query->rowsAffected());
                 m_panels[2]->setText(editorText(EditorText::RowsCount).arg(rows));
             },
             query);
}

bool SqlEditorWindow::isRunning() const
{
    return m_job != nullptr;
}

void SqlEditorWindow::startRun(std::function<void(Job&)> work, const QString& text,
                               std::function<void(const QString&, bool)> done,
                               const db::Query* endsStream)
{
    db::Connection* session = m_query->connection();
    QList<QAction*> runActions;
    for (const char* name : RunActionNames) {
        if (QAction* act = findChild<QAction*>(QLatin1String(name)))
            runActions.append(act);
    }
    m_run = std::make_unique<RunState>(runActions, session);
    m_fraSQL->setServerLookups(false);
    // The grid lets go of the query: the worker opens it, and its signals reach no view.
    m_fraData->setDataSet(nullptr);
    // Only the work is timed: not the thread's start, a dialog before it or the error shown
    // after it.
    m_job = std::make_unique<Job>([work = std::move(work), ms = m_run->workMs](Job& job) {
        QElapsedTimer timer;
        timer.start();
        try {
            work(job);
        } catch (...) {
            *ms = timer.elapsed();
            throw;
        }
        *ms = timer.elapsed();
    });
    // Given up, the run ends on its own; its work holds only the query and the script runner,
    // which stopRun hands to an owner that keeps them until then.
    m_job->setDetachable(true);
    if (session) {
        QPointer<db::Connection> connection(session);
        m_job->setCancelHook([connection] {
            if (connection)
                connection->cancelRunningStatement();
        });
    }
    connect(m_job.get(), &Job::finished, this, [this, done](const QString& error) {
        const bool cancelled = m_job->isCancelled();
        const bool quiet = cancelled && m_run->stoppedByDisconnect;
        const qint64 ms = *m_run->workMs;
        m_job.release()->deleteLater();
        endRun();
        done(error, quiet);
        showRunTime(ms);
        updateRecordPanel();
        emit runFinished();
    });
    // The session's connection has one user at a time: the run waits for work queued before it.
    m_session.queue().enqueue(m_job.get(), endsStream);
    m_progress->follow(m_job.get(), text);
    updateRecordPanel();
}

void SqlEditorWindow::endRun()
{
    m_run.reset();
    m_fraSQL->setServerLookups(true);
    m_fraData->setDataSet(m_query.get());
}

void SqlEditorWindow::stopRun()
{
    if (!m_job)
        return;
    disconnect(m_job.get(), nullptr, this, nullptr);
    // The query and the script runner stay with the worker until it ends.
    if (auto* left = session::LeftRun::until(m_session.queue(), m_job->worker())) {
        left->hold(std::move(m_query), std::move(m_script));
        m_query = newQuery();
        m_script = newScriptRunner();
    }
    m_job.reset(); // cancels: the statement is killed on a helper thread; nothing waits here
    endRun();
    updateRecordPanel();
    emit runFinished();
}

void SqlEditorWindow::showRunTime(qint64 ms)
{
    m_panels[3]->setText(
        editorText(EditorText::SqlExecuted).arg(elapsedSecondsText(ms, QLocale::system())));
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
    m_fraSQL->setErrorLine(line + 1);
}

void SqlEditorWindow::collectScriptError(const QString& statement, const QString& message)
{
    m_scriptErrors += statement + QLatin1Char('\r') + message + QLatin1Char('\n');
}

void SqlEditorWindow::actRunScriptExecute()
{
    if (isRunning())
        return;
    m_fraData->stopBackgroundWork();
    QsciScintilla* editor = m_fraSQL->sySQLEdit();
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
    m_statementOffset = 0;
    m_scriptErrorMarked = false;
    m_script->setSql(m_scriptText);
    m_scriptErrors.clear();
    m_fraSQL->setErrorLine(-1);
    editor->markerDeleteAll(BlockMarker);
    recordHistory(m_scriptText);

    // The runner works on the worker thread; what it finds is handed over when the run ends.
    // The work holds the runner and its own copy of the text, nothing of the window: a run the
    // window gives up goes on without it.
    auto failures = std::make_shared<QList<ScriptFailure>>();
    startRun(
        [script = m_script.get(), text = m_scriptText, failures](Job& job) {
            // Where the statement being run starts in the script, and how far the text is
            // scanned.
            auto offset = std::make_shared<qsizetype>(0);
            auto scan = std::make_shared<qsizetype>(0);
            script->setBeforeExecute([&job, &text, offset, scan](QString& sql, bool& omit) {
                if (job.isCancelled()) {
                    omit = true; // the rest of the script is skipped
                    return;
                }
                // Where the statement stands in the script, for the error line.
                const QString first = sql.trimmed().section(QLatin1Char('\n'), 0, 0);
                const qsizetype at = text.indexOf(first, *scan);
                if (at >= 0) {
                    *offset = at;
                    *scan = at + first.size();
                }
                job.reportProgress(*offset, text.size());
            });
            // Every failing statement reaches this event (the connection's handler is paused).
            script->setOnError([&job, failures, offset](const Error& error, const QString& sql,
                                                        ErrorAction& action) {
                if (job.isCancelled()) {
                    action = ErrorAction::Abort;
                    return;
                }
                failures->append({sql, error.message(), *offset});
                action = ErrorAction::Continue;
            });
            script->execute();
        },
        editorText(EditorText::ActRunScript),
        [this, failures](const QString& error, bool stoppedByDisconnect) {
            m_script->setBeforeExecute(nullptr);
            m_script->setOnError(nullptr);
            for (const ScriptFailure& failure : std::as_const(*failures)) {
                collectScriptError(failure.sql, failure.message);
                m_statementOffset = failure.offset;
                markScriptError(failure.sql);
            }
            if (!error.isEmpty() && !stoppedByDisconnect)
                widgets::showErrorMessage(error);
            else if (!m_scriptErrors.isEmpty())
                widgets::showErrorMessage(m_scriptErrors);
        });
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

bool SqlEditorWindow::promptSaveEditor()
{
    return m_fraSQL->askToSaveBeforeClose(
        this, editorText(EditorText::SavePrompt).arg(windowTitle()), m_fileName,
        editorText(EditorText::EditorCaption), editorText(EditorText::EditorFileFilter),
        [this](const QString& path) { return saveEditorFile(path); });
}

bool SqlEditorWindow::saveEditorFile(const QString& path)
{
    if (!m_fraSQL->writeToFile(path))
        return false;
    setEditorFileName(path);
    return true;
}

void SqlEditorWindow::closeEvent(QCloseEvent* event)
{
    if (!promptSaveEditor()) {
        event->ignore();
        return;
    }
    stopRun();
    m_fraData->stopBackgroundWork();
    m_fraData->setDataSet(nullptr);
    closeResultInBackground();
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

SqlEditorWindow* newSQLEditor(session::Session& session, widgets::DocumentHost& host,
                              const QString& text)
{
    // The names for completion come in the background.
    if (session.tableNames().isEmpty() && session.isConnected())
        session.loadTableNames();
    auto* editor = new SqlEditorWindow(session, &host);
    if (!text.isEmpty())
        editor->fraSQL()->setSQLText(text);
    return addEditorWindow(editor, host);
}

SqlEditorWindow* openSQLEditorFile(session::Session& session, widgets::DocumentHost& host,
                                   const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(
            session::appText(session::AppText::CannotOpenFile).arg(path, file.errorString()));
    auto* editor = new SqlEditorWindow(session, &host);
    editor->fraSQL()->setSQLText(QString::fromUtf8(file.readAll()));
    editor->fraSQL()->sySQLEdit()->setModified(false);
    editor->setEditorFileName(path);
    return addEditorWindow(editor, host);
}

} // namespace calvenor::sqledit
