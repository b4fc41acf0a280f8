/*
 * Checks the importer's text handling without files or a destination: splitting delimited lines,
 * reading and writing separators, applying field settings, and turning texts into numbers and
 * dates and dates into texts. formats() builds the settings the number and date tests read with,
 * and at() builds the moments they expect. Line splitting and number reading run from tables of
 * cases; the other tests call the functions directly. The longest test holds the quick reader
 * readPlainYearFirstDate to the answers of textToDateTime.
 */
#include "TestPrint.h"

#include "import/ImportTexts.h"
#include "import/ImportConversions.h"
#include "import/ImportFormats.h"
#include "text/DateTimeFormat.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace calvenor;
using namespace calvenor::importer;

namespace {

// Starts from the C locale and sets the fields the tests lean on, so results do not change with
// the machine's regional settings. Minutes are written n here because m is the month.
ImportFormats formats(QChar decimal, QChar thousand, const char* shortDate = "dd/mm/yyyy",
                      QChar dateSep = QLatin1Char('/'))
{
    ImportFormats f{QLocale::c()};
    f.decimalSeparator = decimal;
    f.thousandSeparator = thousand;
    f.shortDateFormat = QString::fromUtf8(shortDate);
    f.dateSeparator = dateSep;
    f.shortTimeFormat = QStringLiteral("hh:nn");
    f.longTimeFormat = QStringLiteral("hh:nn:ss");
    f.timeSeparator = QLatin1Char(':');
    f.booleanTrue = {QStringLiteral("Yes"), QStringLiteral("True")};
    f.booleanFalse = {QStringLiteral("No"), QStringLiteral("False")};
    return f;
}

// UTC keeps the expected moments equal to the parsed ones in whatever time zone the tests run.
QDateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), QTimeZone::utc());
}

} // namespace

// --- delimited lines and separator texts ----------------------------------------------------

struct SplitCase
{
    const char* line;
    char quote;
    const char* fields; // joined by "|"

    // GoogleTest finds this by argument lookup and shows the line in a failure instead of the
    // struct's raw bytes.
    friend void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.line; }
};

class SplitDelimited : public testing::TestWithParam<SplitCase>
{
};

TEST_P(SplitDelimited, GivesTheFields)
{
    // The leftover entry shows that a split replaces the list's contents and does not append to
    // them.
    QStringList list{QStringLiteral("stale")};
    splitDelimitedLine(QString::fromUtf8(GetParam().line), QLatin1Char(GetParam().quote),
                       QLatin1Char(','), list);
    EXPECT_EQ(list.join(QLatin1Char('|')), QString::fromUtf8(GetParam().fields));
}

// In the first row the comma inside the quotes stays in its field, the doubled quote becomes one,
// and the two commas in a row give an empty field. A separator at the end adds an empty last
// field. Text between a closing quote and the next separator is dropped, so 'ab'x gives ab, while
// a quote that does not open the field is an ordinary character.
INSTANTIATE_TEST_SUITE_P(
    Common, SplitDelimited,
    testing::Values(SplitCase{"a,'b,c','d''e',,f", '\'', "a|b,c|d'e||f"},
                    SplitCase{"a,b,", '\'', "a|b|"}, SplitCase{"'ab'x,c", '\'', "ab|c"},
                    SplitCase{"a'b,c", '\'', "a'b|c"},
                    SplitCase{"'a,b", '\'', "a,b"},        // an open quote runs to the line's end
                    SplitCase{"'a','b'", '\0', "'a'|'b'"}, // no quoting
                    SplitCase{"", '"', ""}, SplitCase{"\"x \"\"y\"\"\",2", '"', "x \"y\"|2"}));

TEST(Common, ANoSeparatorLeavesTheListAlone)
{
    QStringList list{QStringLiteral("kept")};
    splitDelimitedLine(u"a,b", QLatin1Char('"'), QChar(), list);
    EXPECT_EQ(list, QStringList{QStringLiteral("kept")});
}

// A semicolon is shown as itself, but a tab, a no-break space and the null character as # and
// their decimal code. Going back, an empty text or one of several plain characters gives the
// fallback, while # without a number gives the null character.
TEST(Common, SeparatorTextsRoundTrip)
{
    EXPECT_EQ(charToDisplay(QLatin1Char(';')), QStringLiteral(";"));
    EXPECT_EQ(charToDisplay(QLatin1Char('\t')), QStringLiteral("#9"));
    EXPECT_EQ(charToDisplay(QChar(160)), QStringLiteral("#160"));
    EXPECT_EQ(charToDisplay(QChar()), QStringLiteral("#0"));
    EXPECT_EQ(displayToChar(QStringLiteral("#9"), QLatin1Char(',')), QLatin1Char('\t'));
    EXPECT_EQ(displayToChar(QString(), QLatin1Char(',')), QLatin1Char(','));
    EXPECT_EQ(displayToChar(QStringLiteral("ab"), QLatin1Char(',')), QLatin1Char(','));
    EXPECT_EQ(displayToChar(QStringLiteral("#x"), QLatin1Char(',')), QChar());
    EXPECT_EQ(displayToChar(charToDisplay(QChar(0x20AC)), QLatin1Char(',')), QChar(0x20AC));
    EXPECT_EQ(localeListSeparator(QLocale(QLocale::German)), QLatin1Char(';'));
    EXPECT_EQ(localeListSeparator(QLocale(QLocale::English)), QLatin1Char(','));
}

TEST(Common, TextsComeFromTheStringTable)
{
    EXPECT_EQ(importText(24003), QStringLiteral("StrinGrid is not defined"));
    EXPECT_EQ(importText(24086, {QStringLiteral("3")}), QStringLiteral("3 error(s) found"));
    EXPECT_EQ(importText(24999), QString());
    // Arguments are used up in order: %s takes x, %% gives one percent sign, and %d finds no
    // argument left and becomes empty, which leaves the trailing space.
    EXPECT_EQ(formatText(QStringLiteral("%s is 100%% %d"), {QStringLiteral("x")}),
              QStringLiteral("x is 100% "));
}

// --- field settings --------------------------------------------------------------------------

TEST(FieldFormat, DefaultsNeedBothTextsAndConstantsSkipReplacements)
{
    // The null text here is two apostrophes. With a default set, both an empty value and one equal
    // to the null text become the default; the hyphen case below has no default, so its value
    // passes unchanged.
    FieldFormat f;
    f.nullValue = QStringLiteral("''");
    f.defaultValue = QStringLiteral("N/A");
    EXPECT_EQ(applyFieldFormat(QString(), f), QStringLiteral("N/A"));
    EXPECT_EQ(applyFieldFormat(QStringLiteral("''"), f), QStringLiteral("N/A"));
    EXPECT_EQ(applyFieldFormat(QStringLiteral("x"), f), QStringLiteral("x"));

    FieldFormat hyphen;
    hyphen.nullValue = QStringLiteral("-");
    EXPECT_EQ(applyFieldFormat(QStringLiteral("-"), hyphen), QStringLiteral("-"));

    // The input aaa is ignored. The constant of two apostrophes stands for an empty text, neither
    // replacement touches it, and the quotes are still added, which leaves || with nothing
    // between.
    FieldFormat constant;
    constant.constantValue = QStringLiteral("''");
    constant.replacements.append({QString(), QStringLiteral("x"), false});
    constant.replacements.append({QStringLiteral("a"), QStringLiteral("b"), false});
    constant.quoteAction = QuoteAction::Add;
    constant.leftQuote = constant.rightQuote = QStringLiteral("|");
    EXPECT_EQ(applyFieldFormat(QStringLiteral("aaa"), constant), QStringLiteral("||"));

    // Replacement runs before the case change: AaÄ wORLD becomes bbÄ wORLD and then Bbä World. The
    // other way round the first letter would end as a small b.
    FieldFormat chain;
    chain.replacements.append({QStringLiteral("a"), QStringLiteral("b"), true});
    chain.charCase = CharCase::UpperFirstWord;
    EXPECT_EQ(applyFieldFormat(QStringLiteral("AaÄ wORLD"), chain), QStringLiteral("Bbä World"));
    EXPECT_TRUE(FieldFormat().isDefault());
    EXPECT_FALSE(chain.isDefault());
}

TEST(FieldFormat, TextRoutines)
{
    EXPECT_EQ(
        replaceText(QStringLiteral("AaÄ"), QStringLiteral("a"), QStringLiteral("b"), true, true),
        QStringLiteral("bbÄ"));
    EXPECT_EQ(
        replaceText(QStringLiteral("aXa"), QStringLiteral("a"), QStringLiteral("-"), false, false),
        QStringLiteral("-Xa"));
    EXPECT_EQ(UpperFirstWord(QStringLiteral("hELLO wIDE wORLD")),
              QStringLiteral("Hello Wide World"));
    EXPECT_EQ(UpperFirstWord(QStringLiteral("one")), QStringLiteral("One"));
    EXPECT_EQ(UpperFirstWord(QString()), QString());
    EXPECT_EQ(removeQuotes(QStringLiteral("[abc]"), QStringLiteral("["), QStringLiteral("]")),
              QStringLiteral("abc"));
    EXPECT_EQ(removeQuotes(QStringLiteral("[abc"), QStringLiteral("["), QStringLiteral("]")),
              QStringLiteral("abc"));
    EXPECT_EQ(removeQuotes(QStringLiteral("abc"), QStringLiteral("["), QStringLiteral("]")),
              QStringLiteral("abc"));
    // "Ä" written in code page 850 (0x8E) and read as Windows-1252 shows as "Ž".
    EXPECT_EQ(oemToAnsi(QStringLiteral("\u017D-x")), QStringLiteral("Ä-x"));
    EXPECT_EQ(ansiToOem(QStringLiteral("Ä-x")), QStringLiteral("\u017D-x"));
}

// --- numbers ---------------------------------------------------------------------------------

struct NumberCase
{
    const char* text;
    char decimal;
    char thousand;
    const char* integer; // "" when refused
    const char* floating;

    friend void PrintTo(const NumberCase& c, std::ostream* os) { *os << c.text; }
};

class NumberTexts : public testing::TestWithParam<NumberCase>
{
};

// The readers return digits as text, so 18446744073709551615 comes through whole, where a double
// would round it. A refused text gives no value, which value_or turns into the empty string used
// in the table.
TEST_P(NumberTexts, ReadWithoutRounding)
{
    const NumberCase& c = GetParam();
    const ImportFormats f = formats(QLatin1Char(c.decimal), QLatin1Char(c.thousand));
    const QString text = QString::fromUtf8(c.text);
    EXPECT_EQ(integerFieldText(text, f).value_or(QString()), QString::fromUtf8(c.integer));
    EXPECT_EQ(floatFieldText(text, f).value_or(QString()), QString::fromUtf8(c.floating));
}

// The integer reader cuts the fraction and does not round: 1 234,9 gives 1234, and -0.75 gives 0
// without a sign. An exponent is applied first, so -12.5e2 gives -1250. With a dot as thousand
// separator, 1234.5 is 12345 as an integer but 1234.5 as a float, and 1.234,5 is refused as a
// float. The texts yes and FALSE match the boolean texts in any case and count as 1 and 0 for
// integers only.
INSTANTIATE_TEST_SUITE_P(Values, NumberTexts,
                         testing::Values(NumberCase{"1 234,9", ',', ' ', "1234", "1234.9"},
                                         NumberCase{"1234.5", ',', '.', "12345", "1234.5"},
                                         NumberCase{"1.234,5", ',', '.', "1234", ""},
                                         NumberCase{"yes", '.', ',', "1", ""},
                                         NumberCase{"FALSE", '.', ',', "0", ""},
                                         NumberCase{"9223372036854775807", '.', ',',
                                                    "9223372036854775807", "9223372036854775807"},
                                         NumberCase{"18446744073709551615", '.', ',',
                                                    "18446744073709551615", "18446744073709551615"},
                                         NumberCase{"-0.75", '.', ',', "0", "-0.75"},
                                         NumberCase{"-12.5e2", '.', ',', "-1250", "-1250"},
                                         NumberCase{"1,5E-3", ',', '.', "0", "0.0015"},
                                         NumberCase{"0012.300", '.', ',', "12", "12.3"},
                                         NumberCase{"12abc", '.', ',', "", ""},
                                         NumberCase{"", '.', ',', "", ""}));

// --- dates -----------------------------------------------------------------------------------

TEST(Dates, PlatformParserFollowsTheFormats)
{
    const ImportFormats dmy = formats(QLatin1Char('.'), QLatin1Char(','));
    EXPECT_EQ(strToDateTime(u"05/03/2021", dmy), at(2021, 3, 5));
    EXPECT_EQ(strToDateTime(u"05/03/2021 14:07:09", dmy), at(2021, 3, 5, 14, 7, 9));
    EXPECT_EQ(strToDateTime(u"5/3/2021 2:07 pm", dmy), at(2021, 3, 5, 14, 7));
    EXPECT_EQ(strToDateTime(u"12:30", dmy),
              QDateTime(text::dayZero(), QTime(12, 30), QTimeZone::utc()));
    EXPECT_FALSE(strToDateTime(u"31/02/2021", dmy));
    EXPECT_FALSE(strToDateTime(u"5 March 2021", dmy));
    const ImportFormats ymd =
        formats(QLatin1Char('.'), QLatin1Char(','), "yyyy-mm-dd", QLatin1Char('-'));
    EXPECT_EQ(strToDateTime(u"2021-03-05 23:59:58.250", ymd),
              QDateTime(QDate(2021, 3, 5), QTime(23, 59, 58, 250), QTimeZone::utc()));
    const ImportFormats mdy = formats(QLatin1Char('.'), QLatin1Char(','), "m/d/yy");
    EXPECT_EQ(strToDateTime(u"3/5/21", mdy), at(2021, 3, 5));
}

TEST(Dates, MasksReadCharacterPositions)
{
    EXPECT_EQ(parseDateByMask(u"05.03.21", QStringLiteral("DD.MM.YY")), at(2021, 3, 5));
    EXPECT_EQ(parseDateByMask(u"5.03.2021", QStringLiteral("DD.MM.YYYY")), at(2021, 3, 5));
    EXPECT_EQ(parseDateByMask(u"05-Mar-2021", QStringLiteral("DD-MMM-YYYY")), at(2021, 3, 5));
    EXPECT_EQ(parseDateByMask(u"2021/03/05 07:08:09", QStringLiteral("yyyy/mm/dd hh:mm:ss")),
              at(2021, 3, 5, 7, 8, 9));
    EXPECT_EQ(parseDateByMask(u"05/03/2021 07:30 PM", QStringLiteral("DD/MM/YYYY HH:MM AP")),
              at(2021, 3, 5, 19, 30));
    EXPECT_FALSE(parseDateByMask(u"xx/yy/zzzz", QStringLiteral("DD/MM/YYYY")).isValid());
    EXPECT_FALSE(parseDateByMask(u"", QStringLiteral("DD/MM/YYYY")).isValid());
}

TEST(Dates, TextToDateTimeTriesParserMaskThenSerial)
{
    // The date separator is a hyphen while the format has dots, so the parser can take the first
    // text below, and the second has to be read by the mask.
    ImportFormats f = formats(QLatin1Char('.'), QLatin1Char(','), "dd.mm.yyyy", QLatin1Char('-'));
    EXPECT_EQ(textToDateTime(u"05-03-2021", f), at(2021, 3, 5));
    EXPECT_EQ(textToDateTime(u"05.03.2021", f), at(2021, 3, 5)); // by the mask
    // Counted from 30 December 1899, day 44260 is 5 March 2021, and the fraction .5 is noon.
    EXPECT_EQ(textToDateTime(u"44260.5", f), at(2021, 3, 5, 12));
    EXPECT_FALSE(textToDateTime(u"someday", f));
}

// The destination reads plain year-first dates without the general parse: whenever it does, it
// must read what textToDateTime reads, and it must leave every other text to it.
TEST(Dates, PlainYearFirstDatesReadAsTheGeneralParseReadsThem)
{
    struct Case
    {
        const char16_t* text;
        const char* shortDate;
        char separator;
        bool plain;
    };
    // The refused rows cover a date that does not exist, year 0, a missing leading zero, another
    // field order, a separator unlike the setting, a space or a digit as separator, a letter, a
    // full-width digit and a trailing space. The full-width 2 counts as a digit in Unicode but is
    // not ASCII.
    const Case cases[] = {
        {u"2021-03-05", "yyyy-mm-dd", '-', true},  {u"2024-02-29", "yyyy-mm-dd", '-', true},
        {u"9999-12-31", "YYYY-MM-DD", '-', true},  {u"0001-01-01", "yyyy-mm-dd", '-', true},
        {u"2021.03.05", "yyyy.mm.dd", '.', true},  {u"2023-02-29", "yyyy-mm-dd", '-', false},
        {u"0000-01-01", "yyyy-mm-dd", '-', false}, {u"2021-3-05", "yyyy-mm-dd", '-', false},
        {u"2021-03-05", "dd-mm-yyyy", '-', false}, {u"2021-03-05", "mm-dd-yyyy", '-', false},
        {u"2021/03/05", "yyyy-mm-dd", '-', false}, {u"2021 03 05", "yyyy mm dd", ' ', false},
        {u"2021-03-0x", "yyyy-mm-dd", '-', false}, {u"\uFF12021-03-05", "yyyy-mm-dd", '-', false},
        {u"2021103105", "yyyy1mm1dd", '1', false}, {u"2021-03-05 ", "yyyy-mm-dd", '-', false},
    };
    for (const Case& c : cases) {
        const QStringView text(c.text);
        SCOPED_TRACE(text.toString().toStdString() + " " + c.shortDate);
        const ImportFormats f =
            formats(QLatin1Char('.'), QLatin1Char(','), c.shortDate, QLatin1Char(c.separator));
        int y = 0, m = 0, d = 0;
        EXPECT_EQ(readPlainYearFirstDate(text, f, y, m, d), c.plain);
        // A refused text is not compared, because the general parse may still read it.
        if (c.plain) {
            EXPECT_EQ(textToDateTime(text, f), at(y, m, d));
        }
    }
    // Every day, month and year field, valid or not, with both readers.
    const ImportFormats ymd =
        formats(QLatin1Char('.'), QLatin1Char(','), "yyyy-mm-dd", QLatin1Char('-'));
    // Covers 7 x 14 x 33 = 3234 texts, with months 0 and 13 and days 0 and 32 just outside the
    // range. Years 1 and 999 need the zero padding, 2000 and 2024 are leap years and 1999 is not.
    for (const int year : {1, 999, 1000, 1999, 2000, 2024, 9999}) {
        for (int month = 0; month <= 13; ++month) {
            for (int day = 0; day <= 32; ++day) {
                const QString text = QStringLiteral("%1-%2-%3")
                                         .arg(year, 4, 10, QLatin1Char('0'))
                                         .arg(month, 2, 10, QLatin1Char('0'))
                                         .arg(day, 2, 10, QLatin1Char('0'));
                SCOPED_TRACE(text.toStdString());
                int y = 0, m = 0, d = 0;
                const bool plain = readPlainYearFirstDate(text, ymd, y, m, d);
                EXPECT_EQ(plain, QDate::isValid(year, month, day));
                if (plain) {
                    EXPECT_EQ(textToDateTime(text, ymd), at(year, month, day));
                }
            }
        }
    }
}

TEST(Dates, FormatWritesTheSettingsSeparators)
{
    // The slash in a pattern stands for the separator in the settings, here a dot.
    ImportFormats f = formats(QLatin1Char('.'), QLatin1Char(','), "dd/mm/yyyy", QLatin1Char('.'));
    const text::DateTimeValue t{QDate(2021, 3, 5), QTime(14, 7, 9)};
    const text::DateSymbols symbols = f.dateSymbols();
    auto format = [&](const char* pattern) {
        return text::DateTimeFormat(QString::fromUtf8(pattern)).format(t, symbols);
    };
    EXPECT_EQ(format("dd/mm/yyyy hh:nn:ss"), QStringLiteral("05.03.2021 14:07:09"));
    // With am/pm the hour runs to 12, so 14 becomes 2, and mm directly after the hour means
    // minutes.
    EXPECT_EQ(format("d/m/yy h:mm am/pm"), QStringLiteral("5.3.21 2:07 pm"));
    EXPECT_EQ(format("\"on\" d mmmm").left(5), QStringLiteral("on 5 "));
    EXPECT_EQ(format("ddddd t"), QStringLiteral("05.03.2021 14:07"));
    EXPECT_EQ(formatFromQt(QStringLiteral("dd.MM.yyyy HH:mm:ss AP")),
              QStringLiteral("dd.mm.yyyy hh:nn:ss ampm"));
}
