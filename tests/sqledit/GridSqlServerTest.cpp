/*
 * Builds sorted and filtered statements for a table with awkward names, runs them on a live server
 * and compares both the rows and the exact text. The server's statement log then shows whether
 * each text arrived whole.
 */
#include "TestServer.h"

#include "db/Query.h"
#include "db/SqlText.h"
#include "sqledit/GridSql.h"

#include <gtest/gtest.h>

using namespace calvenor;
using namespace calvenor::sqledit;
using namespace calvenor::test;

// Sort and filter rewrite the grid's statement; names holding line breaks, back-quotes and "#"
// stay whole, and the server gets exactly one statement naming them.
TEST(GridSqlOnTheServer, SortAndFilterNameExactlyTheirTableAndColumns)
{
    CALVENOR_REQUIRE_SERVER();
    TestDatabase db(QStringLiteral("grid_names"));
    // Outside back-quotes the "#" and "--" would start comments and the line breaks would shift
    // the line that sort and filter replace.
    const QString table = QStringLiteral("t\nfrom x #1`\r\n-- y");
    const QString a = QStringLiteral("a\n#`b");
    const QString b = QStringLiteral("b`\n-- c");
    db.exec(QStringLiteral("CREATE TABLE %1 (%2 INT, %3 VARCHAR(10))")
                .arg(db::quoteIdentifier(table), db::quoteIdentifier(a), db::quoteIdentifier(b)));
    db.exec(QStringLiteral("INSERT INTO %1 VALUES (1, 'z'), (2, 'y'), (3, 'x')")
                .arg(db::quoteIdentifier(table)));
    // A decoy that a split statement would reach.
    db.exec(QStringLiteral("CREATE TABLE x (i INT)"));

    auto c = connect(db.name());
    const QString select = QStringLiteral("select * from ") + db::quoteQualified(db.name(), table);
    const QString sorted = sortedSql(select, QString(), {{b, Qt::AscendingOrder}});
    const QString clause = filterClause(
        filterText({ColumnFilter{a, {{FilterOperator::GreaterOrEqual, 2}}, true}}, *c));
    const QString filtered = filteredSql(sorted, clause);
    // The clause is passed along so that the order text goes behind it instead of replacing it.
    const QString both = sortedSql(filtered, clause, {{a, Qt::DescendingOrder}});

    EXPECT_EQ(queryRows(*c, sorted), (QStringList{"3|x", "2|y", "1|z"}));
    // Just the count is compared, because filtering drops the order text and leaves the row order
    // open.
    EXPECT_EQ(queryRows(*c, filtered).size(), 2);
    EXPECT_EQ(queryRows(*c, both), (QStringList{"3|x", "2|y"}));
    EXPECT_EQ(sorted, select + QStringLiteral("\norder by `b``\n-- c` ASC"));
    EXPECT_EQ(both, select + QStringLiteral("\n where  (`a\n#``b` >= 2)order by `a\n#``b` DESC"));

    // Read after the three queries ran on this connection.
    const QStringList logged = loggedStatements(c->threadId());
    for (const QString& sql : {sorted, filtered, both})
        EXPECT_EQ(logged.count(sql), 1) << sql.toStdString();
}
