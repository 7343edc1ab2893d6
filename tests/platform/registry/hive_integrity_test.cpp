// The hive under other processes, crashes and files it cannot use.

#include "platform/errors.h"
#include "platform/registry/registry_hive.h"
#include "support/hive_inspector.h"
#include "support/hive_reads.h"
#include "support/read_only.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <iterator>
#include <random>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace horavane {

namespace {

using State = RegistryHive::FileState;

// The nine value names, in one fixed order, that each save writes and each load reads.
const char* const Names[] = {"Host",  "Port",    "TimeOut", "TimeZone", "DST",
                             "Daily", "LastSet", "Width",   "Height"};

// One save of the program's nine values, each holding `tag`.
void save(RegistryHive& hive, const std::string& tag) {
    // Opens its own TRegIniFile on the HORAVANE.INI key and closes it after the nine writes. The
    // tests expect other processes to see these nine writes whole or not at all.
    TRegIniFile store(hive, "HORAVANE.INI");
    for (const char* name : Names) {
        store.WriteString("All", name, tag);
    }
    store.Close();
}

// One load: the nine values as one snapshot.
std::vector<std::string> load(RegistryHive& hive) {
    TRegIniFile store(hive, "HORAVANE.INI");
    std::vector<std::string> values;
    for (const char* name : Names) {
        // A missing value reads as "-", so a hive with nothing usable loads as nine "-".
        values.push_back(store.ReadString("All", name, "-"));
    }
    return values;
}

// True when every value equals the first; load always returns nine values, so front() exists.
bool oneSave(const std::vector<std::string>& values) {
    return std::all_of(values.begin(), values.end(),
                       [&](const std::string& v) { return v == values.front(); });
}

std::string bytesOf(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs `body` in a child process; its exit status is the result.
pid_t spawn(const std::function<int()>& body) {
    const pid_t pid = ::fork();
    // The child ends with _exit, so it never returns into the test framework to run the remaining
    // tests or run exit handlers copied from the parent.
    if (pid == 0) {
        int status = 1;
        try {
            status = body();
        } catch (...) {
            status = 2;
        }
        ::_exit(status);
    }
    return pid;
}

int exitStatus(pid_t pid) {
    int status = -1;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal reports 100 plus the signal number, apart from the small exit
    // codes used here; SIGKILL gives 109 on Linux.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

class HiveIntegrityTest : public ::testing::Test {
protected:
    std::string folder() const { return dir.path().toStdString() + "/horavane"; }
    std::string path() const { return folder() + "/registry.db"; }
    QTemporaryDir dir;
};

TEST_F(HiveIntegrityTest, ConcurrentSavesAndLoadsSeeOnlyWholeSaves) {
    // Creates the file and the key before any child starts, so every child opens a hive that
    // already exists.
    RegistryHive(path()).OpenKey("HORAVANE.INI", true);
    auto saver = [this](const char* who) {
        return spawn([this, who] {
            RegistryHive hive(path());
            for (int i = 0; i < 40; ++i) {
                save(hive, std::string(who) + std::to_string(i));
            }
            return 0;
        });
    };
    const pid_t first = saver("first");
    const pid_t second = saver("second");
    const pid_t reader = spawn([this] {
        RegistryHive hive(path());
        for (int i = 0; i < 60; ++i) {
            // A load mixing two saves, such as five values of "first3" and four of "second2", ends
            // the reader with 3.
            if (!oneSave(load(hive))) {
                return 3; // a mix of two saves
            }
        }
        return 0;
    });
    EXPECT_EQ(exitStatus(first), 0) << "a save failed";
    EXPECT_EQ(exitStatus(second), 0) << "a save failed";
    EXPECT_EQ(exitStatus(reader), 0) << "a load saw values of two saves";
    RegistryHive hive(path());
    const auto values = load(hive);
    EXPECT_TRUE(oneSave(values)) << values.front() << " ... " << values.back();
    // Each saver's last save is round 39, and whichever saver finished last leaves its values.
    EXPECT_TRUE(values.front() == "first39" || values.front() == "second39") << values.front();
    EXPECT_EQ(HiveInspector(path()).rows("PRAGMA integrity_check"), std::vector<std::string>{"ok"});
}

TEST_F(HiveIntegrityTest, AKilledSaveLeavesOneWholeSave) {
    RegistryHive hive(path());
    save(hive, "start");
    // The fixed seed makes the kill times, 5 to 64 ms after the start, the same on every run.
    std::mt19937 random(11);
    for (int round = 0; round < 15; ++round) {
        const pid_t child = spawn([this, round] {
            RegistryHive h(path());
            for (int i = 0; i < 100000; ++i) {
                save(h, std::to_string(round) + "-" + std::to_string(i));
            }
            return 0;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(5 + random() % 60));
        ::kill(child, SIGKILL);
        exitStatus(child);
        // The parent's hive must still load one whole save: the killed child's last complete save
        // or an earlier one.
        const auto values = load(hive);
        EXPECT_TRUE(oneSave(values))
            << "round " << round << ": " << values.front() << " / " << values.back();
        EXPECT_EQ(HiveInspector(path()).rows("PRAGMA integrity_check"),
                  std::vector<std::string>{"ok"});
    }
}

TEST_F(HiveIntegrityTest, AFileHeldByAnotherProgramIsReportedOncePerLoad) {
    RegistryHive hive(path());
    save(hive, "mine");
    HiveInspector other(path());
    // Exclusive locking mode keeps the locks until the connection ends. The no-op update inside an
    // exclusive transaction takes the write lock.
    ASSERT_EQ(other.rows("PRAGMA locking_mode=EXCLUSIVE"), std::vector<std::string>{"exclusive"});
    ASSERT_TRUE(other.exec("BEGIN EXCLUSIVE; UPDATE reg_values SET type = type;"));
    QElapsedTimer took;
    took.start();
    {
        TRegIniFile store(hive, "HORAVANE.INI");
        // The store reports the lock when opened, and every read then returns its default.
        EXPECT_EQ(store.state(), State::Locked);
        for (const char* name : Names) {
            EXPECT_EQ(store.ReadString("All", name, "dflt"), "dflt");
        }
        try {
            store.WriteString("All", "Host", "x");
            FAIL();
        } catch (const ERegistryException& e) {
            EXPECT_EQ(e.message(), "The settings file " + path() + " is in use by another program");
        }
    }
    // One busy time-out for the whole load, not one per value.
    EXPECT_LT(took.elapsed(), 3000 + 2000);
    // Ends the transaction so the other connection lets the file go.
    other.exec("COMMIT");
}

TEST_F(HiveIntegrityTest, FilesOfOtherProgramsAreReadAsEmptyAndNeverWritten) {
    // Four databases that are not ours: unrelated tables, a reg_values table with other columns,
    // our tables with user_version 2, and a negative user_version.
    const char* setups[] = {
        "CREATE TABLE notes(id INTEGER PRIMARY KEY, body TEXT); INSERT INTO notes VALUES(1,'x');",
        "CREATE TABLE reg_values(a, b); INSERT INTO reg_values VALUES(1, 2);",
        "CREATE TABLE reg_keys(path TEXT PRIMARY KEY COLLATE NOCASE);"
        "CREATE TABLE reg_values(key_path TEXT NOT NULL COLLATE NOCASE,"
        " name TEXT NOT NULL COLLATE NOCASE, type INTEGER NOT NULL,"
        " data BLOB NOT NULL, PRIMARY KEY(key_path, name)); PRAGMA user_version = 2;",
        "CREATE TABLE t(x); PRAGMA user_version = -1;",
    };
    for (const char* setup : setups) {
        QDir(QString::fromStdString(folder())).removeRecursively();
        QDir().mkpath(QString::fromStdString(folder()));
        std::ofstream(path()).close();
        {
            HiveInspector db(path());
            ASSERT_TRUE(db.exec(setup)) << setup;
        }
        const std::string before = bytesOf(path());
        RegistryHive hive(path());
        EXPECT_EQ(hive.State(), State::Foreign) << setup;
        EXPECT_EQ(load(hive), std::vector<std::string>(9, "-")) << setup;
        EXPECT_THROW(save(hive, "x"), ERegistryException) << setup;
        EXPECT_EQ(hive.WriteValue("Software\\X", "v", RegistryHive::REG_SZ, "1"),
                  RegistryHive::WriteResult::KeyFailed);
        // The bytes must be unchanged after the open, the load, the failed save and the refused
        // write.
        EXPECT_EQ(bytesOf(path()), before) << setup;
    }
}

// What the settings-file fuzzer asserts of every input: the program's reads
// leave the file's bytes as they were, whatever the file holds (its seeds
// here: a file of ours, another program's database, junk).
TEST_F(HiveIntegrityTest, AReadLeavesTheFileAsItWas) {
    QDir().mkpath(QString::fromStdString(folder()));
    {
        RegistryHive hive(path());
        save(hive, "ours");
        SettingRecord setting;
        setting.atMicros = 963781773000000;
        setting.server = "time.example";
        setting.address = "127.0.0.1";
        setting.queries = 1;
        ASSERT_EQ(hive.AppendSetting(setting), RegistryHive::WriteResult::Written);
    }
    std::vector<std::pair<std::string, std::string>> files = {
        {"a file of ours, just saved", bytesOf(path())},
        {"an empty file", ""},
        {"half a file of ours", bytesOf(path()).substr(0, bytesOf(path()).size() / 2)},
    };
    for (const char* seed : {"ours.db", "foreign.db", "junk"}) {
        files.emplace_back(seed, bytesOf(std::string(HORAVANE_HIVE_SEEDS) + "/" + seed));
        ASSERT_FALSE(files.back().second.empty()) << seed;
    }
    for (const auto& [what, bytes] : files) {
        for (const char* extra : {"-wal", "-shm", "-journal"}) {
            // Side files from the previous case are removed so they do not apply to the new bytes;
            // removing one that does not exist is harmless.
            std::remove((path() + extra).c_str());
        }
        std::ofstream(path(), std::ios::binary | std::ios::trunc) << bytes;
        ReadAsTheProgramDoes(path());
        EXPECT_EQ(bytesOf(path()), bytes) << what;
    }
}

// Overwrites `count` bytes at `at` with `byte`.
void overwrite(const std::string& path, std::size_t at, std::size_t count, char byte) {
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(static_cast<std::streamoff>(at));
    const std::string bytes(count, byte);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Every settings file the program cannot use, with the cause a save names.
// Each case in a folder of its own, as a read-only mount stays.
TEST_F(HiveIntegrityTest, EachUnusableFileIsNamedWithItsTrueCause) {
    struct Case {
        const char* what;
        // Prepares the file (the folder holds a saved file of ours); false
        // when it cannot be arranged here.
        std::function<bool(const std::string& folder, const std::string& file)> prepare;
        State state;
        std::function<std::string(const std::string& folder, const std::string& file)> cause;
    };
    const auto damaged = [](const std::string&, const std::string& file) {
        return "The settings file " + file + " is damaged";
    };
    const Case cases[] = {
        {"a sound header, a damaged page past it",
         [](const std::string&, const std::string& file) {
             overwrite(file, 2 * 4096 + 8, 512, '\x5A');
             return true;
         },
         State::Damaged, damaged},
        {"page 1 overwritten past the header",
         [](const std::string&, const std::string& file) {
             overwrite(file, 100, 4096 - 100, '\0');
             return true;
         },
         State::Damaged, damaged},
        {"not a database at all",
         [](const std::string&, const std::string& file) {
             overwrite(file, 0, 64, 'x');
             return true;
         },
         State::Damaged, damaged},
        {"another program's database",
         [](const std::string&, const std::string& file) {
             std::remove(file.c_str());
             std::ofstream(file).close();
             return HiveInspector(file).exec("CREATE TABLE notes(body TEXT)");
         },
         State::Foreign,
         [](const std::string&, const std::string& file) {
             return "The settings file " + file + " belongs to another program";
         }},
        {"a read-only file in a folder that can be written",
         [](const std::string&, const std::string& file) { return MakeFolderReadOnly(file); },
         State::ReadOnly,
         [](const std::string&, const std::string& file) {
             return "The settings file " + file + " is read-only";
         }},
        {"a file in a read-only folder",
         [](const std::string& folder, const std::string&) { return MakeFolderReadOnly(folder); },
         State::ReadOnly,
         [](const std::string& folder, const std::string& file) {
             return "The settings folder " + folder + " is read-only, so the settings file " +
                    file + " cannot be written";
         }},
        {"a file this user may not read",
         [](const std::string&, const std::string& file) {
             // Root reads every file: only another user can arrange this.
             return ::geteuid() != 0 && ::chmod(file.c_str(), 0200) == 0;
         },
         State::Unreadable,
         [](const std::string&, const std::string& file) {
             return "The settings file " + file + " cannot be read: " + std::strerror(EACCES);
         }},
    };
    for (const Case& c : cases) {
        // Each case gets a temporary folder of its own, because a read-only mount set up by one
        // case stays in place.
        QTemporaryDir own;
        const std::string folder = own.path().toStdString() + "/horavane";
        const std::string file = folder + "/registry.db";
        QDir().mkpath(QString::fromStdString(folder));
        {
            RegistryHive hive(file);
            save(hive, "stored");
            // Pages past the first: the history fills a few.
            SettingRecord r;
            r.atMicros = 963781773000000;
            r.server = std::string(200, 's');
            r.address = "127.0.0.1";
            r.queries = 1;
            // Eight records with a 200-character server name fill pages past the first, which the
            // damage cases overwrite.
            for (int i = 0; i < 8; ++i) {
                ASSERT_EQ(hive.AppendSetting(r), RegistryHive::WriteResult::Written);
            }
        }
        if (!c.prepare(folder, file)) {
            // A case that cannot be arranged, such as the unreadable file when running as root, is
            // reported and passed over, not failed.
            std::cout << "[ SKIPPED  ] " << c.what << ": cannot be arranged here\n";
            continue;
        }
        const std::string before = bytesOf(file);
        RegistryHive hive(file);
        EXPECT_EQ(hive.State(), c.state) << c.what;
        try {
            save(hive, "new");
            ADD_FAILURE() << "saved: " << c.what;
        } catch (const ERegistryException& e) {
            EXPECT_EQ(e.message(), c.cause(folder, file)) << c.what;
        }
        // A refused save must not touch the file at all, not even to repair it.
        EXPECT_TRUE(bytesOf(file) == before) << "never written: " << c.what;
    }
}

TEST_F(HiveIntegrityTest, AReadOnlyFolderIsReadAndASaveNamesTheFolder) {
    RegistryHive hive(path());
    save(hive, "stored");
    if (!MakeFolderReadOnly(folder())) {
        GTEST_SKIP() << "cannot make a folder read-only for root outside the test sandbox";
    }
    // The state follows the folder even for a hive opened before the folder was made read-only.
    EXPECT_EQ(hive.State(), State::ReadOnly);
    EXPECT_EQ(load(hive), std::vector<std::string>(9, "stored"));
    try {
        save(hive, "new");
        FAIL();
    } catch (const ERegistryException& e) {
        EXPECT_EQ(e.message(), "The settings folder " + folder() +
                                   " is read-only, so the settings file " + path() +
                                   " cannot be written");
    }
    // Loads still give the stored values after the refused save.
    EXPECT_EQ(load(hive), std::vector<std::string>(9, "stored"));
}

} // namespace

} // namespace horavane
