#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <iterator>

#include "entities_support.h"
#include "kernel/dbarch.h"
#include "kernel/dbopening.h"
#include "kernel/dbrail.h"
#include "kernel/dbstair.h"
#include "samples/sample_drawings.h"
#include "stair_kinds.h"
#include "support/host_run.h"
#include "win/wstr.h"

namespace {
// The scripts name this same file by its full path under the profile.
std::string Exported(const qztest::TempProfile& profile) { return profile.ReadFile("out.pms"); }

TEST(PdmsDialog, FloorTableAndExportOfSampleFloors) {
  qztest::TempProfile profile;
  const auto project = qztest::CopySampleProject(profile);
  const std::string out = (profile.path() / "out.pms").string();
  // Row 1 gets B1.dwg, and the row with 3000.7 gets nothing. The copy count is first given as 0,
  // which is refused, and then as 2. The copies go in behind row 1 and push the empty row from
  // place 2 to place 4.
  const std::string script = "qz2pdms\n@click 102\n@click 1\n@click 102\n@text 109 3000.7\n@click 1\n"
                             "@select 100 #1\n@click 106\n" + (project / "B1.dwg").string() +
                             "\n@click 105\n@text 109 0\n@click 1\n@text 109 2\n@click 1\n"
                             "@click 1\n" + out + "\n";
  const auto run = qztest::RunCadhost(profile, script);
  EXPECT_NE(run.transcript.find("复制层数不能小于1!"), std::string::npos);
  // Two copies of row 1 follow it; the 3000.7 floor is shown truncated.
  EXPECT_NE(run.transcript.find("4 | 3000 | 3000 |"), std::string::npos) << run.transcript;
  EXPECT_NE(run.transcript.find("3 | 3000 | 0 | "), std::string::npos);
  const std::string macro = Exported(profile);
  ASSERT_FALSE(macro.empty()) << run.transcript;
  EXPECT_NE(macro.find("NEW SITE"), std::string::npos);
  // The copies carry the drawing of row 1, so row 3 is exported as a floor of its own.
  EXPECT_NE(macro.find("LEVEL_3"), std::string::npos);
  // The last row has no content: no floor for it.
  EXPECT_EQ(macro.find("LEVEL_4"), std::string::npos);
}

// Heights and elevations beyond the integers the table shows stop at their
// nearest end (rather than wrapping round to the other).
TEST(PdmsDialog, HugeHeightsAndElevationsStopAtTheIntegersEnds) {
  qztest::TempProfile profile;
  const auto run = qztest::RunCadhost(profile, "qz2pdms\n@click 102\n@text 108 -1e20\n@text 109 1e20\n@click 1\n"
                                               "@click 102\n@text 108 1e300\n@text 109 -3e9\n@click 1\n");
  EXPECT_NE(run.transcript.find("1 | -2147483648 | 2147483647 |"), std::string::npos) << run.transcript;
  EXPECT_NE(run.transcript.find("2 | 2147483647 | -2147483648 |"), std::string::npos) << run.transcript;
}

TEST(PdmsDialog, NoSiteAndCancelledSaveWriteNoSite) {
  qztest::TempProfile profile;
  const std::string out = (profile.path() / "out.pms").string();
  const auto run = qztest::RunCadhost(profile, "qz2pdms\n@check 110\n@click 1\n" + out + "\n");
  const std::string macro = Exported(profile);
  // An empty macro would pass the search below as well, so it is ruled out first.
  ASSERT_FALSE(macro.empty()) << run.transcript;
  EXPECT_EQ(macro.find("NEW SITE"), std::string::npos);
}

// Cancelling the save keeps the dialog and the floor table built in it:
// the next "输出" exports that table.
TEST(PdmsDialog, CancelledSaveKeepsTheFloorTable) {
  qztest::TempProfile profile;
  const auto project = qztest::CopySampleProject(profile);
  const std::string out = (profile.path() / "out.pms").string();
  const auto run = qztest::RunCadhost(profile, "qz2pdms\n@click 102\n@click 1\n@select 100 #1\n@click 106\n" +
                                                   (project / "B1.dwg").string() + "\n@click 1\n<esc>\n@click 1\n" +
                                                   out + "\n");
  const std::string& t = run.transcript;
  EXPECT_EQ(run.exitCode, 0) << run.errors << t;
  EXPECT_EQ(qztest::CountOf(t, "[关闭 导出PDMS文件]"), 1u) << t;
  EXPECT_LT(t.find("*取消*"), t.find("\nPDMS文件 " + out + " 导出完成!")) << t;
  EXPECT_NE(Exported(profile).find("LEVEL_1"), std::string::npos) << t;
}
TEST(PdmsDialog, PickedEntitiesOfTheDrawingAreExported) {
  qztest::TempProfile profile;
  const auto project = qztest::CopySampleProject(profile);
  const std::string out = (profile.path() / "out.pms").string();
  const auto run = qztest::RunCadhost(profile, "qz2pdms\n@click 102\n@click 1\n@click 104\nA\n@click 1\n" + out + "\n",
                                      {"/i", (project / "B1.dwg").string()});
  const std::string macro = Exported(profile);
  ASSERT_FALSE(macro.empty()) << run.transcript;
  EXPECT_NE(macro.find("LEVEL_1"), std::string::npos) << run.transcript;
  EXPECT_NE(run.transcript.find("\nPDMS文件 " + out + " 导出完成!"), std::string::npos) << run.transcript;
  // The basement's parking columns and its stair halls, one of each kind
  // but the line and arc stairs.
  EXPECT_EQ(qztest::CountOf(macro, "NEW SCTN\r\nGTYP RBAR"), 0u);
  EXPECT_EQ(qztest::CountOf(macro, "NEW SCTN\r\n"), 4u);
  EXPECT_EQ(qztest::CountOf(macro, "NEW STRUCTURE /STAIR_"), 9u);
  EXPECT_EQ(qztest::CountOf(macro, ";0;DBLmULSTAIR;"), 1u);
  EXPECT_EQ(qztest::CountOf(macro, ";0;MULTISTAIR;"), 1u);
}

// The plan points of the POS clauses between `from` and `to` of a macro.
std::vector<AcGePoint3d> MacroPoints(const std::string& macro, size_t from, size_t to) {
  std::vector<AcGePoint3d> points;
  for (size_t at = macro.find("POS ", from); at < to; at = macro.find("POS ", at + 1)) {
    char ew = 0, ns = 0, ud = 0;
    double x = 0, y = 0, z = 0;
    if (std::sscanf(macro.c_str() + at, "POS %c %lf %c %lf %c %lf", &ew, &x, &ns, &y, &ud, &z) != 6) continue;
    points.emplace_back(ew == 'W' ? -x : x, ns == 'S' ? -y : y, ud == 'D' ? -z : z);
  }
  return points;
}

// The sample's straight flight rises along its handrail, in the drawing
// (its plan) and in the macro (from one step to the next).
TEST(PdmsDialog, TheLineStairRunsAlongItsHandrail) {
  qztest::TempProfile profile;
  const auto project = qztest::CopySampleProject(profile);
  AcDbDatabase floor(false, true);
  ASSERT_EQ(floor.readDwgFile(win::WideFromUtf8((project / "F1.dwg").string()).c_str()), Acad::eOk);
  AcGeVector3d rail, flight;
  AcDbExtents plan;
  AcDbBlockTableRecord* space = nullptr;
  ASSERT_EQ(acdbOpenObject(space, floor.modelSpaceId(), AcDb::kForRead), Acad::eOk);
  for (AcDbObjectId id : space->entityIds()) {
    AcDbEntity* e = nullptr;
    ASSERT_EQ(acdbOpenObject(e, id, AcDb::kForRead), Acad::eOk);
    QZGePoly2D path;
    if (auto* r = TDbHandRail::cast(e); r && r->GetOutline(path) && path.GetNodeNum() >= 2) {
      const TADSGePoint3d a = path.GetPoint(0), b = path.GetPoint(path.GetNodeNum() - 1);
      rail = AcGeVector3d(b.x - a.x, b.y - a.y, 0).normal();
    }
    if (auto* s = TDbLineStair::cast(e)) {
      ASSERT_EQ(s->getGeomExtents(plan), Acad::eOk);
    }
    e->close();
  }
  space->close();
  ASSERT_GT(rail.length(), 0.5);
  // The flight's plan is 2800 long along the rail and 1200 wide across it.
  const AcGeVector3d size = plan.maxPoint() - plan.minPoint();
  EXPECT_NEAR(std::fabs(size.dotProduct(rail)), 2800.0, 1e-6);
  const std::string out = (profile.path() / "out.pms").string();
  const auto run = qztest::RunCadhost(profile, "qz2pdms\n@click 102\n@click 1\n@click 104\nA\n@click 1\n" + out + "\n",
                                      {"/i", (project / "F1.dwg").string()});
  const std::string macro = Exported(profile);
  const size_t stair = macro.find(";0;LINESTAIR;");
  ASSERT_NE(stair, std::string::npos) << run.transcript;
  const size_t body = macro.find("DESC 'BODY'", stair);
  const size_t first = macro.find("NEW POHEDRON", body), second = macro.find("NEW POHEDRON", first + 1);
  const std::vector<AcGePoint3d> a = MacroPoints(macro, first, second), b = MacroPoints(macro, second, std::string::npos);
  ASSERT_FALSE(a.empty());
  ASSERT_FALSE(b.empty());
  // Each step starts one run further and one rise higher than the one before.
  const AcGeVector3d step = b[0] - a[0];
  EXPECT_NEAR(step.z, 150.0, 1e-6);
  flight = AcGeVector3d(step.x, step.y, 0).normal();
  EXPECT_NEAR(flight.dotProduct(rail), 1.0, 1e-9) << "flight " << flight.x << "," << flight.y << " rail " << rail.x
                                                   << "," << rail.y;
}
}  // namespace

namespace {
// Site names run into the macro's names: only PDMS name characters pass;
// the dialog stays open for a better one.
TEST(PdmsDialog, SiteNamesOutsidePdmsCharactersAreRefused) {
  qztest::TempProfile profile;
  const std::string out = (profile.path() / "out.pms").string();
  // Spaces, slashes, quotes, Chinese characters and punctuation. The last name is a full-width A,
  // which looks like an English letter but is a different character.
  const char* refused[] = {"a b/$M/etc/evil.mac 'q\"", "塔楼", "Tower.1", "x;y", "A+B", "Ａ"};
  std::string script = "qz2pdms\n";
  // Each name is typed into the dialog that the refusal before it left open.
  for (const char* name : refused) script += std::string("@text 107 ") + name + "\n@click 1\n";
  script += "@text 107 Tower_1-A\n@click 1\n" + out + "\n";
  const auto run = qztest::RunCadhost(profile, script);
  const std::string& t = run.transcript;
  // One message for each refused name, six in all; the accepted name adds none.
  EXPECT_EQ(qztest::CountOf(t, "[MessageBox] SITE名称只能由英文字母、数字、下划线(_)和减号(-)组成!"), std::size(refused))
      << t;
  EXPECT_EQ(qztest::CountOf(t, "[关闭 导出PDMS文件]"), 1u) << t;
  const std::string macro = Exported(profile);
  // The accepted name is written behind the prefix "Building_".
  EXPECT_NE(macro.find("NEW SITE /Building_Tower_1-A\r\n"), std::string::npos) << macro;
  // This word occurs in the first refused name only, so a hit would mean that refused text had
  // reached the macro.
  EXPECT_EQ(macro.find("evil"), std::string::npos);
  EXPECT_NE(t.find("\nPDMS文件 " + out + " 导出完成!"), std::string::npos) << t;
}

// What the export could not write is named, and so is its end.
TEST(PdmsDialog, UnwritableTargetAndUnreadableFloorsAreNamed) {
  qztest::TempProfile profile;
  const auto project = qztest::CopySampleProject(profile);
  const std::string bad = (project / "Bad.dwg").string();
  profile.WriteFile("drives/d/Sample/Bad.dwg", "no drawing");
  const std::string out = (profile.path() / "out.pms").string();
  // Rows: the unreadable drawing, a sample floor, a row left empty.
  const std::string rows = "@click 102\n@click 1\n@click 102\n@click 1\n@click 102\n@click 1\n"
                           "@select 100 #1\n@click 106\n" + bad + "\n@select 100 #2\n@click 106\n" +
                           (project / "B1.dwg").string() + "\n";
  const auto run = qztest::RunCadhost(profile, "qz2pdms\n" + rows + "@click 1\n" + out + "\n");
  const std::string& t = run.transcript;
  for (const std::string& line : {"\n第1层的图纸 " + bad + " 无法读取, 该楼层未导出。",
                                 std::string("\n第3层没有指定实体或图纸, 该楼层未导出。"),
                                 "\nPDMS文件 " + out + " 不完整: 第1，3层未导出!"})
    EXPECT_NE(t.find(line), std::string::npos) << line << "\n" << t;
  EXPECT_EQ(t.find("导出完成"), std::string::npos);
  const std::string macro = Exported(profile);
  EXPECT_NE(macro.find("LEVEL_2"), std::string::npos) << macro;
  EXPECT_EQ(macro.find("LEVEL_1"), std::string::npos);

  const std::string nowhere = (profile.path() / "no-such-folder" / "x.pms").string();
  const auto unwritable = qztest::RunCadhost(profile, "qz2pdms\n@click 1\n" + nowhere + "\n");
  EXPECT_NE(unwritable.transcript.find("\n无法创建文件 " + nowhere + ", PDMS文件未导出!"), std::string::npos)
      << unwritable.transcript;
  EXPECT_NE(unwritable.transcript.find("[关闭 导出PDMS文件]"), std::string::npos);
}

// The macro never replaces a drawing the export reads: the open drawing, or
// a floor's drawing.
TEST(PdmsDialog, ADrawingTheExportReadsIsNoTarget) {
  qztest::TempProfile profile;
  const auto project = qztest::CopySampleProject(profile);
  // Both runs open B1.dwg. F1.dwg is known to the second run only as a floor's drawing, so a
  // refusal there cannot come from the check on the open drawing.
  const std::string b1 = (project / "B1.dwg").string(), f1 = (project / "F1.dwg").string();
  // Each script answers y after the target path, and the target must be refused all the same.
  struct Case {
    const char* what;
    std::string script;
    std::string target;
  } cases[] = {
      {"the open drawing", "qz2pdms\n@check 110\n@click 1\n" + b1 + "\ny\n", b1},
      {"a floor's drawing", "qz2pdms\n@click 102\n@click 1\n@select 100 #1\n@click 106\n" + f1 + "\n@click 1\n" + f1 + "\ny\n",
       f1},
  };
  for (const Case& c : cases) {
    // ReadFile takes a path relative to the profile, so only the file name is kept: a target
    // ending in /B1.dwg becomes drives/d/Sample/B1.dwg.
    const std::string relative = "drives/d/Sample/" + c.target.substr(c.target.rfind('/') + 1);
    const std::string before = profile.ReadFile(relative);
    // Without content to start with, the comparison after the run would prove nothing.
    ASSERT_FALSE(before.empty());
    const auto run = qztest::RunCadhost(profile, c.script, {"/i", b1});
    EXPECT_NE(run.transcript.find(c.target.substr(c.target.rfind('/') + 1) + " 是导出要读取的文件，不能作为导出目标。"),
              std::string::npos)
        << c.what << run.transcript;
    EXPECT_EQ(profile.ReadFile(relative), before) << c.what;
  }
}
}  // namespace

namespace {
// A drawing of an oblique wall (30 degrees) and a curved wall whose start
// lies at 330 degrees from its centre.
void SaveObliqueWalls(const std::filesystem::path& file) {
  sample::FloorDrawing drawing;
  // 5000 long at 30 degrees: 5000 * cos 30 = 4330.127 and 5000 * sin 30 = 2500.
  drawing.Wall(0, 0, 4330.127018922193, 2500, 3000);
  auto* arc = new TDbWall();
  TWallData& d = arc->GetWallData();
  // Both ends lie 5000 from the origin, at -30 and +30 degrees, so the origin is the centre and
  // the radius is 5000.
  d.SetPoints(TADSGePoint3d(4330.127018922193, -2500), TADSGePoint3d(4330.127018922193, 2500));
  // A bulge is the tangent of a quarter of the arc's angle: 60 / 4 = 15 degrees, which is M_PI /
  // 12, gives about 0.268. A positive value means counter-clockwise.
  d.SetBulge(std::tan(M_PI / 12));  // 60 degrees counter-clockwise
  d.SetWidth(0, 120);
  d.SetWidth(1, 120);
  d.SetHeight(3000);
  drawing.Add(arc);
  // Saved under another name first: the host would take a name differing
  // only in case for the file already there.
  const auto saved = file.parent_path() / "oblique.dwg";
  ASSERT_TRUE(drawing.Save(win::WideFromUtf8(saved.string())));
  std::filesystem::rename(saved, file);
}

// Paths are read as given: B1.dwg and b1.dwg side by side are two floors,
// and the open B1.dwg offers B1.pms. The oblique walls of b1.dwg carry
// their own bearings.
TEST(PdmsDialog, PathsAreReadAsGiven) {
  qztest::TempProfile profile;
  const auto project = qztest::CopySampleProject(profile);
  const auto upper = project / "B1.dwg", lower = project / "b1.dwg";
  // Needs a file system that tells upper from lower case; on another one this would replace the
  // sample's B1.dwg.
  SaveObliqueWalls(lower);
  // The empty last line answers the save prompt without a path, so the export goes to the name it
  // offers.
  const auto run = qztest::RunCadhost(profile,
                                      "qz2pdms\n@click 102\n@click 1\n@click 102\n@click 1\n@select 100 #1\n@click 106\n" +
                                          upper.string() + "\n@select 100 #2\n@click 106\n" + lower.string() +
                                          "\n@click 1\n\n",
                                      {"/i", upper.string()});
  const std::string& t = run.transcript;
  EXPECT_EQ(run.exitCode, 0) << run.errors << t;
  EXPECT_NE(t.find("\nPDMS文件 " + (project / "B1.pms").string() + " 导出完成!"), std::string::npos) << t;
  EXPECT_FALSE(std::filesystem::exists(project / "b1.pms"));
  const std::string macro = profile.ReadFile("drives/d/Sample/B1.pms");
  // Splits the macro where the second floor begins, so that a bearing can be tied to the drawing
  // it came from.
  const size_t second = macro.find("_01_LEVEL_2\r\n");
  ASSERT_NE(second, std::string::npos) << macro;
  const std::string first = macro.substr(0, second), other = macro.substr(second);
  EXPECT_EQ(first.find("DRNS E 30.000 N"), std::string::npos) << first;
  EXPECT_NE(first.find("NEW STWALL"), std::string::npos) << first;
  // The straight wall runs at 30 degrees, and W 30 S is the opposite direction. The arc starts at
  // 330 degrees and turns counter-clockwise, so its tangent there is 330 + 90 - 360 = 60 degrees,
  // which agrees with E 60 N.
  for (const char* text : {"DRNS E 30.000 N\r\nDRNE W 30.000 S\r\n", "ORI Y is E 60 N and Z is U\r\n"})
    EXPECT_NE(other.find(text), std::string::npos) << text << "\n" << other;
}

// A floor of one stair of each kind and columns of each section shape:
// qz2pdms writes every one of them.
TEST(PdmsDialog, StairsOfEachKindAndColumnsOfEachShapeAreWritten) {
  qztest::TempProfile profile;
  const std::string drawingPath = (profile.path() / "stairs.dwg").string();
  {
    // The block ends the life of this Drawing before the host opens the saved file.
    qztest::Drawing drawing;
    int i = 0;
    for (auto& stair : qztest::StairOfEachKind({0, 0, 0}, 0.0)) {
      // The stairs are made at one point, so each is moved 9000 further than the last: 0, 9000,
      // 18000 and so on.
      stair->transformBy(AcGeMatrix3d::translation({9000.0 * i++, 0, 0}));
      // release() gives up the unique_ptr's ownership, so the stair is not destroyed at the end of
      // the loop.
      drawing.Add(stair.release());
    }
    // Fourteen shape codes, 0 to 13, give fourteen columns, set 6000 apart at y 20000.
    for (int shape = 0; shape <= 13; ++shape) {
      auto* column = new TDbColumn();
      TColumnData& c = column->GetColumnData();
      QZGePoly2D outline;
      double x = 6000.0 * shape, y = 20000;
      if (shape == TColumnData::kCircle) {
        // A bulge of 1.0 is a half circle, so two nodes 600 apart close to a circle of diameter
        // 600.
        outline.AppendNode(TADSGePoint3d(x - 300, y), 1.0), outline.AppendNode(TADSGePoint3d(x + 300, y), 1.0);
      } else {
        for (auto p : {TADSGePoint3d(x - 250, y - 200), TADSGePoint3d(x + 250, y - 200),
                       TADSGePoint3d(x + 250, y + 200), TADSGePoint3d(x - 250, y + 200)})
          outline.AppendNode(p);
      }
      outline.SetClosed();
      // No size parameters are set, so the sizes expected in the macro have to come from the
      // outline.
      c.SetSectionShape(shape), c.SetOutlinePoly(outline), c.SetLocation(TADSGePoint3d(x, y)), c.SetHeight(3000);
      drawing.Add(column);
    }
    ASSERT_TRUE(drawing.SaveAs(win::WideFromUtf8(drawingPath)));
  }
  const std::string out = (profile.path() / "out.pms").string();
  const auto run = qztest::RunCadhost(profile, "qz2pdms\n@click 102\n@click 1\n@click 104\nA\n@click 1\n" + out + "\n",
                                      {"/i", drawingPath});
  const std::string macro = Exported(profile);
  ASSERT_FALSE(macro.empty()) << run.transcript;
  for (const char* kind : {";LINESTAIR;", ";ARCSTAIR;", ";RECTSTAIR;", ";PARALSTAIR;", ";CORNERSTAIR;", ";DBLmULSTAIR;",
                           ";SCISSORSTAIR;", ";CROSSSTAIR;", ";TRIANGLESTAIR;", ";RCCORNERSTAIR;", ";MULTISTAIR;"})
    EXPECT_EQ(qztest::CountOf(macro, std::string(";0") + kind), 1u) << kind;
  EXPECT_EQ(qztest::CountOf(macro, "NEW STRUCTURE /STAIR_"), 11u);
  EXPECT_EQ(qztest::CountOf(macro, "DESC 'BODY'"), 11u);
  // Every section shape is a column of the macro: round ones as RBAR of
  // their diameter, rectangular ones by their sizes.
  EXPECT_EQ(qztest::CountOf(macro, "NEW SCTN\r\n"), 14u);
  EXPECT_EQ(qztest::CountOf(macro, "GTYP RBAR\r\nDESP 600\r\n"), 1u);
  // The y size of the outline comes first, then the x size: 400 and 500. The other shapes share
  // this outline but are not written as RECT, hence one hit.
  EXPECT_EQ(qztest::CountOf(macro, "GTYP RECT\r\nDESP 400 500\r\n"), 1u);
  EXPECT_NE(run.transcript.find("\nPDMS文件 " + out + " 导出完成!"), std::string::npos) << run.transcript;
}
}  // namespace

namespace {
// A wall with a round hole and a rectangular one: the round one is written
// by its diameter and the circular spec, the other by height and width.
TEST(PdmsDialog, RoundAndRectangularHolesAreWrittenApart) {
  qztest::TempProfile profile;
  const std::string drawingPath = (profile.path() / "holes.dwg").string();
  {
    qztest::Drawing drawing;
    auto* wall = new TDbWall();
    wall->GetWallData().SetPoints(TADSGePoint3d(0, 0), TADSGePoint3d(6000, 0));
    wall->GetWallData().SetWidth(0, 120), wall->GetWallData().SetWidth(1, 120);
    wall->GetWallData().SetHeight(3000);
    // The wall goes in first because the holes need its id.
    const AcDbObjectId wallId = drawing.Add(wall);
    // The outline is given relative to the hole's position: x along the wall, y up from the bottom
    // edge. The elevation of 900 is set both in the data and as z of the position, and the two
    // have to agree.
    auto hole = [&](double x, double width, double height, const QZGePoly2D& outline) {
      auto* o = new TDbOpening();
      o->SetKind(TOpeningData::kHole);
      o->GetOpeningData().SetWidth(width), o->GetOpeningData().SetHeight(height);
      o->GetOpeningData().SetElevation(900);
      o->GetOpeningData().SetOutline(outline);
      o->SetPosition(TADSGePoint3d(x, 0, 900));
      o->SetWallId(wallId);
      drawing.Add(o);
    };
    QZGePoly2D circle, rect;
    // The centre is at y 300, so the circle reaches from the bottom edge at 0 up to 600.
    circle.AppendNode(TADSGePoint3d(-300, 300), 1.0), circle.AppendNode(TADSGePoint3d(300, 300), 1.0);
    circle.SetClosed();
    for (auto p : {TADSGePoint3d(-400, 0), TADSGePoint3d(400, 0), TADSGePoint3d(400, 500), TADSGePoint3d(-400, 500)})
      rect.AppendNode(p);
    rect.SetClosed();
    hole(1500, 600, 600, circle);
    hole(4000, 800, 500, rect);
    ASSERT_TRUE(drawing.SaveAs(win::WideFromUtf8(drawingPath)));
  }
  const std::string out = (profile.path() / "out.pms").string();
  const auto run = qztest::RunCadhost(profile, "qz2pdms\n@click 102\n@click 1\n@click 104\nA\n@click 1\n" + out + "\n",
                                      {"/i", drawingPath});
  const std::string macro = Exported(profile);
  ASSERT_FALSE(macro.empty()) << run.transcript;
  EXPECT_EQ(qztest::CountOf(macro, "NEW FITTING\r\n"), 2u) << macro;
  // ZDIS equals the hole's x because the wall starts at x 0.
  EXPECT_EQ(qztest::CountOf(macro, "NEW FITTING\r\nZDIS 1500\r\nDESP 600\r\n"), 1u) << macro;
  // Height before width: 500, then 800.
  EXPECT_EQ(qztest::CountOf(macro, "NEW FITTING\r\nZDIS 4000\r\nDESP 500 800 0 0\r\n"), 1u) << macro;
  // The value after W is the height of the hole's middle: 900 + 600 / 2 = 1200 here, and 900 + 500
  // / 2 = 1150 for the rectangular one below.
  EXPECT_EQ(qztest::CountOf(macro, "DELP W 1200 N 0 U 0\r\nGRADE 0\r\nFIRE 0\r\nSPRE /Openings-Spec/Circular/1\r\n"), 1u)
      << macro;
  EXPECT_EQ(qztest::CountOf(macro, "DELP W 1150 N 0 U 0\r\nGRADE 0\r\nFIRE 0\r\nSPRE /Openings-Spec/Rectangular/1\r\n"),
            1u)
      << macro;
  EXPECT_NE(run.transcript.find("\nPDMS文件 " + out + " 导出完成!"), std::string::npos) << run.transcript;
}
}  // namespace

// Each door, window and plain opening of the sample's ground floor is a
// fitting of its wall, and so is each after the project went through the
// model file: exported, imported and saved, the rebuilt drawing exported.
TEST(PdmsDialog, SampleOpeningsAreFittingsAlsoAfterTheModelFile) {
  qztest::TempProfile profile;
  const auto project = qztest::CopySampleProject(profile);
  const auto macroOf = [&](const std::filesystem::path& drawing) {
    const std::string out = (profile.path() / (drawing.filename().string() + ".pms")).string();
    const auto run = qztest::RunCadhost(profile, "qz2pdms\n@click 102\n@click 1\n@click 104\nA\n@click 1\n" + out + "\n",
                                        {"/i", drawing.string()});
    EXPECT_EQ(run.exitCode, 0) << run.errors << run.transcript;
    return profile.ReadFile(drawing.filename().string() + ".pms");
  };
  EXPECT_EQ(qztest::CountOf(macroOf(project / "F1.dwg"), "NEW FITTING"), 3u);

  const auto run = qztest::RunCadhost(profile, "(IExportXml \"" + (project / "Tower.zpr").string() + "\" \"" +
                                                   (project / "m.qzl").string() + "\")\nTImportXml\n" +
                                                   (project / "m.qzl").string() + "\nSAVEAS\n" +
                                                   (project / "rebuilt.dxf").string() + "\n");
  ASSERT_TRUE(std::filesystem::exists(project / "rebuilt.dxf")) << run.transcript;
  EXPECT_EQ(run.transcript.find("未插入墙中"), std::string::npos) << run.transcript;
  EXPECT_EQ(qztest::CountOf(macroOf(project / "rebuilt.dxf"), "NEW FITTING"), 3u);
}
