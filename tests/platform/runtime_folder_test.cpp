// The runtime folder, and the one warning where $XDG_RUNTIME_DIR cannot be
// used as it stands.

#include "platform/runtime_folder.h"
#include "support/standard_error.h"

#include <QDir>
#include <QTemporaryDir>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace horavane {

namespace {

class RuntimeFolderTest : public ::testing::Test {
protected:
    RuntimeFolderTest() {
        // Qt's own fallback folder is made in the temporary folder: this
        // test's.
        qputenv("TMPDIR", dir.path().toUtf8());
    }
    ~RuntimeFolderTest() override {
        qunsetenv("TMPDIR");
        qunsetenv("XDG_RUNTIME_DIR");
    }
    std::string path(const char* name) const { return dir.path().toStdString() + "/" + name; }

    QTemporaryDir dir;
};

TEST_F(RuntimeFolderTest, AMissingOrUnsafeFolderIsNamedOnceWithTheFolderUsedInstead) {
    const std::string safe = path("safe");
    const std::string open = path("open");
    const std::string file = path("file");
    ::mkdir(safe.c_str(), 0700);
    ::mkdir(open.c_str(), 0700);
    ::chmod(open.c_str(), 0755);
    std::ofstream(file).close();
    struct Case {
        const char* what;
        const char* variable; // nullptr: unset
        std::string problem;
    };
    const Case cases[] = {
        {"a safe folder", safe.c_str(), ""},
        {"unset", nullptr, "XDG_RUNTIME_DIR is not set"},
        {"open to others", open.c_str(),
         "the runtime folder " + open +
             " (XDG_RUNTIME_DIR) is open to others (mode 0755, not "
             "0700)"},
        {"missing", "/nonexistent/runtime",
         "the runtime folder /nonexistent/runtime (XDG_RUNTIME_DIR) cannot be used: No such file "
         "or directory"},
        {"a file", file.c_str(),
         "the runtime folder " + file + " (XDG_RUNTIME_DIR) is not a folder"},
    };
    for (const Case& c : cases) {
        if (c.variable == nullptr) {
            qunsetenv("XDG_RUNTIME_DIR");
        } else {
            qputenv("XDG_RUNTIME_DIR", c.variable);
        }
        if (std::string(c.what) == "open to others") {
            ::chmod(open.c_str(), 0755); // as it was, whatever an earlier look did to it
        }
        EXPECT_EQ(RuntimeFolderProblem(), c.problem) << c.what;
        StandardError err;
        const std::string folder = RuntimeFolder();
        const std::string again = RuntimeFolder();
        const std::string said = err.text();
        EXPECT_EQ(again, folder) << c.what;
        if (c.problem.empty()) {
            EXPECT_EQ(folder, safe) << c.what;
            EXPECT_EQ(said, "") << c.what;
            continue;
        }
        ASSERT_FALSE(folder.empty()) << c.what;
        // One line, in the program's own form, however often the folder is
        // asked for, naming the folder used and the simulated clock's file.
        EXPECT_EQ(said, "horavane: Warning: " + c.problem + "; the program uses " + folder +
                            " instead (the simulated clock's file: " + folder +
                            "/horavane-simulated-clock)\n")
            << c.what;
    }
}

} // namespace

} // namespace horavane
