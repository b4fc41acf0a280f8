/*
 * Turns a NavigatorText id into its text by way of a string key. The enum value picks a name from
 * Ids, textId puts the group's prefix before it, and navigatorText looks the result up in the
 * "session" text table.
 */
#include "session/NavigatorTexts.h"

#include "platform/TextTable.h"

#include <iterator>

namespace calvenor::session {

namespace {

// The names of the ids in the order of NavigatorText.
constexpr const char* Ids[] = {
    "ActRefresh",       "ActDrop",      "ActEdit",           "ActRename",     "ActDropIndex",
    "ActExplorerTable", "ActCopyTree",  "ActChangeDatabase", "MenuTables",    "MenuFlush",
    "MenuDatabase",     "MenuManager",  "FilterButton",      "FilterRefresh", "LikePiece",
    "ConfirmCaption",   "DropQuestion", "QuestionEnd",       "OnPiece",       "AlterTable",
    "DropPrimaryKey",   "DropUser",     "SelectUserHosts",
};
// This catches a missing or extra name but not two swapped ones, which would silently exchange
// their texts.
static_assert(std::size(Ids) == std::size_t(NavigatorText::Count));

} // namespace

QString textId(NavigatorText id)
{
    return QStringLiteral("NavigatorText.") + QLatin1String(Ids[int(id)]);
}

QString navigatorText(NavigatorText id)
{
    static const TextTable& table = TextTable::forSubsystem(QStringLiteral("session"));
    return table.text(textId(id));
}

} // namespace calvenor::session
