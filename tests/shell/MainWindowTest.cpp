/*
 * Drives a real main window against a database server and checks what its user would see: caption,
 * actions, object tree, document windows, output pane and tabs. Cases built on the fixture start
 * with the window connected to m_database, and several drop that connection first. A DialogDriver
 * answers dialogs by their title and records titles and errors, so it exists before the action
 * that opens a dialog. What the window finishes in the background is awaited before it is checked.
 * The placement case stands apart, with its own windows and settings folder.
 */
#include "MainWindowFixture.h"

#include "widgets/ChooseDatabaseDialog.h"

#include "session/OptionsStore.h"
#include "session/MacroTemplate.h"
#include "widgets/ListFillers.h"
#include "session/Session.h"
#include "session/SessionQueries.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDockWidget>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRegularExpression>
#include <QTabBar>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>

#include <optional>

using namespace calvenor;
using namespace calvenor::session;
using namespace calvenor::widgets;
using namespace calvenor::shell;
using calvenor::test::childTexts;
using calvenor::test::DialogDriver;

namespace {

class MainWindowTest : public test::MainWindowFixture
{
protected:
    // Finds an action by its object name. An unknown name gives null, and the callers use the
    // result unchecked, so pass only names the window defines.
    QAction* action(const char* name)
    {
        return m_window->findChild<QAction*>(QString::fromLatin1(name));
    }
    QTreeWidgetItem* root() { return m_window->trvObjects()->topLevelItem(0); }
    // Compares the whole text of column 0 and returns null when the root has no such child; look
    // the node up again after the tree is refilled.
    QTreeWidgetItem* databaseNode(const QString& name)
    {
        for (int i = 0; i < root()->childCount(); ++i) {
            if (root()->child(i)->text(0) == name)
                return root()->child(i);
        }
        return nullptr;
    }
};

// A document window that may hold unsaved text: it refuses to close while `keep` is set.
class Document : public QWidget
{
public:
    bool keep = false;
    // Counts close requests whether they are refused or accepted, so a test can tell a window that
    // agreed from one that was not asked.
    int asked = 0;

protected:
    void closeEvent(QCloseEvent* event) override
    {
        ++asked;
        if (keep)
            event->ignore();
        else
            event->accept();
    }
};

TEST_F(MainWindowTest, CaptionFollowsTheConnection)
{
    const QString user = test::serverParams().user, server = test::serverParams().server;
    // With user "root", database "shop" and server "localhost" the expected ending is
    // "[root:shop@localhost]".
    EXPECT_EQ(
        m_window->windowTitle(),
        QStringLiteral("MySQL Calvenor  3.4  [%1:%2@%3]").arg(user, m_database->name(), server));
    m_window->closeConnection();
    EXPECT_FALSE(m_window->session().isConnected()); // its connection closes in the background
    // After a disconnect the caption loses the version but keeps a trailing blank; a window that
    // was never connected, as below, does show the version.
    EXPECT_EQ(m_window->windowTitle(), QStringLiteral("MySQL Calvenor "));

    MainWindow fresh;
    EXPECT_EQ(fresh.windowTitle(), QStringLiteral("MySQL Calvenor  3.4 "));
}

TEST_F(MainWindowTest, ConnectingEnablesActionsAndShowsTheNavigator)
{
    EXPECT_FALSE(action("actConect")->isEnabled());
    EXPECT_TRUE(action("actDisconect")->isEnabled());
    EXPECT_TRUE(m_window->findChild<QDockWidget*>(QStringLiteral("paneSideBar"))->isVisible());

    // MariaDB 10.11 counts as a server of version 5 or later.
    EXPECT_EQ(m_window->session().serverMajorVersion(), *majorVersionOf(session().serverVersion()));
    // "10.11" has to give 10: reading only its first digit would give 1, which ranks below version
    // 5.
    EXPECT_GE(m_window->session().serverMajorVersion(), 10);
    for (const char* name :
         {"actNewView", "actNewProc", "actNewFunction", "actProcReport", "actFuncReport",
          "actNewTrigger", "actReportTriggers", "actProcBuilder"})
        EXPECT_TRUE(action(name)->isVisible()) << name;

    EXPECT_EQ(root()->text(0), test::serverParams().server + QStringLiteral(" [ ") +
                                   m_database->name() + QStringLiteral(" ]"));
    QTreeWidgetItem* current = databaseNode(m_database->name());
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(nodeImage(current), img::CurrentDatabase);
    EXPECT_EQ(childTexts(current),
              (QStringList{"Tables", "Views", "Procedures", "Functions", "Triggers", "UDFs"}));
    // An unread folder holds a single placeholder child with the text "/-1"; the objects
    // themselves are read when the folder is expanded.
    EXPECT_EQ(childTexts(current->child(0)), QStringList{"/-1"});
    EXPECT_EQ(root()->child(root()->childCount() - 1)->text(0), QStringLiteral("Users"));

    m_window->toggleConnection();
    EXPECT_TRUE(action("actConect")->isEnabled());
    EXPECT_FALSE(action("actDisconect")->isEnabled());
    EXPECT_FALSE(m_window->findChild<QDockWidget*>(QStringLiteral("paneSideBar"))->isVisible());
    // Only the children go: the root item itself survives the disconnect, which is why root() can
    // still be used here.
    EXPECT_EQ(root()->childCount(), 0);
}

TEST_F(MainWindowTest, FailedConnectShowsOneErrorAndKeepsTheWindow)
{
    m_window->closeConnection();
    DialogDriver driver;
    db::ConnectionParams params = test::serverParams();
    params.port = 1; // nothing listens there
    EXPECT_FALSE(test::connectWindow(*m_window, params));
    // The size is asserted, not just expected, because errors[0] is read next.
    ASSERT_EQ(driver.errors.size(), 1);
    // The client library's code (2002 or 2003) and message.
    EXPECT_TRUE(driver.errors[0].contains(
        QRegularExpression(QStringLiteral("^200[23] Can't connect to server on '127.0.0.1'"))))
        << driver.errors[0].toStdString();
    EXPECT_FALSE(session().isConnected());
    // The version is in the caption again, although closeConnection alone leaves it out, so a
    // failed attempt writes the caption anew.
    EXPECT_EQ(m_window->windowTitle(), QStringLiteral("MySQL Calvenor  3.4 "));
    EXPECT_TRUE(m_window->isVisible());
}

TEST_F(MainWindowTest, ConnectionDialogStaysOpenAfterAFailedConnect)
{
    m_window->closeConnection();
    DialogDriver driver;
    int attempts = 0;
    // Runs while toggleConnection is still under way, with the dialog open. Port 1 makes the
    // attempt fail.
    driver.on(QStringLiteral("Connection Manager"), [&](QDialog* dialog) {
        dialog->findChild<QComboBox*>(QStringLiteral("cobohost"))
            ->setEditText(QStringLiteral("127.0.0.1"));
        dialog->findChild<QLineEdit*>(QStringLiteral("edLogin"))->setText(QStringLiteral("nobody"));
        dialog->findChild<QLineEdit*>(QStringLiteral("edPort"))->setText(QStringLiteral("1"));
        test::clickConnect(dialog);
        ++attempts;
        EXPECT_TRUE(dialog->isVisible());
        // The failed attempt left the dialog open, so the handler has to close it itself.
        dialog->findChild<QPushButton*>(QStringLiteral("btnCancel"))->click();
    });
    m_window->toggleConnection();
    // Proves that the handler ran; without this count its own checks could be skipped unnoticed.
    EXPECT_EQ(attempts, 1);
    EXPECT_EQ(driver.errors.size(), 1);
    EXPECT_FALSE(session().isConnected());
}

TEST_F(MainWindowTest, EnsureCurrentDatabaseAsksThroughChooseDatabase)
{
    ASSERT_TRUE(connectTo(QString()));
    DialogDriver driver;
    driver.on(QStringLiteral("Choose database"), [&](QDialog* dialog) {
        // The list is read in the background.
        auto* choose = qobject_cast<widgets::ChooseDatabaseDialog*>(dialog);
        // A failed ASSERT inside this lambda leaves only the handler, not the whole test.
        ASSERT_NE(choose, nullptr);
        ASSERT_TRUE(test::waitUntil([&] { return !choose->isLoading(); }));
        auto* combo = dialog->findChild<QComboBox*>(QStringLiteral("cobodb"));
        EXPECT_TRUE(combo->isEnabled());
        EXPECT_EQ(combo->currentIndex(), 0);
        // The list must be loaded by now: findText gives -1 for a name it lacks, and that index
        // would clear the selection.
        combo->setCurrentIndex(combo->findText(m_database->name()));
        dialog->findChild<QPushButton*>(QStringLiteral("btnOk"))->click();
    });
    // The answer: unset until the window calls back.
    std::optional<bool> answer;
    // Clears the old answer, asks, and waits for the callback. The result is true only if the
    // callback came in time and reported true, so an answer left from an earlier call cannot
    // count.
    auto ensure = [&] {
        answer.reset();
        m_window->ensureCurrentDatabase([&](bool haveDatabase) { answer = haveDatabase; });
        return test::waitUntil([&] { return answer.has_value(); }) && *answer;
    };
    EXPECT_TRUE(ensure());
    EXPECT_EQ(driver.titles, QStringList{QStringLiteral("Choose database")});
    EXPECT_EQ(session().database(), m_database->name());
    EXPECT_EQ(nodeImage(databaseNode(m_database->name())), img::CurrentDatabase);

    // With a current database nobody is asked.
    EXPECT_TRUE(ensure());
    EXPECT_EQ(driver.titles.size(), 1);

    // Choosing a database above made it current, so a new connection is needed before the question
    // can come up again.
    ASSERT_TRUE(connectTo(QString()));
    driver.on(QStringLiteral("Choose database"), [](QDialog* dialog) {
        dialog->findChild<QPushButton*>(QStringLiteral("btnCancel"))->click();
    });
    EXPECT_FALSE(ensure());
    EXPECT_TRUE(session().database().isEmpty());

    // Without a connection the answer is true and no dialog opens, so true alone does not prove
    // that a database is current. The two titles are the accepted dialog and the cancelled one.
    m_window->closeConnection();
    EXPECT_TRUE(ensure());
    EXPECT_EQ(driver.titles.size(), 2);
}

TEST_F(MainWindowTest, EditorActionSwitchesTouchExactlyTheFourteen)
{
    const QList<QAction*> all = m_window->findChildren<QAction*>();
    // Enabling first gives a known starting state: an action that was already off would otherwise
    // not show up as changed.
    m_window->enableEditorActions();
    QHash<QAction*, bool> before;
    for (QAction* a : all)
        before.insert(a, a->isEnabled());
    m_window->disableEditorActions();
    QStringList changed;
    for (QAction* a : all) {
        if (a->isEnabled() != before.value(a))
            changed.append(a->objectName());
    }
    // The sort is case-sensitive, so names with a capital come first and "dxEditRedo" last; a new
    // name in the list below has to follow that order.
    changed.sort();
    EXPECT_EQ(changed,
              (QStringList{"EditCopy", "EditCut", "EditPaste", "EditSelectAll", "EditUndo",
                           "actFind", "actGotoLine", "actSave", "actSaveAs", "actSearchAgain",
                           "actSearchPrevius", "actSearchReplace", "actSendMail", "dxEditRedo"}));
    m_window->enableEditorActions();
    EXPECT_TRUE(action("EditCopy")->isEnabled());
    EXPECT_TRUE(action("actGotoLine")->isEnabled());
}

TEST_F(MainWindowTest, DisconnectAsksDocumentWindowsFirst)
{
    // The document area takes ownership of both widgets when they are added, so the test does not
    // delete them.
    auto* document = new Document;
    document->keep = true;
    auto* editor = new Document;
    // This property marks a window that stays open across connections; the checks at the end show
    // that it is neither closed nor asked.
    editor->setProperty(KeepAcrossConnections, true);
    m_window->documentArea()->addSubWindow(document)->show();
    m_window->documentArea()->addSubWindow(editor)->show();

    m_window->toggleConnection(); // the document keeps its text: nothing is disconnected
    EXPECT_TRUE(session().isConnected());
    EXPECT_EQ(document->asked, 1);
    EXPECT_EQ(m_window->documentArea()->subWindowList().size(), 2);

    db::ConnectionParams params = test::serverParams();
    EXPECT_FALSE(test::connectWindow(*m_window, params)); // nor reconnected
    EXPECT_EQ(session().database(), m_database->name());
    // One request came from the disconnect and one from the attempt to connect anew: each asks
    // again and stops at the refusal.
    EXPECT_EQ(document->asked, 2);

    document->keep = false;
    m_window->toggleConnection();
    EXPECT_FALSE(m_window->session().isConnected());
    const QList<QMdiSubWindow*> left = m_window->documentArea()->subWindowList();
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left[0]->widget(), editor);
    EXPECT_EQ(editor->asked, 0);
}

TEST_F(MainWindowTest, SetCurrentDatabaseMovesTheMarker)
{
    test::TestDatabase other(QStringLiteral("other"));
    other.exec(QStringLiteral("CREATE TABLE t1 (id INT)"));
    // The tree was filled before this database existed, so it must be read again for the node to
    // be found.
    refillTree();
    QTreeWidgetItem* node = databaseNode(other.name());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(nodeImage(node), img::Database);

    m_window->setCurrentDatabase(node);
    ASSERT_TRUE(test::waitUntil([&] { return nodeImage(node) == img::CurrentDatabase; }));
    EXPECT_EQ(session().database(), other.name());
    EXPECT_EQ(nodeImage(node), img::CurrentDatabase);
    EXPECT_EQ(nodeImage(databaseNode(m_database->name())), img::Database);
    // The option that loads table names on a change of database is not switched on until the next
    // line.
    EXPECT_TRUE(m_window->session().tableNames().isEmpty());

    writeOptionBool(opt::LoadObjectsInDatabaseChange, true);
    // The node is already current, so the test moves away and back to get a real change. The two
    // requests follow each other without a wait, and the later one must win.
    m_window->setCurrentDatabase(databaseNode(m_database->name()));
    m_window->setCurrentDatabase(node);
    ASSERT_TRUE(test::waitUntil([&] { return !m_window->session().tableNames().isEmpty(); }));
    EXPECT_EQ(nodeImage(node), img::CurrentDatabase);
    EXPECT_EQ(m_window->session().tableNames(), QStringList{QStringLiteral("t1")});
    // Names and kinds are separate lists that belong together by index: "t1" at 0 has the kind
    // "Table" at 0.
    EXPECT_EQ(m_window->session().tableKinds(), QStringList{QStringLiteral("Table")});
}

TEST_F(MainWindowTest, OutputPaneShowsStatementsNewestFirstWhileOpen)
{
    writeOptionString(opt::OutputSize, QStringLiteral("0"));
    auto* log = m_window->findChild<QsciScintilla*>(QStringLiteral("fraSQL"));
    auto* pane = m_window->findChild<QDockWidget*>(QStringLiteral("paneOut"));
    EXPECT_FALSE(pane->isVisible());
    // Sent while the pane is closed, so it must still be absent from the log after the pane opens.
    executeSQL(m_window->session(), QStringLiteral("SELECT 'before'"));
    action("actOutPut")->trigger();
    EXPECT_TRUE(pane->isVisible());
    executeSQL(m_window->session(), QStringLiteral("SELECT 'first'"));
    executeSQL(m_window->session(), QStringLiteral("SELECT 'second'"));
    const QString text = log->text();
    EXPECT_TRUE(text.startsWith(QStringLiteral("[SQL "))) << text.toStdString();
    // Newest first means that the later statement stands at the smaller offset.
    EXPECT_LT(text.indexOf(QStringLiteral("SELECT 'second'")),
              text.indexOf(QStringLiteral("SELECT 'first'")));
    EXPECT_FALSE(text.contains(QStringLiteral("before")));

    action("actOutPut")->trigger();
    EXPECT_FALSE(pane->isVisible());
    executeSQL(m_window->session(), QStringLiteral("SELECT 'closed'"));
    EXPECT_FALSE(log->text().contains(QStringLiteral("closed")));
}

// The window's place and size, its toolbar's dock and its panes' docks are those of the last
// run; the panes stay hidden until the connection or the user shows them.
TEST_F(MainWindowTest, EveryDocumentTabShowsTheStartOfItsCaption)
{
    // A usual window, then a narrow one, each time with more document windows open.
    auto* tabs = m_window->findChild<QTabBar*>(QStringLiteral("tbSkin"));
    ASSERT_NE(tabs, nullptr);
    // The windows of the first pass stay open, so the second pass puts more tabs into a narrower
    // bar.
    for (const int width : {1024, 700}) {
        m_window->resize(width, 600);
        action("actSqlEditor")->trigger();
        action("actSession")->trigger();
        const QList<QMdiSubWindow*> subs = m_window->documentArea()->subWindowList();
        ASSERT_GE(subs.size(), 2);
        m_window->documentArea()->setActiveSubWindow(subs.last());
        // The bar follows the document area with a delay: wait until it has one tab per window and
        // its current tab is that of the activated window.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            return tabs->count() == subs.size() &&
                   tabs->tabText(tabs->currentIndex()) == QStringLiteral("Session Monitor");
        }));
        // Lets pending events run before the tab rectangles are measured.
        QTest::qWait(50);
        EXPECT_TRUE(tabs->isVisible());
        // Every tab that shows at all shows whole, from its left edge: no caption is cut at
        // its start. (A bar scrolled to a tab wider than itself showed "ssion Monitor".)
        const QRect shown = tabs->rect();
        int visible = 0;
        for (int i = 0; i < tabs->count(); ++i) {
            const QRect r = tabs->tabRect(i);
            // A tab scrolled fully out of view may lie left of 0: one from -80 with a width of 60
            // is skipped, while one from -30 with a width of 100 is partly visible and fails the
            // next check.
            if (!r.intersects(shown))
                continue;
            ++visible;
            EXPECT_GE(r.left(), 0) << width << " " << tabs->tabText(i).toStdString();
        }
        // Without a minimum the loop would also pass if it had skipped every tab.
        EXPECT_GE(visible, 2) << width;
        const QRect current = tabs->tabRect(tabs->currentIndex());
        // The current tab is held to more than the others: its right edge has to be inside the bar
        // too.
        EXPECT_TRUE(shown.contains(current)) << width;
    }
}

TEST(MainWindowPlacement, IsKeptBetweenRuns)
{
    QTemporaryDir settings;
    ASSERT_TRUE(settings.isValid());
    // Sends user settings in INI format to the temporary folder. This must come before the first
    // window, since a QSettings object that already exists keeps its path.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
    const QRect placed(60, 40, 700, 500);
    {
        // The scope ends the first run: this window is closed and destroyed before the second one
        // is built and reads the settings.
        MainWindow window;
        window.show();
        window.setGeometry(placed);
        // Adding a toolbar or dock widget that the window already has moves it to the new area
        // instead of adding a second one.
        window.addToolBar(Qt::LeftToolBarArea,
                          window.findChild<QToolBar*>(QStringLiteral("ConnectionBar")));
        window.addDockWidget(Qt::RightDockWidgetArea,
                             window.findChild<QDockWidget*>(QStringLiteral("paneSideBar")));
        window.addDockWidget(Qt::TopDockWidgetArea,
                             window.findChild<QDockWidget*>(QStringLiteral("paneOut")));
        ASSERT_TRUE(window.close());
    }
    MainWindow window;
    window.show();
    EXPECT_EQ(window.geometry(), placed);
    EXPECT_EQ(window.toolBarArea(window.findChild<QToolBar*>(QStringLiteral("ConnectionBar"))),
              Qt::LeftToolBarArea);
    auto* sideBar = window.findChild<QDockWidget*>(QStringLiteral("paneSideBar"));
    auto* output = window.findChild<QDockWidget*>(QStringLiteral("paneOut"));
    EXPECT_EQ(window.dockWidgetArea(sideBar), Qt::RightDockWidgetArea);
    EXPECT_EQ(window.dockWidgetArea(output), Qt::TopDockWidgetArea);
    // A pane's dock area is restored even though the pane is hidden, so area and visibility are
    // checked separately.
    EXPECT_FALSE(sideBar->isVisible());
    EXPECT_FALSE(output->isVisible());
}

} // namespace
