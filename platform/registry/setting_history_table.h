#pragma once

#include "platform/registry/setting_record.h"

#include <vector>

struct sqlite3;

namespace horavane {

// The history of clock settings, a table of its own in the hive's file,
// beside the registry's two. Only the hive's sessions use these: they
// decide whether the file is ours and hold the transaction.

// The table's name, which the hive counts as its own.
inline constexpr const char* SettingHistoryTable = "setting_history";

// Adds one record and drops all but the newest `keep`; an SQLite result
// code, SQLITE_OK when both were done. The caller undoes a failure.
int AppendSettingRow(sqlite3* db, const SettingRecord& record, int keep);

// The newest SettingHistoryLimit records, oldest first. A row that does not
// hold a record the program could have written is left out; a file without
// the table has none.
std::vector<SettingRecord> ReadSettingRows(sqlite3* db);

} // namespace horavane
