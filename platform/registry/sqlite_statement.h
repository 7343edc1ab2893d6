#pragma once

#include <memory>
#include <sqlite3.h>

namespace horavane {

// A prepared statement, finalized with its owner.
struct FinalizeStatement {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Statement = std::unique_ptr<sqlite3_stmt, FinalizeStatement>;

// The statement for `sql`, or none when SQLite refuses it (the database's
// error code then says why).
inline Statement prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) {
        sqlite3_finalize(s);
        return nullptr;
    }
    return Statement(s);
}

} // namespace horavane
