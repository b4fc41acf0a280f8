#pragma once

#include <QString>

#include <optional>
#include <string>

namespace calvenor::text {

// A number as decimal digits, so that big integers and exact decimals keep every digit.
struct DecimalNumber
{
    bool negative = false;
    // std::string keeps short digit runs without a heap allocation.
    std::string intDigits;  // without leading zeros; empty for 0
    std::string fracDigits; // without trailing zeros

    bool isZero() const { return intDigits.empty() && fracDigits.empty(); }
    static DecimalNumber fromDouble(double value);
    static DecimalNumber fromInteger(qint64 value);

    // Plain decimal text with "." as the point ("-12.5", "0.001", "1200"), exact.
    QString plainText() const;
    // The integer part, truncated toward zero ("-12"); "0" when the value lies between -1 and 1.
    QString integerPartText() const;
};

// A plain number in the C form ("-12", "3.25", "1e5"); nullopt for anything else.
std::optional<DecimalNumber> parseDecimal(QStringView text);
// A whole number of any length ("-123", "+7"); nullopt for anything else.
std::optional<DecimalNumber> parseInteger(QStringView text);
// A number as people type it: blanks around, an optional sign, digits with at most one
// `decimalSeparator` (code 0: none allowed), an optional exponent of up to six digits ("1,5E3").
// Exact for any number of digits; nullopt for anything else or when the exponent moves the point
// by more than 400 places.
std::optional<DecimalNumber> parseNumber(QStringView text, QChar decimalSeparator);

} // namespace calvenor::text
