// Lists, parentheses and calls. The parser appends the items of most lists last first, so they
// are printed from the back.

#include "formatter/printer/PrintSupport.h"

namespace calvenor::formatter {

PrintTask TreePrinter::printCommaListNode(const ParseNode& n)
{
    co_await printCommaList(n);
}

// Columns with an optional alias, or SET targets with their values: two children per item.
PrintTask TreePrinter::printPairList(const ParseNode& n)
{
    // Children 2i and 2i+1 form one item. With 6 children pairs is 3, and the loop prints children
    // 4 and 5, then 2 and 3, then 0 and 1.
    const int pairs = n.childCount() / 2;
    for (int i = pairs - 1; i >= 0; --i) {
        if (i != pairs - 1)
            separateItems(false);
        co_await printNode(childOf(n, 2 * i));
        if (n.kind == Kind::ListSet) {
            printText("=", true, true);
            // A SET item prints its value without an emptiness test, while the branch below drops
            // both the blank and the alias when the alias node is empty.
            co_await printNode(childOf(n, 2 * i + 1));
        } else if (!isEmptyNode(childOf(n, 2 * i + 1))) {
            printText("", false, true);
            co_await printNode(childOf(n, 2 * i + 1));
        }
    }
}

PrintTask TreePrinter::printAndList(const ParseNode& n)
{
    co_await printConditionList(n, "AND", "AND ");
}

PrintTask TreePrinter::printOrList(const ParseNode& n)
{
    co_await printConditionList(n, "OR", "OR ");
}

// Serves both AND and OR lists. The operator goes before every item except the first printed, so a
// list of one condition prints none. When conditionsWrapped and conditionsAlignRight are both set,
// the wrapped layout wins.
PrintTask TreePrinter::printConditionList(const ParseNode& n, std::string_view word,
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
                // Here the operator leads the new line, so backAlign() gets it with its trailing
                // blank, the full width it takes up before the condition.
                newLine();
                backAlign(back, false);
                printKeyword(word, false, true);
            }
        }
        co_await printChild(n, i);
    }
}

// Runs forward, unlike the lists, and needs at least one child because child 0 is read without a
// check.
PrintTask TreePrinter::printSequence(const ParseNode& n)
{
    co_await printChild(n, 0);
    for (int i = 1; i < n.childCount(); ++i) {
        // An absent part gets no blank, so nothing stands before a following ";" or ",".
        if (!isEmptyNode(childOf(n, i)))
            printBlank();
        co_await printChild(n, i);
    }
}

PrintTask TreePrinter::printDotList(const ParseNode& n)
{
    co_await printChild(n, 0);
    for (int i = 1; i < n.childCount(); ++i) {
        printSymbol(".", false, false);
        co_await printChild(n, i);
    }
}

PrintTask TreePrinter::printList(const ParseNode& n)
{
    // The guard is a local of the coroutine, so it stays alive across each co_await until the last
    // item is printed.
    Pushed<int> width(m_widths, n.firstWidth);
    for (int i = n.childCount() - 1; i >= 0; --i)
        co_await printChild(n, i);
}

PrintTask TreePrinter::printParens(const ParseNode& n)
{
    ParenBlock block(*this, false);
    co_await printChildren(n);
    block.close();
}

// Child 0, the part before the parenthesis, is printed before the block opens. The asterisk form
// never reads child 1, but the other forms require it.
PrintTask TreePrinter::printFunctionCall(const ParseNode& n)
{
    co_await printChild(n, 0);
    ParenBlock block(*this, true);
    switch (n.kind) {
    case Kind::FunctionCallAll:
        printKeyword("ALL", false, true);
        co_await printChild(n, 1);
        break;
    case Kind::FunctionCallDistinct:
        printKeyword("DISTINCT", false, true);
        co_await printChild(n, 1);
        break;
    case Kind::FunctionCallAsterisk:
        printSymbol("*", false, false);
        break;
    default:
        co_await printChild(n, 1);
        break;
    }
    block.close();
}

// The outer-join mark "(+)" after a column.
PrintTask TreePrinter::printOuterJoinMark(const ParseNode& n)
{
    co_await printChild(n, 0);
    // Only a fixed symbol stands between the two calls, with no child to await, so a plain open
    // and close pair is enough here.
    openParen();
    printSymbol("+", false, false);
    closeParen();
}

} // namespace calvenor::formatter
