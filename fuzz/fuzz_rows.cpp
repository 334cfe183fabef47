/*
 * Turns lines of text into rows of an SQLite file. Each line's letter selects a table, SQLite is
 * asked how many columns that table has, and an INSERT with that many placeholders is built and
 * run. Since the column count is queried, the schema must have run first or the file must already
 * hold the tables.
 */
#include "fuzz/fuzz_rows.h"

#include <sqlite3.h>

#include <string>

#include "win/path.h"

namespace qzfuzz {

void FillDatabase(const CString& path, const char* schema, std::span<const RowTable> tables, std::string_view rows) {
  sqlite3* db = nullptr;
  if (sqlite3_open(win::MapPath(path.GetString()).c_str(), &db) != SQLITE_OK) {
    // SQLite usually hands out a handle even when opening fails, and it must still be closed.
    sqlite3_close(db);
    return;
  }
  sqlite3_exec(db, "BEGIN;", nullptr, nullptr, nullptr);
  if (schema) sqlite3_exec(db, schema, nullptr, nullptr, nullptr);
  size_t at = 0;
  for (int line = 0; at < rows.size() && line < 400; ++line) {
    size_t end = rows.find('\n', at);
    if (end == std::string_view::npos) end = rows.size();
    const std::string_view row = rows.substr(at, end - at);
    at = end + 1;
    if (row.empty()) continue;
    for (const RowTable& t : tables) {
      if (row[0] != t.letter) continue;
      // One parameter per column of the table.
      sqlite3_stmt* info = nullptr;
      int columns = 0;
      if (sqlite3_prepare_v2(db, (std::string("select count(*) from pragma_table_info('") + t.name + "')").c_str(), -1,
                             &info, nullptr) == SQLITE_OK &&
          sqlite3_step(info) == SQLITE_ROW)
        columns = sqlite3_column_int(info, 0);
      sqlite3_finalize(info);
      // Zero columns means the table does not exist, so the line is dropped.
      if (columns <= 0) break;
      std::string insert = std::string("INSERT INTO [") + t.name + "] VALUES (?";
      for (int c = 1; c < columns; ++c) insert += ",?";
      insert += ");";
      sqlite3_stmt* statement = nullptr;
      if (sqlite3_prepare_v2(db, insert.c_str(), -1, &statement, nullptr) != SQLITE_OK) break;
      size_t from = 1;
      // For a four-column table, "W1", tab, tab, "5" binds "1", an empty text and "5"; the fourth
      // parameter stays unbound and is inserted as NULL. Values beyond the last column are
      // ignored.
      for (int c = 1; c <= columns && from <= row.size(); ++c) {
        size_t tab = row.find('\t', from);
        if (tab == std::string_view::npos) tab = row.size();
        sqlite3_bind_text(statement, c, row.data() + from, static_cast<int>(tab - from), SQLITE_TRANSIENT);
        from = tab + 1;
      }
      sqlite3_step(statement);
      sqlite3_finalize(statement);
      break;
    }
  }
  sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

}  // namespace qzfuzz
