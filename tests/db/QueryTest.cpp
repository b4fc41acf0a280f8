/*
 * Follows a Query from its text to its rows: typed values, macros and parameters, reading in
 * blocks, several result sets and the cursor. open() reads a first block, 50 rows unless set
 * otherwise, and fetchMore, last, next or readForward bring in the rest. Where that rest waits
 * matters: on a reader connection the main one stays free, while on the main connection the next
 * statement first has the rest read. Most of the tests use the table from makeNumbers, whose id is
 * the row's index plus one when sorted.
 */
#include "TestServer.h"

#include "db/Query.h"

#include <QDateTime>

#include <deque>
#include <iterator>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

using namespace calvenor;
using namespace calvenor::db;
using namespace calvenor::test;

TEST(Query, ValuesArriveWithoutLoss)
{
    CALVENOR_REQUIRE_SERVER();
    TestDatabase db;
    db.exec(QStringLiteral(
        "CREATE TABLE v (d DECIMAL(30,10), u BIGINT UNSIGNED, dt DATETIME(6), b BIT(8), "
        "bin VARBINARY(10), s VARCHAR(10), n VARCHAR(10), flag TINYINT(1), bl LONGBLOB, "
        "tx TEXT)"));
    // Values at the edge of their types: more digits than a double keeps, the largest unsigned
    // 64-bit number, microseconds on a leap day, and bytes with zeros among them.
    db.exec(QStringLiteral(
        "INSERT INTO v VALUES (12345678901234567890.0123456789, 18446744073709551615, "
        "'2024-02-29 23:59:59.654321', b'10000001', X'00FF0041', '', NULL, 1, X'00', 'x')"));
    Query q(&db.admin());
    q.setSql(QStringLiteral("SELECT * FROM v"));
    q.open();
    ASSERT_EQ(q.rowCount(), 1);
    // The column is named d, so fields are found without regard to case. The decimal comes as
    // text, which keeps all its digits.
    EXPECT_EQ(q.value(u"D"), QVariant(QStringLiteral("12345678901234567890.0123456789")));
    EXPECT_EQ(q.value(u"u"), QVariant(quint64(18446744073709551615ull)));
    EXPECT_EQ(q.text(u"dt"), QStringLiteral("2024-02-29 23:59:59.654321"));
    // Binary 10000001 is 128 + 1, and a BIT column comes as a number and not as a raw byte.
    EXPECT_EQ(q.value(u"b"), QVariant(quint64(129)));
    // The length is given because the bytes begin with a zero, at which a plain C string would
    // end.
    EXPECT_EQ(q.value(u"bin"), QVariant(QByteArray("\0\xff\0A", 4)));
    EXPECT_FALSE(q.isNull(q.fieldIndex(u"s")));
    EXPECT_EQ(q.value(u"s"), QVariant(QString()));
    EXPECT_TRUE(q.isNull(q.fieldIndex(u"n")));
    EXPECT_EQ(q.value(u"flag"), QVariant(qlonglong(1)));

    EXPECT_EQ(q.field(q.fieldIndex(u"bl")).type, FieldType::Blob);
    EXPECT_EQ(q.field(q.fieldIndex(u"tx")).type, FieldType::Memo);
    EXPECT_EQ(q.field(q.fieldIndex(u"s")).length, 10);
    EXPECT_TRUE(q.field(q.fieldIndex(u"u")).isUnsigned);
    EXPECT_EQ(q.field(q.fieldIndex(u"d")).decimals, 10);

    Query b(&db.admin());
    // The same column gave the number 1 above; the switch changes its field type as well as its
    // value.
    b.setTinyIntAsBoolean(true);
    b.setSql(QStringLiteral("SELECT flag FROM v"));
    b.open();
    EXPECT_EQ(b.field(0).type, FieldType::Boolean);
    EXPECT_EQ(b.value(0, 0), QVariant(true));
}

TEST(Query, MacrosAndParametersCannotInject)
{
    CALVENOR_REQUIRE_SERVER();
    TestDatabase db;
    db.exec(QStringLiteral("CREATE TABLE t (s VARCHAR(100))"));
    const QString hostile = QStringLiteral("x'; DROP TABLE t; --");

    // A parameter is given raw and quoted by the query.
    Query ins(&db.admin());
    ins.setParamCheck(true);
    ins.setSql(QStringLiteral("INSERT INTO t VALUES (:v)"));
    ins.setParam(QStringLiteral("v"), hostile);
    ins.execute();

    // A macro's value goes into the text as it stands, since it may be a table name, so a value
    // has to be quoted by the caller.
    Query ins2(&db.admin());
    ins2.setSql(QStringLiteral("INSERT INTO &tab VALUES (&val)"));
    EXPECT_EQ(ins2.macroNames(), QStringList({QStringLiteral("tab"), QStringLiteral("val")}));
    ins2.setMacro(QStringLiteral("tab"), QStringLiteral("t"));
    // The value itself contains "&tab", which must stay as it is: expanding macros again inside
    // values already put in would turn it into "t".
    ins2.setMacro(QStringLiteral("val"), db.admin().quoteString(hostile + QStringLiteral("&tab")));
    ins2.execute();

    Query q(&db.admin());
    q.setSql(QStringLiteral("SELECT s FROM t"));
    q.open();
    ASSERT_EQ(q.rowCount(), 2);
    EXPECT_EQ(q.text(0, 0), hostile);
    EXPECT_EQ(q.text(1, 0), hostile + QStringLiteral("&tab"));
}

namespace {
// Fills big with ids 1 to rows, drawn from the server's sequence table of that length.
void makeNumbers(TestDatabase& db, int rows)
{
    db.exec(QStringLiteral("CREATE TABLE big (id INT PRIMARY KEY, s VARCHAR(20))"));
    db.exec(QStringLiteral("INSERT INTO big SELECT seq, CONCAT('row ', seq) FROM seq_1_to_%1")
                .arg(rows));
}
} // namespace

TEST(Query, PagesOnAReaderWhileTheMainConnectionWorks)
{
    CALVENOR_REQUIRE_SERVER();
    TestDatabase db;
    makeNumbers(db, 10000);
    auto main = connect(db.name());
    Query grid(main.get());
    grid.setStreamOnReader(true);
    grid.setSql(QStringLiteral("SELECT * FROM big ORDER BY id"));
    QList<int> blocks;
    // Notes the size of each block as it arrives, the one read by open() included.
    QObject::connect(&grid, &Query::rowsFetched, [&](int, int count) { blocks.append(count); });
    grid.open();
    EXPECT_EQ(grid.rowCount(), 50);
    EXPECT_FALSE(grid.isFetchComplete());

    // The main connection stays free while the grid's result is open.
    main->execute(QStringLiteral("INSERT INTO big VALUES (20000, 'new')"));
    Query other(main.get());
    other.setSql(QStringLiteral("SELECT COUNT(*) FROM big"));
    other.open();
    EXPECT_EQ(other.text(0, 0), QStringLiteral("10001"));
    EXPECT_EQ(grid.rowCount(), 50);

    EXPECT_EQ(grid.fetchMore(), 50);
    // Index 99 is the last row of the second block.
    EXPECT_EQ(grid.text(99, 0), QStringLiteral("100"));
    grid.last();
    EXPECT_TRUE(grid.isFetchComplete());
    // Not an exact count: whether the row 20000, inserted while the result was open, belongs to it
    // is left open.
    EXPECT_GE(grid.rowCount(), 10000);
    EXPECT_EQ(blocks.mid(0, 2), QList<int>({50, 50}));

    // A second grid while the first streams gets a reader of its own.
    Query grid2(main.get());
    grid2.setStreamOnReader(true);
    grid2.setSql(QStringLiteral("SELECT * FROM big"));
    grid2.open();
    Query grid3(main.get());
    grid3.setStreamOnReader(true);
    grid3.setSql(QStringLiteral("SELECT * FROM big"));
    grid3.open();
    EXPECT_EQ(grid2.rowCount(), 50);
    EXPECT_EQ(grid3.rowCount(), 50);
    // Reads on while grid3 has its own result open, which could not work if the two shared one
    // reader.
    EXPECT_EQ(grid2.fetchMore(), 50);
    grid2.close(); // drops the unread rest without reading it
    grid3.fetchAllRows();
    // The 10000 rows and the one inserted above, as this SELECT began after that.
    EXPECT_EQ(grid3.rowCount(), 10001);
}

TEST(Query, RowsReadAsideAreAddedInOrderInOneInsertion)
{
    CALVENOR_REQUIRE_SERVER();
    TestDatabase db;
    makeNumbers(db, 1000);
    Query q(&db.admin());
    q.setSql(QStringLiteral("SELECT * FROM big ORDER BY id"));
    QList<std::pair<int, int>> fetched;
    QObject::connect(&q, &Query::rowsFetched, [&](int first, int count) {
        fetched.append({first, count});
    });
    q.open();
    ASSERT_EQ(q.rowCount(), 50);
    // Drops the signal of open(), so that what follows counts only appendRows().
    fetched.clear();

    // Blocks of any size, an empty one among them, as a reader on another thread hands them on.
    std::vector<std::vector<Row>> blocks;
    for (int size : {7, 0, 500, 1}) {
        std::deque<Row> read;
        if (size) {
            // Reads on from the same stream without adding the rows to the query; it is skipped
            // for size 0, which leaves an empty block in the list.
            ASSERT_EQ(q.readDetached(read, size), size);
        }
        blocks.emplace_back(std::make_move_iterator(read.begin()),
                            std::make_move_iterator(read.end()));
    }
    q.appendRows(blocks);
    // One signal for four blocks: it starts after the 50 rows of open() and covers 7 + 0 + 500 + 1
    // = 508.
    EXPECT_EQ(fetched, (QList<std::pair<int, int>>{{50, 508}}));
    ASSERT_EQ(q.rowCount(), 558);
    // The rows on both sides of each seam: 50 to 56 hold the block of 7, 57 to 556 the block of
    // 500, and 557 the single row.
    for (int row : {49, 50, 56, 57, 556, 557})
        EXPECT_EQ(q.text(row, 0), QString::number(row + 1)) << row;
    q.appendRows({}); // nothing to add: no insertion
    EXPECT_EQ(fetched.size(), 1);
    // The stream goes on after the rows added.
    EXPECT_EQ(q.fetchMore(), 50);
    EXPECT_EQ(q.text(558, 0), QStringLiteral("559"));
}

// A long forward read (a dump, an export) takes its rows in batches past its first ones, and
// leaves the connection's reads as they were however it ends.
TEST(Query, LongForwardReadsTakeTheirRowsInBatchesUntilTheyEnd)
{
    CALVENOR_REQUIRE_SERVER();
    TestDatabase db;
    makeNumbers(db, 3000);
    Connection& c = db.admin();
    struct Case
    {
        const char* name;
        int stopAt; // the visit returns false at this row (0: never)
        bool throws;
        // Includes the row at which the visit stopped or threw, so stopping at 2500 gives 2500 and
        // not 2499.
        qint64 handed;
    };
    for (const Case& t : {Case{"to the end", 0, false, 3000}, Case{"stopped", 2500, false, 2500},
                          Case{"thrown", 2500, true, 2500}}) {
        Query q(&c);
        q.setUnidirectional(true);
        // open() then reads a single row, which leaves nearly all the work to readForward().
        q.setFetchRows(1);
        q.setSql(QStringLiteral("SELECT id FROM big ORDER BY id"));
        q.open();
        qint64 seen = 0;
        bool batchedEarly = false;
        bool batchedLate = false;
        auto visit = [&](const RowCells&) {
            ++seen;
            // The switch to batches may come anywhere from row 900 to row 2000; the checks pin
            // down only that it is off before and on at the end of that span.
            if (seen < 900)
                batchedEarly = batchedEarly || c.batchedReads();
            if (seen == 2000)
                batchedLate = c.batchedReads();
            if (seen == t.stopAt && t.throws)
                throw std::runtime_error("stop");
            return seen != t.stopAt;
        };
        if (t.throws)
            EXPECT_THROW(q.readForward(visit), std::runtime_error) << t.name;
        else
            EXPECT_EQ(q.readForward(visit), t.handed) << t.name;
        EXPECT_EQ(seen, t.handed) << t.name;
        EXPECT_FALSE(batchedEarly) << t.name;
        EXPECT_TRUE(batchedLate) << t.name;
        // The mode belongs to the connection, so leaving it on would change the reads of whatever
        // uses the connection next.
        EXPECT_FALSE(c.batchedReads()) << t.name;
        q.close();
        // In two of the cases 500 rows were left unread, and they must not stand in the way of the
        // next statement.
        EXPECT_NO_THROW(c.execute(QStringLiteral("SELECT 1"))) << t.name;
    }
}

TEST(Query, MainConnectionStreamIsReadToItsEndBeforeTheNextStatement)
{
    CALVENOR_REQUIRE_SERVER();
    TestDatabase db;
    makeNumbers(db, 10000);
    auto main = connect(db.name());
    Query editor(main.get());
    editor.setSql(QStringLiteral("SELECT * FROM big"));
    editor.open();
    EXPECT_EQ(editor.rowCount(), 50);
    // The unread rows occupy this same connection. Before the statement can go out they are read
    // into the editor, which therefore jumps from 50 rows to 10000 without being asked.
    main->execute(QStringLiteral("SET @x = 1"));
    EXPECT_TRUE(editor.isFetchComplete());
    EXPECT_EQ(editor.rowCount(), 10000);
}

TEST(Query, StatementsWithoutRowsAndSeveralResultSets)
{
    CALVENOR_REQUIRE_SERVER();
    TestDatabase db;
    makeNumbers(db, 10);
    Query q(&db.admin());
    q.setSql(QStringLiteral("UPDATE big SET s = 'x' WHERE id <= 3"));
    q.open();
    // open() also takes a statement that gives no rows; the query then stays inactive and has just
    // a count.
    EXPECT_FALSE(q.isActive());
    EXPECT_EQ(q.rowsAffected(), 3u);

    db.exec(
        QStringLiteral("CREATE PROCEDURE two() BEGIN SELECT 1 AS a; SELECT 2 AS b, 3 AS c; END"));
    q.setSql(QStringLiteral("CALL two()"));
    q.open();
    EXPECT_EQ(q.field(0).name, QStringLiteral("a"));
    ASSERT_TRUE(q.nextResultSet());
    EXPECT_EQ(q.fieldCount(), 2);
    EXPECT_EQ(q.text(0, 1), QStringLiteral("3"));
    // A CALL ends with a status after its result sets, which is not offered as one more set.
    EXPECT_FALSE(q.nextResultSet());
    // The session is usable after the CALL.
    EXPECT_NO_THROW(db.exec(QStringLiteral("SELECT 1")));

    Query bad(&db.admin());
    bad.setSql(QStringLiteral("SELECT * FROM no_such_table"));
    EXPECT_THROW(bad.open(), DbError);
    EXPECT_FALSE(bad.isActive());
}

TEST(Query, DataSetCursorAndUnidirectionalReading)
{
    CALVENOR_REQUIRE_SERVER();
    TestDatabase db;
    makeNumbers(db, 120);
    Query q(&db.admin());
    q.setSql(QStringLiteral("SELECT id FROM big ORDER BY id"));
    q.open();
    int seen = 0;
    // 120 rows are more than one block of 50, so next() has to fetch the others before eof() may
    // turn true.
    for (q.first(); !q.eof(); q.next())
        ++seen;
    EXPECT_EQ(seen, 120);
    EXPECT_TRUE(q.locate({QStringLiteral("ID")}, {QVariant(77)}));
    // Records count from 0, so id 77 is record 76.
    EXPECT_EQ(q.recNo(), 76);

    Query forward(&db.admin());
    forward.setUnidirectional(true);
    forward.setFetchRows(10);
    forward.setSql(QStringLiteral("SELECT id FROM big ORDER BY id"));
    forward.open();
    qint64 sum = 0;
    for (forward.first(); !forward.eof(); forward.next())
        sum += forward.value(0).toLongLong();
    EXPECT_EQ(sum, 120 * 121 / 2);
    // The rows already passed are not kept, so a forward-only query cannot go back once it has
    // moved on.
    EXPECT_THROW(forward.first(), Error);

    // Handing rows forward: the ones read by open() first, then the rest, NULL apart from ''.
    Query visited(&db.admin());
    visited.setFetchRows(7);
    visited.setSql(QStringLiteral("SELECT id, IF(id % 2, NULL, '') FROM big ORDER BY id"));
    visited.open();
    // Steps past id 1, so the forward read starts at id 2 and hands on 119 rows.
    visited.next();
    qint64 ids = 0;
    int nulls = 0;
    const qint64 handed = visited.readForward([&](const RowCells& row) {
        ids += row.cell(0).toByteArray().toLongLong();
        nulls += row.isNull(1);
        EXPECT_TRUE(row.isNull(1) || row.cell(1).isEmpty());
        return true;
    });
    EXPECT_EQ(handed, 119);
    EXPECT_EQ(ids, 120 * 121 / 2 - 1);
    // Odd ids give NULL. There are 60 of them up to 120, and id 1 was skipped.
    EXPECT_EQ(nulls, 59);
    EXPECT_TRUE(visited.eof());
    EXPECT_TRUE(visited.isFetchComplete());
}

TEST(Query, CurrentRowGivesTheCellsOfTheCurrentRecord)
{
    CALVENOR_REQUIRE_SERVER();
    TestDatabase db;
    db.exec(QStringLiteral("CREATE TABLE t (a INT, b VARCHAR(5))"));
    db.exec(QStringLiteral("INSERT INTO t VALUES (1, 'x'), (2, NULL)"));
    auto conn = connect(db.name());
    Query q(conn.get());
    q.setSql(QStringLiteral("SELECT * FROM t ORDER BY a"));
    q.open();
    // Asserted because the pointer is followed right after; once the query is closed there is no
    // current row, and it is null.
    ASSERT_NE(q.currentRow(), nullptr);
    EXPECT_EQ(q.currentRow()->cell(1), QByteArrayView("x"));
    q.next();
    EXPECT_TRUE(q.currentRow()->isNull(1));
    q.next();
    EXPECT_TRUE(q.eof());
    q.close();
    EXPECT_EQ(q.currentRow(), nullptr);
}
