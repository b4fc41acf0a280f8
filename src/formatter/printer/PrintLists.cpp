// Lists, parentheses and calls. The parser appends the items of most lists last first, so they
// are printed from the back.

#include "formatter/printer/PrintSupport.h"

namespace calvenor::formatter {

void TreePrinter::printCommaListNode(const ParseNode& n)
{
    printCommaList(n);
}

// Columns with an optional alias, or SET targets with their values: two children per item.
void TreePrinter::printPairList(const ParseNode& n)
{
    const int pairs = n.childCount() / 2;
    for (int i = pairs - 1; i >= 0; --i) {
        if (i != pairs - 1)
            separateItems(false);
        printNode(childOf(n, 2 * i));
        if (n.kind == Kind::ListSet) {
            printText("=", true, true);
            printNode(childOf(n, 2 * i + 1));
        } else if (!isEmptyNode(childOf(n, 2 * i + 1))) {
            printText("", false, true);
            printNode(childOf(n, 2 * i + 1));
        }
    }
}

void TreePrinter::printAndList(const ParseNode& n)
{
    printConditionList(n, "AND", "AND ");
}

void TreePrinter::printOrList(const ParseNode& n)
{
    printConditionList(n, "OR", "OR ");
}

void TreePrinter::printConditionList(const ParseNode& n, std::string_view word,
                                     std::string_view back)
{
    const int k = n.childCount();
    for (int i = k - 1; i >= 0; --i) {
        if (i != k - 1) {
            if (m_settings.conditionsWrapped) {
                printKeyword(word, true, true);
            } else if (m_settings.conditionsAlignRight) {
                printKeyword(word, true, false);
                newLine();
            } else {
                newLine();
                backAlign(back, false);
                printKeyword(word, false, true);
            }
        }
        printChild(n, i);
    }
}

void TreePrinter::printSequence(const ParseNode& n)
{
    printChild(n, 0);
    for (int i = 1; i < n.childCount(); ++i) {
        // An absent part gets no blank, so nothing stands before a following ";" or ",".
        if (!isEmptyNode(childOf(n, i)))
            printBlank();
        printChild(n, i);
    }
}

void TreePrinter::printDotList(const ParseNode& n)
{
    printChild(n, 0);
    for (int i = 1; i < n.childCount(); ++i) {
        printSymbol(".", false, false);
        printChild(n, i);
    }
}

void TreePrinter::printList(const ParseNode& n)
{
    Pushed<int> width(m_widths, n.firstWidth);
    for (int i = n.childCount() - 1; i >= 0; --i)
        printChild(n, i);
}

void TreePrinter::printParens(const ParseNode& n)
{
    printParenBlock([&] { printChildren(n); }, false);
}

void TreePrinter::printFunctionCall(const ParseNode& n)
{
    printChild(n, 0);
    switch (n.kind) {
    case Kind::FunctionCallAll:
        printParenBlock(
            [&] {
                printKeyword("ALL", false, true);
                printChild(n, 1);
            },
            true);
        break;
    case Kind::FunctionCallDistinct:
        printParenBlock(
            [&] {
                printKeyword("DISTINCT", false, true);
                printChild(n, 1);
            },
            true);
        break;
    case Kind::FunctionCallAsterisk:
        printParenBlock([&] { printSymbol("*", false, false); }, true);
        break;
    default:
        printParenBlock([&] { printChild(n, 1); }, true);
        break;
    }
}

// The outer-join mark "(+)" after a column.
void TreePrinter::printOuterJoinMark(const ParseNode& n)
{
    printChild(n, 0);
    openParen();
    printSymbol("+", false, false);
    closeParen();
}

} // namespace calvenor::formatter
