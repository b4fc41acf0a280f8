/*
 * Checks the text cutting behind the row import without a server: CSV fields, tab-separated tokens
 * and the split into lines. The tables run a line through a helper that cuts until nothing is
 * left, then compare the pieces.
 */
#include "QtPrinters.h"

#include "sqledit/GridRowImport.h"

#include <gtest/gtest.h>

using namespace calvenor::sqledit;

namespace {

struct CutCase
{
    const char* line;
    QStringList fields; // every field, cut while the line is not empty
};

// Takes the line by value because each call cuts one field and its separator off the front. The
// loop stops at an empty rest, so "a," gives one field: nothing remains after the comma.
QStringList cutAll(QString line, bool csv)
{
    QStringList out;
    while (!line.isEmpty())
        out.append(csv ? nextCsvField(line) : nextDelimitedToken(line, QLatin1Char('\t')));
    return out;
}

} // namespace

TEST(GridRowText, CsvFieldsTable)
{
    const CutCase cases[] = {
        {"a,b,c", {"a", "b", "c"}},
        {"  a , b ,c  ", {"a", "b", "c"}},
        {R"("x, y",z)", {"x, y", "z"}},
        {R"("say ""hi""",2)", {R"(say "hi")", "2"}},
        {R"("""",1)", {R"(")", "1"}},
        {R"("a"junk,b)", {"a", "b"}},
        {R"("open ended)", {"open ended"}},
        {"a,,c", {"a", "", "c"}},
        {",b", {"", "b"}},
        {"a,", {"a"}},
        {R"("  padded  ",x)", {"  padded  ", "x"}},
        {"", {}},
        {"   ", {""}}, // blank but not empty: one empty field
    };
    for (const CutCase& c : cases) {
        QStringList expected;
        for (const QString& f : c.fields)
            expected.append(f);
        EXPECT_EQ(cutAll(QString::fromUtf8(c.line), true), expected) << c.line;
    }
}

TEST(GridRowText, DelimitedTokensTable)
{
    const CutCase cases[] = {
        {"a\tb\tc", {"a", "b", "c"}}, {" a \t b ", {"a", "b"}},
        {"a\t\tc", {"a", "", "c"}},   {"\"q\"\tx", {"\"q\"", "x"}}, // no quoting in the tab form
        {"a,b\tc", {"a,b", "c"}},     {"solo", {"solo"}},
    };
    for (const CutCase& c : cases)
        EXPECT_EQ(cutAll(QString::fromUtf8(c.line), false), c.fields) << c.line;

    // The token is returned and the argument itself shortened, separator included.
    QString line = QStringLiteral("first\trest\tmore");
    EXPECT_EQ(nextDelimitedToken(line, QLatin1Char('\t')), QStringLiteral("first"));
    EXPECT_EQ(line, QStringLiteral("rest\tmore"));
}

TEST(GridRowText, TextLinesEndWithLineFeedOrCrLf)
{
    EXPECT_EQ(splitTextLines(QStringLiteral("h1\th2\r\n1\t2\r\n3\t4")),
              (QStringList{"h1\th2", "1\t2", "3\t4"}));
    // A final line feed leaves an empty last line, whereas a trailing NUL character is dropped.
    EXPECT_EQ(splitTextLines(QStringLiteral("h\n1\n")), (QStringList{"h", "1", ""}));
    EXPECT_EQ(splitTextLines(QStringLiteral("h\r\n1") + QChar(0)), (QStringList{"h", "1"}));
}
