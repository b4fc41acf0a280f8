/*
 * Turns PL/SQL text into numbered tokens and sets comments aside in maps, keyed by how many
 * anchored tokens came before them. Each round of nextToken starts a match, looks ahead to pick a
 * branch and consumes the text. For a token it fills the shared m_value through token(); after
 * blanks and comments it loops on. The anchor count ties both outputs together: token() raises it
 * and fileComment reads it. A caller must use value() before the next token overwrites it.
 */
#include "formatter/scanner/PlsqlScanner.h"

#include "formatter/scanner/PlsqlTokens.h"

#include <cstring>

namespace calvenor::formatter {

namespace {

bool isBlankChar(char c)
{
    return c == '\t' || c == '\n' || c == '\r' || c == ' ';
}
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Characters that may appear in a word: everything but white space, quotes and operators.
bool isWordChar(char c)
{
    // What is not listed counts as a word character, so digits, @, ^ and bytes above 127 do;
    // nextToken must therefore test for digits before words.
    if (c == '\0' || isBlankChar(c) || c == '"' || c == '\'')
        return false;
    return std::strchr("!%()*+,-./:;<=>\\|", c) == nullptr;
}

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ')
        s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ')
        s.remove_suffix(1);
    return s;
}

} // namespace

PlsqlScanner::PlsqlScanner(std::string_view input, ParseArena& arena, CommentMaps& comments,
                           std::vector<int>* anchorLines)
    : BaseScanner(input), m_arena(arena), m_comments(comments), m_anchorLines(anchorLines)
{
    // Entry 0 stands for the text before the first anchor, so the line of anchor n sits at index
    // n.
    if (m_anchorLines)
        m_anchorLines->assign(1, 1);
    m_value.anchor = 0;
    m_value.kind = Kind::PlainToken;
}

int PlsqlScanner::token(int number, bool anchor)
{
    const std::string_view text = matchText();
    // Words are consumed with takeChar, which has no cap, so their length is checked here; text of
    // 255 characters passes and 256 fails.
    if (number == tok::Word || number == tok::Quoted || number == tok::Numeral) {
        if (text.size() > static_cast<std::size_t>(MaxMatchLength))
            fail("yytext overflow");
    }
    // A token without an anchor leaves the previous number in m_value.anchor. In "a + b", a gets
    // 1, + still carries 1 and b gets 2.
    if (anchor) {
        m_value.anchor = ++m_anchorCount;
        if (m_anchorLines)
            m_anchorLines->push_back(matchLine());
    }
    m_value.textPtr = m_arena.keepText(text);
    m_value.textLen = static_cast<std::uint16_t>(text.size());
    m_tokenLine = matchLine();
    return number;
}

void PlsqlScanner::fileComment(CommentMap& map, std::string_view text)
{
    map[m_anchorCount].emplace_back(trimmed(text));
}

void PlsqlScanner::lineComment()
{
    // Stopping before the line end leaves it to lead the next match, which is how a comment on the
    // following line is known to start its own line.
    while (!atEnd() && peek() != '\n' && peek() != '\r')
        scanChar();
    const std::string_view text = matchText();
    const bool ownLine = text.front() == '\n' || text.front() == '\r';
    fileComment(ownLine ? m_comments.ownLineComments : m_comments.lineEndComments, text);
}

void PlsqlScanner::blockComment()
{
    // The opening slash and star are consumed; block comments have no length cap. One left open
    // would swallow the rest of the text, so it fails like an open quote, at its first line.
    const int startLine = m_line;
    for (;;) {
        if (atEnd())
            throw ScannerError("unterminated comment", startLine);
        const char c = takeChar();
        if (c == '*' && peek() == '/') {
            takeChar();
            break;
        }
    }
    const std::string_view text = matchText();
    // startLine was read after any leading line end was consumed, so a changed m_line means the
    // comment itself spans lines, and it is then filed as own-line even after code.
    const bool ownLine = m_line != startLine || text.front() == '\n' || text.front() == '\r';
    fileComment(ownLine ? m_comments.ownLineComments : m_comments.inlineComments, text);
}

void PlsqlScanner::quoted(char quote)
{
    scanChar(); // opening quote
    for (;;) {
        const char c = peek();
        if (c == '\0' || c == '\n' || c == '\r')
            throw ScannerError("unterminated quoted text", matchLine());
        scanChar();
        // A doubled quote stays inside the text: in 'it''s' the quote after "it" sees another one,
        // takes it and goes on. Both outer quotes remain in the match.
        if (c == quote) {
            if (peek() == quote) {
                scanChar();
                continue;
            }
            return;
        }
    }
}

void PlsqlScanner::numeral()
{
    while (isDigit(peek()))
        scanChar();
    // The point needs a digit behind it, so 1..5 gives the numeral 1, then .. and 5.
    if (peek() == '.' && isDigit(peek(1))) {
        scanChar();
        while (isDigit(peek()))
            scanChar();
    }
    if (peek() == 'e' || peek() == 'E') {
        // k measures the e and an optional sign before anything is consumed: in 1e-3 k becomes 2
        // and peek(2) is a digit, while in 2else the e is left for the next word.
        std::size_t k = 1;
        if (peek(k) == '+' || peek(k) == '-')
            ++k;
        if (isDigit(peek(k))) {
            for (std::size_t i = 0; i < k; ++i)
                scanChar();
            while (isDigit(peek()))
                scanChar();
        }
    }
}

int PlsqlScanner::nextToken()
{
    for (;;) {
        startMatch();
        if (atEnd()) {
            m_tokenLine = totalLines();
            return tok::End;
        }
        const char c = peek();
        if (c == '\0')
            throw ScannerError("NUL character in the text", m_line);

        if (isBlankChar(c)) {
            // One blank character may lead a comment: the comment then remembers whether it
            // started a line.
            std::size_t k = 1;
            // Line ends after the first blank are not part of the run, so after several empty
            // lines the last line end leads the comment. takeChar has no cap, yet the blanks count
            // in the length that lineComment checks.
            while (peek(k) == ' ' || peek(k) == '\t')
                ++k;
            if (peek(k) == '-' && peek(k + 1) == '-') {
                for (std::size_t i = 0; i < k + 2; ++i)
                    takeChar();
                lineComment();
            } else if (peek(k) == '/' && peek(k + 1) == '*') {
                for (std::size_t i = 0; i < k + 2; ++i)
                    takeChar();
                blockComment();
            } else {
                // No comment follows the run: none follows any of its later blanks either.
                for (std::size_t i = 0; i < k; ++i)
                    takeChar();
            }
            continue;
        }
        if (c == '-' && peek(1) == '-') {
            scanChar();
            scanChar();
            lineComment();
            continue;
        }
        if (c == '/' && peek(1) == '/') {
            scanChar();
            scanChar();
            lineComment();
            continue;
        }
        if (c == '/' && peek(1) == '*') {
            takeChar();
            takeChar();
            blockComment();
            continue;
        }
        if (c == '%' && peek(1) == '%') {
            takeChar();
            takeChar();
            continue;
        }
        if (c == '"' || c == '\'') {
            quoted(c);
            return token(tok::Quoted, true);
        }
        if (isDigit(c)) {
            numeral();
            return token(tok::Numeral, true);
        }
        if (isWordChar(c)) {
            while (isWordChar(peek()))
                takeChar();
            const std::string_view word = matchText();
            if (word == "@")
                return token(269, false);
            if (word == "^" && peek() == '=') {
                takeChar();
                return token(tok::NotEqual, false);
            }
            if (const int kw = tok::keywordToken(word)) {
                // Anchors go to words, quoted text, numerals, the semicolon and, of the keywords,
                // BEGIN alone.
                return token(kw, kw == 273 /* BEGIN */);
            }
            return token(tok::Word, true);
        }
        // Operators and punctuation.
        const char n = peek(1);
        auto two = [&](int number) {
            takeChar();
            takeChar();
            return token(number, false);
        };
        auto one = [&](int number) {
            takeChar();
            return token(number, number == 433 /* ; */);
        };
        // The two-character form is tried first, so := is never split. A lone | or ! breaks out to
        // the error below.
        switch (c) {
        case ':':
            return n == '=' ? two(267) : one(289);
        case '*':
            return n == '*' ? two(447) : one(268);
        case '|':
            if (n == '|')
                return two(271);
            break;
        case ',':
            return one(291);
        case '/':
            return one(311);
        case '.':
            return n == '.' ? two(313) : one(314);
        case '=':
            return one(320);
        case '>':
            return n == '=' ? two(336) : one(341);
        case '<':
            if (n == '=')
                return two(361);
            if (n == '>')
                return two(tok::NotEqual);
            return one(372);
        case '!':
            if (n == '=')
                return two(tok::NotEqual);
            break;
        case '(':
            return one(371);
        case ')':
            return one(429);
        case '-':
            return one(378);
        case '%':
            return one(400);
        case '+':
            return one(401);
        case ';':
            return one(433);
        default:
            break;
        }
        throw ScannerError(std::string("character '") + c + "' starts no token", m_line);
    }
}

} // namespace calvenor::formatter
