/*
 * Tests the look-up and user helpers on a live server, against a database with a keyed table, a
 * table without keys and a view. One object creates the schema and accounts, and a separate
 * connection opened on that database is handed to the helpers. Lists and strings passed for output
 * are filled beforehand, which shows whether a helper appends, overwrites or leaves them alone.
 */
#include "session/ServerRoutines.h"

#include "TestServer.h"
#include "db/Connection.h"
#include "db/SqlText.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <unistd.h>

using namespace calvenor;
using namespace calvenor::session;

namespace {

class ServerRoutines : public testing::Test
{
protected:
    void SetUp() override
    {
        CALVENOR_REQUIRE_SERVER();
        m_database = std::make_unique<test::TestDatabase>(QStringLiteral("routines"));
        // The key order (a, b) is the reverse of the column order, so the first key column can't
        // be confused with the first column. The view comes last because it selects from a table
        // made before it.
        m_database->execAll({
            QStringLiteral("CREATE TABLE `Keyed` (b INT, a INT, PRIMARY KEY (a, b))"),
            QStringLiteral("CREATE TABLE `no keys` (x INT)"),
            QStringLiteral("CREATE VIEW `a view` AS SELECT x FROM `no keys`"),
        });
        m_session = test::connect(m_database->name());
    }

    std::unique_ptr<test::TestDatabase> m_database;
    // Declared after the database, so the connection is destroyed first.
    std::unique_ptr<db::Connection> m_session;
};

TEST_F(ServerRoutines, TableNamesListEveryTableAndViewAsTable)
{
    // The "kept" entries show that the call appends to both lists and does not clear them.
    QStringList names{QStringLiteral("kept")}, kinds{QStringLiteral("kept")};
    getTableNames(*m_session, QStringLiteral("ignored"), names, kinds);
    // Sorting starts after the seeded entry. Uppercase sorts before lowercase here, which puts
    // "Keyed" ahead of "a view".
    std::sort(names.begin() + 1, names.end());
    EXPECT_EQ(names, (QStringList{"kept", "Keyed", "a view", "no keys"}));
    EXPECT_EQ(kinds, (QStringList{"kept", "Table", "Table", "Table"}));
    // Look-ups read on a reader of the session's connection.
    EXPECT_EQ(test::loggedStatements(m_session->readerConnection()->threadId()).last(),
              QStringLiteral("show table status  from `") + m_database->name() + QLatin1Char('`'));

    // With no current database there is nothing to list, and the names stay empty.
    auto bare = test::connect();
    names.clear();
    getTableNames(*bare, QString(), names, kinds);
    EXPECT_TRUE(names.isEmpty());
}

TEST_F(ServerRoutines, FirstKeyColumnOfATable)
{
    // Table names are passed already quoted. A table without a key and an empty name both give an
    // empty string.
    const struct
    {
        const char* table;
        const char* column;
    } cases[] = {{"`Keyed`", "a"}, {"`no keys`", ""}, {"", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(getFirstKeyColumn(*m_session, QString::fromUtf8(c.table)),
                  QString::fromUtf8(c.column))
            << c.table;
}

TEST_F(ServerRoutines, ServerVariableIgnoresTheCaseOfItsName)
{
    QString value = QStringLiteral("unchanged");
    getServerVariable(*m_session, QStringLiteral("BASEDIR"), value);
    EXPECT_NE(value, QStringLiteral("unchanged"));
    EXPECT_EQ(value, test::queryRows(*m_session, QStringLiteral("SELECT @@basedir")).value(0));

    // An unknown variable must leave the caller's string untouched.
    value = QStringLiteral("unchanged");
    getServerVariable(*m_session, QStringLiteral("no_such_variable"), value);
    EXPECT_EQ(value, QStringLiteral("unchanged"));
}

TEST_F(ServerRoutines, FieldListsOfEveryRow)
{
    // seq_1_to_3 is a virtual table of MariaDB's sequence engine with the rows 1 to 3. Column
    // names are matched without regard to case.
    const QString sql = QStringLiteral("SELECT 'x' AS First, seq AS Second FROM seq_1_to_3");
    EXPECT_EQ(queryFieldList(*m_session, sql, QStringLiteral("second")),
              (QStringList{"1", "2", "3"}));
    QStringList a{QStringLiteral("kept")}, b;
    queryFieldsToLists(*m_session, sql, QStringLiteral("FIRST"), QStringLiteral("Second"), a, b);
    EXPECT_EQ(a, (QStringList{"kept", "x", "x", "x"}));
    EXPECT_EQ(b, (QStringList{"1", "2", "3"}));
    // A statement the server rejects gives an empty list and no exception.
    EXPECT_TRUE(queryFieldList(*m_session, QStringLiteral("SELECT nonsense FROM nowhere"),
                               QStringLiteral("x"))
                    .isEmpty());
}

TEST_F(ServerRoutines, DeleteUserRemovesItForEveryHost)
{
    // The quote and the backslash in the name test its escaping.
    const QString user = QStringLiteral("nav'del\\%1").arg(getpid());
    const QString other = QStringLiteral("nav_keep_%1").arg(getpid());
    // Two accounts share the user name on different hosts and a third has another name. The grants
    // put rows into mysql.db, so the check there has something to find gone.
    for (const QString& account : {m_session->quoteString(user) + "@'localhost'",
                                   m_session->quoteString(user) + "@'10.0.0.%'",
                                   m_session->quoteString(other) + "@'localhost'"}) {
        m_database->exec(QStringLiteral("DROP USER IF EXISTS ") + account);
        m_database->exec(QStringLiteral("CREATE USER ") + account);
        m_database->exec(QStringLiteral("GRANT SELECT ON `") + m_database->name() +
                         QStringLiteral("`.* TO ") + account);
    }
    const QString count = QStringLiteral("SELECT COUNT(*) FROM mysql.user WHERE User = ");

    // The user is passed as a quoted literal and without a host.
    EXPECT_TRUE(DeleteUser(*m_session, m_session->quoteString(user)));

    EXPECT_EQ(test::queryRows(*m_session, count + m_session->quoteString(user)),
              QStringList{QStringLiteral("0")});
    EXPECT_EQ(test::queryRows(*m_session, QStringLiteral("SELECT COUNT(*) FROM mysql.db WHERE "
                                                         "User = ") +
                                              m_session->quoteString(user)),
              QStringList{QStringLiteral("0")});
    EXPECT_EQ(test::queryRows(*m_session, count + m_session->quoteString(other)),
              QStringList{QStringLiteral("1")});
    // Nothing of that name is left to drop: not done, never told as done.
    EXPECT_FALSE(DeleteUser(*m_session, m_session->quoteString(user)));
    // DeleteUser must have spared this account, so the test drops it itself.
    m_database->exec(QStringLiteral("DROP USER ") + m_session->quoteString(other) + "@'localhost'");
}

} // namespace
