#pragma once

namespace calvenor::importer::xls {

// One built-in worksheet function of the BIFF8 formula tokens.
struct FunctionInfo
{
    unsigned char minArgs;
    unsigned char maxArgs; // 99: a variable count
    const char* name;
};

constexpr int FunctionCount = 368;

// The function of that number, or null beyond the table.
const FunctionInfo* functionInfo(int id);

} // namespace calvenor::importer::xls
