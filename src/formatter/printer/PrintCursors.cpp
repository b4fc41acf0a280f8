// Cursor statements, dynamic SQL and transaction control.

#include "formatter/printer/PrintSupport.h"

namespace calvenor::formatter {

void TreePrinter::printOpen(const ParseNode& n)
{
    Aligned open(*this, "OPEN ");
    Pushed<bool> align(m_alignLeft, m_settings.selectAlignLeft);
    printChildren(n);
}

void TreePrinter::printFetch(const ParseNode& n)
{
    Pushed<bool> align(m_alignLeft, m_settings.selectAlignLeft);
    Aligned fetch(*this, "FETCH ");
    printChild(n, 0);
    printChild(n, 1);
}

void TreePrinter::printClose(const ParseNode& n)
{
    printKeyword("CLOSE", false, true);
    printChild(n, 0);
}

void TreePrinter::printExecute(const ParseNode& n)
{
    Aligned execute(*this, "EXECUTE ");
    Pushed<bool> stacked(m_stacked, m_settings.selectStacked);
    Pushed<bool> align(m_alignLeft, m_settings.selectAlignLeft);
    printKeyword("IMMEDIATE", false, true);
    printChildren(n);
}

void TreePrinter::printForClause(const ParseNode& n)
{
    startClause("FOR ", alignedLeft());
    printKeyword("FOR", false, true);
    printChild(n, 0);
}

void TreePrinter::printUsing(const ParseNode& n)
{
    startClause("USING ", alignedLeft());
    printKeyword("USING", false, true);
    printChild(n, 0);
}

void TreePrinter::printBindArgument(const ParseNode& n)
{
    if (n.kind != Kind::BindArgumentOut)
        printKeyword("IN", false, true);
    if (n.kind != Kind::BindArgumentIn)
        printKeyword("OUT", false, true);
    printChild(n, 0);
}

void TreePrinter::printRollback(const ParseNode& n)
{
    printKeyword("ROLLBACK", false, false);
    printChild(n, 0);
    printChild(n, 1);
}

void TreePrinter::printRollbackTarget(const ParseNode& n)
{
    printKeyword("TO", true, true);
    if (n.kind == Kind::OptToSavepoint)
        printKeyword("SAVEPOINT", false, true);
    printChild(n, 0);
}

void TreePrinter::printSavepoint(const ParseNode& n)
{
    printKeyword("SAVEPOINT", false, true);
    printChild(n, 0);
}

} // namespace calvenor::formatter
