#pragma once
// Parses SQL and PL/SQL text into the formatter's tree.

#include "formatter/ParseTree.h"

#include <memory>
#include <string_view>

namespace calvenor::formatter {

struct ParseResult
{
    std::unique_ptr<ParsedText> tree; // null when the text does not parse
    int errorLine = -1;               // -1 on success, else the line where the parse failed
};

// The parser: the first syntax or scan error ends the parse with its line.
class PlsqlParser
{
public:
    static ParseResult parse(std::string_view source);
};

} // namespace calvenor::formatter
