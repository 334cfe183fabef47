// The line tools through the console host on small drawings: TLineToPoly
// with its options dialog, TLineBk over a dragged rectangle and
// TMakeLinesMerge with its picks. Each test saves a drawing, runs the
// command on it, saves it again and reads back what the drawing holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "support/gcc_restrict.h"
#include "host/dbents.h"
#include "host/dbpoly2d.h"
#include "host/dbsymtb.h"
#include "support/host_run.h"
#include "win/format.h"
#include "win/wstr.h"

using qztest::CountOf;
using qztest::HostRun;
using qztest::RunCadhost;
using qztest::TempProfile;

namespace {

// A drawing built in the test and saved where the host opens it.
class Drawing {
 public:
  // The first flag asks for a default drawing, so the layer table and model space exist when Add
  // opens them. ReadBack passes false there, since readDwgFile fills its database.
  Drawing() : db_(true, true) {}
  // Returns the text "#" plus the entity's handle, which the tests put into scripts as a pick and
  // compare with Shape::handle. A layer the drawing lacks is made by Add.
  std::string Line(double x1, double y1, double x2, double y2, const wchar_t* layer = L"0") {
    return Add(new AcDbLine(AcGePoint3d(x1, y1, 0), AcGePoint3d(x2, y2, 0)), layer);
  }
  // A line whose properties `set` changes before it is added.
  template <class F>
  std::string LineWith(double x1, double y1, double x2, double y2, F set) {
    auto* line = new AcDbLine(AcGePoint3d(x1, y1, 0), AcGePoint3d(x2, y2, 0));
    // `set` changes the layer through this string and not on the line itself: Add calls setLayer
    // with it afterwards and would overwrite a layer set directly.
    std::wstring layer = L"0";
    set(line, layer);
    return Add(line, layer.c_str());
  }
  // The angles are in radians, running counterclockwise from +X, so 0 to M_PI is the upper half of
  // the circle.
  std::string Arc(double x, double y, double r, double from, double to) {
    return Add(new AcDbArc(AcGePoint3d(x, y, 0), r, from, to), L"0");
  }
  std::string Circle(double x, double y, double r) {
    return Add(new AcDbCircle(AcGePoint3d(x, y, 0), AcGeVector3d::kZAxis, r), L"0");
  }
  std::string Polyline(const std::vector<AcGePoint2d>& points, bool closed = false) {
    auto* pl = new AcDbPolyline();
    // Inserting at index numVerts() appends, which keeps the vertices in the order given.
    for (const auto& p : points) pl->addVertexAt(pl->numVerts(), p);
    pl->setClosed(closed);
    return Add(pl, L"0");
  }
  // Builds the older polyline kind, which ReadBack reports as POLYLINE, while Polyline above gives
  // LWPOLYLINE. Tests use the difference to see that a command has converted one into the other.
  std::string Polyline2d(const std::vector<AcGePoint2d>& points) {
    AcGePoint3dArray vertices;
    for (const auto& p : points) vertices.append(AcGePoint3d(p.x, p.y, 0));
    return Add(new AcDb2dPolyline(AcDb::k2dSimplePoly, vertices), L"0");
  }
  // Must run before RunOn or ReadBack, because path() is empty until then. The file name is fixed,
  // so two drawings in one profile would overwrite each other. A failed ASSERT leaves this
  // function and not the test that called it.
  void Save(const TempProfile& profile) {
    path_ = (profile.path() / "t.dwg").string();
    ASSERT_EQ(db_.saveAs(win::WideFromUtf8(path_).c_str()), Acad::eOk);
  }
  const std::string& path() const { return path_; }

 private:
  // Makes the layer if needed, appends the entity to model space and returns its handle text. The
  // entity comes in freshly allocated; once appended it belongs to the database, so it is closed
  // here and not deleted.
  std::string Add(AcDbEntity* e, const wchar_t* layer) {
    AcDbLayerTable* layers = nullptr;
    db_.getLayerTable(layers, AcDb::kForWrite);
    // Tests put many entities on one layer, so the record is added the first time and found on
    // later calls.
    if (!layers->has(layer)) {
      auto* rec = new AcDbLayerTableRecord();
      rec->setName(layer);
      layers->add(rec);
      rec->close();
    }
    layers->close();
    e->setLayer(layer);  // after the table has it
    AcDbBlockTableRecord* ms = nullptr;
    acdbOpenObject(ms, db_.modelSpaceId(), AcDb::kForWrite);
    AcDbObjectId id;
    // The id, and with it the handle, exists only once the entity is in the database, so the
    // returned text has to be built after this call.
    ms->appendAcDbEntity(id, e);
    e->close();
    ms->close();
    // ReadBack forms its handles in the same way, so a test can compare the two strings directly
    // to tell whether an entity survived or was replaced.
    QZ_RESTRICT_FALSE_POSITIVE_BEGIN
    return "#" + win::Utf8FromWide(id.handle().text());
    QZ_RESTRICT_FALSE_POSITIVE_END
  }
  AcDbDatabase db_;
  std::string path_;
};

// What the drawing holds after the run, one entry per live entity.
struct Shape {
  std::string kind;  // LINE, ARC, CIRCLE, LWPOLYLINE, POLYLINE
  std::string handle;
  std::string layer;
  // A LINE has its start at [0] and its end at [1]; an ARC adds its middle at [2]. A POLYLINE
  // gives its two ends and not its vertices, because ReadBack treats it as a general curve.
  std::vector<AcGePoint3d> points;  // polyline vertices; curve ends (and an arc's middle)
};

// Loads the saved file into a database of its own, so the tests see what the command wrote and not
// the drawing built in memory. Call it after RunOn, whose QSAVE writes that file.
std::vector<Shape> ReadBack(const std::string& path) {
  std::vector<Shape> out;
  AcDbDatabase db(false, true);
  EXPECT_EQ(db.readDwgFile(win::WideFromUtf8(path).c_str()), Acad::eOk);
  AcDbBlockTableRecord* ms = nullptr;
  // An empty list comes back when model space cannot be opened, so the size checks in the tests
  // fail as well.
  if (acdbOpenObject(ms, db.modelSpaceId(), AcDb::kForRead) != Acad::eOk) return out;
  for (const AcDbObjectId& id : ms->entityIds()) {
    AcDbEntity* e = nullptr;
    if (acdbOpenObject(e, id, AcDb::kForRead) != Acad::eOk) continue;
    Shape s;
    s.kind = win::Utf8FromWide(e->isA()->dxfName());
    QZ_RESTRICT_FALSE_POSITIVE_BEGIN
    s.handle = "#" + win::Utf8FromWide(id.handle().text());
    QZ_RESTRICT_FALSE_POSITIVE_END
    s.layer = win::Utf8FromWide(e->layer());
    // AcDbPolyline is itself an AcDbCurve, so it has to be tried first; the curve branch would
    // record its two ends and lose the vertices between them.
    if (auto* pl = AcDbPolyline::cast(e)) {
      for (unsigned i = 0; i < pl->numVerts(); ++i) {
        AcGePoint3d p;
        pl->getPointAt(i, p);
        s.points.push_back(p);
      }
    } else if (auto* c = AcDbCurve::cast(e)) {
      AcGePoint3d a, b;
      c->getStartPoint(a);
      c->getEndPoint(b);
      s.points = {a, b};
      // Two ends fit both the arc and the rest of its circle. The point at the middle parameter
      // tells which way the arc bulges: the half circle from (100, 0) to (100, 40) has it at (120,
      // 20) or (80, 20).
      double from = 0, to = 0;
      AcGePoint3d mid;
      if (AcDbArc::cast(e) && c->getStartParam(from) == Acad::eOk && c->getEndParam(to) == Acad::eOk &&
          c->getPointAtParam((from + to) / 2, mid) == Acad::eOk)
        s.points.push_back(mid);
    }
    out.push_back(s);
    e->close();
  }
  ms->close();
  return out;
}

// Returns int so that it compares with plain literals and with the int fields of the case tables
// without a signed/unsigned mismatch.
int CountKind(const std::vector<Shape>& shapes, const std::string& kind) {
  return static_cast<int>(std::count_if(shapes.begin(), shapes.end(), [&](const Shape& s) { return s.kind == kind; }));
}

// Whether some line runs between the two points (either way).
bool HasLine(const std::vector<Shape>& shapes, AcGePoint3d a, AcGePoint3d b) {
  // The ends must match within 1e-6, so a longer line that merely covers the two points does not
  // count: (0, 0) to (200, 0) is no match for (0, 0) to (100, 0).
  AcGeTol tol;
  tol.setEqualPoint(1e-6);
  for (const auto& s : shapes) {
    // Other kinds are passed over before their points are read, so an arc or polyline with the
    // same ends is not taken for a line.
    if (s.kind != "LINE") continue;
    if ((s.points[0].isEqualTo(a, tol) && s.points[1].isEqualTo(b, tol)) ||
        (s.points[0].isEqualTo(b, tol) && s.points[1].isEqualTo(a, tol)))
      return true;
  }
  return false;
}

// Runs the script on the saved drawing and lets QSAVE write the result over the same file, where
// ReadBack finds it. A script that ends in a newline leaves an empty line before QSAVE. A bad exit
// code fails the test but still returns the run, so the later checks add their own output.
HostRun RunOn(const TempProfile& profile, const Drawing& drawing, const std::string& script) {
  HostRun r = RunCadhost(profile, script + "\nQSAVE\n", {"/i", drawing.path()});
  EXPECT_EQ(r.exitCode, 0) << r.transcript << r.errors;
  return r;
}

// ---- TLineToPoly ----------------------------------------------------------------------

TEST(LineToPoly, FirstRunShowsDefaultsAndJoinsTouchingCurves) {
  // The options are remembered in the profile, so the defaults show up only in a fresh one:
  // erasing the originals is on, the three same-property boxes are off and the precision is 0.000.
  TempProfile profile;
  Drawing d;
  std::string a = d.Line(0, 0, 100, 0), b = d.Line(100, 0, 100, 100), c = d.Line(100, 100, 0, 100);
  d.Save(profile);
  HostRun r = RunOn(profile, d, "TLineToPoly\n" + a + " " + b + " " + c + "\n");
  EXPECT_NE(r.transcript.find("线变复线"), std::string::npos) << r.transcript;
  EXPECT_NE(r.transcript.find("[√] 删除原有线"), std::string::npos) << r.transcript;
  EXPECT_NE(r.transcript.find("[ ] 同一图层"), std::string::npos);
  EXPECT_NE(r.transcript.find("[ ] 同一颜色"), std::string::npos);
  EXPECT_NE(r.transcript.find("[ ] 同一线型"), std::string::npos);
  EXPECT_NE(r.transcript.find("编辑框: 0.000"), std::string::npos);
  EXPECT_NE(r.transcript.find("请选择要合并的线："), std::string::npos);
  auto shapes = ReadBack(d.path());
  ASSERT_EQ(shapes.size(), 1u) << r.transcript;
  EXPECT_EQ(shapes[0].kind, "LWPOLYLINE");
  // Three segments that share two corners give four vertices. The ends (0, 0) and (0, 100) do not
  // touch, so there is no closing segment.
  EXPECT_EQ(shapes[0].points.size(), 4u);
}

// The selection prompt stands on the line as the dialog left it.
TEST(LineToPoly, TwoDPolylinesAreJoinedWithLinesToo) {
  TempProfile profile;
  Drawing d;
  // The line lies between two 2-D polylines, so a single result means that it was joined to one at
  // both of its ends.
  std::string a = d.Polyline2d({{0, 0}, {100, 0}}), b = d.Line(100, 0, 100, 100), c = d.Polyline2d({{100, 100}, {0, 100}});
  d.Save(profile);
  HostRun r = RunOn(profile, d, "TLineToPoly\n" + a + " " + b + " " + c + "\n");
  EXPECT_EQ(r.transcript.find("\n请选择要合并的线："), std::string::npos) << r.transcript;
  EXPECT_NE(r.transcript.find("请选择要合并的线："), std::string::npos) << r.transcript;
  auto shapes = ReadBack(d.path());
  ASSERT_EQ(shapes.size(), 1u) << r.transcript;
  EXPECT_EQ(shapes[0].kind, "LWPOLYLINE");
  EXPECT_EQ(shapes[0].points.size(), 4u);
}

// There is nothing to join here. The unchanged handle shows that the same entity is still there,
// and not a new polyline of the same shape.
TEST(LineToPoly, SinglePolylineIsLeftAlone) {
  TempProfile profile;
  Drawing d;
  std::string p = d.Polyline({{0, 0}, {50, 0}, {50, 50}});
  d.Save(profile);
  RunOn(profile, d, "TLineToPoly\n" + p + "\n");
  auto shapes = ReadBack(d.path());
  ASSERT_EQ(shapes.size(), 1u);
  EXPECT_EQ(shapes[0].handle, p);
}

// Box 1001 is the one for erasing the originals. With it off the line stays and the polyline is
// added to it, which also shows that a single line is converted with no partner to join.
TEST(LineToPoly, KeepingTheOriginalsLeavesACopyBesideThePolyline) {
  TempProfile profile;
  Drawing d;
  std::string a = d.Line(0, 0, 100, 0);
  d.Save(profile);
  RunOn(profile, d, "TLineToPoly\n@uncheck 1001\n" + a + "\n");
  auto shapes = ReadBack(d.path());
  EXPECT_EQ(CountKind(shapes, "LINE"), 1);
  EXPECT_EQ(CountKind(shapes, "LWPOLYLINE"), 1);
  EXPECT_TRUE(HasLine(shapes, {0, 0, 0}, {100, 0, 0}));
}

// Each case checks one box and gives the middle of three touching lines a different value for that
// property, which must keep it from joining either neighbour. With the boxes off the three would
// become one polyline.
TEST(LineToPoly, SamePropertyBoxesKeepTouchingCurvesApart) {
  // ByLayer (256) and ByBlock (0) are colours like any other.
  struct Case {
    const char* box;
    // A plain function pointer is enough, since the lambdas capture nothing. The parameters are
    // those LineWith passes to `set`.
    void (*set)(AcDbLine*, std::wstring&);
  } cases[] = {
      {"1002", [](AcDbLine*, std::wstring& layer) { layer = L"B"; }},
      {"1003", [](AcDbLine* l, std::wstring&) { l->setColorIndex(0); }},
      {"1004", [](AcDbLine* l, std::wstring&) { l->setLinetype(L"Continuous"); }},
  };
  for (const auto& c : cases) {
    // A profile for each case keeps the box checked in one case from being remembered into the
    // next, where two conditions would then apply at once.
    TempProfile profile;
    Drawing d;
    std::string a = d.Line(0, 0, 100, 0), b = d.LineWith(100, 0, 200, 0, c.set), e = d.Line(200, 0, 300, 0);
    d.Save(profile);
    RunOn(profile, d, std::string("TLineToPoly\n@check ") + c.box + "\n" + a + " " + b + " " + e + "\n");
    auto shapes = ReadBack(d.path());
    // a and e share the property but do not touch: each turns into a polyline.
    EXPECT_EQ(CountKind(shapes, "LWPOLYLINE"), 3) << c.box;
    EXPECT_EQ(CountKind(shapes, "LINE"), 0) << c.box;
  }
}

TEST(LineToPoly, PrecisionJoinsGapsInTheSecondPass) {
  // The two lines lie 0.5 apart. A precision of 1 covers the gap and gives one polyline; 0.1 does
  // not, and each line becomes a polyline of its own.
  struct Case {
    const char* precision;
    size_t polylines;
  } cases[] = {{"1", 1}, {"0.1", 2}};
  for (const auto& c : cases) {
    TempProfile profile;
    Drawing d;
    std::string a = d.Line(0, 0, 100, 0), b = d.Line(100.5, 0, 200, 0);
    d.Save(profile);
    // Control 1000 is the edit box that holds the precision.
    RunOn(profile, d, std::string("TLineToPoly\n@text 1000 ") + c.precision + "\n" + a + " " + b + "\n");
    auto shapes = ReadBack(d.path());
    EXPECT_EQ(shapes.size(), c.polylines) << c.precision;
    EXPECT_EQ(CountKind(shapes, "LWPOLYLINE"), static_cast<int>(c.polylines)) << c.precision;
  }
}

// Ends apart by less than the precision are joined without bending a
// segment: straight ones meet where their lines do, parallel ones beside
// each other are bridged.
TEST(LineToPoly, GapsAreClosedWithoutBendingASegment) {
  // In "corner" the lines x = 100 and y = 100 meet at (100, 100), so the second is drawn back from
  // 100.5 and stays level. In "one line" the end at 100 is kept and 100.5 dropped. In "beside" the
  // ends are about 0.71 apart, less than the precision of 1, but the lines never meet, so both
  // ends stay and a short segment links them.
  struct Case {
    const char* name;
    // Start x, start y, end x and end y of each line.
    double l1[4], l2[4];
    std::vector<AcGePoint2d> want;
  } cases[] = {
      {"corner", {100, 0, 100, 100}, {100.5, 100, 200, 100}, {{100, 0}, {100, 100}, {200, 100}}},
      {"one line", {0, 0, 100, 0}, {100.5, 0, 200, 0}, {{0, 0}, {100, 0}, {200, 0}}},
      {"beside", {0, 0, 100, 0}, {100.5, 0.5, 200, 0.5}, {{0, 0}, {100, 0}, {100.5, 0.5}, {200, 0.5}}},
  };
  for (const auto& c : cases) {
    TempProfile profile;
    Drawing d;
    std::string a = d.Line(c.l1[0], c.l1[1], c.l1[2], c.l1[3]), b = d.Line(c.l2[0], c.l2[1], c.l2[2], c.l2[3]);
    d.Save(profile);
    RunOn(profile, d, "TLineToPoly\n@text 1000 1\n" + a + " " + b + "\n");
    auto shapes = ReadBack(d.path());
    ASSERT_EQ(shapes.size(), 1u) << c.name;
    // The loop below indexes both lists by the wanted size, so a different vertex count has to
    // stop the test here.
    ASSERT_EQ(shapes[0].points.size(), c.want.size()) << c.name;
    // Vertices are compared in order, so the polyline must also start at the first line's start
    // and run in its direction.
    for (size_t i = 0; i < c.want.size(); ++i)
      EXPECT_LT(shapes[0].points[i].distanceTo({c.want[i].x, c.want[i].y, 0}), 1e-9)
          << c.name << " " << i << ": " << shapes[0].points[i].x << "," << shapes[0].points[i].y;
  }
}

TEST(LineToPoly, OptionsAreRememberedEvenWhenThePickIsCancelled) {
  TempProfile profile;
  Drawing d;
  d.Line(0, 0, 100, 0);
  d.Save(profile);
  // Four runs share one profile. The first opens with 0.000 and stores 1.23456, the second shows
  // it as 1.235, the third stores "abc" and the fourth shows 0.000 again. That makes 0.000 appear
  // twice, in the first and last dialogs.
  HostRun r = RunOn(profile, d,
                  "TLineToPoly\n@text 1000 1.23456\n@check 1004\n@uncheck 1001\n<esc>\n"
                  "TLineToPoly\n<esc>\n"
                  "TLineToPoly\n@text 1000 abc\n<esc>\nTLineToPoly\n<esc>\n");
  EXPECT_NE(r.transcript.find("编辑框: 1.235"), std::string::npos) << r.transcript;
  EXPECT_NE(r.transcript.find("[√] 同一线型"), std::string::npos);
  EXPECT_NE(r.transcript.find("[ ] 删除原有线"), std::string::npos);
  // A text that is no number is remembered as 0.
  EXPECT_EQ(CountOf(r.transcript, "编辑框: 0.000"), 2u) << r.transcript;
  // All four picks were cancelled, so the single line is still there and nothing has been added.
  EXPECT_EQ(ReadBack(d.path()).size(), 1u);
}

// ---- TLineBk --------------------------------------------------------------------------

TEST(LineBreak, CrossingInsideTheRectangleCutsBothLines) {
  TempProfile profile;
  Drawing d;
  d.Line(0, 50, 100, 50);
  d.Line(50, 0, 50, 100);
  d.Save(profile);
  // The two points are opposite corners of the rectangle, and the crossing at (50, 50) lies inside
  // it.
  HostRun r = RunOn(profile, d, "TLineBk\n40,40\n60,60\n<esc>\n");
  EXPECT_NE(r.transcript.find("请框选需要打断交点的范围："), std::string::npos);
  // The message comes once for the rectangle, although two lines were cut.
  EXPECT_EQ(CountOf(r.transcript, "区域内交点已打断"), 1u) << r.transcript;
  auto shapes = ReadBack(d.path());
  ASSERT_EQ(shapes.size(), 4u);
  EXPECT_TRUE(HasLine(shapes, {0, 50, 0}, {50, 50, 0}));
  EXPECT_TRUE(HasLine(shapes, {50, 50, 0}, {100, 50, 0}));
  EXPECT_TRUE(HasLine(shapes, {50, 0, 0}, {50, 50, 0}));
  EXPECT_TRUE(HasLine(shapes, {50, 50, 0}, {50, 100, 0}));
}

// The first rectangle reaches up to y = 45, below the crossing at (50, 50), though the upright
// line passes through it. The second has the crossing on its left edge x = 50, which does not
// count as inside.
TEST(LineBreak, CrossingOutsideOrOnTheRectangleIsLeft) {
  for (const char* corners : {"10,40\n60,45\n", "50,40\n60,60\n"}) {
    TempProfile profile;
    Drawing d;
    d.Line(0, 50, 100, 50);
    d.Line(50, 0, 50, 100);
    d.Save(profile);
    HostRun r = RunOn(profile, d, std::string("TLineBk\n") + corners + "<esc>\n");
    EXPECT_EQ(CountOf(r.transcript, "区域内交点已打断"), 0u) << corners;
    EXPECT_EQ(ReadBack(d.path()).size(), 2u) << corners;
  }
}

TEST(LineBreak, ArcIsCutWhereALineCrossesIt) {
  TempProfile profile;
  Drawing d;
  // The upper half of a circle of radius 20 about (50, 50). The line x = 50 meets it at (50, 70)
  // and nowhere else, so both are cut into two.
  d.Arc(50, 50, 20, 0, M_PI);
  d.Line(50, 0, 50, 100);
  d.Save(profile);
  RunOn(profile, d, "TLineBk\n40,60\n60,80\n<esc>\n");
  auto shapes = ReadBack(d.path());
  ASSERT_EQ(CountKind(shapes, "ARC"), 2);
  EXPECT_EQ(CountKind(shapes, "LINE"), 2);
  EXPECT_TRUE(HasLine(shapes, {50, 0, 0}, {50, 70, 0}));
  for (const auto& s : shapes) {
    if (s.kind == "ARC") {
      // The cut is the end of one piece and the start of the other, so either end may lie there.
      EXPECT_TRUE(s.points[0].distanceTo({50, 70, 0}) < 1e-6 || s.points[1].distanceTo({50, 70, 0}) < 1e-6);
    }
  }
}

TEST(LineBreak, CirclesCutButStayWholeAndJunctionsCutOnlyTheThrough) {
  TempProfile profile;
  Drawing d;
  d.Line(0, 50, 100, 50);
  // The circle meets the first line at x = 30 and x = 70, and the upright line touches it at x =
  // 80. That cuts it into 0-30, 30-70, 70-80 and 80-100; with the uncut upright line that makes
  // five lines.
  d.Circle(50, 50, 20);
  d.Line(80, 0, 80, 50);  // T-junction on the first line
  d.Save(profile);
  RunOn(profile, d, "TLineBk\n-10,-10\n110,110\n<esc>\n");
  auto shapes = ReadBack(d.path());
  EXPECT_EQ(CountKind(shapes, "CIRCLE"), 1);
  EXPECT_TRUE(HasLine(shapes, {0, 50, 0}, {30, 50, 0}));
  EXPECT_TRUE(HasLine(shapes, {30, 50, 0}, {70, 50, 0}));
  EXPECT_TRUE(HasLine(shapes, {70, 50, 0}, {80, 50, 0}));
  EXPECT_TRUE(HasLine(shapes, {80, 50, 0}, {100, 50, 0}));
  EXPECT_TRUE(HasLine(shapes, {80, 0, 0}, {80, 50, 0}));
  EXPECT_EQ(CountKind(shapes, "LINE"), 5);
}

TEST(LineBreak, ThreeLinesThroughOnePointAreEachCutOnce) {
  TempProfile profile;
  Drawing d;
  d.Line(0, 50, 100, 50);
  d.Line(50, 0, 50, 100);
  d.Line(0, 0, 100, 100);
  d.Save(profile);
  RunOn(profile, d, "TLineBk\n40,40\n60,60\n<esc>\n");
  auto shapes = ReadBack(d.path());
  EXPECT_EQ(CountKind(shapes, "LINE"), 6);
  // Each pair of lines gives the same point (50, 50), so a line could be cut there twice and leave
  // a piece of no length. Real pieces are 50 or about 70.7 long.
  for (const auto& s : shapes) EXPECT_GT(s.points[0].distanceTo(s.points[1]), 1.0);
}

// A polyline is cut only where it really meets itself: the vertex two
// pieces share is no crossing, nor is the closing vertex of a closed one.
TEST(LineBreak, PolylineIsCutOnlyWhereItMeetsItself) {
  // In "crossing itself" the first and third segments meet at (50, 250), which leaves a lead-in, a
  // loop and a tail. A closed figure of eight has no loose ends and falls into two loops. In "end
  // on its own first piece" the end at (50, 0) cuts the first segment, giving a lead-in and a
  // loop.
  struct Case {
    const char* name;
    std::vector<AcGePoint2d> points;
    bool closed;
    const char* corners;
    int pieces;            // polylines afterwards
    AcGePoint3d meeting;   // where the pieces end, when cut
    // A loop that starts and ends at the meeting point counts once, so "crossing itself" expects 3
    // and not 4.
    int ending;            // pieces with an end there
  } cases[] = {
      {"vertex crossing nothing", {{0, 0}, {50, 50}, {100, 0}}, false, "40,40\n60,60\n", 1, {}, 0},
      {"closing vertex", {{0, 0}, {100, 0}, {100, 100}, {0, 100}}, true, "-10,-10\n10,10\n", 1, {}, 0},
      {"vertex of a closed one", {{0, 0}, {100, 0}, {100, 100}, {0, 100}}, true, "90,90\n110,110\n", 1, {}, 0},
      {"closed one crossing itself", {{0, 0}, {100, 100}, {100, 0}, {0, 100}}, true, "40,40\n60,60\n", 2,
       {50, 50, 0}, 2},
      {"crossing itself", {{0, 200}, {100, 300}, {100, 200}, {0, 300}}, false, "40,240\n60,260\n", 3,
       {50, 250, 0}, 3},
      {"end on its own first piece", {{0, 0}, {100, 0}, {100, 100}, {50, 0}}, false, "40,-10\n60,10\n", 2,
       {50, 0, 0}, 2},
      {"crossing at its own vertex", {{0, 50}, {50, 50}, {50, 100}, {100, 100}, {0, 0}}, false, "40,40\n60,60\n", 3,
       {50, 50, 0}, 3},
  };
  for (const auto& c : cases) {
    TempProfile profile;
    Drawing d;
    std::string pick = d.Polyline(c.points, c.closed);
    d.Save(profile);
    HostRun r = RunOn(profile, d, std::string("TLineBk\n") + c.corners + "<esc>\n");
    auto shapes = ReadBack(d.path());
    EXPECT_EQ(CountKind(shapes, "LWPOLYLINE"), c.pieces) << c.name << r.transcript;
    // The checks below depend on the number of pieces, so a wrong count skips them for this case
    // while the remaining cases still run.
    if (CountKind(shapes, "LWPOLYLINE") != c.pieces) continue;
    if (c.pieces == 1) {
      // An uncut polyline must be the same entity with all its vertices, not a copy put in its
      // place.
      EXPECT_EQ(shapes[0].handle, pick) << c.name;
      EXPECT_EQ(shapes[0].points.size(), c.points.size()) << c.name;
      continue;
    }
    int ending = 0;
    for (const auto& s : shapes)
      if (s.points.back().distanceTo(c.meeting) < 1e-6 || s.points.front().distanceTo(c.meeting) < 1e-6) ++ending;
    EXPECT_EQ(ending, c.ending) << c.name;
  }
}

// 2-D polylines are cut, as the lightweight polylines they turn into, and
// cut what crosses them.
TEST(LineBreak, TwoDPolylinesAreCutAndCutOthers) {
  // Both cases cross at (50, 50), where each of the two entities falls into two pieces. A plain
  // line stays a LINE when cut, while the 2-D polylines come back as LWPOLYLINE, hence 2 and 2 or
  // 0 and 4.
  struct Case {
    const char* name;
    bool secondIs2d;
    int lines, polylines;
  } cases[] = {{"line across", false, 2, 2}, {"2-D polyline across", true, 0, 4}};
  for (const auto& c : cases) {
    TempProfile profile;
    Drawing d;
    d.Polyline2d({{0, 50}, {100, 50}, {100, 100}});
    if (c.secondIs2d) d.Polyline2d({{50, 0}, {50, 100}});
    else d.Line(50, 0, 50, 100);
    d.Save(profile);
    HostRun r = RunOn(profile, d, "TLineBk\n40,40\n60,60\n<esc>\n");
    EXPECT_EQ(CountOf(r.transcript, "区域内交点已打断"), 1u) << c.name << r.transcript;
    auto shapes = ReadBack(d.path());
    EXPECT_EQ(CountKind(shapes, "POLYLINE"), 0) << c.name;
    EXPECT_EQ(CountKind(shapes, "LINE"), c.lines) << c.name;
    EXPECT_EQ(CountKind(shapes, "LWPOLYLINE"), c.polylines) << c.name;
    int ending = 0;
    for (const auto& s : shapes)
      if (s.points.front().distanceTo({50, 50, 0}) < 1e-9 || s.points.back().distanceTo({50, 50, 0}) < 1e-9) ++ending;
    // Four pieces must end at the crossing, two from each entity. This shows that both were cut
    // there, which the counts alone do not.
    EXPECT_EQ(ending, 4) << c.name;
  }
}

// The rectangle is dragged in the user system: turned with the drawing, it
// cuts what it cut in the world. A crossing inside the rectangle that the
// same corners give in the world, outside the turned one, stays.
TEST(LineBreak, ARectangleInATurnedUserSystemLiesInIt) {
  // `turned` takes user-system coordinates to world ones by a rotation of 45 degrees about the
  // origin. The crossing at (45, 55) lies at about (-7.07, 70.71) in the world, far from the world
  // square 40 to 60.
  const double c = std::cos(M_PI / 4), s = std::sin(M_PI / 4);
  auto turned = [&](double x, double y) { return AcGePoint3d(x * c - y * s, x * s + y * c, 0); };
  TempProfile profile;
  Drawing d;
  // Crossing at (45, 55) of the user system, off the middle of the rectangle.
  for (const auto& [a, b] : {std::pair{turned(41, 55), turned(49, 55)}, std::pair{turned(45, 51), turned(45, 59)}})
    d.Line(a.x, a.y, b.x, b.y);
  // In the user system this crossing is at about (70.71, 0), outside the rectangle, so its two
  // lines must stay whole.
  const AcGePoint3d w(50, 50, 0);
  d.Line(w.x - 2, w.y, w.x + 2, w.y);
  d.Line(w.x, w.y - 2, w.x, w.y + 2);
  d.Save(profile);
  // The UCS answers are the origin, a point on the new X axis and one on the side of the new Y
  // axis. The corners that follow are then read in the turned system.
  HostRun r = RunOn(profile, d, "UCS\n0,0\n1,1\n-1,1\nTLineBk\n40,40\n60,60\n<esc>\n");
  EXPECT_EQ(CountOf(r.transcript, "区域内交点已打断"), 1u) << r.transcript;
  auto shapes = ReadBack(d.path());
  // Four pieces from the turned crossing and the two untouched lines at (50, 50).
  EXPECT_EQ(CountKind(shapes, "LINE"), 6) << r.transcript;
  for (const auto& [a, b] : {std::pair{turned(41, 55), turned(45, 55)}, std::pair{turned(45, 55), turned(49, 55)},
                             std::pair{turned(45, 51), turned(45, 55)}, std::pair{turned(45, 55), turned(45, 59)}})
    EXPECT_TRUE(HasLine(shapes, a, b)) << a.x << "," << a.y << " " << b.x << "," << b.y;
}

// Points count as equal in proportion to their coordinates: far from the
// origin the same lines give the same pieces, and no sliver of rounding.
TEST(LineBreak, FarFromTheOriginTheSamePiecesAsNearIt) {
  // The same 25 lines each time, from a fixed sequence.
  uint64_t state = 29;
  // The top 53 bits of the state are scaled into [0, 1), and unsigned overflow wraps, so the
  // sequence is the same on each run. Rounding to whole numbers from 0 to 100000 lets the offsets
  // be added exactly, so the input is the same figure at each place.
  auto next = [&] {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(state >> 11) / static_cast<double>(1ULL << 53);
  };
  std::vector<std::array<double, 4>> lines(25);
  for (auto& l : lines)
    for (double& v : l) v = std::round(next() * 1e5);
  std::vector<std::vector<std::pair<AcGePoint3d, AcGePoint3d>>> results;
  for (double offset : {0.0, 1e7, 1e8}) {
    TempProfile profile;
    Drawing d;
    for (const auto& l : lines) d.Line(l[0] + offset, l[1] + offset, l[2] + offset, l[3] + offset);
    d.Save(profile);
    char corners[96];
    // The rectangle reaches 10 units beyond the range of the ends on each side, so no crossing
    // lies on its edge.
    std::snprintf(corners, sizeof corners, "%.1f,%.1f\n%.1f,%.1f\n", offset - 10, offset - 10, offset + 1e5 + 10,
                  offset + 1e5 + 10);
    RunOn(profile, d, std::string("TLineBk\n") + corners + "<esc>\n");
    std::vector<std::pair<AcGePoint3d, AcGePoint3d>> pieces;
    double shortest = 1e300;
    for (const auto& s : ReadBack(d.path())) {
      shortest = std::min(shortest, s.points[0].distanceTo(s.points[1]));
      // Moves the pieces back to the origin so that the three runs can be compared with one
      // another.
      AcGeVector3d back(-offset, -offset, 0);
      pieces.emplace_back(s.points[0] + back, s.points[1] + back);
    }
    EXPECT_GE(shortest, 100.0) << offset;  // 1e-6 of 1e8
    results.push_back(pieces);
  }
  // Keeps the comparison below from passing on a drawing that was hardly cut; 25 uncut lines would
  // give 25 pieces.
  ASSERT_GT(results[0].size(), 100u);
  for (size_t k = 1; k < results.size(); ++k) {
    // Equal counts together with a match for each piece of the first run show that no extra pieces
    // appear far out.
    EXPECT_EQ(results[k].size(), results[0].size()) << k;
    for (const auto& [a, b] : results[0]) {
      bool found = false;
      // A piece may run either way. At 1e8 neighbouring doubles are about 1.5e-8 apart, so 1e-6
      // leaves room for rounding in the cut points.
      for (const auto& [p, q] : results[k])
        found = found || (a.distanceTo(p) < 1e-6 && b.distanceTo(q) < 1e-6) || (a.distanceTo(q) < 1e-6 && b.distanceTo(p) < 1e-6);
      EXPECT_TRUE(found) << k << ": " << a.x << "," << a.y << " " << b.x << "," << b.y;
    }
  }
}

TEST(LineBreak, CancelAtEitherCornerEndsQuietly) {
  // The first script cancels at the first corner and the second at the opposite one. The third
  // completes a rectangle that holds no lines, which must pass without a message too.
  for (const char* script : {"TLineBk\n<esc>\n", "TLineBk\n0,0\n<esc>\n", "TLineBk\n500,500\n600,600\n"}) {
    TempProfile profile;
    Drawing d;
    d.Line(0, 50, 100, 50);
    d.Line(50, 0, 50, 100);
    d.Save(profile);
    HostRun r = RunOn(profile, d, script);
    EXPECT_EQ(CountOf(r.transcript, "区域内交点已打断"), 0u) << script;
    EXPECT_EQ(ReadBack(d.path()).size(), 2u) << script;
  }
}

// ---- TMakeLinesMerge ------------------------------------------------------------------

HostRun Merge(const TempProfile& profile, const Drawing& d, const std::string& picks) {
  // The command goes on asking after the picks have been used, so the <esc> is needed to end it
  // before QSAVE.
  return RunOn(profile, d, "TMakeLinesMerge\n" + picks + "<esc>\n");
}

TEST(LinesMerge, MeetingLinesAreTrimmedOrExtendedToTheirMeetingPoint) {
  // In the open corner the lines meet at (100, 0), so each grows by 20. In "picked before" the
  // pick at x = 60 is nearer to the end at 100, yet 0 to 80 is kept because the pick lies on that
  // side of the meeting point x = 80.
  struct Case {
    const char* name;
    double l1[4], l2[4];
    const char* picks;
    AcGePoint3d want[4];  // the two lines afterwards
  } cases[] = {
      {"open corner: both extended", {0, 0, 80, 0}, {100, 20, 100, 100}, "40,0\n100,60\n",
       {{0, 0, 0}, {100, 0, 0}, {100, 0, 0}, {100, 100, 0}}},
      {"crossing: halves on the pick side", {0, 50, 100, 50}, {50, 0, 50, 100}, "10,50\n50,90\n",
       {{0, 50, 0}, {50, 50, 0}, {50, 50, 0}, {50, 100, 0}}},
      // The side of the pick, not the nearer end, decides what is kept.
      {"picked before the meeting point", {0, 50, 100, 50}, {80, 0, 80, 100}, "60,50\n80,10\n",
       {{0, 50, 0}, {80, 50, 0}, {80, 0, 0}, {80, 50, 0}}},
      {"picked beyond the meeting point", {0, 50, 100, 50}, {20, 0, 20, 100}, "40,50\n20,90\n",
       {{20, 50, 0}, {100, 50, 0}, {20, 50, 0}, {20, 100, 0}}},
      {"meeting at the ends: whole lines", {0, 0, 100, 0}, {100, 0, 100, 100}, "50,0\n100,50\n",
       {{0, 0, 0}, {100, 0, 0}, {100, 0, 0}, {100, 100, 0}}},
  };
  for (const auto& c : cases) {
    TempProfile profile;
    Drawing d;
    d.Line(c.l1[0], c.l1[1], c.l1[2], c.l1[3]);
    d.Line(c.l2[0], c.l2[1], c.l2[2], c.l2[3]);
    d.Save(profile);
    HostRun r = Merge(profile, d, c.picks);
    EXPECT_NE(r.transcript.find("请选第一条线 <退出>:"), std::string::npos);
    // The second pick answers this prompt once; it then comes again and is ended by the <esc>.
    EXPECT_EQ(CountOf(r.transcript, "请选第二条线 <退出>:"), 2u) << c.name;
    auto shapes = ReadBack(d.path());
    ASSERT_EQ(shapes.size(), 2u) << c.name;
    EXPECT_TRUE(HasLine(shapes, c.want[0], c.want[1])) << c.name;
    EXPECT_TRUE(HasLine(shapes, c.want[2], c.want[3])) << c.name;
  }
}

TEST(LinesMerge, LinesOnOneLineBecomeOneInEitherOrder) {
  for (bool reversed : {false, true}) {
    TempProfile profile;
    Drawing d;
    std::string a = d.Line(0, 0, 100, 0), b = d.Line(100, 0, 200, 0);
    d.Save(profile);
    Merge(profile, d, reversed ? "150,0\n50,0\n" : "50,0\n150,0\n");
    auto shapes = ReadBack(d.path());
    ASSERT_EQ(shapes.size(), 1u) << reversed;
    // The line picked first is the one that grows, and the other is erased. Swapping the picks
    // therefore changes which handle is left but not the extent.
    EXPECT_EQ(shapes[0].handle, reversed ? b : a);
    EXPECT_TRUE(HasLine(shapes, {0, 0, 0}, {200, 0, 0})) << reversed;
  }
}

// Lines on one line merge into the first over the full extent of the four
// ends, in the first line's direction.
TEST(LinesMerge, OverlappingLinesOnOneLineCoverAllFourEnds) {
  struct Case {
    const char* name;
    // The order of the two values matters. In "first reversed" the line runs from 100 to 0, so the
    // merged one must start at 150 and end at 0.
    double l1[2], l2[2];  // x of start and end, on y = 0
    double want[2];
  } cases[] = {
      {"overlap in part", {0, 100}, {50, 150}, {0, 150}},
      {"overlap, second reversed", {0, 100}, {150, 50}, {0, 150}},
      {"overlap before the start", {0, 100}, {-50, 50}, {-50, 100}},
      {"second inside the first", {0, 100}, {20, 60}, {0, 100}},
      {"first inside the second", {20, 60}, {100, 0}, {0, 100}},
      {"first reversed", {100, 0}, {50, 150}, {150, 0}},
  };
  for (const auto& c : cases) {
    TempProfile profile;
    Drawing d;
    std::string a = d.Line(c.l1[0], 0, c.l1[1], 0), b = d.Line(c.l2[0], 0, c.l2[1], 0);
    d.Save(profile);
    // Picked by handle, because the lines overlap and a point could lie on both.
    Merge(profile, d, a + "\n" + b + "\n");
    auto shapes = ReadBack(d.path());
    ASSERT_EQ(shapes.size(), 1u) << c.name;
    EXPECT_EQ(shapes[0].handle, a) << c.name;
    // Start and end are checked separately, since HasLine would accept the line in either
    // direction.
    EXPECT_TRUE(shapes[0].points[0].isEqualTo({c.want[0], 0, 0})) << c.name << " " << shapes[0].points[0].x;
    EXPECT_TRUE(shapes[0].points[1].isEqualTo({c.want[1], 0, 0})) << c.name << " " << shapes[0].points[1].x;
  }
}

// The bridge is reached from the end of the second line nearer to it,
// whichever way that line runs.
TEST(LinesMerge, TheBridgeExtendsTheNearerEndOfTheSecondLine) {
  for (bool reversed : {false, true}) {
    TempProfile profile;
    Drawing d;
    d.Line(0, 0, 100, 0);
    // The bridge stands at x = 100, where the first line ends. The second line's end at x = 60 is
    // extended to it, whether that is its start or its end point, and the end at x = 0 stays.
    std::string b = reversed ? d.Line(60, 40, 0, 40) : d.Line(0, 40, 60, 40);
    d.Save(profile);
    Merge(profile, d, "50,0\n30,40\n");
    auto shapes = ReadBack(d.path());
    EXPECT_EQ(CountKind(shapes, "ARC"), 1) << reversed;
    EXPECT_TRUE(HasLine(shapes, {0, 40, 0}, {100, 40, 0})) << reversed;
    EXPECT_TRUE(HasLine(shapes, {0, 0, 0}, {100, 0, 0})) << reversed;
  }
}

TEST(LinesMerge, LinesOfNoLengthAreIgnored) {
  // A line of no length has no direction, so it can be neither parallel to the other nor on its
  // line. Taken as such, the dot at (50, 40) could bring in a bridge and the one at (150, 0) could
  // stretch the first line to 150.
  struct Case {
    const char* name;
    bool zeroFirst;
    double x, y;  // where the line of no length lies
  } cases[] = {
      {"second beside the first", false, 50, 40},
      {"second on the first's line", false, 150, 0},
      {"first of no length", true, 50, 40},
  };
  for (const auto& c : cases) {
    TempProfile profile;
    Drawing d;
    std::string line = d.Line(0, 0, 100, 0), dot = d.Line(c.x, c.y, c.x, c.y);
    d.Save(profile);
    Merge(profile, d, c.zeroFirst ? dot + "\n" + line + "\n" : line + "\n" + dot + "\n");
    auto shapes = ReadBack(d.path());
    EXPECT_EQ(shapes.size(), 2u) << c.name;
    EXPECT_EQ(CountKind(shapes, "ARC"), 0) << c.name;
    // The real line must keep its length whichever of the two is picked first.
    EXPECT_TRUE(HasLine(shapes, {0, 0, 0}, {100, 0, 0})) << c.name;
  }
}

TEST(LinesMerge, ParallelLinesSideBySideAreBridgedAtTheFirstLinesEnd) {
  TempProfile profile;
  Drawing d;
  d.Line(0, 0, 100, 0);
  d.Line(0, 40, 100, 40);
  d.Save(profile);
  Merge(profile, d, "50,0\n50,40\n");
  auto shapes = ReadBack(d.path());
  ASSERT_EQ(CountKind(shapes, "ARC"), 1);
  for (const auto& s : shapes) {
    if (s.kind != "ARC") continue;
    // From (100, 0) round to (100, 40), bulging to +X.
    AcGeTol tol;
    tol.setEqualPoint(1e-6);
    EXPECT_TRUE(s.points[0].isEqualTo({100, 0, 0}, tol) || s.points[1].isEqualTo({100, 0, 0}, tol));
    EXPECT_TRUE(s.points[0].isEqualTo({100, 40, 0}, tol) || s.points[1].isEqualTo({100, 40, 0}, tol));
    // The ends would fit an arc bulging to either side; the middle settles it. The half circle has
    // its centre at (100, 20) and a radius of 20, so +X puts the middle at x = 120.
    EXPECT_TRUE(s.points[2].isEqualTo({120, 20, 0}, tol));
  }
  EXPECT_EQ(CountKind(shapes, "LINE"), 2);
}

TEST(LinesMerge, NothingChangesForShiftedParallelsOrTheSameLineTwice) {
  TempProfile profile;
  Drawing d;
  d.Line(0, 0, 100, 0);
  // Parallel to the first line but starting at x = 200, beyond its end at 100, so the two do not
  // lie side by side and no arc joins them.
  d.Line(200, 40, 300, 40);
  d.Save(profile);
  // The third pick is the first line again, which must neither change nor erase it.
  HostRun r = Merge(profile, d, "50,0\n250,40\n50,0\n");
  auto shapes = ReadBack(d.path());
  EXPECT_EQ(shapes.size(), 2u) << r.transcript;
  EXPECT_TRUE(HasLine(shapes, {0, 0, 0}, {100, 0, 0}));
  EXPECT_TRUE(HasLine(shapes, {200, 40, 0}, {300, 40, 0}));
}

}  // namespace
