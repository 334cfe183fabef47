// The project model: the .zpr file, floor-number texts and the floor list
// that the export walks.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "host/adsdef.h"
#include "utility/project.h"
#include "win/wstr.h"

namespace fs = std::filesystem;

namespace qztest {
// A folder for project files, removed afterwards; the project is closed.
class ProjectFolder {
 public:
  // The process id and the counter, raised before use so that it starts at 1, give each instance
  // its own folder. Tests in one run, or two test programs at once, do not overwrite each other's
  // files.
  ProjectFolder() {
    static int n = 0;
    path_ = fs::temp_directory_path() / ("qzprj-" + std::to_string(::getpid()) + "-" + std::to_string(++n));
    fs::create_directories(path_);
  }
  // g_project is global, so without Close the project would stay open for the next test. The error
  // code overload keeps a failed removal from throwing out of the destructor.
  ~ProjectFolder() {
    g_project.Close();
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  // The temporary stream is destroyed at the end of its statement, so the text is flushed and
  // closed before a caller loads the returned path. Writing a name again replaces the file, and
  // binary mode keeps the line ends as given.
  std::wstring Write(const std::string& name, const std::string& text) const {
    std::ofstream(path_ / name, std::ios::binary) << text;
    return Path(name);
  }
  std::wstring Path(const std::string& name) const { return win::WideFromUtf8((path_ / name).string()); }

 private:
  fs::path path_;
};
}  // namespace qztest

namespace {
TEST(ProjectModel, FloorNumberTexts) {
  // In "-3--1" the first minus is a sign, the second the range mark and the third a sign again,
  // which gives -3, -2, -1. Full-width commas and spaces separate numbers as well as commas do. A
  // falling range is refused, not turned round.
  struct Case {
    const wchar_t* text;
    bool ok;
    std::vector<int> numbers;
  } cases[] = {
      {L"3", true, {3}},          {L"2-5", true, {2, 3, 4, 5}},     {L"-1", true, {-1}},
      {L"-3--1", true, {-3, -2, -1}}, {L"1,3，5 7", true, {1, 3, 5, 7}}, {L"1-2,4", true, {1, 2, 4}},
      {L"", false, {}},           {L"5-2", false, {}},              {L"3层", false, {}},
      {L"1-", false, {}},         {L"a", false, {}},                {L"1-20000", false, {}},
      {L"9999999999", false, {}},
  };
  for (const auto& c : cases) {
    // The 42 shows that the list is replaced: a good text must not append to it, and a refused one
    // must leave it empty.
    std::vector<int> numbers{42};
    EXPECT_EQ(StrToIntList(c.text, numbers), c.ok) << win::Utf8FromWide(c.text);
    EXPECT_EQ(numbers, c.numbers) << win::Utf8FromWide(c.text);
  }
}

TEST(ProjectModel, SampleProjectLoadsAndNamesItsDrawings) {
  ASSERT_TRUE(g_project.Load(win::WideFromUtf8(QZ_SOURCE_DIR "/samples/project/Tower.zpr").c_str()));
  CString name;
  ASSERT_TRUE(g_project.GetProjectName(name));
  EXPECT_EQ(name, L"Tower.zpr");
  const TProjectGroup* floors = g_project.GetGroup(L"楼层");
  ASSERT_NE(floors, nullptr);
  // Four entries describe seven floors, because the entry "2-5" stands for four of them;
  // GetFloorData expands it below.
  ASSERT_EQ(floors->GetCount(), 4);
  const auto* range = dynamic_cast<const TProjectFloor*>(floors->GetItem(2));
  ASSERT_NE(range, nullptr);
  EXPECT_EQ(range->GetLayerNo(), L"2-5");
  EXPECT_EQ(range->GetHeight(), 3300.0);
  EXPECT_EQ(g_project.GetDwgFullName(range->GetName()),
            CString(win::WideFromUtf8(QZ_SOURCE_DIR "/samples/project/F2-5.dwg").c_str()));
  const auto* top = dynamic_cast<const TProjectFloor*>(floors->GetItem(3));
  ASSERT_TRUE(top && top->IsRegion());
  EXPECT_EQ(top->GetCorner2().x, 80000.0);
  EXPECT_EQ(top->GetBasePoint().x, 50000.0);

  TDPtrList<XFloorData> list;
  ASSERT_EQ(GetFloorData(list), RTNORM);
  std::vector<int> order;
  for (const XFloorData* d : list) order.push_back(d->nLayerNo);
  // The range at index 2 of the group fills places 2 to 5 of the list, which pushes the region
  // entry from index 3 to place 6.
  EXPECT_EQ(order, (std::vector<int>{-1, 1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(list[2]->strDwgFile, list[5]->strDwgFile) << "floors 2 to 5 share one drawing";
  EXPECT_TRUE(list[6]->bRegion);
  EXPECT_EQ(CheckFloorData(list), RTNORM);
  // No ProjectFolder is in scope here to close the global project.
  g_project.Close();
}

TEST(ProjectModel, SaveWritesWhatLoadReads) {
  qztest::ProjectFolder dir;
  std::wstring path = dir.Write("a.zpr",
                                "[工程]\n版本=1\n[楼层1]\n层号=1\n层高=2900.5\n图纸=sub\\一层.dwg\n[楼层2]\n[楼层3]\n层号=2\n"
                                "层高=3000\n图纸=D:\\x,y\\2.dwg\n区域=1\n基点=1,2,3\n角点1=-1.5,0,0\n角点2=10,20,0\n");
  ASSERT_TRUE(g_project.Load(path.c_str()));
  // The section [楼层2] has a heading and no keys. Its item is null but it keeps its place, so the
  // third floor is still at index 2 after the round trip.
  EXPECT_EQ(g_project.GetGroup(L"楼层")->GetItem(1), nullptr) << "an empty entry";
  std::wstring copy = dir.Path("b.zpr");
  ASSERT_TRUE(g_project.SaveAs(copy.c_str()));
  // SaveAs moves the open project to the new path; this is checked before Load, which would set
  // the path itself.
  EXPECT_TRUE(g_project.Is(copy.c_str()));
  // Loading again makes the checks below read what was written to disk, not what was still in
  // memory.
  ASSERT_TRUE(g_project.Load(copy.c_str()));
  const TProjectGroup* g = g_project.GetGroup(L"楼层");
  ASSERT_EQ(g->GetCount(), 3);
  const auto* f1 = dynamic_cast<const TProjectFloor*>(g->GetItem(0));
  const auto* f2 = dynamic_cast<const TProjectFloor*>(g->GetItem(2));
  // dynamic_cast passes a null item through as null, so this catches both an absent floor and one
  // of another type.
  ASSERT_TRUE(f1 && f2);
  EXPECT_EQ(f1->GetHeight(), 2900.5);
  EXPECT_EQ(f1->GetName(), L"sub\\一层.dwg");
  EXPECT_EQ(f2->GetName(), L"D:\\x,y\\2.dwg");
  EXPECT_EQ(g_project.GetDwgFullName(f2->GetName()), L"D:\\x,y\\2.dwg") << "an absolute drawing path stays";
  EXPECT_TRUE(f2->IsRegion());
  EXPECT_EQ(f2->GetCorner1().x, -1.5);
  EXPECT_EQ(f2->GetBasePoint().z, 3.0);
}

TEST(ProjectModel, FailedLoadKeepsTheOpenProject) {
  qztest::ProjectFolder dir;
  std::wstring good = dir.Write("good.zpr", "[工程]\n版本=1\n[楼层1]\n层号=1\n层高=3000\n图纸=1.dwg\n");
  ASSERT_TRUE(g_project.Load(good.c_str()));
  // The serial is read after the good load; equality at the end shows that no failed load advanced
  // it.
  unsigned serial = g_project.GetLoadSerial();
  // The texts fail in turn for lacking any section, lacking [工程], version 2, a height in words, a
  // point with two coordinates, a height that is not finite, and an unclosed heading.
  for (const char* bad : {"not a project", "[楼层1]\n层号=1\n", "[工程]\n版本=2\n", "[工程]\n[楼层1]\n层高=三千\n",
                          "[工程]\n[楼层1]\n基点=1,2\n", "[工程]\n[楼层1]\n层高=nan\n", "[工程\n"}) {
    std::wstring path = dir.Write("bad.zpr", bad);
    EXPECT_FALSE(g_project.Load(path.c_str())) << bad;
    EXPECT_TRUE(g_project.Is(good.c_str())) << bad;
  }
  EXPECT_FALSE(g_project.Load(dir.Path("missing.zpr").c_str()));
  EXPECT_EQ(g_project.GetLoadSerial(), serial);
}

TEST(ProjectModel, FloorListCheck) {
  qztest::ProjectFolder dir;
  struct Case {
    const char* floors;  // layer:height pairs
    int result;
  } cases[] = {
      {"[楼层1]\n层号=-1\n层高=2800\n[楼层2]\n层号=1-2\n层高=3000\n", RTNORM},
      {"[楼层1]\n层号=1\n层高=3000\n[楼层2]\n层号=1\n层高=3000\n", RTERROR},
      {"[楼层1]\n层号=0-1\n层高=3000\n", RTERROR},
      {"[楼层1]\n层号=1\n层高=0\n", RTERROR},
      {"[楼层1]\n层号=x\n层高=3000\n", RTERROR},
  };
  for (const auto& c : cases) {
    std::wstring path = dir.Write("p.zpr", std::string("[工程]\n版本=1\n") + c.floors);
    // Load accepts all of these texts, even the floor number "x" and the height 0. Refusing them
    // is left to CheckFloorData, so a caller that skips it gets an unchecked list.
    ASSERT_TRUE(g_project.Load(path.c_str()));
    TDPtrList<XFloorData> list;
    ASSERT_EQ(GetFloorData(list), RTNORM);
    // Floor -1 followed by 1 passes, since there is no floor 0; the range 0-1 fails for containing
    // it. A number used twice and a height of 0 fail too.
    EXPECT_EQ(CheckFloorData(list), c.result) << c.floors;
  }
  g_project.Close();
  TDPtrList<XFloorData> list;
  EXPECT_EQ(GetFloorData(list), RTERROR) << "no project open";
}
}  // namespace
