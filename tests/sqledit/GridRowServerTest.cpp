/*
 * Runs the text import and the binary row copy of the grid against a live server. The fixture
 * gives each test a fresh database with two tables of the same shape and an open query on the
 * first. A test passes lines, a file or encoded bytes through that query or a second one, which
 * posts the rows. The result is then read back with separate SQL, so the checks see what the
 * server stored rather than what the query holds in memory.
 */
#include "QtPrinters.h"
#include "TestServer.h"

#include "db/Connection.h"
#include "db/Query.h"
#include "platform/Error.h"
#include "sqledit/GridRowClipboard.h"
#include "sqledit/GridRowImport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace calvenor;
using namespace calvenor::sqledit;
using namespace calvenor::test;

namespace {

// A query over table p (id auto key, name, amount INT, born DATE, data BLOB) on a connection of
// its own to a fresh database.
class GridRows : public testing::Test
{
protected:
    // The tables must exist before the query opens on p. q is created LIKE p, so it has the same
    // columns and an auto key of its own, which lets rows be copied between the two.
    void SetUp() override
    {
        CALVENOR_REQUIRE_SERVER();
        m_db = std::make_unique<TestDatabase>(QStringLiteral("rows"));
        m_db->execAll({QStringLiteral("CREATE TABLE p (id INT AUTO_INCREMENT PRIMARY KEY, "
                                      "name VARCHAR(40), amount INT, born DATE, data BLOB)"),
                       QStringLiteral("CREATE TABLE q LIKE p")});
        m_conn = connect(m_db->name());
        m_query = std::make_unique<db::Query>(m_conn.get());
        open(*m_query, QStringLiteral("p"));
    }

    // Setting the text and opening again is also how a test refreshes a query after the table or
    // its rows were changed through m_db. The name goes between back-quotes unescaped, so it must
    // not contain one.
    void open(db::Query& query, const QString& table)
    {
        query.setSql(QStringLiteral("select * from `%1`").arg(table));
        query.open();
    }

    // Leaves out the id so that tables with different keys can be compared, but orders by it,
    // which gives the order of insertion. HEX makes blob bytes comparable as text. Fields are
    // joined with "|" and NULL reads as <null>, so it differs from an empty value.
    QStringList rows(const QString& table)
    {
        return queryRows(
            *m_conn, QStringLiteral("SELECT name, amount, born, HEX(data) FROM `%1` ORDER BY id")
                         .arg(table));
    }

    // Members are destroyed in reverse order: the query goes before the connection it points to,
    // and the connection before its database.
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<db::Connection> m_conn;
    std::unique_ptr<db::Query> m_query;
};

} // namespace

TEST_F(GridRows, TabLinesFillFieldsByHeaderName)
{
    // Header names in other letter case, an unknown column skipped, extra tokens ignored, fewer
    // tokens leave the rest empty, blank lines skipped, a bad number reported with its line.
    const QStringList lines = {
        QStringLiteral("NAME\tnothere\tAmount"),
        QStringLiteral("ann\tx\t5\textra\tmore"),
        QString(),
        QStringLiteral("bob"),
        QStringLiteral("   "),
        QStringLiteral("cy\tx\tabc"),
        QString(),
    };
    const RowImportResult result = importDelimitedLines(lines, QLatin1Char('\t'), *m_query);
    // ann, bob and cy. The bad amount costs cy that one field, not the row.
    EXPECT_EQ(result.rows, 3);
    EXPECT_EQ(result.problems, QStringList{QStringLiteral("line 6, field amount: 'abc'")});
    EXPECT_EQ(rows(QStringLiteral("p")),
              (QStringList{"ann|5|<null>|<null>", "bob|<null>|<null>|<null>",
                           "cy|<null>|<null>|<null>"}));
}

TEST_F(GridRows, HeaderOnlyOrNoKnownColumnImportsNothing)
{
    EXPECT_EQ(
        importDelimitedLines({QStringLiteral("name\tamount")}, QLatin1Char('\t'), *m_query).rows,
        0);
    // A data line is present here, but with no header name matching a field no row of bare
    // defaults may be posted.
    EXPECT_EQ(importDelimitedLines({QStringLiteral("x\ty"), QStringLiteral("1\t2")},
                                   QLatin1Char('\t'), *m_query)
                  .rows,
              0);
    EXPECT_TRUE(rows(QStringLiteral("p")).isEmpty());
}

TEST_F(GridRows, CsvFileWithQuotesCommasAndDates)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rows.csv"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Covers a comma inside quotes, doubled quotes, an empty date, a blank line and a date that
    // does not parse, all with CRLF line ends.
    file.write("name,born,amount\r\n"
               "\"Smith, John\",2001-02-03,7\r\n"
               "\"say \"\"hi\"\"\",,8\r\n"
               "\r\n"
               "plain,not a date,9\r\n");
    // Closing flushes the text to disk before the import opens the same path.
    file.close();
    const RowImportResult result = importCsvFile(path, *m_query);
    EXPECT_EQ(result.rows, 3);
    EXPECT_EQ(result.problems, QStringList{QStringLiteral("line 5, field born: 'not a date'")});
    EXPECT_EQ(rows(QStringLiteral("p")),
              (QStringList{"Smith, John|7|2001-02-03|<null>", "say \"hi\"|8|<null>|<null>",
                           "plain|9|<null>|<null>"}));
    // A file that does not exist yields zero rows instead of an exception.
    EXPECT_EQ(importCsvFile(dir.filePath(QStringLiteral("missing.csv")), *m_query).rows, 0);
}

TEST_F(GridRows, FailingPostStopsAndKeepsEarlierRows)
{
    m_db->exec(QStringLiteral("ALTER TABLE p ADD UNIQUE (name)"));
    open(*m_query, QStringLiteral("p"));
    const QStringList lines = {QStringLiteral("name"), QStringLiteral("a"), QStringLiteral("b"),
                               QStringLiteral("a"), QStringLiteral("c")};
    // The third data line repeats 'a' and breaks the unique index. The exception ends the import,
    // so 'c' is not tried.
    EXPECT_THROW(importDelimitedLines(lines, QLatin1Char('\t'), *m_query), Error);
    // Rows are posted one by one and not rolled back, so those before the failure remain.
    EXPECT_EQ(queryRows(*m_conn, QStringLiteral("SELECT name FROM p ORDER BY id")),
              (QStringList{"a", "b"}));
    // The refused insert must be cancelled, or the query would be left in the middle of an edit.
    EXPECT_EQ(m_query->state(), db::Query::State::Browse);
}

TEST_F(GridRows, BinaryRowsCarryBlobBytesIntoAnotherTable)
{
    // The bytes run from 0 to 255 and then 0 to 43, so zero bytes occur and the length does not
    // fit in one byte.
    QByteArray blob;
    for (int i = 0; i < 300; ++i)
        blob.append(char(i % 256));
    m_db->exec(QStringLiteral("INSERT INTO p (name, amount, born, data) VALUES "
                              "('a', 1, '2020-01-02', UNHEX('%1')), ('b', NULL, NULL, NULL), "
                              "('c', 3, '1999-12-31', '')")
                   .arg(QString::fromLatin1(blob.toHex())));
    open(*m_query, QStringLiteral("p"));
    m_query->fetchAllRows();
    // With an empty list of names and the flag set, just the auto key is ignored.
    const QStringList ignored = gridrows::ignoredFields(*m_query, QString(), true);
    EXPECT_EQ(ignored, QStringList{QStringLiteral("id")});
    const QByteArray data = gridrows::encodeRows(*m_query, {0, 1, 2}, ignored);
    EXPECT_EQ(gridrows::encodedRowCount(data), 3);
    // Header: count 3, then the largest value (300 bytes), little-endian.
    EXPECT_EQ(data.left(6), QByteArray::fromHex("030000002c01"));

    db::Query target(m_conn.get());
    open(target, QStringLiteral("q"));
    // The explicit id 100 makes the server continue at 101, which shows below that pasted rows get
    // new keys.
    m_db->exec(QStringLiteral("INSERT INTO q (id, name) VALUES (100, 'old')"));
    open(target, QStringLiteral("q"));
    EXPECT_EQ(gridrows::pasteRows(data, target, gridrows::ignoredFields(target, QString(), true),
                                  nullptr),
              3);
    // mid(1) steps over the 'old' row. The comparison covers the blob as hex and also tells the
    // NULL blob of 'b' from the empty one of 'c'.
    EXPECT_EQ(rows(QStringLiteral("q")).mid(1), rows(QStringLiteral("p")));
    // The keys were not copied: the server gave new ones.
    EXPECT_EQ(queryRows(*m_conn, QStringLiteral("SELECT id FROM q ORDER BY id")),
              (QStringList{"100", "101", "102", "103"}));
}

TEST_F(GridRows, BinaryRowsSkipIgnoredAndUnknownFields)
{
    m_db->exec(QStringLiteral("INSERT INTO p (name, amount) VALUES ('a', 1)"));
    open(*m_query, QStringLiteral("p"));
    // Nothing is ignored while encoding, so the id travels in the data and has to be dropped when
    // pasting.
    const QByteArray data = gridrows::encodeRows(*m_query, {0}, {});
    db::Query target(m_conn.get());
    target.setSql(QStringLiteral("select id, name from q"));
    target.open();
    // amount, born and data are not fields of the target; the id is ignored there.
    EXPECT_EQ(gridrows::pasteRows(data, target, {QStringLiteral("id")}, nullptr), 1);
    EXPECT_EQ(queryRows(*m_conn, QStringLiteral("SELECT name, amount FROM q")),
              QStringList{QStringLiteral("a|<null>")});
    // With the name ignored as well, only defaults are stored.
    EXPECT_EQ(gridrows::ignoredFields(target, QStringLiteral(";NAME;;"), true),
              (QStringList{"id", "name"}));
}

TEST_F(GridRows, BinaryRowFailuresAskAndDamageStops)
{
    m_db->execAll({QStringLiteral("INSERT INTO p (name) VALUES ('a'), ('b'), ('c')"),
                   QStringLiteral("ALTER TABLE q ADD UNIQUE (name)"),
                   QStringLiteral("INSERT INTO q (name) VALUES ('b')")});
    open(*m_query, QStringLiteral("p"));
    const QByteArray data = gridrows::encodeRows(*m_query, {0, 1, 2}, {QStringLiteral("id")});
    db::Query target(m_conn.get());
    open(target, QStringLiteral("q"));
    QStringList asked;
    // The callback receives the server's message for a refused row; returning true goes on with
    // the next row.
    const int pasted =
        gridrows::pasteRows(data, target, {QStringLiteral("id")}, [&](const QString& message) {
            asked.append(message);
            return true;
        });
    // 'a' and 'c' go in, while 'b' is refused because q already holds it.
    EXPECT_EQ(pasted, 2);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked.first().contains(QStringLiteral("Duplicate"))) << asked.first().toStdString();
    EXPECT_EQ(queryRows(*m_conn, QStringLiteral("SELECT name FROM q ORDER BY id")),
              (QStringList{"b", "a", "c"}));

    // Cut short: nothing half-read is posted.
    EXPECT_THROW(gridrows::pasteRows(data.left(data.size() - 3), target, {QStringLiteral("id")},
                                     [](const QString&) { return true; }),
                 Error);
    // The callback above agrees to continue, yet damaged data still ends in an Error and leaves no
    // insert open.
    EXPECT_EQ(target.state(), db::Query::State::Browse);

    // Repeating a known name 300 times makes a list of 1499 characters, which must be accepted; a
    // name that is no field raises an Error.
    QStringList many;
    for (int i = 0; i < 300; ++i)
        many.append(QStringLiteral("name"));
    EXPECT_NO_THROW(gridrows::ignoredFields(target, many.join(QLatin1Char(';')), true));
    EXPECT_THROW(gridrows::ignoredFields(target, QStringLiteral("nosuch"), false), Error);
}

// A Boolean field (TINYINT(1) read as Boolean) takes True and False as text, in any letter case,
// as well as numbers; other words are reported.
TEST_F(GridRows, BooleanFieldsTakeTrueAndFalse)
{
    m_db->exec(QStringLiteral("CREATE TABLE flags (id INT AUTO_INCREMENT PRIMARY KEY, "
                              "name VARCHAR(10), on_off TINYINT(1))"));
    db::Query query(m_conn.get());
    // Set before opening, so that on_off is already read as Boolean when the import looks at the
    // fields.
    query.setTinyIntAsBoolean(true);
    open(query, QStringLiteral("flags"));
    const RowImportResult result = importCsvLines(
        {QStringLiteral("name,on_off"), QStringLiteral("a,True"), QStringLiteral("b,FALSE"),
         QStringLiteral("c,true"), QStringLiteral("d,1"), QStringLiteral("e,maybe")},
        query);
    // The row with 'maybe' counts too; it is stored with on_off left NULL.
    EXPECT_EQ(result.rows, 5);
    EXPECT_EQ(result.problems, QStringList{QStringLiteral("line 6, field on_off: 'maybe'")});
    EXPECT_EQ(queryRows(*m_conn, QStringLiteral("SELECT name, on_off FROM flags ORDER BY id")),
              (QStringList{"a|1", "b|0", "c|1", "d|1", "e|<null>"}));
}
