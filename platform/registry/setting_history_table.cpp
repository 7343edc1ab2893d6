#include "platform/registry/setting_history_table.h"

#include "platform/clock/clock.h"
#include "platform/registry/sqlite_statement.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <sqlite3.h>
#include <string>

namespace horavane {

namespace {

// Ids grow with each record, so their order is the order of the settings.
constexpr const char* CreateTable = "CREATE TABLE IF NOT EXISTS setting_history("
                                    "id INTEGER PRIMARY KEY,"
                                    " at_utc_us INTEGER NOT NULL,"
                                    " server TEXT NOT NULL,"
                                    " address TEXT NOT NULL,"
                                    " offset_us INTEGER NOT NULL,"
                                    " uncertainty_us INTEGER NOT NULL,"
                                    " round_trip_us INTEGER NOT NULL,"
                                    " queries INTEGER NOT NULL,"
                                    " set_by TEXT NOT NULL)";

// Bounds of what a record can hold. An offset of two centuries covers a
// clock at the epoch; a query's doubt and round trip stay far below a day,
// so a day is plenty.
constexpr std::int64_t MaxOffsetMicros = 200LL * 366 * 86400 * 1000000;
constexpr std::int64_t MaxDurationMicros = 86400LL * 1000000;
constexpr int MaxQueries = 1000;

constexpr const char* ByUser = "user";
constexpr const char* ByDaily = "daily";

// At most the limit, cut before a character rather than inside one.
std::string bounded(const std::string& text) {
    if (text.size() <= SettingRecordTextLimit) {
        return text;
    }
    std::size_t end = SettingRecordTextLimit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        --end;
    }
    return text.substr(0, end);
}

void bindText(sqlite3_stmt* s, int index, const std::string& text) {
    sqlite3_bind_text(s, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

bool integerAt(sqlite3_stmt* s, int column, std::int64_t low, std::int64_t high,
               std::int64_t& value) {
    if (sqlite3_column_type(s, column) != SQLITE_INTEGER) {
        return false;
    }
    value = sqlite3_column_int64(s, column);
    return value >= low && value <= high;
}

// The text columns are read through SQLite's incremental I/O: only their
// first bytes are ever loaded, so a value of any size planted in the file
// costs what a name of the limit's length costs. One handle per column,
// moved from row to row.
class TextColumn {
public:
    TextColumn(sqlite3* db, const char* column) : m_db(db), m_column(column) {}
    ~TextColumn() {
        if (m_blob != nullptr) {
            sqlite3_blob_close(m_blob);
        }
    }
    TextColumn(const TextColumn&) = delete;
    TextColumn& operator=(const TextColumn&) = delete;

    // The row's text, at most the limit and one byte more (which tells
    // bounded() where a character continues), or false when it cannot be
    // read.
    bool read(std::int64_t row, std::size_t most, std::string& value) {
        const int rc = m_blob == nullptr ? sqlite3_blob_open(m_db, "main", SettingHistoryTable,
                                                             m_column, row, 0, &m_blob)
                                         : sqlite3_blob_reopen(m_blob, row);
        if (rc != SQLITE_OK) {
            if (m_blob != nullptr) {
                sqlite3_blob_close(m_blob);
                m_blob = nullptr;
            }
            return false;
        }
        const auto size = static_cast<std::size_t>(sqlite3_blob_bytes(m_blob));
        value.assign(std::min(size, most), '\0');
        return sqlite3_blob_read(m_blob, value.data(), static_cast<int>(value.size()), 0) ==
               SQLITE_OK;
    }

private:
    sqlite3* m_db;
    const char* m_column;
    sqlite3_blob* m_blob = nullptr;
};

struct TextColumns {
    explicit TextColumns(sqlite3* db)
        : server(db, "server"), address(db, "address"), by(db, "set_by") {}
    TextColumn server;
    TextColumn address;
    TextColumn by;
};

bool textAt(sqlite3_stmt* s, int typeColumn, TextColumn& column, std::int64_t row,
            std::string& value) {
    const auto* type = reinterpret_cast<const char*>(sqlite3_column_text(s, typeColumn));
    if (type == nullptr || std::string(type) != "text" ||
        !column.read(row, SettingRecordTextLimit + 1, value)) {
        return false;
    }
    value = bounded(value);
    return true;
}

// Columns of the read: the row id, the integers (NULL where the column
// holds something else), then the types of the three texts.
bool recordAt(sqlite3_stmt* s, TextColumns& texts, SettingRecord& r) {
    const std::int64_t row = sqlite3_column_int64(s, 0);
    std::int64_t queries = 0;
    std::string by;
    if (!integerAt(s, 1, 0, INT64_MAX, r.atMicros) || !ClockCanHold(r.atMicros) ||
        !integerAt(s, 2, -MaxOffsetMicros, MaxOffsetMicros, r.offsetMicros) ||
        !integerAt(s, 3, 0, MaxDurationMicros, r.uncertaintyMicros) ||
        !integerAt(s, 4, 0, MaxDurationMicros, r.roundTripMicros) ||
        !integerAt(s, 5, 1, MaxQueries, queries) || !textAt(s, 6, texts.server, row, r.server) ||
        !textAt(s, 7, texts.address, row, r.address) || !textAt(s, 8, texts.by, row, by)) {
        return false;
    }
    r.queries = static_cast<int>(queries);
    if (by == ByUser) {
        r.by = SettingRecord::By::User;
    } else if (by == ByDaily) {
        r.by = SettingRecord::By::Daily;
    } else {
        return false;
    }
    return true;
}

bool tableExists(sqlite3* db) {
    Statement s = prepare(db, "SELECT 1 FROM sqlite_schema"
                              " WHERE type = 'table' AND name = 'setting_history'");
    return s && sqlite3_step(s.get()) == SQLITE_ROW;
}

} // namespace

int AppendSettingRow(sqlite3* db, const SettingRecord& record, int keep) {
    int rc = sqlite3_exec(db, CreateTable, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        return rc;
    }
    Statement insert = prepare(db, "INSERT INTO setting_history(at_utc_us, server, address,"
                                   " offset_us, uncertainty_us, round_trip_us, queries, set_by)"
                                   " VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
    if (!insert) {
        return sqlite3_errcode(db) != SQLITE_OK ? sqlite3_errcode(db) : SQLITE_ERROR;
    }
    sqlite3_bind_int64(insert.get(), 1, record.atMicros);
    bindText(insert.get(), 2, bounded(record.server));
    bindText(insert.get(), 3, bounded(record.address));
    sqlite3_bind_int64(insert.get(), 4, record.offsetMicros);
    sqlite3_bind_int64(insert.get(), 5, record.uncertaintyMicros);
    sqlite3_bind_int64(insert.get(), 6, record.roundTripMicros);
    sqlite3_bind_int(insert.get(), 7, record.queries);
    sqlite3_bind_text(insert.get(), 8, record.by == SettingRecord::By::Daily ? ByDaily : ByUser, -1,
                      SQLITE_STATIC);
    rc = sqlite3_step(insert.get());
    if (rc != SQLITE_DONE) {
        return rc;
    }
    Statement trim = prepare(db, "DELETE FROM setting_history WHERE id <= (SELECT id FROM"
                                 " setting_history ORDER BY id DESC LIMIT 1 OFFSET ?1)");
    if (!trim) {
        return sqlite3_errcode(db) != SQLITE_OK ? sqlite3_errcode(db) : SQLITE_ERROR;
    }
    sqlite3_bind_int(trim.get(), 1, keep);
    rc = sqlite3_step(trim.get());
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

std::vector<SettingRecord> ReadSettingRows(sqlite3* db) {
    std::vector<SettingRecord> records;
    if (!tableExists(db)) {
        return records;
    }
    // The newest first, in the table's own order (no sort), so a file grown
    // past the limit by other hands still gives at most the limit. typeof()
    // reads no value, and a column is read only where it holds an integer:
    // nothing whose size the file decides is loaded whole.
    Statement s =
        prepare(db, "SELECT id,"
                    " CASE WHEN typeof(at_utc_us) = 'integer' THEN at_utc_us END,"
                    " CASE WHEN typeof(offset_us) = 'integer' THEN offset_us END,"
                    " CASE WHEN typeof(uncertainty_us) = 'integer' THEN uncertainty_us END,"
                    " CASE WHEN typeof(round_trip_us) = 'integer' THEN round_trip_us END,"
                    " CASE WHEN typeof(queries) = 'integer' THEN queries END,"
                    " typeof(server), typeof(address), typeof(set_by)"
                    " FROM setting_history ORDER BY id DESC LIMIT ?1");
    if (!s) {
        return records;
    }
    sqlite3_bind_int(s.get(), 1, SettingHistoryLimit);
    TextColumns texts(db);
    while (sqlite3_step(s.get()) == SQLITE_ROW) {
        SettingRecord r;
        if (recordAt(s.get(), texts, r)) {
            records.push_back(std::move(r));
        }
    }
    std::reverse(records.begin(), records.end());
    return records;
}

} // namespace horavane
