#pragma once
// The vendor's predefined exception names and supplied package names, which the printer gives
// case styles of their own. Compiled in, so they are always there.

#include <string_view>

namespace calvenor::formatter {

enum class NameClass
{
    Other,
    Exception,
    Package
};

// Looks a single name up without regard to case; the package list wins over the exception list.
NameClass classifyName(std::string_view name);

} // namespace calvenor::formatter
