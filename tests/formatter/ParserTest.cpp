// The parser: tree shapes the printer relies on, error lines, and texts of any length.

#include "CaseName.h"
#include "FormatterTestSupport.h"

#include "formatter/parser/PlsqlParser.h"

#include <gtest/gtest.h>

namespace calvenor::formatter::test {
namespace {

// The node must have a child list and i must lie inside it. Nodes without one hold a null pointer
// here, so tests assert the tree and often the child count first.
const ParseNode& at(const ParseNode& n, int i)
{
    return (*n.children)[static_cast<std::size_t>(i)];
}

ParseResult parse(const std::string& text)
{
    return PlsqlParser::parse(text);
}

// Statements and their semicolons are stored in reverse: child 0 is the second semicolon, 1 the
// second SELECT, 2 the first semicolon and 3 the first SELECT. Code that walks the tree in source
// order must count down.
TEST(Parser, BuildsAScriptOfStatementsLastFirst)
{
    const ParseResult r = parse("select a, b from t; select c from u;");
    ASSERT_TRUE(r.tree);
    EXPECT_EQ(r.errorLine, -1);
    const ParseNode& root = r.tree->root;
    EXPECT_EQ(root.kind, Kind::List);
    ASSERT_EQ(root.childCount(), 4);
    EXPECT_EQ(at(root, 0).kind, Kind::Semicolon); // the second statement's, then the statement
    EXPECT_EQ(at(root, 3).kind, Kind::SelectExpression); // the first statement comes last
    // The two-column list: pairs last first, each pair as (expression, alias).
    const ParseNode& columns = at(at(root, 3), 1);
    EXPECT_EQ(columns.kind, Kind::ListColumns);
    // Two columns make four children, since a missing alias still fills its place with an Empty
    // node. Index 0 and 1 belong to b, and a starts at 2.
    ASSERT_EQ(columns.childCount(), 4);
    EXPECT_EQ(at(columns, 0).text(), "b");
    EXPECT_EQ(at(columns, 1).kind, Kind::Empty);
    EXPECT_EQ(at(columns, 2).text(), "a");
}

TEST(Parser, GivesDottedNamesTheirWidthAndBuiltinNamesNoAnchor)
{
    const ParseResult r = parse("select abc.de.f, length from t;");
    ASSERT_TRUE(r.tree);
    // With one statement, root child 0 is the semicolon and child 1 the SELECT, whose child 1 is
    // the column list. Being stored last first, length is at 0 and the dotted name at 2.
    const ParseNode& columns = at(at(r.tree->root, 1), 1);
    const ParseNode& dotted = at(columns, 2);
    EXPECT_EQ(dotted.kind, Kind::ListDot);
    // The letters of abc, de and f plus the two dots make 8, the full width of the name as
    // written.
    EXPECT_EQ(dotted.firstWidth, 3 + 2 + 1 + 2);
    const ParseNode& length = at(columns, 0);
    EXPECT_EQ(length.kind, Kind::CharFunction);
    EXPECT_EQ(length.anchor, -1);
}

// Without a semicolon the place at child 0 is filled by an Empty node, so the statement is still
// found at child 1.
TEST(Parser, TakesTwoWordsAsATableVariableDeclaration)
{
    const ParseResult r = parse("SHOW TABLES");
    ASSERT_TRUE(r.tree);
    const ParseNode& declarations = at(r.tree->root, 1);
    EXPECT_EQ(declarations.kind, Kind::ListDeclarations);
    EXPECT_EQ(at(declarations, 0).kind, Kind::TableVarDec);
    EXPECT_EQ(at(r.tree->root, 0).kind, Kind::Empty);
}

TEST(Parser, MeasuresArgumentModes)
{
    const ParseResult r =
        parse("procedure p(a in out nocopy number, long_name number) is begin null; end;");
    ASSERT_TRUE(r.tree);
    const ParseNode& body = at(at(r.tree->root, 1), 0);
    EXPECT_EQ(body.kind, Kind::ProcedureBody);
    const ParseNode& arguments = at(body, 1);
    EXPECT_EQ(arguments.kind, Kind::ArgumentList);
    // The widest argument name counts: long_name has 9 characters, a has one.
    EXPECT_EQ(arguments.firstWidth, 9);
    // The widest mode counts: "in out nocopy" has 13 characters, and the stored width is one more.
    // The second argument has no mode and adds nothing.
    EXPECT_EQ(arguments.secondWidth, 14);
}

// A null child list and an empty one mean different things. A NUMBER without a length has no list
// at all, while a block without declarations has a list with zero entries, so code must test the
// pointer before it counts.
TEST(Parser, KeepsEmptyListsAndAbsentLengthsApart)
{
    const ParseResult r = parse("x number;");
    ASSERT_TRUE(r.tree);
    const ParseNode& declaration = at(at(r.tree->root, 1), 0);
    EXPECT_EQ(at(declaration, 1).kind, Kind::DatatypeNumber);
    EXPECT_EQ(at(declaration, 1).children, nullptr);
    const ParseResult block = parse("begin null; end;");
    ASSERT_TRUE(block.tree);
    const ParseNode& declarations = at(block.tree->root, 1);
    ASSERT_NE(declarations.children, nullptr);
    EXPECT_EQ(declarations.childCount(), 0);
}

struct ErrorLineCase
{
    const char* text;
    int line;

    // PrintToStringParamName turns this output into the test name. Names must be unique within the
    // suite, so texts that differ only in their line ends need different names too.
    friend void PrintTo(const ErrorLineCase& c, std::ostream* os)
    {
        *os << ::calvenor::test::caseName(c.text);
    }
};

class ErrorLines : public ::testing::TestWithParam<ErrorLineCase>
{
};

// Each text must fail: no tree comes back, and the error line is counted from 1.
TEST_P(ErrorLines, NameTheLineWhereTheParseFailed)
{
    const ParseResult r = parse(GetParam().text);
    EXPECT_FALSE(r.tree);
    EXPECT_EQ(r.errorLine, GetParam().line) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ErrorLines,
    ::testing::Values(
        ErrorLineCase{";", 1}, ErrorLineCase{"x := 1;", 1}, ErrorLineCase{"DROP TABLE t", 1},
        ErrorLineCase{"select a\nfrom t\nwhere from", 3},
        ErrorLineCase{"select a\r\nfrom t\r\nwhere from", 3},
        ErrorLineCase{"select a\rfrom t\rwhere from", 3},
        ErrorLineCase{"select a\r\nfrom\r\n\r\n", 3}, ErrorLineCase{"select a\nfrom", 2},
        ErrorLineCase{"select * from t limit 10;", 1},
        ErrorLineCase{"create global temporary table t (a number);", 1},
        ErrorLineCase{"select a from t;\nselect b frm u;\nselect c from v;", 2},
        ErrorLineCase{"begin null; end /* x", 1}, ErrorLineCase{"begin\nnull;\nend;\n/* x\n*", 4}),
    ::testing::PrintToStringParamName());

// The scanner returns no token for a comment, so this text is empty to the grammar and still
// yields a tree, unlike the lone semicolon among the error cases.
TEST(Parser, AcceptsATextOfCommentsOnly)
{
    const ParseResult r = parse("-- only a comment\n/* and another */");
    ASSERT_TRUE(r.tree);
    EXPECT_EQ(r.errorLine, -1);
}

// The parse stack grows: long scripts and long select lists parse.
TEST(Parser, ParsesScriptsAndListsOfAnyLength)
{
    std::string script;
    for (int i = 0; i < 5000; ++i)
        script += "select a from t;\n";
    EXPECT_EQ(parse(script).errorLine, -1);

    std::string columns = "select c0";
    for (int i = 1; i < 2000; ++i)
        columns += ", c" + std::to_string(i);
    EXPECT_EQ(parse(columns + " from t;").errorLine, -1);
}

TEST(Parser, RefusesVeryDeepNestingWithAnErrorLine)
{
    const std::string nested =
        "select " + std::string(1200, '(') + "1" + std::string(1200, ')') + " from t;";
    EXPECT_EQ(parse(nested).errorLine, 1);
    const std::string fine =
        "select " + std::string(500, '(') + "1" + std::string(500, ')') + " from t;";
    EXPECT_EQ(parse(fine).errorLine, -1);
}

} // namespace
} // namespace calvenor::formatter::test

namespace calvenor::formatter::test {
namespace {

TEST(Parser, RefusesTreesTooDeepToPrint)
{
    std::string blocks;
    for (int i = 0; i < 4000; ++i)
        blocks += "begin\n";
    blocks += "null;\n";
    for (int i = 0; i < 4000; ++i)
        blocks += "end;\n";
    const ParseResult deep = parse(blocks);
    EXPECT_FALSE(deep.tree);
    EXPECT_GT(deep.errorLine, 2000);
    EXPECT_LE(deep.errorLine, 8001);

    // Nesting that stays well below the limit must still parse: 500 IF statements inside one
    // block.
    std::string fine = "begin\n";
    for (int i = 0; i < 500; ++i)
        fine += "if a then\n";
    fine += "null;\n";
    for (int i = 0; i < 500; ++i)
        fine += "end if;\n";
    EXPECT_EQ(parse(fine + "end;").errorLine, -1);
}

} // namespace
} // namespace calvenor::formatter::test

namespace calvenor::formatter::test {
namespace {

// Arithmetic chains nest one level per operator and must meet the depth limit; a chain of
// conditions is one flat list and never does.
TEST(Parser, RefusesLongOperatorChainsTooDeepToPrint)
{
    struct Case
    {
        const char* head;
        const char* term;
        const char* tail;
        int terms;
        int errorLine;
    };
    const Case cases[] = {
        {"begin\nx := 1", " + 1", ";\nend;", 6000, 2},
        {"begin\nx := 1", " + 1", ";\nend;", 3000, -1},
        {"select 1", " + 1", " from t;", 6000, 1},
        {"select 1", " + 1", " from t;", 3000, -1},
        {"select a from t where a = 1", " and a = 1", ";", 6000, -1},
    };
    for (const Case& c : cases) {
        std::string text = c.head;
        // Starts at 1 because the head already holds the first term.
        for (int i = 1; i < c.terms; ++i)
            text += c.term;
        text += c.tail;
        EXPECT_EQ(parse(text).errorLine, c.errorLine) << c.head << " with " << c.terms << " terms";
    }
}

} // namespace
} // namespace calvenor::formatter::test
