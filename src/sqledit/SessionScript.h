#pragma once

#include <QString>

namespace calvenor::session {
class Session;
}

namespace calvenor::sqledit {

// Runs a script of several statements one at a time on the session's connection; the first
// failure ends the run, is shown once and gives false. The statements go as written: "&name" is
// no macro here (a restored routine keeps its "&" operators).
bool executeScript(session::Session& session, const QString& Script);

} // namespace calvenor::sqledit
