/*
 * Tells whether a decimal text would turn into another number by going through a double. The text
 * and the shortest text of the nearest double are both brought into one normal form of sign,
 * digits and power of ten, and the two forms are compared.
 */
#include "export/NumberText.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <string>

namespace calvenor::exporter {

namespace {

// A decimal number as sign, significant digits and the power of ten of the last one.
struct DecimalDigits
{
    bool negative = false;
    std::string digits;
    long long exponent = 0;
    bool operator==(const DecimalDigits&) const = default;
};

// Equal numbers must give equal structs, so leading zeros are not stored and trailing zeros move
// into the exponent: "1.50" is read as 150 with exponent -2 and ends as 15 with -1. Gives nothing
// unless the whole text is a number.
template <typename Char> std::optional<DecimalDigits> decimalDigits(const Char* p, const Char* end)
{
    DecimalDigits d;
    if (p < end && (*p == '-' || *p == '+'))
        d.negative = *p++ == '-';
    long long fraction = 0;
    bool point = false;
    bool any = false;
    for (; p < end; ++p) {
        if (*p >= '0' && *p <= '9') {
            any = true;
            if (point)
                ++fraction;
            if (*p != '0' || !d.digits.empty())
                d.digits += char(*p);
        } else if (*p == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (!any)
        return std::nullopt;
    long long exponent = 0;
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        bool negative = false;
        if (p < end && (*p == '-' || *p == '+'))
            negative = *p++ == '-';
        if (p == end)
            return std::nullopt;
        for (; p < end && *p >= '0' && *p <= '9'; ++p) {
            // Growth stops at six digits, so a long exponent cannot overflow and is still far
            // outside the range of a double.
            if (exponent < 100000)
                exponent = exponent * 10 + (*p - '0');
        }
        if (negative)
            exponent = -exponent;
    }
    if (p != end)
        return std::nullopt;
    d.exponent = exponent - fraction;
    while (!d.digits.empty() && d.digits.back() == '0') {
        d.digits.pop_back();
        ++d.exponent;
    }
    // Zero has a single form, so "-0", "0.00" and "0e5" compare equal.
    if (d.digits.empty()) {
        d.negative = false;
        d.exponent = 0;
    }
    return d;
}

} // namespace

bool doubleLosesDigits(QStringView text)
{
    if (text.isEmpty() || text.size() > 4096)
        return false;
    std::string ascii;
    ascii.reserve(size_t(text.size()));
    for (QChar c : text) {
        if (c.unicode() > 0x7f)
            return false;
        ascii += char(c.unicode());
    }
    const auto wanted = decimalDigits(ascii.data(), ascii.data() + ascii.size());
    if (!wanted)
        return false;
    double v = 0;
    // std::from_chars does not accept a leading plus.
    const char* begin = ascii.data() + (ascii[0] == '+' ? 1 : 0);
    const auto r = std::from_chars(begin, ascii.data() + ascii.size(), v);
    if (r.ec == std::errc::result_out_of_range)
        return true;
    if (r.ec != std::errc() || !std::isfinite(v))
        return true;
    char buf[64];
    // This is the shortest text that reads back as v, so 0.1 counts as held, while
    // 9007199254740993 comes back as 9007199254740992 and counts as lost.
    const auto w = std::to_chars(buf, buf + sizeof buf, v);
    const auto held = decimalDigits<char>(buf, w.ptr);
    return !held || !(*held == *wanted);
}

} // namespace calvenor::exporter
