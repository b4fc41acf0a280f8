// queries: SELECT and its clauses, and the set operators between queries.

#include "formatter/printer/PrintSupport.h"

namespace calvenor::formatter {

void TreePrinter::printSelect(const ParseNode& n)
{
    Aligned select(*this, "SELECT ");
    Pushed<bool> stacked(m_stacked, m_settings.selectStacked);
    Pushed<bool> align(m_alignLeft, m_settings.selectAlignLeft);
    printChild(n, 0);
    printChild(n, 1);
    m_stacked.back() = m_settings.orderStacked;
    printChildren(n, 2);
}

void TreePrinter::printInto(const ParseNode& n)
{
    startClause("INTO ", alignedLeft());
    printKeyword("INTO", false, true);
    Pushed<bool> stacked(m_stacked, m_settings.intoStacked);
    printChild(n, 0);
}

void TreePrinter::printFrom(const ParseNode& n)
{
    startClause("FROM ", alignedLeft());
    printKeyword("FROM", false, true);
    printChild(n, 0);
}

void TreePrinter::printWhere(const ParseNode& n)
{
    startClause("WHERE ", alignedLeft());
    printKeyword("WHERE", false, true);
    printChild(n, 0);
}

void TreePrinter::printConnectBy(const ParseNode& n)
{
    startClause("CONNECT ", alignedLeft());
    printKeyword("CONNECT", false, true);
    printKeyword("BY", false, true);
    printChild(n, 0);
}

void TreePrinter::printStartWith(const ParseNode& n)
{
    startClause("START ", alignedLeft());
    printKeyword("START", false, true);
    printKeyword("WITH", false, true);
    printChild(n, 0);
    printKeyword("CONNECT", true, true);
    printKeyword("BY", false, true);
    printChild(n, 1);
}

void TreePrinter::printGroupBy(const ParseNode& n)
{
    startClause("GROUP ", m_settings.selectAlignLeft);
    printKeyword("GROUP", false, true);
    {
        Aligned by(*this, "BY ");
        printChild(n, 0);
    }
    printChild(n, 1);
}

void TreePrinter::printHaving(const ParseNode& n)
{
    startClause("HAVING ", m_settings.selectAlignLeft);
    printKeyword("HAVING", false, true);
    printChild(n, 0);
}

void TreePrinter::printOrderBy(const ParseNode& n)
{
    startClause("ORDER ", m_settings.selectAlignLeft);
    printKeyword("ORDER", false, true);
    Aligned by(*this, "BY ");
    printChild(n, 0);
}

void TreePrinter::printForUpdate(const ParseNode& n)
{
    startClause("FOR ", alignedLeft());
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
        printChild(n, 0);
        if (n.kind == Kind::ForUpdateOfNowait)
            printKeyword("NOWAIT", true, false);
        break;
    }
}

void TreePrinter::printSelectPrefix(const ParseNode& n)
{
    printCased(n.text(), m_settings.keywordCase);
    writeText(" ");
}

void TreePrinter::printAlias(const ParseNode& n)
{
    printKeyword("AS", false, true);
    printChild(n, 0);
}

void TreePrinter::printSetOperator(const ParseNode& n)
{
    newLine();
    const bool intersect = n.kind == Kind::SetClauseIntersect;
    const bool minus = n.kind == Kind::SetClauseMinus;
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
    newLine();
    printChild(n, 0);
    pushAlign("       ");
}

} // namespace calvenor::formatter
