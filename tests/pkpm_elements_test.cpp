// Outline texts and the wall filler, on walls of a drawing in memory.
#include <gtest/gtest.h>

#include "entities_support.h"
#include "kernel/dbarch.h"
#include "kernel/dbopening.h"
#include "kernel/qzgerect.h"
#include "support/host_run.h"
#include "kernel/selection.h"
#include "pkpm/pkpm_curves.h"
#include "pkpm/pkpm_fillers.h"
#include "pkpm/pkpm_openings.h"
#include "pkpm/pkpm_storeys.h"
#include "pkpm/pkpm_walls.h"
#include "win/format.h"

#include <cmath>
#include <functional>

namespace {
using namespace PKRECORD;
using qztest::Drawing;

// Turns the exporter's wide strings into UTF-8, so the expected texts can be written as ordinary
// narrow literals.
std::string U8(const CString& s) { return win::Utf8FromWide(s.str()); }

// Four corners counter-clockwise from the lower left. The closing edge comes from SetClosed and
// not from a repeated first node, so the outline has exactly four segments. The plain text lists
// segments in node order, so changing the start corner or the direction changes the expected
// strings.
QZGePoly2D Rect(double x, double y, double w, double h) {
  QZGePoly2D p;
  p.AppendNode({x, y, 0});
  p.AppendNode({x + w, y, 0});
  p.AppendNode({x + w, y + h, 0});
  p.AppendNode({x, y + h, 0});
  p.SetClosed();
  return p;
}

// The flag picks between two forms of text. False keeps the outline's own coordinates and node
// order, with six decimals. True moves the outline about the origin and writes whole numbers here,
// so equal sections at different places give equal texts.
TEST(PkpmCurves, PlainAndCentredTexts) {
  // An outline without nodes still yields the pair of braces, not an empty string.
  EXPECT_EQ(U8(BuildCurveText(QZGePoly2D(), false)), "{}");
  EXPECT_EQ(U8(BuildCurveText(Rect(0, 0, 900, 2100), false)),
            "{[Line:StartPoint(0.000000,0.000000,0.000000);EndPoint(900.000000,0.000000,0.000000)]"
            "[Line:StartPoint(900.000000,0.000000,0.000000);EndPoint(900.000000,2100.000000,0.000000)]"
            "[Line:StartPoint(900.000000,2100.000000,0.000000);EndPoint(0.000000,2100.000000,0.000000)]"
            "[Line:StartPoint(0.000000,2100.000000,0.000000);EndPoint(0.000000,0.000000,0.000000)]}");
  QZGePoly2D arc;
  // The bulge belongs to the segment that starts at this node. Bulge 1 over a chord of 200 gives a
  // radius of 100, and counter-clockwise from (0,0) to (200,0) runs below the chord, hence the
  // middle point (100,-100). The z of 5 is carried into all three points.
  arc.AppendNode({0, 0, 5}, 1.0);  // a half circle counter-clockwise
  arc.AppendNode({200, 0, 5});
  EXPECT_EQ(U8(BuildCurveText(arc, false)),
            "{[Arc:StartPoint(0.000000,0.000000,5.000000);MiddlePoint(100.000000,-100.000000,5.000000);"
            "EndPoint(200.000000,0.000000,5.000000)]}");

  // Centred about the origin, sorted as texts, whatever the position.
  EXPECT_EQ(U8(BuildCurveText(Rect(1000, 2000, 500, 300), true)),
            "{[Line:StartPoint(-250,-150,0);EndPoint(250,-150,0)]"
            "[Line:StartPoint(-250,150,0);EndPoint(-250,-150,0)]"
            "[Line:StartPoint(250,-150,0);EndPoint(250,150,0)]"
            "[Line:StartPoint(250,150,0);EndPoint(-250,150,0)]}");
  // A round section of two half arcs, or one whole circle: one circle
  // text about the origin (the two arcs give the same text).
  QZGePoly2D circle;
  // Both nodes need their bulge: the second one shapes the closing segment back to the first node.
  // The nodes are 400 apart, so each half arc has a radius of 200, the same as the whole circle
  // below.
  circle.AppendNode({300, 500, 0}, 1.0);
  circle.AppendNode({700, 500, 0}, 1.0);
  circle.SetClosed();
  QZGePoly2D whole;
  whole.SetCircle({5000, -300, 0}, 200);
  for (const QZGePoly2D* p : {&circle, &whole})
    EXPECT_EQ(U8(BuildCurveText(*p, true)), "{[Circle:CenterPoint(0,0,0);StartPoint(200,0,0);EndPoint(0,200,0)]}");
  // Any segment but a line gives the circle of its radius about the
  // origin; the lines stay where they are in the outline.
  QZGePoly2D door;
  // A straight foot of 400 and a half circle of radius 200 above it. The outline spans 400 by 200
  // with its middle at (1200,1100), so the foot lands at y -100 in the centred text while the
  // circle is still written about (0,0).
  door.AppendNode({1000, 1000, 0});
  door.AppendNode({1400, 1000, 0}, 1.0);
  door.SetClosed();
  EXPECT_EQ(U8(BuildCurveText(door, true)),
            "{[Circle:CenterPoint(0,0,0);StartPoint(200,0,0);EndPoint(0,200,0)]"
            "[Line:StartPoint(-200,-100,0);EndPoint(200,-100,0)]}");
}

// Each test gets its own drawing and its own empty export data, but g_pkpmCounters is global and
// keeps counting from test to test. Tests therefore read a counter first and compare ids relative
// to it, never with fixed numbers.
class PkpmWalls : public ::testing::Test {
 protected:
  void SetUp() override { InitKernelClasses(); }
  // Adds a wall 240 wide, 120 to each side of its baseline, and hands it to the drawing. The
  // returned id is what the record functions and Row take.
  AcDbObjectId AddWall(const TADSGePoint3d& a, const TADSGePoint3d& b, double bulge = 0.0) {
    auto* wall = new TDbWall();
    TWallData& d = wall->GetWallData();
    d.SetPoints(a, b);
    d.SetBulge(bulge);
    d.SetWidth(0, 120);
    d.SetWidth(1, 120);
    d.SetUsageFlag(1);
    // Runs after the defaults, so a test can overwrite them, and before the wall enters the
    // drawing. The hook is then reset, so it affects one wall only and has to be set again for the
    // next.
    configure(*wall);
    configure = [](TDbWall&) {};
    return drawing.Add(wall);
  }
  // A storey of each elevation, ids from 0.
  void Storeys(std::initializer_list<double> elevations) {
    int64_t id = 0;
    for (double e : elevations) {
      STStoreyRecord s;
      s.ID = id;
      // The id is stored before this increment, so ID 0 carries Num "1" and ID 1 carries Num "2".
      // The storey argument of the Add functions is the ID, not the Num.
      s.Num = win::Format(L"%d", static_cast<int>(++id));
      s.Elevation = e;
      data.m_storeys.Insert(s);
    }
  }
  // Finds a wall's row through the entity it came from, by building the table key from SourceId. A
  // missing row fails the test but yields an empty record, so the remaining checks run on without
  // a null pointer.
  const STWallRecord& Row(const AcDbObjectId& id) {
    STWallRecord key;
    key.SourceId = id;
    const STWallRecord* r = data.m_walls.Find(key.GetKey());
    EXPECT_NE(r, nullptr);
    static const STWallRecord none;
    return r ? *r : none;
  }

  Drawing drawing;
  TPkpmExportData data;
  std::function<void(TDbWall&)> configure = [](TDbWall&) {};
};

TEST_F(PkpmWalls, WallRowsOnTheirStorey) {
  Storeys({0, 3000});
  const int64_t firstWall = g_pkpmCounters.nextWall;
  const AcDbObjectId straight = AddWall({0, 0, 50}, {6000, 0, 50});
  // The two arcs share a chord of 2000 and differ only in the sign of the bulge. With a radius of
  // 1000, their middle points lie at y -1000 and y +1000.
  const AcDbObjectId ccw = AddWall({0, 0, 0}, {2000, 0, 0}, 1.0);
  const AcDbObjectId cw = AddWall({0, 0, 0}, {2000, 0, 0}, -1.0);
  for (const AcDbObjectId& id : {straight, ccw, cw}) EXPECT_TRUE(AddWallRecord(data, 1, TEntitySet(id)));

  const STWallRecord& s = Row(straight);
  EXPECT_EQ(s.ID, firstWall);
  EXPECT_FALSE(s.IsArc);
  // 50 above its floor, on a storey at 3000.
  EXPECT_EQ(s.StartPoint, TADSGePoint3d(0, 0, 3050));
  EXPECT_EQ(s.EndPoint, TADSGePoint3d(6000, 0, 3050));
  EXPECT_EQ(s.MiddlePoint, TADSGePoint3d(3000, 0, 3050));
  EXPECT_EQ(s.PBStoreyID, 1);
  EXPECT_EQ(U8(s.Name), "外墙");
  EXPECT_EQ(s.Offset, 0.0);
  // Arcs either way round, with their middle point on the arc.
  EXPECT_TRUE(Row(ccw).IsArc);
  EXPECT_TRUE(Row(cw).IsArc);
  EXPECT_NEAR(Row(ccw).MiddlePoint.y, -1000.0, 1e-9);
  EXPECT_NEAR(Row(cw).MiddlePoint.y, 1000.0, 1e-9);
  EXPECT_EQ(Row(cw).MiddlePoint.z, 3000.0);
  // Three walls of one style, width and material: one wall type.
  EXPECT_EQ(data.m_wallTypes.GetCount(), 1);
  // The thickness is the sum of both side widths, 120 + 120. AddWall sets no material, so the
  // brick name and material 6 come from the wall's defaults.
  data.m_wallTypes.ForEach([&](const STWallTypeRecord& t) {
    EXPECT_EQ(U8(t.Name), "砖");
    EXPECT_EQ(t.Thickness, 240.0);
    EXPECT_EQ(t.PBMaterialsID, 6);
    EXPECT_EQ(Row(cw).PBWallTypeID, t.ID);
  });
  EXPECT_EQ(FindHostWallId(data, cw), Row(cw).ID);
  // A null id gives 0 and does not fail.
  EXPECT_EQ(FindHostWallId(data, AcDbObjectId()), 0);
}

TEST_F(PkpmWalls, FireWallsOffsetsAndEntitiesThatAreNoWalls) {
  struct Case {
    const wchar_t* fire;  // null: no value
    double left, right;
    bool isFire;
    double offset;
  };
  // The offset is half the difference of the left and right widths: (200 - 100) / 2 = 50, and -50
  // with the sides exchanged. The last pair differs by only 0.00005 and must give exactly 0. For
  // the fire flag, a missing value and 无 mean no, while a value that is present but empty still
  // counts as yes.
  const Case cases[] = {{nullptr, 120, 120, false, 0.0},
                        {L"无", 120, 120, false, 0.0},
                        {L"甲级", 200, 100, true, 50.0},
                        {L"", 100, 200, true, -50.0},
                        {L"一级", 120, 120.00005, true, 0.0}};
  for (const Case& c : cases) {
    configure = [&](TDbWall& w) {
      if (c.fire) w.GetXDataMap().SetAt(L"Q77s1", c.fire);
      w.GetWallData().SetWidth(0, c.left);
      w.GetWallData().SetWidth(1, c.right);
    };
    const AcDbObjectId id = AddWall({0, 0, 0}, {1000, 0, 0});
    ASSERT_TRUE(AddWallRecord(data, 0, TEntitySet(id)));
    EXPECT_EQ(Row(id).IsFireWall, c.isFire) << c.left;
    EXPECT_EQ(Row(id).Offset, c.offset) << c.left;
  }
  auto* space = new TDbSpace();
  const AcDbObjectId room = drawing.Add(space);
  // A refused entity or an empty set must not use up a wall number, which the last check confirms.
  const int64_t next = g_pkpmCounters.nextWall;
  EXPECT_FALSE(AddWallRecord(data, 0, TEntitySet(room)));
  EXPECT_FALSE(AddWallRecord(data, 0, TEntitySet()));
  EXPECT_EQ(g_pkpmCounters.nextWall, next);
}

TEST_F(PkpmWalls, CurtainWallDivisionPointsAndTexts) {
  // The caller owns the returned wall until it is given to a drawing.
  auto make = [](int columns, int align) {
    auto* c = new TDbCurtainWall();
    c->GetWallData().SetPoints({0, 0, 0}, {6000, 0, 0});
    c->GetWallData().SetElevation(100.0);
    c->GetWallData().SetHeight(3000.0);
    c->SetColNum(columns);
    c->SetColAverage(1);
    c->SetAlignMode(align);
    c->SetColV(60.0);
    c->SetMullionDepth(100.0);
    return c;
  };
  auto xs = [](const TDbCurtainWall& c) {
    TDPtrList<TADSGePointDir2d> points(true);
    GetCurtainWallGridPoints(c, points);
    std::string out;
    // Rounds away noise from the geometry; adding 0.0 turns a negative zero into zero, which %g
    // would otherwise print as "-0".
    auto r = [](double v) { return std::round(v * 1000) / 1000 + 0.0; };
    for (const TADSGePointDir2d* p : points)
      out += win::Utf8FromWide(win::Format(L"%g,%g,%g;", r(p->x), r(p->y), r(p->z)));
    return out;
  };
  std::unique_ptr<TDbCurtainWall> four(make(4, 2));
  // Four equal columns over 6000 give a step of 1500 and five points, both ends included. The z is
  // the wall's elevation.
  EXPECT_EQ(xs(*four), "0,0,100;1500,0,100;3000,0,100;4500,0,100;6000,0,100;");
  // One upright at each end, from elevation 100 to 100 + 3000. These texts part the two points
  // with a comma, where BuildCurveText uses a semicolon.
  EXPECT_EQ(U8(BuildBordCurveText(*four)),
            "{[Line:StartPoint(0.000000,0.000000,100.000000),EndPoint(0.000000,0.000000,3100.000000)]"
            "[Line:StartPoint(6000.000000,0.000000,100.000000),EndPoint(6000.000000,0.000000,3100.000000)]}");
  // Mode 0 moves the points to the right of the baseline, mode 1 to the
  // left; swapped sides turn that round.
  std::unique_ptr<TDbCurtainWall> right(make(1, 0)), left(make(1, 1));
  // The shift is half the mullion depth, 100 / 2 = 50.
  EXPECT_EQ(xs(*right), "0,-50,100;6000,-50,100;");
  EXPECT_EQ(xs(*left), "0,50,100;6000,50,100;");
  left->SetWallFlag(2);
  EXPECT_EQ(xs(*left), "0,-50,100;6000,-50,100;");
  // Columns of their own widths.
  four->SetColAverage(0);
  // The points follow the running sum, 1000 and then 3000. The two columns without a width of
  // their own come out at 1500 each, so the last point is still the wall's end.
  for (double w : {1000.0, 2000.0}) four->GetColWidths().Append(new double(w));
  EXPECT_EQ(xs(*four), "0,0,100;1000,0,100;3000,0,100;4500,0,100;6000,0,100;");

  // Without columns only the start point remains, and so only one border line.
  std::unique_ptr<TDbCurtainWall> none(make(0, 2));
  EXPECT_EQ(xs(*none), "0,0,100;");
  EXPECT_EQ(U8(BuildBordCurveText(*none)),
            "{[Line:StartPoint(0.000000,0.000000,100.000000),EndPoint(0.000000,0.000000,3100.000000)]}");
  // The mullion section at the foot, then at the wall's height.
  const std::string apart = U8(BuildApartCurveText(*none));
  // The section is 60 by 100 about the origin, so its corners are at ±30 and ±50. Searching
  // backwards from position 0 makes this a test of how the text begins.
  EXPECT_EQ(apart.rfind("{[Line:StartPoint(-30.000000,-50.000000,100.000000),EndPoint(30.000000,-50.000000,100.000000)]", 0),
            0u)
      << apart;
  EXPECT_NE(apart.find("[Line:StartPoint(-30.000000,-50.000000,3100.000000),EndPoint(30.000000,-50.000000,3100.000000)]"),
            std::string::npos);
  // Four sides at each of the two levels.
  EXPECT_EQ(qztest::CountOf(apart, "[Line:"), 8u);

  // The record.
  Storeys({0});
  std::unique_ptr<TDbCurtainWall> arc(make(2, 2));
  arc->GetWallData().SetBulge(-0.5);
  // The drawing takes the wall over, so the pointer must let go of it first.
  const AcDbObjectId id = drawing.Add(arc.release());
  const int64_t next = g_pkpmCounters.nextCurtainWall;
  ASSERT_TRUE(AddCurtainWallRecord(data, 0, TEntitySet(id)));
  // A curtain wall also carries wall data, yet the plain wall pass refuses it, so it does not get
  // a row in both tables.
  EXPECT_FALSE(AddWallRecord(data, 0, TEntitySet(id)));
  EXPECT_EQ(data.m_curtainWalls.GetCount(), 1);
  data.m_curtainWalls.ForEach([&](const STCurtainWallRecord& r) {
    EXPECT_EQ(r.ID, next);
    EXPECT_EQ(U8(r.Name), "玻璃幕墙");
    EXPECT_TRUE(r.IsArc);
    EXPECT_EQ(r.Width, 100.0);
    EXPECT_EQ(r.Height, 3000.0);
    EXPECT_EQ(qztest::CountOf(U8(r.BordCurve), "[Line:"), 2u);
  });
}

TEST_F(PkpmWalls, DoorsWindowsAndOpenings) {
  Storeys({0, 3000});
  const AcDbObjectId wall = AddWall({0, 0, 0}, {6000, 0, 0});
  // The wall's row has to exist before its openings are added, because they look up their host id
  // in it.
  ASSERT_TRUE(AddWallRecord(data, 1, TEntitySet(wall)));
  // Builds the opening's data directly, without an entity. Each call needs its own handle, since
  // the handle identifies the row.
  auto opening = [&](int kind, double w, double h, const wchar_t* material, uint64_t handle) {
    TPkpmOpening o;
    o.id = AcDbObjectId(drawing.db(), handle);
    o.kind = kind;
    o.width = w;
    o.height = h;
    o.name = L"M1";
    o.material = material;
    o.location = {1000, 0, 0};
    o.sill = 900;  // the opening's height above its floor, whatever the location's z
    o.rotation = M_PI / 2;
    o.thickness = 240;
    o.hostWall = wall;
    return o;
  };
  const int64_t first = g_pkpmCounters.nextOpening;
  const int64_t firstWindowType = g_pkpmCounters.nextWindowType;
  // Kinds 1 and 3 become windows, 0 and 6 doors, and 2 a hole. Kind 8 is refused and takes no
  // number, so six calls advance the counter by five.
  EXPECT_TRUE(AddOpeningRecord(data, 1, opening(1, 1500, 1800, L"铝合金", 0x9001)));
  EXPECT_TRUE(AddOpeningRecord(data, 1, opening(3, 1500, 1800, L"铝合金", 0x9002)));
  EXPECT_TRUE(AddOpeningRecord(data, 1, opening(0, 900, 2100, L"", 0x9003)));
  EXPECT_TRUE(AddOpeningRecord(data, 1, opening(6, 900, 2100, L"", 0x9004)));
  EXPECT_TRUE(AddOpeningRecord(data, 1, opening(2, 900, 2100, L"", 0x9005)));
  EXPECT_FALSE(AddOpeningRecord(data, 1, opening(8, 900, 2100, L"", 0x9006)));
  EXPECT_EQ(g_pkpmCounters.nextOpening, first + 5);

  // One window type for the two windows of one size and material.
  ASSERT_EQ(data.m_windowTypes.GetCount(), 1);
  data.m_windowTypes.ForEach([&](const STWindowTypeRecord& t) {
    EXPECT_EQ(U8(t.Name), "铝合金-1500-1800");
    EXPECT_EQ(t.PBMaterialsID, 2);
    EXPECT_EQ(t.ID, firstWindowType);
  });
  // The door and the door with window share no profile, so no type.
  std::string doorTypes;
  // The name is material-width-height; an empty material leaves the leading dash and material id
  // 0.
  data.m_doorTypes.ForEach([&](const STDoorTypeRecord& t) { doorTypes += U8(t.Name) + " " + std::to_string(t.PBMaterialsID) + ";"; });
  EXPECT_EQ(doorTypes, "-900-2100 0;-900-2100 0;");
  std::string profiles;
  data.m_profiles.ForEach([&](const STProfileRecord& p) {
    profiles += U8(p.GeometryType) + " " + std::to_string(static_cast<int>(p.BasePoint.x)) + " " +
                std::to_string(p.ParameterCount) + ";";
  });
  // The base point's x is half the width: 750 for the profile both windows share, 450 for each of
  // the two doors. The hole adds no profile.
  EXPECT_EQ(profiles, "Custom 450 4;Rectangle 750 4;Rectangle 450 4;");

  std::string rows;
  int64_t wallRow = FindHostWallId(data, wall);
  // Takes the common base record, so one function prints windows, doors and holes alike. The z of
  // 3900 is the sill of 900 on the storey at 3000. A rotation of 90 degrees gives a direction at
  // right angles to it, with x -1; rounding comes before the cast because the computed value need
  // not be exactly -1.
  auto hosted = [&](const STHostedRecord& r) {
    rows += std::to_string(r.ID - first) + " " + U8(r.Name) + " " + U8(r.PBHostClass) + " " +
            std::to_string(r.PBHostID == wallRow) + " " + std::to_string(static_cast<int>(r.BasePoint.z)) + " " +
            std::to_string(static_cast<int>(std::lround(r.Direct.x))) + ";";
  };
  data.m_windows.ForEach(hosted);
  data.m_doors.ForEach(hosted);
  data.m_holds.ForEach(hosted);
  EXPECT_EQ(rows,
            "0 M1-1500-1800 PBWall 1 3900 -1;1 M1-1500-1800 PBWall 1 3900 -1;2 M1-900-2100 PBWall 1 3900 -1;"
            "3 M1-900-2100 PBWall 1 3900 -1;4 M1-900-2100 PBWall 1 3900 -1;");
  data.m_holds.ForEach([](const STHoldRecord& h) { EXPECT_EQ(h.Depth, 240.0); });
  // An opening whose wall has no row.
  TPkpmOpening lone = opening(2, 100, 100, L"", 0x9007);
  lone.hostWall = AcDbObjectId();
  ASSERT_TRUE(AddOpeningRecord(data, 0, lone));
  // The key is the handle written as hexadecimal text. An opening without a host is still
  // exported, with host id 0.
  EXPECT_EQ(data.m_holds.Find(L"9007")->PBHostID, 0);
}

TEST_F(PkpmWalls, OpeningEntitiesFindTheirWallsRow) {
  Storeys({0, 3000});
  const AcDbObjectId wall = AddWall({0, 0, 0}, {6000, 0, 0});
  auto* window = new TDbOpening();
  window->SetKind(TOpeningData::kWindow);
  window->GetOpeningData().SetWidth(1500);
  window->GetOpeningData().SetHeight(1800);
  window->SetPosition({2000, 0, 900});
  window->SetWallId(wall);
  // On a window this key holds the material; on the walls above the same key holds the fire
  // rating.
  window->GetXDataMap().SetAt(L"Q77s1", L"铝合金");
  const AcDbObjectId id = drawing.Add(window);
  // The walls' pass comes first; the opening is no wall.
  EXPECT_FALSE(AddWallRecord(data, 1, TEntitySet(id)));
  EXPECT_TRUE(AddWallRecord(data, 1, TEntitySet(wall)));
  // Each pass takes only its own kind of entity and reports false for the other, so a mixed
  // selection can go through both.
  EXPECT_FALSE(AddOpeningRecords(data, 1, TEntitySet(wall)));
  EXPECT_TRUE(AddOpeningRecords(data, 1, TEntitySet(id)));
  ASSERT_EQ(data.m_windows.GetCount(), 1);
  data.m_windows.ForEach([&](const STWindowRecord& w) {
    EXPECT_EQ(w.PBHostID, FindHostWallId(data, wall));
    // The entity's own z of 900 is its height above the floor, and the storey adds 3000.
    EXPECT_EQ(w.BasePoint, TADSGePoint3d(2000, 0, 3900));
    EXPECT_EQ(w.SourceId, id);
  });
  data.m_windowTypes.ForEach([](const STWindowTypeRecord& t) { EXPECT_EQ(U8(t.Name), "铝合金-1500-1800"); });
}

}  // namespace
