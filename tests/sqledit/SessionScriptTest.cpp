/*
 * Runs multi-statement scripts through executeScript() and judges them by what the tables then
 * hold, by the errors collected in m_errors and by the statements that sent() lists. Starting
 * tables are made through m_database, while the scripts and the check queries go through
 * m_session.
 */
#include "SessionFixture.h"

#include "session/SessionQueries.h"
#include "sqledit/SessionScript.h"

using namespace calvenor;

namespace {

class SessionScript : public test::SessionFixture
{
protected:
    QString value(const QString& sql)
    {
        return session::queryValue(m_session, sql, {}, {}, {}, {}, 0);
    }
};

TEST_F(SessionScript, RunsEachStatementAndStopsAtTheFirstFailure)
{
    m_database->execAll({QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, name VARCHAR(20))"),
                         QStringLiteral("INSERT INTO t VALUES (1,'a'),(2,'b'),(3,'c')")});
    // The semicolon inside 'E;' must not end the UPDATE, or the statement would be cut in the
    // middle of its string.
    EXPECT_TRUE(sqledit::executeScript(m_session,
                                       QStringLiteral("INSERT INTO t VALUES (5, 'e');\n"
                                                      "UPDATE t SET name = 'E;' WHERE id = 5;")));
    EXPECT_EQ(value(QStringLiteral("SELECT name FROM t WHERE id = 5")), QStringLiteral("E;"));
    // The first DELETE takes effect and is not undone, the second names a missing table, and the
    // third must not run.
    EXPECT_FALSE(sqledit::executeScript(m_session, QStringLiteral("DELETE FROM t WHERE id = 5;\n"
                                                                  "DELETE FROM nowhere;\n"
                                                                  "DELETE FROM t WHERE id = 1;")));
    // 1146 is the server's code for a table that does not exist.
    ASSERT_EQ(m_errors.size(), 1);
    EXPECT_TRUE(m_errors[0].startsWith(QStringLiteral("1146 "))) << m_errors[0].toStdString();
    // Three rows plus the inserted one made four, and deleting row 5 leaves 3. A count of 2 would
    // mean that the last DELETE ran too.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM t")),
              QStringLiteral("3")); // 5 went, 1 stayed
}

TEST_F(SessionScript, SendsAnAmpersandAsWrittenWithoutAskingForMacros)
{
    // Being asked for a value at all fails the test, since &mask here is the bitwise AND operator
    // followed by a name.
    m_session.setParameterAsker([](const QString& name) -> QString {
        ADD_FAILURE() << "asked for " << name.toStdString();
        return {};
    });
    const QString create = QStringLiteral("CREATE FUNCTION f(mask INT) RETURNS INT\n"
                                          "BEGIN\n  RETURN (SELECT 7 &mask AS r);\nEND");
    // With ;; as the delimiter, the semicolon after RETURN stays inside the function body. The
    // second DELIMITER line restores the plain semicolon.
    EXPECT_TRUE(sqledit::executeScript(
        m_session, QStringLiteral("DELIMITER ;;\n") + create +
                       QStringLiteral(";;\nDELIMITER ;\nCREATE TABLE t AS SELECT 6 &mask AS m "
                                      "FROM (SELECT 3 AS mask) AS s;")));
    const QStringList log = sent();
    EXPECT_TRUE(log.contains(create));
    EXPECT_TRUE(log.contains(
        QStringLiteral("CREATE TABLE t AS SELECT 6 &mask AS m FROM (SELECT 3 AS mask) AS s")));
    // In bits, 7 & 3 is 111 & 011 = 3, and 6 & 3 is 110 & 011 = 2.
    EXPECT_EQ(value(QStringLiteral("SELECT f(3)")), QStringLiteral("3"));
    EXPECT_EQ(value(QStringLiteral("SELECT m FROM t")), QStringLiteral("2"));
    EXPECT_TRUE(m_errors.isEmpty());
}

} // namespace
