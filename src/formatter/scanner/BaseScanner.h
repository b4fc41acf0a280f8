#pragma once
// The table-independent half of the formatter's scanner: reading the text with line counting,
// the match text of the token in progress and the scanner's error vocabulary.
//
// LF, CR LF and a lone CR all end a line. A match is capped at 255 characters, so one token
// longer than that ends the parse with "OLexLib: yytext overflow".

#include <stdexcept>
#include <string>
#include <string_view>

namespace calvenor::formatter {

class ScannerError : public std::runtime_error
{
public:
    ScannerError(const std::string& message, int line) : std::runtime_error(message), m_line(line)
    {
    }
    int line() const { return m_line; }

private:
    int m_line;
};

class BaseScanner
{
public:
    static constexpr int MaxMatchLength = 255;

    explicit BaseScanner(std::string_view input);
    virtual ~BaseScanner() = default;

    // Number of the line holding the next unread character (the last line at the end).
    int lineNumber() const { return atEnd() ? m_totalLines : m_line; }
    // Lines of the whole text: every line end ends one, and text after the last one is one more.
    int totalLines() const { return m_totalLines; }

    // Next character, '\0' at the end of the input.
    char takeChar();
    char peek(std::size_t ahead = 0) const
    {
        return m_pos + ahead < m_input.size() ? m_input[m_pos + ahead] : '\0';
    }
    bool atEnd() const { return m_pos >= m_input.size(); }

    // Starts a new match at the current position.
    void startMatch()
    {
        m_matchStart = m_pos;
        m_matchLine = m_line;
    }
    // Consumes one character into the match; fails past the cap.
    void scanChar();
    std::string_view matchText() const
    {
        return m_input.substr(m_matchStart, m_pos - m_matchStart);
    }
    int matchLength() const { return static_cast<int>(m_pos - m_matchStart); }
    int matchLine() const { return m_matchLine; }

    // Raises ScannerError with the "OLexLib: " prefix, at the line of the match in progress.
    [[noreturn]] void fail(const std::string& message) const;

protected:
    std::string_view m_input;
    std::size_t m_pos = 0;
    std::size_t m_matchStart = 0;
    int m_line = 1;
    int m_matchLine = 1;
    int m_totalLines = 0;
};

} // namespace calvenor::formatter
