// Workbooks opened by an outside reader: LibreOffice converts each to CSV, whose values must
// equal the exported ones.
#include "ExportTestSupport.h"
#include "XlsLibreOffice.h"

#include "export/xls/XlsExporter.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace calvenor::exporter;
using namespace calvenor::exporter::test;
using namespace calvenor::exporter::test::coltype;

namespace {

// Values at the edges of the format go through one export and one conversion. The table is then
// compared row by row with text written by hand, not with anything the exporter reports about
// itself.
TEST(XlsLibreOffice, OpensWorkbooksWithTheExportedValues)
{
    QTemporaryDir dir;
    // 3000 + 1 + 6000 = 9001 characters, 18002 bytes as UTF-16. A BIFF8 record body holds at most
    // 8224 bytes, so this one shared string has to run on through CONTINUE records.
    const QString longText =
        QString(3000, QChar(u'ж')) + QStringLiteral("|") + QString(6000, QLatin1Char('x'));
    XlsExporter x;
    x.formats().setDateFormat(QStringLiteral("yyyy-mm-dd"));
    x.formats().setDateTimeFormat(QStringLiteral("yyyy-mm-dd hh:nn:ss"));
    // The first big value is the largest signed 64-bit integer, which a double would round, so it
    // comes back whole only if the cell is text. 1900-03-01 is the first day after the 29 February
    // 1900 that Excel counts.
    const Rows rows{
        {{"id", I}, {"big", BI}, {"price", F}, {"day", D}, {"at", DT}, {"name", S}, {"ok", B}},
        {{1, "9223372036854775807", "1234.5", "2024-01-31", "2024-01-31 13:45:10",
          "Grüße, \"Zitat\"", "true"},
         {2, "2147483648000", "-0.25", "1999-12-31", "2000-02-29 00:00:01", longText, "false"},
         {3, "-42", QVariant(), "1900-03-01", "1970-01-01 23:59:59", "日本語テキスト", "TRUE"}}};
    auto source = makeSource(rows);
    x.setLocale(QLocale::c());
    x.setExportSource(SourceKind::Custom);
    x.setCustomSource(source.get());
    x.setFileName(dir.filePath("values.xls"));
    x.runExport();
    const QList<QList<QStringList>> csv = libreOfficeCsv(dir.filePath("values.xls"), dir.path(), 1);
    // Stops the test here when nothing was converted, since csv[0] is read below.
    ASSERT_EQ(csv.size(), 1);
    // Raw values: numbers as numbers, Booleans as 1 and 0, dates in the column's format.
    const QList<QStringList> expected = {
        {"id", "big", "price", "day", "at", "name", "ok"},
        {"1", "9223372036854775807", "1234.5", "2024-01-31", "2024-01-31 13:45:10",
         "Grüße, \"Zitat\"", "1"},
        {"2", "2147483648000", "-0.25", "1999-12-31", "2000-02-29 00:00:01", longText, "0"},
        {"3", "-42", "", "1900-03-01", "1970-01-01 23:59:59", "日本語テキスト", "1"},
    };
    // Equal row counts are needed before the loop indexes both lists by r.
    ASSERT_EQ(csv[0].size(), expected.size());
    for (qsizetype r = 0; r < expected.size(); ++r)
        EXPECT_EQ(csv[0][r], expected[r]) << "row " << r;
}

TEST(XlsLibreOffice, RowsBeyondOneSheetAreReadFromTheFurtherSheet)
{
    QTemporaryDir dir;
    XlsExporter x;
    x.options().setSheetTitle(QStringLiteral("Rows"));
    // More than the 65,536 rows of one sheet. With a caption row on both sheets, the first takes
    // records 1 to 65535 and the second the remaining 4465.
    const int total = 70000;
    auto source = std::make_unique<CallbackSource>();
    for (const char* name : {"n", "label"}) {
        CallbackColumn& c = source->columns().add();
        c.setColumnName(QString::fromLatin1(name));
        c.setCaption(QString::fromLatin1(name));
        c.setColumnType(name[0] == 'n' ? I : S);
    }
    // `total` is a const int with a constant value, so the lambda may use it without capturing it.
    source->setOnGetNextRecord([](CallbackSource&, int recNo, bool& eof) { eof = recNo >= total; });
    source->setOnGetColumnValue(
        [](CallbackSource&, int recNo, const CallbackColumn& c, QVariant& v) {
            // Both columns are made from the record number, so a lost, doubled or swapped row
            // shows up in the comparison.
            v = c.index() == 0 ? QVariant(recNo) : QVariant(QStringLiteral("row %1").arg(recNo));
        });
    x.setLocale(QLocale::c());
    x.setExportSource(SourceKind::Custom);
    x.setCustomSource(source.get());
    x.setFileName(dir.filePath("rows.xls"));
    x.runExport();
    const QList<QList<QStringList>> csv = libreOfficeCsv(dir.filePath("rows.xls"), dir.path(), 2);
    ASSERT_EQ(csv.size(), 2);
    // Runs on across the sheets without a reset, so the second sheet has to start with the record
    // after the last one of the first.
    int expectedNext = 1;
    for (const QList<QStringList>& sheet : csv) {
        ASSERT_FALSE(sheet.isEmpty());
        EXPECT_EQ(sheet[0], (QStringList{"n", "label"}));
        for (qsizetype r = 1; r < sheet.size(); ++r) {
            const QStringList want{QString::number(expectedNext),
                                   QStringLiteral("row %1").arg(expectedNext)};
            if (sheet[r] != want) {
                ADD_FAILURE() << "row " << r << ": "
                              << sheet[r].join(QLatin1Char(',')).toStdString();
                // Ends at the first wrong row. One lost record would otherwise shift the rest and
                // report thousands of failures.
                return;
            }
            ++expectedNext;
        }
    }
    // The counter stands on the next number wanted, so after record 70000 it is 70001.
    EXPECT_EQ(expectedNext, total + 1);
    // One caption row and 65535 records: the first sheet is filled to its last row.
    EXPECT_EQ(csv[0].size(), 65536);
}

} // namespace
