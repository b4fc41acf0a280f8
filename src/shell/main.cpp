#include "shell/Application.h"
#include "widgets/ErrorDisplay.h"
#include "shell/MainWindow.h"
#include "platform/Error.h"
#include "platform/startup/QuitOnSignals.h"
#include "platform/startup/SingleInstance.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QTimer>

Q_LOGGING_CATEGORY(lcInstance, "calvenor.instance", QtWarningMsg)

int main(int argc, char* argv[])
{
    using namespace calvenor;
    // The one meaningful argument: a file to open, handed to a running program when there is
    // one. A relative path is taken from this process's working folder; an option of the
    // toolkit ("-style ...") is no file.
    QString argument = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (argument.startsWith(QLatin1Char('-')))
        argument.clear();
    const QString path = argument.isEmpty() ? QString() : QFileInfo(argument).absoluteFilePath();
    const QString serverName = SingleInstance::defaultServerName();
    if (!path.isEmpty() && SingleInstance::handOff(serverName, path))
        return 0;

    shell::CalvenorApplication application(argc, argv);
    quitOnSignals();
    shell::MainWindow mainWindow;
    SingleInstance instance(serverName);
    QObject::connect(&instance, &SingleInstance::fileHandedOver, &mainWindow,
                     &shell::MainWindow::fileHandedOver);
    if (instance.listen())
        qCInfo(lcInstance, "taking files from other starts at %s", qUtf8Printable(serverName));
    mainWindow.showMaximized();
    if (!path.isEmpty()) {
        QTimer::singleShot(0, &mainWindow, [&mainWindow, path] {
            try {
                mainWindow.openFileInEditor(path);
            } catch (const Error& e) {
                widgets::showErrorMessage(e);
            }
        });
    }
    return shell::CalvenorApplication::exec();
}
