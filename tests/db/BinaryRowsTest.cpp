#include "TestServer.h"

#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Query.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace calvenor;
using namespace calvenor::db;
using namespace calvenor::test;

namespace {

using Cells = std::vector<std::optional<QByteArray>>;

// Every cell of `sql`'s rows as a forward-only read hands it out (nullopt for NULL).
std::vector<Cells> readForward(Connection& c, const QString& sql, bool binaryRows)
{
    Query q(&c);
    q.setUnidirectional(true);
    q.setBinaryRows(binaryRows);
    q.setSql(sql);
    q.open();
    std::vector<Cells> rows;
    for (q.first(); !q.eof(); q.next()) {
        const Row* row = q.currentRow();
        Cells cells;
        for (int i = 0; i < row->size(); ++i)
            cells.push_back(row->isNull(i) ? std::nullopt
                                           : std::optional(row->cell(i).toByteArray()));
        rows.push_back(std::move(cells));
    }
    return rows;
}

// How the server logged `sql` on `c`'s session: "Execute" when it came in the binary protocol.
QStringList commandsFor(Connection& c, const QString& sql)
{
    return queryRows(c, QStringLiteral("SELECT command_type FROM mysql.general_log WHERE "
                                       "thread_id = %1 AND argument = '%2' ORDER BY event_time")
                            .arg(c.threadId())
                            .arg(QString(sql).replace(QLatin1Char('\''), QStringLiteral("''"))));
}

// The cells of the first row where the two reads differ, for the failure message.
std::string firstDifference(const std::vector<Cells>& a, const std::vector<Cells>& b)
{
    for (size_t r = 0; r < std::min(a.size(), b.size()); ++r)
        for (size_t c = 0; c < std::min(a[r].size(), b[r].size()); ++c)
            if (a[r][c] != b[r][c])
                return "row " + std::to_string(r) + " column " + std::to_string(c) + ": " +
                       (a[r][c] ? a[r][c]->toStdString() : "NULL") + " / " +
                       (b[r][c] ? b[r][c]->toStdString() : "NULL");
    return "row counts " + std::to_string(a.size()) + " / " + std::to_string(b.size());
}

} // namespace

// Each value reads as the same bytes through the binary protocol as through the text one, where
// the server writes the text: integers at their limits, YEAR 0, doubles of every magnitude,
// zero dates, fractions of a second, long and negative times, bytes, JSON, geometry, BIT, and a
// cell longer than its first buffer after shorter ones.
TEST(BinaryRows, EveryCellReadsAsTheServersText)
{
    CALVENOR_REQUIRE_SERVER();
    TestDatabase db;
    db.exec(QStringLiteral("SET SESSION sql_mode = ''"));
    db.exec(QStringLiteral(
        "CREATE TABLE h (id INT PRIMARY KEY, ti TINYINT, tu TINYINT UNSIGNED, si SMALLINT, "
        "mi MEDIUMINT, i INT, bi BIGINT, bu BIGINT UNSIGNED, y YEAR, d DOUBLE, "
        "dc DECIMAL(65,30), dt DATE, dtm DATETIME, dtm3 DATETIME(3), ts TIMESTAMP(6) NULL, "
        "tm TIME, tm2 TIME(2), c CHAR(5), vc VARCHAR(300), vb VARBINARY(20), lb LONGBLOB, "
        "e ENUM('a', 'b,c'), st SET('x', 'y'), j JSON, g GEOMETRY, bt BIT(12), b1 TINYINT(1))"));
    db.exec(QStringLiteral(
        "INSERT INTO h VALUES "
        "(1, -128, 255, -32768, -8388608, -2147483648, -9223372036854775808, "
        "18446744073709551615, 0, -0e0, "
        "-99999999999999999999999999999999999.999999999999999999999999999999, "
        "'0000-00-00', '0000-00-00 00:00:00', '1000-01-01 00:00:00.001', "
        "'1970-01-01 00:00:01.000001', '-838:59:59', '838:59:59.99', 'ab', "
        "'emoji \\xF0\\x9F\\x98\\x80 CJK 漢字 \\r\\n tab\\t quote '' backslash \\\\', "
        "X'00FF0A0D27', "
        "REPEAT('long blob ', 5000), 'b,c', 'x,y', '{\"k\": [1, 2.5, \"\\\\u00e9\"]}', "
        "ST_GeomFromText('POINT(1 2)'), b'101010101010', 1), "
        "(2, 127, 0, 32767, 8388607, 2147483647, 9223372036854775807, 0, 2155, 1e308, "
        "0.000000000000000000000000000001, '1582-10-04', '2024-02-29 23:59:59', "
        "'9999-12-31 23:59:59.999', '2038-01-19 03:14:07.999999', '00:00:00', '-00:00:00.5', "
        "'', '', '', '', 'a', '', 'null', NULL, b'0', 0), "
        "(3, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, "
        "NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL), "
        "(4, 0, 1, 0, 0, 0, 0, 1, 1901, 5e-324, 0, '2000-01-31', '0001-01-01 00:00:00', "
        "'2000-01-01 00:00:00', NULL, '100:00:00', '23:59:59.01', 'x', 'x', X'', 'short', 'a', "
        "'x', '[]', ST_GeomFromText('LINESTRING(0 0, 1 1)'), b'111111111111', 0)"));
    for (const QString& value :
         {QStringLiteral("0.1"), QStringLiteral("1e15"), QStringLiteral("1e14"),
          QStringLiteral("123456789012345678"), QStringLiteral("1234567890123456.7"),
          QStringLiteral("1e-15"), QStringLiteral("1e-16"),
          QStringLiteral("3.0000000000000002e-15"), QStringLiteral("-2.2250738585072014e-308"),
          QStringLiteral("1.7976931348623157e308"), QStringLiteral("1/3"), QStringLiteral("-1e21"),
          QStringLiteral("9007199254740993")})
        db.exec(QStringLiteral("INSERT INTO h (id, d) VALUES ((SELECT MAX(id) + 1 FROM h AS x), "
                               "%1)")
                    .arg(value));

    Connection& c = db.admin();
    const QString table = QStringLiteral("SELECT * FROM h ORDER BY id");
    const std::vector<Cells> text = readForward(c, table, false);
    const std::vector<Cells> binary = readForward(c, table, true);
    ASSERT_EQ(text.size(), 17u);
    EXPECT_TRUE(binary == text) << firstDifference(binary, text);
    EXPECT_EQ(commandsFor(c, table).count(QStringLiteral("Execute")), 1);
    // In a session of another character set the texts come converted alike.
    c.execute(QStringLiteral("SET NAMES latin1"));
    const std::vector<Cells> latin1 = readForward(c, table, true);
    EXPECT_TRUE(latin1 == readForward(c, table, false)) << firstDifference(latin1, text);
    EXPECT_FALSE(latin1 == text); // the emoji and the CJK text are converted
    c.execute(QStringLiteral("SET NAMES utf8mb4"));

    // Computed columns, and doubles of every magnitude from the server's own random numbers.
    const QString computed =
        QStringLiteral("SELECT seq, (RAND(seq) - 0.5) * POW(10, FLOOR(RAND(seq * 3) * 600) - 300), "
                       "RAND(seq * 7) * POW(10, CAST(seq % 40 AS SIGNED) - 20), seq / 7e0, "
                       "TIMESTAMP('2020-01-01') + INTERVAL seq SECOND, "
                       "CAST('1:2:3.25' AS TIME(2)), "
                       "seq * 1000003, CONCAT('v', seq), NULL FROM seq_1_to_20000");
    const std::vector<Cells> computedText = readForward(c, computed, false);
    const std::vector<Cells> computedBinary = readForward(c, computed, true);
    ASSERT_EQ(computedText.size(), 20000u);
    EXPECT_TRUE(computedBinary == computedText) << firstDifference(computedBinary, computedText);
}

// A result with a column whose text only the server writes alike (FLOAT, DOUBLE of fixed
// decimals, ZEROFILL), or a statement the server does not prepare, reads as before.
TEST(BinaryRows, OtherResultsReadInTheTextProtocol)
{
    CALVENOR_REQUIRE_SERVER();
    TestDatabase db;
    db.exec(QStringLiteral("CREATE TABLE o (f FLOAT, dd DOUBLE(10,3), z INT(6) ZEROFILL)"));
    db.exec(QStringLiteral("INSERT INTO o VALUES (-468030626, 2.0005, 42)"));
    Connection& c = db.admin();
    for (const QString& sql :
         {QStringLiteral("SELECT f FROM o"), QStringLiteral("SELECT dd FROM o"),
          QStringLiteral("SELECT z FROM o")}) {
        const std::vector<Cells> rows = readForward(c, sql, true);
        EXPECT_EQ(rows, readForward(c, sql, false)) << sql.toStdString();
        const QStringList commands = commandsFor(c, sql);
        EXPECT_EQ(commands.count(QStringLiteral("Query")), 2) << sql.toStdString();
        EXPECT_FALSE(commands.contains(QStringLiteral("Execute"))) << sql.toStdString();
    }
    EXPECT_EQ(readForward(c, QStringLiteral("SELECT z, f FROM o"), true).at(0).at(0), "000042");

    // A statement the server refuses to prepare is sent as it is, and its error is the one the
    // text protocol reports.
    const QString missing = QStringLiteral("SELECT * FROM missing_table");
    try {
        readForward(c, missing, true);
        ADD_FAILURE() << "no error";
    } catch (const DbError& e) {
        EXPECT_EQ(e.code(), 1146u);
    }
    EXPECT_EQ(commandsFor(c, missing).count(QStringLiteral("Query")), 1);
}

// A session killed while its rows stream ends the read with the lost connection's error, never
// as the end of the rows (the client library tells it on the connection, not the statement).
TEST(BinaryRows, ASessionKilledDuringTheReadIsAnError)
{
    CALVENOR_REQUIRE_SERVER();
    TestDatabase db;
    std::unique_ptr<Connection> reader = connect(db.name());
    Query q(reader.get());
    q.setUnidirectional(true);
    q.setBinaryRows(true);
    q.setSql(QStringLiteral("SELECT seq, seq * 1.5e0 FROM seq_1_to_5000000"));
    q.open();
    q.first();
    ASSERT_FALSE(q.eof());
    db.exec(QStringLiteral("KILL CONNECTION %1").arg(reader->threadId()));
    qint64 rows = 0;
    try {
        for (; !q.eof(); q.next())
            ++rows;
        ADD_FAILURE() << "the read ended as if complete after " << rows << " rows";
    } catch (const DbError& e) {
        EXPECT_NE(e.code(), 0u) << e.message().toStdString();
        EXPECT_LT(rows, 5000000);
    }
}
