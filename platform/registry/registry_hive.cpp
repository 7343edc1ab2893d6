#include "registry/registry_hive.h"

#include "errors.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct CloseDatabase {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Database = std::unique_ptr<sqlite3, CloseDatabase>;

struct FinalizeStatement {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Statement = std::unique_ptr<sqlite3_stmt, FinalizeStatement>;

Statement prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) {
        sqlite3_finalize(s);
        return nullptr;
    }
    return Statement(s);
}

bool exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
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

// Rolls back unless committed.
class Transaction {
public:
    explicit Transaction(sqlite3* db) : m_db(db), m_open(exec(db, "BEGIN IMMEDIATE")) {}
    ~Transaction() {
        if (m_open) {
            exec(m_db, "ROLLBACK");
        }
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    bool open() const { return m_open; }
    bool commit() {
        m_open = !exec(m_db, "COMMIT");
        return !m_open;
    }

private:
    sqlite3* m_db;
    bool m_open;
};

enum class Access { Read, Write };

// A connection to a hive whose file reads as one of ours; null when there is
// no such file (for reading), when it cannot be created (for writing), or
// when it is damaged or not a database. A damaged file is left as it is.
Database openHive(const std::string& path, Access access) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (access == Access::Read && !fs::exists(path, ec)) {
        return nullptr;
    }
    if (access == Access::Write && !fs::exists(path, ec)) {
        const fs::path folder = fs::path(path).parent_path();
        if (!folder.empty() && !fs::exists(folder, ec)) {
            fs::create_directories(folder, ec);
            ::chmod(folder.c_str(), 0700);
        }
        // Created private before SQLite touches it.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
        }
    }
    sqlite3* raw = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
    const int rc = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
    Database db(raw);
    if (rc != SQLITE_OK) {
        return nullptr;
    }
    // A second copy of the program saving at the same moment waits for us.
    sqlite3_busy_timeout(db.get(), 5000);

    // Reading the header tells a damaged file before anything is written.
    int version = -1;
    {
        Statement s = prepare(db.get(), "PRAGMA user_version");
        if (!s || sqlite3_step(s.get()) != SQLITE_ROW) {
            return nullptr;
        }
        version = sqlite3_column_int(s.get(), 0);
    }
    if (version == 0) {
        if (access == Access::Read) {
            return nullptr; // an empty file: nothing stored yet
        }
        Transaction t(db.get());
        if (!t.open() ||
            !exec(db.get(),
                  "CREATE TABLE IF NOT EXISTS reg_keys(path TEXT PRIMARY KEY COLLATE NOCASE);"
                  "CREATE TABLE IF NOT EXISTS reg_values(key_path TEXT NOT NULL COLLATE NOCASE,"
                  " name TEXT NOT NULL COLLATE NOCASE, type INTEGER NOT NULL,"
                  " data BLOB NOT NULL, PRIMARY KEY(key_path, name));"
                  "PRAGMA user_version = 1;") ||
            !t.commit()) {
            return nullptr;
        }
    }
    if (access == Access::Write) {
        exec(db.get(), "PRAGMA journal_mode=WAL");
    }
    return db;
}

bool keyExists(sqlite3* db, const std::string& key) {
    Statement s = prepare(db, "SELECT 1 FROM reg_keys WHERE path = ?1");
    if (!s) {
        return false;
    }
    bindText(s.get(), 1, key);
    return sqlite3_step(s.get()) == SQLITE_ROW;
}

// The key and every key above it, as the registry creates them.
bool createKey(sqlite3* db, const std::string& key) {
    Statement s = prepare(db, "INSERT OR IGNORE INTO reg_keys(path) VALUES(?1)");
    if (!s) {
        return false;
    }
    for (std::size_t end = key.find('\\');; end = key.find('\\', end + 1)) {
        const std::string prefix = key.substr(0, end);
        sqlite3_reset(s.get());
        bindText(s.get(), 1, prefix);
        if (sqlite3_step(s.get()) != SQLITE_DONE) {
            return false;
        }
        if (end == std::string::npos) {
            return true;
        }
    }
}

} // namespace

RegistryHive::RegistryHive(std::string path) : m_path(std::move(path)) {}

std::string RegistryHive::DefaultPath() {
    std::string base;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && *xdg == '/') {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        base = std::string(home) + "/.config";
    } else {
        base = ".config";
    }
    return base + "/horavane/registry.db";
}

RegistryHive::FileState RegistryHive::State() const {
    std::error_code ec;
    if (!std::filesystem::exists(m_path, ec)) {
        return FileState::Missing;
    }
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(m_path.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
    Database db(raw);
    if (rc != SQLITE_OK) {
        return FileState::Damaged;
    }
    sqlite3_busy_timeout(db.get(), 5000);
    Statement s = prepare(db.get(), "PRAGMA user_version");
    if (!s || sqlite3_step(s.get()) != SQLITE_ROW) {
        return FileState::Damaged;
    }
    return FileState::Usable;
}

bool RegistryHive::OpenKey(const std::string& keyPath, bool create) {
    const std::string key = normalizeKey(keyPath);
    Database db = openHive(m_path, create ? Access::Write : Access::Read);
    if (!db) {
        return false;
    }
    if (keyExists(db.get(), key) || !create) {
        return keyExists(db.get(), key);
    }
    Transaction t(db.get());
    return t.open() && createKey(db.get(), key) && t.commit();
}

bool RegistryHive::KeyExists(const std::string& keyPath) {
    return OpenKey(keyPath, false);
}

std::optional<RegistryHive::Value> RegistryHive::ReadValue(const std::string& keyPath,
                                                           const std::string& name) {
    const std::string key = normalizeKey(keyPath);
    Database db = openHive(m_path, Access::Read);
    if (!db || !keyExists(db.get(), key)) {
        return std::nullopt;
    }
    Statement s = prepare(db.get(), "SELECT type, data FROM reg_values"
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

RegistryHive::WriteResult RegistryHive::WriteValue(const std::string& keyPath,
                                                   const std::string& name, int type,
                                                   const std::string& data) {
    const std::string key = normalizeKey(keyPath);
    Database db = openHive(m_path, Access::Write);
    if (!db) {
        return WriteResult::KeyFailed;
    }
    Transaction t(db.get());
    if (!t.open() || !createKey(db.get(), key)) {
        return WriteResult::KeyFailed;
    }
    Statement s = prepare(db.get(), "INSERT OR REPLACE INTO reg_values(key_path, name, type, data)"
                                    " VALUES(?1, ?2, ?3, ?4)");
    if (!s) {
        return WriteResult::ValueFailed;
    }
    bindText(s.get(), 1, key);
    bindText(s.get(), 2, name);
    sqlite3_bind_int(s.get(), 3, type);
    sqlite3_bind_blob(s.get(), 4, data.data(), static_cast<int>(data.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(s.get()) != SQLITE_DONE || !t.commit()) {
        return WriteResult::ValueFailed;
    }
    return WriteResult::Written;
}

bool RegistryHive::DeleteValue(const std::string& keyPath, const std::string& name) {
    Database db = openHive(m_path, Access::Write);
    if (!db) {
        return false;
    }
    Statement s = prepare(db.get(), "DELETE FROM reg_values WHERE key_path = ?1 AND name = ?2");
    if (!s) {
        return false;
    }
    bindText(s.get(), 1, normalizeKey(keyPath));
    bindText(s.get(), 2, name);
    return sqlite3_step(s.get()) == SQLITE_DONE;
}

TRegIniFile::TRegIniFile(RegistryHive& hive, std::string fileName)
    : m_hive(hive), m_key(std::move(fileName)) {
    (void)m_hive.OpenKey(m_key, true);
}

std::string TRegIniFile::ReadString(const std::string& section, const std::string& name,
                                    const std::string& defaultValue) {
    const auto value = m_hive.ReadValue(m_key + "\\" + section, name);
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
    switch (m_hive.WriteValue(m_key + "\\" + section, name, RegistryHive::REG_SZ, data)) {
    case RegistryHive::WriteResult::Written:
        return;
    case RegistryHive::WriteResult::KeyFailed:
        throw ERegistryException("Failed to create key " + section);
    case RegistryHive::WriteResult::ValueFailed:
        throw ERegistryException("Failed to set data for '" + name + "'");
    }
}
