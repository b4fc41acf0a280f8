#pragma once

#include "import/ImportRow.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace calvenor::text {
struct DecimalNumber;
}

namespace calvenor::importer {

struct ImportFormats;

// The integer a text stands for in a whole-number column: thousand separators dropped, read as a
// number and truncated toward zero; else 1 or 0 for a text of the Boolean lists. Exact for any
// length of digits.
std::optional<QString> integerFieldText(QStringView text, const ImportFormats& formats);
// The exact number a text stands for in a floating-point or decimal column: the first "." taken
// as the decimal separator, thousand separators dropped.
std::optional<QString> floatFieldText(QStringView text, const ImportFormats& formats);
// True when the text is one of the Boolean true texts (ignoring case).
bool booleanFieldValue(QStringView text, const ImportFormats& formats);

// Date-time values are QDateTime in UTC (no zone); a time alone stands on day zero
// (text::dayZero(), 30 December 1899), the day a date-time serial counts from.

// A date-time serial: days since day zero, the fraction the time of day; its sign is not read.
std::optional<QDateTime> dateTimeFromSerial(const text::DecimalNumber& serial);

// Reads a date, a time, or a date and a time (blank between) in the order of shortDateFormat
// with dateSeparator and timeSeparator; a two-digit year lies within 50 years of today.
std::optional<QDateTime> strToDateTime(QStringView text, const ImportFormats& formats);
// Reads a value laid out character for character like the mask (DD, MM, MMM, MMMM, YY, YYYY,
// HH, MM, SS, AP); invalid when it cannot.
QDateTime parseDateByMask(QStringView text, const QString& mask);
// The form every database client writes: yyyy-MM-dd, hh:mm:ss, or both with a blank or "T"
// between, seconds with up to six decimals (cut to milliseconds); nullopt for anything else. A
// time alone stands on day zero.
std::optional<QDateTime> readIsoDateTime(QStringView text);
// Appends the form readIsoDateTime reads (years with four digits, milliseconds only when not
// zero): the date for ValueKind::Date, the time for ValueKind::Time, else both.
void appendIsoDateTime(QString& out, const QDate& date, const QTime& time, ValueKind kind);
// Writes the decimal digits of a value from 0, at least `width` of them (zeros in front), at `to`
// (room for 11 is enough) and gives their end.
char* writePaddedDigits(char* to, int value, int width);
// The truth of a typed Boolean value: a word of text::truthOfWord, else a number other than 0.
bool typedBooleanValue(QStringView text);
// Appends a double as the shortest text that reads back as the same double, with "." as the
// point (whole numbers below 2^53 as their digits).
void appendTypedNumber(QString& out, double value);

// readIsoDateTime, strToDateTime, else parseDateByMask with shortDateFormat, else a date-time
// serial.
std::optional<QDateTime> textToDateTime(QStringView text, const ImportFormats& formats);
// The common case of textToDateTime read without its general parse: a valid date of a
// four-digit year, a two-digit month and a two-digit day with the date separator between them,
// when the formats read dates year first (the day's start, as textToDateTime gives it). False
// for any other text, which textToDateTime then reads.
bool readPlainYearFirstDate(QStringView text, const ImportFormats& formats, int& year, int& month,
                            int& day);

} // namespace calvenor::importer
