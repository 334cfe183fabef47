// qz2pkpm through the console host: the dialog on the sample project, the
// target file, the template copy and its failures, and the storeys that
// reach the database.
#include <gtest/gtest.h>

#include <cstring>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "entities_support.h"
#include "kernel/dbslab.h"
#include "pkpm_support.h"
#include "support/host_run.h"
#include "win/path.h"

namespace {
namespace fs = std::filesystem;
using pkpmtest::Query;
using pkpmtest::Rows;
using qztest::CountOf;
using qztest::HostRun;

class PkpmCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    sample_ = profile_.path() / "drives" / "d" / "Sample";
    fs::create_directories(sample_);
    for (const auto& e : fs::directory_iterator(fs::path(QZ_SOURCE_DIR) / "samples" / "project"))
      fs::copy_file(e.path(), sample_ / e.path().filename());
  }
  HostRun Run(const std::string& script) const {
    HostRun run = qztest::RunCadhost(profile_, script);
    EXPECT_EQ(run.exitCode, 0) << run.errors << run.transcript;
    return run;
  }
  fs::path File(const std::string& name) const { return sample_ / name; }
  fs::path Template() const { return profile_.path() / "drives/c/Quorlen/sys/QZ2PKPM.db"; }

  // Opens the sample project in the dialog and passes the data check.
  static constexpr const char* kOpen = "qz2pkpm\n@click 1026\n@menu 打开工程...\nD:\\Sample\\Tower.zpr\n@click 数据检查\n";

  qztest::TempProfile profile_;
  fs::path sample_;
};

TEST_F(PkpmCommand, ExportsTheSampleProjectsStoreys) {
  // A stale file of the chosen name is replaced by a fresh copy.
  std::ofstream(File("tower.db")) << "not a database";
  HostRun run = Run(std::string(kOpen) + "@click 导出\ntower.txt\ny\n" + kOpen + "@click 导出\nD:\\Sample\\again\n");
  const std::string& t = run.transcript;
  EXPECT_NE(t.find("[对话框 岚峤模型导出到PKPM]"), std::string::npos) << t;
  EXPECT_NE(t.find("[保存文件 sqlite文件] 位置: D:\\Sample\\ 文件名: tower.txt"), std::string::npos) << t;
  // The question names the file that is replaced.
  EXPECT_NE(t.find("[MessageBox] D:\\Sample\\tower.db 已存在。\n要替换它吗？"), std::string::npos) << t;
  EXPECT_EQ(CountOf(t, "\n导出完成。\n[关闭 岚峤模型导出到PKPM]"), 2u) << t;

  const fs::path db = File("tower.db");
  ASSERT_TRUE(fs::exists(db));
  EXPECT_FALSE(fs::exists(File("tower.txt")));
  // Basement -1, floors 1 to 6; floors -1 to 5 are drawings without a
  // frame (all at the origin), so they form one group; framed floor 6 none.
  EXPECT_EQ(Query(db, "select ID, Name, PBStdStoreyID, PBStoreyListID, Elevation, Height, Num from PBStorey"),
            (Rows{"0|-1|1|1|-3000.0|3000.0|-1", "1|1|2|1|0.0|3000.0|1", "2|2|3|1|3000.0|3300.0|2",
                  "3|3|4|1|6300.0|3300.0|3", "4|4|5|1|9600.0|3300.0|4", "5|5|6|1|12900.0|3300.0|5",
                  "6|6|0|1|16200.0|3000.0|6"}));
  EXPECT_EQ(Query(db, "select ID, Name, Num, typeof(Num) from PBStdStorey where Num = 3"), Rows{"4|1-6|3|integer"});
  EXPECT_EQ(Query(db, "select typeof(Num) from PBStorey where Num = '3'"), Rows{"text"});
  EXPECT_EQ(Query(db, "select ID, ProjectName, BaseElevation from PBProjectInfo"), Rows{"1|Tower.zpr|0.0"});
  EXPECT_EQ(Query(db, "select count(*) from PBBuilding"), Rows{"1"});
  EXPECT_EQ(Query(db, "select count(*) from PBMaterials"), Rows{"14"});
  // Each floor's walls on its storey, at its elevation; the module's
  // counters start the first export at wall 0 and wall type 1.
  EXPECT_EQ(Query(db, "select PBStoreyID, count(*), min(StartPointZ), max(EndPointZ), min(PBStdStoreyID) from PBWall "
                      "group by PBStoreyID"),
            (Rows{"0|5|-3000.0|-3000.0|1", "1|7|0.0|0.0|2", "2|7|3000.0|3000.0|3", "3|7|6300.0|6300.0|4",
                  "4|7|9600.0|9600.0|5", "5|7|12900.0|12900.0|6", "6|4|16200.0|16200.0|0"}));
  EXPECT_EQ(Query(db, "select min(ID), max(ID) from PBWall"), Rows{"0|43"});
  EXPECT_EQ(Query(db, "select ID, Name, Thickness, PBMaterialsID from PBWallType"),
            (Rows{"2|砖|120.0|6", "3|砖|200.0|6", "1|砖|240.0|6"}));
  EXPECT_EQ(Query(db, "select count(*) from PBWall w join PBWallType t on w.PBWallTypeID = t.ID"), Rows{"44"});
  EXPECT_EQ(Query(db, "select ID, Name, PBStoreyID, PBStdStoreyID, Height, Width from PBCurtainWall"),
            Rows{"0|玻璃幕墙|1|2|3000.0|100.0"});
  // A second export in the same session goes on counting.
  EXPECT_EQ(Query(File("again.db"), "select min(ID), max(ID) from PBStdStorey"), Rows{"7|12"});
  EXPECT_EQ(Query(File("again.db"), "select min(ID), max(ID) from PBWall"), Rows{"44|87"});
  EXPECT_EQ(Query(File("again.db"), "select count(*) from PBWallType"), Rows{"3"});
  EXPECT_EQ(CountOf(t, "模板文件不存在"), 0u);
}

TEST_F(PkpmCommand, ExportsTheSampleColumnsRoofsStairsAndAxes) {
  HostRun run = Run(std::string(kOpen) + "@click 导出\nfirst\n" + kOpen + "@click 导出\nsecond\n");
  ASSERT_EQ(CountOf(run.transcript, "\n导出完成。"), 2u) << run.transcript;
  const fs::path db = File("first.db"), again = File("second.db");
  // Rows per storey of each element table.
  // The basement's parking columns and the ground floor's two; the slope
  // roof on the top floor; the stair halls of the basement and a stair
  // core per office floor (a multi-flight stair sits at 0); the axis grids.
  const std::pair<const char*, Rows> perStorey[] = {
      {"select PBStoreyID, count(*), min(StartPointZ), max(EndPointZ - StartPointZ) from PBColumn group by PBStoreyID",
       Rows{"0|4|-3000.0|3000.0", "1|2|0.0|3000.0"}},
      {"select PBStoreyID, count(*), min(BorderAngle), min(Thickness) from PBRoof group by PBStoreyID",
       Rows{"6|1|0.523599|150.0"}},
      {"select BasePointZ, count(*), sum(StepNum), sum(Height) from PBStair group by BasePointZ",
       Rows{"-3000.0|8|68|21900.0", "0.0|3|36|5400.0", "3000.0|2|16|2400.0", "6300.0|2|16|2400.0",
            "9600.0|2|16|2400.0", "12900.0|2|16|2400.0"}},
      {"select count(*), sum(IsArc), count(nullif(Name, '')) from PBAxis", Rows{"44|4|36"}},
      {"select ID, Name, PBProfileID, PBMaterialsID from PBColumnType",
       Rows{"4|圆形-钢筋砼|3|0", "2|矩形-钢筋砼|1|0", "3|矩形-钢筋砼|2|0"}},
      {"select ID, Name, GeometryType, BasePointX, BasePointY, ParameterCount from PBProfile where "
       "RelComponentType = 'column'",
       Rows{"3|圆形|Circle|300.0|300.0|2", "2|矩形|Rectangle|250.0|250.0|4", "1|矩形|Rectangle|300.0|300.0|4"}},
      // The round column's two half arcs: one circle text about the origin.
      {"select ParameterText from PBProfile where GeometryType = 'Circle'",
       Rows{"{[Circle:CenterPoint(0,0,0);StartPoint(300,0,0);EndPoint(0,300,0)]}"}},
  };
  for (const auto& [sql, rows] : perStorey) EXPECT_EQ(Query(db, sql), rows) << sql;
  // Every reference names a row of its table, in both exports; the second
  // export goes on counting, so no id of the first is handed out again.
  const char* references[][3] = {
      {"PBColumn", "PBColumnTypeID", "PBColumnType"}, {"PBColumn", "PBStoreyID", "PBStorey"},
      {"PBColumnType", "PBProfileID", "PBProfile"},   {"PBColumnType", "PBMaterialsID", "PBMaterials"},
      {"PBRoof", "PBStoreyID", "PBStorey"},           {"PBRoof", "PBMaterialsID", "PBMaterials"},
      {"PBWall", "PBWallTypeID", "PBWallType"},       {"PBSlab", "PBSlabTypeID", "PBSlabType"},
      {"PBStorey", "PBStoreyListID", "PBStoreyList"},
  };
  for (const fs::path& file : {db, again}) {
    EXPECT_EQ(Query(file, "pragma integrity_check"), Rows{"ok"});
    for (const auto& r : references)
      EXPECT_EQ(Query(file, std::string("select count(*) from ") + r[0] + " where " + r[1] + " not in (select ID from " +
                                r[2] + ")"),
                Rows{"0"})
          << file << " " << r[0] << "." << r[1];
    for (const char* t : {"PBColumn", "PBRoof", "PBRailing", "PBSlab", "PBWall"})
      EXPECT_EQ(Query(file, std::string("select count(*) from ") + t +
                                " where PBStdStoreyID <> 0 and PBStdStoreyID not in (select ID from PBStdStorey)"),
                Rows{"0"})
          << file << " " << t;
  }
  for (const char* t : {"PBColumn", "PBColumnType", "PBRoof", "PBStair", "PBAxis"}) {
    const std::string sql = std::string("select count(*), min(ID), max(ID) from ") + t;
    const Rows first = Query(db, sql), second = Query(again, sql);
    EXPECT_EQ(Query(again, std::string("select min(ID) > ") + Query(db, std::string("select max(ID) from ") + t)[0] +
                               " from " + t),
              Rows{"1"})
        << t << " " << first[0] << " " << second[0];
  }
}

// Every floor is inserted at the bottom of the basement while the floors
// are walked; each z of a row is still its storey's elevation plus the
// entity's own height above its floor.
TEST_F(PkpmCommand, EveryHeightIsTheStoreysPlusTheEntitysOwn) {
  HostRun run = Run(std::string(kOpen) + "@click 导出\nheights\n");
  ASSERT_EQ(CountOf(run.transcript, "\n导出完成。"), 1u) << run.transcript;
  const fs::path db = File("heights.db");
  const std::pair<const char*, Rows> heights[] = {
      // the entrance door and the service opening at the floor, the
      // window at its sill, on the ground floor
      {"select 'door', s.Num, d.BasePointZ - s.Elevation from PBDoor d join PBStorey s on s.ID = d.PBStoreyID "
       "union all select 'window', s.Num, d.BasePointZ - s.Elevation from PBWindow d join PBStorey s on s.ID = "
       "d.PBStoreyID union all select 'hole', s.Num, d.BasePointZ - s.Elevation from PBOpening d join PBStorey s on "
       "s.ID = d.PBStoreyID",
       Rows{"door|1|0.0", "window|1|900.0", "hole|1|0.0"}},
      {"select s.Num, c.StartPointZ - s.Elevation, c.EndPointZ - s.Elevation from PBColumn c join PBStorey s on s.ID = "
       "c.PBStoreyID group by s.Num",
       Rows{"-1|0.0|3000.0", "1|0.0|3000.0"}},
      // the axes tell their storey by their height alone
      {"select StartPointZ, EndPointZ, count(*) from PBAxis group by StartPointZ, EndPointZ order by StartPointZ",
       Rows{"-3000.0|-3000.0|5", "0.0|0.0|6", "3000.0|3000.0|7", "6300.0|6300.0|7", "9600.0|9600.0|7",
            "12900.0|12900.0|7", "16200.0|16200.0|5"}},
  };
  for (const auto& [sql, rows] : heights) EXPECT_EQ(Query(db, sql), rows) << sql;
  // Outlines and paths drawn on their floor: every point of the text at
  // the storey's elevation.
  for (const char* t : {"PBSlab|CurveBorderText", "PBRoof|CurveBorderText", "PBRoom|CurveBorderText",
                        "PBRailing|CurveText"}) {
    const std::string table(t, std::strchr(t, '|')), column(std::strchr(t, '|') + 1);
    EXPECT_EQ(Query(db, "select count(*) > 0, sum(replace(" + column +
                            ", printf(',%.6f)', (select Elevation from PBStorey s where s.ID = r.PBStoreyID)), '') "
                            "glob '*[0-9])*') from " + table + " r"),
              Rows{"1|0"})
        << t;
  }
  // The curtain wall's mullions from the ground floor's level up.
  EXPECT_EQ(Query(db, "select instr(ApartCurve, ',0.000000),') > 0, instr(ApartCurve, ',3000.000000)') > 0, "
                      "instr(ApartCurve, '-3000') from PBCurtainWall"),
            Rows{"1|1|0"});
}

TEST_F(PkpmCommand, TemplateMissingCopyRefusedAndCancel) {
  HostRun cancel = Run(std::string(kOpen) + "@click 导出\n\n@close\n");
  EXPECT_NE(cancel.transcript.find("文件名: *取消*"), std::string::npos) << cancel.transcript;
  EXPECT_EQ(CountOf(cancel.transcript, "导出完成"), 0u);

  // A folder that does not exist: the copy fails and the dialog stays open.
  HostRun refused = Run(std::string(kOpen) + "@click 导出\nD:\\NoSuch\\x.db\n@click 导出\nok.db\n");
  const std::string& r = refused.transcript;
  const size_t failed = r.find("[MessageBox] 拷贝模板文件失败！");
  ASSERT_NE(failed, std::string::npos) << r;
  EXPECT_LT(failed, r.find("导出完成。"));
  EXPECT_TRUE(fs::exists(File("ok.db")));

  fs::remove(Template());
  HostRun missing = Run(std::string(kOpen) + "@click 导出\n@close\n");
  EXPECT_NE(missing.transcript.find("[MessageBox] 模板文件不存在！"), std::string::npos) << missing.transcript;
  EXPECT_EQ(CountOf(missing.transcript, "[保存文件"), 0u);
}

// Targets the export must not replace, or only when the user says so: each
// leaves every file as it was and writes nothing.
TEST_F(PkpmCommand, RefusedOrDeclinedTargetsLeaveEveryFileAsItWas) {
  std::ofstream(File("notes.txt")) << "my notes";
  std::ofstream(File("notes.db")) << "my database";
  std::ofstream(File("Tower.db")) << "a database named like the project";
  struct Case {
    const char* answers;  // after the file dialog's line
    const char* message;  // expected in the transcript
  } cases[] = {
      {"C:\\Quorlen\\sys\\QZ2PKPM.db\n@close\n", "[MessageBox] C:\\Quorlen\\sys\\QZ2PKPM.db 是导出要读取的文件，不能作为导出目标。"},
      {"c:/quorlen/SYS/qz2pkpm.txt\n@close\n", "是导出要读取的文件，不能作为导出目标。"},
      {"notes.txt\nn\n@close\n", "[MessageBox] D:\\Sample\\notes.db 已存在。\n要替换它吗？"},
      {"D:\\Sample\\Tower\nn\n@close\n", "[MessageBox] D:\\Sample\\Tower.db 已存在。"},
  };
  const auto before = [&] {
    std::map<fs::path, std::string> files;
    for (const fs::path& p : {Template(), File("notes.txt"), File("notes.db"), File("Tower.db"), File("Tower.zpr")}) {
      std::ifstream in(p, std::ios::binary);
      files[p] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return files;
  };
  const auto original = before();
  for (const Case& c : cases) {
    HostRun run = Run(std::string(kOpen) + "@click 导出\n" + c.answers);
    EXPECT_NE(run.transcript.find(c.message), std::string::npos) << c.answers << run.transcript;
    EXPECT_EQ(CountOf(run.transcript, "导出完成"), 0u) << c.answers;
    EXPECT_EQ(before(), original) << c.answers;
  }
  EXPECT_TRUE(fs::exists(Template()));
  for (const auto& e : fs::directory_iterator(sample_)) EXPECT_NE(e.path().extension(), ".tmp") << e.path();
}

TEST_F(PkpmCommand, AFloorPassedOverShiftsNoOtherFloor) {
  std::ofstream(File("Bad.dwg")) << "no drawing";
  std::ofstream(File("Three.zpr")) << "[工程]\n版本=1\n[楼层1]\n层号=1\n层高=3000\n图纸=F1.dwg\n"
                                      "[楼层2]\n层号=2\n层高=3000\n图纸=Bad.dwg\n"
                                      "[楼层3]\n层号=3\n层高=3000\n图纸=F1.dwg\n";
  HostRun run = Run("qz2pkpm\n@click 1026\n@menu 打开工程...\nD:\\Sample\\Three.zpr\n@click 数据检查\n"
                    "@click 导出\nthree\n");
  EXPECT_NE(run.transcript.find("楼层 2 的图纸 D:\\Sample\\Bad.dwg 无法读取或没有图元，未导出。\n导出完成。"),
            std::string::npos)
      << run.transcript;
  EXPECT_EQ(Query(File("three.db"), "select PBStoreyID, count(*), min(StartPointZ) from PBWall group by PBStoreyID"),
            (Rows{"0|7|0.0", "2|7|6000.0"}));
}

// One flat and one vertical slab: two type rows with their own ids, each
// slab on the row of its kind.
TEST_F(PkpmCommand, FlatAndVerticalSlabTypesHaveTheirOwnRows) {
  InitKernelClasses();
  {
    qztest::Drawing drawing;
    auto* flat = new TDbSlab();
    flat->SetThickness(120);
    QZGePoly2D outline;
    for (const AcGePoint3d& p : {AcGePoint3d(0, 0, 0), AcGePoint3d(3000, 0, 0), AcGePoint3d(3000, 3000, 0)})
      outline.AppendNode(p);
    outline.SetClosed();
    flat->SetOutline(outline);
    drawing.Add(flat);
    auto* vert = new TDbVertSlab();
    vert->SetThickness(200);
    vert->SetStartPoint({0, 0, 0});
    vert->SetEndPoint({3000, 0, 0});
    drawing.Add(vert);
    ASSERT_EQ(drawing.db()->saveAs(win::WidePath(File("Slabs.dwg").string()).c_str()), Acad::eOk);
  }
  std::ofstream(File("Slabs.zpr")) << "[工程]\n版本=1\n[楼层1]\n层号=1\n层高=3000\n图纸=Slabs.dwg\n";
  HostRun run = Run("qz2pkpm\n@click 1026\n@menu 打开工程...\nD:\\Sample\\Slabs.zpr\n@click 数据检查\n"
                    "@click 导出\nslabs\n");
  ASSERT_NE(run.transcript.find("导出完成。"), std::string::npos) << run.transcript;
  const fs::path db = File("slabs.db");
  EXPECT_EQ(Query(db, "select count(*), count(distinct ID) from PBSlabType"), Rows{"2|2"});
  EXPECT_EQ(Query(db, "select s.Name, t.Name from PBSlab s join PBSlabType t on s.PBSlabTypeID = t.ID order by s.ID"),
            (Rows{"平板|平板", "竖板|竖板"}));
}

}  // namespace
