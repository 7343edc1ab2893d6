/*
 * Opens a hive's SQLite file read-write, without creating it, and lets a test query or change it
 * with SQL. rows turns each result row into one string, value builds on rows to fetch one stored
 * value of HORAVANE.INI\All, and exec runs statements whose results are not needed. The handle
 * lives as long as the object and is closed on destruction, which is why copying is deleted.
 */
#pragma once

#include <sqlite3.h>
#include <string>
#include <vector>

namespace horavane {

// Reads and tampers with a hive file directly, as a user's tools would.
class HiveInspector {
public:
    explicit HiveInspector(const std::string& path) {
        sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE, nullptr);
        // Waits up to 5000 ms for a lock held by another connection instead of failing at once
        // with SQLITE_BUSY.
        sqlite3_busy_timeout(m_db, 5000);
    }
    ~HiveInspector() { sqlite3_close_v2(m_db); }
    HiveInspector(const HiveInspector&) = delete;
    HiveInspector& operator=(const HiveInspector&) = delete;

    // Every row of a query, columns joined by "|".
    std::vector<std::string> rows(const std::string& sql) {
        std::vector<std::string> result;
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) {
            // A statement that does not prepare comes back as one row carrying SQLite's message,
            // so a test's comparison shows the error.
            return {"error: " + std::string(sqlite3_errmsg(m_db))};
        }
        while (sqlite3_step(s) == SQLITE_ROW) {
            std::string row;
            for (int i = 0; i < sqlite3_column_count(s); ++i) {
                if (i > 0) {
                    row += "|";
                }
                // Read as a blob with its byte count, so zero bytes inside the data are kept; a
                // NULL or empty column adds nothing.
                const auto* text = sqlite3_column_blob(s, i);
                row.append(text != nullptr ? static_cast<const char*>(text) : "",
                           static_cast<std::size_t>(sqlite3_column_bytes(s, i)));
            }
            result.push_back(row);
        }
        sqlite3_finalize(s);
        return result;
    }

    bool exec(const std::string& sql) {
        return sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }

    // The stored data of one value of HORAVANE.INI\All, zero byte included.
    std::string value(const std::string& name) {
        const auto r = rows("SELECT data FROM reg_values WHERE key_path = 'HORAVANE.INI\\All'"
                            " AND name = '" +
                            name + "'");
        // Only the first matching row counts; no row reads as "<absent>".
        return r.empty() ? "<absent>" : r.front();
    }

private:
    sqlite3* m_db = nullptr;
};

} // namespace horavane
