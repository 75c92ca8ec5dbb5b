// Test entry for headless tests: a QGuiApplication on the offscreen platform (fonts and
// painting work, no windows are shown), a scratch settings folder, and the scripted prompter.
#include "platform/memory_tuning.h"
#include "tests/support/test_environment.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    KeepFreedMemoryForReuse();
    PrepareTestEnvironment();
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
