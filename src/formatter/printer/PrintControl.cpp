// Control statements: IF, the loops, EXIT, GOTO, RAISE, RETURN and assignments.

#include "formatter/printer/PrintSupport.h"

namespace calvenor::formatter {

// IF ... END IF, with or without ELSE; an ELSIF part prints its own condition and statements.
void TreePrinter::printIf(const ParseNode& n)
{
    printKeyword(n.kind == Kind::ElsifSeq ? "ELSIF" : "IF", false, false);
    printChild(n, 0);
    newLineOrBlank(m_settings.newLineBeforeThen);
    printKeyword("THEN", false, false);
    {
        Indented in(*this);
        printChild(n, 1);
    }
    printChild(n, 2);
    if (n.kind == Kind::ElsifSeq)
        return;
    if (n.kind == Kind::IfStatementWithElse) {
        printKeyword("ELSE", false, false);
        Indented in(*this);
        printChild(n, 3);
    }
    printKeyword("END", false, true);
    printKeyword("IF", false, false);
}

// The label of a loop, as its first child; absent, it takes no blank.
void TreePrinter::printLoopLabel(const ParseNode& n)
{
    printChild(n, 0);
    if (!isEmptyNode(childOf(n, 0)))
        writeText(" ");
}

void TreePrinter::printLoop(const ParseNode& n)
{
    printLoopLabel(n);
    printKeyword("LOOP", false, false);
    {
        Indented in(*this);
        printChild(n, 1);
    }
    printKeyword("END", false, true);
    printKeyword("LOOP", false, true);
    printChild(n, 2);
    dropTrailingBlank();
}

void TreePrinter::printWhileOrForLoop(const ParseNode& n)
{
    printLoopLabel(n);
    if (n.kind == Kind::LoopStatementWhile)
        printKeyword("WHILE", false, false);
    else
        printKeyword("FOR", false, true);
    printChild(n, 1);
    newLineOrBlank(m_settings.newLineBeforeLoop);
    printKeyword("LOOP", false, false);
    {
        Indented in(*this);
        printChild(n, 2);
    }
    printKeyword("END", false, true);
    printKeyword("LOOP", false, true);
    printChild(n, 3);
    dropTrailingBlank();
}

// i IN [REVERSE] low .. high
void TreePrinter::printNumericLoopRange(const ParseNode& n)
{
    printChild(n, 0);
    printKeyword("IN", true, true);
    if (n.kind == Kind::NumericLoopParamReverse)
        printKeyword("REVERSE", false, true);
    printChild(n, 1);
    printSymbol("..", true, true);
    printChild(n, 2);
}

void TreePrinter::printCursorLoopRange(const ParseNode& n)
{
    printChild(n, 0);
    printKeyword("IN", true, true);
    printChild(n, 1);
    printChild(n, 2);
}

void TreePrinter::printExit(const ParseNode& n)
{
    printKeyword("EXIT", false, true);
    printChild(n, 0);
    if (n.childCount() > 1) {
        printText("", false, true);
        printChild(n, 1);
    }
}

void TreePrinter::printWhenCondition(const ParseNode& n)
{
    printKeyword("WHEN", false, false);
    printChild(n, 0);
}

// GOTO, RAISE and RETURN: the keyword and what follows it.
void TreePrinter::printKeywordAndChild(const ParseNode& n)
{
    printKeyword(n.kind == Kind::GotoStatement    ? "GOTO"
                 : n.kind == Kind::RaiseStatement ? "RAISE"
                                                  : "RETURN",
                 false, true);
    printChild(n, 0);
}

void TreePrinter::printAssignment(const ParseNode& n)
{
    printChild(n, 0);
    if (m_settings.assignmentsAligned)
        writePad(innerWidth() - leadingWidth(n));
    printSymbol(":=", true, false);
    printChild(n, 1);
}

} // namespace calvenor::formatter
