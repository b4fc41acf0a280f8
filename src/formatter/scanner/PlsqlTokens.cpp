/*
 * Answers lookups between token numbers and spellings in both directions. One included table is
 * turned, on the first lookup, into a map from spelling to number and two arrays indexed by
 * number, which stay unchanged afterwards. keywordToken serves the scanner's words through the
 * map; printText and isKeyword read the arrays after a range check.
 */
#include "formatter/scanner/PlsqlTokens.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <unordered_map>

namespace calvenor::formatter::tok {

namespace {

struct TokenEntry
{
    int number;
    const char* spelling;
    char sort; // 'k' keyword, 's' symbol, 'c' token class
};

constexpr TokenEntry kTokens[] = {
#include "formatter/scanner/PlsqlTokenTable.inc"
};

// Tokens that the printer never writes from its own table.
bool withoutPrintText(int number)
{
    switch (number) {
    case 329: // FETCH
    case 337: // GLOBAL
    case 351: // INOUT
    case 420: // RETURNING
    case 450: // TEMPORARY
    case 320:
    case 336:
    case 341:
    case 361:
    case 372:
    case 385: // comparison operators
        return true;
    default:
        break;
    }
    // built-in function names (REPLACE keeps its text: CREATE OR REPLACE prints it)
    static constexpr int builtins[] = {257, 282, 330, 380, 404, 423, 437, 440, 460, 287, 350, 369,
                                       370, 373, 428, 430, 439, 443, 457, 466, 266, 357, 363, 294,
                                       270, 299, 374, 376, 442, 446, 473, 285, 298, 343, 412, 425,
                                       453, 454, 455, 306, 315, 339, 362, 391, 462, 468, 475};
    return std::find(std::begin(builtins), std::end(builtins), number) != std::end(builtins);
}

struct Tables
{
    std::unordered_map<std::string, int> keywords; // upper-case spelling -> number
    // One slot more than LastToken lets a token number be the index without an offset. The views
    // point at the table's literal spellings and copy nothing.
    std::array<std::string_view, LastToken + 1> texts{};
    std::array<bool, LastToken + 1> keyword{};
    Tables()
    {
        for (const TokenEntry& e : kTokens) {
            if (e.sort == 'k') {
                keywords.emplace(e.spelling, e.number);
                keyword[e.number] = true;
            }
            // A keyword left without text is still in the map and flagged as keyword, so it is
            // scanned as usual and printText returns an empty view.
            if (e.sort != 'c' && !withoutPrintText(e.number))
                texts[e.number] = e.spelling;
        }
    }
};

const Tables& tables()
{
    static const Tables t;
    return t;
}

} // namespace

int keywordToken(std::string_view word)
{
    // Longer words cannot fit the 17-byte buffer and are answered as no keyword before any
    // copying.
    if (word.empty() || word.size() > 16)
        return 0;
    char upper[17];
    for (std::size_t i = 0; i < word.size(); ++i)
        upper[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(word[i])));
    const auto& kw = tables().keywords;
    auto it = kw.find(std::string(upper, word.size()));
    return it == kw.end() ? 0 : it->second;
}

std::string_view printText(int token)
{
    if (token < FirstToken || token > LastToken)
        return {};
    return tables().texts[token];
}

bool isKeyword(int token)
{
    return token >= FirstToken && token <= LastToken && tables().keyword[token];
}

} // namespace calvenor::formatter::tok
