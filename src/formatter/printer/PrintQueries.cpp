// queries: SELECT and its clauses, and the set operators between queries.

#include "formatter/printer/PrintSupport.h"

namespace calvenor::formatter {

PrintTask TreePrinter::printSelect(const ParseNode& n)
{
    // These three guards last for the whole query, so the clauses printed as its children run
    // under the same alignment and settings.
    Aligned select(*this, "SELECT ");
    Pushed<bool> stacked(m_stacked, m_settings.selectStacked);
    Pushed<bool> align(m_alignLeft, m_settings.selectAlignLeft);
    co_await printChild(n, 0);
    co_await printChild(n, 1);
    // Children 0 and 1 were printed under selectStacked. From child 2 on orderStacked applies, and
    // overwriting the top entry instead of pushing another leaves one entry per query.
    m_stacked.back() = m_settings.orderStacked;
    co_await printChildren(n, 2);
}

PrintTask TreePrinter::printInto(const ParseNode& n)
{
    startClause("INTO ", alignedLeft());
    printKeyword("INTO", false, true);
    // Covers the query's own stacking entry while the INTO targets are printed.
    Pushed<bool> stacked(m_stacked, m_settings.intoStacked);
    co_await printChild(n, 0);
}

PrintTask TreePrinter::printFrom(const ParseNode& n)
{
    startClause("FROM ", alignedLeft());
    printKeyword("FROM", false, true);
    co_await printChild(n, 0);
}

PrintTask TreePrinter::printWhere(const ParseNode& n)
{
    startClause("WHERE ", alignedLeft());
    printKeyword("WHERE", false, true);
    co_await printChild(n, 0);
}

PrintTask TreePrinter::printConnectBy(const ParseNode& n)
{
    startClause("CONNECT ", alignedLeft());
    printKeyword("CONNECT", false, true);
    printKeyword("BY", false, true);
    co_await printChild(n, 0);
}

PrintTask TreePrinter::printStartWith(const ParseNode& n)
{
    startClause("START ", alignedLeft());
    printKeyword("START", false, true);
    printKeyword("WITH", false, true);
    co_await printChild(n, 0);
    // With START WITH, the CONNECT BY part is child 1 of the same node and continues the clause
    // without a startClause() of its own. printConnectBy() handles a node that holds only the
    // CONNECT BY condition.
    printKeyword("CONNECT", true, true);
    printKeyword("BY", false, true);
    co_await printChild(n, 1);
}

PrintTask TreePrinter::printGroupBy(const ParseNode& n)
{
    // Reads the setting directly, as HAVING and ORDER BY do, whereas INTO, FROM and WHERE ask
    // alignedLeft().
    startClause("GROUP ", m_settings.selectAlignLeft);
    printKeyword("GROUP", false, true);
    {
        // The inner scope ends the "BY " alignment before child 1 is printed. Without the braces
        // that child would be laid out under it too.
        Aligned by(*this, "BY ");
        co_await printChild(n, 0);
    }
    co_await printChild(n, 1);
}

PrintTask TreePrinter::printHaving(const ParseNode& n)
{
    startClause("HAVING ", m_settings.selectAlignLeft);
    printKeyword("HAVING", false, true);
    co_await printChild(n, 0);
}

PrintTask TreePrinter::printOrderBy(const ParseNode& n)
{
    startClause("ORDER ", m_settings.selectAlignLeft);
    printKeyword("ORDER", false, true);
    Aligned by(*this, "BY ");
    co_await printChild(n, 0);
}

PrintTask TreePrinter::printForUpdate(const ParseNode& n)
{
    startClause("FOR ", alignedLeft());
    // No blank is requested after FOR, because UPDATE asks for one in front of itself in each case
    // below.
    printKeyword("FOR", false, false);
    switch (n.kind) {
    case Kind::ForUpdate:
        printKeyword("UPDATE", true, false);
        break;
    case Kind::ForUpdateNowait:
        printKeyword("UPDATE", true, true);
        printKeyword("NOWAIT", false, false);
        break;
    default: // OF columns, with or without NOWAIT
        printKeyword("UPDATE", true, true);
        printKeyword("OF", false, true);
        co_await printChild(n, 0);
        if (n.kind == Kind::ForUpdateOfNowait)
            printKeyword("NOWAIT", true, false);
        break;
    }
}

// A plain function and not a coroutine, since it prints only the node's own text and awaits no
// child. The keyword therefore comes from the node, not from a literal here.
void TreePrinter::printSelectPrefix(const ParseNode& n)
{
    printCased(n.text(), m_settings.keywordCase);
    writeText(" ");
}

PrintTask TreePrinter::printAlias(const ParseNode& n)
{
    printKeyword("AS", false, true);
    co_await printChild(n, 0);
}

// Joins a query to the one before it and relies on that query's alignment entry being on top of
// the stack. One entry is popped and one pushed, so the depth is the same on entry and exit.
PrintTask TreePrinter::printSetOperator(const ParseNode& n)
{
    newLine();
    const bool intersect = n.kind == Kind::SetClauseIntersect;
    const bool minus = n.kind == Kind::SetClauseMinus;
    // Must run before popAlign(), while the earlier SELECT entry is still in place. UNION ALL
    // aligns by "UNION " alone, so both forms of UNION start in the same column.
    backAlign(intersect ? "INTERSECT " : minus ? "MINUS " : "UNION ", m_settings.selectAlignLeft);
    if (intersect) {
        printKeyword("INTERSECT", false, false);
    } else if (minus) {
        printKeyword("MINUS", false, false);
    } else {
        printKeyword("UNION", false, false);
        if (n.kind == Kind::SetClauseUnionAll)
            printKeyword("ALL", true, true);
    }
    // The SELECT entry of the query before ends here; blanks as wide take its place, for that
    // query to close.
    popAlign();
    // Comes after popAlign(), so the next query's line starts with the earlier entry already gone.
    newLine();
    co_await printChild(n, 0);
    // Seven blanks, the length of "SELECT " with its trailing blank. Keep the two equal if either
    // changes.
    pushAlign("       ");
}

} // namespace calvenor::formatter
