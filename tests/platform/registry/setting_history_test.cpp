// The history of clock settings in the hive's file.

#include "platform/registry/registry_hive.h"
#include "support/hive_inspector.h"
#include "support/read_only.h"

#include <QDir>
#include <QTemporaryDir>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sqlite3.h>

namespace horavane {

namespace {

using By = SettingRecord::By;
using Written = RegistryHive::WriteResult;

// Exposes the folder as well as the file, so tests can remove the folder or plant a file in it
// before a hive is made.
class SettingHistoryTest : public ::testing::Test {
protected:
    std::string folder() const { return dir.path().toStdString() + "/horavane"; }
    std::string path() const { return folder() + "/registry.db"; }

    // A file holding what `sql` makes, and nothing of ours.
    void fileMadeBy(const char* sql) {
        QDir().mkpath(QString::fromStdString(folder()));
        // An empty file is made first, because SQLite takes a zero-length file as an empty
        // database that `sql` can fill.
        std::ofstream(path()).close();
        HiveInspector db(path());
        // An ASSERT in a void helper returns only from the helper, so the calling test goes on
        // after a failed setup.
        ASSERT_TRUE(db.exec(sql)) << sql;
    }

    // Reads the whole file as raw bytes, to prove later that the hive left it untouched.
    std::string bytes() const {
        std::ifstream in(path(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    QTemporaryDir dir;
};

// Every field gets a fixed plausible value; only the time, offset and maker vary, so tests tell
// records apart by their offsets.
SettingRecord record(std::int64_t at, std::int64_t offset, By by = By::Daily) {
    SettingRecord r;
    r.atMicros = at;
    r.server = "time.nist.gov";
    r.address = "129.6.15.28";
    r.offsetMicros = offset;
    r.uncertaintyMicros = 31000;
    r.roundTripMicros = 84000;
    r.queries = 5;
    r.by = by;
    return r;
}

// One day in microseconds: 86400 seconds times 1000000.
constexpr std::int64_t Day = 86400LL * 1000000;
// A fixed time in microseconds since the epoch, so no test depends on the real clock.
constexpr std::int64_t Start = 1780000000LL * 1000000;

TEST_F(SettingHistoryTest, AppendedRecordsReadBackInTheirOrder) {
    RegistryHive hive(path());
    // A missing file reads as an empty history, not as an error.
    EXPECT_TRUE(hive.ReadSettings().empty()) << "no file: no history";
    const std::vector<SettingRecord> records = {
        record(Start, 1800000),
        record(Start + Day, -250000, By::User),
        record(Start + 2 * Day, 0),
    };
    // Each append is its own session; the ASSERT stops at the first append that does not report
    // Written.
    for (const SettingRecord& r : records) {
        ASSERT_EQ(hive.AppendSetting(r), Written::Written);
    }
    // Records come back in the order they were appended, compared field by field through
    // SettingRecord's equality.
    EXPECT_EQ(hive.ReadSettings(), records);
    // The settings beside it are the registry's as ever.
    TRegIniFile(hive, "HORAVANE.INI").WriteString("All", "Host", "time.test");
    EXPECT_EQ(TRegIniFile(hive, "HORAVANE.INI").ReadString("All", "Host", ""), "time.test");
    EXPECT_EQ(hive.State(), RegistryHive::FileState::Usable);
    // Readable by the user's own tools, as the registry's tables are.
    EXPECT_EQ(HiveInspector(path()).rows("SELECT set_by, offset_us FROM setting_history"),
              (std::vector<std::string>{"daily|1800000", "user|-250000", "daily|0"}));
}

TEST_F(SettingHistoryTest, TheNewestThousandAreKept) {
    RegistryHive hive(path());
    // The first append makes the table, so the inspector below can insert into it.
    ASSERT_EQ(hive.AppendSetting(record(Start, 1)), Written::Written);
    {
        // 998 more in one go, as a year and more of daily settings.
        HiveInspector db(path());
        // The recursive CTE counts i from 2 to 999, which is 998 rows with offset i, so offsets
        // run 1 to 999 in order of time.
        ASSERT_TRUE(db.exec("WITH RECURSIVE n(i) AS (SELECT 2 UNION ALL SELECT i + 1 FROM n"
                            " WHERE i < 999) INSERT INTO setting_history(at_utc_us, server,"
                            " address, offset_us, uncertainty_us, round_trip_us, queries, set_by)"
                            " SELECT " +
                            std::to_string(Start) + " + i, 's', 'a', i, 0, 0, 1, 'daily' FROM n"));
    }
    // 999 rows lie below the limit, so nothing has been dropped yet.
    ASSERT_EQ(hive.ReadSettings().size(), 999u);
    ASSERT_EQ(hive.AppendSetting(record(Start + Day, 1000)), Written::Written);
    // The append brings the count to exactly 1000, and the oldest row, offset 1, is still first.
    EXPECT_EQ(hive.ReadSettings().size(), 1000u);
    EXPECT_EQ(hive.ReadSettings().front().offsetMicros, 1);
    // Past the limit the oldest go, one for one.
    ASSERT_EQ(hive.AppendSetting(record(Start + 2 * Day, 1001)), Written::Written);
    ASSERT_EQ(hive.AppendSetting(record(Start + 3 * Day, 1002)), Written::Written);
    const auto kept = hive.ReadSettings();
    ASSERT_EQ(kept.size(), 1000u);
    EXPECT_EQ(kept.front().offsetMicros, 3);
    EXPECT_EQ(kept.back().offsetMicros, 1002);
    // The count is taken in the file itself, so the old rows were deleted and not just left out of
    // ReadSettings.
    EXPECT_EQ(HiveInspector(path()).rows("SELECT count(*) FROM setting_history"),
              std::vector<std::string>{"1000"});
}

TEST_F(SettingHistoryTest, AFileNotOursIsNeverWritten) {
    // A foreign table, a history table under an unknown user_version, and user_version 1 with none
    // of the registry's tables: none of these is taken as the hive's file.
    const char* files[] = {
        "CREATE TABLE notes(id INTEGER PRIMARY KEY, body TEXT);",
        "CREATE TABLE setting_history(x); PRAGMA user_version = 3;",
        "CREATE TABLE t(x); PRAGMA user_version = 1;",
    };
    for (const char* sql : files) {
        // SCOPED_TRACE adds the case's SQL to any failure inside this loop body.
        SCOPED_TRACE(sql);
        // Each case starts with no folder, so files from earlier cases cannot mix in.
        QDir(QString::fromStdString(folder())).removeRecursively();
        fileMadeBy(sql);
        const std::string before = bytes();
        RegistryHive hive(path());
        // KeyFailed refuses the whole file, and the bytes check shows that not even the history
        // table was added.
        EXPECT_EQ(hive.AppendSetting(record(Start, 1)), Written::KeyFailed);
        EXPECT_TRUE(hive.ReadSettings().empty());
        EXPECT_EQ(bytes(), before);
    }
    // Nor a damaged one.
    QDir(QString::fromStdString(folder())).removeRecursively();
    QDir().mkpath(QString::fromStdString(folder()));
    // 4096 bytes of 'x' are not an SQLite database.
    std::ofstream(path()) << std::string(4096, 'x');
    const std::string junk = bytes();
    RegistryHive hive(path());
    EXPECT_EQ(hive.AppendSetting(record(Start, 1)), Written::KeyFailed);
    EXPECT_EQ(bytes(), junk);
}

TEST_F(SettingHistoryTest, AHistoryTableOfAnotherShapeIsLeftAsItIs) {
    // Ours in every other way: the registry goes on, the history is not
    // written and reads as none.
    RegistryHive hive(path());
    TRegIniFile(hive, "HORAVANE.INI").WriteString("All", "Host", "time.test");
    // The table is planted after a registry write, so the file is already the hive's own in every
    // other way.
    ASSERT_TRUE(HiveInspector(path()).exec(
        "CREATE TABLE setting_history(id INTEGER PRIMARY KEY, note TEXT);"
        "INSERT INTO setting_history(note) VALUES('kept');"));
    // ValueFailed, unlike KeyFailed for a file not ours: the file is accepted, but the table's
    // columns do not match.
    EXPECT_EQ(hive.AppendSetting(record(Start, 1)), Written::ValueFailed);
    EXPECT_TRUE(hive.ReadSettings().empty());
    // The planted row survives, so the hive neither drops nor rebuilds a table of another shape.
    EXPECT_EQ(HiveInspector(path()).rows("SELECT note FROM setting_history"),
              std::vector<std::string>{"kept"});
    EXPECT_EQ(TRegIniFile(hive, "HORAVANE.INI").ReadString("All", "Host", ""), "time.test");
}

TEST_F(SettingHistoryTest, AFileWithTheHistoryIsStillOurs) {
    // Also in the form files had before the schema's version was set.
    RegistryHive hive(path());
    ASSERT_EQ(hive.AppendSetting(record(Start, 1)), Written::Written);
    // user_version 0 beside the registry and history tables must still count as the hive's file.
    ASSERT_TRUE(HiveInspector(path()).exec("PRAGMA user_version = 0"));
    EXPECT_EQ(hive.State(), RegistryHive::FileState::Usable);
    EXPECT_EQ(hive.AppendSetting(record(Start + Day, 2)), Written::Written);
    EXPECT_EQ(hive.ReadSettings().size(), 2u);
}

TEST_F(SettingHistoryTest, RowsNoSettingCouldHaveWrittenAreLeftOut) {
    RegistryHive hive(path());
    ASSERT_EQ(hive.AppendSetting(record(Start, 1)), Written::Written);
    const char* columns = "INSERT INTO setting_history(at_utc_us, server, address, offset_us,"
                          " uncertainty_us, round_trip_us, queries, set_by) VALUES";
    // Each row breaks one rule that ReadSettings checks, as its comment says.
    const char* rows[] = {
        "('x', 's', 'a', 0, 0, 0, 1, 'daily')",        // a time that is text
        "(-1, 's', 'a', 0, 0, 0, 1, 'daily')",         // before the epoch
        "(1, 's', 'a', 9e18, 0, 0, 1, 'daily')",       // an offset of no clock
        "(1, 's', 'a', 0, -5, 0, 1, 'daily')",         // a negative doubt
        "(1, 's', 'a', 0, 0, 0, 0, 'daily')",          // no query
        "(1, 's', 'a', 0, 0, 0, 1, 'somebody')",       // by nobody we know
        "(1, X'00FF', 'a', 0, 0, 0, 1, 'user')",       // a server that is no text
        "(1, 's', 'a', 0, 0, 99999999999, 1, 'user')", // a round trip of days
    };
    HiveInspector db(path());
    for (const char* row : rows) {
        ASSERT_TRUE(db.exec(std::string(columns) + row)) << row;
    }
    // An append still succeeds with the bad rows in the table.
    ASSERT_EQ(hive.AppendSetting(record(Start + Day, 2)), Written::Written);
    const auto read = hive.ReadSettings();
    // Only the two appended records come back, offsets 1 and then 2.
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].offsetMicros, 1);
    EXPECT_EQ(read[1].offsetMicros, 2);
}

TEST_F(SettingHistoryTest, LongTextsAreCutBetweenCharacters) {
    RegistryHive hive(path());
    SettingRecord r = record(Start, 1);
    // 254 ASCII bytes followed by the two bytes of é: the limit falls inside é, so the cut drops
    // the whole character instead of half of it.
    r.server = std::string(254, 'a') + "\xC3\xA9" + "tail"; // é across the limit
    // 400 ASCII digits are cut to exactly SettingRecordTextLimit bytes.
    r.address = std::string(400, '1');
    ASSERT_EQ(hive.AppendSetting(r), Written::Written);
    const auto read = hive.ReadSettings();
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].server, std::string(254, 'a'));
    EXPECT_EQ(read[0].address, std::string(SettingRecordTextLimit, '1'));
}

// A value of any size planted in the file is read by its first bytes only:
// SQLite's own allocations stay far below the value, and no row is sorted
// whole.
TEST_F(SettingHistoryTest, APlantedHugeValueIsNeverReadWhole) {
    // 50 million; hex() of a zeroblob of half that size gives a text of Huge characters, all '0'.
    constexpr int Huge = 50 * 1000 * 1000;
    {
        RegistryHive hive(path());
        ASSERT_EQ(hive.AppendSetting(record(Start, 1)), Written::Written);
        HiveInspector db(path());
        const std::string huge = "hex(zeroblob(" + std::to_string(Huge / 2) + "))";
        // A row whose server and address are Huge-character texts; it is kept, with each text cut
        // to the limit.
        ASSERT_TRUE(db.exec("INSERT INTO setting_history(at_utc_us, server, address, offset_us,"
                            " uncertainty_us, round_trip_us, queries, set_by) VALUES(" +
                            std::to_string(Start + Day) + ", " + huge + ", " + huge +
                            ", 2, 0, 0, 1, 'daily')"));
        // A row whose offset is a Huge-byte blob and whose maker is a Huge-character text; it is
        // left out.
        ASSERT_TRUE(db.exec("INSERT INTO setting_history(at_utc_us, server, address, offset_us,"
                            " uncertainty_us, round_trip_us, queries, set_by) VALUES(" +
                            std::to_string(Start + 2 * Day) + ", 's', 'a', zeroblob(" +
                            std::to_string(Huge) + "), 0, 0, 1, " + huge + ")"));
        // The append also runs past the planted rows; the scope then closes both connections
        // before the measured read.
        ASSERT_EQ(hive.AppendSetting(record(Start + 3 * Day, 3)), Written::Written);
    }
    RegistryHive hive(path());
    // Resetting the high-water mark makes the peak read next belong to ReadSettings alone.
    sqlite3_memory_highwater(1);
    const auto read = hive.ReadSettings();
    const sqlite3_int64 most = sqlite3_memory_highwater(0);
    // 8 MB lies far below the 50 MB values, so reading any planted value whole would fail this
    // check.
    EXPECT_LT(most, 8 * 1000 * 1000) << "bytes SQLite held at most while reading";
    ASSERT_EQ(read.size(), 3u) << "the row of a planted offset and maker is left out";
    EXPECT_EQ(read[0].offsetMicros, 1);
    // The planted texts come back as their first SettingRecordTextLimit zeros.
    EXPECT_EQ(read[1].server, std::string(SettingRecordTextLimit, '0'));
    EXPECT_EQ(read[1].address, std::string(SettingRecordTextLimit, '0'));
    EXPECT_EQ(read[2].offsetMicros, 3);
}

TEST_F(SettingHistoryTest, AReadOnlyFileSaysSoAndKeepsItsHistory) {
    RegistryHive hive(path());
    ASSERT_EQ(hive.AppendSetting(record(Start, 1)), Written::Written);
    // Where the platform gives no way to make the folder read-only, the test is skipped rather
    // than failed.
    if (!MakeFolderReadOnly(folder())) {
        GTEST_SKIP() << "no way to make a folder read-only here";
    }
    // ReadOnly is its own result, apart from KeyFailed and ValueFailed, and the earlier record can
    // still be read.
    EXPECT_EQ(hive.AppendSetting(record(Start + Day, 2)), Written::ReadOnly);
    EXPECT_EQ(hive.ReadSettings().size(), 1u);
    // Writable again, so the folder can go.
    (void)::umount(folder().c_str());
    (void)::chmod(folder().c_str(), 0700);
}

} // namespace

} // namespace horavane
