#pragma once

namespace calvenor {

// Makes SIGINT, SIGTERM and SIGHUP end the application's event loop (QCoreApplication::quit),
// so the program closes its windows and connection as on a normal exit. Call once, after the
// application object exists.
void quitOnSignals();

} // namespace calvenor
