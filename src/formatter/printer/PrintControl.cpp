// Control statements: IF, the loops, EXIT, GOTO, RAISE, RETURN and assignments.

#include "formatter/printer/PrintSupport.h"

namespace calvenor::formatter {

// IF ... END IF, with or without ELSE; an ELSIF part prints its own condition and statements.
PrintTask TreePrinter::printIf(const ParseNode& n)
{
    printKeyword(n.kind == Kind::ElsifSeq ? "ELSIF" : "IF", false, false);
    co_await printChild(n, 0);
    newLineOrBlank(m_settings.newLineBeforeThen);
    printKeyword("THEN", false, false);
    {
        Indented in(*this);
        co_await printChild(n, 1);
    }
    co_await printChild(n, 2);
    if (n.kind == Kind::ElsifSeq)
        co_return;
    if (n.kind == Kind::IfStatementWithElse) {
        printKeyword("ELSE", false, false);
        Indented in(*this);
        co_await printChild(n, 3);
    }
    printKeyword("END", false, true);
    printKeyword("IF", false, false);
}

// The label of a loop, as its first child; absent, it takes no blank.
PrintTask TreePrinter::printLoopLabel(const ParseNode& n)
{
    co_await printChild(n, 0);
    if (!isEmptyNode(childOf(n, 0)))
        writeText(" ");
}

PrintTask TreePrinter::printLoop(const ParseNode& n)
{
    co_await printLoopLabel(n);
    printKeyword("LOOP", false, false);
    {
        Indented in(*this);
        co_await printChild(n, 1);
    }
    printKeyword("END", false, true);
    printKeyword("LOOP", false, true);
    co_await printChild(n, 2);
    dropTrailingBlank();
}

PrintTask TreePrinter::printWhileOrForLoop(const ParseNode& n)
{
    co_await printLoopLabel(n);
    if (n.kind == Kind::LoopStatementWhile)
        printKeyword("WHILE", false, false);
    else
        printKeyword("FOR", false, true);
    co_await printChild(n, 1);
    newLineOrBlank(m_settings.newLineBeforeLoop);
    printKeyword("LOOP", false, false);
    {
        Indented in(*this);
        co_await printChild(n, 2);
    }
    printKeyword("END", false, true);
    printKeyword("LOOP", false, true);
    co_await printChild(n, 3);
    dropTrailingBlank();
}

// i IN [REVERSE] low .. high
PrintTask TreePrinter::printNumericLoopRange(const ParseNode& n)
{
    co_await printChild(n, 0);
    printKeyword("IN", true, true);
    if (n.kind == Kind::NumericLoopParamReverse)
        printKeyword("REVERSE", false, true);
    co_await printChild(n, 1);
    printSymbol("..", true, true);
    co_await printChild(n, 2);
}

PrintTask TreePrinter::printCursorLoopRange(const ParseNode& n)
{
    co_await printChild(n, 0);
    printKeyword("IN", true, true);
    co_await printChild(n, 1);
    co_await printChild(n, 2);
}

PrintTask TreePrinter::printExit(const ParseNode& n)
{
    printKeyword("EXIT", false, true);
    co_await printChild(n, 0);
    if (n.childCount() > 1) {
        printText("", false, true);
        co_await printChild(n, 1);
    }
}

PrintTask TreePrinter::printWhenCondition(const ParseNode& n)
{
    printKeyword("WHEN", false, false);
    co_await printChild(n, 0);
}

// GOTO, RAISE and RETURN: the keyword and what follows it.
PrintTask TreePrinter::printKeywordAndChild(const ParseNode& n)
{
    printKeyword(n.kind == Kind::GotoStatement    ? "GOTO"
                 : n.kind == Kind::RaiseStatement ? "RAISE"
                                                  : "RETURN",
                 false, true);
    co_await printChild(n, 0);
}

PrintTask TreePrinter::printAssignment(const ParseNode& n)
{
    co_await printChild(n, 0);
    if (m_settings.assignmentsAligned)
        writePad(innerWidth() - leadingWidth(n));
    printSymbol(":=", true, false);
    co_await printChild(n, 1);
}

} // namespace calvenor::formatter
