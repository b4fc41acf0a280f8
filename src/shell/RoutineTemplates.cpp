/*
 * Looks up a built-in routine template by its number in the session's main texts.
 */
#include "shell/RoutineTemplates.h"

#include "session/AppTexts.h"

namespace calvenor::shell {

QString routineTemplate(int item)
{
    if (item != 0 && item != 1)
        return {};
    return session::mainText(QStringLiteral("routineTemplate.") + QString::number(item));
}

} // namespace calvenor::shell
