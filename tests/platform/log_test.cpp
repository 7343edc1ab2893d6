#include "platform/log.h"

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

// Standard error, into a file while this object lives.
class StandardError {
public:
    StandardError() {
        file.open();
        std::fflush(stderr);
        saved = ::dup(STDERR_FILENO);
        ::dup2(file.handle(), STDERR_FILENO);
    }
    ~StandardError() { restore(); }
    StandardError(const StandardError&) = delete;
    StandardError& operator=(const StandardError&) = delete;

    // What was written, standard error given back first.
    std::string text() {
        restore();
        std::ifstream in(file.fileName().toStdString(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

private:
    void restore() {
        if (saved >= 0) {
            std::fflush(stderr);
            ::dup2(saved, STDERR_FILENO);
            ::close(saved);
            saved = -1;
        }
    }
    QTemporaryFile file;
    int saved = -1;
};

TEST(LogTest, ALineBreakBecomesOneSpace) {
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
    qCDebug(lcQuery) << "detail nobody asked for";
    EXPECT_EQ(err.text(), "horavane: Error: You must wait until your connection is reset\n"
                          "horavane: Horavane: Connection Failed\n"
                          "horavane: daily: The clock was set today already; next look in 1 hour\n"
                          "horavane: settings: Not saved: the reason\n");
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
    QLoggingCategory::setFilterRules(QStringLiteral("horavane.*.debug=true"));
    EXPECT_TRUE(lcQuery().isDebugEnabled());
    QLoggingCategory::setFilterRules(QString());
    EXPECT_FALSE(lcQuery().isDebugEnabled());
}

} // namespace

} // namespace horavane
