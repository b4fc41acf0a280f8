/*
 * Looks a text up by id in the session's table and falls back to the id itself when the result is
 * null.
 */
#include "shell/ExtraTexts.h"

#include "platform/TextTable.h"

namespace calvenor::shell {

QString extraText(const QString& id)
{
    static const TextTable& table = TextTable::forSubsystem(QStringLiteral("session"));
    const QString text = table.text(id);
    return text.isNull() ? id : text;
}

} // namespace calvenor::shell
