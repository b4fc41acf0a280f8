// Names, literals, operators and conditions.

#include "formatter/ReservedNames.h"
#include "formatter/printer/PrintSupport.h"

namespace calvenor::formatter {

// A name takes the case style of its class: supplied package, predefined exception, or other.
void TreePrinter::printIdentifier(const ParseNode& n)
{
    // The class depends on the text of this one name, not on its place in the tree, so the same
    // word gets the same style wherever it appears.
    const NameClass cls = classifyName(n.text());
    const CaseStyle style = cls == NameClass::Package     ? m_settings.packageCase
                            : cls == NameClass::Exception ? m_settings.exceptionCase
                                                          : m_settings.otherCase;
    printCased(n.text(), style);
    flushComments(n.anchor);
}

// A literal takes no case style, unlike a name, because changing the letters inside a quoted
// string would change its value.
void TreePrinter::printLiteral(const ParseNode& n)
{
    printText(n.text(), false, false);
    flushComments(n.anchor);
}

// Built-in functions have a case setting of their own and skip classifyName.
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

// The looser operators get blanks and the tighter ones none, so a product inside a sum prints as
// a*b + c.
PrintTask TreePrinter::printBinaryOperator(const ParseNode& n)
{
    co_await printChild(n, 0);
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
        // The default branch also catches kinds not listed above, so a new binary operator sent
        // here needs its own case or it prints as a power.
        printSymbol("**", false, false);
        break; // power
    }
    co_await printChild(n, 1);
}

// Unary minus and plus, and the colon of a host variable.
PrintTask TreePrinter::printPrefixOperator(const ParseNode& n)
{
    printSymbol(n.kind == Kind::NumericExpressionUnaryMinus  ? "-"
                : n.kind == Kind::NumericExpressionUnaryPlus ? "+"
                                                             : ":",
                false, false);
    co_await printChild(n, 0);
}

// cursor%ROWCOUNT, %FOUND, %ISOPEN, %NOTFOUND
PrintTask TreePrinter::printAttribute(const ParseNode& n)
{
    co_await printChild(n, 0);
    printSymbol("%", false, false);
    printKeyword(n.kind == Kind::PercentageRowcount    ? "ROWCOUNT"
                 : n.kind == Kind::BooleanFactorFound  ? "FOUND"
                 : n.kind == Kind::BooleanFactorIsopen ? "ISOPEN"
                                                       : "NOTFOUND",
                 false, false);
}

PrintTask TreePrinter::printNotCondition(const ParseNode& n)
{
    printKeyword("NOT", false, true);
    co_await printChild(n, 0);
}

PrintTask TreePrinter::printExists(const ParseNode& n)
{
    printKeyword("EXISTS", false, !m_settings.spaceBeforeParens);
    co_await printChild(n, 0);
}

// Child 1 is the place of an optional NOT, between the operand and the keyword. The stacking flag
// is pushed after both, so a list inside the operand keeps the layout of its surroundings.
PrintTask TreePrinter::printInCondition(const ParseNode& n)
{
    co_await printChild(n, 0);
    co_await printChild(n, 1);
    printKeyword("IN", true, !m_settings.spaceBeforeParens);
    Pushed<bool> stacked(m_stacked, m_settings.parenListsStacked);
    co_await printChild(n, 2);
}

PrintTask TreePrinter::printLike(const ParseNode& n)
{
    co_await printChild(n, 0);
    co_await printChild(n, 1);
    printKeyword("LIKE", true, true);
    co_await printChild(n, 2);
    co_await printChild(n, 3);
}

// The escape character is the text of this node itself, not of a child.
void TreePrinter::printEscape(const ParseNode& n)
{
    printKeyword("ESCAPE", true, true);
    printText(n.text(), false, false);
    flushComments(n.anchor);
}

// The operand and the optional NOT come first, then the lower and upper bounds at 2 and 3. The AND
// here belongs to BETWEEN and so ignores the layout settings for boolean lists.
PrintTask TreePrinter::printBetween(const ParseNode& n)
{
    co_await printChild(n, 0);
    co_await printChild(n, 1);
    printKeyword("BETWEEN", true, true);
    co_await printChild(n, 2);
    printKeyword("AND", true, true);
    co_await printChild(n, 3);
}

PrintTask TreePrinter::printIsNull(const ParseNode& n)
{
    co_await printChild(n, 0);
    printKeyword("IS", true, false);
    co_await printChild(n, 1);
    printKeyword("NULL", true, false);
}

// x = ANY (...), x > ALL (...), x = SOME (...)
PrintTask TreePrinter::printQuantified(const ParseNode& n)
{
    co_await printChild(n, 0);
    printBlank();
    co_await printChild(n, 1);
    // An empty text with a flag set adds just the blank.
    printText("", false, true);
    // The quantifier is read as text and given the keyword case here; its node is not sent through
    // a handler.
    printCased(childOf(n, 2).text(), m_settings.keywordCase);
    if (!m_settings.spaceBeforeParens)
        printText("", false, true);
    co_await printChild(n, 3);
}

// The sequence around the suffixes below already wrote the blank before them.

PrintTask TreePrinter::printIsNullSuffix(const ParseNode& n)
{
    printKeyword("IS", false, false);
    // An absent NOT is skipped, which leaves IS directly followed by NULL.
    if (!isEmptyNode(childOf(n, 0)))
        co_await printChild(n, 0);
    printKeyword("NULL", true, false);
}

PrintTask TreePrinter::printLikeSuffix(const ParseNode& n)
{
    co_await printChild(n, 0);
    // Whether a blank is needed depends on child 0. If it printed NOT, the line ends in a letter
    // and LIKE must bring its own blank; if it printed nothing, the blank from the sequence is
    // still there.
    printKeyword("LIKE", !lastIsBlank(), true);
    printChildText(n, 1);
}

PrintTask TreePrinter::printBetweenSuffix(const ParseNode& n)
{
    co_await printChild(n, 0);
    // The same test as for LIKE, made after child 0 because that child can change the last
    // character.
    printKeyword("BETWEEN", !lastIsBlank(), true);
    co_await printChild(n, 1);
    printKeyword("AND", true, true);
    co_await printChild(n, 2);
}

PrintTask TreePrinter::printInSuffix(const ParseNode& n)
{
    co_await printChild(n, 0);
    printKeyword("IN", !lastIsBlank(), !m_settings.spaceBeforeParens);
    // The list's parentheses are not in the tree; they are printed here.
    Pushed<bool> stacked(m_stacked, m_settings.parenListsStacked);
    // The block opens after the flag is pushed and is closed once the list has finished, so the
    // closing parenthesis can take account of how the list was broken. In printInCondition no such
    // block is opened, as child 2 brings its own parentheses.
    ParenBlock block(*this, false);
    co_await printChild(n, 1);
    block.close();
}

} // namespace calvenor::formatter
