// Regions bounded by lines and arcs.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>

#include "kernel/curveregions.h"

namespace {
std::vector<double> Areas(const std::vector<QZGeCurveSegment>& segments, int* pieces = nullptr) {
  TDPtrList<QZGeCurveSegment> curves(true);
  for (const QZGeCurveSegment& s : segments) curves.Append(new QZGeCurveSegment(s));
  QrnExport2::RemoveDupCurves(curves);
  QrnExport2::IntersectCurves(curves, 0.001);
  if (pieces) *pieces = curves.Length();
  TDPtrList<QZGePoly2D> regions(true);
  int n = QrnExport2::SearchRegions(curves, regions);
  EXPECT_EQ(n, regions.Length());
  std::vector<double> areas;
  for (const QZGePoly2D* r : regions) {
    EXPECT_GT(r->PathArea(), 0);
    areas.push_back(std::round(r->PathArea() * 1e6) / 1e6);
  }
  std::sort(areas.begin(), areas.end());
  return areas;
}
std::vector<QZGeCurveSegment> Box(double x0, double y0, double x1, double y1) {
  return {{{x0, y0}, {x1, y0}}, {{x1, y0}, {x1, y1}}, {{x1, y1}, {x0, y1}}, {{x0, y1}, {x0, y0}}};
}
std::vector<QZGeCurveSegment> operator+(std::vector<QZGeCurveSegment> a, const std::vector<QZGeCurveSegment>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
}  // namespace

TEST(Regions, LinesSplitWhereTheyCross) {
  EXPECT_EQ(Areas(Box(0, 0, 10, 10)), (std::vector<double>{100}));
  EXPECT_EQ(Areas(Box(0, 0, 10, 10) + Box(5, 5, 20, 20)), (std::vector<double>{25, 75, 200}));
  // A duplicate (reversed) edge and a line across.
  int pieces = 0;
  EXPECT_EQ(Areas(Box(0, 0, 10, 10) + std::vector<QZGeCurveSegment>{{{0, 10}, {0, 0}}, {{5, -5}, {5, 15}}}, &pieces),
            (std::vector<double>{50, 50}));
  EXPECT_EQ(pieces, 4 + 2 + 3);  // the box's top and bottom split, the cross line in three
  // Open chains and dangling ends bound nothing more.
  EXPECT_TRUE(Areas({{{0, 0}, {1, 0}}, {{1, 0}, {1, 1}}}).empty());
  EXPECT_EQ(Areas(Box(0, 0, 10, 10) + std::vector<QZGeCurveSegment>{{{10, 10}, {20, 20}}}), (std::vector<double>{100}));
}

TEST(Regions, ArcsBoundAndSplit) {
  const double bulge = std::tan(M_PI / 4);  // a half circle
  // Half disc of radius 10.
  EXPECT_EQ(Areas({{{10, 0}, {-10, 0}, bulge}, {{-10, 0}, {10, 0}}}),
            (std::vector<double>{std::round(M_PI * 50 * 1e6) / 1e6}));
  // Cut by the vertical through the centre: two quarter discs.
  std::vector<double> quarters = Areas({{{10, 0}, {-10, 0}, bulge}, {{-10, 0}, {10, 0}}, {{0, -5}, {0, 20}}});
  ASSERT_EQ(quarters.size(), 2u);
  EXPECT_NEAR(quarters[0], M_PI * 25, 1e-5);
  EXPECT_NEAR(quarters[1], M_PI * 25, 1e-5);
}
