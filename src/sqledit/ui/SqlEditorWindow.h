#pragma once

#include "sqledit/ScriptRunner.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QKeyEvent;
class QLabel;
class QSplitter;
class QStatusBar;
class QTableView;
class QToolBar;

namespace calvenor {
class Job;
}

namespace calvenor::db {
class Query;
}

namespace calvenor::session {
class Session;
}

namespace calvenor::widgets {
class DocumentHost;
class JobProgressBar;
} // namespace calvenor::widgets

namespace calvenor::sqledit {

class DataGridFrame;
class SqlTextFrame;

// The block of lines around the caret line (0-based) that "Run current SQL" runs: from the first
// line whose upper neighbour is blank (or the top) down to the line before the next blank line
// (or the end); each line is put in as LF CR + line. Empty when the start line is blank.
struct CurrentBlock
{
    int firstLine = 0;
    QString text;
};
CurrentBlock currentSqlBlock(const QStringList& lines, int caretLine);

// Elapsed time as the status bar shows it: seconds with the locale's decimal separator.
QString elapsedSecondsText(qint64 milliseconds, const QLocale& locale);

// The SQL editor document window: the SQL text frame, the result grid under a splitter and a
// five-panel status bar. It runs the text, the selection, the block around the caret, EXPLAIN of
// the text, or the text as a script, on the main connection. Frees itself when closed.
// GUI thread only.
//
// Every run is a job: the statement or script runs on a worker thread while the window keeps
// painting and shows a progress bar whose Cancel stops the running statement on the server.
// Macro values are asked for before the job starts; Cancel in the Parameter Manager stops the run
// with nothing sent. While it runs, the run actions are off, the grid shows nothing of the query,
// the editor sends nothing else on the main connection and server errors go to the window (shown
// once the run ends) instead of the connection's handler. "SQL Executed" is the time of the
// statement or script alone; "Rows Count" the rows of a result, or the rows a changing statement
// touched. The window's run keys work while the editor has the focus. runFinished() tells when a
// run has ended and its results are shown.
class SqlEditorWindow : public QWidget
{
    Q_OBJECT
public:
    // host: the main window that shows the editor and its shared actions; may be null.
    SqlEditorWindow(session::Session& session, widgets::DocumentHost* host,
                    QWidget* parent = nullptr);
    ~SqlEditorWindow() override;

    SqlTextFrame* fraSQL() const { return m_fraSQL; }
    db::Query* mySqlTable() const { return m_query.get(); }
    ScriptRunner& myScript() { return *m_script; }
    DataGridFrame* fraData() const { return m_fraData; }
    // The grid of the data frame.
    QTableView* resultView() const;
    // The text of status panel 0..4.
    QString panelText(int panel) const;

    // The file the editor shows: panel 4 and the caption become the path.
    void setEditorFileName(const QString& path);
    const QString& editorFileName() const { return m_fileName; }

    void actRunExecute();
    void actRunSelecExecute();
    void actRunCurrentSQLExecute();
    void actExplainExecute();
    void actRunScriptExecute();
    void actClearExecute();

    // True while a statement or script runs.
    bool isRunning() const;
    // Gives up a running statement or script without waiting for it: the statement is killed,
    // the run ends on its own worker and whatever result it left on the session's connection is
    // read and dropped in the session queue's turn. Nothing of it reaches the window any more;
    // the window takes a new, empty query.
    void stopRun();
    widgets::JobProgressBar* progressBar() const { return m_progress; }

    // Asks whether to save a modified text before the window closes: Yes saves (to the file
    // the editor shows, else to a file the user picks), No drops it; false for Cancel (or a
    // save that did not happen), so the window stays open.
    bool promptSaveEditor();
    // Writes the text to path and makes it the editor's file; false (error shown) on failure.
    bool saveEditorFile(const QString& path);

    // Appends the text of each file, each after a line feed, at the end of the editor text.
    void dropFiles(const QStringList& paths);

    // Errors gathered during the last script run, shown after it.
    const QString& scriptErrors() const { return m_scriptErrors; }
    // Appends statement + CR + message + LF to scriptErrors.
    void collectScriptError(const QString& statement, const QString& message);

signals:
    void runFinished();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class RunKind
    {
        All,
        Selection,
        Current,
        Explain
    };

    QAction* addRunAction(const char* name, int caption, int hint, const QKeySequence& key,
                          void (SqlEditorWindow::*handler)());
    // The window's action whose shortcut the key is, if any.
    QAction* shortcutAction(const QKeyEvent& key) const;
    struct RunState;
    struct ScriptFailure;

    void runQuery(const QString& sql, RunKind kind);
    // Starts `work` as the window's job on the main connection (progress text `text`); `done`
    // gets the job's error text ("" when it ran through; not called after stopRun) and whether
    // the run was stopped because the session closes (its error is then not to be told).
    // `endsStream`: the work closes that query's open result itself, on its worker.
    void startRun(std::function<void(Job&)> work, const QString& text,
                  std::function<void(const QString& error, bool stoppedByDisconnect)> done,
                  const db::Query* endsStream = nullptr);
    void endRun();
    // Closes the open result without waiting for the server: the rest of a result streamed on
    // the session's connection is read on the session queue's worker; the editor takes a new,
    // empty query.
    void closeResultInBackground();
    std::unique_ptr<db::Query> newQuery() const;
    std::unique_ptr<ScriptRunner> newScriptRunner() const;
    void showRunTime(qint64 ms);
    void recordHistory(const QString& sql);
    void updateRecordPanel();
    void markScriptError(const QString& statement);

    session::Session& m_session;
    widgets::DocumentHost* m_host;
    SqlTextFrame* m_fraSQL;
    QSplitter* m_splitter;
    DataGridFrame* m_fraData;
    QToolBar* m_toolBar;
    QStatusBar* m_stbaSQL;
    QLabel* m_panels[5];
    widgets::JobProgressBar* m_progress;
    std::unique_ptr<db::Query> m_query;
    std::unique_ptr<ScriptRunner> m_script;
    std::unique_ptr<Job> m_job;
    std::unique_ptr<RunState> m_run;
    QString m_fileName;

    // Script run: where the statement being run starts in the script, and the editor line of
    // the script's first line.
    QString m_scriptText;
    qsizetype m_statementOffset = 0;
    int m_scriptFirstLine = 0;
    bool m_scriptErrorMarked = false;
    QString m_scriptErrors;
};

// Opens a new SQL editor window in the host's document area with text (may be empty); reads
// the table names for completion first when the session has none.
SqlEditorWindow* newSQLEditor(session::Session& session, widgets::DocumentHost& host,
                              const QString& text = QString());
// Opens a new SQL editor window showing the file at path. Throws calvenor::Error when the file
// cannot be read.
SqlEditorWindow* openSQLEditorFile(session::Session& session, widgets::DocumentHost& host,
                                   const QString& path);

} // namespace calvenor::sqledit
