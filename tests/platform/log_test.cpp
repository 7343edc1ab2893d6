/*
 * Tests the log handler that puts message boxes and Qt log lines on standard error in one form,
 * together with the helpers around it. OneLine folds line breaks, the installed handler prefixes
 * each line with the program name and a title or area name, and a separate hook reports Qt's
 * warnings that the display connection broke. StandardError captures what is written there so the
 * tests can compare it.
 */
#include "platform/log.h"
#include "support/standard_error.h"

#include <QLoggingCategory>
#include <QTemporaryFile>
#include <cstdio>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <unistd.h>

namespace horavane {

namespace {

TEST(LogTest, ALineBreakBecomesOneSpace) {
    // A run of breaks, together with the blanks around it, becomes one space. Breaks at either end
    // are dropped, and blanks or tabs away from a break are kept as they are.
    const struct {
        const char* text;
        const char* line;
    } cases[] = {
        {"You must wait until your connection is\n reset with the server and try again.",
         "You must wait until your connection is reset with the server and try again."},
        {"one\ntwo", "one two"},
        {"one\r\ntwo", "one two"},
        {"one \n\n two", "one two"},
        {"\nleading and trailing\n", "leading and trailing"},
        {"blanks  without a break\tstay", "blanks  without a break\tstay"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OneLine(QString::fromUtf8(c.text)).toStdString(), c.line) << c.text;
    }
}

// Boxes and log lines go to standard error in one form.
TEST(LogTest, OneFormOnStandardError) {
    InstallLogHandler();
    StandardError err;
    WriteStandardErrorLine(QStringLiteral("Error"),
                           QStringLiteral("You must wait until your connection is\n reset"));
    WriteStandardErrorLine(QStringLiteral("Horavane"), QStringLiteral("Connection Failed"));
    qCInfo(lcDaily).noquote() << "The clock was set today already; next look in 1 hour";
    qCWarning(lcSettings).noquote() << "Not saved:\nthe reason";
    // Debug lines are off unless rules ask for them, so this line must not appear in the captured
    // text.
    qCDebug(lcQuery) << "detail nobody asked for";
    // Info and warning lines look the same: no level is shown, only the area's short name, such as
    // "daily", and the text folded to one line.
    EXPECT_EQ(err.text(), "horavane: Error: You must wait until your connection is reset\n"
                          "horavane: Horavane: Connection Failed\n"
                          "horavane: daily: The clock was set today already; next look in 1 hour\n"
                          "horavane: settings: Not saved: the reason\n");
}

// Qt's last words when the display connection breaks reach the program once,
// before Qt ends it; other warnings do not.
TEST(LogTest, TheDisplayConnectionsEndIsHeardOnce) {
    InstallLogHandler();
    int heard = 0;
    SetDisplayLostHandler([&heard] { ++heard; });
    StandardError err;
    qWarning("A warning of another kind");
    EXPECT_EQ(heard, 0);
    qWarning("The X11 connection broke (error 1). Did the X11 server die?");
    qWarning("The Wayland connection broke. Did the Wayland compositor die?");
    // Two display-lost warnings in a row still count once, so the handler runs a single time.
    EXPECT_EQ(heard, 1);
    (void)err.text();
    // Cleared so that later tests do not call into this test's counter.
    SetDisplayLostHandler(nullptr);
    EXPECT_TRUE(DisplayConnectionLost(
        QStringLiteral("The Wayland connection experienced a fatal error: Broken pipe")));
    EXPECT_FALSE(DisplayConnectionLost(QStringLiteral("QXcbConnection: XCB error: 3")));
}

// Debug detail comes when QT_LOGGING_RULES (or the same rules set in the
// program) asks for it; every area has info on without being asked.
TEST(LogTest, DebugDetailWhenAskedFor) {
    for (const QLoggingCategory& category :
         {std::cref(lcDaily()), std::cref(lcQuery()), std::cref(lcClock()), std::cref(lcSettings()),
          std::cref(lcSession())}) {
        EXPECT_TRUE(category.isInfoEnabled()) << category.categoryName();
        EXPECT_FALSE(category.isDebugEnabled()) << category.categoryName();
    }
    // Rules set inside the program take effect at once, and an empty rule set restores the
    // defaults checked above.
    QLoggingCategory::setFilterRules(QStringLiteral("horavane.*.debug=true"));
    EXPECT_TRUE(lcQuery().isDebugEnabled());
    QLoggingCategory::setFilterRules(QString());
    EXPECT_FALSE(lcQuery().isDebugEnabled());
}

} // namespace

} // namespace horavane
