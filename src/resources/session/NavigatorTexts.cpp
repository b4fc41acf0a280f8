/*
 * Keeps captions and SQL fragments in an array that navigatorText reads by the position given in
 * the id.
 */
#include "resources/session/NavigatorTexts.h"

#include <iterator>

namespace calvenor::session {

namespace {

// "Refresh" stands at positions 0 and 13, and both are needed to keep later entries in place. The
// fragments carry the blanks that separate them from the names joined to them. The last two
// literals have no comma between them and form a single entry.
constexpr const char* Texts[] = {
    // Action captions
    "Refresh",
    "Drop",
    "Edit",
    "Rename",
    "Drop index",
    "Explorer table",
    "Copy tree value",
    "Change current database",
    // Context submenus
    "&Tables",
    "Flush",
    "DataBase",
    "Manager",
    // Filter box
    "Filter",
    "Refresh",
    // Pieces of statements and of the drop question
    " like ",
    "Confirm",
    "Drop ",
    " ?",
    " ON ",
    "ALTER TABLE ",
    " DROP PRIMARY KEY ",
    "DROP USER ",
    "SELECT Host FROM mysql.user WHERE User = ",
    "SELECT table_type FROM information_schema.tables WHERE table_schema = 'mysql' AND "
    "table_name = 'user'",
};

static_assert(std::size(Texts) == std::size_t(NavigatorText::Count));

} // namespace

QString navigatorText(NavigatorText id)
{
    return QString::fromUtf8(Texts[int(id)]);
}

} // namespace calvenor::session
