// Writes a model database as the PDMS side hands it back to pdms2qz: the
// tables of the schema, with --fixture a small building of three levels
// (walls, a window and a door, columns, axes), and one Stair row per stair
// of each PDMS macro given, its payload joined again from the macro's
// tagged description pieces.
//
//   make_model_db schema.sql out.db [--fixture] [macro.pms ...]
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

// A file that cannot be opened yields an empty string, not an error.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct StairRow {
  std::string kind, payload;
};

// Stairs of a macro in the order they appear: pieces of the lines
// DESC '_QZSTAIR_;number;index;kind;piece', joined by index.
std::vector<StairRow> StairsOfMacro(const std::string& macro) {
  // Pieces are gathered per pair of number and kind, since one stair's text is spread over several
  // lines. With the bodies "7;2;K;cd" and "7;1;K;ab" the result is one row of kind K with payload
  // "abcd".
  const std::string tag = "DESC '_QZSTAIR_;";
  std::vector<std::pair<std::string, std::string>> order;  // number, kind
  std::map<std::pair<std::string, std::string>, std::map<int, std::string>> pieces;
  size_t at = 0;
  while ((at = macro.find(tag, at)) != std::string::npos) {
    at += tag.size();
    const size_t end = macro.find('\'', at);
    // Without a closing quote here no later tag can have one either, so the scan ends.
    if (end == std::string::npos) break;
    const std::string body = macro.substr(at, end - at);
    // Only the first three semicolons separate fields; further ones belong to the piece.
    const size_t a = body.find(';'), b = body.find(';', a + 1), c = body.find(';', b + 1);
    if (c == std::string::npos) continue;
    const auto key = std::make_pair(body.substr(0, a), body.substr(b + 1, c - b - 1));
    // Must come before the next line, which creates the map entry and would make every key look
    // known.
    if (!pieces.count(key)) order.push_back(key);
    // Integer keys sort by value, so piece 10 follows piece 9 and not piece 1. A repeated index
    // keeps the last piece.
    pieces[key][std::stoi(body.substr(a + 1, b - a - 1))] = body.substr(c + 1);
  }
  std::vector<StairRow> rows;
  for (const auto& key : order) {
    std::string payload;
    for (const auto& [index, piece] : pieces[key]) payload += piece;
    rows.push_back({key.second, payload});
  }
  return rows;
}

// Runs all statements in `sql` up to the first that fails. The message is allocated by SQLite and
// has to go back through sqlite3_free.
bool Exec(sqlite3* db, const std::string& sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) == SQLITE_OK) return true;
  std::fprintf(stderr, "make_model_db: %s\n", error ? error : "?");
  sqlite3_free(error);
  return false;
}

// One row of `table`, every value bound.
bool Insert(sqlite3* db, const std::string& table, const std::vector<std::string>& columns,
            const std::vector<std::string>& values) {
  // Names are quoted because "StartPt.x" would otherwise read as column x of a table StartPt. Two
  // columns of Axis give INSERT INTO "Axis" ("id","StartPt.x") VALUES (?,?);
  std::string sql = "INSERT INTO \"" + table + "\" (";
  for (size_t i = 0; i < columns.size(); ++i) sql += (i ? ",\"" : "\"") + columns[i] + "\"";
  sql += ") VALUES (";
  for (size_t i = 0; i < columns.size(); ++i) sql += i ? ",?" : "?";
  sql += ");";
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) return false;
  // SQLite counts parameters from 1. SQLITE_TRANSIENT makes it copy the text, so the values need
  // not outlive the call.
  for (size_t i = 0; i < values.size(); ++i)
    sqlite3_bind_text(statement, static_cast<int>(i + 1), values[i].c_str(), -1, SQLITE_TRANSIENT);
  const bool ok = sqlite3_step(statement) == SQLITE_DONE;
  sqlite3_finalize(statement);
  return ok;
}

bool WriteFixture(sqlite3* db) {
  const std::vector<std::string> wall = {"id",      "StartPt.x", "StartPt.y", "StartPt.z", "EndPt.x", "EndPt.y",
                                         "EndPt.z", "ArcBulge",  "Thick",     "Height",    "LevelId"};
  // Three levels; start points x 0..12000, y 0..6000: cells 6000 by 3000.
  const std::vector<std::vector<std::string>> walls = {
      {"1", "0", "0", "0", "6000", "0", "0", "0", "240", "3000", "L1"},
      {"2", "6000", "0", "0", "6000", "6000", "0", "0.2", "241", "3000", "L1"},
      {"3", "12000", "6000", "0", "0", "6000", "0", "0", "200", "3000", "L1"},
      {"4", "0", "0", "3000", "6000", "0", "3000", "0", "240", "2800", "L2"},
      {"5", "0", "0", "6000", "6000", "0", "6000", "0", "240", "2800", "L3"}};
  for (const auto& row : walls)
    if (!Insert(db, "Wall", wall, row)) return false;
  // WallId refers to the wall rows above: opening 1 sits in the middle of wall 1, at 3000 of 6000,
  // and opening 2 in wall 4 on L2.
  const std::vector<std::string> opening = {"id",     "WallId",          "CenterPt.x", "CenterPt.y", "CenterPt.z",
                                            "Width",  "Height",          "BottomElevation", "Kind", "LevelId"};
  if (!Insert(db, "WindowDoorHold", opening, {"1", "1", "3000", "0", "0", "1500", "1500", "900", "0", "L1"}) ||
      !Insert(db, "WindowDoorHold", opening, {"2", "4", "1500", "0", "0", "900", "2100", "0", "1", "L2"}))
    return false;
  const std::vector<std::string> column = {"id",     "StartPt.x",  "StartPt.y",  "StartPt.z", "Shapes",
                                           "ShapeSize1", "ShapeSize2", "Height", "LevelId"};
  if (!Insert(db, "Column", column, {"1", "0", "3000", "0", "4", "400", "600", "3000", "L1"}) ||
      !Insert(db, "Column", column, {"2", "3000", "3000", "0", "0", "601", "0", "3000", "L1"}))
    return false;
  // The axes run 1000 past the walls at both ends: y from -1000 to 7000 over walls from 0 to 6000.
  const std::vector<std::string> axis = {"id", "StartPt.x", "StartPt.y", "StartPt.z", "EndPt.x", "EndPt.y", "EndPt.z"};
  return Insert(db, "Axis", axis, {"1", "0", "-1000", "0", "0", "7000", "0"}) &&
         Insert(db, "Axis", axis, {"2", "-1000", "0", "0", "13000", "0", "0"});
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: make_model_db schema.sql out.db [--fixture] [macro.pms ...]\n");
    return 2;
  }
  const std::filesystem::path target = argv[2];
  // Written beside the target and renamed over it once complete.
  const std::filesystem::path temp = target.string() + ".tmp";
  // A leftover from a broken run has to go, because sqlite3_open would open it and the schema
  // would meet its old tables.
  std::filesystem::remove(temp);
  sqlite3* db = nullptr;
  if (sqlite3_open(temp.c_str(), &db) != SQLITE_OK) return 1;
  // Schema and rows share one transaction, so the schema must not begin one of its own; SQLite
  // refuses a nested BEGIN.
  bool ok = Exec(db, "BEGIN;") && Exec(db, ReadAll(argv[1]));
  int stairId = 0;
  for (int i = 3; ok && i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--fixture") {
      ok = WriteFixture(db);
      continue;
    }
    // stairId runs on across all macros, which keeps the ids unique in the table. After a failed
    // insert the short circuit skips the remaining stairs.
    for (const StairRow& stair : StairsOfMacro(ReadAll(arg)))
      ok = ok && Insert(db, "Stair", {"id", "LevelId", "Pref", "type"},
                        {std::to_string(++stairId), "L1", stair.payload, stair.kind});
  }
  ok = ok && Exec(db, "COMMIT;");
  // Closed before the rename, so the file is finished when it takes the target's name. A
  // transaction still open after a failure is rolled back.
  sqlite3_close(db);
  std::error_code ec;
  if (ok) std::filesystem::rename(temp, target, ec);
  // On failure only the temporary file is removed; an earlier target stays as it was.
  if (!ok || ec) {
    std::filesystem::remove(temp);
    std::fprintf(stderr, "make_model_db: %s not written\n", target.c_str());
    return 1;
  }
  return 0;
}
