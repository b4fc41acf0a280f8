#pragma once

#include "text/DateTimeFormat.h"

#include <QString>

namespace calvenor::exporter::xls {

// Excel's number-format code for a number format of the exporter ("#,###,##0.00", currency
// symbols, quoted text): digit places, separators and exponents stay; other text is quoted so
// that letters of a symbol ("DM", "Kč") keep their meaning.
QString excelNumberFormat(const QString& format);

// Excel's code for a date-time format of the exporter: "n"/"nn" (minutes) become "m"/"mm",
// "zzz" becomes "000", "am/pm" and "ampm" become "AM/PM", the locale's forms ("ddddd",
// "dddddd", "t", "tt", "c") are spelled out, "/" and ":" become the locale's separators, and
// other text is quoted.
QString excelDateTimeFormat(const QString& format, const text::DateSymbols& symbols);

} // namespace calvenor::exporter::xls
