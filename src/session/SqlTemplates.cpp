/*
 * Gives the text of an SQL template for its enum id. The id's number picks a name from an array,
 * textId puts a prefix before that name, and sqlTemplate looks the resulting key up in the
 * session's text table. Because the name is picked by position alone, the array and the enum must
 * keep the same order.
 */
#include "session/SqlTemplates.h"

#include "platform/TextTable.h"

#include <iterator>

namespace calvenor::session {

namespace {

// The names of the ids in the order of SQLTemplate.
constexpr const char* Ids[] = {
    "ShowDatabases",
    "ShowTableStatus",
    "ShowFieldsOfTable",
    "ShowFieldsFrom",
    "ShowFieldsOfTableLikeField",
    "ShowTables",
    "ShowFullTables",
    "CreateDatabase",
    "DropDatabase",
    "SelectAllFrom",
    "ShowCreateTable",
    "ShowProcessList",
    "ShowIndexFrom",
    "SelectUserNames",
    "GrantGlobal",
    "RevokeGlobal",
    "GrantGlobalIdentified",
    "GrantUsageIdentified",
    "GrantOnObject",
    "RevokeOnObject",
    "GrantAllIdentified",
    "SelectTablesPriv",
    "WithGrantOption",
    "SelectUser",
    "SelectUserDb",
    "UpdateUserLimits",
    "UpdateUserHost",
    "AnalyzeTable",
    "CheckTable",
    "OptimizeTable",
    "RepairTable",
    "Kill",
    "ShowStatus",
    "ShowVariables",
    "ShowStatusCom",
    "ShowStatusHandler",
    "ShowStatusBytes",
    "ShowStatusThreads",
    "FlushHosts",
    "FlushLogs",
    "FlushPrivileges",
    "FlushTables",
    "FlushStatus",
    "FlushTablesWithReadLock",
    "DropTableCascade",
    "DeleteFromObject",
    "RenameTable",
    "DropIndexOn",
    "ShowKeysFrom",
    "AddColumnWithDefault",
    "AddColumn",
    "ChangeColumnWithDefault",
    "ModifyColumnWithDefault",
    "ModifyColumn",
    "ChangeColumn",
    "DropColumn",
    "ShowBaseDir",
    "ForeignKeyClause",
    "ShowProcedureStatus",
    "ShowFunctionStatus",
    "ShowProcedureStatusOfDb",
    "ShowFunctionStatusOfDb",
    "ShowTriggersFrom",
    "SelectTriggerSource",
    "ShowCreateProcedure",
    "ShowCreateFunction",
    "DropProcedure",
    "DropFunction",
    "DropTrigger",
    "DropTable",
    "DropIndex",
    "DropView",
    "DropProcedureIfExists",
    "DropFunctionIfExists",
    "BuilderDropTrigger",
    "ShowColumnsFrom",
    "SelectUdfs",
    "SelectUdfByName",
    "UdfDropFunction",
    "SelectProcedureReport",
    "SelectFunctionReport",
    "ShowTriggers",
    "TypeString",
    "TypeInteger",
    "TypeFloat",
    "TypeDate",
    "TypeCursor",
    "TypeBlob",
    "TypeMemo",
    "TypeUnknown",
    "TypeTimeStamp",
    "ParamIn",
    "ParamOut",
    "ParamInOut",
};
// Stops the build when a name was added or removed on one side only. It compares counts, not
// order: two swapped names still compile and would fetch each other's text, so a new entry goes to
// the same position in both lists.
static_assert(std::size(Ids) == std::size_t(SQLTemplate::Count));

} // namespace

QString textId(SQLTemplate id)
{
    // The id with value 0 gives "SQLTemplate.ShowDatabases". There is no range check, and Count
    // lies one past the last name, so it must not be passed.
    return QStringLiteral("SQLTemplate.") + QLatin1String(Ids[int(id)]);
}

QString sqlTemplate(SQLTemplate id)
{
    // The table is looked up on the first call and the reference is reused afterwards; C++ runs
    // this initialization once even when several threads arrive together.
    static const TextTable& table = TextTable::forSubsystem(QStringLiteral("session"));
    return table.text(textId(id));
}

} // namespace calvenor::session
