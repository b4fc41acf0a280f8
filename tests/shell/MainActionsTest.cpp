/*
 * Holds the main window's actions to a fixed table, one row per action, so a changed caption,
 * category, shortcut, menu place, toolbar or enabled state shows up as a test failure. Two walkers
 * read the live menu bar and toolbars into maps keyed by object name, and the table rows are
 * looked up in those maps. Two name sets carry the enabled-state rules: which actions do not
 * follow the connection, and which are enabled in a window that has not connected yet. The fixture
 * tests start from a connected window, while the last test builds its own window to see the state
 * before a connection.
 */
#include "MainWindowFixture.h"

#include "shell/ObjectNavigator.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include <map>
#include <set>

using namespace calvenor;
using namespace calvenor::shell;

namespace {

// One row of expected values. Texts are compared exactly, so ampersands and trailing spaces count:
// "Export full database " fails if the window's caption loses its last space.
struct Expected
{
    // Object name of the action. It is the key for the window's lookup, for both place maps and
    // for the two name sets, so a renamed action has to change in all of them.
    const char* name;
    const char* caption;
    const char* category;
    // An empty string becomes an empty QKeySequence, which equals the shortcut of an action that
    // has none. Such a row therefore fails if the action gains a shortcut.
    const char* shortcut;
    // Paths are built from menu titles, ampersands included, as in "F&ile". The order here is free
    // because both sides are sorted before comparing, but the number of entries counts: an action
    // placed twice in one menu needs its path twice.
    QStringList menus;   // "Menu/Submenu" paths the action (or its own menu entry) stands in
    const char* toolbar; // "" for none
};

// The action list: captions, categories, shortcuts, menus and toolbars. F3 belongs to "Search
// again"; "Message output" has Ctrl+F3. The grid's edit targets carry no shortcut of their own.
const Expected Actions[] = {
    {"actConect", "&Connect", "Database", "", {"DataBase"}, "Connection Bar"},
    {"actDisconect", "Disconnect", "Database", "", {"DataBase"}, "Connection Bar"},
    {"actSearchReplace", "&Replace", "Edit", "Ctrl+R", {"Edit"}, "Search Bar"},
    {"actObjectNavigator", "Object navigator", "Database", "", {}, ""},
    {"actSqlEditor", "SQL editor", "Database", "", {"DataBase"}, "Database Bar"},
    {"actSetPasswd", "Change password", "Database", "", {}, ""},
    {"actDeleteUser", "Drop user", "Dba", "", {"DataBase/User Manager"}, ""},
    {"actOutPut", "Message output", "Database", "Ctrl+F3", {"DataBase"}, "Database Bar"},
    {"actExit", "Exit", "File", "", {"F&ile"}, ""},
    {"actTableStatus", "Table status", "Database", "", {"DataBase/Schema"}, ""},
    {"actSession", "Session monitor", "Dba", "", {"DataBase/User Manager"}, "Dba Bar"},
    {"actStatus", "Status", "Dba", "", {"DataBase/Server"}, ""},
    {"actVar", "Variables", "Dba", "", {"DataBase/Server"}, ""},
    {"actaddUser", "New user", "Dba", "", {"DataBase/User Manager"}, "Dba Bar"},
    {"actAddDatabase", "New Database", "Dba", "", {"Create", "DataBase/Server"}, "Dba Bar"},
    {"actDropDatabase", "Drop Database", "Dba", "", {"DataBase/Server"}, "Dba Bar"},
    {"actFlushHost", "Host", "Dba", "", {"DataBase/Server/Flush"}, ""},
    {"actFlushLogs", "Logs", "Dba", "", {"DataBase/Server/Flush"}, ""},
    {"actFlushPrivs", "Privileges", "Dba", "", {"DataBase/Server/Flush"}, ""},
    {"actFlushTables", "Tables", "Dba", "", {"DataBase/Server/Flush"}, ""},
    {"actFlushTablesRedo", "Tables With Read Locks", "Dba", "", {"DataBase/Server/Flush"}, ""},
    {"actFlushStatus", "Status", "Dba", "", {"DataBase/Server/Flush"}, ""},
    {"actCompareFiles", "Compare files", "Tools", "", {"F&ile"}, ""},
    {"actMessage", "Database group message", "WorkGroup", "", {"Workgroup"}, ""},
    {"actUserMessage", "User message", "WorkGroup", "", {"Workgroup"}, ""},
    {"actHelpManual", "Help manual", "Help", "F1", {}, ""},
    {"actNewTable", "New Table", "Database", "", {"Create"}, "Schema Bar"},
    {"actOptions", "Options", "View", "", {"&View"}, ""},
    {"actExpDb", "Export full database ", "Backup", "", {"Backup"}, ""},
    {"actExpTables", "Export tables", "Backup", "", {}, ""},
    {"actDropTable", "Drop Table", "Database", "", {"DataBase/Schema"}, "Schema Bar"},
    {"actDeleteData", "Delete data", "Database", "", {"DataBase/Schema"}, "Schema Bar"},
    {"actFind", "Find", "Edit", "Ctrl+F", {"Edit"}, "Search Bar"},
    {"actSearchPrevius", "Search previous", "Edit", "Ctrl+Shift+F3", {"Edit"}, "Search Bar"},
    {"actSearchAgain", "&Search again", "Edit", "F3", {"Edit"}, "Search Bar"},
    {"EditUndo", "&Undo", "Edit", "Ctrl+Z", {"Edit"}, "Edit Bar"},
    {"EditCut", "Cu&t", "Edit", "Ctrl+X", {"Edit"}, "Edit Bar"},
    {"EditCopy", "&Copy", "Edit", "Ctrl+C", {"Edit"}, "Edit Bar"},
    {"EditPaste", "&Paste", "Edit", "Ctrl+V", {"Edit"}, "Edit Bar"},
    {"EditSelectAll", "Select &All", "Edit", "Ctrl+A", {"Edit"}, "Edit Bar"},
    {"dxEditCut", "Cu&t", "Edit", "", {}, ""},
    {"dxEditCopy", "&Copy", "Edit", "", {}, ""},
    {"dxEditPaste", "&Paste", "Edit", "", {}, ""},
    {"dxEditRedo", "&Redo", "Edit", "Ctrl+Y", {"Edit"}, "Edit Bar"},
    {"actOpen", "Open", "File", "", {"F&ile"}, "File Bar"},
    {"actSave", "Save", "File", "Ctrl+S", {"F&ile"}, "File Bar"},
    {"actSendMail", "Send mail", "File", "", {"F&ile"}, "File Bar"},
    {"actPrint", "&Print", "File", "Ctrl+P", {"F&ile"}, ""},
    {"actPrintSetup", "Print setup", "File", "", {"F&ile"}, ""},
    {"WindowCascade1", "&Cascade", "Window", "", {"&Window"}, ""},
    {"WindowTileHorizontal1", "Tile &Horizontally", "Window", "", {"&Window"}, ""},
    {"WindowTileVertical1", "&Tile Vertically", "Window", "", {"&Window"}, ""},
    {"actAddPrj", "New project ", "Projects", "", {"Projects"}, ""},
    {"actOpenProject", "Open project", "Projects", "", {"Projects"}, ""},
    {"actWebSite", "WebSite", "Help", "", {"&Help"}, ""},
    {"actGetObjects", "Get objects", "Database", "", {"DataBase"}, ""},
    {"actCloseProjects", "Close project", "Projects", "", {"Projects"}, ""},
    {"actCommit", "Commit", "Dba", "F5", {"DataBase"}, "Database Bar"},
    {"actRollback", "Rollback", "Dba", "F6", {"DataBase"}, "Database Bar"},
    {"actShowPHPEditor", "PHP editor", "PHP", "", {"Tools"}, ""},
    {"actDbStataus", "Database status", "Database", "", {"DataBase/Schema"}, ""},
    {"actCodeGenerator", "Code generator", "PHP", "", {}, ""},
    {"actSaveAs", "Save as", "File", "Ctrl+Shift+S", {"F&ile"}, "File Bar"},
    {"actImport", "Table data import", "Backup", "", {"Backup"}, ""},
    {"actTableDataExport", "Table data export", "Backup", "", {"Backup"}, ""},
    {"actGenTableSQL", "Generate table SQL", "Database", "", {"DataBase"}, ""},
    {"WindowClose1", "C&lose", "Window", "", {"&Window"}, ""},
    {"WindowMinimizeAll1", "&Minimize All", "Window", "", {"&Window"}, ""},
    {"actReopen", "Reopen", "File", "", {"F&ile"}, ""},
    {"actQueryBuilder", "Query builder", "Database", "", {"DataBase"}, "Database Bar"},
    {"actProcBuilder", "Procedure builder", "MyPLSQL", "", {"DataBase"}, "Database Bar"},
    {"actReportDesigner", "Report designer", "File", "", {"F&ile"}, ""},
    {"actNew", "New", "File", "", {"F&ile"}, ""},
    {"actChangeCurrentPass", "Change password", "Database", "", {"DataBase"}, ""},
    {"actShowJavaEditor", "Java editor", "PHP", "", {"Tools"}, ""},
    {"actOptimizingTable", "Optimizing table", "Database", "", {"DataBase"}, ""},
    {"actTransfer", "Transfer database", "Database", "", {"DataBase"}, "Database Bar"},
    {"actSupport", "Support", "Help", "", {"&Help"}, ""},
    {"actCloneObject", "Clone object", "Database", "", {"DataBase"}, ""},
    {"actIndex", "New Index", "Database", "", {"Create"}, "Schema Bar"},
    {"actConstraint", "New Constraint", "Database", "", {"Create"}, "Schema Bar"},
    {"actRepTables", "Tables", "Reports", "", {"Reports"}, ""},
    {"actRepTablesStatictis", "Tables statistic", "Reports", "", {"Reports"}, ""},
    {"actRepIndex", "Index", "Reports", "", {"Reports"}, ""},
    {"actRepProcess", "Database process", "Reports", "", {"Reports"}, ""},
    {"actRepDatabaseStatus", "Database server status", "Reports", "", {"Reports"}, ""},
    {"actNewUdf", "New UDF", "Database", "", {"Create"}, "Schema Bar"},
    {"actMasterDetail",
     "Master detail table browser",
     "Database",
     "",
     {"DataBase"},
     "Database Bar"},
    {"actGotoLine", "Go to line", "Edit", "Alt+G", {"Edit"}, ""},
    {"actSQLHsitory", "SQL History", "Database", "", {"DataBase"}, ""},
    {"actNewView", "New View", "Database", "", {"Create"}, ""},
    {"actNewProc", "New Procedure", "Database", "", {"Create"}, ""},
    {"actNewFunction", "New Function", "Database", "", {"Create"}, ""},
    {"actProcReport", "Procedures", "Reports", "", {"Reports"}, ""},
    {"actFuncReport", "Functions", "Reports", "", {"Reports"}, ""},
    {"actFormat", "Format code", "Formatter", "", {"Formatter"}, ""},
    {"actUnformat", "Unformat code", "Formatter", "", {"Formatter"}, ""},
    {"actFormatterOptions", "Options", "Formatter", "", {"Formatter"}, ""},
    {"actNewTrigger", "New Trigger", "Database", "", {"Create"}, ""},
    {"actDescObj", "Describe Object", "Database", "F4", {"DataBase"}, ""},
    {"actReportTriggers", "Triggers", "Reports", "", {"Reports"}, ""},
};

// Actions whose enabled state their own feature manages. Format and Unformat work on the
// editors' text alone, so they stay usable without a connection as well.
const std::set<QString> SelfManaged = {
    "actFormat",      "actUnformat", "actConect",   "actSearchReplace", "actSqlEditor",
    "actExit",        "actOptions",  "actRefresh",  "actFind",          "actSearchPrevius",
    "actSearchAgain", "EditUndo",    "EditCut",     "EditCopy",         "EditPaste",
    "EditSelectAll",  "dxEditRedo",  "actRename",   "actOpen",          "actSave",
    "actExpTable",    "actSaveAs",   "actGotoLine", "actSQLHsitory"};

// Enabled before any connect.
const std::set<QString> DesignEnabled = {
    "actConect",       "actSqlEditor",     "actSetPasswd",      "actExit",
    "actCompareFiles", "actOptions",       "actOpen",           "actWebSite",
    "actCopyTree",     "actShowPHPEditor", "actShowJavaEditor", "actReopen",
    "actSQLHsitory",   "actFormat",        "actUnformat",       "actFormatterOptions"};

// Adds the two walkers to the shared window fixture. Both read m_window at the moment of the call,
// so their maps are snapshots and do not follow later changes to the menus or toolbars.
class MainActionsTest : public test::MainWindowFixture
{
protected:
    // Menu paths of every action placed in the menu bar; an entry with its own caption (an
    // object name of the action's name + "Item") counts for its action.
    std::map<QString, QStringList> menuPlaces()
    {
        std::map<QString, QStringList> places;
        // A std::function rather than a plain auto lambda, because the body calls itself by name
        // for submenus.
        std::function<void(QMenu*, const QString&)> walk = [&](QMenu* menu, const QString& path) {
            for (QAction* a : menu->actions()) {
                // Only a submenu without an object name on its action is descended into. An action
                // that has a name and also owns a menu is recorded as an entry itself, and the
                // contents of its menu are not walked.
                if (a->menu() && a->objectName().isEmpty()) {
                    // The path grows by one title per level: "DataBase", then "DataBase/Server",
                    // then "DataBase/Server/Flush".
                    walk(a->menu(), path + QLatin1Char('/') + a->menu()->title());
                    continue;
                }
                QString name = a->objectName();
                // Drops the four letters of the suffix, so "actIndexItem" is filed under
                // "actIndex" and meets the table row of that action.
                if (name.endsWith(QStringLiteral("Item")))
                    name.chop(4);
                // Appending keeps several places for one action, such as "Create" and
                // "DataBase/Server" for actAddDatabase. Separators and other unnamed entries
                // gather under the empty name, which no table row asks for.
                places[name].append(path);
            }
        };
        for (QAction* top : m_window->menuBar()->actions()) {
            if (top->menu())
                walk(top->menu(), top->menu()->title());
        }
        return places;
    }
    // Maps an action's object name to the title of the toolbar it stands in. There is one title
    // per name, so for an action on two bars the one visited last wins. The "Item" suffix is not
    // removed here, so a button must carry the action's own name to match its row.
    std::map<QString, QString> toolbarPlaces()
    {
        std::map<QString, QString> places;
        for (QToolBar* bar : m_window->findChildren<QToolBar*>()) {
            for (QAction* a : bar->actions()) {
                if (!a->objectName().isEmpty())
                    places[a->objectName()] = bar->windowTitle();
            }
        }
        return places;
    }
};

// Compares the table with the live window row by row, then checks the menu entries whose text
// differs from their action's caption, and last the toolbar toggles.
TEST_F(MainActionsTest, EveryActionHasItsCaptionShortcutMenuAndToolbar)
{
    auto menus = menuPlaces();
    auto bars = toolbarPlaces();
    for (const Expected& e : Actions) {
        SCOPED_TRACE(e.name);
        QAction* a = m_window->action(e.name);
        // Ends the whole test at a missing action, since the checks below dereference the pointer.
        // The later expectations only record a failure and let the loop go on.
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->text(), QString::fromUtf8(e.caption));
        EXPECT_EQ(a->property("category").toString(), QString::fromLatin1(e.category));
        EXPECT_EQ(a->shortcut(), QKeySequence(QString::fromLatin1(e.shortcut)));
        // A name that was not found yields an empty list, which equals the {} of rows without a
        // menu. Those rows therefore also prove that the action is absent from the menu bar. The
        // toolbar lookup below works the same way, as a null QString equals "".
        QStringList placed = menus[QString::fromLatin1(e.name)];
        placed.sort();
        QStringList wanted = e.menus;
        wanted.sort();
        EXPECT_EQ(placed, wanted);
        EXPECT_EQ(bars[QString::fromLatin1(e.name)], QString::fromLatin1(e.toolbar));
        // Checked in both directions: the tag must be -500 for the names in SelfManaged and
        // something else for the other rows. An action without the property reads as 0 and so
        // counts as untagged.
        EXPECT_EQ(a->property("tag").toInt() == -500, SelfManaged.count(e.name) == 1);
    }
    // Menu entries with captions of their own.
    const QMenu* create = m_window->menuBar()->findChild<QMenu*>(QStringLiteral("mnuCreate"));
    // The trailing space is part of the expected text and sets this entry apart from the action's
    // own caption, "New Index".
    EXPECT_EQ(create->findChild<QAction*>(QStringLiteral("actIndexItem"))->text(),
              QStringLiteral("New Index "));
    EXPECT_EQ(m_window->findChild<QAction*>(QStringLiteral("actExpDbItem"))->text(),
              QStringLiteral("Export manager"));
    EXPECT_EQ(m_window->findChild<QAction*>(QStringLiteral("actGenTableSQLItem"))->text(),
              QStringLiteral("Generate table SQL "));
    // The toolbars' visibility toggles keep their spelling.
    QStringList toggles;
    for (QAction* t :
         m_window->menuBar()->findChild<QMenu*>(QStringLiteral("mnuToolbars"))->actions())
        toggles.append(t->text());
    // Compares the full list in order, so an added, removed or moved toggle fails as well. These
    // texts are separate from the window titles used in the table: "Conection Bar" here,
    // "Connection Bar" there.
    EXPECT_EQ(toggles, (QStringList{"File Bar", "Conection Bar", "Databse Bar", "Edit Bar",
                                    "Serch Bar", "Dba Bar"}));
}

// Covers all named and unnamed actions found under the window, not only those in the table, so a
// shortcut given to a new action is checked without adding a row.
TEST_F(MainActionsTest, NoTwoActionsShareAShortcut)
{
    std::map<QString, QString> owner;
    for (QAction* a : m_window->findChildren<QAction*>()) {
        // Reads the full shortcut list, so alternative keys are compared too. An action without
        // shortcuts adds nothing.
        for (const QKeySequence& key : a->shortcuts()) {
            const QString text = key.toString();
            // emplace leaves an existing entry alone and returns false, so owner still holds the
            // first action and the message can name both.
            EXPECT_TRUE(owner.emplace(text, a->objectName()).second)
                << text.toStdString() << ": " << owner[text].toStdString() << " and "
                << a->objectName().toStdString();
        }
    }
}

// Follows one window through connected, disconnected and connected again. The second connect shows
// that actions disabled by the disconnect come back.
TEST_F(MainActionsTest, ConnectEnablesAndDisconnectDisablesAllButTheSelfManaged)
{
    auto check = [this](bool connected) {
        for (const Expected& e : Actions) {
            SCOPED_TRACE(e.name);
            QAction* a = m_window->action(e.name);
            // Self-managed actions are skipped in both states, because the connection alone does
            // not decide whether they are enabled.
            if (!SelfManaged.count(e.name)) {
                EXPECT_EQ(a->isEnabled(), connected);
            }
        }
    };
    check(true);
    m_window->closeConnection();
    ASSERT_FALSE(m_window->session().isConnected());
    // Disconnected is not the same as never connected: actSetPasswd and actCompareFiles are in
    // DesignEnabled, yet they must be disabled here.
    check(false);
    // actConect runs opposite to the others, enabled while disconnected and disabled once
    // connected. It is in SelfManaged, so check passes over it and it needs its own lines.
    EXPECT_TRUE(m_window->action("actConect")->isEnabled());
    ASSERT_TRUE(connectTo(m_database->name()));
    check(true);
    EXPECT_FALSE(m_window->action("actConect")->isEnabled());
}

// Uses a plain TEST because the fixture's window is already connected, and this state exists only
// before the first connect.
TEST(MainActionsBeforeConnect, DesignEnabledActionsWork)
{
    QTemporaryDir settings;
    // Has to come before the window is built, so that user-scope INI settings opened from then on
    // resolve to the empty temporary directory instead of the user's own. The directory is
    // declared first and therefore outlives the window.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
    MainWindow window;
    for (const Expected& e : Actions) {
        SCOPED_TRACE(e.name);
        const QString name = QString::fromLatin1(e.name);
        // Works both ways: names outside the set must be disabled. actFormat is expected enabled,
        // while actFind, though self-managed too, is expected disabled.
        EXPECT_EQ(window.action(e.name)->isEnabled(), DesignEnabled.count(name) > 0);
    }
    // Hidden is separate from disabled. The action still has its menu and toolbar row in the
    // table, as the walkers list actions without looking at visibility.
    EXPECT_FALSE(window.action("actProcBuilder")->isVisible());
}

} // namespace
