#include "import/readers/xls/GeneralNumber.h"

#include "import/readers/xls/AppendLatin1.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace calvenor::importer::xls {

namespace {

using Wide = unsigned __int128;

constexpr std::uint64_t Pow10[] = {1ULL,
                                   10ULL,
                                   100ULL,
                                   1000ULL,
                                   10000ULL,
                                   100000ULL,
                                   1000000ULL,
                                   10000000ULL,
                                   100000000ULL,
                                   1000000000ULL,
                                   10000000000ULL,
                                   100000000000ULL,
                                   1000000000000ULL,
                                   10000000000000ULL,
                                   100000000000000ULL,
                                   1000000000000000ULL,
                                   10000000000000000ULL,
                                   100000000000000000ULL,
                                   1000000000000000000ULL,
                                   10000000000000000000ULL};

// 1e-5 to 1e15 as doubles (the negative powers to the nearest).
constexpr double Tens[] = {1e-5, 1e-4, 1e-3, 1e-2, 1e-1, 1e0,  1e1,  1e2,  1e3,  1e4, 1e5,
                           1e6,  1e7,  1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// The first 15 significant digits of |value| (from 1e-4 to below 1e15, not whole) rounded half
// away from zero, worked out exactly in integers: |value| = mantissa × 2^-shift, so the digits
// are mantissa × 10^k / 2^shift rounded, with 10^14 <= digits < 10^15 fixing the decimal
// exponent. Writes the plain text of the value into `buf` and gives its length, or 0 where the
// rounded value leaves the plain range (the caller's general path writes those).
int plainFifteenDigits(double value, char* buf)
{
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const int biased = int(bits >> 52) & 0x7FF;
    if (biased == 0 || biased == 0x7FF)
        return 0;
    const std::uint64_t mantissa = (bits & ((std::uint64_t(1) << 52) - 1)) | std::uint64_t(1) << 52;
    const int shift = 1075 - biased; // below 1e15 the mantissa is always shifted right
    if (shift <= 0 || shift > 100)
        return 0;
    // The decimal exponent: from the binary one (floor of × log10 2, one low at most), raised
    // by a look at the powers of ten, and corrected by the digits' count where that erred.
    int exponent10 = ((biased - 1023) * 78913) >> 18;
    if (exponent10 >= -5 && exponent10 < 15 && std::fabs(value) >= Tens[exponent10 + 6])
        ++exponent10;
    std::uint64_t digits = 0;
    Wide rest = 0;
    Wide half = 0;
    for (int tries = 0;; ++tries) {
        const int k = 14 - exponent10;
        if (k < 0 || k > 19 || tries > 2)
            return 0;
        const Wide scaled = Wide(mantissa) * Pow10[k];
        const Wide whole = scaled >> shift;
        if (whole < Pow10[14]) {
            --exponent10;
            continue;
        }
        if (whole >= Pow10[15]) {
            ++exponent10;
            continue;
        }
        digits = std::uint64_t(whole);
        rest = scaled - (whole << shift);
        half = Wide(1) << (shift - 1);
        break;
    }
    if (rest >= half && ++digits == Pow10[15]) {
        digits = Pow10[14];
        ++exponent10;
    }
    if (exponent10 < -4 || exponent10 > 14)
        return 0;
    // The digits into 16 places (the first a zero), two halves of eight in 32 bits each.
    char d[16];
    std::uint32_t halves[] = {std::uint32_t(digits / 100000000), std::uint32_t(digits % 100000000)};
    for (int h = 0; h < 2; ++h)
        for (int i = 7; i >= 0; --i) {
            d[h * 8 + i] = char('0' + halves[h] % 10);
            halves[h] /= 10;
        }
    const char* first = d + 1;
    int significant = 15;
    while (significant > 1 && first[significant - 1] == '0')
        --significant;
    char* p = buf;
    if (bits >> 63)
        *p++ = '-';
    if (exponent10 >= 0) {
        const int whole = exponent10 + 1;
        for (int i = 0; i < whole; ++i)
            *p++ = first[i];
        if (significant > whole) {
            *p++ = '.';
            for (int i = whole; i < significant; ++i)
                *p++ = first[i];
        }
    } else {
        *p++ = '0';
        *p++ = '.';
        for (int i = exponent10 + 1; i < 0; ++i)
            *p++ = '0';
        for (int i = 0; i < significant; ++i)
            *p++ = first[i];
    }
    return int(p - buf);
}

// A value with at most four decimals of at most 15 digits in all: the whole number that value ×
// 10^k (k up to 4) rounds to, with the point put back. That product is within 2^-53 of the
// value's decimal, far inside the half unit of its fifteenth digit, so the general format's
// digits are that decimal's. Gives the text's length in `buf`, or 0 for other values.
int shortDecimal(double value, char* buf)
{
    constexpr double Scales[] = {10.0, 100.0, 1000.0, 10000.0};
    for (int k = 1; k <= 4; ++k) {
        const double scaled = std::fabs(value) * Scales[k - 1];
        if (scaled >= 1e15)
            return 0;
        if (scaled != std::trunc(scaled))
            continue;
        char d[24];
        const auto end = std::to_chars(d, d + sizeof d, std::uint64_t(scaled));
        int length = int(end.ptr - d);
        int decimals = k;
        while (decimals > 0 && d[length - 1] == '0') {
            --length;
            --decimals;
        }
        char* p = buf;
        if (value < 0)
            *p++ = '-';
        const int whole = length - decimals;
        if (whole > 0) {
            for (int i = 0; i < whole; ++i)
                *p++ = d[i];
        } else {
            *p++ = '0';
        }
        if (decimals > 0) {
            *p++ = '.';
            for (int i = whole; i < 0; ++i)
                *p++ = '0';
            for (int i = std::max(whole, 0); i < length; ++i)
                *p++ = d[i];
        }
        return int(p - buf);
    }
    return 0;
}

} // namespace

void appendGeneralNumber(QString& out, double value, QChar decimal)
{
    char buf[48];
    const double magnitude = std::fabs(value);
    if (magnitude < 1e15 && value == std::trunc(value) && !(value == 0 && std::signbit(value))) {
        // A whole number: its digits.
        const auto end = std::to_chars(buf, buf + sizeof buf, qint64(value));
        appendLatin1(out, QLatin1StringView(buf, end.ptr - buf));
        return;
    }
    int length = 0;
    if (magnitude >= 1e-4 && magnitude < 1e15) {
        length = shortDecimal(value, buf);
        if (length == 0)
            length = plainFifteenDigits(value, buf);
    }
    const qsizetype at = out.size();
    if (length > 0)
        appendLatin1(out, QLatin1StringView(buf, length));
    else
        out.append(QString::number(value, 'g', 15));
    if (decimal != u'.') {
        QChar* chars = out.data();
        for (qsizetype i = at; i < out.size(); ++i)
            if (chars[i] == u'.')
                chars[i] = decimal;
    }
}

} // namespace calvenor::importer::xls
