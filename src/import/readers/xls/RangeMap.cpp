/*
 * Translates range texts such as "[Sheet1]B3-COLFINISH;" into MapRange values and back, and finds
 * the n-th cell of a list of ranges. parseRangeMap() prepares the text and Parser turns each item
 * into a range with 1-based coordinates, where 0 marks an open end. RangeMaps::add() then fills
 * open ends from the sheet's used bounds and counts the cells left after the skipped rows and
 * columns; cellOf() relies on those counts to turn a position into a cell. Bad text and missing
 * sheets, columns or rows throw ImportError, while a position outside a field just yields no cell.
 */
#include "import/readers/xls/RangeMap.h"

#include "import/readers/xls/BiffRecords.h"
#include "import/readers/xls/Workbook.h"
#include "import/readers/xls/XlsError.h"

#include <algorithm>

namespace calvenor::importer::xls {

namespace {

// Both limits are inclusive for the 1-based coordinates used here: row 65536 and column 256, which
// is IV, are valid.
constexpr int MaxRow = 65536;
constexpr int MaxCol = 256;
// The keywords name the first or last used cell of a line. They are compared exactly, which works
// because parseRangeMap() puts the text in upper case first.
const QString ColStart = QStringLiteral("COLSTART");
const QString ColFinish = QStringLiteral("COLFINISH");
const QString RowStart = QStringLiteral("ROWSTART");
const QString RowFinish = QStringLiteral("ROWFINISH");

bool isLetter(QChar c)
{
    return c >= u'A' && c <= u'Z';
}
bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}
// Decides which message unexpected() gives: a character that can occur in a range text is out of
// place, any other one is unknown.
bool isSymbol(QChar c)
{
    return isLetter(c) || isDigit(c) || c == u';' || c == u'-' || c == u'[' || c == u']' ||
           c == u':';
}

QString num(qint64 n)
{
    return QString::number(n);
}

// Reads the text from left to right with one cursor, without stepping back. It expects a to z
// already in upper case and a ';' at the very end; that final mark keeps the reads after word()
// inside the text.
class Parser
{
public:
    explicit Parser(const QString& text) : t(text) {}

    std::vector<MapRange> run()
    {
        std::vector<MapRange> out;
        // Ends because item() either moves past a ';' or throws.
        while (i < t.size())
            out.push_back(item());
        return out;
    }

private:
    // Held by reference, so the text must outlive the parser.
    const QString& t;
    // 0-based; messages report i + 1, counted in the trimmed text.
    qsizetype i = 0;

    // Reads the character at the cursor, so callers must make sure the text has not ended.
    [[noreturn]] void unexpected() const
    {
        const QChar c = t[i];
        if (!isSymbol(c))
            throw ImportError(excelText("symbolUnknown", {QString(c), num(i + 1)}));
        throw ImportError(excelText("symbolUnexpected", {QString(c), num(i + 1)}));
    }

    // Letters then digits from i.
    QString word()
    {
        // Takes letters first, then digits, and stops at the next change: "A1B" gives "A1" and
        // leaves the cursor on "B".
        const qsizetype from = i;
        while (i < t.size() && isLetter(t[i]))
            ++i;
        while (i < t.size() && isDigit(t[i]))
            ++i;
        return t.mid(from, i - from);
    }

    static bool isKeyword(const QString& w)
    {
        return w == ColStart || w == ColFinish || w == RowStart || w == RowFinish;
    }

    static int column(const QString& letters)
    {
        const int n = columnNumber(letters);
        if (n < 1 || n > MaxCol)
            throw ImportError(
                excelText("columnRange", {num(n), QStringLiteral("A"), QStringLiteral("IV")}));
        return n;
    }

    static int rowNumber(const QString& digits)
    {
        bool ok = false;
        // Ten or more digits, leading zeros included, are taken as 65537 and so refused without
        // being converted. An empty text converts to 0 and is refused too.
        const qint64 n = digits.size() > 9 ? qint64(MaxRow) + 1 : digits.toLongLong(&ok);
        if (n < 1 || n > MaxRow)
            throw ImportError(excelText("rowRange", {num(n), num(1), num(MaxRow)}));
        return int(n);
    }

    // "B3" into column and row; false when the word is not a cell.
    static bool cell(const QString& w, int& col, int& row)
    {
        qsizetype k = 0;
        while (k < w.size() && isLetter(w[k]))
            ++k;
        // Letters alone, such as a keyword or a bare column, and digits alone are no cell; item()
        // tries those forms next.
        if (k == 0 || k == w.size())
            return false;
        // A word shaped like a cell but outside the grid throws here instead of returning false,
        // so it gets the range message and not one about keywords.
        col = column(w.left(k));
        row = rowNumber(w.mid(k));
        return true;
    }

    // The part after '-' has to start with a letter, be it a cell or a keyword. A ';' in its place
    // is reported as the end of the range.
    void letterNext()
    {
        if (i >= t.size() || !isLetter(t[i])) {
            const QString found =
                i < t.size() && t[i] != u';' ? QString(t[i]) : excelText("endOfRange");
            throw ImportError(excelText("letterExpected", {found, num(i + 1)}));
        }
    }

    // Reads "[:2]" as a sheet number and "[Name]" as a name, and leaves the cursor behind the
    // closing bracket.
    void sheetPrefix(MapRange& r)
    {
        ++i; // "["
        if (i < t.size() && t[i] == u':') {
            ++i;
            const qsizetype from = i;
            while (i < t.size() && isDigit(t[i]))
                ++i;
            // Refuses a number without digits or without its bracket. unexpected() needs a
            // character to report, so the end of the text has its own message.
            if (i == from || i >= t.size() || t[i] != u']')
                i < t.size() ? unexpected() : throw ImportError(excelText("rangeEnd"));
            r.sheet = SheetRef::ByNumber;
            // Nine digits fit an int, so the conversion cannot overflow.
            r.sheetNumber = t.mid(from, i - from).left(9).toInt();
            ++i;
            return;
        }
        const qsizetype from = i;
        while (i < t.size() && t[i] != u']') {
            const QChar c = t[i];
            // A ';' is not refused here: inside the brackets it belongs to the name and does not
            // end the item.
            if (c == u':' || c == u'\\' || c == u'/' || c == u'?' || c == u'*' || c == u'[')
                throw ImportError(excelText("illegalSheetChar", {QString(c), num(i + 1)}));
            ++i;
        }
        // The loop stopped at once, so this is "[]"; the closing bracket is the character
        // reported.
        if (i == from && i < t.size())
            throw ImportError(excelText("illegalSheetChar", {QString(t[i]), num(i + 1)}));
        if (i >= t.size())
            throw ImportError(excelText("rangeEnd"));
        r.sheet = SheetRef::ByName;
        r.sheetName = t.mid(from, i - from);
        ++i;
    }

    // Accepts a single cell "B3", two cells "B3-B9", a cell and a keyword in either order, a whole
    // column "B-COLFINISH" and a whole row "3-ROWFINISH". Which coordinates get set decides the
    // type in normalize(); an end that stays 0 is filled by RangeMaps::resolve().
    MapRange item()
    {
        MapRange r;
        if (t[i] == u'[')
            sheetPrefix(r);
        if (i >= t.size() || t[i] == u';')
            throw ImportError(excelText("rangeEnd"));
        if (!isLetter(t[i]) && !isDigit(t[i]))
            unexpected();
        const QString left = word();
        int col = 0;
        int row = 0;
        const bool leftCell = cell(left, col, row);
        // Only a full cell may stand alone; "B;" and "COLSTART;" lack their second half.
        if (i < t.size() && t[i] == u';') {
            if (!leftCell)
                throw ImportError(excelText("rangeEnd"));
            r.startCol = r.finishCol = col;
            r.startRow = r.finishRow = row;
            r.direction = RangeDirection::None;
            ++i;
            r.normalize();
            return r;
        }
        if (i >= t.size() || t[i] != u'-')
            unexpected();
        ++i;
        const QString list4 = QStringLiteral("COLSTART, COLFINISH, ROWSTART or ROWFINISH");
        // Keywords are tested before the bare column below, because they too consist of letters
        // only.
        if (leftCell || isKeyword(left)) {
            letterNext();
            const QString right = word();
            int col2 = 0;
            int row2 = 0;
            if (leftCell) {
                r.startCol = col;
                r.startRow = row;
                if (cell(right, col2, row2)) {
                    r.finishCol = col2;
                    r.finishRow = row2;
                    if (col == col2 && row == row2) {
                        r.direction = RangeDirection::None;
                    } else if (col == col2) {
                        // The order of the ends gives the direction: B3-B9 runs down the sheet,
                        // B9-B3 runs up.
                        r.direction =
                            row < row2 ? RangeDirection::Ascending : RangeDirection::Descending;
                    } else if (row == row2) {
                        r.direction =
                            col < col2 ? RangeDirection::Ascending : RangeDirection::Descending;
                    } else {
                        // A range is one line of cells, so a block such as A1-B2 is refused.
                        throw ImportError(excelText(
                            "rangeNotLine", {columnLetters(col) + num(row) + QLatin1Char('-') +
                                             columnLetters(col2) + num(row2)}));
                    }
                } else if (right == ColFinish || right == ColStart) {
                    // Setting only the finishing column makes this a column for normalize() and
                    // leaves the finishing row open. "B3-COLSTART" runs from row 3 up to the first
                    // used row, hence Descending.
                    r.finishCol = col;
                    r.direction =
                        right == ColFinish ? RangeDirection::Ascending : RangeDirection::Descending;
                } else if (right == RowFinish || right == RowStart) {
                    // Here the row is shared and the finishing column stays open.
                    r.finishRow = row;
                    r.direction =
                        right == RowFinish ? RangeDirection::Ascending : RangeDirection::Descending;
                } else {
                    throw ImportError(excelText("expect", {list4, right}));
                }
            } else {
                if (!cell(right, col2, row2))
                    throw ImportError(excelText("expect", {list4, right}));
                r.finishCol = col2;
                r.finishRow = row2;
                // A range that begins at the first used cell ascends, one that begins at the last
                // descends: "COLFINISH-B3" goes from the last used row of B up to row 3.
                const bool ascending = left == ColStart || left == RowStart;
                r.direction = ascending ? RangeDirection::Ascending : RangeDirection::Descending;
                // The keyword tells which coordinate the open start shares with the cell; the
                // other one is left for resolve().
                if (left == ColStart || left == ColFinish)
                    r.startCol = col2;
                else
                    r.startRow = row2;
            }
        } else if (!left.isEmpty() && isLetter(left[0]) && !isDigit(left.back())) {
            // Letters past IV get the message that lists the keywords, not the one about the
            // column range that column() would give.
            if (columnNumber(left) > MaxCol)
                throw ImportError(excelText("expect", {list4, left}));
            const int c = column(left);
            letterNext();
            const QString right = word();
            if (right != ColStart && right != ColFinish)
                throw ImportError(
                    excelText("expect", {QStringLiteral("COLSTART or COLFINISH"), right}));
            // Both rows stay open, so the range covers the used part of the column.
            r.startCol = r.finishCol = c;
            r.direction =
                right == ColFinish ? RangeDirection::Ascending : RangeDirection::Descending;
        } else {
            // Only digits can be left here: letters with digits made a cell or threw, and letters
            // alone took the branch above.
            const int n = rowNumber(left);
            letterNext();
            const QString right = word();
            if (right != RowStart && right != RowFinish)
                throw ImportError(
                    excelText("expect", {QStringLiteral("ROWSTART or ROWFINISH"), right}));
            r.startRow = r.finishRow = n;
            r.direction =
                right == RowFinish ? RangeDirection::Ascending : RangeDirection::Descending;
        }
        // Catches whatever follows the second word, such as another '-'.
        if (i >= t.size() || t[i] != u';')
            i < t.size() ? unexpected() : throw ImportError(excelText("rangeEnd"));
        ++i;
        r.normalize();
        return r;
    }
};

} // namespace

// Derives the type from the coordinates that agree and the count from what the skipped rows and
// columns leave. While an end is still 0 the count is provisional; resolve() calls this again once
// both ends are known.
void MapRange::normalize(int skipRows, int skipCols)
{
    // The cell test has to come first, since a single cell also meets the conditions of a column
    // and of a row.
    if (startRow > 0 && startCol > 0 && finishRow > 0 && finishCol > 0 && startCol == finishCol &&
        startRow == finishRow)
        type = RangeType::Cell;
    else if (startCol > 0 && startCol == finishCol)
        type = RangeType::Column;
    else if (startRow > 0 && startRow == finishRow)
        type = RangeType::Row;
    else
        type = RangeType::Invalid;
    const int s = skipRows;
    const int k = skipCols;
    switch (type) {
    case RangeType::Column:
        // Both ends are raised to the first row not skipped. B3-B9 with 4 rows skipped becomes 5
        // to 9, so 5 cells, and abs gives the same for B9-B3. With both ends inside the skipped
        // rows, or the column itself skipped, nothing is left.
        count = k < startCol && (startRow > s || finishRow > s)
                    ? std::abs(std::max(finishRow, s + 1) - std::max(startRow, s + 1)) + 1
                    : 0;
        break;
    case RangeType::Row:
        // The same sum along the row, with skipped rows and columns trading places.
        count = s < startRow && (startCol > k || finishCol > k)
                    ? std::abs(std::max(finishCol, k + 1) - std::max(startCol, k + 1)) + 1
                    : 0;
        break;
    case RangeType::Cell:
        count = s < startRow && k < startCol ? 1 : 0;
        break;
    case RangeType::Invalid:
        count = 0;
        break;
    }
}

// Tests a 1-based position on a sheet given by name and 1-based number. It goes by the coordinates
// alone, so skipped rows and columns have no effect, and an unresolved range works too.
bool MapRange::contains(const QString& name, int sheetNo, int column, int row) const
{
    if (sheet == SheetRef::First      ? sheetNo != 1
        : sheet == SheetRef::ByNumber ? sheetNo != sheetNumber
                                      : sheetName.compare(name, Qt::CaseInsensitive) != 0)
        return false;
    // Whether n lies between the ends of a line, open ends reaching to the edge.
    auto between = [this](int n, int start, int finish) {
        // RangeDirection::None counts as ascending.
        const bool asc = direction != RangeDirection::Descending;
        if (start > 0 && finish > 0)
            return n >= std::min(start, finish) && n <= std::max(start, finish);
        if (start == 0 && finish == 0)
            return true;
        // An open finish reaches the edge the direction points to: from row 3 ascending it covers
        // 3 and below, descending 3 and above.
        if (start > 0)
            return asc ? n >= start : n <= start;
        // With the start open the sides swap: "COLSTART-B9" covers rows up to 9, "COLFINISH-B3"
        // rows from 3 on.
        return asc ? n <= finish : n >= finish;
    };
    switch (type) {
    case RangeType::Cell:
        return column == startCol && row == startRow;
    case RangeType::Column:
        return column == startCol && between(row, startRow, finishRow);
    case RangeType::Row:
        return row == startRow && between(column, startCol, finishCol);
    case RangeType::Invalid:
        break;
    }
    return false;
}

// Writes the notation that Parser reads, closing ';' included. Keywords appear only for open ends,
// so a range that resolve() has filled is written with its actual cells.
QString MapRange::text() const
{
    QString out;
    if (sheet == SheetRef::ByName)
        out = QLatin1Char('[') + sheetName + QLatin1Char(']');
    else if (sheet == SheetRef::ByNumber)
        out = QStringLiteral("[:") + num(sheetNumber) + QLatin1Char(']');
    const bool asc = direction == RangeDirection::Ascending;
    const bool desc = direction == RangeDirection::Descending;
    QString body;
    switch (type) {
    case RangeType::Cell:
        body = columnLetters(startCol) + num(startRow);
        break;
    case RangeType::Column: {
        const QString c = columnLetters(startCol);
        if (startRow > 0 && finishRow > 0)
            body = c + num(startRow) + QLatin1Char('-') + columnLetters(finishCol) + num(finishRow);
        else if (asc || desc) {
            // The keyword follows the direction: from B3 an ascending range ends in COLFINISH, a
            // descending one in COLSTART. An open start takes the opposite word.
            const QString& toEnd = asc ? ColFinish : ColStart;
            const QString& fromEnd = asc ? ColStart : ColFinish;
            if (startRow == 0 && finishRow == 0)
                body = c + QLatin1Char('-') + toEnd;
            else if (startRow == 0)
                body = fromEnd + QLatin1Char('-') + columnLetters(finishCol) + num(finishRow);
            else
                body = c + num(startRow) + QLatin1Char('-') + toEnd;
        }
        break;
    }
    case RangeType::Row: {
        const QString r = num(startRow);
        if (startCol > 0 && finishCol > 0)
            body = columnLetters(startCol) + r + QLatin1Char('-') + columnLetters(finishCol) +
                   num(finishRow);
        else if (asc || desc) {
            // As for columns, with the row keywords marking the left and right ends of the used
            // cells.
            const QString& toEnd = asc ? RowFinish : RowStart;
            const QString& fromEnd = asc ? RowStart : RowFinish;
            if (startCol == 0 && finishCol == 0)
                body = r + QLatin1Char('-') + toEnd;
            else if (startCol == 0)
                body = fromEnd + QLatin1Char('-') + columnLetters(finishCol) + num(finishRow);
            else
                body = columnLetters(startCol) + r + QLatin1Char('-') + toEnd;
        }
        break;
    }
    case RangeType::Invalid:
        break;
    }
    out += body;
    if (!out.isEmpty())
        out += QLatin1Char(';');
    return out;
}

std::vector<MapRange> parseRangeMap(const QString& text)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    // Replaces a to z one for one, sheet names included. The length stays the same, which keeps
    // the positions in error messages true to the trimmed text; a full Unicode upper-casing can
    // lengthen a text.
    for (QChar& c : t)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
    // The last item may be typed without its ';'. Adding it lets the parser treat every item
    // alike.
    if (!t.endsWith(QLatin1Char(';')))
        t += QLatin1Char(';');
    return Parser(t).run();
}

namespace {

// Checks the characters from `from` up to but not including `to`. More than two letters cannot be
// a column up to IV and are refused before any conversion.
void checkLetters(const QString& t, qsizetype from, qsizetype to)
{
    for (qsizetype k = from; k < to; ++k) {
        if (!isLetter(t[k]))
            throw ImportError(excelText("letterExpected", {QString(t[k]), num(k + 1)}));
    }
    if (to - from > 2)
        throw ImportError(excelText("longColumn"));
}

// Checks from `from` to the end of the text; having nothing there is an error of its own, as in a
// cell typed as "B".
void checkDigits(const QString& t, qsizetype from)
{
    if (from >= t.size())
        throw ImportError(excelText("numberExpected", {excelText("endOfRange"), num(from + 1)}));
    for (qsizetype k = from; k < t.size(); ++k) {
        if (!isDigit(t[k]))
            throw ImportError(excelText("numberExpected", {QString(t[k]), num(k + 1)}));
    }
}

int checkedColumn(const QString& letters)
{
    const int n = columnNumber(letters);
    if (n < 1 || n > MaxCol)
        throw ImportError(
            excelText("columnRange", {num(n), QStringLiteral("A"), QStringLiteral("IV")}));
    return n;
}

int checkedRow(const QString& digits)
{
    // checkDigits() has left only digits, so a failed conversion is not a concern; ten or more
    // digits count as 65537 and are refused.
    const qint64 n = digits.size() > 9 ? qint64(MaxRow) + 1 : digits.toLongLong();
    if (n < 1 || n > MaxRow)
        throw ImportError(excelText("rowRange", {num(n), num(1), num(MaxRow)}));
    return int(n);
}

} // namespace

// Gives the 1-based column: "iv" is 256.
int parseColumn(const QString& text)
{
    const QString t = text.trimmed().toUpper();
    if (t.isEmpty())
        throw ImportError(excelText("colEmpty"));
    checkLetters(t, 0, t.size());
    return checkedColumn(t);
}

int parseRow(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        throw ImportError(excelText("rowEmpty"));
    checkDigits(t, 0);
    return checkedRow(t);
}

// Gives 1-based coordinates and accepts lower case. The column is stored before the row is
// checked, so it may already have changed when a row out of range throws.
void parseCell(const QString& text, int& column, int& row)
{
    const QString t = text.trimmed().toUpper();
    if (t.isEmpty())
        throw ImportError(excelText("cellEmpty"));
    qsizetype k = 0;
    while (k < t.size() && isLetter(t[k]))
        ++k;
    if (k == 0)
        throw ImportError(excelText("letterExpected", {QString(t[0]), num(1)}));
    // The letters are checked before the digits, so in a text with both too many letters and a bad
    // digit the letters are reported.
    checkLetters(t, 0, k);
    checkDigits(t, k);
    column = checkedColumn(t.left(k));
    row = checkedRow(t.mid(k));
}

int parseSheetNumber(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        throw ImportError(excelText("sheetEmpty"));
    checkDigits(t, 0);
    // Ten or more digits are treated as 0 and reported as a sheet that is not found. Whether the
    // workbook has the sheet is not looked at here.
    const qint64 n = t.size() > 9 ? 0 : t.toLongLong();
    if (n < 1)
        throw ImportError(excelText("sheetNumberNotFound", {num(n)}));
    return int(n);
}

QString parseSheetName(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        throw ImportError(excelText("sheetEmpty"));
    for (qsizetype k = 0; k < t.size(); ++k) {
        // Brackets and ';' delimit sheet names and items in a range text, so a name may not
        // contain them.
        if (t[k] == u'[' || t[k] == u']' || t[k] == u';')
            throw ImportError(excelText("illegalSheetChar", {QString(t[k]), num(k + 1)}));
    }
    return t;
}

QString rangeMapText(const std::vector<MapRange>& ranges)
{
    QString out;
    for (const MapRange& r : ranges)
        out += r.text();
    return out;
}

// Turns the range's sheet into a 0-based index and throws when the workbook lacks it. A range
// without a sheet prefix means the first sheet, which must exist as well.
int RangeMaps::sheetIndex(const MapRange& range) const
{
    if (range.sheet == SheetRef::ByNumber && range.sheetNumber > 0) {
        if (range.sheetNumber > m_workbook.sheetCount())
            throw ImportError(excelText("sheetNumberNotFound", {num(range.sheetNumber)}));
        return range.sheetNumber - 1;
    }
    if (range.sheet == SheetRef::ByName) {
        const int index = m_workbook.sheetIndexByName(range.sheetName);
        if (index < 0)
            throw ImportError(excelText("sheetNotFound", {range.sheetName}));
        return index;
    }
    if (m_workbook.sheetCount() == 0)
        throw ImportError(excelText("sheetNumberNotFound", {num(1)}));
    return 0;
}

void RangeMaps::resolve(MapRange& r) const
{
    // The type has to be known before the open ends can be filled, since it decides whether column
    // or row bounds are looked up.
    r.normalize(m_skipRows, m_skipCols);
    // Comes before the early return so that a missing sheet is also reported for single cells.
    const Worksheet& sheet = m_workbook.sheet(sheetIndex(r));
    if (r.type != RangeType::Column && r.type != RangeType::Row)
        return;
    const bool asc = r.direction != RangeDirection::Descending;
    if (r.type == RangeType::Column) {
        // The sheet counts from 0 and ranges from 1, hence the -1 here and the +1 on the bounds
        // below. The lookup happens even if both rows are given, so a column the sheet does not
        // know throws in that case too.
        const ColumnBounds* c = sheet.findColumn(r.startCol - 1);
        if (!c)
            throw ImportError(excelText("colNotFound", {num(r.startCol), sheet.name}));
        // With B used in 0-based rows 1 to 9, "B-COLFINISH" becomes 2 to 10 and "B-COLSTART"
        // becomes 10 to 2.
        if (r.startRow == 0)
            r.startRow = (asc ? c->minRow : c->maxRow) + 1;
        if (r.finishRow == 0)
            r.finishRow = (asc ? c->maxRow : c->minRow) + 1;
    } else {
        const Row* row = sheet.findRow(r.startRow - 1);
        if (!row)
            throw ImportError(excelText("rowNotFound", {num(r.startRow), sheet.name}));
        if (r.startCol == 0)
            r.startCol = (asc ? row->minColumn : row->maxColumn) + 1;
        if (r.finishCol == 0)
            r.finishCol = (asc ? row->maxColumn : row->minColumn) + 1;
    }
    // Repeated because the count depends on the ends just filled. The type can change as well: a
    // column with one used row turns into a single cell.
    r.normalize(m_skipRows, m_skipCols);
}

// Adds one field made of all ranges in the text. It is stored last, so a text that throws leaves
// the fields as they were.
void RangeMaps::add(const QString& text)
{
    MapRow row;
    row.ranges = parseRangeMap(text);
    for (MapRange& r : row.ranges) {
        resolve(r);
        // Runs parallel to row.ranges, and cellOf() uses one index for both. The pointers refer
        // into the workbook, whose sheets must stay in place as long as these maps are used.
        row.sheets.push_back(&m_workbook.sheet(sheetIndex(r)));
        row.total += r.count;
    }
    m_rows.push_back(std::move(row));
}

int RangeMaps::shortest() const
{
    // -1 means no field seen yet, since 0 is a possible total; without fields the result is 0.
    int n = -1;
    for (const MapRow& r : m_rows)
        n = n < 0 ? r.total : std::min(n, r.total);
    return std::max(n, 0);
}

int RangeMaps::longest() const
{
    int n = 0;
    for (const MapRow& r : m_rows)
        n = std::max(n, r.total);
    return n;
}

// The index of the field starts at 0, the position n at 1. A position past the field's end and a
// cell the sheet does not hold both give an empty text.
QString RangeMaps::valueAt(int index, int n, const ImportFormats& formats) const
{
    const Worksheet* sheet = nullptr;
    const PackedCell* cell = cellOf(index, n, sheet);
    return cell ? m_workbook.cellText(*sheet, *cell, formats) : QString();
}

std::optional<ValueKind> RangeMaps::appendValue(int index, int n, QString& out) const
{
    const Worksheet* sheet = nullptr;
    const PackedCell* cell = cellOf(index, n, sheet);
    if (!cell)
        return std::nullopt;
    const ValueKind kind = m_workbook.appendCellValue(out, *sheet, *cell);
    // An empty cell without a formula counts as no value, the same as a cell that is not there; a
    // formula cell reports its kind even when its type is Empty.
    if (!(cell->bits & PackedCell::FormulaFlag) && cell->type() == ValueType::Empty)
        return std::nullopt;
    return kind;
}

const PackedCell* RangeMaps::cellOf(int index, int n, const Worksheet*& sheet) const
{
    if (index < 0 || index >= count())
        return nullptr;
    const MapRow& field = m_rows[size_t(index)];
    // Fields can differ in length, so a position valid in the longest one may lie past the end of
    // this one.
    if (n <= 0 || n > field.total)
        return nullptr;
    for (size_t i = 0; i < field.ranges.size(); ++i) {
        const MapRange& r = field.ranges[i];
        // Ranges are used up in order: with counts 3 and 5, position 4 becomes position 1 of the
        // second range. Ranges with a count of 0 are passed over.
        if (n > r.count) {
            n -= r.count;
            continue;
        }
        const int k = n - 1;
        // An ascending range starts behind the skipped rows or columns. A descending one starts at
        // its own start, and its count stops it before the skipped part: 9 down to 3 with 4 rows
        // skipped has 5 cells, 9 to 5.
        const bool desc = r.direction == RangeDirection::Descending;
        int row = r.startRow;
        int col = r.startCol;
        if (r.type == RangeType::Column)
            row = desc ? r.startRow - k : std::max(r.startRow, m_skipRows + 1) + k;
        else if (r.type == RangeType::Row)
            col = desc ? r.startCol - k : std::max(r.startCol, m_skipCols + 1) + k;
        if (row < 1 || row > MaxRow || col < 1 || col > MaxCol)
            return nullptr;
        // Set only once a position is found, so callers may use the sheet only together with a
        // cell that is not null.
        sheet = field.sheets[i];
        return sheet->packedAt(row - 1, col - 1);
    }
    return nullptr;
}

} // namespace calvenor::importer::xls
