#pragma once

#include "widgets/MainWindowServices.h"

#include <QMainWindow>

#include <memory>

class QAction;
class QDockWidget;
class QMdiArea;
class QTimer;
class QTreeWidgetItem;
class QToolBox;
class QsciScintilla;
class QsciLexerSQL;

namespace calvenor::db {
class Connection;
class DbError;
class MemTable;
struct ConnectionParams;
}

namespace calvenor::formatter {
class PlsqlFormatter;
}

namespace calvenor::shell {

class ObjectNavigator;

// The application's one main window: document area, side bar with the object navigator, output
// pane, the one server connection and its connect / disconnect cycle. Other windows reach it
// through MainWindowServices (formppal()). GUI thread only.
class MainWindow : public QMainWindow, public widgets::MainWindowServices
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // --- MainWindowServices ---
    QWidget* MainWidget() override { return this; }
    db::Connection& MydacSession() override { return *m_session; }
    int ServerMajorVersion() const override { return m_serverMajorVersion; }
    QString ServerVersion() const override { return m_serverVersion; }
    bool TunnelActive() const override { return m_tunnelActive; }
    void SetTunnelActive(bool value) override { m_tunnelActive = value; }
    bool EnsureCurrentDatabase() override;
    void RefreshTableNames() override;
    QStringList& TableNames() override { return m_tableNames; }
    QStringList& TableKinds() override { return m_tableKinds; }
    QStringList& ColumnNames() override { return m_columnNames; }
    QStringList& ColumnTypes() override { return m_columnTypes; }
    QString& DatabaseFilter() override { return m_databaseFilter; }
    void EnableEditorActions() override { setEditorActionsEnabled(true); }
    void DisableEditorActions() override { setEditorActionsEnabled(false); }
    void UpdateEditorRunActions() override;
    QString& ScriptErrors() override { return m_scriptErrors; }
    void CollectScriptError(const QString& statement, const QString& message) override;
    QMdiArea* DocumentArea() override { return m_mdi; }
    QTreeWidget* trvObjects() override { return m_trvObjects; }
    // The navigator's folders, actions, context menu and filter box.
    ObjectNavigator* objectNavigator() const { return m_navigator; }
    void OpenFileInEditor(const QString& path) override;
    session::SqlHistory& SQLHistory() override { return *m_sqlHistory; }

    // --- connection ---
    // The connection dialog, modal.
    void ShowConnectDialog();
    // Disconnects when connected, else shows the connection dialog.
    void ToggleConnection();
    // Disconnects (after the document windows agreed to close) and shows the bare title.
    void CloseConnection();
    // Connects with these settings, replacing an open connection once the document windows
    // agreed to close. A failure has been shown by the error event when this returns false.
    bool ConnectSession(const db::ConnectionParams& params);
    // Makes the database of a navigator node the current one and marks the node.
    void SetCurrentDatabase(QTreeWidgetItem* node);
    // Enables or disables every action of the action list that does not manage its own state.
    void EnableConnectedActions(bool value);
    // Asks every document window but the editors to close; false when one refused (it may ask
    // to save first), so that nothing typed is lost without a question.
    bool CloseDataWindows();
    // Rebuilds the navigator: server version, databases and their folders, the "Users" folder.
    void FillObjectTree();

    // A path handed over by another start of the program: brings this window to the front and
    // opens the file; a failure is shown as "Error opening " + path + " - " + message.
    void FileHandedOver(const QString& path);
    // Prepends "[SQL time ] " + Text + line break + Extra to the output pane's log.
    void WriteOutput(const QString& text, const QString& extra);
    // Shows or hides the output pane (the SQL monitor runs while it is shown).
    void ToggleOutput();
    // Empties the output pane's log.
    void ClearOutput();
    // Writes the log to its file; the first time asks for the file ("Save Out Put").
    void SaveOutput();
    // The file the log was last saved to.
    const QString& outputFileName() const { return m_outputFileName; }
    // Points the SQL history at the main window's table and switches recording on exactly
    // when the option "SQL Trace" is set.
    void SetupSQLHistory();
    // Lays out the text of the focused (or the active window's) editor with the formatter
    // settings; a text that does not parse stays as it is, with the caret on the failing line.
    void FormatCode();
    // Gives the editor back the text it had before the last Format code.
    void UnformatCode();
    // Asks a line number and selects that line of the focused (or the active window's) editor.
    void GotoLine();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createActions();
    void createMenus();
    void createPanes();
    QAction* action(const char* name) const;
    void setEditorActionsEnabled(bool value);
    void readServerVersion();
    void ToggleNavigator();
    void SessionAfterConnect();
    void SessionBeforeDisconnect();
    bool SessionError(const db::DbError& error);
    QString productCaption() const;

    db::Connection* m_session;
    QMdiArea* m_mdi;
    QDockWidget* m_paneSideBar = nullptr;
    QToolBox* m_intmsBar = nullptr;
    QTreeWidget* m_trvObjects = nullptr;
    ObjectNavigator* m_navigator = nullptr;
    QDockWidget* m_paneOut = nullptr;
    QsciScintilla* m_outputLog = nullptr;
    QsciLexerSQL* m_sySqlSync = nullptr;
    QTimer* m_outputSizeSaver = nullptr;
    QList<QAction*> m_actMainMenu;
    db::MemTable* m_vitaSQL = nullptr;
    session::SqlHistory* m_sqlHistory = nullptr;
    QString m_outputFileName;
    std::unique_ptr<formatter::PlsqlFormatter> m_mySQLFormatter;
    QString m_textBeforeFormat;
    bool m_formatted = false;

    bool m_tunnelActive = false;
    int m_serverMajorVersion = 0;
    QString m_serverVersion;
    QString m_scriptErrors;
    QStringList m_tableNames;
    QStringList m_tableKinds;
    QStringList m_columnNames;
    QStringList m_columnTypes;
    QString m_databaseFilter;
};

} // namespace calvenor::shell
