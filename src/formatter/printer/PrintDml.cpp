// Statements that change data: INSERT, UPDATE, DELETE with their RETURNING clause, LOCK TABLE,
// and table names at a database link.

#include "formatter/printer/PrintSupport.h"

namespace calvenor::formatter {

// Both forms share the INTO part and then split: the VALUES form finishes inside the inner block,
// while the SELECT form leaves it first, so the "INSERT " alignment entry is gone before the query
// prints.
PrintTask TreePrinter::printInsert(const ParseNode& n)
{
    Pushed<bool> stacked(m_stacked, m_settings.insertStacked);
    Pushed<bool> align(m_alignLeft, m_settings.insertAlignLeft);
    {
        Aligned insert(*this, "INSERT ");
        newLine();
        {
            // This flag covers the target in child 0. The column list in child 1 is printed after
            // the block ends and is laid out by insertStacked again.
            Pushed<bool> into(m_stacked, m_settings.intoStacked);
            backAlign("INTO ", m_settings.insertAlignLeft);
            printKeyword("INTO", false, true);
            co_await printChild(n, 0);
        }
        co_await printChild(n, 1);
        if (n.kind == Kind::InsertCommandValues) {
            newLine();
            backAlign("VALUES ", m_settings.insertAlignLeft);
            // The keyword asks for a trailing blank when spaceBeforeParens is off, and leaves it
            // to the parenthesis otherwise, so the two do not both supply one.
            printKeyword("VALUES", false, !m_settings.spaceBeforeParens);
            co_await printChild(n, 2);
            co_await printChild(n, 3);
            co_return;
        }
    }
    // INSERT ... SELECT: the query starts a line of its own.
    newLine();
    co_await printChild(n, 2);
}

PrintTask TreePrinter::printUpdate(const ParseNode& n)
{
    Pushed<bool> stacked(m_stacked, m_settings.updateStacked);
    Pushed<bool> align(m_alignLeft, m_settings.updateAlignLeft);
    Aligned update(*this, "UPDATE ");
    co_await printChild(n, 0);
    newLine();
    backAlign("SET ", m_settings.updateAlignLeft);
    printKeyword("SET", false, true);
    co_await printChild(n, 1);
    // The subquery form has one child more: the query sits at 2 and the remainder moves to 3. In
    // the plain form the remainder is child 2 and no equals sign is written here.
    if (n.kind == Kind::UpdateCommandSubquery) {
        printText("=", true, !m_settings.spaceBeforeParens);
        co_await printChild(n, 2);
        co_await printChild(n, 3);
    } else {
        co_await printChild(n, 2);
    }
}

PrintTask TreePrinter::printDelete(const ParseNode& n)
{
    Pushed<bool> stacked(m_stacked, m_settings.deleteStacked);
    Pushed<bool> align(m_alignLeft, m_settings.deleteAlignLeft);
    Aligned del(*this, "DELETE ");
    co_await printChildren(n);
}

PrintTask TreePrinter::printReturning(const ParseNode& n)
{
    // RETURN has no alignment setting of its own and follows the statement around it.
    startClause("RETURN ", alignedLeft());
    printKeyword("RETURN", false, true);
    {
        Pushed<bool> stacked(m_stacked, m_settings.intoStacked);
        co_await printChild(n, 0);
    }
    co_await printChild(n, 1);
}

PrintTask TreePrinter::printLockTable(const ParseNode& n)
{
    printKeyword("LOCK", false, true);
    printKeyword("TABLE", false, true);
    co_await printChild(n, 0);
    printKeyword("IN", true, true);
    co_await printChild(n, 1);
    printKeyword("MODE", true, false);
    if (n.kind == Kind::LockTableStatementNowait)
        printKeyword("NOWAIT", true, false);
}

// table@link and schema.table@link
PrintTask TreePrinter::printRemoteTable(const ParseNode& n)
{
    co_await printChild(n, 0);
    // With a schema the children are schema, table and link, so the link is child 2; without one
    // it is child 1.
    if (n.kind == Kind::TablespecDotAt) {
        printSymbol(".", false, false);
        co_await printChild(n, 1);
        printSymbol("@", true, false);
        co_await printChild(n, 2);
    } else {
        printSymbol("@", true, false);
        co_await printChild(n, 1);
    }
}

} // namespace calvenor::formatter
