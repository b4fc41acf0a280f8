#pragma once

#include <QString>

namespace calvenor::session {

// Captions, pieces of statements and questions of the object navigator. Exact, blanks included.
enum class NavigatorText
{
    // Action captions
    ActRefresh,
    ActDrop,
    ActEdit,
    ActRename,
    ActDropIndex,
    ActExplorerTable,
    ActCopyTree,
    ActChangeDatabase,
    // Context submenus
    MenuTables,
    MenuFlush,
    MenuDatabase,
    MenuManager,
    // Filter box
    FilterButton,
    FilterRefresh,
    // Pieces of statements and of the drop question
    LikePiece,
    ConfirmCaption,
    DropQuestion,
    QuestionEnd,
    OnPiece,
    AlterTable,
    DropPrimaryKey,
    DropUser,
    SelectUserHosts,
    Count // number of entries, not a text
};

QString navigatorText(NavigatorText id);
// The id of the text in the string table ":/session/strings.json", "NavigatorText.<name>".
QString textId(NavigatorText id);

} // namespace calvenor::session
