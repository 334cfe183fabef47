// The model database import (pdms2qz after its file dialog): rows of the
// database's tables and stair payloads. Each input line is one row: its
// first character names the table (W wall, O opening, C column, A axis,
// S stair), the rest are its values in the table's column order, split at
// tabs, bound as texts.
#include <sqlite3.h>

#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "pdms/model_db_import.h"
#include "utility/sqlite_server.h"
#include "win/path.h"

namespace {
const char* const kSchema =
    "CREATE TABLE Wall (id, \"StartPt.x\", \"StartPt.y\", \"StartPt.z\", \"EndPt.x\", \"EndPt.y\", \"EndPt.z\","
    " ArcBulge, Thick, Height, LevelId);"
    "CREATE TABLE WindowDoorHold (id, WallId, \"CenterPt.x\", \"CenterPt.y\", \"CenterPt.z\", Width, Height,"
    " BottomElevation, Kind, LevelId);"
    "CREATE TABLE \"Column\" (id, \"StartPt.x\", \"StartPt.y\", \"StartPt.z\", Shapes, ShapeSize1, ShapeSize2,"
    " Height, LevelId);"
    "CREATE TABLE Axis (id, \"StartPt.x\", \"StartPt.y\", \"StartPt.z\", \"EndPt.x\", \"EndPt.y\", \"EndPt.z\");"
    "CREATE TABLE Stair (id, LevelId, type, Pref);";

struct Table {
  char letter;
  const char* insert;
  int columns;
};
const Table kTables[] = {
    {'W', "INSERT INTO Wall VALUES (?,?,?,?,?,?,?,?,?,?,?);", 11},
    {'O', "INSERT INTO WindowDoorHold VALUES (?,?,?,?,?,?,?,?,?,?);", 10},
    {'C', "INSERT INTO \"Column\" VALUES (?,?,?,?,?,?,?,?,?);", 9},
    {'A', "INSERT INTO Axis VALUES (?,?,?,?,?,?,?);", 7},
    {'S', "INSERT INTO Stair VALUES (?,?,?,?);", 4},
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qzfuzz::Init();
  const CString path = qzfuzz::PutFile("drives/c/in/model.db", "");
  sqlite3* db = nullptr;
  if (sqlite3_open(win::MapPath(path.GetString()).c_str(), &db) != SQLITE_OK) {
    sqlite3_close(db);
    return 0;
  }
  sqlite3_exec(db, "BEGIN;", nullptr, nullptr, nullptr);
  sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr);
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
      sqlite3_stmt* insert = nullptr;
      if (sqlite3_prepare_v2(db, t.insert, -1, &insert, nullptr) != SQLITE_OK) break;
      size_t from = 1;
      for (int c = 1; c <= t.columns && from <= row.size(); ++c) {
        size_t tab = row.find('\t', from);
        if (tab == std::string::npos) tab = row.size();
        sqlite3_bind_text(insert, c, row.c_str() + from, static_cast<int>(tab - from), SQLITE_TRANSIENT);
        from = tab + 1;
      }
      sqlite3_step(insert);
      sqlite3_finalize(insert);
    }
  }
  sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
  sqlite3_close(db);

  qzfuzz::ScratchDrawing drawing;
  CUIISQLiteServer server;
  if (server.InitADOServer(path)) ImportModelDbFrom(server);
  return 0;
}
