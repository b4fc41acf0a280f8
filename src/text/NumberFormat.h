#pragma once

#include "text/DecimalNumber.h"

#include <QList>
#include <QLocale>
#include <QString>

namespace calvenor::text {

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
        enum Kind
        {
            IntDigit,
            FracDigit,
            Point,
            Literal,
            Exponent
        } kind;
        QString text;  // Literal; Exponent: "E+" or "E-" etc.
        int index = 0; // IntDigit / FracDigit: position from the left; Exponent: min digits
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

} // namespace calvenor::text
