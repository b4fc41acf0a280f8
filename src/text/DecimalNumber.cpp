/*
 * Converts doubles, integers and text into a sign and two digit strings, before and after the
 * decimal point, and writes them back without an exponent. Holding digits instead of a machine
 * number lets long values through unrounded. The readers bring a value into one form, without
 * outer zeros and without a minus on zero; the writers count on this and print an empty integer
 * part as 0.
 */
#include "text/DecimalNumber.h"

#include "text/DigitString.h"

#include <QByteArray>
#include <QLocale>

#include <cmath>

namespace calvenor::text {

// NaN and infinity give a default-constructed number, not an error.
DecimalNumber DecimalNumber::fromDouble(double value)
{
    DecimalNumber d;
    if (!std::isfinite(value))
        return d;
    d.negative = value < 0;
    // The fewest digits that read back as the same double, never with an exponent: 0.1 gives "0.1"
    // and not its long binary expansion.
    const QByteArray text =
        QByteArray::number(std::fabs(value), 'f', QLocale::FloatingPointShortest);
    const qsizetype dot = text.indexOf('.');
    d.intDigits = (dot < 0 ? text : text.left(dot)).toStdString();
    if (dot >= 0)
        d.fracDigits = text.mid(dot + 1).toStdString();
    stripLeadingZeros(d.intDigits);
    stripTrailingZeros(d.fracDigits);
    if (d.isZero())
        d.negative = false;
    return d;
}

DecimalNumber DecimalNumber::fromInteger(qint64 value)
{
    DecimalNumber d;
    d.negative = value < 0;
    // Negated as unsigned, because the lowest qint64 has no positive counterpart: it yields
    // 9223372036854775808.
    d.intDigits = std::to_string(value < 0 ? -(quint64(value)) : quint64(value));
    stripLeadingZeros(d.intDigits);
    return d;
}

// Accepts one optional sign and then digits only, of any length; blanks, a lone sign or empty text
// give nullopt. "+007" becomes 7.
std::optional<DecimalNumber> parseInteger(QStringView text)
{
    DecimalNumber d;
    qsizetype i = 0;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        d.negative = text[i++] == QLatin1Char('-');
    if (i >= text.size())
        return std::nullopt;
    d.intDigits.reserve(text.size() - i);
    for (; i < text.size(); ++i) {
        if (!isDigit(text[i]))
            return std::nullopt;
        d.intDigits.push_back(char(text[i].unicode()));
    }
    stripLeadingZeros(d.intDigits);
    if (d.isZero())
        d.negative = false;
    return d;
}

// Either side of the point may be empty but not both: "5." and ".5" are read, "." is not.
std::optional<DecimalNumber> parseDecimal(QStringView text)
{
    DecimalNumber d;
    qsizetype i = 0;
    const qsizetype n = text.size();
    if (i < n && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        d.negative = text[i++] == QLatin1Char('-');
    bool any = false;
    for (; i < n && isDigit(text[i]); ++i, any = true)
        d.intDigits.push_back(char(text[i].unicode()));
    if (i < n && text[i] == QLatin1Char('.')) {
        for (++i; i < n && isDigit(text[i]); ++i, any = true)
            d.fracDigits.push_back(char(text[i].unicode()));
    }
    if (!any)
        return std::nullopt;
    if (i < n && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        bool ok = false;
        // With an exponent the whole text goes through a double, so digits beyond its precision
        // are lost; without one they are kept exactly.
        const double v = text.toDouble(&ok);
        if (!ok)
            return std::nullopt;
        return DecimalNumber::fromDouble(v);
    }
    if (i != n)
        return std::nullopt;
    stripLeadingZeros(d.intDigits);
    stripTrailingZeros(d.fracDigits);
    if (d.isZero())
        d.negative = false;
    return d;
}

QString DecimalNumber::plainText() const
{
    if (isZero())
        return QStringLiteral("0");
    QString out;
    // The 3 extra places are for the sign, a leading 0 and the point.
    out.reserve(qsizetype(intDigits.size() + fracDigits.size()) + 3);
    if (negative)
        out += QLatin1Char('-');
    out += intDigits.empty() ? QStringLiteral("0")
                             : QString::fromLatin1(intDigits.data(), qsizetype(intDigits.size()));
    if (!fracDigits.empty())
        out +=
            QLatin1Char('.') + QString::fromLatin1(fracDigits.data(), qsizetype(fracDigits.size()));
    return out;
}

// Cuts the fraction without rounding: -12.9 gives "-12", and -0.5 gives "0" without a sign.
QString DecimalNumber::integerPartText() const
{
    if (intDigits.empty())
        return QStringLiteral("0");
    const QString digits = QString::fromLatin1(intDigits.data(), qsizetype(intDigits.size()));
    return negative ? QLatin1Char('-') + digits : digits;
}

// Gathers the digits as if there were no point and then works out where it belongs, so an exponent
// moves it without loss. Outer spaces are skipped; a null separator allows no fraction.
std::optional<DecimalNumber> parseNumber(QStringView text, QChar decimalSeparator)
{
    qsizetype i = 0, end = text.size();
    while (i < end && text[i] == QLatin1Char(' '))
        ++i;
    while (end > i && text[end - 1] == QLatin1Char(' '))
        --end;
    DecimalNumber d;
    if (i < end && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        d.negative = text[i++] == QLatin1Char('-');
    Digits all;
    qint64 intCount = 0;
    bool seenPoint = false;
    for (; i < end; ++i) {
        const QChar c = text[i];
        if (isDigit(c)) {
            all.push_back(char(c.unicode()));
            if (!seenPoint)
                ++intCount;
        } else if (!seenPoint && decimalSeparator.unicode() != 0 && c == decimalSeparator) {
            seenPoint = true;
        } else {
            // A second point or a grouping mark stops here and fails below, as the text is not
            // used up.
            break;
        }
    }
    if (all.empty())
        return std::nullopt;
    qint64 exponent = 0;
    if (i < end && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        ++i;
        bool negativeExponent = false;
        if (i < end && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
            negativeExponent = text[i++] == QLatin1Char('-');
        const qsizetype start = i;
        // A seventh exponent digit stays unread and makes the text fail, so exponent cannot
        // overflow.
        while (i < end && isDigit(text[i]) && i - start < 6) {
            exponent = exponent * 10 + (text[i].unicode() - '0');
            ++i;
        }
        if (i == start)
            return std::nullopt;
        if (negativeExponent)
            exponent = -exponent;
    }
    if (i != end)
        return std::nullopt;
    // The point stands `shift` digits after the first significant one.
    size_t lead = 0;
    while (lead < all.size() && all[lead] == '0')
        ++lead;
    stripTrailingZeros(all);
    // Zeros only. Leaving before the range check makes "0e500" a plain zero, and "-0" loses its
    // sign.
    if (lead >= all.size())
        return DecimalNumber{};
    // For "0.00125" the digits are 000125, intCount is 1 and lead is 3, so shift is -2: two zeros
    // go before 125 in the fraction.
    const qint64 shift = intCount - qint64(lead) + exponent;
    // Bounds the zeros added below; 1e999999 would otherwise fill a string with a million of them.
    if (shift > 400 || shift < -400)
        return std::nullopt;
    const Digits significant = all.substr(lead);
    if (shift <= 0) {
        d.fracDigits = Digits(size_t(-shift), '0') + significant;
    } else if (size_t(shift) >= significant.size()) {
        // "1200" was stripped to 12 with shift 4, so two zeros come back.
        d.intDigits = significant + Digits(size_t(shift) - significant.size(), '0');
    } else {
        d.intDigits = significant.substr(0, size_t(shift));
        d.fracDigits = significant.substr(size_t(shift));
    }
    return d;
}

} // namespace calvenor::text
