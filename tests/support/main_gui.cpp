#include <QApplication>

#include <gtest/gtest.h>

#include "OwnUserFolders.h"

// Window tests drive real widgets; CTest runs them on the offscreen platform.
int main(int argc, char** argv)
{
    const test::OwnUserFolders userFolders;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Drovane"));
    QApplication::setApplicationName(QStringLiteral("MySQL Calvenor"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
