#include "TestServer.h"

#include "db/BulkStatement.h"
#include "db/ErrorHandlerPause.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

using namespace calvenor;
using namespace calvenor::db;
using namespace calvenor::test;

namespace {

void addIds(BulkStatement& insert, std::initializer_list<const char*> ids)
{
    for (const char* id : ids)
        insert.addText(id);
}

} // namespace

// Three runs handed off before any outcome is taken: each outcome comes back in its order, and
// the run behind a failed one reaches the server only after the caller has run the failed rows
// one at a time, so rows land in the order they were added.
TEST(BulkStatement, RunsBehindAFailedOneWaitForItsRowsToBeRunAgain)
{
    CALVENOR_REQUIRE_SERVER();
    TestDatabase db;
    ASSERT_TRUE(db.admin().supportsBulkBinding());
    db.exec(QStringLiteral("CREATE TABLE t (seq INT AUTO_INCREMENT PRIMARY KEY, id INT UNIQUE) "
                           "ENGINE=InnoDB"));
    Connection& conn = db.admin();
    const ErrorHandlerPause pause(conn);
    conn.startTransaction();
    BulkStatement insert(&conn);
    insert.prepare(QStringLiteral("INSERT INTO t (id) VALUES (?)"));
    addIds(insert, {"1", "2"});
    insert.beginExecute();
    addIds(insert, {"3", "1", "4"}); // 1 is taken
    insert.beginExecute();
    addIds(insert, {"5", "6"});
    insert.beginExecute();
    EXPECT_EQ(insert.runsInFlight(), 3);

    EXPECT_EQ(insert.endExecute(), 2u);
    try {
        insert.endExecute();
        FAIL() << "the duplicate key was not reported";
    } catch (const DbError& e) {
        EXPECT_EQ(e.code(), 1062u);
    }
    ASSERT_EQ(insert.sentRowCount(), 3);
    // The last run has not gone out: statements between see only the first one's rows.
    EXPECT_EQ(queryRows(conn, QStringLiteral("SELECT GROUP_CONCAT(id ORDER BY seq) FROM t")),
              QStringList{QStringLiteral("1,2")});
    for (int r = 0; r < insert.sentRowCount(); ++r) {
        QByteArrayView id;
        ASSERT_EQ(insert.sentValue(r, 0, &id), BulkStatement::Kind::Text);
        try {
            conn.execute(QStringLiteral("INSERT INTO t (id) VALUES (%1)")
                             .arg(QString::fromLatin1(id.toByteArray())));
        } catch (const DbError&) {
            EXPECT_EQ(id, QByteArrayView("1"));
        }
    }
    EXPECT_EQ(insert.endExecute(), 2u);
    EXPECT_EQ(insert.runsInFlight(), 0);
    conn.commit();
    EXPECT_EQ(queryRows(conn, QStringLiteral("SELECT GROUP_CONCAT(id ORDER BY seq) FROM t")),
              QStringList{QStringLiteral("1,2,3,4,5,6")});

    // A statement closed with rows handed off still sends them.
    {
        BulkStatement last(&conn);
        last.prepare(QStringLiteral("INSERT INTO t (id) VALUES (?)"));
        addIds(last, {"7"});
        last.beginExecute();
    }
    EXPECT_EQ(queryRows(conn, QStringLiteral("SELECT MAX(id) FROM t")),
              QStringList{QStringLiteral("7")});

    // One closed after a failed run drops the run behind it, whose packet was built while the
    // failed one was at the server, and leaves the session in order.
    {
        BulkStatement dropped(&conn);
        dropped.prepare(QStringLiteral("INSERT INTO t (id) VALUES (?)"));
        addIds(dropped, {"8"});
        dropped.beginExecute();
        EXPECT_EQ(dropped.endExecute(), 1u);
        addIds(dropped, {"9", "8"});
        dropped.beginExecute();
        addIds(dropped, {"10"});
        dropped.beginExecute();
        EXPECT_THROW(dropped.endExecute(), DbError);
    }
    EXPECT_EQ(queryRows(conn, QStringLiteral("SELECT GROUP_CONCAT(id ORDER BY seq) FROM t")),
              QStringList{QStringLiteral("1,2,3,4,5,6,7,8")});
}

// Runs of very different sizes, with one, two or three handed off before the oldest outcome is
// taken: the two preparations the runs take in turn never mix their rows.
TEST(BulkStatement, RowsLandOnceAndInOrderHoweverManyRunsAreInFlight)
{
    CALVENOR_REQUIRE_SERVER();
    TestDatabase db;
    Connection& conn = db.admin();
    ASSERT_TRUE(conn.supportsBulkBinding());
    const std::vector<int> runSizes = {1, 700, 3, 2500, 5, 1, 1200, 2};
    const int rows = std::accumulate(runSizes.begin(), runSizes.end(), 0);
    for (int inFlight : {1, 2, 3}) {
        SCOPED_TRACE(inFlight);
        db.exec(QStringLiteral("CREATE OR REPLACE TABLE t (seq INT AUTO_INCREMENT PRIMARY KEY, "
                               "id INT, s VARCHAR(20)) ENGINE=InnoDB"));
        BulkStatement insert(&conn);
        insert.prepare(QStringLiteral("INSERT INTO t (id, s) VALUES (?, ?)"));
        int next = 0;
        quint64 affected = 0;
        for (int size : runSizes) {
            for (int r = 0; r < size; ++r, ++next) {
                insert.addText(QByteArray::number(next));
                insert.addText("v" + QByteArray::number(next % 97));
            }
            insert.beginExecute();
            while (insert.runsInFlight() >= inFlight)
                affected += insert.endExecute();
        }
        while (insert.runsInFlight() > 0)
            affected += insert.endExecute();
        EXPECT_EQ(affected, quint64(rows));
        // Every id once, in the order added, each with its own text.
        EXPECT_EQ(queryRows(conn, QStringLiteral(
                                      "SELECT COUNT(*), SUM(id <> n - 1), SUM(s <> CONCAT('v', "
                                      "id % 97)) FROM (SELECT id, s, ROW_NUMBER() OVER (ORDER "
                                      "BY seq) AS n FROM t) r")),
                  QStringList{QStringLiteral("%1|0|0").arg(rows)});
    }
}
