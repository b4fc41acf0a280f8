// The object navigator on a server 100 ms away: every folder is read in the background (the
// window answers all along and the GUI thread sends nothing), its nodes are the server's
// objects, and closing a folder before its objects came stops its read.
#include "ConnectWindow.h"
#include "FarMainWindowFixture.h"
#include "FarSessionFixture.h"
#include "GapMeter.h"
#include "TestServer.h"
#include "WidgetTestSupport.h"

#include "db/Connection.h"
#include "db/SqlMonitor.h"
#include "session/ProjectStrings.h"
#include "session/Session.h"
#include "shell/MainWindow.h"
#include "shell/ObjectNavigator.h"
#include "widgets/ChooseDatabaseDialog.h"
#include "widgets/ListFillers.h"
#include "widgets/ObjectSelectionDialog.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMdiArea>
#include <QPushButton>
#include <QElapsedTimer>
#include <QInputDialog>
#include <QMessageBox>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include <unistd.h>

using namespace calvenor;
using calvenor::test::queryRows;
using calvenor::test::waitUntil;

namespace {

// Fixture for the navigator tests. It leaves connectsAtSetUp() alone, unlike FarConnect, and its
// tests use the session from their first lines. The pattern they share is to prepare objects
// through m_database, call watchGuiThread(), drive the tree or an action inside load(), then
// compare with serverRows() and check that m_fromGui stayed empty.
class FarNavigator : public test::FarMainWindowFixture
{
protected:
    QString databasePrefix() const override { return QStringLiteral("farnav"); }

    QTreeWidget* tree() { return m_window->trvObjects(); }
    shell::ObjectNavigator* navigator() { return m_window->objectNavigator(); }

    // Finds the first direct child whose column 0 is exactly `text`. A null parent gives nullptr,
    // so lookups can be nested and only the outermost result needs an ASSERT.
    static QTreeWidgetItem* child(QTreeWidgetItem* parent, const QString& text)
    {
        for (int i = 0; parent && i < parent->childCount(); ++i) {
            if (parent->child(i)->text(0) == text)
                return parent->child(i);
        }
        return nullptr;
    }

    // Sorts with QString's own order, as serverRows() does, so that a comparison of the two
    // depends neither on the server's collation nor on the order of the nodes. Duplicates are kept
    // and would show as a difference. `node` must not be null.
    static QStringList sortedChildTexts(const QTreeWidgetItem* node)
    {
        QStringList out;
        for (int i = 0; i < node->childCount(); ++i)
            out.append(node->child(i)->text(0));
        std::sort(out.begin(), out.end());
        return out;
    }

    // The result of load(). `loaded` stays false when the wait ran out; the two times are filled
    // in then as well, so check `loaded` before reading them as the time of a finished read.
    struct Load
    {
        bool loaded = false;
        double longestGapMs = 0;
        double loadMs = 0;
    };

    // Runs `start` while the gap meter runs; the event loop runs until `loaded` holds.
    static Load load(const std::function<void()>& start, const std::function<bool()>& loaded)
    {
        Load out;
        test::GapMeter meter;
        QElapsedTimer elapsed;
        // The meter and the clock start before start() is called, so a start() that blocks the GUI
        // thread counts as a gap too, not only what happens later in the event loop.
        meter.start();
        elapsed.start();
        start();
        out.loaded = waitUntil(loaded);
        out.loadMs = double(elapsed.nsecsElapsed()) / 1e6;
        out.longestGapMs = meter.stop();
        return out;
    }

    // Expands a folder as load() does, until its objects came.
    Load expand(QTreeWidgetItem* folder)
    {
        // Relies on the folder being marked as loading by the time setExpanded() returns;
        // otherwise the wait would end before the read began. A folder that is already expanded
        // starts no read here, and the result then says nothing about loading.
        return load([folder] { folder->setExpanded(true); },
                    [&] { return !navigator()->isLoading(folder); });
    }

    // Collects the statements sent from the GUI thread (the monitor on).
    void watchGuiThread()
    {
        db::SqlMonitor* monitor = m_window->session().connection().monitor();
        // The sending thread comes as an argument because the lambda cannot ask for it: with the
        // monitor as context object, a statement sent by a worker is queued and the lambda runs
        // later, in the monitor's thread. This also keeps the appends to m_fromGui in one thread.
        // A second call on the same monitor would record a statement twice, which does no harm to
        // tests that only check for an empty list.
        QObject::connect(monitor, &db::SqlMonitor::statementSentOnThread, monitor,
                         [this](const QString& sql, QThread* thread) {
                             if (thread == qApp->thread())
                                 m_fromGui.append(sql);
                         });
        monitor->setActive(true);
    }

    // A statement's rows, sorted, from the test's own connection.
    QStringList serverRows(const QString& sql)
    {
        // Runs on the GUI thread, but on a connection other than the session's, so it does not end
        // up in m_fromGui. Call it outside load(), where its wait for the server would count as a
        // gap.
        QStringList rows = queryRows(m_database->admin(), sql);
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    // What the GUI thread sent on the watched connection. The tests expect it to be empty at their
    // end and print it when it is not.
    QStringList m_fromGui;
};

TEST_F(FarNavigator, FoldersAnswerWhileTheyReadAndShowTheServersObjects)
{
    // The table comes first because the view and the trigger refer to it. Most names contain a
    // blank, so they work only where they are quoted.
    QStringList statements{
        QStringLiteral("CREATE TABLE `Orders` (id INT PRIMARY KEY, note VARCHAR(20), "
                       "KEY `by note` (note))"),
        QStringLiteral("CREATE VIEW `order view` AS SELECT id FROM `Orders`"),
        QStringLiteral("CREATE PROCEDURE `proc one`() SELECT 1"),
        QStringLiteral("CREATE FUNCTION `fn one`() RETURNS INT RETURN 1"),
        QStringLiteral("CREATE TRIGGER `trg one` BEFORE INSERT ON `Orders` FOR EACH ROW SET "
                       "NEW.note = 'x'"),
    };
    for (int i = 0; i < 40; ++i)
        statements.append(QStringLiteral("CREATE TABLE `tenant %1` (x INT)").arg(i));
    m_database->execAll(statements);
    // Accounts belong to the whole server, not to the test's database, so the process id keeps
    // test runs at the same time apart. The DROP before the CREATE removes an account left by an
    // earlier run that had the same id and stopped early.
    const QString user = QStringLiteral("far_nav_%1").arg(getpid());
    m_database->exec(QStringLiteral("DROP USER IF EXISTS '%1'@'localhost'").arg(user));
    m_database->exec(QStringLiteral("CREATE USER '%1'@'localhost'").arg(user));

    watchGuiThread();

    // Already a complete SQL string literal with its quotes, so the queries below append it as it
    // is.
    const QString schema = m_database->admin().quoteString(m_database->name());
    QTreeWidgetItem* database = child(tree()->topLevelItem(0), m_database->name());
    ASSERT_NE(database, nullptr);
    // Each folder is paired with a query that must name the same objects. TABLE_TYPE keeps the
    // view out of Tables, and ROUTINE_TYPE divides the one ROUTINES table between Procedures and
    // Functions.
    const struct
    {
        const char* folder;
        QString objects; // the server's objects of the folder
    } cases[] = {
        {"Tables", "SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = " +
                       schema + " AND TABLE_TYPE = 'BASE TABLE'"},
        {"Views", "SELECT TABLE_NAME FROM information_schema.VIEWS WHERE TABLE_SCHEMA = " + schema},
        {"Procedures", "SELECT ROUTINE_NAME FROM information_schema.ROUTINES WHERE "
                       "ROUTINE_SCHEMA = " +
                           schema + " AND ROUTINE_TYPE = 'PROCEDURE'"},
        {"Functions", "SELECT ROUTINE_NAME FROM information_schema.ROUTINES WHERE "
                      "ROUTINE_SCHEMA = " +
                          schema + " AND ROUTINE_TYPE = 'FUNCTION'"},
        {"Triggers", "SELECT TRIGGER_NAME FROM information_schema.TRIGGERS WHERE "
                     "TRIGGER_SCHEMA = " +
                         schema},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        QTreeWidgetItem* folder = child(database, QString::fromLatin1(c.folder));
        ASSERT_NE(folder, nullptr);
        const auto load = expand(folder);
        EXPECT_ANSWERED_WHILE_LOADING(load);
        EXPECT_EQ(sortedChildTexts(folder), serverRows(c.objects));
    }
    // The 40 `tenant` tables and `Orders`; with `order view` listed by mistake it would be 42.
    EXPECT_EQ(child(database, QStringLiteral("Tables"))->childCount(), 41);

    // Works only after the loop above has filled Tables, since the `Orders` node comes with that
    // read. If any step of the path is missing, child() passes the null on to the ASSERT.
    QTreeWidgetItem* indexes =
        child(child(child(database, QStringLiteral("Tables")), QStringLiteral("Orders")),
              QStringLiteral("Index"));
    ASSERT_NE(indexes, nullptr);
    const auto indexLoad = expand(indexes);
    EXPECT_ANSWERED_WHILE_LOADING(indexLoad);
    // The order is by character code, where capitals come first: 'P' (80) sorts before 'b' (98).
    EXPECT_EQ(sortedChildTexts(indexes), (QStringList{"PRIMARY", "by note"}));
    EXPECT_EQ(widgets::nodeImage(child(indexes, QStringLiteral("PRIMARY"))),
              widgets::img::PrimaryIndex);

    QTreeWidgetItem* users = child(tree()->topLevelItem(0), QStringLiteral("Users"));
    ASSERT_NE(users, nullptr);
    const auto usersLoad = expand(users);
    EXPECT_ANSWERED_WHILE_LOADING(usersLoad);
    // Looks only for the test's own account, because the server's other accounts are not known
    // here. The node's text is the bare user name, without the host.
    EXPECT_NE(child(users, user), nullptr);
    m_database->exec(QStringLiteral("DROP USER '%1'@'localhost'").arg(user));

    QCoreApplication::sendPostedEvents(); // statements still queued from the workers
    EXPECT_TRUE(m_fromGui.isEmpty()) << m_fromGui.join(u'\n').toStdString();
}

// Rename of a view or a routine goes to the server in the background: the window answers while
// it is on its way, the GUI thread sends nothing, and the folder shows the new name once the
// server answered. A name the server refuses is shown and the folder stays as it was.
TEST_F(FarNavigator, RenameRunsInTheBackgroundAndTheFolderFollows)
{
    m_database->execAll({QStringLiteral("CREATE VIEW `old view` AS SELECT 1 AS n"),
                         QStringLiteral("CREATE PROCEDURE `old proc`() SELECT 1"),
                         QStringLiteral("CREATE PROCEDURE `taken`() SELECT 2")});
    watchGuiThread();
    const QString schema = m_database->admin().quoteString(m_database->name());
    QTreeWidgetItem* database = child(tree()->topLevelItem(0), m_database->name());
    ASSERT_NE(database, nullptr);
    QAction* rename = m_window->findChild<QAction*>(QStringLiteral("actRename"));
    ASSERT_NE(rename, nullptr);
    // The order of the cases matters: the third renames `new proc`, which exists only once the
    // second has succeeded, to `taken`, which the set-up created.
    const struct
    {
        const char* folder;
        const char* name;
        const char* newName;
        bool taken; // the server refuses the new name
        QString objects;
    } cases[] = {
        {"Views", "old view", "new view", false,
         "SELECT TABLE_NAME FROM information_schema.VIEWS WHERE TABLE_SCHEMA = " + schema},
        {"Procedures", "old proc", "new proc", false,
         "SELECT ROUTINE_NAME FROM information_schema.ROUTINES WHERE ROUTINE_SCHEMA = " + schema},
        {"Procedures", "new proc", "taken", true,
         "SELECT ROUTINE_NAME FROM information_schema.ROUTINES WHERE ROUTINE_SCHEMA = " + schema},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.newName);
        QTreeWidgetItem* folder = child(database, QString::fromLatin1(c.folder));
        ASSERT_NE(folder, nullptr);
        // The third case finds Procedures still open from the second and uses the list as that
        // rename left it.
        if (!folder->isExpanded()) {
            ASSERT_TRUE(expand(folder).loaded);
        }
        // Used only to make the node current. After the rename the nodes are looked up by name
        // again, as a new read of the folder may have replaced them.
        QTreeWidgetItem* node = child(folder, QString::fromLatin1(c.name));
        ASSERT_NE(node, nullptr);
        tree()->setCurrentItem(node);
        ASSERT_TRUE(rename->isEnabled());
        // A new driver for each case: the wait for a refused name ends at the first error, so an
        // error left from an earlier case would end it at once.
        test::DialogDriver driver;
        // The handler has to be registered before the action is triggered. The dialog's title
        // contains the old name, for example "Rename old view", and the cast relies on that dialog
        // being a QInputDialog.
        driver.on(QStringLiteral("Rename ") + QString::fromLatin1(c.name), [&](QDialog* dialog) {
            auto* input = static_cast<QInputDialog*>(dialog);
            input->setTextValue(QString::fromLatin1(c.newName));
            input->accept();
        });
        const QStringList before = serverRows(c.objects);
        // Waiting for isLoading() alone could end too early, while the rename is still on its way
        // and the folder has not begun to read again; hence the new name must be there as well. A
        // refused name never changes the folder, so there the error message ends the wait.
        const auto renamed = load([&] { rename->trigger(); },
                                  [&] {
                                      return c.taken
                                                 ? !driver.errors.isEmpty()
                                                 : child(folder, QString::fromLatin1(c.newName)) &&
                                                       !navigator()->isLoading(folder);
                                  });
        EXPECT_ANSWERED_WHILE_LOADING(renamed);
        // For a refused name the checks after this block would be wrong: an error is expected, the
        // old name must remain, and the new name exists on the server because another procedure
        // has it.
        if (c.taken) {
            EXPECT_EQ(serverRows(c.objects), before);
            EXPECT_NE(child(folder, QString::fromLatin1(c.name)), nullptr);
            continue;
        }
        EXPECT_TRUE(driver.errors.isEmpty()) << driver.errors.join(u'\n').toStdString();
        EXPECT_TRUE(serverRows(c.objects).contains(QString::fromLatin1(c.newName)));
        EXPECT_FALSE(serverRows(c.objects).contains(QString::fromLatin1(c.name)));
        EXPECT_EQ(child(folder, QString::fromLatin1(c.name)), nullptr);
    }
    QCoreApplication::sendPostedEvents(); // statements still queued from the workers
    EXPECT_TRUE(m_fromGui.isEmpty()) << m_fromGui.join(u'\n').toStdString();
}

// Closing a folder before its objects came stops the read: nothing arrives later, and the
// folder reads anew when it is opened again. A refresh during a read replaces it.
TEST_F(FarNavigator, ClosingOrRefreshingAFolderDuringItsReadStopsThatRead)
{
    m_database->execAll({QStringLiteral("CREATE TABLE a (x INT)")});
    QTreeWidgetItem* tables =
        child(child(tree()->topLevelItem(0), m_database->name()), QStringLiteral("Tables"));
    ASSERT_NE(tables, nullptr);

    tables->setExpanded(true);
    // No event loop runs between expanding, closing and these checks, so both the start and the
    // stop of a read must show in isLoading() at once.
    EXPECT_TRUE(navigator()->isLoading(tables));
    EXPECT_EQ(sortedChildTexts(tables), QStringList{widgets::PlaceholderText});
    tables->setExpanded(false);
    EXPECT_FALSE(navigator()->isLoading(tables));
    // qWait() keeps the event loop running, so a late result would be delivered and would replace
    // the placeholder; a plain sleep would hide it.
    QTest::qWait(5 * RoundTripMs); // what the stopped read would have brought
    EXPECT_EQ(sortedChildTexts(tables), QStringList{widgets::PlaceholderText});

    // Opened again, then refreshed while it reads: the later read's objects are shown.
    tables->setExpanded(true);
    // Created after the first read was started, so that read may or may not see `b`. Only the read
    // started by the refresh is sure to find both tables.
    m_database->exec(QStringLiteral("CREATE TABLE b (x INT)"));
    tree()->setCurrentItem(tables);
    m_window->findChild<QAction*>(QStringLiteral("actRefresh"))->trigger();
    ASSERT_TRUE(waitUntil([&] { return !navigator()->isLoading(tables); }));
    EXPECT_EQ(sortedChildTexts(tables), (QStringList{"a", "b"}));
}

// "Get objects" reads the current database's table names for completion in the background (the
// action is off meanwhile); "Choose database" lists the server's databases the same way.
TEST_F(FarNavigator, GetObjectsAndChooseDatabaseReadInTheBackground)
{
    m_database->execAll({QStringLiteral("CREATE TABLE `or ders` (x INT)"),
                         QStringLiteral("CREATE TABLE items (x INT)"),
                         QStringLiteral("CREATE VIEW v AS SELECT 1 AS n")});
    watchGuiThread();
    QAction* getObjects = m_window->findChild<QAction*>(QStringLiteral("actGetObjects"));
    ASSERT_TRUE(getObjects->isEnabled());
    const auto names = load(
        [&] {
            getObjects->trigger();
            EXPECT_FALSE(getObjects->isEnabled()); // until the names came
        },
        [&] { return !m_window->session().isLoadingTableNames(); });
    EXPECT_ANSWERED_WHILE_LOADING(names);
    EXPECT_TRUE(getObjects->isEnabled());
    // Sorted on a copy, in the same order as serverRows(). SHOW TABLES names views too, so the
    // expected list is `items`, `or ders`, `v`.
    QStringList got = m_window->session().tableNames();
    got.sort();
    EXPECT_EQ(got, serverRows(QStringLiteral("SHOW TABLES")));

    // Without a current database a new SQL editor asks for one.
    db::ConnectionParams params = test::serverParams();
    // The new session goes through the delaying proxy as well, so the timings below are again
    // those of a far server.
    params.server = QStringLiteral("127.0.0.1");
    params.port = m_proxy->port();
    ASSERT_TRUE(test::connectWindow(*m_window, params));
    // Lets the navigator's first read after the connect finish, so that it does not mix with the
    // work measured below.
    ASSERT_TRUE(waitUntil([&] { return !navigator()->isLoading(tree()->topLevelItem(0)); }));
    // Called again for the connection the session has after the reconnect.
    watchGuiThread();
    test::DialogDriver driver;
    QStringList listed;
    // An ASSERT in here leaves only the handler, not the test. `listed` is filled after the
    // chooser has finished loading, so a list that is not empty tells load() that the databases
    // came.
    driver.on(QStringLiteral("Choose database"), [&](QDialog* dialog) {
        auto* chooser = qobject_cast<widgets::ChooseDatabaseDialog*>(dialog);
        ASSERT_NE(chooser, nullptr);
        auto* combo = dialog->findChild<QComboBox*>(QStringLiteral("cobodb"));
        ASSERT_TRUE(waitUntil([&] { return !chooser->isLoading(); }));
        for (int i = 0; i < combo->count(); ++i)
            listed.append(combo->itemText(i));
        // findText() gives -1 for a name that is not in the list, which would leave the box
        // without a selection; the check of currentDatabase() further down would then fail.
        combo->setCurrentIndex(combo->findText(m_database->name()));
        dialog->findChild<QPushButton*>(QStringLiteral("btnOk"))->click();
    });
    const int documents = int(m_window->documentArea()->subWindowList().size());
    // From the action to the dialog's list read and answered.
    const auto choose =
        load([&] { m_window->findChild<QAction*>(QStringLiteral("actSqlEditor"))->trigger(); },
             [&] { return !listed.isEmpty(); });
    // The measured part ends with the filled list; the editor's window may open later, so it is
    // waited for separately.
    ASSERT_TRUE(waitUntil(
        [&] { return m_window->documentArea()->subWindowList().size() == documents + 1; }));
    // Exactly one title: the driver met the chooser once and no other dialog.
    EXPECT_EQ(driver.titles, QStringList{QStringLiteral("Choose database")});
    EXPECT_ANSWERED_WHILE_LOADING(choose);
    EXPECT_TRUE(listed.contains(m_database->name())) << listed.join(u',').toStdString();
    EXPECT_TRUE(listed.contains(QStringLiteral("information_schema")));
    EXPECT_EQ(m_window->session().currentDatabase(), m_database->name());
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(m_fromGui.isEmpty()) << m_fromGui.join(u'\n').toStdString();
}

// Drop table(s) and Drop user through the object selection: the list, the accounts the question
// names and the drops are read and run on the session's readers; the window answers all along
// and the GUI thread sends nothing.
TEST_F(FarNavigator, ObjectSelectionReadsAndDropsInTheBackground)
{
    m_database->execAll({QStringLiteral("CREATE TABLE d1 (x INT)"),
                         QStringLiteral("CREATE TABLE d2 (x INT)"),
                         QStringLiteral("CREATE TABLE kept (x INT)")});
    const QString user = QStringLiteral("far_sel_%1").arg(getpid());
    m_database->exec(QStringLiteral("DROP USER IF EXISTS '%1'@'localhost'").arg(user));
    m_database->exec(QStringLiteral("CREATE USER '%1'@'localhost'").arg(user));
    watchGuiThread();
    // With no current node, nothing in the tree can stand for the object to drop; the names come
    // only from the ticks in the dialog.
    tree()->setCurrentItem(nullptr);

    // `kept` is never ticked and must survive, which shows that only ticked rows are dropped. The
    // blank at the end of each dialog title is part of the title. The query for accounts is
    // limited to the test's own user, so the expected result is empty whatever other accounts the
    // server has.
    const struct
    {
        const char* action;
        const char* dialog;
        QStringList tick;
        QString remaining; // what the server has left afterwards
        QStringList expected;
    } cases[] = {
        {"actDropTable", "Delete Tables ", {"d1", "d2"}, "SHOW TABLES", {"kept"}},
        {"actDeleteUser",
         "Delete Database Users ",
         {user},
         "SELECT User FROM mysql.user WHERE User = '" + user + "'",
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        test::DialogDriver driver;
        bool listed = false;
        driver.on(QString::fromLatin1(c.dialog), [&](QDialog* dialog) {
            auto* selection = qobject_cast<widgets::ObjectSelectionDialog*>(dialog);
            ASSERT_NE(selection, nullptr);
            auto* ok = dialog->findChild<QPushButton*>(QStringLiteral("btnOk"));
            // The list may already be there when the handler runs, so the loading state is checked
            // only if it is still to be seen: OK disabled and a single "Loading..." text in the
            // first row.
            if (selection->isLoading()) {
                EXPECT_FALSE(ok->isEnabled());
                QTreeWidgetItem* first = selection->list()->topLevelItem(0);
                EXPECT_EQ(first ? first->text(0) : QString(), QStringLiteral("Loading..."));
            }
            ASSERT_TRUE(waitUntil([selection] { return !selection->isLoading(); }));
            listed = true;
            QTreeWidget* list = selection->list();
            // Sets the state of every row, ticked or not, so the result does not depend on how the
            // dialog fills the boxes. This matters most for the users, where the list can hold
            // accounts that are not the test's.
            for (int i = 0; i < list->topLevelItemCount(); ++i) {
                QTreeWidgetItem* item = list->topLevelItem(i);
                item->setCheckState(0,
                                    c.tick.contains(item->text(0)) ? Qt::Checked : Qt::Unchecked);
            }
            ok->click();
        });
        // The question before the drop; without a Yes nothing would be deleted.
        driver.on(QStringLiteral("Confirm"), [](QDialog* dialog) {
            qobject_cast<QMessageBox*>(dialog)->button(QMessageBox::Yes)->click();
        });
        // `listed` becomes true before OK is clicked, so it tells only that the list came. The
        // query of the remaining objects below does not wait, and so needs the drops to be
        // finished when load() returns.
        const auto run =
            load([&] { m_window->action(c.action)->trigger(); }, [&] { return listed; });
        EXPECT_ANSWERED_WHILE_LOADING(run);
        EXPECT_EQ(serverRows(c.remaining), c.expected);
        EXPECT_TRUE(driver.errors.isEmpty()) << driver.errors.join(u'\n').toStdString();
    }
    // Has nothing to do when the second case dropped the account, and removes it when that case
    // failed.
    m_database->exec(QStringLiteral("DROP USER IF EXISTS '%1'@'localhost'").arg(user));
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(m_fromGui.isEmpty()) << m_fromGui.join(u'\n').toStdString();
}

} // namespace
