// Hostile numbers in a model file, through the console host: elements with
// numbers that are not finite are not rebuilt and nothing of them reaches
// the saved drawing; counts of the file walk only the elements present.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>

#include "host/dbents.h"
#include "import_fixture.h"
#include "support/host_run.h"
#include "win/format.h"
#include "win/wstr.h"

using namespace importtest;

namespace {
// Lines of a DXF file that are a number not finite, as printf writes them.
int NonFiniteLines(const std::string& dxf) {
  // Counts the lines that contain "nan" or "inf" anywhere, in any case and with any sign. A line
  // of ordinary text with these letters would count too, so the test drawings must not use such
  // names.
  std::istringstream in(dxf);
  std::string line;
  int found = 0;
  while (std::getline(in, line)) {
    // The lambdas take unsigned char because isspace and tolower are undefined for negative
    // values, which a plain char can hold for bytes outside ASCII.
    line.erase(std::remove_if(line.begin(), line.end(), [](unsigned char c) { return std::isspace(c); }), line.end());
    std::transform(line.begin(), line.end(), line.begin(), [](unsigned char c) { return std::tolower(c); });
    if (line.find("nan") != std::string::npos || line.find("inf") != std::string::npos) ++found;
  }
  return found;
}
}  // namespace

TEST(ImportBounds, ElementsWithNumbersNotFiniteAreNotRebuilt) {
  // Each element holds one number that wcstod reads as infinite or not a number.
  const std::wstring wall = WallXml(0, 0, 0, 1);
  // Makes a copy of the good wall with the first occurrence of one piece replaced. The piece must
  // occur exactly as WallXml writes it; otherwise find returns npos and replace throws, so a
  // change of number format there shows up here.
  auto with = [&](const wchar_t* from, const wchar_t* to) {
    std::wstring s = wall;
    s.replace(s.find(from), wcslen(from), to);
    return s;
  };
  const std::wstring bad[] = {
      with(L"<Start_point>0.000,0.000", L"<Start_point>inf,0.000"),
      with(L"<End_point>3000.000,0.000", L"<End_point>3000.000,nan"),
      with(L"<Net_height>3000", L"<Net_height>1e999"),
      with(L"<Left_width>120", L"<Left_width>-INFINITY"),
      L"<QRN_CIRCLE><Center>100,100,0</Center><Radius>nan</Radius><Normal>0,0,1</Normal></QRN_CIRCLE>",
      L"<QRN_SPACE><Baseline><Point_1>0,0,0</Point_1><Ang_1>0</Ang_1><Point_2>4000,-inf,0</Point_2><Ang_2>0</Ang_2>"
      L"<Point_3>4000,4000,0</Point_3><Ang_3>0</Ang_3></Baseline></QRN_SPACE>",
      L"<QRN_SLAB><Baseline><Point_1>0,0,0</Point_1><Ang_1>nan</Ang_1><Show_1>1</Show_1><Point_2>1000,0,0</Point_2>"
      L"<Ang_2>0</Ang_2><Show_2>1</Show_2><Point_3>1000,1000,0</Point_3><Ang_3>0</Ang_3><Show_3>1</Show_3>"
      L"</Baseline><Flr_thick>100</Flr_thick><VtNormal>0,0,1</VtNormal></QRN_SLAB>",
  };
  // The good wall stands in the same collection as the bad elements, so the test also shows that
  // they don't stop their neighbours from being built.
  std::wstring first = WallXml(0, 5000, 0, 100);
  for (const std::wstring& b : bad) first += b;
  // Floor 2's collection is offset by an infinite height: all of it is passed over.
  const std::wstring floors = FloorXml(1, {{1}}) + FloorXml(2, {{2, L"inf"}}) + FloorXml(3, {{3}});
  const std::wstring collections = CollectionXml(1, first) + CollectionXml(2, WallXml(0, 0, 0, 200) + WallXml(0, 0, 0, 201)) +
                                   CollectionXml(3, WallXml(0, 0, 0, 300));
  qztest::TempProfile profile;
  profile.WriteFile("drives/c/in/m.xml", win::GbkFromWide(DocumentXml(floors, collections)));
  // The script answers each prompt on its own line: import the model, then save the drawing as
  // DXF, which is where a bad number would end up.
  auto run = qztest::RunCadhost(profile, "TImportXml\nC:\\in\\m.xml\nSAVEAS\nC:\\in\\out.dxf\n");
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  // Nine is the seven elements of bad plus the two walls of floor 2. Those two are finite in
  // themselves but would stand at an infinite height.
  EXPECT_NE(run.transcript.find("未重建的对象 9 个：数值无效 9 个。"), std::string::npos) << run.transcript;

  EXPECT_EQ(NonFiniteLines(profile.ReadFile("drives/c/in/out.dxf")), 0);
  AcDbDatabase db(false, true);
  const std::vector<AcDbObjectId> ids = ReadSavedModelSpace(db, profile, "drives/c/in/out.dxf");
  int walls = 0;
  for (AcDbObjectId id : ids) {
    AcDbEntity* e = nullptr;
    ASSERT_EQ(acdbOpenObject(e, id, AcDb::kForRead), Acad::eOk);
    if (std::wstring(e->isA()->dxfName()) == L"QRN_WALL") ++walls;
    AcDbExtents extents;
    // An entity without extents is passed over; for the others all six bounds have to be finite.
    if (e->getGeomExtents(extents) == Acad::eOk) {
      for (double v : {extents.minPoint().x, extents.minPoint().y, extents.minPoint().z, extents.maxPoint().x,
                       extents.maxPoint().y, extents.maxPoint().z})
        EXPECT_TRUE(std::isfinite(v)) << win::Utf8FromWide(e->isA()->dxfName());
    }
    e->close();
  }
  EXPECT_EQ(walls, 2);  // the good walls of floors 1 and 3
}

TEST(ImportBounds, FloorsNearTheLimitsOfTheNumbersAreNotLaidOut) {
  // Finite walls, but floors side by side would pass the largest double.
  const std::wstring collections = CollectionXml(1, WallXml(-1.7e308, 0, 0, 1) + WallXml(1.7e308, 0, 0, 2)) +
                                   CollectionXml(2, WallXml(0, 0, 0, 3));
  qztest::TempProfile profile;
  profile.WriteFile("drives/c/in/m.xml",
                    win::GbkFromWide(DocumentXml(FloorXml(1, {{1}}) + FloorXml(2, {{2}}), collections)));
  auto run = qztest::RunCadhost(profile, "TImportXml\nC:\\in\\m.xml\nSAVEAS\nC:\\in\\out.dxf\n");
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  // Each coordinate is finite, so no wall is refused for its numbers. But the floor spans 3.4e308,
  // and the largest double is about 1.8e308, so its width overflows and the layout has to be given
  // up with this message.
  EXPECT_NE(run.transcript.find("楼层范围过大，未排布楼层。"), std::string::npos) << run.transcript;
  EXPECT_EQ(NonFiniteLines(profile.ReadFile("drives/c/in/out.dxf")), 0);
}

TEST(ImportBounds, GridCountsWalkTheGridsPresent) {
  // Writes one straight grid with number k, running upwards at x, so each grid that is built
  // should show up as one line.
  auto grid = [](int k, int x) {
    return win::Format(L"<Grid_%d><Curve_type>直线</Curve_type><Position><Start_Point>%d,0,0</Start_Point>"
                       L"<End_Point>%d,6000,0</End_Point></Position></Grid_%d>",
                       k, x, x, k);
  };
  // GridNum limits the grid numbers and is not the amount to expect: with 3, grids 2 and 3 are
  // built, and the missing 1 doesn't stop them. A walk from 1 up to 1e308 would never end, which
  // is why only the grids present may be visited. A negative count or one that is not a number
  // builds none.
  struct Case {
    const wchar_t* count;
    std::wstring grids;
    int lines;
  } cases[] = {
      {L"1e308", grid(1, 0) + grid(2, 3000), 2},       // a count far beyond the grids
      {L"2147483647", grid(7, 0), 1},                  // one grid, numbered beyond the first
      {L"3", grid(2, 0) + grid(4, 1000) + grid(3, 2000), 2},  // Grid_4 is beyond the count
      {L"-5", grid(1, 0), 0},
      {L"nan", grid(1, 0), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(win::Utf8FromWide(c.count));
    // The Other element among the grids checks that a child with a different name is passed over
    // and not counted as a grid.
    const std::wstring axis = std::wstring(L"<QRN_AXIS_MULTISEGMENTCURVE><GridNum>") + c.count + L"</GridNum><Grids>" +
                              c.grids + L"<Other/></Grids></QRN_AXIS_MULTISEGMENTCURVE>";
    qztest::TempProfile profile;
    profile.WriteFile("drives/c/in/g.xml", win::GbkFromWide(DocumentXml(FloorXml(1, {{1}}), CollectionXml(1, axis))));
    auto run = qztest::RunCadhost(profile, "TImportXml\nC:\\in\\g.xml\nSAVEAS\nC:\\in\\g.dxf\n");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    AcDbDatabase db(false, true);
    int lines = 0;
    for (AcDbObjectId id : ReadSavedModelSpace(db, profile, "drives/c/in/g.dxf")) {
      AcDbEntity* e = nullptr;
      ASSERT_EQ(acdbOpenObject(e, id, AcDb::kForRead), Acad::eOk);
      // Only lines are counted, so whatever else the import puts into model space does not change
      // the result.
      if (AcDbLine::cast(e)) ++lines;
      e->close();
    }
    EXPECT_EQ(lines, c.lines) << run.transcript;
  }
}

TEST(ImportBounds, OnlyRegularFilesUpToTheLimitAreRead) {
  namespace fs = std::filesystem;
  qztest::TempProfile profile;
  const fs::path in = profile.path() / "drives/c/in";
  fs::create_directories(in);
  // /dev/zero never ends, and opening a fifo without a writer blocks. The kind of file must be
  // known before it is opened, or this test would hang instead of failing.
  fs::create_symlink("/dev/zero", in / "zero.xml");
  // std::filesystem can't create a fifo, so this is the POSIX call, which returns 0 on success.
  ASSERT_EQ(::mkfifo((in / "fifo.xml").c_str(), 0600), 0);
  fs::create_directories(in / "folder.xml");
  // A model file of a bit more than 1 MB: one wall and padding.
  std::wstring padding(1 << 20, L' ');
  // The padding alone is 1048576 blanks of one byte each in GBK, exactly 1 MB, so the wall and the
  // markup around it push the file over the limit.
  profile.WriteFile("drives/c/in/big.xml",
                    win::GbkFromWide(DocumentXml(FloorXml(1, {{1}}), CollectionXml(1, WallXml(0, 0, 0, 1) + padding))));
  std::string settings = profile.ReadFile("settings.ini");
  // The key is put directly under its section's heading. The 9 is the length of "[Kernel]\n", and
  // the profile's settings.ini must already hold that line for find to succeed.
  settings.replace(settings.find("[Kernel]\n"), 9, "[Kernel]\nMaxFileMB=1\n");
  profile.WriteFile("settings.ini", settings);
  struct Case {
    const char* file;
    const char* said;
  } cases[] = {
      {"zero.xml", "文件 C:\\in\\zero.xml 不是普通文件，未读取。"},
      {"fifo.xml", "文件 C:\\in\\fifo.xml 不是普通文件，未读取。"},
      {"folder.xml", "文件 C:\\in\\folder.xml 不是普通文件，未读取。"},
      {"big.xml", "文件 C:\\in\\big.xml 超过 1 MB 的读取上限(settings.ini [Kernel] MaxFileMB)，未读取。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    auto run = qztest::RunCadhost(profile, std::string("TImportXml\nC:\\in\\") + c.file + "\n");
    // Refusing a file is no failure of the host: it ends with 0 and tells the reason in the
    // transcript, where the message of a completed import must not appear.
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_NE(run.transcript.find(c.said), std::string::npos) << run.transcript;
    EXPECT_EQ(run.transcript.find("实体创建完成"), std::string::npos) << run.transcript;
  }
  // Under a limit it fits, the big file is read.
  settings.replace(settings.find("MaxFileMB=1"), 11, "MaxFileMB=2");
  profile.WriteFile("settings.ini", settings);
  auto run = qztest::RunCadhost(profile, "TImportXml\nC:\\in\\big.xml\n");
  EXPECT_NE(run.transcript.find("实体创建完成"), std::string::npos) << run.transcript;
}
