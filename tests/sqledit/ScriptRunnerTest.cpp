/*
 * Runs SQL scripts through ScriptRunner on a live connection and checks what was sent, how errors
 * were handled and what the database holds afterwards. StatementLog listens to the connection's
 * monitor and keeps each statement as sent, while callbacks set on the runner choose what follows
 * a failure or change a statement beforehand. column() reads results back over the connection it
 * is given, and its own queries are logged too, so tests look at the log first. The dump tests at
 * the end replay whole fixture files with both kinds of line end.
 */
#include "ScriptCases.h"
#include "TestServer.h"

#include "db/Connection.h"
#include "db/Query.h"
#include "db/SqlMonitor.h"
#include "sqledit/ScriptRunner.h"

#include <QFile>

#include <gtest/gtest.h>

#include <optional>

using namespace calvenor;
using namespace calvenor::db;
using namespace calvenor::sqledit;
using namespace calvenor::test;

namespace {

// The exact statements a connection sends from now on (the server's own log trims them).
class StatementLog
{
public:
    // Made after the connection is open, so whatever connecting itself sends is not counted. The
    // lambda keeps the address of this object, so a log must not be copied or moved while it is
    // listening.
    explicit StatementLog(Connection& c)
    {
        c.monitor()->setActive(true);
        QObject::connect(c.monitor(), &SqlMonitor::statementSent,
                         [this](const QString& sql) { m_sent.append(sql); });
    }
    const QStringList& sent() const { return m_sent; }

private:
    QStringList m_sent;
};

void continueOnError(ScriptRunner& script)
{
    // The action is an output argument: the runner acts on what the handler leaves in it.
    script.setOnError(
        [](const Error&, const QString&, ErrorAction& action) { action = ErrorAction::Continue; });
}

QStringList column(Connection& c, const QString& sql)
{
    Query q(&c);
    // Without this the loop would stop at the rows fetched by open(), which need not be the whole
    // result.
    q.setFetchAll(true);
    q.setSql(sql);
    q.open();
    QStringList out;
    for (int r = 0; r < q.rowCount(); ++r)
        out.append(q.isNull(r, 0) ? QStringLiteral("NULL") : q.text(r, 0));
    return out;
}

// Runs a whole script; the statements that failed, each as "statement -> message".
QStringList failuresOfRun(Connection& c, const QString& text)
{
    ScriptRunner script(&c);
    QStringList failures;
    // Continuing after each failure gathers them all in one run. Errors that end the run by
    // themselves, such as the parser's unknown symbol, do not pass through this handler and leave
    // as exceptions.
    script.setOnError([&](const Error& e, const QString& sql, ErrorAction& a) {
        failures.append(sql + QStringLiteral(" -> ") + e.message());
        a = ErrorAction::Continue;
    });
    script.setSql(text);
    script.execute();
    return failures;
}

QString readFixture(const QString& name)
{
    QFile file(fixturePath(name));
    // The function returns a value, so the fatal ASSERT form cannot be used; a missing file is
    // recorded as a failure and the test goes on. The file is opened without text mode, which
    // keeps \r\n as it is.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return QString::fromUtf8(file.readAll());
}

} // namespace

class RunnerCases : public ::testing::TestWithParam<ScriptCase>
{
};

TEST_P(RunnerCases, SendsExactlyTheseStatements)
{
    CALVENOR_REQUIRE_SERVER();
    const ScriptCase& c = GetParam();
    TestDatabase db;
    auto conn = connect(db.name());
    StatementLog log(*conn);
    ScriptRunner script(conn.get());
    // Some expected statements are not valid SQL: "select 10\n/ 2" ends with a lone "2" being
    // sent. Going on after the server's refusal lets the later statements reach the log.
    continueOnError(script);
    script.setSql(c.script);
    QString error;
    // The exception is held back so that the statements sent before it can still be compared. When
    // nothing is thrown the text stays empty, which is what the other cases expect.
    try {
        script.execute();
    } catch (const Error& e) {
        error = e.message();
    }
    EXPECT_EQ(log.sent(), c.statements);
    EXPECT_EQ(error, c.error);
}

INSTANTIATE_TEST_SUITE_P(Cases, RunnerCases, ::testing::ValuesIn(scriptCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// --- error actions ---------------------------------------------------------------------------

struct ActionCase
{
    const char* name;
    // No value and ErrorAction::Exception end in the same result by different ways: without a
    // handler the runner decides alone, with one the handler sets the action.
    std::optional<ErrorAction> action; // none: no OnError handler
    int sent;                          // statements the server received
    int shown;                         // errors handed to the error display
    bool thrown;
};

void PrintTo(const ActionCase& c, std::ostream* os)
{
    *os << c.name;
}

class ErrorActions : public ::testing::TestWithParam<ActionCase>
{
};

TEST_P(ErrorActions, DecideWhatFollowsAFailedStatement)
{
    CALVENOR_REQUIRE_SERVER();
    const ActionCase& c = GetParam();
    TestDatabase db;
    auto conn = connect(db.name());
    StatementLog log(*conn);
    ScriptRunner script(conn.get());
    QList<unsigned> shown;
    // The display is given the base class. Casting to a reference throws if the error did not come
    // from the server, so a wrong type cannot pass unnoticed.
    script.setErrorDisplay(
        [&](const Error& e) { shown.append(dynamic_cast<const DbError&>(e).code()); });
    QStringList handed;
    if (c.action) {
        script.setOnError([&](const Error&, const QString& sql, ErrorAction& action) {
            // The action arrives preset, so a handler that does not touch it gets the same as
            // Exception.
            EXPECT_EQ(action, ErrorAction::Exception);
            handed.append(sql);
            action = *c.action;
        });
    }
    // Only the middle statement fails. A run that goes on therefore sends three statements and one
    // that stops there sends two. The blanks around the failing statement show that the handler is
    // given it trimmed.
    script.setSql(QStringLiteral("select 1;\n  select * from missing \n;\nselect 3"));
    bool thrown = false;
    try {
        script.execute();
    } catch (const DbError& e) {
        thrown = true;
        // 1146 is the server's code for a table that does not exist.
        EXPECT_EQ(e.code(), 1146u);
    }
    EXPECT_EQ(log.sent().size(), c.sent);
    // Builds a list of c.shown copies of the code; for 0 it is empty, meaning that the display was
    // not called.
    EXPECT_EQ(shown, QList<unsigned>(c.shown, 1146u));
    EXPECT_EQ(thrown, c.thrown);
    EXPECT_EQ(handed,
              c.action ? QStringList({QStringLiteral("select * from missing")}) : QStringList());
}

// Despite its name, Exception shows the error and carries on. Fail is the action that throws out
// of execute(), and Abort stops without showing or throwing.
INSTANTIATE_TEST_SUITE_P(
    Actions, ErrorActions,
    ::testing::Values(ActionCase{"no_handler_shows_and_continues", std::nullopt, 3, 1, false},
                      ActionCase{"exception_shows_and_continues", ErrorAction::Exception, 3, 1,
                                 false},
                      ActionCase{"continue_is_silent", ErrorAction::Continue, 3, 0, false},
                      ActionCase{"abort_stops_quietly", ErrorAction::Abort, 2, 0, false},
                      ActionCase{"fail_throws", ErrorAction::Fail, 2, 0, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MyScript, ApplicationDisplayServesRunnersWithoutTheirOwn)
{
    CALVENOR_REQUIRE_SERVER();
    TestDatabase db;
    auto conn = connect(db.name());
    int application = 0, own = 0;
    ScriptRunner::setApplicationErrorDisplay([&](const Error&) { ++application; });
    ScriptRunner script(conn.get());
    script.setSql(QStringLiteral("select * from missing"));
    script.execute();
    // From here the runner's own display takes the place of the shared one, so the second run must
    // leave the first counter at 1.
    script.setErrorDisplay([&](const Error&) { ++own; });
    script.execute();
    // The shared display outlives this test, and its lambda refers to a local counter, so it has
    // to be cleared before the function returns.
    ScriptRunner::setApplicationErrorDisplay({});
    EXPECT_EQ(application, 1);
    EXPECT_EQ(own, 1);
}

// --- stepping and position ---------------------------------------------------------------------

TEST(MyScript, StepsThroughTheScriptAndEveryRunStartsAtTheTop)
{
    CALVENOR_REQUIRE_SERVER();
    TestDatabase db;
    auto conn = connect(db.name());
    StatementLog log(*conn);
    const QString text = QStringLiteral("select 1;select 2;select 3");
    ScriptRunner script(conn.get());
    script.setSql(text);
    EXPECT_TRUE(script.executeNextStatement());
    script.setSql(text); // the same text keeps the position
    EXPECT_TRUE(script.executeNextStatement());
    script.execute(); // a run starts at the top
    script.setSql(QStringLiteral("select 4;select 5"));
    EXPECT_TRUE(script.executeNextStatement());
    // Only "select 4" has run so far, so going back to the top sends it a second time.
    script.resetScriptPosition();
    EXPECT_TRUE(script.executeNextStatement());
    EXPECT_TRUE(script.executeNextStatement());
    // Both statements are used up: false means that nothing was left to run.
    EXPECT_FALSE(script.executeNextStatement());
    EXPECT_EQ(log.sent(), QStringList({"select 1", "select 2", "select 1", "select 2", "select 3",
                                       "select 4", "select 4", "select 5"}));
}

TEST(MyScript, AfterFailStepsGoOnAndAfterAbortTheyStartAgain)
{
    CALVENOR_REQUIRE_SERVER();
    TestDatabase db;
    auto conn = connect(db.name());
    StatementLog log(*conn);
    ScriptRunner script(conn.get());
    // Captured by reference, so the test can pick a different action before each step.
    ErrorAction next = ErrorAction::Fail;
    script.setOnError([&](const Error&, const QString&, ErrorAction& a) { a = next; });
    script.setSql(QStringLiteral("select * from missing;select 2"));
    // The position moves past the failing statement even though the step throws, which is why the
    // next step sends "select 2".
    EXPECT_THROW(script.executeNextStatement(), DbError);
    EXPECT_TRUE(script.executeNextStatement()); // select 2
    next = ErrorAction::Abort;
    // Sends nothing, as the script is used up, but it puts the position back at the top. The
    // return value alone does not tell this from the abort on the next step.
    EXPECT_FALSE(script.executeNextStatement()); // end of the script
    EXPECT_FALSE(script.executeNextStatement()); // missing again: aborted
    next = ErrorAction::Continue;
    // Had the position stayed behind the aborted statement, "select 2" would be sent here. The
    // fourth log entry shows the missing table being asked for again.
    EXPECT_TRUE(script.executeNextStatement()); // so the script starts at the top again
    EXPECT_EQ(log.sent(), QStringList({"select * from missing", "select 2", "select * from missing",
                                       "select * from missing"}));
}

// --- events and macros -----------------------------------------------------------------------

TEST(MyScript, BeforeExecuteSeesTheUntrimmedTextAndMayChangeOrSkipIt)
{
    CALVENOR_REQUIRE_SERVER();
    TestDatabase db;
    auto conn = connect(db.name());
    StatementLog log(*conn);
    ScriptRunner script(conn.get());
    QStringList seen;
    // The text comes by reference. It is noted before the replacement, so seen holds "select 1 "
    // while the server gets "select 11 ". Setting omit keeps the second statement from being sent
    // at all.
    script.setBeforeExecute([&](QString& sql, bool& omit) {
        seen.append(sql);
        if (sql.startsWith(QLatin1String("select 2")))
            omit = true;
        sql.replace(QLatin1String("select 1"), QLatin1String("select 11"));
    });
    script.setSql(QStringLiteral("select 1 ;\nselect 2;\n-- three\nselect 3\n/"));
    script.execute();
    EXPECT_EQ(seen, QStringList({"select 1 ", "select 2", "-- three\nselect 3\n"}));
    EXPECT_EQ(log.sent(), QStringList({"select 11 ", "-- three\nselect 3\n"}));
}

TEST(MyScript, MacrosTakeTheRunnersValues)
{
    CALVENOR_REQUIRE_SERVER();
    TestDatabase db;
    auto conn = connect(db.name());
    StatementLog log(*conn);
    ScriptRunner script(conn.get());
    script.setMacrosEnabled(true);
    script.setSql(QStringLiteral("select &a + 1;\nselect '&a', &B && 1"));
    // Names are listed once each, as first written. The double ampersand is an operator and gives
    // no name.
    EXPECT_EQ(script.macroNames(), QStringList({"a", "B"}));
    // Names match without regard to case: setting A fills &a, and b fills &B. Inside quotes '&a'
    // is left as it stands, so the second statement keeps it.
    script.setMacro(QStringLiteral("A"), QStringLiteral("41"));
    script.setMacro(QStringLiteral("b"), QStringLiteral("2"));
    script.setSql(QStringLiteral("select &a + 1;\nselect '&a', &B && 1;"));
    EXPECT_EQ(script.macroValue(QStringLiteral("a")), QStringLiteral("41")); // kept
    script.execute();
    EXPECT_EQ(log.sent(), QStringList({"select 41 + 1", "select '&a', 2 && 1"}));

    // A macro that only BeforeExecute brings in has no value: the run ends, OnError not asked.
    bool asked = false;
    // The failure happens while the statement is being prepared, not on the server, so it leaves
    // execute() directly.
    script.setOnError([&](const Error&, const QString&, ErrorAction&) { asked = true; });
    script.setBeforeExecute([](QString& sql, bool&) { sql += QStringLiteral(" + &zz"); });
    try {
        script.execute();
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Macro zz not found."));
    }
    EXPECT_FALSE(asked);
}

TEST(MyScript, WithoutMacrosAnAmpersandStaysAnOperatorInRoutineBodies)
{
    CALVENOR_REQUIRE_SERVER();
    TestDatabase db;
    auto conn = connect(db.name());
    StatementLog log(*conn);
    ScriptRunner script(conn.get());
    EXPECT_FALSE(script.macrosEnabled());
    // The ampersand touches the name, which is just the form that a macro would have.
    const QString body = QStringLiteral("BEGIN\n  RETURN (SELECT 7 &mask AS r);\nEND");
    script.setOnError([](const Error&, const QString&, ErrorAction& a) { a = ErrorAction::Fail; });
    script.setSql(
        QStringLiteral("DELIMITER ;;\nCREATE FUNCTION f(mask INT) RETURNS INT\n") + body +
        QStringLiteral(";;\nDELIMITER ;\nSELECT 6 &amp, 5 & b FROM (SELECT 3 AS amp, 4 AS "
                       "b) AS s"));
    EXPECT_TRUE(script.macroNames().isEmpty());
    script.execute();
    // Entry 0 is the CREATE FUNCTION, as the DELIMITER lines are not sent. value() gives an empty
    // string if the entry is missing, so the comparison fails without an assertion in Qt.
    EXPECT_EQ(log.sent().value(1), QStringLiteral("SELECT 6 &amp, 5 & b FROM (SELECT 3 AS amp, 4 "
                                                  "AS b) AS s"));
    EXPECT_EQ(column(*conn, QStringLiteral("SELECT ROUTINE_DEFINITION FROM "
                                           "information_schema.ROUTINES WHERE ROUTINE_SCHEMA = "
                                           "DATABASE() AND ROUTINE_NAME = 'f'")),
              QStringList{body});
    // 7 & 3 is binary 111 & 011, which is 3, so the operator reached the server with both operands
    // intact.
    EXPECT_EQ(column(*conn, QStringLiteral("SELECT f(3)")), QStringList{"3"});

    // The editor's own runs turn them on.
    script.setMacrosEnabled(true);
    // The same text is looked at afresh once macros are on. "& b" is not listed because a blank
    // separates the ampersand from the name.
    EXPECT_EQ(script.macroNames(), QStringList({"mask", "amp"}));
}

TEST(MyScript, RunsThroughADataSetWhoseControlsComeBackAfterAFailure)
{
    CALVENOR_REQUIRE_SERVER();
    TestDatabase db;
    auto conn = connect(db.name());
    Query grid(conn.get());
    ScriptRunner script(conn.get());
    script.setDataSet(&grid);
    bool disabledDuringRun = false;
    // Looked at from inside the run, since the controls are enabled again by the time execute()
    // returns.
    script.setBeforeExecute([&](QString&, bool&) { disabledDuringRun = grid.controlsDisabled(); });
    script.setSql(QStringLiteral("create table t (a int);\ninsert into t values (1), (2);\n"
                                 "select a from t order by a"));
    script.execute();
    EXPECT_TRUE(disabledDuringRun);
    EXPECT_FALSE(grid.controlsDisabled());
    // The data set ends up holding the result of the last statement, the select with its two rows.
    ASSERT_TRUE(grid.isActive());
    EXPECT_EQ(grid.rowCount(), 2);

    script.setOnError([](const Error&, const QString&, ErrorAction& a) { a = ErrorAction::Fail; });
    script.setSql(QStringLiteral("select * from missing"));
    EXPECT_THROW(script.execute(), DbError);
    // Here execute() was left by an exception, so the controls have to be enabled on that way out
    // as well; otherwise a bound grid would stay frozen.
    EXPECT_FALSE(grid.controlsDisabled());

    {
        auto gone = std::make_unique<Query>(conn.get());
        // The query dies at the end of this block while the runner lives on, so the runner must
        // let go of it and report null.
        script.setDataSet(gone.get());
    }
    EXPECT_EQ(script.dataSet(), nullptr);
}

// --- whole dump scripts ------------------------------------------------------------------------

class DumpScripts : public ::testing::TestWithParam<bool>
{
};

TEST_P(DumpScripts, StandardDumpToolScriptRebuildsTheDatabase)
{
    CALVENOR_REQUIRE_SERVER();
    QString text = readFixture(QStringLiteral("sqledit/mariadb-dump.sql"));
    // One fixture serves both line ends. It has to hold bare \n, as an existing \r\n would become
    // \r\r\n.
    if (GetParam())
        text.replace(QLatin1String("\n"), QLatin1String("\r\n"));
    TestDatabase db;
    auto conn = connect(db.name());
    EXPECT_EQ(failuresOfRun(*conn, text), QStringList());

    // Texts that look like comments, quotes or escapes must come back as plain data, which they
    // would not if the splitter had cut inside a string.
    EXPECT_EQ(column(*conn, QStringLiteral("SELECT note FROM items ORDER BY id")),
              QStringList({"NULL", "back\\slash and \"quotes\"\nnew line",
                           "-- not a comment; /* nor this */", "#hash"}));
    EXPECT_EQ(column(*conn, QStringLiteral("SELECT total_price()")), QStringList({"6.75"}));
    EXPECT_EQ(column(*conn, QStringLiteral("SELECT name FROM cheap")), QStringList({"plain"}));
    conn->execute(QStringLiteral("CALL add_item('x; y', 1.00)"));
    EXPECT_EQ(column(*conn, QStringLiteral("SELECT msg FROM log")), QStringList({"added; x; y"}));
    // Counts the semicolons in the stored event body. Two of them prove that the compound body
    // arrived whole and was not cut at the first one.
    EXPECT_EQ(column(*conn, QStringLiteral("SELECT event_definition FROM information_schema.events "
                                           "WHERE event_schema = DATABASE()"))
                  .value(0)
                  .count(QLatin1Char(';')),
              2);
}

TEST_P(DumpScripts, OwnDumpLayoutWithDelimiterLinesRuns)
{
    CALVENOR_REQUIRE_SERVER();
    QString text = readFixture(QStringLiteral("sqledit/calvenor-dump.sql"));
    // Without \r\n in the file both parameters would run the same text, so a fixture whose line
    // ends were converted stops the test here.
    ASSERT_TRUE(text.contains(QLatin1String("\r\n")));
    if (!GetParam())
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    TestDatabase db;
    auto conn = connect(db.name());
    EXPECT_EQ(failuresOfRun(*conn, text), QStringList());
    EXPECT_EQ(
        column(*conn, QStringLiteral("SELECT item FROM `order lines` ORDER BY order_id, line")),
        QStringList({"bolt; M6", "it's a \"nut\"", "C:\\tools\\", "NULL"}));
    // @t belongs to the session, so it must be read over the same connection that made the call.
    conn->execute(QStringLiteral("CALL order_total(1, @t)"));
    EXPECT_EQ(column(*conn, QStringLiteral("SELECT @t")), QStringList({"2.90"}));
}

INSTANTIATE_TEST_SUITE_P(LineEnds, DumpScripts, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "CrLf" : "Lf"; });
