/*
 * Turns fuzz text into a SQLite file in three stages. Rows are inserted inside one transaction
 * while lines starting with '!' are set aside; after the commit the schema changes run in input
 * order; page overwrites come last, on the closed file. Results of the SQL that loads and changes
 * the data are ignored, so a refused statement still leaves a file for the importer to read.
 */
#include "fuzz/fuzz_rows.h"

#include <sqlite3.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "win/path.h"

namespace qzfuzz {

void FillDatabase(const CString& path, const char* schema, std::span<const RowTable> tables, std::string_view rows) {
  sqlite3* db = nullptr;
  if (sqlite3_open(win::MapPath(path.GetString()).c_str(), &db) != SQLITE_OK) {
    // sqlite3_open can hand back a handle even when it fails, so it is closed here too; closing
    // null does nothing.
    sqlite3_close(db);
    return;
  }
  sqlite3_exec(db, "BEGIN;", nullptr, nullptr, nullptr);
  if (schema) sqlite3_exec(db, schema, nullptr, nullptr, nullptr);
  std::vector<std::string_view> changes;
  size_t at = 0;
  // Empty lines and '!' lines count towards the 400 as well.
  for (int line = 0; at < rows.size() && line < 400; ++line) {
    size_t end = rows.find('\n', at);
    if (end == std::string_view::npos) end = rows.size();
    const std::string_view row = rows.substr(at, end - at);
    at = end + 1;
    if (row.empty()) continue;
    if (row[0] == '!') {
      changes.push_back(row.substr(1));
      continue;
    }
    for (const RowTable& t : tables) {
      if (row[0] != t.letter) continue;
      // One parameter per column of the table.
      sqlite3_stmt* info = nullptr;
      // Stays 0 when the schema made no such table, and the row is then dropped.
      int columns = 0;
      if (sqlite3_prepare_v2(db, (std::string("select count(*) from pragma_table_info('") + t.name + "')").c_str(), -1,
                             &info, nullptr) == SQLITE_OK &&
          sqlite3_step(info) == SQLITE_ROW)
        columns = sqlite3_column_int(info, 0);
      sqlite3_finalize(info);
      if (columns <= 0) break;
      std::string insert = std::string("INSERT INTO [") + t.name + "] VALUES (?";
      for (int c = 1; c < columns; ++c) insert += ",?";
      insert += ");";
      sqlite3_stmt* statement = nullptr;
      if (sqlite3_prepare_v2(db, insert.c_str(), -1, &statement, nullptr) != SQLITE_OK) break;
      size_t from = 1;
      // Columns without a value stay NULL, while an empty field binds an empty text: "A1\t\t5"
      // binds "1", "" and "5". Values beyond the last column are ignored.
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
  // The schema changed as a file written to hurt would have it.
  std::vector<std::pair<long, std::string>> pages;
  for (std::string_view change : changes) {
    if (change.size() < 2) continue;
    if (change[0] == 'p') {
      // At most six digits are taken, so std::stol cannot overflow: "p12ab" is page 12 with the
      // bytes "ab".
      size_t digits = 1;
      while (digits < change.size() && digits < 7 && std::isdigit(static_cast<unsigned char>(change[digits])))
        ++digits;
      if (digits == 1) continue;
      const long page = std::stol(std::string(change.substr(1, digits - 1)));
      pages.push_back({page, std::string(change.substr(digits))});
      continue;
    }
    const RowTable* table = nullptr;
    for (const RowTable& t : tables)
      if (t.letter == change[1]) table = &t;
    if (!table) continue;
    const std::string name = table->name;
    std::string upper = name;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::string sql;
    switch (change[0]) {
      // Goes through a temporary name because SQLite compares table names without case and would
      // refuse the direct rename.
      case 'r': sql = "ALTER TABLE [" + name + "] RENAME TO [fz_]; ALTER TABLE [fz_] RENAME TO [" + upper + "];"; break;
      case 'd': sql = "DROP TABLE [" + name + "];"; break;
      case 'v':
        sql = "ALTER TABLE [" + name + "] RENAME TO [fz_" + name + "]; CREATE VIEW [" + name +
              "] AS SELECT * FROM [fz_" + name + "];";
        break;
      // The column is virtual, so its 100,000,000 bytes are produced on reading and take no room
      // in the file.
      case 'g': sql = "ALTER TABLE [" + name + "] ADD COLUMN fz_long AS (zeroblob(100000000));"; break;
      default: continue;
    }
    sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
  }
  // Must be asked before the close; it gives the offsets below.
  int pageSize = 4096;
  sqlite3_stmt* size = nullptr;
  if (sqlite3_prepare_v2(db, "PRAGMA page_size;", -1, &size, nullptr) == SQLITE_OK && sqlite3_step(size) == SQLITE_ROW)
    pageSize = sqlite3_column_int(size, 0);
  sqlite3_finalize(size);
  sqlite3_close(db);
  if (pages.empty() || pageSize <= 0) return;
  FILE* file = std::fopen(win::MapPath(path.GetString()).c_str(), "r+b");
  if (!file) return;
  for (const auto& [page, bytes] : pages) {
    // Pages count from 1; the first is the header's.
    if (page < 1 || page > 64) continue;
    // Shorter bytes leave the rest of the page as it was, longer ones are cut at its end. With
    // 4096-byte pages, page 2 starts at offset 4096; a page past the end lengthens the file.
    std::string fill = bytes.empty() ? std::string(static_cast<size_t>(pageSize), '\xff') : bytes;
    if (fill.size() > static_cast<size_t>(pageSize)) fill.resize(static_cast<size_t>(pageSize));
    std::fseek(file, (page - 1) * pageSize, SEEK_SET);
    std::fwrite(fill.data(), 1, fill.size(), file);
  }
  std::fclose(file);
}

}  // namespace qzfuzz
