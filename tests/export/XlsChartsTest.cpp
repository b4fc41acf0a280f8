// Placed pictures with the picture store, and charts over a sheet's cells: their record bytes,
// their anchors, their settings, and the workbook as LibreOffice reads it.
#include "ExportTestSupport.h"
#include "XlsLibreOffice.h"
#include "XlsTestSupport.h"

#include "export/XlsExtensionTree.h"
#include "export/xls/XlsChart.h"
#include "export/xls/XlsDrawing.h"
#include "export/xls/XlsExporter.h"
#include "export/xls/XlsPictures.h"
#include "export/xls/XlsRecords.h"
#include "platform/Error.h"
#include "platform/IniFile.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace calvenor;
using namespace calvenor::exporter;
using namespace calvenor::exporter::xls;
using namespace calvenor::exporter::test;
using namespace calvenor::exporter::test::coltype;

namespace {

// Turns bytes into upper-case pairs with spaces between them, so a failed comparison prints two
// rows that can be read byte by byte. Expected literals go through hexBytes() and then through
// this function, so their own spacing and line breaks play no part in the result.
QString hex(const QByteArray& b)
{
    return QString::fromLatin1(b.toHex(' ')).toUpper();
}

// Gives the records of the whole workbook stream, the globals first and the sheets after them.
// Tests that want only the globals must stop at the first EOF themselves. The check is an EXPECT
// because a fatal gtest assertion cannot stand in a function that returns a value, so parsing goes
// on even after an empty stream is reported.
std::vector<BiffRecord> streamRecords(const QString& path)
{
    const QByteArray stream = readWorkbookStream(path);
    EXPECT_FALSE(stream.isEmpty());
    return parseRecords(stream);
}

// The records of the first sheet, BOF to its EOF, with the substreams of its charts.
std::vector<BiffRecord> firstSheet(const QString& path)
{
    const QByteArray stream = readWorkbookStream(path);
    // The first four bytes of a BOUNDSHEET body are the offset of the sheet's BOF from the start
    // of the stream. Parsing therefore starts again at that offset, and the first such record
    // belongs to the first sheet written.
    for (const BiffRecord& r : parseRecords(stream))
        if (r.id == ridBoundSheet) {
            std::vector<BiffRecord> out;
            // Counts open substreams. The sheet's BOF makes it 1, a chart's BOF 2, the chart's EOF
            // 1 again, and the sheet's own EOF 0. Stopping at the first EOF would cut the sheet
            // off after its first chart.
            int depth = 0;
            for (const BiffRecord& c : parseRecords(stream.mid(u32At(r.body, 0)))) {
                out.push_back(c);
                if (c.id == ridBof)
                    ++depth;
                // The decrement runs only for an EOF record, because && does not evaluate its
                // right side otherwise.
                if (c.id == ridEof && --depth == 0)
                    break;
            }
            return out;
        }
    // Without a BOUNDSHEET record the result is empty, and the size checks of the callers then
    // fail.
    return {};
}

// Ten rows of id, name and price with a caption row.
Rows priceRows()
{
    // The caption PRICE is in upper case on purpose of the lookups below: priceChart() asks for
    // "price", so a chart finds its values only if column names are matched without regard to
    // case. Row 1 is 1, "item 1", 10.5 and row 10 is 10, "item 10", 100.5; under the caption row
    // they fill rows 2-11 of the sheet.
    Rows rows{{{"id", I}, {"name", S}, {"PRICE", F}}, {}};
    for (int i = 1; i <= 10; ++i)
        rows.rows.append({i, QStringLiteral("item %1").arg(i), QStringLiteral("%1.5").arg(i * 10)});
    return rows;
}

void exportRows(XlsExporter& x, const Rows& rows, const QString& path)
{
    // The exporter is handed a raw pointer, so the source has to outlive this function. The static
    // keeps it until the next call replaces it; an exporter from an earlier call must not be run
    // again after that.
    static std::unique_ptr<CallbackSource> source;
    source = makeSource(rows);
    // A fixed locale keeps the run independent of the machine's own settings, as the tests compare
    // numbers with a decimal point.
    x.setLocale(QLocale::c());
    x.setExportSource(SourceKind::Custom);
    x.setCustomSource(source.get());
    x.setFileName(path);
    x.runExport();
}

// A picture file of `size` pixels in `format`, with a few colours in it.
QString writePicture(const QString& path, QSize size, const char* format)
{
    // The encoding comes from `format` and not from the ending of the path, which lets a test
    // write PNG data under the name of a GIF or JPEG file.
    QImage img(size, QImage::Format_RGB32);
    img.fill(QColor(0x20, 0x80, 0xC0));
    QPainter p(&img);
    // Only the upper left quarter is red. In a picture of 48 × 32 it covers 24 × 16 pixels, so the
    // pixel at 40, 28 keeps the blue of the fill; the LibreOffice test checks just that pixel.
    p.fillRect(0, 0, size.width() / 2, size.height() / 2, QColor(0xE0, 0x30, 0x30));
    // The painter has to let go of the image before it is saved.
    p.end();
    EXPECT_TRUE(img.save(path, format));
    return path;
}

// Appends a chart with one series, its categories from "name" and its values from "price", and
// leaves everything else at the defaults, position and legend included. Callers finish with the
// returned reference before they append another chart, so it does not matter whether the container
// moves its elements when it grows.
XlsChart& priceChart(XlsCharts& charts, XlsChartStyle style, const QString& title)
{
    XlsChart& c = charts.emplace_back();
    c.style = style;
    c.title = title;
    c.categoryLabelsColumn = QStringLiteral("name");
    XlsChartSeries& s = c.addSeries();
    s.title = QStringLiteral("Price");
    s.dataColumn = QStringLiteral("price");
    return c;
}

// One part of a zip package, read with unzip.
QByteArray readZipPart(const QString& zip, const QString& part)
{
    QProcess p;
    // With -p unzip writes only the content of the part to standard output, byte for byte, so this
    // works for pictures as well as for XML. A part that is not in the package gives an empty
    // result, which the callers' own checks catch.
    p.start(QStringLiteral("unzip"), {QStringLiteral("-p"), zip, part});
    EXPECT_TRUE(p.waitForFinished(60000));
    return p.readAllStandardOutput();
}

// --- golden bytes -----------------------------------------------------------------------

struct Rec
{
    // The record identifier. The length has no field of its own, since a record with a wrong
    // length also differs in its body.
    quint16 id;
    const char* hex;
};

// Shared body of the 0x1025 records: the two default texts, the legend's text and the title all
// start from the same settings and differ only in the records that follow.
const char* const kText = "02 02 01 00 00 00 00 00 6B 06 00 00 52 00 00 00 CA 02 00 00 "
                          "8D 01 00 00 81 00 4D 00 20 3D 00 00";
const char* const kTick = "02 00 03 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
                          "00 00 00 00 23 00 4D 00 00 00";
// A 0x1051 record ties a part of the chart to its data. The first byte says which part, 0 being
// the title or text, and the last two bytes are the length of the formula, here 0, so nothing is
// linked to a cell.
const char* const kNoTitle = "00 01 00 00 00 00 00 00";
const char* const kZeroPos = "02 00 02 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00";

struct GoldenCase
{
    // Also becomes the last part of the gtest name, so it must be unique and consist of letters
    // and digits.
    const char* name;
    XlsChartStyle style;
    bool legend;
    bool autoColor;
    // Must be "T1" or empty. expectedChart() only asks whether there is a title and then expects
    // the fixed characters of "T1".
    QString title;
};

// gtest finds this function through the namespace of GoldenCase and prints the name for a failing
// case; otherwise it would dump the bytes of the struct.
void PrintTo(const GoldenCase& c, std::ostream* os)
{
    *os << c.name;
}

// The chart substream of one series over rows 2-11 (1-10 from 0) of column C, with the
// categories in column A, as the record layout of the chart substream gives it.
std::vector<Rec> expectedChart(const GoldenCase& c)
{
    // The records nest: 0x1033 opens a block and 0x1034 closes it, so an optional part must be
    // inserted at the right depth. A linked range in a 0x1051 body reads, after the length 0B 00,
    // as 3B for an area on a sheet, 01 00 for the sheet reference, 01 00 0A 00 for rows 1 to 10
    // and 02 00 02 00 for column 2, all counted from 0.
    std::vector<Rec> r{
        {0x0809, "00 06 20 00 BB 0D CC 07 00 00 00 00 06 02 00 00"},
        {0x0014, ""},
        {0x0015, ""},
        {0x0083, "00 00"},
        {0x0084, "00 00"},
        {0x00A1, "00 00 12 00 01 00 01 00 01 00 3B 00 00 00 A0 08 00 00 00 00 00 00 00 00 "
                 "00 00 00 00 00 00 00 00 01 00"},
        {0x0033, "03 00"},
        {0x1060, "35 16 1C 11 F0 00 00 00 00 00"},
        {0x1060, "35 16 1C 11 C8 00 01 00 00 00"},
        {0x1060, "35 16 1C 11 C8 00 00 00 00 00"},
        {0x0012, "00 00"},
        {0x1001, "00 00"},
        {0x1002, "00 F0 00 00 00 00 00 00 E8 FF EF 00 D0 80 B2 00"},
        {0x1033, ""},
        {0x00A0, "01 00 01 00"},
        {0x1064, "00 00 01 00 00 00 01 00"},
        {0x1032, "00 00 02 00"},
        {0x1033, ""},
        {0x1007, "00 00 00 00 00 00 FF FF 09 00 4D 00"},
        {0x100A, "FF FF FF 00 00 00 00 00 01 00 01 00 4E 00 4D 00"},
        {0x1034, ""},
        // the series: ten categories, ten values
        {0x1003, "01 00 01 00 0A 00 0A 00 01 00 00 00"},
        {0x1033, ""},
        {0x1051, kNoTitle},
        {0x100D, "00 00 05 01 50 00 72 00 69 00 63 00 65 00"},
        {0x1051, "01 02 00 00 00 00 0B 00 3B 01 00 01 00 0A 00 02 00 02 00"},
        {0x1051, "02 02 00 00 00 00 0B 00 3B 01 00 01 00 0A 00 01 00 01 00"},
        {0x1051, "03 01 00 00 00 00 00 00"},
        {0x1006, "FF FF 00 00 00 00 00 00"},
        {0x1033, ""},
        {0x105F, "00 00"},
    };
    // Automatic colours are expressed by leaving both records out, so such a chart is two records
    // shorter here. They belong inside the block opened before 0x105F, which the first record of
    // `middle` closes.
    if (!c.autoColor) {
        r.push_back({0x1007, "00 00 00 00 00 00 00 00 00 00 08 00"});
        // foreground: the series colour, red (palette index 10)
        r.push_back({0x100A, "A0 A0 A0 00 90 90 90 00 01 00 00 00 0A 00 08 00"});
    }
    const std::vector<Rec> middle{
        {0x1034, ""},
        {0x1045, "00 00"},
        {0x1034, ""},
        {0x1044, "0A 00 00 00"},
        {0x1024, "02 00"},
        {0x1025, kText},
        {0x1033, ""},
        {0x104F, kZeroPos},
        {0x1026, "00 00"},
        {0x1051, kNoTitle},
        {0x1034, ""},
        {0x1024, "03 00"},
        {0x1025, kText},
        {0x1033, ""},
        {0x104F, kZeroPos},
        {0x1026, "00 00"},
        {0x1051, kNoTitle},
        {0x1034, ""},
        {0x1046, "01 00"},
        {0x1041, "00 00 EA 01 00 00 7F 03 00 00 2E 0A 00 00 98 09 00 00"},
        {0x1033, ""},
        {0x104F, "02 00 02 00 81 00 00 00 CF 02 00 00 98 0B 00 00 21 0C 00 00"},
        {0x101D, "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
        {0x1033, ""},
        {0x1020, "01 00 01 00 01 00 01 00"},
        {0x1062, "00 00 00 00 01 00 00 00 01 00 00 00 00 00 00 00 EF 00"},
        {0x101E, kTick},
        {0x1034, ""},
        {0x101D, "01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
        {0x1033, ""},
        {0x101F, "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
                 "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 1F 00"},
        {0x101E, kTick},
        {0x1021, "01 00"},
        {0x1007, "00 00 00 00 00 00 FF FF 09 00 4D 00"},
        {0x1034, ""},
        {0x1035, ""},
        {0x1032, "00 00 03 00"},
        {0x1033, ""},
        {0x1007, "80 80 80 00 00 00 00 00 00 00 17 00"},
        {0x100A, "C0 C0 C0 00 00 00 00 00 01 00 00 00 16 00 4F 00"},
        {0x1034, ""},
    };
    r.insert(r.end(), middle.begin(), middle.end());
    // Only Pie3d has a branch of its own. Any other style is expected to look like a plain column
    // chart, so a golden case in a further style needs its records added here first.
    const bool pie = c.style == XlsChartStyle::Pie3d;
    // The flag at byte 16 lets the colour vary from point to point. A pie needs it, because its
    // slices are the points of one series and would otherwise share one colour.
    r.push_back({0x1014, pie ? "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01 00 00 00"
                             : "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"});
    r.push_back({0x1033, ""});
    if (pie) {
        r.push_back({0x1019, "00 00 00 00 01 00"});
        // The 3-D view, as 16-bit numbers: rotation 0x14 = 20 degrees, elevation 0x0F = 15,
        // distance 0x1E = 30, height and depth 0x64 = 100 percent, gap 0x96 = 150 percent, then
        // the flags. It has to follow the type record directly.
        r.push_back({0x103A, "14 00 0F 00 1E 00 64 00 64 00 96 00 15 00"});
    } else {
        // Overlap 0, a gap of 0x96 = 150 percent between the categories, and no flags, which means
        // upright columns.
        r.push_back({0x1017, "00 00 96 00 00 00"});
    }
    if (c.legend) {
        // The legend sits inside the block of the chart group, after the type record. Its position
        // is given twice: the first eight bytes of the 0x1015 body, x and y, come again at bytes
        // 4-11 of the 0x104F body, so a change to one has to be made to both.
        const std::vector<Rec> legend{
            {0x1015, "A7 0C 00 00 9B 07 00 00 C6 02 00 00 4D 01 00 00 03 01 1F 00"},
            {0x1033, ""},
            {0x104F, "05 00 02 00 A7 0C 00 00 9B 07 00 00 00 00 00 00 00 00 00 00"},
            {0x1025, kText},
            {0x1033, ""},
            {0x104F, kZeroPos},
            {0x1051, kNoTitle},
            {0x1034, ""},
            {0x1034, ""},
        };
        r.insert(r.end(), legend.begin(), legend.end());
    }
    // The first of these closes the chart group opened after 0x1014, the second the axes opened
    // after 0x1041. What follows, the title included, is again directly in the block of the whole
    // chart.
    r.push_back({0x1034, ""});
    r.push_back({0x1034, ""});
    if (!c.title.isEmpty()) {
        // In the 0x100D body 02 is the number of characters and 01 says they take 16 bits, so 54
        // 00 31 00 is "T1". The 0x1027 record with its first number 1 attaches this text to the
        // chart as its title; without it the text would belong to nothing.
        const std::vector<Rec> title{
            {0x1025, kText},
            {0x1033, ""},
            {0x104F, "02 00 02 00 00 00 00 00 00 00 00 00 34 00 00 00 16 00 00 00"},
            {0x1026, "00 00"},
            {0x1051, kNoTitle},
            {0x100D, "00 00 02 01 54 00 31 00"},
            {0x1027, "01 00 00 00 00 00"},
            {0x1034, ""},
        };
        r.insert(r.end(), title.begin(), title.end());
    }
    // The limits in 0x0200 are one past the end: 0A for rows 0 to 9 and 02 for columns 0 and 1.
    // The three 0x1065 records follow one another with no cell records between them, so the
    // substream carries no copy of the values and a reader takes them from the sheet.
    const std::vector<Rec> tail{
        {0x1034, ""},
        // cached values: ten rows, the categories' column and one series
        {0x0200, "00 00 00 00 0A 00 00 00 00 00 02 00 00 00"},
        {0x1065, "01 00"},
        {0x1065, "02 00"},
        {0x1065, "03 00"},
        {0x000A, ""},
    };
    r.insert(r.end(), tail.begin(), tail.end());
    return r;
}

class XlsChartGolden : public ::testing::TestWithParam<GoldenCase>
{
};

TEST_P(XlsChartGolden, ChartSubstreamBytes)
{
    // Calls writeChart() directly, with no exporter and no sheet, so the ranges that an export
    // would look up by column name are filled in by hand.
    const GoldenCase& g = GetParam();
    XlsChart chart;
    chart.style = g.style;
    chart.showLegend = g.legend;
    chart.autoColor = g.autoColor;
    chart.title = g.title;
    XlsChartSeries& s = chart.addSeries();
    s.title = QStringLiteral("Price");
    // Set in both cases, but it may show up only where autoColor is off. The column case thus also
    // checks that automatic colours ignore the colour of the series.
    s.color = clrRed;
    ChartReferences refs;
    // Not 0, so that a reference index that is fixed in the writer instead of taken from here
    // would show up in the 01 00 after 3B.
    refs.externSheet = 1;
    // The order is first row, last row, first column, last column, counted from 0: rows 1 to 10 of
    // column 1. The values below take column 2.
    refs.categories = CellRange{1, 10, 1, 1};
    refs.values.append(CellRange{1, 10, 2, 2});
    RecordStream out;
    writeChart(out, chart, refs);
    const auto got = parseRecords(out.bytes());
    const auto want = expectedChart(g);
    // Fatal, because the loop indexes both lists by the same number and would run past the end of
    // a shorter one.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].id, want[i].id) << "record " << i;
        EXPECT_EQ(hex(got[i].body), hex(hexBytes(want[i].hex)))
            << "record " << i << " id " << std::hex << want[i].id;
    }
}

// The two cases are opposites in each setting, so the colour records, the legend and the title are
// each checked once present and once absent.
INSTANTIATE_TEST_SUITE_P(
    Styles, XlsChartGolden,
    ::testing::Values(GoldenCase{"ColumnWithLegendAndTitle", XlsChartStyle::Column, true, true,
                                 QStringLiteral("T1")},
                      GoldenCase{"Pie3dOwnColourNoLegendNoTitle", XlsChartStyle::Pie3d, false,
                                 false, QString()}),
    [](const auto& info) { return std::string(info.param.name); });

// The type record and the 3-D record of every style.
TEST(XlsCharts, EveryStyleHasItsTypeRecord)
{
    struct Case
    {
        XlsChartStyle style;
        quint16 type;
        const char* body;
        // Whether a 0x103A record has to follow the type record.
        bool threeD;
    };
    // The flat and the 3-D form of a style share their type record and differ only in the 0x103A
    // after it. Bars are columns with the flag 01 in the last field, which lays them on their
    // side. Line and LineMark have equal rows, so this test does not tell them apart.
    const Case cases[] = {
        {XlsChartStyle::Column, 0x1017, "00 00 96 00 00 00", false},
        {XlsChartStyle::Column3d, 0x1017, "00 00 96 00 00 00", true},
        {XlsChartStyle::Bar, 0x1017, "00 00 96 00 01 00", false},
        {XlsChartStyle::Bar3d, 0x1017, "00 00 96 00 01 00", true},
        {XlsChartStyle::Line, 0x1018, "00 00", false},
        {XlsChartStyle::LineMark, 0x1018, "00 00", false},
        {XlsChartStyle::Line3d, 0x1018, "00 00", true},
        {XlsChartStyle::Pie, 0x1019, "00 00 00 00 01 00", false},
        {XlsChartStyle::Pie3d, 0x1019, "00 00 00 00 01 00", true},
        {XlsChartStyle::Area, 0x101A, "00 00", false},
        {XlsChartStyle::Area3d, 0x101A, "00 00", true},
        {XlsChartStyle::Surface, 0x103F, "00 00", false},
        {XlsChartStyle::Surface3d, 0x103F, "00 00", true},
        {XlsChartStyle::Radar, 0x103E, "00 00", false},
        {XlsChartStyle::RadarArea, 0x1040, "00 00", false},
    };
    // A style added to the enumeration without a row in this table fails here.
    ASSERT_EQ(std::size(cases), size_t(kXlsChartStyleCount));
    for (const Case& c : cases) {
        XlsChart chart;
        chart.style = c.style;
        RecordStream out;
        // Without series there are no ranges to pass, so the references stay empty.
        writeChart(out, chart, {});
        const auto recs = parseRecords(out.bytes());
        // Index of the 0x1014 record that starts the chart group. 0 can stand for "not found",
        // because the first record of the substream is its BOF. From there the positions are
        // fixed: +1 opens the block, +2 is the type record and +3 is the 3-D record or, in a flat
        // chart, already the legend.
        size_t format = 0;
        for (size_t i = 0; i < recs.size(); ++i)
            if (recs[i].id == 0x1014)
                format = i;
        ASSERT_GT(format, 0u);
        const bool pie = c.style == XlsChartStyle::Pie || c.style == XlsChartStyle::Pie3d;
        EXPECT_EQ(u16At(recs[format].body, 16), pie ? 1 : 0) << int(c.style);
        EXPECT_EQ(recs[format + 2].id, c.type) << int(c.style);
        EXPECT_EQ(hex(recs[format + 2].body), hex(hexBytes(c.body))) << int(c.style);
        EXPECT_EQ(recs[format + 3].id == 0x103A, c.threeD) << int(c.style);
        // a chart without series still has its legend group
        EXPECT_EQ(recs[format + (c.threeD ? 4 : 3)].id, 0x1015) << int(c.style);
    }
}

TEST(XlsCharts, AnchorsFollowThePosition)
{
    XlsChart chart;
    // below data that ends in row 20 (from 0) and starts in column 0
    const CellRange used{0, 20, 0, 3};
    // The anchor is first column, first row, last column, last row. The data ends in row 20, so
    // the chart starts in row 21, and the default size of 5 columns and 10 rows takes it to column
    // 5 and row 31.
    EXPECT_EQ(chartAnchor(chart, used), (ChartAnchor{0, 21, 5, 31}));
    chart.position.autoPosition.placement = XlsChartPlacement::Right;
    chart.position.autoPosition.top = 2;
    chart.position.autoPosition.left = 1;
    // To the right, the left margin counts from the column after the data: 3 + 1 + 1 = 5. The top
    // margin gives row 2, and the default size leads to column 10 and row 12.
    EXPECT_EQ(chartAnchor(chart, used), (ChartAnchor{5, 2, 10, 12}));
    chart.position.positionType = XlsChartPositionType::Custom;
    chart.position.customPosition = {2, 6, 3, 15};
    // A custom position lists x1, x2, y1, y2 counted from 1, while the anchor counts from 0 and
    // has another order: columns 2-6 become 1 and 5, rows 3-15 become 2 and 14. The automatic
    // position set before is ignored.
    EXPECT_EQ(chartAnchor(chart, used), (ChartAnchor{1, 2, 5, 14}));
}

TEST(XlsCharts, ChartsSurviveTheirSettingsSections)
{
    QTemporaryDir dir;
    XlsChart c;
    c.autoColor = false;
    c.legendPlacement = XlsChartLegendPlacement::Top;
    c.showLegend = false;
    c.style = XlsChartStyle::RadarArea;
    c.title = QStringLiteral("Sales");
    c.categoryLabelsType = XlsRangeType::Custom;
    c.categoryLabelsColumn = QStringLiteral("name");
    c.categoryLabels = {1, 1, 2, 11};
    c.position.positionType = XlsChartPositionType::Custom;
    c.position.autoPosition = {XlsChartPlacement::Right, 12, 1, 2, 7};
    c.position.customPosition = {2, 6, 3, 15};
    // Twelve series take the section numbers into two digits, up to _SERIES_11, and the range
    // types alternate so that neighbouring sections cannot be mixed up unnoticed.
    for (int i = 0; i < 12; ++i) {
        XlsChartSeries& s = c.addSeries();
        s.title = QStringLiteral("S%1").arg(i);
        s.color = XlsColor(i);
        s.dataColumn = QStringLiteral("c%1").arg(i);
        s.dataRangeType = i % 2 ? XlsRangeType::Custom : XlsRangeType::Column;
        s.dataRange = {i + 1, i + 1, 2, 9};
    }
    const QString path = dir.filePath("charts.xst");
    {
        IniFile ini(path);
        // a longer list saved before leaves no series behind
        XlsChart longer = c;
        // The thirteenth series gets a section of its own in the first save. The second save under
        // the same name has to remove it, or the chart read back could end up with 13 series.
        longer.addSeries();
        longer.saveToIni(ini, QStringLiteral("CHART_0"));
        c.saveToIni(ini, QStringLiteral("CHART_0"));
        // The file has to be written before `back` opens the same path below.
        ini.save();
    }
    const IniFile back(path);
    // The placement is saved as the number of its enumerator, Top being 2. Reordering that
    // enumeration would change the meaning of settings files already saved.
    EXPECT_EQ(back.readString(QStringLiteral("CHART_0"), QStringLiteral("LegendPlacement")), "2");
    EXPECT_EQ(back.readString(QStringLiteral("CHART_0_SERIES_11"), QStringLiteral("Column")),
              "c11");
    // Starts from a fresh chart, so a setting that is not read back shows its default and not the
    // saved value.
    XlsChart r;
    r.loadFromIni(back, QStringLiteral("CHART_0"));
    EXPECT_FALSE(r.autoColor);
    EXPECT_EQ(r.legendPlacement, XlsChartLegendPlacement::Top);
    EXPECT_FALSE(r.showLegend);
    EXPECT_EQ(r.style, XlsChartStyle::RadarArea);
    EXPECT_EQ(r.title, c.title);
    EXPECT_EQ(r.categoryLabelsType, XlsRangeType::Custom);
    EXPECT_EQ(r.categoryLabelsColumn, QStringLiteral("name"));
    EXPECT_EQ(r.categoryLabels.row2, 11);
    EXPECT_EQ(r.position.positionType, XlsChartPositionType::Custom);
    EXPECT_EQ(r.position.autoPosition.placement, XlsChartPlacement::Right);
    EXPECT_EQ(r.position.autoPosition.height, 12);
    EXPECT_EQ(r.position.autoPosition.width, 7);
    EXPECT_EQ(r.position.customPosition.y2, 15);
    // Fatal, since the loop below indexes twelve series.
    ASSERT_EQ(r.series.size(), 12);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(r.series[i].title, QStringLiteral("S%1").arg(i));
        EXPECT_EQ(r.series[i].color, XlsColor(i));
        EXPECT_EQ(r.series[i].dataColumn, QStringLiteral("c%1").arg(i));
        EXPECT_EQ(r.series[i].dataRangeType, c.series[i].dataRangeType);
        EXPECT_EQ(r.series[i].dataRange.col1, i + 1);
        EXPECT_EQ(r.series[i].dataRange.row2, 9);
    }
}

// --- pictures -----------------------------------------------------------------------------

TEST(XlsPictures, StoreEntryBytes)
{
    StoredPicture p;
    p.type = BlipType::Png;
    // Three bytes keep the nested lengths easy to follow: 16 for the identifier, 1 for the tag and
    // 3 of data are 20 = 0x14; with the 8-byte header the BLIP takes 28 = 0x1C; with the 36 fixed
    // bytes of the entry that makes 64 = 0x40.
    p.data = QByteArray("ABC");
    // 902FBDD2B1DF0C4F70B4A5D23525E932 is the MD5 of "ABC", the identifier of the data.
    const QByteArray want = hexBytes(
        // BSE: version 2, instance 6; 36 bytes and the BLIP of 8 + 17 + 3
        "62 00 07 F0 40 00 00 00 06 06 90 2F BD D2 B1 DF 0C 4F 70 B4 A5 D2 35 25 E9 32"
        "FF 00 1C 00 00 00 03 00 00 00 00 00 00 00 00 00 3E 02"
        // BLIP: PNG instance 0x6E0, type F01E, identifier, tag, data
        "00 6E 1E F0 14 00 00 00 90 2F BD D2 B1 DF 0C 4F 70 B4 A5 D2 35 25 E9 32 00 41 42 43");
    // The second argument is the number of images that show the picture. It appears as 03 00 00 00
    // right after the BLIP size 1C 00 00 00.
    EXPECT_EQ(hex(pictureStoreEntry(p, 3)), hex(want));
    p.type = BlipType::Jpeg;
    // The low four bits are the version 2 and the bits above them the picture type: 5 for JPEG
    // gives 0x52, where PNG with 6 gave 0x62.
    EXPECT_EQ(hex(pictureStoreEntry(p, 1).mid(0, 2)), hex(hexBytes("52 00")));
    // Offset 44 is the 8-byte header of the entry plus its 36 fixed bytes, which is where the
    // header of the BLIP begins. Instance and record type both change with the format.
    EXPECT_EQ(hex(pictureStoreEntry(p, 1).mid(44, 4)), hex(hexBytes("A0 46 1D F0")));
    p.type = BlipType::Dib;
    EXPECT_EQ(hex(pictureStoreEntry(p, 1).mid(44, 4)), hex(hexBytes("80 7A 1F F0")));
}

TEST(XlsPictures, PicturesAreStoredInTheFormTheirNameAsks)
{
    QTemporaryDir dir;
    const QString png = writePicture(dir.filePath("a.png"), {7, 5}, "PNG");
    const QString jpg = writePicture(dir.filePath("b.jpg"), {9, 4}, "JPEG");
    const QString bmp = writePicture(dir.filePath("c.bmp"), {3, 2}, "BMP");
    const QString gif = writePicture(dir.filePath("d.gif"), {4, 4}, "PNG"); // PNG inside
    // Named as a JPEG but holding PNG data. The stored type follows the name here, so the picture
    // must be encoded anew and its bytes cannot match the file, whereas the PNG data under the
    // name of a GIF is taken over as it is.
    const QString mislabelled = writePicture(dir.filePath("e.jpg"), {6, 6}, "PNG");
    struct Case
    {
        QString file;
        BlipType type;
        QSize size;
        bool sameBytes;
        // The format an image reader should recognise in the stored bytes, or null where this is
        // not checked: a bitmap without its file header has no signature to go by.
        const char* content;
    };
    const Case cases[] = {
        {png, BlipType::Png, {7, 5}, true, "png"},
        {jpg, BlipType::Jpeg, {9, 4}, true, "jpeg"},
        {bmp, BlipType::Dib, {3, 2}, false, nullptr},
        {gif, BlipType::Png, {4, 4}, true, "png"},
        {mislabelled, BlipType::Jpeg, {6, 6}, false, "jpeg"},
    };
    for (const Case& c : cases) {
        XlsGraphic g;
        g.fileName = c.file;
        const StoredPicture s = storedPicture(g);
        EXPECT_EQ(s.type, c.type) << c.file.toStdString();
        EXPECT_EQ(s.pixels, c.size) << c.file.toStdString();
        if (c.sameBytes) {
            EXPECT_EQ(s.data, readFile(c.file)) << c.file.toStdString();
        }
        if (c.content) {
            // QBuffer takes a pointer to an array it may change, so it gets a copy of the constant
            // data.
            QByteArray data = s.data;
            QBuffer b(&data);
            b.open(QIODevice::ReadOnly);
            // The buffer has no file name, so the format can only come from the content.
            EXPECT_EQ(QImageReader::imageFormat(&b), QByteArray(c.content));
        }
    }
    // A bitmap is kept without its 14-byte file header.
    XlsGraphic g;
    g.fileName = bmp;
    EXPECT_EQ(storedPicture(g).data, readFile(bmp).mid(14));
    // A picture in memory is stored as PNG.
    XlsGraphic mem;
    mem.image = QImage(11, 3, QImage::Format_ARGB32);
    // The pixels of a new QImage are not initialised, so they are filled before use.
    mem.image.fill(Qt::green);
    const StoredPicture m = storedPicture(mem);
    EXPECT_EQ(m.type, BlipType::Png);
    EXPECT_EQ(m.pixels, QSize(11, 3));
    EXPECT_TRUE(m.data.startsWith("\x89PNG"));
}

TEST(XlsPictures, NamesAreUniqueAndNotEmpty)
{
    XlsPictures pictures;
    EXPECT_EQ(pictures.add().name(), QStringLiteral("Picture_0"));
    EXPECT_EQ(pictures.add().name(), QStringLiteral("Picture_1"));
    // Frees the name Picture_0. The next add() takes the lowest free number and not the number of
    // pictures, so it gives Picture_0 again although two pictures exist.
    pictures.setName(0, QStringLiteral("Logo"));
    EXPECT_EQ(pictures.add().name(), QStringLiteral("Picture_0"));
    try {
        // The picture at index 2 is called Picture_0 by now, and names are compared without regard
        // to case. The message quotes the name as it was asked for.
        pictures.setName(1, QStringLiteral("picture_0"));
        ADD_FAILURE() << "a taken name was accepted";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), QStringLiteral("A picture picture_0 already exists"));
    }
    EXPECT_THROW(pictures.setName(1, QString()), Error);
    // Neither of the refused names has changed the picture.
    EXPECT_EQ(pictures[1].name(), QStringLiteral("Picture_1"));
    pictures.setName(1, QStringLiteral("PICTURE_1")); // its own name in another case
    EXPECT_EQ(pictures.find(QStringLiteral("picture_1")), &pictures[1]);
    XlsImages images;
    EXPECT_EQ(addImage(images).title, QStringLiteral("Image_0"));
    // Takes the second default title away from the images to come: the next one gets the freed
    // Image_0, and the one after it has to pass both 0 and 1 and becomes Image_2.
    images[0].title = QStringLiteral("Image_1");
    EXPECT_EQ(addImage(images).title, QStringLiteral("Image_0"));
    EXPECT_EQ(addImage(images).title, QStringLiteral("Image_2"));
    EXPECT_EQ(images[0].zoom, 100);
}

TEST(XlsPictures, ImageAnchorCountsColumnsAndRows)
{
    XlsImage image;
    // 20 pixels high at 255 twips a row: 45 twips into row 1
    const auto cols = [](int) { return 64; };
    const auto rows = [](int) { return 255; };
    // The anchor holds column, offset, row, offset for the upper left corner and then for the
    // lower right one. Offsets across are in 1/1024 of the column: 10 of 64 pixels give 160.
    // Offsets down are in 1/256 of the row: 20 pixels are 300 twips, which leaves 45 of 255 in row
    // 1, and 45 × 256 / 255 is 45 when rounded.
    EXPECT_EQ(imageAnchor(image, {10, 20}, cols, rows), (ImageAnchor{0, 0, 0, 0, 0, 160, 1, 45}));
    image.col = 2;
    image.row = 3;
    image.zoom = 200;
    // 200 pixels over columns of 64: 8 pixels into the fourth column; 40 pixels = 600 twips
    EXPECT_EQ(imageAnchor(image, {100, 20}, cols, rows), (ImageAnchor{2, 0, 3, 0, 5, 128, 5, 90}));
}

// --- workbooks --------------------------------------------------------------------------

TEST(XlsCharts, SheetDrawingHoldsNotesImagesAndCharts)
{
    QTemporaryDir dir;
    XlsExporter x;
    x.pictures().add().fileName = writePicture(dir.filePath("logo.png"), {40, 30}, "PNG");
    x.pictures().add().fileName = writePicture(dir.filePath("unused.jpg"), {8, 8}, "JPEG");
    // The references are taken after both pictures have been added, so growth of the list cannot
    // leave them pointing at an old place.
    const XlsPicture& logo = x.pictures()[0];
    const XlsPicture& unused = x.pictures()[1];
    XlsNote& note = x.addNote();
    note.row = 2;
    note.col = 2;
    note.lines = QStringList{QStringLiteral("note")};
    {
        XlsImage& image = addImage(x.images());
        // Written in another case than the default name Picture_0, which has to match all the
        // same.
        image.pictureName = QStringLiteral("PICTURE_0");
        image.col = 5;
        image.row = 1;
    }
    // An image whose picture does not exist is left out without an error. The counts below depend
    // on it: there is one image shape, and no reference is added in the picture store.
    addImage(x.images()).pictureName = QStringLiteral("nothing of that name");
    priceChart(x.charts(), XlsChartStyle::Column, QStringLiteral("Prices"));
    priceChart(x.charts(), XlsChartStyle::Line, QString());
    const QString path = dir.filePath("drawing.xls");
    exportRows(x, priceRows(), path);

    // Globals: one sheet reference for the charts and the store with both pictures.
    QByteArray group, externSheet, supBook;
    // Stops at the first EOF, so only the globals are looked at and no record of the sheet can
    // overwrite what was found.
    for (const BiffRecord& r : streamRecords(path)) {
        if (r.id == 0x00EB)
            group = r.body;
        if (r.id == 0x0017)
            externSheet = r.body;
        if (r.id == 0x01AE)
            supBook = r.body;
        if (r.id == ridEof)
            break;
    }
    // One sheet, then 0x0401, the mark for a reference to the workbook itself instead of another
    // file.
    EXPECT_EQ(hex(supBook), hex(hexBytes("01 00 01 04")));
    // One entry, made of book 0, first sheet 0 and last sheet 0. Both charts use it, so it is not
    // written twice.
    EXPECT_EQ(hex(externSheet), hex(hexBytes("01 00 00 00 00 00 00 00")));
    ASSERT_GT(group.size(), 100);
    // Dgg: four shapes on drawing 1
    EXPECT_EQ(hex(group.mid(8, 32)),
              hex(hexBytes("00 00 06 F0 18 00 00 00 05 04 00 00 02 00 00 00 05 00 00 00 "
                           "01 00 00 00 01 00 00 00 05 00 00 00")));
    // the picture store: two entries, each with the number of images that show it
    EXPECT_EQ(hex(group.mid(40, 4)), hex(hexBytes("2F 00 01 F0")));
    XlsGraphic g;
    g.fileName = logo.fileName;
    const QByteArray first = pictureStoreEntry(storedPicture(g), 1);
    g.fileName = unused.fileName;
    // A picture that no image shows is still stored, with a count of 0. Entries keep the order of
    // the picture list, so the images can refer to them by position.
    const QByteArray second = pictureStoreEntry(storedPicture(g), 0);
    EXPECT_EQ(u32At(group, 44), quint32(first.size() + second.size()));
    EXPECT_EQ(hex(group.mid(48, first.size())), hex(first));
    EXPECT_EQ(hex(group.mid(48 + first.size(), second.size())), hex(second));

    const auto recs = firstSheet(path);
    std::vector<BiffRecord> drawing, objs;
    std::vector<size_t> chartBofs;
    // Starts at 1 to pass over the sheet's own BOF, so the BOFs collected are those of the charts.
    for (size_t i = 1; i < recs.size(); ++i) {
        if (recs[i].id == 0x00EC)
            drawing.push_back(recs[i]);
        if (recs[i].id == 0x005D)
            objs.push_back(recs[i]);
        if (recs[i].id == ridBof)
            chartBofs.push_back(i);
    }
    // note + text box, image, two charts
    ASSERT_EQ(drawing.size(), 5u);
    ASSERT_EQ(objs.size(), 4u);
    // Offset 4 holds the object type, 0x19 for a note. The object ids count on through the sheet
    // in the order notes, images, charts, which makes the image 2 and the charts 3 and 4.
    EXPECT_EQ(u16At(objs[0].body, 4), 0x19);
    EXPECT_EQ(hex(objs[1].body), hex(imageObjBody(2)));
    EXPECT_EQ(hex(objs[2].body), hex(chartObjBody(3)));
    EXPECT_EQ(hex(objs[3].body), hex(chartObjBody(4)));
    // Dg: four shapes and the group, the last shape 1028
    EXPECT_EQ(hex(drawing[0].body.mid(8, 16)),
              hex(hexBytes("10 00 08 F0 08 00 00 00 05 00 00 00 04 04 00 00")));
    // The image shape: picture frame 1026 showing store entry 1, below and right of F2.
    const QByteArray& img = drawing[2].body;
    EXPECT_EQ(hex(img.mid(8, 16)),
              hex(hexBytes("B2 04 0A F0 08 00 00 00 02 04 00 00 00 0A 00 00")));
    // 0x0073 announces seven properties. In the second one, 0x4104 is the picture to show, and its
    // value 1 counts the store entries from 1, not from 0.
    EXPECT_EQ(hex(img.mid(24, 8 + 12)),
              hex(hexBytes("73 00 0B F0 4A 00 00 00 7F 00 00 00 80 00 04 41 01 00 00 00")));
    // the title twice: picture name and shape name
    EXPECT_EQ(img.count(hexBytes("49 00 6D 00 61 00 67 00 65 00 5F 00 30 00 00 00")), 2);
    // Finds the anchor by its header, since the titles before it vary in length. Its 18 bytes are
    // the flags at +8 and then column, offset, row and offset for each corner: the first column at
    // +10, the first row at +14, the last column at +18 and the last row at +22.
    const qsizetype anchorAt = img.indexOf(hexBytes("00 00 10 F0 12 00 00 00"));
    ASSERT_GT(anchorAt, 0);
    EXPECT_EQ(u16At(img, anchorAt + 8), 2);
    EXPECT_EQ(u16At(img, anchorAt + 10), 5);
    EXPECT_EQ(u16At(img, anchorAt + 14), 1);
    EXPECT_EQ(u16At(img, anchorAt + 18), 5); // 40 pixels end in the column they start in
    // 30 pixels = 450 twips: row 1, and 195 of the 255 twips of row 2
    EXPECT_EQ(u16At(img, anchorAt + 22), 2);
    // 195 × 256 / 255 is 195.8, so the offset is rounded and not cut off.
    EXPECT_EQ(u16At(img, anchorAt + 24), 196);
    // The charts' shapes, under the data (rows 0-10): rows 11-21, columns 0-5.
    for (size_t c : {3u, 4u}) {
        const QByteArray& ch = drawing[c].body;
        EXPECT_EQ(hex(ch.mid(8, 16)), hex(hexBytes("92 0C 0A F0 08 00 00 00") +
                                          Body(8).u32(quint32(1024 + c)).u32(0x0A00).data()));
        const qsizetype at = ch.indexOf(hexBytes("00 00 10 F0 12 00 00 00"));
        ASSERT_GT(at, 0);
        EXPECT_EQ(hex(ch.mid(at + 8, 18)),
                  hex(hexBytes("00 00 00 00 00 00 0B 00 00 00 05 00 00 00 15 00 00 00")));
    }
    // Each chart's substream follows its OBJ; the values refer to rows 2-11 of PRICE.
    ASSERT_EQ(chartBofs.size(), 2u);
    for (size_t b : chartBofs) {
        // A reader takes the substream that directly follows an OBJ record as its content, so
        // nothing may come between them.
        EXPECT_EQ(recs[b - 1].id, 0x005D);
        EXPECT_EQ(u16At(recs[b].body, 2), 0x0020);
        std::vector<QByteArray> ais;
        // firstSheet() returns the closing records as well, so this loop ends at the chart's own
        // EOF and needs no check of the size.
        for (size_t i = b; recs[i].id != ridEof; ++i)
            if (recs[i].id == 0x1051)
                ais.push_back(recs[i].body);
        ASSERT_GE(ais.size(), 4u);
        // ais[0] is the link of the series title. The values come next with a first byte of 1,
        // then the categories with 2. The sheet reference is 00 00, the only entry in the globals.
        EXPECT_EQ(hex(ais[1]),
                  hex(hexBytes("01 02 00 00 00 00 0B 00 3B 00 00 01 00 0A 00 02 00 02 00")));
        EXPECT_EQ(hex(ais[2]),
                  hex(hexBytes("02 02 00 00 00 00 0B 00 3B 00 00 01 00 0A 00 01 00 01 00")));
    }
    // The NOTE record comes last, after the charts.
    EXPECT_EQ(recs[recs.size() - 2].id, 0x001C);
}

TEST(XlsCharts, UnmatchedColumnsLeaveSeriesOutAndCategoriesEmpty)
{
    QTemporaryDir dir;
    XlsExporter x;
    XlsChart& c = priceChart(x.charts(), XlsChartStyle::Bar, QString());
    c.categoryLabelsColumn = QStringLiteral("no such column");
    XlsChartSeries& custom = c.addSeries();
    custom.dataRangeType = XlsRangeType::Custom;
    // First column, last column, first row, last row, counted from 1. In the file this is column 0
    // and rows 2 to 4, the 02 00 04 00 00 00 00 00 expected at the end.
    custom.dataRange = {1, 1, 3, 5};
    XlsChartSeries& missing = c.addSeries();
    missing.dataColumn = QStringLiteral("nothing");
    const QString path = dir.filePath("unmatched.xls");
    exportRows(x, priceRows(), path);
    std::vector<QByteArray> series, ais;
    for (const BiffRecord& r : firstSheet(path)) {
        if (r.id == 0x1003)
            series.push_back(r.body);
        if (r.id == 0x1051 && r.body[0] == 1)
            ais.push_back(r.body);
        // Categories that match no column stay in the file as a link with an empty formula of
        // length 0; the chart itself is still written.
        if (r.id == 0x1051 && r.body[0] == 2) {
            EXPECT_EQ(hex(r.body), hex(hexBytes("02 01 00 00 00 00 00 00")));
        }
    }
    // Three series were set up, and the one whose column does not exist is left out with its data
    // links.
    ASSERT_EQ(series.size(), 2u);
    // No categories and three values, for rows 3 to 5 of the custom range.
    EXPECT_EQ(hex(series[1]), hex(hexBytes("01 00 01 00 00 00 03 00 01 00 00 00")));
    ASSERT_EQ(ais.size(), 2u);
    EXPECT_EQ(hex(ais[1]),
              hex(hexBytes("01 02 00 00 00 00 0B 00 3B 00 00 02 00 04 00 00 00 00 00")));
}

TEST(XlsCharts, ProblemsAreReportedBeforeAnyFileIsWritten)
{
    QTemporaryDir dir;
    const QString unreadable = dir.filePath("broken.png");
    writeFile(unreadable, "not a picture at all");
    struct Case
    {
        const char* name;
        // Puts one problem into a fresh exporter. The lambdas may hold references to the locals
        // above, because the cases are used only within this test.
        std::function<void(XlsExporter&)> setUp;
        QString message;
    };
    // No image shows the pictures of the first two cases, so a picture is checked even if it is
    // not placed. The chart title of 256 characters is the shortest that breaks the limit of 255.
    const Case cases[] = {
        {"missing picture",
         [&](XlsExporter& x) { x.pictures().add().fileName = dir.filePath("none.png"); },
         QStringLiteral("The picture file \"%1\" does not exist.").arg(dir.filePath("none.png"))},
        {"unreadable picture", [&](XlsExporter& x) { x.pictures().add().fileName = unreadable; },
         QStringLiteral("The picture file \"%1\" cannot be read").arg(unreadable)},
        {"chart title",
         [](XlsExporter& x) { x.charts().emplace_back().title = QString(256, QLatin1Char('t')); },
         QStringLiteral("at most 255 characters fit")},
        {"series title",
         [](XlsExporter& x) {
             x.charts().emplace_back().addSeries().title = QString(300, QLatin1Char('s'));
         },
         QStringLiteral("at most 255 characters fit")},
        {"image title",
         [](XlsExporter& x) { addImage(x.images()).title = QString(3000, QLatin1Char('i')); },
         QStringLiteral("The title of the image")},
    };
    for (const Case& c : cases) {
        XlsExporter x;
        c.setUp(x);
        // The name of the case becomes the file name, so a file left behind by one case cannot be
        // taken for that of another.
        const QString path = dir.filePath(QStringLiteral("%1.xls").arg(c.name));
        try {
            exportRows(x, priceRows(), path);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const Error& e) {
            // Some of the expected messages are only fragments, so the text is searched and not
            // compared as a whole.
            EXPECT_TRUE(e.message().contains(c.message))
                << c.name << ": " << e.message().toStdString();
        }
        EXPECT_FALSE(QFile::exists(path)) << c.name;
    }
}

TEST(XlsCharts, LargePicturesGoOnInContinueRecords)
{
    QTemporaryDir dir;
    XlsExporter x;
    // a bitmap of 100 × 100 pixels takes 30,000 bytes
    XlsPicture& p = x.pictures().add();
    // A row of 100 pixels at 3 bytes is 300 bytes, a multiple of 4, so the bitmap needs no
    // padding. A BIFF8 record holds at most 8224 bytes, so the 30,000 bytes need at least four
    // records.
    p.fileName = writePicture(dir.filePath("big.bmp"), {100, 100}, "BMP");
    addImage(x.images()).pictureName = p.name();
    const QString path = dir.filePath("big.xls");
    exportRows(x, priceRows(), path);
    const auto recs = streamRecords(path);
    QByteArray group;
    for (size_t i = 0; i < recs.size(); ++i)
        if (recs[i].id == 0x00EB) {
            group = recs[i].body;
            // Puts the bodies of the following CONTINUE records back together. The run ends at the
            // next record of another kind, at the latest at the EOF of the globals.
            for (size_t j = i + 1; recs[j].id == ridContinue; ++j)
                group += recs[j].body;
            break;
        }
    ASSERT_GT(group.size(), 30000);
    // The pixels must be found in one piece, so nothing may be inserted where one record ends and
    // the next goes on.
    EXPECT_TRUE(group.contains(readFile(p.fileName).mid(14)));
}

// One chart part per chart with its series ranges, the picture as a media part, and the cell
// values as exported.
TEST(XlsCharts, LibreOfficeReadsChartsAndPictures)
{
    QTemporaryDir dir;
    XlsExporter x;
    // The title is the sheet name in the references looked for below, such as Prices!$C$2:$C$11.
    x.options().setSheetTitle(QStringLiteral("Prices"));
    XlsPicture& logo = x.pictures().add();
    logo.fileName = writePicture(dir.filePath("logo.png"), {48, 32}, "PNG");
    XlsImage& image = addImage(x.images());
    image.pictureName = logo.name();
    image.col = 6;
    image.row = 2;
    priceChart(x.charts(), XlsChartStyle::Column, QStringLiteral("Columns"));
    XlsChart& pie = priceChart(x.charts(), XlsChartStyle::Pie3d, QStringLiteral("Pie"));
    pie.position.positionType = XlsChartPositionType::Custom;
    pie.position.customPosition = {8, 14, 12, 24};
    XlsChart& line = priceChart(x.charts(), XlsChartStyle::LineMark, QString());
    line.showLegend = false;
    XlsChartSeries& ids = line.addSeries();
    ids.dataRangeType = XlsRangeType::Custom;
    // Columns 1 to 1 and rows 2 to 11, counted from 1, which is $A$2:$A$11. Only the line chart
    // refers to column A, so this range also shows that the series reached the right chart.
    ids.dataRange = {1, 1, 2, 11};
    // Notes beside the charts, one on the sheet's last column and beyond its last row.
    XlsNote& note = x.addNote();
    note.col = 2;
    note.row = 3;
    note.lines = {QStringLiteral("near the prices")};
    XlsNote& edge = x.addNote();
    edge.col = 255;
    // An .xls sheet ends at row 65536. The note has to move up to that row and keep its column.
    edge.row = 70000;
    edge.lines = {QStringLiteral("at the edge")};
    const QString xls = dir.filePath("charts.xls");
    const Rows rows = priceRows();
    exportRows(x, rows, xls);

    const QList<QList<QStringList>> csv = libreOfficeCsv(xls, dir.path(), 1);
    ASSERT_EQ(csv.size(), 1);
    ASSERT_GE(csv[0].size(), 11);
    // Only the first three columns are compared, so further columns in the output do not matter.
    EXPECT_EQ(csv[0][0].mid(0, 3), (QStringList{"id", "name", "PRICE"}));
    for (int r = 1; r <= 10; ++r)
        EXPECT_EQ(csv[0][r].mid(0, 3),
                  (QStringList{QString::number(r), QStringLiteral("item %1").arg(r),
                               QStringLiteral("%1.5").arg(r * 10)}));

    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    ASSERT_FALSE(soffice.isEmpty());
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    // A profile inside the temporary directory keeps this run apart from an office that is already
    // open and from the user's settings.
    p.start(soffice, {QStringLiteral("-env:UserInstallation=file://") + dir.path() +
                          QStringLiteral("/profile"),
                      QStringLiteral("--headless"), QStringLiteral("--norestore"),
                      QStringLiteral("--convert-to"), QStringLiteral("xlsx"),
                      QStringLiteral("--outdir"), dir.filePath("xlsx"), xls});
    ASSERT_TRUE(p.waitForFinished(300000));
    const QString xlsx = dir.filePath("xlsx/charts.xlsx");
    ASSERT_TRUE(QFile::exists(xlsx)) << p.readAll().toStdString();
    QProcess list;
    // -Z1 lists the parts one name to a line.
    list.start(QStringLiteral("unzip"), {QStringLiteral("-Z1"), xlsx});
    ASSERT_TRUE(list.waitForFinished(60000));
    const QStringList parts = QString::fromUtf8(list.readAllStandardOutput()).split('\n');
    const QStringList media = parts.filter(QRegularExpression(QStringLiteral("^xl/media/")));
    ASSERT_EQ(media.size(), 1) << parts.join(' ').toStdString();
    // the media part holds the picture itself
    const QImage shown = QImage::fromData(readZipPart(xlsx, media[0]));
    EXPECT_EQ(shown.size(), QSize(48, 32));
    // PNG loses nothing, so the colour can be compared exactly. The pixel lies outside the red
    // quarter that writePicture() draws.
    EXPECT_EQ(shown.pixelColor(40, 28), QColor(0x20, 0x80, 0xC0));
    const QStringList charts =
        parts.filter(QRegularExpression(QStringLiteral("^xl/charts/chart\\d+\\.xml$")));
    ASSERT_EQ(charts.size(), 3) << parts.join(' ').toStdString();
    QStringList kinds;
    int priceRefs = 0;
    for (const QString& c : charts) {
        const QString xml = QString::fromUtf8(readZipPart(xlsx, c));
        // The flat pie and the 3-D bars are searched for as well, although none is expected, so a
        // chart that lost or gained its third dimension would appear in `kinds`.
        for (const char* kind :
             {"c:barChart", "c:bar3DChart", "c:pie3DChart", "c:lineChart", "c:pieChart"})
            if (xml.contains(QStringLiteral("<%1>").arg(QLatin1String(kind))))
                kinds.append(QLatin1String(kind));
        priceRefs += int(xml.count(QStringLiteral("<c:f>Prices!$C$2:$C$11</c:f>")));
        EXPECT_TRUE(xml.contains(QStringLiteral("<c:f>Prices!$B$2:$B$11</c:f>")))
            << c.toStdString();
        if (xml.contains(QStringLiteral("<c:lineChart>"))) {
            EXPECT_TRUE(xml.contains(QStringLiteral("<c:f>Prices!$A$2:$A$11</c:f>")))
                << xml.toStdString();
        }
    }
    // The numbers of the chart parts need not follow the order of the charts, so the kinds are
    // sorted before they are compared.
    kinds.sort();
    EXPECT_EQ(kinds, (QStringList{"c:barChart", "c:lineChart", "c:pie3DChart"}));
    EXPECT_EQ(priceRefs, 3);
    // Both notes, on their cells; the one past the last row on the last row.
    const QStringList comments =
        parts.filter(QRegularExpression(QStringLiteral("^xl/comments\\d*\\.xml$")));
    ASSERT_EQ(comments.size(), 1) << parts.join(' ').toStdString();
    const QString xml = QString::fromUtf8(readZipPart(xlsx, comments[0]));
    // Notes count columns and rows from 1: column 2 and row 3 are B3.
    EXPECT_TRUE(xml.contains(QStringLiteral("ref=\"B3\""))) << xml.toStdString();
    EXPECT_TRUE(xml.contains(QStringLiteral("near the prices"))) << xml.toStdString();
    EXPECT_TRUE(xml.contains(QStringLiteral("ref=\"IU65536\""))) << xml.toStdString();
    EXPECT_TRUE(xml.contains(QStringLiteral("at the edge"))) << xml.toStdString();
}

// Each sheet has a drawing of its own, and a chart refers to the sheet it is written on, also
// when a sheet before it is not exported.
TEST(XlsCharts, ChartsReferToTheSheetTheyAreWrittenOn)
{
    QTemporaryDir dir;
    XlsExporter x;
    auto first = makeSource(priceRows());
    Rows few{{{"id", I}, {"name", S}, {"PRICE", F}}, {}};
    for (int i = 1; i <= 5; ++i)
        few.rows.append({i, QStringLiteral("few %1").arg(i), i * 2});
    auto second = makeSource(few);
    // Three sheets, the first two over the same source. The second is switched off below and only
    // serves to make the position in the exporter differ from the position in the file.
    for (auto* src : {first.get(), first.get(), second.get()}) {
        XlsSheet& s = x.addSheet();
        s.exportSource = SourceKind::Custom;
        s.customSource = src;
    }
    x.sheet(0).title = QStringLiteral("First");
    x.sheet(1).exported = false;
    x.sheet(2).title = QStringLiteral("Second");
    // Moves the data one column to the right, so id, name and PRICE are in B, C and D, and the
    // chart has to follow.
    x.sheet(2).startDataCol = 1;
    x.pictures().add().fileName = writePicture(dir.filePath("p.jpg"), {16, 16}, "JPEG");
    addImage(x.sheet(0).images).pictureName = QStringLiteral("Picture_0");
    priceChart(x.sheet(2).charts, XlsChartStyle::Area3d, QStringLiteral("Second chart"));
    x.setLocale(QLocale::c());
    const QString xls = dir.filePath("sheets.xls");
    x.setFileName(xls);
    x.runExport();

    QByteArray group, externSheet;
    for (const BiffRecord& r : streamRecords(xls)) {
        if (r.id == 0x00EB)
            group = r.body;
        if (r.id == 0x0017)
            externSheet = r.body;
        if (r.id == ridEof)
            break;
    }
    // Two entries, for sheet 0 and sheet 1. The numbers count the sheets in the file, so the third
    // sheet of the exporter is 1 here.
    EXPECT_EQ(hex(externSheet), hex(hexBytes("02 00 00 00 00 00 00 00 00 00 01 00 01 00")));
    // Two drawings of one shape each: shape ids 1025 and 2049.
    EXPECT_EQ(hex(group.mid(16, 32)),
              hex(hexBytes("02 08 00 00 03 00 00 00 04 00 00 00 02 00 00 00 "
                           "01 00 00 00 02 00 00 00 02 00 00 00 02 00 00 00")));

    const QList<QList<QStringList>> csv = libreOfficeCsv(xls, dir.path(), 2);
    ASSERT_EQ(csv.size(), 2);
    ASSERT_GE(csv[1].size(), 6);
    // Row 0 has the captions, so row 5 is the fifth data row: 5, "few 5" and 5 × 2 = 10. The empty
    // first cell comes from the moved start column.
    EXPECT_EQ(csv[1][5].mid(0, 4), (QStringList{"", "5", "few 5", "10"}));
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    ASSERT_FALSE(soffice.isEmpty());
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(soffice, {QStringLiteral("-env:UserInstallation=file://") + dir.path() +
                          QStringLiteral("/profile"),
                      QStringLiteral("--headless"), QStringLiteral("--norestore"),
                      QStringLiteral("--convert-to"), QStringLiteral("xlsx"),
                      QStringLiteral("--outdir"), dir.filePath("xlsx"), xls});
    ASSERT_TRUE(p.waitForFinished(300000));
    const QString xlsx = dir.filePath("xlsx/sheets.xlsx");
    ASSERT_TRUE(QFile::exists(xlsx)) << p.readAll().toStdString();
    const QString chart =
        QString::fromUtf8(readZipPart(xlsx, QStringLiteral("xl/charts/chart1.xml")));
    EXPECT_TRUE(chart.contains(QStringLiteral("<c:area3DChart>"))) << chart.toStdString();
    // Five rows under the caption are rows 2 to 6, and PRICE is in D because of the moved start.
    EXPECT_TRUE(chart.contains(QStringLiteral("<c:f>Second!$D$2:$D$6</c:f>")))
        << chart.toStdString();
    EXPECT_TRUE(chart.contains(QStringLiteral("<c:f>Second!$C$2:$C$6</c:f>")))
        << chart.toStdString();
    EXPECT_FALSE(readZipPart(xlsx, QStringLiteral("xl/media/image1.jpeg")).isEmpty());
    // the picture is on the first sheet, the chart on the second
    const QString rels1 =
        QString::fromUtf8(readZipPart(xlsx, QStringLiteral("xl/drawings/_rels/drawing1.xml.rels")));
    const QString rels2 =
        QString::fromUtf8(readZipPart(xlsx, QStringLiteral("xl/drawings/_rels/drawing2.xml.rels")));
    // The relations of a drawing name the parts it shows, so they tell which sheet the picture and
    // the chart ended up on.
    EXPECT_TRUE(rels1.contains(QStringLiteral("media/image1.jpeg"))) << rels1.toStdString();
    EXPECT_TRUE(rels2.contains(QStringLiteral("charts/chart1.xml"))) << rels2.toStdString();
}

// A chart set up in the dialog's extension tree reaches the written sheet.
TEST(XlsCharts, ChartsOfTheExtensionTreeReachTheWriter)
{
    QTemporaryDir dir;
    XlsExtensionTree tree;
    tree.select(XlsExtensionTree::Charts);
    tree.add();
    tree.add();
    ASSERT_EQ(tree.nodes(XlsExtensionTree::Charts).size(), 2);
    EXPECT_EQ(tree.nodes(XlsExtensionTree::Charts)[1].caption, QStringLiteral("Chart_2"));
    // A reference into the tree, so the changes made through it are what apply() hands on later.
    XlsChart& chart = std::get<XlsChart>(tree.nodes(XlsExtensionTree::Charts)[0].item);
    EXPECT_EQ(chart.title, QStringLiteral("Chart_1"));
    chart.style = XlsChartStyle::Area;
    tree.addSeries(0);
    tree.addSeries(0);
    EXPECT_EQ(chart.series[1].title, QStringLiteral("Series_2"));
    // Only the second series gets a column. The first stays as the tree created it and has nothing
    // to draw.
    chart.series[1].dataColumn = QStringLiteral("PRICE");
    XlsExporter x;
    // Copies the extensions of the tree into the exporter; changes to the tree after this point
    // would need another call.
    tree.apply(x);
    ASSERT_EQ(x.charts().size(), 2);
    EXPECT_EQ(x.charts()[0].series.size(), 2);
    const QString path = dir.filePath("tree.xls");
    exportRows(x, priceRows(), path);
    int bofs = 0, areas = 0, values = 0;
    for (const BiffRecord& r : firstSheet(path)) {
        bofs += r.id == ridBof ? 1 : 0;
        areas += r.id == 0x101A ? 1 : 0;
        if (r.id == 0x1051 && r.body[0] == 1) {
            EXPECT_EQ(hex(r.body),
                      hex(hexBytes("01 02 00 00 00 00 0B 00 3B 00 00 01 00 0A 00 02 00 02 00")));
        }
        values += r.id == 0x1051 && r.body[0] == 1 ? 1 : 0;
    }
    // The BOF of the sheet and one for each of two charts. The second chart has no series and is
    // written all the same.
    EXPECT_EQ(bofs, 3);
    EXPECT_EQ(areas, 1);
    EXPECT_EQ(values, 1); // the series without a column is left out

    XlsExtensionTree again;
    // The way back: the tree is filled from the exporter, and the captions of its nodes must come
    // out as they were, taken from the charts.
    again.fill(x);
    ASSERT_EQ(again.nodes(XlsExtensionTree::Charts).size(), 2);
    EXPECT_EQ(again.nodes(XlsExtensionTree::Charts)[0].caption, QStringLiteral("Chart_1"));
}

} // namespace
