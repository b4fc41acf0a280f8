/*
 * Looks up admin texts by id; an entry that is empty but not null is returned as empty.
 */
#include "admin/AdminTexts.h"

#include "platform/TextTable.h"

namespace calvenor::admin {

QString adminText(const char* id)
{
    static const TextTable& table = TextTable::forSubsystem(QStringLiteral("admin"));
    const QString text = table.text(QString::fromLatin1(id));
    return text.isNull() ? QString::fromLatin1(id) : text;
}

} // namespace calvenor::admin
