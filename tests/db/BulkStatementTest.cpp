#include "TestServer.h"

#include "db/BulkStatement.h"
#include "db/ErrorHandlerPause.h"

#include <gtest/gtest.h>

#include <array>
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

// Integers and dates may travel in binary form: whatever a run holds, the table ends up as the
// same values sent as texts leave it. A run with one text that is not plain (a sign, a short
// date) sends that parameter as texts.
TEST(BulkStatement, IntegersAndDatesInBinaryFormStoreWhatTheirTextsStore)
{
    CALVENOR_REQUIRE_SERVER();
    TestDatabase db;
    Connection& conn = db.admin();
    ASSERT_TRUE(conn.supportsBulkBinding());
    const QString columns = QStringLiteral(
        "(seq INT AUTO_INCREMENT PRIMARY KEY, i INT, u BIGINT UNSIGNED, t TINYINT NOT NULL "
        "DEFAULT 9, d DATE, y YEAR) ENGINE=InnoDB");
    db.exec(QStringLiteral("CREATE TABLE sent ") + columns);
    db.exec(QStringLiteral("CREATE TABLE typed ") + columns);
    const char* const null = nullptr;
    const char* const byDefault = "";
    using Row = std::array<const char*, 5>;
    const std::vector<std::vector<Row>> runs = {
        {{"0", "0", "0", "2000-02-29", "0"},
         {"-2147483648", "999999999999999999", "-128", "0001-01-01", "1"},
         {"2147483647", "18", "127", "1582-10-10", "99"},
         {"42", null, byDefault, "9999-12-31", null},
         {"-0", "007", "5", "1500-03-01", "2155"}},
        {{"+5", "1", "2", "2024-12-18", "2024"}, {"6", "2", "3", null, "69"}},
        {{"7", "3", "4", "2019-1-5", "70"}, {"8", "4", byDefault, "2000-01-31", "00"}},
    };
    BulkStatement insert(&conn);
    insert.prepare(QStringLiteral("INSERT INTO typed (i, u, t, d, y) VALUES (?, ?, ?, ?, ?)"));
    for (int p = 0; p < 3; ++p)
        insert.setForm(p, BulkStatement::Form::Integer);
    insert.setForm(3, BulkStatement::Form::Date);
    for (const std::vector<Row>& run : runs) {
        for (const Row& row : run) {
            QStringList literals;
            for (const char* value : row) {
                if (!value) {
                    insert.addNull();
                    literals.append(QStringLiteral("NULL"));
                } else if (value == byDefault) {
                    insert.addDefault();
                    literals.append(QStringLiteral("DEFAULT"));
                } else {
                    insert.addText(value);
                    literals.append(conn.quoteString(QString::fromLatin1(value)));
                }
            }
            conn.execute(QStringLiteral("INSERT INTO sent (i, u, t, d, y) VALUES (%1)")
                             .arg(literals.join(QStringLiteral(", "))));
        }
        EXPECT_EQ(insert.execute(), quint64(run.size()));
    }
    const QString read = QStringLiteral("SELECT i, u, t, d, y FROM %1 ORDER BY seq");
    const QStringList typed = queryRows(conn, read.arg(QStringLiteral("typed")));
    EXPECT_EQ(typed.size(), 9);
    EXPECT_EQ(typed, queryRows(conn, read.arg(QStringLiteral("sent"))));

    // A YEAR column tells the two forms apart (the number 0 is year 0, the text "0" 2000),
    // which is why no import sends it as a number: here it shows which form reached the server.
    db.exec(QStringLiteral("CREATE TABLE years (seq INT AUTO_INCREMENT PRIMARY KEY, y YEAR)"));
    BulkStatement years(&conn);
    years.prepare(QStringLiteral("INSERT INTO years (y) VALUES (?)"));
    years.setForm(0, BulkStatement::Form::Integer);
    years.addText("0");
    years.execute();
    years.addText("0");
    years.addText("+0");
    years.execute();
    EXPECT_EQ(
        queryRows(conn, QStringLiteral("SELECT y FROM years ORDER BY seq")),
        QStringList({QStringLiteral("0000"), QStringLiteral("2000"), QStringLiteral("2000")}));
}
