#include "db/BinaryRows.h"

#include <mysql.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <vector>

namespace calvenor::db {

namespace {

// How a column's cell is read and written.
enum class Kind
{
    Integer,
    Year, // four digits: YEAR 0 is 0000
    Double,
    Date,
    DateTime, // and TIMESTAMP
    Time,
    Bytes
};

// The server's marker of a floating-point column without fixed decimals (and above).
constexpr unsigned FloatingPointDecimals = 31;
// A string cell's first buffer; a longer cell grows it.
constexpr unsigned long FirstBytesSize = 256;
constexpr unsigned long MaxFirstBytesSize = 16384;

bool kindOf(const MYSQL_FIELD& field, Kind& kind)
{
    if ((field.flags & ZEROFILL_FLAG) && field.type != MYSQL_TYPE_YEAR)
        return false; // the server pads the text to the column's width (YEAR's four digits here)
    switch (field.type) {
    case MYSQL_TYPE_TINY:
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_INT24:
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_LONGLONG:
        kind = Kind::Integer;
        return true;
    case MYSQL_TYPE_YEAR:
        kind = Kind::Year;
        return true;
    case MYSQL_TYPE_DOUBLE:
        // DOUBLE(M,D) is written with D decimals by the server's own rounding
        kind = Kind::Double;
        return field.decimals >= FloatingPointDecimals;
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_NEWDATE:
        kind = Kind::Date;
        return true;
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_TIMESTAMP:
        kind = Kind::DateTime;
        return field.decimals <= 6;
    case MYSQL_TYPE_TIME:
        kind = Kind::Time;
        return field.decimals <= 6;
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL:
    case MYSQL_TYPE_VARCHAR:
    case MYSQL_TYPE_VAR_STRING:
    case MYSQL_TYPE_STRING:
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
    case MYSQL_TYPE_BLOB:
    case MYSQL_TYPE_ENUM:
    case MYSQL_TYPE_SET:
    case MYSQL_TYPE_JSON:
    case MYSQL_TYPE_GEOMETRY:
    case MYSQL_TYPE_BIT:
    case MYSQL_TYPE_NULL:
        kind = Kind::Bytes; // sent as the same bytes in both protocols
        return true;
    default:
        return false; // FLOAT (the server writes 6 digits of it), and any other
    }
}

char* twoDigits(char* at, unsigned value)
{
    at[0] = char('0' + value / 10 % 10);
    at[1] = char('0' + value % 10);
    return at + 2;
}

char* writeDate(char* at, const MYSQL_TIME& t)
{
    at = twoDigits(at, t.year / 100);
    at = twoDigits(at, t.year % 100);
    *at++ = '-';
    at = twoDigits(at, t.month);
    *at++ = '-';
    return twoDigits(at, t.day);
}

// HH:MM:SS with the column's decimals of the second; hours may take more than two digits.
char* writeClock(char* at, unsigned hours, const MYSQL_TIME& t, int decimals)
{
    at = hours >= 100 ? std::to_chars(at, at + 16, hours).ptr : twoDigits(at, hours);
    *at++ = ':';
    at = twoDigits(at, t.minute);
    *at++ = ':';
    at = twoDigits(at, t.second);
    if (decimals > 0) {
        *at++ = '.';
        unsigned long fraction = t.second_part;
        char digits[6];
        for (int i = 5; i >= 0; --i, fraction /= 10)
            digits[i] = char('0' + fraction % 10);
        at = std::copy_n(digits, decimals, at);
    }
    return at;
}

// The text the server writes for a DOUBLE without fixed decimals: the shortest digits that read
// back as the value, in plain notation while the decimal point falls from 14 places before the
// first digit to 15 after it (or inside 17 digits), else as d.ddde[-]N. At most 34 characters.
char* writeDouble(char* at, double value)
{
    if (value == 0) {
        *at++ = '0';
        return at;
    }
    char scientific[32]; // [-]d.ddde±N
    const char* end = std::to_chars(scientific, scientific + sizeof scientific, value,
                                    std::chars_format::scientific)
                          .ptr;
    const char* from = scientific;
    if (*from == '-')
        *at++ = *from++;
    char digits[20];
    int count = 0;
    for (; from < end && *from != 'e'; ++from)
        if (*from != '.')
            digits[count++] = *from;
    int exponent = 0;
    std::from_chars(from + 1 + (from[1] == '+'), end, exponent);
    const int point = exponent + 1; // digits before the decimal point
    if (point >= -14 && (point <= 15 || count > point)) {
        if (point <= 0) {
            *at++ = '0';
            *at++ = '.';
            at = std::fill_n(at, -point, '0');
            return std::copy_n(digits, count, at);
        }
        if (point >= count)
            return std::fill_n(std::copy_n(digits, count, at), point - count, '0');
        at = std::copy_n(digits, point, at);
        *at++ = '.';
        return std::copy_n(digits + point, count - point, at);
    }
    *at++ = digits[0];
    if (count > 1) {
        *at++ = '.';
        at = std::copy_n(digits + 1, count - 1, at);
    }
    *at++ = 'e';
    return std::to_chars(at, at + 8, exponent).ptr;
}

} // namespace

struct BinaryRows::State
{
    struct Column
    {
        Kind kind = Kind::Bytes;
        int decimals = 0; // of a second
        long long integer = 0;
        double real = 0;
        MYSQL_TIME time{};
        std::vector<char> bytes;
        unsigned long length = 0;
        my_bool isNull = 0;
        char text[48]; // a number's, date's or time's text
    };

    MYSQL_STMT* stmt = nullptr;
    MYSQL_RES* metadata = nullptr;
    std::vector<Column> columns;
    std::vector<MYSQL_BIND> binds;
    std::vector<const char*> cells;
    std::vector<unsigned long> lengths;

    void bind(size_t c)
    {
        Column& column = columns[c];
        MYSQL_BIND& b = binds[c];
        b = MYSQL_BIND{};
        b.is_null = &column.isNull;
        b.length = &column.length; // a cell longer than its buffer tells its length here
        switch (column.kind) {
        case Kind::Integer:
        case Kind::Year:
            b.buffer_type = MYSQL_TYPE_LONGLONG;
            b.buffer = &column.integer;
            b.is_unsigned = (metadata->fields[c].flags & UNSIGNED_FLAG) != 0;
            break;
        case Kind::Double:
            b.buffer_type = MYSQL_TYPE_DOUBLE;
            b.buffer = &column.real;
            break;
        case Kind::Date:
        case Kind::DateTime:
        case Kind::Time:
            b.buffer_type = metadata->fields[c].type == MYSQL_TYPE_NEWDATE
                                ? MYSQL_TYPE_DATE
                                : metadata->fields[c].type;
            b.buffer = &column.time;
            b.buffer_length = sizeof column.time;
            break;
        case Kind::Bytes:
            b.buffer_type = MYSQL_TYPE_STRING;
            b.buffer = column.bytes.data();
            b.buffer_length = static_cast<unsigned long>(column.bytes.size());
            break;
        }
    }

    // The cell's text, as the text protocol sends it.
    void format(size_t c)
    {
        Column& column = columns[c];
        if (column.isNull) {
            cells[c] = nullptr;
            lengths[c] = 0;
            return;
        }
        if (column.kind == Kind::Bytes) {
            cells[c] = column.bytes.data();
            lengths[c] = column.length;
            return;
        }
        char* const text = column.text;
        char* end = text;
        const MYSQL_TIME& t = column.time;
        switch (column.kind) {
        case Kind::Year: {
            char digits[24];
            char* last = std::to_chars(digits, digits + sizeof digits, column.integer).ptr;
            end = std::fill_n(text, std::max<ptrdiff_t>(0, 4 - (last - digits)), '0');
            end = std::copy(digits, last, end);
            break;
        }
        case Kind::Integer:
            end = binds[c].is_unsigned
                      ? std::to_chars(text, text + sizeof column.text,
                                      static_cast<unsigned long long>(column.integer))
                            .ptr
                      : std::to_chars(text, text + sizeof column.text, column.integer).ptr;
            break;
        case Kind::Double:
            end = writeDouble(text, column.real);
            break;
        case Kind::Date:
            end = writeDate(text, t);
            break;
        case Kind::DateTime:
            end = writeDate(text, t);
            *end++ = ' ';
            end = writeClock(end, t.hour, t, column.decimals);
            break;
        case Kind::Time:
            if (t.neg)
                *end++ = '-';
            end = writeClock(end, t.day * 24 + t.hour, t, column.decimals);
            break;
        case Kind::Bytes:
            break;
        }
        cells[c] = text;
        lengths[c] = static_cast<unsigned long>(end - text);
    }
};

BinaryRows::BinaryRows(std::unique_ptr<State> state) : m_state(std::move(state)) {}

std::unique_ptr<BinaryRows> BinaryRows::take(st_mysql_stmt* stmt)
{
    if (mysql_stmt_param_count(stmt) != 0 || mysql_stmt_field_count(stmt) == 0)
        return nullptr;
    MYSQL_RES* metadata = mysql_stmt_result_metadata(stmt);
    if (!metadata)
        return nullptr;
    auto state = std::make_unique<State>();
    state->stmt = stmt;
    state->metadata = metadata;
    const size_t n = mysql_num_fields(metadata);
    state->columns.resize(n);
    state->binds.resize(n);
    state->cells.resize(n);
    state->lengths.resize(n);
    for (size_t c = 0; c < n; ++c) {
        const MYSQL_FIELD& field = metadata->fields[c];
        State::Column& column = state->columns[c];
        if (!kindOf(field, column.kind)) {
            mysql_free_result(metadata);
            return nullptr;
        }
        column.decimals = int(field.decimals);
        if (column.kind == Kind::Bytes)
            column.bytes.resize(
                std::clamp<unsigned long>(field.length, FirstBytesSize, MaxFirstBytesSize));
        state->bind(c);
    }
    return std::unique_ptr<BinaryRows>(new BinaryRows(std::move(state)));
}

BinaryRows::~BinaryRows()
{
    if (m_state->metadata)
        mysql_free_result(m_state->metadata);
    if (m_state->stmt)
        mysql_stmt_close(m_state->stmt);
}

st_mysql_res* BinaryRows::metadata() const
{
    return m_state->metadata;
}

bool BinaryRows::execute()
{
    MYSQL_STMT* stmt = m_state->stmt;
    return mysql_stmt_execute(stmt) == 0 &&
           mysql_stmt_bind_result(stmt, m_state->binds.data()) == 0;
}

BinaryRows::Fetch BinaryRows::fetch(RowCells& row)
{
    State& s = *m_state;
    const int status = mysql_stmt_fetch(s.stmt);
    if (status == MYSQL_NO_DATA)
        return Fetch::End;
    if (status == 1)
        return Fetch::Failed;
    bool rebind = false;
    for (size_t c = 0; c < s.columns.size(); ++c) {
        State::Column& column = s.columns[c];
        if (column.kind == Kind::Bytes && !column.isNull && column.length > column.bytes.size()) {
            // Longer than its buffer: the buffer grows to hold it (and the cells after it).
            column.bytes.resize(column.length);
            s.bind(c);
            if (mysql_stmt_fetch_column(s.stmt, &s.binds[c], unsigned(c), 0))
                return Fetch::Failed;
            rebind = true;
        }
        s.format(c);
    }
    if (rebind && mysql_stmt_bind_result(s.stmt, s.binds.data()))
        return Fetch::Failed;
    row = RowCells{s.cells.data(), s.lengths.data(), int(s.columns.size())};
    return Fetch::Row;
}

st_mysql_stmt* BinaryRows::statement() const
{
    return m_state->stmt;
}

void BinaryRows::release()
{
    // The session ends next: the rest of the rows is not read, and the close is not answered.
    if (m_state->stmt && m_state->stmt->mysql)
        m_state->stmt->mysql->status = MYSQL_STATUS_READY;
}

} // namespace calvenor::db
