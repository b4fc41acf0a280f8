/*
 * Checks the text side of routine handling without a server: reading a CREATE statement, preparing
 * it for sending and building SQL for routines, triggers, views, UDFs and table clones. A table of
 * statements drives findRoutineStart, which reports the keyword, qualifier, name and their
 * position in the text. The builders are compared with exact strings, so a change in spacing,
 * quoting or letter case fails here. The one connection object is never connected and serves only
 * to quote strings.
 */
#include "admin/ObjectStatements.h"
#include "admin/RoutineCompiler.h"
#include "admin/RoutineSource.h"

#include "db/Connection.h"
#include "db/SqlText.h"

#include <gtest/gtest.h>

using namespace calvenor;
using namespace calvenor::admin;

namespace {

// A statement and what findRoutineStart must report for it. The keyword is expected in the letter
// case of the text, so "create function" gives "function".
struct StartCase
{
    const char* text;
    const char* keyword;
    // Empty when the statement names its object without a qualifier.
    const char* database;
    // The name with its quoting undone: `t`` x` in the text is t` x here.
    const char* name;
    bool orReplace;
};

// Makes GoogleTest print the statement itself as the parameter, which identifies the failing case.
void PrintTo(const StartCase& c, std::ostream* os)
{
    *os << c.text;
}

// Carries no state; it only ties the parameter type to the tests below.
class RoutineStartCases : public testing::TestWithParam<StartCase>
{
};

TEST_P(RoutineStartCases, FindsKindNameAndQualifier)
{
    const StartCase& c = GetParam();
    const QString text = QString::fromUtf8(c.text);
    const RoutineStart start = findRoutineStart(text);
    // Fatal on purpose, as the other fields say nothing about the text when no start was found.
    ASSERT_TRUE(start.found) << c.text;
    EXPECT_EQ(start.keyword, QString::fromUtf8(c.keyword));
    EXPECT_EQ(start.database, QString::fromUtf8(c.database));
    EXPECT_EQ(start.name, QString::fromUtf8(c.name));
    EXPECT_EQ(start.orReplace, c.orReplace);
    // The span covers the name as written, so it can be replaced in place.
    const QString written = text.mid(start.nameStart, start.nameEnd - start.nameStart);
    // nameEnd lies one past the last character. Only the first character is compared, because the
    // written form keeps its quotes: the span of `t`` x` does not contain the name t` x.
    EXPECT_TRUE(written.contains(QString::fromUtf8(c.name).left(1))) << written.toStdString();
    EXPECT_EQ(extractObjectKind(text), QString::fromUtf8(c.keyword));
}

// The DEFINER cases put a quoted user, a string, a function call or blanks around the equals sign
// ahead of the name, and none of these may be taken for it. Others place OR REPLACE, IF NOT
// EXISTS, AGGREGATE, comments or a DELIMITER line in the way.
INSTANTIATE_TEST_SUITE_P(
    Texts, RoutineStartCases,
    testing::Values(
        StartCase{"CREATE PROCEDURE p1(a INT) SELECT a", "PROCEDURE", "", "p1", false},
        StartCase{"create function `f 1`() returns int return 1", "function", "", "f 1", false},
        // what SHOW CREATE gives back
        StartCase{"CREATE DEFINER=`root`@`localhost` PROCEDURE `p`()\nBEGIN\nEND", "PROCEDURE", "",
                  "p", false},
        StartCase{"CREATE DEFINER='u'@'%' TRIGGER `t`` x` BEFORE INSERT ON a FOR EACH ROW SET "
                  "@x=1",
                  "TRIGGER", "", "t` x", false},
        StartCase{"CREATE OR REPLACE DEFINER=CURRENT_USER() FUNCTION `d`.`f`() RETURNS INT "
                  "RETURN 1",
                  "FUNCTION", "d", "f", true},
        StartCase{"CREATE OR REPLACE DEFINER = root@localhost PROCEDURE d2 . p2() BEGIN END",
                  "PROCEDURE", "d2", "p2", true},
        StartCase{"CREATE PROCEDURE IF NOT EXISTS `a'b\"c`() BEGIN END", "PROCEDURE", "", "a'b\"c",
                  false},
        StartCase{"CREATE AGGREGATE FUNCTION agg() RETURNS INT BEGIN RETURN 0; END", "FUNCTION", "",
                  "agg", false},
        // a comment mentioning CREATE before the statement is no statement
        StartCase{"-- create table x\n/* CREATE VIEW v */ # create\nCREATE PROCEDURE\n  real_one()"
                  " BEGIN END",
                  "PROCEDURE", "", "real_one", false},
        StartCase{"DELIMITER $$\nCREATE PROCEDURE dp() BEGIN SELECT 1; END$$\nDELIMITER ;\n",
                  "PROCEDURE", "", "dp", false}));

TEST(RoutineSource, ExtractsNameOfRoutinesOnly)
{
    EXPECT_EQ(extractObjectName(QStringLiteral("CREATE PROCEDURE `p1`(x INT) BEGIN END")),
              QStringLiteral("p1"));
    // A table has a kind but yields no name, so an empty name does not mean that the text holds no
    // CREATE statement.
    EXPECT_EQ(extractObjectName(QStringLiteral("CREATE TABLE t (a INT)")), QString());
    EXPECT_EQ(extractObjectName(QStringLiteral("select 1")), QString());
    EXPECT_EQ(extractObjectKind(QStringLiteral("create table t (a int)")), QStringLiteral("table"));
    EXPECT_EQ(extractObjectName(procedureTemplate()), QStringLiteral("new_procedure"));
    EXPECT_EQ(extractObjectKind(procedureTemplate()), QStringLiteral("PROCEDURE"));
    EXPECT_EQ(extractObjectName(functionTemplate()), QStringLiteral("my_function"));
}

TEST(RoutineSource, TemplatesHaveTheirHeaderAndBody)
{
    const QStringList proc = procedureTemplate().split(QLatin1Char('\n'));
    EXPECT_EQ(proc[0], QLatin1Char('/') + QString(76, QLatin1Char('*')));
    EXPECT_EQ(proc[1], QStringLiteral("--* File Name    : my_procedure.sql"));
    EXPECT_EQ(proc[2], QStringLiteral("--* Author       : Drovane"));
    EXPECT_EQ(proc[3], QStringLiteral("--* Description  : FUNCTION example code. "));
    EXPECT_EQ(proc[4], QString(77, QLatin1Char('*')) + QLatin1Char('/'));
    // No display widths: MySQL 8 warns of them.
    EXPECT_EQ(proc[7], QStringLiteral("CREATE PROCEDURE `new_procedure`(param1 INTEGER, OUT "
                                      "param2 INTEGER)"));
    EXPECT_EQ(proc.mid(8, 5), (QStringList{QStringLiteral("    NOT DETERMINISTIC"),
                                           QStringLiteral("    SQL SECURITY DEFINER"),
                                           QStringLiteral("    COMMENT ''"),
                                           QStringLiteral("BEGIN"), QStringLiteral("END;")}));
    const QStringList func = functionTemplate().split(QLatin1Char('\n'));
    EXPECT_EQ(func[1], QStringLiteral("--* File Name    : my_function.sql"));
    EXPECT_EQ(func[7], QStringLiteral("CREATE FUNCTION `my_function`(param1 INT)"));
    EXPECT_EQ(func[8], QStringLiteral("    RETURNS INT"));
    // With binary logging on (MySQL 8's default) a function must say what it does with data.
    EXPECT_EQ(func.mid(9, 2), (QStringList{QStringLiteral("    NOT DETERMINISTIC"),
                                           QStringLiteral("    READS SQL DATA")}));
    EXPECT_EQ(func.mid(13, 3), (QStringList{QStringLiteral("BEGIN"), QStringLiteral("RETURN 0;"),
                                            QStringLiteral("END;")}));
}

TEST(RoutineSource, StatementTextKeepsLinesAndDropsFinalDelimiter)
{
    // Only the semicolon after the last END and the blank lines go; the one after SELECT 1 is part
    // of the body and has to stay.
    EXPECT_EQ(statementText(QStringLiteral("CREATE PROCEDURE p() BEGIN SELECT 1; END;\n\n")),
              QStringLiteral("CREATE PROCEDURE p() BEGIN SELECT 1; END"));
    const QString delimited =
        QStringLiteral("DELIMITER $$\nCREATE PROCEDURE p()\nBEGIN SELECT 1; END$$\nDELIMITER ;\n");
    const QString sent = statementText(delimited);
    EXPECT_EQ(sent.split(QLatin1Char('\n')).size(), 3);
    EXPECT_EQ(sent.trimmed(), QStringLiteral("CREATE PROCEDURE p()\nBEGIN SELECT 1; END"));
    // A leading blank is the trace of the blanked DELIMITER line.
    EXPECT_TRUE(sent.startsWith(QLatin1Char(' ')));
}

TEST(RoutineSource, TriggerTableIsFound)
{
    const RoutineStart plain = findRoutineStart(
        QStringLiteral("CREATE TRIGGER t BEFORE INSERT ON `it``ems` FOR EACH ROW SET @a = 1"));
    // The table name comes back unquoted, like the routine name, with the doubled back-quote
    // reduced to one.
    EXPECT_EQ(plain.table, QStringLiteral("it`ems"));
    EXPECT_EQ(plain.tableDatabase, QString());
    const RoutineStart qualified = findRoutineStart(
        QStringLiteral("CREATE TRIGGER d.t AFTER DELETE ON d2.`x` FOR EACH ROW SET @a = 1"));
    // The table has its own qualifier, d2, which must not be mixed up with the trigger's, d.
    EXPECT_EQ(qualified.tableDatabase, QStringLiteral("d2"));
    EXPECT_EQ(qualified.table, QStringLiteral("x"));
    // A tableEnd of 0 marks a statement that has no trigger table.
    EXPECT_EQ(findRoutineStart(QStringLiteral("CREATE PROCEDURE p() BEGIN END")).tableEnd, 0);
}

TEST(RoutineSource, ParameterTypesAndSizes)
{
    EXPECT_EQ(parameterDataType(QStringLiteral("varchar(20)")), QStringLiteral("String"));
    EXPECT_EQ(parameterDataType(QStringLiteral("int(11)")), QStringLiteral("Integer"));
    EXPECT_EQ(parameterDataType(QStringLiteral("decimal(10,2)")), QStringLiteral("Float"));
    EXPECT_EQ(parameterDataType(QStringLiteral("datetime")), QStringLiteral("Date"));
    EXPECT_EQ(parameterDataType(QStringLiteral("timestamp")), QStringLiteral("TimeStamp"));
    EXPECT_EQ(parameterDataType(QStringLiteral("longtext")), QStringLiteral("Memo"));
    EXPECT_EQ(parameterDataType(QStringLiteral("blob")), QStringLiteral("BLOB"));
    // A type outside the known groups gets this name instead of an error or an empty text.
    EXPECT_EQ(parameterDataType(QStringLiteral("geometry")), QStringLiteral("Unknown"));
    EXPECT_EQ(parameterSize(QStringLiteral("varchar(20)")), 20);
    // With precision and scale given, the first number counts: decimal(10,2) gives 10. A type
    // without brackets gives 0.
    EXPECT_EQ(parameterSize(QStringLiteral("decimal(10,2)")), 10);
    EXPECT_EQ(parameterSize(QStringLiteral("date")), 0);
}

TEST(RoutineSource, ErrorLineOfServerMessage)
{
    EXPECT_EQ(errorLineOf(QStringLiteral("1064 You have an error in your SQL syntax; check the "
                                         "manual ... near 'SELEC 1' at line 3")),
              3);
    // The leading error code must not be mistaken for a line; 0 means the message names none.
    EXPECT_EQ(errorLineOf(QStringLiteral("1305 PROCEDURE x does not exist")), 0);
}

TEST(RoutineSource, KeywordsAndStatementsOfKinds)
{
    EXPECT_EQ(routineKeyword(QStringLiteral("Procedures")), QStringLiteral("PROCEDURE"));
    // Singular and lower case are accepted as well as the plural kind names; a kind that is no
    // routine or trigger gives an empty keyword.
    EXPECT_EQ(routineKeyword(QStringLiteral("function")), QStringLiteral("FUNCTION"));
    EXPECT_EQ(routineKeyword(QStringLiteral("Triggers")), QStringLiteral("TRIGGER"));
    EXPECT_EQ(routineKeyword(QStringLiteral("Views")), QString());
    // Database and name are quoted one by one, so the dot between them stays outside the quotes
    // and the semicolon in the name stays inside.
    EXPECT_EQ(showCreateStatement(QStringLiteral("Procedures"), QStringLiteral("d`b"),
                                  QStringLiteral("p; x")),
              QStringLiteral("SHOW CREATE PROCEDURE `d``b`.`p; x`"));
    // The name t` ends in three back-quotes: two for the doubled one and one that closes the
    // identifier.
    EXPECT_EQ(dropStatement(QStringLiteral("Triggers"), QStringLiteral("db"), QStringLiteral("t`")),
              QStringLiteral("DROP TRIGGER IF EXISTS `db`.`t```"));
    // The version parts have to be compared as numbers together with the MariaDB mark: 10.1.4 and
    // 10.11.6 pass, 10.0.38 is too old, and 8.0.36 has no such mark.
    EXPECT_TRUE(serverHasCreateOrReplace(QStringLiteral("10.11.6-MariaDB-0+deb12u1")));
    EXPECT_TRUE(serverHasCreateOrReplace(QStringLiteral("10.1.4-MariaDB")));
    EXPECT_FALSE(serverHasCreateOrReplace(QStringLiteral("10.0.38-MariaDB")));
    EXPECT_FALSE(serverHasCreateOrReplace(QStringLiteral("8.0.36")));
    EXPECT_TRUE(serverHasCreateOrReplace(QStringLiteral("11.4.2-MariaDB")));
}

TEST(ObjectStatements, ViewAndTriggerTexts)
{
    EXPECT_EQ(createViewStatement(QStringLiteral("v_items"), QStringLiteral("select * from items")),
              QStringLiteral("CREATE VIEW `v_items` AS \nselect * from items"));
    // Only the name is quoted; the SELECT text goes in as given.
    EXPECT_EQ(createViewStatement(QStringLiteral("v`; drop"), QStringLiteral("select 1")),
              QStringLiteral("CREATE VIEW `v``; drop` AS \nselect 1"));
    // The event is passed as "insert " and comes out as INSERT, so it is trimmed and put in upper
    // case. The one database name qualifies both the trigger and its table.
    EXPECT_EQ(createTriggerStatement(QStringLiteral("shop"), QStringLiteral("trg_items"),
                                     QStringLiteral("BEFORE"), QStringLiteral("insert "),
                                     QStringLiteral("items"), QStringLiteral("SET NEW.qty = 0")),
              QStringLiteral("CREATE TRIGGER `shop`.`trg_items` BEFORE INSERT\n"
                             " ON `shop`.`items`\n FOR EACH ROW \nSET NEW.qty = 0"));
}

TEST(ObjectStatements, UdfTexts)
{
    const db::Connection offline; // quotes as no sql_mode can misread
    // The folder is cut off for both kinds of slash, leaving the bare file name. The builder
    // expects it already quoted and inserts it as it is.
    const QString lib =
        offline.quoteString(udfLibraryFileName(QStringLiteral("C:\\libs\\udf_example.dll")));
    // The number picks the return type: 0 gives STRING, 1 gives REAL and 2 gives INTEGER.
    EXPECT_EQ(createUdfStatement(QStringLiteral("myfunc"), 2, false, lib),
              QStringLiteral("CREATE FUNCTION `myfunc` RETURNS INTEGER SONAME 'udf_example.dll'"));
    EXPECT_EQ(createUdfStatement(QStringLiteral("myfunc"), 0, true, lib),
              QStringLiteral("CREATE AGGREGATE FUNCTION `myfunc` RETURNS STRING SONAME "
                             "'udf_example.dll'"));
    // The single quote in the file name is doubled and the double quote is left alone; the final
    // true adds OR REPLACE.
    EXPECT_EQ(createUdfStatement(
                  QStringLiteral("m`f"), 1, false,
                  offline.quoteString(udfLibraryFileName(QStringLiteral("/x/a'\".so"))), true),
              QStringLiteral("CREATE OR REPLACE FUNCTION `m``f` RETURNS REAL SONAME 'a''\".so'"));
    // Without a name there is no statement, so the caller gets an empty text rather than broken
    // SQL.
    EXPECT_EQ(createUdfStatement(QString(), 1, false, lib), QString());
    EXPECT_EQ(dropUdfStatement(QStringLiteral("a`b")), QStringLiteral("DROP FUNCTION `a``b`"));
}

TEST(ObjectStatements, CloneTexts)
{
    // LIKE copies the structure without rows, so a second statement copies the data. It lists the
    // columns on both sides, each quoted, so the values do not depend on column order.
    EXPECT_EQ(cloneTableStatements(QStringLiteral("t"), QStringLiteral("x`;y"),
                                   {QStringLiteral("a"), QStringLiteral("b`c")}),
              (QStringList{QStringLiteral("CREATE TABLE `x``;y` LIKE `t`"),
                           QStringLiteral("INSERT INTO `x``;y` (`a`, `b``c`) SELECT `a`, `b``c` "
                                          "FROM `t`")}));
    // An empty column list leaves out the INSERT, and the clone is made without data.
    EXPECT_EQ(cloneTableStatements(QStringLiteral("t"), QStringLiteral("n"), {}).size(), 1);
}

} // namespace
