/*
 * Compares the SQL text built for navigator folders and for dropping objects with literal expected
 * strings, without a server. Tables of cases feed folderStatement and dropStatementFor, and the
 * comparison is exact, so doubled and trailing blanks count too.
 */
#include "session/NavigatorSql.h"

#include "db/Connection.h"

#include <gtest/gtest.h>

using namespace calvenor::session;

namespace {

// The strings of the place are, in order, database, table and name pattern; an empty pattern adds
// no "like" part.
struct FolderCase
{
    NavigatorFolder folder;
    int major;
    FolderPlace place;
    const char* sql;
};

TEST(NavigatorSql, FolderStatementsKeepTheirBlanksAndQuoteEveryName)
{
    const FolderCase cases[] = {
        {NavigatorFolder::Tables, 10, {"shop", "", ""}, "show full tables  from `shop`"},
        {NavigatorFolder::Tables, 5, {"shop", "", "A%"}, "show full tables  from `shop` like 'A%'"},
        {NavigatorFolder::Tables, 4, {"shop", "", ""}, "show tables  from `shop`"},
        {NavigatorFolder::Views,
         10,
         {"sh`op", "", "V'\\"},
         "show full tables  from `sh``op` like 'V''\\\\'"},
        {NavigatorFolder::Udfs, 10, {"shop", "", "A%"}, "SELECT * FROM mysql.func "},
        {NavigatorFolder::Index,
         10,
         {"shop", "Order Lines", ""},
         "show index from `Order Lines` from `shop`"},
        {NavigatorFolder::Users,
         10,
         {},
         " SELECT distinct user FROM mysql.user WHERE LENGTH(user)> 0 AND user.User <> "
         "'mariadb.sys'"},
        {NavigatorFolder::Procedures,
         10,
         {"Shop", "", ""},
         "SHOW PROCEDURE STATUS where cast(db as binary) = X'53686f70'"},
        {NavigatorFolder::Functions,
         10,
         {"a\\'B", "", ""},
         "SHOW FUNCTION STATUS where cast(db as binary) = X'615c2742'"},
        {NavigatorFolder::Triggers, 10, {"sh`op", "", ""}, "SHOW TRIGGERS FROM `sh``op`"},
    };
    const calvenor::db::Connection offline; // quotes as no sql_mode can misread
    for (const FolderCase& c : cases)
        EXPECT_EQ(folderStatement(c.folder, c.major, c.place, offline), QString::fromUtf8(c.sql))
            << c.sql;
}

// The table is filled in for Index and PrimaryKey alone; kind is the word that goes with the
// statement.
struct DropCase
{
    NavigatorObject object;
    const char* table;
    const char* name;
    const char* sql;
    const char* kind;
};

TEST(NavigatorSql, DropsNameTheObjectInItsOwnDatabase)
{
    // A Udf is dropped without a database in front, while a stored function is qualified with one
    // although both have the kind FUNCTION. PrimaryKey leaves its name out of the SQL and reports
    // the kind INDEX.
    const DropCase cases[] = {
        {NavigatorObject::Udf, "", "my`udf", "DROP FUNCTION `my``udf`", "FUNCTION"},
        {NavigatorObject::Procedure, "", "p 1", "DROP PROCEDURE `d b`.`p 1`", "PROCEDURE"},
        {NavigatorObject::Function, "", "f", "DROP FUNCTION `d b`.`f`", "FUNCTION"},
        {NavigatorObject::Trigger, "", "t`r", "DROP TRIGGER `d b`.`t``r`", "TRIGGER"},
        {NavigatorObject::Table, "", "Ta ble", "DROP TABLE `d b`.`Ta ble`", "TABLE"},
        {NavigatorObject::View, "", "v", "DROP VIEW `d b`.`v`", "VIEW"},
        {NavigatorObject::Index, "T`1", "ix 1", "DROP INDEX `ix 1` ON `d b`.`T``1`", "INDEX"},
        {NavigatorObject::PrimaryKey, "T", "PRIMARY", "ALTER TABLE `d b`.`T` DROP PRIMARY KEY ",
         "INDEX"},
    };
    for (const DropCase& c : cases) {
        const DropStatement drop = dropStatementFor(
            c.object, QStringLiteral("d b"), QString::fromUtf8(c.table), QString::fromUtf8(c.name));
        EXPECT_EQ(drop.sql, QString::fromUtf8(c.sql));
        EXPECT_EQ(drop.kind, QString::fromUtf8(c.kind)) << c.sql;
    }
    // The question shows the name as it is, without backticks, and has a blank before the question
    // mark.
    EXPECT_EQ(DropQuestion(QStringLiteral("TABLE"), QStringLiteral("Ta ble")),
              QStringLiteral("Drop TABLE Ta ble ?"));
}

TEST(NavigatorSql, DropIndexActionQuotesIndexDatabaseAndTable)
{
    // The leading & must stay in the quoted name as plain text, and the backtick in the table name
    // is doubled.
    EXPECT_EQ(dropIndexActionStatement(QStringLiteral("d"), QStringLiteral("t`x"),
                                       QStringLiteral("&other ix")),
              QStringLiteral("drop index `&other ix` on `d`.`t``x`"));
}

} // namespace
