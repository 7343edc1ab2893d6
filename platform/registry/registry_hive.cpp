#include "platform/registry/registry_hive.h"

#include "platform/errors.h"
#include "platform/registry/config_home.h"
#include "platform/registry/setting_history_table.h"
#include "platform/registry/sqlite_statement.h"
#include "platform/shell/autostart_entry.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <mutex>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace horavane {

namespace {

// Long enough for another copy's whole save, short enough that a file held
// by another program does not freeze the window for long. Waited once per
// session, never per value.
constexpr int BusyTimeoutMs = 3000;

struct CloseDatabase {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Database = std::unique_ptr<sqlite3, CloseDatabase>;

int exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

void bindText(sqlite3_stmt* s, int index, const std::string& text) {
    sqlite3_bind_text(s, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// "\Software\X\" and "Software\X" name the same key.
std::string normalizeKey(const std::string& path) {
    const auto first = path.find_first_not_of('\\');
    if (first == std::string::npos) {
        return {};
    }
    const auto last = path.find_last_not_of('\\');
    return path.substr(first, last - first + 1);
}

bool sameKey(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

bool busy(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

bool readOnly(int rc) {
    return (rc & 0xff) == SQLITE_READONLY;
}

bool damaged(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

std::string folderOf(const std::string& path) {
    const std::string folder = std::filesystem::path(path).parent_path().string();
    return folder.empty() ? "." : folder;
}

bool writable(const std::string& path) {
    return ::access(path.c_str(), W_OK) == 0 && ::access(folderOf(path).c_str(), W_OK) == 0;
}

// A file URI for SQLite: only the characters its parser treats specially are
// escaped.
std::string fileUri(const std::string& path, const char* query) {
    static const char* hex = "0123456789ABCDEF";
    std::string uri = "file:";
    for (const unsigned char c : path) {
        if (c == '%' || c == '?' || c == '#' || c < 0x20 || c >= 0x7f) {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 0xf];
        } else {
            uri += static_cast<char>(c);
        }
    }
    return uri + query;
}

// A failure of the system under the file (space, permission, quota, an I/O
// error), as opposed to one of the file's content.
bool systemFailure(int rc) {
    switch (rc & 0xff) {
    case SQLITE_FULL:
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_NOLFS:
        return true;
    default:
        return false;
    }
}

// What made a call fail, in the system's own words where the system said it
// ("No space left on device", "Disk quota exceeded"), else SQLite's.
std::string causeOf(sqlite3* db, int rc) {
    // SQLite's name for a write the disk refused for want of space.
    if ((rc & 0xff) == SQLITE_FULL) {
        return std::strerror(ENOSPC);
    }
    const int err = db != nullptr ? sqlite3_system_errno(db) : 0;
    if (err != 0 && systemFailure(rc)) {
        return std::strerror(err);
    }
    return db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
}

// What a first start made for the file, so that a file it could not make
// whole is taken away again.
struct Created {
    bool folder = false;
    bool file = false;
};

// Creates the folder (private) and an empty file (private) before SQLite
// touches them. Returns 0, or the errno of what could not be made.
int createPrivateFile(const std::string& path, Created& created) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path folder = folderOf(path);
    if (!fs::exists(folder, ec)) {
        if (!fs::create_directories(folder, ec)) {
            return ec.value() != 0 ? ec.value() : EACCES;
        }
        created.folder = true;
        ::chmod(folder.c_str(), 0700);
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int err = errno;
        if (err == EEXIST) {
            return 0;
        }
        if (created.folder) {
            ::rmdir(folder.c_str());
            created.folder = false;
        }
        return err;
    }
    created.file = true;
    ::close(fd);
    return 0;
}

// Takes away what a first start made and could not make whole: the file,
// the files SQLite keeps beside it, the folder if it is empty.
void removeCreated(const std::string& path, const Created& created) {
    if (created.file) {
        for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
            ::unlink((path + suffix).c_str());
        }
    }
    if (created.folder) {
        ::rmdir(folderOf(path).c_str());
    }
}

// A session reads or writes a few pages of a small file, and start-up
// reads the settings before its first frame: no page cache memory set aside
// ahead of use, and no lookaside memory for each connection. Set once,
// before SQLite starts; should something else have started it, SQLite keeps
// its own defaults.
void configureOnce() {
    static const bool configured = [] {
        sqlite3_config(SQLITE_CONFIG_PAGECACHE, nullptr, 0, 0);
        sqlite3_config(SQLITE_CONFIG_LOOKASIDE, 0, 0);
        return true;
    }();
    (void)configured;
}

bool hasOurTables(sqlite3* db) {
    return prepare(db, "SELECT path FROM reg_keys LIMIT 0") != nullptr &&
           prepare(db, "SELECT key_path, name, type, data FROM reg_values LIMIT 0") != nullptr;
}

// The tables and other objects of the file that are not the hive's own.
int foreignObjects(sqlite3* db) {
    Statement s = prepare(db, "SELECT count(*) FROM sqlite_schema WHERE name NOT IN"
                              " ('reg_keys', 'reg_values', 'setting_history')"
                              " AND name NOT LIKE 'sqlite_autoindex_reg_%'");
    if (!s || sqlite3_step(s.get()) != SQLITE_ROW) {
        return -1;
    }
    return sqlite3_column_int(s.get(), 0);
}

int objectCount(sqlite3* db) {
    Statement s = prepare(db, "SELECT count(*) FROM sqlite_schema");
    if (!s || sqlite3_step(s.get()) != SQLITE_ROW) {
        return -1;
    }
    return sqlite3_column_int(s.get(), 0);
}

// SQLite's quick check (the integrity check without the cross-check of
// indexes against tables), once for each state of a file: the same file,
// unchanged since (device, inode, size, time of change), is not read whole
// again. One state is kept for each path, the last found sound. Returns SQLITE_OK, SQLITE_CORRUPT
// for a file the check finds damaged, or the code the check failed with.
int checkedOnce(sqlite3* db, const std::string& path) {
    static std::mutex mutex;
    static std::map<std::string, std::string> sound;
    struct stat st {};
    std::string identity;
    if (::stat(path.c_str(), &st) == 0) {
        identity = std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" +
                   std::to_string(st.st_size) + ":" + std::to_string(st.st_mtim.tv_sec) + "." +
                   std::to_string(st.st_mtim.tv_nsec);
    }
    {
        const std::lock_guard<std::mutex> lock(mutex);
        const auto known = sound.find(path);
        if (!identity.empty() && known != sound.end() && known->second == identity) {
            return SQLITE_OK;
        }
    }
    Statement check = prepare(db, "PRAGMA quick_check(1)");
    if (!check) {
        return sqlite3_errcode(db) != SQLITE_OK ? sqlite3_errcode(db) : SQLITE_CORRUPT;
    }
    const int rc = sqlite3_step(check.get());
    if (rc != SQLITE_ROW) {
        return rc;
    }
    const auto* verdict = reinterpret_cast<const char*>(sqlite3_column_text(check.get(), 0));
    if (verdict == nullptr || std::string(verdict) != "ok") {
        return SQLITE_CORRUPT;
    }
    const std::lock_guard<std::mutex> lock(mutex);
    if (!identity.empty()) {
        sound[path] = identity;
    }
    return SQLITE_OK;
}

constexpr const char* Schema =
    "CREATE TABLE IF NOT EXISTS reg_keys(path TEXT PRIMARY KEY COLLATE NOCASE);"
    "CREATE TABLE IF NOT EXISTS reg_values(key_path TEXT NOT NULL COLLATE NOCASE,"
    " name TEXT NOT NULL COLLATE NOCASE, type INTEGER NOT NULL,"
    " data BLOB NOT NULL, PRIMARY KEY(key_path, name));"
    "PRAGMA user_version = 1;";

} // namespace

struct RegistryHive::Session::Impl {
    std::string path;
    std::string autostartFolder;
    Database db;
    FileState state = FileState::Missing;
    bool inTransaction = false;
    bool hasSchema = false;
    // Why the last write failed, as a sentence naming the file; empty when
    // the state alone says it.
    std::string failure;
    Created created;
    bool committed = false;

    Impl(std::string file, std::string autostart, Mode mode)
        : path(std::move(file)), autostartFolder(std::move(autostart)) {
        std::error_code ec;
        const bool exists = std::filesystem::exists(path, ec);
        if (!exists && mode == Mode::Read) {
            return;
        }
        if (!exists) {
            if (const int err = createPrivateFile(path, created)) {
                // A folder or file this user may not make is read-only to
                // them; anything else (a full disk, a quota) is said as it is.
                if (err == EACCES || err == EPERM || err == EROFS) {
                    state = FileState::ReadOnly;
                } else {
                    giveUp(std::strerror(err));
                }
                return;
            }
        }
        if (exists && ::access(path.c_str(), R_OK) != 0) {
            // Another user's file, say: its settings cannot be read, so the
            // defaults are in use, and it is never written.
            state = FileState::Unreadable;
            failure = "The settings file " + path + " cannot be read: " + std::strerror(errno);
            return;
        }
        const bool canWrite = writable(path);
        const int rc = open(mode, canWrite, false);
        if (rc != SQLITE_OK && systemFailure(rc)) {
            const std::string cause = causeOf(db.get(), rc);
            if (mode == Mode::Read && exists) {
                // Reading may need a journal or the files SQLite keeps beside
                // a file of an earlier version in WAL mode, and a full disk
                // cannot take them: the file itself is read as it stands, and
                // the cause is kept for the first save.
                end();
                if (open(mode, false, true) == SQLITE_OK) {
                    if (state == FileState::ReadOnly) {
                        state = FileState::Unwritable;
                        failure = SettingsFileNotWrittenMessage(path, cause);
                    }
                    return;
                }
            }
            giveUp(cause);
        }
    }

    ~Impl() { end(); }

    // The system will not let the file be written: the session ends here,
    // with the cause kept for the message.
    void giveUp(const std::string& cause) {
        state = FileState::Unwritable;
        failure = SettingsFileNotWrittenMessage(path, cause);
        end();
    }

    // Ends the transaction and the connection. A file this session made at a
    // first start, which the system then would not let it fill, goes with
    // them: no empty file is left behind. (Only then: a file another copy
    // is filling at the same moment is never taken away.)
    void end() {
        if (inTransaction) {
            exec(db.get(), "ROLLBACK");
            inTransaction = false;
        }
        db.reset();
        if (!committed && state == FileState::Unwritable && (created.file || created.folder)) {
            removeCreated(path, created);
            created = {};
        }
    }

    // Opens the file, begins the session's transaction and tells what the
    // file is. Returns the SQLite code of a failure the system caused (the
    // state then says nothing yet), else SQLITE_OK with the state set.
    int open(Mode mode, bool canWrite, bool asItStands) {
        configureOnce();
        sqlite3* raw = nullptr;
        int rc = 0;
        if (canWrite) {
            rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                                 nullptr);
        } else {
            // Nothing may be created beside a file we cannot write, so the
            // file is read as it stands, without journal or shared memory.
            rc = sqlite3_open_v2(fileUri(path, "?immutable=1").c_str(), &raw,
                                 SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX,
                                 nullptr);
        }
        db.reset(raw);
        if (rc != SQLITE_OK) {
            if (systemFailure(rc)) {
                return rc;
            }
            state = FileState::Damaged;
            db.reset();
            return SQLITE_OK;
        }
        sqlite3_busy_timeout(db.get(), BusyTimeoutMs);
        // The file keeps SQLite's rollback journal: a read then opens the
        // file alone, where write-ahead logging would create and map its
        // log and index beside it for every read. One copy runs per user,
        // so readers and writers of two copies seldom meet, and a reader
        // that meets a save waits the busy time-out for it.
        const bool writing = mode == Mode::Write && canWrite;
        rc = exec(db.get(), writing ? "BEGIN IMMEDIATE" : "BEGIN");
        if (rc != SQLITE_OK) {
            if (systemFailure(rc)) {
                return rc;
            }
            state = busy(rc) ? FileState::Locked : FileState::Damaged;
            return SQLITE_OK;
        }
        inTransaction = true;
        // Reading the header tells a damaged or busy file before anything
        // is written.
        Statement s = prepare(db.get(), "PRAGMA user_version");
        rc = s ? sqlite3_step(s.get()) : sqlite3_errcode(db.get());
        if (rc != SQLITE_ROW) {
            if (systemFailure(rc)) {
                return rc;
            }
            state = busy(rc) ? FileState::Locked : FileState::Damaged;
            return SQLITE_OK;
        }
        const int version = sqlite3_column_int(s.get(), 0);
        s.reset();
        // The file is a few pages: a cache of a few pages is plenty.
        exec(db.get(), "PRAGMA cache_size=8");
        // A sound header says nothing of the pages past it: SQLite's own
        // check, once for each state of the file, tells a damaged file
        // before its schema is taken for another program's or a write
        // fails on a bad page.
        rc = checkedOnce(db.get(), path);
        if (rc != SQLITE_OK) {
            if (systemFailure(rc)) {
                return rc;
            }
            state = busy(rc) ? FileState::Locked : FileState::Damaged;
            return SQLITE_OK;
        }
        if (version == 1 && hasOurTables(db.get())) {
            hasSchema = true;
        } else if (version == 0 && objectCount(db.get()) == 0) {
            hasSchema = false; // empty: ours to fill
        } else if (version == 0 && foreignObjects(db.get()) == 0 && hasOurTables(db.get())) {
            hasSchema = true; // our tables before the version was set
        } else {
            state = FileState::Foreign;
            return SQLITE_OK;
        }
        state = canWrite && !asItStands ? FileState::Usable : FileState::ReadOnly;
        if (writing && (!hasSchema || version == 0)) {
            rc = exec(db.get(), Schema);
            hasSchema = rc == SQLITE_OK;
            if (systemFailure(rc)) {
                return rc;
            }
        }
        return SQLITE_OK;
    }

    // Whether the key's values are mirrored as autostart entries.
    bool mirrored(const std::string& key) const {
        return !autostartFolder.empty() && sameKey(key, RunKeyPath);
    }

    // A value's name as stored (names match whatever their letter case);
    // empty when there is no such value.
    std::string storedName(const std::string& key, const std::string& name) {
        Statement s = prepare(db.get(), "SELECT name FROM reg_values"
                                        " WHERE key_path = ?1 AND name = ?2");
        if (!s) {
            return {};
        }
        bindText(s.get(), 1, key);
        bindText(s.get(), 2, name);
        if (sqlite3_step(s.get()) != SQLITE_ROW) {
            return {};
        }
        return reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0));
    }

    bool readable() const {
        return db != nullptr && hasSchema &&
               (state == FileState::Usable || state == FileState::ReadOnly ||
                state == FileState::Unwritable);
    }

    // Why a write cannot happen, or Written when it can.
    WriteResult writeRefusal() const {
        switch (state) {
        case FileState::Usable:
            return hasSchema ? WriteResult::Written : WriteResult::KeyFailed;
        case FileState::ReadOnly:
            return WriteResult::ReadOnly;
        case FileState::Locked:
            return WriteResult::InUse;
        case FileState::Unwritable:
            return WriteResult::Unwritable;
        default:
            return WriteResult::KeyFailed;
        }
    }

    // Keeps why a write failed, and says what kind of failure it was. A
    // failure that is not SQLite's (rc SQLITE_OK) has said why itself.
    WriteResult failed(int rc, WriteResult result) {
        if (rc == SQLITE_OK) {
            return result;
        }
        if (readOnly(rc)) {
            failure = SettingsFileReadOnlyMessage(path);
            return WriteResult::ReadOnly;
        }
        if (busy(rc)) {
            failure = SettingsFileInUseMessage(path);
            return WriteResult::InUse;
        }
        if (damaged(rc)) {
            // Not a write the system refused: a page of the file is bad.
            failure = "The settings file " + path + " is damaged";
            state = FileState::Damaged;
            return result;
        }
        failure = SettingsFileNotWrittenMessage(path, causeOf(db.get(), rc));
        if (!systemFailure(rc)) {
            return result;
        }
        // The system refuses: so it will the session's further writes.
        state = FileState::Unwritable;
        return WriteResult::Unwritable;
    }

    bool keyExists(const std::string& key) {
        Statement s = prepare(db.get(), "SELECT 1 FROM reg_keys WHERE path = ?1");
        if (!s) {
            return false;
        }
        bindText(s.get(), 1, key);
        return sqlite3_step(s.get()) == SQLITE_ROW;
    }

    // The key and every key above it, as the registry creates them.
    int createKey(const std::string& key) {
        Statement s = prepare(db.get(), "INSERT OR IGNORE INTO reg_keys(path) VALUES(?1)");
        if (!s) {
            return sqlite3_errcode(db.get());
        }
        for (std::size_t end = key.find('\\');; end = key.find('\\', end + 1)) {
            sqlite3_reset(s.get());
            bindText(s.get(), 1, key.substr(0, end));
            const int rc = sqlite3_step(s.get());
            if (rc != SQLITE_DONE) {
                return rc;
            }
            if (end == std::string::npos) {
                return SQLITE_OK;
            }
        }
    }

    // Runs `work` inside a savepoint: all of it or none of it.
    template <typename Work> WriteResult unit(Work work) {
        if (const WriteResult refusal = writeRefusal(); refusal != WriteResult::Written) {
            return refusal;
        }
        if (const int rc = exec(db.get(), "SAVEPOINT value"); rc != SQLITE_OK) {
            return failed(rc, WriteResult::KeyFailed);
        }
        int rc = SQLITE_OK;
        const WriteResult result = work(rc);
        if (result == WriteResult::Written) {
            exec(db.get(), "RELEASE value");
            return result;
        }
        // The cause is read before the rollback, which would replace it.
        const WriteResult kind = failed(rc, result);
        exec(db.get(), "ROLLBACK TO value");
        exec(db.get(), "RELEASE value");
        return kind;
    }
};

RegistryHive::Session::Session(const RegistryHive& hive, Mode mode)
    : m_impl(std::make_unique<Impl>(hive.path(), hive.autostartFolder(), mode)) {}

RegistryHive::Session::~Session() {
    Commit();
}

RegistryHive::FileState RegistryHive::Session::state() const {
    return m_impl->state;
}

bool RegistryHive::Session::KeyExists(const std::string& keyPath) {
    return m_impl->readable() && m_impl->keyExists(normalizeKey(keyPath));
}

bool RegistryHive::Session::CreateKey(const std::string& keyPath) {
    const std::string key = normalizeKey(keyPath);
    return m_impl->unit([&](int& rc) {
        rc = m_impl->createKey(key);
        return rc == SQLITE_OK ? WriteResult::Written : WriteResult::KeyFailed;
    }) == WriteResult::Written;
}

std::optional<RegistryHive::Value> RegistryHive::Session::ReadValue(const std::string& keyPath,
                                                                    const std::string& name) {
    const std::string key = normalizeKey(keyPath);
    if (!m_impl->readable() || !m_impl->keyExists(key)) {
        return std::nullopt;
    }
    Statement s = prepare(m_impl->db.get(), "SELECT type, data FROM reg_values"
                                            " WHERE key_path = ?1 AND name = ?2");
    if (!s) {
        throw ERegistryException("Failed to get data for '" + name + "'");
    }
    bindText(s.get(), 1, key);
    bindText(s.get(), 2, name);
    const int rc = sqlite3_step(s.get());
    if (rc == SQLITE_DONE) {
        return std::nullopt;
    }
    if (rc != SQLITE_ROW) {
        throw ERegistryException("Failed to get data for '" + name + "'");
    }
    Value v;
    v.type = sqlite3_column_int(s.get(), 0);
    const void* blob = sqlite3_column_blob(s.get(), 1);
    const int size = sqlite3_column_bytes(s.get(), 1);
    if (blob != nullptr && size > 0) {
        v.data.assign(static_cast<const char*>(blob), static_cast<std::size_t>(size));
    }
    return v;
}

RegistryHive::WriteResult RegistryHive::Session::WriteValue(const std::string& keyPath,
                                                            const std::string& name, int type,
                                                            const std::string& data,
                                                            AutostartSwitch autostartSwitch) {
    const std::string key = normalizeKey(keyPath);
    return m_impl->unit([&](int& rc) {
        rc = m_impl->createKey(key);
        if (rc != SQLITE_OK) {
            return WriteResult::KeyFailed;
        }
        const std::string before = m_impl->mirrored(key) ? m_impl->storedName(key, name) : "";
        Statement s = prepare(m_impl->db.get(),
                              "INSERT OR REPLACE INTO reg_values(key_path, name, type, data)"
                              " VALUES(?1, ?2, ?3, ?4)");
        if (!s) {
            rc = sqlite3_errcode(m_impl->db.get());
            return WriteResult::ValueFailed;
        }
        bindText(s.get(), 1, key);
        bindText(s.get(), 2, name);
        sqlite3_bind_int(s.get(), 3, type);
        sqlite3_bind_blob(s.get(), 4, data.data(), static_cast<int>(data.size()), SQLITE_TRANSIENT);
        rc = sqlite3_step(s.get());
        if (rc != SQLITE_DONE) {
            return WriteResult::ValueFailed;
        }
        // The desktop's own logon list follows the Run key; when its file
        // cannot be written the value is not written either, so the two
        // always agree.
        if (m_impl->mirrored(key)) {
            std::string why;
            if (!WriteAutostartEntry(m_impl->autostartFolder, name, data.substr(0, data.find('\0')),
                                     autostartSwitch, &why)) {
                m_impl->failure = LogonEntryNotWrittenMessage(
                    AutostartEntryPath(m_impl->autostartFolder, name), why);
                rc = SQLITE_OK;
                return WriteResult::ValueFailed;
            }
            // The same value under another letter case had a file of its own.
            if (!before.empty() && before != name) {
                RemoveAutostartEntry(m_impl->autostartFolder, before);
            }
        }
        return WriteResult::Written;
    });
}

RegistryHive::WriteResult RegistryHive::Session::DeleteValue(const std::string& keyPath,
                                                             const std::string& name) {
    const std::string key = normalizeKey(keyPath);
    return m_impl->unit([&](int& rc) {
        const std::string stored = m_impl->mirrored(key) ? m_impl->storedName(key, name) : "";
        Statement s =
            prepare(m_impl->db.get(), "DELETE FROM reg_values WHERE key_path = ?1 AND name = ?2");
        if (!s) {
            rc = sqlite3_errcode(m_impl->db.get());
            return WriteResult::ValueFailed;
        }
        bindText(s.get(), 1, key);
        bindText(s.get(), 2, name);
        rc = sqlite3_step(s.get());
        if (rc != SQLITE_DONE) {
            return WriteResult::ValueFailed;
        }
        const std::string entryName = stored.empty() ? name : stored;
        if (m_impl->mirrored(key) && !RemoveAutostartEntry(m_impl->autostartFolder, entryName)) {
            const std::string cause = std::strerror(errno);
            m_impl->failure = "The logon entry " +
                              AutostartEntryPath(m_impl->autostartFolder, entryName) +
                              " cannot be removed: " + cause;
            rc = SQLITE_OK;
            return WriteResult::ValueFailed;
        }
        return WriteResult::Written;
    });
}

RegistryHive::WriteResult RegistryHive::Session::AppendSetting(const SettingRecord& record) {
    return m_impl->unit([&](int& rc) {
        rc = AppendSettingRow(m_impl->db.get(), record, SettingHistoryLimit);
        return rc == SQLITE_OK ? WriteResult::Written : WriteResult::ValueFailed;
    });
}

std::vector<SettingRecord> RegistryHive::Session::ReadSettings() {
    if (!m_impl->readable()) {
        return {};
    }
    return ReadSettingRows(m_impl->db.get());
}

bool RegistryHive::Session::Commit() {
    if (!m_impl->inTransaction) {
        return true;
    }
    m_impl->inTransaction = false;
    const int rc = exec(m_impl->db.get(), "COMMIT");
    if (rc != SQLITE_OK) {
        // The cause is read before the rollback, which would replace it.
        m_impl->failed(rc, WriteResult::ValueFailed);
        exec(m_impl->db.get(), "ROLLBACK");
        if (m_impl->state == FileState::Unwritable) {
            // A first start's file that never held a whole save goes again.
            m_impl->end();
        }
        return false;
    }
    m_impl->committed = m_impl->committed || m_impl->hasSchema;
    if (m_impl->state == FileState::Usable) {
        // A file of an earlier version kept a write-ahead log; it takes the
        // rollback journal at its next save (once no other connection has
        // it open; else at a later one).
        Statement mode = prepare(m_impl->db.get(), "PRAGMA journal_mode");
        const unsigned char* name = nullptr;
        if (mode && sqlite3_step(mode.get()) == SQLITE_ROW) {
            name = sqlite3_column_text(mode.get(), 0);
        }
        if (name != nullptr && sqlite3_stricmp(reinterpret_cast<const char*>(name), "wal") == 0) {
            mode.reset();
            exec(m_impl->db.get(), "PRAGMA journal_mode=DELETE");
        }
    }
    return true;
}

std::string RegistryHive::Session::failure() const {
    if (!m_impl->failure.empty()) {
        return m_impl->failure;
    }
    const std::string& path = m_impl->path;
    switch (m_impl->state) {
    case FileState::ReadOnly:
        return SettingsFileReadOnlyMessage(path);
    case FileState::Locked:
        return SettingsFileInUseMessage(path);
    case FileState::Damaged:
        return "The settings file " + path + " is damaged";
    case FileState::Foreign:
        return "The settings file " + path + " belongs to another program";
    case FileState::Unreadable:
        return "The settings file " + path + " cannot be read";
    default:
        return SettingsFileNotWrittenMessage(path, "the reason is not known");
    }
}

void RegistryHive::Session::Rollback() {
    if (!m_impl->inTransaction) {
        return;
    }
    m_impl->inTransaction = false;
    exec(m_impl->db.get(), "ROLLBACK");
}

RegistryHive::RegistryHive(std::string path, std::string autostartFolder)
    : m_path(std::move(path)), m_autostartFolder(std::move(autostartFolder)) {}

std::string RegistryHive::DefaultPath() {
    return UserConfigHome() + "/horavane/registry.db";
}

RegistryHive::FileState RegistryHive::State() const {
    return Session(*this, Session::Mode::Read).state();
}

bool RegistryHive::OpenKey(const std::string& keyPath, bool create) {
    Session session(*this, create ? Session::Mode::Write : Session::Mode::Read);
    if (create && !session.KeyExists(keyPath)) {
        session.CreateKey(keyPath);
    }
    return session.KeyExists(keyPath);
}

bool RegistryHive::KeyExists(const std::string& keyPath) {
    return OpenKey(keyPath, false);
}

std::optional<RegistryHive::Value> RegistryHive::ReadValue(const std::string& keyPath,
                                                           const std::string& name) {
    return Session(*this, Session::Mode::Read).ReadValue(keyPath, name);
}

RegistryHive::WriteResult RegistryHive::WriteValue(const std::string& keyPath,
                                                   const std::string& name, int type,
                                                   const std::string& data) {
    Session session(*this, Session::Mode::Write);
    const WriteResult result = session.WriteValue(keyPath, name, type, data);
    if (!session.Commit() && result == WriteResult::Written) {
        return WriteResult::ValueFailed;
    }
    return result;
}

RegistryHive::WriteResult RegistryHive::DeleteValue(const std::string& keyPath,
                                                    const std::string& name) {
    Session session(*this, Session::Mode::Write);
    const WriteResult result = session.DeleteValue(keyPath, name);
    if (!session.Commit() && result == WriteResult::Written) {
        return WriteResult::ValueFailed;
    }
    return result;
}

RegistryHive::WriteResult RegistryHive::AppendSetting(const SettingRecord& record) {
    Session session(*this, Session::Mode::Write);
    const WriteResult result = session.AppendSetting(record);
    if (!session.Commit() && result == WriteResult::Written) {
        return WriteResult::ValueFailed;
    }
    return result;
}

std::vector<SettingRecord> RegistryHive::ReadSettings() {
    return Session(*this, Session::Mode::Read).ReadSettings();
}

std::string SettingsFolderOf(const std::string& path) {
    return folderOf(path);
}

bool SettingsFolderReadOnly(const std::string& path) {
    const std::string folder = folderOf(path);
    std::error_code ec;
    return std::filesystem::is_directory(folder, ec) && ::access(folder.c_str(), W_OK) != 0;
}

std::string SettingsFileReadOnlyMessage(const std::string& path) {
    if (SettingsFolderReadOnly(path)) {
        return "The settings folder " + folderOf(path) + " is read-only, so the settings file " +
               path + " cannot be written";
    }
    return "The settings file " + path + " is read-only";
}

std::string SettingsFileInUseMessage(const std::string& path) {
    return "The settings file " + path + " is in use by another program";
}

std::string SettingsFileNotWrittenMessage(const std::string& path, const std::string& cause) {
    return "The settings file " + path + " cannot be written: " + cause;
}

std::string LogonEntryNotWrittenMessage(const std::string& path, const std::string& cause) {
    return "The logon entry " + path + " cannot be written: " + cause;
}

TRegIniFile::TRegIniFile(RegistryHive& hive, std::string fileName, Access access)
    : m_hive(hive), m_key(std::move(fileName)),
      m_session(hive, access == Access::Read ? RegistryHive::Session::Mode::Read
                                             : RegistryHive::Session::Mode::Write) {
    m_keyExisted = m_session.KeyExists(m_key);
    if (!m_keyExisted && access == Access::ReadWrite) {
        (void)m_session.CreateKey(m_key);
    }
}

TRegIniFile::~TRegIniFile() {
    if (!m_closed) {
        m_session.Commit();
    }
}

void TRegIniFile::Close() {
    m_closed = true;
    if (!m_session.Commit()) {
        throw ERegistryException(m_session.failure());
    }
}

std::string TRegIniFile::ReadString(const std::string& section, const std::string& name,
                                    const std::string& defaultValue) {
    const auto value = m_session.ReadValue(m_key + "\\" + section, name);
    if (!value) {
        return defaultValue;
    }
    if (value->data.empty()) {
        return {};
    }
    if (value->type != RegistryHive::REG_SZ && value->type != RegistryHive::REG_EXPAND_SZ) {
        throw ERegistryException("Invalid data type for '" + name + "'");
    }
    return value->data.substr(0, value->data.find('\0'));
}

void TRegIniFile::WriteString(const std::string& section, const std::string& name,
                              const std::string& value) {
    std::string data = value;
    data.push_back('\0');
    switch (m_session.WriteValue(m_key + "\\" + section, name, RegistryHive::REG_SZ, data)) {
    case RegistryHive::WriteResult::Written:
        return;
    case RegistryHive::WriteResult::ReadOnly:
        throw ERegistryException(SettingsFileReadOnlyMessage(m_hive.path()));
    case RegistryHive::WriteResult::InUse:
        throw ERegistryException(SettingsFileInUseMessage(m_hive.path()));
    case RegistryHive::WriteResult::KeyFailed:
    case RegistryHive::WriteResult::ValueFailed:
    case RegistryHive::WriteResult::Unwritable:
        throw ERegistryException(m_session.failure());
    }
}

} // namespace horavane
