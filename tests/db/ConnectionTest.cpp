/*
 * Puts connections to a live server through failed opens, lost sessions, cancelled statements,
 * batched reads and stored routines. Apart from the failed opens, the tests work on a session from
 * connect() or on the admin session of a TestDatabase. Errors arrive as DbError exceptions, with
 * the connection's error handler called first unless an ErrorHandlerPause is held. Tests that
 * disturb a session run a plain SELECT 1 on it afterwards, because the session must stay usable
 * and not merely report the error.
 */
#include "TestServer.h"

#include "db/ErrorHandlerPause.h"
#include "db/Query.h"
#include "db/SqlMonitor.h"
#include "db/StoredProc.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <optional>
#include <thread>

using namespace calvenor;
using namespace calvenor::db;
using namespace calvenor::test;

// One way to spoil working parameters: change edits a copy of serverParams(), and the failed open
// must then carry code and a server message containing messagePart.
struct ConnectFailure
{
    const char* what;
    std::function<void(ConnectionParams&)> change;
    unsigned code;
    const char* messagePart;
};

// GoogleTest finds this overload by argument type and prints the case's name in place of a dump of
// the struct's bytes.
void PrintTo(const ConnectFailure& c, std::ostream* os)
{
    *os << c.what;
}

class ConnectErrors : public ::testing::TestWithParam<ConnectFailure>
{
};

TEST_P(ConnectErrors, CarryTheServersCodeAndMessage)
{
    CALVENOR_REQUIRE_SERVER();
    ConnectionParams p = serverParams();
    // Bounds the wait for a case whose host would not answer at all.
    p.connectTimeout = 3;
    GetParam().change(p);
    Connection c;
    c.setParams(p);
    int handled = 0;
    // Returning true marks the error as handled, which the isReported() check below relies on.
    c.setErrorHandler([&](const DbError&) {
        ++handled;
        return true;
    });
    try {
        c.open();
        // FAIL returns from the test, so the checks after the catch block run only when open()
        // threw.
        FAIL() << "connected with " << GetParam().what;
    } catch (const DbError& e) {
        EXPECT_EQ(e.code(), GetParam().code) << e.what();
        EXPECT_TRUE(e.serverMessage().contains(QString::fromUtf8(GetParam().messagePart)))
            << e.what();
        // The message leads with the number and a space, such as "1045 " for the wrong password.
        EXPECT_TRUE(e.message().startsWith(QString::number(e.code()) + QLatin1Char(' ')));
        EXPECT_TRUE(e.isReported());
    }
    // One failed open calls the handler once, even though the same error is also thrown.
    EXPECT_EQ(handled, 1);
    EXPECT_FALSE(c.isConnected());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConnectErrors,
    ::testing::Values(ConnectFailure{"a wrong password",
                                     [](ConnectionParams& p) { p.password += QStringLiteral("x"); },
                                     1045, "Access denied"},
                      ConnectFailure{"a closed port", [](ConnectionParams& p) { p.port = 1; }, 2002,
                                     "Can't connect"},
                      ConnectFailure{"an unknown host",
                                     [](ConnectionParams& p) {
                                         // The .invalid top-level domain is reserved and never
                                         // resolves, so the failure does not depend on the
                                         // network's own names.
                                         p.server = QStringLiteral("no-such-host.invalid");
                                     },
                                     2005, "Unknown server host"},
                      ConnectFailure{"SSL asked of a server without it",
                                     [](ConnectionParams& p) { p.ssl.enabled = true; }, 2026,
                                     "SSL"}));

TEST(Connection, RoundTripsUtf8mb4)
{
    CALVENOR_REQUIRE_SERVER();
    TestDatabase db;
    db.exec(QStringLiteral("CREATE TABLE t (s VARCHAR(50))"));
    // Eight characters, counting the three spaces. The first and the last lie outside the 16-bit
    // range and take four bytes each in UTF-8, so a three-byte character set would lose them.
    const QString text = QString::fromUtf8("😀 漢字 ä \xf0\x9d\x84\x9e");
    db.exec(QStringLiteral("INSERT INTO t VALUES (") + db.admin().quoteString(text) +
            QLatin1Char(')'));
    Query q(&db.admin());
    // The text goes out twice by different ways, as a quoted literal in the INSERT and as the
    // parameter :v here, and both must reach the same stored value.
    q.setParamCheck(true);
    q.setSql(QStringLiteral("SELECT s, CHAR_LENGTH(s) FROM t WHERE s = :v"));
    q.setParam(QStringLiteral("v"), text);
    q.open();
    ASSERT_EQ(q.rowCount(), 1);
    EXPECT_EQ(q.value(0, 0).toString(), text);
    // CHAR_LENGTH counts characters on the server: 8 here, where the QString holds 10 UTF-16
    // units. Text garbled on the way in and back out again could still compare equal, but would
    // give another count.
    EXPECT_EQ(q.value(0, 1).toLongLong(), 8);
}

TEST(Connection, MonitorSeesStatementsWithPasswordsMasked)
{
    CALVENOR_REQUIRE_SERVER();
    TestDatabase db;
    auto c = connect(db.name());
    QStringList seen;
    QObject::connect(c->monitor(), &SqlMonitor::statementSent,
                     [&](const QString& sql) { seen.append(sql); });
    c->monitor()->setActive(true);
    // An account belongs to the server and not to the database, so the test has to drop it itself.
    const QString user = QStringLiteral("mon_%1").arg(db.name());
    c->execute(QStringLiteral("CREATE USER '%1'@'127.0.0.1' IDENTIFIED BY 'Sekr3t'").arg(user));
    c->execute(QStringLiteral("DROP USER '%1'@'127.0.0.1'").arg(user));
    // One entry for each statement; the size is asserted first because seen[0] is read next.
    ASSERT_EQ(seen.size(), 2);
    EXPECT_FALSE(seen[0].contains(QStringLiteral("Sekr3t")));
    // Six characters of password become five stars, so the mask does not give away the length.
    EXPECT_TRUE(seen[0].contains(QStringLiteral("IDENTIFIED BY '*****'")));
}

TEST(Connection, LostSessionIsReportedThenRecovered)
{
    CALVENOR_REQUIRE_SERVER();
    auto c = connect();
    // Session state set through the connection, which the reconnect has to restore for the last
    // check to pass.
    c->setDatabase(QStringLiteral("mysql"));
    const unsigned long before = c->threadId();
    // The KILL comes from a second session, so that the first learns of its end only when it next
    // sends a statement.
    auto killer = connect();
    killer->execute(QStringLiteral("KILL CONNECTION %1").arg(before));

    try {
        c->execute(QStringLiteral("SELECT 1"));
        FAIL() << "a killed session answered";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.isConnectionLost()) << e.what();
    }
    // The statement that met the loss was not quietly sent again. The next one opens a new session
    // by itself, hence the new thread id below.
    EXPECT_NO_THROW(c->execute(QStringLiteral("SELECT 1")));
    EXPECT_NE(c->threadId(), before);
    Query q(c.get());
    q.setSql(QStringLiteral("SELECT DATABASE()"));
    q.open();
    EXPECT_EQ(q.text(0, 0), QStringLiteral("mysql"));
}

TEST(Connection, ReportsWhetherATransactionIsOpen)
{
    CALVENOR_REQUIRE_SERVER();
    auto c = connect();
    EXPECT_FALSE(c->inTransaction());
    c->startTransaction(true);
    EXPECT_TRUE(c->inTransaction());
    c->rollback();
    EXPECT_FALSE(c->inTransaction());
}

TEST(Connection, CancelStopsARunningStatement)
{
    CALVENOR_REQUIRE_SERVER();
    TestDatabase db; // the sequence tables need a current database
    auto c = connect(db.name());
    std::thread canceller([&] {
        // Gives the main thread time to get its statement running on the server; a cancel sent
        // before that would have nothing to stop.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        c->cancelRunningStatement();
    });
    QElapsedTimer timer;
    timer.start();
    // A scan the server cannot answer from the sequence's bounds: it runs until it is stopped.
    try {
        c->execute(
            QStringLiteral("SELECT MAX(seq % 7) FROM seq_1_to_100000000000 WHERE seq % 5 = 1"));
        // Not FAIL, which would return past the join below: destroying a std::thread that is still
        // joinable ends the whole program.
        ADD_FAILURE() << "the statement was not stopped";
    } catch (const DbError& e) {
        EXPECT_EQ(e.code(), 1317u) << e.what(); // "Query execution was interrupted"
    }
    canceller.join();
    // Includes the 300 ms nap; the margin is wide so that a slow machine does not fail the test.
    EXPECT_LT(timer.elapsed(), 10000);
    EXPECT_NO_THROW(c->execute(QStringLiteral("SELECT 1")));
}

TEST(Connection, BatchedReadsTakeEveryRowAndStillStop)
{
    CALVENOR_REQUIRE_SERVER();
    TestDatabase db; // the sequence tables need a current database
    Connection* c = &db.admin();
    c->setBatchedReads(true);
    // Without the mode in force the rest would pass without testing it, so the test stops here.
    ASSERT_TRUE(c->batchedReads());
    // Many packets, each met by a nap: every row comes, in order, and the end is found.
    Query q(c);
    q.setUnidirectional(true);
    // Each row can be worked out from its number: seq 27 gives 27 times 'B' (65 + 27 % 26 = 66),
    // and seq 300 gives an empty string. A lost, repeated or shifted packet therefore shows.
    q.setSql(QStringLiteral("SELECT seq, REPEAT(CHAR(65 + seq % 26), seq % 300) "
                            "FROM seq_1_to_60000"));
    q.open();
    qint64 next = 1;
    bool inOrder = true;
    q.readForward([&](const RowCells& row) {
        const qint64 seq = row.cell(0).toByteArray().toLongLong();
        // Gathered into one flag, as an expectation per row could print 60000 failures.
        inOrder = inOrder && seq == next &&
                  row.cell(1).toByteArray() == QByteArray(int(seq % 300), char('A' + seq % 26));
        ++next;
        return true;
    });
    EXPECT_TRUE(inOrder);
    // Starts at 1 and goes up once per row whether or not the row matched, so 60000 rows leave
    // 60001.
    EXPECT_EQ(next, 60001);
    // A statement the server works on for long still stops when cancelled.
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        c->cancelRunningStatement();
    });
    EXPECT_THROW(c->execute(QStringLiteral(
                     "SELECT MAX(seq % 7) FROM seq_1_to_100000000000 WHERE seq % 5 = 1")),
                 DbError);
    canceller.join();
    EXPECT_NO_THROW(c->execute(QStringLiteral("SELECT 1")));

    c->setBatchedReads(false);
    EXPECT_FALSE(c->batchedReads());
}

TEST(Connection, CallsProceduresWithOutParametersAndFunctions)
{
    CALVENOR_REQUIRE_SERVER();
    TestDatabase db;
    db.exec(QStringLiteral(
        "CREATE PROCEDURE p(IN a INT, OUT b VARCHAR(20), INOUT c INT) "
        "BEGIN SET b = CONCAT('x', a); SET c = c * 2; SELECT a AS first; SELECT 2 AS second; END"));
    db.exec(QStringLiteral("CREATE FUNCTION f(s VARCHAR(10)) RETURNS VARCHAR(20) DETERMINISTIC "
                           "RETURN CONCAT(s, '!')"));
    StoredProc p(&db.admin());
    p.setProcName(db.name(), QStringLiteral("p"));
    // Comes after the name is set and before parameters() is read, since the list of parameters is
    // there once prepare() has run.
    p.prepare();
    ASSERT_EQ(p.parameters().size(), 3);
    EXPECT_EQ(p.parameters()[1].mode, StoredProc::Mode::Out);
    p.setParamValue(QStringLiteral("a"), 7);
    p.setParamValue(QStringLiteral("c"), 21);
    p.executeProc();
    EXPECT_EQ(p.text(0, 0), QStringLiteral("7"));
    // The output values can be read while the second result set still waits: b is 'x' joined with
    // 7, and c is 21 * 2.
    EXPECT_EQ(p.paramValue(QStringLiteral("b")).toString(), QStringLiteral("x7"));
    EXPECT_EQ(p.paramValue(QStringLiteral("c")).toLongLong(), 42);
    EXPECT_TRUE(p.nextResultSet());
    EXPECT_EQ(p.field(0).name, QStringLiteral("second"));

    StoredProc f(&db.admin());
    // The third argument makes the name that of a function, whose return value then comes as row
    // 0, column 0.
    f.setProcName(db.name(), QStringLiteral("f"), true);
    f.prepare();
    // A quote would end a carelessly built literal, and & starts a macro in a Query's text; both
    // must arrive as plain characters.
    f.setParamValue(QStringLiteral("s"), QStringLiteral("a'&x"));
    f.executeProc();
    EXPECT_EQ(f.text(0, 0), QStringLiteral("a'&x!"));
}

// Two runs' pauses of the error handler that end in the order they began (the first run ends
// while the second still holds its pause) leave the handler off until the last ends, then on.
TEST(ErrorHandlerPauses, EndInAnyOrderAndTheHandlerWorksAgainAfterTheLast)
{
    CALVENOR_REQUIRE_SERVER();
    TestDatabase db;
    Connection& connection = db.admin();
    int handled = 0;
    connection.setErrorHandler([&](const DbError&) {
        ++handled;
        return true;
    });
    const QString failing = QStringLiteral("SELECT * FROM no_such_table");
    // Held in optionals so that the first can end before the second; plain locals would be
    // destroyed in reverse order.
    auto first = std::make_optional<ErrorHandlerPause>(connection);
    auto second = std::make_optional<ErrorHandlerPause>(connection);
    first.reset();
    EXPECT_THROW(connection.execute(failing), DbError);
    EXPECT_EQ(handled, 0);
    second.reset();
    EXPECT_THROW(connection.execute(failing), DbError);
    EXPECT_EQ(handled, 1);
}
