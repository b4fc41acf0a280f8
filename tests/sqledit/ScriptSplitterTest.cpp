/*
 * Checks how a script is cut into statements, both step by step with next() and in one call with
 * split(). The shared script cases compare the statements and the error text together. Separate
 * tests pin down the DELIMITER word, the state after an error and the handling of trailing blanks.
 */
#include "ScriptCases.h"

#include "platform/Error.h"
#include "sqledit/ScriptSplitter.h"

#include <gtest/gtest.h>

using namespace calvenor;
using namespace calvenor::sqledit;

class SplitterCases : public ::testing::TestWithParam<ScriptCase>
{
};

TEST_P(SplitterCases, CutsTheScriptIntoTheseStatements)
{
    const ScriptCase& c = GetParam();
    ScriptSplitter splitter(c.script);
    QStringList got;
    QString error;
    try {
        // next() returns nullopt at the end and throws on text it cannot read, so the statements
        // cut before an error stay in got and are compared as well.
        while (std::optional<QString> statement = splitter.next())
            got.append(*statement);
    } catch (const Error& e) {
        error = e.message();
    }
    EXPECT_EQ(got, c.statements);
    // error stays empty unless next() threw, so a case that expects no error also fails on an
    // unexpected one.
    EXPECT_EQ(error, c.error);
}

INSTANTIATE_TEST_SUITE_P(Cases, SplitterCases, ::testing::ValuesIn(scriptCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ScriptSplitter, DelimiterWordCountsOnlyAsCommandAtStatementAndLineStart)
{
    // After other text on the line, or without a new delimiter, the word is plain text.
    EXPECT_EQ(
        ScriptSplitter::split(QStringLiteral("select 1 DELIMITER $$;\nDELIMITER\n;")),
        QStringList({QStringLiteral("select 1 DELIMITER $$"), QStringLiteral("DELIMITER\n")}));
    // Comments before the line are kept for the next statement; blanks may indent the line.
    EXPECT_EQ(ScriptSplitter::split(QStringLiteral("-- x\n  DELIMITER $$ extra\nselect 1$$")),
              QStringList({QStringLiteral("-- x\n  \nselect 1")}));
}

TEST(ScriptSplitter, StopsAtUnknownSymbolAndStaysThere)
{
    ScriptSplitter splitter(QStringLiteral("select 1;\nselect \x7f;"));
    EXPECT_EQ(splitter.next(), QStringLiteral("select 1"));
    // The second call must throw the same message: a failed next() does not move past the symbol.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            splitter.next();
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Parser: The unknown symbol '\x7f'  $007F"));
        }
    }
    EXPECT_FALSE(splitter.atEnd());
}

TEST(ScriptSplitter, TrailingBlanksAreNotPartOfTheScript)
{
    ScriptSplitter splitter(QStringLiteral("select 1\r\n \t\n"));
    // The trimming is already done here, before the first next().
    EXPECT_EQ(splitter.script(), QStringLiteral("select 1"));
    EXPECT_EQ(splitter.next(), QStringLiteral("select 1"));
    EXPECT_TRUE(splitter.atEnd());
    EXPECT_EQ(splitter.next(), std::nullopt);
}
