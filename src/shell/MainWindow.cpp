#include "shell/MainWindow.h"

#include "widgets/GoToLineDialog.h"

#include "widgets/WaitCursor.h"
#include "sqledit/ui/TableWindow.h"
#include "admin/DumpWriter.h"
#include "session/Session.h"
#include "session/AccountCipher.h"
#include "session/OptionsStore.h"
#include "platform/SystemInfo.h"
#include "widgets/ErrorDisplay.h"
#include "shell/FileEditorWindow.h"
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
#include <QSettings>
#include <QToolBar>
#include <QToolBox>
#include <QTreeWidget>

namespace calvenor::shell {

Q_LOGGING_CATEGORY(lcWindows, "calvenor.windows", QtWarningMsg)

namespace {

// Actions whose enabled state their own feature manages; connecting leaves them alone.
constexpr int SelfManaged = -500;

struct ActionDef
{
    const char* name;
    session::AppText caption;
    int tag;
    bool enabled; // before any connect
};

// The action list, in list order.
constexpr ActionDef Actions[] = {
    {"actConect", session::AppText::ActConnect, SelfManaged, true},
    {"actDisconect", session::AppText::ActDisconnect, 0, false},
    {"actSearchReplace", session::AppText::ActSearchReplace, SelfManaged, false},
    {"actOutPut", session::AppText::ActOutput, 0, false},
    {"actExit", session::AppText::ActExit, SelfManaged, true},
    {"actFind", session::AppText::ActFind, SelfManaged, false},
    {"actSearchPrevius", session::AppText::ActSearchPrevious, SelfManaged, false},
    {"actSearchAgain", session::AppText::ActSearchAgain, SelfManaged, false},
    {"EditUndo", session::AppText::ActUndo, SelfManaged, false},
    {"EditCut", session::AppText::ActCut, SelfManaged, false},
    {"EditCopy", session::AppText::ActCopy, SelfManaged, false},
    {"EditPaste", session::AppText::ActPaste, SelfManaged, false},
    {"EditSelectAll", session::AppText::ActSelectAll, SelfManaged, false},
    {"dxEditRedo", session::AppText::ActRedo, SelfManaged, false},
    {"actSave", session::AppText::ActSave, SelfManaged, false},
    {"actSendMail", session::AppText::ActSendMail, 0, false},
    {"actSaveAs", session::AppText::ActSaveAs, SelfManaged, false},
    {"actProcBuilder", session::AppText::ActProcedureBuilder, 0, false},
    {"actGotoLine", session::AppText::ActGotoLine, SelfManaged, false},
    {"actNewView", session::AppText::ActNewView, 0, false},
    {"actNewProc", session::AppText::ActNewProcedure, 0, false},
    {"actNewFunction", session::AppText::ActNewFunction, 0, false},
    {"actProcReport", session::AppText::ActProceduresReport, 0, false},
    {"actFuncReport", session::AppText::ActFunctionsReport, 0, false},
    {"actNewTrigger", session::AppText::ActNewTrigger, 0, false},
    {"actReportTriggers", session::AppText::ActTriggersReport, 0, false},
    {"actFormat", session::AppText::ActFormatCode, SelfManaged, true},
    {"actUnformat", session::AppText::ActUnformatCode, SelfManaged, true},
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

QSettings placementStore()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Drovane"),
                     QStringLiteral("MySQL Calvenor"));
}
constexpr int DefaultOutputHeight = 80;

// The Script tab of table windows: the dump writer's text of the table's structure.
QString dumpTableScript(db::Connection& connection, const QString& database, const QString& table,
                        bool withDrop)
{
    // Read beside whatever an SQL editor still streams on the session's connection.
    admin::DumpWriter dump(connection.readerConnection());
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
    setObjectName(QStringLiteral("formppal"));
    setWindowTitle(productCaption());
    db::Connection& connection = m_session->connection();
    connection.monitor()->setObjectName(QStringLiteral("MydacMonitor"));
    m_mdi->setObjectName(QStringLiteral("mdiArea"));
    setCentralWidget(m_mdi);
    resize(1024, 720);

    createActions();
    createMenus();
    createPanes();
    m_session->setErrorDisplay([](const QString& message) { widgets::showErrorMessage(message); });
    widgets::setReportConnectionSource([this] { return m_session->reportConnectionInfo(); });
    // A history that cannot be written is reported once; the statements still run.
    connect(&m_session->sqlHistory(), &session::SqlHistory::historyFailed, this,
            [](const QString& message) { widgets::showErrorMessage(message); });
    setupSQLHistory();
    sqledit::installParameterManager(*m_session, this);

    sqledit::ScriptRunner::setApplicationErrorDisplay(
        [](const Error& e) { widgets::showErrorMessage(e); });
    connect(m_session, &session::Session::connected, this, &MainWindow::sessionAfterConnect);
    connect(m_session, &session::Session::aboutToDisconnect, this,
            &MainWindow::sessionBeforeDisconnect);
    connect(m_session, &session::Session::disconnected, this, &MainWindow::updateEditorRunActions);
    connect(connection.monitor(), &db::SqlMonitor::statementSent, this,
            [this](const QString& sql) { writeOutput(sql, QString()); });
    restorePlacement();
    qCInfo(lcWindows, "main window: %s", qUtf8Printable(windowTitle()));
}

MainWindow::~MainWindow()
{
    // Quietly: windows were asked at close; a quit by signal does not ask again.
    disconnect(m_session, nullptr, this, nullptr);
    m_session->close();
    m_session->setTunnelActive(false);
    widgets::setReportConnectionSource({});
}

QString MainWindow::productCaption() const
{
    return session::projectString(session::ProjectString::ProductTitle) +
           session::projectString(session::ProjectString::ProductVersion);
}

void MainWindow::createActions()
{
    for (const ActionDef& def : Actions) {
        auto* act = new QAction(session::appText(def.caption), this);
        act->setObjectName(QString::fromLatin1(def.name));
        act->setProperty("tag", def.tag);
        act->setEnabled(def.enabled);
        connect(act, &QAction::triggered, this, [] { calvenor::trimWorkingSet(); });
        m_actMainMenu.append(act);
    }
    action("actProcBuilder")->setVisible(false);
    action("actOutPut")->setShortcut(QKeySequence(Qt::Key_F3));
    connect(action("actConect"), &QAction::triggered, this, &MainWindow::toggleConnection);
    connect(action("actDisconect"), &QAction::triggered, this, &MainWindow::toggleConnection);
    connect(action("actExit"), &QAction::triggered, this, &QWidget::close);
    connect(action("actOutPut"), &QAction::triggered, this, &MainWindow::toggleOutput);

    // The SQL editor and its history are there with or without a connection.
    auto addEditorAction = [this](const char* name, sqledit::EditorText caption) {
        auto* act = new QAction(sqledit::editorText(caption), this);
        act->setObjectName(QString::fromLatin1(name));
        act->setProperty("tag", SelfManaged);
        m_actMainMenu.append(act);
        return act;
    };
    connect(addEditorAction("actSqlEditor", sqledit::EditorText::ActSqlEditor), &QAction::triggered,
            this, [this] { sqledit::newSQLEditor(*m_session, *this); });
    connect(addEditorAction("actSQLHsitory", sqledit::EditorText::ActSqlHistory),
            &QAction::triggered, this, [this] { sqledit::showSQLHistory(*m_session, *this); });
    connect(action("actFormat"), &QAction::triggered, this, &MainWindow::formatCode);
    connect(action("actGotoLine"), &QAction::triggered, this, &MainWindow::gotoLine);
    connect(action("actUnformat"), &QAction::triggered, this, &MainWindow::unformatCode);
}

QAction* MainWindow::action(const char* name) const
{
    const QLatin1String wanted(name);
    for (QAction* act : m_actMainMenu) {
        if (act->objectName() == wanted)
            return act;
    }
    return nullptr;
}

void MainWindow::createMenus()
{
    QMenu* file = menuBar()->addMenu(session::appText(session::AppText::MenuFile));
    file->addAction(action("actExit"));
    QMenu* edit = menuBar()->addMenu(session::appText(session::AppText::MenuEdit));
    edit->addAction(action("actGotoLine"));
    QMenu* database = menuBar()->addMenu(session::appText(session::AppText::MenuDatabase));
    database->addAction(action("actConect"));
    database->addAction(action("actDisconect"));
    database->addSeparator();
    database->addAction(action("actOutPut"));
    database->addAction(action("actSqlEditor"));
    database->addAction(action("actSQLHsitory"));
    QMenu* formatterMenu = menuBar()->addMenu(session::appText(session::AppText::MenuFormatter));
    formatterMenu->setObjectName(QStringLiteral("Formatter"));
    formatterMenu->addAction(action("actFormat"));
    formatterMenu->addAction(action("actUnformat"));
    QToolBar* bar = addToolBar(session::appText(session::AppText::ConnectionBar));
    bar->setObjectName(QStringLiteral("ConnectionBar"));
    bar->addAction(action("actConect"));
    bar->addAction(action("actDisconect"));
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
    tools.openTable = [this](QTreeWidgetItem* node) {
        sqledit::openTableWindow(tableWindowContext(), databaseNodeOf(node)->text(0),
                                 node->text(0));
    };
    tools.openView = [this](QTreeWidgetItem* node) {
        sqledit::openViewWindow(tableWindowContext(), databaseNodeOf(node)->text(0), node->text(0));
    };
    m_navigator->setTools(std::move(tools));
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
    m_outputLog = new QsciScintilla;
    m_outputLog->setObjectName(QStringLiteral("fraSQL"));
    m_outputLog->setLexer(m_sySqlSync);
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
    m_paneOut->installEventFilter(this);
    // The height the user gives the pane is kept once the dragging stops.
    m_outputSizeSaver = new QTimer(this);
    m_outputSizeSaver->setSingleShot(true);
    m_outputSizeSaver->setInterval(300);
    connect(m_outputSizeSaver, &QTimer::timeout, this, [this] {
        if (m_paneOut->isVisible() && m_paneOut->height() > 0)
            session::writeOptionString(session::opt::OutputSize,
                                       QString::number(m_paneOut->height()));
    });
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_paneOut && event->type() == QEvent::Resize && m_paneOut->isVisible())
        m_outputSizeSaver->start();
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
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
    savePlacement();
    event->accept();
}

void MainWindow::restorePlacement()
{
    const QSettings store = placementStore();
    restoreGeometry(store.value(PlacementGeometryKey).toByteArray());
    // The side bar and the output pane show as the connection and the user ask, not as the
    // last run left them; their places and sizes are kept.
    restoreState(store.value(PlacementStateKey).toByteArray());
    m_paneSideBar->hide();
    m_paneOut->hide();
}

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

bool MainWindow::connectSession(const db::ConnectionParams& params)
{
    if (m_session->isConnected() && !closeDataWindows())
        return false;
    try {
        m_session->open(params);
        return true;
    } catch (const Error& e) {
        widgets::showErrorMessage(e);
        if (!m_session->isConnected())
            setWindowTitle(productCaption());
        return false;
    }
}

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
        widgets::WaitCursor wait;
        try {
            const bool open = m_session->isConnected();
            action("actConect")->setEnabled(!open);
            enableConnectedActions(open);
            if (open) {
                const db::ConnectionParams& p = m_session->connection().params();
                setWindowTitle(productCaption() + QStringLiteral(" [") + p.user + QLatin1Char(':') +
                               m_session->currentDatabase() + QLatin1Char('@') + p.server +
                               QLatin1Char(']'));
                fillObjectTree();
                if (session::readOptionBool(session::opt::SavePassword, false))
                    session::writeOptionString(session::opt::DefaultPassword,
                                               session::encipherPassword(p.password));
                if (session::readOptionBool(session::opt::DefaultHostOption, false))
                    session::writeOptionString(session::opt::DefaultDatabaseHost, p.server);
                toggleNavigator();
                updateEditorRunActions();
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
    m_paneSideBar->hide();
    m_session->connection().monitor()->setActive(false);
    if (QTreeWidgetItem* root = m_trvObjects->topLevelItem(0))
        qDeleteAll(root->takeChildren());
    m_paneOut->hide();
    closeDataWindows(); // asked before the disconnect; a window that refused stays
    calvenor::trimWorkingSet();
}

void MainWindow::fillObjectTree()
{
    try {
        m_session->readServerVersion();
    } catch (const Error& e) {
        widgets::showErrorMessage(e);
    }
    QTreeWidgetItem* root =
        widgets::resetTreeRoot(m_trvObjects, widgets::img::Root,
                               session::projectString(session::ProjectString::RootCaption));
    const QString filter = m_session->databaseFilter();
    const QString suffix = filter.isEmpty() ? QString() : QStringLiteral("like ") + filter;
    const int major = m_session->serverMajorVersion();
    widgets::fillDatabaseTree(*m_session, m_trvObjects, root, suffix, major);
    if (major > 4)
        action("actProcBuilder")->setVisible(true);
    widgets::addFolderNode(m_trvObjects, root, widgets::img::UsersFolder,
                           session::projectString(session::ProjectString::FolderUsers),
                           widgets::FolderState);
}

void MainWindow::toggleNavigator()
{
    if (m_paneSideBar->isVisible()) {
        m_paneSideBar->hide();
        return;
    }
    m_trvObjects->collapseAll();
    if (QTreeWidgetItem* root = m_trvObjects->topLevelItem(0)) {
        root->setText(0, m_session->connection().params().server + QStringLiteral(" [ ") +
                             m_session->currentDatabase() + QStringLiteral(" ]"));
    }
    m_paneSideBar->show();
}

void MainWindow::enableConnectedActions(bool value)
{
    for (QAction* act : m_actMainMenu) {
        if (act->property("tag").toInt() != SelfManaged)
            act->setEnabled(value);
    }
}

void MainWindow::setEditorActionsEnabled(bool value)
{
    for (const char* name : EditorActions)
        action(name)->setEnabled(value);
}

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

bool MainWindow::ensureCurrentDatabase()
{
    if (!m_session->currentDatabase().isEmpty() || !m_session->isConnected())
        return true;
    widgets::ChooseDatabaseDialog dialog(*m_session, this);
    dialog.exec();
    const QString name = dialog.databaseName();
    if (name.isEmpty())
        return false;
    try {
        m_session->setCurrentDatabase(name);
    } catch (const Error& e) {
        widgets::showErrorMessage(e);
        return false;
    }
    widgets::setChildImageByText(m_trvObjects->topLevelItem(0), name,
                                 widgets::img::CurrentDatabase);
    return true;
}

void MainWindow::setCurrentDatabase(QTreeWidgetItem* node)
{
    try {
        m_session->setCurrentDatabase(node->text(0)); // forgets the table names
    } catch (const Error& e) {
        widgets::showErrorMessage(e);
        return;
    }
    if (session::readOptionBool(session::opt::LoadObjectsInDatabaseChange, false))
        refreshTableNames();
    widgets::setChildImageByImage(m_trvObjects->topLevelItem(0), widgets::img::CurrentDatabase,
                                  widgets::img::Database);
    widgets::setNodeImage(node, widgets::img::CurrentDatabase);
}

void MainWindow::refreshTableNames()
{
    widgets::WaitCursor wait;
    m_session->refreshTableNames();
}

// --- files and output ---------------------------------------------------------------------------

void MainWindow::openFileInEditor(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isAbsolute())
        return;
    widgets::WaitCursor wait;
    const QString full = info.exists() ? info.canonicalFilePath() : path;
    for (QMdiSubWindow* sub : m_mdi->subWindowList()) {
        if (sub->widget() &&
            sub->widget()->property(widgets::EditorPathProperty).toString() == full) {
            if (sub->isMinimized())
                sub->showNormal();
            m_mdi->setActiveSubWindow(sub);
            return;
        }
    }
    if (QStringLiteral(".") + info.suffix().toLower() ==
        session::projectString(session::ProjectString::ExtSql)) {
        sqledit::SqlEditorWindow* editor = sqledit::openSQLEditorFile(*m_session, *this, full);
        qCInfo(lcWindows, "document window: %s", qUtf8Printable(editor->windowTitle()));
        return;
    }
    auto* editor = new FileEditorWindow(full);
    QMdiSubWindow* sub = m_mdi->addSubWindow(editor);
    sub->show();
    qCInfo(lcWindows, "document window: %s", qUtf8Printable(editor->windowTitle()));
}

void MainWindow::fileHandedOver(const QString& path)
{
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
    m_outputLog->clear();
    m_session->connection().monitor()->setActive(true);
    int height =
        session::readOptionInteger(session::opt::OutputSize, QString::number(DefaultOutputHeight));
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

// Each editor keeps the text it had before its own last Format.
constexpr char TextBeforeFormat[] = "textBeforeFormat";

// Replaces the editor's whole text as one step the user can undo and redo.
void replaceEditorText(QsciScintilla* editor, const QString& text)
{
    if (editor->text() == text)
        return;
    const bool readOnly = editor->isReadOnly();
    editor->setReadOnly(false);
    editor->beginUndoAction();
    editor->selectAll();
    editor->replaceSelectedText(text);
    editor->endUndoAction();
    editor->setCursorPosition(0, 0);
    editor->setReadOnly(readOnly);
}

} // namespace

void MainWindow::formatCode()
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
        const char* eol = editor->eolMode() == QsciScintilla::EolWindows ? "\r\n"
                          : editor->eolMode() == QsciScintilla::EolMac   ? "\r"
                                                                         : "\n";
        const std::string formatted = m_mySQLFormatter->formatted();
        const int errorLine = m_mySQLFormatter->errorLine();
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
        qCWarning(lcWindows, "format code: %s", e.what());
    }
}

void MainWindow::gotoLine()
{
    widgets::GoToLineDialog dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    QsciScintilla* editor = activeEditor(m_mdi);
    if (!editor)
        return;
    try {
        const int line = dialog.lineNumber() - 1;
        editor->setCursorPosition(line, 0);
        QString text = editor->text(line);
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
    QsciScintilla* editor = activeEditor(m_mdi);
    if (!editor)
        return;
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

void MainWindow::saveOutput()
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
        widgets::showErrorMessage(session::appText(session::AppText::CannotOpenFile)
                                      .arg(m_outputFileName, file.errorString()));
        return;
    }
    file.write(m_outputLog->text().toUtf8());
}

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

sqledit::TableWindowContext MainWindow::tableWindowContext()
{
    return sqledit::TableWindowContext{m_session, this, dumpTableScript};
}

} // namespace calvenor::shell
