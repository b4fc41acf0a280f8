// Whole workbooks: written by the exporter from a row source, read back from the compound file.
#include "ExportTestSupport.h"
#include "XlsTestSupport.h"

#include "export/xls/XlsRecords.h"
#include "export/xls/XlsExporter.h"
#include "platform/Error.h"

#include <QTemporaryDir>
#include <functional>
#include <map>

#include <gtest/gtest.h>

using namespace calvenor::exporter;
using namespace calvenor::exporter::xls;
using namespace calvenor::exporter::test;
using namespace calvenor::exporter::test::coltype;

namespace {

// A cell as a short text: "N:1.5", "S:text", "B:1", "E" (blank), "F:<function>:<r1>-<r2>".
using Cells = std::map<std::pair<int, int>, QString>;

// One worksheet as read back. Keys are (row, column) from 0. `colInfoFirst` and `colInfoWidth` run
// in parallel, one entry for a COLINFO record, and `records` keeps the raw sequence from BOF to
// EOF for the layout tests.
struct Sheet
{
    QString title;
    Cells cells;
    std::map<std::pair<int, int>, int> xf;
    std::vector<int> colInfoFirst;
    std::vector<int> colInfoWidth;
    QByteArray dimensions;
    std::vector<BiffRecord> records;
};

// The records of the globals part include its EOF. The position of a text in `strings` is the
// index that text cells refer to, so its order must stay that of the file.
struct Workbook
{
    std::vector<BiffRecord> globals;
    std::vector<QString> strings;
    std::vector<Sheet> sheets;
    std::vector<QString> formats;
};

// Rebuilds the shared strings from the SST record and the CONTINUE records right behind it.
// Position is kept as a record `r` and an offset `at`, because a string may end in a later record
// than it began. Returns an empty list when the workbook has no SST.
std::vector<QString> sstStrings(const std::vector<BiffRecord>& globals)
{
    std::vector<BiffRecord> parts;
    for (size_t i = 0; i < globals.size(); ++i)
        if (globals[i].id == ridSst) {
            parts.push_back(globals[i]);
            for (size_t j = i + 1; j < globals.size() && globals[j].id == ridContinue; ++j)
                parts.push_back(globals[j]);
        }
    std::vector<QString> out;
    if (parts.empty())
        return out;
    size_t r = 0;
    // The body opens with two 4-byte counts, all uses and distinct strings. The second one, at
    // offset 4, drives the loop, and the first string starts at 8.
    qsizetype at = 8;
    for (quint32 i = 0, n = u32At(parts[0].body, 4); i < n; ++i) {
        // The previous string ended exactly at the end of its record. The next record then starts
        // with a whole string head, so reading goes on at offset 0.
        if (at >= parts[r].body.size()) {
            ++r;
            at = 0;
        }
        int count = u16At(parts[r].body, at);
        // Skips the 2-byte character count and the option byte. The text is taken as UTF-16 with
        // nothing between head and characters.
        at += 3;
        QString s;
        while (count > 0) {
            // The text itself was cut. A CONTINUE record repeats the option byte before the rest
            // of the characters, so they start at 1, not 0.
            if (at >= parts[r].body.size()) {
                ++r;
                at = 1;
            }
            // Takes as many characters as this record still holds. With 5 to go and 6 bytes left,
            // k is 3, and the other 2 are read from the next record.
            const int k = qMin<int>(count, int((parts[r].body.size() - at) / 2));
            for (int c = 0; c < k; ++c)
                s += QChar(u16At(parts[r].body, at + 2 * c));
            at += 2 * k;
            count -= k;
        }
        out.push_back(s);
    }
    return out;
}

// Reads the globals first, because text cells hold only an index into the shared strings. Then it
// follows the offset in a BOUNDSHEET record to that sheet's BOF, so sheets come out in the order
// of those records.
Workbook readWorkbook(const QString& path)
{
    Workbook wb;
    const QByteArray stream = readWorkbookStream(path);
    EXPECT_FALSE(stream.isEmpty()) << "no Workbook stream in " << path.toStdString();
    const auto all = parseRecords(stream);
    size_t i = 0;
    for (; i < all.size(); ++i) {
        wb.globals.push_back(all[i]);
        // The stream goes on with the sheets after this, so the first EOF marks the end of the
        // globals.
        if (all[i].id == ridEof)
            break;
    }
    wb.strings = sstStrings(wb.globals);
    for (const BiffRecord& r : wb.globals) {
        // A FORMAT body is a 2-byte index, a 2-byte character count, an option byte and the text
        // from offset 5.
        if (r.id == ridFormat)
            wb.formats.push_back(
                QString(reinterpret_cast<const QChar*>(r.body.constData() + 5), u16At(r.body, 2)));
        if (r.id != ridBoundSheet)
            continue;
        // In BOUNDSHEET the title's length is a single byte at 6, followed by the option byte, so
        // its characters start at 8.
        Sheet sheet;
        sheet.title =
            QString(reinterpret_cast<const QChar*>(r.body.constData() + 8), quint8(r.body[6]));
        // An offset from the start of the Workbook stream, not from the BOUNDSHEET record.
        const quint32 bof = u32At(r.body, 0);
        const auto recs = parseRecords(stream.mid(bof));
        EXPECT_EQ(recs.at(0).id, ridBof) << "BOUNDSHEET points at a BOF";
        EXPECT_EQ(u16At(recs.at(0).body, 2), kBofWorksheet);
        for (const BiffRecord& c : recs) {
            sheet.records.push_back(c);
            const auto at = std::make_pair(int(u16At(c.body, 0)), int(u16At(c.body, 2)));
            // These five cell records share their first 6 bytes: row, column and XF index. That is
            // why the values below are read from offset 6.
            if (c.id == ridNumber || c.id == ridLabelSst || c.id == ridBoolErr ||
                c.id == ridBlank || c.id == ridFormula)
                sheet.xf[at] = u16At(c.body, 4);
            if (c.id == ridColInfo) {
                sheet.colInfoFirst.push_back(u16At(c.body, 0));
                sheet.colInfoWidth.push_back(u16At(c.body, 4));
            }
            switch (c.id) {
            case ridNumber:
                // 17 significant digits tell any two doubles apart, while 1.5 still prints as
                // "1.5".
                sheet.cells[at] = QStringLiteral("N:") + QString::number(f64At(c.body, 6), 'g', 17);
                break;
            case ridLabelSst:
                sheet.cells[at] = QStringLiteral("S:") + wb.strings.at(u32At(c.body, 6));
                break;
            case ridBoolErr:
                sheet.cells[at] = QStringLiteral("B:%1").arg(int(c.body[6]));
                break;
            case ridBlank:
                sheet.cells[at] = QStringLiteral("E");
                break;
            case ridFormula:
                // The formula is read as one area and one function. After 22 bytes of head comes
                // the area token, with its first row at 23 and last row at 25; the function token
                // follows at 31, with the function number at 33. Rows count from 0 here too.
                sheet.cells[at] = QStringLiteral("F:%1:%2-%3")
                                      .arg(u16At(c.body, 33))
                                      .arg(u16At(c.body, 23))
                                      .arg(u16At(c.body, 25));
                break;
            case ridDimensions:
                sheet.dimensions = c.body;
                break;
            default:
                break;
            }
            // Without this the records of the following sheets, which are in `recs` as well, would
            // be added to this one.
            if (c.id == ridEof)
                break;
        }
        wb.sheets.push_back(sheet);
    }
    return wb;
}

// Runs the export with a source made from `rows` and returns `path`, so that the call can stand
// inside readWorkbook(). Settings made on `x` before the call stay in force. The source lives only
// until the return, so `x` needs a new one before another run.
QString exportRows(XlsExporter& x, const Rows& rows, const QString& path)
{
    auto source = makeSource(rows);
    x.setLocale(QLocale::c());
    x.setExportSource(SourceKind::Custom);
    x.setCustomSource(source.get());
    x.setFileName(path);
    x.runExport();
    return path;
}

// Covers the choice of cell type by value as well as by column: one column may give a number, a
// text and a blank. The price column shows it with 1.5, "abc" and NULL.
TEST(XlsWorkbook, EachKindOfValueBecomesItsCell)
{
    QTemporaryDir dir;
    XlsExporter x;
    // The exporter's formats write minutes as "nn". Excel's codes use "mm", and the format looked
    // up at the end of the test is the translated one.
    x.formats().setDateFormat(QStringLiteral("dd.mm.yyyy"));
    x.formats().setDateTimeFormat(QStringLiteral("dd.mm.yyyy hh:nn"));
    x.formats().setTimeFormat(QStringLiteral("hh:nn"));
    XlsFieldFormat sum;
    sum.fieldName = QStringLiteral("price");
    sum.aggregate = XlsAggregate::Sum;
    x.fieldFormats().append(sum);
    // 9007199254740993 is 2^53 + 1, the first whole number a double cannot hold; the third row has
    // 2^53 itself.
    const Rows rows{{{"id", I},
                     {"big", BI},
                     {"price", F},
                     {"day", D},
                     {"at", DT},
                     {"t", T},
                     {"name", S},
                     {"ok", B}},
                    {{1, "9007199254740993", "1.5", "2024-01-31", "2024-01-31 12:00:00", "10:00:00",
                      "Grüße", "true"},
                     {2, "-9007199254740993", "abc", "1900-02-28", "1900-03-01 00:00:00",
                      QVariant(), "Grüße", "FALSE"},
                     {3, "9007199254740992", QVariant(), "0000-00-00", "", "", "", "TRUE"}}};
    const Workbook wb = readWorkbook(exportRows(x, rows, dir.filePath("cells.xls")));
    ASSERT_EQ(wb.sheets.size(), 1u);
    const Sheet& s = wb.sheets[0];
    EXPECT_EQ(s.title, QStringLiteral("Sheet 1"));
    // Days are counted from 1 January 1900 as 1, so 28 February is 31 + 28 = 59. Excel counts a 29
    // February 1900 as 60, which makes 1 March 61. Noon adds .5 to the day, as in 45322.5.
    const std::pair<std::pair<int, int>, const char*> expected[] = {
        {{0, 0}, "S:id"},
        {{0, 7}, "S:ok"},
        {{1, 0}, "N:1"},
        {{1, 1}, "S:9007199254740993"}, // beyond 2^53: kept as text, every digit
        {{1, 2}, "N:1.5"},
        {{1, 3}, "N:45322"},
        {{1, 4}, "N:45322.5"},
        {{1, 5}, "S:10:00"}, // a time alone is written as text in its format
        {{1, 6}, "S:Grüße"},
        {{1, 7}, "B:1"},
        {{2, 1}, "S:-9007199254740993"},
        {{3, 1}, "N:9007199254740992"}, // 2^53 itself is held exactly
        {{2, 2}, "S:abc"},              // not a number: the text, never 0
        {{2, 3}, "N:59"},               // before 1 March 1900 one day lower
        {{2, 4}, "N:61"},
        {{2, 5}, "E"}, // NULL
        {{2, 7}, "B:0"},
        {{3, 2}, "E"},
        {{3, 3}, "S:0000-00-00"}, // no such day: the text is kept
        {{3, 6}, "S:"},           // the empty text is a text cell; NULL leaves none (or a blank)
        {{3, 7}, "B:1"},
        {{4, 2}, "F:4:1-3"}, // SUM over the data rows
    };
    // Looks the position up before reading it, so a missing cell is reported as "(none)" with its
    // place instead of throwing.
    for (const auto& [at, cell] : expected)
        EXPECT_EQ(s.cells.count(at) ? s.cells.at(at) : QStringLiteral("(none)"),
                  QString::fromUtf8(cell))
            << "row " << at.first << " col " << at.second;
    // 8 captions, 3 rows of 8 and the one aggregate make 33. The total holds only because a NULL
    // is written as a blank cell.
    EXPECT_EQ(s.cells.size(), 8u + 3u * 8u + 1u);
    // Shared strings: "Grüße" once.
    EXPECT_EQ(std::count(wb.strings.begin(), wb.strings.end(), QStringLiteral("Grüße")), 1);
    // Used range: rows 0-4, columns 0-7.
    EXPECT_EQ(s.dimensions.toHex(' '),
              hexBytes("00 00 00 00 05 00 00 00 00 00 08 00 00 00").toHex(' '));
    // Number formats in Excel's codes; numbers without a format of the user's keep General.
    EXPECT_NE(std::find(wb.formats.begin(), wb.formats.end(), QStringLiteral("dd.mm.yyyy hh:mm")),
              wb.formats.end());
    EXPECT_EQ(std::find(wb.formats.begin(), wb.formats.end(), QStringLiteral("#,###,##0.00")),
              wb.formats.end());
}

// What decides is the number of digits a double must keep, not the length of the text.
TEST(XlsWorkbook, LongNumbersStayTextUnlessADoubleHoldsThem)
{
    // DECIMAL(65,30) gives texts of 64 and more characters.
    const QString wide = QStringLiteral("12345678901234567890123456789012345.") + QString(30, u'7');
    // 75 characters long but with only two significant digits, about -2.5e-71, so it still becomes
    // a number.
    const QString tiny = QStringLiteral("-0.") + QString(70, u'0') + QStringLiteral("25");
    // 1 followed by 400 zeros. The largest double is about 1.8e308, so converting it would
    // overflow.
    const QString huge = QStringLiteral("1") + QString(400, u'0');
    QTemporaryDir dir;
    XlsExporter x;
    const Workbook wb = readWorkbook(exportRows(
        x, Rows{{{"n", F}, {"i", BI}}, {{wide, huge}, {tiny, "-" + huge}, {huge, QVariant()}}},
        dir.filePath("long.xls")));
    ASSERT_EQ(wb.sheets.size(), 1u);
    const auto& cells = wb.sheets[0].cells;
    EXPECT_EQ(cells.at({1, 0}), QStringLiteral("S:") + wide) << "a double keeps 17 digits";
    // The expected text goes through the same conversion and the same 17 digits as readWorkbook(),
    // so the nearest double is compared and not its spelling.
    EXPECT_EQ(cells.at({2, 0}), QStringLiteral("N:") + QString::number(tiny.toDouble(), 'g', 17));
    EXPECT_EQ(cells.at({3, 0}), QStringLiteral("S:") + huge) << "no double holds it";
    EXPECT_EQ(cells.at({1, 1}), QStringLiteral("S:") + huge);
    EXPECT_EQ(cells.at({2, 1}), QStringLiteral("S:-") + huge);
}

// With no data the aggregate has no rows to cover, and a formula over the data range could end up
// including its own cell.
TEST(XlsWorkbook, AggregateOverNoRowsDoesNotReferToItself)
{
    QTemporaryDir dir;
    XlsExporter x;
    XlsFieldFormat sum;
    sum.fieldName = QStringLiteral("n");
    sum.aggregate = XlsAggregate::Max;
    x.fieldFormats().append(sum);
    // A tab splits a header line into cells of one row, so the two lines fill (0,0), (0,1) and
    // (1,0).
    x.setHeader({QStringLiteral("Report\tQ1"), QStringLiteral("second")});
    x.setSkipRecCount(1); // the only row skipped: no data rows
    const Workbook wb =
        readWorkbook(exportRows(x, Rows{{{"n", I}}, {{5}}}, dir.filePath("empty.xls")));
    ASSERT_EQ(wb.sheets.size(), 1u);
    const Cells& c = wb.sheets[0].cells;
    EXPECT_EQ(c.at({0, 0}), QStringLiteral("S:Report"));
    EXPECT_EQ(c.at({0, 1}), QStringLiteral("S:Q1"));
    EXPECT_EQ(c.at({1, 0}), QStringLiteral("S:second"));
    EXPECT_EQ(c.at({2, 0}), QStringLiteral("S:n"));
    // Captions are in row 2, so data would begin in row 3, the very row the aggregate now stands
    // in. The cell is left blank there.
    EXPECT_EQ(c.at({3, 0}), QStringLiteral("E"));
    // Looks through the raw records as well, so a formula anywhere on the sheet fails the test,
    // not only one at (3,0).
    for (const BiffRecord& r : wb.sheets[0].records)
        EXPECT_NE(r.id, ridFormula);
}

// The split has to reserve room for the rows that come after the data, because the first sheet
// gets its aggregate and footer too.
TEST(XlsWorkbook, RowsBeyondOneSheetGoOnInAFurtherSheet)
{
    QTemporaryDir dir;
    XlsExporter x;
    x.options().setSheetTitle(QStringLiteral("Data"));
    XlsFieldFormat sum;
    sum.fieldName = QStringLiteral("n");
    sum.aggregate = XlsAggregate::Sum;
    x.fieldFormats().append(sum);
    x.setFooter({QStringLiteral("end")});
    Rows rows{{{"n", I}, {"s", S}}, {}};
    const int total = 70000;
    // i % 10 gives only ten different texts for 70000 rows, which keeps the count of shared
    // strings at the end easy to predict.
    for (int i = 1; i <= total; ++i)
        rows.rows.append({i, QStringLiteral("r%1").arg(i % 10)});
    const Workbook wb = readWorkbook(exportRows(x, rows, dir.filePath("big.xls")));
    ASSERT_EQ(wb.sheets.size(), 2u);
    EXPECT_EQ(wb.sheets[0].title, QStringLiteral("Data"));
    EXPECT_EQ(wb.sheets[1].title, QStringLiteral("Data (2)"));
    // Each sheet: captions, data, its own aggregate and footer within 65,536 rows.
    const int firstRows = 65536 - 1 - 2;
    // 65536 rows less the captions, the aggregate and the footer leave 65533 for data. On the
    // first sheet data fills rows 1 to 65533, the sum is in 65534 and the footer in 65535, the
    // last row there is.
    const Cells& a = wb.sheets[0].cells;
    const Cells& b = wb.sheets[1].cells;
    EXPECT_EQ(a.at({0, 0}), QStringLiteral("S:n"));
    EXPECT_EQ(a.at({firstRows, 0}), QStringLiteral("N:%1").arg(firstRows));
    EXPECT_EQ(a.at({65534, 0}), QStringLiteral("F:4:1-%1").arg(firstRows));
    EXPECT_EQ(a.at({65535, 0}), QStringLiteral("S:end"));
    EXPECT_EQ(b.at({0, 0}), QStringLiteral("S:n"));
    // Record 65534 opens the second sheet, right below the repeated captions.
    EXPECT_EQ(b.at({1, 0}), QStringLiteral("N:%1").arg(firstRows + 1));
    // 70000 - 65533 = 4467 records are left, so the second sum stands in row 4468 and covers rows
    // 1 to 4467 of its own sheet only.
    const int secondRows = total - firstRows;
    EXPECT_EQ(b.at({secondRows, 0}), QStringLiteral("N:%1").arg(total));
    EXPECT_EQ(b.at({secondRows + 1, 0}), QStringLiteral("F:4:1-%1").arg(secondRows));
    // The field at 4 is the last used row plus one, so a full sheet gives 65536.
    EXPECT_EQ(u32At(wb.sheets[0].dimensions, 4), 65536u);
    // Two captions, the ten texts r0 to r9 and the footer. Both sheets share them, so the second
    // adds none.
    EXPECT_EQ(wb.strings.size(), 2u + 10u + 1u);
}

// Three sheets are set up, the middle one is switched off, and the first and third end up with the
// same title.
TEST(XlsWorkbook, SheetsOfTheCollectionEachWithItsSource)
{
    QTemporaryDir dir;
    XlsExporter x;
    auto one = makeSource(Rows{{{"a", I}}, {{1}, {2}}});
    auto two = makeSource(Rows{{{"b", S}}, {{"x"}}});
    auto three = makeSource(Rows{{{"c", S}}, {{"y"}}});
    std::vector<int> before;
    x.setOnBeforeExportSheet([&](XlsExporter&, int i) { before.push_back(i); });
    // The sheets take plain pointers; the sources are owned by the test and must live until the
    // run is over.
    for (auto* src : {one.get(), two.get(), three.get()}) {
        XlsSheet& s = x.addSheet();
        s.exportSource = SourceKind::Custom;
        s.customSource = src;
    }
    // A sheet that is not exported leaves no gap: the third one becomes the second in the file.
    x.sheet(1).exported = false;
    x.sheet(2).title = QStringLiteral("Sheet 1"); // the same title as the first
    x.setFileName(dir.filePath("multi.xls"));
    x.runExport();
    const Workbook wb = readWorkbook(dir.filePath("multi.xls"));
    ASSERT_EQ(wb.sheets.size(), 2u);
    EXPECT_EQ(wb.sheets[0].title, QStringLiteral("Sheet 1"));
    // Titles must differ within a workbook, so the repeated one gets a number, in the same form as
    // a sheet continued for lack of rows.
    EXPECT_EQ(wb.sheets[1].title, QStringLiteral("Sheet 1 (2)"));
    EXPECT_EQ(wb.sheets[1].cells.at({1, 0}), QStringLiteral("S:y"));
    // The event passes the index in the collection, 0 and 2, not the position in the file, and is
    // not raised for the sheet left out.
    EXPECT_EQ(before, (std::vector<int>{0, 2}));
}

// Compares the full order of record ids, so a record added, dropped or moved in the writer must be
// changed in these lists too. The bodies checked byte by byte hold values that follow from the
// settings above.
TEST(XlsWorkbook, RecordsComeInTheWorkbookLayout)
{
    QTemporaryDir dir;
    // Both sheets use this one source, so it has to deliver its row again for the second sheet.
    auto one = makeSource(Rows{{{"a", I}}, {{1}}});
    XlsExporter x;
    for (int i = 0; i < 2; ++i) {
        XlsSheet& s = x.addSheet();
        s.exportSource = SourceKind::Custom;
        s.customSource = one.get();
        s.columnsWidth = {QStringLiteral("a=10")};
    }
    // Only the second sheet gets a page header, so the empty and the filled HEADER record are both
    // covered.
    x.sheet(1).options.pageHeader = QStringLiteral("Report");
    x.setFileName(dir.filePath("layout.xls"));
    x.runExport();
    const Workbook wb = readWorkbook(dir.filePath("layout.xls"));
    ASSERT_EQ(wb.sheets.size(), 2u);

    std::vector<int> ids;
    for (const BiffRecord& r : wb.globals)
        if (ids.empty() || ids.back() != r.id) // runs of FONT, XF, BOUNDSHEET as one
            ids.push_back(r.id);
    const std::vector<int> globals = {ridBof,          ridWriteAccess,  ridCodePage,
                                      ridDsf,          ridFnGroupCount, ridWindowProtect,
                                      ridProtect,      ridPassword,     ridProt4Rev,
                                      ridProt4RevPass, ridWindow1,      ridBackup,
                                      ridHideObj,      ridDateMode,     ridPrecision,
                                      ridRefreshAll,   ridBookBool,     ridFont,
                                      ridFormat,       ridXF,           ridStyle,
                                      ridPalette,      ridBoundSheet,   ridCountry,
                                      ridSst,          ridEof};
    EXPECT_EQ(ids, globals);
    // The first two fields, low byte first, are the version 0x0600 for BIFF8 and the type 5 for
    // the workbook globals; a sheet's BOF has a different type.
    EXPECT_EQ(wb.globals[0].body.toHex(' '),
              hexBytes("00 06 05 00 BB 0D CC 07 00 00 00 00 06 02 00 00").toHex(' '));

    for (size_t i = 0; i < 2; ++i) {
        ids.clear();
        // Keeps the last body of an id. That loses nothing here, as the ids compared below are all
        // different.
        std::map<int, QByteArray> body;
        for (const BiffRecord& r : wb.sheets[i].records) {
            ids.push_back(r.id);
            body[r.id] = r.body;
        }
        const std::vector<int> sheet = {
            ridBof,      ridCalcMode,    ridCalcCount,        ridRefMode,        ridIteration,
            ridDelta,    ridSaveRecalc,  ridPrintHeaders,     ridPrintGridLines, ridGridSet,
            ridGuts,     ridDefColWidth, ridDefaultRowHeight, ridWsBool,         ridHeader,
            ridFooter,   ridHCenter,     ridVCenter,          ridColInfo,        ridDimensions,
            ridLabelSst, ridNumber,      ridWindow2,          ridSelection,      ridEof};
        EXPECT_EQ(ids, sheet) << "sheet " << i;
        // The height is 0x00FF = 255 twentieths of a point, which is 12.75 points.
        EXPECT_EQ(body[ridDefaultRowHeight].toHex(' '), hexBytes("00 00 FF 00").toHex(' '));
        // The bytes of the double 0.001, lowest byte first: the largest change at which iteration
        // stops.
        EXPECT_EQ(body[ridDelta].toHex(' '), hexBytes("FC A9 F1 D2 4D 62 50 3F").toHex(' '));
        // Width of 10 characters: (10 + 1 + 1/8) x 256, "0" 8 pixels wide without a screen.
        EXPECT_EQ(body[ridColInfo].toHex(' '),
                  hexBytes("00 00 00 00 20 0B 0F 00 00 00 00 00").toHex(' '));
        // 13 characters, an option byte of 1 for UTF-16, then 26 bytes of "Page &P of &N", where
        // &P stands for the page and &N for the number of pages. The lengths are passed explicitly
        // because the text contains zero bytes.
        EXPECT_EQ(body[ridFooter], QByteArray("\x0d\x00\x01", 3) +
                                       QByteArray("P\0a\0g\0e\0 \0&\0P\0 \0o\0f\0 \0&\0N\0", 26));
        // Only the first sheet is selected, so the sheets are not grouped.
        EXPECT_EQ(u16At(body[ridWindow2], 0), i == 0 ? 0x06B6 : 0x00B6);
        // Cell A1 is both the active cell and the one selected range, in pane 3, the only pane of
        // an unsplit window.
        EXPECT_EQ(body[ridSelection].toHex(' '),
                  hexBytes("03 00 00 00 00 00 00 01 00 00 00 00 00 00 00").toHex(' '));
        // The end values are one past the last used: rows 0 and 1 give 2, column 0 gives 1.
        EXPECT_EQ(body[ridDimensions].toHex(' '),
                  hexBytes("00 00 00 00 02 00 00 00 00 00 01 00 00 00").toHex(' '));
    }
    // Index 14 is the HEADER record in the order compared above, so both lines depend on that
    // list.
    EXPECT_TRUE(wb.sheets[0].records[14].body.isEmpty()) << "an empty page header has no body";
    EXPECT_EQ(wb.sheets[1].records[14].body, QByteArray("\x06\x00\x01R\0e\0p\0o\0r\0t\0", 15));
}

TEST(XlsWorkbook, AutomaticWidthsFollowTheLongestText)
{
    QTemporaryDir dir;
    XlsExporter x;
    x.setAutoCalcColWidth(true);
    // Without a screen every character counts as wide as "0": a text of n characters (and the
    // "I" of margin) is n + 1 wide; widths stop at 255 characters.
    const Workbook wb = readWorkbook(exportRows(
        x,
        Rows{{{"a", S}, {"b", S}},
             {{QString(20, QLatin1Char('x')), "y"}, {"z", QString(300, QLatin1Char('w'))}}},
        dir.filePath("widths.xls")));
    ASSERT_EQ(wb.sheets.size(), 1u);
    // COLINFO holds widths in 1/256 of a character. The 20 characters of the first column give 21
    // x 256; the 300 of the second would give 301 and are cut to 255, and 255 x 256 = 65280 still
    // fits the 16-bit field.
    EXPECT_EQ(wb.sheets[0].colInfoWidth, (std::vector<int>{21 * 256, 255 * 256}));
}

// Where the abort is confirmed decides how much is dropped: in the data rows only the current
// sheet, in the header the whole run. The file is a complete workbook either way.
TEST(XlsWorkbook, AbortEndsTheSheetOrTheRun)
{
    QTemporaryDir dir;
    auto one = makeSource(Rows{{{"a", I}}, {{1}, {2}, {3}}});
    auto two = makeSource(Rows{{{"b", I}}, {{4}, {5}}});
    XlsExporter x;
    for (auto* src : {one.get(), two.get()}) {
        XlsSheet& s = x.addSheet();
        s.exportSource = SourceKind::Custom;
        s.customSource = src;
        s.footer = {QStringLiteral("end")};
    }
    // Confirmed during the first sheet's rows: that sheet ends, the next is written in full.
    x.setOnExportedRecord([](Exporter& sender, int total) {
        // Must come true only once. The second sheet is expected in full, so the count passed here
        // may not reach 1 again during its rows.
        if (total == 1)
            sender.abortExport();
    });
    // Answers the question whether to go on with no, which confirms the abort.
    x.setOnStopExport([](Exporter&, bool& canContinue) { canContinue = false; });
    const QString path = dir.filePath("abort.xls");
    x.setFileName(path);
    x.runExport();
    const Workbook wb = readWorkbook(path);
    ASSERT_EQ(wb.sheets.size(), 2u);
    EXPECT_EQ(wb.sheets[0].cells.size(), 3u); // caption, one row, footer
    // The footer follows directly in row 2, where the second record would have been.
    EXPECT_EQ(wb.sheets[0].cells.at({2, 0}), QStringLiteral("S:end"));
    // Caption, both rows and the footer: the abort has no effect on this sheet.
    EXPECT_EQ(wb.sheets[1].cells.size(), 4u);
    EXPECT_EQ(wb.sheets[1].cells.at({2, 0}), QStringLiteral("N:5"));

    // Confirmed while the header is written: the run stops, and the workbook is still put in
    // place, complete with the sheet begun (header and captions, no rows).
    writeFile(path, "old");
    XlsExporter y;
    y.setHeader({QStringLiteral("title")});
    y.setFooter({QStringLiteral("end")});
    // `y` is captured by reference, so the abort is called on the exporter that is running. It has
    // no handler for the stop question, and the abort counts as confirmed.
    y.setOnGetHeaderParams([&](XlsSheet&, int, int col, int, XlsFormat&, QString&) {
        if (col == 0)
            y.abortExport();
    });
    exportRows(y, Rows{{{"a", I}}, {{1}, {2}}}, path);
    EXPECT_TRUE(y.aborted());
    // Reading succeeds only if the "old" written before the run has been replaced by a real
    // workbook.
    const Workbook stopped = readWorkbook(path);
    ASSERT_EQ(stopped.sheets.size(), 1u);
    EXPECT_EQ(stopped.sheets[0].cells.at({0, 0}), QStringLiteral("S:title"));
    EXPECT_EQ(stopped.sheets[0].cells.at({1, 0}), QStringLiteral("S:a"));
    EXPECT_EQ(stopped.sheets[0].cells.at({2, 0}), QStringLiteral("S:end"));
    // Header line, caption and footer. The total rules out data rows anywhere on the sheet.
    EXPECT_EQ(stopped.sheets[0].cells.size(), 3u);
}

// Three ways to fail: an empty source, no file name, and a text that is too long. The known
// content "old" shows whether the target was touched.
TEST(XlsWorkbook, FailedRunLeavesTheTargetAsItWas)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("keep.xls");
    writeFile(path, "old");
    XlsExporter x;
    CallbackSource empty; // counts as empty, refused when empty sources are not exported
    x.setExportEmpty(false);
    x.setExportSource(SourceKind::Custom);
    x.setCustomSource(&empty);
    x.setFileName(path);
    EXPECT_THROW(x.runExport(), calvenor::Error);
    EXPECT_EQ(readFile(path), QByteArray("old"));
    XlsExporter noName;
    EXPECT_THROW(noName.runExport(), calvenor::Error);
    // A text longer than a cell holds fails the run, naming field and record.
    XlsExporter tooLong;
    // Caught by hand instead of with EXPECT_THROW, because the message is compared too.
    try {
        exportRows(tooLong,
                   Rows{{{"a", S}, {"long", S}},
                        {{"1", "short"}, {"2", QString(XlsExporter::kMaxCellText + 1, u'x')}}},
                   path);
        // Reached only when nothing was thrown, which would mean the text had been accepted.
        ADD_FAILURE() << "a cut text";
    } catch (const calvenor::Error& e) {
        // The record number in the message counts from 1. The first record is valid and the limit
        // is passed by one character, so the failure comes in the middle of the data.
        EXPECT_EQ(e.message(), QStringLiteral("The value of field long in record 2 is longer than "
                                              "the 32767 characters an Excel cell holds; leave "
                                              "the field out of the export"));
    }
    // Checked after a run that had already taken in a valid record: nothing of it may reach the
    // target.
    EXPECT_EQ(readFile(path), QByteArray("old"));
}

// A look is stored once as an XF record and cells refer to it by index, so the indexes show both
// which look a cell got and whether equal looks were merged.
TEST(XlsWorkbook, FieldFormatsStripsAndEventsPickTheCellXF)
{
    const Rows rows{{{"a", S}, {"b", S}}, {{"1", "2"}, {"3", "4"}, {"5", "6"}}};
    struct Case
    {
        const char* what;
        std::function<void(XlsExporter&)> set;
        // XF of (row, col) for the data rows 1-3, columns 0-1
        std::vector<std::vector<int>> xfs;
    };
    // Cells without a look of their own use XF 15. Looks registered by the export are numbered
    // from 16 on.
    const Case cases[] = {
        {"no formats: the default XF", [](XlsExporter&) {}, {{15, 15}, {15, 15}, {15, 15}}},
        {"two field formats alike: one XF",
         [](XlsExporter& x) {
             // The fields are "a" and "b", so the "B" also checks that names match regardless of
             // case. Equal formats for both must share XF 16.
             for (const char* name : {"a", "B"}) {
                 XlsFieldFormat f;
                 f.fieldName = QString::fromLatin1(name);
                 f.font.italic = true;
                 x.fieldFormats().append(f);
             }
         },
         {{16, 16}, {16, 16}, {16, 16}}},
        {"strips by row alternate",
         [](XlsExporter& x) {
             XlsFormat odd, even;
             odd.fill = {clrYellow, XlsPattern::Solid, clrYellow};
             even.fill = {clrAqua, XlsPattern::Solid, clrAqua};
             x.stripStyles() = {odd, even};
             // With two styles, data rows 1 and 3 take the first and row 2 the second. The count
             // starts at the first data row, not at the captions.
             x.setStripType(XlsStripType::Row);
         },
         {{16, 16}, {17, 17}, {16, 16}}},
        {"strips by column",
         [](XlsExporter& x) {
             XlsFormat one, two;
             one.font.bold = true;
             two.font.italic = true;
             x.stripStyles() = {one, two};
             x.setStripType(XlsStripType::Column);
         },
         {{16, 17}, {16, 17}, {16, 17}}},
        {"the data event sets a look per cell",
         [](XlsExporter& x) {
             x.setOnGetDataParams([](XlsSheet&, int, int col, int row, XlsFormat& f, QString&) {
                 // The row passed is the row on the sheet. Captions are in row 0, so row 2 is the
                 // second data row, and the odd index 18 stands in the second line of the table.
                 if (row == 2 && col == 1)
                     f.font.strikeOut = true;
             });
         },
         // The bold captions took XF 16; the event's plain look is a registered XF too.
         {{17, 17}, {17, 18}, {17, 17}}},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        // A new exporter for each case, so no format, strip or event of the case before can shift
        // the XF numbers.
        XlsExporter x;
        c.set(x);
        const Workbook wb = readWorkbook(exportRows(x, rows, dir.filePath("xf.xls")));
        ASSERT_EQ(wb.sheets.size(), 1u) << c.what;
        // The table begins with the first data row, which is row 1 on the sheet below the
        // captions.
        for (int r = 0; r < 3; ++r)
            for (int col = 0; col < 2; ++col)
                EXPECT_EQ(wb.sheets[0].xf.at({r + 1, col}), c.xfs[size_t(r)][size_t(col)])
                    << c.what << " row " << r + 1 << " col " << col;
    }
}

TEST(XlsWorkbook, RecordSelectionAndLayoutSettings)
{
    const Rows rows{{{"a", I}, {"b", I}, {"c", I}}, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}};
    // `cells` picks out a few positions, `cellCount` is the total on the sheet and so catches
    // cells too many, and `colInfo` lists the first column of the COLINFO records in file order.
    struct Case
    {
        const char* what;
        std::function<void(XlsExporter&)> set;
        std::vector<std::pair<std::pair<int, int>, const char*>> cells;
        size_t cellCount;
        std::vector<int> colInfo;
    };
    const Case cases[] = {
        {"current record only",
         [](XlsExporter& x) { x.setCurrentRecordOnly(true); },
         {{{1, 0}, "N:1"}},
         3 + 3,
         {0, 1, 2}},
        {"an export count beyond the rows",
         [](XlsExporter& x) { x.setExportRecCount(10); },
         {{{3, 2}, "N:9"}},
         3 + 9,
         {0, 1, 2}},
        {"skip one, export one",
         [](XlsExporter& x) {
             // Skipping comes before counting: the count of 1 applies to the rows after the
             // skipped one, so 4, 5, 6 is exported.
             x.setSkipRecCount(1);
             x.setExportRecCount(1);
         },
         {{{1, 0}, "N:4"}},
         3 + 3,
         {0, 1, 2}},
        {"data from column 2, header from column 0",
         [](XlsExporter& x) {
             // The start column moves the data only. The header line stays at columns 0 and 1, and
             // with captions off the data starts right below it in row 1. Column widths move along
             // with the data, to 2, 3 and 4.
             x.setStartDataCol(2);
             x.setHeader({QStringLiteral("A\tB")});
             x.setAllowCaptions(false);
         },
         {{{0, 0}, "S:A"}, {{0, 1}, "S:B"}, {{1, 2}, "N:1"}, {{3, 4}, "N:9"}},
         2 + 9,
         {2, 3, 4}},
        {"before-data cells and an aggregate text from the events",
         [](XlsExporter& x) {
             x.setStartDataCol(1);
             x.setOnGetBeforeDataParams(
                 [](XlsSheet&, int, int col, int row, XlsFormat&, QString& s) {
                     // Fills column 0, the one left free by the start column. It is called for the
                     // caption row as well, so rows 0 to 3 get r0c0 to r3c0.
                     s = QStringLiteral("r%1c%2").arg(row).arg(col);
                 });
             XlsFieldFormat max;
             max.fieldName = QStringLiteral("c");
             max.aggregate = XlsAggregate::Max;
             x.fieldFormats().append(max);
             x.setOnGetAggregateParams(
                 [](XlsSheet&, int, int col, XlsFormat&, QString&, QString& value) {
                     // The column here is that of the field, not of the sheet: field 0 stands in
                     // sheet column 1, so the text lands at (4,1), in the same row as the formula.
                     if (col == 0)
                         value = QStringLiteral("max:");
                 });
             x.setOnGetExportText([](Exporter&, int col, QString& text) {
                 // Also counted by field. Field "b" of the first record turns from 2 into 20, and
                 // the changed text is still written as a number.
                 if (col == 1)
                     text = QString::number(text.toInt() * 10);
             });
         },
         {{{0, 0}, "S:r0c0"},
          {{3, 0}, "S:r3c0"},
          {{1, 1}, "N:1"},
          {{1, 2}, "N:20"},
          {{4, 1}, "S:max:"},
          {{4, 3}, "F:7:1-3"}},
         4 + 3 + 9 + 2,
         {1, 2, 3}},
        {"caption event renames and drops captions",
         [](XlsExporter& x) {
             x.setOnGetCaptionParams([](XlsSheet&, int, int col, XlsFormat&, QString& caption) {
                 // An empty caption leaves no cell at all, which is why 2 captions are counted and
                 // not 3.
                 caption = col == 1 ? QString() : caption.toUpper();
             });
         },
         {{{0, 0}, "S:A"}, {{0, 2}, "S:C"}},
         2 + 9,
         {0, 1, 2}},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        XlsExporter x;
        c.set(x);
        const Workbook wb = readWorkbook(exportRows(x, rows, dir.filePath("sel.xls")));
        ASSERT_EQ(wb.sheets.size(), 1u) << c.what;
        const Sheet& s = wb.sheets[0];
        // Only spots are compared here; the total below covers the cells not listed.
        for (const auto& [at, cell] : c.cells)
            EXPECT_EQ(s.cells.count(at) ? s.cells.at(at) : QStringLiteral("(none)"),
                      QString::fromLatin1(cell))
                << c.what << " row " << at.first << " col " << at.second;
        EXPECT_EQ(s.cells.size(), c.cellCount) << c.what;
        // Compares order and number of the records too, so a width written for a column outside
        // the data would fail.
        EXPECT_EQ(s.colInfoFirst, c.colInfo) << c.what;
    }
}

} // namespace
