#include "MainWindowFixture.h"

#include "widgets/ListFillers.h"
#include "admin/ResultRows.h"
#include "db/DbError.h"
#include "shell/ObjectNavigator.h"
#include "session/Session.h"
#include "session/SessionQueue.h"
#include "db/SqlMonitor.h"
#include "db/SqlText.h"
#include "sqledit/ui/DataGridFrame.h"
#include "sqledit/ui/SqlEditorWindow.h"
#include "sqledit/ui/TableWindow.h"
#include "sqledit/ui/SqlTextFrame.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QInputDialog>
#include <QLabel>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QTextDocument>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>

#include <unistd.h>

// Readable failure messages for texts.
static void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

using namespace calvenor;
using namespace calvenor::session;
using namespace calvenor::widgets;
using namespace calvenor::shell;
using calvenor::test::childTexts;
using calvenor::test::DialogDriver;

namespace {

// A node's text, image and state, as the navigator shows it.
QString describe(const QTreeWidgetItem* node)
{
    return QStringLiteral("%1 %2 %3").arg(node->text(0)).arg(nodeImage(node)).arg(nodeState(node));
}

QStringList describeChildren(const QTreeWidgetItem* node)
{
    QStringList out;
    for (int i = 0; i < node->childCount(); ++i)
        out.append(describe(node->child(i)));
    std::sort(out.begin(), out.end());
    return out;
}

// The fixture database: names with capitals, blanks and back-quotes, a view, routines, a
// trigger, single and composite indexes, a compound primary key; a second database with a
// hostile name holding a routine of the same name; two users.
class Navigator : public test::MainWindowFixture
{
protected:
    void SetUp() override
    {
        test::MainWindowFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_database->execAll({
            QStringLiteral("CREATE TABLE `Orders` (id INT, line INT, note VARCHAR(20), a INT, "
                           "b INT, PRIMARY KEY (id, line), KEY `ix single` (note), "
                           "KEY `ix comp` (a, b))"),
            QStringLiteral("CREATE TABLE `my table` (x INT)"),
            QStringLiteral("CREATE TABLE `back``tick` (x INT)"),
            QStringLiteral("CREATE VIEW `Order View` AS SELECT id FROM `Orders`"),
            QStringLiteral("CREATE PROCEDURE `Proc One`() SELECT 1"),
            QStringLiteral("CREATE FUNCTION `fn_one`() RETURNS INT RETURN 1"),
            QStringLiteral("CREATE TRIGGER `trg``x` BEFORE INSERT ON `Orders` FOR EACH ROW "
                           "SET NEW.note = 'x'"),
        });
        m_hostile = std::make_unique<test::TestDatabase>(QStringLiteral("h\\'b`x"));
        m_hostile->execAll({
            QStringLiteral("CREATE TABLE `T'\\` (x INT)"),
            QStringLiteral("CREATE PROCEDURE `Proc One`() SELECT 2"),
            QStringLiteral("CREATE TRIGGER `t'g` BEFORE INSERT ON `T'\\` FOR EACH ROW SET "
                           "NEW.x = 1"),
        });
        for (const QString& user : users()) {
            m_database->exec(QStringLiteral("DROP USER IF EXISTS ") + user);
            m_database->exec(QStringLiteral("CREATE USER ") + user);
        }
        refillTree();
    }

    void TearDown() override
    {
        if (m_database) {
            for (const QString& user : users())
                m_database->exec(QStringLiteral("DROP USER IF EXISTS ") + user);
        }
        m_hostile.reset();
        test::MainWindowFixture::TearDown();
    }

    static QStringList users()
    {
        return {QStringLiteral("'nav_one_%1'@'localhost'").arg(getpid()),
                QStringLiteral("'nav two %1'@'%'").arg(getpid())};
    }

    QTreeWidget* tree() { return m_window->trvObjects(); }
    ObjectNavigator* navigator() { return m_window->objectNavigator(); }
    QAction* action(const char* name)
    {
        return m_window->findChild<QAction*>(QString::fromLatin1(name));
    }
    QTreeWidgetItem* root() { return tree()->topLevelItem(0); }

    static QTreeWidgetItem* child(QTreeWidgetItem* parent, const QString& text)
    {
        for (int i = 0; parent && i < parent->childCount(); ++i) {
            if (parent->child(i)->text(0) == text)
                return parent->child(i);
        }
        return nullptr;
    }

    // A folder of a database, expanded (read from the server) and selected.
    QTreeWidgetItem* openFolder(const QString& database, const QString& folder)
    {
        QTreeWidgetItem* node = child(child(root(), database), folder);
        if (!node)
            return nullptr;
        expand(node);
        tree()->setCurrentItem(node);
        return node;
    }

    // Expands a folder and waits until its objects came from the server.
    void expand(QTreeWidgetItem* folder)
    {
        folder->setExpanded(true);
        waitForObjects(folder);
    }
    void waitForObjects(const QTreeWidgetItem* folder)
    {
        EXPECT_TRUE(test::waitUntil([&] { return !navigator()->isLoading(folder); }))
            << folder->text(0).toStdString();
    }

    // Clicks a node, as a user selects it.
    void click(QTreeWidgetItem* node)
    {
        ASSERT_NE(node, nullptr);
        tree()->scrollToItem(node);
        QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {},
                          tree()->visualItemRect(node).center());
        ASSERT_EQ(tree()->currentItem(), node);
    }

    // The last statement the window sent, on the session's connection or one of its readers
    // (every connection of the window in the test database), but the lock wait a reader sets
    // around a drop. The server's general log trims
    // the blanks around a statement; the exact texts, blanks included, are checked where they
    // are built.
    QString lastStatement()
    {
        const QStringList sent = test::queryRows(
            m_database->admin(),
            QStringLiteral(
                "SELECT argument FROM mysql.general_log WHERE thread_id IN (SELECT ID "
                "FROM information_schema.PROCESSLIST WHERE DB = %1 AND ID <> "
                "CONNECTION_ID()) AND command_type IN ('Query', 'Init DB') AND argument NOT "
                "LIKE 'SET SESSION lock_wait_timeout%' ORDER BY event_time")
                .arg(m_database->admin().quoteString(m_database->name())));
        return sent.isEmpty() ? QString() : sent.last();
    }

    QString quotedDb() const { return db::quoteIdentifier(m_database->name()); }

    std::unique_ptr<test::TestDatabase> m_hostile;
};

TEST_F(Navigator, EachFolderSendsItsStatementAndShowsItsObjects)
{
    const QString name = m_database->name();
    const struct
    {
        const char* folder;
        QString sql;
        QStringList children;
    } cases[] = {
        {"Tables",
         "show full tables  from " + quotedDb(),
         {"Orders 24 -600", "back`tick 24 -600", "my table 24 -600"}},
        {"Views", "show full tables  from " + quotedDb(), {"Order View 151 -600"}},
        {"Procedures",
         "SHOW PROCEDURE STATUS where cast(db as binary) = X'" + name.toUtf8().toHex() + "'",
         {"Proc One 113 -600"}},
        {"Functions",
         "SHOW FUNCTION STATUS where cast(db as binary) = X'" + name.toUtf8().toHex() + "'",
         {"fn_one 114 -600"}},
        {"Triggers", "SHOW TRIGGERS FROM " + quotedDb(), {"trg`x 171 -600"}},
        {"UDFs", "SELECT * FROM mysql.func ", {}},
    };
    for (const auto& c : cases) {
        // A folder's objects reach the view in one insertion: one per node had the view lay
        // its rows out again for every node, which made folders of thousands slow to open.
        int insertions = 0;
        const QMetaObject::Connection counting =
            QObject::connect(tree()->model(), &QAbstractItemModel::rowsInserted,
                             [&](const QModelIndex& parent, int, int) {
                                 if (parent.data().toString() == QLatin1String(c.folder))
                                     ++insertions;
                             });
        QTreeWidgetItem* folder = openFolder(name, QString::fromLatin1(c.folder));
        QObject::disconnect(counting);
        ASSERT_NE(folder, nullptr) << c.folder;
        EXPECT_EQ(lastStatement(), c.sql.trimmed()) << c.folder;
        EXPECT_EQ(describeChildren(folder), c.children) << c.folder;
        EXPECT_EQ(insertions, c.children.isEmpty() ? 0 : 1) << c.folder;
    }

    // Each table holds an "Index" folder, unread until it is expanded.
    QTreeWidgetItem* orders = child(child(child(root(), name), "Tables"), "Orders");
    ASSERT_NE(orders, nullptr);
    EXPECT_EQ(describeChildren(orders), QStringList{"Index 8 -500"});
    EXPECT_EQ(childTexts(orders->child(0)), QStringList{"/-1"});
    expand(orders->child(0));
    EXPECT_EQ(lastStatement(), "show index from `Orders` from " + quotedDb());
    // The compound primary key and the composite index show once each.
    EXPECT_EQ(describeChildren(orders->child(0)),
              (QStringList{"PRIMARY 41 -600", "ix comp 130 -600", "ix single 130 -600"}));

    QTreeWidgetItem* usersFolder = child(root(), "Users");
    ASSERT_NE(usersFolder, nullptr);
    EXPECT_EQ(describe(usersFolder), "Users 36 -500");
    expand(usersFolder);
    // Neither the server's reserved account nor roles are users to list.
    EXPECT_EQ(lastStatement(), "SELECT distinct user FROM mysql.user WHERE LENGTH(user)> 0 AND "
                               "user.User <> 'mariadb.sys' AND user.is_role = _latin1'N'");
    const QStringList userNodes = describeChildren(usersFolder);
    EXPECT_TRUE(userNodes.contains(QStringLiteral("nav_one_%1 37 -600").arg(getpid())));
    EXPECT_TRUE(userNodes.contains(QStringLiteral("nav two %1 37 -600").arg(getpid())));
}

TEST_F(Navigator, HostileNamesAreListedFromTheirOwnDatabase)
{
    const QString name = m_hostile->name();
    const QString quoted = db::quoteIdentifier(name);
    const struct
    {
        const char* folder;
        QString sql;
        QStringList children;
    } cases[] = {
        {"Tables", "show full tables  from " + quoted, {"T'\\ 24 -600"}},
        {"Procedures",
         "SHOW PROCEDURE STATUS where cast(db as binary) = X'" + name.toUtf8().toHex() + "'",
         {"Proc One 113 -600"}},
        {"Triggers", "SHOW TRIGGERS FROM " + quoted, {"t'g 171 -600"}},
    };
    for (const auto& c : cases) {
        QTreeWidgetItem* folder = openFolder(name, QString::fromLatin1(c.folder));
        ASSERT_NE(folder, nullptr) << c.folder;
        EXPECT_EQ(lastStatement(), c.sql.trimmed()) << c.folder;
        EXPECT_EQ(describeChildren(folder), c.children) << c.folder;
    }
    QTreeWidgetItem* table = child(child(child(root(), name), "Tables"), "T'\\");
    ASSERT_NE(table, nullptr);
    expand(table->child(0));
    EXPECT_EQ(lastStatement(), "show index from `T'\\` from " + quoted);
    EXPECT_EQ(table->child(0)->childCount(), 0);
}

TEST_F(Navigator, FilterAddsItsLikeToTablesAndViews)
{
    QComboBox* filter = navigator()->filterBox();
    EXPECT_FALSE(filter->isVisible());
    m_window->findChild<QToolButton*>(QStringLiteral("btnFilter"))->click();
    ASSERT_TRUE(filter->isVisible());

    // Letters pass as typed, so are digits, "_", "%" and "$"; other keys are dropped.
    QTest::keyClicks(filter->lineEdit(), QStringLiteral("o' r0_$-%"));
    EXPECT_EQ(filter->currentText(), QStringLiteral("or0_$%"));

    // Names differ by case on this server: the filter finds only what matches as typed.
    m_database->exec(QStringLiteral("CREATE TABLE `orders` (x INT)"));
    const QString name = m_database->name();
    auto* refresh = m_window->findChild<QToolButton*>(QStringLiteral("btnFilterRefresh"));
    const struct
    {
        const char* select; // the node selected before the refresh button is pressed
        const char* folder;
        const char* typed;
        QStringList children;
    } cases[] = {
        {"Tables", "Tables", "or%", {"orders 24 -600"}},
        {"Tables", "Tables", "Or%", {"Orders 24 -600"}},
        {"Order View", "Views", "Order%", {"Order View 151 -600"}},
    };
    for (const auto& c : cases) {
        filter->lineEdit()->clear();
        QTest::keyClicks(filter->lineEdit(), QLatin1String(c.typed));
        QTreeWidgetItem* folder = openFolder(name, QString::fromLatin1(c.folder));
        ASSERT_NE(folder, nullptr);
        QTreeWidgetItem* selection = folder->text(0) == QLatin1String(c.select)
                                         ? folder
                                         : child(folder, QString::fromLatin1(c.select));
        ASSERT_NE(selection, nullptr) << c.select;
        tree()->setCurrentItem(selection);
        EXPECT_EQ(navigator()->filterFolder(), folder);
        refresh->click();
        waitForObjects(folder);
        EXPECT_EQ(lastStatement(), "show full tables  from " + quotedDb() + " like '" +
                                       QLatin1String(c.typed) + "'");
        EXPECT_EQ(describeChildren(folder), c.children) << c.typed;
    }

    // Nothing to re-read while a database is selected.
    tree()->setCurrentItem(child(root(), name));
    EXPECT_EQ(navigator()->filterFolder(), nullptr);

    filter->lineEdit()->clear();
    QTreeWidgetItem* tables = openFolder(name, QStringLiteral("Tables"));
    refresh->click();
    waitForObjects(tables);
    EXPECT_EQ(lastStatement(), "show full tables  from " + quotedDb());
}

// A result that an SQL editor reads page by page stays where the user left it while the
// navigator reads folders and drops objects beside it.
TEST_F(Navigator, LeavesAResultTheEditorStreamsAsItIs)
{
    m_database->execAll({
        QStringLiteral("CREATE TABLE `big` (id INT PRIMARY KEY, note VARCHAR(100))"),
        QStringLiteral("INSERT INTO `big` SELECT seq, REPEAT('x', 100) FROM seq_1_to_100000"),
    });
    action("actSqlEditor")->trigger();
    QMdiSubWindow* sub = m_window->documentArea()->activeSubWindow();
    auto* editor = sub ? qobject_cast<sqledit::SqlEditorWindow*>(sub->widget()) : nullptr;
    ASSERT_NE(editor, nullptr);
    editor->fraSQL()->sySQLEdit()->setText(QStringLiteral("select * from `big`"));
    editor->findChild<QAction*>(QStringLiteral("actRun"))->trigger();
    ASSERT_TRUE(test::waitUntil([editor] { return !editor->isRunning(); }));
    QAbstractItemModel* grid = editor->resultView()->model();
    ASSERT_EQ(grid->rowCount(), 50);
    ASSERT_NE(session().streamOwner(), nullptr);

    const QString name = m_database->name();
    QTreeWidgetItem* tables = openFolder(name, QStringLiteral("Tables"));
    ASSERT_NE(tables, nullptr);
    EXPECT_EQ(describeChildren(tables), (QStringList{"Orders 24 -600", "back`tick 24 -600",
                                                     "big 24 -600", "my table 24 -600"}));
    QTreeWidgetItem* indexes = child(child(tables, QStringLiteral("Orders")), "Index");
    expand(indexes);
    EXPECT_EQ(indexes->childCount(), 3);
    openFolder(name, QStringLiteral("Procedures"));

    // A drop of another table goes through; one of the table the result still reads waits for
    // it, so that result is read to its end first and the drop follows.
    DialogDriver driver;
    driver.on(QStringLiteral("Confirm"), [](QDialog* dialog) {
        static_cast<QMessageBox*>(dialog)->button(QMessageBox::Yes)->click();
    });
    click(child(tables, QStringLiteral("my table")));
    action("actDropProc")->trigger();
    ASSERT_TRUE(test::waitUntil([&] { return !child(tables, QStringLiteral("my table")); }));
    EXPECT_EQ(child(tables, QStringLiteral("my table")), nullptr);

    EXPECT_NE(session().streamOwner(), nullptr);
    EXPECT_EQ(grid->rowCount(), 50);
    EXPECT_TRUE(grid->canFetchMore({}));
    // Not a row of the result was read behind the user's back: the server still sends it.
    EXPECT_EQ(test::queryRows(m_database->admin(),
                              QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST "
                                             "WHERE ID = %1 AND INFO = 'select * from `big`'")
                                  .arg(session().threadId())),
              QStringList{"1"});

    click(child(tables, QStringLiteral("big")));
    action("actDropProc")->trigger();
    ASSERT_TRUE(test::waitUntil([&] { return !child(tables, QStringLiteral("big")); }));
    EXPECT_TRUE(driver.errors.isEmpty()) << driver.errors.join(u'\n').toStdString();
    EXPECT_EQ(child(tables, QStringLiteral("big")), nullptr);
    EXPECT_EQ(test::queryRows(m_database->admin(), QStringLiteral("SHOW TABLES LIKE 'big'")),
              QStringList{});
    EXPECT_EQ(test::queryRows(m_database->admin(), QStringLiteral("SHOW TABLES LIKE 'my table'")),
              QStringList{});
}

TEST_F(Navigator, DropAsksAndRemovesTheNodeOnlyWhenTheServerAgreed)
{
    DialogDriver driver;
    QStringList questions;
    bool yes = false;
    driver.on(QStringLiteral("Confirm"), [&](QDialog* dialog) {
        auto* box = static_cast<QMessageBox*>(dialog);
        questions.append(box->text());
        box->button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
    });
    const QString name = m_database->name();
    QTreeWidgetItem* tables = openFolder(name, QStringLiteral("Tables"));
    ASSERT_NE(tables, nullptr);

    // No: the node and the table stay.
    click(child(tables, QStringLiteral("my table")));
    ASSERT_TRUE(action("actDropProc")->isEnabled());
    action("actDropProc")->trigger();
    EXPECT_EQ(questions, QStringList{"Drop TABLE my table ?"});
    EXPECT_NE(child(tables, QStringLiteral("my table")), nullptr);

    // Yes: both go.
    yes = true;
    action("actDropProc")->trigger();
    ASSERT_TRUE(test::waitUntil([&] { return !child(tables, QStringLiteral("my table")); }));
    EXPECT_EQ(lastStatement(), "DROP TABLE " + quotedDb() + ".`my table`");
    EXPECT_EQ(child(tables, QStringLiteral("my table")), nullptr);
    EXPECT_FALSE(action("actDropProc")->isEnabled());

    // The server refuses (the table went behind the navigator's back): the node stays.
    m_database->exec(QStringLiteral("DROP TABLE `back``tick`"));
    click(child(tables, QStringLiteral("back`tick")));
    action("actDropProc")->trigger();
    EXPECT_EQ(questions.last(), QStringLiteral("Drop TABLE back`tick ?"));
    ASSERT_TRUE(test::waitUntil([&] { return !driver.errors.isEmpty(); }));
    EXPECT_EQ(driver.errors.size(), 1);
    EXPECT_NE(child(tables, QStringLiteral("back`tick")), nullptr);

    // Indexes and the primary key of a table.
    QTreeWidgetItem* indexes = child(child(tables, QStringLiteral("Orders")), "Index");
    expand(indexes);
    for (const char* key : {"ix single", "PRIMARY"}) {
        click(child(indexes, QString::fromLatin1(key)));
        action("actDropProc")->trigger();
        ASSERT_TRUE(test::waitUntil([&] { return !child(indexes, QString::fromLatin1(key)); }));
        EXPECT_EQ(child(indexes, QString::fromLatin1(key)), nullptr) << key;
    }
    EXPECT_EQ(questions.mid(3), (QStringList{"Drop INDEX ix single ?", "Drop INDEX PRIMARY ?"}));
    EXPECT_EQ(test::queryRows(m_database->admin(),
                              "SELECT DISTINCT index_name FROM information_schema.statistics "
                              "WHERE table_schema = '" +
                                  name + "' AND table_name = 'Orders'"),
              QStringList{"ix comp"});
    EXPECT_EQ(questions.size(), 5);

    // "Drop index" sends its statement and leaves the tree alone.
    click(child(indexes, QStringLiteral("ix comp")));
    ASSERT_TRUE(action("actDropIndex")->isEnabled());
    action("actDropIndex")->trigger();
    ASSERT_TRUE(test::waitUntil([&] {
        return lastStatement() == "drop index `ix comp` on " + quotedDb() + ".`Orders`";
    })) << lastStatement().toStdString();
    EXPECT_NE(child(indexes, QStringLiteral("ix comp")), nullptr);

    // A routine and a trigger are dropped in their own database, not the current one.
    QTreeWidgetItem* procedures = openFolder(m_hostile->name(), QStringLiteral("Procedures"));
    click(child(procedures, QStringLiteral("Proc One")));
    action("actDropProc")->trigger();
    ASSERT_TRUE(test::waitUntil([&] { return procedures->childCount() == 0; }));
    EXPECT_EQ(lastStatement(),
              "DROP PROCEDURE " + db::quoteIdentifier(m_hostile->name()) + ".`Proc One`");
    EXPECT_EQ(procedures->childCount(), 0);
    QTreeWidgetItem* triggers = openFolder(m_hostile->name(), QStringLiteral("Triggers"));
    click(child(triggers, QStringLiteral("t'g")));
    action("actDropProc")->trigger();
    ASSERT_TRUE(test::waitUntil([&] { return triggers->childCount() == 0; }));
    EXPECT_EQ(triggers->childCount(), 0);
    EXPECT_EQ(test::queryRows(m_database->admin(),
                              "SELECT routine_schema FROM information_schema.routines WHERE "
                              "routine_name = 'Proc One' AND routine_schema IN (" +
                                  m_database->admin().quoteString(name) + ", " +
                                  m_database->admin().quoteString(m_hostile->name()) + ")"),
              QStringList{name});
    EXPECT_EQ(test::queryRows(m_hostile->admin(), "SHOW TRIGGERS"), QStringList{});

    // A folder is not dropped.
    click(procedures);
    navigator()->dropSelected();
    EXPECT_FALSE(action("actDropProc")->isEnabled());
    EXPECT_NE(procedures->treeWidget(), nullptr);
    EXPECT_EQ(questions.size(), 7);
    EXPECT_TRUE(
        test::queryRows(m_database->admin(), "SHOW INDEX FROM `Orders` WHERE key_name = 'ix comp'")
            .isEmpty());
}

// A name that looks like markup is asked about as it is: the user drops the table named.
TEST_F(Navigator, TheDropQuestionShowsTheNameAsItIs)
{
    m_database->exec(QStringLiteral("CREATE TABLE `<i>x` (x INT)"));
    refillTree();
    DialogDriver driver;
    QString shown;
    driver.on(QStringLiteral("Confirm"), [&](QDialog* dialog) {
        auto* box = static_cast<QMessageBox*>(dialog);
        const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        // What the label draws: its text as it is, or that text read as rich text.
        QTextDocument drawn;
        if (label->textFormat() == Qt::PlainText ||
            (label->textFormat() == Qt::AutoText && !Qt::mightBeRichText(label->text())))
            drawn.setPlainText(label->text());
        else
            drawn.setHtml(label->text());
        shown = drawn.toPlainText();
        box->button(QMessageBox::No)->click();
    });
    QTreeWidgetItem* tables = openFolder(m_database->name(), QStringLiteral("Tables"));
    ASSERT_NE(tables, nullptr);
    click(child(tables, QStringLiteral("<i>x")));
    action("actDropProc")->trigger();
    EXPECT_EQ(shown, QStringLiteral("Drop TABLE <i>x ?"));
}

TEST_F(Navigator, AFailingFolderIsShownAndLeftEmpty)
{
    auto gone = std::make_unique<test::TestDatabase>(QStringLiteral("gone"));
    const QString name = gone->name();
    refillTree();
    gone.reset(); // dropped behind the navigator's back
    DialogDriver driver;
    QTreeWidgetItem* tables = openFolder(name, QStringLiteral("Tables"));
    ASSERT_NE(tables, nullptr);
    EXPECT_EQ(tables->childCount(), 0);
    ASSERT_EQ(driver.errors.size(), 1);
    EXPECT_TRUE(driver.errors[0].startsWith(QStringLiteral("1049 ")))
        << driver.errors[0].toStdString();
}

TEST_F(Navigator, SelectionDecidesTheActionsAndTheyWork)
{
    const QString name = m_database->name();
    QTreeWidgetItem* current = child(root(), name);
    QTreeWidgetItem* other = child(root(), m_hostile->name());
    ASSERT_NE(other, nullptr);
    QTreeWidgetItem* tables = child(current, QStringLiteral("Tables"));

    // Refresh loads a folder that was never expanded.
    tree()->setCurrentItem(tables);
    EXPECT_TRUE(action("actRefresh")->isEnabled());
    EXPECT_FALSE(action("actDropProc")->isEnabled());
    action("actRefresh")->trigger();
    EXPECT_TRUE(tables->isExpanded());
    waitForObjects(tables);
    EXPECT_EQ(tables->childCount(), 3);
    // ... and reads it anew when it is open.
    m_database->exec(QStringLiteral("CREATE TABLE `Late` (x INT)"));
    action("actRefresh")->trigger();
    waitForObjects(tables);
    EXPECT_EQ(tables->childCount(), 4);

    QTreeWidgetItem* table = child(tables, QStringLiteral("Orders"));
    tree()->setCurrentItem(table);
    const struct
    {
        const char* action;
        bool enabled;
    } onTable[] = {{"actRefresh", false},       {"actDropProc", true},   {"actEditSource", false},
                   {"actRename", true},         {"actDropIndex", false}, {"actExpTable", true},
                   {"actchangedatabase", false}};
    for (const auto& c : onTable)
        EXPECT_EQ(action(c.action)->isEnabled(), c.enabled) << c.action;
    action("actRefresh")->trigger(); // a table is not a folder: nothing happens
    EXPECT_EQ(describeChildren(table), QStringList{"Index 8 -500"});

    // "Explorer table" opens the table's window, once.
    action("actExpTable")->trigger();
    action("actExpTable")->trigger();
    ASSERT_EQ(m_window->documentArea()->subWindowList().size(), 1);
    EXPECT_EQ(m_window->documentArea()->subWindowList()[0]->widget()->windowTitle(),
              QStringLiteral("TABLE [ `ORDERS` ]"));
    m_window->documentArea()->closeAllSubWindows();

    action("actCopyTree")->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Orders"));

    // The context menu offers the navigator's actions.
    QMenu* menu = navigator()->contextMenu();
    emit menu->aboutToShow();
    QStringList captions;
    for (QAction* act : menu->actions())
        captions.append(act->text());
    EXPECT_EQ(captions,
              (QStringList{"Edit", "Explorer table", "&Tables", "Flush", "DataBase", "Manager",
                           "Drop", "Copy tree value", "Change current database", "Refresh"}));
    QStringList submenus;
    for (QAction* act : menu->actions()) {
        if (!act->menu())
            continue;
        QStringList items;
        for (QAction* item : act->menu()->actions())
            items.append(item->isSeparator() ? QStringLiteral("-") : item->text());
        submenus.append(act->text() + QStringLiteral(": ") + items.join(QStringLiteral(", ")));
    }
    EXPECT_EQ(submenus,
              (QStringList{"&Tables: New Table, Drop Table, Delete data, Rename, -, "
                           "Generate table SQL, -",
                           "Flush: Host, Logs, Privileges, Status, Tables With Read Locks",
                           "DataBase: New Database, Drop Database",
                           "Manager: New user, Drop user, Change password"}));

    // Another database becomes the current one.
    tree()->setCurrentItem(current);
    EXPECT_FALSE(action("actchangedatabase")->isEnabled());
    tree()->setCurrentItem(other);
    ASSERT_TRUE(action("actchangedatabase")->isEnabled());
    action("actchangedatabase")->trigger();
    // Through the session's queue; the table names follow in the background.
    ASSERT_TRUE(test::waitUntil([&] { return !m_window->session().tableNames().isEmpty(); }));
    EXPECT_EQ(session().database(), m_hostile->name());
    EXPECT_EQ(nodeImage(other), img::CurrentDatabase);
    EXPECT_EQ(nodeImage(current), img::Database);
    EXPECT_EQ(m_window->session().tableNames(), QStringList{"T'\\"});

    // A double-click on a database makes it the current one too.
    click(current);
    QTest::mouseDClick(tree()->viewport(), Qt::LeftButton, {},
                       tree()->visualItemRect(current).center());
    ASSERT_TRUE(test::waitUntil([&] { return nodeImage(current) == img::CurrentDatabase; }));
    EXPECT_EQ(session().database(), name);
    EXPECT_EQ(nodeImage(current), img::CurrentDatabase);
    EXPECT_EQ(nodeImage(other), img::Database);
}

} // namespace

// Rename works on what the node is: a view, a routine or a trigger gets a new name in its own
// database; where nothing can be renamed the action is off, even after a table was selected.
TEST_F(Navigator, RenameFollowsTheKindOfTheNode)
{
    DialogDriver driver;
    QStringList asked;
    QString newName;
    const auto answer = [&](QDialog* dialog) {
        asked.append(dialog->windowTitle());
        auto* input = static_cast<QInputDialog*>(dialog);
        input->setTextValue(newName);
        input->accept();
    };
    const QString name = m_database->name();
    QTreeWidgetItem* tables = openFolder(name, QStringLiteral("Tables"));
    click(child(tables, QStringLiteral("Orders")));
    EXPECT_TRUE(action("actRename")->isEnabled());

    const struct
    {
        const char* database; // empty: the test database
        const char* folder;
        const char* node;
        const char* renamed;
        const char* check; // rows naming the object in its database (%1)
    } cases[] = {
        {"", "Views", "Order View", "View Two",
         "SELECT TABLE_NAME FROM information_schema.VIEWS WHERE TABLE_SCHEMA = %1"},
        {"", "Functions", "fn_one", "fn two",
         "SELECT ROUTINE_NAME FROM information_schema.ROUTINES WHERE ROUTINE_SCHEMA = %1 AND "
         "ROUTINE_TYPE = 'FUNCTION'"},
        {"hostile", "Procedures", "Proc One", "Proc Two",
         "SELECT ROUTINE_NAME FROM information_schema.ROUTINES WHERE ROUTINE_SCHEMA = %1"},
        {"", "Triggers", "trg`x", "trg y",
         "SELECT TRIGGER_NAME FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA = %1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.node);
        const QString database = *c.database ? m_hostile->name() : name;
        QTreeWidgetItem* folder = openFolder(database, QString::fromLatin1(c.folder));
        click(child(folder, QString::fromUtf8(c.node)));
        ASSERT_TRUE(action("actRename")->isEnabled());
        newName = QString::fromUtf8(c.renamed);
        driver.on(QStringLiteral("Rename ") + QString::fromUtf8(c.node), answer);
        action("actRename")->trigger();
        // The server renames in the background; the folder is read again once it answered.
        EXPECT_TRUE(test::waitUntil([&] { return child(folder, newName) != nullptr; }));
        waitForObjects(folder);
        EXPECT_EQ(test::queryRows(
                      m_database->admin(),
                      QString::fromLatin1(c.check).arg(m_database->admin().quoteString(database))),
                  QStringList{newName});
        // The folder shows the new name.
        EXPECT_NE(child(folder, newName), nullptr);
    }
    EXPECT_EQ(asked, (QStringList{"Rename Order View", "Rename fn_one", "Rename Proc One",
                                  "Rename trg`x"}));
    EXPECT_TRUE(driver.errors.isEmpty()) << driver.errors.join(u'\n').toStdString();
    // No table was renamed on the way.
    EXPECT_EQ(
        test::queryRows(m_database->admin(), "SELECT COUNT(*) FROM information_schema.TABLES WHERE "
                                             "TABLE_TYPE = 'BASE TABLE' AND TABLE_SCHEMA = " +
                                                 m_database->admin().quoteString(name)),
        QStringList{"3"});

    // A folder, an index, a user: nothing to rename.
    click(child(tables, QStringLiteral("Orders")));
    QTreeWidgetItem* indexes = child(child(tables, QStringLiteral("Orders")), "Index");
    expand(indexes);
    for (QTreeWidgetItem* node : {tables, child(indexes, QStringLiteral("ix comp"))}) {
        click(child(tables, QStringLiteral("Orders")));
        click(node);
        EXPECT_FALSE(action("actRename")->isEnabled()) << node->text(0).toStdString();
    }
}

// A renamed routine or trigger is the object it was under another name: a procedure created
// under PIPES_AS_CONCAT and latin1 keeps them (its text means what it meant) and its grant (the
// granted account calls it), a function written under ANSI_QUOTES is read as such, a trigger
// keeps its place in its event's firing order. The user's session reads names and literals
// otherwise (ANSI_QUOTES, NO_BACKSLASH_ESCAPES), and does so still afterwards.
TEST_F(Navigator, RenameKeepsTheObject)
{
    const QString userMode = QStringLiteral("ANSI_QUOTES,NO_BACKSLASH_ESCAPES");
    session().execute(QStringLiteral("SET SESSION sql_mode = '%1'").arg(userMode));
    db::Connection& admin = m_database->admin();
    const QString user = QStringLiteral("nav_exec_%1").arg(getpid());
    const QString account = admin.quoteString(user) + QStringLiteral("@'%'");
    const QString password = QStringLiteral("pw'1");
    admin.execute(QStringLiteral("DROP USER IF EXISTS ") + account);
    m_database->execAll({
        QStringLiteral("CREATE USER ") + account + QStringLiteral(" IDENTIFIED BY ") +
            admin.quoteString(password),
        QStringLiteral("SET SESSION sql_mode = 'PIPES_AS_CONCAT'"),
        QStringLiteral("SET NAMES latin1"),
        QStringLiteral(
            "CREATE PROCEDURE p_mode(a INT, OUT b VARCHAR(20)) SELECT '\u00e9' || a INTO b"),
        QStringLiteral("SET NAMES utf8mb4"),
        QStringLiteral("SET SESSION sql_mode = 'ANSI_QUOTES,PIPES_AS_CONCAT'"),
        QStringLiteral("CREATE FUNCTION \"f q\"() RETURNS VARCHAR(5) RETURN 'a' || 'b'"),
        QStringLiteral("SET SESSION sql_mode = DEFAULT"),
        QStringLiteral("GRANT EXECUTE ON PROCEDURE ") + quotedDb() + QStringLiteral(".p_mode TO ") +
            account,
        QStringLiteral("CREATE TABLE t_order (v INT)"),
        QStringLiteral("CREATE TRIGGER trg_a BEFORE INSERT ON t_order FOR EACH ROW SET NEW.v = 1"),
        QStringLiteral("CREATE TRIGGER trg_b BEFORE INSERT ON t_order FOR EACH ROW FOLLOWS trg_a "
                       "SET NEW.v = NEW.v * 10"),
    });
    const auto showCreate = [&](const char* keyword, const QString& name) {
        try {
            return admin::readRows(admin, QStringLiteral("SHOW CREATE %1 %2.%3")
                                              .arg(QLatin1String(keyword), quotedDb(),
                                                   db::quoteIdentifier(name)))
                .rows.value(0);
        } catch (const db::DbError&) {
            return QStringList(); // no such object
        }
    };
    const struct
    {
        const char* folder;
        const char* keyword;
        const char* node;
        const char* renamed;
        // How the old and the new name are written in their SHOW CREATE texts.
        const char* nameInText;
        const char* newNameInText;
    } cases[] = {
        {"Procedures", "PROCEDURE", "p_mode", "p mode2", "`p_mode`", "`p mode2`"},
        {"Functions", "FUNCTION", "f q", "f q2", "\"f q\"", "\"f q2\""},
        {"Triggers", "TRIGGER", "trg_a", "trg c", "trg_a", "`trg c`"},
    };
    DialogDriver driver;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.node);
        const QString name = QString::fromLatin1(c.node);
        const QString newName = QString::fromLatin1(c.renamed);
        QStringList before = showCreate(c.keyword, name);
        ASSERT_GE(before.size(), 5);
        refillTree();
        QTreeWidgetItem* folder = openFolder(m_database->name(), QString::fromLatin1(c.folder));
        click(child(folder, name));
        driver.on(QStringLiteral("Rename ") + name, [&](QDialog* dialog) {
            auto* input = static_cast<QInputDialog*>(dialog);
            // Every grant can follow: the question says nothing more.
            EXPECT_EQ(input->labelText(), QStringLiteral("New Name"));
            input->setTextValue(newName);
            input->accept();
        });
        action("actRename")->trigger();
        ASSERT_TRUE(test::waitUntil([&] { return child(folder, newName) != nullptr; }));
        // Name, sql_mode, text, character_set_client, collation_connection: all as before but
        // the name.
        QStringList after = showCreate(c.keyword, newName);
        ASSERT_GE(after.size(), 5);
        before[0] = newName;
        before[2].replace(QString::fromLatin1(c.nameInText), QString::fromLatin1(c.newNameInText));
        EXPECT_EQ(after.mid(0, 5), before.mid(0, 5));
        EXPECT_EQ(showCreate(c.keyword, name), QStringList());
    }
    EXPECT_TRUE(driver.errors.isEmpty()) << driver.errors.join(u'\n').toStdString();
    EXPECT_EQ(test::queryRows(session(), QStringLiteral("SELECT @@SESSION.sql_mode")),
              QStringList{userMode});

    // The granted account calls the renamed procedure, which still concatenates.
    db::ConnectionParams params = test::serverParams();
    params.user = user;
    params.password = password;
    db::Connection granted;
    granted.setParams(params);
    granted.open();
    granted.execute(QStringLiteral("CALL ") + quotedDb() + QStringLiteral(".`p mode2`(1, @b)"));
    EXPECT_EQ(test::queryRows(granted, QStringLiteral("SELECT @b")),
              QStringList{QStringLiteral("\u00e9") + QStringLiteral("1")});
    granted.close();
    admin.execute(QStringLiteral("DROP USER ") + account);

    EXPECT_EQ(test::queryRows(admin,
                              QStringLiteral("SELECT ") + quotedDb() + QStringLiteral(".`f q2`()")),
              QStringList{"ab"});
    // The renamed trigger still fires first.
    admin.execute(QStringLiteral("INSERT INTO t_order VALUES (5)"));
    EXPECT_EQ(test::queryRows(admin, QStringLiteral("SELECT v FROM t_order")),
              QStringList{QStringLiteral("10")});
    EXPECT_EQ(test::queryRows(admin, QStringLiteral("SELECT TRIGGER_NAME, ACTION_ORDER FROM "
                                                    "information_schema.TRIGGERS WHERE "
                                                    "TRIGGER_SCHEMA = %1 AND EVENT_OBJECT_TABLE = "
                                                    "'t_order' ORDER BY ACTION_ORDER")
                                         .arg(admin.quoteString(m_database->name()))),
              (QStringList{QStringLiteral("trg c|1"), QStringLiteral("trg_b|2")}));
}

// An account that may not read a routine's grants is told so in the rename question, before
// anything is sent; the rename then goes on without them.
TEST_F(Navigator, RenameWithoutRightsToTheGrantsSaysSoFirst)
{
    db::Connection& admin = m_database->admin();
    const QString user = QStringLiteral("nav_low_%1").arg(getpid());
    const QString account = admin.quoteString(user) + QStringLiteral("@'%'");
    const QString other = admin.quoteString(user + QStringLiteral("_x")) + QStringLiteral("@'%'");
    for (const QString& a : {account, other})
        admin.execute(QStringLiteral("DROP USER IF EXISTS ") + a);
    m_database->execAll(
        {QStringLiteral("CREATE USER ") + account + QStringLiteral(" IDENTIFIED BY 'pw'"),
         QStringLiteral("CREATE USER ") + other,
         QStringLiteral("GRANT ALL PRIVILEGES ON ") + quotedDb() + QStringLiteral(".* TO ") +
             account});
    db::ConnectionParams params = test::serverParams();
    params.user = user;
    params.password = QStringLiteral("pw");
    params.database = m_database->name();
    ASSERT_TRUE(test::connectWindow(*m_window, params));
    session().execute(QStringLiteral("CREATE PROCEDURE p_low() SELECT 1"));
    admin.execute(QStringLiteral("GRANT EXECUTE ON PROCEDURE ") + quotedDb() +
                  QStringLiteral(".p_low TO ") + other);
    refillTree();
    QTreeWidgetItem* folder = openFolder(m_database->name(), QStringLiteral("Procedures"));
    click(child(folder, QStringLiteral("p_low")));
    DialogDriver driver;
    QString question;
    driver.on(QStringLiteral("Rename p_low"), [&](QDialog* dialog) {
        auto* input = static_cast<QInputDialog*>(dialog);
        question = input->labelText();
        // Nothing was sent yet: the old procedure is all there is.
        EXPECT_EQ(test::queryRows(admin, QStringLiteral("SELECT ROUTINE_NAME FROM "
                                                        "information_schema.ROUTINES WHERE "
                                                        "ROUTINE_SCHEMA = %1 AND "
                                                        "ROUTINE_NAME LIKE 'p\\_low%'")
                                             .arg(admin.quoteString(m_database->name()))),
                  QStringList{"p_low"});
        input->setTextValue(QStringLiteral("p_low2"));
        input->accept();
    });
    action("actRename")->trigger();
    ASSERT_TRUE(
        test::waitUntil([&] { return child(folder, QStringLiteral("p_low2")) != nullptr; }));
    EXPECT_EQ(question,
              QStringLiteral("This account may not read the privileges granted on "
                             "p_low: the renamed object will not have them.\n\nNew Name"));
    EXPECT_TRUE(driver.errors.isEmpty()) << driver.errors.join(u'\n').toStdString();
    m_window->closeConnection();
    for (const QString& a : {account, other})
        admin.execute(QStringLiteral("DROP USER ") + a);
}

// An editor's run holds the session's connection. Meanwhile the user drops a table from the
// navigator, makes another database current, filters a table window and runs a second editor:
// each waits its turn or goes to a reader, each ends with the right result, and the GUI thread
// sends nothing on any connection.
TEST_F(Navigator, WorkBesideAnEditorRunWaitsItsTurnAndNothingIsSentFromTheGuiThread)
{
    test::TestDatabase other(QStringLiteral("turn"));
    other.exec(QStringLiteral("CREATE TABLE t1 (id INT)"));
    m_database->exec(QStringLiteral("INSERT INTO `Orders` (id, line, a, b) VALUES (1, 1, 10, 0), "
                                    "(2, 1, 20, 0), (3, 1, 20, 1)"));
    refillTree();
    QTreeWidgetItem* tables = openFolder(m_database->name(), QStringLiteral("Tables"));
    sqledit::TableWindow* orders = sqledit::openTableWindow(
        m_window->tableWindowContext(), m_database->name(), QStringLiteral("Orders"));
    ASSERT_NE(orders, nullptr);
    QAbstractItemModel* ordersRows = orders->dataView()->model();
    ASSERT_TRUE(test::waitUntil([&] { return ordersRows->rowCount() == 3; }));

    QStringList fromGui;
    QStringList all;
    db::SqlMonitor* monitor = session().monitor();
    // The sending thread comes with each statement; the lists are filled on this thread only
    // (statements sent by workers are queued to it).
    QObject::connect(monitor, &db::SqlMonitor::statementSentOnThread, monitor,
                     [&](const QString& sql, QThread* thread) {
                         all.append(sql);
                         if (thread == qApp->thread())
                             fromGui.append(sql);
                     });
    DialogDriver driver;
    driver.on(QStringLiteral("Confirm"), [](QDialog* dialog) {
        static_cast<QMessageBox*>(dialog)->button(QMessageBox::Yes)->click();
    });

    auto openEditor = [&](const QString& text) {
        action("actSqlEditor")->trigger();
        auto* editor = qobject_cast<sqledit::SqlEditorWindow*>(
            m_window->documentArea()->activeSubWindow()->widget());
        editor->fraSQL()->sySQLEdit()->setText(text);
        return editor;
    };
    auto rows = [](sqledit::SqlEditorWindow* editor) {
        QStringList out;
        QAbstractItemModel* model = editor->resultView()->model();
        for (int r = 0; r < model->rowCount(); ++r)
            out.append(model->index(r, 0).data().toString() + QLatin1Char('|') +
                       model->index(r, 1).data().toString());
        return out;
    };

    sqledit::SqlEditorWindow* first = openEditor(
        QStringLiteral("select sleep(5) as a, 'first' as b union all select 'A', 'first'"));
    monitor->setActive(true);
    first->findChild<QAction*>(QStringLiteral("actRun"))->trigger();
    ASSERT_TRUE(test::waitUntil([&] {
        return test::queryRows(m_database->admin(),
                               QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST "
                                              "WHERE ID = %1 AND INFO LIKE 'select sleep(5)%'")
                                   .arg(session().threadId())) == QStringList{"1"};
    }));
    // The status bar says the connection is taken.
    auto* busy = m_window->findChild<QLabel*>(QStringLiteral("lblSessionBusy"));
    ASSERT_NE(busy, nullptr);
    EXPECT_TRUE(test::waitUntil([busy] { return busy->isVisible(); }, 2000));

    click(child(tables, QStringLiteral("my table")));
    action("actDropProc")->trigger();
    m_window->setCurrentDatabase(child(root(), other.name()));
    orders->fraData()->setColumnFilter(
        {QStringLiteral("a"), {{sqledit::FilterOperator::Equal, QStringLiteral("20")}}, true});
    sqledit::SqlEditorWindow* second =
        openEditor(QStringLiteral("select database() as a, 'second' as b"));
    second->findChild<QAction*>(QStringLiteral("actRun"))->trigger();
    // The second run waits for the first: its run actions are off meanwhile.
    EXPECT_FALSE(second->findChild<QAction*>(QStringLiteral("actRun"))->isEnabled());

    // The drop and the filter did not wait for the run.
    ASSERT_TRUE(test::waitUntil([&] { return !child(tables, QStringLiteral("my table")); }));
    ASSERT_TRUE(test::waitUntil([&] { return ordersRows->rowCount() == 2; }));
    EXPECT_TRUE(first->isRunning());

    ASSERT_TRUE(test::waitUntil([&] { return !first->isRunning() && !second->isRunning(); }));
    EXPECT_EQ(rows(first), (QStringList{"0|first", "A|first"}));
    EXPECT_EQ(rows(second), (QStringList{other.name() + "|second"}));
    EXPECT_EQ(test::queryRows(m_database->admin(), QStringLiteral("SHOW TABLES LIKE 'my table'")),
              QStringList{});
    EXPECT_EQ(session().sessionDatabase(), other.name());
    EXPECT_FALSE(busy->isVisible());
    EXPECT_TRUE(driver.errors.isEmpty()) << driver.errors.join(u'\n').toStdString();
    QCoreApplication::sendPostedEvents(); // statements still queued from the workers
    EXPECT_TRUE(fromGui.isEmpty()) << fromGui.join(u'\n').toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("DROP TABLE ") + quotedDb() + ".`my table`"))
        << all.join(u'\n').toStdString();
    // The filter's statement went out (from a worker).
    EXPECT_TRUE(std::any_of(all.begin(), all.end(), [](const QString& sql) {
        return sql.contains(QStringLiteral("`Orders`")) &&
               sql.contains(QStringLiteral("where"), Qt::CaseInsensitive);
    })) << all.join(u'\n').toStdString();
}

// The user disconnects while an editor's run holds a table and a confirmed drop of it waits its
// turn: the drop is not done and the user is told which; the run's stop is the user's own, not
// an error, and its statement is killed once.
TEST_F(Navigator, DisconnectTellsTheWorkItStoppedAndKillsTheRunOnce)
{
    m_database->exec(QStringLiteral("INSERT INTO `my table` VALUES (1)"));
    QTreeWidgetItem* tables = openFolder(m_database->name(), QStringLiteral("Tables"));
    DialogDriver driver;
    driver.on(QStringLiteral("Confirm"), [](QDialog* dialog) {
        static_cast<QMessageBox*>(dialog)->button(QMessageBox::Yes)->click();
    });
    action("actSqlEditor")->trigger();
    auto* editor = qobject_cast<sqledit::SqlEditorWindow*>(
        m_window->documentArea()->activeSubWindow()->widget());
    ASSERT_NE(editor, nullptr);
    editor->fraSQL()->sySQLEdit()->setText(QStringLiteral("select sleep(20) from `my table`"));
    const unsigned long thread = session().threadId();
    editor->findChild<QAction*>(QStringLiteral("actRun"))->trigger();
    ASSERT_TRUE(test::waitUntil([&] {
        return test::queryRows(m_database->admin(),
                               QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST "
                                              "WHERE ID = %1 AND INFO LIKE 'select sleep(20)%'")
                                   .arg(thread)) == QStringList{"1"};
    }));
    click(child(tables, QStringLiteral("my table")));
    action("actDropProc")->trigger();
    // Beside the run the table is locked: the drop waits its turn after it.
    const QString drop = QStringLiteral("DROP TABLE ") + quotedDb() + ".`my table`";
    ASSERT_TRUE(test::waitUntil(
        [&] { return m_window->session().queue().waitingWork() == QStringList{drop}; }));

    action("actDisconect")->trigger();
    ASSERT_TRUE(test::waitUntil([&] { return !editor->isRunning() && !session().isConnected(); }));
    QCoreApplication::processEvents();
    ASSERT_EQ(driver.errors.size(), 1) << driver.errors.join(u'\n').toStdString();
    EXPECT_TRUE(driver.errors[0].contains(drop)) << driver.errors[0].toStdString();
    EXPECT_FALSE(driver.errors[0].contains(QStringLiteral("1317")))
        << driver.errors[0].toStdString();
    EXPECT_EQ(
        test::queryRows(m_database->admin(),
                        QStringLiteral("SELECT COUNT(*) FROM mysql.general_log WHERE "
                                       "command_type = 'Query' AND argument = 'KILL QUERY %1'")
                            .arg(thread)),
        QStringList{"1"});
    EXPECT_EQ(test::queryRows(m_database->admin(), QStringLiteral("SHOW TABLES LIKE 'my table'")),
              QStringList{"my table"});
}
