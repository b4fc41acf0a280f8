// The formatter component: source, result, error line, option rules and the settings file.

#include "FormatterTestSupport.h"

#include "formatter/EditorFormatting.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>

namespace calvenor::formatter::test {
namespace {

// Tests the formatter without any window: a test sets options or loads them from an XML file,
// gives the source, calls formatted() and then reads errorLine(). That order matters, because
// setting a source leaves the error line of the previous run in place. SettingsFile puts XML on
// disk for as long as the object lives, and settingsXml builds a typical content for it. The
// remaining tests use format() for a whole run in one call, and withLineEnds for converting line
// ends.
class SettingsFile
{
public:
    explicit SettingsFile(const std::string& content)
        // ctest runs each case in its own process, all at once: the process id keeps their
        // files apart.
        : m_path(::testing::TempDir() + "conf-formatter-" + std::to_string(::getpid()) + "-" +
                 std::to_string(++s_count) + ".xml")
    {
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before anyone reads the path.
        std::ofstream(m_path) << content;
    }
    ~SettingsFile() { std::remove(m_path.c_str()); }
    const std::string& path() const { return m_path; }

private:
    // Keeps several files of one process apart, as in the test that has three of them alive
    // together.
    static inline int s_count = 0;
    std::string m_path;
};

TEST(Formatter, GivesNothingForABlankSourceAndKeepsTheErrorLine)
{
    PlsqlFormatter f;
    f.options() = PlsqlFormatter::mainWindowDefaults();
    f.setSource("select a\nfrom\n");
    f.formatted();
    EXPECT_EQ(f.errorLine(), 2);
    f.setSource(" \r\n\t \n");
    EXPECT_EQ(f.formatted(), "");
    // A blank source sets no new result, so the 2 of the earlier failure remains and does not
    // become -1.
    EXPECT_EQ(f.errorLine(), 2);
}

TEST(Formatter, ReturnsTheSourceUnchangedWhenItDoesNotParse)
{
    PlsqlFormatter f;
    f.options() = PlsqlFormatter::mainWindowDefaults();
    const std::string source = "select a\r\nfrom t\r\nwhere a = 'open\r\n";
    f.setSource(source);
    EXPECT_EQ(f.formatted(), source);
    EXPECT_EQ(f.errorLine(), 3);
    // Asking again without a new source must repeat both the text and the error line.
    EXPECT_EQ(f.formatted(), source);
    EXPECT_EQ(f.errorLine(), 3);
    f.setSource("select a from t;");
    EXPECT_EQ(f.errorLine(), 3); // writing Source leaves it
    f.formatted();
    EXPECT_EQ(f.errorLine(), -1);
}

TEST(Formatter, LaysTheSameTreeOutAgainWithChangedOptions)
{
    PlsqlFormatter f;
    f.options() = PlsqlFormatter::mainWindowDefaults();
    f.setSource("begin null; end;");
    // The result begins with an empty line and uses CR LF, though the source has no line end at
    // all. The indent is one blank here and four after the change below, with no second
    // setSource().
    EXPECT_EQ(f.formatted(), "\r\nbegin\r\n null;\r\nend;\r\n");
    f.setIndentSize(4);
    EXPECT_EQ(f.formatted(), "\r\nbegin\r\n    null;\r\nend;\r\n");
}

TEST(Formatter, KeepsTheLowerBoundsOfItsNumbers)
{
    PlsqlFormatter f;
    f.setTabSize(0);
    f.setIndentSize(-5);
    f.setRightMargin(3);
    // The margins have a lower bound of 16, so 15 is the nearest value that still gets raised. Tab
    // and indent size stop at 1, for zero and negative input alike.
    f.setCommentsMargin(15);
    EXPECT_EQ(f.tabSize(), 1);
    EXPECT_EQ(f.indentSize(), 1);
    EXPECT_EQ(f.rightMargin(), 16);
    EXPECT_EQ(f.commentsMargin(), 16);
}

TEST(Formatter, TreatsTheCommaOptionsAsOneGroup)
{
    PlsqlFormatter f;
    f.setCommaTrailing(true);
    EXPECT_TRUE(f.commaTrailing());
    f.setCommaTrailing(false);
    // Switching off the chosen style does not leave the group empty: it falls back to compact.
    EXPECT_FALSE(f.commaLeading());
    EXPECT_FALSE(f.commaTrailing());
    EXPECT_FALSE(f.commaLeadingInPadding());
    EXPECT_TRUE(f.commaCompact());
    // Compact is the fallback itself, so switching it off has no effect. It ends only when another
    // style is switched on.
    f.setCommaCompact(false);
    EXPECT_TRUE(f.commaCompact());
    f.setCommaLeadingInPadding(true);
    EXPECT_FALSE(f.commaCompact());
    EXPECT_TRUE(f.commaLeadingInPadding());
}

// The first argument is the complete tabs element, the second holds extra flag elements for the
// indenting block and may be empty, and the third is just the number inside the comma element.
std::string settingsXml(const std::string& tabs, const std::string& indenting,
                        const std::string& comma)
{
    return "<?xml version=\"1.0\"?><formatter><general>" + tabs +
           "<margin>70</margin><comment>60</comment><indenting><size>2</size>" + indenting +
           "</indenting><case><keyword>1</keyword><builtin>0</builtin><package>2</package>"
           "<another>3</another><exception>0</exception></case></general><operators>"
           "<comma-list><comma>" +
           comma + "</comma></comma-list></operators></formatter>";
}

TEST(Formatter, ReadsTheSettingsFile)
{
    SettingsFile file(settingsXml("<tabs space=\"1\">5</tabs>", "<then/>", "1"));
    PlsqlFormatter f;
    f.setAttributes(file.path());
    EXPECT_EQ(f.tabSize(), 5);
    EXPECT_FALSE(f.options().useTabs);
    EXPECT_EQ(f.rightMargin(), 70);
    EXPECT_EQ(f.commentsMargin(), 60);
    EXPECT_EQ(f.indentSize(), 2);
    EXPECT_FALSE(f.options().newLineBeforeThen); // present: THEN on the same line
    // No loop or as element was given, so these two keep the new line, the reverse of THEN above.
    EXPECT_TRUE(f.options().newLineBeforeLoop);
    EXPECT_TRUE(f.options().newLineBeforeIsAs);
    // The case codes run 1 for lower, 2 for capitalized and 3 for as written. The comma code 1
    // selects leading.
    EXPECT_EQ(f.options().keywordCase, CaseStyle::Lower);
    EXPECT_EQ(f.options().packageCase, CaseStyle::Capitalized);
    EXPECT_EQ(f.options().otherCase, CaseStyle::AsWritten);
    EXPECT_TRUE(f.commaLeading());
    EXPECT_FALSE(f.commaTrailing());
    EXPECT_FALSE(f.commaLeadingInPadding());
    EXPECT_FALSE(f.options().selectAlignLeft); // "0" is left; a missing element is not "0"
    EXPECT_FALSE(f.options().conditionsWrapped);
}

TEST(Formatter, UsesTabsWithoutTheSpaceAttribute)
{
    SettingsFile file(settingsXml("<tabs>4</tabs>", "", "0"));
    PlsqlFormatter f;
    f.setAttributes(file.path());
    EXPECT_TRUE(f.options().useTabs);
    EXPECT_TRUE(f.options().newLineBeforeThen);
    // The comma code 0 is trailing, so the three styles in the file are 0, 1 and 2, and compact
    // has no part in this test.
    EXPECT_TRUE(f.commaTrailing());
}

TEST(Formatter, StopsLoadingAtTheFirstValueThatIsNoNumber)
{
    PlsqlFormatter f;
    f.options() = PlsqlFormatter::mainWindowDefaults();
    SettingsFile word(settingsXml("<tabs space=\"1\">wide</tabs>", "", "2"));
    f.setAttributes(word.path());
    // The tab size is the first value read, so the margin of 70 and the comma code 2 further on
    // are never applied.
    EXPECT_EQ(f.tabSize(), 1);
    EXPECT_EQ(f.rightMargin(), 16);
    EXPECT_FALSE(f.commaLeadingInPadding());

    SettingsFile halfway("<formatter><general><tabs space=\"1\">6</tabs><margin>90</margin>"
                         "<comment>x</comment></general></formatter>");
    f.setAttributes(halfway.path());
    // Values read before the bad one stay in force: 6 and 90 are taken, then the x stops the
    // loading at the comment margin.
    EXPECT_EQ(f.tabSize(), 6);
    EXPECT_EQ(f.rightMargin(), 90);
    EXPECT_EQ(f.commentsMargin(), 16);

    SettingsFile broken("<formatter><general>");
    f.setAttributes(broken.path());
    f.setAttributes(::testing::TempDir() + "no-such-file.xml");
    // Neither a file that is not well formed nor a missing one resets anything, so the 6 from the
    // previous file is still there.
    EXPECT_EQ(f.tabSize(), 6);
}

TEST(Formatter, ShipsASettingsFileThatGivesTheStackedLayout)
{
    // The source has no final line end, but the result gets one.
    EXPECT_EQ(format("select a, b from t where x = 1 and y = 2;", defaultSettingsPath()),
              "SELECT a\r\n      ,b\r\n  FROM t\r\n WHERE x = 1\r\n   AND y = 2;\r\n");
}

} // namespace
} // namespace calvenor::formatter::test

namespace calvenor::formatter::test {
namespace {

TEST(EditorLineEnds, WriteEveryKindOfLineEndAsTheEditorWants)
{
    // This text has five line ends: CR LF, LF, CR and two more CR LF. Each pair counts as one, so
    // the last two give one empty line and not three.
    const std::string mixed = "a\r\nb\nc\rd\r\n\r\n";
    EXPECT_EQ(withLineEnds(mixed, "\n"), "a\nb\nc\nd\n\n");
    EXPECT_EQ(withLineEnds(mixed, "\r\n"), "a\r\nb\r\nc\r\nd\r\n\r\n");
    EXPECT_EQ(withLineEnds(mixed, "\r"), "a\rb\rc\rd\r\r");
}

} // namespace
} // namespace calvenor::formatter::test

namespace calvenor::formatter::test {
namespace {

// A text of comments only comes back as its comments: the inline ones each after a blank, the
// line-end ones continuing that line, the own-line ones on lines of their own. Formatting the
// result again changes nothing.
TEST(Formatter, LaysATextOfCommentsOnlyOutAsItsComments)
{
    // A comment on its own line is pulled up behind an inline one, as in the last case, but not
    // behind a line comment, which would swallow it. Line ends inside a block comment stay as
    // written, so the third case mixes LF with the CR LF of the layout.
    const std::pair<std::string, std::string> cases[] = {
        {"/* x */", " /* x */ \r\n"},
        {"/* x */ /* y */ -- z\n-- w", " /* x */ /* y */ -- z\r\n-- w\r\n"},
        {"-- a\n/* b\nc */", "-- a\r\n/* b\nc */\r\n"},
        {"/* b */\n// a", " /* b */ // a\r\n"},
    };
    for (const auto& [source, expected] : cases) {
        // Starts at 0, a value that is neither a line number nor the -1 of success, so the check
        // shows that format() really set it.
        int errorLine = 0;
        EXPECT_EQ(format(source, "", &errorLine), expected) << source;
        EXPECT_EQ(errorLine, -1) << source;
        EXPECT_EQ(format(expected, "", &errorLine), expected) << source;
    }
}

} // namespace
} // namespace calvenor::formatter::test
