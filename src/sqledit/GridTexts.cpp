#include "sqledit/GridTexts.h"

#include "platform/TextTable.h"

namespace calvenor::sqledit {

QString gridText(const char* key, const char* fallback)
{
    static const TextTable& table = TextTable::forSubsystem(QStringLiteral("sqledit"));
    const QString text = table.text(QString::fromLatin1(key));
    return text.isNull() ? QString::fromUtf8(fallback) : text;
}

} // namespace calvenor::sqledit
