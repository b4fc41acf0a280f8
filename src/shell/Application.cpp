/*
 * Gives the application its names and wraps event delivery, so that an exception from a handler
 * ends in a message instead of passing through Qt's event loop, which does not support that.
 */
#include "shell/Application.h"

#include "widgets/ErrorDisplay.h"
#include "platform/Error.h"

namespace calvenor::shell {

CalvenorApplication::CalvenorApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    setOrganizationName(QStringLiteral("Drovane"));
    setApplicationName(QStringLiteral("MySQL Calvenor"));
}

bool CalvenorApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const Error& e) {
        widgets::showErrorMessage(e);
    } catch (const std::exception& e) {
        widgets::showErrorMessage(QString::fromUtf8(e.what()));
    }
    // Reached after an exception only; the event is reported as not handled.
    return false;
}

} // namespace calvenor::shell
