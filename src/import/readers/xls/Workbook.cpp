/*
 * Reads an Excel workbook stream (BIFF8) into memory and gives its cells out as typed values or as
 * text. Workbook::load walks the substreams in stream order: the globals fill the string pool, the
 * formats and the sheet names, and each worksheet that follows becomes a Worksheet, whose shared
 * texts are checked against that pool. A Worksheet keeps one small packed record per cell and puts
 * what does not fit in it (long numbers, own texts, formulas) into side tables reached by index.
 * Cells are appended as they come and put into row and column order later, by settleCells(). Some
 * const methods change state: they settle cells, unpack rows and keep lists and date texts for the
 * next call.
 */
#include "import/readers/xls/Workbook.h"

#include "import/readers/xls/AppendLatin1.h"
#include "import/readers/xls/BiffRecords.h"
#include "import/readers/xls/CompoundFile.h"
#include "import/readers/xls/GeneralNumber.h"
#include "import/readers/xls/XlsError.h"

#include "import/ImportConversions.h"

#include "text/DateTimeFormat.h"

#include <QCalendar>
#include <QFileInfo>

#include <sys/mman.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>

namespace calvenor::importer::xls {

namespace {

// The record ids the loaders switch on. A record with another id is passed over by the default
// branches, so reading a new kind takes both an id here and a case in loadGlobals or loadSheet.
enum : quint16
{
    IdFormula = 0x0006,
    IdEof = 0x000A,
    IdName = 0x0018,
    IdDateMode = 0x0022,
    IdBoundSheet = 0x0085,
    IdMulRk = 0x00BD,
    IdMulBlank = 0x00BE,
    IdRString = 0x00D6,
    IdXf = 0x00E0,
    IdSst = 0x00FC,
    IdLabelSst = 0x00FD,
    IdBlank = 0x0201,
    IdNumber = 0x0203,
    IdLabel = 0x0204,
    IdBoolErr = 0x0205,
    IdString = 0x0207,
    IdBof2 = 0x0209,
    // Its content is not read; the id is needed because this record may stand between a formula
    // and the STRING record with its text.
    IdArray = 0x0221,
    IdRk = 0x027E,
    IdFormat = 0x041E,
    IdShrFmla = 0x04BC,
    IdBof = 0x0809,
};

// The one version bofType() accepts, whichever of the two BOF ids the record has.
constexpr quint16 Biff8 = 0x0600;
// Substream types as the BOF gives them: load() reads the first two, skips the chart and fails on
// another type.
constexpr quint16 GlobalsStream = 0x0005;
constexpr quint16 WorksheetStream = 0x0010;
constexpr quint16 ChartStream = 0x0020;

bool isBof(quint16 id)
{
    return id == IdBof || id == IdBof2;
}

// Writes the low byte first, the order u16At reads. Both bytes must already lie inside the data:
// nothing is checked here, so callers compare the token's size with the array first.
void setU16(QByteArray& data, qsizetype at, quint16 value)
{
    data[at] = char(value & 0xFF);
    data[at + 1] = char(value >> 8);
}

// Moves one cell address of a shared formula's tokens onto the cell at (row, column): a relative
// row gets the cell's row added, a relative column the cell's column (modulo 65536 and 256).
void rebaseAddress(QByteArray& t, qsizetype rowAt, qsizetype columnAt, quint16 row, quint16 column)
{
    // The column word carries two flags above its low byte: 0x8000 makes the row relative, 0x4000
    // the column. Offsets wrap, which is how negative ones work: for the cell at row 5, column 3,
    // a row of 0xFFFF becomes 4 and a column word of 0xC0FF becomes 0xC002, its flags kept.
    const quint16 field = u16At(t, columnAt);
    if (field & 0x8000)
        setU16(t, rowAt, quint16(u16At(t, rowAt) + row));
    if (field & 0x4000)
        setU16(t, columnAt, quint16((field & 0xFF00) | ((field + column) & 0xFF)));
}

// The tokens of a shared formula made the tokens of the cell at (row, column). Throws for a token
// it cannot step over.
void rebaseTokens(QByteArray& t, quint16 row, quint16 column)
{
    // The message counts row and column from 1, while the tokens and cells count from 0. The
    // lambda always throws, so the code after a call to it is not reached.
    const auto unsupported = [&](quint8 id) {
        throw XlsFileError(
            excelText("formulaNotSupported", {QString::number(row + 1), QString::number(column + 1),
                                              QString::number(id, 16).rightJustified(2, u'0')}));
    };
    // Walks token by token: each id decides a size of at least 1, so the loop always moves on. The
    // sizes come from ids and length fields, never from the target cell, so tokens that pass for
    // one cell pass for every cell that shares them.
    qsizetype i = 0;
    while (i < t.size()) {
        quint8 id = quint8(t[i]);
        qsizetype size = 0;
        if (id >= 0x03 && id <= 0x16) {
            size = 1;
        } else if (id == 0x17) {
            if (i + 2 >= t.size())
                unsupported(id);
            // A text token: id, length, option byte, then the characters, two bytes each when the
            // lowest option bit is set. Five 16-bit characters give 3 + 5 * 2 = 13 bytes.
            size = 3 + qsizetype(quint8(t[i + 1])) * ((quint8(t[i + 2]) & 1) ? 2 : 1);
        } else if (id == 0x19) {
            size = 4;
            // With option bit 0x04 a table follows whose 16-bit number n stands for n + 1 entries
            // of two bytes: n = 3 gives 4 + 2 * 4 = 12 bytes. A token cut off before that number
            // keeps size 4 and fails the length check below.
            if (i + 3 < t.size() && (quint8(t[i + 1]) & 0x04))
                size += 2 * (qsizetype(u16At(t, i + 2)) + 1);
        } else if (id == 0x1C || id == 0x1D) {
            size = 2;
        } else if (id == 0x1E) {
            size = 3;
        } else if (id == 0x1F) {
            size = 9;
        } else if (id >= 0x20 && id < 0x80) {
            // From 0x20 on, the low five bits name the kind of token and the bits above them are a
            // class that does not change the size, so 0x24, 0x44 and 0x64 are handled alike.
            quint8 low = id & 0x1F;
            // Taking 8 off turns 0x4C into 0x44 and leaves the class bits alone. The new id must
            // be written back, so that a reader of the finished tokens sees an ordinary reference
            // and does not add the cell's place again.
            if (low == 0x0C || low == 0x0D) { // relative reference or area: made plain
                id = quint8(id - 8);
                low = id & 0x1F;
                t[i] = char(id);
            }
            switch (low) {
            case 0x00:
                size = 8;
                break;
            case 0x01:
                size = 3;
                break;
            case 0x02:
                size = 4;
                break;
            case 0x03:
                size = 5;
                break;
            case 0x19:
                size = 7;
                break;
            case 0x04:
            case 0x0A:
                size = 5;
                // The address is touched only when the whole token is there; a shorter one reaches
                // the length check after the switch and throws there.
                if (i + size <= t.size())
                    rebaseAddress(t, i + 1, i + 3, row, column);
                break;
            case 0x05:
            case 0x0B:
                size = 9;
                if (i + size <= t.size()) {
                    // An area keeps its two rows first and its two columns after them, so the
                    // first corner is at +1 and +5, the second at +3 and +7.
                    rebaseAddress(t, i + 1, i + 5, row, column);
                    rebaseAddress(t, i + 3, i + 7, row, column);
                }
                break;
            case 0x1A:
            case 0x1C:
                size = 7;
                // Two more bytes stand between the id and the address here, which moves the row to
                // +3 and the column to +5.
                if (i + size <= t.size())
                    rebaseAddress(t, i + 3, i + 5, row, column);
                break;
            case 0x1B:
            case 0x1D:
                size = 11;
                if (i + size <= t.size()) {
                    rebaseAddress(t, i + 3, i + 7, row, column);
                    rebaseAddress(t, i + 5, i + 9, row, column);
                }
                break;
            default:
                unsupported(id);
            }
        } else {
            unsupported(id);
        }
        // A token that runs past the end fails here, before i can step beyond the array.
        if (i + size > t.size())
            unsupported(id);
        i += size;
    }
}

// Points every formula that only points at a shared formula (a single token 0x01 naming the
// shared range's first cell) at the shared formula's tokens, kept once among the sheet's formula
// tokens however many cells share them: the tokens never take more room than the sheet's records.
// Each shared formula's tokens are checked at its first cell, so a token the reader cannot step
// over fails the load as it would for a cell's own tokens.
void pointAtSharedFormulas(Formulas& formulas, std::vector<char, LargePageAllocator<char>>& tokens,
                           const std::map<quint32, QByteArray>& shared)
{
    std::map<quint32, qsizetype> kept; // by the shared formula's first cell: where its tokens are
    for (FormulaEntry& f : formulas) {
        const QByteArrayView own(tokens.data() + f.tokensAt, f.tokensSize);
        // A pointer is five bytes: the id 0x01, then the row and the column of the shared range's
        // first cell. Other formulas keep their own tokens.
        if (own.size() != 5 || quint8(own[0]) != 0x01)
            continue;
        // Column in the high half and row in the low half, the same key loadSheet builds from the
        // SHRFMLA record. It has to be read before the insert below, which may move the buffer
        // that `own` looks into.
        const quint32 key = quint32(u16At(own, 3)) << 16 | u16At(own, 1);
        const auto found = shared.find(key);
        if (found == shared.end())
            throw XlsFileError(excelText("sharedFormulaNotFound"));
        auto [place, first] = kept.try_emplace(key, qsizetype(tokens.size()));
        if (first) {
            // The moved copy serves only as the check and is dropped. What is kept are the tokens
            // as they stood in the record, because Worksheet::unpack rebases a fresh copy for each
            // cell; storing the moved ones would add the first cell's place twice.
            QByteArray moved = found->second;
            rebaseTokens(moved, f.row, f.column);
            tokens.insert(tokens.end(), found->second.cbegin(), found->second.cend());
        }
        f.tokensAt = place->second;
        f.tokensSize = quint32(found->second.size());
        // Tells unpack() that these tokens are still relative and must be moved onto the cell's
        // own place.
        f.shared = true;
    }
}

// Fails for a cell record too short to hold its fields: one without even its place is named
// apart.
[[noreturn]] [[gnu::noinline]] void throwShortCell(const BiffRecord& r)
{
    if (r.data.size() < 4) {
        throw XlsFileError(
            excelText("recordInvalid", {QString::number(r.id, 16).toUpper()}) + QLatin1Char(' ') +
            excelText("atRecord",
                      {QStringLiteral("%1").arg(r.id, 4, 16, QLatin1Char('0')).toUpper(),
                       QString::number(r.offset)}));
    }
    throwInvalid(r.id, r.offset);
}

// Version and substream type of a BOF record.
quint16 bofType(const BiffRecord& r)
{
    // Only the first 4 bytes are needed: the version at 0 and the type at 2. Another version is an
    // ImportError of its own and not reported as a damaged record.
    if (r.data.size() < 4)
        throwInvalid(r.id, r.offset);
    if (u16At(r.data, 0) != Biff8)
        throw ImportError(excelText("badVersion"));
    return u16At(r.data, 2);
}

// Passes over a substream the reader does not read (a chart) up to its EOF.
void skipSubstream(BiffStream& stream)
{
    BiffRecord r;
    // The caller has already read the substream's BOF, hence depth 1. Nested substreams raise it,
    // so the loop stops at the EOF that closes the outer one; a stream ending earlier is an error.
    int depth = 1;
    while (depth > 0) {
        if (!stream.next(r))
            throwInvalid(IdEof, stream.position());
        if (isBof(r.id))
            ++depth;
        else if (r.id == IdEof)
            --depth;
    }
}

// Takes out quoted texts, escaped and padding characters and bracketed parts (colours,
// conditions, locales; elapsed-time units stay) of a number format.
QString formatLetters(const QString& format)
{
    // What is left is searched for date and time letters, so letters that are not codes must go:
    // the "d" of [Red] would otherwise make a number format a date. For example "[$-409]d\-mmm"
    // becomes "dmmm" and "[h]:mm" becomes "h:mm".
    QString out;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c == u'"') {
            const qsizetype end = format.indexOf(u'"', i + 1);
            // A quote that is never closed swallows the rest of the format, and so does an open
            // bracket further down.
            i = end < 0 ? format.size() : end;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            // These three characters apply to the one after them, so both are dropped.
            ++i;
        } else if (c == u'[') {
            const qsizetype end = format.indexOf(u']', i + 1);
            const QString inner = format.mid(i + 1, end < 0 ? -1 : end - i - 1).toLower();
            // An elapsed-time unit is one letter repeated, such as [h] or [ss]. "[Red]" fails the
            // test since its letters differ.
            if (!inner.isEmpty() &&
                std::all_of(inner.cbegin(), inner.cend(), [&](QChar k) { return k == inner[0]; }) &&
                (inner[0] == u'h' || inner[0] == u'm' || inner[0] == u's'))
                out += inner;
            i = end < 0 ? format.size() : end;
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

// --- string pool ---

// Where a pool's string goes as it is read: its 8-bit buffer until a 16-bit character comes.
struct PoolInput
{
    StringPool& pool;
    void latin1(const char* p, qsizetype n)
    {
        // The cast to unsigned char matters: a plain char may be signed, and 0xE9 would then
        // become 0xFFE9 instead of 0x00E9.
        if (pool.m_wide)
            pool.m_chars.insert(pool.m_chars.end(), reinterpret_cast<const unsigned char*>(p),
                                reinterpret_cast<const unsigned char*>(p) + n);
        else
            pool.m_latin1.insert(pool.m_latin1.end(), p, p + n);
    }
    void wide(const char* p, qsizetype n)
    {
        if (!pool.m_wide) {
            // Characters written 16-bit that all fit in 8 bits stay 8-bit.
            char high = 0;
            // Collects the high byte of each character; the result is 0 only if every character
            // fits in 8 bits.
            for (qsizetype i = 0; i < n; ++i)
                high |= p[2 * i + 1];
            if (high == 0) {
                auto& latin1 = pool.m_latin1;
                const size_t at = latin1.size();
                latin1.resize(at + size_t(n));
                char* out = latin1.data() + at;
                for (qsizetype i = 0; i < n; ++i)
                    out[i] = p[2 * i];
                return;
            }
            // From here on the whole pool is 16-bit, and later strings, 8-bit ones included, go to
            // m_chars.
            pool.widen();
        }
        auto& chars = pool.m_chars;
        const size_t at = chars.size();
        chars.resize(at + size_t(n));
        // The source is little-endian and may start at an odd address, which this conversion
        // allows for and a cast to char16_t would not.
        qFromLittleEndian<quint16>(p, n, chars.data() + at);
    }
};

// Adds room on top of what the pool holds, in the buffer in use at the time.
void StringPool::reserve(qsizetype characters, qsizetype strings)
{
    m_ends.reserve(m_ends.size() + size_t(strings));
    if (m_wide)
        m_chars.reserve(m_chars.size() + size_t(characters));
    else
        m_latin1.reserve(m_latin1.size() + size_t(characters));
}

// Copies what was read so far into the 16-bit buffer. m_ends needs no change, because it counts
// characters and not bytes. Taking over the old capacity keeps the room that was reserved for the
// strings still to come.
void StringPool::widen()
{
    m_chars.reserve(m_latin1.capacity());
    m_chars.assign(reinterpret_cast<const unsigned char*>(m_latin1.data()),
                   reinterpret_cast<const unsigned char*>(m_latin1.data() + m_latin1.size()));
    m_latin1 = {};
    m_wide = true;
}

void StringPool::appendFrom(RecordCursor& cursor, int lengthWidth)
{
    PoolInput input{*this};
    cursor.readUnicodeString(input, lengthWidth);
    // Strings lie end to end and only their ends are kept, in 32 bits, so a pool that grows past
    // that range fails instead of wrapping. The strings "ab", "" and "cde" leave the ends 2, 2, 5.
    const qsizetype end = qsizetype(m_wide ? m_chars.size() : m_latin1.size());
    if (end > qsizetype(std::numeric_limits<quint32>::max()))
        cursor.fail();
    m_ends.push_back(quint32(end));
}

// Makes a new QString on each call; view() gives the same text without a copy.
QString StringPool::at(qsizetype index) const
{
    return view(index).toString();
}

// A string runs from the previous one's end to its own: with ends 2, 2, 5, index 1 is empty and
// index 2 covers characters 2 to 4. The index is not checked here (loadSheet checks it for each
// LABELSST), and the view lasts only as long as the pool's buffer stays in place.
QAnyStringView StringPool::view(qsizetype index) const
{
    const qsizetype begin = index > 0 ? qsizetype(m_ends[size_t(index) - 1]) : 0;
    const qsizetype length = qsizetype(m_ends[size_t(index)]) - begin;
    if (m_wide)
        return QStringView(m_chars.data() + begin, length);
    return QLatin1StringView(m_latin1.data() + begin, length);
}

// --- cells ---

void* allocateLargePages(std::size_t bytes)
{
    // Blocks of 1 MiB or more are aligned to 2 MiB and rounded up to whole pages of that size: 3
    // MiB takes 4 MiB of address space. Smaller blocks, and large ones for which the aligned call
    // fails, come from malloc; memory from either way is given back with free().
    constexpr std::size_t page = 2 << 20;
    void* p = nullptr;
    if (bytes >= (1 << 20)) {
        const std::size_t rounded = (bytes + page - 1) / page * page;
        if (posix_memalign(&p, page, rounded) == 0) {
            // Only a hint, so its result is not looked at: if it is refused, the block works with
            // ordinary pages.
            madvise(p, rounded, MADV_HUGEPAGE);
            return p;
        }
    }
    // A size of 0 asks for one byte, because malloc(0) may return null, which would be taken for a
    // failure.
    p = std::malloc(bytes ? bytes : 1);
    if (!p)
        throw std::bad_alloc();
    return p;
}

// --- worksheet ---

namespace {

// The number in the RK form when that form holds it exactly: the high 30 bits of a double whose
// low 34 bits are 0, or a whole number of 30 bits.
bool toRk(double value, quint32& rk)
{
    // Two forms are tried in turn. 1.5 has its low 34 bits clear and becomes 0x3FF80000. 12345678
    // has not, but is a whole number within 30 bits, so it becomes 12345678 * 4 + 2 = 49382714.
    // 0.1 fits neither, and the caller must keep the full double.
    quint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    if ((bits & ((quint64(1) << 34) - 1)) == 0) {
        rk = quint32(bits >> 32);
        return true;
    }
    // The range test comes before the conversion to qint32, which is undefined for values outside
    // its range. The bounds are -2^29 and 2^29, so the shift by two loses nothing.
    if (value >= -536870912.0 && value < 536870912.0 && value == std::trunc(value)) {
        rk = (quint32(qint32(value)) << 2) | 0x02;
        return true;
    }
    return false;
}

} // namespace

// Unpacks a row the first time it is asked for and keeps it. Null stands for a row outside the
// sheet as well as for one without cells. The Row stays at its address until addPacked() or
// finish() drops the unpacked rows.
const Row* Worksheet::findRow(int row) const
{
    if (row < 0 || row >= rowCount())
        return nullptr;
    settle();
    if (rowBegin(row) == rowEnd(row))
        return nullptr;
    if (m_madeRows.size() != size_t(m_rowCount))
        m_madeRows.resize(size_t(m_rowCount));
    std::unique_ptr<Row>& made = m_madeRows[size_t(row)];
    if (!made) {
        made = std::make_unique<Row>();
        // The cells are sorted by column once settled, so the first and the last give the bounds.
        made->minColumn = rowBegin(row)->column;
        made->maxColumn = (rowEnd(row) - 1)->column;
        made->cells.reserve(size_t(rowEnd(row) - rowBegin(row)));
        for (auto it = rowBegin(row); it != rowEnd(row); ++it)
            made->cells.push_back(unpack(row, *it));
    }
    return made.get();
}

const ColumnBounds* Worksheet::findColumn(int column) const
{
    // A minRow below 0 marks a column that was created only because a cell further right made the
    // table longer.
    if (column < 0 || column >= columnCount() || m_columns[size_t(column)].minRow < 0)
        return nullptr;
    return &m_columns[size_t(column)];
}

const PackedCell* Worksheet::packedAt(int row, int column) const
{
    // A place that no sheet can have is an error; one that is possible but beyond this sheet's
    // data is simply null.
    if (row < 0 || row > 65535)
        throw ImportError(excelText("invalidRow", {QString::number(row)}));
    if (column < 0 || column > 255)
        throw ImportError(excelText("invalidColumn", {QString::number(column)}));
    if (row >= rowCount() || column >= columnCount())
        return nullptr;
    settle();
    const auto begin = rowBegin(row);
    const auto end = rowEnd(row);
    if (begin == end)
        return nullptr;
    // Most rows hold their cells side by side: the cell is then as far from the row's first.
    const size_t offset = size_t(column - int(begin->column));
    // For a column left of the row's first cell the difference is negative and, as size_t, huge,
    // so the first test refuses it. With cells in columns 2, 3, 4, column 4 is found at offset 2
    // directly. A gap in the row makes the columns differ and leaves the work to the binary
    // search.
    if (offset < size_t(end - begin) && begin[qsizetype(offset)].column == column)
        return &begin[qsizetype(offset)];
    auto it = std::lower_bound(begin, end, column,
                               [](const PackedCell& c, int col) { return c.column < col; });
    return it != end && it->column == column ? &*it : nullptr;
}

const Cell* Worksheet::cellAt(int row, int column) const
{
    const PackedCell* packed = packedAt(row, column);
    if (!packed)
        return nullptr;
    // packedAt() found a cell, so the row is not empty and findRow() cannot return null; the
    // search then meets the same column among the unpacked cells.
    const Row* made = findRow(row);
    auto it = std::lower_bound(made->cells.begin(), made->cells.end(), column,
                               [](const Cell& c, int col) { return c.column < col; });
    return &*it;
}

double Worksheet::numberOf(const PackedCell& cell) const
{
    // One field, two meanings: with NumberAt it is an index into m_numbers, without it the number
    // itself in RK form.
    return (cell.bits & PackedCell::NumberAt) ? m_numbers[cell.value] : rkToDouble(cell.value);
}

QString Worksheet::textOf(const PackedCell& cell) const
{
    // A text of the sheet's own is handed out as the stored QString, which shares its buffer,
    // whereas a pooled one has to be built.
    if (cell.bits & PackedCell::OwnText)
        return m_texts[qsizetype(cell.index())];
    return textView(cell).toString();
}

// The view points into the string pool or into m_texts and must not outlive them. A cell without
// either text flag gives a null view.
QAnyStringView Worksheet::textView(const PackedCell& cell) const
{
    if ((cell.bits & PackedCell::SharedText) && m_sharedStrings)
        return m_sharedStrings->view(qsizetype(cell.index()));
    if (cell.bits & PackedCell::OwnText)
        return QStringView(m_texts[qsizetype(cell.index())]);
    return {};
}

QString Worksheet::textOf(const FormulaEntry& formula) const
{
    // A negative index means that the formula has no stored text; the caller gets an empty string,
    // as it would for a stored empty one.
    return formula.text >= 0 ? m_texts[formula.text] : QString();
}

// Builds the free-standing form of a cell, with copies of its text and tokens. For a formula the
// result comes from its entry and not from the packed record, whose type may be out of date.
Cell Worksheet::unpack(int row, const PackedCell& p) const
{
    Cell c;
    c.row = quint16(row);
    c.column = p.column;
    c.xf = p.xf;
    if (p.bits & PackedCell::FormulaFlag) {
        const FormulaEntry& f = formulaOf(p);
        c.formula = true;
        c.type = f.type;
        c.boolean = f.boolean;
        c.errorCode = f.errorCode;
        c.number = f.number;
        c.text = textOf(f);
        c.tokens = QByteArray(m_formulaTokens.data() + f.tokensAt, f.tokensSize);
        if (f.shared)
            rebaseTokens(c.tokens, f.row, f.column); // checked when the sheet was read
        return c;
    }
    c.type = p.type();
    switch (c.type) {
    case ValueType::Number:
        c.number = numberOf(p);
        break;
    case ValueType::Text:
        c.text = textOf(p);
        break;
    case ValueType::Boolean:
        c.boolean = p.value != 0;
        break;
    case ValueType::Error:
        c.errorCode = quint8(p.value);
        break;
    case ValueType::Empty:
        break;
    }
    return c;
}

void Worksheet::addCell(Cell&& cell)
{
    // The column is kept in 8 bits, so it must be 0 to 255: 300 would end up as 44.
    PackedCell p;
    p.column = quint8(cell.column);
    p.xf = cell.xf;
    p.setType(cell.type);
    if (cell.formula) {
        FormulaEntry f;
        f.type = cell.type;
        f.boolean = cell.boolean;
        f.errorCode = cell.errorCode;
        f.number = cell.number;
        // An empty result text takes no place in m_texts: textOf() returns an empty string for
        // such an entry anyway.
        if (!cell.text.isEmpty()) {
            f.text = qint32(m_texts.size());
            m_texts.append(std::move(cell.text));
        }
        addFormula(cell.row, p, f, cell.tokens);
    } else if (cell.type == ValueType::Text) {
        addText(cell.row, p, std::move(cell.text));
    } else if (cell.type == ValueType::Number) {
        addNumber(cell.row, p, cell.number);
    } else {
        p.value = cell.type == ValueType::Boolean ? (cell.boolean ? 1 : 0)
                  : cell.type == ValueType::Error ? cell.errorCode
                                                  : 0;
        addPacked(cell.row, p);
    }
}

void Worksheet::addNumber(int row, PackedCell cell, double number)
{
    cell.setType(ValueType::Number);
    // On success toRk() has filled cell.value, and the 8 bytes in m_numbers are saved. On failure
    // the value becomes the index of the number pushed next, so it must be taken before the
    // push_back.
    if (!toRk(number, cell.value)) {
        if (m_numbers.empty() && m_formulaRoom > 0)
            m_numbers.reserve(size_t(m_formulaRoom / 18 + 1)); // a NUMBER record takes 18 bytes
        cell.bits |= PackedCell::NumberAt;
        cell.value = quint32(m_numbers.size());
        m_numbers.push_back(number);
    }
    addPacked(row, cell);
}

void Worksheet::addText(int row, PackedCell cell, QString&& text)
{
    cell.setType(ValueType::Text);
    cell.bits |= PackedCell::OwnText;
    // The index the text is about to get, so this line has to stay ahead of the append.
    cell.value = quint32(m_texts.size());
    m_texts.append(std::move(text));
    addPacked(row, cell);
}

void Worksheet::addFormula(int row, PackedCell cell, const FormulaEntry& formula,
                           QByteArrayView tokens)
{
    if (m_formulas.empty() && m_formulaRoom > 0) {
        // Room for as many formulas as the sheet's records can hold (one takes 26 bytes or
        // more), so that the table is not moved as it grows; untouched room costs nothing.
        m_formulas.reserve(size_t(m_formulaRoom / 26 + 1));
        m_formulaTokens.reserve(size_t(m_formulaRoom));
    }
    // The tokens must not lie in m_formulaTokens itself, since the insert below may move that
    // buffer while reading from them.
    FormulaEntry& f = m_formulas.emplace_back(formula);
    // The entry repeats the cell's place because rebaseTokens() needs it for a shared formula, and
    // pointAtSharedFormulas() sees the entries without their cells.
    f.row = quint16(row);
    f.column = cell.column;
    f.tokensAt = qsizetype(m_formulaTokens.size());
    f.tokensSize = quint32(tokens.size());
    m_formulaTokens.insert(m_formulaTokens.end(), tokens.begin(), tokens.end());
    // This is the type known now. A STRING record may later change the entry's type but not this
    // one, so readers must test FormulaFlag first and take the type from the entry.
    cell.setType(f.type);
    cell.bits |= PackedCell::FormulaFlag;
    cell.value = quint32(m_formulas.size() - 1);
    addPacked(row, cell);
}

void Worksheet::addPacked(int row, const PackedCell& cell)
{
    const int column = cell.column;
    if (size_t(column) >= m_columns.size())
        m_columns.resize(size_t(column) + 1);
    // Bounds are kept up as cells come in; a minRow below 0 means no cell yet, which std::min
    // alone would keep for ever.
    ColumnBounds& c = m_columns[size_t(column)];
    c.minRow = c.minRow < 0 ? row : std::min(c.minRow, row);
    c.maxRow = std::max(c.maxRow, row);
    // While rows only go up, m_rowStart alone tells each cell's row. A first cell in row 2 gives
    // the starts 0, 0, 0, and a second in row 4 gives 0, 0, 0, 1, 1. A cell of the last row needs
    // no entry; one of an earlier row ends this mode, and from then on m_rows names the row of
    // each cell.
    if (m_inRowOrder) {
        if (row >= m_rowCount) // the rows up to this one (empty ones too) start here
            m_rowStart.resize(size_t(row) + 1, quint32(m_cells.size()));
        else if (row + 1 < m_rowCount)
            leaveRowOrder();
    }
    if (!m_inRowOrder)
        m_rows.push_back(quint16(row));
    m_rowCount = std::max(m_rowCount, row + 1);
    m_cells.push_back(cell);
    // The new cell may be out of column order or repeat an earlier one, so lookups must settle
    // again. Rows unpacked so far are dropped, and pointers from findRow() or cellAt() with them.
    m_settled = false;
    m_madeRows.clear();
}

void Worksheet::leaveRowOrder() const
{
    // Writes out the row of each cell held so far: starts 0, 2, 2 with five cells become rows 0,
    // 0, 2, 2, 2. This must happen before the new cell is pushed, so that m_rows and m_cells stay
    // the same length.
    m_rows.resize(m_cells.size());
    for (int r = 0; r < m_rowCount; ++r) {
        const size_t end = r + 1 < m_rowCount ? m_rowStart[size_t(r) + 1] : m_cells.size();
        std::fill(m_rows.begin() + m_rowStart[size_t(r)], m_rows.begin() + qsizetype(end),
                  quint16(r));
    }
    m_rowStart.clear();
    m_inRowOrder = false;
}

void Worksheet::settleCells() const
{
    if (!m_inRowOrder) {
        // Into row order, keeping the order of each row's cells: counted per row, then placed.
        std::vector<quint32, LargePageAllocator<quint32>> start(size_t(m_rowCount) + 1, 0);
        // Counting into the place one further on makes the running sum below give each row's first
        // position. Cells of rows 1, 0, 1 give the counts 0, 1, 2 and the starts 0, 1, 3.
        for (quint16 r : m_rows)
            ++start[size_t(r) + 1];
        for (size_t r = 1; r < start.size(); ++r)
            start[r] += start[r - 1];
        Cells placed(m_cells.size());
        // A separate copy moves forward as cells are placed, so `start` still holds the rows'
        // first positions afterwards. Going through the cells in their old order keeps repeats of
        // a cell in file order.
        std::vector<quint32> next(start.begin(), start.end() - 1);
        for (size_t i = 0; i < m_cells.size(); ++i)
            placed[next[m_rows[i]]++] = m_cells[i];
        m_cells.swap(placed);
        start.pop_back();
        m_rowStart = std::move(start);
        m_rows.clear();
        m_rows.shrink_to_fit();
        m_inRowOrder = true;
    }
    // The starts of the rows up to the last one, and the end.
    m_rowStart.resize(size_t(m_rowCount) + 1);
    // With this end marker a row is always the stretch between two neighbouring starts, the last
    // row included.
    m_rowStart[size_t(m_rowCount)] = quint32(m_cells.size());
    const auto byColumn = [](const PackedCell& a, const PackedCell& b) {
        return a.column < b.column;
    };
    // Each row by column; a later record for the same cell replaces the earlier one.
    quint32 kept = 0;
    for (size_t r = 0; r + 1 < m_rowStart.size(); ++r) {
        const auto begin = m_cells.begin() + m_rowStart[r];
        const auto end = m_cells.begin() + m_rowStart[r + 1];
        // The sort has to be stable: of two records for one cell the later must stay behind the
        // earlier, or the wrong one would win below.
        if (!std::is_sorted(begin, end, byColumn))
            std::stable_sort(begin, end, byColumn);
        // Cells move down in place. `kept` never passes the cell being read, so nothing unread is
        // overwritten: columns 3, 3, 5 become 3 (the second record) and 5, and `kept` grows by
        // two. Only the start of the current row is rewritten, as the next one is still needed as
        // this row's end.
        const quint32 rowStart = kept;
        for (auto it = begin; it != end; ++it) {
            if (kept > rowStart && m_cells[kept - 1].column == it->column)
                m_cells[kept - 1] = *it;
            else
                m_cells[kept++] = *it;
        }
        m_rowStart[r] = rowStart;
    }
    m_rowStart.back() = kept;
    m_cells.resize(kept);
    m_settled = true;
}

void Worksheet::reserve(qsizetype cells)
{
    // load() passes the byte size of the records divided by 8, so this gives the bytes back, for
    // sizing the number and formula tables when their first entry comes. The limits keep a wrong
    // size from asking for more than 65536 * 256 cells.
    m_formulaRoom = std::clamp<qsizetype>(cells * 8, 0, qsizetype(1) << 30);
    m_cells.reserve(size_t(std::clamp<qsizetype>(cells, 0, qsizetype(65536) * 256)));
    m_rowStart.reserve(size_t(std::clamp<qsizetype>(cells, 0, 65536)) + 1);
}

void Worksheet::finish()
{
    // Settling at the end of loading spares the first lookup the sorting.
    settle();
    m_madeRows.clear();
}

// --- workbook ---

void Workbook::clear()
{
    // Leaves m_fileName and m_boundSheets alone: open() sets the name right after this call, and
    // load() empties the other itself.
    m_loaded = false;
    m_date1904 = false;
    // A new pool and not an emptied one, since each worksheet holds the pool through a shared
    // pointer of its own.
    m_sst = std::make_shared<StringPool>();
    m_sstList.clear();
    m_sheetNames.clear();
    m_names.clear();
    m_xfFormats.clear();
    m_xfIsDate.clear();
    m_formats.clear();
    m_sheets.clear();
    m_dateCache = DateCache(); // its texts follow the date system
}

void Workbook::open(const QString& fileName)
{
    // The old content goes first, so a missing file leaves an empty workbook and not the previous
    // one.
    clear();
    m_fileName = fileName;
    if (fileName.isEmpty())
        throw XlsFileError(excelText("noFileName"));
    if (!QFileInfo(fileName).isFile())
        throw XlsFileError(excelText("noFile", {fileName}));
    WorkbookStream stream(fileName);
    load(stream);
}

void Workbook::load(QByteArrayView stream)
{
    load(std::vector<QByteArrayView>{stream});
}

void Workbook::load(const std::vector<QByteArrayView>& pieces, qsizetype window)
{
    PiecesSource source(pieces);
    load(source, window);
}

void Workbook::load(ByteSource& source, qsizetype window)
{
    clear();
    try {
        // A window of 0 or less stands for the default size.
        BiffStream stream(source, window > 0 ? window : BiffStream::DefaultWindow);
        stream.readPartsInPlace(IdSst); // the shared strings: the largest record by far
        BiffRecord r;
        std::vector<qsizetype> sheetOffsets;
        while (stream.next(r)) {
            // Between substreams an EOF or a record with id 0 ends the workbook; whatever follows
            // is not read.
            if (r.id == IdEof || r.id == 0)
                break;
            if (!isBof(r.id))
                throwInvalid(r.id, r.offset);
            const quint16 type = bofType(r);
            if (type == GlobalsStream) {
                loadGlobals(stream);
            } else if (type == WorksheetStream) {
                m_sheets.emplace_back();
                // Kept by place next to m_sheets, for matching the names once the whole stream is
                // read.
                sheetOffsets.push_back(r.offset);
                // Room for the cells the sheet's records (up to the next sheet's) may hold: most
                // cell records take 10 bytes or more; a guess too small only moves the table as it
                // grows.
                qsizetype end = stream.size();
                // Looks for the nearest sheet position after this one. With the BOF at 5000, the
                // next sheet at 9000 and a stream of 20000 bytes, the end is 9000 and the room is
                // 4000 / 8 = 500 cells.
                for (const auto& [offset, name] : m_boundSheets)
                    if (offset > r.offset && offset < end)
                        end = offset;
                m_sheets.back().reserve((end - r.offset) / 8);
                loadSheet(stream, m_sheets.back());
            } else if (type == ChartStream) {
                skipSubstream(stream);
            } else {
                throwInvalid(r.id, r.offset);
            }
        }
        // Sheet names: the BOUNDSHEET whose stream position is the sheet's BOF, else by place.
        for (size_t i = 0; i < m_sheets.size(); ++i) {
            QString name;
            for (const auto& [offset, sheetName] : m_boundSheets)
                if (offset == sheetOffsets[i])
                    name = sheetName;
            if (name.isEmpty() && i < size_t(m_sheetNames.size()))
                name = m_sheetNames[qsizetype(i)];
            m_sheets[i].name = name;
        }
        m_boundSheets.clear();
        // Comes after the walk because it needs both the XF and the FORMAT records, in whatever
        // order they stood.
        indexDateFormats();
        m_loaded = true;
    } catch (...) {
        // A failed load leaves no half-read sheets: the workbook is empty and not loaded, keeps
        // its file name, and the error goes on to the caller.
        const QString name = m_fileName;
        clear();
        m_boundSheets.clear();
        m_fileName = name;
        throw;
    }
}

void Workbook::checkStop(quint32& records) const
{
    // Asks the stop callback once in 16384 records, so its cost does not count. Without a callback
    // the test ends before the call.
    if ((++records & 0x3FFF) == 0 && m_stop && m_stop())
        throw XlsFileError(excelText("cancelled", {m_fileName}));
}

void Workbook::loadGlobals(BiffStream& stream)
{
    BiffRecord r;
    quint32 records = 0;
    for (;;) {
        checkStop(records);
        if (!stream.next(r))
            throwInvalid(IdEof, stream.position());
        switch (r.id) {
        case IdEof:
            return;
        case IdBof:
        case IdBof2:
            throwInvalid(r.id, r.offset);
        case IdDateMode:
            if (r.data.size() < 2)
                throwInvalid(r.id, r.offset);
            // Only the value 1 selects the date system that starts in 1904; serialToValue() picks
            // its base date by this flag.
            m_date1904 = u16At(r.data, 0) == 1;
            break;
        case IdBoundSheet: {
            RecordCursor c(r);
            // The stream position of the sheet's BOF. load() compares it with the offsets it meets
            // to give the sheets their names.
            const quint32 position = c.u32();
            c.skip(2);
            const QString name = c.unicodeString(1);
            m_sheetNames.append(name);
            m_boundSheets.emplace_back(qsizetype(position), name);
            break;
        }
        case IdXf:
            if (r.data.size() < 4)
                throwInvalid(r.id, r.offset);
            // Cells name an XF by its place in this list, so every XF record must add one entry.
            // Skipping a short one would shift the formats of the cells that name later ones,
            // which is why it fails instead.
            m_xfFormats.push_back(u16At(r.data, 2));
            break;
        case IdFormat: {
            RecordCursor c(r);
            const quint16 index = c.u16();
            m_formats.emplace_back(index, c.unicodeString(2));
            break;
        }
        case IdName: {
            RecordCursor c(r);
            const quint16 flags = c.u16();
            c.skip(1);
            const quint8 length = c.u8();
            c.skip(10);
            const quint8 options = c.u8();
            QString name;
            if (flags & 0x0020) {
                // A built-in name is its one-byte code.
                static const char* const builtIn[] = {
                    "Consolidate_Area", "Auto_Open",      "Auto_Close",    "Extract",
                    "Database",         "Criteria",       "Print_Area",    "Print_Titles",
                    "Recorder",         "Data_Form",      "Auto_Activate", "Auto_Deactivate",
                    "Sheet_Title",      "_FilterDatabase"};
                const quint8 code = c.u8();
                // The table is indexed by the code: 6 gives "Print_Area". A code past its end is
                // kept as its decimal number.
                name = code < std::size(builtIn) ? QString::fromLatin1(builtIn[code])
                                                 : QString::number(code);
            } else {
                // Option bit 1 says whether a character takes two bytes or one.
                for (int i = 0; i < length; ++i)
                    name += QChar(options & 1 ? c.u16() : c.u8());
            }
            m_names.append(name);
            break;
        }
        case IdSst: {
            // Its CONTINUE parts are read from the stream as the strings get there.
            RecordCursor c(r, 0, &stream);
            c.skip(4);
            const quint32 count = c.u32();
            // Each string takes at least 3 bytes of the rest of the stream: a count beyond that
            // is damage, not a reserve.
            const qsizetype total = stream.size() - r.offset;
            if (count > quint32(total / 3 + 1))
                throwInvalid(r.id, r.offset);
            // Each character takes a byte or more: the pool never grows (room not written to
            // takes no memory).
            m_sst->reserve(total, qsizetype(count));
            for (quint32 i = 0; i < count; ++i)
                m_sst->appendFrom(c, 2);
            break;
        }
        default:
            break;
        }
    }
}

void Workbook::loadSheet(BiffStream& stream, Worksheet& sheet)
{
    BiffRecord r;
    quint16 previous = 0;
    int formulaRow = -1; // the sheet's last formula, which a STRING record completes
    size_t formulaIndex = 0;
    // Shared text cells hold only an index, so the sheet needs the pool to turn them into text.
    sheet.m_sharedStrings = m_sst;
    m_sstList.clear();
    // The sheet's shared formulas by their first cell (column × 65536 + row): their tokens.
    std::map<quint32, QByteArray> shared;

    // The cell's place (its row in `row`) and format; fails for a record too short to hold its
    // fields.
    int row = 0;
    auto cellHead = [&](qsizetype minSize) {
        if (r.data.size() < minSize) [[unlikely]]
            throwShortCell(r);
        const quint16 column = u16At(r.data, 2);
        // Refused here because the packed cell has only 8 bits for the column; the row is 16 bits
        // wide in the record and needs no such test.
        if (column > 255)
            throwInvalid(r.id, r.offset);
        PackedCell cell;
        row = u16At(r.data, 0);
        cell.column = quint8(column);
        cell.xf = u16At(r.data, 4);
        return cell;
    };

    quint32 records = 0;
    for (;;) {
        checkStop(records);
        if (!stream.next(r))
            throwInvalid(IdEof, stream.position());
        switch (r.id) {
        case IdEof:
            // Done at the end of the sheet, when every shared formula has been collected: a cell
            // can point at one whose record comes after it.
            pointAtSharedFormulas(sheet.m_formulas, sheet.m_formulaTokens, shared);
            sheet.finish();
            return;
        case IdShrFmla: {
            if (r.data.size() < 10)
                throwInvalid(r.id, r.offset);
            // For a first cell in row 4, column 2 the key is 2 * 65536 + 4 = 131076.
            const quint32 key = quint32(quint8(r.data[4])) << 16 | u16At(r.data, 0);
            const qsizetype length = u16At(r.data, 8);
            // A stated length beyond the record is cut to the bytes there are. A second shared
            // formula with the same first cell replaces the first.
            shared[key] = r.data.sliced(10, std::min(length, r.data.size() - 10)).toByteArray();
            break;
        }
        case IdBof:
        case IdBof2:
            // A chart embedded in the sheet: its records are not cells.
            bofType(r);
            skipSubstream(stream);
            break;
        case IdBlank:
            sheet.addPacked(row, cellHead(6));
            break;
        case IdNumber: {
            const PackedCell cell = cellHead(14);
            sheet.addNumber(row, cell, f64At(r.data, 6));
            break;
        }
        case IdRk: {
            PackedCell cell = cellHead(10);
            cell.setType(ValueType::Number);
            // The record already holds the RK form that numberOf() expects, so it is stored as it
            // is.
            cell.value = u32At(r.data, 6);
            sheet.addPacked(row, cell);
            break;
        }
        case IdBoolErr: {
            PackedCell cell = cellHead(8);
            // The second byte tells an error from a boolean; the first is then the error code or
            // the truth value.
            if (r.data[7] != 0) {
                cell.setType(ValueType::Error);
                cell.value = quint8(r.data[6]);
            } else {
                cell.setType(ValueType::Boolean);
                cell.value = r.data[6] != 0 ? 1 : 0;
            }
            sheet.addPacked(row, cell);
            break;
        }
        case IdLabelSst: {
            PackedCell cell = cellHead(10);
            const quint32 index = u32At(r.data, 6);
            // Checked once while loading, because the string pool does not check the index when
            // the cell is read.
            if (index >= quint32(m_sst->size()))
                throwInvalid(r.id, r.offset);
            cell.setType(ValueType::Text);
            cell.bits |= PackedCell::SharedText;
            cell.value = index;
            sheet.addPacked(row, cell);
            break;
        }
        case IdLabel:
        case IdRString: {
            const PackedCell cell = cellHead(6);
            RecordCursor c(r, 6);
            sheet.addText(row, cell, c.unicodeString(2));
            break;
        }
        case IdMulRk:
        case IdMulBlank: {
            const bool rk = r.id == IdMulRk;
            const qsizetype width = rk ? 6 : 2;
            // Checks that the fixed part is there and gives the row and the first column; the
            // formats come from the items below.
            const PackedCell first = cellHead(6);
            if ((r.data.size() - 6) % width != 0)
                throwInvalid(r.id, r.offset);
            // The 6 bytes taken off are row, first column and last column. A 24-byte record of
            // numbers holds (24 - 6) / 6 = 3 cells, with their formats at 4, 10 and 16 and their
            // values at 6, 12 and 18.
            const qsizetype n = (r.data.size() - 6) / width;
            if (first.column + n - 1 > 255)
                throwInvalid(r.id, r.offset);
            for (qsizetype i = 0; i < n; ++i) {
                PackedCell made;
                made.column = quint8(first.column + i);
                made.xf = u16At(r.data, 4 + i * width);
                if (rk) {
                    made.setType(ValueType::Number);
                    made.value = u32At(r.data, 6 + i * width);
                }
                sheet.addPacked(row, made);
            }
            break;
        }
        case IdFormula: {
            const PackedCell cell = cellHead(22);
            FormulaEntry f;
            // The result takes bytes 6 to 13. 0xFFFF in its last two marks a result that is not a
            // number: byte 6 then tells the kind and byte 8 holds a boolean or an error code.
            if (u16At(r.data, 12) == 0xFFFF) {
                switch (quint8(r.data[6])) {
                case 0: // text, given by the STRING record that follows
                case 3: // the empty text
                    f.type = ValueType::Text;
                    break;
                case 1:
                    f.type = ValueType::Boolean;
                    f.boolean = r.data[8] != 0;
                    break;
                case 2:
                    f.type = ValueType::Error;
                    f.errorCode = quint8(r.data[8]);
                    break;
                default:
                    f.type = ValueType::Empty;
                    break;
                }
            } else {
                f.type = ValueType::Number;
                f.number = f64At(r.data, 6);
            }
            const qsizetype tokens = u16At(r.data, 20);
            sheet.addFormula(row, cell, f, r.data.sliced(22, std::min(tokens, r.data.size() - 22)));
            formulaRow = row;
            // An index and not a pointer, since the formula table may move when it grows.
            formulaIndex = sheet.m_formulas.size() - 1;
            break;
        }
        case IdString: {
            // A result text belongs to the formula just before it, with at most a shared formula
            // or array record directly in between. Anything else would put the text on the wrong
            // cell, so it fails.
            if (formulaRow < 0 ||
                (previous != IdFormula && previous != IdShrFmla && previous != IdArray))
                throwInvalid(r.id, r.offset);
            RecordCursor c(r);
            QString text = c.unicodeString(2);
            FormulaEntry& target = sheet.m_formulas[formulaIndex];
            // Only the formula's entry changes; the packed cell keeps the type it was added with.
            target.type = ValueType::Text;
            target.text = qint32(sheet.m_texts.size());
            sheet.m_texts.append(std::move(text));
            break;
        }
        default:
            break;
        }
        // Set for ignored records too, so an unrelated record between a formula and its text is
        // noticed.
        previous = r.id;
    }
}

const QStringList& Workbook::sharedStrings() const
{
    // The list is built on first use and is a second copy of every string, so reading cells goes
    // through the pool instead. Sizes alone tell whether it is up to date, which is why loadSheet
    // and clear() empty it.
    if (m_sstList.size() != m_sst->size()) {
        m_sstList.clear();
        m_sstList.reserve(m_sst->size());
        for (qsizetype i = 0; i < m_sst->size(); ++i)
            m_sstList.append(m_sst->at(i));
    }
    return m_sstList;
}

// Ignores case; the first of several matching sheets wins, and -1 means there is none.
int Workbook::sheetIndexByName(const QString& name) const
{
    for (size_t i = 0; i < m_sheets.size(); ++i)
        if (QString::compare(m_sheets[i].name, name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

QString Workbook::formatString(quint16 xf) const
{
    if (xf >= m_xfFormats.size())
        return {};
    const quint16 index = m_xfFormats[xf];
    // Knows only formats given by a FORMAT record. For a built-in number without one the result is
    // empty, as it is for an xf out of range.
    for (const auto& [number, text] : m_formats)
        if (number == index)
            return text;
    return {};
}

void Workbook::indexDateFormats()
{
    m_xfIsDate.resize(m_xfFormats.size());
    // Holds the DatePart and TimePart bits, not just yes or no.
    for (size_t xf = 0; xf < m_xfFormats.size(); ++xf)
        m_xfIsDate[xf] = computeDateParts(quint16(xf));
}

bool Workbook::isDateFormat(quint16 xf) const
{
    return dateParts(xf) != 0;
}

quint8 Workbook::dateParts(quint16 xf) const
{
    if (xf >= m_xfFormats.size())
        return 0;
    // The table counts only when it covers every XF; until load() has filled it, the answer is
    // worked out anew. An xf out of range has no date parts, so its number is shown as a plain
    // one.
    if (m_xfIsDate.size() == m_xfFormats.size())
        return m_xfIsDate[xf];
    return computeDateParts(xf);
}

quint8 Workbook::computeDateParts(quint16 xf) const
{
    const quint16 index = m_xfFormats[xf];
    // A format text in the file takes precedence over the built-in meaning of its number. The
    // index must be within m_xfFormats; the callers see to that.
    for (const auto& [number, text] : m_formats) {
        if (number != index)
            continue;
        const QString letters = formatLetters(text).toLower();
        auto has = [&letters](char16_t c) { return letters.contains(QChar(c)); };
        const bool date = has(u'y') || has(u'd');
        // "h:mm" and "mm:ss" are times only, "d/m h:mm" is both, and "mmm" without hours or
        // seconds is a date.
        const bool time = has(u'h') || has(u's');
        // "mmm" alone is a month; beside hours or seconds "m" is the minutes.
        return quint8((date || (!time && has(u'm')) ? DatePart : 0) | (time ? TimePart : 0));
    }
    // Built-in formats: the dates and times, and the minute:second forms.
    if (index >= 14 && index <= 17)
        return DatePart;
    if (index == 22)
        return DatePart | TimePart;
    return (index >= 18 && index <= 21) || (index >= 45 && index <= 47) ? TimePart : 0;
}

CellKind Workbook::kind(const Cell& cell) const
{
    // A formula is Other whatever its result is, while an error value counts as Boolean.
    if (cell.formula)
        return CellKind::Other;
    switch (cell.type) {
    case ValueType::Text:
        return CellKind::String;
    case ValueType::Boolean:
    case ValueType::Error:
        return CellKind::Boolean;
    case ValueType::Number:
        return isDateFormat(cell.xf) ? CellKind::DateTime : CellKind::Number;
    case ValueType::Empty:
        break;
    }
    return CellKind::Other;
}

namespace {

void appendAnyText(QString& out, QAnyStringView text)
{
    text.visit([&out](auto chars) {
        if constexpr (std::is_same_v<decltype(chars), QUtf8StringView>)
            out.append(QString::fromUtf8(chars.data(), chars.size())); // never made here
        else if constexpr (std::is_same_v<decltype(chars), QLatin1StringView>)
            appendLatin1(out, chars);
        else
            out.append(chars);
    });
}

} // namespace

QDateTime Workbook::serialToDateTime(double serial) const
{
    // A serial that gives no date comes back as a null QDateTime.
    const auto v = serialToValue(serial);
    return v ? QDateTime(v->date, v->time) : QDateTime();
}

std::optional<text::DateTimeValue> Workbook::serialToValue(double serial) const
{
    // Far outside any date: shown as the number, before any conversion.
    if (!(serial > -1e7 && serial < 1e7))
        return std::nullopt;
    // Rounding down keeps the time of day positive for negative serials: -0.25 is day -1 at 18:00.
    double days = std::floor(serial);
    qint64 ms = std::llround((serial - days) * 86400000.0);
    // Rounding to milliseconds can reach a full day, which QTime cannot hold: 1.9999999999 becomes
    // day 2 at 00:00.
    if (ms >= 86400000) {
        ms -= 86400000;
        days += 1;
    }
    const QDate base = m_date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
    QDate date;
    // In the 1900 system the early days count from one day later: 1 is 1 January 1900 and 59 is 28
    // February. From 61 on the usual base applies, and 61 is 1 March.
    if (!m_date1904 && days >= 1 && days < 61) {
        date = QDate(1899, 12, 31).addDays(qint64(days)); // before the fictitious 29 February
    } else {
        date = base.addDays(qint64(days));
        // Excel keeps no day before its first; other writers of this format (LibreOffice) give
        // them negative serials, and days before the Gregorian calendar's first (15 October
        // 1582) their Julian calendar date, as they show them.
        static const QDate gregorianStart(1582, 10, 15);
        if (date < gregorianStart) {
            const QCalendar julian(QCalendar::System::Julian);
            const QCalendar::YearMonthDay ymd = julian.partsFromDate(date);
            // The Julian year, month and day are put into an ordinary QDate. A day that only the
            // Julian calendar has, such as 29 February 1500, gives an invalid date and so no
            // value.
            date = ymd.isValid() ? QDate(ymd.year, ymd.month, ymd.day) : QDate();
        }
    }
    if (!date.isValid() || date.year() < 1 || date.year() > 9999)
        return std::nullopt;
    return text::DateTimeValue{date, QTime::fromMSecsSinceStartOfDay(int(ms))};
}

ValueKind Workbook::appendCellValue(QString& out, const Worksheet& sheet,
                                    const PackedCell& cell) const
{
    ValueType type = cell.type();
    // These two read the same field in different ways; only the one that fits the type is used,
    // and a formula replaces both from its entry.
    bool boolean = cell.value != 0;
    quint8 errorCode = quint8(cell.value);
    double number = 0;
    bool formula = false;
    QAnyStringView text;
    if (cell.bits & PackedCell::FormulaFlag) {
        const FormulaEntry& f = sheet.formulaOf(cell);
        formula = true;
        type = f.type;
        boolean = f.boolean;
        errorCode = f.errorCode;
        number = f.number;
        if (f.text >= 0)
            text = QStringView(sheet.m_texts[f.text]);
    } else if (type == ValueType::Number) {
        number = sheet.numberOf(cell);
    } else if (type == ValueType::Text) {
        text = sheet.textView(cell);
    }
    switch (type) {
    case ValueType::Empty:
        // Nothing is appended, the same outcome as for an empty text. A caller that must tell NULL
        // from empty text has to look at the cell's type.
        return ValueKind::Text;
    case ValueType::Text:
        appendAnyText(out, text);
        return ValueKind::Text;
    case ValueType::Error:
        out.append(errorCodeText(errorCode));
        return ValueKind::Text;
    case ValueType::Boolean:
        appendLatin1(out, boolean ? QLatin1StringView("true") : QLatin1StringView("false"));
        return ValueKind::Boolean;
    case ValueType::Number:
        break;
    }
    // A formula's number is given as a number even under a date format.
    const quint8 parts = formula ? 0 : dateParts(cell.xf);
    if (parts) {
        if (const auto value = serialToValue(number)) {
            // What the cell's format shows, widened where the number holds more (a time of day
            // under a date format, days under a time format).
            const bool date = (parts & DatePart) || std::floor(number) != 0;
            const bool time = (parts & TimePart) || number != std::floor(number);
            const ValueKind kind = date && time ? ValueKind::DateTime
                                   : date       ? ValueKind::Date
                                                : ValueKind::Time;
            appendIsoDateTime(out, value->date, value->time, kind);
            return kind;
        }
    }
    // Also reached by a date cell whose serial gives no valid date.
    appendTypedNumber(out, number);
    return ValueKind::Number;
}

QString Workbook::cellText(const Cell& cell, const ImportFormats& formats) const
{
    // Has to come first: the call below passes no text, so a text cell would give an empty result
    // there.
    if (cell.type == ValueType::Text)
        return cell.text;
    QString out;
    appendValueText(out, cell.type, cell.formula, cell.boolean, cell.errorCode, cell.number,
                    cell.xf, {}, formats);
    return out;
}

QString Workbook::cellText(const Worksheet& sheet, const PackedCell& cell,
                           const ImportFormats& formats) const
{
    QString out;
    appendCellText(out, sheet, cell, formats);
    return out;
}

void Workbook::appendCellText(QString& out, const Worksheet& sheet, const PackedCell& cell,
                              const ImportFormats& formats) const
{
    if (cell.bits & PackedCell::FormulaFlag) {
        const FormulaEntry& f = sheet.formulaOf(cell);
        appendValueText(out, f.type, true, f.boolean, f.errorCode, f.number, cell.xf,
                        f.text >= 0 ? QAnyStringView(QStringView(sheet.m_texts[f.text]))
                                    : QAnyStringView(),
                        formats);
        return;
    }
    const ValueType type = cell.type();
    // The common case goes straight to the number output, without the switch and the date cache.
    if (type == ValueType::Number && !isDateFormat(cell.xf)) {
        appendGeneralNumber(out, sheet.numberOf(cell), formats.decimalSeparator);
        return;
    }
    // Boolean, error code and number are passed whatever the type is; the switch on the type uses
    // the one that fits.
    appendValueText(out, type, false, cell.value != 0, quint8(cell.value),
                    type == ValueType::Number ? sheet.numberOf(cell) : 0.0, cell.xf,
                    type == ValueType::Text ? sheet.textView(cell) : QAnyStringView(), formats);
}

void Workbook::appendValueText(QString& out, ValueType type, bool formula, bool boolean,
                               quint8 errorCode, double number, quint16 xf, QAnyStringView text,
                               const ImportFormats& formats) const
{
    switch (type) {
    case ValueType::Empty:
        return;
    case ValueType::Text:
        appendAnyText(out, text);
        return;
    case ValueType::Boolean:
        appendLatin1(out, boolean ? QLatin1StringView("true") : QLatin1StringView("false"));
        return;
    case ValueType::Error:
        out.append(errorCodeText(errorCode));
        return;
    case ValueType::Number:
        break;
    }
    if (formula || !isDateFormat(xf)) {
        appendGeneralNumber(out, number, formats.decimalSeparator);
        return;
    }
    DateCache& cache = dateCache(formats);
    quint64 key;
    // The number's exact bits serve as the key, so a kept text is reused only for the very same
    // serial.
    std::memcpy(&key, &number, sizeof key);
    // The top 12 bits of the product choose one of 4096 places, so the shift by 52 and the size
    // set in dateCache() must change together. Two serials that meet in one place replace each
    // other; the comparison of keys keeps them apart.
    DateCache::Made& place = cache.texts[size_t((key * 0x9E3779B97F4A7C15u) >> 52)];
    if (place.made && place.serial == key) {
        out.append(QStringView(place.text));
        return;
    }
    // The serial is a wall-clock value: no time zone comes into it.
    const auto dated = serialToValue(number);
    if (!dated) {
        appendGeneralNumber(out, number, formats.decimalSeparator);
        return;
    }
    const text::DateTimeValue& value = *dated;
    const text::DateSymbols& symbols = cache.symbols;
    // Here the number alone decides the form, not which date parts the format has: 2 gives a date,
    // 0.25 a time, 2.25 both, and 0 counts as a date.
    const bool dateOnly = number == std::floor(number);
    const bool timeOnly = !dateOnly && std::floor(number) == 0;
    QString made;
    if (dateOnly) {
        made = cache.shortDateFormat.format(value, symbols);
    } else if (timeOnly) {
        made = cache.longTimeFormat.format(value, symbols);
    } else {
        made = cache.shortDateFormat.format(value, symbols);
        made += QLatin1Char(' ');
        cache.longTimeFormat.formatInto(made, value, symbols);
    }
    // The text is appended before it is moved into the cache, as `made` is not to be read after
    // the move.
    out.append(QStringView(made));
    place.serial = key;
    place.made = true;
    place.text = std::move(made);
}

namespace {

// Whether a kept copy of a text still equals the text: at once while both share one buffer (a
// shared buffer is never written in place), else by their characters.
bool sameText(const QString& kept, const QString& now)
{
    return (kept.constData() == now.constData() && kept.size() == now.size()) || kept == now;
}

} // namespace

Workbook::DateCache& Workbook::dateCache(const ImportFormats& formats) const
{
    DateCache& c = m_dateCache;
    // The kept texts depend on these separators and formats, so a difference in one of them
    // rebuilds the whole cache. The reference returned is to the workbook's single cache, and a
    // call with other formats changes what it refers to.
    if (c.valid && c.dateSeparator == formats.dateSeparator &&
        c.timeSeparator == formats.timeSeparator &&
        sameText(c.shortDate, formats.shortDateFormat) &&
        sameText(c.longDate, formats.longDateFormat) &&
        sameText(c.shortTime, formats.shortTimeFormat) &&
        sameText(c.longTime, formats.longTimeFormat))
        return c;
    c.dateSeparator = formats.dateSeparator;
    c.timeSeparator = formats.timeSeparator;
    c.shortDate = formats.shortDateFormat;
    c.longDate = formats.longDateFormat;
    c.shortTime = formats.shortTimeFormat;
    c.longTime = formats.longTimeFormat;
    c.symbols = formats.dateSymbols();
    c.shortDateFormat = text::DateTimeFormat(formats.shortDateFormat);
    c.longTimeFormat = text::DateTimeFormat(formats.longTimeFormat);
    // Empties all places, since the texts were made with the old formats. The size matches the
    // 12-bit index used in appendValueText().
    c.texts.assign(4096, {});
    c.valid = true;
    return c;
}

} // namespace calvenor::importer::xls
