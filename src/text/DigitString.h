/*
 * Strips, tests and rounds decimal digits held as characters, so that a number keeps its digits at
 * any length. The helpers change their strings in place. After a carry roundTo can leave zeros at
 * the end of the fraction, which stripTrailingZeros takes off.
 */
#pragma once

#include <QChar>

#include <string>

// Helpers of the number code on strings of decimal digits.
namespace calvenor::text {

using Digits = std::string;

inline void stripLeadingZeros(Digits& digits)
{
    size_t i = 0;
    while (i < digits.size() && digits[i] == '0')
        ++i;
    digits.erase(0, i);
}

// Keeps at least the first `keep` digits: "5000" with keep 2 becomes "50". A shorter string stays
// as it is.
inline void stripTrailingZeros(Digits& digits, qsizetype keep = 0)
{
    size_t n = digits.size();
    while (n > size_t(keep) && digits[n - 1] == '0')
        --n;
    digits.resize(n);
}

inline bool isDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

// Rounds to `places` fraction digits, halves away from zero.
inline void roundTo(Digits& intDigits, Digits& fracDigits, int places)
{
    if (fracDigits.size() <= size_t(places)) {
        return;
    }
    const bool up = fracDigits[places] >= '5';
    fracDigits.resize(places);
    if (!up)
        return;
    // The carry runs left through the nines: 9.96 to one place becomes 10.0.
    qsizetype i = qsizetype(fracDigits.size()) - 1;
    for (; i >= 0; --i) {
        if (fracDigits[i] == '9') {
            fracDigits[i] = '0';
        } else {
            ++fracDigits[i];
            return;
        }
    }
    for (i = qsizetype(intDigits.size()) - 1; i >= 0; --i) {
        if (intDigits[i] == '9') {
            intDigits[i] = '0';
        } else {
            ++intDigits[i];
            return;
        }
    }
    intDigits.insert(intDigits.begin(), '1');
}

} // namespace calvenor::text
