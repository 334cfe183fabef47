// The readers of pkpm2qz for columns, slabs, roofs, rooms, railings,
// stairs, curtain walls and axes, on two storeys (ids 0 and 1). Each input
// line is one row: its first character names the table (C PBColumn,
// T PBColumnType, P PBProfile, S PBSlab, Y PBSlabType, R PBRoof, M PBRoom,
// H PBRailing, E PBStair, A PBAxis, W PBCurtainWall), the rest are its
// values in the template's column order, split at tabs, bound as texts.
#include <sqlite3.h>

#include <fstream>
#include <sstream>
#include <string>

#include "fuzz/fuzz_support.h"
#include "import/xml_dom_file.h"
#include "pkpm/pkpm_import.h"
#include "utility/sqlite_server.h"
#include "win/path.h"

namespace {
struct Table {
  char letter;
  const char* name;
  int columns;
};
const Table kTables[] = {
    {'C', "PBColumn", 15}, {'T', "PBColumnType", 4}, {'P', "PBProfile", 10}, {'S', "PBSlab", 11},
    {'Y', "PBSlabType", 3}, {'R', "PBRoof", 10},     {'M', "PBRoom", 7},     {'H', "PBRailing", 11},
    {'E', "PBStair", 12},  {'A', "PBAxis", 12},      {'W', "PBCurtainWall", 9},
};

const std::string& Schema() {
  static const std::string schema = [] {
    std::ifstream in(QZ_PKPM_SCHEMA, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }();
  return schema;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qzfuzz::Init();
  const CString path = qzfuzz::PutFile("drives/c/in/pkpm.db", "");
  sqlite3* db = nullptr;
  if (sqlite3_open(win::MapPath(path.GetString()).c_str(), &db) != SQLITE_OK) {
    sqlite3_close(db);
    return 0;
  }
  sqlite3_exec(db, "BEGIN;", nullptr, nullptr, nullptr);
  sqlite3_exec(db, Schema().c_str(), nullptr, nullptr, nullptr);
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
      std::string insert = std::string("INSERT INTO ") + t.name + " VALUES (?";
      for (int c = 1; c < t.columns; ++c) insert += ",?";
      insert += ");";
      sqlite3_stmt* statement = nullptr;
      if (sqlite3_prepare_v2(db, insert.c_str(), -1, &statement, nullptr) != SQLITE_OK) break;
      size_t from = 1;
      for (int c = 1; c <= t.columns && from <= row.size(); ++c) {
        size_t tab = row.find('\t', from);
        if (tab == std::string::npos) tab = row.size();
        sqlite3_bind_text(statement, c, row.c_str() + from, static_cast<int>(tab - from), SQLITE_TRANSIENT);
        from = tab + 1;
      }
      sqlite3_step(statement);
      sqlite3_finalize(statement);
    }
  }
  sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
  sqlite3_close(db);

  qzfuzz::ScratchDrawing drawing;
  CUIISQLiteServer server;
  if (!server.InitADOServer(path)) return 0;
  PkpmImportRun run(server);
  FloorRecord floors[2];
  PkpmStorey s;
  s.id = 0, s.number = 1, s.elevation = 0, s.height = 3000;
  run.AddStorey(s, &floors[0]);
  s.id = 1, s.number = 2, s.elevation = 3000, s.height = 3000;
  run.AddStorey(s, &floors[1]);
  ReadPkpmCurtainWalls(run);
  ReadPkpmColumns(run);
  ReadPkpmSlabs(run);
  ReadPkpmRoofs(run);
  ReadPkpmRooms(run);
  ReadPkpmRailings(run);
  ReadPkpmStairs(run);
  ReadPkpmAxes(run);
  (void)run.Skips().Report();
  return 0;
}
