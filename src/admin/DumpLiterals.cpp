/*
 * Turns column values, in the text or bytes the server sends, into SQL literals for a dump script.
 * The form is chosen from the field's type, and appendValue then dispatches on it, adding to the
 * end of the caller's buffer. No form stands for NULL, so callers must deal with it beforehand.
 * Escaped text is brought to UTF-8 first, while numbers and dates pass through byte for byte.
 */
#include "admin/DumpLiterals.h"

#include "db/Field.h"
#include "db/SqlText.h"
#include "db/TextCodec.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace calvenor::admin {

ValueForm valueFormFor(const db::Field& field, bool floatAsDouble)
{
    using db::ServerType;
    // Tested before the type, because the switch gives Float and Double columns the Number form,
    // which would skip the shortening.
    if (floatAsDouble)
        return ValueForm::Float;
    switch (field.serverType) {
    case ServerType::Tiny:
    case ServerType::Short:
    case ServerType::Long:
    case ServerType::LongLong:
    case ServerType::Int24:
    case ServerType::Year:
    case ServerType::Decimal:
    case ServerType::NewDecimal:
    case ServerType::Float:
    case ServerType::Double:
        return ValueForm::Number;
    case ServerType::Date:
    case ServerType::NewDate:
    case ServerType::Time:
    case ServerType::DateTime:
    case ServerType::Timestamp:
        return ValueForm::Quoted;
    case ServerType::Bit:
        return ValueForm::Bits;
    case ServerType::Geometry:
        return ValueForm::Hex;
    case ServerType::Json: // text, though some servers mark it binary
        return ValueForm::Escaped;
    default:
        // Field::binary is set only for the string and BLOB kinds.
        return field.binary ? ValueForm::Hex : ValueForm::Escaped;
    }
}

void appendHex(std::string& out, QByteArrayView value)
{
    // A bare 0x without digits is not a valid literal, hence the separate case.
    if (value.isEmpty()) {
        out.append("''", 2);
        return;
    }
    static const char digits[] = "0123456789ABCDEF";
    const size_t at = out.size();
    // Grows the buffer once, by two characters for the prefix and two per byte, so the loop can
    // write through p.
    out.resize(at + 2 + size_t(value.size()) * 2);
    char* p = out.data() + at;
    *p++ = '0';
    *p++ = 'x';
    for (char c : value) {
        const auto b = static_cast<unsigned char>(c);
        *p++ = digits[b >> 4];
        *p++ = digits[b & 15];
    }
}

void appendBits(std::string& out, QByteArrayView value)
{
    out.append("b'", 2);
    bool started = false;
    for (char c : value) {
        const auto b = static_cast<unsigned char>(c);
        for (int bit = 7; bit >= 0; --bit) {
            const bool on = (b >> bit) & 1;
            if (on)
                started = true;
            // Zeros are skipped only until the first set bit, across byte boundaries: 05 gives
            // b'101', and 01 00 gives b'100000000'.
            if (started)
                out.push_back(on ? '1' : '0');
        }
    }
    if (!started)
        out.push_back('0');
    out.push_back('\'');
}

void appendFloat(std::string& out, QByteArrayView doubleText)
{
    double d = 0;
    const char* first = doubleText.data();
    const char* last = first + doubleText.size();
    const auto parsed = std::from_chars(first, last, d);
    // Text that does not parse to its end, or is not finite, is copied unchanged.
    if (parsed.ec != std::errc() || parsed.ptr != last || !std::isfinite(d)) {
        out.append(doubleText.data(), doubleText.size());
        return;
    }
    const float f = static_cast<float>(d);
    char buffer[64];
    // Formatting the float rather than the double gives the fewest digits: 0.10000000149011612
    // becomes 0.1.
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, f);
    double back = 0;
    std::from_chars(buffer, written.ptr, back);
    // The largest FLOAT is about 3.40282347e38, but its shortest text is 3.4028235e+38, which
    // reads as a larger DOUBLE.
    if (std::fabs(back) > double(std::numeric_limits<float>::max())) {
        out.append(doubleText.data(), doubleText.size());
        return;
    }
    out.append(buffer, written.ptr - buffer);
}

void appendValue(std::string& out, ValueForm form, QByteArrayView value, const db::TextCodec* codec)
{
    switch (form) {
    case ValueForm::Number:
        out.append(value.data(), value.size());
        return;
    case ValueForm::Float:
        appendFloat(out, value);
        return;
    case ValueForm::Quoted:
        out.push_back('\'');
        out.append(value.data(), value.size());
        out.push_back('\'');
        return;
    case ValueForm::Escaped:
        if (codec && !codec->isUtf8())
            db::appendScriptFileLiteral(out, codec->decode(value).toUtf8());
        else
            db::appendScriptFileLiteral(out, value);
        return;
    case ValueForm::Hex:
        appendHex(out, value);
        return;
    case ValueForm::Bits:
        appendBits(out, value);
        return;
    }
}

} // namespace calvenor::admin
