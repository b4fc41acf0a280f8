/*
 * Sends statements without waiting for their answers and checks that each outcome still reaches
 * its owner. beginExecute puts a statement on its way and endExecute collects the affected rows or
 * throws the error; other statements may run in between. BulkStatement follows the same begin and
 * end, with many rows per run, and keeps the sent rows so that a failed run can be repeated. The
 * write table and key that a Query names are checked here too.
 */
#include "TestServer.h"

#include "db/BulkStatement.h"
#include "db/ErrorHandlerPause.h"
#include "db/Query.h"
#include "db/SqlText.h"

#include <gtest/gtest.h>

#include <optional>

using namespace calvenor;
using namespace calvenor::db;
using namespace calvenor::test;

TEST(Pipeline, QuotedBytesRoundTripAwkwardText)
{
    CALVENOR_REQUIRE_SERVER();
    TestDatabase db;
    db.exec(QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, s TEXT)"));
    // Holds what a quoted literal must escape or carry whole: both kinds of quote, a backslash,
    // line ends, 0x1A, four-byte text and, at the end, a zero character.
    const QString awkward = QStringLiteral("it's \\ \"q\" \n\r\x1a ä€😀") + QChar(0);
    QByteArray sql = "INSERT INTO t VALUES (1, ";
    // Adds the surrounding quotes as well, so the statement around it has none.
    db.admin().appendQuoted(sql, awkward);
    sql += ")";
    db.admin().beginExecute(sql);
    EXPECT_EQ(db.admin().endExecute(), 1u);
    EXPECT_EQ(queryRows(db.admin(), QStringLiteral("SELECT s FROM t")), QStringList{awkward});
}

TEST(Pipeline, OutcomesArriveInOrderAndSurviveStatementsBetween)
{
    CALVENOR_REQUIRE_SERVER();
    TestDatabase db;
    db.exec(QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY)"));
    int handled = 0;
    db.admin().setErrorHandler([&](const DbError&) {
        ++handled;
        return true;
    });

    db.admin().beginExecute("INSERT INTO t VALUES (1), (2), (3)");
    EXPECT_TRUE(db.admin().hasPendingExecute());
    EXPECT_EQ(db.admin().endExecute(), 3u);

    // A duplicate key: the error waits for endExecute even when another statement runs first.
    db.admin().beginExecute("INSERT INTO t VALUES (4), (1)");
    // Still 3: the server undid the whole statement, so the 4 that came before the duplicate is
    // gone too.
    EXPECT_EQ(queryRows(db.admin(), QStringLiteral("SELECT COUNT(*) FROM t")),
              QStringList{QStringLiteral("3")});
    // The pause begins after the statement was sent but before its error is collected, and that is
    // enough to keep the handler out.
    auto pause = std::make_optional<ErrorHandlerPause>(db.admin());
    try {
        db.admin().endExecute();
        FAIL() << "the duplicate key was not reported";
    } catch (const DbError& e) {
        EXPECT_EQ(e.code(), 1062u);
        EXPECT_FALSE(e.isReported());
    }
    EXPECT_EQ(handled, 0);
    pause.reset();
    EXPECT_THROW(db.admin().execute(QStringLiteral("INSERT INTO t VALUES (1)")), DbError);
    EXPECT_EQ(handled, 1);

    // An uncollected failure is reported before the next pipelined statement goes out.
    db.admin().beginExecute("INSERT INTO t VALUES (2)");
    // This call throws the failure of the statement before it, the duplicate 2. Its own statement
    // is not sent, so no row 9 appears.
    EXPECT_THROW(db.admin().beginExecute("INSERT INTO t VALUES (9)"), DbError);
    EXPECT_EQ(queryRows(db.admin(), QStringLiteral("SELECT COUNT(*) FROM t WHERE id = 9")),
              QStringList{QStringLiteral("0")});
}

TEST(Pipeline, QueryNamesItsWriteTableAndKey)
{
    CALVENOR_REQUIRE_SERVER();
    TestDatabase db;
    db.exec(QStringLiteral("CREATE TABLE `k t` (a INT, b VARCHAR(5), c INT, PRIMARY KEY (c, a))"));
    db.exec(QStringLiteral("CREATE TABLE n (a INT)"));
    Query q(&db.admin());
    q.setSql(QStringLiteral("SELECT b, a, c FROM `k t`"));
    q.open();
    EXPECT_EQ(q.writeDatabase(), db.name());
    EXPECT_EQ(q.writeTable(), QStringLiteral("k t"));
    // Indexes into the SELECT list, in the order of the key: the key is (c, a), c is field 2 and a
    // is field 1.
    EXPECT_EQ(q.primaryKeyFields(), (QList<int>{2, 1}));

    q.setSql(QStringLiteral("SELECT a FROM n"));
    q.open();
    EXPECT_EQ(q.writeTable(), QStringLiteral("n"));
    EXPECT_TRUE(q.primaryKeyFields().isEmpty());

    q.setSql(QStringLiteral("SELECT 1 + 1"));
    q.open();
    // A computed column comes from no table, and the name left by the previous statement must not
    // linger.
    EXPECT_TRUE(q.writeTable().isEmpty());
}

TEST(Pipeline, BulkStatementsSendManyRowsAtOnce)
{
    CALVENOR_REQUIRE_SERVER();
    TestDatabase db;
    ASSERT_TRUE(db.admin().supportsBulkBinding());
    db.exec(QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, s VARCHAR(20), n INT NOT NULL "
                           "DEFAULT 7) ENGINE=InnoDB"));
    BulkStatement insert(&db.admin());
    insert.prepare(QStringLiteral("INSERT INTO t (id, s, n) VALUES (?, ?, ?)"));
    ASSERT_EQ(insert.paramCount(), 3);
    // Values are added one after another, row by row; with three parameters, every third value
    // completes a row.
    insert.addText("1");
    insert.addText("it's ä");
    insert.addText("10");
    insert.addText("2");
    insert.addNull();
    insert.addDefault();
    EXPECT_EQ(insert.rowCount(), 2);
    insert.beginExecute();
    // The rows have moved to the run under way, so new ones can be gathered at once.
    EXPECT_EQ(insert.rowCount(), 0);
    // The next statement on the session waits for the rows.
    EXPECT_EQ(queryRows(db.admin(), QStringLiteral("SELECT COUNT(*) FROM t")),
              QStringList{QStringLiteral("2")});
    EXPECT_EQ(insert.endExecute(), 2u);

    // The failure falls inside a transaction that is then committed, so row 3 would show below if
    // the failed run had left it in place.
    db.admin().startTransaction();
    insert.addText("3");
    insert.addText("c");
    insert.addText("30");
    insert.addText("1"); // taken
    insert.addText("d");
    insert.addText("40");
    const ErrorHandlerPause pause(db.admin());
    try {
        insert.execute();
        FAIL() << "the duplicate key was not reported";
    } catch (const DbError& e) {
        EXPECT_EQ(e.code(), 1062u);
    }
    db.admin().commit();
    // The failed run left none of its rows; they can be run again one by one.
    EXPECT_EQ(
        queryRows(db.admin(), QStringLiteral("SELECT CONCAT_WS(',', id, s, n) FROM t ORDER BY id")),
        QStringList({QStringLiteral("1,it's ä,10"), QStringLiteral("2,7")}));
    ASSERT_EQ(insert.sentRowCount(), 2);
    QByteArrayView bytes;
    // Row and column count from 0: the second row sent, (1, d, 40), and its column s.
    EXPECT_EQ(insert.sentValue(1, 1, &bytes), BulkStatement::Kind::Text);
    EXPECT_EQ(bytes, QByteArrayView("d"));
}
