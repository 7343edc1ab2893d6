#include "platform/ui/lean_style.h"

#include <QApplication>
#include <gtest/gtest.h>

// One QApplication per test process, on the offscreen platform unless the
// caller chose another, so widget and event-loop tests need no display. It
// draws with the program's own style, as the program does.
int main(int argc, char** argv) {
    // Qt's offscreen screen is 800 x 800; the tests' is a usual desktop's,
    // 1920 x 1080 at 96 dpi, unless the caller named a configuration.
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty() || platform == "offscreen") {
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" HORAVANE_TEST_SCREENS "/1920x1080.json");
    }
    if (qEnvironmentVariableIsEmpty("HORAVANE_CLOCK")) {
        qputenv("HORAVANE_CLOCK", "simulated");
    }
    QApplication app(argc, argv);
    QApplication::setStyle(new horavane::LeanStyle);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
