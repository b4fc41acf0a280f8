/*
 * Names the application for Qt and turns exceptions that escape an event handler into an error
 * message.
 */
#include "app/ui/Application.h"

#include "app/ui/ErrorManager.h"
#include "platform/Error.h"

namespace calvenor::app {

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
        ShowErrorMessage(e);
    } catch (const std::exception& e) {
        ShowErrorMessage(QString::fromUtf8(e.what()));
    }
    // An event whose handler threw counts as not handled, and the event loop goes on.
    return false;
}

} // namespace calvenor::app
