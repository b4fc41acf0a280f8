#pragma once

#include "import/ImportFormats.h"
#include "import/ImportRow.h"
#include "text/DateTimeFormat.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace calvenor::importer::xls {

// What a cell holds; a formula cell holds its cached result.
enum class ValueType : quint8
{
    Empty,
    Number,
    Text,
    Boolean,
    Error
};

// How the importer sees a cell.
enum class CellKind
{
    String,
    Boolean, // a boolean or an error
    Number,
    DateTime,
    Other // blank or formula
};

struct Cell
{
    quint16 row = 0;
    quint16 column = 0;
    quint16 xf = 0;
    ValueType type = ValueType::Empty;
    bool formula = false;
    bool boolean = false;
    quint8 errorCode = 0;
    double number = 0;
    QString text;
    QByteArray tokens; // of a formula
};

struct Row
{
    int minColumn = -1;
    int maxColumn = -1;
    std::vector<Cell> cells; // by column once the sheet is loaded
};

struct ColumnBounds
{
    int minRow = -1;
    int maxRow = -1;
};

// Memory of `bytes` bytes, freed with std::free; from 1 MiB on asked for in 2 MiB pages, so
// that a large table fills with a few page faults instead of one per 4 KiB (on a virtual machine
// one 2 MiB page costs about as much as a hundred 4 KiB ones).
void* allocateLargePages(std::size_t bytes);

template <class T> struct LargePageAllocator
{
    using value_type = T;
    LargePageAllocator() = default;
    template <class U> LargePageAllocator(const LargePageAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) { return static_cast<T*>(allocateLargePages(n * sizeof(T))); }
    void deallocate(T* p, std::size_t) noexcept { std::free(p); }
    template <class U> bool operator==(const LargePageAllocator<U>&) const noexcept { return true; }
};

class RecordCursor;

// Texts one after another in one buffer, each found by its number: one allocation for all. The
// buffer holds 8-bit characters while every text is 8-bit (as most are), 16-bit ones from the
// first text that is not.
class StringPool
{
public:
    // Room for this many more characters and strings.
    void reserve(qsizetype characters, qsizetype strings);
    // Reads the next unicode string of the record into the pool.
    void appendFrom(RecordCursor& cursor, int lengthWidth);
    qsizetype size() const { return qsizetype(m_ends.size()); }
    QString at(qsizetype index) const;
    QAnyStringView view(qsizetype index) const;

private:
    friend struct PoolInput;
    void widen();

    std::vector<char, LargePageAllocator<char>> m_latin1;        // while every text is 8-bit
    std::vector<char16_t, LargePageAllocator<char16_t>> m_chars; // from the first that is not
    bool m_wide = false;
    std::vector<quint32, LargePageAllocator<quint32>> m_ends;
};

// A cell as a sheet keeps it, in 8 bytes: its column, format, type and one 32-bit value, which
// is a number in the file's RK form (most numbers are), or the place of the number among the
// sheet's numbers, of its text (the shared strings or the sheet's own texts), of its formula (the
// sheet's formula cells, which hold the tokens and the cached result), a boolean or an error's
// code. Its row is the sheet's to know: cells are kept by row.
struct PackedCell
{
    enum : quint8
    {
        TypeBits = 0x07, // the ValueType
        FormulaFlag = 0x08,
        SharedText = 0x10,
        OwnText = 0x20,
        NumberAt = 0x40 // the value is the place of the number, not the number
    };

    quint32 value = 0;
    quint16 xf = 0;
    quint8 column = 0;
    quint8 bits = 0;

    ValueType type() const { return ValueType(bits & TypeBits); }
    void setType(ValueType type) { bits = quint8((bits & ~TypeBits) | quint8(type)); }
    quint32 index() const { return value; }
};

// A formula cell as a sheet keeps it: its cached result and the place of its tokens among the
// sheet's formula tokens. The cells of one shared formula all point at its tokens, kept once, and
// each cell's own tokens are made from them (moved onto the cell) when the cell is asked for.
struct FormulaEntry
{
    double number = 0;
    qsizetype tokensAt = 0;
    quint32 tokensSize = 0;
    qint32 text = -1; // its cached text among the sheet's own texts
    quint16 row = 0;
    quint8 column = 0;
    ValueType type = ValueType::Empty;
    bool boolean = false;
    quint8 errorCode = 0;
    bool shared = false; // the tokens are a shared formula's, not yet moved onto this cell
};

using Formulas = std::vector<FormulaEntry, LargePageAllocator<FormulaEntry>>;

// One worksheet: rows 0..the last row holding a cell record, columns likewise. The cells are kept
// packed; findRow and cellAt hand out whole cells, made for a row when it is first asked for.
class Worksheet
{
public:
    QString name;

    Worksheet() = default;
    Worksheet(Worksheet&&) noexcept = default;
    Worksheet& operator=(Worksheet&&) noexcept = default;

    int rowCount() const { return m_rowCount; }
    int columnCount() const { return int(m_columns.size()); }
    // The row of that number when it holds a cell, else null.
    const Row* findRow(int row) const;
    // The bounds of that column when it holds a cell, else null.
    const ColumnBounds* findColumn(int column) const;
    // Fails for a row outside 0..65535 or a column outside 0..255; null where no cell is.
    const Cell* cellAt(int row, int column) const;
    // The same as cellAt without making the row's cells.
    const PackedCell* packedAt(int row, int column) const;
    // The number of a packed number cell.
    double numberOf(const PackedCell& cell) const;
    // The text of a packed text cell (empty for other cells).
    QString textOf(const PackedCell& cell) const;
    QAnyStringView textView(const PackedCell& cell) const;
    // The formula a packed formula cell stands for, and its cached text.
    const FormulaEntry& formulaOf(const PackedCell& cell) const { return m_formulas[cell.index()]; }
    QString textOf(const FormulaEntry& formula) const;

    void addCell(Cell&& cell);
    void addNumber(int row, PackedCell cell, double number);
    void addText(int row, PackedCell cell, QString&& text);
    void addFormula(int row, PackedCell cell, const FormulaEntry& formula, QByteArrayView tokens);
    void finish();
    // Room for about this many cells (and formulas in the bytes they may take), so that the
    // tables are not moved as they grow.
    void reserve(qsizetype cells);

private:
    friend class Workbook;

    using Cells = std::vector<PackedCell, LargePageAllocator<PackedCell>>;

    void addPacked(int row, const PackedCell& cell);
    Cell unpack(int row, const PackedCell& cell) const;
    // Sorts the cells by row and column, drops replaced ones and indexes the rows.
    void settle() const
    {
        if (!m_settled)
            settleCells();
    }
    void settleCells() const;
    // Gives every cell read so far its row, once cells stop coming in row order.
    void leaveRowOrder() const;
    Cells::const_iterator rowBegin(int row) const
    {
        return m_cells.begin() + m_rowStart[size_t(row)];
    }
    Cells::const_iterator rowEnd(int row) const
    {
        return m_cells.begin() + m_rowStart[size_t(row) + 1];
    }

    mutable Cells m_cells;
    // While the cells come in row order: per row up to the last one its first cell (once settled,
    // and the end). Else empty, and m_rows holds each cell's row until the cells are settled.
    mutable std::vector<quint32, LargePageAllocator<quint32>> m_rowStart;
    mutable std::vector<quint16> m_rows;
    mutable bool m_inRowOrder = true;
    mutable bool m_settled = true;
    std::vector<double, LargePageAllocator<double>> m_numbers; // that the RK form does not hold
    int m_rowCount = 0;
    std::vector<ColumnBounds> m_columns;
    std::shared_ptr<const StringPool> m_sharedStrings; // the workbook's
    QStringList m_texts;
    Formulas m_formulas;
    std::vector<char, LargePageAllocator<char>> m_formulaTokens; // of every formula in turn
    qsizetype m_formulaRoom = 0; // the bytes of the sheet's records, for the formulas' room
    mutable std::vector<std::unique_ptr<Row>> m_madeRows;
};

// A BIFF8 (Excel 97-2003) workbook read whole into memory: its sheets with their cells, the shared
// strings, cell formats, number formats and date system.
class Workbook
{
public:
    // Reads the workbook of this file: a compound file's "Workbook" stream, or a bare BIFF8 record
    // stream. Every failure throws XlsFileError (or ImportError) and leaves the workbook empty.
    void open(const QString& fileName);
    // Asked now and then while a workbook loads: true stops the load (XlsFileError, "Reading
    // ... was cancelled").
    void setStopCheck(std::function<bool()> stop) { m_stop = std::move(stop); }
    // Reads a workbook stream held in memory, whole or in pieces one after another; `window`
    // sets the bytes read at a time (0: the usual).
    void load(QByteArrayView stream);
    void load(const std::vector<QByteArrayView>& pieces, qsizetype window = 0);
    // Reads the workbook stream of this source from its start.
    void load(class ByteSource& source, qsizetype window = 0);
    void clear();
    bool loaded() const { return m_loaded; }
    const QString& fileName() const { return m_fileName; }

    int sheetCount() const { return int(m_sheets.size()); }
    const Worksheet& sheet(int index) const { return m_sheets[size_t(index)]; }
    // The first sheet of this name ignoring case, or -1.
    int sheetIndexByName(const QString& name) const;
    const QStringList& sharedStrings() const;
    // The defined names in workbook order (a formula's name token counts from 1).
    const QStringList& definedNames() const { return m_names; }
    bool dateMode1904() const { return m_date1904; }

    CellKind kind(const Cell& cell) const;
    bool isDateFormat(quint16 xf) const;
    // The number format string of a cell format (empty for built-in formats).
    QString formatString(quint16 xf) const;
    // The cell's value as the import reads it: numbers in general format with the formats'
    // decimal separator, dates in their short date and long time formats, booleans "true" and
    // "false", errors their text, a formula its cached value.
    QString cellText(const Cell& cell, const ImportFormats& formats) const;
    QString cellText(const Worksheet& sheet, const PackedCell& cell,
                     const ImportFormats& formats) const;
    // The same text appended to `out`, which keeps its room from one value to the next.
    void appendCellText(QString& out, const Worksheet& sheet, const PackedCell& cell,
                        const ImportFormats& formats) const;
    // The cell's value as the import takes it, with its kind (see ValueKind): texts and errors
    // as their text, numbers, date-formatted numbers as dates, times or date-times, booleans
    // "true" and "false"; no display format comes into it. Appended to `out`.
    ValueKind appendCellValue(QString& out, const Worksheet& sheet, const PackedCell& cell) const;
    // A date serial of this workbook as a point in time (1900 or 1904 system; negative serials,
    // which LibreOffice writes, as it reads them); invalid for a serial outside the years 1 to
    // 9999 (which a date-formatted cell then shows as its number).
    QDateTime serialToDateTime(double serial) const;

private:
    void loadGlobals(class BiffStream& stream);
    void loadSheet(class BiffStream& stream, Worksheet& sheet);
    // What a cell format shows of a date serial: DatePart, TimePart, both or 0 (no date format).
    enum : quint8
    {
        DatePart = 1,
        TimePart = 2
    };
    quint8 dateParts(quint16 xf) const;
    quint8 computeDateParts(quint16 xf) const;
    void appendValueText(QString& out, ValueType type, bool formula, bool boolean, quint8 errorCode,
                         double number, quint16 xf, QAnyStringView text,
                         const ImportFormats& formats) const;
    std::optional<text::DateTimeValue> serialToValue(double serial) const;
    void indexDateFormats();

    // The date formats of the last cellText call, kept while the formats stay the same.
    struct DateCache
    {
        bool valid = false;
        QChar dateSeparator;
        QChar timeSeparator;
        QString shortDate;
        QString longDate;
        QString shortTime;
        QString longTime;
        text::DateSymbols symbols;
        text::DateTimeFormat shortDateFormat;
        text::DateTimeFormat longTimeFormat;
        // By the serial's bits, one place each: a column repeats its dates.
        struct Made
        {
            quint64 serial = 0;
            bool made = false;
            QString text;
        };
        std::vector<Made> texts;
    };
    DateCache& dateCache(const ImportFormats& formats) const;

    QString m_fileName;
    std::function<bool()> m_stop;
    void checkStop(quint32& records) const;
    bool m_loaded = false;
    bool m_date1904 = false;
    std::shared_ptr<StringPool> m_sst = std::make_shared<StringPool>();
    mutable QStringList m_sstList; // made when asked for
    QStringList m_sheetNames;
    QStringList m_names;
    std::vector<quint16> m_xfFormats;
    std::vector<quint8> m_xfIsDate; // per cell format once loaded: its dateParts
    mutable DateCache m_dateCache;
    std::vector<std::pair<quint16, QString>> m_formats;
    std::vector<Worksheet> m_sheets;
    std::vector<std::pair<qsizetype, QString>> m_boundSheets; // while loading
};

} // namespace calvenor::importer::xls
