/*
 * Runs the session query helpers against a live MySQL server and checks what they return as well
 * as what they show the user. The helpers take no connection argument, so they depend on the
 * session the main window fixture has set up. Where dialogs matter, a DialogDriver is created
 * before the call under test and its collected errors are counted, which shows that a failure is
 * reported once.
 */
#include "MainWindowFixture.h"

#include "widgets/SessionQueries.h"
#include "db/Query.h"
#include "platform/Error.h"

using namespace calvenor;
using namespace calvenor::session;
using namespace calvenor::widgets;
using namespace calvenor::shell;
using calvenor::test::DialogDriver;

namespace {

// Gives each test a table t with the rows (1,a,1), (2,b,0) and (3,c,1). Row counts and values in
// the tests rely on exactly this content, and flag is TINYINT(1) for the sake of the boolean
// mapping.
class QueryHelpers : public test::MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it must be
        // tested here before m_database is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_database->execAll({QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, name "
                                            "VARCHAR(20), flag TINYINT(1))"),
                             QStringLiteral("INSERT INTO t VALUES (1,'a',1),(2,'b',0),(3,'c',1)")});
    }

    // Filters the log by this session's thread id, which keeps statements from other connections
    // out of the result.
    QStringList sent() { return test::loggedStatements(session().threadId()); }
};

TEST_F(QueryHelpers, OpenQueryReadsEveryRow)
{
    DialogDriver driver;
    const auto query = OpenQuery(QStringLiteral("SELECT id, name FROM t ORDER BY id"));
    ASSERT_TRUE(query->isActive());
    EXPECT_EQ(query->rowCount(), 3);
    EXPECT_TRUE(query->isFetchComplete());
    // Row and column both count from zero, so this is the name in the third row.
    EXPECT_EQ(query->text(2, 1), QStringLiteral("c"));
    EXPECT_TRUE(driver.titles.isEmpty());
}

TEST_F(QueryHelpers, RejectedStatementGivesAClosedQueryAndOneErrorWithItsCode)
{
    DialogDriver driver;
    const auto query = OpenQuery(QStringLiteral("SELEC 1"));
    // The caller still gets a query object after a failure, so success has to be tested with
    // isActive and not by looking for a null pointer.
    EXPECT_FALSE(query->isActive());
    EXPECT_EQ(query->rowCount(), 0);
    ASSERT_EQ(driver.errors.size(), 1);
    EXPECT_TRUE(driver.errors[0].startsWith(QStringLiteral("1064 You have an error")))
        << driver.errors[0].toStdString();
}

TEST_F(QueryHelpers, OpenQueryWithAppendsTheSuffixOnlyWhenGiven)
{
    OpenQueryWith(QStringLiteral("show tables"), QString());
    // The suffix is joined as it stands, so it must bring its own leading blank. The results are
    // dropped because the check reads the server's log instead.
    OpenQueryWith(QStringLiteral("show tables"), QStringLiteral(" like 'x%'"));
    const QStringList statements = sent();
    EXPECT_TRUE(statements.contains(QStringLiteral("show tables")));
    EXPECT_TRUE(statements.contains(QStringLiteral("show tables like 'x%'")));
}

TEST_F(QueryHelpers, OpenQueryBooleanMapsTinyIntOne)
{
    const auto asBoolean = OpenQueryBoolean(QStringLiteral("SELECT flag FROM t"), true);
    const auto asNumber = OpenQueryBoolean(QStringLiteral("SELECT flag FROM t"), false);
    EXPECT_EQ(asBoolean->field(0).type, db::FieldType::Boolean);
    EXPECT_EQ(asNumber->field(0).type, db::FieldType::SmallInt);
}

TEST_F(QueryHelpers, QueryValueSetsParametersOnlyWithAFirstValue)
{
    const QString sql = QStringLiteral("SELECT COALESCE(:a, 'none'), COALESCE(:b, 'none')");
    // Without a first value neither parameter is set, even though a second one is given. Both stay
    // NULL, so column 1 falls back to 'none'.
    EXPECT_EQ(QueryValue(sql, QStringLiteral("a"), QStringLiteral("b"), QString(),
                         QStringLiteral("ignored"), 1),
              QStringLiteral("none"));
    // The quote comes back intact, and the last argument picks the column: 0 here, 1 in the next
    // call, where an & inside a value is not taken for a macro.
    EXPECT_EQ(QueryValue(sql, QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("O'Brien"),
                         QStringLiteral("x&y"), 0),
              QStringLiteral("O'Brien"));
    EXPECT_EQ(QueryValue(sql, QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("v"),
                         QStringLiteral("x&y"), 1),
              QStringLiteral("x&y"));
    EXPECT_EQ(QueryValue(QStringLiteral("SELECT name FROM t WHERE id = 9"), {}, {}, {}, {}, 0),
              QString());
}

TEST_F(QueryHelpers, QueryValueShowsFailuresOnceAndGivesEmpty)
{
    DialogDriver driver;
    EXPECT_EQ(QueryValue(QStringLiteral("SELECT nope FROM t"), {}, {}, {}, {}, 0), QString());
    // The statement itself succeeds, but it has only column 0. Asking for column 5 gives an error
    // without a server code, and the result is again empty.
    EXPECT_EQ(QueryValue(QStringLiteral("SELECT name FROM t"), {}, {}, {}, {}, 5), QString());
    ASSERT_EQ(driver.errors.size(), 2);
    EXPECT_TRUE(driver.errors[0].startsWith(QStringLiteral("1054 "))) << driver.errors[0].toStdString();
    EXPECT_EQ(driver.errors[1], QStringLiteral("List index out of bounds (5)"));
}

TEST_F(QueryHelpers, ExecuteSQLRunsTextAsGivenAndReportsFailuresOnce)
{
    DialogDriver driver;
    EXPECT_TRUE(ExecuteSQL(QStringLiteral("SELECT * FROM t")));
    // The text holds what looks like a macro and a parameter. Both must reach the table unchanged,
    // so ExecuteSQL may not expand either.
    EXPECT_TRUE(ExecuteSQL(QStringLiteral("INSERT INTO t VALUES (4, 'x&name :id', 0)")));
    EXPECT_EQ(QueryValue(QStringLiteral("SELECT name FROM t WHERE id = 4"), {}, {}, {}, {}, 0),
              QStringLiteral("x&name :id"));
    EXPECT_TRUE(driver.errors.isEmpty());

    EXPECT_FALSE(ExecuteSQL(QStringLiteral("DROP TABLE missing_table")));
    ASSERT_EQ(driver.errors.size(), 1);
    EXPECT_TRUE(driver.errors[0].startsWith(QStringLiteral("1051 "))) << driver.errors[0].toStdString();

}

TEST_F(QueryHelpers, ExecuteScriptRunsEachStatementAndStopsAtTheFirstFailure)
{
    DialogDriver driver;
    // The semicolon inside 'E;' belongs to the string and must not split the statement.
    EXPECT_TRUE(ExecuteScript(QStringLiteral("INSERT INTO t VALUES (5, 'e', 0);\n"
                                             "UPDATE t SET name = 'E;' WHERE id = 5;")));
    EXPECT_EQ(QueryValue(QStringLiteral("SELECT name FROM t WHERE id = 5"), {}, {}, {}, {}, 0),
              QStringLiteral("E;"));
    // The table has four rows at this point. The first delete stays in effect, the second
    // statement fails and the third never runs, leaving 3; carrying on would leave 2, and undoing
    // the first would leave 4.
    EXPECT_FALSE(ExecuteScript(QStringLiteral("DELETE FROM t WHERE id = 5;\n"
                                              "DELETE FROM nowhere;\n"
                                              "DELETE FROM t WHERE id = 1;")));
    ASSERT_EQ(driver.errors.size(), 1);
    EXPECT_TRUE(driver.errors[0].startsWith(QStringLiteral("1146 "))) << driver.errors[0].toStdString();
    EXPECT_EQ(QueryValue(QStringLiteral("SELECT COUNT(*) FROM t"), {}, {}, {}, {}, 0),
              QStringLiteral("3")); // 5 went, 1 stayed
}

TEST_F(QueryHelpers, FillMacroValuesAsksEachMacroInOrder)
{
    QStringList asked;
    setParameterAsker([&asked](const QString& name) {
        asked.append(name);
        return QStringLiteral("'%1'").arg(name);
    });
    db::Query query(&session());
    query.setSql(QStringLiteral("SELECT &first, &second"));
    FillMacroValues(query);
    EXPECT_EQ(asked, (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
    // Answers are pasted in as raw text, so the quotes seen here come from the asker and not from
    // the macro expansion.
    EXPECT_EQ(query.finalSql(), QStringLiteral("SELECT 'first', 'second'"));

    asked.clear();
    db::Query plain(&session());
    plain.setSql(QStringLiteral("SELECT 1"));
    FillMacroValues(plain);
    EXPECT_TRUE(asked.isEmpty());
    // The asker refers to the local list asked, so it must be removed before this test returns, or
    // a later call would reach a dead variable.
    setParameterAsker({});
}

TEST_F(QueryHelpers, ProcedureDDLGivesTheCreateTextAlone)
{
    m_database->exec(QStringLiteral("CREATE PROCEDURE p(IN a INT) SELECT a + 1"));
    const QString ddl = GetProcedureDDL(QStringLiteral("p"));
    EXPECT_TRUE(ddl.contains(QStringLiteral("PROCEDURE `p`"))) << ddl.toStdString();
    EXPECT_TRUE(ddl.contains(QStringLiteral("SELECT a + 1"))) << ddl.toStdString();
    // DELIMITER is a command of the mysql client and not SQL, so its absence keeps the text fit to
    // send to the server as one statement.
    EXPECT_FALSE(ddl.contains(QStringLiteral("DROP"))) << ddl.toStdString();
    EXPECT_FALSE(ddl.contains(QStringLiteral("DELIMITER"))) << ddl.toStdString();
    DialogDriver driver;
    // A missing routine is reported by an exception, not by an empty text. At most one dialog may
    // come with it.
    EXPECT_THROW(GetProcedureDDL(QStringLiteral("no_such_routine")), calvenor::Error);
    EXPECT_LE(driver.errors.size(), 1);
}

} // namespace
