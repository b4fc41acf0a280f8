#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QLocale>
#include <QString>
#include <QTime>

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
};

// A plain number in the C form ("-12", "3.25", "1e5"); nullopt for anything else.
std::optional<DecimalNumber> parseDecimal(QStringView text);
// A whole number of any length ("-123", "+7"); nullopt for anything else.
std::optional<DecimalNumber> parseInteger(QStringView text);

// The separators a formatted number is written with.
struct NumberSymbols
{
    QChar decimalPoint = QLatin1Char('.');
    QChar groupSeparator = QLatin1Char(',');
    bool allowGrouping = true; // false: "," in a format turns nothing on

    static NumberSymbols of(const QLocale& locale);
};

// A number format in the exporter's notation, compiled once: "0" a digit always written, "#" a
// digit written when significant, the first "." the decimal point, "," anywhere turns on
// thousands grouping, quoted text is copied, "E+00"/"E-00" an exponent, and ";" separates the
// formats for positive, negative and zero values. An empty format writes the shortest exact form.
class NumberFormat
{
public:
    NumberFormat() = default;
    explicit NumberFormat(const QString& pattern);

    const QString& pattern() const { return m_pattern; }
    QString format(const DecimalNumber& value, const NumberSymbols& symbols) const;
    // The same for a plain number in the C form ("-1234.5"), without building a DecimalNumber,
    // appended to `out`; false (nothing appended) when the text or the format needs the
    // general way.
    bool formatPlain(QStringView text, const NumberSymbols& symbols, QString& out) const;

private:
    struct Item
    {
        enum Kind { IntDigit, FracDigit, Point, Literal, Exponent } kind;
        QString text;     // Literal; Exponent: "E+" or "E-" etc.
        int index = 0;    // IntDigit / FracDigit: position from the left; Exponent: min digits
    };
    struct Section
    {
        QList<Item> items;
        int intPlaces = 0;
        int intMin = 0;
        int fracPlaces = 0;
        int fracMin = 0;
        bool grouping = false;
        bool exponent = false;
    };
    static Section compile(QStringView text);
    static QString render(const Section& s, const DecimalNumber& value, const NumberSymbols& sym);
    static QString renderExponent(const Section& s, const DecimalNumber& value,
                                  const NumberSymbols& sym);

    QString m_pattern;
    QList<Section> m_sections;
    bool m_plain = false; // one section of digit places, a point and grouping only
};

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
    enum class Kind {
        Literal, Day, DayName, ShortDate, LongDate, Month, MonthName, Minute, Year, Hour,
        Second, MilliSecond, AmPm, ShortTime, LongTime, DateTimeBoth, DateSep, TimeSep
    };
    struct Token
    {
        Kind kind;
        int count = 1;  // 1: no padding, 2: two digits; names: 1 short, 2 long
        QString text;   // Literal; AmPm: the marker as written ("am/pm", "A/P", "ampm")
    };
    void compile();

    QString m_pattern;
    QList<Token> m_tokens;
    bool m_twelveHour = false;
};

// A Qt date or time format ("M/d/yy", "HH:mm") in the exporter's notation ("m/d/yy", "hh:nn").
QString toExporterDateFormat(const QString& qtFormat);

} // namespace calvenor::text
