#pragma once

#include <QDate>
#include <QList>
#include <QLocale>
#include <QString>
#include <QTime>

#include <optional>

namespace calvenor::text {

// A point in time as the exporter formats it: a date and a time of day. A time without a date
// stands on 30 December 1899 (day 0).
struct DateTimeValue
{
    QDate date;
    QTime time;
};

QDate dayZero();

// Reads the server's forms ("2024-01-31", "2024-01-31 13:45:00[.ffffff]", "13:45:00",
// "-838:59:59") and, when `locale` is given, that locale's short and long forms.
std::optional<DateTimeValue> parseDateTime(QStringView text, const QLocale* locale);

// The separators and names a date-time format uses.
struct DateSymbols
{
    QLocale locale = QLocale::c();
    QChar dateSeparator = QLatin1Char('/');
    QChar timeSeparator = QLatin1Char(':');
    QString shortDateFormat = QStringLiteral("m/d/yyyy");
    QString longDateFormat = QStringLiteral("dddd, mmmm d, yyyy");
    QString shortTimeFormat = QStringLiteral("h:nn");
    QString longTimeFormat = QStringLiteral("h:nn:ss");

    static DateSymbols of(const QLocale& locale);
};

// A date-time format in the exporter's notation: d, dd, ddd, dddd (day, names), ddddd / dddddd
// (the locale's short / long date), m, mm, mmm, mmmm (month; minutes right after an hour),
// yy, yyyy, h, hh, n, nn, s, ss, z, zzz, am/pm, a/p, ampm, t / tt (short / long time), c,
// "/" and ":" for the locale's separators, quoted text copied. Letters in any case.
class DateTimeFormat
{
public:
    DateTimeFormat() = default;
    explicit DateTimeFormat(const QString& pattern);

    const QString& pattern() const { return m_pattern; }
    QString format(const DateTimeValue& value, const DateSymbols& symbols) const;
    void formatInto(QString& out, const DateTimeValue& value, const DateSymbols& symbols) const;

private:
    enum class Kind
    {
        Literal,
        Day,
        DayName,
        ShortDate,
        LongDate,
        Month,
        MonthName,
        Minute,
        Year,
        Hour,
        Second,
        MilliSecond,
        AmPm,
        ShortTime,
        LongTime,
        DateTimeBoth,
        DateSep,
        TimeSep
    };
    struct Token
    {
        Kind kind;
        int count = 1; // 1: no padding, 2: two digits; names: 1 short, 2 long
        QString text;  // Literal; AmPm: the marker as written ("am/pm", "A/P", "ampm")
    };
    void compile();

    QString m_pattern;
    QList<Token> m_tokens;
    bool m_twelveHour = false;
};

// A Qt date or time format ("M/d/yy", "HH:mm") in the exporter's notation ("m/d/yy", "hh:nn").
QString toExporterDateFormat(const QString& qtFormat);

} // namespace calvenor::text
