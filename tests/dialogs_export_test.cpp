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
// Binary mode keeps GBK bytes and CR LF pairs as stored. A file that cannot be opened reads as an
// empty string, so a comparison with expected text fails rather than crashes.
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
    // The process id separates test processes running at once, and the counter separates the
    // projects within one process.
    dir_ = fs::temp_directory_path() / ("qzexp-" + std::to_string(::getpid()) + "-" + std::to_string(++n));
    fs::create_directories(dir_);
  }
  ~Project() {
    // The global project is closed before its folder disappears. The error_code form of remove_all
    // reports failure without throwing, which matters in a destructor.
    g_project.Close();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // Writes the project text and the drawings it names, then returns the full path for loading. For
  // example, "3:0!" in third place gives label 3, height 0 and the name floor3.dwg, with no such
  // file created.
  std::wstring Make(const std::string& name, const std::vector<std::string>& floors) const {
    std::string text = "[工程]\n版本=1\n";
    int i = 0;
    for (const std::string& f : floors) {
      ++i;
      // An empty entry becomes a section with a heading and no keys, which differs from ":3000",
      // where the label key is present but blank.
      if (f.empty()) {
        text += "[楼层" + std::to_string(i) + "]\n";
        continue;
      }
      size_t colon = f.find(':');
      std::string label = f.substr(0, colon), height = f.substr(colon + 1);
      bool missing = !height.empty() && height.back() == '!';
      if (missing) height.pop_back();
      // The drawing is named after the entry's position, not its label. A label 3 in fourth place
      // therefore appears in messages as floor4.dwg.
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

// The dialog's picker keeps its recent list in the registry: a private
// profile keeps it out of the folder the tests run in.
struct PrivateRegistry {
  PrivateRegistry() {
    // The member profile is already built when this body runs. The folder is set before the reload
    // so that the registry is read from the private profile.
    win::SetProfileFolder(profile.path().string());
    win::ReloadRegistry();
  }
  qztest::TempProfile profile;
};

// The expected texts also fix what is left unsaid. Floors 1-3, 2-3 and 9 report only the
// duplicates, not the gap from 4 to 8, and "3:0!" reports its missing drawing but not its zero
// height. Going from -1 straight to 1 is no gap, because 0 is not a valid floor. A height of
// 0.000001 still counts as defined, while 0 and -5 do not.
TEST(FloorTableCheck, FourChecksAndTheirMessages) {
  PrivateRegistry registry;
  struct Case {
    std::vector<std::string> floors;
    bool passes;
    std::string messages;  // "%D" stands for the project folder
  } cases[] = {
      {{"-2:3000", "-1:3000", "1:3000", "2:3000"}, true, ""},
      {{"1:3000", "2:3000", "5:3000"}, false, "楼层层号3,4遗漏！\n"},
      // Each later entry of a number is named with its drawing.
      {{"1:3000", "3:3000", "2:3000", "3:3000"}, false,
       "层号3出现重复定义！\n层号3（floor4.dwg）中的层号3与前面的楼层重复！\n"},
      {{"1-3:3000", "2-3:3000", "9:3000"}, false,
       "层号2，3出现重复定义！\n层号2-3（floor2.dwg）中的层号2，3与前面的楼层重复！\n"},
      {{"1-2:3000", "2-4:3000", "4:3000", "1-2:3000"}, false,
       "层号1，2，4出现重复定义！\n层号2-4（floor2.dwg）中的层号2与前面的楼层重复！\n"
       "层号4（floor3.dwg）中的层号4与前面的楼层重复！\n层号1-2（floor4.dwg）中的层号1，2与前面的楼层重复！\n"},
      {{"0:3000", "1:3000"}, false, "楼层层号0无效！\n"},
      {{"-1:3000", "0:3000", "2:3000"}, false, "楼层层号1遗漏！\n楼层层号0无效！\n"},
      {{"1:3000", "2:3000!", "3:0!"}, false,
       "缺少层号2对应的标准层文件%D/floor2.dwg！\n缺少层号3对应的标准层文件%D/floor3.dwg！\n"},
      {{"1:3000", "2:0", "3:-5", "4:0.000001"}, false, "层号2，3遗漏层高定义！\n"},
      {{"3层:3000", ""}, false, "层号“3层”无法识别！\n"},
      // Texts that stand for no floor are named, each in its own quotes.
      {{"1:3000", "第二层:3000", "2:3000"}, false, "层号“第二层”无法识别！\n"},
      {{"abc:3000", ":3000", "１:3000", "-1--3:3000", "1234567890:3000", "2:3000"}, false,
       "层号“abc”，“”，“１”，“-1--3”，“1234567890”无法识别！\n"},
  };
  for (const auto& c : cases) {
    // A new project per case closes the previous one and removes its folder, so drawings of one
    // case cannot satisfy the file check of the next.
    Project p;
    ASSERT_TRUE(g_project.Load(p.Make("p.zpr", c.floors).c_str()));
    CQZExportDlg dlg;
    CString messages;
    std::string expected = c.messages;
    // Replaces the placeholders one by one, searching from the start each time. The loop ends
    // because the folder path put in contains no "%D" itself.
    for (size_t at; (at = expected.find("%D")) != std::string::npos;) expected.replace(at, 2, p.Dir());
    EXPECT_EQ(dlg.CheckProjectFloors(messages), c.passes) << c.floors.front();
    EXPECT_EQ(win::Utf8FromWide(messages.str()), expected) << c.floors.front();
  }
  Project p;
  // A project without floor sections loads successfully but fails the check with a message of its
  // own, so an empty table never passes as correct.
  ASSERT_TRUE(g_project.Load(p.Make("none.zpr", {}).c_str()));
  CQZExportDlg dlg;
  CString messages;
  EXPECT_FALSE(dlg.CheckProjectFloors(messages));
  EXPECT_EQ(messages, L"无法获取楼层信息！\n");
}

// The report sits beside the project file, with the text after the last dot of the file name
// replaced by chk. A name without a dot gets the extension added, so "a.b.zpr" gives "a.b.chk" and
// "Tower" gives "Tower.chk".
TEST(FloorTableCheck, ReportPathAndText) {
  PrivateRegistry registry;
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
  // The folder name has a dot and the file name has none. Searching the whole path for the last
  // dot would cut it at "v1" and put the report in the wrong place.
  fs::create_directories(p.Dir() + "/v1.2");
  ASSERT_TRUE(g_project.Load(p.Make("v1.2/Tower", {"1:3000"}).c_str()));
  EXPECT_EQ(win::Utf8FromWide(dlg.MakeCheckReportPath().str()), p.Dir() + "/v1.2/Tower.chk")
      << "a dot of the folder is no extension";

  std::wstring report = win::WideFromUtf8(p.Dir() + "/r.chk");
  std::ofstream(p.Dir() + "/r.chk") << "an older, longer report that must go";
  dlg.WriteCheckReport(report.c_str(), L"缺少层号1对应的标准层文件D:\\P\\1.dwg！\n层号2出现重复定义！\n");
  // The file holds GBK text, each \n of the message becomes \r\n, and nothing of the earlier
  // content remains.
  EXPECT_EQ(Slurp(p.Dir() + "/r.chk"),
            win::GbkFromWide(L"缺少层号1对应的标准层文件D:\\P\\1.dwg！\r\n层号2出现重复定义！\r\n"));
  // A null path and a folder that does not exist must both return quietly; the test passes as long
  // as neither call brings it down.
  dlg.WriteCheckReport(nullptr, L"x");
  dlg.WriteCheckReport(win::WideFromUtf8(p.Dir() + "/no/such/folder/r.chk").c_str(), L"x");  // silently not written
}

// Entries are separated by commas, and quotes protect a comma inside a path. Within quotes a
// doubled quote stands for one, and an unclosed quote runs to the end of the text. Empty entries
// are dropped. Joining adds quotes only where a path has a comma, so D:\q" is written back bare.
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
    TDPtrList<CString> list;
    SplitRecentProjects(c.stored, list);
    std::vector<std::wstring> got;
    for (const CString* p : list) got.push_back(p->str());
    EXPECT_EQ(got, c.paths) << win::Utf8FromWide(c.stored);
    EXPECT_EQ(JoinRecentProjects(list, 8), c.rewritten) << win::Utf8FromWide(c.stored);
  }
}
}  // namespace

namespace {
// A private profile (registry, drive D:) and the module's dialog templates.
class DialogFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    win::SetProfileFolder(profile_.path().string());
    win::ReloadRegistry();
    // Only the address of this variable matters: it serves as a module handle tied to the resource
    // folder. Being static, it stays valid for as long as the registration may be used.
    static int marker;
    win::RegisterResourceFolder(&marker, QZ_RESOURCE_DIR);
    previous_ = AfxGetResourceHandle();
    AfxSetResourceHandle(&marker);
  }
  void TearDown() override {
    // The resource handle is global to the process, so the earlier one is put back for tests that
    // do not use this fixture.
    AfxSetResourceHandle(previous_);
    g_project.Close();
  }
  // A project on drive D: whose floors all pass the check unless `broken`.
  void MakeProject(const std::string& name, bool broken = false) const {
    // A broken project labels its second floor 3 instead of 2. Both drawings exist and both
    // heights are set, so the missing floor 2 is the only error the check can find.
    std::string text = "[工程]\n版本=1\n[楼层1]\n层号=1\n层高=3000\n图纸=" + name + "1.dwg\n[楼层2]\n层号=" +
                       (broken ? "3" : "2") + "\n层高=3000\n图纸=" + name + "2.dwg\n";
    profile_.WriteFile("drives/d/P/" + name + ".zpr", text);
    profile_.WriteFile("drives/d/P/" + name + "1.dwg", "0\nEOF\n");
    profile_.WriteFile("drives/d/P/" + name + "2.dwg", "0\nEOF\n");
  }
  // Reads the stored value itself, so a test sees what was saved and not what a dialog still holds
  // in memory.
  static std::wstring StoredRecent() {
    TRegProperty prop(GetRegLocation() + L"\\Settings", L"ProjectBar");
    CString text;
    prop.GetValue(L"RecentProject", text);
    return text.str();
  }
  static void StoreRecent(const std::wstring& text) {
    TRegProperty prop(GetRegLocation() + L"\\Settings", L"ProjectBar");
    prop.SetValue(L"RecentProject", text.c_str());
  }
  // Runs the export dialog on `lines`; the transcript.
  static std::string Run(const std::vector<std::wstring>& lines, std::vector<std::string>* faults = nullptr) {
    // The console is declared outside the inner block so that it outlives the dialog and still
    // catches anything written while the dialog is destroyed.
    qztest::ScriptConsole console(lines);
    {
      CQZExportDlg dlg;
      dlg.DoModal();
      // The dialog stays registered with the project after DoModal returns, and is gone only once
      // the block has destroyed it.
      EXPECT_EQ(g_project.GetCurrentDialog(), &dlg);
    }
    EXPECT_EQ(g_project.GetCurrentDialog(), nullptr);
    // A caller that passes no list accepts no script fault. The message with front() is evaluated
    // only when the expectation fails, so it never runs on an empty list.
    if (faults) *faults = console.faults;
    else EXPECT_TRUE(console.faults.empty()) << console.faults.front();
    // Leftover lines would mean that the dialog closed earlier than the script intended.
    EXPECT_EQ(console.Pending(), 0u);
    return console.Utf8();
  }

  qztest::TempProfile profile_;
  HINSTANCE previous_ = nullptr;
};

// Returns the position just past the match, so feeding it into the next call checks order as well
// as presence. After a miss it returns the old start, which lets the remaining searches go on and
// report their own failures.
size_t Find(const std::string& text, const std::string& what, size_t from = 0) {
  size_t at = text.find(what, from);
  EXPECT_NE(at, std::string::npos) << what << "\n--- in ---\n" << text.substr(from);
  return at == std::string::npos ? from : at + what.size();
}

TEST_F(DialogFixture, NoProjectLeavesBothButtonsDisabled) {
  // A control can be addressed by its number or by its caption. Clicking a disabled one is
  // answered in the transcript and is not a script fault, which Run would reject.
  std::string t = Run({L"@click 1027", L"@click 导出", L"@close"});
  size_t at = Find(t, "[对话框 岚峤模型导出]\n  1026 组合框: 导出工程 {导出工程}\n  1029 文本: \n");
  at = Find(t, "  1027 按钮: 数据检查 (不可用)\n  1028 按钮: 导出 (不可用)", at);
  at = Find(t, "(1027 不可用，操作无效)", at);
  Find(t, "(1028 不可用，操作无效)", at);
}

// Permission to export belongs to one checked project. Opening B after A has passed disables the
// button again until B passes too, and Bad never gets it back.
TEST_F(DialogFixture, ExportEnabledOnlyForTheProjectThatPassedItsCheck) {
  MakeProject("A");
  MakeProject("B");
  MakeProject("Bad", true);
  std::string t = Run({
      L"@click 1026", L"@menu 打开工程...", L"D:\\P\\A.zpr",  // open A through the file dialog
      L"@click 数据检查",                                     // passes: export enabled
      L"@click 1026", L"@menu 打开工程...", L"D:\\P\\B.zpr",  // another project: export disabled
      L"@click 导出",
      L"@click 数据检查",                                     // B passes its own check
      L"@click 1026", L"@menu 打开工程...", L"D:\\P\\Bad.zpr",
      L"@click 数据检查",                                     // fails: stays disabled, report written
      L"@close",
  });
  size_t at = Find(t, "[打开文件 工程文件(*.zpr)] 文件名: D:\\P\\A.zpr");
  at = Find(t, "  1026 组合框: A {A}", at);
  at = Find(t, "  1027 按钮: 数据检查\n", at);
  at = Find(t, "@click 数据检查\n  1029 文本: 数据正确！\n  1028 按钮: 导出\n", at);
  at = Find(t, "D:\\P\\B.zpr", at);
  at = Find(t, "  1026 组合框: B {B}", at);
  at = Find(t, "  1028 按钮: 导出 (不可用)", at);
  at = Find(t, "@click 导出\n  (1028 不可用，操作无效)", at);
  // The transcript lists only controls that changed. The text still reads 数据正确！ from A's check, so
  // B's check prints the button alone.
  at = Find(t, "@click 数据检查\n  1028 按钮: 导出\n", at);
  at = Find(t, "  1026 组合框: Bad {Bad}", at);
  at = Find(t, "  1028 按钮: 导出 (不可用)", at);
  at = Find(t, "  1029 文本: 工程楼层信息有错，请查看错误文件！", at);
  EXPECT_EQ(profile_.ReadFile("drives/d/P/Bad.chk"), win::GbkFromWide(L"楼层层号2遗漏！\r\n"));
  // Each project opened goes to the head of the list, so the order is the reverse of opening.
  // Failing the check does not keep Bad out.
  EXPECT_EQ(StoredRecent(), L"D:\\P\\Bad.zpr,D:\\P\\B.zpr,D:\\P\\A.zpr");
}

TEST_F(DialogFixture, RecentProjectsMenu) {
  MakeProject("A");
  std::wstring stored = L"D:\\P\\Gone.zpr";
  // With Gone in front and A behind, the stored list has ten entries. The menu shows the first
  // eight as #4 to #11: Gone, then 1 to 7.
  for (int i = 1; i <= 8; ++i) stored += L",D:\\Q\\" + std::to_wstring(i) + L".zpr";
  stored += L",D:\\P\\A.zpr";  // the tenth entry: not shown
  StoreRecent(stored);
  std::string t = Run({
      L"@click 1026", L"@menu 最近工程 > D:\\P\\Gone.zpr",  // fails to load: the entry goes
      L"@click 1026", L"@menu 打开工程...", L"d:\\p\\a.ZPR",  // moves to the head, whatever its case
      L"@click 1026", L"@menu #4",                          // reopen the first recent entry
      L"@click 1026", L"@menu 保存工程",
      L"@close",
  });
  size_t at = Find(t, "\n  √ 导出工程  #0\n  ----\n  打开工程...  #1\n  最近工程 >\n      D:\\P\\Gone.zpr  #4\n");
  at = Find(t, "      D:\\Q\\7.zpr  #11\n  ----\n  保存工程  #2", at);
  // The search is case-sensitive, so the later d:\p\a.ZPR entry does not match it.
  EXPECT_EQ(t.find("D:\\P\\A.zpr  #"), std::string::npos) << "only 8 entries are shown";
  // Removing Gone moves every entry up by one, which brings 8.zpr into view as #11.
  at = Find(t, "\n  最近工程 >\n      D:\\Q\\1.zpr  #4\n", at);  // Gone left the list
  at = Find(t, "      D:\\Q\\8.zpr  #11\n", at);
  // The caption comes from the file name as typed, not as stored on disk, hence a small "a".
  at = Find(t, "  1026 组合框: a {a}", at);
  at = Find(t, "\n  √ a  #0\n  ----\n  打开工程...  #1\n  最近工程 >\n      d:\\p\\a.ZPR  #4\n      D:\\Q\\1.zpr  #5", at);
  std::wstring expected = L"d:\\p\\a.ZPR";
  // Opening a puts it before 1 to 8, which makes nine entries, and the limit of eight then drops
  // 8.zpr. The older spelling D:\P\A.zpr counts as the same project and does not return.
  for (int i = 1; i <= 7; ++i) expected += L",D:\\Q\\" + std::to_wstring(i) + L".zpr";
  EXPECT_EQ(StoredRecent(), expected) << "the first 8, A once, Gone gone";
  EXPECT_NE(profile_.ReadFile("drives/d/P/A.zpr").find("[楼层2]"), std::string::npos) << "saved back";
}

TEST_F(DialogFixture, ProjectLoadedElsewhereShowsInTheRow) {
  MakeProject("A");
  qztest::ScriptConsole console({L"@show", L"@close"});
  // Overrides the initialisation to load a project without going through the dialog's own menu.
  // The base version runs first so that the project row exists when the refresh reaches it.
  struct Dlg : CQZExportDlg {
    BOOL OnInitDialog() override {
      CQZExportDlg::OnInitDialog();
      g_project.Load(L"D:\\P\\A.zpr");  // loaded by another view of the package
      g_project.RefreshQZProjectBar();
      return TRUE;
    }
  } dlg;
  dlg.DoModal();
  EXPECT_NE(console.Utf8().find("@show\n[对话框 岚峤模型导出]\n  1026 组合框: A {A}"), std::string::npos)
      << console.Utf8();
  EXPECT_TRUE(dlg.m_cbProject.m_bProjectLoaded);
}
}  // namespace

namespace {
// The sample project on drive D: of a private profile, with stand-in
// drawing files where `drawings` says so.
void InstallSampleProject(const qztest::TempProfile& profile, const std::vector<std::string>& drawings) {
  // The project file is copied byte for byte from the samples. The drawings hold only placeholder
  // text, enough for a check that they exist but not for inserting them; names left out of the
  // list are the missing ones.
  profile.WriteFile("drives/d/Tower/Tower.zpr", Slurp(QZ_SOURCE_DIR "/samples/project/Tower.zpr"));
  for (const auto& d : drawings) profile.WriteFile("drives/d/Tower/" + d, "0\nEOF\n");
}

// The click on 1026 opens the menu, the menu choice opens the file dialog, and the path answers
// it. Closing at the end gives dialog result 2, not the 1 that a completed export gives.
const char kCheckScript[] =
    "QZEXPORTDLG\n"
    "@click 1026\n"
    "@menu 打开工程...\n"
    "D:\\Tower\\Tower.zpr\n"
    "@click 数据检查\n"
    "@close\n";

TEST(ExportDialogHost, SampleProjectPassesItsDataCheck) {
  qztest::TempProfile profile;
  InstallSampleProject(profile, {"B1.dwg", "F1.dwg", "F2-5.dwg", "Top.dwg"});
  auto run = qztest::RunCadhost(profile, kCheckScript, {"/l", QZ_DIALOG_MODULE});
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  const std::string& t = run.transcript;
  size_t at = Find(t, "命令: QZEXPORTDLG\n[对话框 岚峤模型导出]\n  1026 组合框: 导出工程 {导出工程}");
  at = Find(t, "  1026 组合框: Tower {Tower}", at);
  at = Find(t, "@click 数据检查\n  1029 文本: 数据正确！\n  1028 按钮: 导出\n", at);
  Find(t, "[关闭 岚峤模型导出]\n对话框结果: 2", at);
  // A passed check writes no report, so the file's existence alone tells the two outcomes apart.
  EXPECT_FALSE(fs::exists(profile.path() / "drives/d/Tower/Tower.chk"));
  // Backslashes are doubled in the registry file, so the path is searched for in that form.
  EXPECT_NE(profile.ReadFile("registry.reg").find("D:\\\\Tower\\\\Tower.zpr"), std::string::npos)
      << "the project is remembered as recent";
}

// Two of the four drawings are absent. The shared drawing F2-5 gives one message with its range
// label, not four, and a failed check still ends the host with exit code 0 because the script
// itself ran properly.
TEST(ExportDialogHost, FailingCheckWritesItsReport) {
  qztest::TempProfile profile;
  InstallSampleProject(profile, {"B1.dwg", "F1.dwg"});
  auto run = qztest::RunCadhost(profile, kCheckScript, {"/l", QZ_DIALOG_MODULE});
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  Find(run.transcript, "@click 数据检查\n  1029 文本: 工程楼层信息有错，请查看错误文件！");
  EXPECT_EQ(profile.ReadFile("drives/d/Tower/Tower.chk"),
            win::GbkFromWide(L"缺少层号2-5对应的标准层文件D:\\Tower\\F2-5.dwg！\r\n"
                             L"缺少层号6对应的标准层文件D:\\Tower\\Top.dwg！\r\n"));
}

// While a modal dialog is open, the host takes only lines starting with @. A command name there
// stops the script with exit code 1 instead of being queued for later.
TEST(ExportDialogHost, CommandWhileTheDialogWaitsIsAScriptError) {
  qztest::TempProfile profile;
  auto run = qztest::RunCadhost(profile, "QZEXPORTDLG\nTGetXml\n", {"/l", QZ_DIALOG_MODULE});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.errors.find("a modal dialog waits for a dialog action (@...), got: TGetXml"), std::string::npos)
      << run.errors;
}
}  // namespace

namespace {
// Here lines starting with @ go to the dialog while the plain line 好 answers the waiting prompt.
// That answer ends the command and leaves no dialog open, so the final @close is a fault and the
// exit code is 1.
TEST(ExportDialogHost, ModelessDialogTakesActionsWhileAPromptWaits) {
  qztest::TempProfile profile;
  auto run = qztest::RunCadhost(profile, "QZMODELESS\n@text 1029 数据正确！\n@show\n好\n@close\n",
                                {"/l", QZ_DIALOG_MODULE});
  EXPECT_EQ(run.exitCode, 1) << "no dialog is left for the last action";
  Find(run.transcript, "命令: QZMODELESS\n[对话框 岚峤模型导出]");
  size_t at = Find(run.transcript, "输入: \n@text 1029 数据正确！\n  1029 文本: 数据正确！\n@show\n[对话框 岚峤模型导出]");
  // The result repeats the text that @text put into control 1029, which shows that the command
  // reads the dialog after the prompt is answered.
  Find(run.transcript, "好\n结果 5100, 输入 好, 状态 数据正确！", at);
  EXPECT_NE(run.errors.find("no dialog is open for the action @close"), std::string::npos) << run.errors;
}
}  // namespace
