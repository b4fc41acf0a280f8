/*
 * Looks up option texts through a table reference fetched once and kept; the char overload
 * converts its id and delegates.
 */
#include "shell/OptionsTexts.h"

#include "platform/TextTable.h"

namespace calvenor::shell {

QString optionsText(const QString& id)
{
    static const TextTable& table = TextTable::forSubsystem(QStringLiteral("session"));
    const QString text = table.text(QStringLiteral("options.") + id);
    return text.isNull() ? id : text;
}

QString optionsText(const char* id)
{
    return optionsText(QString::fromLatin1(id));
}

} // namespace calvenor::shell
