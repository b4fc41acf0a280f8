#pragma once

#include "shell/EditorSearch.h"
#include "widgets/DocumentHost.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>

class QAction;
class QDockWidget;
class QMenu;
class QPrinter;
class QTabBar;
class QToolBar;
class QMdiArea;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class QToolBox;
class QsciScintilla;
class QsciLexerSQL;

namespace calvenor {
class Job;
}

namespace calvenor::db {
class Connection;
struct ConnectionParams;
} // namespace calvenor::db

namespace calvenor::admin {
class ReportWindow;
}

namespace calvenor::formatter {
class PlsqlFormatter;
}

namespace calvenor::session {
class Session;
}

namespace calvenor::sqledit {
struct TableWindowContext;
}

namespace calvenor::shell {

class FileEditorWindow;
class ObjectNavigator;
class ProjectPanel;
class WorkgroupSlot;
class WorkgroupMessageWindow;
struct NavigatorTools;

// The application's one main window: document area, side bar with the object navigator, output
// pane, and the session of the one server connection with its connect / disconnect cycle. It
// hands the session, and itself as the document host, to the windows it opens. GUI thread only.
class MainWindow : public QMainWindow, public widgets::DocumentHost
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // The one server connection and what is known about it.
    session::Session& session() const { return *m_session; }

    // --- DocumentHost ---
    QWidget* hostWidget() override { return this; }
    QMdiArea* documentArea() override { return m_mdi; }
    void setEditorActionsEnabled(bool value) override;

    // Calls `then(true)` at once when the connection has a current database, or none is
    // connected; else asks for one with the "Choose database" dialog, makes it current through
    // the session's queue (after a run that holds the connection) and then calls `then(true)`;
    // `then(false)` when the user chose none or the change failed (the error was shown).
    void ensureCurrentDatabase(std::function<void(bool haveDatabase)> then);
    // Refills the session's table names from the current database.
    void refreshTableNames();
    void enableEditorActions() { setEditorActionsEnabled(true); }
    void disableEditorActions() { setEditorActionsEnabled(false); }
    // Sets the run actions of every open SQL editor to whether the connection is open.
    void updateEditorRunActions() override;
    QMdiArea* documentArea() const { return m_mdi; }
    QTreeWidget* trvObjects() const { return m_trvObjects; }
    // The navigator's folders, actions, context menu and filter box.
    ObjectNavigator* objectNavigator() const { return m_navigator; }
    // Opens a file in an editor window, or brings the window that shows it to the front.
    // Throws calvenor::Error when the file cannot be read.
    void openFileInEditor(const QString& path);
    // What table and view windows opened from here work with.
    sqledit::TableWindowContext tableWindowContext();

    // --- connection ---
    // The connection dialog, modal.
    void showConnectDialog();
    // disconnects when connected, else shows the connection dialog.
    void toggleConnection();
    // disconnects (after the document windows agreed to close) and shows the bare title.
    void closeConnection();
    // Starts connecting with these settings, replacing an open connection once the document
    // windows agreed to close (false when one refused: nothing started). The login runs off the
    // GUI thread; `done` gets whether the session connected once the connect ended (the
    // navigator then fills; a failure has been shown by the error event). Not called when the
    // connect was cancelled (cancelConnect, or another startConnect).
    bool startConnect(const db::ConnectionParams& params,
                      std::function<void(bool connected)> done = {});
    bool isConnecting() const;
    // The login of `params` was refused because the account's password has expired: asks the
    // user whether to set a new one and for it, sets it and connects again (`done` as for
    // startConnect). False when the user declined (nothing was done).
    bool offerNewPassword(const db::ConnectionParams& params,
                          const std::function<void(bool connected)>& done);
    // Stops the connect in progress; nothing stays connected.
    void cancelConnect();
    // Makes the node's database current through the session's queue (after a run that holds the
    // connection); then marks it in the tree and, when asked or set in the options, loads the
    // table names.
    void setCurrentDatabase(QTreeWidgetItem* node, bool loadTableNames = false);
    // Enables or disables every action of the action list that does not manage its own state.
    void enableConnectedActions(bool value);
    // Asks every document window but the editors to close; false when one refused (it may ask
    // to save first), so that nothing typed is lost without a question.
    bool closeDataWindows();
    // Rebuilds the navigator: server version, databases and their folders, the "Users" folder.
    void fillObjectTree();

    // A path handed over by another start of the program: brings this window to the front and
    // opens the file; a failure is shown as "Error opening " + path + " - " + message.
    void fileHandedOver(const QString& path);
    // Prepends "[SQL time ] " + Text + line break + Extra to the output pane's log.
    void writeOutput(const QString& text, const QString& extra);
    // Shows or hides the output pane (the SQL monitor runs while it is shown).
    void toggleOutput();
    // Empties the output pane's log.
    void clearOutput();
    // Writes the log to its file; the first time asks for the file ("Save Out Put").
    void saveOutput();
    // The file the log was last saved to.
    const QString& outputFileName() const { return m_outputFileName; }
    // Switches recording of the session's SQL history on exactly when the option "SQL Trace" is
    // set.
    void setupSQLHistory();
    // Lays out the text of the focused (or the active window's) editor with the formatter
    // settings; a text that does not parse stays as it is, with the caret on the failing line.
    void formatCode();
    // Gives the editor back the text it had before the last format code.
    void unformatCode();
    // Asks a line number and selects that line of the focused (or the active window's) editor.
    void gotoLine();

    // --- the action list ---
    // The command of the action list with that object name; null when there is none.
    QAction* action(const char* name) const;

    // --- editor files, clipboard, search and printing ---
    // The focused editor control, else the editor of the active document window.
    QsciScintilla* activeEditor() const;
    // The recent-files list, newest first (at most 10).
    const QStringList& recentFiles() const { return m_recentFiles; }
    void addRecentFile(const QString& path);
    // "Open": asks for a file and opens it.
    void openFile();
    // An empty PHP or Java editor (path empty), or one showing the file.
    void openPHPEditor(const QString& path);
    void openJavaEditor(const QString& path);
    // Save of the focused editor: to its file, or asks for one when it has none. False when
    // nothing was written (cancelled, failed, or a window without a text to write).
    bool saveEditor();
    // "Save as": asks for a file and writes the focused editor's text to it.
    bool saveEditorAsNew();
    // Writes the editor of a document window to its file, or asks for one (proposing the
    // window's caption when it is a plain file name). A failure is reported and the editor stays
    // modified.
    bool saveEditorFile(QWidget* form, QsciScintilla* editor);
    bool saveEditorAs(QWidget* form, QsciScintilla* editor, bool proposeCaption, bool rememberFile);
    // A report viewer's HTML or XML into a file the user picks.
    bool saveReport(admin::ReportWindow* report, bool html, bool rememberFile);
    // The printer that Print, Print setup and the preview share.
    QPrinter* printer();
    // Print: the print dialog, then the focused editor's text; Report designer: its preview.
    void printEditor();
    void previewEditor();
    void printSetup();
    // Renders the editor's text on the printer.
    static void printText(QPrinter* printer, const QString& text);
    void sendMail();
    // Find, Replace, Search again (forwards), Search previous (backwards).
    void findText();
    void replaceText();
    void searchAgain();
    void searchPrevious();
    EditorSearchState& searchState() { return m_search; }
    void editCopy();
    void editCut();
    void editPaste();
    void editSelectAll();
    void editUndo();
    void editRedo();

    // --- tools, FLUSH commands and object lists ---
    // Runs one of the FLUSH statements (its string-table id) on the main connection.
    void flush(const char* statementId);
    // Asks, then takes the global read lock; "Unlock tables" releases it.
    void flushTablesWithReadLock();
    void unlockTables();
    bool readLockHeld() const { return m_readLockHeld; }
    void commitTransaction();
    void rollbackTransaction();
    // The modal status and variables windows.
    void showServerStatus();
    void showServerVariables();
    // The object-list dialog: the rows of `sql` listed by `fieldName` (each with `prefix` in
    // front of its caption and standing for an object of `database`), `preselect` ticked;
    // `readConfirmation`, when set, reads on a reader what the ticked names stand for and
    // `confirm` is asked with that before anything runs.
    void
    showObjectSelection(const QString& sql, const QString& statementTemplate,
                        const QString& database, const QString& prefix, const QString& preselect,
                        const QString& caption, const QString& columnCaption,
                        const QString& fieldName,
                        std::function<QStringList(db::Connection& reader, const QStringList& names)>
                            readConfirmation = {},
                        std::function<bool(const QStringList& found)> confirm = {});
    void dropDatabases();
    void dropTables();
    void deleteTableData();
    void dropUsers();
    void newDatabase();
    void showQueryBuilder();
    void showCompareFiles();
    void showAbout();
    // The database that table data export and import and the table SQL generator work on: the
    // selected database node, the database of a selected "Index" folder, else the current
    // database; empty when none.
    QString toolDatabase() const;
    // The user of a selected user node, else the connection's user.
    QString selectedUserName() const;
    // The text of a selected database node, else empty (Table status).
    QString selectedDatabaseName() const;
    // The text of a selected table node, else empty (Generate table SQL).
    QString selectedTableName() const;

    // --- help, support and outside programs ---
    // The shipped manual in the desktop's browser; the web site.
    void showHelpManual();
    void showWebSite();
    // The "Mail Manager" with the support mail prepared.
    void sendSupportMail();
    // Starts the outside code generator for the connection; the password goes on its input.
    void startCodeGenerator();

    // The "Project Manager" panel of the side bar (not in the side bar while no project is open).
    ProjectPanel* projectPanel() const { return m_projectPanel; }
    QToolBox* sideBar() const { return m_intmsBar; }

    // --- workgroup messages ---
    // Listens for messages (option "NotifyActive", off by default) or stops; a failure to listen
    // (another copy holds the port) is shown unless quiet, and leaves listening off.
    void setWorkgroupActive(bool on, bool quiet = false);
    WorkgroupSlot* workgroupSlot() const { return m_workgroup; }
    quint16 workgroupPort() const;
    // A received message in its own window, one window per sender.
    void showReceivedMessage(const QString& text);
    QList<WorkgroupMessageWindow*> receivedMessageWindows() const;

    // "New": a template from the "New" dialog in a new SQL, PHP or Java editor.
    void newFromTemplate();

    // --- Describe Object ---
    // The word at the caret of the focused editor: its table, in the current database when the
    // session knows the name, else in the one database that holds it (asked when several do).
    void describeObject();
    // True when the current database's table names hold the name, ignoring case.
    bool isKnownTable(const QString& name) const;
    // Looks for the database holding a table of exactly that name, in the background on a
    // reader connection (the status bar says "Loading..." meanwhile), then calls `then` with it
    // here: empty when none or the user cancelled the choice among several.
    void findDatabaseOfTable(const QString& name, std::function<void(const QString&)> then);
    // A floating, dockable "Table - db.table" window with the table's data, columns and script.
    QDockWidget* showTableProperties(const QString& table, const QString& database);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createActions();
    void connectActions();
    // The administration windows' actions and the navigator's tools that open them.
    void connectToolWindows();
    // Help, support, code generator, projects, options, templates, messages.
    void connectExtras();
    // The menu items of the same (built after the actions): "Workgroup Enable" and "Help".
    void connectExtraMenus();
    void createProjectPanel();
    void addNavigatorTools(NavigatorTools& tools);
    void addFileEditor(FileEditorWindow* editor);
    void createMenus();
    void createToolBars();
    void updateRecentMenu();
    void updateWindowMenu();
    void updateDocumentTabs();
    void updateCaption();
    // The table selection of Drop Table and Delete data (once a database is current, when the
    // user chose one).
    void showTableSelection(bool dropping);
    void showTableSelection(bool dropping, bool haveDatabase);
    void createPanes();
    // The window's placement and the places of its toolbars and docks, kept between runs.
    void restorePlacement();
    void savePlacement() const;
    void toggleNavigator();
    void sessionAfterConnect();
    void sessionBeforeDisconnect();
    QString productCaption() const;

    // Stops the renewal of an expired password that offerNewPassword started, if one runs: the
    // password stays as it was unless its statement had gone out, and nothing connects.
    void stopRenewal();

    session::Session* m_session;
    // The renewal of an expired password on its way (offerNewPassword).
    QPointer<Job> m_renewal;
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
    QString m_outputFileName;
    std::unique_ptr<formatter::PlsqlFormatter> m_mySQLFormatter;
    QStringList m_recentFiles;
    QMenu* m_recentMenu = nullptr;
    QMenu* m_windowMenu = nullptr;
    QTabBar* m_documentTabs = nullptr;
    std::unique_ptr<QPrinter> m_printer;
    EditorSearchState m_search;
    bool m_readLockHeld = false;
    ProjectPanel* m_projectPanel = nullptr;
    WorkgroupSlot* m_workgroup = nullptr;
    QHash<QString, QPointer<WorkgroupMessageWindow>> m_receivedWindows;
};

} // namespace calvenor::shell
