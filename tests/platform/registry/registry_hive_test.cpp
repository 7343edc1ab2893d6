/*
 * Tests RegistryHive and TRegIniFile against a real SQLite file in a temporary folder. The file
 * and its folder are made only at the first write, with owner-only modes, a fixed schema and the
 * rollback journal. Reads follow registry rules for missing keys, letter case, string types and
 * absent values. A file that is not a valid database is reported damaged and is left byte for byte
 * as it was. HiveInspector queries the same file with plain SQL to check what the hive left there.
 */
#include "platform/errors.h"
#include "platform/registry/registry_hive.h"
#include "support/hive_inspector.h"

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <random>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace horavane {

namespace {

// Each test gets its own QTemporaryDir, removed with the fixture, so the hive file never exists
// when a test starts.
class HiveTest : public ::testing::Test {
protected:
    // The file sits one folder below the temporary folder, so the tests also see whether the hive
    // makes that folder and with which mode.
    std::string path() const { return dir.path().toStdString() + "/horavane/registry.db"; }
    QTemporaryDir dir;
};

// Gives only the permission bits, e.g. 0600 for an owner-only file; st starts zeroed, so a path
// stat cannot read yields 0.
int modeOf(const std::string& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    return static_cast<int>(st.st_mode & 0777);
}

// Reads the whole file as raw bytes, for comparison with its earlier content.
std::string bytesOf(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(HiveTest, CreatedOnFirstUseWithTheDocumentedLayout) {
    RegistryHive hive(path());
    // KeyExists on a hive whose file is absent answers false, and the next check shows it did not
    // make the file.
    EXPECT_FALSE(hive.KeyExists("HORAVANE.INI")) << "reading creates nothing";
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path())));

    // The temporary TRegIniFile ends its session at the end of this statement, so the checks below
    // see a closed, saved file.
    TRegIniFile(hive, "HORAVANE.INI").WriteString("All", "Host", "time.nist.gov");
    EXPECT_EQ(modeOf(dir.path().toStdString() + "/horavane"), 0700);
    EXPECT_EQ(modeOf(path()), 0600);

    HiveInspector db(path());
    // journal_mode delete means no write-ahead log is kept beside the file.
    EXPECT_EQ(db.rows("PRAGMA user_version"), std::vector<std::string>{"1"});
    EXPECT_EQ(db.rows("PRAGMA journal_mode"), std::vector<std::string>{"delete"});
    // Writing under section All made both the INI-named key and its subkey, with the two names
    // joined by a backslash.
    EXPECT_EQ(db.rows("SELECT path FROM reg_keys ORDER BY path"),
              (std::vector<std::string>{"HORAVANE.INI", "HORAVANE.INI\\All"}));
    // HiveInspector joins columns with |, and data goes through hex() because it is a BLOB.
    EXPECT_EQ(db.rows("SELECT key_path, name, type, hex(data) FROM reg_values"),
              std::vector<std::string>{"HORAVANE.INI\\All|Host|1|74696D652E6E6973742E676F7600"});
    // The schema as documented, byte for byte.
    EXPECT_EQ(db.rows("SELECT sql FROM sqlite_master WHERE name = 'reg_values'"),
              std::vector<std::string>{
                  "CREATE TABLE reg_values(key_path TEXT NOT NULL COLLATE NOCASE, name TEXT NOT "
                  "NULL COLLATE NOCASE, type INTEGER NOT NULL, data BLOB NOT NULL, PRIMARY "
                  "KEY(key_path, name))"});
}

// What lies in the settings folder besides the file.
std::vector<std::string> besideTheFile(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        // Everything but the database itself counts, so any -journal, -wal or -shm file SQLite
        // left would show up.
        if (entry.path().filename() != "registry.db") {
            names.push_back(entry.path().filename().string());
        }
    }
    return names;
}

// A read opens the file alone: no log, no index, no journal beside it, while
// the session is open and after. A file an earlier version left with a
// write-ahead log takes the rollback journal at its next save.
TEST_F(HiveTest, AReadCreatesNothingBesideTheFile) {
    RegistryHive hive(path());
    TRegIniFile(hive, "HORAVANE.INI").WriteString("All", "Host", "a");
    const std::string folder = dir.path().toStdString() + "/horavane";
    EXPECT_EQ(besideTheFile(folder), std::vector<std::string>{});
    {
        // Access::Read opens a read-only session, and the listing inside the block runs while that
        // session is still open.
        TRegIniFile store(hive, "HORAVANE.INI", TRegIniFile::Access::Read);
        EXPECT_EQ(store.ReadString("All", "Host", ""), "a");
        EXPECT_EQ(besideTheFile(folder), std::vector<std::string>{}) << "while reading";
    }
    EXPECT_EQ(besideTheFile(folder), std::vector<std::string>{});

    {
        // Puts the file into WAL mode from outside the hive; the block closes the inspector before
        // the hive saves.
        HiveInspector db(path());
        ASSERT_EQ(db.rows("PRAGMA journal_mode=WAL"), std::vector<std::string>{"wal"});
    }
    // A write session sets the journal mode back to delete, which a fresh inspector then reads.
    TRegIniFile(hive, "HORAVANE.INI").WriteString("All", "Host", "b");
    EXPECT_EQ(HiveInspector(path()).rows("PRAGMA journal_mode"),
              std::vector<std::string>{"delete"});
    // The value written while the file was in WAL mode survives the switch, and no -wal or -shm
    // file remains.
    EXPECT_EQ(TRegIniFile(hive, "HORAVANE.INI").ReadString("All", "Host", ""), "b");
    EXPECT_EQ(besideTheFile(folder), std::vector<std::string>{});
}

TEST_F(HiveTest, ReadsTextsTheRegistryWay) {
    RegistryHive hive(path());
    // Each store is one session, as a load or a save is.
    auto read = [&](const char* name, const char* fallback) {
        // Each call opens and closes its own TRegIniFile, so every read sees what the previous
        // write saved.
        return TRegIniFile(hive, "HORAVANE.INI").ReadString("All", name, fallback);
    };
    EXPECT_EQ(read("Host", "dflt"), "dflt") << "no section";
    TRegIniFile(hive, "HORAVANE.INI").WriteString("All", "Host", "a");
    EXPECT_EQ(read("Port", "13"), "13") << "no value";
    EXPECT_EQ(TRegIniFile(hive, "HORAVANE.INI").ReadString("aLL", "hOST", "dflt"), "a")
        << "names are case-insensitive";

    using W = RegistryHive::WriteResult;
    // Calling the hive directly plants types and data that WriteString would not produce.
    EXPECT_EQ(hive.WriteValue("HORAVANE.INI\\All", "Empty", RegistryHive::REG_SZ, ""), W::Written);
    EXPECT_EQ(read("Empty", "dflt"), "") << "no data is the empty text";
    // The length 11 keeps the embedded zero and the bytes after it in the stored data.
    hive.WriteValue("HORAVANE.INI\\All", "Expand", RegistryHive::REG_EXPAND_SZ,
                    std::string("%HOME%\0tail", 11));
    EXPECT_EQ(read("Expand", ""), "%HOME%") << "up to the zero, unexpanded";
    // Four bytes under REG_DWORD: ReadString refuses a type that is not text and throws, naming
    // the value.
    hive.WriteValue("HORAVANE.INI\\All", "Number", RegistryHive::REG_DWORD,
                    std::string("\x0d\0\0\0", 4));
    try {
        read("Number", "");
        FAIL();
    } catch (const ERegistryException& e) {
        EXPECT_EQ(e.message(), "Invalid data type for 'Number'");
    }

    // The name matches case-insensitively, as the NOCASE columns compare.
    EXPECT_EQ(hive.DeleteValue("HORAVANE.INI\\All", "HOST"), W::Written);
    EXPECT_EQ(read("Host", "gone"), "gone");
    EXPECT_EQ(hive.DeleteValue("HORAVANE.INI\\All", "Host"), W::Written) << "absent is no error";
    // A leading backslash is accepted, and the lower-case lookup finds the key, so key paths
    // ignore case too.
    EXPECT_TRUE(hive.OpenKey("\\Software\\Microsoft\\Windows\\CurrentVersion\\Run", true));
    EXPECT_TRUE(hive.KeyExists("software\\microsoft\\windows\\currentversion\\run"));
}

TEST_F(HiveTest, DamagedFileIsNeverRewritten) {
    QDir().mkpath(dir.path() + "/horavane");
    // Seed 7 makes the 8192 junk bytes the same in every run.
    std::string junk(8192, '\0');
    std::mt19937 random(7);
    for (char& c : junk) {
        c = static_cast<char>(random());
    }
    {
        std::ofstream out(path(), std::ios::binary);
        out << junk;
    }
    RegistryHive hive(path());
    {
        TRegIniFile store(hive, "HORAVANE.INI");
        // A damaged file is reported through state(), not by throwing, and reads still return
        // their fallback.
        EXPECT_EQ(store.state(), RegistryHive::FileState::Damaged);
        EXPECT_EQ(store.ReadString("All", "Host", "dflt"), "dflt");
        try {
            // A write throws with the file's path instead of replacing the file with a new
            // database.
            store.WriteString("All", "Host", "x");
            FAIL();
        } catch (const ERegistryException& e) {
            EXPECT_EQ(e.message(), "The settings file " + path() + " is damaged");
        }
    }
    // The hive-level delete reports KeyFailed instead of throwing.
    EXPECT_EQ(hive.DeleteValue("HORAVANE.INI\\All", "Host"), RegistryHive::WriteResult::KeyFailed);
    // After a read, a refused write and a refused delete, the file still holds exactly the junk.
    EXPECT_EQ(bytesOf(path()), junk);
}

} // namespace

} // namespace horavane
