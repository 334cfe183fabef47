// pkpm2qz through the console host: the sample project exported by
// qz2pkpm, imported into an empty drawing and exported again, table by
// table; databases written here with sqlite3 for the values of one row
// and for the inputs the import refuses or leaves out.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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
#include "pkpm_support.h"
#include "support/host_run.h"
#include "win/wstr.h"

namespace {
namespace fs = std::filesystem;
using pkpmtest::Query;
using pkpmtest::Rows;
using qztest::CountOf;
using qztest::HostRun;

std::string U8(const CString& s) { return win::Utf8FromWide(s.str()); }

std::string Schema() {
  std::ifstream in(QZ_PKPM_SCHEMA);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The entities of a drawing saved by the host.
struct Drawing {
  AcDbDatabase db{false, true};
  std::vector<AcDbEntity*> entities;
  ~Drawing() {
    for (AcDbEntity* e : entities) e->close();
  }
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
  template <class T>
  std::vector<T*> All() const {
    std::vector<T*> out;
    for (AcDbEntity* e : entities)
      if (auto* t = T::cast(e)) out.push_back(t);
    return out;
  }
};

class PkpmImport : public ::testing::Test {
 protected:
  void SetUp() override { sample_ = qztest::CopySampleProject(profile_); }
  HostRun Run(const std::string& script, const std::vector<std::string>& args = {}) const {
    HostRun run = qztest::RunCadhost(profile_, script, args);
    EXPECT_EQ(run.exitCode, 0) << run.errors << run.transcript;
    return run;
  }
  // qz2pkpm of a project of the sample folder into D:\Sample\NAME.db.
  HostRun Export(const std::string& project, const std::string& name) const {
    return Run("qz2pkpm\n@click 1026\n@menu 打开工程...\nD:\\Sample\\" + project + "\n@click 数据检查\n@click 导出\n" +
               name + "\n");
  }
  // pkpm2qz of D:\Sample\NAME.db, the drawing saved as D:\Sample\NAME.dwg.
  HostRun Import(const std::string& name, const std::vector<std::string>& args = {}) const {
    return Run("pkpm2qz\nD:\\Sample\\" + name + ".db\nSAVEAS\nD:\\Sample\\" + name + ".dwg\n", args);
  }
  // A database of the export's schema with `rows` (SQL) at D:\Sample\NAME.db.
  fs::path MakeDb(const std::string& name, const std::string& rows, bool withSchema = true) const {
    const fs::path path = sample_ / (name + ".db");
    fs::remove(path);
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    const std::string sql = (withSchema ? Schema() : std::string()) + rows;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
    return path;
  }

  qztest::TempProfile profile_;
  fs::path sample_;
};

// A project of the rebuilt drawing: one framed floor per floor frame, its
// base point the shift that the layout gave the floor, so that each floor
// is exported where the first export found it.
std::string ReexportProject(const Drawing& rebuilt, const fs::path& db, const std::string& drawing) {
  std::map<std::string, const TDbFloorRect*> frames;
  double firstX = 1e300;
  for (const TDbFloorRect* f : rebuilt.All<TDbFloorRect>()) {
    frames[U8(f->GetName())] = f;
    firstX = std::fmin(firstX, f->GetCenterPoint().x);
  }
  std::ostringstream zpr;
  zpr << "\xEF\xBB\xBF[工程]\n版本=1\n";
  int n = 0;
  for (const std::string& storey : Query(db, "select Num, Height from PBStorey order by ID")) {
    const int number = std::atoi(storey.c_str());
    const std::string height = storey.substr(storey.find('|') + 1);
    auto it = frames.find(U8(FloorFrameName({number})));
    if (it == frames.end()) continue;
    const TDbFloorRect& f = *it->second;
    const TADSGePoint3d low = f.GetLowLeft(), high = f.GetUpRight();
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
  const char* table;
  const char* select;
  const char* notCompared;  // columns the schema or the export cannot carry back, and why
};
const RoundTripTable kRoundTrip[] = {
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
     "h where h.ID = d.PBHostID and h.PBStoreyID = d.PBStoreyID), 'none'), d.BasePointX, d.BasePointY, d.DirectX, "
     "d.DirectY, d.DirectZ, d.VertextX, d.VertextY, d.VertextZ from PBDoor d join PBStorey s on s.ID = d.PBStoreyID "
     "left join PBDoorType t on t.ID = d.PBDoorTypeID left join PBMaterials m on m.ID = t.PBMaterialsID left join "
     "PBProfile p on p.ID = t.PBProfileID",
     "BasePointZ: the export adds the shift of the floors' assembly to an opening's own z"},
    {"PBWindow",
     "select s.Num, d.Name, t.Name, m.Name, p.GeometryType, p.BasePointX, p.ParameterText, d.PBHostClass, "
     "coalesce((select h.StartPointX || ',' || h.StartPointY || ',' || h.EndPointX || ',' || h.EndPointY from PBWall "
     "h where h.ID = d.PBHostID and h.PBStoreyID = d.PBStoreyID), 'none'), d.BasePointX, d.BasePointY, d.DirectX, "
     "d.DirectY, d.DirectZ, d.VertextX, d.VertextY, d.VertextZ from PBWindow d join PBStorey s on s.ID = "
     "d.PBStoreyID left join PBWindowType t on t.ID = d.PBWindowTypeID left join PBMaterials m on m.ID = "
     "t.PBMaterialsID left join PBProfile p on p.ID = t.PBProfileID",
     "BasePointZ: as for doors"},
    {"PBOpening",
     "select s.Num, d.Name, p.GeometryType, p.BasePointX, p.ParameterText, d.PBHostClass, coalesce((select "
     "h.StartPointX || ',' || h.StartPointY || ',' || h.EndPointX || ',' || h.EndPointY from PBWall h where h.ID = "
     "d.PBHostID and h.PBStoreyID = d.PBStoreyID), 'none'), d.Depth, d.BasePointX, d.BasePointY, d.DirectX, "
     "d.DirectY, d.DirectZ, d.VertextX, d.VertextY, d.VertextZ from PBOpening d join PBStorey s on s.ID = "
     "d.PBStoreyID left join PBProfile p on p.ID = d.PBProfileID",
     "BasePointZ: as for doors"},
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
    const bool ga = static_cast<bool>(std::getline(sa, fa, '|')), gb = static_cast<bool>(std::getline(sb, fb, '|'));
    if (ga != gb) return false;
    if (!ga) return true;
    if (fa == fb) continue;
    char *ea = nullptr, *eb = nullptr;
    const double va = std::strtod(fa.c_str(), &ea), vb = std::strtod(fb.c_str(), &eb);
    if (ea == fa.c_str() || *ea || eb == fb.c_str() || *eb || std::fabs(va - vb) > 1e-3) return false;
  }
}

Rows Sorted(Rows rows) {
  std::sort(rows.begin(), rows.end());
  return rows;
}

}  // namespace

TEST_F(PkpmImport, SampleProjectComesBackTableByTable) {
  HostRun first = Export("Tower.zpr", "first");
  ASSERT_NE(first.transcript.find("导出完成。"), std::string::npos) << first.transcript;
  HostRun imported = Import("first");
  const std::string& t = imported.transcript;
  EXPECT_NE(t.find("[打开文件 Data Files(*.db)] 文件名: D:\\Sample\\first.db"), std::string::npos) << t;
  EXPECT_NE(t.find("\n实体创建完成：墙 44 个，门 1 个，窗 1 个，洞口 1 个"), std::string::npos) << t;
  EXPECT_NE(t.find("\n楼层布局完成！"), std::string::npos) << t;
  EXPECT_EQ(CountOf(t, "未导入的行"), 0u) << t;
  EXPECT_EQ(CountOf(t, "尚不可用"), 0u) << t;

  Drawing rebuilt;
  ASSERT_TRUE(rebuilt.Read(sample_ / "first.dwg")) << t;
  // One frame per storey, named and as high as the storey, side by side.
  std::vector<std::string> names;
  for (const TDbFloorRect* f : rebuilt.All<TDbFloorRect>())
    names.push_back(U8(f->GetName()) + " " + std::to_string(static_cast<int>(f->GetFloorHeight())));
  EXPECT_EQ(names, (std::vector<std::string>{"地下1层 3000", "1层 3000", "2层 3300", "3层 3300", "4层 3300", "5层 3300",
                                             "6层 3000"}));
  // Every floor's walls on the floor's own level.
  for (const TDbWall* w : rebuilt.All<TDbWall>()) EXPECT_EQ(w->GetWallData().GetStartPoint().z, 0.0);

  std::ofstream(sample_ / "Rebuilt.zpr", std::ios::binary) << ReexportProject(rebuilt, sample_ / "first.db", "first.dwg");
  HostRun second = Export("Rebuilt.zpr", "second");
  ASSERT_NE(second.transcript.find("导出完成。"), std::string::npos) << second.transcript;
  for (const RoundTripTable& table : kRoundTrip) {
    const Rows a = Sorted(Query(sample_ / "first.db", table.select));
    const Rows b = Sorted(Query(sample_ / "second.db", table.select));
    ASSERT_FALSE(a.empty()) << table.table;
    ASSERT_EQ(a.size(), b.size()) << table.table;
    for (size_t i = 0; i < a.size(); ++i)
      EXPECT_TRUE(SameRow(a[i], b[i])) << table.table << " (not compared: " << table.notCompared << ")\n"
                                       << a[i] << "\n" << b[i];
  }
}
