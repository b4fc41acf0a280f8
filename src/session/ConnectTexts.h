#pragma once

#include <QString>

namespace calvenor::session {

// Captions and messages of the connection dialog, the account store and its dialog, and the
// small dialogs "Objects from MySQL Server", "Visual Compare", "Go to line number" and "About".
// Exact, blanks included.
enum class ConnectText
{
    // Connection dialog
    TabConnection,
    TabSshTunnel,
    TabSsl,
    TabAdvanced,
    Login,
    Password,
    Server,
    Database,
    Port,
    ShowAllDatabases,
    Direct,
    ConnectThroughSsh,
    SshToPort,
    SshForward,
    UseSsl,
    CaFile,
    CertFile,
    CipherList,
    ClientKey,
    Compression,
    Unicode,
    Charset,
    ConnectionTimeout,
    Accounts,
    Name,
    Add,
    Edit,
    Delete,
    Browse,
    Connecting, // shown while a connect is on its way
                // Account dialog
    AccountCaption,
    Close,
    // Account store messages; %1 stands for the value put in
    AccountNameInvalid,
    AccountNotStored,
    AccountKeyUnusable,
    PasswordUnreadable,
    // objects from MySQL Server
    ObjFromDbCaption,
    ObjFromDbGroup,
    ObjFromDbDatabase,
    // Visual Compare
    CompareCaption,
    CompareFile1,
    CompareFile2,
    CompareButton,
    CompareClose,
    CompareFilter,
    CompareToolPath,
    CompareStartFailed,
    // Go to line number
    GotoLineCaption,
    GotoLineNumber,
    // About
    AboutCaption,
    Count
};

QString connectText(ConnectText id);
// The id of the text in the string table ":/session/strings.json", "ConnectText.<name>".
QString textId(ConnectText id);

} // namespace calvenor::session
