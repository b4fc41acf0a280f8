// An XLS export of a table on the test server, taken back by LibreOffice.
#include "ExportTestSupport.h"
#include "TestServer.h"
#include "XlsLibreOffice.h"

#include "db/Connection.h"
#include "db/Query.h"
#include "export/xls/XlsExporter.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace calvenor;
using namespace calvenor::exporter;
using namespace calvenor::exporter::test;

namespace {

// Takes column types from a real result set through the exporter and back, so the mapping from
// server types to cells is checked together with the written file.
TEST(XlsServer, TableFromTheServerReadsBackInLibreOffice)
{
    CALVENOR_REQUIRE_SERVER();
    QTemporaryDir dir;
    calvenor::test::TestDatabase db(QStringLiteral("xls"));
    db.exec(QStringLiteral(
        "CREATE TABLE t (id INT PRIMARY KEY, big BIGINT, amount DECIMAL(14,2), ratio DOUBLE, "
        "born DATE, stamp DATETIME, name VARCHAR(40), flag TINYINT(1), note VARCHAR(12000), "
        "huge DECIMAL(65,30)) "
        "DEFAULT CHARSET=utf8mb4"));
    // The first `huge` value fills DECIMAL(65,30) completely, with 35 digits before the point and
    // 30 after. REPEAT gives 10000 characters, within the 12000 of `note`.
    db.exec(QStringLiteral(
        "INSERT INTO t VALUES "
        "(1, 9223372036854775807, 1234.5, -0.5, '2024-01-31', '2024-01-31 "
        "13:45:07', 'O''Brien \"Bob\"', 1, 'a, b; c', "
        "'12345678901234567890123456789012345.123456789012345678901234567891'),"
        "(2, -42, -9876543.21, 1e-7, '1999-12-31', '1970-01-01 00:00:01', "
        "'Gr\u00fc\u00dfe \u20ac \u65e5\u672c', 0, NULL, -0.5),"
        "(3, NULL, NULL, NULL, NULL, NULL, NULL, NULL, REPEAT('long ', 2000), NULL)"));
    auto conn = calvenor::test::connect(db.name());
    // The query works on the connection, which is declared first and so is destroyed after it.
    db::Query query(conn.get());
    query.setTinyIntAsBoolean(true);
    // The order is fixed because the rows are compared by position.
    query.setSql(QStringLiteral("SELECT * FROM t ORDER BY id"));
    query.open();

    XlsExporter x;
    x.setLocale(QLocale::c());
    // The open query is the source here; no custom source is set.
    x.setDataSet(&query);
    // Default formats: dates show every part, numbers every digit.
    x.setFileName(dir.filePath("table.xls"));
    x.runExport();

    const QList<QList<QStringList>> csv = libreOfficeCsv(dir.filePath("table.xls"), dir.path(), 1);
    ASSERT_EQ(csv.size(), 1);
    // Ends in a blank, so a trimmed text would fail the comparison.
    const QString longNote = QString(QStringLiteral("long ")).repeated(2000); // blanks kept
    // Numbers lose the zeros that only pad the scale: DECIMAL(14,2) holds 1234.50 and reads back
    // as 1234.5. The -0.5 in `huge` fits a double and comes back short, unlike the 65 digits above
    // it. NULL reads back as an empty cell.
    const QList<QStringList> expected = {
        {"id", "big", "amount", "ratio", "born", "stamp", "name", "flag", "note", "huge"},
        {"1", "9223372036854775807", "1234.5", "-0.5", "2024-01-31", "2024-01-31 13:45:07",
         "O'Brien \"Bob\"", "1", "a, b; c",
         "12345678901234567890123456789012345.123456789012345678901234567891"},
        {"2", "-42", "-9876543.21", "0.0000001", "1999-12-31", "1970-01-01 00:00:01",
         QStringLiteral("Grüße € 日本"), "0", "", "-0.5"},
        {"3", "", "", "", "", "", "", "", longNote, ""},
    };
    ASSERT_EQ(csv[0].size(), expected.size());
    for (qsizetype r = 0; r < expected.size(); ++r) {
        // A DECIMAL(65,30) that no double holds keeps every digit as text; one second after
        // midnight reads back as that second.
        EXPECT_EQ(csv[0][r], expected[r]) << "row " << r;
    }
}

} // namespace
