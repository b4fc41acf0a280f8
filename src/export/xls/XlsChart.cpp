/*
 * Stores chart settings in an INI file and turns them into the binary records of an Excel chart.
 * Saving and loading mirror each other key by key, with the chart in one section and each series
 * in a numbered section of its own; loading limits cell numbers and checks enum values before they
 * reach the settings. The second half works out which cells the chart covers and writes its record
 * stream, taking look and titles from the settings but cell ranges from references the caller has
 * already resolved. Those records nest through begin and end markers, so their order and balance
 * matter.
 */
#include "export/xls/XlsChart.h"

#include "export/xls/XlsRecords.h"
#include "platform/IniFile.h"

#include <algorithm>

namespace calvenor::exporter {

namespace {

// Saving and loading both build section names from this, so changing it would cut off the series
// in files already saved.
const QString kSeriesInfix = QStringLiteral("_SERIES_");

} // namespace

void XlsDataRange::saveToIni(IniFile& ini, const QString& section) const
{
    ini.writeInteger(section, QStringLiteral("Col1"), col1);
    ini.writeInteger(section, QStringLiteral("Row1"), row1);
    ini.writeInteger(section, QStringLiteral("Col2"), col2);
    ini.writeInteger(section, QStringLiteral("Row2"), row2);
}

// Keys that are absent keep the current corner. Values outside the sheet are pulled to its edge: a
// column of 300 becomes 255, and a negative one becomes 0, which means "not set".
void XlsDataRange::loadFromIni(const IniFile& ini, const QString& section)
{
    col1 = qBound(0, ini.readInteger(section, QStringLiteral("Col1"), col1), 255);
    row1 = qBound(0, ini.readInteger(section, QStringLiteral("Row1"), row1), 65535);
    col2 = qBound(0, ini.readInteger(section, QStringLiteral("Col2"), col2), 255);
    row2 = qBound(0, ini.readInteger(section, QStringLiteral("Row2"), row2), 65535);
}

void XlsChartSeries::saveToIni(IniFile& ini, const QString& section) const
{
    ini.writeInteger(section, QStringLiteral("Color"), int(color));
    ini.writeString(section, QStringLiteral("Title"), title);
    ini.writeString(section, QStringLiteral("Column"), dataColumn);
    ini.writeInteger(section, QStringLiteral("DataRangeType"), int(dataRangeType));
    // The corners share the series' own section, so no other series key may be called Col1, Row1,
    // Col2 or Row2.
    dataRange.saveToIni(ini, section);
}

void XlsChartSeries::loadFromIni(const IniFile& ini, const QString& section)
{
    const int c = ini.readInteger(section, QStringLiteral("Color"), int(color));
    // The number is checked before the cast. One outside the palette gives black, not the current
    // colour, unlike the chart's own enum settings, which keep what they had.
    color = c >= 0 && c < kXlsColorCount ? XlsColor(c) : clrBlack;
    title = ini.readString(section, QStringLiteral("Title"), title);
    dataColumn = ini.readString(section, QStringLiteral("Column"), dataColumn);
    // Only 1 selects a custom range; any other number, negative ones included, falls back to the
    // named column.
    dataRangeType =
        ini.readInteger(section, QStringLiteral("DataRangeType"), int(dataRangeType)) == 1
            ? XlsRangeType::Custom
            : XlsRangeType::Column;
    dataRange.loadFromIni(ini, section);
}

// The new series has default settings. The reference points into the list, so it must not be used
// after another series is added or the list is changed.
XlsChartSeries& XlsChart::addSeries()
{
    return series.emplace_back();
}

void XlsChart::saveToIni(IniFile& ini, const QString& section) const
{
    ini.writeBool(section, QStringLiteral("AutoColor"), autoColor);
    // Enums are stored as their numbers, so reordering their members would change the meaning of
    // files already saved.
    ini.writeInteger(section, QStringLiteral("LegendPlacement"), int(legendPlacement));
    ini.writeBool(section, QStringLiteral("ShowLegend"), showLegend);
    ini.writeInteger(section, QStringLiteral("Style"), int(style));
    ini.writeString(section, QStringLiteral("Title"), title);
    ini.writeInteger(section, QStringLiteral("CategoryLabelsType"), int(categoryLabelsType));
    ini.writeString(section, QStringLiteral("CategoryLabelsColumn"), categoryLabelsColumn);
    // Writes Col1 to Row2 into the chart's own section, where they stand for the category labels;
    // the same keys in a series section stand for that series' values.
    categoryLabels.saveToIni(ini, section);
    const XlsChartAutoPosition& a = position.autoPosition;
    // Both positions are saved whichever is active, so switching PositionType later brings back
    // the other one's numbers.
    ini.writeInteger(section, QStringLiteral("ChartPlacement"), int(a.placement));
    ini.writeInteger(section, QStringLiteral("ChartHeight"), a.height);
    ini.writeInteger(section, QStringLiteral("ChartLeft"), a.left);
    ini.writeInteger(section, QStringLiteral("ChartTop"), a.top);
    ini.writeInteger(section, QStringLiteral("ChartWidth"), a.width);
    const XlsChartCustomPosition& c = position.customPosition;
    ini.writeInteger(section, QStringLiteral("X1"), c.x1);
    ini.writeInteger(section, QStringLiteral("Y1"), c.y1);
    ini.writeInteger(section, QStringLiteral("X2"), c.x2);
    ini.writeInteger(section, QStringLiteral("Y2"), c.y2);
    ini.writeInteger(section, QStringLiteral("PositionType"), int(position.positionType));
    // Sections of series left from an earlier, longer list would be read back as series.
    for (const QString& s : ini.sections())
        if (s.startsWith(section + kSeriesInfix, Qt::CaseInsensitive))
            ini.eraseSection(s);
    // Has to come after the erasing above, which would otherwise remove these sections too. With
    // section "CHART" and two series the names are "CHART_SERIES_0" and "CHART_SERIES_1".
    for (qsizetype i = 0; i < series.size(); ++i)
        series[i].saveToIni(ini, section + kSeriesInfix + QString::number(i));
}

void XlsChart::loadFromIni(const IniFile& ini, const QString& section)
{
    // Reads an enum as a number and accepts 0 to count - 1; anything else keeps the current value.
    // With a count of 5, a stored 7 leaves the legend where it was. The counts passed below must
    // grow with their enums, or new members would be refused on loading.
    auto readEnum = [&](const char* key, int current, int count) {
        const int v = ini.readInteger(section, QString::fromLatin1(key), current);
        return v >= 0 && v < count ? v : current;
    };
    autoColor = ini.readBool(section, QStringLiteral("AutoColor"), autoColor);
    legendPlacement = XlsChartLegendPlacement(readEnum("LegendPlacement", int(legendPlacement), 5));
    showLegend = ini.readBool(section, QStringLiteral("ShowLegend"), showLegend);
    style = XlsChartStyle(readEnum("Style", int(style), kXlsChartStyleCount));
    title = ini.readString(section, QStringLiteral("Title"), title);
    categoryLabelsType = XlsRangeType(readEnum("CategoryLabelsType", int(categoryLabelsType), 2));
    categoryLabelsColumn =
        ini.readString(section, QStringLiteral("CategoryLabelsColumn"), categoryLabelsColumn);
    categoryLabels.loadFromIni(ini, section);
    XlsChartAutoPosition& a = position.autoPosition;
    a.placement = XlsChartPlacement(readEnum("ChartPlacement", int(a.placement), 2));
    a.height = ini.readInteger(section, QStringLiteral("ChartHeight"), a.height);
    a.left = ini.readInteger(section, QStringLiteral("ChartLeft"), a.left);
    a.top = ini.readInteger(section, QStringLiteral("ChartTop"), a.top);
    a.width = ini.readInteger(section, QStringLiteral("ChartWidth"), a.width);
    XlsChartCustomPosition& c = position.customPosition;
    // Cell numbers are limited here because chartAnchor applies no upper limit to a custom
    // position.
    c.x1 = qBound(0, ini.readInteger(section, QStringLiteral("X1"), c.x1), 255);
    c.y1 = qBound(0, ini.readInteger(section, QStringLiteral("Y1"), c.y1), 65535);
    c.x2 = qBound(0, ini.readInteger(section, QStringLiteral("X2"), c.x2), 255);
    c.y2 = qBound(0, ini.readInteger(section, QStringLiteral("Y2"), c.y2), 65535);
    position.positionType =
        XlsChartPositionType(readEnum("PositionType", int(position.positionType), 2));
    const QString prefix = section + kSeriesInfix;
    bool any = false;
    // Series are collected in a separate list and start from defaults, so nothing of the current
    // series leaks into keys a section lacks.
    QList<XlsChartSeries> loaded;
    for (const QString& s : ini.sections())
        if (s.startsWith(prefix, Qt::CaseInsensitive)) {
            any = true;
            loaded.emplace_back().loadFromIni(ini, s);
        }
    // The current series survive only if the file knows nothing of this chart. If the chart's
    // section exists without series sections, the list becomes empty, which is how a chart saved
    // without series is read back.
    if (any || ini.hasSection(section))
        series = loaded;
}

namespace xls {

namespace {

// These numbers go into the stream as record identifiers, so they belong to the file format and
// cannot be renumbered. The identifiers for BOF, EOF and DIMENSIONS, used below as well, are not
// declared here.
enum : quint16
{
    ridChartHeader = 0x0014,
    ridChartFooter = 0x0015,
    ridChartProtect = 0x0012,
    ridChartHCenter = 0x0083,
    ridChartVCenter = 0x0084,
    ridSetup = 0x00A1,
    ridScl = 0x00A0,
    ridPrintSize = 0x0033,
    ridUnits = 0x1001,
    ridChart = 0x1002,
    ridSeries = 0x1003,
    ridDataFormat = 0x1006,
    ridLineFormat = 0x1007,
    ridAreaFormat = 0x100A,
    ridSeriesText = 0x100D,
    ridChartFormat = 0x1014,
    ridLegend = 0x1015,
    ridBar = 0x1017,
    ridLine = 0x1018,
    ridPie = 0x1019,
    ridArea = 0x101A,
    ridAxis = 0x101D,
    ridTick = 0x101E,
    ridValueRange = 0x101F,
    ridCatSerRange = 0x1020,
    ridAxisLineFormat = 0x1021,
    ridDefaultText = 0x1024,
    ridText = 0x1025,
    ridFontX = 0x1026,
    ridObjectLink = 0x1027,
    ridFrame = 0x1032,
    ridBegin = 0x1033,
    ridEnd = 0x1034,
    ridPlotArea = 0x1035,
    ridChart3d = 0x103A,
    ridRadar = 0x103E,
    ridSurface = 0x103F,
    ridRadarArea = 0x1040,
    ridAxisParent = 0x1041,
    ridShtProps = 0x1044,
    ridSerToCrt = 0x1045,
    ridAxesUsed = 0x1046,
    ridPos = 0x104F,
    ridBrai = 0x1051,
    ridFbi = 0x1060,
    ridAxcExt = 0x1062,
    ridPlotGrowth = 0x1064,
    ridSiIndex = 0x1065,
    ridBarShape3d = 0x105F,
};

constexpr quint16 kBofChart = 0x0020;

// Decides whether writeChart adds the 3-D record. A new 3-D style has to be listed here, since the
// default case treats it as flat.
bool is3d(XlsChartStyle s)
{
    switch (s) {
    case XlsChartStyle::Column3d:
    case XlsChartStyle::Bar3d:
    case XlsChartStyle::Line3d:
    case XlsChartStyle::Pie3d:
    case XlsChartStyle::Area3d:
    case XlsChartStyle::Surface3d:
        return true;
    default:
        return false;
    }
}

// AI: a literal without formula, or a worksheet reference to `range` of `sheet`.
QByteArray aiBody(int id, const std::optional<CellRange>& range, int sheet)
{
    // Without a range the body is 8 bytes and its formula length is 0. This form serves both the
    // parts that have no reference at all and categories that were not set.
    if (!range)
        return Body(8).u8(id).u8(1).u16(0).u16(0).u16(0).data();
    // The formula length of 11 counts what follows it: one token byte and five 16-bit values, for
    // the sheet, two rows and two columns. Together with the 8 bytes before it that makes 19. Rows
    // come before columns, and all four are counted from 0.
    return Body(19)
        .u8(id)
        .u8(2)
        .u16(0)
        .u16(0)
        .u16(11)
        .u8(0x3B)
        .u16(sheet)
        .u16(range->firstRow)
        .u16(range->lastRow)
        .u16(range->firstCol)
        .u16(range->lastCol)
        .data();
}

// Four bytes of header, then two bytes per UTF-16 unit: a title of 5 units takes 14 bytes. The
// length field counts units, not bytes.
QByteArray seriesTextBody(const QString& text)
{
    return Body(4 + 2 * text.size()).u16(0).u8(int(text.size())).u8(1).utf16(text).data();
}

QByteArray lineFormat(quint32 color, int pattern, int weight, int flags, int index)
{
    return Body(12).u32(color).u16(pattern).u16(weight).u16(flags).u16(index).data();
}

QByteArray areaFormat(quint32 fore, quint32 back, int pattern, int flags, int foreIndex,
                      int backIndex)
{
    return Body(16)
        .u32(fore)
        .u32(back)
        .u16(pattern)
        .u16(flags)
        .u16(foreIndex)
        .u16(backIndex)
        .data();
}

QByteArray pos(int topLeft, int bottomRight, quint32 x1, quint32 y1, quint32 x2, quint32 y2)
{
    return Body(20).u16(topLeft).u16(bottomRight).u32(x1).u32(y1).u32(x2).u32(y2).data();
}

// The same body serves each text record of the chart; what sets the texts apart is the records
// nested after it.
QByteArray textBody()
{
    return Body(32)
        .u8(2)
        .u8(2)
        .u16(1)
        .u32(0)
        .u32(1643)
        .u32(82)
        .u32(714)
        .u32(397)
        .u16(0x0081)
        .u16(77)
        .u16(0x3D20)
        .u16(0)
        .data();
}

QByteArray tickBody()
{
    return Body(30).u8(2).u8(0).u8(3).u8(1).u32(0).zeros(16).u16(0x0023).u16(77).u16(0).data();
}

} // namespace

ChartAnchor chartAnchor(const XlsChart& chart, const std::optional<CellRange>& used)
{
    const XlsChartPosition& p = chart.position;
    ChartAnchor a;
    // Custom corners are counted from 1 and the anchor from 0, so 3 becomes 2. An unset corner of
    // 0 stays 0 instead of turning negative. The cells in use play no part here.
    if (p.positionType == XlsChartPositionType::Custom) {
        const XlsChartCustomPosition& c = p.customPosition;
        return {qMax(c.x1 - 1, 0), qMax(c.y1 - 1, 0), qMax(c.x2 - 1, 0), qMax(c.y2 - 1, 0)};
    }
    const XlsChartAutoPosition& ap = p.autoPosition;
    // With nothing written the range is all zeros, which would look like one used cell at the top
    // left. The tests of `used` below tell the two apart, so that one row or column is skipped
    // only if there is data.
    const CellRange u = used.value_or(CellRange{});
    if (ap.placement == XlsChartPlacement::Bottom) {
        // The chart begins on the row after the data, moved by top. With data in rows 0 to 9 and
        // top 0 it starts at row 10, and the default height of 10 puts its end at row 20.
        a.row1 = qMax(u.lastRow + ap.top, 0) + (used ? 1 : 0);
        a.col1 = qMax(u.firstCol + ap.left, 0);
    } else {
        a.row1 = qMax(ap.top, 0);
        a.col1 = qMax(u.lastCol + ap.left, 0) + (used ? 1 : 0);
    }
    // The far corner is worked out from the near one before that is limited, and each is then held
    // to the sheet's last row and column. A chart starting at row 65530 with height 10 ends at
    // 65535.
    a.row2 = qBound(0, a.row1 + ap.height, 65535);
    a.col2 = qBound(0, a.col1 + ap.width, 255);
    a.row1 = qMin(a.row1, 65535);
    a.col1 = qMin(a.col1, 255);
    return a;
}

// Writes the records strictly in sequence. Each begin() opens a group belonging to the record just
// before it and needs its own end(), so a record moved across either of them would change its
// parent. The switches in the chart settings add or drop whole groups, which keeps the nesting
// balanced.
void writeChart(RecordStream& out, const XlsChart& chart, const ChartReferences& refs)
{
    const int sheet = refs.externSheet;
    auto begin = [&] { out.emptyRecord(ridBegin); };
    auto end = [&] { out.emptyRecord(ridEnd); };
    // A text without content of its own. The legend and title texts further down are written out
    // by hand because their groups hold different records.
    auto textGroup = [&](const QByteArray& position) {
        out.record(ridText, textBody());
        begin();
        out.record(ridPos, position);
        out.wordRecord(ridFontX, 0);
        out.record(ridBrai, aiBody(0, std::nullopt, sheet));
        end();
    };

    out.record(ridBof, bofBody(kBofChart));
    out.emptyRecord(ridChartHeader);
    out.emptyRecord(ridChartFooter);
    out.wordRecord(ridChartHCenter, 0);
    out.wordRecord(ridChartVCenter, 0);
    out.record(ridSetup, Body(34)
                             .u16(0)
                             .u16(18)
                             .u16(1)
                             .u16(1)
                             .u16(1)
                             .u16(0x003B)
                             .u16(0)
                             .u16(2208)
                             .f64(0.0)
                             .f64(0.0)
                             .u16(1));
    out.wordRecord(ridPrintSize, 3);
    // Three font records that differ only in height and scale.
    for (const auto& [height, scale] : {std::pair{240, 0}, {200, 1}, {200, 0}})
        out.record(ridFbi, Body(10).u16(0x1635).u16(0x111C).u16(height).u16(scale).u16(0));
    out.wordRecord(ridChartProtect, 0);
    out.wordRecord(ridUnits, 0);
    out.record(ridChart, Body(16).u32(0x0000F000).u32(0).u32(0x00EFFFE8).u32(0x00B280D0));
    begin();
    out.record(ridScl, Body(4).u16(1).u16(1));
    out.record(ridPlotGrowth, Body(8).u32(0x00010000).u32(0x00010000));
    out.record(ridFrame, Body(4).u16(0).u16(2));
    begin();
    out.record(ridLineFormat, lineFormat(0, 0, 0xFFFF, 0x0009, 77));
    out.record(ridAreaFormat, areaFormat(0xFFFFFF, 0, 1, 0x0001, 78, 77));
    end();

    const int categories = refs.categories ? refs.categories->cellCount() : 0;
    int maxValues = 0;
    int s = 0;
    // Series and value ranges are paired by position, and the loop stops at the shorter list, so a
    // series that has no entry in refs.values is left out like one whose entry is empty.
    for (qsizetype i = 0; i < chart.series.size() && i < refs.values.size(); ++i) {
        const std::optional<CellRange>& values = refs.values[i];
        if (!values)
            continue;
        const XlsChartSeries& series = chart.series[i];
        const int valueCount = values->cellCount();
        maxValues = qMax(maxValues, valueCount);
        // The counts are 16-bit fields. A full column of 65536 cells would wrap to 0, so it is
        // written as 65535.
        out.record(ridSeries, Body(12)
                                  .u16(1)
                                  .u16(1)
                                  .u16(qMin(categories, 0xFFFF))
                                  .u16(qMin(valueCount, 0xFFFF))
                                  .u16(1)
                                  .u16(0));
        begin();
        // Four references follow in a fixed order, numbered 0 to 3: title, values, categories and
        // a last one left empty. The title is a literal, so its text has to come directly after
        // reference 0.
        out.record(ridBrai, aiBody(0, std::nullopt, sheet));
        if (!series.title.isEmpty())
            out.record(ridSeriesText, seriesTextBody(series.title));
        out.record(ridBrai, aiBody(1, values, sheet));
        out.record(ridBrai, aiBody(2, refs.categories, sheet));
        out.record(ridBrai, aiBody(3, std::nullopt, sheet));
        // Uses s, the number of series written so far, not i. If the second of three series has no
        // cells, the other two are numbered 0 and 1, without a gap.
        out.record(ridDataFormat, Body(8).u16(0xFFFF).u16(s).u16(s).u16(0));
        begin();
        out.wordRecord(ridBarShape3d, 0);
        // The series' own colour takes effect only here; with automatic colours both format
        // records are left out and the setting is ignored.
        if (!chart.autoColor) {
            out.record(ridLineFormat, lineFormat(0, 0, 0, 0, 8));
            out.record(ridAreaFormat,
                       areaFormat(0xA0A0A0, 0x909090, 1, 0, xlsColorIndex(series.color), 8));
        }
        end();
        out.wordRecord(ridSerToCrt, 0);
        end();
        ++s;
    }

    out.record(ridShtProps, Body(4).u16(10).u8(0).u8(0));
    for (int id : {2, 3}) {
        out.wordRecord(ridDefaultText, id);
        textGroup(pos(2, 2, 0, 0, 0, 0));
    }
    out.wordRecord(ridAxesUsed, 1);
    out.record(ridAxisParent, Body(18).u16(0).u32(490).u32(895).u32(2606).u32(2456));
    begin();
    out.record(ridPos, pos(2, 2, 129, 719, 2968, 3105));
    // The category axis comes first as number 0 and the value axis second as number 1, each
    // followed by the range record of its own kind. Every style gets both, pies included.
    out.record(ridAxis, Body(18).u16(0).zeros(16));
    begin();
    out.record(ridCatSerRange, Body(8).u16(1).u16(1).u16(1).u16(1));
    out.record(ridAxcExt,
               Body(18).u16(0).u16(0).u16(1).u16(0).u16(1).u16(0).u16(0).u16(0).u16(0x00EF));
    out.record(ridTick, tickBody());
    end();
    out.record(ridAxis, Body(18).u16(1).zeros(16));
    begin();
    out.record(ridValueRange, Body(42).f64(0).f64(0).f64(0).f64(0).f64(0).u16(0x001F));
    out.record(ridTick, tickBody());
    out.wordRecord(ridAxisLineFormat, 1);
    out.record(ridLineFormat, lineFormat(0, 0, 0xFFFF, 0x0009, 77));
    end();
    out.emptyRecord(ridPlotArea);
    out.record(ridFrame, Body(4).u16(0).u16(3));
    begin();
    out.record(ridLineFormat, lineFormat(0x808080, 0, 0, 0, 23));
    out.record(ridAreaFormat, areaFormat(0xC0C0C0, 0, 1, 0, 22, 79));
    end();

    const bool pie = chart.style == XlsChartStyle::Pie || chart.style == XlsChartStyle::Pie3d;
    out.record(ridChartFormat, Body(20).zeros(16).u16(pie ? 1 : 0).u16(0));
    begin();
    // There is no default case, so a new style needs one here, or its group would hold no chart
    // type record. Column and bar share a record and differ in its last value, 0 or 1; the 3-D
    // variants use the flat record and get their depth from the record after the switch.
    switch (chart.style) {
    case XlsChartStyle::Column:
    case XlsChartStyle::Column3d:
        out.record(ridBar, Body(6).u16(0).u16(150).u16(0));
        break;
    case XlsChartStyle::Bar:
    case XlsChartStyle::Bar3d:
        out.record(ridBar, Body(6).u16(0).u16(150).u16(1));
        break;
    case XlsChartStyle::Line:
    case XlsChartStyle::LineMark:
    case XlsChartStyle::Line3d:
        out.wordRecord(ridLine, 0);
        break;
    case XlsChartStyle::Pie:
    case XlsChartStyle::Pie3d:
        out.record(ridPie, Body(6).u16(0).u16(0).u16(1));
        break;
    case XlsChartStyle::Area:
    case XlsChartStyle::Area3d:
        out.wordRecord(ridArea, 0);
        break;
    case XlsChartStyle::Surface:
    case XlsChartStyle::Surface3d:
        out.wordRecord(ridSurface, 0);
        break;
    case XlsChartStyle::Radar:
        out.wordRecord(ridRadar, 0);
        break;
    case XlsChartStyle::RadarArea:
        out.wordRecord(ridRadarArea, 0);
        break;
    }
    if (is3d(chart.style))
        out.record(ridChart3d,
                   Body(14).u16(20).u16(15).u16(30).u16(100).u16(100).u16(150).u16(0x0015));
    if (chart.showLegend) {
        out.record(ridLegend, Body(20)
                                  .u32(3239)
                                  .u32(1947)
                                  .u32(710)
                                  .u32(333)
                                  .u8(int(chart.legendPlacement))
                                  .u8(1)
                                  .u16(0x001F));
        begin();
        out.record(ridPos, pos(5, 2, 3239, 1947, 0, 0));
        out.record(ridText, textBody());
        begin();
        out.record(ridPos, pos(2, 2, 0, 0, 0, 0));
        out.record(ridBrai, aiBody(0, std::nullopt, sheet));
        end();
        end();
    }
    end(); // chart format
    end(); // axis parent
    // An empty title drops the whole group. Otherwise the text follows its literal reference, as
    // with a series title, and the object link comes last in the group.
    if (!chart.title.isEmpty()) {
        out.record(ridText, textBody());
        begin();
        out.record(ridPos, pos(2, 2, 0, 0, 52, 22));
        out.wordRecord(ridFontX, 0);
        out.record(ridBrai, aiBody(0, std::nullopt, sheet));
        out.record(ridSeriesText, seriesTextBody(chart.title));
        out.record(ridObjectLink, Body(6).u16(1).u16(0).u16(0));
        end();
    }
    end(); // chart
    // The cached values: as many rows as the longest series, a column for the categories and
    // one per series.
    out.record(ridDimensions,
               Body(14).u32(0).u32(quint32(qMax(maxValues, categories))).u16(0).u16(s + 1).u16(0));
    // The three index records follow the dimensions with no cell records between them, so the
    // stream itself holds no copies of the values.
    for (int id : {1, 2, 3})
        out.wordRecord(ridSiIndex, id);
    out.emptyRecord(ridEof);
}

} // namespace xls

} // namespace calvenor::exporter
