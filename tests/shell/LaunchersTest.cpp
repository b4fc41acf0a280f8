/*
 * Triggers the main window's actions against a live database server and checks their effects: the
 * statements in the server's log, the rows and tables left behind, the navigator tree and the
 * windows that open. A test first registers an answer with a DialogDriver under a dialog's title,
 * then triggers the action; the order matters because a modal dialog keeps trigger() from
 * returning until the answer has closed it. The shared fixture supplies the tree lookups and the
 * helpers that read, tick and confirm a selection dialog. Results are mostly read back over the
 * test database's admin connection, so they do not depend on what the window believes. Two
 * table-driven suites at the end run one generic test body per action, the first for actions that
 * open a window, the second for those with some other effect.
 */
#include "MainWindowFixture.h"
#include "SentByThread.h"

#include "admin/ui/TableDataDialog.h"
#include "admin/ui/TableSqlGeneratorDialog.h"
#include "db/SqlText.h"
#include "shell/ObjectNavigator.h"
#include "shell/QueryBuilderDialog.h"
#include "sqledit/ui/SqlEditorWindow.h"
#include "sqledit/ui/SqlTextFrame.h"
#include "widgets/ObjectSelectionDialog.h"
#include "session/OptionsStore.h"
#include "shell/ProjectPanel.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDockWidget>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolBox>
#include <QTreeWidget>
#include <QUrl>
#include <Qsci/qsciscintilla.h>

#include <functional>

using namespace calvenor;
using namespace calvenor::shell;
using calvenor::test::DialogDriver;

namespace {

class LaunchersTest : public test::MainWindowFixture
{
protected:
    // Gives null for a name the window's action table does not hold; DoesItsWork relies on that to
    // try a menu item instead.
    QAction* action(const char* name) { return m_window->action(name); }
    QTreeWidget* tree() { return m_window->trvObjects(); }
    // Looked up afresh on each call, because rebuilding the navigator replaces its items. Database
    // nodes and the "Users" folder hang directly below this root.
    QTreeWidgetItem* root() { return tree()->topLevelItem(0); }
    static QTreeWidgetItem* child(QTreeWidgetItem* parent, const QString& text)
    {
        // A null parent ends the loop at once, so lookups can be chained: child(child(root(),
        // database), "Tables") gives null when the database node is missing. Only direct children
        // are compared, by their exact text in column 0.
        for (int i = 0; parent && i < parent->childCount(); ++i) {
            if (parent->child(i)->text(0) == text)
                return parent->child(i);
        }
        return nullptr;
    }
    // The "Tables" folder of a database node, read from the server.
    QTreeWidgetItem* tablesOf(const QString& database)
    {
        QTreeWidgetItem* tables = child(child(root(), database), QStringLiteral("Tables"));
        // Walks upwards from the folder through its database node to the root and expands each of
        // them. If the folder was not found the loop does not run and null is returned, which the
        // callers' lookup of a table then passes on to their ASSERT_NE.
        for (QTreeWidgetItem* node = tables; node; node = node->parent())
            expandNode(node);
        return tables;
    }
    // Every statement the main connection and its reader sent, as the server logs them (without
    // trailing blanks).
    QStringList sent()
    {
        // The main connection's statements come first and the reader's after them, so positions in
        // the list say nothing about the order in time between the two. Callers ask only whether a
        // statement is present or how often.
        QStringList all = test::loggedStatements(session().threadId());
        if (db::Connection* reader = session().readerConnection())
            all += test::loggedStatements(reader->threadId());
        return all;
    }
    static QString logged(const QString& statement)
    {
        // Brings an expected statement into the form the log has: "FLUSH HOSTS " becomes "FLUSH
        // HOSTS". Blanks inside the text stay, so they must match exactly.
        QString text = statement;
        while (text.endsWith(QLatin1Char(' ')))
            text.chop(1);
        return text;
    }
    QStringList tables(const QString& database)
    {
        // Asks over the admin connection, not the window's session. The name is quoted because
        // test databases may carry blanks or back-quotes.
        return test::queryRows(m_database->admin(),
                               QStringLiteral("SHOW TABLES FROM ") + db::quoteIdentifier(database));
    }
    // The selection dialog's list, once its names came from the server.
    static QTreeWidget* listOf(QDialog* dialog)
    {
        // For dialogs that are an ObjectSelectionDialog; others, such as "New Database", must not
        // be passed here or to captions(), ticked() and tick(). The wait is needed because the
        // list is filled in the background and would otherwise be read while empty.
        auto* selection = qobject_cast<widgets::ObjectSelectionDialog*>(dialog);
        EXPECT_TRUE(test::waitUntil([selection] { return !selection->isLoading(); }));
        return selection->list();
    }
    // Clicks OK and waits for what it started (the dialog closes, or stays open when declined).
    static void ok(widgets::ObjectSelectionDialog* dialog)
    {
        // The cast picks the QDialog overload, which does the click; without it this function
        // would call itself without end. The overload is chosen by static type, so a handler
        // holding a plain QDialog pointer gets the version that does not wait, and must cast to
        // get this one.
        ok(static_cast<QDialog*>(dialog));
        EXPECT_TRUE(test::waitUntil([dialog] { return !dialog->isRunning(); }));
    }
    static QStringList captions(QDialog* dialog)
    {
        // Keeps the order in which the dialog shows the names, so callers check the sorting along
        // with the content.
        auto* list = listOf(dialog);
        QStringList texts;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            texts.append(list->topLevelItem(i)->text(0));
        return texts;
    }
    static QStringList ticked(QDialog* dialog)
    {
        // Reads check states, not the selection highlight; a dialog opened for a selected tree
        // item shows that item here as pre-ticked.
        auto* list = listOf(dialog);
        QStringList texts;
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            if (list->topLevelItem(i)->checkState(0) == Qt::Checked)
                texts.append(list->topLevelItem(i)->text(0));
        }
        return texts;
    }
    static void tick(QDialog* dialog, const QStringList& wanted)
    {
        auto* list = listOf(dialog);
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = list->topLevelItem(i);
            // Sets the state of each item, so the ticked set afterwards is exactly the wanted
            // names that the list holds. Pre-ticked items left out are unticked, and an empty list
            // unticks everything.
            item->setCheckState(0, wanted.contains(item->text(0)) ? Qt::Checked : Qt::Unchecked);
        }
    }
    static void ok(QDialog* dialog)
    {
        // Finds the button by its object name, so it also serves dialogs without a selection list.
        // It does not wait for work that the click starts in the background.
        dialog->findChild<QPushButton*>(QStringLiteral("btnOk"))->click();
    }
};

TEST_F(LaunchersTest, FlushStatementsReachTheServerExactly)
{
    DialogDriver driver;
    // Registered before the loop below, as the question comes up inside trigger() for the read
    // lock and has to be answered there.
    driver.on(QStringLiteral("Tables With Read Locks"), [](QDialog* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        ASSERT_NE(box, nullptr);
        box->button(QMessageBox::Yes)->click();
    });
    for (const char* name :
         {"actFlushHost", "actFlushLogs", "actFlushPrivs", "actFlushTables", "actFlushStatus"})
        action(name)->trigger();
    // Unlocking is on offer only while a lock is held, so the action must be hidden here, shown
    // after the lock and hidden again after the unlock.
    EXPECT_FALSE(action("actUnlockTables")->isVisible());
    action("actFlushTablesRedo")->trigger();
    // Polled, since the lock may be reported only after trigger() has returned; checking the
    // action and the title earlier could see the old state.
    ASSERT_TRUE(test::waitUntil([&] { return m_window->readLockHeld(); }));
    EXPECT_TRUE(action("actUnlockTables")->isVisible());
    EXPECT_TRUE(action("actUnlockTables")->isEnabled());
    EXPECT_TRUE(m_window->windowTitle().endsWith(QStringLiteral(" [tables read-locked]")));
    action("actUnlockTables")->trigger();
    ASSERT_TRUE(test::waitUntil([&] { return !m_window->readLockHeld(); }));
    EXPECT_FALSE(action("actUnlockTables")->isVisible());
    EXPECT_FALSE(m_window->windowTitle().contains(QStringLiteral("locked")));
    EXPECT_TRUE(driver.errors.isEmpty()) << driver.errors.join('\n').toStdString();

    const QStringList log = sent();
    // Whole strings are compared, so "FLUSH TABLES" is not satisfied by the logged "FLUSH TABLES
    // WITH READ LOCK"; both must have been sent.
    for (const char* statement :
         {"FLUSH HOSTS ", "FLUSH LOGS ", "FLUSH PRIVILEGES ", "FLUSH TABLES ", "FLUSH STATUS ",
          "FLUSH TABLES WITH READ LOCK ", "UNLOCK TABLES"})
        EXPECT_TRUE(log.contains(logged(QString::fromLatin1(statement)))) << statement;

    // Declining the question takes no lock.
    driver.on(QStringLiteral("Tables With Read Locks"), [](QDialog* dialog) {
        qobject_cast<QMessageBox*>(dialog)->button(QMessageBox::No)->click();
    });
    action("actFlushTablesRedo")->trigger();
    EXPECT_FALSE(m_window->readLockHeld());
    // The one entry is from the accepted question above. A second would mean the statement went
    // out in spite of the No.
    EXPECT_EQ(sent().count(QStringLiteral("FLUSH TABLES WITH READ LOCK")), 1);
}

TEST_F(LaunchersTest, SelectionStatementsQuoteEveryNameAndKeepItsDatabase)
{
    // A second database beside the fixture's own, to show that a name from one is never applied to
    // the other.
    test::TestDatabase other(QStringLiteral("oth"));
    const QString db = m_database->name();
    // A hostile name: a "." and a back-quote inside; "a.b" must never be read as `a`.`b`.
    const QString hostile = QStringLiteral("we`ird.") + other.name();
    m_database->execAll({QStringLiteral("CREATE TABLE plain (id INT)"),
                         QStringLiteral("INSERT INTO plain VALUES (1), (2)"),
                         QStringLiteral("CREATE TABLE ") + db::quoteIdentifier(hostile) +
                             QStringLiteral(" (id INT)")});
    // The table "keep" is never ticked; it shows that the list offers the whole database while
    // only the selected table is pre-ticked.
    other.execAll({QStringLiteral("CREATE TABLE t2 (id INT)"),
                   QStringLiteral("INSERT INTO t2 VALUES (1)"),
                   QStringLiteral("CREATE TABLE keep (id INT)")});
    // The tables were created over another connection, so the navigator has to read the server
    // again before they can be found in it.
    refillTree();

    // Nothing selected: the current database's tables, listed " from " it.
    tree()->setCurrentItem(nullptr);
    DialogDriver driver;
    driver.on(QStringLiteral("Delete Tables "), [&](QDialog* dialog) {
        // Names from the current database are listed bare, while those from another database carry
        // its name in front, as the second dialog shows.
        EXPECT_EQ(captions(dialog), (QStringList{QStringLiteral("plain"), hostile}));
        EXPECT_TRUE(ticked(dialog).isEmpty());
        tick(dialog, {hostile});
        ok(dialog);
    });
    action("actDropTable")->trigger();
    // Can be read at once, because trigger() returns after the modal dialog has closed.
    EXPECT_EQ(tables(db), QStringList{QStringLiteral("plain")});
    EXPECT_TRUE(tables(other.name()).contains(QStringLiteral("t2")));

    // A table of another database: listed with that database in front, pre-ticked.
    QTreeWidgetItem* t2 = child(tablesOf(other.name()), QStringLiteral("t2"));
    ASSERT_NE(t2, nullptr);
    tree()->setCurrentItem(t2);
    driver.on(QStringLiteral("Delete Table Data "), [&](QDialog* dialog) {
        EXPECT_EQ(captions(dialog), (QStringList{other.name() + QStringLiteral(".keep"),
                                                 other.name() + QStringLiteral(".t2")}));
        EXPECT_EQ(ticked(dialog), QStringList{other.name() + QStringLiteral(".t2")});
        ok(dialog);
    });
    action("actDeleteData")->trigger();
    EXPECT_TRUE(test::queryRows(other.admin(), QStringLiteral("SELECT * FROM t2")).isEmpty());

    // The list is read and the statements run on the session's readers.
    const QStringList log =
        test::loggedStatementsHolding(db) + test::loggedStatementsHolding(other.name());
    // The text must match to the letter, including the two blanks before "from". The back-quote
    // inside the table name is doubled and the dot stays inside one quoted identifier, whereas the
    // DELETE has two identifiers with the dot between them.
    for (const QString& statement :
         {QStringLiteral("show table status  from ") + db::quoteIdentifier(db),
          QStringLiteral("DROP TABLE `we``ird.") + other.name() + QStringLiteral("` CASCADE "),
          QStringLiteral("show table status  from ") + db::quoteIdentifier(other.name()),
          QStringLiteral("DELETE FROM ") + db::quoteIdentifier(other.name()) +
              QStringLiteral(".`t2`")})
        EXPECT_TRUE(log.contains(logged(statement))) << statement.toStdString();
    EXPECT_TRUE(driver.errors.isEmpty()) << driver.errors.join('\n').toStdString();
}

TEST_F(LaunchersTest, AFailingItemDoesNotStopTheOthersAndIsListed)
{
    // The view a2 is built on an aggregate, so the server refuses a DELETE on it, while a1 before
    // it and a3 after it can be emptied.
    m_database->execAll(
        {QStringLiteral("CREATE TABLE a1 (id INT)"), QStringLiteral("INSERT INTO a1 VALUES (1)"),
         QStringLiteral("CREATE VIEW a2 AS SELECT COUNT(*) AS n FROM a1"),
         QStringLiteral("CREATE TABLE a3 (id INT)"), QStringLiteral("INSERT INTO a3 VALUES (3)")});
    QTreeWidgetItem* a1 = child(tablesOf(m_database->name()), QStringLiteral("a1"));
    ASSERT_NE(a1, nullptr);
    tree()->setCurrentItem(a1);
    DialogDriver driver;
    driver.on(QStringLiteral("Delete Table Data "), [&](QDialog* dialog) {
        EXPECT_EQ(ticked(dialog), QStringList{QStringLiteral("a1")});
        auto* all = dialog->findChild<QCheckBox*>(QStringLiteral("chkCheckAll"));
        // Ticking the box reaches the whole list of three, not just the items that were unticked
        // by hand.
        all->setChecked(true);
        EXPECT_EQ(ticked(dialog).size(), 3);
        all->setChecked(false); // unticks the pre-ticked one as well
        EXPECT_TRUE(ticked(dialog).isEmpty());
        all->setChecked(true);
        ok(dialog);
    });
    action("actDeleteData")->trigger();
    EXPECT_TRUE(test::queryRows(m_database->admin(), QStringLiteral("SELECT * FROM a1")).isEmpty());
    // a3 comes after the failing a2 in the list, so its being empty shows that the run went on
    // past the error.
    EXPECT_TRUE(test::queryRows(m_database->admin(), QStringLiteral("SELECT * FROM a3")).isEmpty());
    // One message for the whole run, with a line per object that failed, instead of one box per
    // failure.
    ASSERT_EQ(driver.errors.size(), 1);
    EXPECT_TRUE(
        driver.errors[0].startsWith(QStringLiteral("These objects could not be changed:\na2: ")))
        << driver.errors[0].toStdString();

    // No item ticked: nothing runs.
    m_database->execAll(
        {QStringLiteral("INSERT INTO a1 VALUES (1)"), QStringLiteral("INSERT INTO a3 VALUES (3)")});
    driver.on(QStringLiteral("Delete Table Data "), [&](QDialog* dialog) {
        // a1 is still the current tree item and so would be pre-ticked; the empty list removes
        // that tick before OK.
        tick(dialog, {});
        ok(dialog);
    });
    action("actDeleteData")->trigger();
    // The first pair is spelled out because the element type is deduced from it; the braces after
    // it could not be deduced alone.
    for (const auto& [table, row] : {std::pair{"a1", "1"}, {"a3", "3"}})
        EXPECT_EQ(test::queryRows(m_database->admin(),
                                  QStringLiteral("SELECT * FROM ") + QLatin1String(table)),
                  QStringList{QString::fromLatin1(row)})
            << table;
}

// The drops go beside the user's session: a transaction the user holds open in an SQL editor
// is neither committed by a DROP TABLE nor waited for.
TEST_F(LaunchersTest, DropsLeaveTheUsersOpenTransactionOpen)
{
    // The engine is named since the test needs a transactional table: in a non-transactional one
    // the inserted row would survive the ROLLBACK whatever the drop did.
    m_database->execAll({QStringLiteral("CREATE TABLE kept (id INT) ENGINE=InnoDB"),
                         QStringLiteral("CREATE TABLE gone (id INT)")});
    QTreeWidgetItem* gone = child(tablesOf(m_database->name()), QStringLiteral("gone"));
    ASSERT_NE(gone, nullptr);
    m_window->action("actSqlEditor")->trigger();
    QMdiSubWindow* sub = m_window->documentArea()->activeSubWindow();
    auto* editor = sub ? qobject_cast<sqledit::SqlEditorWindow*>(sub->widget()) : nullptr;
    ASSERT_NE(editor, nullptr);
    // Replaces the editor's text, runs it and waits for the end, so that successive calls execute
    // in order on the editor's own session and share one transaction.
    auto run = [editor](const QString& sql) {
        editor->fraSQL()->sySQLEdit()->setText(sql);
        editor->findChild<QAction*>(QStringLiteral("actRun"))->trigger();
        EXPECT_TRUE(test::waitUntil([editor] { return !editor->isRunning(); }));
    };
    run(QStringLiteral("START TRANSACTION"));
    // Left uncommitted on purpose; the transaction stays open while the drop below runs.
    run(QStringLiteral("INSERT INTO kept VALUES (1)"));

    tree()->setCurrentItem(gone);
    DialogDriver driver;
    driver.on(QStringLiteral("Delete Tables "), [&](QDialog* dialog) {
        EXPECT_EQ(ticked(dialog), QStringList{QStringLiteral("gone")});
        // Cast to reach the overload that waits until the dialog has finished running the drop.
        ok(qobject_cast<widgets::ObjectSelectionDialog*>(dialog));
    });
    action("actDropTable")->trigger();
    EXPECT_EQ(tables(m_database->name()), QStringList{QStringLiteral("kept")});
    // DROP TABLE commits implicitly in the session that sends it. Had it gone through the editor's
    // session, the row would already be committed, this ROLLBACK would undo nothing and kept would
    // still hold the value 1.
    run(QStringLiteral("ROLLBACK"));
    EXPECT_TRUE(
        test::queryRows(m_database->admin(), QStringLiteral("SELECT * FROM kept")).isEmpty());
    EXPECT_TRUE(driver.errors.isEmpty()) << driver.errors.join('\n').toStdString();
}

TEST_F(LaunchersTest, DropDatabaseAndDropUserUseTheEscapedNames)
{
    // Holds a blank, a back-quote and a hyphen, which all need identifier quoting. The process id
    // keeps simultaneous runs from using the same name.
    const QString name =
        QStringLiteral("w3 drop`q-") + QString::number(QCoreApplication::applicationPid());
    m_database->exec(QStringLiteral("CREATE DATABASE ") + db::quoteIdentifier(name));
    // The single quote in the name has to be escaped as a string literal, unlike the database
    // name, which is quoted as an identifier.
    const QString user =
        QStringLiteral("w3u'") + QString::number(QCoreApplication::applicationPid());
    // Two accounts share one user name, so dropping the single entry in the list must remove both.
    for (const char* host : {"'localhost'", "'%'"})
        m_database->exec(QStringLiteral("CREATE USER ") + m_database->admin().quoteString(user) +
                         QLatin1Char('@') + QLatin1String(host));
    // Databases created behind the window's back appear in the navigator only after a refill.
    refillTree();
    ASSERT_NE(child(root(), name), nullptr);

    DialogDriver driver;
    driver.on(QStringLiteral("Delete Databases "), [&](QDialog* dialog) {
        EXPECT_TRUE(captions(dialog).contains(name));
        // Nothing is pre-ticked, as no database node was selected in the tree.
        EXPECT_TRUE(ticked(dialog).isEmpty());
        tick(dialog, {name});
        ok(dialog);
    });
    action("actDropDatabase")->trigger();
    // The back-quote is doubled in the statement: with process id 42 the logged name would be `w3
    // drop``q-42`.
    EXPECT_TRUE(test::loggedStatementsHolding(db::quoteIdentifier(name))
                    .contains(QStringLiteral("drop database `w3 drop``q-") +
                              QString::number(QCoreApplication::applicationPid()) +
                              QLatin1Char('`')));
    EXPECT_EQ(child(root(), name), nullptr); // the navigator was rebuilt

    driver.on(QStringLiteral("Delete Database Users "), [&](QDialog* dialog) {
        EXPECT_TRUE(captions(dialog).contains(user));
        tick(dialog, {user});
        ok(qobject_cast<widgets::ObjectSelectionDialog*>(dialog));
        // A declined confirmation leaves this modal dialog open; without the reject, the trigger()
        // that opened it would never return.
        if (dialog->isVisible()) // declined: the list stays open
            dialog->reject();
    });
    // The accounts that go with the name are named once; No drops none of them.
    QStringList questions;
    // Captured by reference, so the one handler answers No in the first round and Yes once the
    // flag is set for the second.
    bool yes = false;
    driver.on(QStringLiteral("Confirm"), [&](QDialog* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        questions.append(box->text());
        box->button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
    });
    action("actDeleteUser")->trigger();
    ASSERT_EQ(questions.size(), 1);
    // Both accounts appear in a single question, the host "%" ahead of "localhost".
    EXPECT_EQ(questions[0], QStringLiteral("These accounts will be dropped:\n") + user +
                                QStringLiteral("@%\n") + user + QStringLiteral("@localhost"));
    // The No must have spared both accounts, hence a count of 2 and not merely a remaining row.
    EXPECT_EQ(test::queryRows(m_database->admin(),
                              QStringLiteral("SELECT COUNT(*) FROM mysql.user WHERE user = ") +
                                  m_database->admin().quoteString(user)),
              QStringList{QStringLiteral("2")});
    yes = true;
    action("actDeleteUser")->trigger();
    // One question from each of the two rounds, so two accounts under one name still ask just once
    // per round.
    EXPECT_EQ(questions.size(), 2);
    EXPECT_TRUE(test::queryRows(m_database->admin(),
                                QStringLiteral("SELECT user FROM mysql.user WHERE user = ") +
                                    m_database->admin().quoteString(user))
                    .isEmpty());
    EXPECT_TRUE(driver.errors.isEmpty()) << driver.errors.join('\n').toStdString();
}

// The users to drop are accounts: neither roles nor the server's own reserved account are
// offered, and a role of a dropped user's name stays.
TEST_F(LaunchersTest, DropUsersOffersNeitherRolesNorReservedAccounts)
{
    const QString role =
        QStringLiteral("w3role") + QString::number(QCoreApplication::applicationPid());
    auto& admin = m_database->admin();
    admin.execute(QStringLiteral("CREATE ROLE ") + admin.quoteString(role));
    // The destructor removes the role on any way out of the test, also after a failed check, and
    // IF EXISTS keeps it quiet when the role is already gone. Roles belong to the server, not to
    // the test database, so they need this separate clean-up.
    struct Drop
    {
        db::Connection& c;
        QString role;
        ~Drop() { c.execute(QStringLiteral("DROP ROLE IF EXISTS ") + c.quoteString(role)); }
    } drop{admin, role};
    QStringList offered;
    DialogDriver driver;
    driver.on(QStringLiteral("Delete Database Users "), [&](QDialog* dialog) {
        // The names are copied out while the dialog lives and judged after it has closed; the
        // reject makes sure that no account is dropped.
        offered = captions(dialog);
        dialog->reject();
    });
    action("actDeleteUser")->trigger();
    // An ordinary account must be present: with an empty list the two negative checks below would
    // pass without showing anything.
    EXPECT_TRUE(offered.contains(QStringLiteral("calvenor"))) << offered.join(u' ').toStdString();
    EXPECT_FALSE(offered.contains(role));
    EXPECT_FALSE(offered.contains(QStringLiteral("mariadb.sys")));
    EXPECT_TRUE(driver.errors.isEmpty()) << driver.errors.join('\n').toStdString();
}

// Table data export, Table data import and Generate table SQL work in the selected database
// node's database, in the database of a selected "Index" folder, and otherwise in the current
// database: what their table lists show tells which one they got.
TEST_F(LaunchersTest, TableToolsTakeTheDatabaseOfTheSelection)
{
    test::TestDatabase other(QStringLiteral("idx`"));
    // The databases hold differently named tables, "t" here and "here" in the current one, so the
    // content of a list alone identifies its database.
    other.exec(QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY)"));
    m_database->exec(QStringLiteral("CREATE TABLE here (id INT)"));
    refillTree();
    QTreeWidgetItem* table = child(tablesOf(other.name()), QStringLiteral("t"));
    ASSERT_NE(table, nullptr);
    QTreeWidgetItem* indexFolder = child(table, QStringLiteral("Index"));
    ASSERT_NE(indexFolder, nullptr);
    QTreeWidgetItem* users = child(root(), QStringLiteral("Users"));
    ASSERT_NE(users, nullptr);

    const struct
    {
        const char* dialog;
        const char* action;
        // Object name of the combo box that lists the tables; it differs between the tools.
        const char* tableList;
    } tools[] = {{"Table data export", "actTableDataExport", "coboTables"},
                 {"Table data import", "actImport", "coboTables"},
                 {"Generate table SQL", "actGenTableSQL", "UpdateTableName"}};
    const struct
    {
        const char* label;
        QTreeWidgetItem* node;
        // What the tool's list must hold. Selecting a table does not count as selecting its
        // database, so that case expects the current database's "here", while the Index folder
        // below the same table leads to "t".
        QStringList tables;
    } selections[] = {{"nothing", nullptr, {"here"}},
                      {"the other database", child(root(), other.name()), {"t"}},
                      {"an Index folder of the other database", indexFolder, {"t"}},
                      {"a table of the other database", table, {"here"}},
                      {"the Users folder", users, {"here"}}};
    for (const auto& selection : selections) {
        // Five selections times three tools make 15 passes; the trace names the pair in any
        // failure.
        for (const auto& tool : tools) {
            SCOPED_TRACE(std::string(tool.action) + " on " + selection.label);
            tree()->setCurrentItem(selection.node);
            // A new driver for each pass, so that the titles and errors compared below come from
            // this tool alone.
            DialogDriver driver;
            QStringList listed;
            driver.on(QString::fromLatin1(tool.dialog), [&](QDialog* dialog) {
                // The table lists are read in the background.
                EXPECT_TRUE(test::waitUntil([dialog] {
                    // The two dialog classes share no loading interface here, so each is tried in
                    // turn; whichever cast succeeds decides when the list is ready.
                    if (auto* data = qobject_cast<admin::TableDataDialog*>(dialog))
                        return !data->isLoading();
                    if (auto* generator = qobject_cast<admin::TableSqlGeneratorDialog*>(dialog))
                        return !generator->isLoading();
                    return true;
                }));
                auto* list = dialog->findChild<QComboBox*>(QLatin1String(tool.tableList));
                // If no combo box has that name the loop is skipped, listed stays empty and the
                // comparison below fails instead of the handler crashing.
                for (int i = 0; list && i < list->count(); ++i)
                    listed.append(list->itemText(i));
                dialog->reject();
            });
            action(tool.action)->trigger();
            EXPECT_EQ(driver.titles, QStringList{QString::fromLatin1(tool.dialog)});
            EXPECT_EQ(listed, selection.tables);
            EXPECT_TRUE(driver.errors.isEmpty()) << driver.errors.join('\n').toStdString();
        }
    }
    tree()->setCurrentItem(table);
    EXPECT_EQ(m_window->selectedTableName(), QStringLiteral("t"));
    // The selected names exclude each other: a table node gives no database name, and a database
    // node gives no table name.
    EXPECT_EQ(m_window->selectedDatabaseName(), QString());
    tree()->setCurrentItem(child(root(), other.name()));
    EXPECT_EQ(m_window->selectedDatabaseName(), other.name());
    EXPECT_EQ(m_window->selectedTableName(), QString());
    // With a database node selected, the user name is that of the login used for the connection.
    EXPECT_EQ(m_window->selectedUserName(), test::serverParams().user);
}

// Generate table SQL writes into the SQL editor in front; with a PHP or Java editor in front it
// opens a new SQL editor and leaves that file alone.
TEST_F(LaunchersTest, GeneratedTableSqlGoesIntoAnSqlEditor)
{
    // The only table in the database, so the dialog's combo box has it as its current entry
    // without anyone choosing it.
    m_database->exec(QStringLiteral("CREATE TABLE gen (id INT PRIMARY KEY)"));
    refillTree();
    const struct
    {
        const char* front; // the action that opens the editor in front
        // True when the text must land in the editor already in front, false when a new SQL editor
        // has to be opened for it.
        bool intoFront;
    } cases[] = {{"actSqlEditor", true}, {"actShowPHPEditor", false}, {"actShowJavaEditor", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.front);
        action(c.front)->trigger();
        QMdiSubWindow* front = m_window->documentArea()->activeSubWindow();
        ASSERT_NE(front, nullptr);
        // The three kinds of editor are all built on QsciScintilla, so one lookup serves them.
        auto* frontText = front->findChild<QsciScintilla*>();
        frontText->setText(QStringLiteral("kept "));
        // Column 5 is the end of "kept ", so text inserted at the caret gives "kept update..." and
        // an insertion at the wrong place or a replaced text would show.
        frontText->setCursorPosition(0, 5);
        tree()->setCurrentItem(nullptr);
        DialogDriver driver;
        driver.on(QStringLiteral("Generate table SQL"), [](QDialog* d) {
            auto* generator = qobject_cast<admin::TableSqlGeneratorDialog*>(d);
            ASSERT_TRUE(generator &&
                        test::waitUntil([generator] { return !generator->isLoading(); }));
            EXPECT_EQ(
                generator->findChild<QComboBox*>(QStringLiteral("UpdateTableName"))->currentText(),
                QStringLiteral("gen"));
            // Generate first, then OK: the first click produces the statements and the second
            // closes the dialog, handing them to an editor.
            generator->findChild<QPushButton*>(QStringLiteral("GenerateButton"))->click();
            generator->findChild<QPushButton*>(QStringLiteral("OkButton"))->click();
        });
        // Counted after the front editor was opened, so any increase is due to the generator.
        const int windows = int(m_window->documentArea()->subWindowList().size());
        action("actGenTableSQL")->trigger();
        ASSERT_TRUE(driver.errors.isEmpty()) << driver.errors.join('\n').toStdString();
        QMdiSubWindow* now = m_window->documentArea()->activeSubWindow();
        // The cast checks that an SQL editor is in front now; after the PHP or Java case it can
        // only be a new one.
        auto* sql = qobject_cast<sqledit::SqlEditorWindow*>(now->widget());
        ASSERT_NE(sql, nullptr);
        const QString text = sql->fraSQL()->sySQLEdit()->text();
        EXPECT_TRUE(text.contains(QStringLiteral("update gen"))) << text.toStdString();
        if (c.intoFront) {
            EXPECT_EQ(now, front);
            EXPECT_TRUE(text.startsWith(QStringLiteral("kept update"))) << text.toStdString();
        } else {
            EXPECT_EQ(int(m_window->documentArea()->subWindowList().size()), windows + 1);
            // The new window alone is not enough; the file in the other editor must also be
            // untouched.
            EXPECT_EQ(frontText->text(), QStringLiteral("kept "));
        }
    }
}

TEST_F(LaunchersTest, StatusAndVariablesWindowsListTheServersValues)
{
    // The captions are matched exactly, with their leading blank and, in the second one, two
    // blanks before the hyphen.
    const QString status = QStringLiteral(" Database Status - ") + m_database->name();
    const QString variables = QStringLiteral(" Database Var  - ") + m_database->name();
    for (const auto& [name, caption] : {std::pair{"actStatus", status}, {"actVar", variables}}) {
        DialogDriver driver;
        int rows = 0;
        QString header;
        driver.on(caption, [&](QDialog* dialog) {
            auto* grid = dialog->findChild<QTableView*>();
            // The values arrive in the background and the model may not be set at first. The
            // result of the wait is not checked here; too few rows are reported by the check on
            // the count after the dialog has closed.
            test::waitUntil([grid] { return grid->model() && grid->model()->rowCount() > 10; });
            rows = grid->model()->rowCount();
            header = grid->model()->headerData(0, Qt::Horizontal).toString();
            dialog->reject();
        });
        m_window->action(name)->trigger();
        EXPECT_EQ(driver.titles, QStringList{caption}) << driver.errors.join('\n').toStdString();
        EXPECT_GT(rows, 10) << name;
        EXPECT_EQ(header, QStringLiteral("Variable_name")) << name;
    }
}

TEST_F(LaunchersTest, QueryBuilderShowsTheSelectOfTheTickedColumns)
{
    // The table's real name is or`ders, with one back-quote; it is doubled only inside SQL text,
    // as the expected statement below shows again.
    m_database->exec(QStringLiteral("CREATE TABLE `or``ders` (id INT, total INT)"));
    // Must exist before the dialog opens, so that the reading of the tables is recorded. It
    // separates what the GUI thread sent from what worker threads sent.
    test::SentByThread sent(session().monitor());
    DialogDriver driver;
    QString sql;
    driver.on(QStringLiteral("Query builder"), [&](QDialog* dialog) {
        auto* builder = qobject_cast<QueryBuilderDialog*>(dialog);
        // The tables, then a table's columns, come in the background.
        ASSERT_TRUE(test::waitUntil([&] { return !builder->isLoading(); }));
        QTreeWidgetItem* table = builder->tables()->topLevelItem(0);
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->text(0), QStringLiteral("or`ders"));
        // Expanding is what asks for the columns, so a second wait is needed before the children
        // can be counted.
        table->setExpanded(true);
        ASSERT_TRUE(test::waitUntil([&] { return !builder->isLoading(); }));
        ASSERT_EQ(table->childCount(), 2);
        // Child 1 is "total"; "id" stays unticked and must therefore be absent from the SELECT.
        table->child(1)->setCheckState(0, Qt::Checked);
        sql = builder->sqlText()->toPlainText();
        dialog->accept();
    });
    action("actQueryBuilder")->trigger();
    EXPECT_EQ(sql, QStringLiteral("SELECT `total`\nFROM `or``ders`"));
    EXPECT_TRUE(sent.fromWorkers.contains(QStringLiteral("show tables")));
    EXPECT_TRUE(sent.fromWorkers.contains(QStringLiteral("SHOW COLUMNS FROM `or``ders`")));
    // Seeing the statement among the workers is not enough: it must not have been sent from the
    // GUI thread as well, where it would hold up the window.
    EXPECT_FALSE(sent.fromGui.contains(QStringLiteral("show tables")));
}

} // namespace

namespace {

TEST_F(LaunchersTest, NewDatabaseCreatesItAndRebuildsTheNavigator)
{
    const QString name =
        QStringLiteral("w3 made`") + QString::number(QCoreApplication::applicationPid());
    DialogDriver driver;
    driver.on(QStringLiteral("New Database"), [&](QDialog* dialog) {
        dialog->findChild<QLineEdit*>(QStringLiteral("edDatabaseName"))->setText(name);
        ok(dialog);
    });
    action("actAddDatabase")->trigger();
    waitForDatabases(); // the navigator reads them anew in the background
    // The result is stored first, so that the database is dropped before anything is reported and
    // does not stay on the server after a failure.
    const bool shown = child(root(), name) != nullptr;
    m_database->exec(QStringLiteral("DROP DATABASE IF EXISTS ") + db::quoteIdentifier(name));
    EXPECT_TRUE(shown);
    EXPECT_TRUE(sent().contains(QStringLiteral("create database ") + db::quoteIdentifier(name)));
    EXPECT_TRUE(driver.errors.isEmpty()) << driver.errors.join('\n').toStdString();
}

} // namespace

namespace {

// Each administration action opens its window: a modal dialog (answered with Cancel) or a
// document window in the main window's document area.
struct ToolCase
{
    // Also becomes the last part of the test's name, so it must be unique within the suite and
    // made of characters that GoogleTest allows there.
    const char* action;
    // Compared exactly, so blanks at the end, as in "New project ", belong to the title.
    const char* window; // the dialog's title, or the document window's title
};

// GoogleTest finds this by argument-dependent lookup and prints the action's name in failure
// messages instead of the raw bytes of the struct.
void PrintTo(const ToolCase& c, std::ostream* out)
{
    *out << c.action;
}

class ToolLaunchersTest : public LaunchersTest, public ::testing::WithParamInterface<ToolCase>
{
};

TEST_P(ToolLaunchersTest, OpensItsWindow)
{
    const ToolCase& c = GetParam();
    QAction* act = action(c.action);
    // Triggering a disabled action does nothing, so without this check the failure would look like
    // a missing window; the tool tip is printed as a hint to the cause.
    ASSERT_TRUE(act->isEnabled()) << act->toolTip().toStdString();
    // subWindowList() is in order of creation by default, so windows opened by the action are
    // found from this index on: with 1 window before and 2 after, index 1 is the new one.
    const int documents = m_window->documentArea()->subWindowList().size();
    DialogDriver driver;
    act->trigger();
    QStringList seen = driver.titles;
    const QList<QMdiSubWindow*> windows = m_window->documentArea()->subWindowList();
    for (qsizetype i = documents; i < windows.size(); ++i)
        seen.append(windows[i]->widget()->windowTitle());
    // The dialogs and new document windows are searched together, so a case need not say which
    // kind it opens, and further windows beside it do not matter.
    EXPECT_TRUE(seen.contains(QLatin1String(c.window))) << seen.join('|').toStdString();
    EXPECT_TRUE(driver.errors.isEmpty()) << driver.errors.join('\n').toStdString();
}

// Each entry becomes a test of its own, named after its action by the lambda at the end; to cover
// another window-opening action, add a line with its exact title.
INSTANTIATE_TEST_SUITE_P(
    Actions, ToolLaunchersTest,
    ::testing::Values(
        ToolCase{"actaddUser", "New User"},
        ToolCase{"actChangeCurrentPass", "Change Database Password"},
        ToolCase{"actSession", "Session Monitor"}, ToolCase{"actTableStatus", "Table Status"},
        ToolCase{"actDbStataus", "Database status"},
        ToolCase{"actOptimizingTable", "Optimize tables"},
        ToolCase{"actRepTables", "Report viewer"}, ToolCase{"actProcBuilder", "Procedure Builder"},
        ToolCase{"actNewView", "New View"}, ToolCase{"actNewTrigger", "New Trigger"},
        ToolCase{"actNewUdf", "UDF manager"}, ToolCase{"actCloneObject", "Clone object"},
        ToolCase{"actExpDb", "Database export manager"},
        ToolCase{"actTableDataExport", "Table data export"},
        ToolCase{"actImport", "Table data import"}, ToolCase{"actTransfer", "Transfer database"},
        ToolCase{"actNewTable", "Table Properties"}, ToolCase{"actIndex", "Index Manager"},
        ToolCase{"actConstraint", "Constraint Manager"},
        ToolCase{"actGenTableSQL", "Generate table SQL"},
        // Projects, templates, formatter options, mail and workgroup messages.
        ToolCase{"actFormatterOptions", "Formatter Options"}, ToolCase{"actNew", "New"},
        ToolCase{"actAddPrj", "New project "}, ToolCase{"actOpenProject", "Open project"},
        ToolCase{"actMessage", "Workgroup Message"}, ToolCase{"actUserMessage", "User Message "},
        ToolCase{"actSupport", "Mail Manager"}),
    [](const ::testing::TestParamInfo<ToolCase>& info) { return std::string(info.param.action); });

} // namespace

namespace {

// Records the URLs the desktop is asked to open.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // Called by name through Qt's meta-object system, so it has to stay a slot, and a new name
    // must also go into the setUrlHandler() calls.
    void open(const QUrl& url) { urls.append(url); }
};

// The actions that open no window of their own, each with what the user sees it do. The URLs
// go to a recorder instead of the desktop's browser.
class ActionEffectTest;
struct EffectCase
{
    const char* action;
    // Optional preparation; a null function is skipped by the test body.
    std::function<void(ActionEffectTest&)> arrange;
    // Must be set in each case, as the test body calls it without asking.
    std::function<void(ActionEffectTest&, const DialogDriver&)> check;
};

void PrintTo(const EffectCase& c, std::ostream* out)
{
    *out << c.action;
}

// The members are public because the case lambdas are not members of the fixture and reach it
// through a reference.
class ActionEffectTest : public LaunchersTest, public ::testing::WithParamInterface<EffectCase>
{
public:
    void SetUp() override
    {
        LaunchersTest::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        // URL handlers are registered per scheme for the whole process, and the slot is given as a
        // string. A scheme without a handler here would go on to the desktop.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_urls, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &m_urls, "open");
    }
    void TearDown() override
    {
        // The handlers must go before m_urls is destroyed with the fixture, or Qt would keep
        // sending URLs to a dead object; later tests would be affected as well.
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        LaunchersTest::TearDown();
    }
    MainWindow& window() { return *m_window; }
    test::TestDatabase& database() { return *m_database; }
    QString path(const QString& name) const { return m_dir.filePath(name); }
    // A new SQL editor holding the text, the caret inside its last word.
    void editorWith(const QString& text)
    {
        m_window->action("actSqlEditor")->trigger();
        QMdiSubWindow* sub = m_window->documentArea()->activeSubWindow();
        ASSERT_NE(sub, nullptr);
        auto* editor = sub->findChild<QsciScintilla*>();
        ASSERT_NE(editor, nullptr);
        editor->setText(text);
        // One before the end of a one-line text: "select * from described" has 23 characters, so
        // column 22 lies between the last "e" and "d", still within the word.
        editor->setCursorPosition(0, int(text.size()) - 1);
        editor->setFocus();
    }

    UrlRecorder m_urls;
    // The directory and the files that cases put into it are deleted together with the fixture
    // object.
    QTemporaryDir m_dir;
};

TEST_P(ActionEffectTest, DoesItsWork)
{
    const EffectCase& c = GetParam();
    // An action of the main window's table, or a menu item of its own.
    QAction* act = action(c.action);
    // Some menu entries, such as mnuHelpItem, are not in the window's action table and are found
    // by their object name instead.
    if (!act)
        act = m_window->findChild<QAction*>(QLatin1String(c.action));
    ASSERT_NE(act, nullptr);
    ASSERT_TRUE(act->isEnabled()) << act->toolTip().toStdString();
    // Preparation runs before the driver below exists, so dialogs or errors it might cause are not
    // counted in what the check sees.
    if (c.arrange)
        c.arrange(*this);
    DialogDriver driver;
    act->trigger();
    c.check(*this, driver);
}

INSTANTIATE_TEST_SUITE_P(
    Actions, ActionEffectTest,
    ::testing::Values(
        EffectCase{"actHelpManual", nullptr,
                   [](ActionEffectTest& t, const DialogDriver& driver) {
                       // Fatal on purpose: first() below needs a list that is not empty.
                       ASSERT_EQ(t.m_urls.urls.size(), 1);
                       EXPECT_TRUE(t.m_urls.urls.first().isLocalFile());
                       EXPECT_TRUE(QFile::exists(t.m_urls.urls.first().toLocalFile()));
                       EXPECT_TRUE(driver.titles.isEmpty());
                   }},
        EffectCase{"mnuHelpItem", nullptr,
                   [](ActionEffectTest& t, const DialogDriver&) {
                       ASSERT_EQ(t.m_urls.urls.size(), 1);
                       EXPECT_TRUE(t.m_urls.urls.first().isLocalFile());
                   }},
        EffectCase{"actWebSite", nullptr,
                   [](ActionEffectTest& t, const DialogDriver&) {
                       ASSERT_EQ(t.m_urls.urls.size(), 1);
                       EXPECT_EQ(t.m_urls.urls.first().scheme(), QStringLiteral("https"));
                   }},
        EffectCase{"actCodeGenerator",
                   [](ActionEffectTest& t) {
                       // Points the option at a path in the temporary directory that is never
                       // created, so the action finds no program there and has to report it.
                       session::writeOptionString(QStringLiteral("Code Generator"),
                                                  t.path(QStringLiteral("absent")));
                   },
                   [](ActionEffectTest&, const DialogDriver& driver) {
                       EXPECT_EQ(driver.errors,
                                 QStringList{QStringLiteral(
                                     "The Vantrel was moved of the working directory !!!")});
                   }},
        EffectCase{"actCloseProjects",
                   [](ActionEffectTest& t) {
                       const QString project = t.path(QStringLiteral("p.myprj"));
                       QFile file(project);
                       ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                       // A section header without entries is enough for the panel to open the file
                       // as a project.
                       file.write("[FILES]\r\n");
                       file.close();
                       t.window().projectPanel()->openProject(project);
                       // indexOf() gives -1 for a widget that is not in the tool box, so a value
                       // of 0 or more proves that the panel was shown before the action closes it.
                       ASSERT_GE(t.window().sideBar()->indexOf(t.window().projectPanel()), 0);
                   },
                   [](ActionEffectTest& t, const DialogDriver&) {
                       EXPECT_LT(t.window().sideBar()->indexOf(t.window().projectPanel()), 0);
                       EXPECT_EQ(t.window().projectPanel()->tree()->topLevelItemCount(), 0);
                   }},
        EffectCase{
            "actDescObj",
            [](ActionEffectTest& t) {
                t.database().exec(QStringLiteral("CREATE TABLE described (id INT)"));
                t.window().action("actGetObjects")->trigger();
                // The session learns the table names in the background. The action looks up the
                // word at the caret, so the name has to be known before the editor is set up.
                ASSERT_TRUE(test::waitUntil([&] {
                    return t.window().session().tableNames().contains(QStringLiteral("described"));
                }));
                t.editorWith(QStringLiteral("select * from described"));
            },
            [](ActionEffectTest& t, const DialogDriver&) {
                QStringList titles;
                for (QDockWidget* dock : t.window().findChildren<QDockWidget*>()) {
                    // The main window may have other docks, so only those with this object name
                    // are compared.
                    if (dock->objectName() == QLatin1String("DockableForm"))
                        titles.append(dock->windowTitle());
                }
                // Exactly one dock is expected, titled with the database in front although the
                // editor's text names the table alone.
                EXPECT_EQ(titles, QStringList{QStringLiteral("Table - ") + t.database().name() +
                                              QStringLiteral(".described")});
            }}),
    [](const ::testing::TestParamInfo<EffectCase>& info) {
        return std::string(info.param.action);
    });

} // namespace

#include "LaunchersTest.moc"
