/*
 * Turns a TextId into its text in two steps: the id indexes the key array, and the key is looked
 * up in the subsystem's table.
 */
#include "sqledit/SqlEditStrings.h"

#include "platform/TextTable.h"

#include <array>

namespace calvenor::sqledit {

namespace {

// Same order as TextId; the assert below catches a wrong count, not a swapped pair.
constexpr std::array Keys = {
    "UnknownSymbol",   "MacroNotFound",    "RecordUnknown",   "RecordPosition",
    "RecordsForTable", "VariableNotFound", "HistoryNotSaved", "NullCell",
};
static_assert(Keys.size() == size_t(TextId::NullCell) + 1);

} // namespace

QString textKey(TextId id)
{
    return QString::fromLatin1(Keys[size_t(id)]);
}

QString text(TextId id)
{
    static const TextTable& table = TextTable::forSubsystem(QStringLiteral("sqledit"));
    const QString key = textKey(id);
    const QString found = table.text(key);
    return found.isNull() ? key : found;
}

} // namespace calvenor::sqledit
