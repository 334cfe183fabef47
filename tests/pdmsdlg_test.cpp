#include <gtest/gtest.h>

#include <iterator>

#include "entities_support.h"
#include "kernel/dbstair.h"
#include "stair_kinds.h"
#include "support/host_run.h"
#include "win/wstr.h"

namespace {
std::string Exported(const qztest::TempProfile& profile) { return profile.ReadFile("out.pms"); }

TEST(PdmsDialog, FloorTableAndExportOfSampleFloors) {
  qztest::TempProfile profile;
  const auto project = qztest::CopySampleProject(profile);
  const std::string out = (profile.path() / "out.pms").string();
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
  EXPECT_NE(macro.find("LEVEL_3"), std::string::npos);
  // The last row has no content: no floor for it.
  EXPECT_EQ(macro.find("LEVEL_4"), std::string::npos);
}

TEST(PdmsDialog, NoSiteAndCancelledSaveWriteNoSite) {
  qztest::TempProfile profile;
  const std::string out = (profile.path() / "out.pms").string();
  const auto run = qztest::RunCadhost(profile, "qz2pdms\n@check 110\n@click 1\n" + out + "\n");
  const std::string macro = Exported(profile);
  ASSERT_FALSE(macro.empty()) << run.transcript;
  EXPECT_EQ(macro.find("NEW SITE"), std::string::npos);
  qztest::TempProfile other;
  const auto cancelled = qztest::RunCadhost(other, "qz2pdms\n@click 1\n<esc>\n");
  EXPECT_NE(cancelled.transcript.find("[关闭 导出PDMS文件]"), std::string::npos);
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
}  // namespace

namespace {
// Site names run into the macro's names: only PDMS name characters pass;
// the dialog stays open for a better one.
TEST(PdmsDialog, SiteNamesOutsidePdmsCharactersAreRefused) {
  qztest::TempProfile profile;
  const std::string out = (profile.path() / "out.pms").string();
  const char* refused[] = {"a b/$M/etc/evil.mac 'q\"", "塔楼", "Tower.1", "x;y", "A+B", "Ａ"};
  std::string script = "qz2pdms\n";
  for (const char* name : refused) script += std::string("@text 107 ") + name + "\n@click 1\n";
  script += "@text 107 Tower_1-A\n@click 1\n" + out + "\n";
  const auto run = qztest::RunCadhost(profile, script);
  const std::string& t = run.transcript;
  EXPECT_EQ(qztest::CountOf(t, "[MessageBox] SITE名称只能由英文字母、数字、下划线(_)和减号(-)组成!"), std::size(refused))
      << t;
  EXPECT_EQ(qztest::CountOf(t, "[关闭 导出PDMS文件]"), 1u) << t;
  const std::string macro = Exported(profile);
  EXPECT_NE(macro.find("NEW SITE /Building_Tower_1-A\r\n"), std::string::npos) << macro;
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
  for (const std::string line : {"\n第1层的图纸 " + bad + " 无法读取, 该楼层未导出。",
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
  const std::string b1 = (project / "B1.dwg").string(), f1 = (project / "F1.dwg").string();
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
    const std::string relative = "drives/d/Sample/" + c.target.substr(c.target.rfind('/') + 1);
    const std::string before = profile.ReadFile(relative);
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
// A floor of one stair of each kind and columns of each section shape:
// qz2pdms writes every one of them.
TEST(PdmsDialog, StairsOfEachKindAndColumnsOfEachShapeAreWritten) {
  qztest::TempProfile profile;
  const std::string drawingPath = (profile.path() / "stairs.dwg").string();
  {
    qztest::Drawing drawing;
    int i = 0;
    for (auto& stair : qztest::StairOfEachKind({0, 0, 0}, 0.0)) {
      stair->transformBy(AcGeMatrix3d::translation({9000.0 * i++, 0, 0}));
      drawing.Add(stair.release());
    }
    for (int shape = 0; shape <= 13; ++shape) {
      auto* column = new TDbColumn();
      TColumnData& c = column->GetColumnData();
      QZGePoly2D outline;
      double x = 6000.0 * shape, y = 20000;
      if (shape == TColumnData::kCircle) {
        outline.AppendNode(TADSGePoint3d(x - 300, y), 1.0), outline.AppendNode(TADSGePoint3d(x + 300, y), 1.0);
      } else {
        for (auto p : {TADSGePoint3d(x - 250, y - 200), TADSGePoint3d(x + 250, y - 200),
                       TADSGePoint3d(x + 250, y + 200), TADSGePoint3d(x - 250, y + 200)})
          outline.AppendNode(p);
      }
      outline.SetClosed();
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
  EXPECT_EQ(qztest::CountOf(macro, "GTYP RECT\r\nDESP 400 500\r\n"), 1u);
  EXPECT_NE(run.transcript.find("\nPDMS文件 " + out + " 导出完成!"), std::string::npos) << run.transcript;
}
}  // namespace
