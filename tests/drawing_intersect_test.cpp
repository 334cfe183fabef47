// Plan crossings of the host's curves and the extension of a line.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "host/dbintersect.h"

namespace {

// Both ends get z = 0, so the crossings below can be worked out in the plane. The caller owns the
// entity, here through the Case that takes it.
std::unique_ptr<AcDbEntity> L(double x1, double y1, double x2, double y2) {
  return std::make_unique<AcDbLine>(AcGePoint3d(x1, y1, 0), AcGePoint3d(x2, y2, 0));
}

TEST(Intersect, CrossingsOfLinesArcsCirclesAndPolylines) {
  auto poly = std::make_unique<AcDbPolyline>();
  poly->addVertexAt(0, AcGePoint2d(0, 0));
  poly->addVertexAt(1, AcGePoint2d(10, 0));
  poly->addVertexAt(2, AcGePoint2d(10, 10));
  struct Case {
    const char* name;
    std::unique_ptr<AcDbEntity> a, b;
    AcDb::Intersect mode;
    std::vector<AcGePoint3d> want;
  };
  // Case holds unique_ptrs and so can only be moved; the cases are pushed one by one because a
  // braced list for the vector would have to copy them.
  std::vector<Case> cases;
  cases.push_back({"lines crossing", L(0, 0, 10, 10), L(0, 10, 10, 0), AcDb::kOnBothOperands, {{5, 5, 0}}});
  cases.push_back({"lines apart", L(0, 0, 1, 1), L(0, 10, 10, 0), AcDb::kOnBothOperands, {}});
  cases.push_back({"lines apart, extended", L(0, 0, 1, 1), L(0, 10, 10, 0), AcDb::kExtendBoth, {{5, 5, 0}}});
  // The carriers cross at (5, 5), but the second line stops at (4, 6) and is not extended, so
  // nothing is found.
  cases.push_back({"only this extended", L(0, 0, 1, 1), L(0, 10, 4, 6), AcDb::kExtendThis, {}});
  cases.push_back({"parallel", L(0, 0, 10, 0), L(0, 1, 10, 1), AcDb::kExtendBoth, {}});
  cases.push_back({"end on line", L(5, 0, 5, 5), L(0, 5, 10, 5), AcDb::kOnBothOperands, {{5, 5, 0}}});
  cases.push_back({"line through circle", L(-10, 0, 10, 0),
                   std::make_unique<AcDbCircle>(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, 5),
                   AcDb::kOnBothOperands, {{-5, 0, 0}, {5, 0, 0}}});
  cases.push_back({"line through upper half arc", L(-10, 0, 10, 0),
                   std::make_unique<AcDbArc>(AcGePoint3d(0, 0, 0), 5, 0.0, M_PI), AcDb::kOnBothOperands,
                   {{5, 0, 0}, {-5, 0, 0}}});
  // At y = -1 the line would meet the full circle at x = ±√24, but the sweep from 0 to π covers
  // only y >= 0.
  cases.push_back({"line above a lower half arc", L(-10, -1, 10, -1),
                   std::make_unique<AcDbArc>(AcGePoint3d(0, 0, 10), 5, 0.0, M_PI), AcDb::kOnBothOperands, {}});
  // Radii of 5 with centres 8 apart meet halfway, at x = 4, where y = ±√(25 - 16) = ±3.
  cases.push_back({"circle and circle", std::make_unique<AcDbCircle>(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, 5),
                   std::make_unique<AcDbCircle>(AcGePoint3d(8, 0, 0), AcGeVector3d::kZAxis, 5),
                   AcDb::kOnBothOperands, {{4, -3, 0}, {4, 3, 0}}});
  // The line y = x - 10 passes through the vertex (10, 0), which ends one segment and starts the
  // next, yet one point is wanted.
  cases.push_back({"polyline, a vertex counted once", std::move(poly), L(5, -5, 15, 5), AcDb::kOnBothOperands,
                   {{10, 0, 0}}});
  for (const auto& c : cases) {
    AcGePoint3dArray got;
    ASSERT_EQ(acdbIntersectWith(c.a.get(), c.b.get(), c.mode, got), Acad::eOk) << c.name;
    // The count is checked first, so a point reported twice fails here; the search below then
    // accepts the points in any order.
    ASSERT_EQ(got.length(), static_cast<int>(c.want.size())) << c.name;
    for (const auto& w : c.want) {
      bool found = false;
      for (const auto& g : got) found = found || g.distanceTo(w) < 1e-9;
      EXPECT_TRUE(found) << c.name << ": " << w.x << "," << w.y;
    }
  }
  AcGePoint3dArray none;
  AcDbText text;
  EXPECT_EQ(acdbIntersectWith(&text, cases[0].a.get(), AcDb::kOnBothOperands, none), Acad::eNotApplicable);
}

// True picks the start point and false the end point. The refused points are one within the line,
// one off its direction and one beyond the other end. The accepted calls come last, and the final
// ends (-5 and 20) hold only if each call moved its own end.
TEST(Intersect, ExtendLineOnlyBeyondTheChosenEnd) {
  AcDbLine line(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0));
  EXPECT_EQ(acdbExtendLine(&line, true, AcGePoint3d(5, 0, 0)), Acad::eInvalidInput);
  EXPECT_EQ(acdbExtendLine(&line, true, AcGePoint3d(-5, 1, 0)), Acad::eInvalidInput);
  EXPECT_EQ(acdbExtendLine(&line, false, AcGePoint3d(-5, 0, 0)), Acad::eInvalidInput);
  EXPECT_EQ(acdbExtendLine(&line, true, AcGePoint3d(-5, 0, 0)), Acad::eOk);
  EXPECT_EQ(acdbExtendLine(&line, false, AcGePoint3d(20, 0, 0)), Acad::eOk);
  EXPECT_TRUE(line.startPoint().isEqualTo(AcGePoint3d(-5, 0, 0)));
  EXPECT_TRUE(line.endPoint().isEqualTo(AcGePoint3d(20, 0, 0)));
}

}  // namespace
