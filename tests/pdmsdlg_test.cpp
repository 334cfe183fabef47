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
}  // namespace
