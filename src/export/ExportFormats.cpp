/*
 * Keeps the format texts of an export and hands out the one that fits a column type. The setters
 * hold the rules: an empty integer format or Boolean text turns into its default, empty date and
 * time formats stay empty, and the null text is trimmed. assign() copies through the same setters,
 * so these rules hold for copies too.
 */
#include "export/ExportFormats.h"

namespace calvenor::exporter {

namespace {

// The defaults lose no digit and add nothing: whole numbers as they are, other numbers in
// their shortest exact form, dates and times as the source gives them (an empty format).
const QString kIntegerFormat = QStringLiteral("0");
const QString kFloatFormat;

} // namespace

// Members not listed start empty, which is also the default for currency, dates and times.
ExportFormats::ExportFormats(const QLocale& locale)
    : m_integerFormat(kIntegerFormat), m_floatFormat(kFloatFormat),
      m_booleanTrue(QStringLiteral("true")), m_booleanFalse(QStringLiteral("false"))
{
    setLocale(locale);
}

// Leaves formats set earlier untouched, so it may be called before or after the setters.
void ExportFormats::setLocale(const QLocale& locale)
{
    // The defaults do not depend on the locale; its separators still apply to numbers.
    Q_UNUSED(locale)
}

void ExportFormats::setIntegerFormat(const QString& v)
{
    m_integerFormat = v.isEmpty() ? kIntegerFormat : v;
}
void ExportFormats::setFloatFormat(const QString& v)
{
    m_floatFormat = v.isEmpty() ? kFloatFormat : v;
}
void ExportFormats::setDateFormat(const QString& v)
{
    m_dateFormat = v;
}
void ExportFormats::setTimeFormat(const QString& v)
{
    m_timeFormat = v;
}
void ExportFormats::setDateTimeFormat(const QString& v)
{
    m_dateTimeFormat = v;
}
void ExportFormats::setCurrencyFormat(const QString& v)
{
    // Falls back to the float default, not to the current float format: after
    // setFloatFormat("0.00"), an empty currency format still ends up empty.
    m_currencyFormat = v.isEmpty() ? kFloatFormat : v;
}
void ExportFormats::setBooleanTrue(const QString& v)
{
    // The constructor repeats this default, so both must change together; the same goes for
    // "false".
    m_booleanTrue = v.isEmpty() ? QStringLiteral("true") : v;
}
void ExportFormats::setBooleanFalse(const QString& v)
{
    m_booleanFalse = v.isEmpty() ? QStringLiteral("false") : v;
}
void ExportFormats::setNullString(const QString& v)
{
    m_nullString = v.trimmed();
}

// Stored values have already passed the setters, which leave them unchanged a second time, so the
// result equals `other`. A new member needs a line here and in operator==.
void ExportFormats::assign(const ExportFormats& other)
{
    setIntegerFormat(other.m_integerFormat);
    setFloatFormat(other.m_floatFormat);
    setDateFormat(other.m_dateFormat);
    setTimeFormat(other.m_timeFormat);
    setDateTimeFormat(other.m_dateTimeFormat);
    setCurrencyFormat(other.m_currencyFormat);
    setBooleanTrue(other.m_booleanTrue);
    setBooleanFalse(other.m_booleanFalse);
    setNullString(other.m_nullString);
}

// Compares the texts exactly, so "True" and "true" make two sets differ.
bool ExportFormats::operator==(const ExportFormats& o) const
{
    return m_integerFormat == o.m_integerFormat && m_floatFormat == o.m_floatFormat &&
           m_dateFormat == o.m_dateFormat && m_timeFormat == o.m_timeFormat &&
           m_dateTimeFormat == o.m_dateTimeFormat && m_currencyFormat == o.m_currencyFormat &&
           m_booleanTrue == o.m_booleanTrue && m_booleanFalse == o.m_booleanFalse &&
           m_nullString == o.m_nullString;
}

QString ExportFormats::formatOf(ColumnType type) const
{
    switch (type) {
    case ColumnType::Integer:
    case ColumnType::Bigint:
        return integerFormat();
    case ColumnType::Float:
        return floatFormat();
    case ColumnType::Currency:
        return currencyFormat();
    case ColumnType::Date:
        return dateFormat();
    case ColumnType::Time:
        return timeFormat();
    case ColumnType::DateTime:
        return dateTimeFormat();
    // Strings, Booleans and unknown types have no pattern; Boolean texts come from booleanTrue()
    // and booleanFalse().
    default:
        return {};
    }
}

} // namespace calvenor::exporter
