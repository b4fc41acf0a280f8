/*
 * Checks how foreign keys are read from a live server and turned into lookup lists for a grid.
 * Each test gets its own freshly filled database, loads the keys of a table, finds an entry by
 * column name and compares the entry, or the rows its lookup query returns, with known values. The
 * names contain a backtick and spaces, so wrong quoting shows up as a failed query.
 */
#include "TestServer.h"

#include "db/Connection.h"
#include "db/Query.h"
#include "sqledit/ForeignKeyColumns.h"

#include <gtest/gtest.h>

using namespace calvenor;
using namespace calvenor::sqledit;
using namespace calvenor::test;

namespace {

// A referenced table with awkward names and a composite key, a child that references it over
// both columns and, over one more column, a second parent.
class ForeignKeysTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The server check comes first, since the steps after it need a connection.
        CALVENOR_REQUIRE_SERVER();
        m_db = std::make_unique<TestDatabase>(QStringLiteral("fk"));
        // Both parents are created before the child, because InnoDB refuses a foreign key to a
        // table that does not exist yet.
        m_db->execAll({
            QStringLiteral("CREATE TABLE `pa``rent` (`label` varchar(20), `x y` int NOT NULL, "
                           "`z` int NOT NULL, PRIMARY KEY (`x y`, `z`)) ENGINE=InnoDB"),
            QStringLiteral("CREATE TABLE `other` (`id` int PRIMARY KEY) ENGINE=InnoDB"),
            QStringLiteral("CREATE TABLE `child` (`id` int PRIMARY KEY, `a` int, `b` int, "
                           "`o` int, CONSTRAINT `fk ab` FOREIGN KEY (`a`, `b`) REFERENCES "
                           "`pa``rent` (`x y`, `z`), FOREIGN KEY (`o`) REFERENCES `other` (`id`)) "
                           "ENGINE=InnoDB"),
            QStringLiteral("INSERT INTO `pa``rent` VALUES ('one', 1, 10), ('two', 2, 20)"),
        });
        m_conn = connect(m_db->name());
    }

    // Members are destroyed in reverse order, so the connection closes before the test database
    // goes. Keep m_conn below m_db.
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<db::Connection> m_conn;
};

TEST_F(ForeignKeysTest, CompositeKeyGivesOneEntryPerColumn)
{
    const TMyFKS keys = loadForeignKeys(*m_conn, QStringLiteral("child"), m_db->name());
    // Two entries come from the composite key over a and b, one from the key over o.
    ASSERT_EQ(keys.size(), 3u);
    const int a = findForeignKey(keys, QStringLiteral("a"));
    const int b = findForeignKey(keys, QStringLiteral("b"));
    const int o = findForeignKey(keys, QStringLiteral("o"));
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    ASSERT_GE(o, 0);
    EXPECT_EQ(findForeignKey(keys, QStringLiteral("A")), -1); // case counts
    EXPECT_EQ(findForeignKey(keys, QStringLiteral("id")), -1);

    struct Expected
    {
        // Position returned by findForeignKey, so the table below does not depend on the order in
        // which the keys were loaded.
        int at;
        const char* referencedTable;
        const char* referencedColumn;
        // Zero-based position among all columns of the referenced table: label is 0, so x y is 1
        // and z is 2.
        int referencedIndex;
        // Both lists name every column of the referenced table, not just the key; one is joined
        // with commas, the other with semicolons.
        const char* listColumns;
        const char* listFieldNames;
    };
    const Expected expected[] = {
        {a, "pa`rent", "x y", 1, "label,x y,z", "label;x y;z"},
        {b, "pa`rent", "z", 2, "label,x y,z", "label;x y;z"},
        {o, "other", "id", 0, "id", "id"},
    };
    for (const Expected& e : expected) {
        const ForeignKeyColumn& key = keys[size_t(e.at)];
        SCOPED_TRACE(key.Column.toStdString());
        EXPECT_EQ(key.ReferencedTable, QString::fromUtf8(e.referencedTable));
        EXPECT_EQ(key.ReferencedColumn, QString::fromUtf8(e.referencedColumn));
        EXPECT_EQ(key.ReferencedSchema, m_db->name());
        EXPECT_EQ(key.ConstraintSchema, m_db->name());
        EXPECT_EQ(key.Schema, m_db->name());
        EXPECT_EQ(key.Table, QStringLiteral("child"));
        EXPECT_EQ(key.ReferencedColumnIndex, e.referencedIndex);
        EXPECT_EQ(key.ListColumns, QString::fromUtf8(e.listColumns));
        EXPECT_EQ(key.ListFieldNames, QString::fromUtf8(e.listFieldNames));
    }
}

TEST_F(ForeignKeysTest, LookupListReadsTheReferencedTableWhateverItsNames)
{
    const TMyFKS keys = loadForeignKeys(*m_conn, QStringLiteral("child"), m_db->name());
    const int a = findForeignKey(keys, QStringLiteral("a"));
    ASSERT_GE(a, 0);
    // Each row is one string with its fields joined by a bar. The label column is included
    // although it is not part of the key.
    EXPECT_EQ(queryRows(*m_conn, lookupSql(keys[size_t(a)])),
              (QStringList{QStringLiteral("one|1|10"), QStringLiteral("two|2|20")}));
}

TEST_F(ForeignKeysTest, TablesWithoutKeysOrMissingGiveNothing)
{
    // The child refers to this table, but being referenced does not count: only a table's own
    // foreign keys are loaded.
    EXPECT_TRUE(loadForeignKeys(*m_conn, QStringLiteral("other"), m_db->name()).empty());
    EXPECT_TRUE(loadForeignKeys(*m_conn, QStringLiteral("missing"), m_db->name()).empty());

    // Starting values that differ from any cleared state show what the call writes. For a missing
    // table both strings are emptied, while the index is left at 7.
    QString columns = QStringLiteral("old"), names = QStringLiteral("old");
    int index = 7;
    referencedColumns(*m_conn, m_db->name(), QStringLiteral("missing"), QStringLiteral("x"),
                      columns, index, names);
    EXPECT_TRUE(columns.isEmpty());
    EXPECT_TRUE(names.isEmpty());
    EXPECT_EQ(index, 7);
}

} // namespace
