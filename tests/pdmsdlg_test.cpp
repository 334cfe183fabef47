#include <gtest/gtest.h>

#include "support/host_run.h"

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
