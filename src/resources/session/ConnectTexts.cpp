/*
 * Supplies the texts of the connection and account dialogs and a few smaller windows: connectText
 * turns the id into an array index and converts the entry found there to a QString.
 */
#include "resources/session/ConnectTexts.h"

#include <iterator>

namespace calvenor::session {

namespace {

// Entries follow the order of ConnectText. "Archive &1" holds a shortcut mark for the key 1, not a
// placeholder like %1. "Database" and "Database " are two entries that differ in the trailing
// blank. In the file filter, ";;" separates the choices, as Qt's file dialogs expect.
constexpr const char* Texts[] = {
    // Connection dialog
    "Connection",
    "SSH tunnel",
    "SSL",
    "Advanced",
    "Login",
    "Password",
    "Server",
    "Database",
    "Port",
    "Show all databases",
    "Direct",
    "Connect through the SSH shell",
    "To port",
    "Forward",
    "Use SSL",
    "Certificate authority file",
    "Certificate file",
    "ChipherList",
    "Client key",
    "Compression",
    "Unicode",
    "Charset",
    "Connection timeout",
    "Accounts",
    "Name",
    "Add",
    "Edit",
    "Delete",
    "...",
    // Account dialog
    "Account",
    "&Close",
    // Account store messages
    "An account name must not be empty nor hold \"/\" or \"\\\"",
    "The account could not be stored in %1",
    "The key of the stored passwords (%1) cannot be used: %2",
    "A stored password cannot be read with this user's key",
    // Objects from MySQL Server
    "Objects from MySQL Server",
    "Object from",
    "Database ",
    // Visual Compare
    "Visual Compare",
    "Archive &1",
    "Archive &2",
    "&Compare",
    "Clo&se",
    "SQL Files (*.sql, *.pkg) (*.sql *.pkg);;All files (*)",
    "Tools/Diff/FVCSDiff.exe",
    "Cannot start %1",
    // Go to line number
    "Go to line number",
    "Line Number",
    // About
    "About",
};
static_assert(std::size(Texts) == std::size_t(ConnectText::Count));

} // namespace

QString connectText(ConnectText id)
{
    // Placeholders come back unfilled, and the id is not range-checked, so it must be below Count.
    return QString::fromUtf8(Texts[int(id)]);
}

} // namespace calvenor::session
