// Blocks: DECLARE, BEGIN ... END, the EXCEPTION section, and the ";" and "/" that end
// statements and units.

#include "formatter/printer/PrintSupport.h"

namespace calvenor::formatter {

void TreePrinter::printSemicolon(const ParseNode& n)
{
    printSymbol(";", false, false);
    flushComments(n.anchor);
    newLine();
}

void TreePrinter::printSlash(const ParseNode&)
{
    if (column() != indentation())
        newLine();
    printSymbol("/", false, false);
    newLine();
}

void TreePrinter::printBegin(const ParseNode& n)
{
    printKeyword("BEGIN", false, false);
    flushComments(n.anchor);
}

// BEGIN, the statements one step in, the exception section; END for a block of its own (a
// routine's body leaves END to the routine, which names it).
PrintTask TreePrinter::printBody(const ParseNode& n)
{
    newLine();
    co_await printChild(n, 0);
    {
        Indented in(*this);
        co_await printChild(n, 1);
    }
    co_await printChild(n, 2);
    if (n.kind == Kind::BeginBlock)
        printKeyword("END", false, false);
}

PrintTask TreePrinter::printDeclareSection(const ParseNode& n)
{
    printKeyword("DECLARE", false, false);
    co_await printChild(n, 0);
}

PrintTask TreePrinter::printDeclarationList(const ParseNode& n)
{
    if (n.childCount() == 0)
        co_return;
    Pushed<int> second(m_widths, n.secondWidth);
    Pushed<int> first(m_widths, n.firstWidth);
    Indented in(*this);
    for (int i = n.childCount() - 1; i >= 0; --i)
        co_await printChild(n, i);
}

PrintTask TreePrinter::printExceptionSection(const ParseNode& n)
{
    printKeyword("EXCEPTION", false, false);
    Indented in(*this);
    co_await printChild(n, 0);
}

PrintTask TreePrinter::printExceptionHandler(const ParseNode& n)
{
    printKeyword("WHEN", false, true);
    co_await printChild(n, 0);
    newLineOrBlank(m_settings.newLineBeforeThen);
    printKeyword("THEN", false, false);
    Indented in(*this);
    co_await printChild(n, 1);
}

} // namespace calvenor::formatter
