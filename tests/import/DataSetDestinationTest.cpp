/*
 * Runs the importer against tables on a real server and checks what the tables hold afterwards. A
 * test creates a database of its own, and TableRun opens a query on the target table over a
 * separate connection and makes it the reader's destination. After execute() the table is read
 * through the database's admin connection, so uncommitted work of the import would not pass for
 * kept rows. Where the way of writing matters, the statements the server logged for the import's
 * connection are counted too. The cases go from the modes over batches, value conversion and odd
 * names to runs that are cancelled, killed or caught in a deadlock.
 */
#include "ListReader.h"
#include "TestPrint.h"
#include "TestServer.h"

#include "import/DataSetDestination.h"
#include "import/readers/TextImporter.h"

#include "db/Query.h"
#include "db/SqlText.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

using namespace calvenor;
using namespace calvenor::importer;
using namespace calvenor::importer::test;
using calvenor::test::TestDatabase;

namespace {

// An importer writing into `SELECT * FROM <table>` on its own connection.
struct TableRun
{
    // The order of the members matters: the query is built on the connection and the reader is
    // given the query's address. They are made in this order and destroyed in the reverse one, so
    // nothing outlives what it points to.
    std::unique_ptr<db::Connection> conn;
    db::Query query;
    ListReader reader;
    QTemporaryDir dir;

    TableRun(const QString& database, const QString& table, const QStringList& map)
        : conn(calvenor::test::connect(database)), query(conn.get())
    {
        query.setMacroCheck(false);
        // The name is quoted because one of the tests uses a table with a blank and a backtick in
        // its name.
        query.setSql(QStringLiteral("SELECT * FROM ") + db::quoteIdentifier(table));
        query.open();
        reader.setDataSet(&query);
        reader.setMap(map);
        // errors() reads the lines of the log, which are not collected while it is off.
        reader.setErrorLog(true);
        reader.setErrorLogFileName(dir.filePath(QStringLiteral("e.log")));
        // Starts from the C locale and then fixes the formats the test data use: a day-first date
        // with dots, a decimal point, and a comma between thousands. So "05.03.2021" is the 5th of
        // March on every machine.
        ImportFormats f{QLocale::c()};
        f.decimalSeparator = QLatin1Char('.');
        f.thousandSeparator = QLatin1Char(',');
        f.shortDateFormat = QStringLiteral("dd.mm.yyyy");
        f.dateSeparator = QLatin1Char('.');
        f.shortTimeFormat = QStringLiteral("hh:nn");
        f.timeSeparator = QLatin1Char(':');
        reader.setFormats(f);
    }
    // Gives the log's error lines without their time stamps, so they can be compared with fixed
    // texts.
    QStringList errors() const
    {
        QStringList out;
        // Cuts behind the first " - ". The stamp has hyphens in its date but no blanks around
        // them, so "2021-03-05 14:07:00 - Record 1: x" gives "Record 1: x".
        for (const QString& line : reader.errorLines())
            out.append(line.mid(line.indexOf(QStringLiteral(" - ")) + 3));
        return out;
    }
};

} // namespace

// --- the six modes against a table with a key -----------------------------------------------

struct ServerModeCase
{
    const char* name;
    ImportMode mode;
    const char* row;   // id,name,qty
    bool accept;       // the before-post answer
    // Uses the codes 0 for nothing, 1 for insert, 2 for update and 3 for delete. It tells what was
    // attempted, so it can be 1 for a row the server then refused.
    int action;        // LastAction of the row
    const char* table; // rows afterwards, ";" between rows
    const char* error; // the row's error, "" none

    friend void PrintTo(const ServerModeCase& c, std::ostream* os) { *os << c.name; }
};

class ServerModes : public testing::TestWithParam<ServerModeCase>
{
};

// The table holds 1|Ann|10 and 2|Bob|20 with id as its key. "1,ANN,5" finds row 1 by key,
// "7,Bob,20" finds no key but the same other values, "7,bob,20" differs in letter case only.
TEST_P(ServerModes, LeaveTheTableAsTheModeSays)
{
    CALVENOR_REQUIRE_SERVER();
    const ServerModeCase& c = GetParam();
    TestDatabase db;
    // The primary key lets the server refuse a second row 1, which the InsertAllKeyTaken case
    // relies on.
    db.exec(QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, name VARCHAR(20), qty INT)"));
    db.exec(QStringLiteral("INSERT INTO t VALUES (1, 'Ann', 10), (2, 'Bob', 20)"));
    TableRun run(db.name(), QStringLiteral("t"),
                 {QStringLiteral("id=1"), QStringLiteral("name=2"), QStringLiteral("qty=3")});
    run.reader.setImportMode(c.mode);
    run.reader.setKeyColumns({QStringLiteral("id")});
    run.reader.setRows(splitRows({c.row}));
    run.reader.onBeforePost = [&](Importer&, ImportRow&, bool& accept) { accept = c.accept; };
    // Not a valid action, so a run that skips the record callback can't pass as one that did
    // nothing.
    int action = -1;
    run.reader.onImportRecord = [&](Importer& imp) { action = imp.lastAction(); };
    run.reader.execute();
    EXPECT_EQ(action, c.action);
    // Read in the order of the key, because the server promises no order without it. The values of
    // a row are joined by "|" and the rows by ";".
    EXPECT_EQ(calvenor::test::queryRows(db.admin(), QStringLiteral("SELECT * FROM t ORDER BY id"))
                  .join(QLatin1Char(';')),
              QString::fromUtf8(c.table));
    EXPECT_EQ(run.errors().join(QLatin1Char(';')), QString::fromUtf8(c.error));
    EXPECT_EQ(run.reader.processedCount(), 1);
}

// InsertAllKeyTaken is the case where the server itself says no: the action reads 1, the table is
// unchanged, and the error carries the server's number 1062. "7,Bob,20" is skipped because both
// its other values equal those of row 2, while "7,bob,20" is inserted. Refused cases show no
// error, since the callback's answer is a decision and not a failure.
INSTANTIATE_TEST_SUITE_P(
    Import, ServerModes,
    testing::Values(
        ServerModeCase{"InsertAll", ImportMode::InsertAll, "9,Zoe,5", true, 1,
                       "1|Ann|10;2|Bob|20;9|Zoe|5", ""},
        ServerModeCase{"InsertAllKeyTaken", ImportMode::InsertAll, "1,Ann,10", true, 1,
                       "1|Ann|10;2|Bob|20", "Record 1: 1062 Duplicate entry '1' for key 'PRIMARY'"},
        ServerModeCase{"InsertAllRefused", ImportMode::InsertAll, "9,Zoe,5", false, 0,
                       "1|Ann|10;2|Bob|20", ""},
        ServerModeCase{"InsertNewKeyFound", ImportMode::InsertNew, "1,ANN,5", true, 0,
                       "1|Ann|10;2|Bob|20", ""},
        ServerModeCase{"InsertNewIdentical", ImportMode::InsertNew, "7,Bob,20", true, 0,
                       "1|Ann|10;2|Bob|20", ""},
        ServerModeCase{"InsertNewOtherCase", ImportMode::InsertNew, "7,bob,20", true, 1,
                       "1|Ann|10;2|Bob|20;7|bob|20", ""},
        ServerModeCase{"InsertNewRefused", ImportMode::InsertNew, "9,Zoe,5", false, 0,
                       "1|Ann|10;2|Bob|20", ""},
        ServerModeCase{"InsertNew", ImportMode::InsertNew, "9,Zoe,5", true, 1,
                       "1|Ann|10;2|Bob|20;9|Zoe|5", ""},
        ServerModeCase{"Update", ImportMode::Update, "1,ANN,5", true, 2, "1|ANN|5;2|Bob|20", ""},
        ServerModeCase{"UpdateRefused", ImportMode::Update, "1,ANN,5", false, 0,
                       "1|Ann|10;2|Bob|20", ""},
        ServerModeCase{"UpdateMissing", ImportMode::Update, "9,Zoe,5", true, 0, "1|Ann|10;2|Bob|20",
                       ""},
        ServerModeCase{"UpdateOrInsertFound", ImportMode::UpdateOrInsert, "2,Bea,21", true, 2,
                       "1|Ann|10;2|Bea|21", ""},
        ServerModeCase{"UpdateOrInsertNew", ImportMode::UpdateOrInsert, "9,Zoe,5", true, 1,
                       "1|Ann|10;2|Bob|20;9|Zoe|5", ""},
        ServerModeCase{"UpdateOrInsertIdentical", ImportMode::UpdateOrInsert, "7,Bob,20", true, 0,
                       "1|Ann|10;2|Bob|20", ""},
        ServerModeCase{"UpdateOrInsertRefused", ImportMode::UpdateOrInsert, "9,Zoe,5", false, 0,
                       "1|Ann|10;2|Bob|20", ""},
        ServerModeCase{"Delete", ImportMode::Delete, "2,x,0", true, 3, "1|Ann|10", ""},
        ServerModeCase{"DeleteRefused", ImportMode::Delete, "2,x,0", false, 0, "1|Ann|10;2|Bob|20",
                       ""},
        ServerModeCase{"DeleteMissing", ImportMode::Delete, "9,x,0", true, 0, "1|Ann|10;2|Bob|20",
                       ""},
        ServerModeCase{"DeleteOrInsertFound", ImportMode::DeleteOrInsert, "1,x,0", true, 3,
                       "2|Bob|20", ""},
        ServerModeCase{"DeleteOrInsertNew", ImportMode::DeleteOrInsert, "9,Zoe,5", true, 1,
                       "1|Ann|10;2|Bob|20;9|Zoe|5", ""},
        ServerModeCase{"DeleteOrInsertIdentical", ImportMode::DeleteOrInsert, "7,Bob,20", true, 0,
                       "1|Ann|10;2|Bob|20", ""}),
    [](const testing::TestParamInfo<ServerModeCase>& info) { return info.param.name; });

TEST(ImportIntoTable, KeysOfTextMatchByTheColumnsCollationAndTheLocateCallbackMayRedirect)
{
    CALVENOR_REQUIRE_SERVER();
    TestDatabase db;
    db.exec(QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, name VARCHAR(20), qty INT)"));
    db.exec(QStringLiteral("INSERT INTO t VALUES (1, 'Ann', 10), (2, 'Bob', 20)"));
    // The id is left out of the map, so the import can neither set it nor use it as a key by
    // itself. The row is found by its name.
    TableRun run(db.name(), QStringLiteral("t"),
                 {QStringLiteral("name=1"), QStringLiteral("qty=2")});
    run.reader.setImportMode(ImportMode::Update);
    run.reader.setKeyColumns({QStringLiteral("name")});
    run.reader.setRows(splitRows({"bob,21", "ann,11"}));
    QStringList asked;
    // Called once for each row before it is looked up, with the key columns and the values to
    // search for. Changing fields and values changes the search. With one key column the value
    // comes as a plain value, which toString() can show.
    run.reader.onDestinationLocate = [&](Importer&, const QStringList& keys, ImportRow& row,
                                         QString& fields, QVariant& values) {
        asked.append(keys.join(QLatin1Char(';')) + QLatin1Char('=') + values.toString());
        // Without this, "ann" would find row 1 through the collation. Sent to id 2 instead, it
        // changes the row that "bob,21" has just updated, so row 2 ends as ann with 11 and row 1
        // stays untouched.
        if (row[0].value == QLatin1String("ann")) { // look this one up by its id instead
            fields = QStringLiteral("id");
            values = QStringLiteral("2");
        }
    };
    run.reader.execute();
    EXPECT_EQ(asked, QStringList({QStringLiteral("name=bob"), QStringLiteral("name=ann")}));
    EXPECT_EQ(calvenor::test::queryRows(db.admin(), QStringLiteral("SELECT * FROM t ORDER BY id")),
              QStringList({QStringLiteral("1|Ann|10"), QStringLiteral("2|ann|11")}));
}

// A NULL key is looked for as it was written: NULL where the column takes it, the empty value
// where it cannot hold NULL. Run twice, "Update or Insert" finds every row the first run made.
TEST(ImportIntoTable, NullKeysFindTheRowsTheirWritesMade)
{
    CALVENOR_REQUIRE_SERVER();
    TestDatabase db;
    // The table has no key or unique index on purpose: if a lookup missed its row, the second
    // round would quietly add another one, and the final query would show more than two rows.
    db.exec(QStringLiteral("CREATE TABLE t (code VARCHAR(10) NOT NULL, alt VARCHAR(10) NULL, "
                           "qty INT)"));
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        TableRun run(db.name(), QStringLiteral("t"),
                     {QStringLiteral("code=1"), QStringLiteral("alt=2"), QStringLiteral("qty=3")});
        run.reader.setImportMode(ImportMode::UpdateOrInsert);
        run.reader.setKeyColumns({QStringLiteral("code"), QStringLiteral("alt")});
        // The two rounds differ in the quantity of the row with the NULL keys. That it ends as 2
        // and not 1 shows the second round really updated the row.
        run.reader.setRows(
            splitRows({round == 1 ? "<NULL>,<NULL>,1" : "<NULL>,<NULL>,2", "a,b,3"}));
        run.reader.execute();
        EXPECT_EQ(run.errors(), QStringList());
    }
    // The brackets make an empty code visible as [], and the NULL in alt is given a text of its
    // own, so that an empty value and a NULL can't be mistaken for each other.
    EXPECT_EQ(calvenor::test::queryRows(db.admin(),
                                        QStringLiteral("SELECT CONCAT('[', code, ']'), IFNULL(alt, "
                                                       "'<null>'), qty FROM t ORDER BY code")),
              QStringList({QStringLiteral("[]|<null>|2"), QStringLiteral("[a]|b|3")}));
}

// --- inserts in batches, commits, errors per row ---------------------------------------------

class BatchedInserts : public testing::TestWithParam<bool>
{
protected:
    // Batches the run's connection sent: bound runs of the prepared INSERT, or multi-row INSERT
    // statements.
    static int batchesSent(TestDatabase& db, const TableRun& run, bool bulk)
    {
        // A batch in this form has at least two groups of values, so the pattern asks for "), ("
        // after VALUES. Single-row inserts, such as those of a batch being repeated, are not
        // counted.
        if (!bulk) {
            return int(calvenor::test::loggedStatements(run.conn->threadId())
                           .filter(QRegularExpression(
                               QStringLiteral("^INSERT INTO .* VALUES \\(.*\\), \\(")))
                           .size());
        }
        // A bound batch is logged as one run of the prepared statement however many rows it
        // carries, so the server's log is asked for the Execute entries of this connection.
        return calvenor::test::queryRows(db.admin(),
                                         QStringLiteral("SELECT COUNT(*) FROM mysql.general_log "
                                                        "WHERE thread_id = %1 AND command_type = "
                                                        "'Execute'")
                                             .arg(run.conn->threadId()))
            .value(0)
            .toInt();
    }
};

// Batches go out bound to one prepared INSERT (MariaDB), or as multi-row INSERT statements.
TEST_P(BatchedInserts, ReportEveryRowAndCommitAtTheirPoints)
{
    CALVENOR_REQUIRE_SERVER();
    const bool bulk = GetParam();
    TestDatabase db;
    db.exec(QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, qty INT) ENGINE=InnoDB"));
    TableRun run(db.name(), QStringLiteral("t"), {QStringLiteral("id=1"), QStringLiteral("qty=2")});
    // The reader hands out its destination by the base type. The way of batching is a matter of
    // this one class, hence the cast and the check that it worked.
    auto* dest = qobject_cast<DataSetDestination*>(run.reader.destination());
    ASSERT_TRUE(dest);
    // Chosen before the run, so that both ways are tested on whichever server is at hand.
    dest->setBulkBinding(bulk);
    QList<QStringList> rows;
    for (int i = 1; i <= 2500; ++i) {
        // Two rows are spoiled in different ways. Row 1234 repeats the key 1000, which the server
        // finds out; row 2000 has a text for a number, which the importer finds out before sending
        // it.
        const int id = i == 1234 ? 1000 : i;
        rows.append({QString::number(id), i == 2000 ? QStringLiteral("abc") : QString::number(i)});
    }
    run.reader.setRows(rows);
    // Points fall at 1000 and 2000, and the remaining 500 rows are committed at the end, which
    // makes three commits. Row 2000 itself fails but still counts, so its point does not move.
    run.reader.setCommitRecCount(1000);
    run.reader.setCommitAfterDone(false);
    QList<int> commitsAt;
    run.reader.onNeedCommit = [&](Importer& imp) { commitsAt.append(imp.processedCount()); };
    QList<int> errorsAt;
    run.reader.onImportError = [&](Importer& imp) { errorsAt.append(imp.processedCount()); };
    run.reader.execute();

    EXPECT_EQ(run.reader.processedCount(), 2500);
    // The count at the time of each error must be the row's own number, although the first of them
    // comes to light only when a whole batch fails.
    EXPECT_EQ(errorsAt, QList<int>({1234, 2000}));
    EXPECT_EQ(
        run.errors(),
        QStringList(
            {QStringLiteral("Record 1234: 1062 Duplicate entry '1000' for key 'PRIMARY'"),
             QStringLiteral("Record 2000: Value \"abc\" cannot be stored in column qty: it does "
                            "not read as a number with the settings of the wizard's "
                            "Formats page")}));
    EXPECT_EQ(commitsAt, QList<int>({1000, 2000, 2500}));
    // The rows have the quantities 1 to 2500, which add up to 3126250. Without the failed rows
    // 1234 and 2000 that is 3123016 in 2498 rows, so a lost, doubled or wrong neighbour would
    // change the sum.
    EXPECT_EQ(
        calvenor::test::queryRows(db.admin(), QStringLiteral("SELECT COUNT(*), SUM(qty) FROM t")),
        QStringList{QStringLiteral("2498|%1").arg(2500 * 2501 / 2 - 1234 - 2000)});
    EXPECT_EQ(run.reader.insertedCount(), 2498);
    EXPECT_EQ(run.reader.committedCount(), 2498);
    EXPECT_EQ(dest->batching(),
              bulk ? DataSetDestination::Batching::Bulk : DataSetDestination::Batching::MultiRow);

    const QStringList log = calvenor::test::loggedStatements(run.conn->threadId());
    // Three points mean three COMMIT statements on the wire, so the notifications and what was
    // really sent agree.
    EXPECT_EQ(log.filter(QRegularExpression(QStringLiteral("^COMMIT$"))).size(), 3);
    // Four batches: a first one of 500 rows, then one up to each commit point (a commit sends
    // the rows waiting); the one with the taken key once more row by row.
    EXPECT_EQ(batchesSent(db, run, bulk), 4);
    // The batch with the taken key covers the rows 1001 to 2000. Row 2000 was never sent, so 999
    // rows are repeated one at a time, the refused one among them. The quotes are optional in the
    // pattern because values may be sent with or without them.
    EXPECT_EQ(log.filter(QRegularExpression(
                             QStringLiteral("^INSERT INTO .* VALUES \\('?\\d+'?, '?\\d+'?\\)$")))
                  .size(),
              999);
}

// What a run holds is a few batches: a batch of wide rows ends at its bytes long before its rows
// would end it, so an import's memory stays that of its first batches however many rows follow.
TEST_P(BatchedInserts, WideRowsGoOutInBatchesOfBoundedBytes)
{
    CALVENOR_REQUIRE_SERVER();
    const bool bulk = GetParam();
    TestDatabase db;
    db.exec(QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, txt TEXT) ENGINE=InnoDB"));
    TableRun run(db.name(), QStringLiteral("t"), {QStringLiteral("id=1"), QStringLiteral("txt=2")});
    auto* dest = qobject_cast<DataSetDestination*>(run.reader.destination());
    ASSERT_TRUE(dest);
    dest->setBulkBinding(bulk);
    // One thousand rows of 4000 characters make 4,000,000 bytes, far more than a batch may hold,
    // while the number of rows alone would fit into very few batches.
    constexpr int Rows = 1000, Width = 4000;
    QList<QStringList> rows;
    // Each text is the row's number filled up on the left with x to the full width, so a row
    // carries a value that can be checked against its id.
    for (int i = 1; i <= Rows; ++i)
        rows.append(
            {QString::number(i), QString::number(i).rightJustified(Width, QLatin1Char('x'))});
    run.reader.setRows(rows);
    run.reader.execute();

    EXPECT_EQ(run.reader.insertedCount(), Rows);
    // Checks the number of rows, the total length and the content: with the x characters removed
    // the text has to read as the id. The third figure counts the rows where it does, so it must
    // equal the first.
    EXPECT_EQ(calvenor::test::queryRows(
                  db.admin(), QStringLiteral("SELECT COUNT(*), SUM(LENGTH(txt)), "
                                             "SUM(CAST(TRIM(LEADING 'x' FROM txt) AS SIGNED) = id) "
                                             "FROM t")),
              QStringList{QStringLiteral("%1|%2|%1").arg(Rows).arg(Rows * Width)});
    // Half a MiB of values at most in a batch, and still batches of many rows.
    const int batches = batchesSent(db, run, bulk);
    // 4,000,000 divided by 524,288 is 7 in whole numbers, and the remainder needs one more batch,
    // so at least 8 must go out. The upper bound of 20 means at least 50 rows in a batch on
    // average, so the limit on bytes has not turned into writing row by row.
    EXPECT_GE(batches, Rows * Width / (512 << 10) + 1);
    EXPECT_LE(batches, 20);
}

// Runs each test of the class twice, with false for multi-row statements and true for the bound
// form.
INSTANTIATE_TEST_SUITE_P(ImportIntoTable, BatchedInserts, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "Bound" : "MultiRow";
                         });

// Batches of 500, 1,000 and 2,000 rows go out while the next is built, the one after the refused
// batch already handed off: the refused rows are run again one at a time before it, so the rows
// land in the file's order and only the taken key fails.
TEST(ImportIntoTable, ARefusedBatchIsRunAgainBeforeTheBatchesBehindIt)
{
    CALVENOR_REQUIRE_SERVER();
    TestDatabase db;
    // The server numbers seq as the rows arrive, so it records the order of writing. The unique id
    // is what makes the repeated value fail.
    db.exec(QStringLiteral("CREATE TABLE t (seq INT AUTO_INCREMENT PRIMARY KEY, id INT UNIQUE) "
                           "ENGINE=InnoDB"));
    TableRun run(db.name(), QStringLiteral("t"), {QStringLiteral("id=1")});
    QList<QStringList> rows;
    // Row 700 lies in the second batch and takes the id 5 that the first batch has already
    // written. The id 700 therefore never appears, and 4999 rows remain.
    for (int i = 1; i <= 5000; ++i)
        rows.append({QString::number(i == 700 ? 5 : i)});
    run.reader.setRows(rows);
    run.reader.setCommitAfterDone(true);
    run.reader.execute();
    EXPECT_EQ(run.errors(),
              QStringList{QStringLiteral("Record 700: 1062 Duplicate entry '5' for key 'id'")});
    EXPECT_EQ(run.reader.insertedCount(), 4999);
    // Each id is compared with the one written just before it. If a later batch had got in ahead
    // of the repeated rows, a larger id would stand before a smaller one and the sum would not be
    // 0. The first row has nothing before it; that comparison is NULL, and SUM skips it.
    EXPECT_EQ(
        calvenor::test::queryRows(
            db.admin(), QStringLiteral("SELECT COUNT(*), SUM(before_id > id) FROM (SELECT "
                                       "id, LAG(id) OVER (ORDER BY seq) before_id FROM t) x")),
        QStringList{QStringLiteral("4999|0")});
}

TEST(ImportIntoTable, ValuesKeepEveryDigitAndFollowTheFormats)
{
    CALVENOR_REQUIRE_SERVER();
    TestDatabase db;
    // The columns are chosen so that a detour through a floating-point number or a signed 64-bit
    // one would show in the result. The last column refuses NULL but has a default, which tells an
    // empty field from a NULL one.
    db.exec(QStringLiteral(
        "CREATE TABLE v (n INT PRIMARY KEY, big BIGINT, ubig BIGINT UNSIGNED, flag TINYINT(1), "
        "dec30 DECIMAL(30,10), d DATE, dt DATETIME, t TIME, txt VARCHAR(40), deflt INT NOT NULL "
        "DEFAULT 7)"));
    TableRun run(db.name(), QStringLiteral("v"),
                 {QStringLiteral("n=1"), QStringLiteral("big=2"), QStringLiteral("ubig=3"),
                  QStringLiteral("flag=4"), QStringLiteral("dec30=5"), QStringLiteral("d=6"),
                  QStringLiteral("dt=7"), QStringLiteral("t=8"), QStringLiteral("txt=9"),
                  QStringLiteral("deflt=10")});
    run.query.setTinyIntAsBoolean(true); // a Boolean-looking column still takes numbers
    // Opened again so that the fields are built with the setting just made.
    run.query.open();
    // 9007199254740993 is 2^53 + 1, which a double can't hold, and the next two are the limits of
    // the unsigned and signed 64-bit types. An empty field takes the default 7 in deflt and
    // becomes NULL in the date columns. "Null" in the date column gives NULL, while "null" in the
    // text column stays a text.
    run.reader.setRows({
        {"1", "9007199254740993", "18446744073709551615", "1", "12345678901234567890.0123456789",
         "05.03.2021", "05.03.2021 14:07", "23:59", "it's \\ \"q\" 😀", ""},
        {"2", "-9223372036854775808", "0", "True", "-0.5", "Null", "", "", "null", "3"},
        {"3", "1,234", "2", "0", "1e3", "", "", "", "Null", "Null"},
    });
    run.reader.execute();
    // The other values of row 3 raise no complaint. It fails because "Null" in deflt is a real
    // NULL, which the column refuses, whereas the empty field of row 1 took the default.
    EXPECT_EQ(run.errors(),
              QStringList({QStringLiteral("Record 3: 1048 Column 'deflt' cannot be null")}));
    EXPECT_EQ(calvenor::test::queryRows(db.admin(), QStringLiteral("SELECT * FROM v ORDER BY n")),
              QStringList({QStringLiteral("1|9007199254740993|18446744073709551615|1|"
                                          "12345678901234567890.0123456789|2021-03-05|"
                                          "2021-03-05 14:07:00|23:59:00|it's \\ \"q\" 😀|7"),
                           QStringLiteral("2|-9223372036854775808|0|1|-0.5000000000|<null>|"
                                          "<null>|<null>|null|3")}));
}

// Year-first dates take a shorter way to the columns than other date texts: both must reach
// each kind of date column the same.
TEST(ImportIntoTable, YearFirstDatesReachEachKindOfDateColumn)
{
    CALVENOR_REQUIRE_SERVER();
    TestDatabase db;
    db.exec(QStringLiteral(
        "CREATE TABLE w (n INT PRIMARY KEY, d DATE, dt DATETIME, t TIME, ts TIMESTAMP NULL)"));
    TableRun run(db.name(), QStringLiteral("w"),
                 {QStringLiteral("n=1"), QStringLiteral("d=2"), QStringLiteral("dt=3"),
                  QStringLiteral("t=4"), QStringLiteral("ts=5")});
    // Replaces the day-first format that TableRun has set. This has to happen before execute(), as
    // the run reads its dates by these settings.
    run.reader.formats().shortDateFormat = QStringLiteral("yyyy-mm-dd");
    run.reader.formats().dateSeparator = QLatin1Char('-');
    // The first row gives a date without a time to every kind of column, and the TIME column gets
    // midnight. The second has a leading blank, a month and day of one digit, and a time of day,
    // which the TIME column keeps while dropping the date. The third names a day that 2023 does
    // not have.
    run.reader.setRows({
        {"1", "2024-02-29", "2024-02-29", "2024-02-29", "2024-02-29"},
        {"2", " 0001-01-01", "2021-3-5 14:07", "2021-03-05 23:59", "2037-12-31"},
        {"3", "2023-02-29", "", "", ""},
    });
    run.reader.execute();
    // The message has no server error number: the impossible date is recognised before it is sent,
    // and not left for the server to judge or turn into another value.
    EXPECT_EQ(run.errors(),
              QStringList({QStringLiteral(
                  "Record 3: Value \"2023-02-29\" cannot be stored in column d: it does "
                  "not read as a date with the settings of the wizard's Formats page")}));
    EXPECT_EQ(calvenor::test::queryRows(db.admin(), QStringLiteral("SELECT * FROM w ORDER BY n")),
              QStringList({QStringLiteral("1|2024-02-29|2024-02-29 00:00:00|00:00:00|"
                                          "2024-02-29 00:00:00"),
                           QStringLiteral("2|0001-01-01|2021-03-05 14:07:00|23:59:00|"
                                          "2037-12-31 00:00:00")}));
}

TEST(ImportIntoTable, AHostileTableNameAndAMyIsamTableWorkRowByRow)
{
    CALVENOR_REQUIRE_SERVER();
    TestDatabase db(QStringLiteral("im`port d"));
    // A backtick inside a quoted name is written twice, so the table is really called we`ird t and
    // its key i`d. The import below gets these plain names and has to do the quoting itself.
    db.exec(QStringLiteral("CREATE TABLE `we``ird t` (`i``d` INT PRIMARY KEY, `na me` TEXT) "
                           "ENGINE=MyISAM"));
    TableRun run(db.name(), QStringLiteral("we`ird t"),
                 {QStringLiteral("i`d=1"), QStringLiteral("na me=2")});
    // The values hold an apostrophe and a backtick, which must arrive unchanged. The second row
    // repeats the key 1 and must fail without taking the rows around it along.
    run.reader.setRows(splitRows({"1,a'b", "1,dup", "2,c`d"}));
    run.reader.execute();
    // Without statement undo the rows before a failing one would stay: no batches here.
    EXPECT_FALSE(qobject_cast<DataSetDestination*>(run.reader.destination())->batchesInserts());
    EXPECT_EQ(
        run.errors(),
        QStringList({QStringLiteral("Record 2: 1062 Duplicate entry '1' for key 'PRIMARY'")}));
    EXPECT_EQ(calvenor::test::queryRows(db.admin(),
                                        QStringLiteral("SELECT * FROM `we``ird t` ORDER BY 1")),
              QStringList({QStringLiteral("1|a'b"), QStringLiteral("2|c`d")}));
}

// --- the run ends with what was imported kept ------------------------------------------------

TEST(ImportIntoTable, ACancelledRunKeepsItsRowsAndTheLimitStopsIt)
{
    CALVENOR_REQUIRE_SERVER();
    TestDatabase db;
    db.exec(QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY)"));
    TableRun run(db.name(), QStringLiteral("t"), {QStringLiteral("id=1")});
    run.reader.setRows(numberedRows(5000));
    // The cancel comes with the report of row 100, but by then more rows may have been read and be
    // waiting in a batch. So the test can't ask for exactly 100 rows.
    run.reader.onImportRecord = [](Importer& imp) {
        if (imp.processedCount() == 100)
            imp.cancel();
    };
    run.reader.execute();
    EXPECT_TRUE(run.reader.canceled());
    // The rows read before the cancel are written and committed (another session sees them).
    const int kept = calvenor::test::queryRows(db.admin(), QStringLiteral("SELECT COUNT(*) FROM t"))
                         .value(0)
                         .toInt();
    EXPECT_GE(kept, 100);
    // Whatever the number is, the table, the committed count and the processed count have to
    // agree: no row is counted and then lost, and none is written without being counted.
    EXPECT_EQ(kept, run.reader.committedCount());
    EXPECT_EQ(kept, run.reader.processedCount());

    // The same reader runs once more on the emptied table. The cancel of the first run must not
    // carry over, and the limit of 7 ends this one.
    db.exec(QStringLiteral("TRUNCATE t"));
    run.reader.onImportRecord = nullptr;
    run.reader.setImportRecCount(7);
    run.reader.execute();
    EXPECT_EQ(calvenor::test::queryRows(db.admin(), QStringLiteral("SELECT COUNT(*) FROM t")),
              QStringList{QStringLiteral("7")});
}

struct LostSessionCase
{
    // Goes into the CREATE TABLE statement and is also the last part of the test's name.
    const char* engine;
    int kept;           // rows in the table afterwards
    // Begins with the full stop of the sentence before it, so that the number is compared whole:
    // without it "200 row(s)" would be found in "1200 row(s)" as well.
    const char* report; // what the message says of them

    friend void PrintTo(const LostSessionCase& c, std::ostream* os) { *os << c.engine; }
};

class LostSession : public testing::TestWithParam<LostSessionCase>
{
};

// The session is killed after row 250, with commits after every 100 rows.
TEST_P(LostSession, StopsTheRunAndSaysWhatTheTableKept)
{
    CALVENOR_REQUIRE_SERVER();
    const LostSessionCase& c = GetParam();
    TestDatabase db;
    db.exec(QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY) ENGINE=%1")
                .arg(QLatin1String(c.engine)));
    TableRun run(db.name(), QStringLiteral("t"), {QStringLiteral("id=1")});
    run.reader.setRows(numberedRows(1000));
    run.reader.setCommitRecCount(100);
    run.reader.setCommitAfterDone(false);
    // Fetched before the run, so that the callback can name the session to the server without
    // using the connection that is busy importing.
    const unsigned long thread = run.conn->threadId();
    run.reader.onImportRecord = [&](Importer& imp) {
        // The admin connection ends the import's session from outside. The rows up to 200 are
        // committed by then, so InnoDB undoes what came after them, while MyISAM has already
        // stored all 250.
        if (imp.processedCount() == 250)
            db.admin().execute(QStringLiteral("KILL %1").arg(thread));
    };
    QString message;
    try {
        run.reader.execute();
    } catch (const ImportError& e) {
        message = e.message();
    }
    // Also the check that an exception came at all: without one the message is empty and fails
    // here.
    EXPECT_TRUE(message.startsWith(QStringLiteral("The import stopped: ")))
        << message.toStdString();
    EXPECT_TRUE(message.contains(QString::fromUtf8(c.report))) << message.toStdString();
    EXPECT_EQ(calvenor::test::queryRows(db.admin(), QStringLiteral("SELECT COUNT(*) FROM t")),
              QStringList{QString::number(c.kept)});
    // The reader can no longer ask the server, so its own count must agree with what another
    // connection finds in the table.
    EXPECT_EQ(run.reader.committedCount(), c.kept);
}

INSTANTIATE_TEST_SUITE_P(
    ImportIntoTable, LostSession,
    testing::Values(
        LostSessionCase{"InnoDB", 200, ". 200 row(s) were imported and committed before it"},
        // A table without transactions keeps every row written before the kill.
        LostSessionCase{"MyISAM", 250,
                        ". 250 row(s) were imported before it and stay in the table, whose "
                        "engine keeps every row as soon as it is written"}),
    [](const testing::TestParamInfo<LostSessionCase>& info) { return info.param.engine; });

TEST(ImportIntoTable, ADeadlockStopsTheRunInsteadOfDroppingRows)
{
    CALVENOR_REQUIRE_SERVER();
    TestDatabase db;
    db.exec(QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, qty INT)"));
    // This table gives the other session a lot of changed rows. InnoDB resolves a deadlock by
    // undoing the transaction that changed less, so the import with its one row is the one to
    // lose.
    db.exec(QStringLiteral("CREATE TABLE heavy (id INT PRIMARY KEY, x INT)"));
    db.exec(QStringLiteral("INSERT INTO t VALUES (1, 0), (2, 0), (3, 0)"));
    // seq_1_to_200 is a table that MariaDB's Sequence engine supplies by its name, with the
    // numbers 1 to 200.
    db.exec(QStringLiteral("INSERT INTO heavy SELECT seq, 0 FROM seq_1_to_200"));
    TableRun run(db.name(), QStringLiteral("t"), {QStringLiteral("id=1"), QStringLiteral("qty=2")});
    run.reader.setImportMode(ImportMode::Update);
    run.reader.setKeyColumns({QStringLiteral("id")});
    run.reader.setRows(splitRows({"1,5", "2,5", "3,5"}));

    // Another session holds row 2 and, once the import holds row 1, asks for row 1: the import
    // (the lighter transaction) is chosen to be undone.
    std::mutex m;
    std::condition_variable cv;
    // Both flags are read and written under the mutex. They record that a step has happened, so a
    // thread that begins to wait after the notification was sent still goes on.
    bool otherHoldsRow2 = false, importHoldsRow1 = false;
    std::thread other([&] {
        auto c = calvenor::test::connect(db.name());
        c->execute(QStringLiteral("START TRANSACTION"));
        c->execute(QStringLiteral("UPDATE heavy SET x = 1"));
        c->execute(QStringLiteral("UPDATE t SET qty = 9 WHERE id = 2"));
        {
            std::lock_guard lock(m);
            otherHoldsRow2 = true;
        }
        cv.notify_all();
        std::unique_lock lock(m);
        // Row 1 may be asked for only after the import has locked it. Earlier, this session would
        // get both rows and the import would merely wait for its COMMIT.
        cv.wait(lock, [&] { return importHoldsRow1; });
        lock.unlock();
        // Gives the import time to go on to row 2 and wait there. The request for row 1 then
        // closes the circle: each session holds the row the other one wants.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        c->execute(QStringLiteral("UPDATE t SET qty = 9 WHERE id = 1"));
        c->execute(QStringLiteral("COMMIT"));
    });
    {
        // The run must not begin before row 2 is held, or the import could update all three rows
        // without meeting the other session.
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return otherHoldsRow2; });
    }
    run.reader.onImportRecord = [&](Importer& imp) {
        // By the time row 1 is reported its update is done but not committed, so the import holds
        // the lock on it. That is the moment the other session waits for.
        if (imp.processedCount() == 1) {
            std::lock_guard lock(m);
            importHoldsRow1 = true;
            cv.notify_all();
        }
    };
    QString message;
    try {
        run.reader.execute();
    } catch (const ImportError& e) {
        message = e.message();
    }
    // Joined before the table is read, so that the other session's COMMIT has taken effect. A
    // thread that is still joinable when it is destroyed would also end the program.
    other.join();
    // 1213 is the server's number for a deadlock. It undoes the whole transaction and not just one
    // statement, so going on with the next row would silently lose the rows before it.
    EXPECT_TRUE(message.startsWith(QStringLiteral("The import stopped: 1213 ")))
        << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("0 row(s) were imported and committed")));
    // The import's update of row 1 was undone with its transaction; nothing was half kept.
    EXPECT_EQ(calvenor::test::queryRows(db.admin(), QStringLiteral("SELECT * FROM t ORDER BY id")),
              QStringList({QStringLiteral("1|9"), QStringLiteral("2|9"), QStringLiteral("3|0")}));
}

// --- a file into a table ---------------------------------------------------------------------

TEST(ImportIntoTable, ACsvFileWithBrokenLinesImportsTheRestAndNamesTheLines)
{
    CALVENOR_REQUIRE_SERVER();
    TestDatabase db;
    db.exec(QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, name TEXT, note TEXT)"));
    auto conn = calvenor::test::connect(db.name());
    // This test sets up the connection and query by hand, because TableRun comes with a ListReader
    // and a real file needs the TextImporter.
    db::Query query(conn.get());
    query.setSql(QStringLiteral("SELECT * FROM t"));
    query.open();
    QTemporaryDir dir;
    // Errors name the line where their row begins: the duplicate key of line 5 is found only
    // when its batch fails and is written again row by row.
    const QString path = dir.filePath(QStringLiteral("t.csv"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("id,name,note\r\n1,a,x\r\n2,\"b\r\nb\",y\r\n1,dup,z\r\n3,c,z,extra\r\nx,d,w\r\n"
               "4,e\r\n");
    // Closed so that the whole text is on disk before the importer opens the file.
    file.close();
    TextImporter reader;
    reader.setDataSet(&query);
    reader.setFileName(path);
    reader.setComma(QLatin1Char(','));
    // Skips the header as a row. It still counts as a line, so the numbers in the messages are
    // those of the file.
    reader.setSkipFirstRows(1);
    reader.setMap({QStringLiteral("id=1"), QStringLiteral("name=2"), QStringLiteral("note=3")});
    reader.setErrorLog(true);
    reader.setErrorLogFileName(dir.filePath(QStringLiteral("e.log")));
    QStringList shown;
    reader.onImportError = [&](Importer& imp) { shown.append(imp.lastErrorText()); };
    reader.execute();
    EXPECT_EQ(
        shown,
        QStringList({QStringLiteral("Line 5: 1062 Duplicate entry '1' for key 'PRIMARY'"),
                     QStringLiteral("Line 6 has 4 field(s) instead of 3"),
                     QStringLiteral(
                         "Line 7: Value \"x\" cannot be stored in column id: it does not read as "
                         "a number with the settings of the wizard's Formats page")}));
    EXPECT_EQ(reader.errorCount(), 3);
    EXPECT_EQ(calvenor::test::queryRows(db.admin(), QStringLiteral("SELECT * FROM t ORDER BY id")),
              QStringList(
                  {QStringLiteral("1|a|x"), QStringLiteral("2|b\r\nb|y"), QStringLiteral("4|e|")}));
}
