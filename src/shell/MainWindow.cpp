/*
 * Builds an MDI main window around one database session and keeps its menus, panes and documents
 * in step with that session. The constructor makes a list of named actions first; menus, tool bars
 * and handlers then look them up by name. Connecting and disconnecting come back as session
 * signals: sessionAfterConnect() enables the actions and fills the object tree, and
 * sessionBeforeDisconnect() takes both back. Actions tagged SelfManaged stay out of that switch.
 * Opened files become sub-windows, and the format and go-to-line commands work on the active
 * editor.
 */
#include "shell/MainWindow.h"

#include "export/ui/GridExport.h"
#include "import/ui/ImportWizard.h"
#include "admin/ui/DesignerLaunchers.h"

#include "widgets/GoToLineDialog.h"
#include "widgets/ThemeIcons.h"

#include "widgets/WaitCursor.h"
#include "sqledit/ui/TableWindow.h"
#include "admin/DumpWriter.h"
#include "session/Session.h"
#include "session/SessionQueue.h"
#include "session/AccountCipher.h"
#include "session/OptionsStore.h"
#include "platform/Job.h"
#include "platform/SystemInfo.h"
#include "widgets/ErrorDisplay.h"
#include "shell/FileEditorWindow.h"
#include "shell/HighlighterSettings.h"
#include "shell/MenuSkin.h"
#include "widgets/ListFillers.h"
#include "shell/ObjectNavigator.h"
#include "shell/ConnectDialog.h"
#include "widgets/ChooseDatabaseDialog.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "db/SqlMonitor.h"
#include "db/SqlText.h"
#include "formatter/EditorFormatting.h"
#include "formatter/PlsqlFormatter.h"
#include "platform/Error.h"
#include "session/AppTexts.h"
#include "session/ProjectStrings.h"
#include "session/SessionQueries.h"
#include "session/SqlTemplates.h"
#include "sqledit/EditorStrings.h"
#include "session/SqlHistory.h"
#include "sqledit/ScriptRunner.h"
#include "sqledit/ui/SqlTextFrame.h"
#include "sqledit/ui/SqlHistoryDialog.h"
#include "sqledit/ui/ParameterManagerDialog.h"
#include "sqledit/ui/SqlEditorWindow.h"

#include <Qsci/qscilexersql.h>
#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QStatusBar>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>
#include <QDir>
#include <QFileInfo>
#include <QStyle>
#include <QTabBar>
#include <QLocale>
#include <QLoggingCategory>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTime>
#include <QTimer>
#include <QSettings>
#include <QToolBar>
#include <QToolBox>
#include <QTreeWidget>

#include <algorithm>

namespace calvenor::shell {

Q_LOGGING_CATEGORY(lcWindows, "calvenor.windows", QtWarningMsg)

namespace {

// Actions whose enabled state their own feature manages; connecting leaves them alone.
constexpr int SelfManaged = -500;

// One row of the action list. The name becomes the object name by which action() finds it and,
// behind "act.", the key of its caption. A tag other than SelfManaged lets connecting and
// disconnecting switch the action.
struct ActionDef
{
    const char* name;
    const char* category;
    const char* shortcut; // in QKeySequence's portable text; "" for none
    int tag;
    bool enabled; // before any connect
};

// The action list, in list order (the navigator adds its own actions to it).
constexpr ActionDef Actions[] = {
    {"actConect", "Database", "", SelfManaged, true},
    {"actDisconect", "Database", "", 0, false},
    {"actSearchReplace", "Edit", "Ctrl+R", SelfManaged, false},
    {"actObjectNavigator", "Database", "", 0, false},
    {"actSqlEditor", "Database", "", SelfManaged, true},
    {"actSetPasswd", "Database", "", 0, true},
    {"actDeleteUser", "Dba", "", 0, false},
    {"actOutPut", "Database", "Ctrl+F3", 0, false},
    {"actExit", "File", "", SelfManaged, true},
    {"actTableStatus", "Database", "", 0, false},
    {"actSession", "Dba", "", 0, false},
    {"actStatus", "Dba", "", 0, false},
    {"actVar", "Dba", "", 0, false},
    {"actaddUser", "Dba", "", 0, false},
    {"actAddDatabase", "Dba", "", 0, false},
    {"actDropDatabase", "Dba", "", 0, false},
    {"actFlushHost", "Dba", "", 0, false},
    {"actFlushLogs", "Dba", "", 0, false},
    {"actFlushPrivs", "Dba", "", 0, false},
    {"actFlushTables", "Dba", "", 0, false},
    {"actFlushTablesRedo", "Dba", "", 0, false},
    {"actFlushStatus", "Dba", "", 0, false},
    {"actCompareFiles", "Tools", "", 0, true},
    {"actMessage", "WorkGroup", "", 0, false},
    {"actUserMessage", "WorkGroup", "", 0, false},
    {"actHelpManual", "Help", "F1", 0, false},
    {"actNewTable", "Database", "", 0, false},
    {"actOptions", "View", "", SelfManaged, true},
    {"actExpDb", "Backup", "", 0, false},
    {"actExpTables", "Backup", "", 0, false},
    {"actDropTable", "Database", "", 0, false},
    {"actDeleteData", "Database", "", 0, false},
    {"actFind", "Edit", "Ctrl+F", SelfManaged, false},
    {"actSearchPrevius", "Edit", "Ctrl+Shift+F3", SelfManaged, false},
    {"actSearchAgain", "Edit", "F3", SelfManaged, false},
    {"EditUndo", "Edit", "Ctrl+Z", SelfManaged, false},
    {"EditCut", "Edit", "Ctrl+X", SelfManaged, false},
    {"EditCopy", "Edit", "Ctrl+C", SelfManaged, false},
    {"EditPaste", "Edit", "Ctrl+V", SelfManaged, false},
    {"EditSelectAll", "Edit", "Ctrl+A", SelfManaged, false},
    {"dxEditCut", "Edit", "", 0, false},
    {"dxEditCopy", "Edit", "", 0, false},
    {"dxEditPaste", "Edit", "", 0, false},
    {"dxEditRedo", "Edit", "Ctrl+Y", SelfManaged, false},
    {"actOpen", "File", "", SelfManaged, true},
    {"actSave", "File", "Ctrl+S", SelfManaged, false},
    {"actSendMail", "File", "", 0, false},
    {"actPrint", "File", "Ctrl+P", 0, false},
    {"actPrintSetup", "File", "", 0, false},
    {"WindowCascade1", "Window", "", 0, false},
    {"WindowTileHorizontal1", "Window", "", 0, false},
    {"WindowTileVertical1", "Window", "", 0, false},
    {"actAddPrj", "Projects", "", 0, false},
    {"actOpenProject", "Projects", "", 0, false},
    {"actWebSite", "Help", "", 0, true},
    {"actGetObjects", "Database", "", 0, false},
    {"actCloseProjects", "Projects", "", 0, false},
    {"actCommit", "Dba", "F5", 0, false},
    {"actRollback", "Dba", "F6", 0, false},
    {"actShowPHPEditor", "PHP", "", 0, true},
    {"actDbStataus", "Database", "", 0, false},
    {"actCodeGenerator", "PHP", "", 0, false},
    {"actSaveAs", "File", "Ctrl+Shift+S", SelfManaged, false},
    {"actImport", "Backup", "", 0, false},
    {"actTableDataExport", "Backup", "", 0, false},
    {"actGenTableSQL", "Database", "", 0, false},
    {"WindowClose1", "Window", "", 0, false},
    {"WindowMinimizeAll1", "Window", "", 0, false},
    {"actReopen", "File", "", 0, true},
    {"actQueryBuilder", "Database", "", 0, false},
    {"actProcBuilder", "MyPLSQL", "", 0, false},
    {"actReportDesigner", "File", "", 0, false},
    {"actNew", "File", "", 0, false},
    {"actChangeCurrentPass", "Database", "", 0, false},
    {"actShowJavaEditor", "PHP", "", 0, true},
    {"actOptimizingTable", "Database", "", 0, false},
    {"actTransfer", "Database", "", 0, false},
    {"actSupport", "Help", "", 0, false},
    {"actCloneObject", "Database", "", 0, false},
    {"actIndex", "Database", "", 0, false},
    {"actConstraint", "Database", "", 0, false},
    {"actRepTables", "Reports", "", 0, false},
    {"actRepTablesStatictis", "Reports", "", 0, false},
    {"actRepIndex", "Reports", "", 0, false},
    {"actRepProcess", "Reports", "", 0, false},
    {"actRepDatabaseStatus", "Reports", "", 0, false},
    {"actNewUdf", "Database", "", 0, false},
    {"actMasterDetail", "Database", "", 0, false},
    {"actGotoLine", "Edit", "Alt+G", SelfManaged, false},
    {"actSQLHsitory", "Database", "", SelfManaged, true},
    {"actNewView", "Database", "", 0, false},
    {"actNewProc", "Database", "", 0, false},
    {"actNewFunction", "Database", "", 0, false},
    {"actProcReport", "Reports", "", 0, false},
    {"actFuncReport", "Reports", "", 0, false},
    {"actFormat", "Formatter", "", SelfManaged, true},
    {"actUnformat", "Formatter", "", SelfManaged, true},
    {"actFormatterOptions", "Formatter", "", 0, true},
    {"actNewTrigger", "Database", "", 0, false},
    {"actDescObj", "Database", "F4", 0, false},
    {"actReportTriggers", "Reports", "", 0, false},
    // Offered while this session holds the global read lock.
    {"actUnlockTables", "Dba", "", SelfManaged, false},
};

// Each action's icon: its freedesktop name in the desktop's icon theme, and the style's standard
// icon where the theme has none.
struct ActionIcon
{
    const char* action;
    const char* name;
    QStyle::StandardPixmap fallback;
};

// Each name must also be a row of Actions, because createActions() hands the action it finds
// straight to setThemeIcon().
constexpr ActionIcon ActionIcons[] = {
    {"actConect", "network-wired", QStyle::SP_DriveNetIcon},
    {"actDisconect", "network-offline", QStyle::SP_BrowserStop},
    {"actSearchReplace", "edit-find-replace", QStyle::SP_FileDialogContentsView},
    {"actObjectNavigator", "system-file-manager", QStyle::SP_DirOpenIcon},
    {"actSqlEditor", "accessories-text-editor", QStyle::SP_FileDialogDetailedView},
    {"actSetPasswd", "dialog-password", QStyle::SP_DialogYesButton},
    {"actDeleteUser", "list-remove", QStyle::SP_TrashIcon},
    {"actOutPut", "utilities-terminal", QStyle::SP_FileDialogInfoView},
    {"actExit", "application-exit", QStyle::SP_DialogCloseButton},
    {"actTableStatus", "x-office-spreadsheet", QStyle::SP_FileDialogListView},
    {"actSession", "system-users", QStyle::SP_ComputerIcon},
    {"actStatus", "dialog-information", QStyle::SP_MessageBoxInformation},
    {"actVar", "preferences-other", QStyle::SP_FileDialogDetailedView},
    {"actaddUser", "contact-new", QStyle::SP_DirHomeIcon},
    {"actAddDatabase", "drive-harddisk", QStyle::SP_DriveHDIcon},
    {"actDropDatabase", "edit-delete", QStyle::SP_TrashIcon},
    {"actFlushHost", "view-refresh", QStyle::SP_BrowserReload},
    {"actFlushLogs", "view-refresh", QStyle::SP_BrowserReload},
    {"actFlushPrivs", "view-refresh", QStyle::SP_BrowserReload},
    {"actFlushTables", "view-refresh", QStyle::SP_BrowserReload},
    {"actFlushTablesRedo", "changes-prevent", QStyle::SP_BrowserReload},
    {"actFlushStatus", "view-refresh", QStyle::SP_BrowserReload},
    {"actCompareFiles", "text-x-generic", QStyle::SP_FileDialogContentsView},
    {"actMessage", "mail-message-new", QStyle::SP_MessageBoxInformation},
    {"actUserMessage", "user-available", QStyle::SP_MessageBoxInformation},
    {"actHelpManual", "help-contents", QStyle::SP_DialogHelpButton},
    {"actNewTable", "x-office-spreadsheet", QStyle::SP_FileDialogNewFolder},
    {"actOptions", "preferences-system", QStyle::SP_FileDialogDetailedView},
    {"actExpDb", "document-save", QStyle::SP_DialogSaveButton},
    {"actExpTables", "document-save", QStyle::SP_DialogSaveButton},
    {"actDropTable", "edit-delete", QStyle::SP_TrashIcon},
    {"actDeleteData", "edit-clear", QStyle::SP_DialogDiscardButton},
    {"actFind", "edit-find", QStyle::SP_FileDialogContentsView},
    {"actSearchPrevius", "go-up", QStyle::SP_ArrowUp},
    {"actSearchAgain", "go-down", QStyle::SP_ArrowDown},
    {"EditUndo", "edit-undo", QStyle::SP_ArrowBack},
    {"EditCut", "edit-cut", QStyle::SP_DialogDiscardButton},
    {"EditCopy", "edit-copy", QStyle::SP_FileIcon},
    {"EditPaste", "edit-paste", QStyle::SP_DialogApplyButton},
    {"EditSelectAll", "edit-select-all", QStyle::SP_FileDialogListView},
    {"dxEditCut", "edit-cut", QStyle::SP_DialogDiscardButton},
    {"dxEditCopy", "edit-copy", QStyle::SP_FileIcon},
    {"dxEditPaste", "edit-paste", QStyle::SP_DialogApplyButton},
    {"dxEditRedo", "edit-redo", QStyle::SP_ArrowForward},
    {"actOpen", "document-open", QStyle::SP_DialogOpenButton},
    {"actSave", "document-save", QStyle::SP_DialogSaveButton},
    {"actSendMail", "mail-send", QStyle::SP_ArrowRight},
    {"actPrint", "document-print", QStyle::SP_FileIcon},
    {"actPrintSetup", "document-page-setup", QStyle::SP_FileDialogDetailedView},
    {"WindowCascade1", "view-restore", QStyle::SP_TitleBarNormalButton},
    {"WindowTileHorizontal1", "view-restore", QStyle::SP_TitleBarNormalButton},
    {"WindowTileVertical1", "view-restore", QStyle::SP_TitleBarNormalButton},
    {"actAddPrj", "folder-new", QStyle::SP_FileDialogNewFolder},
    {"actOpenProject", "folder-open", QStyle::SP_DirOpenIcon},
    {"actWebSite", "web-browser", QStyle::SP_DriveNetIcon},
    {"actGetObjects", "view-refresh", QStyle::SP_BrowserReload},
    {"actCloseProjects", "window-close", QStyle::SP_DirClosedIcon},
    {"actCommit", "emblem-default", QStyle::SP_DialogApplyButton},
    {"actRollback", "document-revert", QStyle::SP_DialogResetButton},
    {"actShowPHPEditor", "text-x-script", QStyle::SP_FileDialogDetailedView},
    {"actDbStataus", "dialog-information", QStyle::SP_MessageBoxInformation},
    {"actCodeGenerator", "applications-development", QStyle::SP_FileDialogDetailedView},
    {"actSaveAs", "document-save-as", QStyle::SP_DialogSaveButton},
    {"actImport", "document-open", QStyle::SP_ArrowDown},
    {"actTableDataExport", "document-send", QStyle::SP_ArrowUp},
    {"actGenTableSQL", "text-x-script", QStyle::SP_FileDialogDetailedView},
    {"WindowClose1", "window-close", QStyle::SP_TitleBarCloseButton},
    {"WindowMinimizeAll1", "go-bottom", QStyle::SP_TitleBarMinButton},
    {"actReopen", "document-open-recent", QStyle::SP_DialogOpenButton},
    {"actQueryBuilder", "system-search", QStyle::SP_FileDialogListView},
    {"actProcBuilder", "applications-engineering", QStyle::SP_FileDialogDetailedView},
    {"actReportDesigner", "document-print-preview", QStyle::SP_FileDialogContentsView},
    {"actNew", "document-new", QStyle::SP_FileIcon},
    {"actChangeCurrentPass", "dialog-password", QStyle::SP_DialogYesButton},
    {"actShowJavaEditor", "text-x-script", QStyle::SP_FileDialogDetailedView},
    {"actOptimizingTable", "system-run", QStyle::SP_CommandLink},
    {"actTransfer", "network-transmit-receive", QStyle::SP_ArrowRight},
    {"actSupport", "help-browser", QStyle::SP_DialogHelpButton},
    {"actCloneObject", "edit-copy", QStyle::SP_FileLinkIcon},
    {"actIndex", "view-sort-ascending", QStyle::SP_FileDialogListView},
    {"actConstraint", "insert-link", QStyle::SP_FileLinkIcon},
    {"actRepTables", "x-office-document", QStyle::SP_FileDialogContentsView},
    {"actRepTablesStatictis", "x-office-document", QStyle::SP_FileDialogContentsView},
    {"actRepIndex", "x-office-document", QStyle::SP_FileDialogContentsView},
    {"actRepProcess", "x-office-document", QStyle::SP_FileDialogContentsView},
    {"actRepDatabaseStatus", "x-office-document", QStyle::SP_FileDialogContentsView},
    {"actNewUdf", "list-add", QStyle::SP_FileDialogNewFolder},
    {"actMasterDetail", "view-fullscreen", QStyle::SP_FileDialogDetailedView},
    {"actGotoLine", "go-jump", QStyle::SP_ArrowRight},
    {"actSQLHsitory", "document-open-recent", QStyle::SP_FileDialogInfoView},
    {"actNewView", "list-add", QStyle::SP_FileDialogNewFolder},
    {"actNewProc", "list-add", QStyle::SP_FileDialogNewFolder},
    {"actNewFunction", "list-add", QStyle::SP_FileDialogNewFolder},
    {"actProcReport", "x-office-document", QStyle::SP_FileDialogContentsView},
    {"actFuncReport", "x-office-document", QStyle::SP_FileDialogContentsView},
    {"actFormat", "format-indent-more", QStyle::SP_FileDialogDetailedView},
    {"actUnformat", "format-justify-left", QStyle::SP_FileDialogListView},
    {"actFormatterOptions", "preferences-system", QStyle::SP_FileDialogDetailedView},
    {"actNewTrigger", "list-add", QStyle::SP_FileDialogNewFolder},
    {"actDescObj", "document-properties", QStyle::SP_FileDialogInfoView},
    {"actReportTriggers", "x-office-document", QStyle::SP_FileDialogContentsView},
    {"actUnlockTables", "changes-allow", QStyle::SP_DialogApplyButton},
};

// The shared editor actions that editor windows switch.
constexpr const char* EditorActions[] = {
    "actSearchPrevius", "actSearchAgain", "actSearchReplace", "actFind",       "EditUndo",
    "EditCut",          "EditCopy",       "EditPaste",        "EditSelectAll", "dxEditRedo",
    "actSave",          "actSaveAs",      "actSendMail",      "actGotoLine"};

// Shown only for servers of major version 5 and above.
constexpr const char* Version5Actions[] = {"actNewView",       "actNewProc",    "actNewFunction",
                                           "actProcReport",    "actFuncReport", "actNewTrigger",
                                           "actReportTriggers"};

// The run actions of an SQL editor window.
constexpr const char* EditorRunActions[] = {"actRun", "actRunSelec", "actRunScript",
                                            "actRunCurrentSQL", "actExplain"};

constexpr int SideBarWidth = 177;

// The form-placement store: the window's placement and its toolbars' and docks' places.
const QString PlacementGeometryKey = QStringLiteral("formppal/Geometry");
const QString PlacementStateKey = QStringLiteral("formppal/State");

// Opens the user's INI file anew on each call. QSettings writes its changes when it is destroyed,
// so a temporary one, as in addRecentFile(), is enough to store a value.
QSettings placementStore()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Drovane"),
                     QStringLiteral("MySQL Calvenor"));
}
constexpr int DefaultOutputHeight = 80;
// The recent-files list, newest first.
const QString RecentFilesKey = QStringLiteral("formppal/MRU");
constexpr int MaxRecentFiles = 10;

// The Script tab of table windows: the dump writer's text of the table's structure.
QString dumpTableScript(db::Connection& connection, const QString& database, const QString& table,
                        bool withDrop)
{
    // Read beside whatever an SQL editor still streams on the session's connection.
    admin::DumpWriter dump(connection.readerConnection());
    // Everything set on the writer up to backup() shapes the dump, and Text() gives the result
    // afterwards, so the settings have to come first.
    dump.setObjects(admin::DumpObject::Tables);
    dump.options().GenerateHeader = false;
    dump.options().ClientScript = false;
    dump.options().AddDrop = withDrop;
    // The table alone in DROP and CREATE: the script runs in the database the user chooses.
    dump.setDatabase(database);
    dump.setTableNames(db::quoteIdentifier(table));
    dump.backup();
    return dump.Text();
}

// Wraps the content in a fixed dock. Without features it cannot be closed, moved or floated by the
// user, and the empty title bar widget takes the title bar away. The object name is needed because
// QMainWindow saves and restores a dock's place under it.
QDockWidget* panelDock(const char* name, QWidget* content, QWidget* parent)
{
    auto* dock = new QDockWidget(parent);
    dock->setObjectName(QString::fromLatin1(name));
    dock->setFeatures(QDockWidget::NoDockWidgetFeatures);
    dock->setTitleBarWidget(new QWidget(dock));
    dock->setWidget(content);
    return dock;
}

} // namespace

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent), m_session(new session::Session(this)), m_mdi(new QMdiArea(this)),
      m_mySQLFormatter(std::make_unique<formatter::PlsqlFormatter>())
{
    m_mySQLFormatter->options() = formatter::PlsqlFormatter::mainWindowDefaults();
    // The grids' "Export Data" and "Import Data" open windows of layers above the grid.
    exporter::registerGridExport();
    importer::registerImportWizard();
    admin::registerTableDesignerHooks();
    setObjectName(QStringLiteral("formppal"));
    setWindowTitle(productCaption());
    db::Connection& connection = m_session->connection();
    connection.monitor()->setObjectName(QStringLiteral("MydacMonitor"));
    m_mdi->setObjectName(QStringLiteral("mdiArea"));
    setCentralWidget(m_mdi);
    resize(1024, 720);

    // The order is fixed: createMenus() looks up the actions made here, createPanes() adds the
    // navigator's actions to the same list, and connectExtraMenus() needs menu items that
    // createMenus() made.
    createActions();
    createMenus();
    createPanes();
    connectExtraMenus();
    m_session->setErrorDisplay([](const QString& message) { widgets::showErrorMessage(message); });
    // The callback holds a pointer to this window; the destructor puts an empty one in its place.
    widgets::setReportConnectionSource([this] { return m_session->reportConnectionInfo(); });
    // A history that cannot be written is reported once; the statements still run.
    connect(&m_session->sqlHistory(), &session::SqlHistory::historyFailed, this,
            [](const QString& message) { widgets::showErrorMessage(message); });
    // This runs after the failure signal was connected, so a failure that comes with switching the
    // history on can be shown as well.
    setupSQLHistory();
    sqledit::installParameterManager(*m_session, this);

    sqledit::ScriptRunner::setApplicationErrorDisplay(
        [](const Error& e) { widgets::showErrorMessage(e); });
    connect(m_session, &session::Session::connected, this, &MainWindow::sessionAfterConnect);
    connect(m_session, &session::Session::aboutToDisconnect, this,
            &MainWindow::sessionBeforeDisconnect);
    connect(m_session, &session::Session::disconnected, this, &MainWindow::updateEditorRunActions);
    // Statements arrive here while the monitor is active; toggleOutput() switches it together with
    // the pane. There is no extra text for them, hence the empty second argument.
    connect(connection.monitor(), &db::SqlMonitor::statementSent, this,
            [this](const QString& sql) { writeOutput(sql, QString()); });
    // While work holds the session's connection (an editor's run), the status bar says so;
    // what else needs the connection waits its turn.
    auto* busy = new QLabel(session::mainText("sessionBusy"), this);
    busy->setObjectName(QStringLiteral("lblSessionBusy"));
    busy->hide();
    connect(&m_session->queue(), &session::SessionQueue::busyChanged, this, [this, busy](bool on) {
        if (on) {
            QStatusBar* bar = statusBar(); // made on first use, after the window showed
            // The first busy signal moves the label into the status bar, which makes the bar its
            // parent; later signals find it there and do not add it again.
            if (busy->parentWidget() != bar)
                bar->addPermanentWidget(busy);
            bar->show();
        }
        busy->setVisible(on);
    });
    // This comes last, since a saved state can only be applied to tool bars and docks that already
    // exist and have their object names.
    restorePlacement();
    qCInfo(lcWindows, "main window: %s", qUtf8Printable(windowTitle()));
}

MainWindow::~MainWindow()
{
    // Document and docked windows go first, while the actions they switch on leaving still live;
    // also those closed and not deleted yet, so that nothing the session's close ends reaches
    // them.
    qDeleteAll(m_mdi->findChildren<QMdiSubWindow*>());
    qDeleteAll(findChildren<QDockWidget*>(QStringLiteral("DockableForm")));
    // Quietly: windows were asked at close; a quit by signal does not ask again.
    disconnect(m_session, nullptr, this, nullptr);
    // With the signals cut, this close no longer runs sessionBeforeDisconnect(), which would work
    // on windows and panes that are already deleted.
    m_session->close();
    m_session->setTunnelActive(false);
    // The source set in the constructor points to this window and must not outlive it.
    widgets::setReportConnectionSource({});
    widgets::setErrorReportSender({});
}

// Puts user, database and server behind the product name: user "root", database "shop" and server
// "localhost" give " [root:shop@localhost]". While m_readLockHeld is set, the lock text follows.
// Without a connection the caption stays as it is, so callers must set it themselves then.
void MainWindow::updateCaption()
{
    if (!m_session->isConnected())
        return;
    const db::ConnectionParams& p = m_session->connection().params();
    QString caption = productCaption() + QStringLiteral(" [") + p.user + QLatin1Char(':') +
                      m_session->currentDatabase() + QLatin1Char('@') + p.server + QLatin1Char(']');
    if (m_readLockHeld)
        caption += session::mainText("lockHeldCaption");
    setWindowTitle(caption);
}

QString MainWindow::productCaption() const
{
    return session::projectString(session::ProjectString::ProductTitle) +
           session::projectString(session::ProjectString::ProductVersion);
}

// Turns every row of Actions into an action owned by this window and appends it to m_actMainMenu.
// Icons and handlers come after the loop, because action() finds only what is already in that
// list.
void MainWindow::createActions()
{
    for (const ActionDef& def : Actions) {
        auto* act =
            new QAction(session::mainText(QStringLiteral("act.") + QLatin1String(def.name)), this);
        act->setObjectName(QString::fromLatin1(def.name));
        act->setProperty("tag", def.tag);
        act->setProperty("category", QString::fromLatin1(def.category));
        act->setEnabled(def.enabled);
        if (*def.shortcut)
            act->setShortcut(QKeySequence(QString::fromLatin1(def.shortcut)));
        // This is connected before the action's own handler, and Qt calls slots in the order of
        // their connection, so it runs ahead of that handler.
        connect(act, &QAction::triggered, this, [] { calvenor::trimWorkingSet(); });
        m_actMainMenu.append(act);
    }
    for (const ActionIcon& icon : ActionIcons)
        widgets::setThemeIcon(action(icon.action), icon.name, icon.fallback);
    // Hidden until the server is known: fillObjectTree() shows this action for a major version
    // above 4.
    action("actProcBuilder")->setVisible(false);
    action("actUnlockTables")->setVisible(false);
    connectActions();
}

void MainWindow::connectActions()
{
    connectToolWindows();
    connectExtras();
    // Binds a named action to a member function or a lambda. The name has to be in the action list
    // already, so actions made later, such as the navigator's, cannot be bound here.
    auto on = [this](const char* name, auto handler) {
        connect(action(name), &QAction::triggered, this, handler);
    };
    // Both actions share one handler, which goes by the state of the connection and not by which
    // of the two was chosen.
    on("actConect", &MainWindow::toggleConnection);
    on("actDisconect", &MainWindow::toggleConnection);
    on("actExit", &QWidget::close);
    on("actOutPut", &MainWindow::toggleOutput);
    on("actObjectNavigator", &MainWindow::toggleNavigator);
    // The editor opens from the callback, because choosing a database is completed through the
    // session and not when the dialog returns. If no database is chosen or the change fails, no
    // editor opens.
    on("actSqlEditor", [this] {
        ensureCurrentDatabase([this](bool haveDatabase) {
            if (haveDatabase)
                sqledit::newSQLEditor(*m_session, *this);
        });
    });
    on("actSQLHsitory", [this] { sqledit::showSQLHistory(*m_session, *this); });
    on("actFormat", &MainWindow::formatCode);
    on("actUnformat", &MainWindow::unformatCode);
    on("actGotoLine", &MainWindow::gotoLine);
    on("actGetObjects", &MainWindow::refreshTableNames);
    connect(m_session, &session::Session::tableNamesReadChanged, this, [this] {
        action("actGetObjects")
            ->setEnabled(m_session->isConnected() && !m_session->isLoadingTableNames());
    });
    on("actCommit", &MainWindow::commitTransaction);
    on("actRollback", &MainWindow::rollbackTransaction);

    // Files, clipboard, search and printing.
    on("actOpen", &MainWindow::openFile);
    on("actSave", &MainWindow::saveEditor);
    on("actSaveAs", &MainWindow::saveEditorAsNew);
    on("actSendMail", &MainWindow::sendMail);
    on("actPrint", &MainWindow::printEditor);
    on("actReportDesigner", &MainWindow::previewEditor);
    on("actPrintSetup", &MainWindow::printSetup);
    // An empty path asks for a new, empty editor.
    on("actShowPHPEditor", [this] { openPHPEditor(QString()); });
    on("actShowJavaEditor", [this] { openJavaEditor(QString()); });
    on("actFind", &MainWindow::findText);
    on("actSearchReplace", &MainWindow::replaceText);
    on("actSearchAgain", &MainWindow::searchAgain);
    on("actSearchPrevius", &MainWindow::searchPrevious);
    on("EditCopy", &MainWindow::editCopy);
    on("EditCut", &MainWindow::editCut);
    on("EditPaste", &MainWindow::editPaste);
    on("EditSelectAll", &MainWindow::editSelectAll);
    on("EditUndo", &MainWindow::editUndo);
    on("dxEditRedo", &MainWindow::editRedo);

    // Document windows.
    on("WindowCascade1", [this] { m_mdi->cascadeSubWindows(); });
    // Horizontally: full-width strips one above the other; vertically: columns side by side.
    auto tile = [this](bool columns) {
        QList<QMdiSubWindow*> subs;
        for (QMdiSubWindow* sub : m_mdi->subWindowList()) {
            // Hidden and minimised windows are left where they are and not counted, so they leave
            // no gaps among the tiles.
            if (sub->isVisible() && !sub->isMinimized())
                subs.append(sub);
        }
        const QRect area = m_mdi->viewport()->rect();
        const int n = int(subs.size());
        for (int i = 0; i < n; ++i) {
            // A maximised window has to leave that state first, or the geometry set next would not
            // show.
            subs[i]->showNormal();
            // Each offset is computed from the full size, so rounding does not add up: an area
            // 1000 wide with 3 windows gives columns at 0, 333 and 666, each 333 wide, with one
            // pixel left over at the right. Without windows the loop does not run, so n is never 0
            // in a division.
            subs[i]->setGeometry(
                columns ? QRect(area.width() * i / n, 0, area.width() / n, area.height())
                        : QRect(0, area.height() * i / n, area.width(), area.height() / n));
        }
    };
    on("WindowTileHorizontal1", [tile] { tile(false); });
    on("WindowTileVertical1", [tile] { tile(true); });
    on("WindowClose1", [this] { m_mdi->closeActiveSubWindow(); });
    on("WindowMinimizeAll1", [this] {
        for (QMdiSubWindow* sub : m_mdi->subWindowList())
            sub->showMinimized();
    });

    // Tools, FLUSH and object lists.
    on("actFlushHost", [this] {
        // Here the server dialect is asked for the statement and gets the usual text as input; the
        // neighbouring FLUSH entries pass just a text key to flush().
        session::executeInSession(
            *m_session, this,
            m_session->dialect().flushHostsStatement(session::mainText("flush.Hosts")));
    });
    on("actFlushLogs", [this] { flush("flush.Logs"); });
    on("actFlushPrivs", [this] { flush("flush.Privileges"); });
    on("actFlushTables", [this] { flush("flush.Tables"); });
    on("actFlushStatus", [this] { flush("flush.Status"); });
    on("actFlushTablesRedo", &MainWindow::flushTablesWithReadLock);
    on("actUnlockTables", &MainWindow::unlockTables);
    on("actStatus", &MainWindow::showServerStatus);
    on("actVar", &MainWindow::showServerVariables);
    on("actDropDatabase", &MainWindow::dropDatabases);
    on("actDropTable", &MainWindow::dropTables);
    on("actDeleteData", &MainWindow::deleteTableData);
    on("actDeleteUser", &MainWindow::dropUsers);
    on("actAddDatabase", &MainWindow::newDatabase);
    on("actQueryBuilder", &MainWindow::showQueryBuilder);
    on("actCompareFiles", &MainWindow::showCompareFiles);
}

// Searches the list by object name, including the navigator's actions once createPanes() has added
// them. An unknown name gives null, and callers such as createMenus() use the result directly, so
// a name must be changed in the tables, menus, bars and handlers together.
QAction* MainWindow::action(const char* name) const
{
    const QLatin1String wanted(name);
    for (QAction* act : m_actMainMenu) {
        if (act->objectName() == wanted)
            return act;
    }
    return nullptr;
}

namespace {

// A menu entry with a caption of its own for an action of the list: it runs the action and
// follows its enabled and visible states.
QAction* addProxy(QMenu* menu, QAction* target, const QString& caption, const QString& hint = {})
{
    auto* proxy = new QAction(caption, menu);
    // The suffix keeps the two apart in a search by object name: the entry for "actIndex" is
    // called "actIndexItem".
    proxy->setObjectName(target->objectName() + QStringLiteral("Item"));
    proxy->setIcon(target->icon());
    if (!hint.isEmpty())
        proxy->setStatusTip(hint);
    // Copies the states of the target now and again whenever the target reports a change. The
    // caption is not copied, since having its own is the reason for the entry. Triggering goes the
    // other way, to the target, whose handlers then run as if it had been chosen itself. The entry
    // is the context of the first connection, so that link ends with the menu.
    auto follow = [proxy, target] {
        proxy->setEnabled(target->isEnabled());
        proxy->setVisible(target->isVisible());
        proxy->setToolTip(target->toolTip());
    };
    follow();
    QObject::connect(target, &QAction::changed, proxy, follow);
    QObject::connect(proxy, &QAction::triggered, target, &QAction::trigger);
    menu->addAction(proxy);
    return proxy;
}

// A menu item that is not one of the listed actions; connectExtraMenus() connects it.
QAction* addMenuItem(QMenu* menu, const char* name, const QString& caption)
{
    QAction* item = menu->addAction(caption);
    item->setObjectName(QString::fromLatin1(name));
    return item;
}

} // namespace

void MainWindow::createMenus()
{
    using session::mainText;
    // Adds the named actions in the given order; a name that starts with "-" stands for a
    // separator.
    auto add = [this](QMenu* menu, std::initializer_list<const char*> names) {
        for (const char* name : names) {
            if (*name == '-')
                menu->addSeparator();
            else
                menu->addAction(action(name));
        }
    };
    auto topMenu = [this](const char* id, const char* objectName) {
        QMenu* menu = menuBar()->addMenu(mainText(id));
        menu->setObjectName(QString::fromLatin1(objectName));
        // A QMenu shows no tool tips unless it is told to.
        menu->setToolTipsVisible(true);
        return menu;
    };
    auto subMenu = [](QMenu* parent, const char* id, const char* objectName) {
        QMenu* menu = parent->addMenu(mainText(id));
        menu->setObjectName(QString::fromLatin1(objectName));
        menu->setToolTipsVisible(true);
        return menu;
    };
    menuBar()->setObjectName(QStringLiteral("MenuBar"));

    QMenu* file = topMenu("menu.File", "mnuFile");
    add(file, {"actNew", "actOpen"});
    m_recentMenu = new QMenu(file);
    m_recentMenu->setObjectName(QStringLiteral("mnuReopen"));
    // The action carries the submenu, so its entry opens the list that updateRecentMenu() fills.
    action("actReopen")->setMenu(m_recentMenu);
    file->addAction(action("actReopen"));
    add(file, {"actSave", "actSaveAs", "actSendMail", "-", "actPrint", "actPrintSetup",
               "actReportDesigner", "-", "actCompareFiles", "-", "actExit"});

    QMenu* edit = topMenu("menu.Edit", "mnuEdit");
    add(edit,
        {"EditUndo", "dxEditRedo", "-", "EditCopy", "EditPaste", "EditCut", "EditSelectAll", "-",
         "actFind", "actSearchPrevius", "actSearchAgain", "actSearchReplace", "actGotoLine"});

    QMenu* view = topMenu("menu.View", "mnuView");
    QMenu* toolbars = subMenu(view, "menu.Toolbars", "mnuToolbars");
    view->addAction(action("actOptions"));

    QMenu* create = topMenu("menu.Create", "mnuCreate");
    add(create, {"actAddDatabase", "actNewTable", "actNewView", "actNewUdf"});
    addProxy(create, action("actIndex"), mainText("menu.NewIndex"));
    add(create, {"actConstraint", "actNewProc", "actNewFunction", "actNewTrigger"});

    QMenu* database = topMenu("menu.Database", "mnuDatabase");
    add(database, {"actConect", "actDisconect", "actGetObjects", "-", "actCommit", "actRollback",
                   "-", "actOutPut", "actSqlEditor", "actProcBuilder", "actQueryBuilder",
                   "actSQLHsitory", "actMasterDetail", "actDescObj", "-", "actOptimizingTable",
                   "actTransfer", "actCloneObject"});
    addProxy(database, action("actGenTableSQL"), mainText("menu.GenTableSQL"));
    add(database, {"-", "actChangeCurrentPass"});
    QMenu* schema = subMenu(database, "menu.Schema", "mnuSchema");
    add(schema, {"actDropTable", "actDeleteData", "-", "actTableStatus", "actDbStataus"});
    QMenu* users = subMenu(database, "menu.UserManager", "mnuUserManager");
    add(users, {"actaddUser", "actDeleteUser", "actSession"});
    QMenu* server = subMenu(database, "menu.Server", "mnuServer");
    add(server, {"actAddDatabase", "actDropDatabase", "-", "actVar", "actStatus", "-"});
    QMenu* flushMenu = subMenu(server, "menu.Flush", "mnuFlush");
    add(flushMenu, {"actFlushHost", "actFlushLogs", "actFlushPrivs", "actFlushTables",
                    "actFlushTablesRedo", "actFlushStatus", "actUnlockTables"});

    QMenu* formatterMenu = topMenu("menu.Formatter", "Formatter");
    add(formatterMenu, {"actFormat", "actUnformat", "actFormatterOptions"});

    QMenu* projects = topMenu("menu.Projects", "mnuProjects");
    add(projects, {"actAddPrj", "actOpenProject", "actCloseProjects"});

    QMenu* workgroup = topMenu("menu.Workgroup", "mnuWorkgroup");
    add(workgroup, {"actMessage", "actUserMessage"});
    addMenuItem(workgroup, "mnuWorkgroupEnable", mainText("menu.WorkgroupEnable"))
        ->setCheckable(true);

    QMenu* tools = topMenu("menu.Tools", "mnuTools");
    add(tools, {"actShowPHPEditor", "actShowJavaEditor"});

    QMenu* reports = topMenu("menu.Reports", "mnuReports");
    add(reports, {"actRepTables", "actRepTablesStatictis", "actProcReport", "actFuncReport",
                  "actReportTriggers", "actRepIndex", "actRepProcess", "actRepDatabaseStatus"});

    QMenu* backup = topMenu("menu.Backup", "mnuBackup");
    addProxy(backup, action("actExpDb"), mainText("menu.ExportManager"),
             mainText("hint.ExportManager"));
    add(backup, {"actTableDataExport", "actImport"});

    m_windowMenu = topMenu("menu.Window", "mnuWindow");
    // The entries are made anew each time the menu opens, since windows come, go and change their
    // titles. The direct call below keeps the menu from being empty before that.
    connect(m_windowMenu, &QMenu::aboutToShow, this, &MainWindow::updateWindowMenu);
    updateWindowMenu();

    QMenu* help = topMenu("menu.Help", "mnuHelp");
    addMenuItem(help, "mnuHelpItem", mainText("menu.HelpItem"));
    add(help, {"actWebSite", "actSupport"});
    QAction* about = help->addAction(mainText("menu.About"));
    about->setObjectName(QStringLiteral("mnuAbout"));
    connect(about, &QAction::triggered, this, &MainWindow::showAbout);

    createToolBars();
    // The bars must exist before their toggle actions can be listed. The last three letters of the
    // name are cut for the caption's key, so "FileBar" reads "toggle.File". The window and schema
    // bars get no entry in this submenu.
    for (const char* bar :
         {"FileBar", "ConnectionBar", "DatabaseBar", "EditBar", "SearchBar", "DbaBar"}) {
        auto* toolBar = findChild<QToolBar*>(QLatin1String(bar));
        QAction* toggle = toolBar->toggleViewAction();
        toggle->setText(mainText(QStringLiteral("toggle.") + QLatin1String(bar).chopped(3)));
        toolbars->addAction(toggle);
    }
    updateRecentMenu();
    // The skin goes on after the menus and tool bars have been made.
    applyMenuSkin(*this, storedMenuSkin());
}

void MainWindow::createToolBars()
{
    // Makes one tool bar from action names, with "-" for a separator as in createMenus(). The
    // object name is more than a label: createMenus() finds the bar by it, and the saved window
    // state stores the bar's place under it.
    auto bar = [this](const char* objectName, const QString& title,
                      std::initializer_list<const char*> names) {
        QToolBar* toolBar = addToolBar(title);
        toolBar->setObjectName(QString::fromLatin1(objectName));
        for (const char* name : names) {
            if (*name == '-')
                toolBar->addSeparator();
            else
                toolBar->addAction(action(name));
        }
        return toolBar;
    };
    using session::mainText;
    bar("FileBar", mainText("bar.File"), {"actOpen", "actSave", "actSaveAs", "actSendMail"});
    bar("ConnectionBar", mainText("bar.Connection"), {"actConect", "actDisconect"});
    bar("DatabaseBar", mainText("bar.Database"),
        {"actSqlEditor", "actProcBuilder", "actOutPut", "actQueryBuilder", "actMasterDetail",
         "actTransfer", "actCommit", "actRollback"});
    bar("EditBar", mainText("bar.Edit"),
        {"EditUndo", "dxEditRedo", "-", "EditCopy", "EditPaste", "EditCut", "EditSelectAll"});
    // The document tabs start a row of their own: on one row with every bar they get a few
    // pixels and show nothing of their captions.
    addToolBarBreak();
    QToolBar* windows = bar("WindowBar", mainText("bar.Windows"), {});
    m_documentTabs = new QTabBar(windows);
    m_documentTabs->setObjectName(QStringLiteral("tbSkin"));
    m_documentTabs->setDocumentMode(true);
    m_documentTabs->setExpanding(false);
    // A caption that does not fit is shortened at its end, and the bar never scrolls a tab
    // half out of sight, so every tab shows how its caption starts (a scrolled bar showed the
    // end of a caption without its start). Every window is also listed in the Window menu.
    m_documentTabs->setElideMode(Qt::ElideRight);
    m_documentTabs->setUsesScrollButtons(false);
    // Room for a few captions even before the first window opens (a bar laid out empty would
    // otherwise be given no width at all).
    m_documentTabs->setMinimumWidth(m_documentTabs->fontMetrics().averageCharWidth() * 32);
    windows->addWidget(m_documentTabs);
    // Tab i stands for entry i of the sub-window list, the order in which updateDocumentTabs()
    // adds them. The range check also covers the -1 that a click beside the tabs reports.
    connect(m_documentTabs, &QTabBar::tabBarClicked, this, [this](int index) {
        const QList<QMdiSubWindow*> subs = m_mdi->subWindowList();
        if (index >= 0 && index < subs.size())
            m_mdi->setActiveSubWindow(subs.at(index));
    });
    // Qt also sends this signal, with a null window, when the last sub-window goes, so the tabs
    // are rebuilt then too.
    connect(m_mdi, &QMdiArea::subWindowActivated, this, &MainWindow::updateDocumentTabs);
    bar("SearchBar", mainText("bar.Search"),
        {"actFind", "actSearchAgain", "actSearchPrevius", "actSearchReplace"});
    bar("DbaBar", mainText("bar.Dba"),
        {"actAddDatabase", "actDropDatabase", "actaddUser", "actSession"});
    bar("SchemaBar", mainText("bar.Schema"),
        {"actNewTable", "actDropTable", "actDeleteData", "actIndex", "actConstraint", "actNewUdf"});
}

// Rebuilds all tabs from the sub-window list, which keeps both in the same order. Signals are
// blocked meanwhile, so that nobody hears of a current tab while the bar is half filled.
void MainWindow::updateDocumentTabs()
{
    const QSignalBlocker block(m_documentTabs);
    while (m_documentTabs->count() > 0)
        m_documentTabs->removeTab(0);
    const QList<QMdiSubWindow*> subs = m_mdi->subWindowList();
    for (QMdiSubWindow* sub : subs)
        m_documentTabs->addTab(sub->windowTitle());
    // Without an active window the index is -1, which QTabBar ignores.
    m_documentTabs->setCurrentIndex(int(subs.indexOf(m_mdi->activeSubWindow())));
    // The tool bar sizes the bar by its tabs: let it lay the bar out again for the new ones.
    m_documentTabs->updateGeometry();
}

void MainWindow::updateWindowMenu()
{
    m_windowMenu->clear();
    for (const char* name : {"WindowCascade1", "WindowTileHorizontal1", "WindowTileVertical1",
                             "WindowClose1", "WindowMinimizeAll1"})
        m_windowMenu->addAction(action(name));
    const QList<QMdiSubWindow*> subs = m_mdi->subWindowList();
    if (!subs.isEmpty())
        m_windowMenu->addSeparator();
    for (QMdiSubWindow* sub : subs) {
        QAction* item = m_windowMenu->addAction(sub->windowTitle());
        item->setCheckable(true);
        item->setChecked(sub == m_mdi->activeSubWindow());
        // The sub-window is the context of the connection, so an entry whose window has gone in
        // the meantime does nothing.
        connect(item, &QAction::triggered, sub, [this, sub] { m_mdi->setActiveSubWindow(sub); });
    }
}

void MainWindow::updateRecentMenu()
{
    m_recentMenu->clear();
    for (const QString& path : m_recentFiles) {
        QAction* item = m_recentMenu->addAction(path);
        // The handler keeps its own copy of the path, because opening the file reorders
        // m_recentFiles and rebuilds this very menu.
        connect(item, &QAction::triggered, this, [this, path] {
            // The error must be caught here, since Qt does not support exceptions that leave a
            // slot.
            try {
                openFileInEditor(path);
            } catch (const Error& e) {
                widgets::showErrorMessage(e);
            }
        });
    }
}

void MainWindow::createPanes()
{
    m_trvObjects = new QTreeWidget;
    m_trvObjects->setObjectName(QStringLiteral("trvObjects"));
    m_trvObjects->setHeaderHidden(true);
    m_trvObjects->setEditTriggers(QAbstractItemView::NoEditTriggers);
    widgets::resetTreeRoot(m_trvObjects, widgets::img::Root,
                           session::projectString(session::ProjectString::RootCaption));
    m_navigator = new ObjectNavigator(*this, m_trvObjects);
    // A table or view node opens its data window (double-click, "Explorer table").
    NavigatorTools tools;
    // The node's text is the table's name, and the database name comes from the database node
    // above it.
    tools.openTable = [this](QTreeWidgetItem* node) {
        sqledit::openTableWindow(tableWindowContext(), databaseNodeOf(node)->text(0),
                                 node->text(0));
    };
    tools.openView = [this](QTreeWidgetItem* node) {
        sqledit::openViewWindow(tableWindowContext(), databaseNodeOf(node)->text(0), node->text(0));
    };
    // The other tools have to be added before the next line, which moves the whole set into the
    // navigator.
    addNavigatorTools(tools);
    m_navigator->setTools(std::move(tools));
    // The navigator's actions join the main list, so action() finds them, and connecting switches
    // those that are not tagged SelfManaged.
    for (QAction* act : m_navigator->actions()) {
        connect(act, &QAction::triggered, this, [] { calvenor::trimWorkingSet(); });
        m_actMainMenu.append(act);
    }

    m_intmsBar = new QToolBox;
    m_intmsBar->setObjectName(QStringLiteral("intmsBar"));
    m_intmsBar->addItem(m_navigator->schemaPanel(),
                        session::appText(session::AppText::SchemaPanel));
    m_paneSideBar = panelDock("paneSideBar", m_intmsBar, this);
    m_paneSideBar->setMinimumWidth(SideBarWidth);
    addDockWidget(Qt::LeftDockWidgetArea, m_paneSideBar);
    m_paneSideBar->hide();

    m_sySqlSync = new QsciLexerSQL(this);
    m_sySqlSync->setObjectName(QStringLiteral("sySqlSync"));
    loadHighlighter(*m_sySqlSync); // the colours the options dialog stored
    m_outputLog = new QsciScintilla;
    m_outputLog->setObjectName(QStringLiteral("fraSQL"));
    m_outputLog->setLexer(m_sySqlSync);
    // This stops typing by the user only; QScintilla's setText(), which writeOutput() uses, works
    // on a read-only editor as well.
    m_outputLog->setReadOnly(true);
    auto* clear = new QPushButton(sqledit::editorText(sqledit::EditorText::OutputClear));
    clear->setObjectName(QStringLiteral("spbuClear"));
    auto* save = new QPushButton(sqledit::editorText(sqledit::EditorText::OutputSave));
    save->setObjectName(QStringLiteral("spbuSave"));
    connect(clear, &QPushButton::clicked, this, &MainWindow::clearOutput);
    connect(save, &QPushButton::clicked, this, &MainWindow::saveOutput);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(clear);
    buttons->addWidget(save);
    buttons->addStretch();
    auto* outputContent = new QWidget;
    auto* outputLayout = new QHBoxLayout(outputContent);
    outputLayout->setContentsMargins(0, 0, 0, 0);
    outputLayout->addWidget(m_outputLog, 1);
    outputLayout->addLayout(buttons);
    m_paneOut = panelDock("paneOut", outputContent, this);
    addDockWidget(Qt::BottomDockWidgetArea, m_paneOut);
    m_paneOut->hide();
    // Lets eventFilter() see when the pane changes its size.
    m_paneOut->installEventFilter(this);
    // The height the user gives the pane is kept once the dragging stops.
    m_outputSizeSaver = new QTimer(this);
    m_outputSizeSaver->setSingleShot(true);
    // Starting a running timer begins its time again, so a drag with many resize events stores the
    // height once, 300 ms after the last of them.
    m_outputSizeSaver->setInterval(300);
    connect(m_outputSizeSaver, &QTimer::timeout, this, [this] {
        // The pane may have been hidden while the timer ran; its height is then not what the user
        // chose and is not stored.
        if (m_paneOut->isVisible() && m_paneOut->height() > 0)
            session::writeOptionString(session::opt::OutputSize,
                                       QString::number(m_paneOut->height()));
    });
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Only a visible pane counts, so that layout changes while it is hidden do not replace the
    // stored height. The event is passed on in any case.
    if (watched == m_paneOut && event->type() == QEvent::Resize && m_paneOut->isVisible())
        m_outputSizeSaver->start();
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // The documents are asked before the connection is touched, so a close that the user cancels
    // leaves the session as it was.
    m_mdi->closeAllSubWindows();
    if (!m_mdi->subWindowList().isEmpty()) { // a window kept its unsaved text
        event->ignore();
        return;
    }
    m_session->setTunnelActive(false);
    if (m_session->isConnected()) {
        m_session->close();
        m_session->connection().monitor()->setActive(false);
    }
    // Reached only when the window really closes, since a refused close has returned above.
    savePlacement();
    event->accept();
}

void MainWindow::restorePlacement()
{
    const QSettings store = placementStore();
    // On the first start both values are missing. Qt refuses an empty byte array without changing
    // anything, so the window keeps the size of 1024 by 720 from the constructor.
    restoreGeometry(store.value(PlacementGeometryKey).toByteArray());
    // The side bar and the output pane show as the connection and the user ask, not as the
    // last run left them; their places and sizes are kept.
    restoreState(store.value(PlacementStateKey).toByteArray());
    m_recentFiles = store.value(RecentFilesKey).toStringList();
    // The list is newest first, so a stored list that is too long loses its oldest entries.
    while (m_recentFiles.size() > MaxRecentFiles)
        m_recentFiles.removeLast();
    updateRecentMenu();
    m_paneSideBar->hide();
    m_paneOut->hide();
}

// Stores the window's geometry and the places of its bars and docks. The recent files are not
// written here, because addRecentFile() stores them at each change.
void MainWindow::savePlacement() const
{
    QSettings store = placementStore();
    store.setValue(PlacementGeometryKey, saveGeometry());
    store.setValue(PlacementStateKey, saveState());
}

// --- connection -------------------------------------------------------------------------------

void MainWindow::showConnectDialog()
{
    ConnectDialog formConnect(this);
    formConnect.exec();
}

void MainWindow::toggleConnection()
{
    if (m_session->isConnected())
        closeConnection();
    else
        showConnectDialog();
}

// Asks the data windows first; if one of them stays open, the connection stays too.
void MainWindow::closeConnection()
{
    if (!closeDataWindows())
        return;
    try {
        if (m_session->isConnected()) {
            m_session->close();
            setWindowTitle(session::projectString(session::ProjectString::ProductTitle));
        }
    } catch (...) {
        // disconnecting never fails the user
    }
    m_session->setTunnelActive(false);
}

// Starts connecting in the background. False means that a data window refused to close: nothing
// was begun and `done` is not called. True means that the attempt runs and its outcome comes
// through `done`, which may be empty.
bool MainWindow::startConnect(const db::ConnectionParams& params,
                              std::function<void(bool connected)> done)
{
    if (m_session->isConnected() && !closeDataWindows())
        return false;
    // A password renewal left from an earlier attempt must not go on beside the new one.
    stopRenewal();
    m_session->openInBackground(params, [this, params, done = std::move(done)](const Error* error) {
        // The cast of a null error gives null, so success passes this step. When the server
        // demands a new password and offerNewPassword() takes over, it has been given `done` and
        // the error is not shown here.
        const auto* refused = dynamic_cast<const db::DbError*>(error);
        if (refused && db::ServerDialect::mustChangePassword(refused->code()) &&
            offerNewPassword(params, done))
            return;
        if (error) {
            widgets::showErrorMessage(*error);
            if (!m_session->isConnected())
                setWindowTitle(productCaption());
        }
        if (done)
            done(error == nullptr);
    });
    return true;
}

// A running password renewal counts as well, so the attempt is still seen as going on between the
// refusal and the renewal's end.
bool MainWindow::isConnecting() const
{
    return m_session->isOpening() || !m_renewal.isNull();
}

void MainWindow::cancelConnect()
{
    stopRenewal();
    m_session->cancelOpen();
}

void MainWindow::stopRenewal()
{
    if (Job* job = m_renewal) {
        // The member is cleared first, so that isConnecting() no longer counts the renewal while
        // the job is cancelled and deleted.
        m_renewal = nullptr;
        job->cancel();
        delete job; // detachable: returns at once
    }
}

// Closes every sub-window whose document is not marked to stay open across connections; a document
// without the mark reads as false and is closed. After a refusal the loop still tries the others,
// so a false result can mean that some windows are already gone.
bool MainWindow::closeDataWindows()
{
    bool allClosed = true;
    for (QMdiSubWindow* sub : m_mdi->subWindowList()) {
        QWidget* document = sub->widget();
        if (document && document->property(widgets::KeepAcrossConnections).toBool())
            continue;
        if (!sub->close())
            allClosed = false;
    }
    return allClosed;
}

void MainWindow::sessionAfterConnect()
{
    {
        // The enclosing block limits the wait cursor, which ends before the root is expanded
        // below.
        widgets::WaitCursor wait;
        try {
            const bool open = m_session->isConnected();
            // This action is tagged SelfManaged and has to be switched by hand. "actDisconect" has
            // tag 0 and follows the general switch in the next line.
            action("actConect")->setEnabled(!open);
            enableConnectedActions(open);
            if (open) {
                const db::ConnectionParams& p = m_session->connection().params();
                // A new connection holds no lock yet. The flag is cleared before updateCaption()
                // reads it, or the caption would still name the old lock.
                m_readLockHeld = false;
                updateCaption();
                fillObjectTree();
                // The password is stored only when the option asks for it, and then in the
                // enciphered form.
                if (session::readOptionBool(session::opt::SavePassword, false))
                    session::writeOptionString(session::opt::DefaultPassword,
                                               session::encipherPassword(p.password));
                if (session::readOptionBool(session::opt::DefaultHostOption, false))
                    session::writeOptionString(session::opt::DefaultDatabaseHost, p.server);
                // This shows the side bar, because restorePlacement() and
                // sessionBeforeDisconnect() have hidden it. It is a toggle, so a side bar already
                // visible at this point would be hidden instead.
                toggleNavigator();
                updateEditorRunActions();
                // The comparison gives both states, so a later connection to an older server hides
                // these actions again.
                for (const char* name : Version5Actions)
                    action(name)->setVisible(m_session->serverMajorVersion() >= 5);
            }
        } catch (const Error& e) {
            widgets::showErrorMessage(e);
        }
    }
    if (QTreeWidgetItem* root = m_trvObjects->topLevelItem(0))
        root->setExpanded(true);
    calvenor::trimWorkingSet();
}

void MainWindow::sessionBeforeDisconnect()
{
    widgets::WaitCursor wait;
    action("actConect")->setEnabled(true);
    enableConnectedActions(false);
    // The connection's global read lock goes with it.
    m_readLockHeld = false;
    action("actUnlockTables")->setVisible(false);
    action("actUnlockTables")->setEnabled(false);
    m_paneSideBar->hide();
    // The output pane is hidden below, and the monitor goes off with it, as in toggleOutput().
    m_session->connection().monitor()->setActive(false);
    // Running reads are stopped before the nodes they work on are deleted.
    m_navigator->cancelReads();
    // takeChildren() hands the nodes over to this code, which must delete them. The root itself
    // stays for the next connection.
    if (QTreeWidgetItem* root = m_trvObjects->topLevelItem(0))
        qDeleteAll(root->takeChildren());
    m_paneOut->hide();
    closeDataWindows(); // asked before the disconnect; a window that refused stays
    calvenor::trimWorkingSet();
}

void MainWindow::fillObjectTree()
{
    m_navigator->cancelReads();
    // A failure to read the version is shown, but the databases are loaded all the same. The read
    // comes first because the version check at the end uses its result.
    try {
        m_session->readServerVersion();
    } catch (const Error& e) {
        widgets::showErrorMessage(e);
    }
    // The old tree is replaced by a bare root before the databases are added, so a refill does not
    // list them twice.
    widgets::resetTreeRoot(m_trvObjects, widgets::img::Root,
                           session::projectString(session::ProjectString::RootCaption));
    m_navigator->loadDatabases();
    if (m_session->serverMajorVersion() > 4)
        action("actProcBuilder")->setVisible(true);
}

void MainWindow::toggleNavigator()
{
    if (m_paneSideBar->isVisible()) {
        m_paneSideBar->hide();
        return;
    }
    m_trvObjects->collapseAll();
    // The root's text is made anew at each showing, since the current database may have changed:
    // server "localhost" and database "shop" give "localhost [ shop ]".
    if (QTreeWidgetItem* root = m_trvObjects->topLevelItem(0)) {
        root->setText(0, m_session->connection().params().server + QStringLiteral(" [ ") +
                             m_session->currentDatabase() + QStringLiteral(" ]"));
    }
    m_paneSideBar->show();
}

void MainWindow::enableConnectedActions(bool value)
{
    for (QAction* act : m_actMainMenu) {
        // An action without a tag reads as 0 and follows the connection like the rows that have
        // tag 0.
        if (act->property("tag").toInt() != SelfManaged)
            act->setEnabled(value);
    }
}

void MainWindow::setEditorActionsEnabled(bool value)
{
    for (const char* name : EditorActions)
        action(name)->setEnabled(value);
}

// Each SQL editor has run actions of its own, which are looked up by name inside the document.
// Documents without them are passed over, so table windows and file editors need no special case.
// It must run after both connecting and disconnecting, because the general switch does not reach
// these actions.
void MainWindow::updateEditorRunActions()
{
    const bool connected = m_session->isConnected();
    for (QMdiSubWindow* sub : m_mdi->subWindowList()) {
        if (!sub->widget())
            continue;
        for (const char* name : EditorRunActions) {
            if (auto* act = sub->widget()->findChild<QAction*>(QLatin1String(name)))
                act->setEnabled(connected);
        }
    }
}

// Runs `then` with true at once when a database is already chosen, and also when there is no
// connection, as none could be chosen then. Otherwise the user is asked, and `then` gets false if
// no name was picked. After a pick the answer comes from the callback of changeDatabase(), so
// callers must put their next step into `then` and not behind this call.
void MainWindow::ensureCurrentDatabase(std::function<void(bool)> then)
{
    if (!m_session->currentDatabase().isEmpty() || !m_session->isConnected()) {
        then(true);
        return;
    }
    widgets::ChooseDatabaseDialog dialog(*m_session, this);
    dialog.exec();
    const QString name = dialog.databaseName();
    if (name.isEmpty()) {
        then(false);
        return;
    }
    m_session->changeDatabase(name, this, [this, name, then](const QString& error) {
        if (!error.isEmpty()) {
            widgets::showErrorMessage(error);
            then(false);
            return;
        }
        // The tree marks the chosen database only after the change has succeeded.
        if (QTreeWidgetItem* root = m_trvObjects->topLevelItem(0))
            widgets::setChildImageByText(root, name, widgets::img::CurrentDatabase);
        then(true);
    });
}

void MainWindow::setCurrentDatabase(QTreeWidgetItem* node, bool loadTableNames)
{
    // Through the session's queue: after an editor's run that holds the connection.
    const QString name = node->text(0);
    // The name was copied from the node beforehand, because the callback may run after the tree
    // was refilled and the node deleted. The callback therefore searches the tree by text and does
    // not touch the node.
    m_session->changeDatabase(name, this, [this, name, loadTableNames](const QString& error) {
        if (!error.isEmpty()) {
            widgets::showErrorMessage(error);
            return;
        }
        // The table names are loaded when the caller asks for them or when the option does; either
        // is enough.
        if (loadTableNames ||
            session::readOptionBool(session::opt::LoadObjectsInDatabaseChange, false))
            m_session->loadTableNames();
        QTreeWidgetItem* root = m_trvObjects->topLevelItem(0);
        if (!root)
            return;
        // The old mark is taken away before the new one is set. In the reverse order this step
        // would find the new mark too and remove it again.
        widgets::setChildImageByImage(root, widgets::img::CurrentDatabase, widgets::img::Database);
        widgets::setChildImageByText(root, name, widgets::img::CurrentDatabase);
    });
}

void MainWindow::refreshTableNames()
{
    // On a reader in the background; "Get objects" is off until the names came.
    m_session->loadTableNames();
}

// --- files and output ---------------------------------------------------------------------------

namespace {

// A file's path as files are compared: its canonical path (symbolic links and "." and ".."
// resolved) when it exists, else its absolute clean path.
QString comparablePath(const QString& path)
{
    // A window without a file has an empty path; it stays empty here, so it never equals the path
    // of a file being opened.
    if (path.isEmpty())
        return {};
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    // The canonical path is empty for a file that does not exist. "/tmp/a/../b.php" is then
    // compared as "/tmp/b.php".
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

} // namespace

// Shows a file in an editor, with at most one new window per call. If a sub-window already has
// this file, it is brought forward and the recent list is left alone. Otherwise the suffix picks
// the kind of editor. An error while opening goes through to the caller, and the file is then not
// added to the recent list.
void MainWindow::openFileInEditor(const QString& path)
{
    if (path.isEmpty())
        return;
    widgets::WaitCursor wait;
    const QString full = comparablePath(path);
    for (QMdiSubWindow* sub : m_mdi->subWindowList()) {
        if (sub->widget() &&
            comparablePath(sub->widget()->property(widgets::EditorPathProperty).toString()) ==
                full) {
            if (sub->isMinimized())
                sub->showNormal();
            m_mdi->setActiveSubWindow(sub);
            return;
        }
    }
    // The suffix is what follows the last dot, in lower case, so "dump.old.SQL" gives ".sql". The
    // leading dot is added because QFileInfo leaves it out.
    const QString suffix = QStringLiteral(".") + QFileInfo(full).suffix().toLower();
    if (suffix == session::projectString(session::ProjectString::ExtSql)) {
        sqledit::SqlEditorWindow* editor = sqledit::openSQLEditorFile(*m_session, *this, full);
        qCInfo(lcWindows, "document window: %s", qUtf8Printable(editor->windowTitle()));
    } else {
        // The constructor reads the file and may throw; the window has not been added to the MDI
        // area at that point, so no empty frame is left behind.
        auto* editor = new FileEditorWindow(full);
        addFileEditor(editor);
        qCInfo(lcWindows, "document window: %s", qUtf8Printable(editor->windowTitle()));
    }
    addRecentFile(full);
}

void MainWindow::openPHPEditor(const QString& path)
{
    if (!path.isEmpty()) {
        openFileInEditor(path);
        return;
    }
    addFileEditor(new FileEditorWindow(FileEditorWindow::Kind::Php));
}

void MainWindow::openJavaEditor(const QString& path)
{
    if (!path.isEmpty()) {
        openFileInEditor(path);
        return;
    }
    addFileEditor(new FileEditorWindow(FileEditorWindow::Kind::Java));
}

void MainWindow::addFileEditor(FileEditorWindow* editor)
{
    // The handler is stored in the editor it points to, so the pointer cannot outlive its target.
    editor->setSaveHandler([this, editor] { return saveEditorFile(editor, editor->editor()); });
    editor->addHostActions(this);
    QMdiSubWindow* sub = m_mdi->addSubWindow(editor);
    // Closing the frame deletes it together with the editor, and that sets off the destroyed
    // handler below.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    // The shared editor actions work on it while it is the active window.
    connect(m_mdi, &QMdiArea::subWindowActivated, editor, [this, sub](QMdiSubWindow* active) {
        // Activation only switches the actions on. Switching them off is left to the check that
        // follows the end of an editor.
        if (active == sub)
            setEditorActionsEnabled(true);
    });
    // Looked at once the window is gone: while it is destroyed, its frame is still listed but
    // no longer a sub-window.
    connect(editor, &QObject::destroyed, this, [this] {
        QTimer::singleShot(0, this, [this] {
            const QList<QMdiSubWindow*> subs = m_mdi->subWindowList();
            // An editor here is a document that contains a QsciScintilla and stays open across
            // connections. A data window with a text box in it is therefore not enough to keep the
            // actions on.
            const bool editorLeft = std::any_of(subs.begin(), subs.end(), [](QMdiSubWindow* s) {
                return s->widget() && s->widget()->findChild<QsciScintilla*>() &&
                       s->widget()->property(widgets::KeepAcrossConnections).toBool();
            });
            if (!editorLeft)
                setEditorActionsEnabled(false);
        });
    });
    sub->show();
    // Switched on here as well, so the new editor does not depend on the activation signal.
    setEditorActionsEnabled(true);
}

// Puts the path at the front and keeps it in the list once: opening b in the list a, b, c gives b,
// a, c. An eleventh path pushes out the oldest one.
void MainWindow::addRecentFile(const QString& path)
{
    m_recentFiles.removeAll(path);
    m_recentFiles.prepend(path);
    while (m_recentFiles.size() > MaxRecentFiles)
        m_recentFiles.removeLast();
    // Stored at once and not at closing, so the list does not depend on a regular end of the
    // program.
    placementStore().setValue(RecentFilesKey, m_recentFiles);
    updateRecentMenu();
}

void MainWindow::fileHandedOver(const QString& path)
{
    // The window comes to the front before the file is opened, so a possible error message appears
    // over a visible window.
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
    try {
        openFileInEditor(path);
    } catch (const Error& e) {
        widgets::showErrorMessage(session::appText(session::AppText::ErrorOpening) + path +
                                  session::appText(session::AppText::ErrorOpeningSeparator) +
                                  e.message());
    }
}

// Puts a new entry, headed by the time, in front of the earlier ones, so the latest statement
// stands at the top. The whole text is set again for each entry, since the log has no place for
// adding at its start.
void MainWindow::writeOutput(const QString& text, const QString& extra)
{
    const QString time = QLocale::system().toString(QTime::currentTime(), QLocale::LongFormat);
    const QString entry = session::appText(session::AppText::OutputLogPrefix) + time +
                          session::appText(session::AppText::OutputLogSuffix) + text +
                          QLatin1Char('\n') + extra;
    m_outputLog->setText(entry + m_outputLog->text());
}

void MainWindow::toggleOutput()
{
    if (m_paneOut->isVisible()) {
        m_session->connection().monitor()->setActive(false);
        m_paneOut->hide();
        return;
    }
    // Nothing is recorded while the pane is hidden, so each showing starts with an empty log
    // instead of one with a gap.
    m_outputLog->clear();
    m_session->connection().monitor()->setActive(true);
    int height =
        session::readOptionInteger(session::opt::OutputSize, QString::number(DefaultOutputHeight));
    // A stored height of 0 or less would leave nothing to see, so the default of 80 takes its
    // place.
    if (height <= 0)
        height = DefaultOutputHeight;
    // The pane is shown before it is sized, because a hidden dock has no room in the layout that
    // could be changed.
    m_paneOut->show();
    resizeDocks({m_paneOut}, {height}, Qt::Vertical);
}

namespace {

// Each editor keeps the text it had before its own last Format.
constexpr char TextBeforeFormat[] = "textBeforeFormat";

// Replaces the editor's whole text as one step the user can undo and redo.
void replaceEditorText(QsciScintilla* editor, const QString& text)
{
    // Equal text is left alone, which saves an undo step without effect and keeps the caret where
    // it is.
    if (editor->text() == text)
        return;
    // QScintilla refuses edits to a read-only text, so the state is lifted for the change and put
    // back at the end.
    const bool readOnly = editor->isReadOnly();
    editor->setReadOnly(false);
    // Replacing the selected text keeps the undo history, which setText() would clear. The
    // grouping makes the change one step for the user.
    editor->beginUndoAction();
    editor->selectAll();
    editor->replaceSelectedText(text);
    editor->endUndoAction();
    editor->setCursorPosition(0, 0);
    editor->setReadOnly(readOnly);
}

} // namespace

// Formats the whole text of the active editor. If the formatter names a failing line, the text
// stays as it is and the caret goes to that line; otherwise the result replaces the text as one
// undo step. Without an active editor nothing happens.
void MainWindow::formatCode()
{
    QsciScintilla* editor = activeEditor();
    if (!editor)
        return;
    try {
        const QString before = editor->text();
        m_mySQLFormatter->setSource(before.toStdString());
        // The settings file is applied again at each call, so changes made since the last one take
        // effect. With an empty path the formatter keeps the options it has, at first the defaults
        // from the constructor.
        const QString settings = formatter::settingsFilePath();
        if (!settings.isEmpty())
            m_mySQLFormatter->setAttributes(settings.toStdString());
        // The result is given the line ends the editor is set to, so formatting does not mix two
        // kinds in one file.
        const char* eol = editor->eolMode() == QsciScintilla::EolWindows ? "\r\n"
                          : editor->eolMode() == QsciScintilla::EolMac   ? "\r"
                                                                         : "\n";
        // The run comes before the question for its error line; -1 stands for a text that was
        // formatted without an error.
        const std::string formatted = m_mySQLFormatter->formatted();
        const int errorLine = m_mySQLFormatter->errorLine();
        // The text is kept even when formatting fails. The editor then still holds the same text,
        // so "Unformat" finds nothing to change right after that.
        editor->setProperty(TextBeforeFormat, before);
        // An SQL editor paints the failing line (-1 clears it).
        if (auto* frame = qobject_cast<sqledit::SqlTextFrame*>(editor->parentWidget()))
            frame->setErrorLine(errorLine);
        if (errorLine == -1) {
            replaceEditorText(editor,
                              QString::fromStdString(formatter::withLineEnds(formatted, eol)));
        } else {
            editor->setCursorPosition(errorLine - 1, 0);
            editor->ensureLineVisible(errorLine - 1);
        }
    } catch (const std::exception& e) {
        // The failure goes to the log only, without a message to the user.
        qCWarning(lcWindows, "format code: %s", e.what());
    }
}

void MainWindow::gotoLine()
{
    widgets::GoToLineDialog dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    QsciScintilla* editor = activeEditor();
    if (!editor)
        return;
    try {
        // The dialog counts lines from 1, the editor from 0.
        const int line = dialog.lineNumber() - 1;
        editor->setCursorPosition(line, 0);
        QString text = editor->text(line);
        // The editor returns a line together with its line end. That is cut off, so that the
        // length is the column where the visible text ends: for "abc" with CR and LF the selection
        // goes from 0 to 3.
        while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
            text.chop(1);
        editor->setSelection(line, 0, line, int(text.size()));
        editor->ensureLineVisible(line);
    } catch (const Error& e) {
        widgets::showErrorMessage(e);
    }
}

void MainWindow::unformatCode()
{
    // Before this editor's first format there is nothing to give back; it keeps its text.
    QsciScintilla* editor = activeEditor();
    if (!editor)
        return;
    // A property that was never set gives an invalid value. The stored text is not removed after
    // use, so it can be given back again until the next Format replaces it.
    const QVariant before = editor->property(TextBeforeFormat);
    if (before.isValid())
        replaceEditorText(editor, before.toString());
}

} // namespace calvenor::shell

namespace calvenor::shell {

void MainWindow::clearOutput()
{
    m_outputLog->clear();
}

// Writes the log to a file whose name is asked for once and then kept in m_outputFileName. Later
// saves replace that file without asking, so each one holds the log as it is at that moment.
void MainWindow::saveOutput()
{
    if (m_outputFileName.isEmpty()) {
        QFileDialog dialog(this, sqledit::editorText(sqledit::EditorText::OutputSave));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setNameFilter(sqledit::editorText(sqledit::EditorText::OutputFileFilter));
        // A name typed without a suffix gets this one: "log" becomes "log.txt".
        dialog.setDefaultSuffix(QStringLiteral("txt"));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return;
        m_outputFileName = dialog.selectedFiles().constFirst();
    }
    QFile file(m_outputFileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        widgets::showErrorMessage(session::appText(session::AppText::CannotOpenFile)
                                      .arg(m_outputFileName, file.errorString()));
        return;
    }
    // The file is written as UTF-8, whatever the locale of the system is.
    file.write(m_outputLog->text().toUtf8());
}

// Switches the statement history by its option. If the option cannot be read, the error is shown
// and the history is off, because the flag starts as false.
void MainWindow::setupSQLHistory()
{
    bool trace = false;
    try {
        trace = session::readOptionBool(session::opt::SQLTrace, false);
    } catch (const Error& e) {
        widgets::showErrorMessage(e);
    }
    m_session->sqlHistory().setEnabled(trace);
}

} // namespace calvenor::shell

namespace calvenor::shell {

// Bundles what a table or view window needs: the session, this window and the function that makes
// the text of its Script tab. The context holds plain pointers, so the windows using it must go
// before this one does; the destructor sees to that by deleting the sub-windows first.
sqledit::TableWindowContext MainWindow::tableWindowContext()
{
    return sqledit::TableWindowContext{m_session, this, dumpTableScript};
}

} // namespace calvenor::shell
