// Helpers shared by the print handlers.

#include "formatter/printer/PrintSupport.h"

namespace calvenor::formatter {

void TreePrinter::printChild(const ParseNode& n, int i)
{
    printNode(childOf(n, i));
}

void TreePrinter::printChildren(const ParseNode& n, int from)
{
    for (int i = from; i < n.childCount(); ++i)
        printChild(n, i);
}

void TreePrinter::printChildText(const ParseNode& n, int i)
{
    const ParseNode& child = childOf(n, i);
    printText(child.text(), false, false);
    flushComments(child.anchor);
}

void TreePrinter::printBlank()
{
    printText("", true, false);
}

void TreePrinter::startClause(std::string_view text, bool useTop)
{
    newLine();
    backAlign(text, useTop);
}

void TreePrinter::openParen()
{
    printSymbol("(", m_settings.spaceBeforeParens, m_settings.spaceInsideParens);
}

void TreePrinter::closeParen()
{
    printSymbol(")", m_settings.spaceInsideParens, false);
}

void TreePrinter::newLineOrBlank(bool breakLine)
{
    if (breakLine)
        newLine();
    else
        printBlank();
}

// What stands between two items of a comma list.
void TreePrinter::separateItems(bool leadingBlank)
{
    if (!m_stacked.back()) {
        printSymbol(",", false, true);
    } else if (m_settings.commaTrailing) {
        printSymbol(",", false, false);
        newLine();
    } else {
        newLine();
        if (m_settings.commaLeadingInPadding)
            backAlign(",", false);
        printSymbol(",", leadingBlank, false);
    }
}

// A list holds its items last first.
void TreePrinter::printCommaList(const ParseNode& list)
{
    const int k = list.childCount();
    const bool leadingBlank =
        m_stacked.back() && !m_settings.commaTrailing && k > 1 && !lastIsBlank();
    if (leadingBlank)
        printBlank();
    for (int i = k - 1; i >= 0; --i) {
        if (i != k - 1)
            separateItems(leadingBlank);
        printChild(list, i);
    }
}

} // namespace calvenor::formatter
