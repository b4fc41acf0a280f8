// Helpers shared by the print handlers.

#include "formatter/printer/PrintSupport.h"

namespace calvenor::formatter {

// Not a coroutine itself, so a missing child raises ShortNode directly in the calling handler.
PrintTask TreePrinter::printChild(const ParseNode& n, int i)
{
    return printNode(childOf(n, i));
}

PrintTask TreePrinter::printChildren(const ParseNode& n, int from)
{
    for (int i = from; i < n.childCount(); ++i)
        co_await printChild(n, i);
}

void TreePrinter::printChildText(const ParseNode& n, int i)
{
    const ParseNode& child = childOf(n, i);
    printText(child.text(), false, false);
    // The child's own handler is bypassed here, so its comments have to be queued or written at
    // this point, after the word they follow.
    flushComments(child.anchor);
}

void TreePrinter::printBlank()
{
    printText("", true, false);
}

void TreePrinter::startClause(std::string_view text, bool useTop)
{
    newLine();
    // Takes padding away but leaves writing the word to the caller. At indentation 7, "FROM"
    // removes 4 blanks, so the word will end at column 7.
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
        // Gives up one column of padding for the comma, so items keep their column. At indentation
        // 3 the comma follows 2 blanks and the item starts at 3; with leadingBlank it starts at 4,
        // as the first item did after its own blank.
        if (m_settings.commaLeadingInPadding)
            backAlign(",", false);
        printSymbol(",", leadingBlank, false);
    }
}

// A list holds its items last first.
PrintTask TreePrinter::printCommaList(const ParseNode& list)
{
    const int k = list.childCount();
    const bool leadingBlank =
        m_stacked.back() && !m_settings.commaTrailing && k > 1 && !lastIsBlank();
    if (leadingBlank)
        printBlank();
    for (int i = k - 1; i >= 0; --i) {
        if (i != k - 1)
            separateItems(leadingBlank);
        co_await printChild(list, i);
    }
}

ParenBlock::ParenBlock(TreePrinter& printer, bool call) : m_printer(printer), m_pushed(call)
{
    m_printer.openParen();
    m_savedIndentation = m_printer.indentation();
    // Measured after openParen, which may itself break the line past the margin; that break must
    // not count as one inside the block.
    m_lines = m_printer.lineCount();
    m_column = m_printer.lineLength();
    m_printer.setIndentation(m_column);
    if (m_pushed)
        m_printer.m_stacked.push_back(m_printer.m_settings.parenListsStacked);
}

ParenBlock::~ParenBlock()
{
    if (m_pushed)
        m_printer.m_stacked.pop_back();
    if (m_open)
        m_printer.setIndentation(m_savedIndentation);
}

void ParenBlock::close()
{
    if (!m_open)
        return;
    if (m_pushed)
        m_printer.m_stacked.pop_back();
    // Keeps the destructor from popping the stack a second time.
    m_pushed = false;
    m_open = false;
    const bool inside = m_printer.m_settings.spaceInsideParens;
    bool broke = false;
    if (m_printer.lineCount() != m_lines) {
        // Puts ")" under "(": with "(" at column 3 and a blank inside, m_column is 5, and 5 - 2 =
        // 3. A blank before ")" would shift it, so none is written after a break.
        m_printer.setIndentation(m_column - (inside ? 2 : 1));
        m_printer.newLine();
        broke = true;
    }
    m_printer.setIndentation(m_savedIndentation);
    m_printer.printSymbol(")", inside && !broke, false);
}

} // namespace calvenor::formatter
