#pragma once

#include <QString>

namespace calvenor::session {

// Texts that more than one window uses: field and column names, captions, file filters, product
// texts, messages, folder and kind words. Exact, blanks included; several entries share a text
// on purpose (one per use).
enum class ProjectString
{
    // Column names of the server's column listing
    ColumnField,
    ColumnType,
    ColumnKey,
    ColumnNull,
    ColumnDefault,
    ColumnExtra,
    // Field names read from result rows
    FieldName,
    FieldDatabase,
    FieldUser,
    FieldField,
    // Captions of the status and variables windows, a database name follows
    DatabaseStatusCaption,
    DatabaseVarCaption,
    // Parameter and server variable names
    ParamTrigger,
    VariableBaseDir,
    // File dialog filters
    FilterEditorFiles,
    FilterProjects,
    FilterText,
    FilterBlob,
    FilterPhpJava,
    FilterCsv,
    FilterHtml,
    FilterXml,
    // Help file below the program folder
    HelpFile,
    // File extensions and type words
    ExtSql,
    ExtJava,
    ExtPhp,
    TypeWordSql,
    TypeWordPhp,
    TypeWordXml,
    // Product texts
    ProductTitle,
    ProductVersion,
    VersionLine,
    ReportSubject,
    // Quote flags of replaceMacro
    QuoteYes,
    QuoteNo,
    // Messages
    RetypeNewPassword,
    NameAlreadyExists,
    VarcharNeedsSize,
    FileAlreadyOpen,
    CodeGeneratorMoved,
    // Navigator root caption
    RootCaption,
    // Pieces of the table designer's CREATE TABLE text
    CreateTable,
    NotNull,
    Default,
    AutoIncrement,
    PrimaryKey,
    TableType,
    RowFormat,
    Comment,
    Index,
    DesignerQuoteFlag,
    // Captions of the selection dialog for statements on several objects
    DeleteDatabases,
    DeleteTables,
    DeleteDatabaseUsers,
    DeleteTableData,
    EditCaption,
    // Navigator folder captions
    FolderTables,
    FolderViews,
    FolderIndex,
    FolderProcedures,
    FolderFunctions,
    FolderTriggers,
    FolderUsers,
    FolderUdfs,
    // Object-kind words of drop confirmations and DDL texts
    KindProcedure,
    KindFunction,
    KindTrigger,
    KindTable,
    KindIndex,
    KindView,
    // Column captions: table status
    StatusTableName,
    StatusType,
    StatusRecords,
    StatusTableSize,
    StatusIndexSize,
    StatusCreateDate,
    StatusUpdateDate,
    StatusComments,
    // Column captions: table maintenance
    MaintenanceTableName,
    MaintenanceResult,
    // Column captions: session monitor
    SessionVariableName,
    SessionValue,
    // Column captions: database sizes
    SizesDatabase,
    SizesSize,
    SizesTables,
    SizesRecords,
    // Column captions: index and constraint managers
    ManagerSel,
    ManagerName,
    ManagerNull,
    ManagerType,
    ManagerComments,
    // The code generator below the program folder
    CodeGeneratorFolder,
    CodeGeneratorProgram,
    // Window caption
    ProcedureBuilderCaption,
    Count // number of entries, not a text
};

QString projectString(ProjectString id);
// The id of the text in the string table ":/session/strings.json", "ProjectString.<name>".
QString textId(ProjectString id);

} // namespace calvenor::session
