#pragma once

#include "admin/StoredObject.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

class QAction;
class QLabel;
class QStatusBar;
class QTabWidget;
class QTableWidget;
class QToolBar;
class QToolButton;

namespace calvenor {
class Job;
}

namespace calvenor::db {
class StoredProc;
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
} // namespace calvenor::sqledit

namespace calvenor::admin {

// The procedure builder document window: the source of a stored procedure, function or trigger
// in an SQL text frame, compiled in the user's session (never dropping the old object first),
// and, in run mode, the routine's parameters for editing and its result rows in a data grid.
// Frees itself when closed. GUI thread only.
//
// Edit mode: the source is editable, Compile (F9) and Clear show, the Execute tab is hidden.
// Run mode: the source is read-only and the Execute tab shows (never for a trigger).
class ProcedureBuilder : public QWidget
{
    Q_OBJECT
public:
    ProcedureBuilder(session::Session& session, widgets::DocumentHost* host,
                     QWidget* parent = nullptr);
    ~ProcedureBuilder() override;

    // The object: name (a non-empty one is also the caption and status panel 2), kind
    // ("Procedures", "Functions", "Triggers", or the keyword of a compiled source), database
    // (empty: the current one).
    void setRoutineName(const QString& name);
    const QString& routineName() const { return m_routineName; }
    void setObjectKind(const QString& kind);
    const QString& objectKind() const { return m_kind; }
    void setDatabaseName(const QString& database) { m_database = database; }
    const QString& databaseName() const { return m_database; }
    void setEditMode(bool on);
    bool editMode() const { return m_editMode; }
    // The option "Drop Object" read on creation: replace the object when compiling.
    bool dropObject() const { return m_dropObject; }

    // The source of the object as the server keeps it, read in the background (the editor is
    // disabled until it arrives); empty when it does not exist.
    void loadFromServer();

    // The file the source was opened from or saved to: status panel 3 shows its name.
    void setBuilderFileName(const QString& path);
    const QString& fileName() const { return m_fileName; }

    sqledit::SqlTextFrame* fraSQL() const { return m_fraSQL; }
    sqledit::DataGridFrame* fraData() const { return m_fraData; }
    QTabWidget* pacoProcedure() const { return m_pages; }
    QTableWidget* dxtrData() const { return m_params; }
    QAction* actCompile() const { return m_actCompile; }
    QAction* actClear() const { return m_actClear; }
    QToolButton* buExecute() const { return m_buExecute; }
    // A run started with buExecute or a compile goes on (it waits for the session or the
    // server); a run asked for before the parameter list arrived counts from the click.
    bool isRunning() const { return m_run != nullptr || m_runWhenRead || !m_compile.isNull(); }
    // The source or the parameter list is being read.
    bool isLoading() const { return !m_paramsRead.isNull() || !m_sourceRead.isNull(); }
    QString panelText(int panel) const;
    bool executeTabVisible() const;

    void actCompileExecute();
    void actClearExecute();
    // Reads the parameter list from the routine's definition in the background (once, when the
    // Execute tab opens); Execute waits for it.
    void loadParameters();
    // Runs the routine with the values of the parameter list; OUT values come back into it.
    // Before the parameter list was read, the run starts once it arrives.
    void buExecuteClick();

    // Appends the text of each file, each after a line feed, at the end of the source.
    void dropFiles(const QStringList& paths);

    // Asks whether to save a modified source before the window closes; false for Cancel.
    bool promptSaveEditor();
    bool saveEditorFile(const QString& path);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct ParameterList;
    void showParameters(const ParameterList& list);
    void startRun();
    // Gives up a run without waiting for it: its statement is killed and it ends on its worker.
    void leaveRun();
    void runEnded(const QString& error, qint64 ms);
    void fillParameterValues();
    void applyMode();

    session::Session& m_session;
    widgets::DocumentHost* m_host;
    QString m_routineName;
    // The object as read from the server: its text is compiled under the settings it was
    // created under. Empty for a new object.
    StoredObject m_stored;
    QString m_kind;
    QString m_database;
    QString m_fileName;
    bool m_editMode = true;
    bool m_dropObject = true;

    QToolBar* m_toolBar;
    QAction* m_actCompile;
    QAction* m_actClear;
    QTabWidget* m_pages;
    QWidget* m_executePage;
    sqledit::SqlTextFrame* m_fraSQL;
    sqledit::DataGridFrame* m_fraData;
    QTableWidget* m_params;
    QToolButton* m_buExecute;
    QStatusBar* m_stbaSQL;
    QLabel* m_panels[4];
    std::unique_ptr<db::StoredProc> m_proc;
    // The run of the procedure: a job of the session's queue, Cancel on the progress bar.
    std::unique_ptr<Job> m_run;
    // The read of the parameter list; whether it arrived for the routine; Execute waits for it.
    QPointer<Job> m_paramsRead;
    QPointer<Job> m_sourceRead;
    // Compile: a job of the session's queue.
    QPointer<Job> m_compile;
    bool m_parametersRead = false;
    bool m_runWhenRead = false;
    widgets::JobProgressBar* m_progress;
};

// Opens a builder in the host's document area. With hasSource, the editor gets source and the
// caption is "Procedure Builder"; else with a name, the object's source is read from the server;
// else an empty builder. Starts a read of the table names for completion when the session has
// none.
ProcedureBuilder* createBuilder(session::Session& session, widgets::DocumentHost& host,
                                const QString& name, const QString& kind, const QString& database,
                                bool editMode, const QString& source = QString(),
                                bool hasSource = false);
// The open builder whose caption is caption (the last one opened first), brought to the front;
// null when there is none.
ProcedureBuilder* findBuilder(widgets::DocumentHost& host, const QString& caption);
// A navigator node of a routine or trigger: the builder already showing it, or a new one on it.
// kind is the node's folder ("Procedures", "Functions", "Triggers"); run mode for a
// double-click, edit mode for Edit.
ProcedureBuilder* openRoutineBuilder(session::Session& session, widgets::DocumentHost& host,
                                     const QString& name, const QString& kind,
                                     const QString& database, bool editMode);
// "New Procedure" and "New Function": a builder in edit mode with the template.
ProcedureBuilder* newProcedure(session::Session& session, widgets::DocumentHost& host);
ProcedureBuilder* newFunction(session::Session& session, widgets::DocumentHost& host);

} // namespace calvenor::admin
