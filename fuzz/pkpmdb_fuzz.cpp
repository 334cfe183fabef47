// The PKPM database import (pkpm2qz after its file dialog): rows of the
// exchange tables in a copy of the template. Each input line is one row:
// its first character names the table (see kTables), the rest are its
// values in the table's column order, split at tabs, bound as texts.
#include <sqlite3.h>

#include <string>

#include "fuzz/fuzz_support.h"
#include "pkpm/pkpm_import.h"
#include "utility/sqlite_server.h"
#include "win/path.h"

namespace {
struct Table {
  char letter;
  const char* name;
};
const Table kTables[] = {
    {'S', "PBStorey"},     {'D', "PBStdStorey"}, {'M', "PBMaterials"},   {'P', "PBProfile"},
    {'T', "PBWallType"},   {'W', "PBWall"},      {'d', "PBDoorType"},    {'w', "PBWindowType"},
    {'O', "PBDoor"},       {'N', "PBWindow"},    {'H', "PBOpening"},     {'U', "PBCurtainWall"},
    {'c', "PBColumnType"}, {'C', "PBColumn"},    {'l', "PBSlabType"},    {'L', "PBSlab"},
    {'R', "PBRoof"},       {'r', "PBRoom"},      {'A', "PBRailing"},     {'X', "PBStair"},
    {'x', "PBAxis"},
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qzfuzz::Init();
  static const std::string kTemplate = [] {
    std::string bytes;
    return win::ReadFileBytes(qzfuzz::SupportFile(L"QZ2PKPM.db").GetString(), bytes) ? bytes : std::string();
  }();
  if (kTemplate.empty()) return 0;
  const CString path = qzfuzz::PutFile("drives/c/in/pkpm.db", kTemplate);
  sqlite3* db = nullptr;
  if (sqlite3_open(win::MapPath(path.GetString()).c_str(), &db) != SQLITE_OK) {
    sqlite3_close(db);
    return 0;
  }
  sqlite3_exec(db, "BEGIN;", nullptr, nullptr, nullptr);
  const std::string text(reinterpret_cast<const char*>(data), size);
  size_t at = 0;
  for (int line = 0; at < text.size() && line < 400; ++line) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string row = text.substr(at, end - at);
    at = end + 1;
    if (row.empty()) continue;
    for (const Table& t : kTables) {
      if (row[0] != t.letter) continue;
      // One parameter per column of the template's table.
      sqlite3_stmt* info = nullptr;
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
      for (int c = 1; c <= columns && from <= row.size(); ++c) {
        size_t tab = row.find('\t', from);
        if (tab == std::string::npos) tab = row.size();
        sqlite3_bind_text(statement, c, row.c_str() + from, static_cast<int>(tab - from), SQLITE_TRANSIENT);
        from = tab + 1;
      }
      sqlite3_step(statement);
      sqlite3_finalize(statement);
      break;
    }
  }
  sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
  sqlite3_close(db);

  qzfuzz::ScratchDrawing drawing;
  CUIISQLiteServer server;
  bool foreign = false;
  if (server.InitReadOnlyServer(path) && MissingPkpmSchema(server, foreign).IsEmpty()) ImportPkpmDatabase(server);
  return 0;
}
