// Columns, roofs, stairs and axes on a drawing in memory.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "entities_support.h"
#include "host/dbents.h"
#include "kernel/dbarch.h"
#include "kernel/dbconfig.h"
#include "kernel/dbslab.h"
#include "kernel/dbstair.h"
#include "kernel/selection.h"
#include "pkpm/pkpm_axes.h"
#include "pkpm/pkpm_fillers.h"
#include "win/format.h"

namespace {
using namespace PKRECORD;
using qztest::Drawing;

// Drives the fillers for columns, stairs, roofs and axes with entities built in memory and reads
// the resulting rows back from the export data. A test adds an entity to the drawing, passes the
// id it gets in a TEntitySet to a filler, and finds the row again by that same id. Storey 3,
// inserted before each test, supplies the elevation of 6000 and the standard storey 7 seen in the
// expected rows. Row ids come from global counters, so a counter is read before the fill and ids
// are compared with that reading. Axes need one more step: their labels are gathered before the
// axis rows are made.
std::string U8(const CString& s) { return win::Utf8FromWide(s.str()); }
// Rounds to three decimals so that floating-point noise does not reach the compared text. Adding
// 0.0 turns a negative zero into a plain one: -0.0001 rounds to -0, which would otherwise print as
// "-0".
std::string Xyz(const TADSGePoint3d& p) {
  auto r = [](double v) { return std::round(v * 1000) / 1000 + 0.0; };
  return win::Utf8FromWide(win::Format(L"%g,%g,%g", r(p.x), r(p.y), r(p.z)));
}

// Centred on the origin and counter-clockwise from the lower left corner; closing the polygon
// supplies the fourth edge. Rect(500, 400) has its corners at x = ±250 and y = ±200.
QZGePoly2D Rect(double w, double h) {
  QZGePoly2D p;
  p.AppendNode({-w / 2, -h / 2, 0});
  p.AppendNode({w / 2, -h / 2, 0});
  p.AppendNode({w / 2, h / 2, 0});
  p.AppendNode({-w / 2, h / 2, 0});
  p.SetClosed();
  return p;
}

class PkpmColumns : public ::testing::Test {
 protected:
  // The storey id 3 and the standard storey id 7 differ, so a row that mixed the two up would fail
  // its expectations.
  void SetUp() override {
    InitKernelClasses();
    STStoreyRecord s;
    s.ID = 3;
    s.Num = L"3";
    s.Elevation = 6000;
    s.PBStdStoreyID = 7;
    data.m_storeys.Insert(s);
  }
  // Looks a row up through a blank record that carries only the source id, which works because the
  // key is derived from that id. A missing row comes back as a default record, so the caller's
  // expectations fail instead of a null pointer being followed.
  template <class R>
  const R& Row(const TPkpmRecordSet<R>& set, const AcDbObjectId& id) {
    R key;
    key.SourceId = id;
    const R* r = set.Find(key.GetKey());
    static const R none{};
    return r ? *r : none;
  }
  // The z of 55 is the height above the floor, not above the project's zero. On the storey at 6000
  // the foot is therefore expected at 6055 and the top, 3000 higher, at 9055.
  AcDbObjectId Column(int shape, const QZGePoly2D& outline, int material = TColumnData::kConcrete) {
    auto* c = new TDbColumn();
    TColumnData& d = c->GetColumnData();
    d.SetSectionShape(shape);
    d.SetOutlinePoly(outline);
    d.SetLocation({100, 200, 55});
    d.SetHeight(3000);
    d.SetRotation(0.5);
    d.SetMaterial(material);
    return drawing.Add(c);
  }
  Drawing drawing;
  TPkpmExportData data;
};

TEST_F(PkpmColumns, ColumnsShareTypesAndProfilesByKey) {
  // The two counters work differently: nextColumn holds the id the next column will get,
  // lastColumnType the id handed out last. The first column is thus first, but the first type is
  // lastType + 1.
  const int64_t first = g_pkpmCounters.nextColumn, lastType = g_pkpmCounters.lastColumnType;
  const AcDbObjectId a = Column(TColumnData::kRectangle, Rect(500, 400));
  const AcDbObjectId b = Column(TColumnData::kRectangle, Rect(500, 400));
  const AcDbObjectId brick = Column(TColumnData::kRectangle, Rect(500, 400), TColumnData::kBrick);
  QZGePoly2D round;
  // A bulge is the tangent of a quarter of the arc's angle, so 1.0 means a half circle. Two of
  // them between x = -300 and x = 300 close to a full circle of radius 300.
  round.AppendNode({-300, 0, 0}, 1.0);
  round.AppendNode({300, 0, 0}, 1.0);
  round.SetClosed();
  const AcDbObjectId c = Column(TColumnData::kCircle, round);
  // The order matters for the ids checked below: the columns take first to first + 3 in this
  // sequence, and a new type id is spent only at a, brick and c.
  for (const AcDbObjectId& id : {a, b, brick, c}) ASSERT_TRUE(AddColumnRecord(data, 3, TEntitySet(id)));

  const STColumnRecord& ra = Row(data.m_columns, a);
  EXPECT_EQ(ra.ID, first);
  EXPECT_EQ(Row(data.m_columns, c).ID, first + 3);
  // 55 above its floor, on a storey at 6000.
  EXPECT_EQ(Xyz(ra.StartPoint), "100,200,6055");
  EXPECT_EQ(Xyz(ra.EndPoint), "100,200,9055");
  // A column's middle point repeats its foot; it is not the point at half height, which would be
  // 7555.
  EXPECT_EQ(Xyz(ra.MiddlePoint), "100,200,6055");
  EXPECT_EQ(ra.PBStoreyID, 3);
  EXPECT_EQ(ra.PBStdStoreyID, 7);
  EXPECT_DOUBLE_EQ(ra.Rotate, 0.5);
  EXPECT_FALSE(ra.IsArc);
  EXPECT_TRUE(Row(data.m_columns, c).IsArc);

  // Same section and material: one type; another material: its own type
  // on the same profile; the round column its own type and profile.
  EXPECT_EQ(Row(data.m_columns, b).PBColumnTypeID, ra.PBColumnTypeID);
  EXPECT_EQ(ra.PBColumnTypeID, lastType + 1);
  EXPECT_EQ(Row(data.m_columns, brick).PBColumnTypeID, lastType + 2);
  EXPECT_EQ(Row(data.m_columns, c).PBColumnTypeID, lastType + 3);
  EXPECT_EQ(data.m_columnTypes.GetCount(), 3);
  ASSERT_EQ(data.m_profiles.GetCount(), 2);
  std::vector<std::string> profiles;
  data.m_profiles.ForEach([&](const STProfileRecord& p) {
    profiles.push_back(std::to_string(p.ID) + " " + U8(p.Name) + " " + U8(p.GeometryType) + " " + Xyz(p.BasePoint) +
                       " " + std::to_string(p.ParameterCount) + " " + U8(p.RelComponentType));
  });
  // The set is walked in its own order and not by id, so profile 2 comes before profile 1. The
  // base point is half the section's extent each way: 250,200 for 500 by 400, and 300,300 for the
  // circle of radius 300.
  EXPECT_EQ(profiles, (std::vector<std::string>{"2 圆形 Circle 300,300,0 2 column", "1 矩形 Rectangle 250,200,0 4 column"}));
  data.m_columnTypes.ForEach([&](const STColumnTypeRecord& t) {
    EXPECT_TRUE(t.PBProfileID == 1 || t.PBProfileID == 2) << U8(t.Name);
    // A find result of 0 means the type's name starts with the name of the profile it refers to.
    EXPECT_EQ(U8(t.Name).find(t.PBProfileID == 1 ? "矩形-" : "圆形-"), 0u) << U8(t.Name);
  });

  // Not a column: not taken, no id spent.
  const AcDbObjectId other = drawing.Add(new TDbSpace());
  EXPECT_FALSE(AddColumnRecord(data, 3, TEntitySet(other)));
  EXPECT_EQ(g_pkpmCounters.nextColumn, first + 4);
}

// Each kind works out its height and step count in its own way, so the table pairs one configured
// stair with the row it must give. StepNum is the first flight's count where there are several
// flights, while Height covers all of them: 10 and 11 steps of 160 give 10 steps and a height of
// 3360.
TEST_F(PkpmColumns, StairKindsGiveTheirHeightsAndSteps) {
  struct Case {
    TDbStair* stair;
    const char* row;  // width|height|steps|thickness|base
  };
  // Gives the flight stairs common values, so their expected rows differ only by step counts and
  // layout. Flights left out have 0 steps.
  auto flights = [](TDbFlightStair* s, int a, int b, int c = 0, int d = 0) {
    s->SetStepNums(a, b, c, d);
    s->SetStepHeight(160);
    s->SetStepWidth(280);
    s->SetSlabThick(120);
    s->SetLocation({10, 20, 0});
    return s;
  };
  auto* line = new TDbLineStair();
  line->SetStepNum(18), line->SetStepHeight(150), line->SetStepWidth(260), line->SetLocation({1, 2, 3});
  auto* arc = new TDbArcStair();
  // The width of an arc stair is the difference of its radii, 2500 - 1000 = 1500, and its height
  // is 12 * 150 = 1800.
  arc->SetStepNum(12), arc->SetStepHeight(150), arc->SetRadiusOut(2500), arc->SetRadiusIn(1000);
  arc->SetCenter({5, 6, 0});
  auto* multi = new TDbMultiStair();
  // Parameters 0, 1 and 7 come out as width, height and thickness; the step count is derived as
  // 3000 / 150 = 20. This stair's base point is expected at 0,0,0, without the storey's 6000.
  multi->SetParam(0, 1300), multi->SetParam(1, 3000), multi->SetParam(3, 150), multi->SetParam(7, 110);
  auto* cross = static_cast<TDbFlightStair*>(flights(new TDbCrossStair(), 0, 0));
  cross->SetStepNum(12);
  auto* triangle = static_cast<TDbFlightStair*>(flights(new TDbTriangleStair(), 0, 0));
  // The triangle stair counts its steps three times for the height: 3 * 10 * 150 = 4500, while
  // StepNum stays 10.
  triangle->SetStepNum(10), triangle->SetStepHeight(150);
  // The layout decides how many of the flights 9, 9, 4 and 3 count. Unpaired, layout 3 adds up 22
  // steps (3520) and layout 4 adds 25 (4000); paired, every flight counts 9 steps, giving 27
  // (4320) and 36 (5760).
  auto corner = [&](int layout, bool paired) {
    auto* s = flights(new TDbRectCornerStair(), 9, 9, 4, 3);
    s->SetStairNum(layout);
    s->SetPairedFlights(paired);
    return s;
  };
  const Case cases[] = {
      {line, "260|2700|18|100|1,2,6003"},
      {arc, "1500|1800|12|100|5,6,6000"},
      {multi, "1300|3000|20|110|0,0,0"},
      {flights(new TDbRectStair(), 10, 11), "280|3360|10|120|10,20,6000"},
      {flights(new TDbParallelStair(), 10, 11), "280|3360|10|120|10,20,6000"},
      {flights(new TDbCornerStair(), 8, 10), "280|2880|8|120|10,20,6000"},
      {flights(new TDbDoubleMulStair(), 8, 8, 4), "280|3200|8|120|10,20,6000"},
      {cross, "280|1920|12|120|10,20,6000"},
      {flights(new TDbScissorsStair(), 9, 9), "280|2880|9|120|10,20,6000"},
      {triangle, "280|4500|10|120|10,20,6000"},
      {corner(2, false), "280|2880|9|120|10,20,6000"},
      {corner(3, true), "280|4320|9|120|10,20,6000"},
      {corner(3, false), "280|3520|9|120|10,20,6000"},
      {corner(4, true), "280|5760|9|120|10,20,6000"},
      {corner(4, false), "280|4000|9|120|10,20,6000"},
  };
  for (const Case& c : cases) {
    const std::string dxf = win::Utf8FromWide(c.stair->isA()->dxfName());
    const AcDbObjectId id = drawing.Add(c.stair);
    // Read afresh for each stair, since every accepted one moves the counter on.
    const int64_t next = g_pkpmCounters.nextStair;
    ASSERT_TRUE(AddStairRecord(data, 3, TEntitySet(id))) << dxf;
    const STStairRecord& r = Row(data.m_stairs, id);
    EXPECT_EQ(r.ID, next);
    EXPECT_EQ(r.Width, r.Length);
    EXPECT_EQ(Xyz(r.Direct), "0,0,1");
    EXPECT_EQ(win::Utf8FromWide(win::Format(L"%g|%g|%d|%g|", r.Width, r.Height, r.StepNum, r.Thickness)) +
                  Xyz(r.BasePoint),
              c.row)
        << dxf;
  }
  const AcDbObjectId column = Column(TColumnData::kRectangle, Rect(500, 400));
  EXPECT_FALSE(AddStairRecord(data, 3, TEntitySet(column)));
}

TEST_F(PkpmColumns, SlopeRoofOnItsStorey) {
  auto* roof = new TDbSlopeRoof();
  roof->SetThickness(150);
  roof->GetSlopeRoof().InitEqualSlope(Rect(4000, 2000), 0.4);
  const AcDbObjectId id = drawing.Add(roof);
  // A roof without an outline is still accepted and gets a row, but one with storey 0 and an empty
  // border text.
  auto* empty = new TDbSlopeRoof();
  const AcDbObjectId none = drawing.Add(empty);
  ASSERT_TRUE(AddRoofRecord(data, 3, TEntitySet(id)));
  ASSERT_TRUE(AddRoofRecord(data, 3, TEntitySet(none)));
  const STRoofRecord& r = Row(data.m_roofs, id);
  EXPECT_EQ(r.Thickness, 150);
  EXPECT_EQ(r.PBStoreyID, 3);
  EXPECT_EQ(r.PBStdStoreyID, 7);
  EXPECT_EQ(r.CurveBorderCount, 4);
  EXPECT_DOUBLE_EQ(r.BorderAngle, 0.4);
  // Searching backwards from position 0 can only match at the start, so this checks the first
  // edge's start point alone: the lower left corner, raised to the storey's 6000.
  EXPECT_EQ(U8(r.CurveBorderText).rfind("{[Line:StartPoint(-2000.000000,-1000.000000,6000.000000);", 0), 0u)
      << U8(r.CurveBorderText);
  // No outline: no storey.
  EXPECT_EQ(Row(data.m_roofs, none).PBStoreyID, 0);
  EXPECT_EQ(U8(Row(data.m_roofs, none).CurveBorderText), "{}");
}

// The kinds differ in what they carry over. The standard storey stays 0 for all of them, only the
// mount roof reports its angle of 0.3, and without an outline the dual slope roof loses its storey
// while the cusp roof keeps it.
TEST_F(PkpmColumns, OtherRoofKindsOnTheirStorey) {
  struct Case {
    TDbPlainRoof* roof;
    bool outline;
    const char* row;  // storey|std storey|angle|segments
  };
  auto make = [](TDbPlainRoof* roof, bool outline) {
    roof->SetThickness(100);
    roof->SetSlopeAngle1(0.3);
    if (outline) roof->SetOutlinePoly(Rect(4000, 2000));
    return roof;
  };
  const Case cases[] = {
      {make(new TDbDualSlopeRoof(), true), true, "3|0|0|4"},
      {make(new TDbDualSlopeRoof(), false), false, "0|0|0|0"},
      {make(new TDbCuspRoof(), true), true, "3|0|0|4"},
      {make(new TDbCuspRoof(), false), false, "3|0|0|0"},
      {make(new TDbMountRoof(), true), true, "3|0|0.3|4"},
  };
  for (const Case& c : cases) {
    const std::string dxf = win::Utf8FromWide(c.roof->isA()->dxfName());
    const AcDbObjectId id = drawing.Add(c.roof);
    const int64_t next = g_pkpmCounters.nextRoof;
    ASSERT_TRUE(AddRoofRecord(data, 3, TEntitySet(id))) << dxf;
    const STRoofRecord& r = Row(data.m_roofs, id);
    EXPECT_EQ(r.ID, next);
    EXPECT_EQ(r.Thickness, 100);
    EXPECT_EQ(win::Utf8FromWide(win::Format(L"%I64d|%I64d|%g|%d", static_cast<long long>(r.PBStoreyID),
                                            static_cast<long long>(r.PBStdStoreyID), r.BorderAngle,
                                            r.CurveBorderCount)),
              c.row)
        << dxf;
    // The outline in its storey, as a slope roof's.
    if (c.outline) {
      EXPECT_EQ(U8(r.CurveBorderText).rfind("{[Line:StartPoint(-2000.000000,-1000.000000,6000.000000);", 0), 0u) << dxf;
    }
  }
  const AcDbObjectId column = Column(TColumnData::kRectangle, Rect(500, 400));
  EXPECT_FALSE(AddRoofRecord(data, 3, TEntitySet(column)));
}

class PkpmAxes : public PkpmColumns {
 protected:
  // The layer is set before the entity joins the drawing because it decides whether a line counts
  // as an axis: the same kind of line on layer 0 gets neither a row nor an id.
  AcDbObjectId OnLayer(AcDbEntity* e, const wchar_t* layer) {
    drawing.Layer(layer);
    e->setLayer(layer);
    return drawing.Add(e);
  }
  // Prints each row as id, arc flag, name, start, middle and end, with the id relative to base, in
  // the order in which the set is walked.
  std::vector<std::string> Axes() {
    std::vector<std::string> rows;
    data.m_axes.ForEach([&](const STAxisRecord& a) {
      rows.push_back(std::to_string(a.ID - base) + "|" + std::to_string(a.IsArc) + "|" + U8(a.Name) + "|" +
                     Xyz(a.StartPoint) + "|" + Xyz(a.MiddlePoint) + "|" + Xyz(a.EndPoint));
    });
    return rows;
  }
  // Initialised when the fixture is constructed, before the test body runs, so it is the first
  // axis id this test can hand out.
  int64_t base = g_pkpmCounters.nextAxis;
};

TEST_F(PkpmAxes, LabelsByTheirEndsAndIdsForEveryAxisEntity) {
  auto* labels = new TDbAxisLabelSet();
  labels->AddAxis(QZGeCurveSegment({0, 0, 0}, {0, 9000, 0}), 0, L"1", 1);
  // Two labels at one point: the first gathered names the axis.
  labels->AddAxis(QZGeCurveSegment({6000.0005, -1000, 0}, {6000.0005, 9000, 50}), 0, L"2", 1);
  // Its first end lies exactly on the line at x = 6000, yet label 2, gathered earlier and 0.0005
  // away, wins there. Its other end at -5,-5 names the last line.
  labels->AddAxis(QZGeCurveSegment({6000, -1000, 0}, {-5, -5, 0}), 0, L"2b", 1);
  // An end 0.0015 away from the line's end is too far to match, and the end at y = 0 meets no line
  // end, so that axis stays nameless.
  labels->AddAxis(QZGeCurveSegment({7000, 0, 0}, {7000.0015, 9000, 0}), 0, L"far", 1);
  labels->AddAxis(QZGeCurveSegment({1000, 0, 0}, {0, 1000, 0}), 1, L"A", 1);
  OnLayer(labels, LAY_AXIS_TEXT);
  std::vector<AcDbObjectId> ids;
  ids.push_back(OnLayer(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(0, 9000, 0)), LAY_AXIS));
  ids.push_back(OnLayer(new AcDbLine(AcGePoint3d(6000, 9000, 0), AcGePoint3d(6000, -1000, 0)), LAY_AXIS));
  ids.push_back(OnLayer(new AcDbLine(AcGePoint3d(7000, 9000, 0), AcGePoint3d(7000, 100, 0)), LAY_AXIS));
  // Neither a line nor an arc, but on the layer: it still takes an id.
  ids.push_back(OnLayer(new AcDbCircle(AcGePoint3d(0, 0, 0), AcGeVector3d(0, 0, 1), 10), LAY_AXIS));
  ids.push_back(OnLayer(new AcDbArc(AcGePoint3d(0, 0, 0), 1000, 0, M_PI / 2), LAY_AXIS));
  ids.push_back(OnLayer(new AcDbArc(AcGePoint3d(5, 5, 0), 0, 0, M_PI / 2), LAY_AXIS));  // no radius
  ids.push_back(OnLayer(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 1, 0)), L"0"));  // not an axis
  ids.push_back(OnLayer(new AcDbLine(AcGePoint3d(-5, -5, 0), AcGePoint3d(-5, 100, 0)), LAY_AXIS));

  TPickEntSet floor;
  ASSERT_EQ(floor.Get(L"X"), RTNORM);
  // Must run before the axis rows are made, because they take their names from the labels gathered
  // here. Five labels with two ends each give ten entries; entry 3 is the second end of label 2.
  CollectAxisLabels(data, floor);
  ASSERT_EQ(data.m_axisLabels.size(), 10u);
  EXPECT_EQ(U8(data.m_axisLabels[3].text), "2");
  for (const AcDbObjectId& id : ids) AddAxisRecords(data, 3, TEntitySet(id));
  // Seven of the eight entities lie on the axis layer. The circle and the arc without radius use
  // up ids 3 and 5 but leave no row, hence the gaps in the expected ids.
  EXPECT_EQ(g_pkpmCounters.nextAxis - base, 7);
  // Ordered by name, then id; the axis without a label has an empty name.
  // Every end in the storey (at 6000): the row names none, its height does.
  EXPECT_EQ(Axes(), (std::vector<std::string>{
                        "2|0||7000,9000,6000|0,0,0|7000,100,6000",
                        "0|0|1|0,0,6000|0,0,0|0,9000,6000",
                        "1|0|2|6000,9000,6000|0,0,0|6000,-1000,6000",
                        "6|0|2b|-5,-5,6000|0,0,0|-5,100,6000",
                        "4|1|A|1000,0,6000|707.107,707.107,6000|0,1000,6000",
                    }));
}
}  // namespace
