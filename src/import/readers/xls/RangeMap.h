#pragma once

#include "import/ImportFormats.h"
#include "import/ImportRow.h"

#include <QString>

#include <optional>
#include <vector>

namespace calvenor::importer::xls {

class Workbook;
class Worksheet;
struct PackedCell;

enum class RangeType
{
    Column, // one column, rows varying
    Row,    // one row, columns varying
    Cell,
    Invalid
};

enum class RangeDirection
{
    Ascending, // down a column, rightwards along a row
    Descending,
    None
};

enum class SheetRef
{
    First, // no sheet named: the first worksheet
    ByName,
    ByNumber
};

// One range of a field's cells. Positions count from 1; 0 is an open end, taken from the data.
struct MapRange
{
    RangeType type = RangeType::Invalid;
    RangeDirection direction = RangeDirection::None;
    SheetRef sheet = SheetRef::First;
    QString sheetName;
    int sheetNumber = 0;
    int startRow = 0;
    int startCol = 0;
    int finishRow = 0;
    int finishCol = 0;
    int count = 0; // values, after the skipped rows and columns

    bool hasSheet() const { return sheet != SheetRef::First; }
    // Whether the range holds cell (column, row), from 1, of that worksheet (its number from 1);
    // open ends reach to the edge of the sheet.
    bool contains(const QString& sheetName, int sheetNo, int column, int row) const;
    // The type from the ends, and the count with these skips.
    void normalize(int skipRows = 0, int skipCols = 0);
    // "[SHEET]A1-A10;", or empty for an invalid range without a sheet.
    QString text() const;
    bool operator==(const MapRange&) const = default;
};

// The ranges of a map text such as "[SALES]A2-A100;B2-COLFINISH;"; an empty text has none.
// Fails (ImportError) on a text out of the grammar, naming the place.
std::vector<MapRange> parseRangeMap(const QString& text);
// The ranges' texts one after the other.
QString rangeMapText(const std::vector<MapRange>& ranges);

// The single items of a range as the range editor reads them (blanks around are ignored); each
// fails (ImportError) naming what is wrong.
int parseColumn(const QString& text);                       // "B" -> 2
int parseRow(const QString& text);                          // "12" -> 12
void parseCell(const QString& text, int& column, int& row); // "b3" -> 2, 3
int parseSheetNumber(const QString& text);
QString parseSheetName(const QString& text);

// The ranges of one destination field and how many values they give.
struct MapRow
{
    std::vector<MapRange> ranges;
    std::vector<const Worksheet*> sheets; // the worksheet each range reads
    int total = 0;
};

// The fields of one import read through their range maps from a loaded workbook.
class RangeMaps
{
public:
    RangeMaps(const Workbook& workbook, int skipRows, int skipCols)
        : m_workbook(workbook), m_skipRows(skipRows), m_skipCols(skipCols)
    {
    }

    // Parses a map text, resolves its open ends against the workbook and appends it.
    void add(const QString& text);
    int count() const { return int(m_rows.size()); }
    const MapRow& row(int index) const { return m_rows[size_t(index)]; }
    // The fewest and the most values of a field (0 without fields).
    int shortest() const;
    int longest() const;
    // The n-th value (from 1) of field `index` as text; empty past its last value or where the
    // sheet has no cell.
    QString valueAt(int index, int n, const ImportFormats& formats) const;
    // The same value as the import takes it (Workbook::appendCellValue) appended to `out`, with
    // its kind; none when no cell holds a value there (none, or a blank one), which is NULL
    // where an empty text cell is the empty text.
    std::optional<ValueKind> appendValue(int index, int n, QString& out) const;
    // The worksheet a range reads; fails for a sheet the workbook lacks.
    int sheetIndex(const MapRange& range) const;
    void resolve(MapRange& range) const;

private:
    // The cell of the n-th value of field `index` and its sheet; null where there is none.
    const PackedCell* cellOf(int index, int n, const Worksheet*& sheet) const;

    const Workbook& m_workbook;
    int m_skipRows = 0;
    int m_skipCols = 0;
    std::vector<MapRow> m_rows;
};

} // namespace calvenor::importer::xls
