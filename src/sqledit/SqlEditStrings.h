#pragma once

#include <QString>

namespace calvenor::sqledit {

// Texts of the SQL editor subsystem, kept in the string table ":/sqledit/strings.json".
enum class TextId
{
    UnknownSymbol, // %1 the character, %2 its code as four hexadecimal digits
    MacroNotFound, // %1 the macro name
    RecordUnknown,
    RecordPosition,  // %1 record number (from 1), %2 record count
    RecordsForTable, // %1 table name, %2 count
    VariableNotFound,
    HistoryNotSaved, // %1 the file error
    NullCell,        // what a grid cell holding NULL shows
};

// The text of an id; the id's name when the table lacks it.
QString text(TextId id);
// The key of an id in the string table.
QString textKey(TextId id);

} // namespace calvenor::sqledit
