#include "TestServer.h"

#include "db/BulkStatement.h"
#include "db/ErrorHandlerPause.h"

#include <gtest/gtest.h>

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
}
