#include "sqledit/SessionScript.h"

#include "platform/Error.h"
#include "session/Session.h"
#include "sqledit/ScriptRunner.h"

namespace calvenor::sqledit {

bool executeScript(session::Session& session, const QString& Script)
{
    try {
        ScriptRunner script(&session.connection());
        script.setMacrosEnabled(false); // a restore or a transfer sends the text as it stands
        // The first failing statement ends the run: what follows it may rely on it.
        script.setOnError(
            [](const Error&, const QString&, ErrorAction& action) { action = ErrorAction::Fail; });
        script.setSql(Script);
        script.execute();
        return true;
    } catch (const Error& e) {
        session.showError(e);
        return false;
    }
}

} // namespace calvenor::sqledit
