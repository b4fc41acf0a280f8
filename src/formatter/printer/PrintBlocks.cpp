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
void TreePrinter::printBody(const ParseNode& n)
{
    newLine();
    printChild(n, 0);
    {
        Indented in(*this);
        printChild(n, 1);
    }
    printChild(n, 2);
    if (n.kind == Kind::BeginBlock)
        printKeyword("END", false, false);
}

void TreePrinter::printDeclareSection(const ParseNode& n)
{
    printKeyword("DECLARE", false, false);
    printChild(n, 0);
}

void TreePrinter::printDeclarationList(const ParseNode& n)
{
    if (n.childCount() == 0)
        return;
    Pushed<int> second(m_widths, n.secondWidth);
    Pushed<int> first(m_widths, n.firstWidth);
    Indented in(*this);
    for (int i = n.childCount() - 1; i >= 0; --i)
        printChild(n, i);
}

void TreePrinter::printExceptionSection(const ParseNode& n)
{
    printKeyword("EXCEPTION", false, false);
    Indented in(*this);
    printChild(n, 0);
}

void TreePrinter::printExceptionHandler(const ParseNode& n)
{
    printKeyword("WHEN", false, true);
    printChild(n, 0);
    newLineOrBlank(m_settings.newLineBeforeThen);
    printKeyword("THEN", false, false);
    Indented in(*this);
    printChild(n, 1);
}

} // namespace calvenor::formatter
