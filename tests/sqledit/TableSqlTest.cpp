/*
 * Pins down the exact text of the SQL that TableSql builds, including blanks and letter case. Each
 * WindowCase passes a database, a table and the current database to the constructor and lists the
 * text expected from each getter and drop statement. The second test covers the static builders,
 * which need no TableSql object. Only strings are compared, so no server is involved.
 */
#include "QtPrinters.h"

#include "sqledit/TableSql.h"

#include <gtest/gtest.h>

using namespace calvenor::sqledit;

namespace {

// One table as a window names it, and every statement the window sends about it.
struct WindowCase
{
    const char* what;
    QString database;
    QString table;
    QString current; // the connection's database when the window opens
    // Given without quotes, as is the constraint; the builder adds the back-quotes.
    QString column;
    QString constraint;
    // expected
    QString objectName;
    // Names the database even if it is the current one, and leaves it out only when it is empty.
    QString qualifiedName;
    // This and the next three statements use objectName, so they name the database only when it is
    // neither empty nor the current one.
    QString selectAll;
    QString showKeys;
    QString describe;
    // Ends with a blank, which counts in the comparison.
    QString dropColumn;
    // Starts with a blank and uses qualifiedName, unlike dropColumn: for `items` in the current
    // database shop it still says `shop`.`items`.
    QString dropForeignKey;
};

// Must stay in the same namespace as WindowCase, because GoogleTest finds it by argument-dependent
// lookup.
void PrintTo(const WindowCase& c, std::ostream* os)
{
    *os << c.what;
}

class TableSqlStatements : public testing::TestWithParam<WindowCase>
{
};

TEST_P(TableSqlStatements, AreExactlyTheTextSent)
{
    const WindowCase& c = GetParam();
    const TableSql sql(c.database, c.table, c.current);
    // Both getters return the names as they were passed in; quoting is applied only in the names
    // and statements built from them.
    EXPECT_EQ(sql.database(), c.database);
    EXPECT_EQ(sql.table(), c.table);
    // For shop.items this is `items` while shop is current, and `shop`.`items` while office is.
    EXPECT_EQ(sql.objectName(), c.objectName);
    EXPECT_EQ(sql.qualifiedName(), c.qualifiedName);
    EXPECT_EQ(sql.selectAll(), c.selectAll);
    EXPECT_EQ(sql.showKeys(), c.showKeys);
    EXPECT_EQ(sql.describe(), c.describe);
    EXPECT_EQ(sql.dropColumn(c.column), c.dropColumn);
    EXPECT_EQ(sql.dropForeignKey(c.constraint), c.dropForeignKey);
}

// Quoting doubles each back-quote inside a name, so it`em``s, with one and then two of them,
// becomes `it``em````s`. An empty current database matches no named one, so that case is qualified
// throughout. An empty database gives plain `t`, without a leading dot or an empty pair of quotes.
INSTANTIATE_TEST_SUITE_P(
    Names, TableSqlStatements,
    testing::Values(
        WindowCase{"table of the current database", "shop", "items", "shop", "price", "fk_item",
                   "`items`", "`shop`.`items`", "select * from `items`", "show keys FROM `items`",
                   "DESC `items`", "Alter table `items` drop `price` ",
                   " ALTER TABLE `shop`.`items` DROP FOREIGN KEY `fk_item`"},
        WindowCase{"database other than the current one", "shop", "items", "office", "price",
                   "fk_item", "`shop`.`items`", "`shop`.`items`", "select * from `shop`.`items`",
                   "show keys FROM `shop`.`items`", "DESC `shop`.`items`",
                   "Alter table `shop`.`items` drop `price` ",
                   " ALTER TABLE `shop`.`items` DROP FOREIGN KEY `fk_item`"},
        WindowCase{"back-quotes inside names, no database current", "we`b", "it`em``s", "", "co`l",
                   "fk it`s", "`we``b`.`it``em````s`", "`we``b`.`it``em````s`",
                   "select * from `we``b`.`it``em````s`", "show keys FROM `we``b`.`it``em````s`",
                   "DESC `we``b`.`it``em````s`", "Alter table `we``b`.`it``em````s` drop `co``l` ",
                   " ALTER TABLE `we``b`.`it``em````s` DROP FOREIGN KEY `fk it``s`"},
        WindowCase{"blanks and non-ASCII letters", QStringLiteral("Läden 2026"),
                   QStringLiteral("Größe ü"), QStringLiteral("Läden 2026"),
                   QStringLiteral("prix €"), QStringLiteral("clé étrangère"),
                   QStringLiteral("`Größe ü`"), QStringLiteral("`Läden 2026`.`Größe ü`"),
                   QStringLiteral("select * from `Größe ü`"),
                   QStringLiteral("show keys FROM `Größe ü`"), QStringLiteral("DESC `Größe ü`"),
                   QStringLiteral("Alter table `Größe ü` drop `prix €` "),
                   QStringLiteral(" ALTER TABLE `Läden 2026`.`Größe ü` DROP FOREIGN KEY "
                                  "`clé étrangère`")},
        // A name put into the drop template is never read again as one of its macros.
        WindowCase{"names that look like macros", "db", "&field", "db", "&table", "&x", "`&field`",
                   "`db`.`&field`", "select * from `&field`", "show keys FROM `&field`",
                   "DESC `&field`", "Alter table `&field` drop `&table` ",
                   " ALTER TABLE `db`.`&field` DROP FOREIGN KEY `&x`"},
        WindowCase{"table without a database", "", "t", "shop", "c", "k", "`t`", "`t`",
                   "select * from `t`", "show keys FROM `t`", "DESC `t`",
                   "Alter table `t` drop `c` ", " ALTER TABLE `t` DROP FOREIGN KEY `k`"}));

TEST(TableSql, StatementsAboutOtherTables)
{
    struct Case
    {
        QString built;
        QString expected;
    };
    // describeInCurrentDatabase() leaves the database out, while showColumns() and selectColumns()
    // write it in front of the table. Columns are quoted one by one and joined with a comma and a
    // blank, so the comma and semicolon in the name ü,; stay inside its quotes, and a single
    // column gets no separator.
    const Case cases[] = {
        {TableSql::describeInCurrentDatabase(QStringLiteral("t")), QStringLiteral("DESC `t`")},
        {TableSql::describeInCurrentDatabase(QStringLiteral("Bé`l ä")),
         QStringLiteral("DESC `Bé``l ä`")},
        {TableSql::showColumns(QStringLiteral("we`b"), QStringLiteral("pa`rent ü")),
         QStringLiteral("show columns from `we``b`.`pa``rent ü`")},
        {TableSql::selectColumns(
             QStringLiteral("s"), QStringLiteral("t"),
             {QStringLiteral("a`b"), QStringLiteral("x y"), QStringLiteral("ü,;")}),
         QStringLiteral("select `a``b`, `x y`, `ü,;` from `s`.`t`")},
        {TableSql::selectColumns(QStringLiteral("s"), QStringLiteral("t"), {QStringLiteral("id")}),
         QStringLiteral("select `id` from `s`.`t`")},
        // The database and table are bound as the parameters :schema and :table.
        {TableSql::foreignKeyColumns(),
         QStringLiteral("SELECT * \nFROM information_schema.KEY_COLUMN_USAGE \n WHERE "
                        "TABLE_SCHEMA =:schema AND TABLE_NAME =:table AND \n CONSTRAINT_NAME "
                        "<>'PRIMARY'\n AND REFERENCED_TABLE_NAME is not null")},
    };
    // The rows carry no label; a mismatch prints both texts, which is enough to tell which builder
    // failed.
    for (const Case& c : cases)
        EXPECT_EQ(c.built, c.expected);
}

} // namespace
