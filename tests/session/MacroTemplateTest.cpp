/*
 * Fills &name macros in SQL templates and checks the small string helpers beside them. A template
 * is filled step by step: each call looks at the first macro still open, replaces it if the name
 * fits, and otherwise changes nothing. The partly filled text is handed to the next call as a
 * MacroText, which keeps inserted values from being scanned as macros. The remaining tests fix
 * what the helpers do at their edges, such as a missing separator, an empty string or text that is
 * no number.
 */
#include "session/MacroTemplate.h"

#include "db/Connection.h"
#include "platform/Error.h"

#include <gtest/gtest.h>

using namespace calvenor::session;

namespace {

// The arguments of one replaceMacro call; a flag of Y or y asks for the value to be quoted and
// escaped.
struct MacroStep
{
    const char* name;
    const char* value;
    const char* flag;
};

// A template, the calls made on it in order, and the text left after the last one.
struct MacroCase
{
    const char* label;
    const char* tmpl;
    std::vector<MacroStep> steps;
    const char* expected;
};

// googletest finds this by argument type and prints the label instead of the raw bytes of the
// struct.
void PrintTo(const MacroCase& c, std::ostream* os)
{
    *os << c.label;
}

class ReplaceMacroTest : public testing::TestWithParam<MacroCase>
{
};

TEST_P(ReplaceMacroTest, FillsMacrosInTemplateOrder)
{
    const MacroCase& c = GetParam();
    const calvenor::db::Connection offline; // quotes as no sql_mode can misread
    MacroText text = QString::fromUtf8(c.tmpl);
    // The same object is input and output. It must stay a MacroText between steps: after
    // "SELECT&user" has been inserted, the characters alone would not show that this &user is a
    // value and the later one a macro.
    for (const MacroStep& step : c.steps)
        replaceMacro(text, QString::fromUtf8(step.name), QString::fromUtf8(step.value),
                     QString::fromUtf8(step.flag), text, &offline);
    EXPECT_EQ(text.text().toStdString(), c.expected);
}

// With "&table like &field", a step for field does nothing while &table is first; after the table
// step the same name is filled. Names match as prefixes, so field turns "&fieldx" into "Vx".
// Quoting doubles both special characters: the value \' becomes '\\'''. An inserted `a&b` is
// passed over, so a second step for object finds no macro left.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReplaceMacroTest,
    testing::Values(
        MacroCase{"grant chain",
                  "GRANT &grant ON *.* TO &user@&host ",
                  {{"grant", "SELECT", "N"}, {"user", "bob", "Y"}, {"host", "localhost", "Y"}},
                  "GRANT SELECT ON *.* TO 'bob'@'localhost' "},
        MacroCase{"only the first macro is compared",
                  "show fields FROM &table like &field",
                  {{"field", "x", "Y"}},
                  "show fields FROM &table like &field"},
        MacroCase{"out of order leaves the rest",
                  "show fields FROM &table like &field",
                  {{"field", "x", "Y"}, {"table", "`t`", "N"}, {"field", "a%", "Y"}},
                  "show fields FROM `t` like 'a%'"},
        MacroCase{
            "name is a prefix of a longer macro", "a &fieldx b", {{"field", "V", "N"}}, "a Vx b"},
        MacroCase{"lower-case y quotes", "x=&v", {{"v", "a", "y"}}, "x='a'"},
        MacroCase{"N does not quote", "x=&v", {{"v", "a", "N"}}, "x=a"},
        MacroCase{"empty flag does not quote", "x=&v", {{"v", "a", ""}}, "x=a"},
        MacroCase{"other flag does not quote", "x=&v", {{"v", "a", "x"}}, "x=a"},
        MacroCase{"quotes doubled", "User=&user", {{"user", "O'Brien", "Y"}}, "User='O''Brien'"},
        MacroCase{"backslashes doubled", "User=&user", {{"user", "a\\b", "Y"}}, "User='a\\\\b'"},
        MacroCase{"quote then backslash", "v=&v", {{"v", "\\'", "Y"}}, "v='\\\\'''"},
        MacroCase{"empty value quoted", "v=&v", {{"v", "", "Y"}}, "v=''"},
        MacroCase{"unquoted value holding a macro is not scanned again",
                  "GRANT &grant ON *.* TO &user@&host ",
                  {{"grant", "SELECT&user", "N"}, {"user", "bob", "Y"}, {"host", "h", "Y"}},
                  "GRANT SELECT&user ON *.* TO 'bob'@'h' "},
        MacroCase{"quoted value holding a macro is not scanned again",
                  "&user@&host",
                  {{"user", "&host", "Y"}, {"host", "h", "Y"}},
                  "'&host'@'h'"},
        MacroCase{"value with an ampersand before a later macro",
                  "DELETE FROM &object",
                  {{"object", "`a&b`", "N"}, {"object", "`c`", "N"}},
                  "DELETE FROM `a&b`"},
        MacroCase{"macros with underscores",
                  "max_questions=&max_q, max_updates=&max_u",
                  {{"max_q", "1", "N"}, {"max_u", "2", "N"}},
                  "max_questions=1, max_updates=2"},
        MacroCase{"empty template", "", {{"user", "bob", "Y"}}, ""},
        MacroCase{"template without macro", "FLUSH HOSTS ", {{"user", "bob", "Y"}}, "FLUSH HOSTS "},
        MacroCase{"name longer than the rest", "a &us", {{"user", "bob", "Y"}}, "a &us"}));

TEST(replaceMacro, ResultKeepsItsValueWhenTheFirstMacroIsAnother)
{
    MacroText result = QStringLiteral("before");
    // The first macro is &a, so the call for b must not even copy the template into the result.
    replaceMacro(QStringLiteral("x &a &b"), QStringLiteral("b"), QStringLiteral("v"),
                 QStringLiteral("N"), result);
    EXPECT_EQ(result.text(), QStringLiteral("before"));
    replaceMacro(QStringLiteral("x &a &b"), QStringLiteral("a"), QStringLiteral("v"),
                 QStringLiteral("N"), result);
    EXPECT_EQ(result.text(), QStringLiteral("x v &b"));
}

TEST(StrFunc, CharacterFiltersAndLookups)
{
    // Positions count from 1: 2 blanks the b, while 0 and 4 lie outside the text and change
    // nothing.
    EXPECT_EQ(blankCharAt(QStringLiteral("abc"), 2), QStringLiteral("a c"));
    EXPECT_EQ(blankCharAt(QStringLiteral("abc"), 0), QStringLiteral("abc"));
    EXPECT_EQ(blankCharAt(QStringLiteral("abc"), 4), QStringLiteral("abc"));
    EXPECT_EQ(textAfter(QStringLiteral("a.b.c"), QLatin1Char('.')), QStringLiteral("b.c"));
    // Without the separator textAfter gives nothing, but textBefore gives the whole text. With
    // several separators both split at the first.
    EXPECT_EQ(textAfter(QStringLiteral("abc"), QLatin1Char('.')), QString());
    EXPECT_EQ(textBefore(QStringLiteral("abc"), QLatin1Char('.')), QStringLiteral("abc"));
    EXPECT_EQ(textBefore(QStringLiteral("a.b.c"), QLatin1Char('.')), QStringLiteral("a"));
    EXPECT_TRUE(isPlainFileName(QStringLiteral("Query1")));
    // An empty name passes, so a caller that needs a name must check for that itself.
    EXPECT_TRUE(isPlainFileName(QString()));
    // A dot is refused as well, so a name with an extension is not plain.
    for (const char* name : {"Query1.sql", "a/b", "a\\b", "a*", "a|b", "a\"b"})
        EXPECT_FALSE(isPlainFileName(QString::fromUtf8(name))) << name;
    // The dots stay here, whereas digitsOnly drops them as well.
    EXPECT_EQ(versionDigits(QStringLiteral("5.0.45-community-nt")), QStringLiteral("5.0.45"));
    EXPECT_EQ(digitsOnly(QStringLiteral("a1b2.3")), QStringLiteral("123"));
    EXPECT_EQ(removeChar(QStringLiteral("a-b-c"), QLatin1Char('-')), QStringLiteral("abc"));
    EXPECT_TRUE(hasBracket(QStringLiteral("x[1]")));
    EXPECT_FALSE(hasBracket(QString()));
    EXPECT_TRUE(yesNoToBool(QStringLiteral("y")));
    EXPECT_FALSE(yesNoToBool(QStringLiteral("N")));
    // One letter is expected; the whole word counts as no.
    EXPECT_FALSE(yesNoToBool(QStringLiteral("yes")));

    const QStringList list{QStringLiteral("alpha"), QStringLiteral("Beta")};
    EXPECT_TRUE(listHasString(list, QStringLiteral("Beta")));
    EXPECT_FALSE(listHasString(list, QStringLiteral("gamma")));
    // A preset value shows that a failed search does not clear the output.
    QString found = QStringLiteral("kept");
    findListString(list, QStringLiteral("gamma"), found);
    EXPECT_EQ(found, QStringLiteral("kept"));
    findListString(list, QStringLiteral("alpha"), found);
    EXPECT_EQ(found, QStringLiteral("alpha"));
}

// Two-digit majors must come out whole: 10.11.6 gives 10, not 1. Digits further along, as in
// deb12u1, play no part.
TEST(StrFunc, MajorVersionIsTheIntegerBeforeTheFirstDot)
{
    const std::pair<const char*, int> cases[] = {
        {"10.11.6-MariaDB-0+deb12u1", 10}, {"11.4.2-MariaDB", 11}, {"8.0.36", 8}, {"5.7.44-log", 5},
        {"5.0.45-community-nt", 5},        {"4.1.22", 4}};
    for (const auto& [text, major] : cases)
        EXPECT_EQ(majorVersionOf(QString::fromUtf8(text)), major) << text;
    // Text without a leading number gives an empty optional, which callers can tell from version
    // 0.
    EXPECT_FALSE(majorVersionOf(QString()).has_value());
    EXPECT_FALSE(majorVersionOf(QStringLiteral("MariaDB")).has_value());
}

TEST(StrFunc, StrToIntRefusesText)
{
    // Blanks around the number are accepted.
    EXPECT_EQ(strToInt(QStringLiteral(" 42 ")), 42);
    EXPECT_EQ(strToInt(QStringLiteral("-3")), -3);
    try {
        strToInt(QStringLiteral("abc"));
        // Reached only if nothing was thrown; FAIL records the failure and leaves the test.
        FAIL() << "no error";
    } catch (const calvenor::Error& e) {
        EXPECT_EQ(e.message(), QStringLiteral("'abc' is not a valid integer value"));
    }
}

} // namespace
