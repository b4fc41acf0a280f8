#pragma once
// Token numbers of the PL/SQL scanner and the texts the printer writes for them.

#include <string_view>

namespace calvenor::formatter::tok {

enum : int
{
    End = 0,
    Word = 344,
    Quoted = 365,
    NotEqual = 385,
    Numeral = 389,
    FirstToken = 257,
    LastToken = 504,
};

// The token number of a keyword written in any case, or 0 when the word is no keyword.
int keywordToken(std::string_view word);

// The printer's text of a token: the upper-case keyword or the symbol; "" when the printer has
// none (built-in function names, comparison operators, token classes and a few keywords that
// handlers print by other means).
std::string_view printText(int token);

// True for tokens printed through the keyword case style.
bool isKeyword(int token);

} // namespace calvenor::formatter::tok
