// Names, literals, operators and conditions.

#include "formatter/ReservedNames.h"
#include "formatter/printer/PrintSupport.h"

namespace calvenor::formatter {

// A name takes the case style of its class: supplied package, predefined exception, or other.
void TreePrinter::printIdentifier(const ParseNode& n)
{
    const NameClass cls = classifyName(n.text());
    const CaseStyle style = cls == NameClass::Package     ? m_settings.packageCase
                            : cls == NameClass::Exception ? m_settings.exceptionCase
                                                          : m_settings.otherCase;
    printCased(n.text(), style);
    flushComments(n.anchor);
}

void TreePrinter::printLiteral(const ParseNode& n)
{
    printText(n.text(), false, false);
    flushComments(n.anchor);
}

void TreePrinter::printBuiltin(const ParseNode& n)
{
    printCased(n.text(), m_settings.builtinCase);
}

void TreePrinter::printOperatorText(const ParseNode& n)
{
    printText(n.text(), false, false);
}

void TreePrinter::printAsterisk(const ParseNode&)
{
    printSymbol("*", false, false);
}

void TreePrinter::printBinaryOperator(const ParseNode& n)
{
    printChild(n, 0);
    switch (n.kind) {
    case Kind::PlsqlExpressionBarbar:
        printSymbol("||", true, true);
        break;
    case Kind::NumExpressionPlus:
        printSymbol("+", true, true);
        break;
    case Kind::NumExpressionMinus:
        printSymbol("-", true, true);
        break;
    case Kind::NumExpressionMul:
        printSymbol("*", false, false);
        break;
    case Kind::NumExpressionDiv:
        printSymbol("/", false, false);
        break;
    default:
        printSymbol("**", false, false);
        break; // power
    }
    printChild(n, 1);
}

// Unary minus and plus, and the colon of a host variable.
void TreePrinter::printPrefixOperator(const ParseNode& n)
{
    printSymbol(n.kind == Kind::NumericExpressionUnaryMinus  ? "-"
                : n.kind == Kind::NumericExpressionUnaryPlus ? "+"
                                                             : ":",
                false, false);
    printChild(n, 0);
}

// cursor%ROWCOUNT, %FOUND, %ISOPEN, %NOTFOUND
void TreePrinter::printAttribute(const ParseNode& n)
{
    printChild(n, 0);
    printSymbol("%", false, false);
    printKeyword(n.kind == Kind::PercentageRowcount    ? "ROWCOUNT"
                 : n.kind == Kind::BooleanFactorFound  ? "FOUND"
                 : n.kind == Kind::BooleanFactorIsopen ? "ISOPEN"
                                                       : "NOTFOUND",
                 false, false);
}

void TreePrinter::printNotCondition(const ParseNode& n)
{
    printKeyword("NOT", false, true);
    printChild(n, 0);
}

void TreePrinter::printExists(const ParseNode& n)
{
    printKeyword("EXISTS", false, !m_settings.spaceBeforeParens);
    printChild(n, 0);
}

void TreePrinter::printInCondition(const ParseNode& n)
{
    printChild(n, 0);
    printChild(n, 1);
    printKeyword("IN", true, !m_settings.spaceBeforeParens);
    Pushed<bool> stacked(m_stacked, m_settings.parenListsStacked);
    printChild(n, 2);
}

void TreePrinter::printLike(const ParseNode& n)
{
    printChild(n, 0);
    printChild(n, 1);
    printKeyword("LIKE", true, true);
    printChild(n, 2);
    printChild(n, 3);
}

void TreePrinter::printEscape(const ParseNode& n)
{
    printKeyword("ESCAPE", true, true);
    printText(n.text(), false, false);
    flushComments(n.anchor);
}

void TreePrinter::printBetween(const ParseNode& n)
{
    printChild(n, 0);
    printChild(n, 1);
    printKeyword("BETWEEN", true, true);
    printChild(n, 2);
    printKeyword("AND", true, true);
    printChild(n, 3);
}

void TreePrinter::printIsNull(const ParseNode& n)
{
    printChild(n, 0);
    printKeyword("IS", true, false);
    printChild(n, 1);
    printKeyword("NULL", true, false);
}

// x = ANY (...), x > ALL (...), x = SOME (...)
void TreePrinter::printQuantified(const ParseNode& n)
{
    printChild(n, 0);
    printBlank();
    printChild(n, 1);
    printText("", false, true);
    printCased(childOf(n, 2).text(), m_settings.keywordCase);
    if (!m_settings.spaceBeforeParens)
        printText("", false, true);
    printChild(n, 3);
}

// The sequence around the suffixes below already wrote the blank before them.

void TreePrinter::printIsNullSuffix(const ParseNode& n)
{
    printKeyword("IS", false, false);
    if (!isEmptyNode(childOf(n, 0)))
        printChild(n, 0);
    printKeyword("NULL", true, false);
}

void TreePrinter::printLikeSuffix(const ParseNode& n)
{
    printChild(n, 0);
    printKeyword("LIKE", !lastIsBlank(), true);
    printChildText(n, 1);
}

void TreePrinter::printBetweenSuffix(const ParseNode& n)
{
    printChild(n, 0);
    printKeyword("BETWEEN", !lastIsBlank(), true);
    printChild(n, 1);
    printKeyword("AND", true, true);
    printChild(n, 2);
}

void TreePrinter::printInSuffix(const ParseNode& n)
{
    printChild(n, 0);
    printKeyword("IN", !lastIsBlank(), !m_settings.spaceBeforeParens);
    // The list's parentheses are not in the tree; they are printed here.
    Pushed<bool> stacked(m_stacked, m_settings.parenListsStacked);
    printParenBlock([&] { printChild(n, 1); }, false);
}

} // namespace calvenor::formatter
