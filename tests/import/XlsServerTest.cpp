// Workbooks imported into a server table through the Excel reader.
#include "TestPrint.h"
#include "TestServer.h"

#include "import/readers/xls/XlsImporter.h"

#include "db/Query.h"
#include "db/SqlText.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace calvenor;
using namespace calvenor::importer;
using calvenor::test::TestDatabase;

// Runs one workbook through the reader with explicit formats, then compares the whole table with
// the expected rows. Text in several scripts, an embedded line break and embedded double quotes
// have to survive next to numbers, dates and flags.
TEST(XlsServerImport, WorkbookCellsReachTheTable)
{
    CALVENOR_REQUIRE_SERVER();
    TestDatabase db;
    db.exec(QStringLiteral("CREATE TABLE t (name VARCHAR(40), amount DOUBLE, day DATE, "
                           "stamp DATETIME, flag VARCHAR(5), note VARCHAR(40)) CHARSET utf8mb4"));
    auto conn = calvenor::test::connect(db.name());
    // The query holds a raw pointer to the connection and the reader one to the query, so they are
    // declared in this order and destroyed in reverse.
    db::Query query(conn.get());
    query.setMacroCheck(false);
    query.setSql(QStringLiteral("SELECT * FROM t"));
    query.open();
    XlsImporter reader;
    QTemporaryDir dir;
    reader.setErrorLog(true);
    reader.setErrorLogFileName(dir.filePath(QStringLiteral("e.log")));
    reader.setDataSet(&query);
    reader.setFileName(QStringLiteral(CALVENOR_FIXTURES_DIR "/import/xls/mixed.xls"));
    reader.setSkipFirstRows(1);
    // Column F is left out, so note is filled from G. Only the name entry carries the [mixed]
    // prefix.
    reader.setMap({QStringLiteral("name=[mixed]A-COLFINISH"), QStringLiteral("amount=B-COLFINISH"),
                   QStringLiteral("day=C-COLFINISH"), QStringLiteral("stamp=D-COLFINISH"),
                   QStringLiteral("flag=E-COLFINISH"), QStringLiteral("note=G-COLFINISH")});
    // Starting from the C locale and setting the separators and patterns here keeps the result
    // independent of the machine's regional settings.
    ImportFormats f{QLocale::c()};
    f.decimalSeparator = QLatin1Char('.');
    f.shortDateFormat = QStringLiteral("dd.mm.yyyy");
    f.dateSeparator = QLatin1Char('.');
    f.longTimeFormat = QStringLiteral("hh:nn:ss");
    f.timeSeparator = QLatin1Char(':');
    reader.setFormats(f);
    reader.execute();
    EXPECT_TRUE(reader.errorLines().isEmpty())
        << reader.errorLines().join(QLatin1Char('\n')).toStdString();
    // The table has no key, so the sort on day, distinct in all four rows, fixes the order. The
    // rows are read over the admin connection, not the one that imported them. 2000-02-29 covers a
    // leap day, and 03:14:07 on 2038-01-19 is the last second a signed 32-bit Unix time can hold.
    EXPECT_EQ(calvenor::test::queryRows(db.admin(), QStringLiteral("SELECT * FROM t ORDER BY day")),
              QStringList(
                  {QStringLiteral("Юрий|1234567.125|1900-03-01|1970-01-01 00:00:00|true|日本語"),
                   QStringLiteral("Bérénice|-3.5|1999-12-31|2000-02-29 06:00:30|false|two\nlines"),
                   QStringLiteral("Alice|12|2024-01-31|2024-01-31 13:45:00|true|plain"),
                   QStringLiteral("Zoë|0|2038-01-19|2038-01-19 03:14:07|false|quote \"x\"")}));
}

// The dates, times, numbers and booleans of a workbook reach their columns the same on every
// session: a gbk connection, ANSI_QUOTES and NO_BACKSLASH_ESCAPES, and the C locale's formats.
TEST(XlsServerImport, TypedCellsReachTheTableInEverySession)
{
    CALVENOR_REQUIRE_SERVER();
    TestDatabase db;
    db.exec(QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, day DATE, stamp DATETIME, "
                           "hour TIME, amount DOUBLE, flag BOOLEAN, label VARCHAR(40), "
                           "stamptext VARCHAR(40)) CHARSET utf8mb4"));
    // Three ids stand for the import: the earliest and latest dates expected, and 1900-03-01, the
    // day after the 29 February 1900 that Excel counts but the calendar lacks.
    const QString select = QStringLiteral(
        "SELECT id, day, stamp, hour, amount, flag, stamptext FROM t WHERE id IN (1, 7, 14) "
        "ORDER BY id");
    // The last field is a VARCHAR, so it shows the text the import produced for a date, whereas
    // the DATETIME column is printed by the server. Both must read alike, as in 9999-12-31
    // 23:59:59.
    const QStringList expected = {
        QStringLiteral("1|0100-01-01|0100-01-01 00:00:00|00:00:00|0|1|0100-01-01 00:00:00"),
        QStringLiteral("7|1900-03-01|1900-03-01 00:00:00|00:00:00|12|1|1900-03-01 00:00:00"),
        QStringLiteral("14|9999-12-31|9999-12-31 23:59:59|23:59:59|7|0|9999-12-31 23:59:59")};
    for (const char* charset : {"utf8mb4", "gbk"}) {
        for (const char* mode : {"", "ANSI_QUOTES,NO_BACKSLASH_ESCAPES"}) {
            SCOPED_TRACE(std::string(charset) + " " + mode);
            // All four passes import the same ids into one table, so rows left from the previous
            // pass would collide on the primary key.
            db.exec(QStringLiteral("TRUNCATE t"));
            db::ConnectionParams p = calvenor::test::serverParams();
            p.database = db.name();
            p.charset = QLatin1String(charset);
            db::Connection session;
            session.setParams(p);
            session.open();
            // The mode belongs to this connection alone, so it is set after opening and before the
            // import. ANSI_QUOTES makes double quotes delimit identifiers, and
            // NO_BACKSLASH_ESCAPES makes a backslash an ordinary character, which changes how
            // literals must be written.
            session.execute(QStringLiteral("SET SESSION sql_mode = '%1'").arg(mode));
            db::Query query(&session);
            query.setMacroCheck(false);
            query.setSql(QStringLiteral("SELECT * FROM t"));
            query.open();
            XlsImporter reader;
            reader.setDataSet(&query);
            reader.setFileName(QStringLiteral(CALVENOR_FIXTURES_DIR "/import/xls/dates.xls"));
            reader.setSkipFirstRows(1);
            reader.setMap({QStringLiteral("id=A-COLFINISH"), QStringLiteral("day=B-COLFINISH"),
                           QStringLiteral("stamp=C-COLFINISH"), QStringLiteral("hour=D-COLFINISH"),
                           QStringLiteral("amount=E-COLFINISH"), QStringLiteral("flag=F-COLFINISH"),
                           QStringLiteral("label=G-COLFINISH"),
                           QStringLiteral("stamptext=H-COLFINISH")});
            reader.setFormats(ImportFormats(QLocale::c()));
            reader.execute();
            EXPECT_EQ(reader.firstErrors(), QStringList());
            // One expected list serves every pass, so a value that varies with charset or mode
            // fails here.
            EXPECT_EQ(calvenor::test::queryRows(db.admin(), select), expected);
        }
    }
}
