#include <QApplication>
#include <gtest/gtest.h>

// One QApplication per test process, on the offscreen platform unless the
// caller chose another, so widget and event-loop tests need no display.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    if (qEnvironmentVariableIsEmpty("HORAVANE_CLOCK")) {
        qputenv("HORAVANE_CLOCK", "simulated");
    }
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
