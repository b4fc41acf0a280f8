#pragma once

#include "export/ExportTypes.h"

#include <QLocale>
#include <QString>

namespace calvenor::exporter {

// The value formats of an export. Setting a format (not NullString) to the empty text gives
// its default. The defaults change no value: integers "0", the other numbers and the dates
// and times empty (numbers in their shortest exact form, dates and times as the source gives
// them), so that nothing is rounded, grouped or reordered unless the user sets a format.
class ExportFormats
{
public:
    explicit ExportFormats(const QLocale& locale = QLocale());

    const QString& integerFormat() const { return m_integerFormat; }
    const QString& floatFormat() const { return m_floatFormat; }
    const QString& dateFormat() const { return m_dateFormat; }
    const QString& timeFormat() const { return m_timeFormat; }
    const QString& dateTimeFormat() const { return m_dateTimeFormat; }
    const QString& currencyFormat() const { return m_currencyFormat; }
    const QString& booleanTrue() const { return m_booleanTrue; }
    const QString& booleanFalse() const { return m_booleanFalse; }
    const QString& nullString() const { return m_nullString; }
    void setIntegerFormat(const QString& v);
    void setFloatFormat(const QString& v);
    void setDateFormat(const QString& v);
    void setTimeFormat(const QString& v);
    void setDateTimeFormat(const QString& v);
    void setCurrencyFormat(const QString& v);
    void setBooleanTrue(const QString& v);
    void setBooleanFalse(const QString& v);
    // Trimmed at both ends.
    void setNullString(const QString& v);

    // Kept for callers that pass the run's locale; the defaults do not depend on it.
    void setLocale(const QLocale& locale);
    void assign(const ExportFormats& other);
    bool operator==(const ExportFormats& other) const;

    // The format of a column of this type: the integer, float, currency, date, time or
    // date-time format; empty for other types.
    QString formatOf(ColumnType type) const;

private:
    QString m_integerFormat, m_floatFormat, m_dateFormat, m_timeFormat, m_dateTimeFormat,
        m_currencyFormat, m_booleanTrue, m_booleanFalse, m_nullString;
};

} // namespace calvenor::exporter
