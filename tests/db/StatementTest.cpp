/*
 * Checks how a Statement turns SQL with &macros and :parameters into the text that is sent. A
 * table of cases feeds one parameterised test, which sets the two scanning switches, then the SQL,
 * then the values, and compares finalSql() with the expected text. A second test keeps one
 * Statement alive while its SQL changes, to see which names are listed and which values survive.
 * No database takes part: finalSql() is given a null pointer.
 */
#include "CaseName.h"

#include "db/Statement.h"

#include <gtest/gtest.h>

using namespace calvenor::db;

namespace {

// The two switches stand last and default to true, so a row names them only to turn one off.
// Turning off parameters alone means spelling out both: true, false.
struct StatementCase
{
    const char* what;
    QString sql;
    QList<std::pair<QString, QString>> macros;
    QList<std::pair<QString, QVariant>> params;
    QString sent;
    bool macroCheck = true;
    bool paramCheck = true;

    // GoogleTest finds this by argument-dependent lookup, and PrintToStringParamName() builds the
    // test's name from the output, so it has to be unique for each row.
    friend void PrintTo(const StatementCase& c, std::ostream* os)
    {
        *os << calvenor::test::caseName(c.what);
    }
};

class StatementText : public testing::TestWithParam<StatementCase>
{
};

} // namespace

TEST_P(StatementText, BuildsTheTextThatIsSent)
{
    const StatementCase& c = GetParam();
    Statement s;
    s.setMacroCheck(c.macroCheck);
    s.setParamCheck(c.paramCheck);
    s.setSql(c.sql);
    // Names match whatever their case: the first row sets TAB and the text holds &tab.
    for (const auto& [name, value] : c.macros)
        s.setMacro(name, value);
    for (const auto& [name, value] : c.params)
        s.setParam(name, value);
    // Replaced text is not searched again. With a = ":b &c" and b = 2, "SELECT :a, :b" gives ':b
    // &c', '2'; a second pass would also have changed the :b inside the first literal.
    EXPECT_EQ(s.finalSql(nullptr), c.sent) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StatementText,
    testing::Values(StatementCase{"a macro, named in another case",
                                  "SELECT * FROM &tab WHERE id = 1",
                                  {{"TAB", "t"}},
                                  {},
                                  "SELECT * FROM t WHERE id = 1"},
                    StatementCase{"a macro's value is not scanned again",
                                  "INSERT INTO &a VALUES (&b)",
                                  {{"a", "x"}, {"b", "'&a'"}},
                                  {},
                                  "INSERT INTO x VALUES ('&a')"},
                    StatementCase{"no macro in &&, strings, names or comments",
                                  "SELECT 1 && 2, '&s', `&q` -- &c\nFROM &t",
                                  {{"t", "u"}},
                                  {},
                                  "SELECT 1 && 2, '&s', `&q` -- &c\nFROM u"},
                    StatementCase{"macros off", "SELECT &x", {{"x", "1"}}, {}, "SELECT &x", false},
                    StatementCase{"parameters become literals, NULL for none, each use replaced",
                                  "SELECT :a, :B, :a",
                                  {},
                                  {{"A", QStringLiteral("one")}, {"b", QVariant()}},
                                  "SELECT 'one', NULL, 'one'"},
                    StatementCase{"a parameter value is not scanned again",
                                  "SELECT :a, :b",
                                  {},
                                  {{"a", QStringLiteral(":b &c")}, {"b", 2}},
                                  "SELECT ':b &c', '2'"},
                    StatementCase{"no parameter after a name, a back-quote, ':' or '@'",
                                  "SELECT a::b, @v:=1, `t`:x, ':s'",
                                  {},
                                  {},
                                  "SELECT a::b, @v:=1, `t`:x, ':s'"},
                    StatementCase{
                        "parameters off", "SELECT :a", {}, {{"a", 1}}, "SELECT :a", true, false},
                    StatementCase{"macros and parameters together, in text order",
                                  "SELECT &col FROM t WHERE x = :v AND y = &val",
                                  {{"col", "c"}, {"val", "3"}},
                                  {{"v", QStringLiteral("five")}},
                                  "SELECT c FROM t WHERE x = 'five' AND y = 3"}),
    testing::PrintToStringParamName());

TEST(Statement, NamesAreListedOnceAndKeepTheirValuesWhenTheTextChanges)
{
    Statement s;
    s.setParamCheck(true);
    // &a and &A are one name, as are :p and :P, and the spelling met first is the one listed.
    s.setSql(QStringLiteral("SELECT &a, &A, &b, :p, :P"));
    EXPECT_EQ(s.macroNames(), QStringList({"a", "b"}));
    EXPECT_EQ(s.paramNames(), QStringList({"p"}));
    s.setMacro(QStringLiteral("a"), QStringLiteral("1"));
    s.setMacro(QStringLiteral("b"), QStringLiteral("2"));
    s.setParam(QStringLiteral("p"), 3);

    // The new text drops &a, keeps &b and :p, and adds &c. A name found in both texts keeps its
    // value, so b is still "2" and p still 3, while c starts out empty.
    s.setSql(QStringLiteral("SELECT &b, &c, :p"));
    EXPECT_EQ(s.macroNames(), QStringList({"b", "c"}));
    EXPECT_FALSE(s.hasMacro(QStringLiteral("a")));
    EXPECT_TRUE(s.hasMacro(QStringLiteral("B")));
    EXPECT_EQ(s.macroValue(QStringLiteral("b")), QStringLiteral("2"));
    EXPECT_EQ(s.macroValue(QStringLiteral("c")), QString());
    EXPECT_EQ(s.param(QStringLiteral("P")), QVariant(3));

    // Switching parameters off empties their list and leaves :p standing in the text. Macros still
    // apply: &b gives 2 and &c, having no value, gives nothing, hence the two commas.
    s.setParamCheck(false);
    EXPECT_EQ(s.paramNames(), QStringList());
    EXPECT_EQ(s.finalSql(nullptr), QStringLiteral("SELECT 2, , :p"));
}
