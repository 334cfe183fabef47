// PDMS spec catalogue choices, macro clauses and frame, and the records
// collected from the kernel's entities.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <string>

#include "entities_support.h"
#include "host/dbents.h"
#include "kernel/dbarch.h"
#include "kernel/dbopening.h"
#include "kernel/dbstair.h"
#include "pdms/floor_writer.h"
#include "pdms/macro_writer.h"
#include "pdms/pdms_records.h"
#include "pdms/spec_catalogue.h"
#include "stair_kinds.h"
#include "support/host_run.h"
#include "win/path.h"
#include "win/wstr.h"

namespace {

// Folder under the temporary profile's root where the tests place pdmsspec.spc and pdmsspec.ini;
// it ends in a slash so that a file name can be appended directly.
const std::string kSys = "drives/c/Quorlen/sys/";

// A private profile made current for the kernel's file search.
class PdmsTest : public ::testing::Test {
 protected:
  // The catalogue is one object shared by the whole process, so each test starts by putting the
  // built-in entries back. The profile folder is switched first, so a later load reads this test's
  // files.
  void SetUp() override {
    win::SetProfileFolder(profile_.path().string());
    GetPdmsSpecCatalogue().Reset();
  }
  // Entries loaded by one test would otherwise stay in the shared catalogue and change the specs
  // that a later test expects, including tests that do not use this fixture.
  void TearDown() override { GetPdmsSpecCatalogue().Reset(); }
  qztest::TempProfile profile_;
};

// Value-initialises the record, so the fields not set here (name, spec, isHole, wallId and so on)
// start at zero or empty. A test that needs a hole or a name sets it afterwards.
STPdmsOpeningRecord Opening(double width, double height, int isDoor = 0) {
  STPdmsOpeningRecord r{};
  r.width = width;
  r.height = height;
  r.isDoor = isDoor;
  return r;
}

// Every part stands somewhere in the text.
void ExpectParts(const std::string& text, std::initializer_list<const char*> parts) {
  // Each part is searched from the start of the text, so the order of separate parts is not
  // checked. Where the order of clauses matters, they have to stand together in one long part.
  for (const char* part : parts) EXPECT_NE(text.find(part), std::string::npos) << part << "\n--- in ---\n" << text;
}

// The n-th matching line of the file overwrites entry n of its table, and the entries after it
// stay built in. One matching line therefore changes slot 0 and leaves slot 1 as it was.
TEST_F(PdmsTest, LoadReplacesEntriesSlotBySlotPerTable) {
  // The first line names no table and is dropped. The Window-and-Doors line matches two tables and
  // lands in both: as the second door line it takes door slot 1, as the first window line it takes
  // window slot 0. DOORS and BEAM in capitals show that the case of the keyword does not matter.
  profile_.WriteFile(kSys + "pdmsspec.spc",
                     "-- a comment naming no table\r\n"
                     "/My/DOORS/1000x2100\r\n"
                     "/Both/Window-and-Doors/800x800\r\n"
                     "/Concrete_Beams/650x650_Column\r\n"
                     "/Steel/BEAM/300x200\r\n");
  LoadPdmsSpecCatalogue();
  const PdmsSpecCatalogue& c = GetPdmsSpecCatalogue();
  EXPECT_STREQ(c.At(PdmsSpecCatalogue::kDoor, 0), L"/My/DOORS/1000x2100");
  EXPECT_STREQ(c.At(PdmsSpecCatalogue::kDoor, 1), L"/Both/Window-and-Doors/800x800");
  EXPECT_EQ(c.Count(PdmsSpecCatalogue::kDoor), 2);
  EXPECT_STREQ(c.At(PdmsSpecCatalogue::kWindow, 0), L"/Both/Window-and-Doors/800x800");
  EXPECT_STREQ(c.At(PdmsSpecCatalogue::kWindow, 1), L"/Window-Spec/ST-SP/630x600");
  // Replacing a slot neither shortens nor lengthens the table; 26 is also the built-in count
  // checked when the file is missing.
  EXPECT_EQ(c.Count(PdmsSpecCatalogue::kWindow), 26);
  // "_Beams" in a column line does not make it a beam.
  EXPECT_STREQ(c.At(PdmsSpecCatalogue::kColumn, 0), L"/Concrete_Beams/650x650_Column");
  EXPECT_STREQ(c.At(PdmsSpecCatalogue::kColumn, 1), L"/Concrete_Beams/700x700_Column");
  EXPECT_STREQ(c.At(PdmsSpecCatalogue::kBeam, 0), L"/Steel/BEAM/300x200");
  EXPECT_STREQ(c.At(PdmsSpecCatalogue::kBeam, 1), L"/Concrete_Beams/600x500_Beam");
}

// Saved as UTF-8 with a byte order mark: the mark is not part of the
// first reference; a file of one mark only is empty.
TEST_F(PdmsTest, ByteOrderMarkIsNoPartOfTheFirstReference) {
  // The hex escape ends at the slash because a slash is no hex digit. Text starting with a digit
  // or a letter from A to F would be read as part of the escape and would need a split string
  // literal.
  profile_.WriteFile(kSys + "pdmsspec.spc", "\xEF\xBB\xBF/Window-Spec/MY/700x500\r\n/Doors-Spec/MY/800x2000\r\n");
  LoadPdmsSpecCatalogue();
  EXPECT_STREQ(GetPdmsSpecCatalogue().At(PdmsSpecCatalogue::kWindow, 0), L"/Window-Spec/MY/700x500");
  EXPECT_STREQ(GetPdmsSpecCatalogue().At(PdmsSpecCatalogue::kDoor, 0), L"/Doors-Spec/MY/800x2000");
  // Loading overwrites just the slots that the file fills, so without this reset window slot 0
  // would still hold the MY entry and the checks below would fail.
  GetPdmsSpecCatalogue().Reset();
  // A complete mark, a mark cut off after two bytes and an empty file all yield no entry, so slot
  // 0 keeps its built-in window.
  for (const char* text : {"\xEF\xBB\xBF", "\xEF\xBB", ""}) {
    profile_.WriteFile(kSys + "pdmsspec.spc", text);
    LoadPdmsSpecCatalogue();
    EXPECT_STREQ(GetPdmsSpecCatalogue().At(PdmsSpecCatalogue::kWindow, 0), L"/Window-Spec/ST-SP/630x450");
  }
}

TEST_F(PdmsTest, MissingCatalogueFileKeepsBuiltIns) {
  // Removing a path that does not exist is not an error, so this works whether or not the profile
  // came with a catalogue file.
  std::filesystem::remove(profile_.path() / (kSys + "pdmsspec.spc"));
  LoadPdmsSpecCatalogue();
  EXPECT_EQ(GetPdmsSpecCatalogue().Count(PdmsSpecCatalogue::kWindow), 26);
  EXPECT_EQ(GetPdmsSpecCatalogue().Count(PdmsSpecCatalogue::kDoor), 2);
  EXPECT_EQ(GetPdmsSpecCatalogue().Count(PdmsSpecCatalogue::kColumn), 7);
  EXPECT_EQ(GetPdmsSpecCatalogue().Count(PdmsSpecCatalogue::kBeam), 14);
}

// The rows show that an entry at least as large is preferred to a smaller one that is closer:
// 1000x1000 takes 1200x1050 although a 915x1050 window exists, and 2000x800 takes 1770x1200 rather
// than 1770x750. A size above the listed ones falls back to the largest, as 1600 does to 1500. The
// 500x400 window is the one row whose own size changes, growing to the 630x450 of its entry.
TEST_F(PdmsTest, NearestSizeChoice) {
  struct Case {
    double w, h;
    int isDoor;
    const wchar_t* spec;
    double wAfter, hAfter;
  } cases[] = {
      {1000, 1000, 0, L"/Window-Spec/ST-SP/1200x1050", 1000, 1000},
      {1300, 700, 0, L"/Window-Spec/STL-DV/1770x750", 1300, 700},
      {2000, 800, 0, L"/Window-Spec/STL-DV/1770x1200", 2000, 800},
      {1200, 1600, 0, L"/Window-Spec/STT-DH/1200x1500", 1200, 1600},
      {630, 525, 0, L"/Window-Spec/ST-SP/630x600", 630, 525},
      {500, 400, 0, L"/Window-Spec/ST-SP/630x450", 630, 450},
      {900, 2100, 1, L"/Doors-Spec/IS-SLO-NS/900x2045", 900, 2100},
      {1500, 2000, 1, L"/Doors-Spec/ES-DOO-NS/1710x2045", 1500, 2000},
  };
  for (const Case& c : cases) {
    // AssignOpeningSpec writes the spec, and sometimes the size, into the record, so every case
    // needs a fresh one.
    STPdmsOpeningRecord r = Opening(c.w, c.h, c.isDoor);
    EXPECT_EQ(AssignOpeningSpec(r), 1) << c.w << "x" << c.h;
    EXPECT_STREQ(r.spec, c.spec) << c.w << "x" << c.h;
    EXPECT_EQ(r.width, c.wAfter);
    EXPECT_EQ(r.height, c.hAfter);
  }
  // Sizes beyond the integers take the widest entry; none has no size.
  STPdmsOpeningRecord huge = Opening(1e20, -1e20);
  // Converting a double outside the int range to int is undefined in C++, so such sizes have to be
  // bounded before they are compared. The check covers both ends: a huge width and a hugely
  // negative height.
  EXPECT_EQ(AssignOpeningSpec(huge), 1);
  // Searching backwards from position 0 can match at the very start only, so this is a "starts
  // with" test. It pins the window table but not the exact entry.
  EXPECT_EQ(std::wstring(huge.spec).rfind(L"/Window-Spec/", 0), 0u) << win::Utf8FromWide(huge.spec);
  STPdmsOpeningRecord hole = Opening(800, 600);
  hole.isHole = 1;
  // A hole gets no catalogue spec here: the result is 0 and the spec text stays empty.
  EXPECT_EQ(AssignOpeningSpec(hole), 0);
  EXPECT_STREQ(hole.spec, L"");
}

TEST_F(PdmsTest, FamilyFromIniNarrowsTheCandidates) {
  // The ini maps an opening's name to a spec family. The ASCII keys have the same bytes in GBK and
  // UTF-8; the Chinese section name does not, so the encoding of this file matters for finding the
  // section.
  profile_.WriteFile(kSys + "pdmsspec.ini", win::GbkFromWide(L"[门窗]\r\nC1010=ST-SP\r\nC2=NOSUCH\r\n"));
  STPdmsOpeningRecord r = Opening(1000, 1000);
  // The 128 is the buffer capacity handed to wcscpy_s, which treats a text that does not fit as an
  // error instead of cutting it.
  wcscpy_s(r.name, 128, L"C1010");
  // The family limits the search to ST-SP windows, and the choice differs from the one without a
  // family: 1000x1000 now takes 915x1050 instead of 1200x1050.
  EXPECT_TRUE(ChooseOpeningSpec(r));
  EXPECT_STREQ(r.spec, L"/Window-Spec/ST-SP/915x1050");
  // A family matching nothing, or no key, falls back to the nearest size.
  for (const wchar_t* name : {L"C2", L"", L"C3"}) {
    STPdmsOpeningRecord other = Opening(1000, 1000);
    wcscpy_s(other.name, 128, name);
    // False means that the name led to no spec: C2 has a family that no entry belongs to, the
    // empty name and C3 have no key. AssignOpeningSpec still returns 1 for the same record and
    // picks by size.
    EXPECT_FALSE(ChooseOpeningSpec(other));
    EXPECT_EQ(AssignOpeningSpec(other), 1);
    EXPECT_STREQ(other.spec, L"/Window-Spec/ST-SP/1200x1050");
  }
}

// Both sides are rounded to whole millimetres before they are compared: 599.6 and 600.4 both
// become 600 and match 600x600, while truncation would give 599 and 600. Unlike openings, columns
// take no near size, so 650x650 gets nothing. Round shapes, unequal sides, huge values and NaN
// return 0 with an empty spec.
TEST_F(PdmsTest, SquareColumnsOnlyGetASpec) {
  struct Case {
    int shape;
    double s1, s2;
    int result;
    const wchar_t* spec;
  } cases[] = {
      {4, 599.6, 600.4, 1, L"/Concrete_Beams/600x600_Column"},
      {4, 1200, 1200, 1, L"/Concrete_Beams/1200x1200_Column"},
      {4, 600, 500, 0, L""},
      {1, 600, 0, 0, L""},
      {4, 650, 650, 0, L""},
      {4, 1e20, 1e20, 0, L""},
      {4, std::nan(""), std::nan(""), 0, L""},
  };
  for (const Case& c : cases) {
    STPdmsColumnRecord r{};
    r.shapeCode = c.shape;
    r.size1 = c.s1;
    r.size2 = c.s2;
    EXPECT_EQ(ChooseColumnSpec(r), c.result) << c.s1 << "x" << c.s2;
    EXPECT_STREQ(r.spec, c.spec);
  }
}

TEST(PdmsClauses, PositionsAndDirections) {
  // The sign of each coordinate chooses the letter (E or W, N or S, U or D) and the number is
  // written without it, to three decimals. The flag selects POSE for the end instead of POSS for
  // the start.
  EXPECT_EQ(FormatPdmsStartEnd({-1500.25, 0, 3000}, false), L"POSS W 1500.250 N 0.000 U 3000.000\n");
  EXPECT_EQ(FormatPdmsStartEnd({100, -200, -5}, true), L"POSE E 100.000 S 200.000 D 5.000\n");
  // The letter is chosen before rounding, so -0.0004 is still W although it prints as 0.000.
  // Negative zero does not compare as less than zero, so it keeps the letter N, and the formatter
  // prints its minus sign.
  EXPECT_EQ(FormatPdmsPosition({-0.0004, -0.0, 0}), L"POS W 0.000 N -0.000 U 0.000\n");
  struct Case {
    AcGePoint3d s, e;
    const wchar_t *drns, *drne;
  } cases[] = {
      {{0, 0, 0}, {5000, 0, 0}, L"DRNS E\n", L"DRNE W\n"},
      {{5000, 0, 0}, {0, 0, 0}, L"DRNS W\n", L"DRNE E\n"},
      {{0, 0, 0}, {0, 5000, 0}, L"DRNS N\n", L"DRNE S\n"},
      {{0, 5000, 0}, {0, 0, 0}, L"DRNS S\n", L"DRNE N\n"},
      {{0, 0, 0}, {866.0254037844, 500, 0}, L"DRNS E 30.000 N\n", L"DRNE W 30.000 S\n"},
      {{0, 0, 0}, {-500, 866.0254037844, 0}, L"DRNS N 30.000 W\n", L"DRNE S 30.000 E\n"},
      {{5000, 5000, 0}, {0, 0, 0}, L"DRNS W 45.000 S\n", L"DRNE E 45.000 N\n"},
      {{0, 0, 0}, {500, -866.0254037844, 0}, L"DRNS S 30.000 E\n", L"DRNE N 30.000 W\n"},
  };
  // DRNS points from start to end and DRNE back again. The first letter is the axis where the
  // quadrant begins, counting counter-clockwise, and the angle turns from it toward the second
  // letter: (-500, 866) has a bearing of 120 degrees, which is N (90) plus 30 toward W.
  for (const Case& c : cases) {
    auto d = FormatPdmsEndDirections(c.s, c.e);
    EXPECT_EQ(d.first, c.drns);
    EXPECT_EQ(d.second, c.drne);
  }
  // The argument is the local X direction and the text names local Y, a quarter turn to the left:
  // bearing 30 becomes 120, written N 30 W. The length of the vector does not matter, and the
  // angle has no decimals here, unlike in DRNS and DRNE.
  EXPECT_EQ(FormatPdmsOrientation({1, 0, 0}), L"ORI Y is N and Z is U\n");
  EXPECT_EQ(FormatPdmsOrientation({0, -2, 0}), L"ORI Y is E and Z is U\n");
  EXPECT_EQ(FormatPdmsOrientation({0.8660254037844, 0.5, 0}), L"ORI Y is N 30 W and Z is U\n");
  EXPECT_EQ(FormatPdmsOrientation({-1, 1, 0}), L"ORI Y is W 45 S and Z is U\n");
  EXPECT_EQ(FormatPdmsOrientation({0.8660254037844, -0.5, 0}), L"ORI Y is E 60 N and Z is U\n");
  // A vertical vector has no direction in plan; the result is then the same as for +X.
  EXPECT_EQ(FormatPdmsOrientation({0, 0, 1}), L"ORI Y is N and Z is U\n");

  AcGePoint3d p(0, 1000, 7);
  // The point is changed in place. Its offset from the origin is projected on the two given axes,
  // so (0, 1000) with X pointing north becomes (1000, 0), and z stays at 7.
  ToLocalPlanPoint(p, {0, 0, 0}, {0, 1, 0}, {-1, 0, 0});
  EXPECT_NEAR(p.x, 1000, 1e-9);
  EXPECT_NEAR(p.y, 0, 1e-9);
  EXPECT_EQ(p.z, 7);
  // Both coordinates are non-zero here, which shows a mixed-up axis or sign: x = (-500)(0) +
  // (-1000)(1) = -1000 and y = (-500)(-1) + (-1000)(0) = 500.
  AcGePoint3d q(-500, -1000, 0);
  ToLocalPlanPoint(q, {0, 0, 0}, {0, 1, 0}, {-1, 0, 0});
  EXPECT_NEAR(q.x, -1000, 1e-9);
  EXPECT_NEAR(q.y, 500, 1e-9);
}

// The plan bearing, in degrees from +X, of a PDMS direction such as "E",
// "N 30.000 W" (from N turned 30 toward W); -1 when it is none.
double BearingOf(const std::wstring& text) {
  auto axis = [](wchar_t c) {
    switch (c) {
      case L'E': return 0.0;
      case L'N': return 90.0;
      case L'W': return 180.0;
      case L'S': return 270.0;
      default: return -1.0;
    }
  };
  wchar_t from = 0, toward = 0;
  double angle = 0.0;
  // A bare letter has to be handled before the scan, which would convert one field instead of
  // three and reject it.
  if (text.size() == 1) return axis(text[0]);
  // The field count is tested first, so the letters are looked up only after all three have been
  // read. An empty text fails here too.
  if (swscanf(text.c_str(), L"%lc %lf %lc", &from, &angle, &toward) != 3 || axis(from) < 0 || axis(toward) < 0)
    return -1.0;
  // Adding 360 keeps the difference non-negative for fmod. For N toward W it is 180 - 90 = 90, a
  // counter-clockwise turn, so the angle is added: N 30 W gives 120. For N toward E it is 270, so
  // the angle is subtracted: N 30 E gives 60.
  const double turn = std::fmod(axis(toward) - axis(from) + 360.0, 360.0);
  // Equal or opposite letters, such as N toward S, do not say which way to turn. The exact
  // comparison works because multiples of 90 have exact double values.
  if (turn != 90.0 && turn != 270.0) return -1.0;
  return std::fmod(axis(from) + (turn == 90.0 ? angle : -angle) + 360.0, 360.0);
}

double AngleBetween(double a, double b) {
  // The offset of 720 keeps the value positive for the arguments used here, such as degrees + 180,
  // which reaches 525. The smaller of the two arcs is returned, so 359.9 and 0 are 0.1 apart and
  // not 359.9.
  const double d = std::fabs(std::fmod(a - b + 720.0, 360.0));
  return std::min(d, 360.0 - d);
}

// Every direction of the circle in 15 degree steps: DRNS is the wall's
// bearing, DRNE its reverse, and the orientation's Y the bearing turned a
// quarter to the left.
TEST(PdmsClauses, DirectionsAroundTheCircle) {
  for (int degrees = 0; degrees < 360; degrees += 15) {
    // Adds the current angle to the message of any failure inside the loop body.
    SCOPED_TRACE(degrees);
    const double a = degrees * M_PI / 180.0;
    const AcGeVector3d d(std::cos(a), std::sin(a), 0);
    const auto ends = FormatPdmsEndDirections({100, 200, 0}, AcGePoint3d(100, 200, 0) + d * 5000.0);
    // These have to be assertions: the substr calls below cut five characters off the front and
    // would work on the wrong text, or throw, if the prefix were missing.
    ASSERT_EQ(ends.first.substr(0, 5), L"DRNS ");
    ASSERT_EQ(ends.second.substr(0, 5), L"DRNE ");
    // Drops the five characters of the prefix and the final newline, hence size minus 6, and
    // leaves just the direction for BearingOf.
    const double start = BearingOf(ends.first.substr(5, ends.first.size() - 6));
    const double end = BearingOf(ends.second.substr(5, ends.second.size() - 6));
    // An unreadable direction comes back as -1, which is at least one degree away from every
    // multiple of 15, so it fails this limit as well.
    EXPECT_LT(AngleBetween(start, degrees), 0.001) << win::Utf8FromWide(ends.first);
    EXPECT_LT(AngleBetween(end, degrees + 180), 0.001) << win::Utf8FromWide(ends.second);

    // The factor of 3 checks that a vector that is not of unit length gives the same orientation.
    const std::wstring ori = FormatPdmsOrientation(d * 3.0);
    const std::wstring head = L"ORI Y is ", tail = L" and Z is U\n";
    ASSERT_EQ(ori.substr(0, head.size()), head);
    ASSERT_EQ(ori.substr(ori.size() - tail.size()), tail);
    const double y = BearingOf(ori.substr(head.size(), ori.size() - head.size() - tail.size()));
    EXPECT_LT(AngleBetween(y, degrees + 90), 0.001) << win::Utf8FromWide(ori);
  }
}

TEST_F(PdmsTest, FrameZonesAndGridNumbering) {
  std::string path = (profile_.path() / "out.pms").string();
  TPdmsExportContext context;
  EXPECT_NE(context.siteName.find(L"Building_A"), std::wstring::npos);
  // The name passed in is just the suffix: A appears in the output as /Building_A.
  context.SetSiteName(L"A");
  context.SetFloor(3, 6000.0);
  // The record tables are globals that other tests fill too, so they are emptied before the two
  // axis lines are added.
  ClearPdmsRecordTables();
  g_pdmsAxisLines.append({{0, 0, 0}, {9000, 0, 0}});
  g_pdmsAxisLines.append({{0, 0, 0}, {0, 6000, 0}});
  // Both counters are global and go into the generated names. Starting them at 1 makes names such
  // as DATUM_A1 and AREA_STAB_2 predictable whatever ran before.
  g_pdmsZoneCounter = 1;
  g_pdmsGridCounter = 1;
  {
    // The file object lives in its own block so that its destructor closes the file, and with it
    // flushes buffered text, before the text is read back below.
    CStdioFile file;
    // Text mode turns each newline into a carriage return and newline, which is why the writers
    // use \n and the expected text has \r\n.
    ASSERT_TRUE(file.Open(win::WideFromUtf8(path).c_str(), CFile::modeCreate | CFile::modeWrite | CFile::typeText));
    WritePdmsHeader(context, &file);
    // A null name gives the zone a default one that ends in the counter, here _1. The named zone
    // below also gets the counter appended, as _2.
    WritePdmsZone(context, &file, nullptr);
    WritePdmsEnd(context, &file);
    WritePdmsZone(context, &file, L"GRIDLINE/AREA_STAB");
    WritePdmsGrid(context, &file);
    WritePdmsEnd(context, &file);
    WritePdmsEnd(context, &file);
    WritePdmsTrailer(context, &file);
    // A null file must be accepted and produce no output; the search for "ignored" further down
    // confirms that nothing reached the open file.
    WritePdmsLine(nullptr, L"ignored\n");
  }
  std::string text;
  ASSERT_TRUE(win::ReadFileBytes(win::WideFromUtf8(path), text));
  EXPECT_EQ(text.rfind("$S-  -- Synonym translation OFF\r\n", 0), 0u);
  EXPECT_NE(text.find("ONERROR GOLABEL /ERROR0\r\n\r\nNEW SITE /Building_A\r\n\r\nPURP CIV\r\n"), std::string::npos);
  EXPECT_NE(text.find("_1\r\nPURP CIV\r\nDUNION 2\r\n\r\n"), std::string::npos);
  EXPECT_NE(text.find("NEW ZONE /Building_GRIDLINE/AREA_STAB_2\r\n"), std::string::npos);
  ExpectParts(text, {"NEW DATUM /GRID-STABILIZER/DATUM_A1\r\n", "NEW STRUCTURE /GRIDLINE/AREA_A_2\r\n",
                           "NEW FRMWORK /GRID-STABILIZER_A3\r\n", "33\r\nDESC 'GROUND'",
                           "NEW SCTN /GRID-STABILIZER/AXIS314\r\nDESC '1'\r\nGTYP XGRD\r\nNUMB 1\r\n",
                           "NEW SCTN /GRID-STABILIZER/AXIS325\r\nDESC '2'\r\nGTYP YGRD\r\nNUMB 2\r\n"
                           "BUIL false\r\nSHOP false\r\nDRNS N\r\nDRNE S\r\n"
                           "POSS E 0.000 N 0.000 U 0.000\r\nPOSE E 0.000 N 6000.000 U 0.000\r\nGRADE 0\r\nFIRE 0\r\n"
                           "END\r\nEND\r\nEND\r\n-- Switch synonyms back on"});
  EXPECT_EQ(g_pdmsGridCounter, 6);
  EXPECT_EQ(g_pdmsZoneCounter, 3);
  EXPECT_EQ(text.find("ignored"), std::string::npos);
  EXPECT_NE(text.find("-- ----------------------------------------------------------------\r\n"), std::string::npos);
}

// Writes one floor of the current record tables and returns the text.
std::string WriteFloor(const qztest::TempProfile& profile, int number, double elevation) {
  std::string path = (profile.path() / "floor.pms").string();
  TPdmsExportContext context;
  context.SetFloor(number, elevation);
  {
    CStdioFile file;
    // A fatal assertion returns from the function without a value, so it cannot be used in one
    // that returns a string; hence the non-fatal form.
    EXPECT_TRUE(file.Open(win::WideFromUtf8(path).c_str(), CFile::modeCreate | CFile::modeWrite | CFile::typeText));
    WritePdmsFloor(context, &file);
  }
  std::string text;
  win::ReadFileBytes(win::WideFromUtf8(path), text);
  return text;
}

TEST_F(PdmsTest, EmptyFloorWritesLevelAndFrameworkOnly) {
  ClearPdmsRecordTables();
  // The level's height is truncated, not rounded: 3000.9 is written as U 3000.
  std::string text = WriteFloor(profile_, 2, 3000.9);
  EXPECT_NE(text.find("_01_LEVEL_2\r\nPURP LEVL\r\nPOS E 0 N 0 U 3000\r\nBUIL false\r\nDUNION 2\r\n\r\nNEW FRMWORK /Building_"),
            std::string::npos);
  EXPECT_NE(text.find("_01_LEVEL_2_FLOORS_2\r\nPURP FLOO\r\n"), std::string::npos);
  EXPECT_EQ(text.find("SBFRAMEWORK"), std::string::npos);
  // The last 12 characters are the closing of the framework and then of the level, with nothing
  // after them.
  EXPECT_EQ(text.substr(text.size() - 12), "\r\nEND\r\nEND\r\n");
  // Elevations beyond the integers stop at their ends.
  EXPECT_NE(WriteFloor(profile_, 3, 1e20).find("\r\nPOS E 0 N 0 U 2147483647\r\n"), std::string::npos);
  EXPECT_NE(WriteFloor(profile_, 3, -1e20).find("\r\nPOS E 0 N 0 U -2147483648\r\n"), std::string::npos);
}

TEST_F(PdmsTest, FloorColumnsWallsAndFittings) {
  ClearPdmsRecordTables();
  STPdmsColumnRecord round{};
  round.shapeCode = 1;
  round.size1 = 600;
  round.location = {100, 200, 0};
  round.height = 3000;
  STPdmsColumnRecord rect{};
  rect.shapeCode = 4;
  rect.size1 = 400;
  rect.size2 = 600;
  rect.rotationDeg = 90;
  // The copy keeps the rotation of 90 degrees and the shape code 4; equal sides are what turn its
  // output from RECT into BOX with a catalogue spec.
  STPdmsColumnRecord square = rect;
  square.size2 = 600;
  square.size1 = 600;
  for (auto* c : {&round, &rect, &square}) g_pdmsColumns.append(*c);
  AcDbDatabase db;
  // The ids stand for no real objects in the database. Openings are matched to walls by comparing
  // ids, so two different values are enough.
  AcDbObjectId wallId(&db, 7), otherId(&db, 8);
  STPdmsWallRecord wall{};
  wall.id = wallId;
  wall.startPoint = {0, 0, 0};
  wall.endPoint = {6000, 0, 0};
  wall.width = 240;
  wall.height = 3000;
  // A bulge this close to zero counts as straight: the wall is written as STWALL and not as a
  // ring.
  wall.bulge = 0.0000005;
  g_pdmsWalls.append(wall);
  auto opening = [&](int isDoor, int isHole, double w, double h, double elevation, AcDbObjectId on) {
    STPdmsOpeningRecord o{};
    o.isDoor = isDoor;
    o.isHole = static_cast<unsigned char>(isHole);
    o.width = w;
    o.height = h;
    o.elevation = elevation;
    o.position = {2450, 0, 0};
    o.wallId = on;
    g_pdmsOpenings.append(o);
  };
  // All four openings share the position x = 2450. The door's ZDIS is its near side, 2450 - 900 /
  // 2 = 2000, while the window and the hole keep 2450. DELP is the elevation of 900 for the
  // window, but the middle of the hole, 900 + 600 / 2 = 1200.
  opening(1, 0, 900, 2100, 0, wallId);
  opening(0, 0, 1000, 1000, 900, wallId);
  opening(0, 1, 800, 600, 900, wallId);
  // This one belongs to a wall that is not in the table, so it is not written, and the count of
  // fittings below stays at 3.
  opening(0, 0, 1000, 1000, 900, otherId);
  std::string text = WriteFloor(profile_, 1, 0);
  // Shape code 1 becomes an RBAR with its diameter. The 400 by 600 rectangle turned by 90 degrees
  // is written with its sides swapped, DESP 600 400, and BANG 0.
  ExpectParts(text, {
           "NEW SBFRAMEWORK\r\nPURP STRU\r\n",
           "NEW SCTN\r\nGTYP RBAR\r\nDESP 600\r\nBUIL false\r\nSHOP false\r\n"
           "POSS E 100.000 N 200.000 U 0.000\r\nPOSE E 100.000 N 200.000 U 3000.000\r\n"
           "JLIN NA\r\nJUSL CBOW\r\nGRADE 0\r\nFIRE 0\r\nSPRE /Grade30_Circular_Profile\r\nMEML NA\r\nEND\r\n",
           "GTYP RECT\r\nDESP 600 400\r\nBUIL false\r\nSHOP false\r\nBANG 0\r\n",
           "SPRE /CONCRETE-BEAMS-SPEC/Rectangular_Profile\r\n",
           "GTYP BOX\r\nBUIL false\r\nSHOP false\r\nBANG 0\r\n",
           "SPRE /Concrete_Beams/600x600_Column\r\n",
           "NEW STWALL\r\nGTYP WALL\r\nDESP 240 3000\r\nBUIL false\r\nSHOP false\r\nDRNS E\r\nDRNE W\r\n"
           "POSS E 0.000 N 0.000 U 0.000\r\nPOSE E 6000.000 N 0.000 U 0.000\r\n",
           "NEW FITTING\r\nZDIS 2000\r\nDESP 25 45\r\nBUIL false\r\nSHOP false\r\nPOSL OBOW\r\nGRADE 0\r\nFIRE 0\r\n"
           "SPRE /Doors-Spec/IS-SLO-NS/900x2045\r\n\r\nEND\r\n",
           "NEW FITTING\r\nZDIS 2450\r\nDESP 0 0\r\nBUIL false\r\nSHOP false\r\nPOSL OBOW\r\n"
           "DELP W 900 N 0 U 0\r\nGRADE 0\r\nFIRE 0\r\nSPRE /Window-Spec/ST-SP/1200x1050\r\nEND\r\n",
           "ZDIS 2450\r\nDESP 600 800 0 0\r\nBUIL false\r\nSHOP false\r\nPOSL OBOW\r\nDELP W 1200 N 0 U 0\r\n"
           "GRADE 0\r\nFIRE 0\r\nSPRE /Openings-Spec/Rectangular/1\r\nEND\r\nEND\r\n\r\nEND\r\nEND\r\n"});
  EXPECT_EQ(qztest::CountOf(text, "NEW FITTING"), 3u);
  // Writing the floor changes the table itself: the base of the round column has moved from 0 up
  // to its top at 3000. Writing the same records a second time would start from that height.
  EXPECT_EQ(g_pdmsColumns[0].location.z, 3000.0);
  ClearPdmsRecordTables();
}

TEST_F(PdmsTest, CurvedWallWithArcWindow) {
  ClearPdmsRecordTables();
  AcDbDatabase db;
  STPdmsWallRecord wall{};
  wall.id = AcDbObjectId(&db, 3);
  wall.startPoint = {1000, 0, 0};
  wall.endPoint = {-1000, 0, 0};
  wall.midPoint = {0, 1000, 0};
  // Bulge is the tangent of a quarter of the arc's angle, so 1.0 is a half circle. From (1000, 0)
  // to (-1000, 0) it runs counter-clockwise through (0, 1000) with radius 1000 around the origin,
  // which is the centre left at zero in the record.
  wall.bulge = 1.0;
  wall.width = 240;
  wall.height = 3000;
  g_pdmsWalls.append(wall);
  STPdmsOpeningRecord window{};
  window.wallId = wall.id;
  window.arcAngle = 0.5;
  window.width = 1000;
  window.height = 1000;
  window.elevation = 900;
  window.position = {0, 1000, 0};
  g_pdmsOpenings.append(window);
  // The door differs from the window in its kind and its zero arc angle. It gets no JLDATUM, so
  // the count below is 1.
  STPdmsOpeningRecord door = window;
  door.isDoor = 1;
  door.arcAngle = 0;
  g_pdmsOpenings.append(door);
  std::string text = WriteFloor(profile_, 1, 0);
  // A ring's DESP gives height before width, the reverse of a straight wall. The window's ZDIS is
  // measured along the arc: a quarter turn at radius 1000 is 1000 x pi / 2 = 1570.8.
  ExpectParts(text, {
           "\r\nNEW WALL\r\nFUNC 'RING'\r\nGTYP WALL\r\nDESP 3000 240\r\n",
           "MEML NA\r\nPOS E 0.000 N 0.000 U 0.000\r\nORI Y is N and Z is U\r\n\r\nNEW SPINE\r\n\r\nNEW POINSP\r\n"
           "POS E 1000 N 0.0 U 0.0\r\nEND\r\n\r\nNEW CURVE\r\nPOS E -0.000 N 1000.000 U 0.000\r\nRADI 1000\r\n"
           "CURTYP THRU\r\nEND\r\n\r\nNEW POINSP\r\nPOS W 1000.000 N -0.000 U 0.000\r\nEND\r\n",
           "\r\nNEW JLDATUM\r\nZDIS 1570.8\r\nNEW PLDATUM\r\nPOSL OBOW\r\nNEW FIXING\r\nPOS W 900 N 0 U 0\r\n"
           "ORI Y is N and Z is U\r\nDESP 0 0 0 0\r\nBUIL false\r\nSHOP false\r\nFIRE 0\r\n"
           "SPRE /Window-Spec/ST-SP/1200x1050\r\nEND\r\nEND\r\nEND\r\nEND\r\n\r\nEND\r\nEND\r\n"});
  EXPECT_EQ(qztest::CountOf(text, "NEW JLDATUM"), 1u);
  ClearPdmsRecordTables();
}

TEST(PdmsCollect, WallsOpeningsAndAxisLines) {
  ClearPdmsRecordTables();
  TDbWall straight;
  straight.GetWallData().SetPoints({0, 0, 0}, {6000, 0, 0});
  // The two widths are those of either side of the wall line; the record holds their sum, 240.
  straight.GetWallData().SetWidth(0, 120);
  straight.GetWallData().SetWidth(1, 120);
  straight.GetWallData().SetHeight(2800);
  TDbWall arc;
  arc.GetWallData().SetPoints({1000, 0, 0}, {-1000, 0, 0});
  arc.GetWallData().SetBulge(1.0);  // half circle, counter-clockwise
  // Sides this thin do not give a record of 0.8: the expected width further down is 360, a
  // substitute value.
  arc.GetWallData().SetWidth(0, 0.4);
  arc.GetWallData().SetWidth(1, 0.4);
  arc.GetWallData().SetHeight(3300);
  TDbOpening door;
  door.SetKind(TOpeningData::kDoor);
  door.GetOpeningData().SetWidth(900);
  door.GetOpeningData().SetHeight(2100);
  // The recorded position is the far side of the door, 2000 + 900 / 2 = 2450, and its height of 50
  // is dropped to 0.
  door.SetPosition({2000, 0, 50});
  TDbOpening combo;
  combo.SetKind(TOpeningData::kDoorWindow);
  AcDbLine axis({0, 0, 0}, {0, 9000, 0}), other({0, 0, 0}, {1, 1, 0});
  // The layer decides which lines are axis lines: the one on "dote" is collected and the one on
  // "WALL" is not.
  axis.setLayer(L"dote");
  other.setLayer(L"WALL");
  // The casts give the list one common pointer type, without which it could not be deduced. The
  // null at the end must be skipped without adding a record.
  for (const AcDbEntity* e : {static_cast<const AcDbEntity*>(&straight), static_cast<const AcDbEntity*>(&arc),
                              static_cast<const AcDbEntity*>(&door), static_cast<const AcDbEntity*>(&combo),
                              static_cast<const AcDbEntity*>(&axis), static_cast<const AcDbEntity*>(&other),
                              static_cast<const AcDbEntity*>(nullptr)})
    ExportPdmsEntity(e);
  // The length is asserted before the records are indexed, so a missing record ends the test
  // instead of reading past the table.
  ASSERT_EQ(g_pdmsWalls.length(), 2);
  const STPdmsWallRecord& s = g_pdmsWalls[0];
  EXPECT_EQ(s.bulge, 0.0);
  EXPECT_EQ(s.center.x, 0.0);
  EXPECT_EQ(s.width, 240.0);
  EXPECT_EQ(s.height, 2800.0);
  EXPECT_EQ(s.midPoint.x, 3000.0);
  const STPdmsWallRecord& a = g_pdmsWalls[1];
  EXPECT_EQ(a.height, 3300.0);  // its own height
  EXPECT_EQ(a.width, 360.0);
  EXPECT_NEAR(a.bulge, 1.0, 1e-9);
  EXPECT_NEAR(a.center.x, 0.0, 1e-9);
  EXPECT_NEAR(a.midPoint.y, 1000.0, 1e-6);
  ASSERT_EQ(g_pdmsOpenings.length(), 2);
  EXPECT_EQ(g_pdmsOpenings[0].isDoor, 1);
  EXPECT_EQ(g_pdmsOpenings[0].position.x, 2450.0);
  EXPECT_EQ(g_pdmsOpenings[0].position.z, 0.0);
  EXPECT_EQ(g_pdmsOpenings[1].isDoor, 0);
  EXPECT_STREQ(g_pdmsOpenings[1].spec, L"");
  ASSERT_EQ(g_pdmsAxisLines.length(), 1);
  EXPECT_EQ(g_pdmsAxisLines[0].endPoint.y, 9000.0);
  ClearPdmsRecordTables();
  EXPECT_TRUE(g_pdmsWalls.isEmpty() && g_pdmsOpenings.isEmpty() && g_pdmsAxisLines.isEmpty());
}

// A door's position is its second side point along its wall, whichever
// way the door itself is turned.
TEST(PdmsCollect, DoorSidePointsOrderedAlongTheWall) {
  // The door is 1800 wide and centred on 7000, so its sides are at 6100 and 7900. The expected one
  // is the side nearer the wall's end: 7900 when the wall runs east and 6100 when it runs west,
  // for both rotations.
  const struct {
    double wallStartX, wallEndX, doorRotation, x;
  } cases[] = {
      {0, 12000, 0, 7900},
      {0, 12000, M_PI, 7900},  // turned opposite to its wall
      {12000, 0, 0, 6100},     // the wall runs west
      {12000, 0, M_PI, 6100},
  };
  for (const auto& c : cases) {
    qztest::Drawing drawing;
    auto* wall = new TDbWall();
    wall->GetWallData().SetPoints({c.wallStartX, 0, 0}, {c.wallEndX, 0, 0});
    wall->GetWallData().SetWidth(0, 120), wall->GetWallData().SetWidth(1, 120);
    // The wall has to be in the drawing before the door is built, because its id is what ties the
    // door to it and what the record builder needs to learn the wall's direction.
    const AcDbObjectId wallId = drawing.Add(wall);
    auto* door = new TDbOpening();
    door->SetKind(TOpeningData::kDoor);
    door->GetOpeningData().SetWidth(1800);
    door->SetPosition({7000, 0, 0});
    door->SetRotation(c.doorRotation);
    door->SetWallId(wallId);
    const AcDbObjectId doorId = drawing.Add(door);
    STPdmsOpeningRecord r{};
    AcDbEntity* e = nullptr;
    ASSERT_EQ(acdbOpenObject(e, doorId, AcDb::kForRead), Acad::eOk);
    ASSERT_TRUE(BuildPdmsOpeningRecord(e, r));
    e->close();
    EXPECT_NEAR(r.position.x, c.x, 1e-9) << c.wallStartX << " " << c.doorRotation;
    EXPECT_NEAR(r.position.y, 0.0, 1e-9);
  }
}

// A hole is circular when its outline is a circle; holes without one,
// with another outline, and other kinds of opening are not.
TEST(PdmsCollect, HolesAreCircularByTheirOutline) {
  QZGePoly2D circle, rect;
  // Two nodes with a bulge of 1 are two half circles, which together form a circle of radius 300
  // around (0, 300).
  circle.AppendNode(TADSGePoint3d(-300, 300), 1.0), circle.AppendNode(TADSGePoint3d(300, 300), 1.0);
  circle.SetClosed();
  for (auto p : {TADSGePoint3d(-400, 0), TADSGePoint3d(400, 0), TADSGePoint3d(400, 500), TADSGePoint3d(-400, 500)})
    rect.AppendNode(p);
  rect.SetClosed();
  struct Case {
    const char* what;
    int kind;
    const QZGePoly2D* outline;
    int isHole, isCircular;
  } cases[] = {
      {"round hole", 2, &circle, 1, 1},
      {"rectangular outline", 2, &rect, 1, 0},
      {"hole without outline", 2, nullptr, 1, 0},
      {"window with a round outline", TOpeningData::kWindow, &circle, 0, 0},
      {"door with a round outline", TOpeningData::kDoor, &circle, 0, 0},
  };
  for (const Case& c : cases) {
    TDbOpening opening;
    opening.SetKind(c.kind);
    // The null case leaves the opening without any outline, which must give a hole that is not
    // circular rather than a failure.
    if (c.outline) opening.GetOpeningData().SetOutline(*c.outline);
    STPdmsOpeningRecord record;
    ASSERT_TRUE(BuildPdmsOpeningRecord(&opening, record)) << c.what;
    EXPECT_EQ(record.isHole, c.isHole) << c.what;
    EXPECT_EQ(record.isCircular, c.isCircular) << c.what;
  }
}

// Columns of every section shape: their codes and sizes from the outline.
TEST(PdmsCollect, ColumnsOfEachSectionShape) {
  ClearPdmsRecordTables();
  QZGePoly2D rect;
  // The sides are not whole numbers, so the checks show that the sizes are recorded unrounded.
  for (auto p : {TADSGePoint3d(0, 0), TADSGePoint3d(600.4, 0), TADSGePoint3d(600.4, 599.6), TADSGePoint3d(0, 599.6)})
    rect.AppendNode(p);
  rect.SetClosed();
  QZGePoly2D round;
  round.AppendNode({-300, 0}, 1.0), round.AppendNode({300, 0}, 1.0);
  round.SetClosed();
  // Codes are not one to one: shapes 1 and 9 both become 4, but 9 records just the first size. The
  // round section records its diameter, 600. Shapes 8, 0 and 14 have no code and get zeros for
  // both sizes.
  const struct {
    int shape;
    const QZGePoly2D* outline;
    int code;
    double size1, size2;
  } cases[] = {{1, &rect, 4, 600.4, 599.6}, {2, &round, 1, 600, 0}, {3, &rect, 8, 600.4, 0}, {7, &rect, 12, 600.4, 0},
               {9, &rect, 4, 600.4, 0},     {13, &rect, 11, 600.4, 0}, {8, &rect, 0, 0, 0},    {0, &rect, 0, 0, 0},
               {14, &rect, 0, 0, 0}};
  for (const auto& c : cases) {
    TDbColumn column;
    column.GetColumnData().SetSectionShape(c.shape);
    column.GetColumnData().SetOutlinePoly(*c.outline);
    column.GetColumnData().SetLocation({100, 200, 0});
    column.GetColumnData().SetHeight(3000);
    // The record adds a quarter turn to the column's rotation, so -90 degrees is recorded as 0.
    column.GetColumnData().SetRotation(-3.141592653589793 / 2);
    ExportPdmsEntity(&column);
    // A shape without a code still gets a record, so the length is 1 for every row. The table is
    // cleared at the end of each pass to keep index 0 on the current column.
    ASSERT_EQ(g_pdmsColumns.length(), 1) << c.shape;
    const STPdmsColumnRecord& r = g_pdmsColumns[0];
    EXPECT_EQ(r.shapeCode, c.code) << c.shape;
    EXPECT_NEAR(r.size1, c.size1, 1e-9) << c.shape;
    EXPECT_NEAR(r.size2, c.size2, 1e-9) << c.shape;
    EXPECT_NEAR(r.rotationDeg, 0.0, 1e-9) << c.shape;
    EXPECT_EQ(r.location.y, 200.0);
    EXPECT_EQ(r.height, 3000.0);
    ClearPdmsRecordTables();
  }
}

// Each stair kind lands in its own table; angles come in [0, 2 pi);
// lengths beyond the int range or NaN are bounded; a multi stair keeps
// its first 100 path points and has no steps without a step height.
TEST(PdmsCollect, StairsOfEachKindInTheirTables) {
  ClearPdmsRecordTables();
  auto kinds = qztest::StairOfEachKind({1000.9, -10.7, 0}, -3.141592653589793);
  for (auto& s : kinds) ExportPdmsEntity(s.get());
  for (int n : {g_pdmsLineStairs.length(), g_pdmsArcStairs.length(), g_pdmsRectStairs.length(),
                g_pdmsParallelStairs.length(), g_pdmsCornerStairs.length(), g_pdmsDoubleMulStairs.length(),
                g_pdmsScissorsStairs.length(), g_pdmsCrossStairs.length(), g_pdmsTriangleStairs.length(),
                g_pdmsRectCornerStairs.length(), g_pdmsMultiStairs.length()})
    EXPECT_EQ(n, 1);
  // The stairs were turned by -pi; adding a quarter turn gives -pi / 2, which wraps to 3 pi / 2 in
  // the range [0, 2 pi).
  EXPECT_NEAR(g_pdmsLineStairs[0].angle, 3 * 3.141592653589793 / 2, 1e-12);
  EXPECT_EQ(g_pdmsLineStairs[0].sideBeam4, 1);
  const STPdmsRectStairRecord& rect = g_pdmsRectStairs[0];
  EXPECT_EQ(rect.wellWidth, 200);
  EXPECT_EQ(rect.flag20, 1);
  EXPECT_EQ(rect.flag21, 0);
  EXPECT_EQ(rect.outRail + rect.autoOutRail + rect.autoOutRail2 + rect.autoRail, 2);
  EXPECT_EQ(g_pdmsParallelStairs[0].wellWidth, 100);
  EXPECT_EQ(g_pdmsCrossStairs[0].wellWidth, 200);
  EXPECT_EQ(g_pdmsDoubleMulStairs[0].stepNum3, 4);
  EXPECT_EQ(g_pdmsRectCornerStairs[0].stairNum, 4);
  const STPdmsMultiStairRecord& multi = g_pdmsMultiStairs[0];
  EXPECT_EQ(multi.stepCount, 20);
  EXPECT_EQ(multi.pointCount, 3);
  EXPECT_EQ(multi.flag20, 1);

  ClearPdmsRecordTables();
  // The unchecked casts rely on the order in which StairOfEachKind returns its stairs: index 10 is
  // the multi stair and index 2 the rectangular one. Changing that order would make these casts
  // undefined.
  auto* m = static_cast<TDbMultiStair*>(kinds[10].get());
  for (int i = 0; i < 150; ++i) m->AppendPoint(TADSGePoint3d(i, 0, 0));
  m->m_params[3] = 0.5;  // truncates to no step height
  auto* rs = static_cast<TDbRectStair*>(kinds[2].get());
  rs->SetSpaceWidth(std::nan(""));
  rs->SetSlabSize(1e12);
  // With the added quarter turn this is 7.5 pi, and taking off three full turns leaves 1.5 pi. It
  // shows that more than one turn is wrapped.
  rs->SetRotation(7 * 3.141592653589793);
  ExportPdmsEntity(m);
  ExportPdmsEntity(rs);
  EXPECT_EQ(g_pdmsMultiStairs[0].pointCount, 100);
  // The stair already had three points, so the hundredth kept point is the appended one with i =
  // 96; the rest are dropped.
  EXPECT_EQ(g_pdmsMultiStairs[0].points[99].x, 96.0);
  EXPECT_EQ(g_pdmsMultiStairs[0].stepCount, 0);
  // NaN becomes 0, and the slab size of 1e12 stops at the largest int.
  EXPECT_EQ(g_pdmsRectStairs[0].spaceWidth, 0);
  EXPECT_EQ(g_pdmsRectStairs[0].slabSize, 2147483647);
  EXPECT_GE(g_pdmsRectStairs[0].angle, 0.0);
  EXPECT_LT(g_pdmsRectStairs[0].angle, 2 * 3.141592653589793);
  EXPECT_NEAR(g_pdmsRectStairs[0].angle, 3 * 3.141592653589793 / 2, 1e-9);
  ClearPdmsRecordTables();
}

// A wall keeps the ids of its first 100 openings and of the columns on
// its ends.
TEST(PdmsCollect, WallsKnowTheirOpeningsAndEndColumns) {
  ClearPdmsRecordTables();
  AcDbDatabase db;
  STPdmsWallRecord wall{};
  wall.id = AcDbObjectId(&db, 1);
  wall.startPoint = {0, 0, 0};
  wall.endPoint = {6000, 0, 0};
  g_pdmsWalls.append(wall);
  for (int i = 0; i < 102; ++i) {  // 101 in the wall
    STPdmsOpeningRecord o{};
    o.id = AcDbObjectId(&db, 100 + i);
    // Opening 50 sits on another wall, so 101 of the 102 belong to this one, one more than the
    // list holds.
    o.wallId = i == 50 ? AcDbObjectId(&db, 2) : wall.id;
    g_pdmsOpenings.append(o);
  }
  STPdmsColumnRecord column{};
  column.id = AcDbObjectId(&db, 9);
  // With sides of 400 the column reaches from 5900 to 6300 in x and from -150 to 250 in y. That
  // covers the wall's end at (6000, 0) but not its start, so the start column stays null.
  column.location = {6100, 50, 0};
  column.size1 = column.size2 = 400;
  g_pdmsColumns.append(column);
  // Linking compares the tables with each other, so it has to run after the walls, openings and
  // columns have all been added.
  LinkPdmsWallRecords();
  const STPdmsWallRecord& w = g_pdmsWalls[0];
  EXPECT_EQ(w.openingIds[0].value(), 100);
  EXPECT_EQ(w.openingIds[50].value(), 151);  // the one in another wall is skipped
  // Ids start at 100 and one is skipped, so slot 99 holds the opening with i = 100. The last one,
  // id 201, no longer fits.
  EXPECT_EQ(w.openingIds[99].value(), 200);
  EXPECT_TRUE(w.startColumnId.isNull());
  EXPECT_EQ(w.endColumnId.value(), 9);
  ClearPdmsRecordTables();
}

}  // namespace
