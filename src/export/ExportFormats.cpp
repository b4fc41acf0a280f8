#include "export/ExportFormats.h"

#include "text/DateTimeFormat.h"

namespace calvenor::exporter {

namespace {

const QString kIntegerFormat = QStringLiteral("#,###,##0");
const QString kFloatFormat = QStringLiteral("#,###,##0.00");

QString currencyDefault(const QLocale& locale)
{
    const QString symbol = locale.currencySymbol();
    const QString sample = locale.toCurrencyString(1.0);
    if (symbol.isEmpty())
        return kFloatFormat;
    if (sample.startsWith(symbol)) {
        const bool blank = sample.size() > symbol.size() && sample[symbol.size()].isSpace();
        return symbol + (blank ? QStringLiteral(" ") : QString()) + kFloatFormat;
    }
    const bool blank =
        sample.size() > symbol.size() && sample[sample.size() - symbol.size() - 1].isSpace();
    return kFloatFormat + (blank ? QStringLiteral(" ") : QString()) + symbol;
}

} // namespace

ExportFormats::ExportFormats(const QLocale& locale)
    : m_integerFormat(kIntegerFormat), m_floatFormat(kFloatFormat),
      m_booleanTrue(QStringLiteral("true")), m_booleanFalse(QStringLiteral("false"))
{
    setLocale(locale);
}

void ExportFormats::setLocale(const QLocale& locale)
{
    const QString date = text::toExporterDateFormat(locale.dateFormat(QLocale::ShortFormat));
    const QString time = text::toExporterDateFormat(locale.timeFormat(QLocale::ShortFormat));
    const QString dateTime = date + QLatin1Char(' ') + time;
    const QString currency = currencyDefault(locale);
    auto follow = [](QString& value, const QString& oldDefault, const QString& newDefault) {
        if (value.isEmpty() || value == oldDefault)
            value = newDefault;
    };
    follow(m_dateFormat, m_defDate, date);
    follow(m_timeFormat, m_defTime, time);
    follow(m_dateTimeFormat, m_defDateTime, dateTime);
    follow(m_currencyFormat, m_defCurrency, currency);
    m_defDate = date;
    m_defTime = time;
    m_defDateTime = dateTime;
    m_defCurrency = currency;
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
    m_dateFormat = v.isEmpty() ? m_defDate : v;
}
void ExportFormats::setTimeFormat(const QString& v)
{
    m_timeFormat = v.isEmpty() ? m_defTime : v;
}
void ExportFormats::setDateTimeFormat(const QString& v)
{
    m_dateTimeFormat = v.isEmpty() ? m_defDateTime : v;
}
void ExportFormats::setCurrencyFormat(const QString& v)
{
    m_currencyFormat = v.isEmpty() ? m_defCurrency : v;
}
void ExportFormats::setBooleanTrue(const QString& v)
{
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

bool ExportFormats::operator==(const ExportFormats& o) const
{
    return m_integerFormat == o.m_integerFormat && m_floatFormat == o.m_floatFormat &&
           m_dateFormat == o.m_dateFormat && m_timeFormat == o.m_timeFormat &&
           m_dateTimeFormat == o.m_dateTimeFormat && m_currencyFormat == o.m_currencyFormat &&
           m_booleanTrue == o.m_booleanTrue && m_booleanFalse == o.m_booleanFalse &&
           m_nullString == o.m_nullString;
}

} // namespace calvenor::exporter
