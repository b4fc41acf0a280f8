#pragma once
// The PL/SQL scanner: cuts the text into the parser's tokens by longest match (a keyword wins
// over a word of the same length) and files every comment under the current anchor number.
//
// A character that starts no token, a quote left open at the end of its line, a block comment
// left open at the end of the text and a NUL are scan errors (ScannerError with their line): the
// text must never lose a character.

#include "formatter/scanner/BaseScanner.h"
#include "formatter/ParseTree.h"

namespace calvenor::formatter {

class PlsqlScanner : public BaseScanner
{
public:
    PlsqlScanner(std::string_view input, ParseArena& arena, CommentMaps& comments,
                 std::vector<int>* anchorLines = nullptr);

    // Next token number, 0 at the end; value() then holds its text and anchor.
    int nextToken();
    const ParseNode& value() const { return m_value; }
    int anchorCount() const { return m_anchorCount; }
    // Line of the token nextToken returned last (the last line at the end of the text).
    int tokenLine() const { return m_tokenLine; }

private:
    int token(int number, bool anchor);
    void lineComment();
    void blockComment();
    void quoted(char quote);
    void numeral();
    void fileComment(CommentMap& map, std::string_view text);

    ParseArena& m_arena;
    CommentMaps& m_comments;
    std::vector<int>* m_anchorLines;
    ParseNode m_value{};
    int m_anchorCount = 0;
    int m_tokenLine = 1;
};

} // namespace calvenor::formatter
