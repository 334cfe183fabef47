// The readers of pkpm2qz on a small database built from the template's
// schema: the entities each makes, and the rows each leaves out and why.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "entities_support.h"
#include "host/dbents.h"
#include "import/xml_dom_file.h"
#include "kernel/dbarch.h"
#include "kernel/dbrail.h"
#include "kernel/dbslab.h"
#include "kernel/dbstair.h"
#include "kernel/entity.h"
#include "kernel/qzgerect.h"
#include "kernel/selection.h"
#include "pkpm/pkpm_curves.h"
#include "pkpm/pkpm_import.h"
#include "support/host_run.h"
#include "utility/sqlite_server.h"
#include "win/path.h"
#include "win/wstr.h"

namespace {
namespace fs = std::filesystem;

std::string U8(const CString& s) { return win::Utf8FromWide(s.str()); }

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string, which SQLite runs without error, so a wrong schema path shows up at the first insert, as
// a missing table.
std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The default tolerance is wider than the rounding of the curve texts, which keep six decimals,
// and far below the smallest offset the tests look for. The comparison is strict.
bool Near(const TADSGePoint3d& a, const TADSGePoint3d& b, double tol = 1e-3) { return a.DistanceTo(b) < tol; }

// x and y are the lower left corner, while the rectangle class takes the centre: Rect(0, 0, 6000,
// 4000) is built about (3000, 2000). Comparing a reader's outline with this one through EXPECT_EQ
// therefore relies on both starting at the same node and turning the same way.
QZGePoly2D Rect(double x, double y, double w, double h, double z = 0) {
  QZGePoly2D p = QZGeRectAngle(TADSGePoint3d(x + w / 2, y + h / 2, z), w, h).AsPoly2D();
  return p;
}

// Two storeys: 0 at elevation 0 (3000 high) and 1 at 3000 (3300 high).
class PkpmKinds : public ::testing::Test {
 protected:
  // The profile folder stands in for the drives, so the C:\k\t.db opened in Run is the
  // drives/c/k/t.db opened here. The folder has to exist first, because SQLite creates a missing
  // file but not a missing directory. The schema goes in last, through the open handle, before any
  // test inserts rows.
  void SetUp() override {
    InitKernelClasses();
    win::SetProfileFolder(profile.path().string());
    fs::create_directories(profile.path() / "drives/c/k");
    sqlite3_open((profile.path() / "drives/c/k/t.db").c_str(), &db);
    Exec(ReadText(QZ_PKPM_SCHEMA));
  }
  void TearDown() override { sqlite3_close(db); }
  // sqlite3_exec stops at the first statement that fails, so the rows after it in the same string
  // are missing too. The check is non-fatal: the test goes on, and later count mismatches may
  // simply follow from this one message. Freeing a null error is allowed.
  void Exec(const std::string& sql) {
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "") << sql;
    sqlite3_free(error);
  }
  // Runs one reader over the database as it is.
  void Run(void (*reader)(PkpmImportRun&)) {
    // Opens the same file through the server's own connection, so rows must be inserted before
    // this call. Each call replaces the run, and with it the counts and skips; a test that wants
    // two readers in one report calls the second one directly on *run.
    ASSERT_NE(server.InitADOServer(L"C:\\k\\t.db"), 0);
    run = std::make_unique<PkpmImportRun>(server);
    PkpmStorey s;
    // Storey ids equal the index into floors, and the numbers are one higher. Rows that name
    // another storey, such as 7 or 5 in the tests below, have nowhere to go and must be refused.
    s.id = 0, s.number = 1, s.elevation = 0, s.height = 3000;
    run->AddStorey(s, &floors[0]);
    s.id = 1, s.number = 2, s.elevation = 3000, s.height = 3300;
    run->AddStorey(s, &floors[1]);
    reader(*run);
  }
  // The report starts with a line break and the total, then gives one group per table and reason.
  // In the expected texts the groups stand in the order in which their first row is met, so
  // reordering the inserted rows changes the string.
  std::string Skipped() const { return U8(run->Skips().Report()); }
  // A kind that was not made has no entry in the list, and gives 0 here.
  int Created(const wchar_t* kind) const {
    for (const auto& [k, n] : run->Created())
      if (k == kind) return n;
    return 0;
  }
  // The entity made for a row, open for reading while the holder lives.
  template <class T>
  struct Held {
    T* p = nullptr;
    ~Held() {
      if (p) p->close();
    }
    T* operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
  };
  // The holder comes in by reference because the ASSERT macros return without a value and need a
  // void function. The table name is a key of the run and need not be a real table: axis labels
  // are found under PBAxis.Name with the id of their axis row.
  template <class T>
  void Open(const wchar_t* table, int64_t id, Held<T>& held) {
    const AcDbObjectId e = run->EntityOfRow(table, id);
    ASSERT_FALSE(e.isNull()) << U8(table) << " " << id;
    ASSERT_EQ(acdbOpenObject(held.p, e, AcDb::kForRead), Acad::eOk);
  }
  int OnFloor(int k) const { return floors[k].entities.Length(); }

  // Members are destroyed in reverse order, so the order here matters: run goes first, while the
  // server it reads from and the floors it was given pointers to still exist.
  qztest::TempProfile profile;
  qztest::Drawing drawing;
  sqlite3* db = nullptr;
  CUIISQLiteServer server;
  FloorRecord floors[2];
  std::unique_ptr<PkpmImportRun> run;
};

// Makes an SQL string literal, with single quotes doubled. Going byte by byte is correct for
// UTF-8, since the quote's byte does not occur inside a multi-byte character.
std::string Q(const CString& text) {
  std::string s = "'";
  for (char c : U8(text)) s += c == '\'' ? std::string("''") : std::string(1, c);
  return s + "'";
}

TEST_F(PkpmKinds, ColumnsWithTheirSections) {
  // Profiles 1 and 2 give the two ways to a section: a text, or the bare numbers when the text is
  // empty. Profile 4 has usable numbers beside a broken text, and its column must be refused, not
  // built from the numbers. Type 5 points at profile 9, which does not exist.
  Exec("insert into PBProfile values (1,'矩形',250,200,0,'Rectangle','',4," + Q(BuildCurveTextCentred(Rect(0, 0, 500, 400))) +
       ",'column');"
       "insert into PBProfile values (2,'圆形',300,300,0,'Circle','',0,'','column');"
       "insert into PBProfile values (3,'L形',0,0,0,'Custom','',6,"
       "'{[Line:StartPoint(-150,-150,0);EndPoint(150,-150,0)][Line:StartPoint(150,-150,0);EndPoint(150,-50,0)]"
       "[Line:StartPoint(150,-50,0);EndPoint(-50,-50,0)][Line:StartPoint(-50,-50,0);EndPoint(-50,150,0)]"
       "[Line:StartPoint(-50,150,0);EndPoint(-150,150,0)][Line:StartPoint(-150,150,0);EndPoint(-150,-150,0)]}','column');"
       "insert into PBProfile values (4,'矩形',250,200,0,'Rectangle','',0,'{[Line:oops]}','column');"
       "insert into PBProfile values (5,'矩形',-5,200,0,'Rectangle','',0,'','column');"
       // the section in Parameter, where another writer may keep it
       "insert into PBProfile values (6,'矩形',0,0,0,'Rectangle'," + Q(BuildCurveTextCentred(Rect(0, 0, 600, 200))) +
       ",4,'','column');"
       "insert into PBColumnType values (2,'矩形-钢筋砼',1,3),(3,'圆形-砖',2,6),(4,'L形-',3,0),(5,'矩形-',9,0),"
       "(6,'矩形-',4,0),(7,'矩形-',5,0),(8,'矩形-',6,0);");
  // id, type, storey, start, end, rotate
  Exec("insert into PBColumn values (0,0,2,1,0,100,200,3000,100,200,6000,100,200,3000,0);"
       "insert into PBColumn values (1,1,3,0,0,-500,0,0,-500,0,0,-500,0,0,0);"     // no height: the storey's
       "insert into PBColumn values (2,0,4,0,0,1000,1000,0,1000,1000,2800,1000,1000,0,0);"
       "insert into PBColumn values (3,0,2,0,0,0,0,0,0,0,3000,0,0,0,0.5);"
       "insert into PBColumn values (4,0,8,0,0,0,0,0,0,0,3000,0,0,0,0);"
       // left out: a type that does not exist, a type whose profile does not,
       // a section text that cannot be read, a size not positive, a text
       // for a number, no storey
       "insert into PBColumn values (10,0,99,0,0,0,0,0,0,0,3000,0,0,0,0);"
       "insert into PBColumn values (11,0,5,0,0,0,0,0,0,0,3000,0,0,0,0);"
       "insert into PBColumn values (12,0,6,0,0,0,0,0,0,0,3000,0,0,0,0);"
       "insert into PBColumn values (13,0,7,0,0,0,0,0,0,0,3000,0,0,0,0);"
       "insert into PBColumn values (14,0,2,0,0,'x',0,0,0,0,3000,0,0,0,0);"
       "insert into PBColumn values (15,0,2,7,0,0,0,0,0,0,3000,0,0,0,0);");
  Run(ReadPkpmColumns);
  ASSERT_EQ(Created(L"柱"), 5) << Skipped();
  // Columns 1 to 4 are on storey 0 and column 0 is on storey 1.
  EXPECT_EQ(OnFloor(0), 4);
  EXPECT_EQ(OnFloor(1), 1);
  {
    Held<TDbColumn> c;
    Open(L"PBColumn", 0, c);
    const TColumnData& d = c->GetColumnData();
    EXPECT_EQ(d.GetSectionShape(), TColumnData::kRectangle);
    EXPECT_EQ(d.GetMaterial(), TColumnData::kConcrete);
    // At the level of its own floor: the export adds the storey's elevation.
    EXPECT_TRUE(Near(d.GetLocation(), {100, 200, 0}));
    // Taken from the column's own ends, 6000 - 3000, and not from its storey, which is 3300 high.
    EXPECT_DOUBLE_EQ(d.GetHeight(), 3000);
    EXPECT_TRUE(Near(d.GetParameters(), {500, 400, 0}));
    // The sign of the area depends on the direction of the outline, which is not what is tested,
    // hence the absolute value.
    EXPECT_NEAR(std::fabs(d.GetOutline().PathArea()), 500 * 400, 1e-3);
    EXPECT_TRUE(d.GetOutline().IsPointInside({100, 200, 0}));
    EXPECT_DOUBLE_EQ(d.GetOutline().GetPoint(0).z, 0);
  }
  {
    Held<TDbColumn> c;
    Open(L"PBColumn", 1, c);
    const TColumnData& d = c->GetColumnData();
    EXPECT_EQ(d.GetSectionShape(), TColumnData::kCircle);
    EXPECT_EQ(d.GetMaterial(), TColumnData::kBrick);
    // Start and end are both at z 0, so the height falls back to the 3000 of storey 0.
    EXPECT_DOUBLE_EQ(d.GetHeight(), 3000);
    TADSGePoint3d centre;
    double r = 0;
    ASSERT_TRUE(d.GetOutline().GetCircle(centre, r));
    EXPECT_TRUE(Near(centre, {-500, 0, 0}));
    // The profile has no text, so the radius comes from its base point number, 300.
    EXPECT_DOUBLE_EQ(r, 300);
  }
  {
    Held<TDbColumn> c;
    Open(L"PBColumn", 2, c);
    const TColumnData& d = c->GetColumnData();
    EXPECT_EQ(d.GetSectionShape(), 3);  // L形 by the profile's name
    EXPECT_EQ(d.GetOutline().GetNodeNum(), 6);
    // The L is a 300 square with a 200 square cut from its corner: 90000 - 40000 = 50000.
    EXPECT_NEAR(std::fabs(d.GetOutline().PathArea()), 300 * 300 - 200 * 200, 1e-3);
    // The point is (-100, -100) from the column's position, in the corner where both arms meet.
    // The position itself lies in the notch, outside the L, so it could not serve here. The test
    // also shows that the outline was moved to the column.
    EXPECT_TRUE(d.GetOutline().IsPointInside({1000 - 100, 1000 - 100, 0}));
  }
  {
    // The section of a text keeps the turn it was written with; the turn
    // itself is kept as the column's rotation.
    Held<TDbColumn> c;
    Open(L"PBColumn", 3, c);
    EXPECT_DOUBLE_EQ(c->GetColumnData().GetRotation(), 0.5);
  }
  {
    Held<TDbColumn> c;
    Open(L"PBColumn", 4, c);
    EXPECT_TRUE(Near(c->GetColumnData().GetParameters(), {600, 200, 0}));
  }
  // Column 12, with the broken text, and column 13, with the size -5, share the reason of an
  // unreadable outline. A size that is not positive has no group of its own here, unlike for the
  // slabs and roofs.
  EXPECT_EQ(Skipped(),
            "\n未导入的行 6 个：PBColumn 2 行类型或截面不存在，PBColumn 2 行轮廓无法读取，PBColumn 1 行数值无效，"
            "PBColumn 1 行楼层不存在。");
}

TEST_F(PkpmKinds, SlabsFlatAndVertical) {
  Exec("insert into PBSlabType values (1,'平板',0),(2,'竖板',0);");
  QZGePoly2D round;
  round.SetCircle({5000, 5000, 3000}, 1500);
  // Slabs 0 and 1 are on storey 1 and their texts are at z 3000, the level of that storey; the
  // outlines must come back at z 0, relative to the floor. Slab 2 is a vertical slab, whose text
  // is the one line it stands on.
  Exec("insert into PBSlab values (0,'平板',1,1,0,0,0,120,4,''," + Q(BuildCurveTextPlain(Rect(0, 0, 6000, 4000, 3000))) +
       ");"
       "insert into PBSlab values (1,'平板',1,1,0,0,0,100,1,''," + Q(BuildCurveTextPlain(round)) + ");"
       "insert into PBSlab values (2,'竖板',2,0,0,0,0,200,1,'',"
       "'{[Line:StartPoint(0,0,0);EndPoint(3000,0,0)]}');"
       // left out: no type row, a text that cannot be read, no thickness,
       // an outline without area, a vertical slab that is not one line
       "insert into PBSlab values (3,'平板',7,0,0,0,0,100,0,'','{}');"
       "insert into PBSlab values (4,'平板',1,0,0,0,0,100,0,'','{[Line:StartPoint(0,0,0)]}');"
       "insert into PBSlab values (5,'平板',1,0,0,0,0,0,4,''," + Q(BuildCurveTextPlain(Rect(0, 0, 10, 10))) + ");"
       "insert into PBSlab values (6,'平板',1,0,0,0,0,100,0,'','{}');"
       "insert into PBSlab values (7,'竖板',2,0,0,0,0,100,4,''," + Q(BuildCurveTextPlain(Rect(0, 0, 10, 10))) + ");");
  Run(ReadPkpmSlabs);
  EXPECT_EQ(Created(L"楼板"), 2);
  EXPECT_EQ(Created(L"竖板"), 1);
  {
    Held<TDbSlab> s;
    Open(L"PBSlab", 0, s);
    EXPECT_DOUBLE_EQ(s->GetThickness(), 120);
    EXPECT_DOUBLE_EQ(s->GetElevation(), 0);
    EXPECT_EQ(s->GetOutline(), Rect(0, 0, 6000, 4000, 0));
  }
  {
    Held<TDbSlab> s;
    Open(L"PBSlab", 1, s);
    TADSGePoint3d c;
    double r = 0;
    ASSERT_TRUE(s->GetOutline().GetCircle(c, r));
    EXPECT_TRUE(Near(c, {5000, 5000, 0}));
    EXPECT_DOUBLE_EQ(r, 1500);
  }
  {
    Held<TDbVertSlab> s;
    Open(L"PBSlab", 2, s);
    EXPECT_TRUE(Near(s->GetStartPoint(), {0, 0, 0}));
    EXPECT_TRUE(Near(s->GetEndPoint(), {3000, 0, 0}));
    EXPECT_DOUBLE_EQ(s->GetThickness(), 200);
  }
  // Slab 7 has a well-formed rectangle, yet it counts as unreadable with slab 4, because a
  // vertical slab needs exactly one line. Slab 6 has a valid text with nothing in it, so it counts
  // as a bad size with slab 5, which has no thickness.
  EXPECT_EQ(Skipped(),
            "\n未导入的行 5 个：PBSlab 1 行类型或截面不存在，PBSlab 2 行轮廓无法读取，PBSlab 2 行尺寸无效。");
}

TEST_F(PkpmKinds, RoofsByWhatTheRowCarries) {
  // The outline lies at 6300, the top of storey 1: 3000 + 3300. On its own floor that is 3300,
  // which the outlines below are compared with.
  const std::string outline = Q(BuildCurveTextPlain(Rect(0, 0, 8000, 6000, 6300)));
  // The last two values choose the kind. A set flag gives a flat roof, an angle above zero gives a
  // slope roof, and neither gives a dual slope roof. The angle is in radians, so the 1.6 of row 3
  // is just past upright, about 1.571.
  Exec("insert into PBRoof values (0,150,0,1,0,4,''," + outline + ",0,0.5);"   // sloped
       "insert into PBRoof values (1,120,0,1,0,4,''," + outline + ",0,0);"     // no slope
       "insert into PBRoof values (2,100,0,1,0,4,''," + outline + ",1,0);"     // flat
       // left out: a slope beyond upright, no thickness, a text for a number,
       // an open path, a storey that does not exist
       "insert into PBRoof values (3,100,0,1,0,4,''," + outline + ",0,1.6);"
       "insert into PBRoof values (4,0,0,1,0,4,''," + outline + ",0,0);"
       "insert into PBRoof values (5,100,0,1,0,4,''," + outline + ",'flat',0);"
       "insert into PBRoof values (6,100,0,1,0,1,'','{[Line:StartPoint(0,0,0);EndPoint(9,0,0)]}',0,0);"
       "insert into PBRoof values (7,100,0,5,0,4,''," + outline + ",0,0);");
  Run(ReadPkpmRoofs);
  EXPECT_EQ(Created(L"坡屋顶"), 1);
  EXPECT_EQ(Created(L"双坡屋顶"), 1);
  EXPECT_EQ(Created(L"平屋顶"), 1);
  EXPECT_EQ(OnFloor(1), 3);
  {
    Held<TDbSlopeRoof> r;
    Open(L"PBRoof", 0, r);
    EXPECT_DOUBLE_EQ(r->GetThickness(), 150);
    // The row holds a single angle, and each of the rectangle's four edges gets it.
    ASSERT_EQ(r->GetSlopeRoof().GetSlopeNum(), 4);
    for (int k = 0; k < 4; ++k) EXPECT_DOUBLE_EQ(r->GetSlopeRoof().GetSlopeAngle(k), 0.5);
    EXPECT_EQ(r->GetSlopeRoof().GetOutline(), Rect(0, 0, 8000, 6000, 3300));
  }
  {
    Held<TDbDualSlopeRoof> r;
    Open(L"PBRoof", 1, r);
    EXPECT_DOUBLE_EQ(r->GetThickness(), 120);
    EXPECT_EQ(r->GetOutlinePoly(), Rect(0, 0, 8000, 6000, 3300));  // on its floor's level, as a slope roof
  }
  {
    Held<TDbSlab> r;
    Open(L"PBRoof", 2, r);
    EXPECT_DOUBLE_EQ(r->GetThickness(), 100);
  }
  EXPECT_EQ(Skipped(), "\n未导入的行 5 个：PBRoof 3 行尺寸无效，PBRoof 1 行数值无效，PBRoof 1 行楼层不存在。");
}

TEST_F(PkpmKinds, RoomsAndRailings) {
  // An open path of three nodes. The bulge on the second node bends the edge from there to the
  // third.
  QZGePoly2D path;
  path.AppendNode({0, 0, 3000});
  path.AppendNode({2000, 0, 3000}, 0.4);
  path.AppendNode({3000, 1000, 3000});
  // A room's name may carry its area text in front, split off at the dash; a name without a dash
  // is all name. Rooms 2 and 3 differ in reason: an empty outline reads well but encloses nothing,
  // while an arc through three points on one line cannot be read at all.
  Exec("insert into PBRoom values (0,'12.00m^U2^U-卧室',1,0,4,''," + Q(BuildCurveTextPlain(Rect(0, 0, 4000, 3000))) +
       ");"
       "insert into PBRoom values (1,'客厅',0,0,4,''," + Q(BuildCurveTextPlain(Rect(0, 0, 5000, 3000))) + ");"
       "insert into PBRoom values (2,'-',0,0,0,'','{}');"
       "insert into PBRoom values (3,'-',0,0,0,'','{[Arc:StartPoint(0,0,0);MiddlePoint(1,0,0);EndPoint(2,0,0)]}');"
       "insert into PBRailing values (0,1,0,0,0,'扶手',2," + Q(BuildCurveTextPlain(path)) + ",1050,0,0);"
       "insert into PBRailing values (1,1,0,0,0,'扶手',0,'{}',1050,0,0);"
       "insert into PBRailing values (2,1,0,0,0,'扶手',1,'{[Line:StartPoint(0,0,0);EndPoint(9,0,0)]}',-1,0,0);"
       "insert into PBRailing values (3,1,0,0,0,'扶手',1,'{[Line:StartPoint(0,0,0);EndPoint(9,0,0)]}','1e400',0,0);");
  Run(ReadPkpmRooms);
  // Called on the run that Run has just made, so that rooms and railings share one set of counts
  // and one report.
  ReadPkpmRailings(*run);
  EXPECT_EQ(Created(L"房间"), 2);
  EXPECT_EQ(Created(L"扶手"), 1);
  {
    Held<TDbSpace> r;
    Open(L"PBRoom", 0, r);
    EXPECT_EQ(U8(r->GetName()), "卧室");
    EXPECT_EQ(U8(r->GetAreaText()), "12.00m^U2^U");
    EXPECT_NEAR(std::fabs(r->GetOutlinePoly().PathArea()), 4000 * 3000, 1e-3);
  }
  {
    Held<TDbSpace> r;
    Open(L"PBRoom", 1, r);
    EXPECT_EQ(U8(r->GetName()), "客厅");
    EXPECT_EQ(U8(r->GetAreaText()), "");
  }
  {
    Held<TDbHandRail> h;
    Open(L"PBRailing", 0, h);
    EXPECT_DOUBLE_EQ(h->GetHeight(), 1050);
    QZGePoly2D back;
    h->GetOutline(back);
    ASSERT_EQ(back.GetNodeNum(), 3);
    EXPECT_FALSE(back.IsClosed());
    // The text holds a middle point and no bulge, so the bulge is worked out again from rounded
    // coordinates and matches only within a tolerance.
    EXPECT_NEAR(back.GetBulge(1), 0.4, 1e-6);
  }
  EXPECT_EQ(Skipped(),
            "\n未导入的行 5 个：PBRoom 1 行尺寸无效，PBRoom 1 行轮廓无法读取，PBRailing 2 行尺寸无效，"
            "PBRailing 1 行数值无效。");
}

TEST_F(PkpmKinds, StairsOnTheStoreyOfTheirFoot) {
  // id, thickness, base, direct, width, length, height, steps
  Exec("insert into PBStair values (0,120,1000,2000,3000,0,0,1,1200,1200,1650,11);"
       "insert into PBStair values (1,0,0,0,-500,1,1,0,900,900,1500,10);"  // below all: the lowest storey
       "insert into PBStair values (2,100,0,0,0,0,0,1,1200,1200,1500,0);"
       "insert into PBStair values (3,100,0,0,0,0,0,1,0,0,1500,10);"
       "insert into PBStair values (4,100,0,0,0,0,0,1,1200,1200,1500,2.5);"
       "insert into PBStair values (5,100,0,0,0,0,0,1,1200,1200,1500,100000);");
  Run(ReadPkpmStairs);
  EXPECT_EQ(Created(L"楼梯"), 2);
  EXPECT_EQ(OnFloor(0), 1);
  EXPECT_EQ(OnFloor(1), 1);
  {
    Held<TDbLineStair> s;
    Open(L"PBStair", 0, s);
    EXPECT_TRUE(Near(s->GetLocation(), {1000, 2000, 0}));
    EXPECT_DOUBLE_EQ(s->GetStepWidth(), 1200);
    EXPECT_EQ(s->GetStepNum(), 11);
    EXPECT_DOUBLE_EQ(s->GetStairHeight(), 1650);
    EXPECT_DOUBLE_EQ(s->GetSlabThick(), 120);
    // The direction (0, 0, 1) has no level part to take an angle from, and the rotation stays 0.
    EXPECT_DOUBLE_EQ(s->GetRotation(), 0);
  }
  {
    Held<TDbLineStair> s;
    Open(L"PBStair", 1, s);
    // Rising north-east: turned a quarter less.
    EXPECT_NEAR(s->GetRotation(), -M_PI / 4, 1e-12);
    EXPECT_DOUBLE_EQ(s->GetSlabThick(), TDbLineStair().GetSlabThick());  // the kernel's own
  }
  EXPECT_EQ(Skipped(), "\n未导入的行 4 个：PBStair 3 行尺寸无效，PBStair 1 行数值无效。");
}

TEST_F(PkpmKinds, AxesWithTheirLabels) {
  // id, arc, name, start, end, middle
  Exec("insert into PBAxis values (0,0,'1',0,0,0,0,9000,0,0,0,0);"
       "insert into PBAxis values (1,0,'',6000,0,0,6000,9000,0,0,0,0);"
       "insert into PBAxis values (2,1,'A',5000,0,0,-5000,0,0,0,5000,0);"   // counter-clockwise through the top
       "insert into PBAxis values (3,1,'B',5000,0,0,-5000,0,0,0,-5000,0);"  // clockwise, through the bottom
       "insert into PBAxis values (4,1,'C',0,0,0,10,0,0,20,0,0);"
       "insert into PBAxis values (5,0,'D',1,1,0,1,1,0,0,0,0);"
       "insert into PBAxis values (6,0,'E','1,5',1,0,1,1,0,0,0,0);");
  Run(ReadPkpmAxes);
  EXPECT_EQ(Created(L"轴线"), 4);
  EXPECT_EQ(Created(L"轴号"), 3);
  // Four axes and three labels. Axis rows name no storey, and all of them go to the first floor.
  EXPECT_EQ(OnFloor(0), 7);
  {
    Held<AcDbLine> l;
    Open(L"PBAxis", 0, l);
    EXPECT_TRUE(Near(TADSGePoint3d(l->endPoint()), {0, 9000, 0}));
    Held<TDbAxisLabelSet> label;
    Open(L"PBAxis.Name", 0, label);
    ASSERT_EQ(label->GetAxisNum(), 1);
    EXPECT_EQ(U8(label->GetText(0)), "1");
    EXPECT_TRUE(Near(label->GetAxis(0).GetEndPoint(), {0, 9000, 0}));
  }
  EXPECT_TRUE(run->EntityOfRow(L"PBAxis.Name", 1).isNull());  // no label
  for (int64_t id : {2, 3}) {
    Held<AcDbArc> a;
    Open(L"PBAxis", id, a);
    EXPECT_NEAR(a->radius(), 5000, 1e-6);
    AcGePoint3d mid;
    double p0 = 0, p1 = 0;
    a->getStartParam(p0);
    a->getEndParam(p1);
    a->getPointAtParam((p0 + p1) / 2, mid);
    // Both arcs share their ends, centre and radius, so the point halfway along is what tells the
    // upper half from the lower one.
    EXPECT_NEAR(mid.y, id == 2 ? 5000 : -5000, 1e-6);
    Held<TDbAxisLabelSet> label;
    Open(L"PBAxis.Name", id, label);
    EXPECT_EQ(U8(label->GetText(0)), id == 2 ? "A" : "B");
    TADSGePoint3d c;
    double r = 0;
    ASSERT_TRUE(label->GetAxis(0).GetArc(c, r));
    EXPECT_TRUE(Near(c, {0, 0, 0}));
  }
  EXPECT_EQ(Skipped(), "\n未导入的行 3 个：PBAxis 2 行尺寸无效，PBAxis 1 行数值无效。");
}

TEST_F(PkpmKinds, CurtainWallsFromTheirMullions) {
  // A straight wall of four columns at elevation 100, 3000 high, the
  // mullions 100 x 60: the texts as the export writes them.
  auto rect = [](double x, double y, double z) {
    std::string t;
    const double xs[] = {x - 50, x + 50, x + 50, x - 50}, ys[] = {y - 30, y - 30, y + 30, y + 30};
    for (int i = 0; i < 4; ++i) {
      char buf[200];
      std::snprintf(buf, sizeof buf, "[Line:StartPoint(%f,%f,%f),EndPoint(%f,%f,%f)]", xs[i], ys[i], z,
                    xs[(i + 1) % 4], ys[(i + 1) % 4], z);
      t += buf;
    }
    return t;
  };
  std::string apart = "{";
  // Four columns need five mullions, at 0, 1500, up to 6000, each drawn at the foot (100) and at
  // the head (3100).
  for (int k = 0; k <= 4; ++k) apart += rect(1500.0 * k, 0, 100) + rect(1500.0 * k, 0, 3100);
  apart += "}";
  const std::string border =
      "{[Line:StartPoint(0.000000,0.000000,100.000000),EndPoint(0.000000,0.000000,3100.000000)]"
      "[Line:StartPoint(6000.000000,0.000000,100.000000),EndPoint(6000.000000,0.000000,3100.000000)]}";
  Exec("insert into PBCurtainWall values (0,0,'玻璃幕墙',0,0,3000,120,'" + apart + "','" + border + "');"
       // without mullions: the border's two lines
       "insert into PBCurtainWall values (1,0,'玻璃幕墙',0,0,3000,120,'{}','" + border + "');"
       "insert into PBCurtainWall values (2,0,'玻璃幕墙',0,0,3000,120,'{}','');"
       "insert into PBCurtainWall values (3,0,'玻璃幕墙',0,0,0,120,'" + apart + "','" + border + "');"
       "insert into PBCurtainWall values (4,0,'玻璃幕墙',0,0,3000,'wide','" + apart + "','" + border + "');");
  Run(ReadPkpmCurtainWalls);
  EXPECT_EQ(Created(L"幕墙"), 2);
  for (int64_t id : {0, 1}) {
    Held<TDbCurtainWall> c;
    Open(L"PBCurtainWall", id, c);
    const TWallData& d = c->GetWallData();
    EXPECT_TRUE(Near(d.GetStartPoint(), {0, 0, 100}));
    EXPECT_TRUE(Near(d.GetEndPoint(), {6000, 0, 100}));
    EXPECT_DOUBLE_EQ(d.GetHeight(), 3000);
    // Only the sum of the two side widths is checked, against the row's 120.
    EXPECT_DOUBLE_EQ(d.GetWidth(0) + d.GetWidth(1), 120);
    // The border has just the two end lines, which leaves one column between them.
    EXPECT_EQ(c->GetColNum(), id == 0 ? 4 : 1);
    if (id == 0) {
      EXPECT_DOUBLE_EQ(c->GetColV(), 100);
      EXPECT_DOUBLE_EQ(c->GetMullionDepth(), 60);
      // The mullions are evenly spaced, 1500 apart.
      EXPECT_TRUE(c->GetColAverage());
    }
  }
  {
    // Written again, it gives the texts it was read from.
    Held<TDbCurtainWall> c;
    Open(L"PBCurtainWall", 0, c);
    EXPECT_EQ(U8(BuildApartCurveText(*c.p)), apart);
    EXPECT_EQ(U8(BuildBordCurveText(*c.p)), border);
  }
  EXPECT_EQ(Skipped(), "\n未导入的行 3 个：PBCurtainWall 1 行轮廓无法读取，PBCurtainWall 1 行尺寸无效，"
                       "PBCurtainWall 1 行数值无效。");
}

// Missing tables and columns, and every value of a row spoilt in turn:
// nothing made from a spoilt row, nothing undefined.
TEST_F(PkpmKinds, HostileRowsAreSkippedNotTrusted) {
  // Readers of a missing table, or of one without an ID column, must return quietly and leave the
  // others to run. In PBRoom, the second row with id 1 is complete in itself but is refused as a
  // repeat, although the first one was refused as well; row 2 is the one room made.
  Exec("drop table PBRoof; create table PBRoof (Thickness REAL);"  // no ID column
       "drop table PBStair;"
       "insert into PBRoom (ID, Name) values (0, 'x');"              // columns empty
       "insert into PBRoom (ID, PBStoreyID, CurveBorderText) values (1, 0, '" +
       std::string(200000, '{') + "');"
       "insert into PBRoom values (1,'dup',0,0,4,''," + Q(BuildCurveTextPlain(Rect(0, 0, 10, 10))) + ");"  // same id
       "insert into PBRoom values (2,'ok',0,0,4,''," + Q(BuildCurveTextPlain(Rect(0, 0, 10, 10))) + ");"
       "insert into PBAxis (ID) values (NULL);"
       "insert into PBAxis values (9e18,0,'x',0,0,0,1,0,0,0,0,0);"
       "insert into PBAxis values (7,0,'x',0,0,0,1e308,0,0,0,0,0);"
       "insert into PBAxis values (8,0,'y',0,0,0,'',0,0,0,0,0);");
  // One run for all five readers, so their skips gather in one report. The roof and stair readers,
  // whose tables are spoilt, go first to show that the later ones still work. A lambda without
  // captures converts to the plain function pointer Run takes.
  Run([](PkpmImportRun& r) {
    ReadPkpmRoofs(r);
    ReadPkpmStairs(r);
    ReadPkpmRooms(r);
    ReadPkpmAxes(r);
    ReadPkpmColumns(r);
  });
  EXPECT_EQ(Created(L"房间"), 1);
  EXPECT_EQ(Created(L"轴线"), 0);
  // Searched by group instead of compared whole, so the test does not depend on the order or the
  // total of the report.
  const std::string skipped = Skipped();
  EXPECT_NE(skipped.find("PBRoom 1 行楼层不存在"), std::string::npos) << skipped;
  EXPECT_NE(skipped.find("PBRoom 1 行轮廓无法读取"), std::string::npos) << skipped;
  EXPECT_NE(skipped.find("PBAxis 2 行数值无效"), std::string::npos) << skipped;  // a huge and an empty end
  // One rule in every reader: an ID that repeats, or is no whole number, is refused.
  EXPECT_NE(skipped.find("PBRoom 1 行ID 重复"), std::string::npos) << skipped;
  EXPECT_NE(skipped.find("PBAxis 1 行ID 无效"), std::string::npos) << skipped;
}
}  // namespace

namespace {
// A statement that runs past its bound stops the reading: nothing of that
// table is built, no later table is read, and the run is incomplete.
TEST_F(PkpmKinds, AStatementPastItsBoundStopsTheImport) {
  // The recursive query makes 20000 walls, i from 0 to 19999, each 6000 long at x = i. The single
  // axis is there to show whether a later table is still read.
  Exec("insert into PBWallType values (1,'砖',200,6);"
       "with recursive n(i) as (select 0 union all select i + 1 from n where i < 19999) "
       "insert into PBWall (ID,IsArc,Name,PBWallTypeID,PBStoreyID,StartPointX,StartPointY,StartPointZ,EndPointX,"
       "EndPointY,EndPointZ,MiddlePointX,MiddlePointY,MiddlePointZ,Height,IsFireWall,Offset) "
       "select i,0,'',1,0,0,i,0,6000,i,0,0,0,0,3000,0,0 from n;"
       "insert into PBAxis (ID,IsArc,Name,StartPointX,StartPointY,StartPointZ,EndPointX,EndPointY,EndPointZ,"
       "MiddlePointX,MiddlePointY,MiddlePointZ) values (1,0,'A',0,0,0,0,9000,0,0,0,0);");
  // The second pass, where 0 means no bound, reads the same rows in full, which proves that the
  // first one stopped because of the bound and not because of the data.
  for (const uint64_t bound : {uint64_t{100000}, uint64_t{0}}) {
    SCOPED_TRACE(bound);
    // Each pass has its own server and run, in place of those of the fixture, since the bound must
    // be set before the first statement. The passes share floors[0], so the checks use the counts
    // of the run and not the floor's contents.
    CUIISQLiteServer bounded;
    ASSERT_NE(bounded.InitReadOnlyServer(L"C:\\k\\t.db"), 0);
    bounded.SetStatementBound(bound);
    PkpmImportRun r(bounded);
    PkpmStorey s;
    s.id = 0, s.number = 1, s.elevation = 0, s.height = 3000;
    r.AddStorey(s, &floors[0]);
    ReadPkpmWalls(r);
    // Called although the walls have stopped the import: it must then do nothing, and the report
    // must not mention its table.
    ReadPkpmAxes(r);
    const std::string report = U8(r.Skips().Report());
    if (bound) {
      EXPECT_EQ(report, "\n读取表 PBWall 的语句超出运行限度，导入中止。");
      EXPECT_TRUE(r.Created().empty());
      EXPECT_TRUE(r.Skips().Incomplete());
    } else {  // no bound: every wall and the axis
      EXPECT_EQ(report, "");
      // Guards the two indexed entries below. The kinds stand in the order they were first made,
      // walls before axes; the axis has a name, so its label may add a third.
      ASSERT_GE(r.Created().size(), 2u);
      EXPECT_EQ(U8(r.Created()[0].first), "墙");
      EXPECT_EQ(r.Created()[0].second, 20000);
      EXPECT_EQ(U8(r.Created()[1].first), "轴线");
      EXPECT_FALSE(r.Skips().Incomplete());
    }
  }
}
}  // namespace
