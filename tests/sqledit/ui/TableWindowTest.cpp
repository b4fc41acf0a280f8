/*
 * Drives the table and view windows of the SQL editor against a real server. The fixture creates
 * the tables, a test opens a window on one of them, switches tabs and triggers actions, then
 * compares what the widgets show with what the server reports over a separate admin connection.
 * The windows read in the background, so the tests wait in settled() before they look at rows or
 * lists. Answers to a confirmation are registered with a DialogDriver before the action that
 * brings up the question.
 */
#include "MainWindowFixture.h"

#include "sqledit/ScriptRunner.h"
#include "sqledit/ui/ForeignKeyLookups.h"
#include "sqledit/ui/DataGridFrame.h"
#include "sqledit/ui/TableWindow.h"
#include "session/OptionsStore.h"
#include "widgets/ListFillers.h"
#include "db/Query.h"
#include "db/SqlMonitor.h"
#include "db/SqlText.h"
#include "resources/session/OptionNames.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidget>

using namespace calvenor;
using namespace calvenor::sqledit;
using calvenor::test::DialogDriver;
using calvenor::test::queryRows;
using calvenor::test::waitUntil;

namespace {

// A parent with a composite key, a child referencing it, and a table with awkward names.
class TableWindowTest : public test::MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        // A skip in the base SetUp() only returns from that function, so this one has to stop by
        // itself before it uses the database.
        if (IsSkipped())
            return;
        // The order matters: InnoDB wants `Parent` to exist before the foreign key is made, and
        // its rows before the child rows that refer to them. The third order line has NULL in both
        // key columns, which the constraint accepts, and gives the tests an empty key cell.
        // Doubled back-quotes stand for one, so `we``ird` is the table we`ird and `co``l` its
        // column co`l.
        m_database->execAll({
            QStringLiteral("CREATE TABLE `Parent` (`label` varchar(20), `x` int NOT NULL, "
                           "`y` int NOT NULL, PRIMARY KEY (`x`, `y`)) ENGINE=InnoDB"),
            QStringLiteral("CREATE TABLE `OrderLines` (`id` int PRIMARY KEY, `a` int, `b` int, "
                           "`note` text, CONSTRAINT `fk it``s` FOREIGN KEY (`a`, `b`) "
                           "REFERENCES `Parent` (`x`, `y`)) ENGINE=InnoDB"),
            QStringLiteral("INSERT INTO `Parent` VALUES ('one', 1, 10), ('two', 2, 20)"),
            QStringLiteral("INSERT INTO `OrderLines` VALUES (1, 1, 10, 'first'), "
                           "(2, 2, 20, 'second'), (3, NULL, NULL, NULL)"),
            QStringLiteral("CREATE TABLE `we``ird` (`id` int PRIMARY KEY, `co``l` int, "
                           "`other col` int, `keep` int) ENGINE=InnoDB"),
            QStringLiteral("CREATE VIEW `Line notes` AS SELECT `id`, `note` FROM `OrderLines`"),
        });
    }

    // The table's window, once its rows came.
    TableWindow* open(const QString& table)
    {
        TableWindow* form =
            openTableWindow(m_window->tableWindowContext(), m_database->name(), table);
        // A null window is handed back as it is, for the caller to stop at its own ASSERT_NE.
        // ASSERT macros can't be used here because the function returns a value.
        if (form) {
            EXPECT_TRUE(settled(form));
        }
        return form;
    }

    // Once the rows, the tabs' lists and the lookups came.
    static bool settled(TableWindow* form)
    {
        // The grid and the tabs report their background work separately, so both must be idle;
        // waiting for one alone could let a test look at a half-filled window.
        return waitUntil([form] { return !form->fraData()->isBusy() && !form->isReading(); });
    }

    // The trees share the object name dxtrData, so the search first finds the frame by its own
    // name and then the tree inside it. The frame must exist, as its pointer is used at once.
    static QTreeWidget* list(TableWindow* form, const char* frame)
    {
        return form->findChild<QWidget*>(QLatin1String(frame))
            ->findChild<QTreeWidget*>(QStringLiteral("dxtrData"));
    }

    // Changing the tab can start a background read, so this returns only after waiting for it. A
    // test that wants to see the state during the read has to switch the tab itself.
    static void showTab(TableWindow* form, const char* name)
    {
        auto* tabs = form->findChild<QTabWidget*>(QStringLiteral("pacoTabs"));
        tabs->setCurrentWidget(form->findChild<QWidget*>(QLatin1String(name)));
        EXPECT_TRUE(settled(form));
    }

    // Gives null if no action below the window has that object name.
    static QAction* action(TableWindow* form, const char* name)
    {
        return form->findChild<QAction*>(QLatin1String(name));
    }

    // The texts come in the order shown, so comparing the result with a list checks the order as
    // well as the names.
    static QStringList column(QTreeWidget* tree, int col)
    {
        QStringList out;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            out.append(tree->topLevelItem(i)->text(col));
        return out;
    }

    // Names are compared exactly with the text in the first column, so they must be written as the
    // list shows them: columns plain, as in co`l, foreign keys with their back-quotes. A name that
    // isn't in the list selects nothing and raises no error.
    static void select(QTreeWidget* tree, const QStringList& names)
    {
        tree->clearSelection();
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            tree->topLevelItem(i)->setSelected(names.contains(tree->topLevelItem(i)->text(0)));
    }

    // Asks the server over the admin connection, so the answer doesn't depend on what the window
    // believes. The fields of a row are joined with a bar and the first one is the column name: a
    // row starting with co`l|int gives co`l.
    QStringList serverColumns(const QString& table)
    {
        QStringList names;
        for (const QString& row :
             queryRows(m_database->admin(),
                       QStringLiteral("SHOW COLUMNS FROM ") + db::quoteIdentifier(table)))
            names.append(row.section(u'|', 0, 0));
        return names;
    }
};

TEST_F(TableWindowTest, ShowsDataColumnsForeignKeysAndScript)
{
    TableWindow* form = open(QStringLiteral("OrderLines"));
    ASSERT_NE(form, nullptr);
    // The name keeps its case and is back-quoted.
    EXPECT_EQ(form->objectName(), QStringLiteral("`OrderLines`"));
    // The title carries the quoted name in upper case, while the object name above keeps its case.
    EXPECT_EQ(form->windowTitle(), QStringLiteral("TABLE [ `ORDERLINES` ]"));

    QTableView* grid = form->dataView();
    // The row count covers just the rows loaded so far, so the rest is asked for before counting.
    grid->model()->fetchMore({});
    EXPECT_EQ(grid->model()->rowCount(), 3);
    // Row 1 is the second order line, and column 3 is `note`, counting id, a, b, note from 0.
    EXPECT_EQ(grid->model()->index(1, 3).data().toString(), QStringLiteral("second"));
    grid->setCurrentIndex(grid->model()->index(1, 0));
    // The label counts from 1, so model row 1 reads as record 2.
    EXPECT_EQ(form->findChild<QLabel*>(QStringLiteral("lblrecord"))->text(),
              QStringLiteral("Record  2 / 3"));

    // The tabs read on readers in the background: nothing goes from the GUI thread.
    QStringList sent;
    QStringList fromGui;
    db::SqlMonitor* monitor = session().monitor();
    // The monitor is switched on after the window has opened and settled, so the statements
    // gathered below are those the tab changes cause.
    monitor->setActive(true);
    // With the form as context, Qt queues the call to the GUI thread when a reader thread emits
    // the signal, so the two lists are filled on one thread and need no lock. The sending thread
    // therefore has to come as an argument: asking for the current thread inside the lambda would
    // give the GUI thread each time.
    QObject::connect(monitor, &db::SqlMonitor::statementSentOnThread, form,
                     [&](const QString& sql, QThread* thread) {
                         sent.append(sql);
                         if (thread == qApp->thread())
                             fromGui.append(sql);
                     });
    QTreeWidget* columns = list(form, "fraColumns");
    // The tab is switched by hand here, as showTab() would wait until the placeholder checked
    // below is gone.
    auto* tabs = form->findChild<QTabWidget*>(QStringLiteral("pacoTabs"));
    tabs->setCurrentWidget(form->findChild<QWidget*>(QStringLiteral("tabColumns")));
    // Until the columns came, the list shows that they are on their way.
    ASSERT_TRUE(form->isReading());
    EXPECT_EQ(column(columns, 0), QStringList{QStringLiteral("Loading...")});
    ASSERT_TRUE(settled(form));
    EXPECT_EQ(column(columns, 0), (QStringList{QStringLiteral("id"), QStringLiteral("a"),
                                               QStringLiteral("b"), QStringLiteral("note")}));
    // Key images: primary key, indexed, plain.
    const int images[] = {41, 110, 39, 39};
    // Column `a` counts as indexed because InnoDB keeps an index on (`a`, `b`) for the foreign
    // key. `b` is only second in that index, so it gets the same image as the plain `note`.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(widgets::nodeImage(columns->topLevelItem(i)), images[i]) << i;

    // The foreign keys come from the script, which is then shown as it is.
    showTab(form, "tabForeing");
    QTreeWidget* keys = list(form, "fradxConstraints");
    // Unlike the column list, this one keeps the back-quotes of the script, and select() needs the
    // name in this form.
    EXPECT_EQ(column(keys, 0), QStringList{QStringLiteral("`fk it``s`")});
    EXPECT_TRUE(keys->topLevelItem(0)->text(1).contains(
        QStringLiteral("FOREIGN KEY (`a`, `b`) REFERENCES `Parent` (`x`, `y`)")));
    // The Script tab shows what the keys were read from, without asking the server again.
    const qsizetype before = sent.size();
    showTab(form, "tabScript");
    EXPECT_FALSE(form->isReading());
    EXPECT_EQ(sent.size(), before);
    auto* script = form->findChild<QsciScintilla*>(QStringLiteral("fraSQL"));
    EXPECT_TRUE(script->text().contains(QStringLiteral("CREATE TABLE `OrderLines`")));
    // One DESC for all the tab changes shows that the column list was read a single time.
    EXPECT_TRUE(sent.filter(QStringLiteral("DESC ")).size() == 1) << sent.join(u'\n').toStdString();
    EXPECT_TRUE(fromGui.isEmpty()) << fromGui.join(u'\n').toStdString();

    // Opening the table again brings this window back instead of a second one.
    EXPECT_EQ(open(QStringLiteral("OrderLines")), form);
    EXPECT_EQ(m_window->documentArea()->subWindowList().size(), 1);
}

// The Script tab names the table alone, so that run in another database it makes a copy
// there and leaves the source table and its rows alone.
TEST_F(TableWindowTest, ScriptRunsInAnotherDatabaseWithoutTouchingTheSource)
{
    // The two rows of the fixture were inserted before this trigger exists, so they stay in lower
    // case. An upper-case label can therefore only come from an insert made with the trigger in
    // place.
    m_database->exec(QStringLiteral("CREATE TRIGGER `trg` BEFORE INSERT ON `Parent` FOR EACH ROW "
                                    "SET NEW.`label` = UPPER(NEW.`label`)"));
    TableWindow* form = open(QStringLiteral("Parent"));
    ASSERT_NE(form, nullptr);
    showTab(form, "tabScript");
    const QString script = form->findChild<QsciScintilla*>(QStringLiteral("fraSQL"))->text();
    EXPECT_TRUE(script.contains(QStringLiteral("DROP TABLE IF EXISTS `Parent`;")))
        << script.toStdString();
    // A database name anywhere in the script would tie its statements, the DROP among them, to the
    // source.
    EXPECT_FALSE(script.contains(m_database->name())) << script.toStdString();

    test::TestDatabase copy(QStringLiteral("script_copy"));
    // The current database of this connection decides where the unqualified names of the script
    // land.
    const auto connection = test::connect(copy.name());
    ScriptRunner runner(connection.get());
    runner.setSql(script);
    // An error is answered with Fail instead of being passed over, which the ASSERT_NO_THROW below
    // relies on to notice a broken statement.
    runner.setOnError(
        [](const Error&, const QString&, ErrorAction& action) { action = ErrorAction::Fail; });
    ASSERT_NO_THROW(runner.execute());

    // Both rows still there, and in lower case, show that the script neither dropped nor refilled
    // the source table.
    EXPECT_EQ(
        queryRows(m_database->admin(), QStringLiteral("SELECT `label` FROM `Parent` ORDER BY `x`")),
        (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
    // One insert checks two things: THREE in upper case proves that the trigger was copied, and
    // its being the only row proves that the source rows were not.
    copy.exec(QStringLiteral("INSERT INTO `Parent` VALUES ('three', 3, 30)"));
    EXPECT_EQ(queryRows(copy.admin(), QStringLiteral("SELECT `label` FROM `Parent`")),
              QStringList{QStringLiteral("THREE")});
}

TEST_F(TableWindowTest, EditorActionsFollowTheWindow)
{
    QAction* copy = m_window->findChild<QAction*>(QStringLiteral("EditCopy"));
    ASSERT_NE(copy, nullptr);
    // Switching the actions off first makes sure that the enabled state seen below comes from
    // opening the window.
    m_window->disableEditorActions();
    TableWindow* form = open(QStringLiteral("Parent"));
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(copy->isEnabled());
    m_window->documentArea()->closeAllSubWindows();
    EXPECT_FALSE(copy->isEnabled());
}

TEST_F(TableWindowTest, DoubleClickOnTableNodeOpensItsWindow)
{
    QTreeWidget* tree = m_window->trvObjects();
    // The databases are children of the first top-level node, and the loop finds the test's own
    // among them by name.
    QTreeWidgetItem* root = tree->topLevelItem(0);
    QTreeWidgetItem* database = nullptr;
    for (int i = 0; i < root->childCount(); ++i) {
        if (root->child(i)->text(0) == m_database->name())
            database = root->child(i);
    }
    ASSERT_NE(database, nullptr);
    // The folder and the table node are added by hand, so the test doesn't depend on the tree
    // having been expanded and read.
    QTreeWidgetItem* folder = widgets::addFolderNode(
        tree, database, widgets::img::Folder, QStringLiteral("Tables"), widgets::FolderState);
    // The node holds the bare name with its single back-quote; quoting it is left to the window.
    QTreeWidgetItem* node = widgets::addTreeNode(tree, folder, widgets::img::Table,
                                                 QStringLiteral("we`ird"), widgets::ObjectState);
    // Emitting the signal stands in for the mouse. The check that follows doesn't wait, so the
    // window must exist by the time the emit returns.
    emit tree->itemDoubleClicked(node, 0);
    ASSERT_EQ(m_window->documentArea()->subWindowList().size(), 1);
    auto* form = qobject_cast<TableWindow*>(m_window->documentArea()->subWindowList()[0]->widget());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->objectName(), QStringLiteral("`we``ird`"));
    // tableName() is the bare name, while objectName() above is the quoted form with the
    // back-quote doubled.
    EXPECT_EQ(form->tableName(), QStringLiteral("we`ird"));
}

TEST_F(TableWindowTest, ViewWindowShowsRowsAndScriptWithoutDrop)
{
    // open() is for tables, so the view is opened and waited for here.
    TableWindow* form = openViewWindow(m_window->tableWindowContext(), m_database->name(),
                                       QStringLiteral("Line notes"));
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(settled(form));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("VIEW [ `LINE NOTES` ]"));
    EXPECT_TRUE(form->dataQuery()->isReadOnly());
    form->dataView()->model()->fetchMore({});
    EXPECT_EQ(form->dataView()->model()->rowCount(), 3);
    auto* tabs = form->findChild<QTabWidget*>(QStringLiteral("pacoTabs"));
    // The page is still part of the tab widget and merely hidden, which is why it can be looked up
    // by its index.
    EXPECT_FALSE(
        tabs->isTabVisible(tabs->indexOf(form->findChild<QWidget*>(QStringLiteral("tabForeing")))));
    showTab(form, "tabScript");
    const QString script = form->findChild<QsciScintilla*>(QStringLiteral("fraSQL"))->text();
    EXPECT_TRUE(script.contains(QStringLiteral("VIEW `Line notes`"))) << script.toStdString();
    // The search ignores case and would also hit a name containing the word, so the view and its
    // columns must not have it in theirs.
    EXPECT_FALSE(script.contains(QStringLiteral("DROP"), Qt::CaseInsensitive));
}

// One run of DropFields: the columns to select, the button to press, and the columns the table
// must have afterwards.
struct DropCase
{
    const char* what;
    QMessageBox::StandardButton answer;
    // Must not be empty, as the test takes the first entry to check the question.
    QStringList selected;
    // In the order of the table, since it is compared with ordered lists.
    QStringList left;
};

// GoogleTest finds this function through the namespace of its argument, so it has to stay next to
// DropCase. Failures then name the case instead of dumping its bytes.
void PrintTo(const DropCase& c, std::ostream* os)
{
    *os << c.what;
}

// WithParamInterface adds GetParam() to a class that already has a fixture as its base.
class DropFields : public TableWindowTest, public testing::WithParamInterface<DropCase>
{
};

// Runs once for each DropCase and checks the question, the server's columns, the list and the
// state of the action after the answer.
TEST_P(DropFields, DropsTheSelectedColumnsOnceConfirmed)
{
    const DropCase& c = GetParam();
    TableWindow* form = open(QStringLiteral("we`ird"));
    ASSERT_NE(form, nullptr);
    showTab(form, "tabColumns");
    QTreeWidget* columns = list(form, "fraColumns");
    select(columns, c.selected);
    QAction* drop = action(form, "actDropField");
    // The action follows the selection, so this also confirms that select() found the names;
    // triggering a disabled action would do nothing.
    ASSERT_TRUE(drop->isEnabled());

    DialogDriver driver;
    QString question;
    // Has to be registered before trigger(), which brings up the question. The text is copied
    // while the box is there, because it is checked only after the box has been answered.
    driver.on(QStringLiteral("Confirm"), [&](QDialog* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        question = box->text();
        box->button(c.answer)->click();
    });
    drop->trigger();
    ASSERT_TRUE(settled(form));

    EXPECT_TRUE(driver.errors.isEmpty()) << driver.errors.join(u'\n').toStdString();
    // Only the start is compared, so the case with two columns is checked up to its first name,
    // written without quotes.
    EXPECT_TRUE(question.startsWith(QStringLiteral("Drop FIELD ") + c.selected.first()));
    EXPECT_EQ(serverColumns(QStringLiteral("we`ird")), c.left);
    EXPECT_EQ(column(columns, 0), c.left);
    // After a drop the list is read anew and nothing is selected.
    EXPECT_EQ(drop->isEnabled(), c.answer != QMessageBox::Yes);
}

// The values fill DropCase in the order of its fields. The declined case expects all four columns,
// the selected one included.
INSTANTIATE_TEST_SUITE_P(
    Answers, DropFields,
    testing::Values(DropCase{"back-quote in the name",
                             QMessageBox::Yes,
                             {QStringLiteral("co`l")},
                             {QStringLiteral("id"), QStringLiteral("other col"),
                              QStringLiteral("keep")}},
                    DropCase{"two at once",
                             QMessageBox::Yes,
                             {QStringLiteral("co`l"), QStringLiteral("other col")},
                             {QStringLiteral("id"), QStringLiteral("keep")}},
                    DropCase{"declined",
                             QMessageBox::No,
                             {QStringLiteral("co`l")},
                             {QStringLiteral("id"), QStringLiteral("co`l"),
                              QStringLiteral("other col"), QStringLiteral("keep")}}));

TEST_F(TableWindowTest, DropsColumnsOfATableWhoseRowsAreStillStreaming)
{
    // seq_1_to_100000 is a virtual table of MariaDB's Sequence engine. With 300 characters in each
    // row it makes about 30 MB, enough for the reading to be still under way when the column is
    // dropped.
    m_database->execAll({
        QStringLiteral(
            "CREATE TABLE `big` (`id` int PRIMARY KEY, `gone` int, `kept` varchar(300))"),
        QStringLiteral("INSERT INTO `big` SELECT seq, seq, REPEAT('x', 300) FROM seq_1_to_100000"),
    });
    TableWindow* form = open(QStringLiteral("big"));
    ASSERT_NE(form, nullptr);
    // Without this the test could pass on a table already read to its end and prove nothing about
    // streaming.
    ASSERT_FALSE(form->dataQuery()->isFetchComplete()); // the grid has read its first rows only
    showTab(form, "tabColumns");
    select(list(form, "fraColumns"), {QStringLiteral("gone")});
    DialogDriver driver;
    driver.on(QStringLiteral("Confirm"), [](QDialog* dialog) {
        qobject_cast<QMessageBox*>(dialog)->button(QMessageBox::Yes)->click();
    });
    action(form, "actDropField")->trigger();
    // The grid shows the table as it is now, once read again.
    ASSERT_TRUE(settled(form));
    EXPECT_TRUE(driver.errors.isEmpty()) << driver.errors.join(u'\n').toStdString();
    EXPECT_EQ(serverColumns(QStringLiteral("big")),
              (QStringList{QStringLiteral("id"), QStringLiteral("kept")}));
    // Three columns less the dropped one: the grid must have taken over the new layout, not just
    // kept its old rows.
    EXPECT_EQ(form->dataView()->model()->columnCount(), 2);
    EXPECT_GT(form->dataView()->model()->rowCount(), 0);
}

TEST_F(TableWindowTest, DropsTheSelectedForeignKey)
{
    TableWindow* form = open(QStringLiteral("OrderLines"));
    ASSERT_NE(form, nullptr);
    showTab(form, "tabForeing");
    QTreeWidget* keys = list(form, "fradxConstraints");
    select(keys, {QStringLiteral("`fk it``s`")});
    QAction* drop = action(form, "actDropForeingKey");
    ASSERT_TRUE(drop->isEnabled());
    // No answer is registered, unlike for columns. The driver is here to gather the errors checked
    // below.
    DialogDriver driver;
    drop->trigger();
    ASSERT_TRUE(settled(form));
    EXPECT_TRUE(driver.errors.isEmpty()) << driver.errors.join(u'\n').toStdString();
    EXPECT_EQ(keys->topLevelItemCount(), 0);
    const QStringList create =
        queryRows(m_database->admin(), QStringLiteral("SHOW CREATE TABLE `OrderLines`"));
    ASSERT_EQ(create.size(), 1);
    // The search is for FOREIGN KEY and not for the constraint's name, because dropping a foreign
    // key leaves behind the index InnoDB made for it, which bears the same name.
    EXPECT_FALSE(create[0].contains(QStringLiteral("FOREIGN KEY")));
}

// What the window sends reaches the server as written, for a table outside the current
// database whose names hold back-quotes, blanks and non-ASCII letters.
TEST_F(TableWindowTest, StatementsReachTheServerAsWritten)
{
    // A second database that is not the window's current one, so statements reach its table only
    // with the database name in front.
    test::TestDatabase other(QStringLiteral("other"));
    other.execAll({
        QStringLiteral("CREATE TABLE `Eltern` (`id` int PRIMARY KEY) ENGINE=InnoDB"),
        QStringLiteral("CREATE TABLE `Bestell``zeilen ü` (`id` int PRIMARY KEY, `co``l ä` int, "
                       "`p` int, CONSTRAINT `fk it``s ö` FOREIGN KEY (`p`) REFERENCES `Eltern` "
                       "(`id`)) ENGINE=InnoDB"),
    });
    TableWindow* form = openTableWindow(m_window->tableWindowContext(), other.name(),
                                        QStringLiteral("Bestell`zeilen ü"));
    ASSERT_NE(form, nullptr);
    // Database and table are quoted separately and joined by a dot. The back-quote within the
    // table name is doubled, the one form in which all the statements below must carry it.
    const QString name = QLatin1Char('`') + other.name() + QStringLiteral("`.`Bestell``zeilen ü`");
    EXPECT_EQ(form->objectName(), name);

    showTab(form, "tabColumns");
    select(list(form, "fraColumns"), {QStringLiteral("co`l ä")});
    DialogDriver driver;
    driver.on(QStringLiteral("Confirm"), [](QDialog* dialog) {
        qobject_cast<QMessageBox*>(dialog)->button(QMessageBox::Yes)->click();
    });
    action(form, "actDropField")->trigger();
    // The drop has to be finished, and the lists read again, before the next tab and its key are
    // used.
    ASSERT_TRUE(settled(form));
    showTab(form, "tabForeing");
    select(list(form, "fradxConstraints"), {QStringLiteral("`fk it``s ö`")});
    action(form, "actDropForeingKey")->trigger();
    ASSERT_TRUE(settled(form));
    EXPECT_TRUE(driver.errors.isEmpty()) << driver.errors.join(u'\n').toStdString();

    // The grid's rows stream on a reader connection, so every session's log counts.
    const QStringList sent =
        queryRows(m_database->admin(),
                  QStringLiteral("SELECT argument FROM mysql.general_log WHERE "
                                 "thread_id <> CONNECTION_ID() AND LOCATE(") +
                      m_database->admin().quoteString(name) + QStringLiteral(", argument) > 0"));
    // The server logs a statement without the blanks around it.
    const QString expected[] = {
        QStringLiteral("select * from ") + name,
        QStringLiteral("show keys FROM ") + name,
        QStringLiteral("DESC ") + name,
        QStringLiteral("Alter table ") + name + QStringLiteral(" drop `co``l ä`"),
        QStringLiteral("ALTER TABLE ") + name + QStringLiteral(" DROP FOREIGN KEY `fk it``s ö`"),
    };
    // contains() compares whole entries, so a difference in case, quoting or inner blanks fails,
    // while order and repeats don't matter. The log table has rows only if the server writes its
    // general log to tables.
    for (const QString& statement : expected)
        EXPECT_TRUE(sent.contains(statement)) << statement.toStdString();
}

TEST_F(TableWindowTest, ForeignKeyColumnsOfferTheReferencedRows)
{
    // Written before the window opens, since the lookups are expected as soon as open() returns.
    session::writeOptionBool(session::opt::ValueListForForeignKeys, true);
    TableWindow* form = open(QStringLiteral("OrderLines"));
    ASSERT_NE(form, nullptr);
    QTableView* grid = form->dataView();
    // One list per key column; the other columns edit as text.
    EXPECT_EQ(form->lookupQueries().size(), 2u);
    // The cast gives null both for a column without a delegate and for one with a delegate of
    // another kind, so either passes.
    EXPECT_EQ(qobject_cast<ForeignKeyDelegate*>(grid->itemDelegateForColumn(0)), nullptr);
    EXPECT_EQ(qobject_cast<ForeignKeyDelegate*>(grid->itemDelegateForColumn(3)), nullptr);
    // `b` is the second column of the key and refers to `y`, so its list must take its values from
    // there and not from `x`.
    auto* delegateB = qobject_cast<ForeignKeyDelegate*>(grid->itemDelegateForColumn(2));
    ASSERT_NE(delegateB, nullptr);
    EXPECT_EQ(delegateB->keyColumn(), 2); // `y` among label, x, y

    grid->model()->fetchMore({});
    const QModelIndex first = grid->model()->index(0, 1);
    grid->setCurrentIndex(first);
    grid->edit(first);
    // indexWidget() returns the editor the view has opened on that cell.
    auto* combo = qobject_cast<ForeignKeyCombo*>(grid->indexWidget(first));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->currentText(), QStringLiteral("1"));
    // Closes the editor as its delegate would. No commitData comes before it, so the first row
    // keeps its value.
    emit grid->itemDelegateForColumn(1)->closeEditor(combo);

    // A row added to the referenced table shows when the list opens again.
    m_database->exec(QStringLiteral("INSERT INTO `Parent` VALUES ('three', 3, 30)"));
    const QModelIndex empty = grid->model()->index(2, 1); // a NULL: no row current
    grid->setCurrentIndex(empty);
    grid->edit(empty);
    combo = qobject_cast<ForeignKeyCombo*>(grid->indexWidget(empty));
    ASSERT_NE(combo, nullptr);
    // NULL matches no referenced row, so nothing is chosen, rather than the first entry.
    EXPECT_EQ(combo->currentIndex(), -1);
    combo->showPopup();
    // Opening the list starts a new read, and the entries can be counted on only once it has
    // ended.
    ASSERT_TRUE(waitUntil([combo] { return !combo->isReading(); }));
    QStringList offered;
    for (int i = 0; i < combo->count(); ++i)
        offered.append(combo->itemText(i));
    EXPECT_EQ(offered,
              (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
    combo->hidePopup();

    // Choosing a row stores its key value in the row on the server.
    combo->setCurrentIndex(2);
    // The order matters: commitData moves the chosen value into the model, and submit() then sends
    // the changed row to the server.
    emit grid->itemDelegateForColumn(1)->commitData(combo);
    grid->model()->submit(); // as the view does when the editor closes: posted in the background
    ASSERT_TRUE(waitUntil([form] { return !form->fraData()->isBusy(); }));
    // Back in Browse the row is no longer being edited, so the post has gone through.
    EXPECT_EQ(form->fraData()->mySqlTable()->state(), db::Query::State::Browse);
    EXPECT_EQ(queryRows(m_database->admin(),
                        QStringLiteral("SELECT `a` FROM `OrderLines` WHERE `id` = 3")),
              QStringList{QStringLiteral("3")});
}

TEST_F(TableWindowTest, LookupsFollowTheirColumnsWhenAColumnBeforeThemIsDropped)
{
    session::writeOptionBool(session::opt::ValueListForForeignKeys, true);
    TableWindow* form = open(QStringLiteral("OrderLines"));
    ASSERT_NE(form, nullptr);
    showTab(form, "tabColumns");
    select(list(form, "fraColumns"), {QStringLiteral("id")});
    DialogDriver driver;
    driver.on(QStringLiteral("Confirm"), [](QDialog* dialog) {
        qobject_cast<QMessageBox*>(dialog)->button(QMessageBox::Yes)->click();
    });
    action(form, "actDropField")->trigger();
    EXPECT_TRUE(driver.errors.isEmpty()) << driver.errors.join(u'\n').toStdString();
    QTableView* grid = form->dataView();
    ASSERT_TRUE(settled(form));
    ASSERT_EQ(grid->model()->columnCount(), 3); // a, b, note
    // Without `id`, `a` moves from column 1 to 0 and `b` from 2 to 1. Column 2 had the list for
    // `b` and now holds `note`, so the old delegate must be gone from it.
    EXPECT_NE(qobject_cast<ForeignKeyDelegate*>(grid->itemDelegateForColumn(0)), nullptr);
    EXPECT_NE(qobject_cast<ForeignKeyDelegate*>(grid->itemDelegateForColumn(1)), nullptr);
    EXPECT_EQ(qobject_cast<ForeignKeyDelegate*>(grid->itemDelegateForColumn(2)), nullptr);
    // Still two: reading the table again must replace the lookups, not add to them.
    EXPECT_EQ(form->lookupQueries().size(), 2u);
}

TEST_F(TableWindowTest, TableWithoutForeignKeysGetsNoLookups)
{
    // The option is on, so having no lookups is due to the table and not to the setting.
    session::writeOptionBool(session::opt::ValueListForForeignKeys, true);
    TableWindow* form = open(QStringLiteral("Parent"));
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->lookupQueries().empty());
    showTab(form, "tabForeing");
    EXPECT_EQ(list(form, "fradxConstraints")->topLevelItemCount(), 0);
}

} // namespace
