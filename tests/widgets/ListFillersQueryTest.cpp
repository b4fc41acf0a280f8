/*
 * Runs the functions that fill trees, combo boxes and lists from query results against a real
 * server. The fixture gives each test a session and a database with two tables and a view; a test
 * opens a query, hands it to a filler and checks the nodes or items, and whether the query was
 * closed. Fillers start at the query's current row and use it up, so a second fill needs a new
 * query.
 */
#include "SessionFixture.h"
#include "WidgetTestSupport.h"

#include "widgets/ListFillers.h"
#include "session/SessionQueries.h"
#include "db/Query.h"

#include <QComboBox>
#include <QListWidget>
#include <QTreeWidget>

using namespace calvenor;
using namespace calvenor::session;
using namespace calvenor::widgets;
using calvenor::test::childTexts;

namespace {

class Fillers : public test::SessionFixture
{
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so without
        // this check the code below would go on without a usable database.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_database->execAll({QStringLiteral("CREATE TABLE orders (id INT)"),
                             QStringLiteral("CREATE TABLE items (id INT)"),
                             QStringLiteral("CREATE VIEW summary AS SELECT 1 AS n")});
    }

    // The result has the name in the first column and the kind, table or view, in the second,
    // which the node fillers use to tell them apart.
    std::unique_ptr<db::Query> fullTables()
    {
        return openQuery(m_session,
                         QStringLiteral("show full tables from `%1`").arg(m_database->name()));
    }

    // GoogleTest creates a new fixture for each test, so each starts with an empty tree.
    QTreeWidget m_tree;
};

TEST_F(Fillers, TablesAndViewsAreSeparatedByTheSecondColumn)
{
    QTreeWidgetItem* tables = addFolderNode(&m_tree, nullptr, img::Folder, "Tables", FolderState);
    QTreeWidgetItem* views = addFolderNode(&m_tree, nullptr, img::Folder, "Views", FolderState);
    auto query = fullTables();
    fillTableNodesSkipViews(&m_tree, tables, img::Table, ObjectState, *query);
    // The tree filler closes the query, which is why the views below need a new one.
    EXPECT_FALSE(query->isActive());
    EXPECT_EQ(childTexts(tables), (QStringList{"items", "orders"}));
    QTreeWidgetItem* orders = tables->child(1);
    EXPECT_EQ(nodeImage(orders), img::Table);
    EXPECT_EQ(nodeState(orders), ObjectState);
    // A table node gets an "Index" folder that already holds one child, "/-1"; a view node gets no
    // children.
    EXPECT_EQ(childTexts(orders), QStringList{"Index"});
    EXPECT_EQ(nodeState(orders->child(0)), FolderState);
    EXPECT_EQ(childTexts(orders->child(0)), QStringList{"/-1"});

    query = fullTables();
    fillViewNodes(&m_tree, views, img::View, ObjectState, *query);
    EXPECT_EQ(childTexts(views), QStringList{"summary"});
    EXPECT_EQ(views->child(0)->childCount(), 0);
}

TEST_F(Fillers, FillersReadFromTheCurrentRowOn)
{
    auto query =
        openQuery(m_session, QStringLiteral("SELECT id, name FROM (SELECT 1 id, 'a' name UNION "
                                            "SELECT 2, 'b' UNION SELECT 3, 'c') x ORDER BY id"));
    // The query opens on its first row, so this skips "a" and leaves "b" and "c" for the combo
    // box.
    query->next();
    QComboBox combo;
    // The field is found whatever the case of its name.
    fillComboFromField(&combo, *query, QStringLiteral("NAME"));
    EXPECT_EQ(combo.count(), 2);
    EXPECT_EQ(combo.itemText(0), QStringLiteral("b"));
    EXPECT_TRUE(query->eof());
    EXPECT_TRUE(query->isActive()); // only the tree fillers close it

    // A query at its end adds nothing, but the tree filler still clears the old children.
    QTreeWidgetItem* parent = addTreeNode(&m_tree, nullptr, img::Folder, "f", FolderState);
    addTreeNode(&m_tree, parent, img::Table, "old", ObjectState);
    fillTreeFromField(&m_tree, parent, img::Table, ObjectState, *query, QStringLiteral("name"));
    EXPECT_EQ(parent->childCount(), 0);

    QListWidget list;
    auto again = openQuery(m_session, QStringLiteral("SELECT 'x', 'y'"));
    // Columns count from 0, so 1 picks "y".
    fillListBoxFromColumn(&list, *again, 1);
    ASSERT_EQ(list.count(), 1);
    EXPECT_EQ(list.item(0)->text(), QStringLiteral("y"));
    QComboBox byColumn;
    // A failed statement still returns a query object, and a filler given it adds nothing.
    auto failed = openQuery(m_session, QStringLiteral("SELECT * FROM nowhere_at_all"));
    fillComboFromColumn(&byColumn, *failed, 0);
    EXPECT_EQ(byColumn.count(), 0);
    EXPECT_EQ(m_errors.size(), 1); // the error event showed the failure
}

TEST_F(Fillers, DatabaseTreeMarksTheCurrentDatabaseAndAddsFoldersByVersion)
{
    QTreeWidgetItem* root = resetTreeRoot(&m_tree, img::Root, QStringLiteral("MySQL Server"));
    // Limits the list to the test's own database, as the server may hold others.
    const QString like = QStringLiteral("like '%1'").arg(m_database->name());
    fillDatabaseTree(m_session, &m_tree, root, like, 10);
    ASSERT_EQ(root->childCount(), 1);
    EXPECT_EQ(nodeImage(root->child(0)), img::CurrentDatabase);
    // For a database node the state is the same constant as its image, unlike the table nodes with
    // their separate ObjectState.
    EXPECT_EQ(nodeState(root->child(0)), img::CurrentDatabase);
    EXPECT_EQ(childTexts(root->child(0)),
              (QStringList{"Tables", "Views", "Procedures", "Functions", "Triggers", "UDFs"}));

    // Resetting the root drops the old tree, so one top-level item remains at the end.
    root = resetTreeRoot(&m_tree, img::Root, QStringLiteral("MySQL Server"));
    // A database the session isn't using, so it gets the ordinary image and state.
    test::TestDatabase other(QStringLiteral("fill"));
    // The last argument is the server's major version: 4 gives only the Tables and UDFs folders,
    // while 10 above adds views, procedures, functions and triggers.
    fillDatabaseTree(m_session, &m_tree, root, QStringLiteral("like '%1'").arg(other.name()), 4);
    ASSERT_EQ(root->childCount(), 1);
    EXPECT_EQ(nodeImage(root->child(0)), img::Database);
    EXPECT_EQ(nodeState(root->child(0)), img::Database);
    EXPECT_EQ(childTexts(root->child(0)), (QStringList{"Tables", "UDFs"}));
    EXPECT_EQ(m_tree.topLevelItemCount(), 1);
}

} // namespace
