// pdms2qz through the console host: model databases written here with
// sqlite3, imported, saved as DXF and read back.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "host/dbents.h"
#include "host/dbsymtb.h"
#include "kernel/dbarch.h"
#include "kernel/dbopening.h"
#include "kernel/dbstair.h"
#include "pdms/model_db_import.h"
#include "golden_sha256.h"
#include "support/host_run.h"
#include "win/wstr.h"

namespace {

// Reads the SQL file that the QZ_PDMSDB_SCHEMA build macro names. An unreadable file gives an
// empty string, so the failure shows up later, when the inserts in MakeDb find no tables.
std::string Schema() {
  std::ifstream in(QZ_PDMSDB_SCHEMA);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A database at the profile's C:\in\m.db holding the schema and `rows` (SQL).
std::filesystem::path MakeDb(const qztest::TempProfile& profile, const std::string& rows,
                             bool withSchema = true) {
  // The scripts reach this same file as C:\in\m.db.
  const auto path = profile.path() / "drives/c/in/m.db";
  std::filesystem::create_directories(path.parent_path());
  // A database left by an earlier call has to go first: its tables would clash with the CREATE
  // TABLE statements, and one spoiled by a test case could not be filled again.
  std::filesystem::remove(path);
  sqlite3* db = nullptr;
  // EXPECT rather than ASSERT, because ASSERT returns without a value and this function returns a
  // path.
  EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  // With withSchema false, `rows` has to bring its own CREATE TABLE statements ahead of its
  // inserts.
  const std::string sql = (withSchema ? Schema() : std::string()) + rows;
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
  sqlite3_free(error);
  sqlite3_close(db);
  return path;
}

// One host run and the drawing read back from it. The entities stay open for reading as long as
// this object lives, so the pointers that All() and WallStartingAt() hand out must not outlive it.
struct Imported {
  qztest::HostRun run;
  std::vector<AcDbEntity*> entities;
  // Built without a default drawing and without a document, so that readDwgFile fills an empty
  // database.
  AcDbDatabase db{false, true};
  // The destructor body runs before the members are destroyed, so the entities are closed while db
  // still exists.
  ~Imported() {
    for (AcDbEntity* e : entities) e->close();
  }
  template <class T>
  std::vector<T*> All() const {
    // Keeps the order of `entities`; cast gives null for an entity of another class, which is left
    // out.
    std::vector<T*> out;
    for (AcDbEntity* e : entities)
      if (auto* t = T::cast(e)) out.push_back(t);
    return out;
  }
};

// Returns void because ASSERT needs it. A failed ASSERT ends only this function, and the calling
// test goes on with what `out` holds by then. `before` is script text run in the same session
// ahead of the import, so that a test can put something into the drawing first.
void Import(const qztest::TempProfile& profile, Imported& out, const std::string& before = "") {
  // The path after each command answers its file prompt. SAVEAS comes last so that the DXF holds
  // what the import built.
  out.run = qztest::RunCadhost(profile, before + "pdms2qz\nC:\\in\\m.db\nSAVEAS\nC:\\in\\m.dxf\n");
  ASSERT_EQ(out.run.exitCode, 0) << out.run.errors;
  std::wstring dxf = win::WideFromUtf8((profile.path() / "drives/c/in/m.dxf").string());
  ASSERT_EQ(out.db.readDwgFile(dxf.c_str()), Acad::eOk) << out.run.transcript;
  AcDbBlockTableRecord* space = nullptr;
  ASSERT_EQ(acdbOpenObject(space, out.db.modelSpaceId(), AcDb::kForRead), Acad::eOk);
  for (AcDbObjectId id : space->entityIds()) {
    AcDbEntity* e = nullptr;
    ASSERT_EQ(acdbOpenObject(e, id, AcDb::kForRead), Acad::eOk);
    // Stays open; ~Imported closes it.
    out.entities.push_back(e);
  }
  space->close();
}

// Makes one INSERT for Wall. Both ends get z 3000, so a test can see that the imported wall starts
// at z 0 all the same. The level is put between quotes unescaped and must hold no single quote
// itself.
std::string WallRow(int id, double x0, double y0, double x1, double y1, const char* level, double bulge = 0,
                     int thick = 200) {
  // The stream prints six significant digits by default: 10000 passes unchanged, a longer
  // coordinate would be rounded.
  std::ostringstream s;
  s << "INSERT INTO Wall (id,\"StartPt.x\",\"StartPt.y\",\"StartPt.z\",\"EndPt.x\",\"EndPt.y\",\"EndPt.z\","
       "ArcBulge,Thick,Height,LevelId) VALUES ("
    << id << "," << x0 << "," << y0 << ",3000," << x1 << "," << y1 << ",3000," << bulge << "," << thick
    << ",2800,'" << level << "');\n";
  return s.str();
}

// Finds a wall by its position after the import has shifted it by its level's cell. z is not
// compared, the first match wins, and null means that no wall starts there.
const TDbWall* WallStartingAt(const Imported& m, double x, double y) {
  for (TDbWall* w : m.All<TDbWall>()) {
    const TADSGePoint3d p = w->GetWallData().GetStartPoint();
    if (std::fabs(p.x - x) < 1e-6 && std::fabs(p.y - y) < 1e-6) return w;
  }
  return nullptr;
}

}  // namespace

// Spacing: start points x 0..10000 give 5000, y 0..8000 give 4000.
TEST(PdmsDbImport, WallsOpeningsColumnsAndAxesLevelByLevel) {
  qztest::TempProfile profile;
  // A cell is half the spread of the start points: (10000 - 0) / 2 = 5000 wide and (8000 - 0) / 2
  // = 4000 high. Wall 1 has a bulge and an odd thickness to pin down the conversions checked
  // below.
  std::string rows = WallRow(1, 0, 0, 4000, 0, "L1", 0.2, 241) + WallRow(2, 10000, 8000, 10000, 12000, "L1") +
                     WallRow(3, 0, 0, 4000, 0, "L2") + WallRow(4, 0, 0, 4000, 0, "L3") +
                     WallRow(5, 0, 100, 4000, 100, "L4") + WallRow(6, 0, 0, 4000, 0, "L5") +
                     WallRow(7, 0, 0, 4000, 0, "L6");
  // Opening 3 names wall 99, which does not exist, and becomes the one row reported as not
  // imported. The columns are on L2 only, which shows that they count levels by their own rows and
  // not by those of the walls.
  rows +=
      "INSERT INTO WindowDoorHold (id,WallId,\"CenterPt.x\",\"CenterPt.y\",\"CenterPt.z\",Width,Height,"
      "BottomElevation,Kind,LevelId) VALUES (1,'2',10000,10000,0,1500,1500,900,0,'L1'),"
      "(2,'3',1000,0,0,900,2100,0,1,'L2'),(3,'99',0,0,0,900,2100,0,1,'L2');\n"
      "INSERT INTO \"Column\" (id,\"StartPt.x\",\"StartPt.y\",\"StartPt.z\",Shapes,ShapeSize1,ShapeSize2,Height,"
      "LevelId) VALUES (1,500,2000,0,4,400,600,2800,'L2'),(2,2000,2000,0,0,601,0,2800,'L2');\n"
      "INSERT INTO Axis VALUES (1,0,-1000,5,0,9000,5);\n";
  MakeDb(profile, rows);
  Imported m;
  Import(profile, m);
  EXPECT_NE(m.run.transcript.find("选择DB类型的数据库，进行导入！"), std::string::npos);
  EXPECT_NE(m.run.transcript.find("数据库导入完成！"), std::string::npos) << m.run.transcript;
  EXPECT_NE(m.run.transcript.find("未导入的行 1 个：WindowDoorHold 1 行WallId 无对应的墙。"), std::string::npos)
      << m.run.transcript;

  ASSERT_EQ(m.All<TDbWall>().size(), 7u);
  const TDbWall* w1 = WallStartingAt(m, 0, 0);
  ASSERT_NE(w1, nullptr);
  // The stored ArcBulge of 0.2 comes out doubled. The thickness is halved with the remainder
  // dropped: 241 div 2 = 120 on each side.
  EXPECT_DOUBLE_EQ(w1->GetWallData().GetBulge(), 0.4);
  EXPECT_DOUBLE_EQ(w1->GetWallData().GetWidth(0), 120.0);
  EXPECT_DOUBLE_EQ(w1->GetWallData().GetWidth(1), 120.0);
  EXPECT_DOUBLE_EQ(w1->GetWallData().GetHeight(), 2800.0);
  EXPECT_EQ(w1->GetWallData().GetStartPoint().z, 0.0);
  EXPECT_NE(WallStartingAt(m, 10000, 8000), nullptr);  // same level, same cell
  // Levels 2 and 3 one and two cells right, 4 the fourth cell, 5 the fifth
  // cell of the second row, 6 the first cell of the second row.
  EXPECT_NE(WallStartingAt(m, 5000, 0), nullptr);
  EXPECT_NE(WallStartingAt(m, 10000, 0), nullptr);
  EXPECT_NE(WallStartingAt(m, 15000, 100), nullptr);
  // Counting levels from 0, the positions tested here fit column = index % 5 and row = index / 4.
  // Index 4 gives column 4, row 1, so (20000, 4000); index 5 gives column 0, row 1, so (0, 4000).
  // The row changes one level before the column wraps.
  EXPECT_NE(WallStartingAt(m, 20000, 4000), nullptr);
  EXPECT_NE(WallStartingAt(m, 0, 4000), nullptr);

  auto openings = m.All<TDbOpening>();
  ASSERT_EQ(openings.size(), 2u);
  for (TDbOpening* o : openings) {
    if (o->GetKind() == TOpeningData::kWindow) {
      EXPECT_DOUBLE_EQ(o->GetPosition().z, 900.0);
      EXPECT_DOUBLE_EQ(o->GetOpeningData().GetElevation(), 900.0);
      EXPECT_DOUBLE_EQ(o->GetPosition().x, 10000.0);
      EXPECT_DOUBLE_EQ(o->GetOpeningData().GetWidth(), 1500.0);
    } else {
      EXPECT_EQ(o->GetKind(), TOpeningData::kDoor);
      EXPECT_DOUBLE_EQ(o->GetPosition().z, 0.0);
      // 1000 from the row plus one cell width of 5000.
      EXPECT_DOUBLE_EQ(o->GetPosition().x, 6000.0);  // L2, the openings' second level
      EXPECT_DOUBLE_EQ(o->GetOpeningData().GetHeight(), 2100.0);
    }
    EXPECT_FALSE(o->GetWallId().isNull());
  }

  // The columns' only level is their table's first: the first cell.
  auto columns = m.All<TDbColumn>();
  ASSERT_EQ(columns.size(), 2u);
  for (TDbColumn* c : columns) {
    const TColumnData& d = c->GetColumnData();
    CString cmdName;
    // The location tells the two columns apart: x 500 is the row with Shapes 4, x 2000 the one
    // with Shapes 0.
    if (d.GetLocation().x == 500.0) {
      EXPECT_EQ(d.GetSectionShape(), TColumnData::kRectangle);
      EXPECT_DOUBLE_EQ(d.GetParameters().x, 400.0);
      EXPECT_DOUBLE_EQ(d.GetParameters().y, 600.0);
      EXPECT_FALSE(c->GetXDataMap().GetAt(L"cmdName", cmdName));
    } else {
      EXPECT_EQ(d.GetSectionShape(), TColumnData::kCircle);
      EXPECT_DOUBLE_EQ(d.GetLocation().x, 2000.0);
      // The stored value is twice the truncated radius: 601 div 2 = 300, and 2 * 300 = 600, not
      // 601.
      EXPECT_DOUBLE_EQ(d.GetParameters().x, 600.0);  // radius 601 div 2
      ASSERT_TRUE(c->GetXDataMap().GetAt(L"cmdName", cmdName));
      EXPECT_STREQ(cmdName.GetString(), L"QZZZCLColumn");
    }
    EXPECT_DOUBLE_EQ(d.GetHeight(), 2800.0);
  }
  auto lines = m.All<AcDbLine>();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_STREQ(lines[0]->layer(), L"DOTE");
  EXPECT_DOUBLE_EQ(lines[0]->endPoint().y, 9000.0);
  EXPECT_DOUBLE_EQ(lines[0]->endPoint().z, 5.0);  // axes are not placed by level
}

TEST(PdmsDbImport, LevelsTakeCellsByFirstAppearance) {
  qztest::TempProfile profile;
  // Rows out of level order: L2, L1, L2 again; spacing x 0..10000 gives 5000.
  MakeDb(profile, WallRow(1, 0, 0, 1000, 0, "L2") + WallRow(2, 10000, 0, 11000, 0, "L1") +
                      WallRow(3, 0, 500, 1000, 500, "L2"));
  Imported m;
  Import(profile, m);
  // L2 is seen first and takes cell 0, so wall 1 keeps (0, 0). L1 comes second: 10000 + 5000 =
  // 15000. Sorting the levels by name would swap the two cells.
  EXPECT_NE(WallStartingAt(m, 0, 0), nullptr);
  EXPECT_NE(WallStartingAt(m, 15000, 0), nullptr);
  EXPECT_NE(WallStartingAt(m, 0, 500), nullptr);  // L2 again: its own cell
  EXPECT_EQ(m.All<TDbWall>().size(), 3u);
}

// The digest of a file, "" when there is none.
std::string DigestOf(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return "";
  std::stringstream s;
  s << in.rdbuf();
  return goldentest::Sha256Hex(s.str());
}

TEST(PdmsDbImport, FilesThatAreNoOpenableDatabaseBuildNothing) {
  qztest::TempProfile profile;
  namespace fs = std::filesystem;
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> spoil;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"not a database",
       [](const fs::path& p) { std::ofstream(p, std::ios::binary) << "plain text, no database\n"; },
       "C:\\in\\m.db 不是SQLite数据库，未导入。"},
      {"empty", [](const fs::path& p) { std::ofstream(p, std::ios::binary | std::ios::trunc); },
       "C:\\in\\m.db 是空文件，未导入。"},
      {"a link to a device",
       [](const fs::path& p) {
         fs::remove(p);
         fs::create_symlink("/dev/zero", p);
       },
       "C:\\in\\m.db 不是普通文件，未导入。"},
      {"a pipe",
       [](const fs::path& p) {
         fs::remove(p);
         mkfifo(p.c_str(), 0644);
       },
       "C:\\in\\m.db 不是普通文件，未导入。"},
      // The third page (the Wall table's) overwritten: the schema reads, the check fails.
      {"damaged",
       [](const fs::path& p) {
         std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
         f.seekp(2 * 4096);
         f << std::string(4096, '\xff');
       },
       "数据库 C:\\in\\m.db 已损坏，未导入。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = MakeDb(profile, WallRow(1, 0, 0, 1000, 0, "L1"));
    c.spoil(path);
    const std::string before = fs::is_regular_file(path) ? DigestOf(path) : "";
    auto run = qztest::RunCadhost(profile, "pdms2qz\nC:\\in\\m.db\n");
    EXPECT_NE(run.transcript.find(c.message), std::string::npos) << run.transcript;
    EXPECT_NE(run.transcript.find("数据库，初始化失败！"), std::string::npos) << run.transcript;
    EXPECT_EQ(run.transcript.find("数据库导入完成"), std::string::npos);
    if (fs::is_regular_file(path)) {
      EXPECT_EQ(DigestOf(path), before);
    }
    fs::remove(path);
  }
  // Held locked by another program for the whole run.
  const auto path = MakeDb(profile, WallRow(1, 0, 0, 1000, 0, "L1"));
  sqlite3* holder = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &holder), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr), SQLITE_OK);
  auto run = qztest::RunCadhost(profile, "pdms2qz\nC:\\in\\m.db\n");
  sqlite3_exec(holder, "ROLLBACK;", nullptr, nullptr, nullptr);
  sqlite3_close(holder);
  EXPECT_NE(run.transcript.find("数据库，初始化失败！"), std::string::npos) << run.transcript;
  EXPECT_NE(run.transcript.find("数据库 C:\\in\\m.db 被其他程序锁定（database is locked），未导入。"),
            std::string::npos)
      << run.transcript;
  // A cancelled dialog: nothing at all.
  run = qztest::RunCadhost(profile, "pdms2qz\n\n");
  EXPECT_EQ(qztest::CountOf(run.transcript, "数据库"), 1u) << run.transcript;
}

// Opened for reading only: a read-only file imports, and neither the file
// nor the log of a database in write-ahead mode changes by a byte.
TEST(PdmsDbImport, TheFileIsReadNeverWritten) {
  qztest::TempProfile profile;
  const auto path = MakeDb(profile, WallRow(1, 0, 0, 1000, 0, "L1"));
  chmod(path.c_str(), 0444);
  const std::string before = DigestOf(path);
  Imported m;
  Import(profile, m);
  EXPECT_NE(m.run.transcript.find("数据库导入完成！"), std::string::npos) << m.run.transcript;
  EXPECT_EQ(m.All<TDbWall>().size(), 1u);
  EXPECT_EQ(DigestOf(path), before);
  chmod(path.c_str(), 0644);

  // A database whose last rows are still in its log, as another program
  // that holds it open leaves it.
  const auto wal = path.string() + "-wal";
  std::filesystem::remove(path);
  sqlite3* writer = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &writer), SQLITE_OK);
  const std::string sql = "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;" + Schema() +
                          WallRow(1, 0, 0, 1000, 0, "L1") + WallRow(2, 0, 500, 1000, 500, "L1");
  ASSERT_EQ(sqlite3_exec(writer, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  const std::string mainBefore = DigestOf(path), walBefore = DigestOf(wal);
  ASSERT_NE(walBefore, "");
  Imported w;
  Import(profile, w);
  EXPECT_NE(w.run.transcript.find("数据库导入完成！"), std::string::npos) << w.run.transcript;
  EXPECT_EQ(w.All<TDbWall>().size(), 2u);
  EXPECT_EQ(DigestOf(path), mainBefore);
  EXPECT_EQ(DigestOf(wal), walBefore);
  sqlite3_close(writer);
}

// A table the import reads that is missing, spelt otherwise or a view is
// named, the other tables are read, and the run ends incomplete.
TEST(PdmsDbImport, TablesThatAreNoTablesOfTheirNameLeaveTheImportIncomplete) {
  qztest::TempProfile profile;
  const std::string walls = WallRow(1, 0, 0, 1000, 0, "L1");
  const std::string column =
      "INSERT INTO \"Column\" (id,\"StartPt.x\",\"StartPt.y\",Shapes,ShapeSize1,ShapeSize2,Height,LevelId) VALUES "
      "(1,5000,5000,4,400,400,2800,'L1');\n";
  struct Case {
    const char* name;
    std::string change;
    const char* line;
  } cases[] = {
      {"no Wall table", "DROP TABLE Wall;", "\n未导入的表 1 个：Wall 不存在。"},
      {"WALL", "ALTER TABLE Wall RENAME TO WALL_;ALTER TABLE WALL_ RENAME TO WALL;",
       "\n未导入的表 1 个：Wall 表名写作 WALL。"},
      {"a view", "ALTER TABLE Wall RENAME TO W0; CREATE VIEW Wall AS SELECT * FROM W0;",
       "\n未导入的表 1 个：Wall 是视图，不是表。"},
      {"a recursive view",
       "DROP TABLE Stair; CREATE VIEW Stair AS WITH RECURSIVE n(id) AS (SELECT 1 UNION ALL SELECT id + 1 FROM n) "
       "SELECT id, '' AS LevelId, zeroblob(100000000) AS Pref, 'LINESTAIR' AS type FROM n;",
       "\n未导入的表 1 个：Stair 是视图，不是表。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = MakeDb(profile, walls + column + c.change);
    const std::string before = DigestOf(path);
    Imported m;
    Import(profile, m);
    const std::string& t = m.run.transcript;
    EXPECT_NE(t.find(c.line), std::string::npos) << t;
    EXPECT_NE(t.find("\n数据库导入不完整！"), std::string::npos) << t;
    EXPECT_EQ(t.find("数据库导入完成"), std::string::npos) << t;
    EXPECT_EQ(m.All<TDbColumn>().size(), 1u);  // the tables that are there are read
    EXPECT_EQ(DigestOf(path), before);
  }
}

// Rows come in the order of their ids as the database orders the id
// column's values: numbers by value, texts as texts ("10" before "9").
TEST(PdmsDbImport, RowsComeInTheOrderOfTheirIds) {
  qztest::TempProfile profile;
  for (const char* type : {"INTEGER", "TEXT"}) {
    SCOPED_TRACE(type);
    std::string schema = Schema();
    const std::string from = "CREATE TABLE Wall (id INTEGER UNIQUE";
    schema.replace(schema.find(from), from.size(), std::string("CREATE TABLE Wall (id ") + type);
    // Each wall on its own level: the order of first appearance is the order of the cells.
    MakeDb(profile,
           schema + WallRow(10, 0, 0, 1000, 0, "A") + WallRow(9, 0, 500, 1000, 500, "B") +
               WallRow(2, 10000, 1000, 11000, 1000, "C"),
           false);
    Imported m;
    Import(profile, m);
    // Spacing 5000: the first level met at x + 0, the second at + 5000, the third at + 10000.
    const bool numbers = std::string(type) == "INTEGER";  // 2, 9, 10; as texts "10", "2", "9"
    EXPECT_NE(WallStartingAt(m, numbers ? 10000 : 0, 0), nullptr) << m.run.transcript;  // id 10
    EXPECT_NE(WallStartingAt(m, numbers ? 5000 : 10000, 500), nullptr);                // id 9
    EXPECT_NE(WallStartingAt(m, numbers ? 10000 : 15000, 1000), nullptr);              // id 2
  }
}

TEST(PdmsDbImport, BadRowsAreCountedAndTheRestBuilt) {
  qztest::TempProfile profile;
  // Walls 1 and 2 are good and must survive the bad rows after them; openings 3 and 4 refer to
  // wall 1.
  std::string rows = WallRow(1, 0, 0, 1000, 0, "L1") + WallRow(2, 0, 500, 1000, 500, "L1");
  rows +=
      // A text, an infinity, a huge coordinate, a NaN spelled out, a zero thickness.
      "INSERT INTO Wall (id,\"StartPt.x\",\"StartPt.y\",\"EndPt.x\",\"EndPt.y\",Thick,Height,LevelId) VALUES "
      "(3,'abc',0,1000,0,200,2800,'L1'),(4,9e999,0,1000,0,200,2800,'L1'),(5,1e300,0,1000,0,200,2800,'L1'),"
      "(6,0,'nan',1000,0,200,2800,'L1'),(7,0,900,1000,900,0,2800,'L1');\n"
      // Quotes and SQL in the texts: they are data.
      "INSERT INTO Wall (id,\"StartPt.x\",\"StartPt.y\",\"EndPt.x\",\"EndPt.y\",Thick,Height,LevelId) VALUES "
      "('x''); DROP TABLE Wall; --',0,2000,1000,2000,200,2800,'L''1');\n"
      "INSERT INTO WindowDoorHold (id,WallId,\"CenterPt.x\",\"CenterPt.y\",Width,Height,Kind,LevelId) VALUES "
      "(1,'x''); DROP TABLE Wall; --',500,2000,600,2100,1,'L1'),(2,'3',500,0,600,2100,1,'L1'),"
      "(3,'1','wide',0,600,2100,1,'L1'),(4,'1',5000,0,600,2100,1,'L1');\n"
      // No id: not reachable by the id.
      "CREATE TABLE Axis (\"StartPt.x\" REAL, \"EndPt.x\" REAL);\nINSERT INTO Axis VALUES (1,2);\n"
      "INSERT INTO \"Column\" (id,\"StartPt.x\",\"StartPt.y\",Shapes,ShapeSize1,ShapeSize2,Height,LevelId) VALUES "
      "(1,0,0,4,400,400,2800,'L1'),(2,100,100,4,400,400,2800,'L1'),(3,0,0,7,400,400,2800,'L1'),"
      "(4,5000,5000,4,'-',400,2800,'L1');\n";
  // The schema without its Axis table: that one has no id column.
  std::string schema = Schema();
  // Cuts from the Axis statement up to the Column statement. Axis must therefore stand before
  // Column in the schema, and whatever lies between them goes too.
  schema.erase(schema.find("CREATE TABLE Axis"), schema.find("CREATE TABLE \"Column\"") - schema.find("CREATE TABLE Axis"));
  MakeDb(profile, schema + rows, false);
  Imported m;
  Import(profile, m);
  const std::string& t = m.run.transcript;
  EXPECT_NE(t.find("数据库导入完成！"), std::string::npos) << t;
  EXPECT_NE(t.find("同一位置已经有其他柱子!"), std::string::npos) << t;
  EXPECT_NE(t.find("\n未导入的行 "), std::string::npos) << t;
  EXPECT_EQ(qztest::CountOf(t, "未导入的行"), 1u);
  // Walls 3 to 6 have unusable numbers and wall 7 no thickness. Opening 2 belongs to the unbuilt
  // wall 3, opening 3 has a text as x, and opening 4 at x 5000 lies beyond its wall, which ends at
  // 1000. Column 2 is 100 away from column 1 with sides of 400, so they overlap. Column 3 shares
  // column 1's place but is counted for its code 7 only; column 4 has a text as size.
  for (const char* part : {"Wall 4 行数值无效", "Wall 1 行尺寸无效", "WindowDoorHold 1 行所在的墙未建",
                           "WindowDoorHold 1 行数值无效", "WindowDoorHold 1 行墙容不下", "Axis 1 行（表无 id 列）",
                           "Column 1 行与已有柱子重叠", "Column 1 行截面代码未知", "Column 1 行数值无效"})
    EXPECT_NE(t.find(part), std::string::npos) << part << "\n" << t;
  EXPECT_EQ(m.All<TDbWall>().size(), 3u);  // 1, 2 and the one with SQL in its id
  // This wall is on a second level, yet it is not shifted: the walls that get built all start at x
  // 0, so the spread and with it the cell width are 0.
  EXPECT_NE(WallStartingAt(m, 0, 2000), nullptr);
  ASSERT_EQ(m.All<TDbOpening>().size(), 1u);  // the one in the SQL-named wall
  EXPECT_DOUBLE_EQ(m.All<TDbOpening>()[0]->GetPosition().y, 2000.0);
  EXPECT_EQ(m.All<TDbColumn>().size(), 1u);
  EXPECT_TRUE(m.All<AcDbLine>().empty());
}

TEST(PdmsDbImport, ASecondImportKeepsTheFirstAndRefusesColumnsOnColumns) {
  qztest::TempProfile profile;
  MakeDb(profile, WallRow(1, 0, 0, 3000, 0, "L1") +
                      "INSERT INTO \"Column\" (id,\"StartPt.x\",\"StartPt.y\",Shapes,ShapeSize1,ShapeSize2,Height,"
                      "LevelId) VALUES (1,0,0,4,400,400,2800,'L1');\n");
  Imported m;
  // The same file is imported twice into one drawing, first by `before` and then by Import itself.
  Import(profile, m, "pdms2qz\nC:\\in\\m.db\n");
  // The first run finds the place free; the second meets the column of the first.
  EXPECT_EQ(qztest::CountOf(m.run.transcript, "同一位置已经有其他柱子!"), 1u) << m.run.transcript;
  EXPECT_EQ(m.All<TDbColumn>().size(), 1u);
  // Walls are not held against those already there, so the same wall now stands twice.
  EXPECT_EQ(m.All<TDbWall>().size(), 2u);
}

namespace {
// Name of the layer record `id` names in the drawing read back ("" for none).
std::wstring LayerName(const AcDbObjectId& id) {
  AcDbLayerTableRecord* layer = nullptr;
  if (id.isNull() || acdbOpenObject(layer, id, AcDb::kForRead) != Acad::eOk) return L"";
  std::wstring name = layer->getName();
  layer->close();
  return name;
}
}  // namespace

// Every value stored as text, as the PDMS side may write them: the levels
// still get their cells (x 0..10000 gives 5000, y 0..8000 gives 4000). A
// window of level 3, with no opening on level 2, lands in its wall's cell;
// round columns overlap by their true distance; doors, columns and their
// fill go on their own layers.
TEST(PdmsDbImport, TextNumbersOpeningsInTheirWallsCellsAndRoundColumns) {
  qztest::TempProfile profile;
  std::string schema = Schema();
  for (const char* type : {" REAL", " INTEGER"})
    for (size_t at = schema.find(type); at != std::string::npos; at = schema.find(type, at))
      schema.replace(at, std::strlen(type), " TEXT");
  std::string rows = WallRow(1, 0, 0, 4000, 0, "L1") + WallRow(2, 10000, 8000, 10000, 12000, "L1") +
                     WallRow(3, 0, 0, 4000, 0, "L2") + WallRow(4, 0, 0, 4000, 0, "L3");
  rows +=
      "INSERT INTO WindowDoorHold (id,WallId,\"CenterPt.x\",\"CenterPt.y\",\"CenterPt.z\",Width,Height,"
      "BottomElevation,Kind,LevelId) VALUES (1,'4','2000','0','0','1500','1500','900','0','L3'),"
      "(2,'1','1000','0','0','900','2100','0','1','L1');\n"
      // Round columns of radius 300: 707 apart (boxes overlapping), and one
      // 400 from the first; a square one whose corner a round one misses.
      "INSERT INTO \"Column\" (id,\"StartPt.x\",\"StartPt.y\",\"StartPt.z\",Shapes,ShapeSize1,ShapeSize2,Height,"
      "LevelId) VALUES (1,'0','2000','0','0','600','0','2800','L1'),(2,'500','2500','0','0','600','0','2800','L1'),"
      "(3,'400','2000','0','0','600','0','2800','L1'),(4,'3000','3000','0','4','600','600','2800','L1'),"
      "(5,'3550','3550','0','0','600','0','2800','L1'),(6,'3400','3000','0','4','600','600','2800','L1');\n";
  MakeDb(profile, schema + rows, false);
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((profile.path() / "drives/c/in/m.db").c_str(), &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "select typeof(\"StartPt.x\") from Wall limit 1", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "text");
    sqlite3_finalize(st);
    sqlite3_close(db);
  }
  Imported m;
  Import(profile, m);
  const std::string& t = m.run.transcript;
  EXPECT_NE(t.find("数据库导入完成！"), std::string::npos) << t;
  EXPECT_NE(WallStartingAt(m, 0, 0), nullptr) << t;
  EXPECT_NE(WallStartingAt(m, 10000, 8000), nullptr);
  EXPECT_NE(WallStartingAt(m, 5000, 0), nullptr);
  EXPECT_NE(WallStartingAt(m, 10000, 0), nullptr);
  ASSERT_EQ(m.All<TDbOpening>().size(), 2u) << t;
  for (TDbOpening* o : m.All<TDbOpening>()) {
    if (o->GetKind() == TOpeningData::kWindow) {
      EXPECT_DOUBLE_EQ(o->GetPosition().x, 12000.0);  // the third cell, on its wall
      EXPECT_STREQ(o->layer(), L"WINDOW");
    } else {
      EXPECT_DOUBLE_EQ(o->GetPosition().x, 1000.0);
      EXPECT_STREQ(o->layer(), L"DOOR");
      EXPECT_EQ(LayerName(o->GetTextLayer()), L"DOOR");
    }
  }
  // Columns 3 (400 from the first) and 6 (on the square one) overlap.
  EXPECT_EQ(qztest::CountOf(t, "同一位置已经有其他柱子!"), 2u) << t;
  std::vector<double> xs;
  for (TDbColumn* c : m.All<TDbColumn>()) {
    xs.push_back(c->GetColumnData().GetLocation().x);
    EXPECT_STREQ(c->layer(), L"COLUMN");
    EXPECT_EQ(LayerName(c->GetLayerHatch2d()), L"HATCH");
  }
  std::sort(xs.begin(), xs.end());
  EXPECT_EQ(xs, (std::vector<double>{0, 500, 3000, 3550}));
}

// Which start points the level spacing takes: every one that reads as a
// number, a blank text as 0 included; a missing, empty or non-number one
// moves nothing. Two walls at x 1000 and 11000 give 6000.
TEST(PdmsDbImport, TheLevelSpacingTakesTheStartPointsThatAreNumbers) {
  const struct {
    const wchar_t* x;  // nullptr: the third row has no StartPt.x
    int spacing;
  } cases[] = {{nullptr, 6000}, {L"", 6000},      {L"abc", 6000},  {L"nan", 6000},
               {L"  ", 5500},   {L"21000", 11000}, {L" 21e3 ", 11000}};
  for (const auto& c : cases) {
    std::vector<DbRow> walls = {DbRow{{L"StartPt.x", L"1000"}, {L"StartPt.y", L"0"}},
                                DbRow{{L"StartPt.x", L"11000"}, {L"StartPt.y", L"0"}}};
    walls.push_back(c.x ? DbRow{{L"StartPt.x", c.x}, {L"StartPt.y", L"0"}} : DbRow{{L"StartPt.y", L"0"}});
    GetWallExtents(walls);
    EXPECT_EQ(g_levelSpacingX, c.spacing) << (c.x ? win::Utf8FromWide(c.x) : "missing");
    EXPECT_EQ(g_levelSpacingY, 0);
  }
}
