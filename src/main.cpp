/*
 * Sets the application names before the window exists, because QStandardPaths builds the data
 * folder's path from them.
 */
#include "app/ui/frmppal.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Drovane"));
    QApplication::setApplicationName(QStringLiteral("MySQL Calvenor"));
    calvenor::app::Tformppal window;
    window.showMaximized();
    return QApplication::exec();
}
