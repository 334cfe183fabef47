// The floor traversal of the export dialog: every floor drawing of the
// sample project inserted into the current drawing in turn, handed to the
// per-floor callback, and erased again.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "export/export_dialog.h"
#include "host/acdb.h"
#include "host/dbents.h"
#include "host/dbsymtb.h"
#include "support/host_run.h"
#include "win/path.h"
#include "win/wstr.h"

namespace fs = std::filesystem;

namespace {
// Each ASSERT here returns from this helper alone, so a failure is recorded and the calling test
// runs on. Both the appended line and the model space stay open until closed, and an object left
// open for write would refuse the next open.
void AppendLine(AcDbDatabase& db, const AcGePoint3d& a, const AcGePoint3d& b) {
  AcDbBlockTableRecord* ms = nullptr;
  ASSERT_EQ(acdbOpenObject(ms, db.modelSpaceId(), AcDb::kForWrite), Acad::eOk);
  auto* line = new AcDbLine(a, b);
  ASSERT_EQ(ms->appendAcDbEntity(line), Acad::eOk);
  line->close();
  ms->close();
}

// A floor drawing of lines, saved under `path`.
void SaveDrawing(const std::wstring& path, const std::vector<std::pair<AcGePoint3d, AcGePoint3d>>& lines,
                 const AcGePoint3d& insbase = AcGePoint3d()) {
  // The database lives only for this call, so whatever a test later finds of the drawing was read
  // back from the saved file.
  AcDbDatabase db(true, true);
  db.setInsbase(insbase);
  for (const auto& [a, b] : lines) AppendLine(db, a, b);
  ASSERT_EQ(db.saveAs(path.c_str()), Acad::eOk);
}

// Counts the ids of model space that can still be opened for read. An erased entity refuses that
// open and is skipped, even if its id is still listed, so the result shows whether inserted floors
// were erased.
int LiveEntities(AcDbDatabase& db) {
  AcDbBlockTableRecord* ms = nullptr;
  EXPECT_EQ(acdbOpenObject(ms, db.modelSpaceId(), AcDb::kForRead), Acad::eOk);
  int n = 0;
  for (const AcDbObjectId& id : ms->entityIds()) {
    AcDbEntity* e = nullptr;
    if (acdbOpenObject(e, id, AcDb::kForRead) != Acad::eOk) continue;
    ++n;
    e->close();
  }
  ms->close();
  return n;
}

// Holds plain values rather than ids, because the floor's entities are erased once the callback is
// over and could not be opened afterwards.
struct Seen {
  int floor;
  int count;
  AcGePoint3d first;  // start of the floor's first line, where it landed
};
// The callback is a free function with no state of its own, so it records into this one shared
// list. It outlives each dialog and has to be cleared before a new run is measured.
std::vector<Seen>& SeenFloors() {
  static std::vector<Seen> seen;
  return seen;
}

void OnFloor(TPickEntSet* entities, ExportFloorRecord* record) {
  Seen s{record->floor.nLayerNo, entities->Length(), {}};
  AcDbLine* line = nullptr;
  // The length is tested first so that element 0 of an empty set is never touched. If the set is
  // empty or its first entity is not a line, the start point stays at the origin.
  if (entities->Length() && acdbOpenObject(line, (*entities)[0].GetObjectId(), AcDb::kForRead) == Acad::eOk) {
    s.first = line->startPoint();
    line->close();
  }
  SeenFloors().push_back(s);
}

TEST(AssembleFloors, SampleProjectFloorsGoToTheBottomOfTheBasementAndAreErasedAgain) {
  qztest::TempProfile profile;
  win::SetProfileFolder(profile.path().string());
  profile.WriteFile("drives/d/Tower/Tower.zpr", "");
  {
    std::ifstream in(QZ_SOURCE_DIR "/samples/project/Tower.zpr", std::ios::binary);
    profile.WriteFile("drives/d/Tower/Tower.zpr", std::string(std::istreambuf_iterator<char>(in), {}));
  }
  SaveDrawing(L"D:\\Tower\\B1.dwg", {{{0, 0, 0}, {1000, 0, 0}}});
  // Both lines start at the insertion base, so the floor must land at x = 1000 - 1000 = 0.
  // Ignoring the base would leave it at 1000.
  SaveDrawing(L"D:\\Tower\\F1.dwg", {{{1000, 0, 0}, {2000, 0, 0}}, {{1000, 0, 0}, {1000, 900, 0}}}, {1000, 0, 0});
  // One drawing serves floors 2 to 5, so it has to be inserted and erased four times.
  SaveDrawing(L"D:\\Tower\\F2-5.dwg", {{{5, 5, 0}, {6, 6, 0}}});
  // The top floor's frame runs from (50000, 0) to (80000, 20000): the
  // first two lines are inside it, the last is another floor's.
  SaveDrawing(L"D:\\Tower\\Top.dwg",
              {{{50100, 100, 0}, {50200, 200, 0}}, {{60000, 0, 0}, {80000, 20000, 0}}, {{10, 10, 0}, {20, 20, 0}}});

  AcDbDatabase working(true, false);
  AppendLine(working, {0, 0, 0}, {1, 1, 0});  // already in the drawing: stays
  acdbHostApplicationServices()->setWorkingDatabase(&working);
  ASSERT_TRUE(g_project.Load(L"D:\\Tower\\Tower.zpr"));
  SeenFloors().clear();
  {
    CQZExportDlg dlg;
    // Without a callback the floors are still walked and recorded, which gives the 7 records
    // expected below.
    dlg.AssembleFloors();
    EXPECT_TRUE(SeenFloors().empty()) << "no callback set";
    EXPECT_EQ(dlg.m_floorRecords.size(), 7u);
    dlg.m_pfnOnFloorLoaded = OnFloor;
    dlg.AssembleFloors();
    EXPECT_EQ(dlg.m_floorRecords.size(), 14u) << "every run appends its records";
  }
  const auto& seen = SeenFloors();
  ASSERT_EQ(seen.size(), 7u);
  // The top drawing holds three lines but counts as 2, since the line from (10, 10) lies outside
  // the floor's frame. B1 gives 1, F1 gives 2, and each of floors 2 to 5 gives the single line of
  // F2-5.
  const int floors[] = {-1, 1, 2, 3, 4, 5, 6}, counts[] = {1, 2, 1, 1, 1, 1, 2};
  for (size_t i = 0; i < 7; ++i) {
    EXPECT_EQ(seen[i].floor, floors[i]);
    EXPECT_EQ(seen[i].count, counts[i]) << "floor " << floors[i];
  }
  // All at (0, 0, -3000): the basement's bottom; each drawing moved from its
  // insertion base, the framed floor from its base point (50000, 0, 0).
  EXPECT_TRUE(seen[0].first.isEqualTo({0, 0, -3000})) << seen[0].first.x << "," << seen[0].first.z;
  EXPECT_TRUE(seen[1].first.isEqualTo({0, 0, -3000})) << seen[1].first.x;
  EXPECT_TRUE(seen[2].first.isEqualTo({5, 5, -3000}));
  // The first framed line starts at (50100, 100, 0). Taking off the base point (50000, 0, 0) and
  // adding the bottom height of -3000 gives (100, 100, -3000).
  EXPECT_TRUE(seen[6].first.isEqualTo({100, 100, -3000})) << seen[6].first.x << "," << seen[6].first.y;
  EXPECT_EQ(LiveEntities(working), 1) << "the drawing ends as it began";

  // A floor whose drawing is gone is passed over without a callback.
  fs::remove(profile.path() / "drives/d/Tower/F1.dwg");
  SeenFloors().clear();
  {
    CQZExportDlg dlg;
    dlg.m_pfnOnFloorLoaded = OnFloor;
    dlg.AssembleFloors();
    // The floor without a drawing still gets its record: 7 records against 6 callbacks. Index 1 of
    // the seen list therefore moves from floor 1 to floor 2.
    EXPECT_EQ(dlg.m_floorRecords.size(), 7u);
  }
  EXPECT_EQ(SeenFloors().size(), 6u);
  EXPECT_EQ(SeenFloors().at(1).floor, 2);

  // No working database: nothing happens.
  acdbHostApplicationServices()->setWorkingDatabase(nullptr);
  SeenFloors().clear();
  CQZExportDlg dlg;
  dlg.m_pfnOnFloorLoaded = OnFloor;
  dlg.AssembleFloors();
  EXPECT_TRUE(SeenFloors().empty());
  // Unlike a missing drawing, a missing working database stops the run before the first record is
  // made.
  EXPECT_TRUE(dlg.m_floorRecords.empty());
  // The project is global to the process, so it is closed here to keep it from reaching the next
  // test.
  g_project.Close();
}
}  // namespace

namespace {
TEST(AssembleFloors, ExportButtonWalksTheSampleProjectThroughTheConsoleHost) {
  qztest::TempProfile profile;
  std::ifstream in(QZ_SOURCE_DIR "/samples/project/Tower.zpr", std::ios::binary);
  profile.WriteFile("drives/d/Tower/Tower.zpr", std::string(std::istreambuf_iterator<char>(in), {}));
  // Gives the real path of a file in the folder that the script below addresses as D:\Tower.
  auto at = [&](const char* name) { return win::WidePath((profile.path() / "drives/d/Tower" / name).string()); };
  SaveDrawing(at("B1.dwg"), {{{0, 0, 0}, {1000, 0, 0}}});
  SaveDrawing(at("F1.dwg"), {{{0, 0, 0}, {1000, 0, 0}}, {{0, 0, 0}, {0, 900, 0}}});
  SaveDrawing(at("F2-5.dwg"), {{{5, 5, 0}, {6, 6, 0}}});
  // One line lies inside the frame and one outside, so floor 6 is expected with 1 entity.
  SaveDrawing(at("Top.dwg"), {{{50100, 100, 0}, {50200, 200, 0}}, {{10, 10, 0}, {20, 20, 0}}});
  auto run = qztest::RunCadhost(profile,
                                "QZEXPORTDLG\n@click 1026\n@menu 打开工程...\nD:\\Tower\\Tower.zpr\n"
                                "@click 导出\n@click 数据检查\n@click 导出\n",
                                {"/l", QZ_DIALOG_MODULE});
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  const std::string& t = run.transcript;
  // The first export click comes before any check and is refused. The second search starts from
  // this position, so it also proves that the walk came after the refusal.
  size_t from = t.find("@click 导出\n  (1028 不可用，操作无效)");
  ASSERT_NE(from, std::string::npos) << t;
  size_t walk = t.find("楼层 -1: 1 个实体\n楼层 1: 2 个实体\n楼层 2: 1 个实体\n楼层 3: 1 个实体\n楼层 4: 1 个实体\n"
                       "楼层 5: 1 个实体\n楼层 6: 1 个实体\n共 7 层\n[关闭 岚峤模型导出]\n对话框结果: 1",
                       from);
  EXPECT_NE(walk, std::string::npos) << t;
}
}  // namespace
