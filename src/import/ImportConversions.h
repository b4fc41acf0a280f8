#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace calvenor::importer {

struct ImportFormats;

// A number read from text without any rounding: the value is
// (negative ? -1 : 1) * 0.<digits> * 10^pointShift, digits without leading zeros.
struct DecimalNumber
{
    bool negative = false;
    QString digits;      // significant digits, "" for zero
    int pointShift = 0;  // where the decimal point stands after the first digit's position

    // The integer part, truncated toward zero ("-12"); "0" for |value| < 1.
    QString integerText() const;
    // Plain decimal text ("-12.5", "0.001", "1200"), exact.
    QString decimalText() const;
};

// Reads text as a floating-point number: optional sign, digits with at most one decimal
// separator, optional exponent ("1,5E3"). Nothing else is allowed.
std::optional<DecimalNumber> readFloat(QStringView text, QChar decimalSeparator);

// The integer a text stands for in a whole-number column: thousand separators dropped, read as a
// number and truncated toward zero; else 1 or 0 for a text of the Boolean lists. Exact for any
// length of digits.
std::optional<QString> integerFieldText(QStringView text, const ImportFormats& formats);
// The exact number a text stands for in a floating-point or decimal column: the first "." taken
// as the decimal separator, thousand separators dropped.
std::optional<QString> floatFieldText(QStringView text, const ImportFormats& formats);
// True when the text is one of the Boolean true texts (ignoring case).
bool booleanFieldValue(QStringView text, const ImportFormats& formats);

// Date-time values are QDateTime in UTC (no zone); a time alone stands on 30 December 1899, the
// day a date-time serial counts from.
QDate serialBaseDate();
// A date-time serial (days since 30 December 1899, the fraction the time of day).
std::optional<QDateTime> dateTimeFromSerial(const DecimalNumber& serial);

// Reads a date, a time, or a date and a time (blank between) in the order of shortDateFormat
// with dateSeparator and timeSeparator; a two-digit year lies within 50 years of today.
std::optional<QDateTime> StrToDateTime(QStringView text, const ImportFormats& formats);
// Reads a value laid out character for character like the mask (DD, MM, MMM, MMMM, YY, YYYY,
// HH, MM, SS, AP); invalid when it cannot.
QDateTime ParseDateByMask(QStringView text, const QString& mask);
// StrToDateTime, else ParseDateByMask with shortDateFormat, else a date-time serial.
std::optional<QDateTime> TextToDateTime(QStringView text, const ImportFormats& formats);

// A date-time as text in a format of ImportFormats ("dd/mm/yyyy hh:nn").
QString FormatDateTime(const QString& format, const QDateTime& value,
                       const ImportFormats& formats);

} // namespace calvenor::importer
