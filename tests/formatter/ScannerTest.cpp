// The PL/SQL scanner: token choice by longest match, comment filing and scan errors.

#include "CaseName.h"
#include "FormatterTestSupport.h"

#include "formatter/scanner/PlsqlScanner.h"

#include <gtest/gtest.h>

namespace calvenor::formatter::test {
namespace {

// Keeps only the token numbers, for tests in which neither text nor anchor matters.
std::vector<int> numbers(const std::string& text)
{
    std::vector<int> out;
    for (const ScannedToken& t : scanAll(text))
        out.push_back(t.number);
    return out;
}

struct TokenCase
{
    const char* text;
    std::vector<int> tokens;

    friend void PrintTo(const TokenCase& c, std::ostream* os)
    {
        *os << ::calvenor::test::caseName(c.text);
    }
};

class TokenChoice : public ::testing::TestWithParam<TokenCase>
{
};

TEST_P(TokenChoice, GivesTheTokensOfTheLongestMatch)
{
    EXPECT_EQ(numbers(GetParam().text), GetParam().tokens) << GetParam().text;
}

// The longest match wins: "selected" is one token 344 and not 432 with a rest, and "^=" is one
// token where "^" alone is another. In "1..10" the number must stop before the dots, giving three
// tokens. Comments and "%%" produce no token.
INSTANTIATE_TEST_SUITE_P(
    Cases, TokenChoice,
    ::testing::Values(TokenCase{"select", {432}}, TokenCase{"SELECT", {432}},
                      TokenCase{"SeLeCt", {432}}, TokenCase{"selected", {344}},
                      TokenCase{"abs1", {344}}, TokenCase{"@", {269}}, TokenCase{"@x", {344}},
                      TokenCase{"^", {344}}, TokenCase{"^=", {385}}, TokenCase{"<>", {385}},
                      TokenCase{"!=", {385}}, TokenCase{"1..10", {389, 313, 389}},
                      TokenCase{"1.e5", {389, 314, 344}}, TokenCase{"1.5e-3", {389}},
                      TokenCase{"a %% b", {344, 344}}, TokenCase{"x:=y", {344, 267, 344}},
                      TokenCase{"a**b", {344, 447, 344}}, TokenCase{"a||b", {344, 271, 344}},
                      TokenCase{"'it''s'", {365}}, TokenCase{"\"Mixed Name\"", {365}},
                      TokenCase{"a/b", {344, 311, 344}}, TokenCase{"x -- c\ny", {344, 344}},
                      TokenCase{"x /* c */ y", {344, 344}}, TokenCase{"x // c\ny", {344, 344}},
                      TokenCase{">= <= < > =", {336, 361, 372, 341, 320}}),
    ::testing::PrintToStringParamName());

// Anchor tokens are numbered from 0 in source order. A token that is no anchor, like the comma,
// repeats the number of the anchor before it and uses up none, so 'b' gets 2.
TEST(Scanner, KeepsTheTextAsWrittenAndCountsAnchors)
{
    const auto tokens = scanAll("SeLeCt a, 'b' ; begin");
    ASSERT_EQ(tokens.size(), 6u);
    EXPECT_EQ(tokens[0].text, "SeLeCt");
    EXPECT_EQ(tokens[0].anchor, 0);
    EXPECT_EQ(tokens[1].anchor, 1); // a
    EXPECT_EQ(tokens[2].anchor, 1); // "," is no anchor
    EXPECT_EQ(tokens[3].anchor, 2); // 'b'
    EXPECT_EQ(tokens[4].anchor, 3); // ;
    EXPECT_EQ(tokens[5].anchor, 4); // BEGIN
}

struct CommentCase
{
    const char* text;
    char map; // 'i' inline, 'e' line end, 'o' own line
    int anchor;
    const char* comment;

    friend void PrintTo(const CommentCase& c, std::ostream* os)
    {
        *os << ::calvenor::test::caseName(c.text);
    }
};

class CommentFiling : public ::testing::TestWithParam<CommentCase>
{
};

TEST_P(CommentFiling, FilesUnderTheAnchorInTheRightMap)
{
    const CommentCase& c = GetParam();
    ParseArena arena;
    CommentMaps maps;
    PlsqlScanner scanner(c.text, arena, maps);
    // The maps are filled while tokens are read, so the whole text has to be scanned before they
    // are examined.
    while (scanner.nextToken() != 0) {
    }
    const CommentMap& map = c.map == 'i'   ? maps.inlineComments
                            : c.map == 'e' ? maps.lineEndComments
                                           : maps.ownLineComments;
    // Has to be fatal, because looking up a missing anchor below would throw and hide the reason.
    ASSERT_EQ(map.count(c.anchor), 1u) << c.text;
    EXPECT_EQ(map.at(c.anchor).front(), c.comment);
    // One entry over the three maps together shows that the comment was not filed a second time
    // elsewhere.
    EXPECT_EQ(
        maps.inlineComments.size() + maps.lineEndComments.size() + maps.ownLineComments.size(), 1u);
}

// Position alone does not choose the map. On a line of its own "-- c" goes to the own-line map but
// "// c" to the line-end map, and a block comment that spans lines counts as own line even after a
// word. The stored text leaves out the line end that closes a comment.
INSTANTIATE_TEST_SUITE_P(Cases, CommentFiling,
                         ::testing::Values(CommentCase{"a -- c\n", 'e', 1, "-- c"},
                                           CommentCase{"a\r\n  -- c", 'o', 1, "-- c"},
                                           CommentCase{"a\n-- c", 'o', 1, "-- c"},
                                           CommentCase{"a\r-- c", 'o', 1, "-- c"},
                                           CommentCase{"a /* x */ b", 'i', 1, "/* x */"},
                                           CommentCase{"a /* x\n y */ b", 'o', 1, "/* x\n y */"},
                                           CommentCase{"a\n// c", 'e', 1, "// c"},
                                           CommentCase{"-- first\nselect", 'e', 0, "-- first"},
                                           CommentCase{"a /* *x */", 'i', 1, "/* *x */"}),
                         ::testing::PrintToStringParamName());

// Order needs its own test, since allComments sorts and would not notice two comments changing
// places.
TEST(Scanner, KeepsTwoCommentsOfOneAnchorInSourceOrder)
{
    ParseArena arena;
    CommentMaps maps;
    PlsqlScanner scanner("a /* one */ /* two */ b", arena, maps);
    while (scanner.nextToken() != 0) {
    }
    EXPECT_EQ(maps.inlineComments.at(1), (std::vector<std::string>{"/* one */", "/* two */"}));
}

struct ErrorCase
{
    // A std::string and not a char pointer, because one case contains a zero byte and is built
    // with its explicit length of 5.
    std::string text;
    int line;

    friend void PrintTo(const ErrorCase& c, std::ostream* os)
    {
        *os << ::calvenor::test::caseName(c.text);
    }
};

class ScanError : public ::testing::TestWithParam<ErrorCase>
{
};

// Nothing is ever dropped: what the scanner cannot read fails with its line.
TEST_P(ScanError, FailsAtTheLineOfTheBadCharacter)
{
    try {
        scanAll(GetParam().text);
        FAIL() << "no error for " << GetParam().text;
    } catch (const ScannerError& e) {
        EXPECT_EQ(e.line(), GetParam().line) << GetParam().text;
    }
}

// A text or comment that is never closed fails at the line where it opens, not where the input
// ends. A backslash does not escape a quote: in 'It\'s' the second quote closes the text, and the
// last one opens another that never ends.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScanError,
    ::testing::Values(ErrorCase{"select a | b from t", 1}, ErrorCase{"select\na ! b", 2},
                      ErrorCase{"select\r\n\r\na \\ b", 3}, ErrorCase{"select 'open\nfrom t", 1},
                      ErrorCase{"a\rb\r\"open", 3}, ErrorCase{"select 'It\\'s' from t", 1},
                      ErrorCase{"a /* open to the end", 1}, ErrorCase{"a\n  /* open\r\nb", 2},
                      ErrorCase{"a /* x */\n/* y *", 2}, ErrorCase{std::string("a\nb\0c", 5), 2}),
    ::testing::PrintToStringParamName());

TEST(Scanner, FailsOnATokenLongerThan255Characters)
{
    EXPECT_NO_THROW(scanAll(std::string(255, 'x')));
    try {
        scanAll("a\n" + std::string(256, 'x'));
        FAIL();
    } catch (const ScannerError& e) {
        EXPECT_STREQ(e.what(), "OLexLib: yytext overflow");
        EXPECT_EQ(e.line(), 2);
    }
    // White space is no token: long runs of blanks are fine.
    EXPECT_EQ(numbers("a" + std::string(1000, ' ') + "b"), (std::vector<int>{344, 344}));
}

TEST(Scanner, CountsLinesEndedByLfCrLfAndCr)
{
    // Each text has three lines whatever ends them. CR LF counts once, and a line end after c
    // opens no fourth line.
    for (const char* text : {"a\nb\nc", "a\r\nb\r\nc", "a\rb\rc", "a\nb\r\nc\n", "a\rb\nc\r\n"}) {
        ParseArena arena;
        CommentMaps maps;
        PlsqlScanner scanner(text, arena, maps);
        // Set only for real tokens, so after the loop it holds the line of c and not that of the
        // end of the text.
        int last = 0;
        while (scanner.nextToken() != 0)
            last = scanner.tokenLine();
        EXPECT_EQ(last, 3) << text;
        EXPECT_EQ(scanner.totalLines(), 3) << text;
    }
}

} // namespace
} // namespace calvenor::formatter::test
