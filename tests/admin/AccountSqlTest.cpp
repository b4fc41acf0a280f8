/*
 * Pins the exact text of the account statements that AccountSql builds: user creation, grants,
 * revokes, limits, passwords and the list of user names. The checks compare strings, without a
 * server. Tests of instance methods get their builder from statements(), which passes in the
 * function that writes literals, while targets, account splitting and the user list are static.
 * Database targets are also followed backwards, from the stored grant pattern to the database it
 * names.
 */
#include "CaseName.h"

#include "admin/AccountSql.h"
#include "db/SqlText.h"

#include <gtest/gtest.h>

using namespace calvenor::admin;

namespace {

// With this literal writer a quote and a backslash each get a backslash in front, which the
// expected texts below rely on.
AccountSql statements()
{
    return AccountSql([](const QString& v) { return calvenor::db::scriptFileLiteral(v); });
}

TEST(AccountSqlTest, CreateUserWritesTheAccountAsLiteralsAndOnlyLimitsAboveZero)
{
    const AccountSql sql = statements();
    EXPECT_EQ(sql.createUser(QStringLiteral("bob"), QStringLiteral("%"), QStringLiteral("pw"), {}),
              QStringLiteral("CREATE USER 'bob'@'%' IDENTIFIED BY 'pw'"));
    // The limits are queries, updates and connections per hour, in that order: {10, 0, 5} writes
    // the first and third and leaves out the zero in the middle.
    EXPECT_EQ(sql.createUser(QStringLiteral("O'Brien"), QStringLiteral("10.0.%"),
                             QStringLiteral("a'b\\c"), {10, 0, 5}),
              QStringLiteral("CREATE USER 'O\\'Brien'@'10.0.%' IDENTIFIED BY 'a\\'b\\\\c' WITH "
                             "MAX_QUERIES_PER_HOUR 10 MAX_CONNECTIONS_PER_HOUR 5"));
}

TEST(AccountSqlTest, GlobalGrantsListPrivilegesOrAllOrUsage)
{
    const AccountSql sql = statements();
    const QString u = QStringLiteral("bob");
    const QString h = QStringLiteral("%");
    // No privileges and no "all" flag still has to give a valid statement, hence USAGE, which
    // grants nothing.
    EXPECT_EQ(sql.grantGlobal({}, false, u, h, false),
              QStringLiteral("GRANT USAGE ON *.* TO 'bob'@'%'"));
    EXPECT_EQ(sql.grantGlobal({}, true, u, h, true),
              QStringLiteral("GRANT ALL PRIVILEGES ON *.* TO 'bob'@'%' WITH GRANT OPTION"));
    EXPECT_EQ(sql.grantGlobal({QStringLiteral("select"), QStringLiteral("show view")}, false, u, h,
                              false),
              QStringLiteral("GRANT select, show view ON *.* TO 'bob'@'%'"));
}

TEST(AccountSqlTest, RevokeNeverCarriesTheGrantOption)
{
    const AccountSql sql = statements();
    const QString target = AccountSql::databaseTarget(QStringLiteral("shop"));
    EXPECT_EQ(sql.grant(QStringLiteral("Select"), target, QStringLiteral("bob"),
                        QStringLiteral("%"), true),
              QStringLiteral("GRANT Select ON `shop`.* TO 'bob'@'%' WITH GRANT OPTION"));
    EXPECT_EQ(
        sql.revoke(QStringLiteral("Select"), target, QStringLiteral("bob"), QStringLiteral("%")),
        QStringLiteral("REVOKE Select ON `shop`.* FROM 'bob'@'%'"));
}

// One database name and the grant target expected for it. PrintTo also supplies the test's name
// through PrintToStringParamName, so caseName must give a distinct name of letters, digits and
// underscores even for "*" or "100%".
struct TargetCase
{
    const char* database;
    const char* target;

    friend void PrintTo(const TargetCase& c, std::ostream* os)
    {
        *os << calvenor::test::caseName(c.database);
    }
};

class DatabaseTargetTest : public testing::TestWithParam<TargetCase>
{
};

TEST_P(DatabaseTargetTest, NamesThatOneDatabaseAlone)
{
    const QString database = QString::fromUtf8(GetParam().database);
    const QString target = AccountSql::databaseTarget(database);
    EXPECT_EQ(target, QString::fromUtf8(GetParam().target));
    // What the server stores for the grant (the name inside the back-quotes) reads back as
    // exactly that database.
    const QString pattern = calvenor::db::unquoteIdentifier(target.chopped(2));
    // For a_b the target is `a\_b`.*; chopped(2) drops the ".*", unquoting leaves a\_b, and
    // literalDatabase turns that into a_b again.
    EXPECT_EQ(AccountSql::literalDatabase(pattern), database);
}

// In a database-level grant "_" and "%" are wildcards, so they get a backslash, and so does a
// backslash itself. A back-quote is doubled instead, because it would end the quoted name. "*",
// "-" and "." stay as they are.
INSTANTIATE_TEST_SUITE_P(Hostile, DatabaseTargetTest,
                         testing::Values(TargetCase{"shop", "`shop`.*"}, TargetCase{"*", "`*`.*"},
                                         TargetCase{"a_b", "`a\\_b`.*"},
                                         TargetCase{"100%", "`100\\%`.*"},
                                         TargetCase{"x`y", "`x``y`.*"},
                                         TargetCase{"back\\slash", "`back\\\\slash`.*"},
                                         TargetCase{"a-b.c", "`a-b.c`.*"}),
                         testing::PrintToStringParamName());

TEST(AccountSqlTest, WildcardPatternsNameNoSingleDatabase)
{
    // An unescaped "_" or "%" can match several databases, so there is no single name to return;
    // the escaped form does name one.
    EXPECT_EQ(AccountSql::literalDatabase(QStringLiteral("a_b")), std::nullopt);
    EXPECT_EQ(AccountSql::literalDatabase(QStringLiteral("test%")), std::nullopt);
    EXPECT_EQ(AccountSql::literalDatabase(QStringLiteral("a\\_b")), QStringLiteral("a_b"));
}

TEST(AccountSqlTest, TableTargetsDoubleInnerBackQuotes)
{
    // Here the "_" of a_b gets no backslash, unlike in databaseTarget: a grant on one table takes
    // the database name literally.
    EXPECT_EQ(AccountSql::tableTarget(QStringLiteral("a_b"), QStringLiteral("t`1")),
              QStringLiteral("`a_b`.`t``1`"));
}

TEST(AccountSqlTest, EditsUseTheAccountsOwnHost)
{
    const AccountSql sql = statements();
    EXPECT_EQ(
        sql.renameUser(QStringLiteral("bob"), QStringLiteral("%"), QStringLiteral("127.0.0.1")),
        QStringLiteral("RENAME USER 'bob'@'%' TO 'bob'@'127.0.0.1'"));
    // Zeros are written here, unlike in createUser, since 0 is what lifts a limit the account
    // already has.
    EXPECT_EQ(sql.alterLimits(QStringLiteral("bob"), QStringLiteral("%"), {0, 7, 0}),
              QStringLiteral("ALTER USER 'bob'@'%' WITH MAX_QUERIES_PER_HOUR 0 "
                             "MAX_UPDATES_PER_HOUR 7 MAX_CONNECTIONS_PER_HOUR 0"));
    EXPECT_EQ(sql.alterPassword(QStringLiteral("bob"), QStringLiteral("%"), QStringLiteral("n")),
              QStringLiteral("ALTER USER 'bob'@'%' IDENTIFIED BY 'n'"));
    EXPECT_EQ(sql.setOwnPassword(QStringLiteral("it's")),
              QStringLiteral("SET PASSWORD = PASSWORD('it\\'s')"));
    using Account = std::pair<QString, QString>;
    EXPECT_EQ(AccountSql::splitAccount(QStringLiteral("bob@%")), Account("bob", "%"));
    // The split is at the last "@", as a user name may hold one itself and a host may not.
    EXPECT_EQ(AccountSql::splitAccount(QStringLiteral("a@b@127.0.0.1")),
              Account("a@b", "127.0.0.1"));
    EXPECT_EQ(AccountSql::splitAccount(QStringLiteral("@localhost")), Account("", "localhost"));
}

// The secret holds a quote and a backslash, so its literal contains an escaped quote that does not
// end it. The check looks for "S3cr", the part before the quote, because the raw secret never
// appears in the escaped text and searching for it whole would prove nothing.
TEST(AccountSqlTest, PasswordsOfEveryStatementAreMasked)
{
    const AccountSql sql = statements();
    const QString secret = QStringLiteral("S3cr'e\\t");
    for (const QString& statement :
         {sql.createUser(QStringLiteral("u"), QStringLiteral("h"), secret, {1, 2, 3}),
          sql.alterPassword(QStringLiteral("u"), QStringLiteral("h"), secret),
          sql.setOwnPassword(secret)}) {
        const QString masked = calvenor::db::maskPasswords(statement);
        EXPECT_FALSE(masked.contains(QStringLiteral("S3cr"))) << masked.toStdString();
    }
}

TEST(AccountSqlTest, UserNamesLeaveOutRolesAndTheServersOwnAccount)
{
    const QString sql = AccountSql::selectUserNames(true);
    EXPECT_TRUE(sql.contains(QStringLiteral("is_role = _latin1'N'")));
    EXPECT_TRUE(sql.contains(QStringLiteral("'mariadb.sys'")));
    // Without the flag the column must not be mentioned at all: a statement naming a column the
    // server lacks fails as a whole.
    EXPECT_FALSE(AccountSql::selectUserNames(false).contains(QStringLiteral("is_role")));
}

} // namespace
