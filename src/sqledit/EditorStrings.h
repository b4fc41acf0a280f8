#pragma once

#include <QString>

namespace calvenor::sqledit {

// Captions and messages of the SQL editor's windows and dialogs, kept in the string table
// ":/sqledit/strings.json" under the ids "EditorText.<name>". Exact, blanks included.
enum class EditorText
{
    // SQL editor window
    EditorCaption,
    ActRun,
    ActRunHint,
    ActRunSelected,
    ActRunSelectedHint,
    ActRunScript,
    ActRunScriptHint,
    ActRunCurrent,
    ActRunCurrentHint,
    ActExplain,
    ActExplainHint,
    ActClear,
    ActClearHint,
    ActionCategory,
    ExplainPrefix,
    RowsCount,     // %1 record count
    SqlExecuted,   // %1 seconds
    CaretPosition, // %1 line, %2 column
    InsertMode,
    OverwriteMode,
    Modified,
    NotModified,
    ClearConfirm,
    SavePrompt, // %1 the window's caption
    EditorFileFilter,
    // SQL text frame
    PopupIncreaseIndent,
    PopupDecreaseIndent,
    PopupUpper,
    PopupLower,
    PopupSqlList,
    // SQL history
    HistoryCaption,
    HistoryGroup,
    HistoryColumnSql,
    HistoryColumnOwner,
    HistoryColumnDate,
    CopyOptions,
    CopyToEditor,
    CopyToClipboard,
    ButtonClose,
    ButtonCopy,
    // Parameter Manager
    ParamsCaption,
    ParamsOldValues,
    ParamsColumnName,
    ParamsColumnValue,
    ParamsColumnType,
    ParamsNewVar,
    ParamsDataType,
    ParamsName,
    ParamsValue,
    ParamsOptions,
    ParamsSaveVariable,
    ParamsUseOldParam,
    ParamsInsert,
    ParamsDelete,
    ButtonOk,
    ButtonCancel,
    // Output pane
    OutputClear,
    OutputSave,
    OutputFileFilter,
    // Main window actions
    ActSqlEditor,
    ActSqlHistory,
    Count // number of entries, not a text
};

QString editorText(EditorText id);
// The id of a text in the string table.
QString textKey(EditorText id);

} // namespace calvenor::sqledit
