// The export dialog base: the floor-table check and its report, the
// project picker and its recent list, driven as a user would.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "dialogs_console.h"
#include "export/export_dialog.h"
#include "kernel/regprop.h"
#include "support/host_run.h"
#include "win/module.h"
#include "win/path.h"
#include "win/registry.h"

namespace fs = std::filesystem;

namespace {
std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A project folder whose floors are given as "label:height" with "!" for a
// floor whose drawing is missing; each floor has its own drawing.
class Project {
 public:
  Project() {
    static int n = 0;
    dir_ = fs::temp_directory_path() / ("qzexp-" + std::to_string(::getpid()) + "-" + std::to_string(++n));
    fs::create_directories(dir_);
  }
  ~Project() {
    g_project.Close();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::wstring Make(const std::string& name, const std::vector<std::string>& floors) const {
    std::string text = "[工程]\n版本=1\n";
    int i = 0;
    for (const std::string& f : floors) {
      ++i;
      if (f.empty()) {
        text += "[楼层" + std::to_string(i) + "]\n";
        continue;
      }
      size_t colon = f.find(':');
      std::string label = f.substr(0, colon), height = f.substr(colon + 1);
      bool missing = !height.empty() && height.back() == '!';
      if (missing) height.pop_back();
      std::string dwg = "floor" + std::to_string(i) + ".dwg";
      text += "[楼层" + std::to_string(i) + "]\n层号=" + label + "\n层高=" + height + "\n图纸=" + dwg + "\n";
      if (!missing) std::ofstream(dir_ / dwg) << "0\nEOF\n";
    }
    std::ofstream(dir_ / name, std::ios::binary) << text;
    return win::WideFromUtf8((dir_ / name).string());
  }
  std::string Dir() const { return dir_.string(); }

 private:
  fs::path dir_;
};

TEST(FloorTableCheck, FourChecksAndTheirMessages) {
  struct Case {
    std::vector<std::string> floors;
    bool passes;
    std::string messages;  // "%D" stands for the project folder
  } cases[] = {
      {{"-2:3000", "-1:3000", "1:3000", "2:3000"}, true, ""},
      {{"1:3000", "2:3000", "5:3000"}, false, "楼层层号3,4遗漏！\n"},
      {{"1:3000", "3:3000", "2:3000", "3:3000"}, false, "层号3出现重复定义！\n"},
      {{"1-3:3000", "2-3:3000", "9:3000"}, false, "层号2，3出现重复定义！\n"},
      {{"0:3000", "1:3000"}, false, "楼层层号0无效！\n"},
      {{"-1:3000", "0:3000", "2:3000"}, false, "楼层层号1遗漏！\n楼层层号0无效！\n"},
      {{"1:3000", "2:3000!", "3:0!"}, false,
       "缺少层号2对应的标准层文件%D/floor2.dwg！\n缺少层号3对应的标准层文件%D/floor3.dwg！\n"},
      {{"1:3000", "2:0", "3:-5", "4:0.000001"}, false, "层号2，3遗漏层高定义！\n"},
      {{"3层:3000", ""}, false, "无楼层信息！"},
      {{"1:3000", "第二层:3000", "2:3000"}, true, ""},
  };
  for (const auto& c : cases) {
    Project p;
    ASSERT_TRUE(g_project.Load(p.Make("p.zpr", c.floors).c_str()));
    CQZExportDlg dlg;
    CString messages;
    std::string expected = c.messages;
    for (size_t at; (at = expected.find("%D")) != std::string::npos;) expected.replace(at, 2, p.Dir());
    EXPECT_EQ(dlg.CheckProjectFloors(messages), c.passes) << c.floors.front();
    EXPECT_EQ(win::Utf8FromWide(messages.str()), expected) << c.floors.front();
  }
  Project p;
  ASSERT_TRUE(g_project.Load(p.Make("none.zpr", {}).c_str()));
  CQZExportDlg dlg;
  CString messages;
  EXPECT_FALSE(dlg.CheckProjectFloors(messages));
  EXPECT_EQ(messages, L"无法获取楼层信息！\n");
}

TEST(FloorTableCheck, ReportPathAndText) {
  Project p;
  CQZExportDlg dlg;
  EXPECT_EQ(dlg.MakeCheckReportPath(), L"") << "no project, no report";
  struct Case {
    const char* file;
    const char* report;
  } cases[] = {{"Tower.zpr", "Tower.chk"}, {"Tower", "Tower.chk"}, {"a.b.zpr", "a.b.chk"}};
  for (const auto& c : cases) {
    ASSERT_TRUE(g_project.Load(p.Make(c.file, {"1:3000"}).c_str()));
    EXPECT_EQ(win::Utf8FromWide(dlg.MakeCheckReportPath().str()), p.Dir() + "/" + c.report);
  }
  fs::create_directories(p.Dir() + "/v1.2");
  ASSERT_TRUE(g_project.Load(p.Make("v1.2/Tower", {"1:3000"}).c_str()));
  EXPECT_EQ(win::Utf8FromWide(dlg.MakeCheckReportPath().str()), p.Dir() + "/v1.2/Tower.chk")
      << "a dot of the folder is no extension";

  std::wstring report = win::WideFromUtf8(p.Dir() + "/r.chk");
  std::ofstream(p.Dir() + "/r.chk") << "an older, longer report that must go";
  dlg.WriteCheckReport(report.c_str(), L"缺少层号1对应的标准层文件D:\\P\\1.dwg！\n层号2出现重复定义！\n");
  EXPECT_EQ(Slurp(p.Dir() + "/r.chk"),
            win::GbkFromWide(L"缺少层号1对应的标准层文件D:\\P\\1.dwg！\r\n层号2出现重复定义！\r\n"));
  dlg.WriteCheckReport(nullptr, L"x");
  dlg.WriteCheckReport(win::WideFromUtf8(p.Dir() + "/no/such/folder/r.chk").c_str(), L"x");  // silently not written
}

TEST(ProjectPicker, StoredRecentList) {
  struct Case {
    const wchar_t* stored;
    std::vector<std::wstring> paths;
    const wchar_t* rewritten;
  } cases[] = {
      {L"D:\\A.zpr,,D:\\B.zpr", {L"D:\\A.zpr", L"D:\\B.zpr"}, L"D:\\A.zpr,D:\\B.zpr"},
      {L"", {}, L""},
      {L"\"D:\\x,y\\A.zpr\",D:\\B.zpr", {L"D:\\x,y\\A.zpr", L"D:\\B.zpr"}, L"\"D:\\x,y\\A.zpr\",D:\\B.zpr"},
      {L"\"D:\\q\"\"\"", {L"D:\\q\""}, L"D:\\q\""},
      {L"\"D:\\open,end", {L"D:\\open,end"}, L"\"D:\\open,end\""},
  };
  for (const auto& c : cases) {
    TPDList<CString> list;
    SplitRecentProjects(c.stored, list);
    std::vector<std::wstring> got;
    for (int i = 0; list.GetAt(i); ++i) got.push_back(list.GetAt(i)->str());
    EXPECT_EQ(got, c.paths) << win::Utf8FromWide(c.stored);
    EXPECT_EQ(JoinRecentProjects(list, 8), c.rewritten) << win::Utf8FromWide(c.stored);
  }
}
}  // namespace
