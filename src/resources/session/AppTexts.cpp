/*
 * Holds interface texts in one array that appText indexes with the numeric value of the id. The
 * position of an entry is therefore its only link to AppText, and both lists must keep the same
 * order.
 */
#include "resources/session/AppTexts.h"

#include <iterator>

namespace calvenor::session {

namespace {

// Blanks are part of the texts: the labels from "MySQL Server   " to "OS Version     " are each
// padded to 15 characters, so values put behind them line up in a fixed-width font.
constexpr const char* Texts[] = {
    // Error display
    "Error Manager",
    "&Send ",
    "&Close",
    "MySQL Server   ",
    "MySQL Client   ",
    "Charset        ",
    "OS Version     ",
    " Build : ",
    // Messages; %1, %2 stand for the values put in
    "Error opening ",
    " - ",
    "Cannot open file \"%1\". %2",
    "'%1' is not a valid integer value",
    "Invalid data type for '%1'",
    "List index out of bounds (%1)",
    "The CREATE text of a routine cannot be produced yet",
    // Dialogs
    "&Ok",
    "&Cancel",
    "Choose database",
    "Databases",
    "Name",
    "Parameter Manager",
    "Connection Manager",
    "Login",
    "Password",
    "Server",
    "Database",
    "Port",
    // Pieces of statements, the kind word of the table-name list
    " from ",
    "Table",
    // Main window
    "&Schema",
    "Project Manager",
    "F&ile",
    "&Edit",
    "DataBase",
    "Connection Bar",
    "[SQL ",
    " ] ",
    // Action captions
    "&Connect",
    "Disconnect",
    "Exit",
    "Message output",
    "Search previous",
    "&Search again",
    "&Replace",
    "Find",
    "&Undo",
    "Cu&t",
    "&Copy",
    "&Paste",
    "Select &All",
    "&Redo",
    "Save",
    "Save as",
    "Send mail",
    "Go to line",
    "New View",
    "New Procedure",
    "New Function",
    "Procedures",
    "Functions",
    "New Trigger",
    "Triggers",
    "Procedure builder",
    "Formatter",
    "Format code",
    "Unformat code",
};
// Stops the build when an entry is added on one side only. Two swapped entries keep the count and
// pass unnoticed.
static_assert(std::size(Texts) == std::size_t(AppText::Count));

} // namespace

QString appText(AppText id)
{
    // Latin-1 suffices while the entries are plain ASCII; a UTF-8 "é" would come out as two
    // characters.
    return QString::fromLatin1(Texts[int(id)]);
}

} // namespace calvenor::session
