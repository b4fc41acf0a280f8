// Hyperlinks, extra cells and merged ranges of a sheet: their record bytes, their place in the
// sheet, their settings, and the workbook as LibreOffice reads it.
#include "ExportTestSupport.h"
#include "XlsLibreOffice.h"
#include "XlsTestSupport.h"

#include "export/xls/XlsDrawing.h"
#include "export/xls/XlsExporter.h"
#include "export/xls/XlsRecords.h"
#include "export/xls/XlsSheetItems.h"
#include "platform/Error.h"
#include "platform/IniFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace calvenor;
using namespace calvenor::exporter;
using namespace calvenor::exporter::xls;
using namespace calvenor::exporter::test;
using namespace calvenor::exporter::test::coltype;

namespace {

// The records of the first sheet, BOF to EOF.
std::vector<BiffRecord> firstSheetRecords(const QString& path)
{
    // A failed expectation here does not stop the helper: with no BoundSheet record to find it
    // returns an empty list, so callers that index the result should check its size first.
    const QByteArray stream = readWorkbookStream(path);
    EXPECT_FALSE(stream.isEmpty());
    for (const BiffRecord& r : parseRecords(stream))
        if (r.id == ridBoundSheet) {
            // The BoundSheet body opens with the stream offset of the sheet's BOF. Parsing from
            // that offset also takes in what follows the sheet, so the copy ends at the first EOF,
            // which is kept as the last element.
            std::vector<BiffRecord> out;
            for (const BiffRecord& c : parseRecords(stream.mid(u32At(r.body, 0)))) {
                out.push_back(c);
                if (c.id == ridEof)
                    break;
            }
            return out;
        }
    return {};
}

void exportTwoRows(XlsExporter& x, const QString& path)
{
    // The exporter is handed a raw pointer to the source, so the source is static and outlives
    // this call. The next call replaces it and destroys the old one, so an exporter from an
    // earlier call must not run again. The sheet gets its header in row 1 and the data in rows 2
    // and 3.
    static const Rows rows{{{"id", I}, {"name", S}}, {{1, "one"}, {2, "two"}}};
    static std::unique_ptr<CallbackSource> source;
    source = makeSource(rows);
    x.setLocale(QLocale::c());
    x.setExportSource(SourceKind::Custom);
    x.setCustomSource(source.get());
    x.setFileName(path);
    x.runExport();
}

QString hex(const QByteArray& b)
{
    // Comparing spaced upper-case hex text rather than raw arrays makes a failed expectation print
    // the bytes in the same form as the literals.
    return QString::fromLatin1(b.toHex(' ')).toUpper();
}

TEST(XlsItems, UrlHyperlinkRecordBytes)
{
    XlsHyperlink h;
    h.row = 3;
    h.col = 2;
    h.title = QStringLiteral("Home");
    h.target = QStringLiteral("http://example.org/x"); // 20 characters
    const QByteArray body = hyperlinkBody(h);
    // 60 fixed bytes: range 8, link id 16, version, flags and title length 12, title's zero 2,
    // moniker id 16, URL length 4, URL's zero 2. Then two bytes for each of 4 title and 20 URL
    // characters, 108 in all.
    EXPECT_EQ(body.size(), 60 + 8 + 40);
    // Rows and columns count from 1 in the item and from 0 in the record, so row 3, column 2
    // becomes 2 and 1. The two lengths use different units: the title's counts characters with its
    // zero (5), the URL's counts bytes with its zero (2 * 21 = 42). The u"" literal brings its own
    // zero.
    const QByteArray expected =
        hexBytes("02 00 02 00 01 00 01 00"                         // rows 2-2, cols 1-1
                 "D0 C9 EA 79 F9 BA CE 11 8C 82 00 AA 00 4B A9 0B" // standard link
                 "02 00 00 00 17 00 00 00 05 00 00 00"             // version, flags, 5 chars
                 "48 00 6F 00 6D 00 65 00 00 00"                   // "Home" and its zero
                 "E0 C9 EA 79 F9 BA CE 11 8C 82 00 AA 00 4B A9 0B" // URL moniker
                 "2A 00 00 00") +                                  // 42 bytes
        QByteArray(reinterpret_cast<const char*>(u"http://example.org/x"), 42);
    EXPECT_EQ(hex(body), hex(expected));

    h.screenTip = QStringLiteral("Go");
    // The tooltip body repeats its record id, 0x0800, then gives the same cell range as the link
    // and the zero-terminated 16-bit text. It has no length field.
    EXPECT_EQ(hex(hyperlinkTooltipBody(h)), hex(hexBytes("00 08 02 00 02 00 01 00 01 00"
                                                         "47 00 6F 00 00 00")));
    h.screenTip.clear();
    // No tip gives an empty body, not a record with empty text.
    EXPECT_TRUE(hyperlinkTooltipBody(h).isEmpty());
}

TEST(XlsItems, LocalFileHyperlinkRecordLength)
{
    XlsHyperlink h;
    h.row = 1;
    h.col = 1;
    h.style = XlsHyperlinkStyle::LocalFile;
    h.title = QStringLiteral("Report");
    h.target = QStringLiteral("/tmp/report.txt");
    const QByteArray body = hyperlinkBody(h);
    // The path occurs twice in a file link: as 8-bit text with a zero (16 bytes) and as 16-bit
    // text without one (30 bytes). The whole body is 95 + 12 + 15 + 30 = 152 bytes.
    const int t = 6, u = 15, shortPath = 16; // the path and its zero
    EXPECT_EQ(body.size(), 95 + 2 * t + (shortPath - 1) + 2 * u);
    // The moniker starts after range, link id and the three header fields (36 bytes) and the title
    // with its zero (14 bytes), so at byte 50. The offsets below are relative to it.
    const int at = 36 + 2 * (t + 1);
    EXPECT_EQ(hex(body.mid(at, 16)),
              hex(hexBytes("03 03 00 00 00 00 00 00 C0 00 00 00 00 00 00 46")));
    EXPECT_EQ(u32At(body, at + 18), quint32(shortPath));
    EXPECT_EQ(body.mid(at + 22, shortPath), QByteArray("/tmp/report.txt", 16));
    EXPECT_EQ(u16At(body, at + 22 + shortPath), 0xFFFF);
    EXPECT_EQ(u16At(body, at + 24 + shortPath), 0xDEAD);
    // The outer size covers what follows it: a four-byte length, the two-byte value 3 and the 30
    // bytes of path, 36 in all. The inner length counts the path's bytes alone.
    EXPECT_EQ(u32At(body, at + 46 + shortPath), quint32(2 * u + 6));
    EXPECT_EQ(u32At(body, at + 50 + shortPath), quint32(2 * u));
    EXPECT_EQ(u16At(body, at + 54 + shortPath), 3);
    // mid() without a length runs to the end of the body, so this also shows that nothing, not
    // even a terminating zero, follows the 16-bit path.
    EXPECT_EQ(body.mid(at + 56 + shortPath),
              QByteArray(reinterpret_cast<const char*>(u"/tmp/report.txt"), 2 * u));
}

TEST(XlsItems, HyperlinksTooLongForTheirRecordAreRefused)
{
    XlsHyperlink h;
    h.row = 1;
    h.col = 1;
    h.title = QStringLiteral("t");
    // A BIFF8 record body holds at most 8224 bytes. With a one-character title the body takes 62 +
    // 2 * length bytes: 4100 characters need 8262 and are refused, 4000 need 8062 and pass. The
    // tip below needs 10 + 2 * 4201 = 8412.
    h.target = QString(4100, QLatin1Char('a'));
    EXPECT_THROW(hyperlinkBody(h), Error);
    h.target = QString(4000, QLatin1Char('a'));
    EXPECT_NO_THROW(hyperlinkBody(h));
    h.screenTip = QString(4200, QLatin1Char('s'));
    EXPECT_THROW(hyperlinkTooltipBody(h), Error);

    // The run refuses before it writes anything.
    QTemporaryDir dir;
    XlsExporter x;
    XlsHyperlink& link = x.addHyperlink();
    link = h;
    // The copied tip is itself too long, so it is cleared to leave the target as the sole reason
    // for the refusal.
    link.screenTip.clear();
    link.target = QString(5000, QLatin1Char('b'));
    EXPECT_THROW(exportTwoRows(x, dir.filePath("long.xls")), Error);
    EXPECT_FALSE(QFile::exists(dir.filePath("long.xls")));
}

TEST(XlsItems, MergedRangesRecordBytesAndSplitting)
{
    XlsMergedCellList list(3);
    // The item lists first column, first row, last column, last row; the record puts both rows
    // before both columns and counts from 0. B1:C2 is {2, 1, 3, 2} here and 0, 1, 1, 2 in the
    // bytes.
    list[0] = {2, 1, 3, 2}; // B1:C2
    // The last row 0 lies before the first row. The range is dropped and the record's count says
    // 2, not 3.
    list[1] = {1, 1, 1, 0}; // not valid
    list[2] = {1, 4, 4, 5}; // A4:D5
    const QList<QByteArray> bodies = mergedCellsBodies(list);
    ASSERT_EQ(bodies.size(), 1);
    EXPECT_EQ(hex(bodies[0]), hex(hexBytes("02 00 00 00 01 00 01 00 02 00"
                                           "03 00 04 00 00 00 03 00")));

    // A record takes a two-byte count and 8 bytes a range: 1027 ranges make 8218 bytes and one
    // more would pass 8224. The 1030 ranges therefore split into 1027 and 3, on alternate rows so
    // that none overlap.
    XlsMergedCellList many;
    for (int i = 1; i <= 1030; ++i)
        many.append({1, 2 * i, 2, 2 * i});
    const QList<QByteArray> split = mergedCellsBodies(many);
    ASSERT_EQ(split.size(), 2);
    EXPECT_EQ(u16At(split[0], 0), 1027);
    EXPECT_EQ(split[0].size(), 2 + 8 * 1027);
    EXPECT_LE(split[0].size(), kMaxRecordBody);
    EXPECT_EQ(u16At(split[1], 0), 3);
    // The second record goes on with range 1028, on row 2056, which is 2055 counted from 0. No
    // range is lost or repeated at the split.
    EXPECT_EQ(u16At(split[1], 2), 2 * 1028 - 1);
    // Default-constructed ranges are not valid, and a list with nothing valid gives no record at
    // all instead of one with count 0.
    EXPECT_TRUE(mergedCellsBodies(XlsMergedCellList(2)).isEmpty());
}

// Runs an export with one item of several kinds, then checks the order of the records they leave
// in the sheet and the values inside. Items that lie outside the sheet are mixed in and must leave
// no record.
TEST(XlsItems, ItemsTakeTheirPlaceAtTheSheetEnd)
{
    QTemporaryDir dir;
    XlsExporter x;
    XlsCell& flag = x.cells().emplace_back();
    flag.row = 10;
    flag.col = 1;
    // The type is set before the value here and below, the order in which the conversion test
    // checks setValue().
    flag.setCellType(XlsCellType::Boolean);
    flag.setValue(true);
    XlsCell& day = x.cells().emplace_back();
    day.row = 10;
    day.col = 2;
    day.setCellType(XlsCellType::DateTime);
    // Early 1900 and a modern date are both tested because the serial number is counted
    // differently on either side of the end of February 1900.
    day.setValue(QDate(1900, 1, 10));
    XlsCell& later = x.cells().emplace_back();
    later.row = 10;
    later.col = 3;
    later.setCellType(XlsCellType::DateTime);
    later.setValue(QDateTime(QDate(2024, 1, 31), QTime(12, 0)));
    XlsCell& amount = x.cells().emplace_back();
    amount.row = 11;
    amount.col = 1;
    amount.setCellType(XlsCellType::Numeric);
    amount.setValue(QStringLiteral("12.5"));
    // A cell with a place but no value still gets a record, a Blank one.
    XlsCell& empty = x.cells().emplace_back();
    empty.row = 11;
    empty.col = 2;
    XlsCell& unset = x.cells().emplace_back(); // row 0: skipped
    unset.col = 3;
    unset.setValue(QStringLiteral("never"));
    x.mergedCells().append({1, 12, 3, 12});
    // The link is read again after another one is added and the run is over, so addHyperlink() has
    // to return references that later additions leave valid.
    XlsHyperlink& link = x.addHyperlink();
    link.row = 1;
    link.col = 4;
    link.title = QStringLiteral("Home");
    link.target = QStringLiteral("http://example.org/x");
    link.screenTip = QStringLiteral("Go");
    XlsHyperlink& beyond = x.addHyperlink();
    beyond.row = 1;
    // BIFF8 sheets have 256 columns, so column 257 cannot be written. The single Hlink record in
    // the expected list and the used range ending at column D show that the whole link is left
    // out.
    beyond.col = 257;
    beyond.title = QStringLiteral("Far");
    beyond.target = QStringLiteral("http://example.org/far");
    exportTwoRows(x, dir.filePath("items.xls"));

    const auto recs = firstSheetRecords(dir.filePath("items.xls"));
    std::vector<quint16> tail;
    QByteArray dimensions;
    for (const BiffRecord& r : recs) {
        if (r.id == ridDimensions)
            dimensions = r.body;
        // Cell records start with row and column, both from 0. Row 9 and beyond selects the extra
        // cells, and column 3 the cell of the link in D1; the table's own cells sit in rows 0 to 2
        // and columns 0 and 1, so they stay out.
        const bool rowOf =
            (r.id == ridNumber || r.id == ridBoolErr || r.id == ridBlank || r.id == ridLabelSst) &&
            (u16At(r.body, 0) >= 9 || u16At(r.body, 2) == 3);
        if (rowOf || r.id == ridMergedCells || r.id == ridWindow2 || r.id == ridSelection ||
            r.id == ridHlink || r.id == ridHlinkTooltip || r.id == ridEof)
            tail.push_back(r.id);
    }
    // The extra cells come in the order they were added, then the merged ranges, then the link's
    // title as a text cell, although it belongs to row 1. The Hlink record and its tooltip follow
    // the window records, just before EOF.
    const std::vector<quint16> expected{ridBoolErr,   ridNumber,      ridNumber,       ridNumber,
                                        ridBlank,     ridMergedCells, ridLabelSst,     ridWindow2,
                                        ridSelection, ridHlink,       ridHlinkTooltip, ridEof};
    EXPECT_EQ(tail, expected);
    for (const BiffRecord& r : recs) {
        if (r.id == ridNumber && u16At(r.body, 0) == 9 && u16At(r.body, 2) == 1) {
            // The value follows row, column and format index, so it starts at byte 6. Excel's
            // calendar has a 29 February 1900 that did not exist: before it 1 January 1900 is day
            // 1, after it the count runs as if from 30 December 1899.
            EXPECT_EQ(f64At(r.body, 6), 10.0) << "1900-01-10 counts as day 10";
        }
        if (r.id == ridNumber && u16At(r.body, 0) == 9 && u16At(r.body, 2) == 2) {
            // 45322 days from 30 December 1899 to 31 January 2024, and one half for noon.
            EXPECT_EQ(f64At(r.body, 6), 45322.5);
        }
        if (r.id == ridNumber && u16At(r.body, 0) == 10) {
            EXPECT_EQ(f64At(r.body, 6), 12.5);
        }
        if (r.id == ridBoolErr && u16At(r.body, 0) == 9) {
            EXPECT_EQ(r.body[6], 1);
        }
        if (r.id == ridLabelSst && u16At(r.body, 2) == 3) {
            EXPECT_EQ(u16At(r.body, 0), 0);
        }
        if (r.id == ridHlink) {
            // Both sides come from hyperlinkBody(), so this checks that the right link was
            // written; the bytes themselves are pinned in UrlHyperlinkRecordBytes.
            EXPECT_EQ(hex(r.body), hex(hyperlinkBody(link)));
        }
    }
    // The hyperlink cell widens the used range (to column D), the extra cells do not.
    ASSERT_EQ(dimensions.size(), 14);
    // Dimensions holds the last row and column plus one. Three rows are the header and two data
    // rows, though extra cells reach row 11; 4 is column D.
    EXPECT_EQ(u32At(dimensions, 4), 3u);
    EXPECT_EQ(u16At(dimensions, 10), 4);
}

TEST(XlsItems, CellValuesConvertToTheCellType)
{
    struct Case
    {
        XlsCellType type;
        QVariant in;
        QVariant out;
    };
    // The Boolean rules differ from QVariant::toBool(), which turns text such as "no" and "abc"
    // into true. Numeric text that does not parse gives 0, and a date without a time becomes
    // midnight.
    const std::vector<Case> cases{
        {XlsCellType::Numeric, QStringLiteral("2.5"), 2.5},
        {XlsCellType::Numeric, QStringLiteral("abc"), 0.0},
        {XlsCellType::Boolean, true, true},
        // Text converts as "true", "false" or a number; any other text gives false.
        {XlsCellType::Boolean, QStringLiteral("no"), false},
        {XlsCellType::Boolean, QStringLiteral("abc"), false},
        {XlsCellType::Boolean, QStringLiteral("TRUE"), true},
        {XlsCellType::Boolean, QStringLiteral("false"), false},
        {XlsCellType::Boolean, QStringLiteral("1"), true},
        {XlsCellType::Boolean, QStringLiteral("0"), false},
        {XlsCellType::Boolean, 2, true},
        {XlsCellType::String, 42, QStringLiteral("42")},
        {XlsCellType::DateTime, QDate(2024, 2, 29), QDateTime(QDate(2024, 2, 29), QTime(0, 0))},
    };
    for (const Case& c : cases) {
        XlsCell cell;
        cell.setCellType(c.type);
        cell.setValue(c.in);
        EXPECT_EQ(cell.value(), c.out) << c.in.toString().toStdString();
    }
    XlsCell bad;
    bad.setCellType(XlsCellType::DateTime);
    bad.setValue(QStringLiteral("not a date"));
    // Text that is no date falls back to the current date instead of an invalid value. The time of
    // day is left out of the comparison.
    EXPECT_EQ(bad.value().toDateTime().date(), QDate::currentDate());
    // The blank at the end belongs to the expected text.
    EXPECT_EQ(XlsCell().displayName(), QStringLiteral("Col: 0 Row: 0 "));
    EXPECT_EQ((XlsMergedCells{1, 2, 3, 4}).displayName(),
              QStringLiteral("Merged Cells (1, 2, 3, 4)"));
}

TEST(XlsItems, ItemsSurviveTheirSettingsSections)
{
    QTemporaryDir dir;
    IniFile ini(dir.filePath("items.ini"));
    XlsHyperlink h;
    h.row = 2;
    h.col = 3;
    h.style = XlsHyperlinkStyle::LocalFile;
    h.title = QStringLiteral("Title");
    h.target = QStringLiteral("/srv/file.txt");
    h.screenTip = QStringLiteral("Tip");
    h.format.font.bold = true;
    h.saveToIni(ini, QStringLiteral("HYPERLINK_0"));
    XlsCell c;
    c.row = 4;
    c.col = 5;
    c.setCellType(XlsCellType::Numeric);
    c.setValue(1234.25);
    c.numericFormat = QStringLiteral("0.00");
    c.saveToIni(ini, QStringLiteral("CELL_0"));
    // The same cell is saved again under a second section, now with another type, so one load
    // after the other can show that type and value are replaced together. The 120 milliseconds
    // check that the stored text keeps fractions of a second.
    c.setCellType(XlsCellType::DateTime);
    c.setValue(QDateTime(QDate(2023, 7, 8), QTime(9, 10, 11, 120)));
    c.saveToIni(ini, QStringLiteral("CELL_1"));
    XlsMergedCells m{1, 2, 3, 4};
    m.saveToIni(ini, QStringLiteral("MERGED_0"));
    ini.save();

    // A second IniFile reads the saved file, so the values must have passed through the disk and
    // not just through memory.
    IniFile back(dir.filePath("items.ini"));
    XlsHyperlink h2;
    h2.loadFromIni(back, QStringLiteral("HYPERLINK_0"));
    EXPECT_EQ(h2.row, 2);
    EXPECT_EQ(h2.col, 3);
    EXPECT_EQ(h2.style, XlsHyperlinkStyle::LocalFile);
    EXPECT_EQ(h2.title, h.title);
    EXPECT_EQ(h2.target, h.target);
    EXPECT_EQ(h2.screenTip, h.screenTip);
    EXPECT_TRUE(h2.format.font.bold);
    XlsCell c2;
    c2.loadFromIni(back, QStringLiteral("CELL_0"));
    EXPECT_EQ(c2.cellType(), XlsCellType::Numeric);
    EXPECT_EQ(c2.value(), QVariant(1234.25));
    EXPECT_EQ(c2.numericFormat, QStringLiteral("0.00"));
    EXPECT_EQ(c2.row, 4);
    // c2 still holds the numeric cell; loading must switch its type as well, or the date would not
    // come back as a date and time.
    c2.loadFromIni(back, QStringLiteral("CELL_1"));
    EXPECT_EQ(c2.value(), QVariant(QDateTime(QDate(2023, 7, 8), QTime(9, 10, 11, 120))));
    // Missing keys keep what the item holds.
    XlsMergedCells m2{9, 9, 9, 9};
    m2.loadFromIni(back, QStringLiteral("NOTHING"));
    EXPECT_EQ(m2.firstCol, 9);
    m2.loadFromIni(back, QStringLiteral("MERGED_0"));
    EXPECT_EQ(m2.displayName(), m.displayName());
}

// The XLSX package LibreOffice makes of the workbook: one part's text.
QString xlsxPart(const QString& xlsx, const QString& part)
{
    // unzip -p writes the part to standard output without unpacking anything, and the tool has to
    // be on the search path. A part that is not in the package gives empty text, so the callers'
    // contains() checks fail.
    QProcess p;
    p.start(QStringLiteral("unzip"), {QStringLiteral("-p"), xlsx, part});
    EXPECT_TRUE(p.waitForFinished(60000));
    return QString::fromUtf8(p.readAllStandardOutput());
}

TEST(XlsItems, LibreOfficeReadsLinksMergedRangesAndExtraCells)
{
    QTemporaryDir dir;
    XlsExporter x;
    XlsHyperlink& link = x.addHyperlink();
    link.row = 1;
    link.col = 4;
    link.title = QStringLiteral("Home");
    link.target = QStringLiteral("http://example.org/home");
    XlsCell& cell = x.cells().emplace_back();
    cell.row = 5;
    cell.col = 1;
    // No type is set: a new cell takes text as it is, as the "extra" in the CSV below shows.
    cell.setValue(QStringLiteral("extra"));
    XlsCell& amount = x.cells().emplace_back();
    amount.row = 5;
    amount.col = 2;
    amount.setCellType(XlsCellType::Numeric);
    amount.setValue(7.25);
    x.mergedCells().append({1, 6, 3, 7});
    const QString xls = dir.filePath("book.xls");
    exportTwoRows(x, xls);

    const QList<QList<QStringList>> csv = libreOfficeCsv(xls, dir.path(), 1);
    ASSERT_EQ(csv.size(), 1);
    // Indexing below needs five rows. Row 4 holds no cells but must still appear in the CSV, so
    // that the cells of row 5 are found at index 4.
    ASSERT_GE(csv[0].size(), 5);
    // The link sits in column 4, one past the gap after the two table columns, and its title shows
    // as the cell's text.
    EXPECT_EQ(csv[0][0].mid(0, 4), (QStringList{"id", "name", "", "Home"}));
    EXPECT_EQ(csv[0][1].mid(0, 2), (QStringList{"1", "one"}));
    EXPECT_EQ(csv[0][2].mid(0, 2), (QStringList{"2", "two"}));
    EXPECT_EQ(csv[0][4].mid(0, 2), (QStringList{"extra", "7.25"}));

    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    ASSERT_FALSE(soffice.isEmpty());
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    // A profile inside the temporary directory keeps this run apart from a LibreOffice the user
    // has open, which would otherwise share its profile lock and settings.
    p.start(soffice, {QStringLiteral("-env:UserInstallation=file://") + dir.path() +
                          QStringLiteral("/profile"),
                      QStringLiteral("--headless"), QStringLiteral("--norestore"),
                      QStringLiteral("--convert-to"), QStringLiteral("xlsx"),
                      QStringLiteral("--outdir"), dir.filePath("xlsx"), xls});
    ASSERT_TRUE(p.waitForFinished(300000));
    const QString xlsx = dir.filePath("xlsx/book.xlsx");
    // Success is judged by the output file, not the exit code. The merged channels put
    // LibreOffice's own messages into the failure text.
    ASSERT_TRUE(QFile::exists(xlsx)) << p.readAll().toStdString();
    const QString sheet = xlsxPart(xlsx, QStringLiteral("xl/worksheets/sheet1.xml"));
    // {1, 6, 3, 7} is columns 1 to 3 and rows 6 to 7, so A6:C7.
    EXPECT_TRUE(sheet.contains(QStringLiteral("<mergeCell ref=\"A6:C7\"/>")))
        << sheet.toStdString();
    EXPECT_TRUE(sheet.contains(QStringLiteral("<hyperlink ref=\"D1\""))) << sheet.toStdString();
    // XLSX keeps a link's cell in the sheet part and its address in the relationships part, so the
    // two are looked up separately.
    const QString rels = xlsxPart(xlsx, QStringLiteral("xl/worksheets/_rels/sheet1.xml.rels"));
    EXPECT_TRUE(rels.contains(QStringLiteral("Target=\"http://example.org/home\"")))
        << rels.toStdString();
}

} // namespace

namespace {

XlsNote twoLineNote()
{
    XlsNote n;
    n.row = 4;
    n.col = 2;
    // The blanks and the carriage return are there to be removed: text() trims the lines and joins
    // them with a line feed, giving the three characters "a\nb" that the lengths below count.
    n.lines = QStringList{QStringLiteral(" a\r"), QStringLiteral("b ")};
    return n;
}

TEST(XlsNotes, NoteRecordBytes)
{
    const XlsNote n = twoLineNote();
    EXPECT_EQ(n.text(), QStringLiteral("a\nb"));
    // Common object data of 18 bytes with type 0x19 and object id 1, then the note's own block of
    // 22 zero bytes, then four zero bytes as the end mark. The id must match the one in the Note
    // record, which ties cell and box together.
    EXPECT_EQ(hex(noteObjBody(1)),
              hex(hexBytes("15 00 12 00 19 00 01 00 11 00 00 00 00 00 00 00 00 00 00 00 00 00"
                           "0D 00 16 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
                           "00 00 00 00 00 00 00 00 00 00")));
    // Byte 10 holds the text length, 3, and byte 12 the size of the formatting runs, 16 bytes for
    // two runs of 8. Both must agree with the Continue records that carry text and runs.
    EXPECT_EQ(hex(noteTxoBody(n)), hex(hexBytes("12 00 00 00 00 00 00 00 00 00 03 00 10 00"
                                                "00 00 00 00")));
    const QList<QByteArray> text = noteTextBodies(n.text());
    ASSERT_EQ(text.size(), 1);
    // The leading 01 marks 16-bit characters and is not part of the text length.
    EXPECT_EQ(hex(text[0]), hex(hexBytes("01 61 00 0A 00 62 00")));
    // Two runs: font 5 from character 0, and a closing run at character 3, the end of the text,
    // with font 0.
    EXPECT_EQ(hex(noteRunsBody(3, 5)), hex(hexBytes("00 00 05 00 00 00 00 00"
                                                    "03 00 00 00 00 00 00 00")));
    // The author: one blank (a string of 1 to 54 characters), 8-bit, a padding byte.
    EXPECT_EQ(hex(noteRecordBody(n, 1)), hex(hexBytes("03 00 01 00 00 00 01 00 01 00 00 20 00")));

    // The shape: a text box to the right of the cell, solid fill in the note's colour.
    const QByteArray shape = noteShape(n, 0, 1025);
    // The container's length of 0x78 is 120: 112 bytes of content here and 8 for the text box that
    // noteTextBox() supplies in a later record. The anchor puts the box from column index 2 to 4
    // and row index 2 to 7 for a note in row 4, column 2.
    const QByteArray expected =
        hexBytes("0F 00 04 F0 78 00 00 00"                         // SpContainer, + 8
                 "A2 0C 0A F0 08 00 00 00 01 04 00 00 00 0A 00 00" // Sp 0x00CA, 1025
                 "93 00 0B F0 36 00 00 00"                         // OPT, 9 properties
                 "80 00 01 00 00 00 7D 00 01 00 00 00 BF 00 08 00 08 00"
                 "58 01 00 00 00 00 81 01 FF FF E1 00 BF 01 10 00 11 00"
                 "01 02 00 00 00 00 3F 02 03 00 03 00 BF 03 02 00 0A 00"
                 "00 00 10 F0 12 00 00 00 03 00 02 00 00 00 02 00 00 00" // anchor
                 "04 00 00 00 07 00 00 00"
                 "00 00 11 F0 00 00 00 00"); // client data
    EXPECT_EQ(hex(shape), hex(expected));
    EXPECT_EQ(hex(noteTextBox()), hex(hexBytes("00 00 0D F0 00 00 00 00")));

    // A note on the last column, past the last row: anchored and recorded inside the sheet.
    XlsNote edge = n;
    // The box keeps its two columns and five rows and is pushed back: columns 253 to 255 and rows
    // 65530 to 65535. The Note record keeps column index 254, while row 70000 is cut to 65535.
    edge.col = 255;
    edge.row = 70000;
    const QByteArray edgeShape = noteShape(edge, 0, 1025);
    // The search is for the anchor's 8-byte header; the 18 bytes after it are flags and the two
    // corners. A missing header gives -1 and stops the test before mid() is used.
    const qsizetype anchor = edgeShape.indexOf(hexBytes("00 00 10 F0 12 00 00 00"));
    ASSERT_GT(anchor, 0);
    EXPECT_EQ(hex(edgeShape.mid(anchor + 8, 18)),
              hex(hexBytes("03 00 FD 00 00 00 FA FF 00 00 FF 00 00 00 FF FF 00 00")));
    EXPECT_EQ(hex(noteRecordBody(edge, 1)),
              hex(hexBytes("FF FF FE 00 00 00 01 00 01 00 00 20 00")));

    // A picture's object: common data, clipboard format 0xFFFF, picture flags, the end.
    EXPECT_EQ(hex(imageObjBody(2)),
              hex(hexBytes("15 00 12 00 08 00 02 00 11 00 00 00 00 00 00 00 00 00 00 00 00 00"
                           "07 00 02 00 FF FF 08 00 02 00 00 00 00 00 00 00")));
}

TEST(XlsNotes, FillPropertiesFollowTheNoteFormat)
{
    struct Case
    {
        XlsNoteFillType fill;
        XlsNoteGradient gradient;
        int transparency;
        std::vector<std::pair<quint16, quint32>> expected; // after 0x0158
    };
    const quint32 fg = 0x0000FF, bg = 0xFF0000;
    // Transparency 0 writes no 0x0182; the others fit 65537 - 656 * percent: 50 gives 32737 and 10
    // gives 58977. Angles and fractions are 16.16 fixed point: 0xFFA60000 is -90 degrees,
    // 0xFFD30000 is -45 and 0x8000 is one half, so the four values place the centre. A horizontal
    // gradient has no angle entry.
    const std::vector<Case> cases{
        {XlsNoteFillType::Solid, XlsNoteGradient::Horizontal, 0, {{0x0181, fg}}},
        {XlsNoteFillType::Solid, XlsNoteGradient::Horizontal, 50, {{0x0181, fg}, {0x0182, 32737}}},
        {XlsNoteFillType::Gradient,
         XlsNoteGradient::Horizontal,
         0,
         {{0x0180, 7}, {0x0181, fg}, {0x0183, bg}, {0x018C, 100}, {0x0196, 0x009D0000}}},
        {XlsNoteFillType::Gradient,
         XlsNoteGradient::Vertical,
         10,
         {{0x0180, 7},
          {0x0181, fg},
          {0x0182, 58977},
          {0x0183, bg},
          {0x018B, 0xFFA60000},
          {0x018C, 100},
          {0x0196, 0x009D0000}}},
        {XlsNoteFillType::Gradient,
         XlsNoteGradient::FromCorner,
         0,
         {{0x0180, 5},
          {0x0181, fg},
          {0x0183, bg},
          {0x018B, 0xFFD30000},
          {0x018C, 100},
          {0x0196, 0x009D0000}}},
        {XlsNoteFillType::Gradient,
         XlsNoteGradient::FromCenter,
         0,
         {{0x0180, 6},
          {0x0181, fg},
          {0x0183, bg},
          {0x018B, 0xFFD30000},
          {0x018C, 100},
          {0x018D, 0x8000},
          {0x018E, 0x8000},
          {0x018F, 0x8000},
          {0x0190, 0x8000},
          {0x0196, 0x009D0000}}},
    };
    for (const Case& c : cases) {
        XlsNote n = twoLineNote();
        n.format.fillType = c.fill;
        n.format.gradient = c.gradient;
        n.format.transparency = c.transparency;
        n.format.foregroundColor = fg;
        n.format.backgroundColor = bg;
        const QByteArray shape = noteShape(n, 0, 1025);
        // Byte 24 is the start of the property table, after the container header (8) and the shape
        // record (16). The upper 12 bits of its first word are the property count: 0x0093 >> 4 is
        // 9. Entries of 6 bytes, id then value, start at byte 32.
        const int count = u16At(shape, 24) >> 4;
        std::vector<std::pair<quint16, quint32>> props;
        for (int i = 0; i < count; ++i)
            props.push_back({u16At(shape, 32 + 6 * i), u32At(shape, 34 + 6 * i)});
        // Four properties before the fill and four after it are the same for these notes. The size
        // must be right before they are cut off, or the iterators below could cross.
        ASSERT_EQ(props.size(), 8 + c.expected.size());
        const std::vector<std::pair<quint16, quint32>> fill(props.begin() + 4, props.end() - 4);
        EXPECT_EQ(fill, c.expected) << int(c.gradient) << " " << c.transparency;
    }
}

TEST(XlsNotes, SheetDrawingHoldsTheValidNotes)
{
    QTemporaryDir dir;
    XlsExporter x;
    // This note has a cell but no text and is skipped. It uses up no object or shape id, so the
    // second note still gets object 1 and shape 1025.
    XlsNote& empty = x.addNote();
    empty.row = 2;
    empty.col = 1;
    XlsNote& note = x.addNote();
    note.row = 3;
    note.col = 2;
    note.lines = QStringList{QStringLiteral("a"), QStringLiteral("b")};
    EXPECT_EQ(note.format.font.name, QStringLiteral("Tahoma"));
    exportTwoRows(x, dir.filePath("notes.xls"));

    const QByteArray stream = readWorkbookStream(dir.filePath("notes.xls"));
    const auto all = parseRecords(stream);
    QByteArray group;
    std::vector<QByteArray> fonts;
    for (const BiffRecord& r : all) {
        if (r.id == ridFont)
            fonts.push_back(r.body);
        if (r.id == 0x00EB)
            group = r.body;
        // The drawing group and the fonts belong to the workbook's global records, which end at
        // the first EOF.
        if (r.id == ridEof)
            break;
    }
    // One drawing with one note: next shape id 1026, two clusters, two shapes saved.
    ASSERT_FALSE(group.isEmpty());
    EXPECT_EQ(hex(group.mid(0, 48)),
              hex(hexBytes("0F 00 00 F0 52 00 00 00 00 00 06 F0 18 00 00 00"
                           "02 04 00 00 02 00 00 00 02 00 00 00 01 00 00 00"
                           "01 00 00 00 02 00 00 00 33 00 0B F0 12 00 00 00")));
    // 90 bytes: the 0x52 (82) in the header plus the header's own 8. The last 24 are counted here
    // but not compared.
    EXPECT_EQ(group.size(), 8 + 32 + 26 + 24);

    const auto recs = firstSheetRecords(dir.filePath("notes.xls"));
    std::vector<BiffRecord> tail;
    for (const BiffRecord& r : recs)
        if (r.id == 0x00EC || r.id == 0x005D || r.id == 0x01B6 || r.id == ridContinue ||
            r.id == 0x001C)
            tail.push_back(r);
    // The sequence is drawing, object, drawing with the text box, text object, Continue with the
    // text, Continue with the runs, Note. The size is asserted because the checks below index by
    // position.
    ASSERT_EQ(tail.size(), 7u);
    EXPECT_EQ(tail[0].id, 0x00EC);
    const XlsNote& written = x.notes()[1];
    const QByteArray shape = noteShape(written, 0, 1025);
    EXPECT_EQ(hex(tail[0].body), hex(drawingHead({1, 1}, shape.size() + 8) + shape));
    // Drawing container: Dg (16) + group container (8 + 48 + shapes).
    EXPECT_EQ(u32At(tail[0].body, 4), quint32(16 + 8 + 48 + shape.size() + 8));
    // The drawing counts two shapes, the group shape and the note, and names 1025 as the last id
    // used, one less than the next id 1026 in the drawing group.
    EXPECT_EQ(hex(tail[0].body.mid(8, 16)),
              hex(hexBytes("10 00 08 F0 08 00 00 00 02 00 00 00 01 04 00 00")));
    EXPECT_EQ(hex(tail[1].body), hex(noteObjBody(1)));
    EXPECT_EQ(tail[2].id, 0x00EC);
    EXPECT_EQ(tail[2].body.size(), 8);
    EXPECT_EQ(tail[3].id, 0x01B6);
    EXPECT_EQ(u16At(tail[3].body, 10), 3);
    EXPECT_EQ(hex(tail[4].body), hex(hexBytes("01 61 00 0A 00 62 00")));
    // The runs name the note font, registered after the fonts the cells use.
    const int font = u16At(tail[5].body, 2);
    EXPECT_GE(font, 5);
    // BIFF font numbers leave out 4, so from 5 on a number is one more than the position among the
    // Font records counted from 0. Hence the font - 1.
    ASSERT_LT(size_t(font - 1), fonts.size());
    const QByteArray& f = fonts[size_t(font - 1)];
    // Height is in twentieths of a point, so 8 points are 160, and weight 700 is bold. Byte 14 is
    // the name's length in characters; its 16-bit text starts at byte 16.
    EXPECT_EQ(u16At(f, 0), 8 * 20);
    EXPECT_EQ(u16At(f, 6), 700);
    EXPECT_EQ(QString(reinterpret_cast<const QChar*>(f.constData() + 16), quint8(f[14])),
              QStringLiteral("Tahoma"));
    EXPECT_EQ(tail[6].id, 0x001C);
    EXPECT_EQ(hex(tail[6].body), hex(noteRecordBody(written, 1)));
    EXPECT_EQ(recs.back().id, ridEof);
}

TEST(XlsNotes, LongNotesAreSplitOrRefused)
{
    const QString text(9000, QLatin1Char('n'));
    const QList<QByteArray> bodies = noteTextBodies(text);
    // 9000 characters take 18000 bytes, more than two records of 8224 can hold. Each of the three
    // bodies repeats the 01 flag byte, which gives the 3 in the sum below.
    ASSERT_EQ(bodies.size(), 3);
    for (const QByteArray& b : bodies) {
        EXPECT_LE(b.size(), kMaxRecordBody);
        EXPECT_EQ(b[0], 1);
    }
    EXPECT_EQ(bodies[0].size() + bodies[1].size() + bodies[2].size(), 3 + 2 * 9000);

    QTemporaryDir dir;
    XlsExporter x;
    XlsNote& n = x.addNote();
    n.row = 1;
    n.col = 1;
    // One character above the limit is enough for a refusal, and the run must raise it before the
    // file is created.
    n.lines = QStringList{QString(kMaxNoteText + 1, QLatin1Char('x'))};
    EXPECT_THROW(exportTwoRows(x, dir.filePath("note.xls")), Error);
    EXPECT_FALSE(QFile::exists(dir.filePath("note.xls")));
}

TEST(XlsNotes, NotesSurviveTheirSettingsSections)
{
    QTemporaryDir dir;
    IniFile ini(dir.filePath("notes.ini"));
    XlsNote n = twoLineNote();
    // With 14 lines the numbering passes one digit, so lines read back in text order, with 10
    // before 2, would show up as a mismatch.
    for (int i = 0; i < 12; ++i)
        n.lines.append(QStringLiteral("line %1").arg(i));
    // Lines with a line feed inside are stored as two.
    XlsNote split;
    split.lines = QStringList{QStringLiteral("x\ny")};
    split.saveToIni(ini, QStringLiteral("NOTE_1"));
    n.format.fillType = XlsNoteFillType::Gradient;
    n.format.gradient = XlsNoteGradient::FromCenter;
    n.format.transparency = 30;
    n.format.backgroundColor = 0x123456;
    n.format.font.name = QStringLiteral("Verdana");
    n.saveToIni(ini, QStringLiteral("NOTE_0"));
    ini.save();
    IniFile back(dir.filePath("notes.ini"));
    XlsNote m;
    m.loadFromIni(back, QStringLiteral("NOTE_0"));
    // Settings values keep no carriage return and no surrounding blanks.
    n.lines[0] = QStringLiteral("a");
    n.lines[1] = QStringLiteral("b");
    EXPECT_EQ(m.lines, n.lines);
    EXPECT_EQ(m.text(), n.text());
    EXPECT_EQ(m.row, 4);
    EXPECT_EQ(m.col, 2);
    EXPECT_EQ(m.format.fillType, XlsNoteFillType::Gradient);
    EXPECT_EQ(m.format.gradient, XlsNoteGradient::FromCenter);
    EXPECT_EQ(m.format.transparency, 30);
    EXPECT_EQ(m.format.backgroundColor, 0x123456u);
    EXPECT_EQ(m.format.font.name, QStringLiteral("Verdana"));
    // Bold was not set in this test; it is the note font's default, the same 700 that the drawing
    // test finds in the Font record.
    EXPECT_TRUE(m.format.font.bold);
    // m still holds 14 lines. Loading must replace the list, not append to it or leave old lines
    // behind.
    m.loadFromIni(back, QStringLiteral("NOTE_1"));
    EXPECT_EQ(m.lines, (QStringList{QStringLiteral("x"), QStringLiteral("y")}));
}

TEST(XlsNotes, LibreOfficeReadsTheNotes)
{
    QTemporaryDir dir;
    XlsExporter x;
    XlsNote& first = x.addNote();
    first.row = 2;
    first.col = 2;
    first.lines = QStringList{QStringLiteral("First note"), QStringLiteral("second line")};
    XlsNote& second = x.addNote();
    second.row = 3;
    second.col = 1;
    second.lines = QStringList{QStringLiteral("Zweite Notiz äö")};
    const QString xls = dir.filePath("notes.xls");
    exportTwoRows(x, xls);
    const QList<QList<QStringList>> csv = libreOfficeCsv(xls, dir.path(), 1);
    ASSERT_EQ(csv.size(), 1);
    // value(2) gives an empty list if the row is missing, so a short CSV fails the comparison
    // instead of crashing. The notes must leave the table's cells as they were.
    EXPECT_EQ(csv[0].value(2).mid(0, 2), (QStringList{"2", "two"}));

    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(
        QStandardPaths::findExecutable(QStringLiteral("soffice")),
        {QStringLiteral("-env:UserInstallation=file://") + dir.path() + QStringLiteral("/profile"),
         QStringLiteral("--headless"), QStringLiteral("--norestore"),
         QStringLiteral("--convert-to"), QStringLiteral("xlsx"), QStringLiteral("--outdir"),
         dir.filePath("xlsx"), xls});
    ASSERT_TRUE(p.waitForFinished(300000));
    const QString xlsx = dir.filePath("xlsx/notes.xlsx");
    ASSERT_TRUE(QFile::exists(xlsx)) << p.readAll().toStdString();
    const QString comments = xlsxPart(xlsx, QStringLiteral("xl/comments1.xml"));
    // Row 2, column 2 is B2, and row 3, column 1 is A3. The German text further down checks that
    // characters outside ASCII survive the 16-bit note text.
    EXPECT_TRUE(comments.contains(QStringLiteral("ref=\"B2\""))) << comments.toStdString();
    EXPECT_TRUE(comments.contains(QStringLiteral("ref=\"A3\""))) << comments.toStdString();
    EXPECT_TRUE(comments.contains(QStringLiteral("First note"))) << comments.toStdString();
    EXPECT_TRUE(comments.contains(QStringLiteral("second line"))) << comments.toStdString();
    EXPECT_TRUE(comments.contains(QStringLiteral("Zweite Notiz äö"))) << comments.toStdString();
}

} // namespace

namespace {

TEST(XlsBackground, BitmapRecordBytes)
{
    QImage img(2, 2, QImage::Format_RGB32);
    img.setPixel(0, 0, qRgb(255, 0, 0));
    img.setPixel(1, 0, qRgb(0, 255, 0));
    img.setPixel(0, 1, qRgb(0, 0, 255));
    img.setPixel(1, 1, qRgb(1, 2, 3));
    const QList<QByteArray> bodies = backgroundBodies(img);
    ASSERT_EQ(bodies.size(), 1);
    // Rows of 6 bytes padded to 8, the bottom row first, pixels as blue, green, red.
    EXPECT_EQ(hex(bodies[0]), hex(hexBytes("09 00 01 00 1C 00 00 00 0C 00 00 00 02 00 02 00"
                                           "01 00 18 00"
                                           "FF 00 00 03 02 01 00 00"
                                           "00 00 FF 00 FF 00 00 00")));
}

TEST(XlsBackground, LargePicturesGoOnInContinueRecords)
{
    QImage img(100, 100, QImage::Format_RGB32);
    img.fill(qRgb(10, 20, 30));
    const QList<QByteArray> bodies = backgroundBodies(img);
    // A row of 100 pixels takes 300 bytes, a multiple of 4, so there is no padding and the pixels
    // take 30000 bytes. After 8200, 8212 and 8212 bytes, 5376 remain for the last record.
    ASSERT_EQ(bodies.size(), 4);
    EXPECT_EQ(bodies[0].size(), 20 + 8200);
    EXPECT_EQ(bodies[1].size(), 8212);
    EXPECT_EQ(bodies[2].size(), 8212);
    EXPECT_EQ(bodies[3].size(), 30000 - 8200 - 2 * 8212);
    // The length in the first record covers the picture across the Continue records too: 30000
    // bytes of pixels and the 12-byte header.
    EXPECT_EQ(u32At(bodies[0], 4), 30000u + 12);
}

TEST(XlsBackground, TheSheetBeginsWithItsPicture)
{
    QTemporaryDir dir;
    QImage img(3, 2, QImage::Format_RGB32);
    img.fill(qRgb(200, 100, 50));
    // PNG keeps the pixels exactly, so the records made from the loaded file can be compared with
    // those made from img.
    ASSERT_TRUE(img.save(dir.filePath("back.png")));
    XlsExporter x;
    x.background().fileName = dir.filePath("back.png");
    exportTwoRows(x, dir.filePath("back.xls"));
    const auto recs = firstSheetRecords(dir.filePath("back.xls"));
    // Index 0 is the sheet's BOF, so 0 can stand for "not found". Of the ColInfo records the first
    // one counts, since the picture must come right before it.
    size_t bitmap = 0, vcenter = 0, colInfo = 0;
    for (size_t i = 0; i < recs.size(); ++i) {
        if (recs[i].id == ridBitmap)
            bitmap = i;
        if (recs[i].id == ridVCenter)
            vcenter = i;
        if (recs[i].id == ridColInfo && !colInfo)
            colInfo = i;
    }
    EXPECT_EQ(bitmap, vcenter + 1);
    EXPECT_EQ(colInfo, bitmap + 1);
    EXPECT_EQ(hex(recs[bitmap].body), hex(backgroundBodies(img)[0]));
    // The pixels start at byte 20 in the order blue, green, red, so the fill colour (200, 100, 50)
    // shows 50 there and 200 two bytes later.
    EXPECT_EQ(quint8(recs[bitmap].body[20]), 50);
    EXPECT_EQ(quint8(recs[bitmap].body[22]), 200);
}

TEST(XlsBackground, AnUnreadablePictureStopsTheRunBeforeWriting)
{
    QTemporaryDir dir;
    QFile bad(dir.filePath("bad.jpg"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a picture");
    bad.close();
    // Two ways to fail: a file that exists but cannot be decoded, and one that does not exist.
    // Both must raise an Error that names the file, so the user can tell which picture is meant.
    for (const QString& name : {dir.filePath("bad.jpg"), dir.filePath("missing.bmp")}) {
        XlsExporter x;
        x.background().fileName = name;
        try {
            exportTwoRows(x, dir.filePath("out.xls"));
            // Reached when the run does not throw; without it a run that wrongly succeeds would
            // skip the check in the handler.
            ADD_FAILURE() << "no error for " << name.toStdString();
        } catch (const Error& e) {
            EXPECT_TRUE(e.message().contains(name)) << e.message().toStdString();
        }
        EXPECT_FALSE(QFile::exists(dir.filePath("out.xls")));
    }
    XlsGraphic g;
    // The kind comes from the file name's suffix, whatever its case, and needs no file on disk. An
    // unlisted suffix such as tif, or none, gives 0.
    const std::vector<std::pair<const char*, int>> kinds{
        {"a.WMF", 1}, {"b.emf", 2},  {"c.jpg", 3}, {"d.Jpeg", 3}, {"e.png", 4}, {"f.gif", 5},
        {"g.bmp", 6}, {"h.qbmp", 6}, {"i.ico", 7}, {"j.tif", 0},  {"k", 0}};
    for (const auto& [file, kind] : kinds) {
        // One object is reused, so kind() has to follow the current file name and not an earlier
        // answer.
        g.fileName = QString::fromLatin1(file);
        EXPECT_EQ(g.kind(), kind) << file;
    }
}

} // namespace
