/*
 * Gives the texts shared by several windows, looked up by enum id. An id becomes the key
 * "ProjectString." plus its name in Ids, and projectString fetches the text for that key from the
 * "session" text table. A new entry therefore needs the enumerator, its name at the same place in
 * Ids and a text under the key.
 */
#include "session/ProjectStrings.h"

#include "platform/TextTable.h"

#include <iterator>

namespace calvenor::session {

namespace {

// The names of the ids in the order of ProjectString.
constexpr const char* Ids[] = {
    "ColumnField",
    "ColumnType",
    "ColumnKey",
    "ColumnNull",
    "ColumnDefault",
    "ColumnExtra",
    "FieldName",
    "FieldDatabase",
    "FieldUser",
    "FieldField",
    "DatabaseStatusCaption",
    "DatabaseVarCaption",
    "ParamTrigger",
    "VariableBaseDir",
    "FilterEditorFiles",
    "FilterProjects",
    "FilterText",
    "FilterBlob",
    "FilterPhpJava",
    "FilterCsv",
    "FilterHtml",
    "FilterXml",
    "HelpFile",
    "ExtSql",
    "ExtJava",
    "ExtPhp",
    "TypeWordSql",
    "TypeWordPhp",
    "TypeWordXml",
    "ProductTitle",
    "ProductVersion",
    "VersionLine",
    "ReportSubject",
    "QuoteYes",
    "QuoteNo",
    "RetypeNewPassword",
    "NameAlreadyExists",
    "VarcharNeedsSize",
    "FileAlreadyOpen",
    "CodeGeneratorMoved",
    "RootCaption",
    "CreateTable",
    "NotNull",
    "Default",
    "AutoIncrement",
    "PrimaryKey",
    "TableType",
    "RowFormat",
    "Comment",
    "Index",
    "DesignerQuoteFlag",
    "DeleteDatabases",
    "DeleteTables",
    "DeleteDatabaseUsers",
    "DeleteTableData",
    "EditCaption",
    "FolderTables",
    "FolderViews",
    "FolderIndex",
    "FolderProcedures",
    "FolderFunctions",
    "FolderTriggers",
    "FolderUsers",
    "FolderUdfs",
    "KindProcedure",
    "KindFunction",
    "KindTrigger",
    "KindTable",
    "KindIndex",
    "KindView",
    "StatusTableName",
    "StatusType",
    "StatusRecords",
    "StatusTableSize",
    "StatusIndexSize",
    "StatusCreateDate",
    "StatusUpdateDate",
    "StatusComments",
    "MaintenanceTableName",
    "MaintenanceResult",
    "SessionVariableName",
    "SessionValue",
    "SizesDatabase",
    "SizesSize",
    "SizesTables",
    "SizesRecords",
    "ManagerSel",
    "ManagerName",
    "ManagerNull",
    "ManagerType",
    "ManagerComments",
    "CodeGeneratorFolder",
    "CodeGeneratorProgram",
    "ProcedureBuilderCaption",
};
// Only the number of names is compared. An entry inserted at different places in the enum and in
// Ids still compiles, and the ids between the two places then fetch their neighbours' texts.
static_assert(std::size(Ids) == std::size_t(ProjectString::Count));

} // namespace

QString textId(ProjectString id)
{
    // ColumnKey has the value 2, so Ids[2] gives "ProjectString.ColumnKey". Count is no valid
    // argument, as it would index one past the last name.
    return QStringLiteral("ProjectString.") + QLatin1String(Ids[int(id)]);
}

QString projectString(ProjectString id)
{
    // The table is looked up on the first call and the reference kept for later ones, so the table
    // must outlive every caller.
    static const TextTable& table = TextTable::forSubsystem(QStringLiteral("session"));
    return table.text(textId(id));
}

} // namespace calvenor::session
