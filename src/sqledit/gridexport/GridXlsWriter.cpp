/*
 * Collects cells, sizes, merged areas and styles in memory, then turns them into a BIFF8 workbook
 * stream inside a compound file. Cells exist only after setTableSize; styles and values follow,
 * and writeOutput comes last. Until resolveXfs runs, a cell's xf is a style index plus 16,
 * afterwards an XF record number, so the cells must be complete by then. computedStreamLength and
 * buildStream describe the same records, one by size and one by content, and must be changed
 * together.
 */
#include "sqledit/gridexport/GridXlsWriter.h"

#include "sqledit/GridTexts.h"
#include "sqledit/gridexport/GridCompoundFile.h"
#include "sqledit/gridexport/GridExportError.h"
#include "sqledit/gridexport/GridStyleManager.h"

#include <QDate>
#include <QDateTime>
#include <QFileInfo>
#include <QSaveFile>
#include <QTime>

#include <cmath>
#include <cstring>
#include <limits>

namespace calvenor::sqledit {

namespace {

constexpr int MaxColumns = 256;
constexpr int MaxRows = 65536;
// putShared cuts longer texts to this length and notes the cell, which makes writeOutput throw.
constexpr int MaxSharedChars = 4096;
// The names up to LabelSst are BIFF record types and are written as they stand. DateTime to
// Currency are marks used only inside this writer: makeXf picks a number format by them, then
// resolveXfs turns them into Number.
constexpr quint16 Blank = 0x0201, Number = 0x0203, Label = 0x0204, BoolErr = 0x0205,
                  LabelSst = 0x00FD, DateTime = 0x1000, DateOnly = 0x1001, TimeOnly = 0x1002,
                  Currency = 0x1003;
// Decides in paletteIndex which colours become automatic and which automatic index is returned.
enum Use
{
    FontUse,
    FillUse,
    BorderUse
};

// One scale serves all writers of the process; a change affects only sizes set after it.
double& scaleStore()
{
    static double scale = 1.0;
    return scale;
}

// The BIFF8 default palette, colour indexes 8 to 63, as 0xRRGGBB.
constexpr quint32 DefaultPalette[56] = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF,
    0x800000, 0x008000, 0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080,
    0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF, 0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF,
    0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000, 0x008080, 0x0000FF,
    0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,
    0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696,
    0x003366, 0x339966, 0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333,
};

void u8(QByteArray& b, int v)
{
    b.append(char(v & 0xFF));
}
void u16(QByteArray& b, int v)
{
    b.append(char(v & 0xFF));
    b.append(char((v >> 8) & 0xFF));
}
void u32(QByteArray& b, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b.append(char((v >> (8 * i)) & 0xFF));
}
// Writes the low byte first, whatever the byte order of the machine.
void f64(QByteArray& b, double v)
{
    quint64 bits = 0;
    std::memcpy(&bits, &v, 8);
    for (int i = 0; i < 8; ++i)
        b.append(char((bits >> (8 * i)) & 0xFF));
}
void set16(QByteArray& b, int at, int v)
{
    b[at] = char(v & 0xFF);
    b[at + 1] = char((v >> 8) & 0xFF);
}
void set32(QByteArray& b, int at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xFF);
}
// Puts a 4-byte header, type and body length, before the body. The length field has 16 bits, so
// callers split long data into several records.
void record(QByteArray& out, int type, const QByteArray& body)
{
    u16(out, type);
    u16(out, int(body.size()));
    out += body;
}
QByteArray utf16(const QString& s)
{
    return QByteArray(reinterpret_cast<const char*>(s.utf16()), s.size() * 2);
}
// In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int roundEven(double v)
{
    return int(std::nearbyint(v));
}

// Builds the 20-byte body of an XF record. makeXf starts from it as well and overwrites alignment,
// borders and fill. The final 0x20C0 holds the two automatic pattern colours, 64 | (65 << 7),
// which is also what makeXf arrives at for a cell without a fill.
QByteArray builtinXf(int font, int format, int type, int used)
{
    QByteArray b(20, '\0');
    set16(b, 0, font);
    set16(b, 2, format);
    set16(b, 4, type);
    b[6] = char(0x20);
    b[9] = char(used);
    set16(b, 18, 0x20C0);
    return b;
}

QByteArray bof(int type)
{
    QByteArray b;
    u16(b, 0x0600);
    u16(b, type);
    u16(b, 0x0DBB);
    u16(b, 0x07CC);
    u32(b, 0);
    u32(b, 6);
    return b;
}

// Days since 1899-12-30 and the fraction of the day, at or just above the exact value: a
// reader that cuts the fraction to whole seconds finds the same second.
double serialOf(const QDateTime& dt)
{
    static const QDate base(1899, 12, 30);
    constexpr qint64 msPerDay = 86400000;
    // Calendar days and clock time are used, so time zones and daylight saving do not enter:
    // 1900-03-01 12:00 gives 61.5.
    const qint64 total = base.daysTo(dt.date()) * msPerDay + dt.time().msecsSinceStartOfDay();
    double v = double(total) / double(msPerDay);
    if (static_cast<long double>(v) * msPerDay < static_cast<long double>(total))
        v = std::nextafter(v, std::numeric_limits<double>::infinity());
    return v;
}

// Workbooks count days from 1 January 1900: an earlier date has no serial a reader shows as
// that date (some read negative serials in the Julian calendar), so it goes as text.
bool beforeSerials(const QDate& date)
{
    // 1 March 1900 is serial 61, the first day on which the count from 1899-12-30 and the
    // workbook's own count agree.
    return date < QDate(1900, 3, 1);
}

// Whole numbers beyond 2^53 either way: a double would change their last digits.
bool beyondDouble(const QVariant& value)
{
    constexpr qint64 limit = qint64(1) << 53;
    // Unsigned values are tested apart because a qint64 can't hold the upper half of their range.
    // 9007199254740992 still goes as a number, 9007199254740993 as text.
    if (value.metaType().id() == QMetaType::ULongLong)
        return value.toULongLong() > quint64(limit);
    const qint64 v = value.toLongLong();
    return v > limit || v < -limit;
}

} // namespace

void GridXlsWriter::setScreenScale(double scale)
{
    // A scale below 1 counts as 1, so the divisions in setColSize and setRowSize can shrink a size
    // but not enlarge it.
    scaleStore() = scale < 1.0 ? 1.0 : scale;
}

double GridXlsWriter::screenScale()
{
    return scaleStore();
}

// QSaveFile writes to a temporary file, so an existing target stays as it was until writeOutput
// commits, also when the writer is destroyed earlier. The sheet is named after the file without
// its last suffix: a.b.xls gives a.b.
GridXlsWriter::GridXlsWriter(QString fileName)
    : GridExportProvider(std::move(fileName)), m_file(std::make_unique<QSaveFile>(this->fileName()))
{
    if (!m_file->open(QIODevice::WriteOnly))
        throw GridExportViewError(QStringLiteral("Can't create the export output file"));
    m_sheetName = QFileInfo(this->fileName()).completeBaseName();
    for (int i = 0; i < 56; ++i) {
        const quint32 c = DefaultPalette[i];
        m_palette[size_t(i)] = exportRgb(int(c >> 16), int((c >> 8) & 0xFF), int(c & 0xFF));
    }
}

GridXlsWriter::~GridXlsWriter() = default;

// A negative column count can only be the state before setTableSize, which stores nothing below 0.
void GridXlsWriter::checkSize() const
{
    if (m_cols < 0)
        throw GridExportDataError(QStringLiteral("Invalid cell dimension"));
}

// Cells lie column by column: in a table of 10 rows, column 2, row 3 is element 23. A place
// outside the table gives null, which the setters skip silently. The pointer holds until the next
// setTableSize.
GridXlsWriter::Cell* GridXlsWriter::cellAt(int col, int row)
{
    checkSize();
    if (!inside(col, row))
        return nullptr;
    return &m_cells[size_t(col) * size_t(m_rows) + size_t(row)];
}

// The limits are tested before anything is stored, so a refused size leaves the table as it was.
// The cells start afresh, and values or styles put earlier are lost.
void GridXlsWriter::setTableSize(int cols, int rows, bool showLines)
{
    if (cols > MaxColumns || rows > MaxRows)
        throw GridExportDataError(
            gridText("grid.XlsTooLarge",
                     "The grid has %1 columns and %2 rows; an Excel sheet of this file holds at "
                     "most 256 columns and 65536 rows. Nothing was written.")
                .arg(cols)
                .arg(rows));
    m_cols = std::max(cols, 0);
    m_rows = std::max(rows, 0);
    m_showLines = showLines;
    m_cells.assign(size_t(m_cols) * size_t(m_rows), Cell{});
}

// The width goes out in 1/256 of a character: 100 gives 3660 at scale 1 and 1830 at scale 2. The
// record names its column itself, so no table is needed yet.
void GridXlsWriter::setColSize(int col, int width)
{
    if (col > 255 || col < 0)
        return;
    QByteArray b;
    u16(b, col);
    u16(b, col);
    u16(b, roundEven(width * 36.6 / screenScale()));
    u16(b, 15);
    u16(b, 0);
    u8(b, 0);
    // One width per column: a later size replaces the earlier one.
    for (auto& [c, body] : m_colInfo) {
        if (c == col) {
            body = b;
            return;
        }
    }
    m_colInfo.emplace_back(col, b);
}

// The height goes out in twentieths of a point: 20 at scale 1 is 400 / 1.325, rounded to 302.
void GridXlsWriter::setRowSize(int row, int height)
{
    if (row >= 65535 || row < 0)
        return;
    QByteArray b;
    u16(b, row);
    u16(b, 0);
    u16(b, 256);
    u16(b, roundEven(height * 20 / (1.325 * screenScale())));
    u16(b, 0);
    u16(b, 0);
    u16(b, 0x01C0);
    u16(b, 15);
    m_rowInfo.push_back(b);
}

// Registers the style without touching a cell. It becomes the look of unstyled cells when it is
// the first in the list, because those read style 0.
void GridXlsWriter::setBaseStyle(const GridCellStyle& style)
{
    addStyle(style);
}

// Works only before resolveXfs, while xf still means a style index plus 16. The pointer leads into
// the shared style list and may dangle once another style is appended.
const GridCellStyle* GridXlsWriter::cellStyleAt(int col, int row)
{
    Cell* c = cellAt(col, row);
    if (!c)
        return nullptr;
    const int index = c->xf <= 16 ? 0 : c->xf - 16;
    // In an empty list style 0 does not exist and style() would throw.
    if (styles().styleCount() == 0)
        addStyle(defaultCellStyle());
    return &styles().style(index);
}

void GridXlsWriter::applyStyleIndex(int col, int row, int index)
{
    if (Cell* c = cellAt(col, row))
        c->xf = index + 16;
}

void GridXlsWriter::copyCellStyle(int col, int row, int srcCol, int srcRow)
{
    checkSize();
    if (inside(srcCol, srcRow))
        applyStyle(col, row, *cellStyleAt(srcCol, srcRow));
}

// Stores first row, last row, first column, last column, the order in which buildStream writes
// them. The area is cut at the sheet limits: column 250 with width 10 keeps columns 250 to 255. An
// area left without rows or columns is dropped. Note that height comes before width in the
// arguments.
void GridXlsWriter::mergeArea(int col, int row, int height, int width)
{
    width = std::min(width, MaxColumns - col);
    height = std::min(height, MaxRows - row);
    if (width < 1 || height < 1)
        return;
    m_ranges.push_back({row, row + height - 1, col & 0xFF, (col + width - 1) & 0xFF});
}

// A single cell only gets the style. A larger area is also merged and kept in m_styledRanges,
// since ranges from mergeArea alone carry no style. resolveXfs gives the marked cells the XF of
// the top-left cell, so restyling that cell later restyles the area, while restyling another cell
// of it has no effect on the output.
void GridXlsWriter::styleArea(int col, int row, int height, int width, int index)
{
    if (col >= 255 || row >= 65535)
        return;
    if (height == 1 && width == 1) {
        applyStyleIndex(col, row, index);
        return;
    }
    mergeArea(col, row, height, width);
    width = std::min(width, MaxColumns - col);
    height = std::min(height, MaxRows - row);
    m_styledRanges.push_back({row, row + height - 1, col, col + width - 1});
    for (int c = col; c < col + width; ++c) {
        for (int r = row; r < row + height; ++r) {
            if (inside(c, r)) {
                Cell& cell = m_cells[size_t(c) * size_t(m_rows) + size_t(r)];
                cell.merged = true;
                cell.xf = index + 16;
            }
        }
    }
}

void GridXlsWriter::putDouble(int col, int row, double value)
{
    if (Cell* c = cellAt(col, row)) {
        c->type = Number;
        c->number = value;
    }
}

// A double holds every 32-bit integer exactly, so no separate integer type is needed.
void GridXlsWriter::putInteger(int col, int row, qint32 value)
{
    putDouble(col, row, double(value));
}

// The text is stored as the bytes of the record, two for each 16-bit unit when wide.
void GridXlsWriter::putLabel(int col, int row, const QString& text, bool wide)
{
    if (Cell* c = cellAt(col, row)) {
        c->type = Label;
        c->textWide = wide;
        c->text = wide ? utf16(text) : wideToAnsi(text);
    }
}

// Appends the text to the shared string table, which is kept as ready record bodies: the first
// block becomes the SST record, the others its continuations. The place of each string is noted
// for the index record that buildStream adds.
void GridXlsWriter::putShared(int col, int row, const QString& whole)
{
    Cell* c = cellAt(col, row);
    if (!c)
        return;
    if (whole.size() > MaxSharedChars)
        m_longTexts.append(QPoint(col, row));
    const QString text = whole.left(MaxSharedChars);
    if (m_sstBlocks.empty())
        m_sstBlocks.emplace_back(8, '\0'); // the two counts
    // The 3-byte string header must not be split between blocks, so a block without room for it is
    // closed.
    if (m_sstBlocks.back().size() > 8188)
        m_sstBlocks.emplace_back();
    QByteArray* block = &m_sstBlocks.back();
    m_sstPlaces.emplace_back(int(m_sstBlocks.size()) - 1, int(block->size()));
    const int used = int(block->size());
    u16(*block, int(text.size()));
    u8(*block, 1);
    // Bodies stay within 8192 bytes. A text of 4096 characters that starts in the first block
    // after its 8 count bytes leaves 4090 characters there and 6 for a continuation.
    qsizetype done = std::min<qsizetype>(text.size(), (8189 - used) / 2);
    *block += utf16(text.left(done));
    while (done < text.size()) {
        // A continued string repeats the flag byte, 1 for 16-bit characters. The pointer is taken
        // anew because emplace_back may move the blocks.
        m_sstBlocks.emplace_back();
        block = &m_sstBlocks.back();
        u8(*block, 1);
        const qsizetype part = std::min<qsizetype>(text.size() - done, 4095);
        *block += utf16(text.mid(done, part));
        done += part;
    }
    c->type = LabelSst;
    // Equal texts are not joined; each call gets the next string number.
    c->sst = m_sstCount++;
}

// Bytes above 127 are decoded with the charset of the cell's style, so the style has to be applied
// before the text. Such text is a label below 128 bytes and a shared string from there on; plain
// ASCII stays a label up to 255 bytes. Empty text leaves the cell as it is.
void GridXlsWriter::putText(int col, int row, const QByteArray& text)
{
    if (text.isEmpty())
        return;
    Cell* c = cellAt(col, row);
    if (!c)
        return;
    const bool high =
        std::any_of(text.begin(), text.end(), [](char ch) { return uchar(ch) > 127; });
    if (high) {
        const QString wide = ansiToWide(text, cellStyleAt(col, row)->fontCharset);
        if (text.size() < 128)
            putLabel(col, row, wide, true);
        else
            putShared(col, row, wide);
    } else if (text.size() >= 256) {
        putShared(col, row, QString::fromLatin1(text));
    } else {
        putLabel(col, row, QString::fromLatin1(text), false);
    }
}

void GridXlsWriter::putWideText(int col, int row, const QString& text)
{
    if (text.isEmpty())
        return;
    if (text.size() > 127)
        putShared(col, row, text);
    else
        putLabel(col, row, text, true);
}

// The value counts days from 1899-12-30, while the workbook starts with 1 January 1900 as 1 and
// has a 29 February 1900 as day 60. Days 1 to 60 therefore move down by one: 1900-02-28 comes in
// as 60 and is stored as 59. Negative days move too. The type follows from the shifted value, not
// from the unnamed argument: 0.75 is TimeOnly, 45000 DateOnly, 45000.5 DateTime.
void GridXlsWriter::putDate(int col, int row, double v, quint16)
{
    Cell* c = cellAt(col, row);
    if (!c)
        return;
    double whole = std::floor(v);
    if (whole < 0 || (whole >= 1 && whole <= 60))
        v -= 1;
    whole = std::floor(v);
    c->type = whole == 0 ? TimeOnly : (v == whole ? DateOnly : DateTime);
    c->number = v;
}

// Nulls and types without a case leave the cell as setTableSize or an earlier call made it.
void GridXlsWriter::putValue(int col, int row, const QVariant& value)
{
    if (value.isNull())
        return;
    switch (value.metaType().id()) {
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
        putInteger(col, row, qint32(value.toLongLong()));
        break;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        if (beyondDouble(value))
            putWideText(col, row, value.toString());
        else
            putDouble(col, row, value.toDouble());
        break;
    case QMetaType::Float:
    case QMetaType::Double:
        putDouble(col, row, value.toDouble());
        break;
    case QMetaType::QDate:
        if (beforeSerials(value.toDate()))
            putWideText(col, row, value.toDate().toString(Qt::ISODate));
        else
            putDate(col, row, serialOf(QDateTime(value.toDate(), QTime(0, 0))), DateOnly);
        break;
    case QMetaType::QDateTime:
        // A time of midnight leaves no fraction, so putDate stores such a value as DateOnly.
        if (beforeSerials(value.toDateTime().date()))
            putWideText(col, row,
                        value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
        else
            putDate(col, row, serialOf(value.toDateTime()), DateTime);
        break;
    case QMetaType::QTime:
        // The time becomes a fraction of the day: 18:00 gives 0.75.
        putDate(col, row, value.toTime().msecsSinceStartOfDay() / 86400000.0, TimeOnly);
        break;
    case QMetaType::QString:
        putWideText(col, row, value.toString());
        break;
    case QMetaType::Bool:
        if (Cell* c = cellAt(col, row)) {
            c->type = BoolErr;
            c->flag = value.toBool();
        }
        break;
    case QMetaType::QByteArray: {
        QByteArray bytes = value.toByteArray();
        // Removing the carriage returns leaves a single line feed for each CR LF pair.
        bytes.replace('\r', QByteArray());
        putText(col, row, bytes);
        break;
    }
    default:
        break;
    }
}

// Palette places above m_cursor are taken, the others free. A taken match is reused, a free match
// is swapped to the cursor and taken, and an unknown colour overwrites the entry at the cursor.
// With m_cursor at 55, a colour found at place 10 moves to 55 and returns 63; the next new colour
// gets 62. Taken places no longer move, so indexes already given out stay right.
int GridXlsWriter::paletteIndex(ExportRgb color, int use)
{
    if (use == FontUse && color == 0)
        return 0x7FFF;
    if (use == FillUse && color == exportSystemColors().window)
        return 64;
    if (use == BorderUse && color == 0)
        return 64;
    for (int i = 55; i >= 0; --i) {
        if (m_palette[size_t(i)] != color)
            continue;
        if (i > m_cursor)
            return i + 8;
        std::swap(m_palette[size_t(i)], m_palette[size_t(m_cursor)]);
        return 8 + m_cursor--;
    }
    if (m_cursor >= 0) {
        m_palette[size_t(m_cursor)] = color;
        return 8 + m_cursor--;
    }
    // With the palette full, a new colour falls back to automatic.
    return use == FontUse ? 0x7FFF : 64;
}

// Builds a font record body, with the size in twentieths of a point (10 becomes 200), and reuses
// an equal one. Numbering starts at 6: buildStream writes five fonts first, and BIFF leaves out
// font number 4, so those are 0 to 3 and 5.
int GridXlsWriter::makeFont(const GridCellStyle& s)
{
    const QString name = s.faceName();
    QByteArray b;
    u16(b, s.fontSize * 20);
    u16(b, ((s.fontStyle & fontstyle::Italic) ? 0x0002 : 0) |
               ((s.fontStyle & fontstyle::StrikeOut) ? 0x0008 : 0));
    u16(b, paletteIndex(s.fontColor, FontUse));
    u16(b, (s.fontStyle & fontstyle::Bold) ? 700 : 400);
    u16(b, 0);
    u8(b, (s.fontStyle & fontstyle::Underline) ? 1 : 0);
    u8(b, 0);
    u8(b, s.fontCharset);
    u8(b, 0);
    u8(b, int(name.size()));
    u8(b, 1);
    b += utf16(name);
    for (size_t i = 0; i < m_fonts.size(); ++i) {
        if (m_fonts[i] == b)
            return 6 + int(i);
    }
    m_fonts.push_back(b);
    return 6 + int(m_fonts.size()) - 1;
}

// Joins a style with the number format of the cell type, so one style used for a date and for a
// plain number gives two XFs. Font, border and fill colours may each take a palette place, which
// is why this must run before the palette is written. Numbers start at 17, after the built-in XFs
// 0 to 16.
int GridXlsWriter::makeXf(const GridCellStyle& s, const Cell& cell, bool merged)
{
    QByteArray b = builtinXf(0, 0, 0x0001, 0x00);
    set16(b, 0, makeFont(s));
    int format = 0;
    switch (cell.type) {
    case DateTime:
        format = 22;
        break;
    case DateOnly:
        format = 14;
        break;
    case TimeOnly:
        format = 21;
        break;
    case Currency:
        format = 5;
        break;
    default:
        break;
    }
    set16(b, 2, format);
    // The horizontal alignment field has 0 for general, so the style's value is moved up by one;
    // 0x08 turns on text wrapping.
    b[6] = char((int(s.align) + 1) | 0x08);
    if (merged)
        b[8] = char(0x20);
    b[9] = char(0xFC);
    // Left, right, top, bottom from the style's left, right, up and down borders.
    const int sides[4] = {GridCellStyle::Left, GridCellStyle::Right, GridCellStyle::Up,
                          GridCellStyle::Down};
    int lines = 0;
    quint32 colours[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        const CellBorder& border = s.borders[size_t(sides[i])];
        if (border.isDefault || border.width <= 0)
            continue;
        // Each side takes four bits, left lowest. A left border of width 1 and a lower one of
        // width 3 give 0x0001 | 0x5000 = 0x5001.
        const int line = border.width == 1 ? 1 : border.width == 2 ? 2 : 5;
        lines |= line << (4 * i);
        colours[i] = quint32(paletteIndex(border.color, BorderUse)) & 0x7F;
    }
    set16(b, 10, lines);
    // Seven bits for each colour: left and right in the lower half, top and bottom in the upper
    // half, which starts at bit 16.
    quint32 c = colours[0] | (colours[1] << 7) | (colours[2] << 16) | (colours[3] << 23);
    set32(b, 12, c);
    if (s.brushSolid) {
        const int f = paletteIndex(s.brushBkColor, FillUse);
        // Index 64, from the window colour or a full palette, means no fill pattern; other colours
        // get the solid one.
        const int low = f == 64 ? 0 : (1 << 10);
        const int high = (f & 0x7F) | 0x2080;
        set16(b, 16, low);
        set16(b, 18, high);
    }
    for (size_t i = 0; i < m_xfs.size(); ++i) {
        if (m_xfs[i] == b)
            return 17 + int(i);
    }
    m_xfs.push_back(b);
    return 17 + int(m_xfs.size()) - 1;
}

// The 984 bytes are the records of fixed size: 920 in the globals, with the five first fonts, the
// 17 built-in XFs and the sheet entry without its name, and 64 in the worksheet. Other records add
// their body and 4 header bytes. resolveXfs has to come first, because it creates the fonts and
// XFs and turns the date types into Number.
qint64 GridXlsWriter::computedStreamLength()
{
    resolveXfs();
    qint64 l = 984;
    for (const QByteArray& b : m_fonts)
        l += 4 + b.size();
    for (const QByteArray& b : m_xfs)
        l += 4 + b.size();
    l += 2 * m_sheetName.size();
    if (!m_sstBlocks.empty()) {
        for (const QByteArray& b : m_sstBlocks)
            l += 4 + b.size();
        // The string index has n entries, one for every d strings; both grow until d * n covers
        // the count. 100 strings end at d = 32 and n = 4, with entries for strings 0, 32, 64 and
        // 96.
        qint64 d = 8, n = 1;
        const qint64 count = m_sstCount;
        while (count > d * n) {
            d += 8;
            if (n < 127 && count > d * n)
                n += 1;
        }
        while (count < d * (n - 1))
            n -= 1;
        l += 4 + 8 * n + 2;
    }
    for (const auto& [c, b] : m_colInfo)
        l += 4 + b.size();
    for (const QByteArray& b : m_rowInfo)
        l += 4 + b.size();
    for (const Cell& cell : m_cells) {
        switch (cell.type) {
        case BoolErr:
            l += 4 + 8;
            break;
        case Label:
            l += 4 + 9 + cell.text.size();
            break;
        case LabelSst:
            l += 4 + 10;
            break;
        case Blank:
            l += 4 + 6;
            break;
        default:
            l += 4 + 14;
            break;
        }
    }
    const qint64 n = qint64(m_ranges.size());
    // Eight bytes for each range, and six for each record's header and count, with up to 1024
    // ranges in a record.
    if (n > 0)
        l += 8 * n + 6 * ((n + 1023) / 1024);
    return l;
}

// Replaces style indexes by XF numbers, once only: a second pass would read the XF numbers as
// style indexes. Cells put after the first run would therefore go out wrongly, so all content must
// be in place.
void GridXlsWriter::resolveXfs()
{
    if (styles().styleCount() == 0)
        addStyle(defaultCellStyle());
    // The XFs: areas take the XF of their top-left cell, with the merge flag.
    if (!m_resolved) {
        m_resolved = true;
        std::vector<int> resolved(m_cells.size(), -1);
        // Ranges are taken in the order they were styled, so where two overlap the later one wins.
        for (const auto& range : m_styledRanges) {
            if (!inside(range[2], range[0]))
                continue;
            const Cell& top = m_cells[size_t(range[2]) * size_t(m_rows) + size_t(range[0])];
            const int index = top.xf <= 16 ? 0 : top.xf - 16;
            const int xf = makeXf(styles().style(index), top, true);
            for (int c = range[2]; c <= range[3]; ++c) {
                for (int r = range[0]; r <= range[1]; ++r) {
                    if (inside(c, r) && m_cells[size_t(c) * size_t(m_rows) + size_t(r)].merged)
                        resolved[size_t(c) * size_t(m_rows) + size_t(r)] = xf;
                }
            }
        }
        for (size_t i = 0; i < m_cells.size(); ++i) {
            Cell& cell = m_cells[i];
            const int index = cell.xf <= 16 ? 0 : cell.xf - 16;
            cell.xf = resolved[i] >= 0 ? resolved[i] : makeXf(styles().style(index), cell, false);
            // The type is changed only now, since makeXf needed it to choose the number format.
            if (cell.type >= DateTime && cell.type <= Currency)
                cell.type = Number;
        }
    }
}

// Assembles the globals and then the single worksheet. resolveXfs runs first because the font, XF
// and palette records near the start depend on what it collects from the cells.
QByteArray GridXlsWriter::buildStream()
{
    resolveXfs();
    QByteArray out;
    // 4. Workbook globals.
    record(out, 0x0809, bof(0x0005));
    {
        QByteArray b;
        u16(b, 0);
        record(out, 0x013D, b);
    }
    {
        QByteArray b;
        for (int v : {480, 105, 17100, 9855, 0x0038, 0, 0, 1, 600})
            u16(b, v);
        record(out, 0x003D, b);
    }
    for (int i = 0; i < 5; ++i) {
        QByteArray b;
        for (int v : {200, 0, 0x7FFF, 400, 0})
            u16(b, v);
        for (int v : {0, 0, 0, 0, 5, 1})
            u8(b, v);
        b += utf16(QStringLiteral("Arial"));
        record(out, 0x0031, b);
    }
    for (const QByteArray& b : m_fonts)
        record(out, 0x0031, b);
    // Cells refer to XFs from 17 on, so exactly 17 must precede the collected ones. Number 15 is
    // the one that the column and row records name.
    for (int i = 0; i <= 16; ++i) {
        int font = 0, format = 0, type = 0xFFF5, used = 0xF4;
        if (i == 0)
            used = 0;
        else if (i <= 2)
            font = 1;
        else if (i <= 4)
            font = 2;
        else if (i == 15)
            type = 0x0001, used = 0;
        else if (i == 16)
            font = 1, format = 43, used = 0xF8;
        record(out, 0x00E0, builtinXf(font, format, type, used));
    }
    for (const QByteArray& b : m_xfs)
        record(out, 0x00E0, b);
    {
        QByteArray b;
        u16(b, 56);
        for (ExportRgb c : m_palette) {
            u8(b, int(c & 0xFF));
            u8(b, int((c >> 8) & 0xFF));
            u8(b, int((c >> 16) & 0xFF));
            u8(b, 0);
        }
        record(out, 0x0092, b);
    }
    const int styleRecords[6][2] = {{0x8010, 3}, {0x8011, 6}, {0x8012, 4},
                                    {0x8013, 7}, {0x8000, 0}, {0x8014, 5}};
    for (const auto& s : styleRecords) {
        QByteArray b;
        u16(b, s[0]);
        u8(b, s[1]);
        u8(b, 0xFF);
        record(out, 0x0293, b);
    }
    // Place of the sheet's stream position, 4 bytes into the record; it is filled in once the
    // globals are complete.
    const int boundSheetAt = int(out.size()) + 4;
    {
        QByteArray b;
        u32(b, 0);
        u8(b, 0);
        u8(b, 0);
        u8(b, int(m_sheetName.size()));
        u8(b, 1);
        b += utf16(m_sheetName);
        record(out, 0x0085, b);
    }
    if (!m_sstBlocks.empty()) {
        // Total and distinct count are the same, because putShared does not join equal texts.
        set32(m_sstBlocks.front(), 0, m_sstCount);
        set32(m_sstBlocks.front(), 4, m_sstCount);
        std::vector<qint64> blockAt; // stream position of each block's record header
        for (size_t i = 0; i < m_sstBlocks.size(); ++i) {
            blockAt.push_back(out.size());
            record(out, i == 0 ? 0x00FC : 0x003C, m_sstBlocks[i]);
        }
        // Must reach the same n as computedStreamLength, or the lengths differ and writeOutput
        // throws.
        qint64 d = 8, n = 1;
        const qint64 count = m_sstCount;
        while (count > d * n) {
            d += 8;
            if (n < 127 && count > d * n)
                n += 1;
        }
        while (count < d * (n - 1))
            n -= 1;
        QByteArray b;
        u16(b, int(d));
        for (qint64 j = 0; j < n; ++j) {
            const qint64 first = d * j;
            if (first < qint64(m_sstPlaces.size())) {
                // The noted offset is within the block body; adding 4 for the record header gives
                // the position in the record and, with blockAt, in the stream.
                const auto [block, offset] = m_sstPlaces[size_t(first)];
                u32(b, quint32(blockAt[size_t(block)] + 4 + offset));
                u16(b, 4 + offset);
            } else {
                u32(b, 0);
                u16(b, 0);
            }
            u16(b, 0);
        }
        record(out, 0x00FF, b);
    }
    {
        QByteArray b;
        u16(b, 1);
        u16(b, 0x0401);
        record(out, 0x01AE, b);
        QByteArray e;
        u16(e, 1);
        u16(e, 0);
        u16(e, 0);
        u16(e, 0);
        record(out, 0x0017, e);
    }
    record(out, 0x000A, QByteArray());
    // The worksheet begins right here, so the current size is its position.
    set32(out, boundSheetAt, quint32(out.size()));

    // 5. The worksheet.
    record(out, 0x0809, bof(0x0010));
    {
        QByteArray b;
        u32(b, 0);
        u32(b, quint32(std::max(m_rows, 0) + 1));
        u16(b, 0);
        u16(b, std::max(m_cols, 0) + 1);
        u16(b, 0);
        record(out, 0x0200, b);
    }
    {
        QByteArray b;
        // The two values differ only in bit 0x0002, which shows the grid lines.
        u16(b, m_showLines ? 0x06B6 : 0x06B4);
        u16(b, 0);
        u16(b, 0);
        u32(b, 64);
        u16(b, 0);
        u16(b, 0);
        u32(b, 0);
        record(out, 0x023E, b);
    }
    for (const auto& [c, b] : m_colInfo)
        record(out, 0x007D, b);
    for (const QByteArray& b : m_rowInfo)
        record(out, 0x0208, b);
    // Every cell gets a record, an empty one too, so that its XF with borders and fill is kept.
    for (int c = 0; c < m_cols; ++c) {
        for (int r = 0; r < m_rows; ++r) {
            const Cell& cell = m_cells[size_t(c) * size_t(m_rows) + size_t(r)];
            QByteArray b;
            u16(b, r);
            u16(b, c);
            u16(b, cell.xf);
            switch (cell.type) {
            case Number:
                f64(b, cell.number);
                break;
            case BoolErr:
                u8(b, cell.flag ? 1 : 0);
                u8(b, 0);
                break;
            case Label:
                // The field counts characters, while wide text is held as two bytes each.
                u16(b, int(cell.textWide ? cell.text.size() / 2 : cell.text.size()));
                u8(b, cell.textWide ? 1 : 0);
                b += cell.text;
                break;
            case LabelSst:
                u32(b, cell.sst);
                break;
            default:
                break;
            }
            record(out, cell.type, b);
        }
    }
    // The split keeps a record at 1024 * 8 + 2 = 8194 bytes, below the BIFF8 limit of 8224.
    for (size_t i = 0; i < m_ranges.size(); i += 1024) {
        const size_t end = std::min(m_ranges.size(), i + 1024);
        QByteArray b;
        u16(b, int(end - i));
        for (size_t k = i; k < end; ++k) {
            for (int v : m_ranges[k])
                u16(b, v);
        }
        record(out, 0x00E5, b);
    }
    record(out, 0x000A, QByteArray());
    return out;
}

// Gives the bare stream without the compound file around it. Unlike writeOutput it does not refuse
// long texts, which appear cut to 4096 characters.
QByteArray GridXlsWriter::workbookStream()
{
    return buildStream();
}

// Nothing reaches the target before commit, so each throw here leaves an existing file as it was.
// Column and row of the first long text are raised by one, since users count from 1.
void GridXlsWriter::writeOutput()
{
    if (!m_longTexts.isEmpty())
        throw GridExportDataError(
            gridText("grid.XlsTextTooLong",
                     "%1 text(s) are longer than 4096 characters, the most a cell of this Excel "
                     "file holds (the first in column %2, row %3). Nothing was written.")
                .arg(m_longTexts.size())
                .arg(m_longTexts.first().x() + 1)
                .arg(m_longTexts.first().y() + 1));
    const qint64 length = computedStreamLength();
    const QByteArray stream = buildStream();
    // The two agree unless a record was changed in only one of the functions; the compound file
    // prefix is built from this length and has to match the stream.
    if (stream.size() != length)
        throw GridExportDataError(QStringLiteral("Error write XLS file"));
    m_file->write(GridCompoundFile::prefix(length));
    m_file->write(stream);
    if (!m_file->commit())
        throw GridExportDataError(QStringLiteral("Error write XLS file"));
}

} // namespace calvenor::sqledit
