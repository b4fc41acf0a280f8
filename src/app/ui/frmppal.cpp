/*
 * Runs the main window: it owns the database session, the MDI area, the object tree and the output
 * pane, and keeps actions and windows in step with the connection. ConnectSession() opens the
 * session, whose signals then drive SessionAfterConnect() and SessionBeforeDisconnect(); these
 * fill or empty the tree and switch the actions. Actions are found by object name in
 * m_actMainMenu, so createActions() has to run before the menus and panes are built. Formatting,
 * line jumps and the output log work on Scintilla editors and share activeEditor() and
 * setEditorText().
 */
#include "app/ui/frmppal.h"

#include "app/ui/formGotoLine.h"

#include "app/ui/WaitCursor.h"
#include "admin/ui/frmData.h"
#include "app/AccountCipher.h"
#include "app/OptionsStore.h"
#include "app/StrFunc.h"
#include "app/SystemInfo.h"
#include "app/ui/ErrorManager.h"
#include "app/ui/FileEditorWindow.h"
#include "app/ui/GUI.h"
#include "app/ui/MyDBAccess.h"
#include "app/ui/ObjectNavigator.h"
#include "app/ServerRoutines.h"
#include "app/ui/frmConnectpas.h"
#include "app/ui/frmSelectDatabase.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "db/SqlMonitor.h"
#include "db/SqlText.h"
#include "formatter/EditorFormatting.h"
#include "formatter/PLSQLFormatter.h"
#include "platform/Error.h"
#include "resources/app/AppTexts.h"
#include "resources/app/ProjectStrings.h"
#include "resources/app/SQLTemplates.h"
#include "db/MemTable.h"
#include "resources/sqledit/EditorStrings.h"
#include "sqledit/MyHistorySQL.h"
#include "sqledit/MyScript.h"
#include "sqledit/ui/fraSQL.h"
#include "sqledit/ui/frmHistory.h"
#include "sqledit/ui/frmParams.h"
#include "sqledit/ui/frmSQLEditor.h"

#include <Qsci/qscilexersql.h>
#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <QFileInfo>
#include <QLocale>
#include <QLoggingCategory>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QTime>
#include <QTimer>
#include <QToolBar>
#include <QToolBox>
#include <QTreeWidget>

namespace calvenor::app {

Q_LOGGING_CATEGORY(lcWindows, "calvenor.windows", QtWarningMsg)

namespace {

// Actions whose enabled state their own feature manages; connecting leaves them alone.
constexpr int SelfManaged = -500;

// One row of the action table. The name becomes the object name that action() searches for, so it
// has to match the strings used elsewhere in this window.
struct ActionDef
{
    const char* name;
    AppText caption;
    // Stored as the "tag" property. With 0 the action follows the connection; with SelfManaged,
    // EnableConnectedActions() passes it by.
    int tag;
    bool enabled; // before any connect
};

// The action list, in list order.
constexpr ActionDef Actions[] = {
    {"actConect", AppText::ActConnect, SelfManaged, true},
    {"actDisconect", AppText::ActDisconnect, 0, false},
    {"actSearchReplace", AppText::ActSearchReplace, SelfManaged, false},
    {"actOutPut", AppText::ActOutput, 0, false},
    {"actExit", AppText::ActExit, SelfManaged, true},
    {"actFind", AppText::ActFind, SelfManaged, false},
    {"actSearchPrevius", AppText::ActSearchPrevious, SelfManaged, false},
    {"actSearchAgain", AppText::ActSearchAgain, SelfManaged, false},
    {"EditUndo", AppText::ActUndo, SelfManaged, false},
    {"EditCut", AppText::ActCut, SelfManaged, false},
    {"EditCopy", AppText::ActCopy, SelfManaged, false},
    {"EditPaste", AppText::ActPaste, SelfManaged, false},
    {"EditSelectAll", AppText::ActSelectAll, SelfManaged, false},
    {"dxEditRedo", AppText::ActRedo, SelfManaged, false},
    {"actSave", AppText::ActSave, SelfManaged, false},
    {"actSendMail", AppText::ActSendMail, 0, false},
    {"actSaveAs", AppText::ActSaveAs, SelfManaged, false},
    {"actProcBuilder", AppText::ActProcedureBuilder, 0, false},
    {"actGotoLine", AppText::ActGotoLine, SelfManaged, false},
    {"actNewView", AppText::ActNewView, 0, false},
    {"actNewProc", AppText::ActNewProcedure, 0, false},
    {"actNewFunction", AppText::ActNewFunction, 0, false},
    {"actProcReport", AppText::ActProceduresReport, 0, false},
    {"actFuncReport", AppText::ActFunctionsReport, 0, false},
    {"actNewTrigger", AppText::ActNewTrigger, 0, false},
    {"actReportTriggers", AppText::ActTriggersReport, 0, false},
    {"actFormat", AppText::ActFormatCode, SelfManaged, true},
    {"actUnformat", AppText::ActUnformatCode, SelfManaged, true},
};

// The shared editor actions that editor windows switch.
constexpr const char* EditorActions[] = {
    "actSearchPrevius", "actSearchAgain", "actSearchReplace", "actFind", "EditUndo",
    "EditCut", "EditCopy", "EditPaste", "EditSelectAll", "dxEditRedo", "actSave", "actSaveAs",
    "actSendMail", "actGotoLine"};

// Shown only for servers of major version 5 and above.
constexpr const char* Version5Actions[] = {"actNewView",     "actNewProc",  "actNewFunction",
                                           "actProcReport",  "actFuncReport",
                                           "actNewTrigger",  "actReportTriggers"};

// The run actions of an SQL editor window.
constexpr const char* EditorRunActions[] = {"actRun", "actRunSelec", "actRunScript",
                                            "actRunCurrentSQL", "actExplain"};

// Smallest width of the side bar, in pixels.
constexpr int SideBarWidth = 177;
// Height of the output pane when no height is stored, or when the stored one is zero or negative.
constexpr int DefaultOutputHeight = 80;

// Wraps content in a dock the user can neither close, move nor float. The blank widget replaces
// the title bar, which Qt would otherwise still draw. The object name goes on the dock, not on the
// content.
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

// The order matters: menus and panes look up or extend the actions made by createActions(), and
// the session signals are connected last, when the tree and panes their handlers touch exist.
Tformppal::Tformppal(QWidget* parent)
    : QMainWindow(parent), m_session(new db::Connection(this)), m_mdi(new QMdiArea(this)),
      m_mySQLFormatter(std::make_unique<formatter::TPLSQLFormatter>())
{
    // These defaults hold until FormatCode() finds a settings file and loads it over them.
    m_mySQLFormatter->options() = formatter::TPLSQLFormatter::mainWindowDefaults();
    setObjectName(QStringLiteral("formppal"));
    setWindowTitle(productCaption());
    m_session->setObjectName(QStringLiteral("MydacSession"));
    m_session->monitor()->setObjectName(QStringLiteral("MydacMonitor"));
    m_mdi->setObjectName(QStringLiteral("mdiArea"));
    setCentralWidget(m_mdi);
    resize(1024, 720);

    createActions();
    createMenus();
    createPanes();
    setFormppal(this);
    SetupSQLHistory();
    sqledit::installParameterManager();

    sqledit::TMyScript::setApplicationErrorDisplay(
        [](const Error& e) { ShowErrorMessage(e); });
    // Errors reported by the session go through SessionError(), while errors thrown by open() or
    // setDatabase() are caught where those calls are made.
    m_session->setErrorHandler([this](const db::DbError& e) { return SessionError(e); });
    connect(m_session, &db::Connection::afterConnect, this, &Tformppal::SessionAfterConnect);
    connect(m_session, &db::Connection::beforeDisconnect, this,
            &Tformppal::SessionBeforeDisconnect);
    connect(m_session, &db::Connection::afterDisconnect, this,
            &Tformppal::UpdateEditorRunActions);
    // Statements reach the log only while the monitor is active, which ToggleOutput() ties to the
    // pane being open.
    connect(m_session->monitor(), &db::SqlMonitor::statementSent, this,
            [this](const QString& sql) { WriteOutput(sql, QString()); });
    qCInfo(lcWindows, "main window: %s", qUtf8Printable(windowTitle()));
}

// The session's signals are cut before it is closed, so SessionBeforeDisconnect() does not run and
// no window is asked to close while the main window is being torn down.
Tformppal::~Tformppal()
{
    // Quietly: windows were asked at close; a quit by signal does not ask again.
    disconnect(m_session, nullptr, this, nullptr);
    m_session->close();
    m_tunnelActive = false;
    setFormppal(nullptr);
}

QString Tformppal::productCaption() const
{
    return projectString(ProjectString::ProductTitle) + projectString(ProjectString::ProductVersion);
}

// Builds the actions from the table, then adds the two SQL editor actions by hand because their
// captions come from another text list. Everything lands in m_actMainMenu, which the lookups below
// the loop already depend on.
void Tformppal::createActions()
{
    for (const ActionDef& def : Actions) {
        auto* act = new QAction(appText(def.caption), this);
        act->setObjectName(QString::fromLatin1(def.name));
        act->setProperty("tag", def.tag);
        act->setEnabled(def.enabled);
        // Qt calls slots in the order they were connected, so this runs before the action's own
        // handler, which is connected further down.
        connect(act, &QAction::triggered, this, [] { TrimWorkingSet(); });
        m_actMainMenu.append(act);
    }
    // Stays hidden until FillObjectTree() meets a server with a major version above 4.
    action("actProcBuilder")->setVisible(false);
    action("actOutPut")->setShortcut(QKeySequence(Qt::Key_F3));
    // Both actions lead to the same slot; the session's state decides what happens, not the action
    // that was clicked.
    connect(action("actConect"), &QAction::triggered, this, &Tformppal::ToggleConnection);
    connect(action("actDisconect"), &QAction::triggered, this, &Tformppal::ToggleConnection);
    connect(action("actExit"), &QAction::triggered, this, &QWidget::close);
    connect(action("actOutPut"), &QAction::triggered, this, &Tformppal::ToggleOutput);

    // The SQL editor and its history are there with or without a connection.
    auto addEditorAction = [this](const char* name, sqledit::EditorText caption) {
        auto* act = new QAction(sqledit::editorText(caption), this);
        act->setObjectName(QString::fromLatin1(name));
        // A new QAction is enabled, and this tag keeps EnableConnectedActions() from switching it
        // off on disconnect.
        act->setProperty("tag", SelfManaged);
        m_actMainMenu.append(act);
        return act;
    };
    connect(addEditorAction("actSqlEditor", sqledit::EditorText::ActSqlEditor),
            &QAction::triggered, this, [] { sqledit::NewSQLEditor(); });
    connect(addEditorAction("actSQLHsitory", sqledit::EditorText::ActSqlHistory),
            &QAction::triggered, this, [] { sqledit::ShowSQLHistory(); });
    connect(action("actFormat"), &QAction::triggered, this, &Tformppal::FormatCode);
    connect(action("actGotoLine"), &QAction::triggered, this, &Tformppal::GotoLine);
    connect(action("actUnformat"), &QAction::triggered, this, &Tformppal::UnformatCode);
}

// Linear search by object name; the first match wins. An unknown name gives nullptr, and callers
// in this window use the result without checking, so a renamed action must be renamed in the name
// arrays and lookups too.
QAction* Tformppal::action(const char* name) const
{
    const QLatin1String wanted(name);
    for (QAction* act : m_actMainMenu) {
        if (act->objectName() == wanted)
            return act;
    }
    return nullptr;
}

// The menus and the tool bar share the same QAction objects, so enabling or disabling an action
// once shows in both places.
void Tformppal::createMenus()
{
    QMenu* file = menuBar()->addMenu(appText(AppText::MenuFile));
    file->addAction(action("actExit"));
    QMenu* edit = menuBar()->addMenu(appText(AppText::MenuEdit));
    edit->addAction(action("actGotoLine"));
    QMenu* database = menuBar()->addMenu(appText(AppText::MenuDatabase));
    database->addAction(action("actConect"));
    database->addAction(action("actDisconect"));
    database->addSeparator();
    database->addAction(action("actOutPut"));
    database->addAction(action("actSqlEditor"));
    database->addAction(action("actSQLHsitory"));
    QMenu* formatterMenu = menuBar()->addMenu(appText(AppText::MenuFormatter));
    formatterMenu->setObjectName(QStringLiteral("Formatter"));
    formatterMenu->addAction(action("actFormat"));
    formatterMenu->addAction(action("actUnformat"));
    QToolBar* bar = addToolBar(appText(AppText::ConnectionBar));
    bar->setObjectName(QStringLiteral("ConnectionBar"));
    bar->addAction(action("actConect"));
    bar->addAction(action("actDisconect"));
}

// Builds the object tree with its navigator, the side bar and the output pane. Both docks start
// hidden: connecting shows the side bar, and ToggleOutput() shows the log.
void Tformppal::createPanes()
{
    m_trvObjects = new QTreeWidget;
    m_trvObjects->setObjectName(QStringLiteral("trvObjects"));
    m_trvObjects->setHeaderHidden(true);
    m_trvObjects->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ResetTreeRoot(m_trvObjects, img::Root, projectString(ProjectString::RootCaption));
    m_navigator = new TObjectNavigator(*this, m_trvObjects);
    // A table or view node opens its data window (double-click, "Explorer table").
    NavigatorTools tools;
    // The node's own text is the table name, and the database name comes from the database node it
    // belongs to, so the captions in the tree have to stay plain names.
    tools.openTable = [](QTreeWidgetItem* node) {
        admin::OpenTableWindow(DatabaseNodeOf(node)->text(0), node->text(0));
    };
    tools.openView = [](QTreeWidgetItem* node) {
        admin::OpenViewWindow(DatabaseNodeOf(node)->text(0), node->text(0));
    };
    m_navigator->setTools(std::move(tools));
    // The navigator's actions join the common list, so EnableConnectedActions() switches them by
    // the same tag rule as the table's actions.
    for (QAction* act : m_navigator->actions()) {
        connect(act, &QAction::triggered, this, [] { TrimWorkingSet(); });
        m_actMainMenu.append(act);
    }

    m_intmsBar = new QToolBox;
    m_intmsBar->setObjectName(QStringLiteral("intmsBar"));
    m_intmsBar->addItem(m_navigator->schemaPanel(), appText(AppText::SchemaPanel));
    m_paneSideBar = panelDock("paneSideBar", m_intmsBar, this);
    m_paneSideBar->setMinimumWidth(SideBarWidth);
    addDockWidget(Qt::LeftDockWidgetArea, m_paneSideBar);
    m_paneSideBar->hide();

    m_sySqlSync = new QsciLexerSQL(this);
    m_sySqlSync->setObjectName(QStringLiteral("sySqlSync"));
    m_outputLog = new QsciScintilla;
    m_outputLog->setObjectName(QStringLiteral("fraSQL"));
    m_outputLog->setLexer(m_sySqlSync);
    m_outputLog->setReadOnly(true);
    auto* clear = new QPushButton(sqledit::editorText(sqledit::EditorText::OutputClear));
    clear->setObjectName(QStringLiteral("spbuClear"));
    auto* save = new QPushButton(sqledit::editorText(sqledit::EditorText::OutputSave));
    save->setObjectName(QStringLiteral("spbuSave"));
    connect(clear, &QPushButton::clicked, this, &Tformppal::ClearOutput);
    connect(save, &QPushButton::clicked, this, &Tformppal::SaveOutput);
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
    // Lets eventFilter() see the dock's resize events without a subclass.
    m_paneOut->installEventFilter(this);
    // The height the user gives the pane is kept once the dragging stops.
    m_outputSizeSaver = new QTimer(this);
    m_outputSizeSaver->setSingleShot(true);
    // Each resize restarts the single-shot timer. A drag that resizes every 20 ms therefore writes
    // the option once, 300 ms after the last change, instead of at every step.
    m_outputSizeSaver->setInterval(300);
    connect(m_outputSizeSaver, &QTimer::timeout, this, [this] {
        // The pane may have been hidden while the timer ran; its height then is not one the user
        // chose.
        if (m_paneOut->isVisible() && m_paneOut->height() > 0)
            WriteOptionString(opt::OutputSize, QString::number(m_paneOut->height()));
    });
}

// Only watches: the event is always passed on to the base class, so the dock still handles its own
// resize.
bool Tformppal::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_paneOut && event->type() == QEvent::Resize && m_paneOut->isVisible())
        m_outputSizeSaver->start();
    return QMainWindow::eventFilter(watched, event);
}

// Windows are asked before the session is touched, so a user who keeps an unsaved text also keeps
// the connection. Closing the session still runs SessionBeforeDisconnect(), which by then finds no
// windows left to ask.
void Tformppal::closeEvent(QCloseEvent* event)
{
    m_mdi->closeAllSubWindows();
    if (!m_mdi->subWindowList().isEmpty()) { // a window kept its unsaved text
        event->ignore();
        return;
    }
    m_tunnelActive = false;
    if (m_session->isConnected()) {
        m_session->close();
        m_session->monitor()->setActive(false);
    }
    event->accept();
}

// --- connection -------------------------------------------------------------------------------

void Tformppal::ShowConnectDialog()
{
    TformConnect formConnect(this);
    formConnect.exec();
}

void Tformppal::ToggleConnection()
{
    if (m_session->isConnected())
        CloseConnection();
    else
        ShowConnectDialog();
}

// A data window that refuses to close cancels the whole disconnect. SessionBeforeDisconnect() asks
// the windows again during close(), but by then the ones that count are already gone.
void Tformppal::CloseConnection()
{
    if (!CloseDataWindows())
        return;
    try {
        if (m_session->isConnected()) {
            m_session->close();
            setWindowTitle(projectString(ProjectString::ProductTitle));
        }
    } catch (...) {
        // disconnecting never fails the user
    }
    m_tunnelActive = false;
}

// Returns true only when open() succeeded. If a data window refuses to close, the old connection
// and its parameters stay as they were. After a failed open the error has already been shown here,
// so the caller need not show it again.
bool Tformppal::ConnectSession(const db::ConnectionParams& params)
{
    if (m_session->isConnected() && !CloseDataWindows())
        return false;
    m_session->setParams(params);
    try {
        m_session->open();
        return true;
    } catch (const Error& e) {
        ShowErrorMessage(e);
        // With no connection left, the title must not go on naming the former user and server.
        if (!m_session->isConnected())
            setWindowTitle(productCaption());
        return false;
    }
}

// Closes the windows that belong to the connection and reports whether all of them agreed. One
// refusal does not stop the loop, so the others are closed even when the result is false.
bool Tformppal::CloseDataWindows()
{
    bool allClosed = true;
    // subWindowList() returns a copy, so windows that vanish during the loop do not disturb it.
    for (QMdiSubWindow* sub : m_mdi->subWindowList()) {
        QWidget* document = sub->widget();
        // Documents that carry this property as true, such as ones not bound to a server, outlive
        // a change of connection and do not count as refusals.
        if (document && document->property(KeepAcrossConnections).toBool())
            continue;
        if (!sub->close())
            allClosed = false;
    }
    return allClosed;
}

// Brings the window into its connected state. FillObjectTree() has to come before the version
// check at the end, because it reads the major version the check uses. An error on the way is
// shown and skips the remaining steps, but the connection itself stays open.
void Tformppal::SessionAfterConnect()
{
    {
        WaitCursor wait;
        try {
            const bool open = m_session->isConnected();
            // Tagged SelfManaged, so EnableConnectedActions() would leave it alone; it is switched
            // by hand here and in SessionBeforeDisconnect().
            action("actConect")->setEnabled(!open);
            EnableConnectedActions(open);
            if (open) {
                const db::ConnectionParams& p = m_session->params();
                // User root on server db1 with database shop adds " [root:shop@db1]" to the
                // product caption.
                setWindowTitle(productCaption() + QStringLiteral(" [") + p.user +
                               QLatin1Char(':') + m_session->database() + QLatin1Char('@') +
                               p.server + QLatin1Char(']'));
                FillObjectTree();
                QCoreApplication::processEvents();
                if (ReadOptionBool(opt::SavePassword, false))
                    WriteOptionString(opt::DefaultPassword, EncipherPassword(p.password));
                if (ReadOptionBool(opt::DefaultHostOption, false))
                    WriteOptionString(opt::DefaultDatabaseHost, p.server);
                // This is a toggle, not a plain show: it opens the side bar because
                // SessionBeforeDisconnect() left it hidden.
                ToggleNavigator();
                UpdateEditorRunActions();
                for (const char* name : Version5Actions)
                    action(name)->setVisible(m_serverMajorVersion >= 5);
            }
        } catch (const Error& e) {
            ShowErrorMessage(e);
        }
    }
    // ToggleNavigator() collapsed the whole tree, so the root is opened again to show the
    // databases.
    if (QTreeWidgetItem* root = m_trvObjects->topLevelItem(0))
        root->setExpanded(true);
    TrimWorkingSet();
}

// Undoes what SessionAfterConnect() set up, while the session is still open. The run actions of
// the editors are not handled here but by UpdateEditorRunActions() on afterDisconnect, since that
// method reads isConnected().
void Tformppal::SessionBeforeDisconnect()
{
    WaitCursor wait;
    action("actConect")->setEnabled(true);
    EnableConnectedActions(false);
    m_paneSideBar->hide();
    m_session->monitor()->setActive(false);
    if (QTreeWidgetItem* root = m_trvObjects->topLevelItem(0))
        qDeleteAll(root->takeChildren());
    QCoreApplication::processEvents();
    m_paneOut->hide();
    CloseDataWindows(); // asked before the disconnect; a window that refused stays
    TrimWorkingSet();
}

bool Tformppal::SessionError(const db::DbError& error)
{
    ShowErrorMessage(error.message()); // the code, a blank and the server's message
    return true;
}

// Both members are set only after the number was parsed, so a failure leaves the former values in
// place. The error text quotes the first character: a version text "x8.0" would be reported as
// "x".
void Tformppal::readServerVersion()
{
    const QString text = m_session->serverVersion();
    const std::optional<int> major = MajorVersionOf(text);
    if (!major)
        throw Error(appText(AppText::NotAnInteger).arg(text.left(1)));
    m_serverMajorVersion = *major;
    m_serverVersion = VersionDigits(text);
}

// Rebuilds the tree from the root. An unreadable version is shown but does not stop the filling,
// which then goes on with the major version held so far.
void Tformppal::FillObjectTree()
{
    try {
        readServerVersion();
    } catch (const Error& e) {
        ShowErrorMessage(e);
    }
    QTreeWidgetItem* root =
        ResetTreeRoot(m_trvObjects, img::Root, projectString(ProjectString::RootCaption));
    // An empty filter adds nothing to the listing; otherwise the suffix is "like " followed by the
    // filter.
    const QString suffix =
        m_databaseFilter.isEmpty() ? QString() : QStringLiteral("like ") + m_databaseFilter;
    FillDatabaseTree(m_trvObjects, root, suffix, m_serverMajorVersion);
    if (m_serverMajorVersion > 4)
        action("actProcBuilder")->setVisible(true);
    AddFolderNode(m_trvObjects, root, img::UsersFolder, projectString(ProjectString::FolderUsers),
                  FolderState);
    QCoreApplication::processEvents();
}

// Hides the side bar if it is visible; otherwise collapses the tree, refreshes the root caption
// and shows it. Server db1 with database shop gives "db1 [ shop ]".
void Tformppal::ToggleNavigator()
{
    if (m_paneSideBar->isVisible()) {
        m_paneSideBar->hide();
        return;
    }
    m_trvObjects->collapseAll();
    if (QTreeWidgetItem* root = m_trvObjects->topLevelItem(0)) {
        root->setText(0, m_session->params().server + QStringLiteral(" [ ") +
                             m_session->database() + QStringLiteral(" ]"));
    }
    m_paneSideBar->show();
}

// Switches the actions that depend on a connection. With the tags in the table, actOutPut (0)
// follows value, while actFind (SelfManaged) keeps its state.
void Tformppal::EnableConnectedActions(bool value)
{
    for (QAction* act : m_actMainMenu) {
        if (act->property("tag").toInt() != SelfManaged)
            act->setEnabled(value);
    }
}

void Tformppal::setEditorActionsEnabled(bool value)
{
    for (const char* name : EditorActions)
        action(name)->setEnabled(value);
}

// Sets the run actions of the open windows to the current connection state. The actions are found
// by name anywhere below a window's document, so a window without them is simply passed over.
void Tformppal::UpdateEditorRunActions()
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

// Appends one entry: the statement, a carriage return, the message and a line feed. Entries pile
// up in the order they arrive.
void Tformppal::CollectScriptError(const QString& statement, const QString& message)
{
    m_scriptErrors += statement + QLatin1Char('\r') + message + QLatin1Char('\n');
}

// Makes sure a connected session has a database, asking the user if needed. True also comes back
// when there is no connection, so it does not prove that a statement can run. False means that no
// name was chosen or that the server refused it.
bool Tformppal::EnsureCurrentDatabase()
{
    if (!m_session->database().isEmpty() || !m_session->isConnected())
        return true;
    TformSelectDatabase dialog(this);
    // The result of exec() is not needed: after Cancel the name is empty, which the test below
    // catches.
    dialog.exec();
    const QString name = dialog.DatabaseName();
    if (name.isEmpty())
        return false;
    try {
        m_session->setDatabase(name);
    } catch (const Error& e) {
        ShowErrorMessage(e);
        return false;
    }
    SetChildImageByText(m_trvObjects->topLevelItem(0), name, img::CurrentDatabase);
    return true;
}

// Makes the node's database current. If the server refuses, the method returns before the cached
// names or the icons change, so the tree still marks the old database.
void Tformppal::SetCurrentDatabase(QTreeWidgetItem* node)
{
    try {
        m_session->setDatabase(node->text(0));
    } catch (const Error& e) {
        ShowErrorMessage(e);
        return;
    }
    // The cached names belong to the previous database, so they go even when the option does not
    // ask for a reload.
    m_tableNames.clear();
    if (ReadOptionBool(opt::LoadObjectsInDatabaseChange, false))
        RefreshTableNames();
    QCoreApplication::processEvents();
    // The old mark is found by its image, so it has to be taken off before the new node gets the
    // same image; the other way round the new node would match too.
    SetChildImageByImage(m_trvObjects->topLevelItem(0), img::CurrentDatabase, img::Database);
    SetNodeImage(node, img::CurrentDatabase);
}

// Names and kinds are filled by the same call, so both lists are emptied together first.
void Tformppal::RefreshTableNames()
{
    WaitCursor wait;
    m_tableNames.clear();
    m_tableKinds.clear();
    GetTableNames(*m_session, QString(), m_tableNames, m_tableKinds);
    QCoreApplication::processEvents();
}

// --- files and output ---------------------------------------------------------------------------

void Tformppal::OpenFileInEditor(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isAbsolute())
        return;
    WaitCursor wait;
    // canonicalFilePath() is empty for a file that does not exist, hence the fallback. Resolving
    // links and dots lets two spellings of one path find the same window.
    const QString full = info.exists() ? info.canonicalFilePath() : path;
    for (QMdiSubWindow* sub : m_mdi->subWindowList()) {
        if (sub->widget() && sub->widget()->property(EditorPathProperty).toString() == full) {
            if (sub->isMinimized())
                sub->showNormal();
            m_mdi->setActiveSubWindow(sub);
            return;
        }
    }
    // The suffix is lowered before the comparison, so Report.SQL is compared as ".sql".
    if (QStringLiteral(".") + info.suffix().toLower() == projectString(ProjectString::ExtSql)) {
        sqledit::TformSQLEditor* editor = sqledit::OpenSQLEditorFile(full);
        qCInfo(lcWindows, "document window: %s", qUtf8Printable(editor->windowTitle()));
        return;
    }
    auto* editor = new FileEditorWindow(full);
    QMdiSubWindow* sub = m_mdi->addSubWindow(editor);
    sub->show();
    qCInfo(lcWindows, "document window: %s", qUtf8Printable(editor->windowTitle()));
}

// Brings the main window forward, then opens the path. showNormal() is called only when minimized,
// because it would also undo a maximized window.
void Tformppal::FileHandedOver(const QString& path)
{
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
    try {
        OpenFileInEditor(path);
    } catch (const Error& e) {
        ShowErrorMessage(appText(AppText::ErrorOpening) + path +
                         appText(AppText::ErrorOpeningSeparator) + e.message());
    }
}

// Puts the new entry on top of the log, so the latest statement is visible without scrolling. The
// whole text is set anew each time, so the cost grows with the log.
void Tformppal::WriteOutput(const QString& text, const QString& extra)
{
    const QString time = QLocale::system().toString(QTime::currentTime(), QLocale::LongFormat);
    const QString entry = appText(AppText::OutputLogPrefix) + time +
                          appText(AppText::OutputLogSuffix) + text + QLatin1Char('\n') + extra;
    m_outputLog->setText(entry + m_outputLog->text());
}

// Opening starts with an empty log and turns the monitor on; closing turns it off, so statements
// sent while the pane is hidden are not recorded.
void Tformppal::ToggleOutput()
{
    if (m_paneOut->isVisible()) {
        m_session->monitor()->setActive(false);
        m_paneOut->hide();
        return;
    }
    m_outputLog->clear();
    m_session->monitor()->setActive(true);
    int height = ReadOptionInteger(opt::OutputSize, QString::number(DefaultOutputHeight));
    if (height <= 0)
        height = DefaultOutputHeight;
    m_paneOut->show();
    resizeDocks({m_paneOut}, {height}, Qt::Vertical);
}

namespace {

// The editor the formatter works on: the focused one, else the one in the active window.
QsciScintilla* activeEditor(QMdiArea* mdi)
{
    if (auto* focused = qobject_cast<QsciScintilla*>(QApplication::focusWidget()))
        return focused;
    if (QMdiSubWindow* sub = mdi->activeSubWindow())
        return sub->findChild<QsciScintilla*>();
    return nullptr;
}

// Lifts the read-only state for the replacement and then puts back whatever was set before.
void setEditorText(QsciScintilla* editor, const QString& text)
{
    const bool readOnly = editor->isReadOnly();
    editor->setReadOnly(false);
    editor->setText(text);
    editor->setReadOnly(readOnly);
}

} // namespace

// Formats the text of the active editor. The text is replaced only if the formatter reports no
// failing line; otherwise it stays and the cursor goes to that line. An exception is only logged,
// and what UnformatCode() would give back is then unchanged.
void Tformppal::FormatCode()
{
    QsciScintilla* editor = activeEditor(m_mdi);
    if (!editor)
        return;
    try {
        const QString before = editor->text();
        m_mySQLFormatter->setSource(before.toStdString());
        const QString settings = formatter::settingsFilePath();
        if (!settings.isEmpty())
            m_mySQLFormatter->setAttributes(settings.toStdString());
        // The formatter's result is converted to the line ends the editor already uses, so
        // formatting does not change or mix them.
        const char* eol = editor->eolMode() == QsciScintilla::EolWindows ? "\r\n"
                          : editor->eolMode() == QsciScintilla::EolMac   ? "\r"
                                                                         : "\n";
        const std::string formatted = m_mySQLFormatter->Formatted();
        // Read after Formatted(), since it tells about that run. Lines count from 1 and -1 means
        // no error.
        const int errorLine = m_mySQLFormatter->ErrorLine();
        m_textBeforeFormat = before;
        m_formatted = true;
        // An SQL editor paints the failing line (-1 clears it).
        if (auto* frame = qobject_cast<sqledit::TframeSQL*>(editor->parentWidget()))
            frame->SetErrorLine(errorLine);
        if (errorLine == -1) {
            setEditorText(editor, QString::fromStdString(formatter::withLineEnds(formatted, eol)));
        } else {
            editor->setCursorPosition(errorLine - 1, 0);
            editor->ensureLineVisible(errorLine - 1);
        }
    } catch (const std::exception& e) {
        qCWarning(lcWindows, "format code: %s", e.what());
    }
}

// The editor is looked up after the dialog has closed; while it is open, the focus lies in the
// dialog and not in an editor.
void Tformppal::GotoLine()
{
    TfrmGotoLine dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    QsciScintilla* editor = activeEditor(m_mdi);
    if (!editor)
        return;
    try {
        const int line = dialog.LineNumber() - 1;
        editor->setCursorPosition(line, 0);
        QString text = editor->text(line);
        // The line's text includes its line end. Cutting it off makes the selection stop at the
        // last visible character: "abc" with CR and LF selects columns 0 to 3.
        while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
            text.chop(1);
        editor->setSelection(line, 0, line, int(text.size()));
        editor->ensureLineVisible(line);
    } catch (const Error& e) {
        ShowErrorMessage(e);
    }
}

void Tformppal::UnformatCode()
{
    // Before any Format there is nothing to give back; the editor keeps its text.
    QsciScintilla* editor = activeEditor(m_mdi);
    if (!editor || !m_formatted)
        return;
    setEditorText(editor, m_textBeforeFormat);
}

} // namespace calvenor::app

namespace calvenor::app {

void Tformppal::ClearOutput()
{
    m_outputLog->clear();
}

// Asks for a file name only while none is remembered; later saves go to the same file and replace
// its content with the current log, written as UTF-8.
void Tformppal::SaveOutput()
{
    if (m_outputFileName.isEmpty()) {
        QFileDialog dialog(this, sqledit::editorText(sqledit::EditorText::OutputSave));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setNameFilter(sqledit::editorText(sqledit::EditorText::OutputFileFilter));
        dialog.setDefaultSuffix(QStringLiteral("txt"));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return;
        m_outputFileName = dialog.selectedFiles().constFirst();
    }
    QFile file(m_outputFileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        ShowErrorMessage(appText(AppText::CannotOpenFile).arg(m_outputFileName, file.errorString()));
        return;
    }
    file.write(m_outputLog->text().toUtf8());
}

// May be called again: the table and the history are created once, and later calls only attach the
// table and read the option anew.
void Tformppal::SetupSQLHistory()
{
    if (!m_sqlHistory) {
        m_vitaSQL = new db::MemTable(this);
        m_vitaSQL->setObjectName(QStringLiteral("vitaSQL"));
        m_vitaSQL->setFields(sqledit::THsitory::fieldDefs());
        m_sqlHistory = new sqledit::THsitory(this);
        // A history that cannot be written is reported once; the statements still run.
        connect(m_sqlHistory, &sqledit::THsitory::historyFailed, this,
                [](const QString& message) { ShowErrorMessage(message); });
    }
    m_sqlHistory->setTable(m_vitaSQL);
    // Stays false if the option cannot be read, so the history is then switched off instead of
    // keeping its last state.
    bool trace = false;
    try {
        trace = ReadOptionBool(opt::SQLTrace, false);
    } catch (const Error& e) {
        ShowErrorMessage(e);
    }
    m_sqlHistory->setEnabled(trace);
}

} // namespace calvenor::app
