// The printer: the layout primitives and whole layouts worked out by hand.

#include "FormatterTestSupport.h"

#include "formatter/parser/PlsqlParser.h"
#include "formatter/printer/TreePrinter.h"

#include <gtest/gtest.h>

namespace calvenor::formatter::test {
namespace {

// The settings of the main window's formatter with the printer's stacking of SELECT lists.
PrinterSettings workedExample()
{
    PrinterSettings
        s; // the printer's own defaults: margin 82, indent 3, commas in the padding, stacked
    // Names come out in lower case, while keywords keep the default style, which the expected
    // texts below show as upper case.
    s.otherCase = CaseStyle::Lower;
    return s;
}

// Runs parser and printer directly, without PlsqlFormatter. A failed parse comes back as a message
// in place of the layout, so the comparison shows the error line and no missing tree is read. The
// parse result is declared first so that its tree outlives the printer.
std::string layout(const std::string& text, const PrinterSettings& settings)
{
    ParseResult r = PlsqlParser::parse(text);
    if (!r.tree)
        return "error at line " + std::to_string(r.errorLine);
    TreePrinter printer(*r.tree);
    printer.setSettings(settings);
    printer.run();
    return printer.text();
}

// Two columns and two conditions give both kinds of list one place to break, so cases sharing this
// text differ by their settings alone.
const char* const kSimpleSelect = "select a, b from t where x = 1 and y = 2;";

// The clause words end in one column: SELECT fills six characters and FROM, WHERE and AND are
// padded on the left to match. Items start at column 7, counted from 0, and the comma takes the
// blank at column 6, so b stands exactly under a.
TEST(Printer, LaysOutTheWorkedExampleByteForByte)
{
    EXPECT_EQ(layout(kSimpleSelect, workedExample()),
              "SELECT a\r\n      ,b\r\n  FROM t\r\n WHERE x = 1\r\n   AND y = 2;\r\n");
}

struct LayoutCase
{
    const char* name;
    // A plain function pointer accepts only lambdas without captures, so a case can change nothing
    // but the settings passed to it.
    void (*adjust)(PrinterSettings&);
    const char* text;
    const char* expected;

    // The name with "_" for every character that is not a letter or digit.
    std::string testName() const
    {
        // googletest allows only letters, digits and underscores in test names. Two cases must
        // still differ after the replacement. The cast matters because isalnum is undefined for
        // negative char values.
        std::string out = name;
        for (char& c : out)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return out;
    }
    friend void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.testName(); }
};

class Layouts : public ::testing::TestWithParam<LayoutCase>
{
};

TEST_P(Layouts, MatchTheHandWorkedText)
{
    PrinterSettings s = workedExample();
    // Changes go on top of the worked example, so a case states only what differs. The cases for
    // the main window defaults replace the whole struct instead.
    GetParam().adjust(s);
    EXPECT_EQ(layout(GetParam().text, s), GetParam().expected) << GetParam().name;
}

// In the case with fixed variable columns, the longest name (bcd, 3) plus a blank and CONSTANT (8)
// plus a blank put each NUMBER 13 columns after the indent, also for variables that are not
// constant.
INSTANTIATE_TEST_SUITE_P(
    Cases, Layouts,
    ::testing::Values(
        LayoutCase{"left aligned clauses", [](PrinterSettings& s) { s.selectAlignLeft = true; },
                   kSimpleSelect,
                   "SELECT a\r\n      ,b\r\nFROM t\r\nWHERE x = 1\r\n   AND y = 2;\r\n"},
        LayoutCase{"trailing commas",
                   [](PrinterSettings& s) {
                       // Comma position takes two flags, so this case sets one and clears the
                       // other. The next case clears only the padding flag, which moves the
                       // leading comma one column to the right.
                       s.commaTrailing = true;
                       s.commaLeadingInPadding = false;
                   },
                   kSimpleSelect,
                   "SELECT a,\r\n       b\r\n  FROM t\r\n WHERE x = 1\r\n   AND y = 2;\r\n"},
        LayoutCase{"commas in the item column",
                   [](PrinterSettings& s) { s.commaLeadingInPadding = false; }, kSimpleSelect,
                   "SELECT a\r\n       ,b\r\n  FROM t\r\n WHERE x = 1\r\n   AND y = 2;\r\n"},
        LayoutCase{"main window defaults",
                   [](PrinterSettings& s) { s = PlsqlFormatter::mainWindowDefaults(); },
                   kSimpleSelect, "select a, b\r\n  from t\r\n where x = 1\r\n   and y = 2;\r\n"},
        LayoutCase{"wrapped conditions, upper case",
                   [](PrinterSettings& s) {
                       s.conditionsWrapped = true;
                       s.selectStacked = false;
                       s.selectAlignLeft = true;
                       s.otherCase = CaseStyle::Upper;
                       // No line of the expected text begins with padding, so turning tabs on must
                       // leave no trace in it.
                       s.useTabs = true;
                       s.tabSize = 3;
                   },
                   kSimpleSelect, "SELECT A, B\r\nFROM T\r\nWHERE X = 1 AND Y = 2;\r\n"},
        LayoutCase{"one stacked column stays on the SELECT line", [](PrinterSettings&) {},
                   "select a from t;", "SELECT a\r\n  FROM t;\r\n"},
        LayoutCase{"line-end comment at the comment margin", [](PrinterSettings&) {},
                   "select a from t; -- done",
                   "SELECT a\r\n  FROM t;                                                          "
                   "               -- done\r\n"},
        LayoutCase{"two declared words",
                   [](PrinterSettings& s) { s = PlsqlFormatter::mainWindowDefaults(); },
                   "SHOW TABLES", "\r\n show tables"},
        LayoutCase{"comments only", [](PrinterSettings&) {}, "-- hello", "-- hello\r\n"},
        LayoutCase{"IF with THEN on the same line",
                   [](PrinterSettings& s) { s.newLineBeforeThen = false; },
                   "begin if a = 1 then null; end if; end;",
                   "\r\nBEGIN\r\n   IF a = 1 THEN\r\n      NULL;\r\n   END IF;\r\nEND;\r\n"},
        LayoutCase{"END LOOP without a label",
                   [](PrinterSettings& s) { s.newLineBeforeLoop = false; },
                   "begin loop exit; end loop; end;",
                   "\r\nBEGIN\r\n   LOOP\r\n      EXIT ;\r\n   END LOOP;\r\nEND;\r\n"},
        LayoutCase{"ROLLBACK WORK TO SAVEPOINT", [](PrinterSettings&) {},
                   "rollback work to savepoint s;", "ROLLBACK WORK TO SAVEPOINT s;\r\n"},
        LayoutCase{"call arguments on one line",
                   [](PrinterSettings& s) {
                       // Without stacking, the arguments stay on the line of the call. The next
                       // case keeps stacking on, and there a blank follows the parenthesis even
                       // though spaceInsideParens is off: it is the column that the comma of the
                       // next line stands in.
                       s.parenListsStacked = false;
                       s.spaceInsideParens = false;
                   },
                   "begin f(a, b); end;", "\r\nBEGIN\r\n   f(a, b);\r\nEND;\r\n"},
        LayoutCase{"stacked call arguments with commas in the padding",
                   [](PrinterSettings& s) { s.spaceInsideParens = false; }, "begin f(a, b); end;",
                   "\r\nBEGIN\r\n   f( a\r\n     ,b\r\n    );\r\nEND;\r\n"},
        LayoutCase{"fixed variable columns", [](PrinterSettings&) {},
                   "declare a number; bcd number; k constant number := 1; begin null; end;",
                   "DECLARE\r\n   a            NUMBER;\r\n   bcd          NUMBER;\r\n   k   "
                   "CONSTANT NUMBER := 1;\r\n"
                   "\r\nBEGIN\r\n   NULL;\r\nEND;\r\n"}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return info.param.testName(); });

TEST(Printer, NeverGluesTwoWords)
{
    // The procedure has neither declarations nor a body: IS and END still stand apart.
    PrinterSettings s = workedExample();
    // With the line break before IS turned off, the words are no longer kept apart by a new line
    // there.
    s.newLineBeforeIsAs = false;
    const std::string out = layout("PROCEDURE p IS END;", s);
    EXPECT_NE(out.find("IS END;"), std::string::npos) << out;
    // A trigger without FOR EACH ROW keeps DECLARE apart from the object name.
    const std::string trigger =
        layout("create trigger tr after insert on t declare x number; begin null; end;", s);
    // The absence of the glued words proves little alone, since the error message that layout
    // returns for a failed parse would pass as well. The second check makes sure that DECLARE was
    // really printed.
    EXPECT_EQ(trigger.find("tDECLARE"), std::string::npos) << trigger;
    EXPECT_NE(trigger.find("DECLARE"), std::string::npos) << trigger;
}

// No token follows the comment that could cause it to be written, so the printer has to write what
// is still waiting when the tree ends, and close the line after it.
TEST(Printer, WritesAQueuedCommentAtTheEndOfTheText)
{
    const std::string out = layout("select a from t -- note", workedExample());
    EXPECT_NE(out.find("-- note"), std::string::npos) << out;
    EXPECT_EQ(out.substr(out.size() - 2), "\r\n");
}

// One printer runs three times, with margins 40, 82 and 40. The third text must equal the first,
// so a run may leave nothing behind for the next: no text, no column, and no comment marked as
// already printed.
TEST(Printer, GivesTheSameTextOnEveryRunWithTheSameSettings)
{
    ParseResult r = PlsqlParser::parse("-- head\nselect a, b from t where x = 1; -- tail");
    ASSERT_TRUE(r.tree);
    TreePrinter printer(*r.tree);
    printer.setSettings(workedExample());
    printer.settings().rightMargin = 40;
    printer.run();
    const std::string narrow = printer.text();
    printer.settings().rightMargin = 82;
    printer.run();
    const std::string wide = printer.text();
    printer.settings().rightMargin = 40;
    printer.run();
    EXPECT_EQ(printer.text(), narrow);
    // rfind with position 0 tests only the start of the text, so the leading comment must come
    // before everything else.
    EXPECT_EQ(wide.rfind("-- head", 0), 0u);
}

struct PadCase
{
    int column;
    int count;
    const char* written;

    friend void PrintTo(const PadCase& c, std::ostream* os)
    {
        *os << "column" << c.column << "_count" << c.count;
    }
};

class TabPadding : public ::testing::TestWithParam<PadCase>
{
};

TEST_P(TabPadding, WritesTabsToEachTabStopThenBlanks)
{
    // Running the printer on an empty tree leaves an empty text at column 0, ready for direct
    // calls of the writing methods.
    ParsedText empty;
    TreePrinter printer(empty);
    printer.settings().useTabs = true;
    printer.settings().tabSize = 4;
    printer.run();
    printer.writeText(std::string(static_cast<std::size_t>(GetParam().column), 'x'));
    printer.writePad(GetParam().count);
    EXPECT_EQ(printer.text().substr(static_cast<std::size_t>(GetParam().column)),
              GetParam().written);
    // The column counts screen positions, not characters: padding 6 from column 0 writes one tab
    // and two blanks, three characters, but ends at column 6.
    EXPECT_EQ(printer.column(), GetParam().column + GetParam().count);
}

// With stops every 4 columns, padding 5 from column 2 must reach 7: a tab goes to 4 and three
// blanks do the rest. Padding 2 from column 1 ends at 3, before the next stop, so it takes blanks
// alone.
INSTANTIATE_TEST_SUITE_P(Cases, TabPadding,
                         ::testing::Values(PadCase{0, 6, "\t  "}, PadCase{1, 2, "  "},
                                           PadCase{2, 5, "\t   "}, PadCase{3, 0, ""}),
                         ::testing::PrintToStringParamName());

// The column before the word decides, not where the word would end. After 16 characters AND is
// still added and takes the line to column 20, beyond the margin of 16; OR then finds the column
// past the margin and starts a new line.
TEST(Printer, BreaksOnlyPastTheRightMargin)
{
    ParsedText empty;
    TreePrinter printer(empty);
    printer.settings().rightMargin = 16;
    printer.run();
    printer.writeText(std::string(16, 'x'));
    printer.printKeyword("AND", true, false); // exactly at the margin: stays
    EXPECT_EQ(printer.text(), std::string(16, 'x') + " AND");
    printer.printSymbol(",", false, false); // past it, but a comma never starts a line
    printer.printKeyword("OR", true, false);
    EXPECT_EQ(printer.text(), std::string(16, 'x') + " AND,\r\nOR");
}

TEST(Printer, PullsPaddingBackOnlyOnAnEmptyLine)
{
    ParsedText empty;
    TreePrinter printer(empty);
    printer.settings().indentSize = 3;
    printer.run();
    // Each call starts a new line padded to the new depth, first 3 and then 6 blanks. The decrease
    // then takes 3 of the 6 back, while the line before it keeps its blanks.
    printer.increaseIndent();
    printer.increaseIndent();
    printer.decreaseIndent(); // right after the line break: the padding shrinks
    printer.writeText("x");
    EXPECT_EQ(printer.text(), "\r\n   \r\n   x");
    printer.decreaseIndent(); // after text: the line stays
    EXPECT_EQ(printer.text(), "\r\n   \r\n   x");
}

// The words are written in a case other than the expected one where a style applies, so each
// change is visible. Put belongs to no styled class and stays as written, and capitalizing treats
// DBMS_OUTPUT as one word: the letter after the underscore becomes small.
TEST(Printer, AppliesCaseStylesByWordClass)
{
    PrinterSettings s = workedExample();
    s.keywordCase = CaseStyle::Capitalized;
    s.packageCase = CaseStyle::Capitalized;
    s.exceptionCase = CaseStyle::Lower;
    s.otherCase = CaseStyle::AsWritten;
    const std::string out =
        layout("x binary_integer; begin DBMS_OUTPUT.Put(1); raise OTHERS; end;", s);
    EXPECT_NE(out.find("Binary_integer"), std::string::npos) << out;
    EXPECT_NE(out.find("Dbms_output.Put"), std::string::npos) << out;
    EXPECT_NE(out.find("Raise others"), std::string::npos) << out;
}

} // namespace
} // namespace calvenor::formatter::test
