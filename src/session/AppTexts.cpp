/*
 * Maps ids of captions and messages to entries of the "session" string table. AppText values go
 * through textId() to an "AppText." key, free ids through mainText() to a "main." key, so the two
 * groups cannot clash. The table is fetched at the first call of a function and its reference
 * kept, so it has to outlive all later calls.
 */
#include "session/AppTexts.h"

#include "platform/TextTable.h"

#include <iterator>

namespace calvenor::session {

namespace {

// The names of the ids in the order of AppText.
constexpr const char* Ids[] = {
    "ErrorManagerCaption",
    "ErrorSend",
    "ErrorClose",
    "ReportServerLabel",
    "ReportClientLabel",
    "ReportCharsetLabel",
    "ReportOsLabel",
    "ReportOsBuild",
    "ErrorOpening",
    "ErrorOpeningSeparator",
    "CannotOpenFile",
    "NotAnInteger",
    "InvalidDataType",
    "ListIndexOutOfBounds",
    "RoutineDdlUnavailable",
    "NoMailProgram",
    "ButtonOk",
    "ButtonCancel",
    "ChooseDatabaseCaption",
    "ChooseDatabaseGroup",
    "ChooseDatabaseName",
    "ParameterManagerCaption",
    "ConnectCaption",
    "ConnectLogin",
    "ConnectPassword",
    "ConnectServer",
    "ConnectDatabase",
    "ConnectPort",
    "SqlFromPiece",
    "TableKindWord",
    "SchemaPanel",
    "ProjectPanel",
    "MenuFile",
    "MenuEdit",
    "MenuDatabase",
    "ConnectionBar",
    "OutputLogPrefix",
    "OutputLogSuffix",
    "ActConnect",
    "ActDisconnect",
    "ActExit",
    "ActOutput",
    "ActSearchPrevious",
    "ActSearchAgain",
    "ActSearchReplace",
    "ActFind",
    "ActUndo",
    "ActCut",
    "ActCopy",
    "ActPaste",
    "ActSelectAll",
    "ActRedo",
    "ActSave",
    "ActSaveAs",
    "ActSendMail",
    "ActGotoLine",
    "ActNewView",
    "ActNewProcedure",
    "ActNewFunction",
    "ActProceduresReport",
    "ActFunctionsReport",
    "ActNewTrigger",
    "ActTriggersReport",
    "ActProcedureBuilder",
    "MenuFormatter",
    "ActFormatCode",
    "ActUnformatCode",
    "ListLoading",
};
// Compares the number of names only; two names in the wrong order would compile and swap their
// captions.
static_assert(std::size(Ids) == std::size_t(AppText::Count));

} // namespace

// ErrorSend has index 1 and gives "AppText.ErrorSend". The id is not checked, so Count must not be
// passed.
QString textId(AppText id)
{
    return QStringLiteral("AppText.") + QLatin1String(Ids[int(id)]);
}

// Returns what the table gives, without the fallback to the id that mainText() has.
QString appText(AppText id)
{
    static const TextTable& table = TextTable::forSubsystem(QStringLiteral("session"));
    return table.text(textId(id));
}

QString mainText(const QString& id)
{
    static const TextTable& table = TextTable::forSubsystem(QStringLiteral("session"));
    const QString key = QStringLiteral("main.") + id;
    const QString text = table.text(key);
    // Only a null text is replaced by the id; one that is empty but not null is returned as it is.
    return text.isNull() ? id : text;
}

QString mainText(const char* id)
{
    return mainText(QString::fromLatin1(id));
}

} // namespace calvenor::session
