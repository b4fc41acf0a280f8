/*
 * Turns a ConnectText id into the caption or message the string table holds for it. connectText
 * gets the key from textId, which uses the enum's number as an index into Ids, and looks it up in
 * the table of the "session" subsystem. The two lists are tied by position alone, so a new id
 * needs its name at the same place here.
 */
#include "session/ConnectTexts.h"

#include "platform/TextTable.h"

#include <iterator>

namespace calvenor::session {

namespace {

// The names of the ids in the order of ConnectText.
constexpr const char* Ids[] = {
    "TabConnection",
    "TabSshTunnel",
    "TabSsl",
    "TabAdvanced",
    "Login",
    "Password",
    "Server",
    "Database",
    "Port",
    "ShowAllDatabases",
    "Direct",
    "ConnectThroughSsh",
    "SshToPort",
    "SshForward",
    "UseSsl",
    "CaFile",
    "CertFile",
    "CipherList",
    "ClientKey",
    "Compression",
    "Unicode",
    "Charset",
    "ConnectionTimeout",
    "Accounts",
    "Name",
    "Add",
    "Edit",
    "Delete",
    "Browse",
    "Connecting",
    "AccountCaption",
    "Close",
    "AccountNameInvalid",
    "AccountNotStored",
    "AccountKeyUnusable",
    "PasswordUnreadable",
    "ObjFromDbCaption",
    "ObjFromDbGroup",
    "ObjFromDbDatabase",
    "CompareCaption",
    "CompareFile1",
    "CompareFile2",
    "CompareButton",
    "CompareClose",
    "CompareFilter",
    "CompareToolPath",
    "CompareStartFailed",
    "GotoLineCaption",
    "GotoLineNumber",
    "AboutCaption",
};
// Stops the build when a name is missing or surplus; two swapped names still compile and exchange
// their texts.
static_assert(std::size(Ids) == std::size_t(ConnectText::Count));

} // namespace

QString textId(ConnectText id)
{
    // Port is number 8 and gives "ConnectText.Port"; Count is no valid id, as it lies one past the
    // last name.
    return QStringLiteral("ConnectText.") + QLatin1String(Ids[int(id)]);
}

QString connectText(ConnectText id)
{
    static const TextTable& table = TextTable::forSubsystem(QStringLiteral("session"));
    return table.text(textId(id));
}

} // namespace calvenor::session
