// Test entry for widget tests: a QApplication on the offscreen platform.
#include "platform/memory_tuning.h"
#include "tests/support/test_environment.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    KeepFreedMemoryForReuse();
    PrepareTestEnvironment();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
