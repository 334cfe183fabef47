// The sample project through qz2pkpm, then the database read back by the
// readers of pkpm2qz into a drawing, and those entities written again by
// the export's own fillers: per storey, the same columns, sections,
// slabs, roofs, rooms, railings, stairs, curtain walls and axes.
#include <gtest/gtest.h>

#include <cwchar>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "entities_support.h"
#include "import/xml_dom_file.h"
#include "kernel/entity.h"
#include "kernel/selection.h"
#include "pkpm/pkpm_fillers.h"
#include "pkpm/pkpm_import.h"
#include "pkpm/pkpm_records.h"
#include "pkpm_support.h"
#include "support/host_run.h"
#include "utility/sqlite_server.h"
#include "win/path.h"

namespace {
namespace fs = std::filesystem;
using pkpmtest::Query;
using pkpmtest::Rows;

TEST(PkpmKindsRoundTrip, TheSampleComesBackKindByKind) {
  qztest::TempProfile profile;
  const fs::path sample = profile.path() / "drives" / "d" / "Sample";
  fs::create_directories(sample);
  for (const auto& e : fs::directory_iterator(fs::path(QZ_SOURCE_DIR) / "samples" / "project"))
    fs::copy_file(e.path(), sample / e.path().filename());
  const qztest::HostRun host = qztest::RunCadhost(
      profile, "qz2pkpm\n@click 1026\n@menu 打开工程...\nD:\\Sample\\Tower.zpr\n@click 数据检查\n@click 导出\nfirst\n");
  ASSERT_NE(host.transcript.find("导出完成。"), std::string::npos) << host.transcript;

  win::SetProfileFolder(profile.path().string());
  InitKernelClasses();
  qztest::Drawing drawing;
  CUIISQLiteServer server;
  ASSERT_NE(server.InitADOServer(L"D:\\Sample\\first.db"), 0);
  PkpmImportRun run(server);
  TPkpmExportData data;
  const std::vector<DbRow>& storeys = run.Rows(L"PBStorey");
  ASSERT_EQ(storeys.size(), 7u);
  std::vector<FloorRecord> floors(storeys.size());
  for (size_t i = 0; i < storeys.size(); ++i) {
    PkpmStorey s;
    ASSERT_TRUE(DbRowInt(storeys[i], L"ID", s.id));
    ASSERT_TRUE(DbRowReal(storeys[i], L"Elevation", s.elevation));
    ASSERT_TRUE(DbRowReal(storeys[i], L"Height", s.height));
    s.number = _wtoi(DbRowText(storeys[i], L"Num"));
    run.AddStorey(s, &floors[i]);
    PKRECORD::STStoreyRecord r;
    r.ID = s.id;
    r.Num = DbRowText(storeys[i], L"Num");
    r.Elevation = s.elevation;
    r.Height = s.height;
    data.m_storeys.Insert(r);
  }
  ReadPkpmBuildingElements(run);
  ReadPkpmAxes(run);
  EXPECT_EQ(win::Utf8FromWide(run.Skips().Report().str()), "");
  // The sample's kinds as the report counts them.
  std::string created;
  for (const auto& [kind, count] : run.Created())
    created += win::Utf8FromWide(kind.str()) + " " + std::to_string(count) + ";";
  EXPECT_EQ(created, "幕墙 1;柱 6;楼板 4;竖板 4;坡屋顶 1;房间 8;扶手 5;楼梯 19;轴线 44;轴号 36;");

  // Written again, storey by storey, in the export's order of fillers.
  for (size_t i = 0; i < floors.size(); ++i) {
    const int64_t storeyId = run.Storeys()[i].id;
    const TPickEntSet& entities = floors[i].entities;
    CollectAxisLabels(data, entities);
    for (int k = 0; k < entities.Length(); ++k) {
      const TEntitySet entity = entities[k];
      AddCurtainWallRecord(data, storeyId, entity) || AddColumnRecord(data, storeyId, entity) ||
          AddRailingRecord(data, storeyId, entity) || AddRoofRecord(data, storeyId, entity) ||
          AddRoomRecord(data, storeyId, entity) || AddSlabRecord(data, storeyId, entity) ||
          AddStairRecord(data, storeyId, entity);
      AddAxisRecords(data, storeyId, entity);
    }
  }
  ASSERT_TRUE(WritePkpmDatabase(data, L"D:\\Sample\\again.db", L"C:\\Quorlen\\sys\\QZ2PKPM.db"));

  // What the schema cannot carry is not compared: a round column's section
  // (the sample's is held as its diameter line and comes back as the circle
  // of that diameter), which of the roofs
  // without a slope (dual-slope or cusp) or with one (slope or mountain) a
  // roof was, the stair's kind, and the standard storeys of axes, stairs
  // and roofs. Ids are counters and differ.
  const char* kinds[] = {
      "select PBStoreyID, IsArc, round(StartPointX, 3), round(StartPointY, 3), round(StartPointZ, 3), "
      "round(EndPointZ, 3), round(Rotate, 6), t.Name, p.Name, p.GeometryType, round(p.BasePointX, 3), "
      "round(p.BasePointY, 3), p.ParameterCount, p.ParameterText from PBColumn c join PBColumnType t on "
      "c.PBColumnTypeID = t.ID join PBProfile p on t.PBProfileID = p.ID where p.GeometryType <> 'Circle' "
      "order by 1, 2, 3, 4, 5, 6, 7",
      "select PBStoreyID, IsArc, round(StartPointX, 3), round(StartPointY, 3), round(StartPointZ, 3), "
      "round(EndPointZ, 3), t.Name, p.Name from PBColumn c join PBColumnType t on c.PBColumnTypeID = t.ID join "
      "PBProfile p on t.PBProfileID = p.ID where p.GeometryType = 'Circle' order by 1, 2, 3, 4, 5, 6",
      "select s.Name, t.Name, PBStoreyID, round(DirectZ, 3), CurveBorderCount, CurveBorderText from PBSlab s join "
      "PBSlabType t on s.PBSlabTypeID = t.ID order by 1, 2, 3, 4, 5, 6",
      "select PBStoreyID, round(Thickness, 3), round(BorderAngle, 6), IsFlat, CurveBorderCount, CurveBorderText "
      "from PBRoof order by 1, 2, 3, 4, 5, 6",
      "select Name, PBStoreyID, CurveBorderCount, CurveBorderText from PBRoom order by 1, 2, 3, 4",
      "select PBStoreyID, Name, CurveCount, CurveText, round(Height, 3) from PBRailing order by 1, 2, 3, 4, 5",
      "select round(BasePointX, 3), round(BasePointY, 3), round(BasePointZ, 3), DirectZ, Width, Length, "
      "round(Height, 3), StepNum, Thickness from PBStair order by 1, 2, 3, 4, 5, 6, 7, 8, 9",
      "select PBStoreyID, IsArc, Name, Height, Width, ApartCurve, BordCurve from PBCurtainWall order by 1, 2, 3, 4, "
      "5, 6, 7",
      "select IsArc, Name, round(StartPointX, 3), round(StartPointY, 3), round(StartPointZ, 3), round(EndPointX, 3), "
      "round(EndPointY, 3), round(EndPointZ, 3), round(MiddlePointX, 3), round(MiddlePointY, 3), "
      "round(MiddlePointZ, 3) from PBAxis order by 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11",
  };
  const fs::path first = sample / "first.db", again = sample / "again.db";
  for (const char* sql : kinds) {
    const Rows rows = Query(first, sql);
    EXPECT_FALSE(rows.empty()) << sql;
    EXPECT_EQ(Query(again, sql), rows) << sql;
  }
  EXPECT_EQ(Query(again, "select BasePointX, ParameterCount from PBProfile where GeometryType = 'Circle'"),
            Rows{"300.0|2"});
}
}  // namespace
