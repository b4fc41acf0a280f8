#pragma once

#include <QString>

namespace calvenor::shell {

// A text of the session's string table by its full id ("mail.Caption", "options.Caption").
QString extraText(const QString& id);
inline QString extraText(const char* id)
{
    return extraText(QString::fromLatin1(id));
}

} // namespace calvenor::shell
