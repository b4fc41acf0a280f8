/*
 * Tests the session's helpers for opening queries, fetching single values, executing SQL and
 * filling macros on a small table in a live database. Failures of the server are not thrown at the
 * caller: the helper returns a closed query, an empty string or false, and the message lands once
 * in m_errors, which the tests read.
 */
#include "SessionFixture.h"

#include "session/SessionQueries.h"
#include "db/Query.h"
#include "platform/Error.h"

using namespace calvenor;
using namespace calvenor::session;

namespace {

class QueryHelpers : public test::SessionFixture
{
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        // A skip or fatal failure in the base SetUp returns from that function alone, so it is
        // checked here before the database is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_database->execAll({QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, name "
                                            "VARCHAR(20), flag TINYINT(1))"),
                             QStringLiteral("INSERT INTO t VALUES (1,'a',1),(2,'b',0),(3,'c',1)")});
    }

    // Runs a statement without parameters and gives its first column.
    QString value(const QString& sql) { return queryValue(m_session, sql, {}, {}, {}, {}, 0); }
};

TEST_F(QueryHelpers, OpenQueryReadsEveryRow)
{
    const auto query = openQuery(m_session, QStringLiteral("SELECT id, name FROM t ORDER BY id"));
    ASSERT_TRUE(query->isActive());
    EXPECT_EQ(query->rowCount(), 3);
    EXPECT_TRUE(query->isFetchComplete());
    // Row and column count from zero, so this is the name of the row with id 3.
    EXPECT_EQ(query->text(2, 1), QStringLiteral("c"));
    EXPECT_TRUE(m_errors.isEmpty());
}

TEST_F(QueryHelpers, RejectedStatementGivesAClosedQueryAndOneErrorWithItsCode)
{
    const auto query = openQuery(m_session, QStringLiteral("SELEC 1"));
    EXPECT_FALSE(query->isActive());
    EXPECT_EQ(query->rowCount(), 0);
    ASSERT_EQ(m_errors.size(), 1);
    // The server's error number and a blank come before its message.
    EXPECT_TRUE(m_errors[0].startsWith(QStringLiteral("1064 You have an error")))
        << m_errors[0].toStdString();
}

TEST_F(QueryHelpers, OpenQueryWithAppendsTheSuffixOnlyWhenGiven)
{
    openQueryWith(m_session, QStringLiteral("show tables"), QString());
    // The suffix brings its own leading blank, since it is appended as it stands.
    openQueryWith(m_session, QStringLiteral("show tables"), QStringLiteral(" like 'x%'"));
    // The program's own statements read on a reader of the session's connection.
    const QStringList statements =
        test::loggedStatements(connection().readerConnection()->threadId());
    EXPECT_TRUE(statements.contains(QStringLiteral("show tables")));
    EXPECT_TRUE(statements.contains(QStringLiteral("show tables like 'x%'")));
}

TEST_F(QueryHelpers, OpenQueryBooleanMapsTinyIntOne)
{
    // The flag column is TINYINT(1); the last argument decides whether it counts as a Boolean or a
    // small integer.
    const QString sql = QStringLiteral("SELECT flag FROM t");
    const auto asBoolean = openQueryBoolean(m_session, sql, true);
    const auto asNumber = openQueryBoolean(m_session, sql, false);
    EXPECT_EQ(asBoolean->field(0).type, db::FieldType::Boolean);
    EXPECT_EQ(asNumber->field(0).type, db::FieldType::SmallInt);
}

TEST_F(QueryHelpers, QueryValueSetsParametersOnlyWithAFirstValue)
{
    const QString sql = QStringLiteral("SELECT COALESCE(:a, 'none'), COALESCE(:b, 'none')");
    // The arguments are two parameter names, their two values and the column to return. With an
    // empty first value neither parameter is set: both stay NULL and column 1 gives 'none', not
    // "ignored".
    EXPECT_EQ(queryValue(m_session, sql, QStringLiteral("a"), QStringLiteral("b"), QString(),
                         QStringLiteral("ignored"), 1),
              QStringLiteral("none"));
    EXPECT_EQ(queryValue(m_session, sql, QStringLiteral("a"), QStringLiteral("b"),
                         QStringLiteral("O'Brien"), QStringLiteral("x&y"), 0),
              QStringLiteral("O'Brien"));
    // The & within a bound value is data and must not be taken for a macro.
    EXPECT_EQ(queryValue(m_session, sql, QStringLiteral("a"), QStringLiteral("b"),
                         QStringLiteral("v"), QStringLiteral("x&y"), 1),
              QStringLiteral("x&y"));
    // No matching row gives an empty string.
    EXPECT_EQ(value(QStringLiteral("SELECT name FROM t WHERE id = 9")), QString());
}

TEST_F(QueryHelpers, QueryValueShowsFailuresOnceAndGivesEmpty)
{
    EXPECT_EQ(value(QStringLiteral("SELECT nope FROM t")), QString());
    // The result has a single column, so index 5 is out of range. This error comes from the client
    // side and carries no server number, unlike the 1054 before it.
    EXPECT_EQ(queryValue(m_session, QStringLiteral("SELECT name FROM t"), {}, {}, {}, {}, 5),
              QString());
    ASSERT_EQ(m_errors.size(), 2);
    EXPECT_TRUE(m_errors[0].startsWith(QStringLiteral("1054 "))) << m_errors[0].toStdString();
    EXPECT_EQ(m_errors[1], QStringLiteral("List index out of bounds (5)"));
}

TEST_F(QueryHelpers, ExecuteSQLRunsTextAsGivenAndReportsFailuresOnce)
{
    // A statement that returns rows is accepted as well.
    EXPECT_TRUE(executeSQL(m_session, QStringLiteral("SELECT * FROM t")));
    // Neither &name nor :id is replaced; the text reaches the table unchanged.
    EXPECT_TRUE(executeSQL(m_session, QStringLiteral("INSERT INTO t VALUES (4, 'x&name :id', 0)")));
    EXPECT_EQ(value(QStringLiteral("SELECT name FROM t WHERE id = 4")),
              QStringLiteral("x&name :id"));
    EXPECT_TRUE(m_errors.isEmpty());

    EXPECT_FALSE(executeSQL(m_session, QStringLiteral("DROP TABLE missing_table")));
    ASSERT_EQ(m_errors.size(), 1);
    EXPECT_TRUE(m_errors[0].startsWith(QStringLiteral("1051 "))) << m_errors[0].toStdString();
}

TEST_F(QueryHelpers, FillMacroValuesAsksEachMacroInOrder)
{
    QStringList asked;
    // The answer replaces the macro as it is, so the asker supplies the quotes itself.
    m_session.setParameterAsker([&asked](const QString& name) {
        asked.append(name);
        return QStringLiteral("'%1'").arg(name);
    });
    db::Query query(&connection());
    query.setSql(QStringLiteral("SELECT &first, &second"));
    fillMacroValues(m_session, query);
    EXPECT_EQ(asked, (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
    EXPECT_EQ(query.finalSql(), QStringLiteral("SELECT 'first', 'second'"));

    // Text without macros must not call the asker at all.
    asked.clear();
    db::Query plain(&connection());
    plain.setSql(QStringLiteral("SELECT 1"));
    fillMacroValues(m_session, plain);
    EXPECT_TRUE(asked.isEmpty());
    // The asker holds a reference to the local list, so it is cleared before that list goes out of
    // scope.
    m_session.setParameterAsker({});
}

} // namespace
