#include <gtest/gtest.h>

#include "OwnUserFolders.h"

// Logic tests run without any QCoreApplication.
int main(int argc, char** argv)
{
    const test::OwnUserFolders userFolders;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
