// The operations every curve shares, built on its parameter range, points
// and first derivative.
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "db_curve_internal.h"
#include "db_internal.h"
#include "host/dbents.h"

ACRX_DXF_DEFINE_MEMBERS(AcDbCurve, AcDbEntity, L"")

using namespace host::curve;

// Central difference for curves without an exact derivative. The step grows with the range, so 0
// to 10 uses 1e-6, and both sides are clipped to the range, which makes the difference one-sided
// at the ends.
Acad::ErrorStatus AcDbCurve::getFirstDeriv(double param, AcGeVector3d& d) const {
  double s, e;
  getStartParam(s);
  getEndParam(e);
  double h = std::max(1e-7, (e - s) * 1e-7);
  double a = std::max(s, param - h), b = std::min(e, param + h);
  // Nothing is left between the clipped sides when the range is empty or the parameter lies well
  // outside it.
  if (b <= a) return Acad::eInvalidInput;
  AcGePoint3d pa, pb;
  getPointAtParam(a, pa);
  getPointAtParam(b, pb);
  d = (pb - pa) / (b - a);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbCurve::getStartPoint(AcGePoint3d& p) const {
  double s;
  getStartParam(s);
  return getPointAtParam(s, p);
}

Acad::ErrorStatus AcDbCurve::getEndPoint(AcGePoint3d& p) const {
  double e;
  getEndParam(e);
  return getPointAtParam(e, p);
}

// Takes evenly spaced parameters with both ends included. Despite its name, perUnit applies to the
// whole range: 64 gives 256 steps and 257 points, and there are at least 16 steps.
void AcDbCurve::sample(std::vector<AcGePoint3d>& points, std::vector<double>& params, int perUnit) const {
  double s, e;
  getStartParam(s);
  getEndParam(e);
  int n = std::max(16, perUnit * 4);
  points.clear();
  params.clear();
  for (int i = 0; i <= n; ++i) {
    double t = s + (e - s) * i / n;
    AcGePoint3d p;
    getPointAtParam(t, p);
    points.push_back(p);
    params.push_back(t);
  }
}

// Finds the nearest sample, then narrows the interval between its two neighbours. The samples must
// be dense enough for that interval to hold a single minimum. The last argument is ignored here.
Acad::ErrorStatus AcDbCurve::getClosestPointTo(const AcGePoint3d& given, AcGePoint3d& closest, bool) const {
  std::vector<AcGePoint3d> pts;
  std::vector<double> ps;
  sample(pts, ps, 64);
  if (pts.empty()) return Acad::eDegenerateGeometry;
  size_t best = 0;
  for (size_t i = 1; i < pts.size(); ++i)
    if (pts[i].distanceTo(given) < pts[best].distanceTo(given)) best = i;
  // The bracket stops at the first and last sample, so the search does not leave the parameter
  // range.
  double a = ps[best > 0 ? best - 1 : 0], b = ps[std::min(best + 1, ps.size() - 1)];
  // Golden-section refinement around the best sample.
  const double g = (std::sqrt(5.0) - 1) / 2;
  auto dist = [&](double t) {
    AcGePoint3d p;
    getPointAtParam(t, p);
    return p.distanceTo(given);
  };
  double c = b - g * (b - a), d = a + g * (b - a);
  // Each pass keeps about 0.618 of the interval, until it is 1e-13 wide or 100 passes are done.
  for (int i = 0; i < 100 && b - a > 1e-13; ++i) {
    if (dist(c) < dist(d)) b = d;
    else a = c;
    c = b - g * (b - a);
    d = a + g * (b - a);
  }
  return getPointAtParam((a + b) / 2, closest);
}

Acad::ErrorStatus AcDbCurve::getParamAtPoint(const AcGePoint3d& p, double& param) const {
  std::vector<AcGePoint3d> pts;
  std::vector<double> ps;
  sample(pts, ps, 64);
  AcGePoint3d c;
  // Decides whether p is on the curve at all. This call returns a point without its parameter, so
  // the parameter is searched for separately below.
  getClosestPointTo(p, c);
  if (c.distanceTo(p) > std::max(1e-6, Tol())) return Acad::eInvalidInput;
  // The parameter of the closest point, by the same search.
  size_t best = 0;
  for (size_t i = 1; i < pts.size(); ++i)
    if (pts[i].distanceTo(p) < pts[best].distanceTo(p)) best = i;
  double a = ps[best > 0 ? best - 1 : 0], b = ps[std::min(best + 1, ps.size() - 1)];
  for (int i = 0; i < 200 && b - a > 1e-14; ++i) {
    // Compares the points at one third and two thirds and drops the outer third on the farther
    // side, so each pass keeps two thirds of the interval.
    double m1 = a + (b - a) / 3, m2 = b - (b - a) / 3;
    AcGePoint3d p1, p2;
    getPointAtParam(m1, p1);
    getPointAtParam(m2, p2);
    if (p1.distanceTo(p) < p2.distanceTo(p)) b = m2;
    else a = m1;
  }
  param = (a + b) / 2;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbCurve::getDistAtParam(double param, double& dist) const {
  double s, e;
  getStartParam(s);
  getEndParam(e);
  if (param < s - 1e-12 || param > e + 1e-12) return Acad::eInvalidInput;
  // Composite Simpson over the speed |C'(t)|.
  int n = 512;
  // Simpson's rule needs an even number of steps, which 512 is. The weights run 1, 4, 2, 4 and so
  // on to 4, 1, and the sum is scaled by h / 3.
  double h = (param - s) / n, sum = 0;
  if (h == 0) {
    dist = 0;
    return Acad::eOk;
  }
  for (int i = 0; i <= n; ++i) {
    AcGeVector3d d;
    getFirstDeriv(s + i * h, d);
    double w = (i == 0 || i == n) ? 1 : (i % 2 ? 4 : 2);
    sum += w * d.length();
  }
  dist = sum * h / 3;
  return Acad::eOk;
}

// Inverts getDistAtParam by bisection, which works because length never decreases along the
// parameter. With this class's own getDistAtParam each of the 80 passes evaluates 513 derivatives,
// so curves with a closed formula override both.
Acad::ErrorStatus AcDbCurve::getParamAtDist(double dist, double& param) const {
  double s, e, total;
  getStartParam(s);
  getEndParam(e);
  getDistAtParam(e, total);
  if (dist < -1e-9 || dist > total + 1e-9) return Acad::eInvalidInput;
  double a = s, b = e;
  for (int i = 0; i < 80; ++i) {
    double m = (a + b) / 2, d;
    getDistAtParam(m, d);
    if (d < dist) a = m;
    else b = m;
  }
  param = (a + b) / 2;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbCurve::getDistAtPoint(const AcGePoint3d& p, double& dist) const {
  double t;
  Acad::ErrorStatus es = getParamAtPoint(p, t);
  return es == Acad::eOk ? getDistAtParam(t, dist) : es;
}

Acad::ErrorStatus AcDbCurve::getPointAtDist(double dist, AcGePoint3d& p) const {
  double t;
  Acad::ErrorStatus es = getParamAtDist(dist, t);
  return es == Acad::eOk ? getPointAtParam(t, p) : es;
}

// Null says that the curve cannot be cut into pieces; getSplitCurves reports it as eNotApplicable.
AcDbCurve* AcDbCurve::subCurve(double, double) const { return nullptr; }

Acad::ErrorStatus AcDbCurve::getSplitCurves(const AcGeDoubleArray& paramsIn, AcDbVoidPtrArray& curves) const {
  double s, e;
  getStartParam(s);
  getEndParam(e);
  std::vector<double> ps;
  // Parameters outside the range are dropped without an error, and those a hair beyond an end are
  // pulled onto it.
  for (double p : paramsIn)
    if (p >= s - 1e-12 && p <= e + 1e-12) ps.push_back(std::clamp(p, s, e));
  std::sort(ps.begin(), ps.end());
  // unique removes only neighbouring duplicates, so the list has to be sorted first.
  ps.erase(std::unique(ps.begin(), ps.end(), [](double a, double b) { return std::fabs(a - b) < 1e-12; }), ps.end());
  std::vector<std::pair<double, double>> spans;
  if (isClosed()) {
    // A closed curve opens at its first split point and wraps round.
    if (!ps.empty() && std::fabs(ps.back() - e) < 1e-12 && std::fabs(ps.front() - s) > 1e-12) ps.back() = s, std::sort(ps.begin(), ps.end());
    ps.erase(std::unique(ps.begin(), ps.end(), [](double a, double b) { return std::fabs(a - b) < 1e-12; }), ps.end());
    if (ps.empty()) return Acad::eInvalidInput;
    for (size_t i = 0; i + 1 < ps.size(); ++i) spans.emplace_back(ps[i], ps[i + 1]);
    // The last piece runs through the seam and ends past e: a range of 0 to 360 cut at 90 and 200
    // gives 90 to 200 and 200 to 450. subCurve must accept such an upper limit.
    spans.emplace_back(ps.back(), ps.front() + (e - s));
  } else {
    // An open curve begins and ends at its own limits, so cuts at the ends add nothing. A range of
    // 0 to 10 cut at 4 gives 0 to 4 and 4 to 10; without cuts there is one piece covering it all.
    std::vector<double> cuts{s};
    for (double p : ps)
      if (p > s + 1e-12 && p < e - 1e-12) cuts.push_back(p);
    cuts.push_back(e);
    for (size_t i = 0; i + 1 < cuts.size(); ++i) spans.emplace_back(cuts[i], cuts[i + 1]);
  }
  // Pieces are collected here first, so that a failure can delete them and leave the caller's
  // array untouched.
  std::vector<AcDbCurve*> made;
  for (auto [a, b] : spans) {
    AcDbCurve* c = subCurve(a, b);
    if (!c) {
      for (AcDbCurve* m : made) delete m;
      return Acad::eNotApplicable;
    }
    c->setPropertiesFrom(this);
    made.push_back(c);
  }
  for (AcDbCurve* c : made) curves.append(c);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbCurve::getSplitCurves(const AcGePoint3dArray& points, AcDbVoidPtrArray& curves) const {
  AcGeDoubleArray ps;
  for (const auto& p : points) {
    double t;
    // One point off the curve fails the whole call before any piece is made.
    if (getParamAtPoint(p, t) != Acad::eOk) return Acad::eInvalidInput;
    ps.append(t);
  }
  return getSplitCurves(ps, curves);
}

Acad::ErrorStatus AcDbCurve::getOffsetCurves(double, AcDbVoidPtrArray&) const { return Acad::eNotApplicable; }

Acad::ErrorStatus AcDbCurve::getArea(double& area) const {
  std::vector<AcGePoint3d> pts;
  std::vector<double> ps;
  sample(pts, ps, 128);
  double a = 0;
  // Shoelace sum over the samples, using x and y only, so the area is that of the projection onto
  // the world XY plane. The corners of a unit square sum to 2, and half of that is 1.
  for (size_t i = 0; i + 1 < pts.size(); ++i) a += pts[i].x * pts[i + 1].y - pts[i + 1].x * pts[i].y;
  // The closing edge from the last sample to the first; an open curve is thereby closed by its
  // chord.
  if (!pts.empty()) a += pts.back().x * pts.front().y - pts.front().x * pts.back().y;
  area = std::fabs(a) / 2;
  return Acad::eOk;
}

// Builds the box from 257 samples, ends included, so its accuracy between them depends on their
// spacing. AcDbCircle replaces this with an exact formula.
Acad::ErrorStatus AcDbCurve::getGeomExtents(AcDbExtents& ext) const {
  std::vector<AcGePoint3d> pts;
  std::vector<double> ps;
  sample(pts, ps, 64);
  ext = AcDbExtents();
  for (const auto& p : pts) ext.addPoint(p);
  return ext.isEmpty() ? Acad::eInvalidExtents : Acad::eOk;
}
