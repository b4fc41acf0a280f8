/*
 * Checks number and date patterns, number and date parsing and small export helpers by comparing
 * their results with fixed strings. In the table-driven suites a row's text is parsed first, the
 * parsed value then goes through the pattern or back to text, and the result is compared with the
 * row's expected string. Separators and locale are passed in explicitly, so the results don't
 * depend on the machine's regional settings. The rows also supply the test names, so a new row
 * needs a name not yet used in its suite.
 */
#include "CaseName.h"

#include "text/NumberFormat.h"
#include "text/DateTimeFormat.h"
#include "export/ExportUtil.h"

#include <gtest/gtest.h>

using namespace calvenor::text;
using namespace calvenor::exporter;

namespace {

struct NumberCase
{
    const char* format;
    const char* value;
    const char* expected;

    // PrintToStringParamName builds the test name from this output. GoogleTest refuses duplicate
    // or empty names: two rows with the same expected text would clash, and the prefix keeps the
    // name non-empty for the row that expects "".
    friend void PrintTo(const NumberCase& c, std::ostream* os)
    {
        *os << "gives_" << calvenor::test::caseName(c.expected);
    }
};

class NumberFormatTest : public ::testing::TestWithParam<NumberCase>
{
};

TEST_P(NumberFormatTest, FormatsLikeTheExporter)
{
    const NumberCase& c = GetParam();
    const auto value = parseDecimal(QString::fromLatin1(c.value));
    // Stops here on a refused value, because *value below must not be read from an empty optional.
    ASSERT_TRUE(value.has_value()) << c.value;
    // Decimal point, thousands separator, and whether thousands are grouped at all.
    const NumberSymbols sym{QLatin1Char('.'), QLatin1Char(','), true};
    EXPECT_EQ(NumberFormat(QString::fromLatin1(c.format)).format(*value, sym).toStdString(),
              c.expected)
        << c.format << " " << c.value;
}

// Rounding works on decimal digits with halves going up: 1234.005 gives 1,234.01. A value that
// rounds to zero loses its sign, so -0.001 gives 0.00. Sections split by ";" serve positive,
// negative and zero values, and the negative section supplies its own marks: -12.3 gives (12.30).
// An empty pattern returns the number as it is. The 19 and 20 digit integers would lose digits if
// they passed through a double.
INSTANTIATE_TEST_SUITE_P(
    Cases, NumberFormatTest,
    ::testing::Values(NumberCase{"#,###,##0", "1234567", "1,234,567"},
                      NumberCase{"#,###,##0", "0", "0"}, NumberCase{"#,###,##0", "-1234", "-1,234"},
                      NumberCase{"#,###,##0.00", "-0.5", "-0.50"},
                      NumberCase{"#,###,##0.00", "1234.005", "1,234.01"},
                      NumberCase{"#,###,##0.00", "-0.001", "0.00"}, NumberCase{"0.##", "1", "1"},
                      NumberCase{"0.##", "1.5", "1.5"}, NumberCase{"0000", "42", "0042"},
                      NumberCase{"#", "0", ""}, NumberCase{".00", "12.5", "12.50"},
                      NumberCase{"\"USD \"#,##0.00", "1999.9", "USD 1,999.90"},
                      NumberCase{"#,##0.00;(#,##0.00);zero", "-12.3", "(12.30)"},
                      NumberCase{"#,##0.00;(#,##0.00);zero", "0", "zero"},
                      NumberCase{"#,##0.00;(#,##0.00);zero", "7", "7.00"},
                      NumberCase{"0.00E+00", "12345", "1.23E+04"},
                      NumberCase{"0", "9223372036854775807", "9223372036854775807"},
                      NumberCase{"#,##0", "18446744073709551615", "18,446,744,073,709,551,615"},
                      NumberCase{"", "-3.25", "-3.25"}),
    ::testing::PrintToStringParamName());

TEST(NumberFormat, UsesTheSeparatorsItIsGiven)
{
    // The "," and "." in a pattern are placeholders replaced by these symbols, while parseDecimal
    // reads "." as the decimal point whatever they are.
    const NumberSymbols german{QLatin1Char(','), QLatin1Char('.'), true};
    EXPECT_EQ(NumberFormat(QStringLiteral("#,###,##0.00")).format(*parseDecimal(u"1234.5"), german),
              QStringLiteral("1.234,50"));
    // With the last member false the commas in the pattern have no effect.
    const NumberSymbols plain{QLatin1Char('.'), QLatin1Char(','), false};
    EXPECT_EQ(NumberFormat(QStringLiteral("#,###,##0.00")).format(*parseDecimal(u"1234.5"), plain),
              QStringLiteral("1234.50"));
}

TEST(ParseNumbers, RejectsWhatIsNotANumber)
{
    EXPECT_FALSE(parseDecimal(u"12a"));
    EXPECT_FALSE(parseDecimal(u""));
    EXPECT_FALSE(parseDecimal(u"-"));
    EXPECT_FALSE(parseInteger(u"12.5"));
    // The exponent is worked into the digits, so no exponent is left to handle later.
    EXPECT_EQ(parseDecimal(u"1e3")->intDigits, "1000");
    // The double's short decimal form is taken, not its long binary expansion, so 0.1 has the
    // single fraction digit 1.
    EXPECT_EQ(DecimalNumber::fromDouble(0.1).fracDigits, "1");
}

// One typed text with the two strings it should yield; both are "" when the text is refused.
struct TypedNumberCase
{
    const char* text;
    char decimalSeparator; // 0: none
    const char* plain;     // "" when refused
    const char* integerPart;

    // Named after the input, since the refused rows share the same empty result and would clash.
    friend void PrintTo(const TypedNumberCase& c, std::ostream* os)
    {
        *os << calvenor::test::caseName(c.text);
        // Keeps the name apart from that of a row with the same text and a separator.
        if (c.decimalSeparator == 0)
            *os << "_without_separator";
    }
};

class TypedNumberTest : public ::testing::TestWithParam<TypedNumberCase>
{
};

TEST_P(TypedNumberTest, KeepsEveryDigit)
{
    const TypedNumberCase& c = GetParam();
    // A separator of 0 becomes the null character, so the "." in "12.5" matches nothing and the
    // text is refused.
    const auto n = parseNumber(QString::fromLatin1(c.text), QLatin1Char(c.decimalSeparator));
    // A refusal is mapped to "", which lets the same two comparisons serve accepted and refused
    // rows.
    EXPECT_EQ(n ? n->plainText().toStdString() : std::string(), c.plain) << c.text;
    EXPECT_EQ(n ? n->integerPartText().toStdString() : std::string(), c.integerPart) << c.text;
}

// Surrounding blanks are dropped and the exponent moves the point: -12.5e2 gives -1250. Needless
// zeros go at both ends, so -0012.300 becomes -12.3. The integer part is cut, not rounded, and a
// zero carries no sign: -0.75 gives 0. Exponents just past the limit are refused, as are a missing
// mantissa or exponent and a second point.
INSTANTIATE_TEST_SUITE_P(
    Cases, TypedNumberTest,
    ::testing::Values(TypedNumberCase{"  -12.5e2 ", '.', "-1250", "-1250"},
                      TypedNumberCase{"1,5E-3", ',', "0.0015", "0"},
                      TypedNumberCase{"-0012.300", '.', "-12.3", "-12"},
                      TypedNumberCase{"-0.75", '.', "-0.75", "0"},
                      TypedNumberCase{"-000", '.', "0", "0"},
                      TypedNumberCase{"123456789012345678901234567890", '.',
                                      "123456789012345678901234567890",
                                      "123456789012345678901234567890"},
                      TypedNumberCase{"1e-402", '.', "", ""}, TypedNumberCase{"9e400", '.', "", ""},
                      TypedNumberCase{"1e1234567", '.', "", ""}, TypedNumberCase{"12.5", 0, "", ""},
                      TypedNumberCase{"1.2.3", '.', "", ""}, TypedNumberCase{"e5", '.', "", ""},
                      TypedNumberCase{"5e", '.', "", ""}),
    ::testing::PrintToStringParamName());

TEST(ParseNumbers, MovesThePointUpTo400Places)
{
    // The last exponents accepted on either side: 400 zeros and a 1 after the point, or 400
    // integer digits. 1e-402 and 9e400 in the rows above are refused.
    EXPECT_EQ(parseNumber(u"1e-401", QLatin1Char('.'))->fracDigits, std::string(400, '0') + "1");
    EXPECT_EQ(parseNumber(u"9e399", QLatin1Char('.'))->intDigits, "9" + std::string(399, '0'));
}

struct DateCase
{
    const char* format;
    const char* value;
    const char* expected;

    friend void PrintTo(const DateCase& c, std::ostream* os)
    {
        *os << "gives_" << calvenor::test::caseName(c.expected);
    }
};

class DateFormatTest : public ::testing::TestWithParam<DateCase>
{
};

TEST_P(DateFormatTest, FormatsLikeTheExporter)
{
    const DateCase& c = GetParam();
    // Without a locale only the fixed forms used in the rows are needed, not regional ones such as
    // 31.01.24.
    const auto v = parseDateTime(QString::fromLatin1(c.value), nullptr);
    ASSERT_TRUE(v.has_value()) << c.value;
    DateSymbols sym;
    sym.locale = QLocale(QLocale::English, QLocale::UnitedStates);
    // Stands in for "/" in a pattern, so d/m/yy gives 5.1.24; a "-" is printed as written.
    sym.dateSeparator = QLatin1Char('.');
    EXPECT_EQ(DateTimeFormat(QString::fromLatin1(c.format)).format(*v, sym).toStdString(),
              c.expected);
}

// "mm" means the month, but minutes after an hour: hh:mm gives 07:05. "nn" is minutes. With am/pm
// the hour runs from 12 to 11, so 00:15 shows as 12:15, and the marker keeps the pattern's case. A
// bare time counts from midnight of 1899-12-30: 100:30:00 is 4 days and 4:30 hours, hence
// 1900-01-03 04:30, and -01:00:00 falls on the day before.
INSTANTIATE_TEST_SUITE_P(
    Cases, DateFormatTest,
    ::testing::Values(DateCase{"yyyy-mm-dd", "2024-01-05", "2024-01-05"},
                      DateCase{"d/m/yy", "2024-01-05", "5.1.24"},
                      DateCase{"dd mmm yyyy", "2024-03-09", "09 Mar 2024"},
                      DateCase{"dddd, mmmm d", "2024-03-09", "Saturday, March 9"},
                      DateCase{"hh:nn:ss.zzz", "2024-03-09 07:05:03.250", "07:05:03.250"},
                      DateCase{"hh:mm", "2024-03-09 07:05:03", "07:05"},
                      DateCase{"h:nn am/pm", "2024-03-09 19:05:03", "7:05 pm"},
                      DateCase{"h:nn AM/PM", "2024-03-09 00:15:00", "12:15 AM"},
                      DateCase{"\"day\" d", "2024-03-09", "day 9"},
                      DateCase{"yyyy-mm-dd hh:nn", "100:30:00", "1900-01-03 04:30"},
                      DateCase{"yyyy-mm-dd hh:nn", "-01:00:00", "1899-12-29 23:00"}),
    ::testing::PrintToStringParamName());

TEST(ParseDateTime, RefusesZeroDatesAndTakesLocaleForms)
{
    EXPECT_FALSE(parseDateTime(u"0000-00-00", nullptr));
    EXPECT_FALSE(parseDateTime(u"yesterday", nullptr));
    const QLocale german(QLocale::German, QLocale::Germany);
    // The locale's short form is accepted here, and its two-digit year 24 is read as 2024.
    const auto v = parseDateTime(u"31.01.24", &german);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->date, QDate(2024, 1, 31));
}

// Qt tells month from minutes by case (M and m), the exporter's patterns by letter (m and n), so
// minutes must become "n". The time zone token has no counterpart and is dropped with the blank
// before it.
TEST(ToExporterDateFormat, TranslatesQtTokens)
{
    EXPECT_EQ(toExporterDateFormat(QStringLiteral("M/d/yy")), QStringLiteral("m/d/yy"));
    EXPECT_EQ(toExporterDateFormat(QStringLiteral("dd.MM.yyyy HH:mm:ss")),
              QStringLiteral("dd.mm.yyyy hh:nn:ss"));
    EXPECT_EQ(toExporterDateFormat(QStringLiteral("h:mm AP")), QStringLiteral("h:nn AM/PM"));
    EXPECT_EQ(toExporterDateFormat(QStringLiteral("HH:mm t")), QStringLiteral("hh:nn"));
}

TEST(CommonRoutines, EdgeCases)
{
    // The number is padded to two digits and goes before the extension of the last path part; dots
    // in folder names don't count.
    EXPECT_EQ(numberedFileName(QStringLiteral("/x/a.html.d/export.html"), 3, 2),
              QStringLiteral("/x/a.html.d/export03.html"));
    EXPECT_EQ(numberedFileName(QStringLiteral("/x/a.d/export"), 3, 2),
              QStringLiteral("/x/a.d/export03"));
    // "#" followed by a decimal code names a character; without a valid code the result is the
    // null character.
    EXPECT_EQ(strToChar(QStringLiteral("#9")), QChar('\t'));
    EXPECT_EQ(strToChar(QStringLiteral("#x")), QChar(0));
    EXPECT_EQ(strToChar(QString()), QChar(0));
    EXPECT_EQ(charToStr(QChar('\t')), QStringLiteral("#9"));
    EXPECT_EQ(charToStr(QChar(';')), QStringLiteral(";"));
    EXPECT_EQ(replaceAllText(QStringLiteral("AbcABC"), QStringLiteral("abc"), QStringLiteral("x")),
              QStringLiteral("xx"));
    // There are 72 dots to the inch, and inches are rounded to two places: 100 / 72 = 1.388...
    // gives 1.39.
    EXPECT_DOUBLE_EQ(dotsToUnits(PageUnits::Inch, 100), 1.39);
    EXPECT_EQ(unitsToDots(PageUnits::Millimeter, 210), 595);
    EXPECT_EQ(unitsToDots(PageUnits::Dot, 2.5), 2);
    // unitsToDots cuts the fraction: 0.58 * 72 = 41.76 gives 41.
    EXPECT_EQ(unitsToDots(PageUnits::Inch, 0.58), 41);
    EXPECT_EQ(unitsToDots(PageUnits::Inch, pageHeightInches(PageFormat::A4)), 841);
    EXPECT_EQ(unitsToDots(PageUnits::Inch, pageWidthInches(PageFormat::Letter)), 612);
    // inchesToDots rounds instead, so the same A4 height gives 842 here and 841 above.
    EXPECT_EQ(inchesToDots(pageHeightInches(PageFormat::A4)), 842);
    EXPECT_DOUBLE_EQ(dotsToUnits(PageUnits::Inch, 41), 0.57);
    EXPECT_DOUBLE_EQ(strToFloatDefault(QStringLiteral("1,5"), -1), -1);
    EXPECT_EQ(listSeparator(QLocale(QLocale::German, QLocale::Germany)), QChar(';'));
    EXPECT_EQ(listSeparator(QLocale(QLocale::English, QLocale::UnitedStates)), QChar(','));
}

} // namespace
