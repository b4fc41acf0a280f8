// Cursor statements, dynamic SQL and transaction control.

#include "formatter/printer/PrintSupport.h"

namespace calvenor::formatter {

PrintTask TreePrinter::printOpen(const ParseNode& n)
{
    Aligned open(*this, "OPEN ");
    Pushed<bool> align(m_alignLeft, m_settings.selectAlignLeft);
    co_await printChildren(n);
}

PrintTask TreePrinter::printFetch(const ParseNode& n)
{
    Pushed<bool> align(m_alignLeft, m_settings.selectAlignLeft);
    Aligned fetch(*this, "FETCH ");
    co_await printChild(n, 0);
    co_await printChild(n, 1);
}

PrintTask TreePrinter::printClose(const ParseNode& n)
{
    printKeyword("CLOSE", false, true);
    co_await printChild(n, 0);
}

PrintTask TreePrinter::printExecute(const ParseNode& n)
{
    Aligned execute(*this, "EXECUTE ");
    Pushed<bool> stacked(m_stacked, m_settings.selectStacked);
    Pushed<bool> align(m_alignLeft, m_settings.selectAlignLeft);
    printKeyword("IMMEDIATE", false, true);
    co_await printChildren(n);
}

PrintTask TreePrinter::printForClause(const ParseNode& n)
{
    startClause("FOR ", alignedLeft());
    printKeyword("FOR", false, true);
    co_await printChild(n, 0);
}

PrintTask TreePrinter::printUsing(const ParseNode& n)
{
    startClause("USING ", alignedLeft());
    printKeyword("USING", false, true);
    co_await printChild(n, 0);
}

PrintTask TreePrinter::printBindArgument(const ParseNode& n)
{
    if (n.kind != Kind::BindArgumentOut)
        printKeyword("IN", false, true);
    if (n.kind != Kind::BindArgumentIn)
        printKeyword("OUT", false, true);
    co_await printChild(n, 0);
}

PrintTask TreePrinter::printRollback(const ParseNode& n)
{
    printKeyword("ROLLBACK", false, false);
    co_await printChild(n, 0);
    co_await printChild(n, 1);
}

PrintTask TreePrinter::printRollbackTarget(const ParseNode& n)
{
    printKeyword("TO", true, true);
    if (n.kind == Kind::OptToSavepoint)
        printKeyword("SAVEPOINT", false, true);
    co_await printChild(n, 0);
}

PrintTask TreePrinter::printSavepoint(const ParseNode& n)
{
    printKeyword("SAVEPOINT", false, true);
    co_await printChild(n, 0);
}

} // namespace calvenor::formatter
