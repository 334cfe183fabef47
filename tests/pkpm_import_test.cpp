// pkpm2qz through the console host: the sample project exported by
// qz2pkpm, imported into an empty drawing and exported again, table by
// table; databases written here with sqlite3 for the values of one row
// and for the inputs the import refuses or leaves out.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "host/dbents.h"
#include "host/dbsymtb.h"
#include "import/import_layout.h"
#include "kernel/dbarch.h"
#include "kernel/dbfloorrect.h"
#include "kernel/dbopening.h"
#include "kernel/wallusage.h"
#include "pkpm_support.h"
#include "golden_sha256.h"
#include "support/host_run.h"
#include "win/wstr.h"

namespace {
namespace fs = std::filesystem;
using pkpmtest::Query;
using pkpmtest::Rows;
using qztest::CountOf;
using qztest::HostRun;

std::string U8(const CString& s) { return win::Utf8FromWide(s.str()); }

// Reads the whole schema file named by the build's QZ_PKPM_SCHEMA. A file that can't be opened
// gives an empty string, which shows up later when MakeDb's inserts find no tables.
std::string Schema() {
  std::ifstream in(QZ_PKPM_SCHEMA);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The entities of a drawing saved by the host.
struct Drawing {
  // No default drawing is built and no document is attached, because readDwgFile needs an empty
  // database to fill.
  AcDbDatabase db{false, true};
  std::vector<AcDbEntity*> entities;
  // The destructor body runs before the members are destroyed, so the entities are closed while db
  // still exists.
  ~Drawing() {
    for (AcDbEntity* e : entities) e->close();
  }
  // Opens the model space entities for read and keeps them open until the Drawing is destroyed.
  // The result is false only when the file or its model space can't be opened; an entity that
  // fails to open is skipped. Entities are appended, so call this once per Drawing.
  bool Read(const fs::path& file) {
    if (db.readDwgFile(win::WideFromUtf8(file.string()).c_str()) != Acad::eOk) return false;
    AcDbBlockTableRecord* space = nullptr;
    if (acdbOpenObject(space, db.modelSpaceId(), AcDb::kForRead) != Acad::eOk) return false;
    for (AcDbObjectId id : space->entityIds()) {
      AcDbEntity* e = nullptr;
      if (acdbOpenObject(e, id, AcDb::kForRead) == Acad::eOk) entities.push_back(e);
    }
    space->close();
    return true;
  }
  // Picks the entities that cast to T, in model space order. The pointers belong to the Drawing
  // and must not outlive it or be closed by the caller.
  template <class T>
  std::vector<T*> All() const {
    std::vector<T*> out;
    for (AcDbEntity* e : entities)
      if (auto* t = T::cast(e)) out.push_back(t);
    return out;
  }
};

// Fixture with a temporary profile and its own copy of the sample project. Scripts call that
// folder D:\Sample while the tests reach the same files through sample_, so a name used in a
// script is read back as sample_ / name.
class PkpmImport : public ::testing::Test {
 public:
  void SetUp() override { sample_ = qztest::CopySampleProject(profile_); }
  const fs::path& Sample() const { return sample_; }
  // Runs one host session and returns what it printed. The exit code is checked with EXPECT
  // because gtest's ASSERT macros can't be used in a function that returns a value; callers
  // therefore go on after a failed run.
  HostRun Run(const std::string& script, const std::vector<std::string>& args = {}) const {
    HostRun run = qztest::RunCadhost(profile_, script, args);
    EXPECT_EQ(run.exitCode, 0) << run.errors << run.transcript;
    return run;
  }
  // qz2pkpm of a project of the sample folder into D:\Sample\NAME.db.
  HostRun Export(const std::string& project, const std::string& name) const {
    // Each line of the script answers one prompt or works one control, so the order follows the
    // dialog: open the project, check the data, then export. The name is given without its
    // extension.
    return Run("qz2pkpm\n@click 1026\n@menu 打开工程...\nD:\\Sample\\" + project + "\n@click 数据检查\n@click 导出\n" +
               name + "\n");
  }
  // pkpm2qz of D:\Sample\NAME.db, the drawing saved as D:\Sample\NAME.dwg.
  HostRun Import(const std::string& name, const std::vector<std::string>& args = {}) const {
    // SAVEAS follows whether or not the import was accepted, so a refused import still leaves a
    // NAME.dwg for the tests to compare.
    return Run("pkpm2qz\nD:\\Sample\\" + name + ".db\nSAVEAS\nD:\\Sample\\" + name + ".dwg\n", args);
  }
  // A database of the export's schema with `rows` (SQL) at D:\Sample\NAME.db.
  fs::path MakeDb(const std::string& name, const std::string& rows, bool withSchema = true) const {
    const fs::path path = sample_ / (name + ".db");
    // Starts from no file, since the schema's tables can't be created twice in one database.
    fs::remove(path);
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    // One sqlite3_exec call runs the schema and the rows as a single script and stops at the first
    // failing statement. Without the schema, `rows` has to create its own tables.
    const std::string sql = (withSchema ? Schema() : std::string()) + rows;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    // error stays null on success, and sqlite3_free accepts null.
    sqlite3_free(error);
    sqlite3_close(db);
    return path;
  }

 protected:
  qztest::TempProfile profile_;
  fs::path sample_;
};

// A project of the rebuilt drawing: one framed floor per floor frame, its
// base point the shift that the layout gave the floor, so that each floor
// is exported where the first export found it.
std::string ReexportProject(const Drawing& rebuilt, const fs::path& db, const std::string& drawing) {
  std::map<std::string, const TDbFloorRect*> frames;
  // Starts above any real coordinate, so the first frame replaces it; afterwards firstX is the
  // centre of the leftmost frame.
  double firstX = 1e300;
  for (const TDbFloorRect* f : rebuilt.All<TDbFloorRect>()) {
    frames[U8(f->GetName())] = f;
    firstX = std::fmin(firstX, f->GetCenterPoint().x);
  }
  std::ostringstream zpr;
  // The three leading bytes are the UTF-8 byte order mark, ahead of the first section.
  zpr << "\xEF\xBB\xBF[工程]\n版本=1\n";
  int n = 0;
  // A storey without its own height takes that of its standard storey. Query gives a row as one
  // string with its fields joined by '|', such as "2|3300".
  for (const std::string& storey :
       Query(db, "select s.Num, coalesce(s.Height, d.Height) from PBStorey s left join PBStdStorey d on "
                 "d.ID = s.PBStdStoreyID order by s.ID")) {
    // atoi stops at the '|', so "2|3300" gives floor 2, and the text after the bar gives the
    // height 3300.
    const int number = std::atoi(storey.c_str());
    const std::string height = storey.substr(storey.find('|') + 1);
    auto it = frames.find(U8(FloorFrameName({number})));
    // A storey for which the rebuilt drawing has no frame gets no section. n is raised only for
    // sections that are written, so their numbering has no gaps.
    if (it == frames.end()) continue;
    const TDbFloorRect& f = *it->second;
    const TADSGePoint3d low = f.GetLowLeft(), high = f.GetUpRight();
    // The base point is the distance from the leftmost frame's centre: with centres at 5000 and
    // 25000 the floors get 0 and 20000, which takes the layout's shift out again. The frame's two
    // corners bound the floor's region in the shared drawing.
    zpr << "\n[楼层" << ++n << "]\n层号=" << number << "\n层高=" << std::atof(height.c_str()) << "\n图纸=" << drawing
        << "\n区域=1\n基点=" << f.GetCenterPoint().x - firstX << ",0,0\n角点1=" << low.x << "," << low.y
        << ",0\n角点2=" << high.x << "," << high.y << ",0\n";
  }
  return zpr.str();
}

// The rows of one table that a round trip keeps, ids left out and every
// reference replaced by what it names. The other kinds' tables join this
// list as their import lands.
struct RoundTripTable {
  // Used in failure messages and to pick entries by name. It need not be unique: PBColumn appears
  // twice, once for round sections and once for the others.
  const char* table;
  const char* select;
  // Printed with a mismatch, so that whoever reads the failure knows which differences the select
  // already leaves out.
  const char* notCompared;  // columns the schema or the export cannot carry back, and why
};
// Ids may change between two exports, so the selects join to names, floor numbers and, for a host
// wall, its end points; 'none' stands for a host that is missing or on another storey. Left joins
// keep a row whose type or material is missing, while plain joins drop it. The type tables use
// distinct because several equal types may come back as one. A table listed here must have rows in
// the first database, or the comparison fails.
const std::vector<RoundTripTable> kRoundTrip = {
    {"PBStorey", "select Num, Name, Elevation, Height from PBStorey",
     "PBStdStoreyID: the rebuilt floors lie in frames of their own, so no two of them form a standard storey"},
    {"PBWall",
     "select s.Num, w.IsArc, w.Name, t.Name, t.Thickness, m.Name, w.StartPointX, w.StartPointY, w.StartPointZ, "
     "w.EndPointX, w.EndPointY, w.EndPointZ, w.MiddlePointX, w.MiddlePointY, w.MiddlePointZ, w.Height, w.SlantAngle, "
     "w.IsFireWall, w.Offset from PBWall w join PBStorey s on s.ID = w.PBStoreyID left join PBWallType t on "
     "t.ID = w.PBWallTypeID left join PBMaterials m on m.ID = t.PBMaterialsID",
     ""},
    {"PBDoor",
     "select s.Num, d.Name, t.Name, m.Name, p.GeometryType, p.BasePointX, p.ParameterText, d.PBHostClass, "
     "coalesce((select h.StartPointX || ',' || h.StartPointY || ',' || h.EndPointX || ',' || h.EndPointY from PBWall "
     "h where h.ID = d.PBHostID and h.PBStoreyID = d.PBStoreyID), 'none'), d.BasePointX, d.BasePointY, d.BasePointZ, d.DirectX, "
     "d.DirectY, d.DirectZ, d.VertextX, d.VertextY, d.VertextZ from PBDoor d join PBStorey s on s.ID = d.PBStoreyID "
     "left join PBDoorType t on t.ID = d.PBDoorTypeID left join PBMaterials m on m.ID = t.PBMaterialsID left join "
     "PBProfile p on p.ID = t.PBProfileID",
     ""},
    {"PBWindow",
     "select s.Num, d.Name, t.Name, m.Name, p.GeometryType, p.BasePointX, p.ParameterText, d.PBHostClass, "
     "coalesce((select h.StartPointX || ',' || h.StartPointY || ',' || h.EndPointX || ',' || h.EndPointY from PBWall "
     "h where h.ID = d.PBHostID and h.PBStoreyID = d.PBStoreyID), 'none'), d.BasePointX, d.BasePointY, d.BasePointZ, d.DirectX, "
     "d.DirectY, d.DirectZ, d.VertextX, d.VertextY, d.VertextZ from PBWindow d join PBStorey s on s.ID = "
     "d.PBStoreyID left join PBWindowType t on t.ID = d.PBWindowTypeID left join PBMaterials m on m.ID = "
     "t.PBMaterialsID left join PBProfile p on p.ID = t.PBProfileID",
     ""},
    {"PBOpening",
     "select s.Num, d.Name, p.GeometryType, p.BasePointX, p.ParameterText, d.PBHostClass, coalesce((select "
     "h.StartPointX || ',' || h.StartPointY || ',' || h.EndPointX || ',' || h.EndPointY from PBWall h where h.ID = "
     "d.PBHostID and h.PBStoreyID = d.PBStoreyID), 'none'), d.Depth, d.BasePointX, d.BasePointY, d.BasePointZ, d.DirectX, "
     "d.DirectY, d.DirectZ, d.VertextX, d.VertextY, d.VertextZ from PBOpening d join PBStorey s on s.ID = "
     "d.PBStoreyID left join PBProfile p on p.ID = d.PBProfileID",
     ""},
    {"PBColumn",
     "select s.Num, c.IsArc, c.StartPointX, c.StartPointY, c.StartPointZ, c.EndPointZ, c.Rotate, t.Name, p.Name, "
     "p.GeometryType, p.BasePointX, p.BasePointY, p.ParameterCount, p.ParameterText from PBColumn c join PBStorey s "
     "on s.ID = c.PBStoreyID join PBColumnType t on t.ID = c.PBColumnTypeID join PBProfile p on p.ID = "
     "t.PBProfileID where p.GeometryType <> 'Circle'",
     ""},
    {"PBColumn",
     "select s.Num, c.IsArc, c.StartPointX, c.StartPointY, c.StartPointZ, c.EndPointZ, t.Name, p.Name from PBColumn "
     "c join PBStorey s on s.ID = c.PBStoreyID join PBColumnType t on t.ID = c.PBColumnTypeID join PBProfile p on "
     "p.ID = t.PBProfileID where p.GeometryType = 'Circle'",
     "a round column's section: held as its diameter line, it comes back as the circle of that diameter"},
    {"PBSlab",
     "select s.Num, b.Name, t.Name, b.DirectZ, b.CurveBorderCount, b.CurveBorderText from PBSlab b join PBStorey s "
     "on s.ID = b.PBStoreyID join PBSlabType t on t.ID = b.PBSlabTypeID",
     ""},
    {"PBRoof",
     "select s.Num, r.Thickness, r.BorderAngle, r.IsFlat, r.CurveBorderCount, r.CurveBorderText from PBRoof r join "
     "PBStorey s on s.ID = r.PBStoreyID",
     "which roof kind without a slope (dual-slope, cusp) or with one (slope, mountain)"},
    {"PBRoom",
     "select s.Num, r.Name, r.CurveBorderCount, r.CurveBorderText from PBRoom r join PBStorey s on s.ID = "
     "r.PBStoreyID",
     ""},
    {"PBRailing",
     "select s.Num, r.Name, r.CurveCount, r.CurveText, r.Height from PBRailing r join PBStorey s on s.ID = "
     "r.PBStoreyID",
     ""},
    {"PBStair",
     "select BasePointX, BasePointY, BasePointZ, DirectZ, Width, Length, Height, StepNum, Thickness from PBStair",
     "the stair's kind: every stair comes back as a straight flight"},
    {"PBCurtainWall",
     "select s.Num, w.IsArc, w.Name, w.Height, w.Width, w.ApartCurve, w.BordCurve from PBCurtainWall w join "
     "PBStorey s on s.ID = w.PBStoreyID",
     ""},
    {"PBAxis",
     "select IsArc, Name, StartPointX, StartPointY, StartPointZ, EndPointX, EndPointY, EndPointZ, MiddlePointX, "
     "MiddlePointY, MiddlePointZ from PBAxis",
     ""},
    {"PBWallType", "select distinct Name, Thickness, PBMaterialsID from PBWallType", ""},
    {"PBDoorType",
     "select distinct t.Name, t.PBMaterialsID, p.GeometryType, p.ParameterText from PBDoorType t join PBProfile p on "
     "p.ID = t.PBProfileID",
     ""},
    {"PBWindowType",
     "select distinct t.Name, t.PBMaterialsID, p.GeometryType, p.ParameterText from PBWindowType t join PBProfile p "
     "on p.ID = t.PBProfileID",
     ""},
};

// Equal fields, numbers within 0.001 of each other.
bool SameRow(const std::string& a, const std::string& b) {
  std::stringstream sa(a), sb(b);
  std::string fa, fb;
  while (true) {
    // Both rows are advanced in each round, before either result is looked at, so the fields stay
    // paired.
    const bool ga = static_cast<bool>(std::getline(sa, fa, '|')), gb = static_cast<bool>(std::getline(sb, fb, '|'));
    // One row has run out of fields before the other.
    if (ga != gb) return false;
    if (!ga) return true;
    if (fa == fb) continue;
    char *ea = nullptr, *eb = nullptr;
    const double va = std::strtod(fa.c_str(), &ea), vb = std::strtod(fb.c_str(), &eb);
    if (ea == fa.c_str() || *ea || eb == fb.c_str() || *eb || std::fabs(va - vb) > 1e-3) return false;
  }
}

Rows Sorted(Rows rows) {
  // Neither database promises an order of rows, so both lists are sorted as text to bring matching
  // rows to the same index.
  std::sort(rows.begin(), rows.end());
  return rows;
}


// qz2pkpm of the drawing rebuilt from NAME.db (saved as NAME.dwg) into
// NAME-again.db; each table's rows equal to those of NAME.db.
void ExpectSameRowsAfterReexport(const PkpmImport& t, const std::string& name, const Drawing& rebuilt,
                                 const std::vector<RoundTripTable>& tables) {
  const fs::path first = t.Sample() / (name + ".db"), second = t.Sample() / (name + "-again.db");
  // The temporary stream is destroyed at the end of this statement, which writes and closes the
  // project file before the host opens it.
  std::ofstream(t.Sample() / "Rebuilt.zpr", std::ios::binary) << ReexportProject(rebuilt, first, name + ".dwg");
  HostRun again = t.Export("Rebuilt.zpr", name + "-again");
  // ASSERT leaves only this helper; the calling test carries on with its next statement.
  ASSERT_NE(again.transcript.find("导出完成。"), std::string::npos) << again.transcript;
  for (const RoundTripTable& table : tables) {
    const Rows a = Sorted(Query(first, table.select)), b = Sorted(Query(second, table.select));
    // Two empty results would compare equal and prove nothing.
    ASSERT_FALSE(a.empty()) << table.table;
    // Has to hold before the loop, which indexes b by the size of a.
    ASSERT_EQ(a.size(), b.size()) << table.table;
    for (size_t i = 0; i < a.size(); ++i)
      EXPECT_TRUE(SameRow(a[i], b[i])) << table.table << " (not compared: " << table.notCompared << ")\n"
                                       << a[i] << "\n" << b[i];
  }
}
}  // namespace

TEST_F(PkpmImport, SampleProjectComesBackTableByTable) {
  HostRun first = Export("Tower.zpr", "first");
  ASSERT_NE(first.transcript.find("导出完成。"), std::string::npos) << first.transcript;
  // Needs the first.db that the export above has just written.
  HostRun imported = Import("first");
  const std::string& t = imported.transcript;
  EXPECT_NE(t.find("[打开文件 Data Files(*.db)] 文件名: D:\\Sample\\first.db"), std::string::npos) << t;
  EXPECT_NE(t.find("\n实体创建完成：墙 44 个，幕墙 1 个，柱 6 个，楼板 4 个，竖板 4 个，坡屋顶 1 个，房间 8 个，扶手 5 个，"
                    "楼梯 19 个，门 1 个，窗 1 个，洞口 1 个，轴线 44 个，轴号 36 个。"), std::string::npos) << t;
  EXPECT_NE(t.find("\n楼层布局完成！"), std::string::npos) << t;
  // No row may be left out here, since the table comparison below expects each of them back.
  EXPECT_EQ(CountOf(t, "未导入的行"), 0u) << t;
  EXPECT_EQ(CountOf(t, "尚不可用"), 0u) << t;

  Drawing rebuilt;
  ASSERT_TRUE(rebuilt.Read(sample_ / "first.dwg")) << t;
  // One frame per storey, named and as high as the storey, side by side.
  std::vector<std::string> names;
  for (const TDbFloorRect* f : rebuilt.All<TDbFloorRect>())
    names.push_back(U8(f->GetName()) + " " + std::to_string(static_cast<int>(f->GetFloorHeight())));
  // The names are compared in model space order, so this also checks that the frames were created
  // from the lowest floor up.
  EXPECT_EQ(names, (std::vector<std::string>{"地下1层 3000", "1层 3000", "2层 3300", "3层 3300", "4层 3300", "5层 3300",
                                             "6层 3000"}));
  // Every floor's walls on the floor's own level.
  for (const TDbWall* w : rebuilt.All<TDbWall>()) EXPECT_EQ(w->GetWallData().GetStartPoint().z, 0.0);

  ExpectSameRowsAfterReexport(*this, "first", rebuilt, kRoundTrip);
}

namespace {
// Storey 1 (floor 1, its elevation and height from its standard storey)
// and storey 2 (floor 2 at 2800), one wall type of 200 brick.
const char* const kStoreys =
    "INSERT INTO PBMaterials VALUES (0,'无',''),(2,'铝合金',''),(6,'砖',''),(3,'钢筋混凝土','');\n"
    "INSERT INTO PBStdStorey VALUES (5,'1-2',1,0,2800,1);\n"
    "INSERT INTO PBStorey VALUES (1,'1',5,1,NULL,NULL,'1'),(2,'2',0,1,2800,3300,'2');\n"
    "INSERT INTO PBWallType VALUES (1,'砖',200,6),(2,'钢筋砼',300,0);\n";

// `more` is raw SQL for the IsArc and Name columns, which lets a test pass a value of the wrong
// type. z is used for the start, end and middle points alike; mx and my matter when the wall is an
// arc. The height is 3000 and the slant 0 in every row.
std::string WallRow(int id, int storey, double x0, double y0, double x1, double y1, double z, int type = 1,
                    const std::string& more = "0,'一般墙'", double mx = 0, double my = 0, double offset = 0,
                    int fire = 0) {
  std::ostringstream s;
  s << "INSERT INTO PBWall (ID,IsArc,Name,PBWallTypeID,PBStoreyID,PBStdStoreyID,StartPointX,StartPointY,StartPointZ,"
       "EndPointX,EndPointY,EndPointZ,MiddlePointX,MiddlePointY,MiddlePointZ,Height,SlantAngle,IsFireWall,Offset) "
       "VALUES ("
    << id << "," << more << "," << type << "," << storey << ",0," << x0 << "," << y0 << "," << z << "," << x1 << ","
    << y1 << "," << z << "," << mx << "," << my << "," << z << ",3000,0," << fire << "," << offset << ");\n";
  return s.str();
}

// The opening outline the export writes for a section of w by h.
std::string Outline(int w, int h) {
  std::ostringstream s;
  // The quotes are part of the result, so it can be placed straight into a VALUES list. For 900 by
  // 2100 the outline runs (0,0), (900,0), (900,2100), (0,2100) and back to (0,0).
  s << "'{[Line:StartPoint(0.000000,0.000000,0.000000);EndPoint(" << w << ".000000,0.000000,0.000000)]"
    << "[Line:StartPoint(" << w << ".000000,0.000000,0.000000);EndPoint(" << w << ".000000," << h << ".000000,0.000000)]"
    << "[Line:StartPoint(" << w << ".000000," << h << ".000000,0.000000);EndPoint(0.000000," << h << ".000000,0.000000)]"
    << "[Line:StartPoint(0.000000," << h << ".000000,0.000000);EndPoint(0.000000,0.000000,0.000000)]}'";
  return s.str();
}
}  // namespace

TEST_F(PkpmImport, RowsGiveTheirWallsAndOpenings) {
  std::string rows = std::string(kStoreys) +
                     // A straight wall offset to its left, a fire wall of concrete on floor 2, and an
                     // anticlockwise half circle from (0,5000) to (4000,5000) through (2000,3000).
                     WallRow(0, 1, 0, 0, 6000, 0, 0, 1, "0,'外墙'", 3000, 0, 20) +
                     WallRow(1, 2, 0, 0, 0, 6000, 2800, 2, "0,'内墙'", 0, 3000, 0, 1) +
                     WallRow(2, 1, 0, 5000, 4000, 5000, 0, 1, "1,'一般墙'", 2000, 3000) +
                     // A clockwise arc from (0,8000) to (4000,8000) 500 high.
                     WallRow(6, 1, 0, 8000, 4000, 8000, 0, 1, "1,'一般墙'", 2000, 8500) +
                     "INSERT INTO PBProfile VALUES (1,'门窗洞截面',450,0,0,'Custom','',4," + Outline(900, 2100) +
                     ",'windowDoorHold'),(2,'门窗洞截面',750,0,0,'Rectangle','',4," + Outline(1500, 1800) +
                     ",'windowDoorHold');\n"
                     "INSERT INTO PBDoorType VALUES (1,'铝合金-900-2100',1,2);\n"
                     "INSERT INTO PBWindowType VALUES (1,'-1500-1800',2,0);\n"
                     // A door with window turned a quarter, a window 900 up, a hole of depth 150.
                     "INSERT INTO PBDoor VALUES (3,'M1-900-2100',1,1,0,'PBWall',0,1000,0,0,-1,0,0,0,0,1);\n"
                     "INSERT INTO PBWindow VALUES (4,'C-2-1500-1800',1,2,0,'PBWall',1,0,2000,3700,0,1,0,0,0,1);\n"
                     "INSERT INTO PBOpening VALUES (5,'-1500-1800',2,1,0,'PBWall',0,150,4000,0,0,0,1,0,0,0,1);\n";
  MakeDb("rows", rows);
  HostRun run = Import("rows");
  // Kinds of which nothing was built are left out of this line: no columns, slabs or axes are
  // mentioned.
  EXPECT_NE(run.transcript.find("实体创建完成：墙 4 个，门 1 个，窗 1 个，洞口 1 个。"), std::string::npos)
      << run.transcript;
  EXPECT_EQ(CountOf(run.transcript, "未导入的行"), 0u) << run.transcript;
  Drawing d;
  ASSERT_TRUE(d.Read(sample_ / "rows.dwg"));
  auto walls = d.All<TDbWall>();
  // The indexing below relies on exactly this count: one wall is taken out and three remain.
  ASSERT_EQ(walls.size(), 4u);
  // Any wall serves as the starting value; it keeps the pointer valid and findable for the erase
  // below even if no wall starts at y 8000.
  const TDbWall* clockwise = walls.back();
  for (const TDbWall* w : walls)
    if (w->GetWallData().GetStartPoint().y == 8000.0) clockwise = w;
  // A bulge is the arc's rise over half its chord: 500 / 2000 = 0.25, negative because the arc
  // runs clockwise.
  EXPECT_NEAR(clockwise->GetWallData().GetBulge(), -0.25, 1e-12);
  walls.erase(std::find(walls.begin(), walls.end(), clockwise));
  // Floor 2 is laid out right of floor 1: its wall is the one on x > 0.
  std::sort(walls.begin(), walls.end(), [](const TDbWall* a, const TDbWall* b) {
    // The key is x + y of the start point. The straight wall comes first and the arc 5000 after
    // it; the fire wall starts at y 0 as well, so it comes last only because the layout moves
    // floor 2 by more than 5000.
    return a->GetWallData().GetStartPoint().x + a->GetWallData().GetStartPoint().y <
           b->GetWallData().GetStartPoint().x + b->GetWallData().GetStartPoint().y;
  });
  const TWallData &straight = walls[0]->GetWallData(), &arc = walls[1]->GetWallData(),
                  &fire = walls[2]->GetWallData();
  // Half of the 200 thickness is 100, and the offset of 20 moves the body to the left: 120 on side
  // 0 and 80 on side 1.
  EXPECT_DOUBLE_EQ(straight.GetWidth(0), 120.0);
  EXPECT_DOUBLE_EQ(straight.GetWidth(1), 80.0);
  EXPECT_EQ(straight.GetStyle(), TWallData::kBrick);
  EXPECT_STREQ(WallUsageText(straight.GetUsageFlag()), L"外墙");
  EXPECT_DOUBLE_EQ(straight.GetHeight(), 3000.0);
  CString value;
  // This entry is absent for IsFireWall 0 and present on the fire wall checked below. On an
  // opening the same key holds the name of its type's material.
  EXPECT_FALSE(walls[0]->GetXDataMap().GetAt(L"Q77s1", value));
  // The half circle rises 2000 over a half chord of 2000, which gives 1, positive for
  // anticlockwise.
  EXPECT_NEAR(arc.GetBulge(), 1.0, 1e-9);
  EXPECT_NEAR(arc.MidPoint().y, 3000.0, 1e-6);
  EXPECT_EQ(fire.GetStyle(), TWallData::kConcrete);
  // Only the sum is checked, against the 300 of wall type 2.
  EXPECT_DOUBLE_EQ(fire.GetWidth(0) + fire.GetWidth(1), 300.0);
  EXPECT_EQ(fire.GetStartPoint().z, 0.0);  // 2800 on a storey at 2800
  EXPECT_TRUE(walls[2]->GetXDataMap().GetAt(L"Q77s1", value));

  auto openings = d.All<TDbOpening>();
  ASSERT_EQ(openings.size(), 3u);
  for (const TDbOpening* o : openings) {
    const TOpeningData& od = o->GetOpeningData();
    if (o->GetKind() == TOpeningData::kDoorWindow) {
      // The size at the end of the row's name, "-900-2100", isn't part of the label.
      EXPECT_EQ(U8(o->GetLabel()), "M1");
      EXPECT_DOUBLE_EQ(od.GetWidth(), 900.0);
      EXPECT_DOUBLE_EQ(od.GetHeight(), 2100.0);
      // The row's direction is the opening's local y axis: (0,1,0) is no rotation, as for the hole
      // below, and (-1,0,0) is that axis turned by 90 degrees.
      EXPECT_NEAR(o->GetRotation(), M_PI / 2, 1e-12);
      EXPECT_TRUE(o->GetXDataMap().GetAt(L"Q77s1", value));
      EXPECT_EQ(U8(value), "铝合金");
      EXPECT_TRUE(o->GetWallId() == walls[0]->objectId());
      EXPECT_DOUBLE_EQ(o->GetThickness(), 200.0);  // its wall's
    } else if (o->GetKind() == TOpeningData::kWindow) {
      // Only the last two parts are cut from "C-2-1500-1800", so a hyphen within the label itself
      // survives.
      EXPECT_EQ(U8(o->GetLabel()), "C-2");
      EXPECT_DOUBLE_EQ(od.GetElevation(), 900.0);  // 3700 on a storey at 2800
      EXPECT_DOUBLE_EQ(o->GetPosition().z, 900.0);
      EXPECT_TRUE(o->GetWallId() == walls[2]->objectId());
      // The window type refers to material 0, so no material name is stored.
      EXPECT_FALSE(o->GetXDataMap().GetAt(L"Q77s1", value));
    } else {
      EXPECT_EQ(o->GetKind(), TOpeningData::kHole);
      // "-1500-1800" is all size, which leaves an empty label.
      EXPECT_EQ(U8(o->GetLabel()), "");
      EXPECT_DOUBLE_EQ(od.GetWidth(), 1500.0);
      // The row's own Depth of 150 applies here, not the 200 of the host wall.
      EXPECT_DOUBLE_EQ(o->GetThickness(), 150.0);
      EXPECT_NEAR(o->GetRotation(), 0.0, 1e-12);
    }
  }

  // Exported again, the rows come back as they were: the arc through its
  // middle, the offset, the fire wall, the hosts, the openings' z.
  const std::set<std::string> kinds = {"PBWall", "PBDoor", "PBWindow", "PBOpening"};
  // Only the tables that this database fills are compared, because the comparison fails on an
  // empty one.
  std::vector<RoundTripTable> tables;
  for (const RoundTripTable& table : kRoundTrip)
    if (kinds.count(table.table)) tables.push_back(table);
  ExpectSameRowsAfterReexport(*this, "rows", d, tables);
}

// Files the import refuses as a whole: the drawing that was open keeps
// every entity and gains none.
TEST_F(PkpmImport, FilesItRefusesLeaveTheDrawingAsItWas) {
  // A database that would import by itself, so a refusal below comes from what a case drops from
  // it.
  const std::string good = std::string(kStoreys) + WallRow(0, 1, 0, 0, 6000, 0, 0);
  struct Case {
    // Names the database, the saved drawing and the case in failure messages, so it has to be
    // unique.
    const char* name;
    std::string sql;  // a database made of this; empty: the bytes below
    bool withSchema;
    // Null together with an empty sql means that no file is made at all, as in the "missing" case.
    const char* bytes;
    const char* message;
  } cases[] = {
      {"text", "", false, "this is no database\n", "D:\\Sample\\text.db 不是SQLite数据库，未导入。"},
      {"other", "CREATE TABLE Wall (id, x);INSERT INTO Wall VALUES (1,2);", false, nullptr,
       "D:\\Sample\\other.db 不是PKPM交换数据库（没有表 PBStorey、PBWall），未导入。"},
      {"notable", good + "DROP TABLE PBDoor; DROP TABLE PBAxis;", true, nullptr,
       "数据库缺少导入所需的表或列：表 PBDoor、表 PBAxis，未导入。"},
      {"nocolumn", good + "ALTER TABLE PBWall DROP COLUMN Offset; ALTER TABLE PBProfile DROP COLUMN ParameterText;",
       true, nullptr, "数据库缺少导入所需的表或列：PBProfile.ParameterText、PBWall.Offset，未导入。"},
      {"missing", "", false, nullptr, "无法打开数据库 D:\\Sample\\missing.db，未导入。"},
  };
  const fs::path drawing = sample_ / "F1.dwg";
  // Read straight from disk, without the host, as the state to compare with.
  Drawing before;
  ASSERT_TRUE(before.Read(drawing));
  for (const Case& c : cases) {
    if (!c.sql.empty())
      MakeDb(c.name, c.sql, c.withSchema);
    else if (c.bytes)
      std::ofstream(sample_ / (std::string(c.name) + ".db"), std::ios::binary) << c.bytes;
    // /i opens F1.dwg before the script runs, so the import meets a drawing that already has
    // entities.
    HostRun run = Import(c.name, {"/i", (sample_ / "F1.dwg").string()});
    EXPECT_NE(run.transcript.find(c.message), std::string::npos) << c.name << run.transcript;
    EXPECT_EQ(CountOf(run.transcript, "实体创建完成"), 0u) << c.name;
    Drawing after;
    ASSERT_TRUE(after.Read(sample_ / (std::string(c.name) + ".dwg"))) << c.name;
    EXPECT_EQ(after.entities.size(), before.entities.size()) << c.name;
  }
  // A database whose third page (a table's) is overwritten: its schema
  // reads, its check fails.
  const fs::path damaged = MakeDb("damaged", good);
  {
    // Opening for both input and output keeps the existing content, where output alone would empty
    // the file. The enclosing block closes the stream before the host reads the database.
    std::fstream f(damaged, std::ios::in | std::ios::out | std::ios::binary);
    // With pages of 4096 bytes the third begins at byte 8192, so the first page, with the file
    // header and the root of the schema, stays intact.
    f.seekp(2 * 4096);
    f << std::string(4096, '\xff');
  }
  HostRun broken = Import("damaged", {"/i", drawing.string()});
  EXPECT_NE(broken.transcript.find("数据库 D:\\Sample\\damaged.db 已损坏，未导入。"), std::string::npos)
      << broken.transcript;
  EXPECT_EQ(CountOf(broken.transcript, "实体创建完成"), 0u);
  // Cancelled: nothing said.
  HostRun cancel = Run("pkpm2qz\n\n");
  EXPECT_NE(cancel.transcript.find("文件名: *取消*"), std::string::npos) << cancel.transcript;
  // The shorter text is searched for because it occurs both in the refusals and in the count of
  // rows left out.
  EXPECT_EQ(CountOf(cancel.transcript, "未导入"), 0u) << cancel.transcript;
}

// The digest of a file, "" when there is none.
std::string DigestOf(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return "";
  std::stringstream s;
  s << in.rdbuf();
  return goldentest::Sha256Hex(s.str());
}

// Files that are no database to read, or that another program holds: each
// refused with its own message before anything is drawn, and no byte of
// the file (or of its write-ahead log) changed.
TEST_F(PkpmImport, HostileFilesAreRefusedEachByItsName) {
  const std::string good = std::string(kStoreys) + WallRow(0, 1, 0, 0, 6000, 0, 0);
  struct Case {
    const char* name;
    std::string sql;  // run on a good database
    std::function<void(const fs::path&)> spoil;
    const char* message;
  };
  const std::vector<Case> cases = {
      // A view yielding rows without end, each a huge blob: never read.
      {"view",
       "DROP TABLE PBAxis; CREATE VIEW PBAxis AS WITH RECURSIVE n(ID) AS (SELECT 1 UNION ALL SELECT ID + 1 FROM n) "
       "SELECT ID, 0 AS IsArc, zeroblob(500000000) AS Name, 0 AS StartPointX, 0 AS StartPointY, 0 AS StartPointZ, "
       "0 AS EndPointX, 0 AS EndPointY, 0 AS EndPointZ, 0 AS MiddlePointX, 0 AS MiddlePointY, 0 AS MiddlePointZ "
       "FROM n;",
       nullptr, "数据库缺少导入所需的表或列：表 PBAxis（是视图，不是表），未导入。"},
      {"spelt", "ALTER TABLE PBAxis RENAME TO x; ALTER TABLE x RENAME TO PBAXIS;", nullptr,
       "数据库缺少导入所需的表或列：表 PBAxis（表名写作 PBAXIS），未导入。"},
      {"pipe", "",
       [](const fs::path& p) {
         fs::remove(p);
         mkfifo(p.c_str(), 0644);
       },
       "D:\\Sample\\pipe.db 不是普通文件，未导入。"},
      {"empty", "", [](const fs::path& p) { std::ofstream(p, std::ios::binary | std::ios::trunc); },
       "D:\\Sample\\empty.db 是空文件，未导入。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = MakeDb(c.name, good + c.sql);
    if (c.spoil) c.spoil(path);
    const std::string before = fs::is_regular_file(path) ? DigestOf(path) : "";
    HostRun run = Import(c.name, {"/i", (sample_ / "F1.dwg").string()});
    EXPECT_NE(run.transcript.find(c.message), std::string::npos) << run.transcript;
    EXPECT_EQ(CountOf(run.transcript, "实体创建完成"), 0u);
    EXPECT_EQ(CountOf(run.transcript, "导入完成"), 0u);
    if (fs::is_regular_file(path)) {
      EXPECT_EQ(DigestOf(path), before);
    }
  }
  // Held locked by another program for the whole run.
  const fs::path path = MakeDb("locked", good);
  sqlite3* holder = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &holder), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr), SQLITE_OK);
  HostRun run = Import("locked");
  sqlite3_exec(holder, "ROLLBACK;", nullptr, nullptr, nullptr);
  sqlite3_close(holder);
  EXPECT_NE(run.transcript.find("数据库 D:\\Sample\\locked.db 被其他程序锁定（database is locked），未导入。"),
            std::string::npos)
      << run.transcript;
  EXPECT_EQ(CountOf(run.transcript, "实体创建完成"), 0u);
}

// A table whose read fails is named and the run ends incomplete; a field
// longer than any the export writes leaves its row out; storeys as high as
// a project's floor numbers go come in; the file, in write-ahead mode with
// its last rows in the log, is read and left as it was.
TEST_F(PkpmImport, WhatIsLeftOutIsNamedAndTheFileStaysAsItWas) {
  const fs::path path = sample_ / "partial.db";
  sqlite3* writer = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &writer), SQLITE_OK);
  // A generated column too long to read fails its table's read.
  const std::string sql = "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;" + Schema() + kStoreys +
                          "INSERT INTO PBStorey VALUES (3,'3000',0,1,900000,3000,'3000'),(4,'-3000',0,1,-900000,3000,"
                          "'-3000');\n" +
                          WallRow(0, 1, 0, 0, 6000, 0, 0) + WallRow(1, 3, 0, 0, 6000, 0, 900000) +
                          WallRow(2, 4, 0, 0, 6000, 0, -900000) +
                          "INSERT INTO PBRoom (ID,Name,PBStoreyID,CurveBorderCount,CurveBorderText) VALUES "
                          "(1,'x',1,1,'{" + std::string(1 << 20, ' ') + "}');\n"
                          "ALTER TABLE PBAxis ADD COLUMN Extra AS (zeroblob(100000000));"
                          "INSERT INTO PBAxis (ID,IsArc,Name) VALUES (1,0,'A');";
  ASSERT_EQ(sqlite3_exec(writer, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  const std::string mainBefore = DigestOf(path), walBefore = DigestOf(path.string() + "-wal");
  ASSERT_NE(walBefore, "");
  HostRun run = Import("partial");
  const std::string& t = run.transcript;
  EXPECT_NE(t.find("实体创建完成：墙 3 个。"), std::string::npos) << t;
  EXPECT_NE(t.find("\n未导入的行 1 个：PBRoom 1 行（字段过长）。"), std::string::npos) << t;
  EXPECT_NE(t.find("\n未导入的表 1 个：PBAxis 读取失败（string or blob too big）。"), std::string::npos) << t;
  EXPECT_NE(t.find("\nPKPM数据库导入不完整！"), std::string::npos) << t;
  EXPECT_EQ(CountOf(t, "导入完成"), 0u) << t;
  EXPECT_EQ(DigestOf(path), mainBefore);
  EXPECT_EQ(DigestOf(path.string() + "-wal"), walBefore);
  sqlite3_close(writer);
  // The walls of storeys 3000 and -3000 among the three.
  EXPECT_EQ(CountOf(t, "层号无效"), 0u) << t;
}

// What qz2pkpm writes pkpm2qz reads: a project of 3000 floors (all drawn
// by the sample's ground floor) comes back storey by storey.
TEST_F(PkpmImport, EveryStoreyOfAHighProjectComesBack) {
  profile_.WriteFile("drives/d/Sample/High.zpr",
                     "\xEF\xBB\xBF[工程]\r\n版本=1\r\n\r\n[楼层1]\r\n层号=1-3000\r\n层高=3000\r\n图纸=F1.dwg\r\n");
  ASSERT_EQ(CountOf(Export("High.zpr", "high").transcript, "\n导出完成。"), 1u);
  EXPECT_EQ(Query(sample_ / "high.db", "select count(*), max(cast(Num as integer)) from PBStorey"), Rows{"3000|3000"});
  HostRun run = Import("high");
  const std::string& t = run.transcript;
  EXPECT_NE(t.find("实体创建完成：墙 21000 个"), std::string::npos) << t.substr(0, 2000);
  EXPECT_EQ(CountOf(t, "未导入的行"), 0u) << t.substr(0, 2000);
  EXPECT_NE(t.find("\nPKPM数据库导入完成！"), std::string::npos);
}

// Rows left out, each named by table and reason in the closing line; the
// good rows built, the drawing's own entities kept.
TEST_F(PkpmImport, BadRowsAreCountedByTableAndReason) {
  // The storeys from kStoreys stay good, so the rows below fail for their own reasons. Of the
  // walls only the first row is built: 9 and 11 count as invalid sizes, 10 and 13 to 16 as invalid
  // values, 12 as an invalid arc, and 'w' as an invalid id.
  std::string rows = std::string(kStoreys) +
                     // storeys: a text for a number, a repeated floor number, no number, a repeated id
                     "INSERT INTO PBStorey VALUES (3,'3',0,1,'abc',3000,'3'),(4,'x',0,1,0,3000,'2'),"
                     "(6,'y',0,1,0,3000,'lots'),(2,'again',0,1,0,3000,'7');\n"
                     "INSERT INTO PBWallType VALUES (3,'x',0,0);\n" +
                     WallRow(0, 1, 0, 0, 6000, 0, 0) +                       // good
                     WallRow(0, 1, 0, 100, 6000, 100, 0) +                   // id repeated
                     WallRow(7, 9, 0, 0, 6000, 0, 0) +                       // no such storey
                     WallRow(8, 1, 0, 0, 6000, 0, 0, 99) +                   // no such wall type
                     WallRow(9, 1, 0, 0, 6000, 0, 0, 3) +                    // thickness 0
                     WallRow(10, 1, 1e12, 0, 6000, 0, 0) +                   // beyond the bound
                     WallRow(11, 1, 5, 5, 5, 5, 0) +                         // no length
                     WallRow(12, 1, 0, 0, 6000, 0, 0, 1, "1,''", 0, 0) +     // middle at an end
                     "INSERT INTO PBWall (ID,IsArc,PBWallTypeID,PBStoreyID,StartPointX,Height) VALUES "
                     "(13,0,1,1,'1e999',3000),(14,0,1,1,'NaN',3000),(15,0,1,1,'0x10',3000),('w',0,1,1,0,3000);\n" +
                     WallRow(16, 1, 0, 0, 6000, 0, 0, 1, "'yes','一般墙'") +  // a text for a flag
                     "INSERT INTO PBProfile (ID,ParameterText) VALUES (1," + Outline(900, 2100) + "),(2,'{}');\n"
                     "INSERT INTO PBDoorType VALUES (1,'-900-2100',1,0),(2,'-0-0',2,0);\n"
                     "INSERT INTO PBDoor (ID,PBDoorTypeID,PBStoreyID,PBHostClass,PBHostID,BasePointX,BasePointY,"
                     "BasePointZ) VALUES (20,1,1,'PBWall',0,0,0,0),(21,1,1,'PBWall',77,0,0,0),"
                     "(22,1,1,'PBSlab',0,0,0,0),(23,1,2,'PBWall',8,0,0,0),(24,5,1,'PBWall',0,0,0,0),"
                     "(25,2,1,'PBWall',0,0,0,0),(26,1,1,'PBWall',7,0,0,0),(27,1,1,'PBWall',9,0,0,0),"
                     "(28,1,1,'PBWall',0,0,NULL,0);\n";
  MakeDb("bad", rows);
  Drawing before;
  ASSERT_TRUE(before.Read(sample_ / "F1.dwg"));
  HostRun run = Import("bad", {"/i", (sample_ / "F1.dwg").string()});
  const std::string& t = run.transcript;
  // The good rows are wall 0 and door 20, which stands in it.
  EXPECT_NE(t.find("实体创建完成：墙 1 个，门 1 个。"), std::string::npos) << t;
  // A row is counted once, under one reason: 4 storeys, 12 walls and 8 doors make 24. Doors 23 and
  // 26 name walls that were left out too, yet they count as on another storey, so that reason
  // comes before "not imported"; door 27, whose wall 9 is on its own storey, gets the latter. Door
  // 28 has a NULL coordinate, which counts as an invalid value.
  EXPECT_NE(t.find("\n未导入的行 24 个：PBStorey 1 行ID 重复，PBStorey 1 行数值无效，PBStorey 1 行层号重复，"
                   "PBStorey 1 行层号无效，PBWall 1 行ID 重复，PBWall 1 行楼层不存在，PBWall 1 行墙类型不存在，"
                   "PBWall 2 行尺寸无效，PBWall 5 行数值无效，PBWall 1 行圆弧无效，PBWall 1 行ID 无效，"
                   "PBDoor 1 行所在的墙不存在，PBDoor 1 行宿主不是墙，PBDoor 2 行所在的墙不在本层，"
                   "PBDoor 1 行门类型不存在，PBDoor 1 行尺寸无效，PBDoor 1 行所在的墙未导入，PBDoor 1 行数值无效。"),
            std::string::npos)
      << t;
  Drawing after;
  ASSERT_TRUE(after.Read(sample_ / "bad.dwg"));
  // F1's entities, one wall, one door and the frame of floor 1.
  EXPECT_EQ(after.entities.size(), before.entities.size() + 3) << t;
}
