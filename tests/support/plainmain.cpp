// GoogleTest entry point for plain tests. Runs in a private HOME / XDG
// environment.
#include "testenv.h"

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    qxtest::PrivateEnvironment environment;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
