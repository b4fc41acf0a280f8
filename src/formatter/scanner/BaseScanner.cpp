/*
 * Counts the lines of the text once on construction, then hands out its characters while tracking
 * the current line; scanChar adds the cap on a match's length.
 */
#include "formatter/scanner/BaseScanner.h"

namespace calvenor::formatter {

BaseScanner::BaseScanner(std::string_view input) : m_input(input)
{
    int lines = 0;
    for (std::size_t i = 0; i < input.size(); ++i) {
        if (input[i] == '\n' ||
            (input[i] == '\r' && (i + 1 >= input.size() || input[i + 1] != '\n')))
            ++lines;
    }
    const char last = input.empty() ? '\n' : input.back();
    if (last != '\n' && last != '\r')
        ++lines;
    m_totalLines = lines == 0 ? 1 : lines;
}

char BaseScanner::takeChar()
{
    if (m_pos >= m_input.size())
        return '\0';
    const char c = m_input[m_pos++];
    // In CR LF the CR sees the LF ahead and leaves the count to it, so the pair adds one line.
    if (c == '\n' || (c == '\r' && peek() != '\n'))
        ++m_line;
    return c;
}

void BaseScanner::scanChar()
{
    if (matchLength() >= MaxMatchLength)
        fail("yytext overflow");
    takeChar();
}

void BaseScanner::fail(const std::string& message) const
{
    throw ScannerError("OLexLib: " + message, m_matchLine);
}

} // namespace calvenor::formatter
