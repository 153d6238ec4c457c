// GoogleTest entry point for tests that need a Qt application object (event
// loops, sockets, timers). Runs in a private HOME / XDG environment.
#include "testenv.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    qxtest::PrivateEnvironment environment;
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
