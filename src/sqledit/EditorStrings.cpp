/*
 * Maps each EditorText value to a string id and fetches the text for it from the sqledit string
 * table. The enum value is the index into Ids, so both lists must keep the same order;
 * editorText() builds its key with textKey().
 */
#include "sqledit/EditorStrings.h"

#include "platform/TextTable.h"

#include <iterator>

namespace calvenor::sqledit {

namespace {

// The names of the ids in the order of EditorText.
constexpr const char* Ids[] = {
    "EditorCaption",
    "ActRun",
    "ActRunHint",
    "ActRunSelected",
    "ActRunSelectedHint",
    "ActRunScript",
    "ActRunScriptHint",
    "ActRunCurrent",
    "ActRunCurrentHint",
    "ActExplain",
    "ActExplainHint",
    "ActClear",
    "ActClearHint",
    "ActionCategory",
    "ExplainPrefix",
    "RowsCount",
    "SqlExecuted",
    "CaretPosition",
    "InsertMode",
    "OverwriteMode",
    "Modified",
    "NotModified",
    "ClearConfirm",
    "SavePrompt",
    "EditorFileFilter",
    "PopupIncreaseIndent",
    "PopupDecreaseIndent",
    "PopupUpper",
    "PopupLower",
    "PopupSqlList",
    "HistoryCaption",
    "HistoryGroup",
    "HistoryColumnSql",
    "HistoryColumnOwner",
    "HistoryColumnDate",
    "CopyOptions",
    "CopyToEditor",
    "CopyToClipboard",
    "ButtonClose",
    "ButtonCopy",
    "ParamsCaption",
    "ParamsOldValues",
    "ParamsColumnName",
    "ParamsColumnValue",
    "ParamsColumnType",
    "ParamsNewVar",
    "ParamsDataType",
    "ParamsName",
    "ParamsValue",
    "ParamsOptions",
    "ParamsSaveVariable",
    "ParamsUseOldParam",
    "ParamsInsert",
    "ParamsDelete",
    "ButtonOk",
    "ButtonCancel",
    "OutputClear",
    "OutputSave",
    "OutputFileFilter",
    "ActSqlEditor",
    "ActSqlHistory",
};
// Stops the build when an entry was added to just one of the lists. Two swapped names still pass
// and would exchange their texts.
static_assert(std::size(Ids) == std::size_t(EditorText::Count));

} // namespace

// ActRun has the value 1, Ids[1] is "ActRun", and the key becomes "EditorText.ActRun". Count must
// not be passed, as it lies one past the end of Ids.
QString textKey(EditorText id)
{
    return QStringLiteral("EditorText.") + QLatin1String(Ids[size_t(id)]);
}

QString editorText(EditorText id)
{
    // The table is looked up on the first call and the reference kept for later ones.
    static const TextTable& table = TextTable::forSubsystem(QStringLiteral("sqledit"));
    return table.text(textKey(id));
}

} // namespace calvenor::sqledit
