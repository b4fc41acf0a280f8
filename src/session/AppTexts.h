#pragma once

#include <QString>

namespace calvenor::session {

// Captions and messages of the main window, the error display and the small dialogs of this
// folder. Exact, blanks included.
enum class AppText
{
    // Error display
    ErrorManagerCaption,
    ErrorSend,
    ErrorClose,
    ReportServerLabel,
    ReportClientLabel,
    ReportCharsetLabel,
    ReportOsLabel,
    ReportOsBuild,
    // Messages; %1, %2 stand for the values put in
    ErrorOpening,
    ErrorOpeningSeparator,
    CannotOpenFile,
    NotAnInteger,
    InvalidDataType,
    ListIndexOutOfBounds,
    RoutineDdlUnavailable,
    NoMailProgram,
    // Dialogs
    ButtonOk,
    ButtonCancel,
    ChooseDatabaseCaption,
    ChooseDatabaseGroup,
    ChooseDatabaseName,
    ParameterManagerCaption,
    ConnectCaption,
    ConnectLogin,
    ConnectPassword,
    ConnectServer,
    ConnectDatabase,
    ConnectPort,
    // Pieces of statements, the kind word of the table-name list
    SqlFromPiece,
    TableKindWord,
    // Main window
    SchemaPanel,
    ProjectPanel,
    MenuFile,
    MenuEdit,
    MenuDatabase,
    ConnectionBar,
    OutputLogPrefix,
    OutputLogSuffix,
    // Action captions
    ActConnect,
    ActDisconnect,
    ActExit,
    ActOutput,
    ActSearchPrevious,
    ActSearchAgain,
    ActSearchReplace,
    ActFind,
    ActUndo,
    ActCut,
    ActCopy,
    ActPaste,
    ActSelectAll,
    ActRedo,
    ActSave,
    ActSaveAs,
    ActSendMail,
    ActGotoLine,
    ActNewView,
    ActNewProcedure,
    ActNewFunction,
    ActProceduresReport,
    ActFunctionsReport,
    ActNewTrigger,
    ActTriggersReport,
    ActProcedureBuilder,
    MenuFormatter,
    ActFormatCode,
    ActUnformatCode,
    // A list whose entries are still being read from the server.
    ListLoading,
    Count // number of entries, not a text
};

QString appText(AppText id);
// A text of the main window's commands, menus and dialogs: the entry "main.<id>" of the string
// table ":/session/strings.json". An unknown id gives the id itself, so a missing text shows up
// rather than vanishing.
QString mainText(const char* id);
QString mainText(const QString& id);
// The id of the text in the string table ":/session/strings.json", "AppText.<name>".
QString textId(AppText id);

} // namespace calvenor::session
