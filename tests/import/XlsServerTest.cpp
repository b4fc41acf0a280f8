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

TEST(XlsServerImport, WorkbookCellsReachTheTable)
{
    CALVENOR_REQUIRE_SERVER();
    TestDatabase db;
    db.exec(QStringLiteral("CREATE TABLE t (name VARCHAR(40), amount DOUBLE, day DATE, "
                           "stamp DATETIME, flag VARCHAR(5), note VARCHAR(40)) CHARSET utf8mb4"));
    auto conn = calvenor::test::connect(db.name());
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
    reader.setMap({QStringLiteral("name=[mixed]A-COLFINISH"), QStringLiteral("amount=B-COLFINISH"),
                   QStringLiteral("day=C-COLFINISH"), QStringLiteral("stamp=D-COLFINISH"),
                   QStringLiteral("flag=E-COLFINISH"), QStringLiteral("note=G-COLFINISH")});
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
    EXPECT_EQ(calvenor::test::queryRows(db.admin(), QStringLiteral("SELECT * FROM t ORDER BY day")),
              QStringList(
                  {QStringLiteral("Юрий|1234567.125|1900-03-01|1970-01-01 00:00:00|true|日本語"),
                   QStringLiteral("Bérénice|-3.5|1999-12-31|2000-02-29 06:00:30|false|two\nlines"),
                   QStringLiteral("Alice|12|2024-01-31|2024-01-31 13:45:00|true|plain"),
                   QStringLiteral("Zoë|0|2038-01-19|2038-01-19 03:14:07|false|quote \"x\"")}));
}
