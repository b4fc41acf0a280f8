#pragma once

#include "export/xls/XlsConstants.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace calvenor {
class IniFile;
}

namespace calvenor::exporter {

enum class XlsChartStyle
{
    Column,
    Column3d,
    Bar,
    Bar3d,
    Line,
    LineMark,
    Line3d,
    Pie,
    Pie3d,
    Area,
    Area3d,
    Surface,
    Surface3d,
    Radar,
    RadarArea
};
constexpr int kXlsChartStyleCount = 15;

enum class XlsChartLegendPlacement
{
    Bottom,
    Corner,
    Top,
    Right,
    Left
};

// Where a series or the category labels take their cells from.
enum class XlsRangeType
{
    Column, // the rows written for a named data column
    Custom  // a fixed range
};

enum class XlsChartPositionType
{
    Auto,
    Custom
};

enum class XlsChartPlacement
{
    Bottom,
    Right
};

// A cell range counted from 1; 0 means "not set".
class XlsDataRange
{
public:
    int col1 = 0, col2 = 0, row1 = 0, row2 = 0;
    bool isSet() const { return col1 > 0 && col2 > 0 && row1 > 0 && row2 > 0; }
    void saveToIni(IniFile& ini, const QString& section) const;
    void loadFromIni(const IniFile& ini, const QString& section);
};

class XlsChartSeries
{
public:
    XlsColor color = clrAqua;
    QString dataColumn;
    XlsDataRange dataRange;
    XlsRangeType dataRangeType = XlsRangeType::Column;
    QString title;
    QString displayName() const { return title; }
    void saveToIni(IniFile& ini, const QString& section) const;
    void loadFromIni(const IniFile& ini, const QString& section);
};

// A chart placed beside the sheet's data: below it or right of it, moved and sized in cells.
class XlsChartAutoPosition
{
public:
    XlsChartPlacement placement = XlsChartPlacement::Bottom;
    int height = 10; // rows
    int left = 0;
    int top = 0;
    int width = 5; // columns
};

// A chart over fixed cells, counted from 1.
class XlsChartCustomPosition
{
public:
    int x1 = 0, x2 = 0, y1 = 0, y2 = 0;
};

class XlsChartPosition
{
public:
    XlsChartAutoPosition autoPosition;
    XlsChartCustomPosition customPosition;
    XlsChartPositionType positionType = XlsChartPositionType::Auto;
};

class XlsChart
{
public:
    bool autoColor = true;
    XlsDataRange categoryLabels;
    XlsRangeType categoryLabelsType = XlsRangeType::Column;
    QString categoryLabelsColumn;
    XlsChartLegendPlacement legendPlacement = XlsChartLegendPlacement::Right;
    XlsChartPosition position;
    QList<XlsChartSeries> series;
    bool showLegend = true;
    XlsChartStyle style = XlsChartStyle::Column;
    QString title;

    QString displayName() const { return title; }
    XlsChartSeries& addSeries();
    // The chart in `section`, its series in the sections `section` + "_SERIES_" + number.
    void saveToIni(IniFile& ini, const QString& section) const;
    // Missing keys keep the current values; every section that starts with `section` +
    // "_SERIES_" is read as one series, in the file's order.
    void loadFromIni(const IniFile& ini, const QString& section);
};

using XlsCharts = QList<XlsChart>;

namespace xls {

class RecordStream;

// Cells of a sheet counted from 0, both corners included.
struct CellRange
{
    int firstRow = 0, lastRow = 0, firstCol = 0, lastCol = 0;
    int cellCount() const { return (lastRow - firstRow + 1) * (lastCol - firstCol + 1); }
    bool operator==(const CellRange&) const = default;
};

// The corners of a chart's shape, counted from 0.
struct ChartAnchor
{
    int col1 = 0, row1 = 0, col2 = 0, row2 = 0;
    bool operator==(const ChartAnchor&) const = default;
};

// The anchor of `chart` on a sheet whose written cells span `used` (nothing written: nullopt).
ChartAnchor chartAnchor(const XlsChart& chart, const std::optional<CellRange>& used);

// What a chart refers to: the EXTERNSHEET entry of its sheet, the category range and each
// series' value range (nullopt where the chart's settings name no cells).
struct ChartReferences
{
    int externSheet = 0;
    std::optional<CellRange> categories;
    QList<std::optional<CellRange>> values;
};

// The chart substream, BOF to EOF, that follows the chart's OBJ record. Series without cells
// are left out.
void writeChart(RecordStream& out, const XlsChart& chart, const ChartReferences& refs);

} // namespace xls

} // namespace calvenor::exporter
