// Curve operations and transforms of the host's entities.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "host/dbents.h"
#include "host/dbsymtb.h"

namespace {

// Checks the host's curves and block references against numbers that can be worked out by hand:
// lengths, parameters, nearest points, splits, offsets, transforms and spline fitting. Entities
// are built directly and used outside a database, apart from the ill-fitting spline, which comes
// in through DXF text. LShape supplies the polyline that several tests share, and Owned takes the
// entities that split, offset and explode calls hand back as raw pointers. ExpectPoint compares
// each coordinate to 1e-9, with z expected to be 0 unless given.
void ExpectPoint(const AcGePoint3d& p, double x, double y, double z = 0) {
  EXPECT_NEAR(p.x, x, 1e-9);
  EXPECT_NEAR(p.y, y, 1e-9);
  EXPECT_NEAR(p.z, z, 1e-9);
}

std::unique_ptr<AcDbPolyline> LShape() {
  // (0,0) -> (10,0), then a half circle bulge to (10,10), then to (0,10).
  auto pl = std::make_unique<AcDbPolyline>();
  pl->addVertexAt(0, AcGePoint2d(0, 0));
  // A bulge is the tangent of a quarter of the swept angle, so 1.0 is tan(45°), a half circle. It
  // belongs to the segment that leaves this vertex. Positive runs counter-clockwise, here round
  // (10,5) with radius 5, so the arc swells out to (15,5). The parameter goes up by one per
  // segment: the bulge covers 1 to 2 and the polyline ends at 3.
  pl->addVertexAt(1, AcGePoint2d(10, 0), 1.0);
  pl->addVertexAt(2, AcGePoint2d(10, 10));
  pl->addVertexAt(3, AcGePoint2d(0, 10));
  return pl;
}

// Frees the entities even when a failed ASSERT leaves the test early.
struct Owned {
  AcDbVoidPtrArray items;
  ~Owned() {
    // The array holds void pointers, so the cast is needed for the entity's destructor to run.
    for (void* p : items) delete static_cast<AcDbEntity*>(p);
  }
};

TEST(Curves, LengthsPointsAndParameters) {
  AcDbLine line(AcGePoint3d(0, 0, 0), AcGePoint3d(3, 4, 0));
  AcDbArc arc(AcGePoint3d(0, 0, 0), 2, 0, M_PI / 2);
  AcDbCircle circle(AcGePoint3d(1, 1, 0), AcGeVector3d::kZAxis, 1);
  auto pl = LShape();
  AcGePoint3dArray fit;
  // Evenly spaced points on the x axis make the spline a straight line of length 4, so its
  // midpoint is known exactly.
  for (int i = 0; i <= 4; ++i) fit.append(AcGePoint3d(i, 0, 0));
  AcDbSpline straight(fit);
  // The half points follow from the lengths. The quarter arc of radius 2 is halved at 45°, which
  // gives (√2, √2). The circle starts and ends at (2,1) and is halved opposite, at (0,1). The
  // polyline's half, 10 + 2.5π, is the first straight side plus a quarter circle, which is (15,5).
  struct Case {
    const char* name;
    AcDbCurve* curve;
    double length;
    AcGePoint3d start, end, half;  // half: the point at half the length
  } cases[] = {
      {"line", &line, 5, {0, 0, 0}, {3, 4, 0}, {1.5, 2, 0}},
      {"arc", &arc, M_PI, {2, 0, 0}, {0, 2, 0}, {std::sqrt(2.0), std::sqrt(2.0), 0}},
      {"circle", &circle, 2 * M_PI, {2, 1, 0}, {2, 1, 0}, {0, 1, 0}},
      {"polyline", pl.get(), 20 + 5 * M_PI, {0, 0, 0}, {0, 10, 0}, {15, 5, 0}},
      {"spline", &straight, 4, {0, 0, 0}, {4, 0, 0}, {2, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    double endParam, len;
    ASSERT_EQ(c.curve->getEndParam(endParam), Acad::eOk);
    ASSERT_EQ(c.curve->getDistAtParam(endParam, len), Acad::eOk);
    EXPECT_NEAR(len, c.length, 1e-6);
    AcGePoint3d p;
    c.curve->getStartPoint(p);
    EXPECT_TRUE(p.isEqualTo(c.start, AcGeTol()));
    ExpectPoint(p, c.start.x, c.start.y);
    c.curve->getEndPoint(p);
    EXPECT_NEAR(p.distanceTo(c.end), 0, 1e-9);
    ASSERT_EQ(c.curve->getPointAtDist(c.length / 2, p), Acad::eOk);
    EXPECT_NEAR(p.distanceTo(c.half), 0, 1e-6);
    double d;
    // The inverse of the call above. The half point suits the closed circle too, where the start
    // point would stand for both distance 0 and the full length.
    ASSERT_EQ(c.curve->getDistAtPoint(c.half, d), Acad::eOk);
    EXPECT_NEAR(d, c.length / 2, 1e-6);
    // The point lies on none of the five curves, so the call must fail and not answer for the
    // nearest point.
    EXPECT_NE(c.curve->getDistAtPoint(AcGePoint3d(100, 100, 0), d), Acad::eOk);
  }
}

TEST(Curves, ClosestPoints) {
  AcDbLine line(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0));
  AcDbArc arc(AcGePoint3d(0, 0, 0), 5, 0, M_PI / 2);
  auto pl = LShape();
  AcGePoint3d c;
  line.getClosestPointTo(AcGePoint3d(4, 3, 0), c);
  ExpectPoint(c, 4, 0);
  // The foot of the perpendicular, x = -4, lies before the start, so the answer is held to the
  // segment's end.
  line.getClosestPointTo(AcGePoint3d(-4, 3, 0), c);
  ExpectPoint(c, 0, 0);
  line.getClosestPointTo(AcGePoint3d(-4, 3, 0), c, true);  // extended
  ExpectPoint(c, -4, 0);
  // (10,10) lies on the 45° ray from the centre, so both coordinates are 5/√2.
  arc.getClosestPointTo(AcGePoint3d(10, 10, 0), c);
  ExpectPoint(c, 5 / std::sqrt(2.0), 5 / std::sqrt(2.0));
  // The point's direction is outside the quarter sweep, so an end must win: (5,0) is about 11.7
  // away and (0,5) about 15.0.
  arc.getClosestPointTo(AcGePoint3d(-1, -10, 0), c);  // beyond the start: the start
  ExpectPoint(c, 5, 0);
  pl->getClosestPointTo(AcGePoint3d(20, 5, 0), c);  // on the bulge
  ExpectPoint(c, 15, 5);
}

TEST(Curves, SplitAndOffset) {
  AcDbLine line(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0));
  {
    Owned pieces;
    AcGePoint3dArray at;
    // The cuts are given out of order on purpose of the check below: pieces must come in order
    // along the line, 0 to 2, 2 to 7 and 7 to 10.
    at.append(AcGePoint3d(7, 0, 0));
    at.append(AcGePoint3d(2, 0, 0));
    ASSERT_EQ(line.getSplitCurves(at, pieces.items), Acad::eOk);
    ASSERT_EQ(pieces.items.length(), 3);
    auto* mid = static_cast<AcDbLine*>(pieces.items[1]);
    ExpectPoint(mid->startPoint(), 2, 0);
    ExpectPoint(mid->endPoint(), 7, 0);
  }
  {
    Owned pieces;
    AcDbCircle circle(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, 1);
    AcGeDoubleArray ps;
    // The circle's parameter is its angle. A cut at 0 falls on the start point and must add no
    // empty piece, so two cuts give two half circles, the second starting at π.
    ps.append(0);
    ps.append(M_PI);
    ASSERT_EQ(circle.getSplitCurves(ps, pieces.items), Acad::eOk);
    ASSERT_EQ(pieces.items.length(), 2);
    auto* arc = AcDbArc::cast(static_cast<AcDbEntity*>(pieces.items[1]));
    ASSERT_NE(arc, nullptr);
    EXPECT_NEAR(arc->startAngle(), M_PI, 1e-12);
    EXPECT_NEAR(arc->totalAngle(), M_PI, 1e-12);
  }
  {
    Owned pieces;
    auto pl = LShape();
    AcGeDoubleArray ps;
    ps.append(1.5);  // the middle of the bulge
    ASSERT_EQ(pl->getSplitCurves(ps, pieces.items), Acad::eOk);
    ASSERT_EQ(pieces.items.length(), 2);
    auto* first = static_cast<AcDbPolyline*>(pieces.items[0]);
    // The first piece keeps (0,0) and (10,0) and gains the cut point (15,5) as its last vertex.
    ASSERT_EQ(first->numVerts(), 3u);
    double b;
    first->getBulgeAt(1, b);
    // Half of the half circle sweeps π/2, and a quarter of that is π/8. Keeping the old bulge of 1
    // would change the arc's shape.
    EXPECT_NEAR(b, std::tan(M_PI / 8), 1e-12);  // a quarter circle
    AcGePoint3d e;
    first->getEndPoint(e);
    ExpectPoint(e, 15, 5);
  }
  {
    Owned pieces;
    AcGePoint3dArray fit;
    for (int i = 0; i <= 4; ++i) fit.append(AcGePoint3d(i, i % 2, 0));
    AcDbSpline spline(fit);
    double s, e;
    spline.getStartParam(s);
    spline.getEndParam(e);
    AcGePoint3d cut;
    // The cut point is taken from the whole spline first, so that both pieces can be compared with
    // it.
    spline.getPointAtParam((s + e) / 2, cut);
    AcGeDoubleArray ps;
    ps.append((s + e) / 2);
    ASSERT_EQ(spline.getSplitCurves(ps, pieces.items), Acad::eOk);
    ASSERT_EQ(pieces.items.length(), 2);
    AcGePoint3d end0, start1, end1;
    static_cast<AcDbCurve*>(pieces.items[0])->getEndPoint(end0);
    static_cast<AcDbCurve*>(pieces.items[1])->getStartPoint(start1);
    static_cast<AcDbCurve*>(pieces.items[1])->getEndPoint(end1);
    EXPECT_NEAR(end0.distanceTo(cut), 0, 1e-9);
    EXPECT_NEAR(start1.distanceTo(cut), 0, 1e-9);
    ExpectPoint(end1, 4, 0);
    // The fit points are interpolated.
    AcGePoint3d p;
    double t;
    // Success is the check here: the parameter is found only if the curve passes through the
    // second fit point.
    ASSERT_EQ(spline.getParamAtPoint(AcGePoint3d(1, 1, 0), t), Acad::eOk);
  }
  {
    // The three successful offsets append to this one array, at indexes 0, 1 and 2. The failing
    // call between them must append nothing, or the square would not be at 2.
    Owned offsets;
    ASSERT_EQ(line.getOffsetCurves(2, offsets.items), Acad::eOk);
    auto* o = static_cast<AcDbLine*>(offsets.items[0]);
    ExpectPoint(o->startPoint(), 0, -2);  // right of the direction of travel
    AcDbArc arc(AcGePoint3d(0, 0, 0), 5, 0, M_PI);
    // The right-hand side of a counter-clockwise arc is the outside, so 1 gives radius 6, while -5
    // would shrink the radius to 0 and must be refused.
    ASSERT_EQ(arc.getOffsetCurves(1, offsets.items), Acad::eOk);
    EXPECT_EQ(static_cast<AcDbArc*>(offsets.items[1])->radius(), 6);
    EXPECT_NE(arc.getOffsetCurves(-5, offsets.items), Acad::eOk);
    // A closed counter-clockwise square grows outwards.
    AcDbPolyline square;
    square.addVertexAt(0, AcGePoint2d(0, 0));
    square.addVertexAt(1, AcGePoint2d(10, 0));
    square.addVertexAt(2, AcGePoint2d(10, 10));
    square.addVertexAt(3, AcGePoint2d(0, 10));
    square.setClosed(true);
    ASSERT_EQ(square.getOffsetCurves(1, offsets.items), Acad::eOk);
    auto* big = static_cast<AcDbPolyline*>(offsets.items[2]);
    double area;
    big->getArea(area);
    // Each side moves out by 1, giving 12 by 12. The corners have to stay sharp: rounded ones
    // would give 100 + 40 + π, about 143.1.
    EXPECT_NEAR(area, 144, 1e-9);
  }
}

TEST(Curves, TransformsKeepShapes) {
  AcGeMatrix3d mirror;
  // The mirror plane is x = 0, given by a point and its normal, so only the sign of x changes.
  mirror.setToMirroring(AcGePoint3d(0, 0, 0), AcGeVector3d(1, 0, 0));
  AcDbArc arc(AcGePoint3d(1, 0, 0), 1, 0, M_PI / 2);  // from (2,0) to (1,1)
  arc.transformBy(mirror);
  AcGePoint3d s, e;
  arc.getStartPoint(s);
  arc.getEndPoint(e);
  // Mirrored it still runs counter-clockwise: from (-1,1) to (-2,0).
  ExpectPoint(s, -1, 1);
  ExpectPoint(e, -2, 0);
  auto pl = LShape();
  double before;
  pl->getDistAtParam(3, before);
  // The scaling is uniform, so the bulge stays a circular arc and every length doubles, from 20 +
  // 5π to 40 + 10π.
  AcGeMatrix3d scaleRotate = AcGeMatrix3d::rotation(0.3, AcGeVector3d::kZAxis) * AcGeMatrix3d::scaling(2);
  pl->transformBy(scaleRotate);
  double after;
  pl->getDistAtParam(3, after);
  EXPECT_NEAR(after, 2 * before, 1e-9);
  pl->transformBy(mirror);
  pl->getDistAtParam(3, after);
  EXPECT_NEAR(after, 2 * before, 1e-9);
  AcDbExtents ext;
  // With its normal along x the circle lies in the plane x = 0, so its box has no thickness in x
  // and reaches 2 in y and z.
  AcDbCircle tilted(AcGePoint3d(0, 0, 0), AcGeVector3d(1, 0, 0), 2);
  ASSERT_EQ(tilted.getGeomExtents(ext), Acad::eOk);
  EXPECT_NEAR(ext.minPoint().x, 0, 1e-12);
  EXPECT_NEAR(ext.maxPoint().y, 2, 1e-12);
  EXPECT_NEAR(ext.maxPoint().z, 2, 1e-12);
  // Explode gives one curve per segment.
  Owned parts;
  ASSERT_EQ(LShape()->explode(parts.items), Acad::eOk);
  ASSERT_EQ(parts.items.length(), 3);
  EXPECT_NE(AcDbArc::cast(static_cast<AcDbEntity*>(parts.items[1])), nullptr);
  // Block transform and its inverse setter agree.
  AcDbBlockReference ref(AcGePoint3d(5, 6, 7), AcDbObjectId());
  ref.setRotation(0.7);
  // Three different factors show whether rotation and scales are separated properly when the
  // matrix is taken apart again.
  ref.setScaleFactors(AcGeScale3d(2, 3, 4));
  AcGeMatrix3d m = ref.blockTransform();
  AcDbBlockReference other;
  ASSERT_EQ(other.setBlockTransform(m), Acad::eOk);
  EXPECT_NEAR(other.rotation(), 0.7, 1e-12);
  EXPECT_NEAR(other.scaleFactors().sz, 4, 1e-12);
  EXPECT_TRUE(other.position().isEqualTo(AcGePoint3d(5, 6, 7)));
  EXPECT_TRUE((m * m.inverse()).isEqualTo(AcGeMatrix3d::kIdentity));
}

// A spline read from another program's file may carry a degree that its
// knots and control points do not fit: it keeps its data, and asking it for
// parameters, points or pieces reads nothing outside them.
TEST(Curves, SplineWhoseKnotsDoNotFitItsDegree) {
  // The text below has two knots and two control points. A spline needs points + degree + 1 knots:
  // 12 for degree 9, 3 for degree 0 and 0 for degree -3, so none of these fits.
  for (const char* degree : {"9", "-3", "0"}) {
    AcDbDatabase db(false, true);
    std::string dxf = std::string("0\nSECTION\n2\nENTITIES\n0\nSPLINE\n8\n0\n100\nAcDbSpline\n71\n") + degree +
                      "\n40\n0\n40\n1\n10\n0\n20\n0\n30\n0\n10\n5\n20\n0\n30\n0\n0\nENDSEC\n0\nEOF\n";
    ASSERT_EQ(db.readDxfText(dxf), Acad::eOk) << degree;
    AcDbBlockTableRecord* ms = nullptr;
    ASSERT_EQ(acdbOpenObject(ms, db.modelSpaceId(), AcDb::kForRead), Acad::eOk);
    AcDbBlockTableRecordIterator* it = nullptr;
    ms->newIterator(it);
    ASSERT_FALSE(it->done());
    AcDbObjectId id;
    it->getEntityId(id);
    // The iterator belongs to the caller. The id outlives both it and the block table record, so
    // the spline can be opened after they are gone.
    delete it;
    ms->close();
    AcDbSpline* spline = nullptr;
    ASSERT_EQ(acdbOpenObject(spline, id, AcDb::kForRead), Acad::eOk) << degree;
    // Starting from 1 shows that the calls themselves set both parameters to 0.
    double s = 1, e = 1;
    spline->getStartParam(s);
    spline->getEndParam(e);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(e, 0);
    AcGePoint3d p;
    EXPECT_NE(spline->getPointAtParam(0, p), Acad::eOk);
    AcDbVoidPtrArray pieces;
    // Either result is accepted; what matters is that the call returns, and any pieces it made are
    // freed.
    spline->getSplitCurves(AcGeDoubleArray{0.5}, pieces);
    for (void* piece : pieces) delete static_cast<AcDbEntity*>(piece);
    EXPECT_EQ(spline->numControlPoints(), 2);
    spline->close();
    EXPECT_NE(db.dxfText().find("SPLINE"), std::string::npos);
  }
}

// The fit through given points solves a banded system: its control points
// are those the full elimination gave (values kept from it), repeated
// points leave none infinite, and 100 000 points fit at once.
TEST(Curves, SplineFitThroughPoints) {
  struct Case {
    const char* name;
    // The order is the degree plus one, so 4 is a cubic.
    int order;
    std::vector<AcGePoint3d> fit;
    std::vector<std::pair<int, AcGePoint3d>> control;  // index, point
  };
  std::vector<AcGePoint3d> sine;
  for (int i = 0; i < 40; ++i) sine.emplace_back(10.0 * i, 100 * std::sin(i / 5.0), 0.5 * i);
  const Case cases[] = {
      {"cubic, 7 points", 4, {{0, 0, 0}, {10, 5, 0}, {20, -3, 1}, {35, 8, 2}, {50, 0, 0}, {61, 4, -2}, {70, 10, 0}},
       {{0, {0, 0, 0}},
        {1, {8.5943706735867682, 15.802733946204084, -0.52622266687564112}},
        {2, {18.638672622938454, -16.902430302679779, 0.9763728158747178}},
        {3, {34.366767549245871, 15.884285863770078, 2.5019094557727604}},
        {4, {50.593902638282593, -8.4847829856811856, 0.51424714110038605}},
        {5, {64.140904455114679, 7.3714313891129404, -3.9531951033081754}},
        {6, {70, 10, 0}}}},
      {"quadratic, 5 points", 3, {{0, 0, 0}, {1, 2, 0}, {3, 3, 0}, {6, 1, 0}, {8, -1, 0}},
       {{1, {0.30777189943308125, 1.8108166657227109, 0}},
        {2, {3.36554064573459, 3.4540801224222353, 0}},
        {3, {6.4833291743153687, 0.58324620227552881, 0}}}},
      {"linear", 2, {{0, 0, 0}, {5, 5, 5}, {9, 1, 2}}, {{1, {5, 5, 5}}}},
      {"order above the points", 4, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {{1, {1, 0, 0}}, {2, {2, 0, 0}}}},
      {"cubic, 40 points", 4, sine,
       {{1, {6.4681687191476769, 12.910089810568968, 0.32340843595738422}},
        {20, {198.83038946929813, -74.605173140628423, 9.9415194734649095}},
        {38, {382.02595300786675, 98.932001202054678, 19.101297650393342}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AcGePoint3dArray fit(c.fit.begin(), c.fit.end());
    AcDbSpline spline(fit, c.order, 0.0);
    // There is one control point per fit point, even when the order is too high: three points with
    // order 4 still give three.
    ASSERT_EQ(spline.numControlPoints(), static_cast<int>(c.fit.size()));
    for (const auto& [i, want] : c.control) {
      AcGePoint3d p;
      ASSERT_EQ(spline.getControlPointAt(i, p), Acad::eOk);
      ExpectPoint(p, want.x, want.y, want.z);
    }
  }
  {
    SCOPED_TRACE("a point repeated");
    // The repeated point makes a chord of length 0, so two neighbouring parameters coincide, and a
    // division by their difference would give infinite or undefined values.
    AcGePoint3dArray fit{{0, 0, 0}, {1, 1, 0}, {1, 1, 0}, {3, 0, 0}, {4, 2, 0}};
    AcDbSpline spline(fit, 4, 0.0);
    for (int i = 0; i < spline.numControlPoints(); ++i) {
      AcGePoint3d p;
      spline.getControlPointAt(i, p);
      EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << i;
    }
  }
  {
    SCOPED_TRACE("100 000 points");
    AcGePoint3dArray fit;
    for (int i = 0; i < 100000; ++i) fit.append(AcGePoint3d(i, std::sin(i / 50.0), 0));
    AcDbSpline spline(fit, 4, 0.0);
    // Chord-length parameters: the curve passes through each fit point there.
    std::vector<double> u(1, 0.0);
    // Each entry is the chord length summed so far. Dividing by the last one below maps the sums
    // to the spline's range 0 to 1, so index 0 gives exactly 0 and index 99999 exactly 1, which
    // tests both ends as well as the inside.
    for (int i = 1; i < 100000; ++i) u.push_back(u.back() + fit[i].distanceTo(fit[i - 1]));
    for (int i : {0, 777, 50000, 99999}) {
      AcGePoint3d on;
      ASSERT_EQ(spline.getPointAtParam(u[i] / u.back(), on), Acad::eOk) << i;
      EXPECT_NEAR(on.distanceTo(fit[i]), 0, 1e-6) << i;
    }
  }
}

}  // namespace
