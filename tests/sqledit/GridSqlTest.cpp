/*
 * Checks as plain text, with no server, how the grid's statement is rewritten. Sort and filter
 * text share the second line of the statement, called line one: a filter change replaces that
 * line, and a sort writes the clause it is given followed by the order text. The other tests cover
 * the quoting of names and the building of conditions from column filters.
 */
#include "QtPrinters.h"

#include "db/Connection.h"
#include "sqledit/GridSql.h"

#include <gtest/gtest.h>

using namespace calvenor;
using namespace calvenor::sqledit;

namespace {
// A single line, so sort and filter text has to be added on a new line below it.
const QString Select = QStringLiteral("select * from `t`");
const SortColumn AAsc{QStringLiteral("a"), Qt::AscendingOrder};
const SortColumn BDesc{QStringLiteral("b"), Qt::DescendingOrder};
} // namespace

TEST(GridSql, SortAndFilterShareLineOne)
{
    const QString clause = filterClause(QStringLiteral("(`a` = 1)"));
    EXPECT_EQ(clause, QStringLiteral(" where  (`a` = 1)"));

    const QString sorted = sortedSql(Select, QString(), {AAsc, BDesc});
    EXPECT_EQ(sorted, Select + QStringLiteral("\norder by `a` ASC, `b` DESC"));
    // An empty sort list clears the line but leaves its line break, so the text does not return to
    // exactly Select.
    EXPECT_EQ(sortedSql(sorted, QString(), {}), Select + QStringLiteral("\n"));

    // A filter change drops the order text; the next sort puts it right after the clause.
    const QString filtered = filteredSql(sorted, clause);
    EXPECT_EQ(filtered, Select + QStringLiteral("\n where  (`a` = 1)"));
    // No space is added before "order by"; the closing parenthesis of the filter keeps the two
    // apart.
    EXPECT_EQ(sortedSql(filtered, clause, {BDesc}),
              Select + QStringLiteral("\n where  (`a` = 1)order by `b` DESC"));
    // Empty filter text gives an empty clause, which removes the condition.
    EXPECT_EQ(filteredSql(filtered, filterClause(QString())), Select + QStringLiteral("\n"));
}

TEST(GridSql, LineOneIsTheSecondLineWhateverTheText)
{
    struct Case
    {
        QString sql;
        QString expected;
    };
    // X takes the place of the second line, or is added when there is none. A line break that
    // ended the replaced line goes when nothing follows it, but stays when a third line does. The
    // existing break, LF or CRLF, is kept in front of X.
    const QList<Case> cases = {
        {QStringLiteral("select 1\n"), QStringLiteral("select 1\nX")},
        {QStringLiteral("select 1\n\n"), QStringLiteral("select 1\nX")},
        {QStringLiteral("select *\nfrom t\nwhere a = 1"),
         QStringLiteral("select *\nX\nwhere a = 1")},
        {QStringLiteral("select 1\r\nold\r\n"), QStringLiteral("select 1\r\nX")},
        {QString(), QStringLiteral("\nX")},
        // Line breaks inside names, strings and block comments move no line.
        {QStringLiteral("select * from `a\nb`\nold"), QStringLiteral("select * from `a\nb`\nX")},
        {QStringLiteral("select '\n' /* \n */ from `a\r\n`"),
         QStringLiteral("select '\n' /* \n */ from `a\r\n`\nX")},
        {QStringLiteral("select 1 # c\nold"), QStringLiteral("select 1 # c\nX")},
        {QStringLiteral("select `x``\n#`\r\nold"), QStringLiteral("select `x``\n#`\r\nX")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(replaceLine1(c.sql, QStringLiteral("X")), c.expected) << c.sql.toStdString();
}

TEST(GridSql, NamesAreBackQuoted)
{
    EXPECT_EQ(orderByText({{QStringLiteral("we`ird name"), Qt::DescendingOrder}}),
              QStringLiteral("order by `we``ird name` DESC"));
    EXPECT_EQ(orderByText({}), QString());
    // The table arrives already quoted and is used as it is, while the column is quoted here.
    EXPECT_EQ(valueListSql(QStringLiteral("`db`.`t`"), QStringLiteral("a`b")),
              QStringLiteral("Select DISTINCT `a``b` From `db`.`t`"));
    EXPECT_EQ(recordCountSql(QStringLiteral("`T`")), QStringLiteral("Select count(*)  From `T`"));
    // The message shows the table name in lower case.
    EXPECT_EQ(recordCountMessage(QStringLiteral("`Shop`.`Items`"), QStringLiteral("12")),
              QStringLiteral("Records for table `shop`.`items` : 12"));
}

TEST(GridSql, FilterTextFromColumnConditions)
{
    // Not connected: quotes doubled and back-slashes escaped, which ends the literal early in no
    // sql_mode.
    const db::Connection literals;
    using Op = FilterOperator;
    struct Case
    {
        const char* name;
        QList<ColumnFilter> columns;
        QString expected;
    };
    // The flag after the conditions picks how those of one column are joined: true gives OR, false
    // gives AND, as in the range n >= 1 AND n < 9. Different columns are joined with AND. An extra
    // pair of parentheses appears once a column has more than one condition, and a column without
    // conditions adds nothing. Comparing with a null value turns into IS NULL or IS NOT NULL,
    // since "= NULL" matches no row in SQL.
    const QList<Case> cases = {
        {"nothing", {}, QString()},
        {"column without conditions", {{QStringLiteral("a"), {}, true}}, QString()},
        {"one value",
         {{QStringLiteral("a"), {{Op::Equal, QStringLiteral("x")}}, true}},
         QStringLiteral("(`a` = 'x')")},
        {"quotes and backslashes escaped",
         {{QStringLiteral("a"), {{Op::Equal, QStringLiteral("x') OR ('1'='1 \\")}}, true}},
         QStringLiteral("(`a` = 'x'') OR (''1''=''1 \\\\')")},
        {"values of one column",
         {{QStringLiteral("n"), {{Op::Equal, 1}, {Op::Equal, 2.5}}, true}},
         QStringLiteral("((`n` = 1) OR (`n` = 2.5))")},
        {"range of one column and a second column",
         {{QStringLiteral("n"), {{Op::GreaterOrEqual, 1}, {Op::Less, 9}}, false},
          {QStringLiteral("s`x"), {{Op::Like, QStringLiteral("a%")}}, true}},
         QStringLiteral("((`n` >= 1) AND (`n` < 9)) AND (`s``x` LIKE 'a%')")},
        {"null tests",
         {{QStringLiteral("a"), {{Op::Equal, QVariant()}, {Op::NotEqual, QVariant()}}, true},
          {QStringLiteral("b"), {{Op::IsNull, {}}}, true},
          {QStringLiteral("c"), {{Op::NotLike, QStringLiteral("z")}, {Op::IsNotNull, {}}}, false}},
         QStringLiteral("((`a` IS NULL) OR (`a` IS NOT NULL)) AND (`b` IS NULL) AND "
                        "((`c` NOT LIKE 'z') AND (`c` IS NOT NULL))")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(filterText(c.columns, literals), c.expected) << c.name;
}
