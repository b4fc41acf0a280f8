/*
 * Works on values as raw bytes: checks for UTF-8, ASCII and number syntax, and writers for hex
 * literals and decimals. The writers put their text straight into the caller's buffer without a
 * size check, so the caller must provide the room beforehand, and they return the position after
 * the last byte written.
 */
#include "export/ServerBytes.h"

#include "db/Field.h"
#include "db/TextCodec.h"

#include <cstring>

namespace calvenor::exporter {

bool isWellFormedUtf8(QByteArrayView bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const unsigned char* end = p + bytes.size();
    while (p < end) {
        // Eight ASCII bytes at a time.
        if (end - p >= 8) {
            quint64 word;
            // memcpy reads the word at any alignment. The mask picks the top bit of each byte; if
            // one is set, the bytes are checked one character at a time.
            std::memcpy(&word, p, 8);
            if (!(word & 0x8080808080808080ull)) {
                p += 8;
                continue;
            }
        }
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int more;
        unsigned char low = 0x80, high = 0xBF; // the second byte's range
        if (c >= 0xC2 && c <= 0xDF) {
            more = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2;
            if (c == 0xE0)
                low = 0xA0; // overlong
            else if (c == 0xED)
                high = 0x9F; // surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3;
            if (c == 0xF0)
                low = 0x90; // overlong
            else if (c == 0xF4)
                high = 0x8F; // above U+10FFFF
        } else {
            return false;
        }
        // The length is tested first, so p[1] is not read past the end: a lead byte E2 has more =
        // 2 and fails when only two bytes are left.
        if (end - p <= more || p[1] < low || p[1] > high)
            return false;
        for (int k = 2; k <= more; ++k)
            if ((p[k] & 0xC0) != 0x80)
                return false;
        p += more + 1;
    }
    return true;
}

bool isAscii(QByteArrayView bytes)
{
    const char* p = bytes.data();
    const char* end = p + bytes.size();
    // Eight bytes at a time, then the rest.
    quint64 high = 0;
    for (; end - p >= 8; p += 8) {
        quint64 word;
        std::memcpy(&word, p, 8);
        // The words are only collected here and tested once at the end, without a branch for each
        // one. Empty input counts as ASCII.
        high |= word;
    }
    for (; p < end; ++p)
        high |= static_cast<unsigned char>(*p);
    return !(high & 0x8080808080808080ull);
}

bool arrivesInUtf8(const db::Field& field)
{
    // A field without a codec counts as UTF-8.
    return !field.codec || field.codec->isUtf8();
}

// Needs at least one digit before or after the point, and one in the exponent if there is an "e".
// "5.", ".5" and "-1e-3" pass; "", ".", "1e" and text with blanks do not.
bool isNumberLiteral(QByteArrayView t)
{
    qsizetype i = 0;
    const qsizetype n = t.size();
    auto digit = [&](qsizetype k) { return t[k] >= '0' && t[k] <= '9'; };
    if (i < n && (t[i] == '-' || t[i] == '+'))
        ++i;
    qsizetype digits = 0;
    for (; i < n && digit(i); ++i)
        ++digits;
    if (i < n && t[i] == '.')
        for (++i; i < n && digit(i); ++i)
            ++digits;
    if (digits == 0)
        return false;
    if (i < n && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < n && (t[i] == '-' || t[i] == '+'))
            ++i;
        qsizetype exp = 0;
        for (; i < n && digit(i); ++i)
            ++exp;
        if (exp == 0)
            return false;
    }
    return i == n;
}

// Writes two digits for each byte and three more characters around them: the bytes 0A FF become
// X'0AFF', seven characters. No terminating zero is added.
char* writeHexLiteral(char* out, QByteArrayView bytes)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    *out++ = 'X';
    *out++ = '\'';
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        *out++ = digits[c >> 4];
        *out++ = digits[c & 15];
    }
    *out++ = '\'';
    return out;
}

// Drops a plus sign and needless zeros, and writes `point` as the decimal separator. With a comma,
// "-007.50" gives "-7,5". Returns null, with nothing written, when the text is not a plain
// decimal; an exponent is refused too.
char* writeShortestDecimal(char* out, QByteArrayView t, QByteArrayView point)
{
    qsizetype i = 0;
    const qsizetype n = t.size();
    bool negative = false;
    if (i < n && (t[i] == '-' || t[i] == '+'))
        negative = t[i++] == '-';
    const qsizetype intStart = i;
    while (i < n && t[i] >= '0' && t[i] <= '9')
        ++i;
    const qsizetype intEnd = i;
    qsizetype fracStart = i, fracEnd = i;
    if (i < n && t[i] == '.') {
        fracStart = ++i;
        while (i < n && t[i] >= '0' && t[i] <= '9')
            ++i;
        fracEnd = i;
    }
    if (i != n || (intEnd == intStart && fracEnd == fracStart))
        return nullptr;
    qsizetype from = intStart;
    while (from < intEnd && t[from] == '0')
        ++from;
    while (fracEnd > fracStart && t[fracEnd - 1] == '0')
        --fracEnd;
    // The minus sign is written only when a digit other than zero is left, so "-0.00" gives "0".
    if (negative && (from < intEnd || fracEnd > fracStart))
        *out++ = '-';
    if (from == intEnd) {
        *out++ = '0';
    } else {
        std::memcpy(out, t.data() + from, size_t(intEnd - from));
        out += intEnd - from;
    }
    if (fracEnd > fracStart) {
        std::memcpy(out, point.data(), size_t(point.size()));
        out += point.size();
        std::memcpy(out, t.data() + fracStart, size_t(fracEnd - fracStart));
        out += fracEnd - fracStart;
    }
    return out;
}

} // namespace calvenor::exporter
