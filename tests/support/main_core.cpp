#include <gtest/gtest.h>

// Logic tests run without any QCoreApplication.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
