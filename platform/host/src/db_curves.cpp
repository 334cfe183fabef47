// Curves: the generic curve operations and lines, circles, arcs,
// lightweight polylines and splines.
#include <algorithm>
#include <array>
#include <memory>

#include "db_internal.h"
#include "host/dbents.h"

// Evaluates, measures, splits, offsets and transforms curves, and reads and writes their DXF
// groups. The generic curve works numerically from a parameter range and getPointAtParam: it
// samples, refines and integrates, and the concrete curves replace those routines with closed
// forms where they define their own. Planar curves store a normal but no x axis; the axis is
// derived from the normal each time, so angles and 2-D vertices have a meaning only together with
// that normal. A polyline builds temporary lines and arcs for its segments and passes much of its
// work to them. Splitting runs through one generic routine that picks the spans and asks subCurve
// for the pieces.
ACRX_DXF_DEFINE_MEMBERS(AcDbCurve, AcDbEntity, L"")
ACRX_DXF_DEFINE_MEMBERS(AcDbLine, AcDbCurve, L"LINE")
ACRX_DXF_DEFINE_MEMBERS(AcDbCircle, AcDbCurve, L"CIRCLE")
ACRX_DXF_DEFINE_MEMBERS(AcDbArc, AcDbCircle, L"ARC")
ACRX_DXF_DEFINE_MEMBERS(AcDbPolyline, AcDbCurve, L"LWPOLYLINE")
ACRX_DXF_DEFINE_MEMBERS(AcDbSpline, AcDbCurve, L"SPLINE")

namespace {
constexpr double kTwoPi = 2 * M_PI;
// Read from the global tolerance at each call, so a change to it takes effect at once in the
// checks below.
double Tol() { return AcGeContext::gTol.equalPoint(); }
// fmod keeps the sign of its input, so a negative remainder needs one more turn added: -π/2
// becomes 3π/2, and 5π becomes π. A full turn of 2π becomes 0, which is why an arc over a whole
// circle ends up with equal start and end angles.
double NormAngle(double a) {
  a = std::fmod(a, kTwoPi);
  if (a < 0) a += kTwoPi;
  return a;
}
// Arbitrary axis rule of the host for a plane's x axis.
AcGeVector3d PlaneX(const AcGeVector3d& nIn) {
  AcGeVector3d n = nIn.normal();
  // Close to world Z the cross product with Z would be nearly zero and its direction unstable, so
  // the Y axis takes its place. For a normal of (0,0,1) this gives Y × Z = world X, so plane
  // angles agree with world angles there.
  if (std::fabs(n.x) < 1.0 / 64 && std::fabs(n.y) < 1.0 / 64) return AcGeVector3d::kYAxis.crossProduct(n).normal();
  // Away from Z the x axis is horizontal: a normal of (1,0,0) gives Z × X = world Y.
  return AcGeVector3d::kZAxis.crossProduct(n).normal();
}
}  // namespace

// ---- generic curve ---------------------------------------------------------------

Acad::ErrorStatus AcDbCurve::getFirstDeriv(double param, AcGeVector3d& d) const {
  double s, e;
  getStartParam(s);
  getEndParam(e);
  // The step grows with the parameter range so that it isn't lost in rounding: a range of 10 gives
  // 1e-6, and ranges up to 1 use 1e-7.
  double h = std::max(1e-7, (e - s) * 1e-7);
  // A central difference inside the range that turns one-sided at the ends: on a range 0 to 1,
  // parameter 0 uses the points at 0 and 1e-7. Dividing by b - a rather than 2h keeps the slope
  // right in both cases.
  double a = std::max(s, param - h), b = std::min(e, param + h);
  // Reached when the curve has an empty parameter range or the parameter lies more than a step
  // outside it.
  if (b <= a) return Acad::eInvalidInput;
  AcGePoint3d pa, pb;
  getPointAtParam(a, pa);
  getPointAtParam(b, pb);
  d = (pb - pa) / (b - a);
  return Acad::eOk;
}

// Goes through the virtual parameter range and evaluation, so a curve that supplies those needs no
// end point code of its own.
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

// Gives n + 1 points at equal parameter steps, both ends included, with points[i] belonging to
// params[i]. At least 16 intervals are used; a perUnit of 64 gives 256 intervals and 257 points.
// Earlier contents of both vectors are dropped.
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

// Picks the nearest of 257 samples, then narrows the parameter interval around it. The samples
// decide which part of the curve is searched, so the result is the minimum next to the best
// sample. The extend flag is ignored here; line and arc have their own versions that honour it.
Acad::ErrorStatus AcDbCurve::getClosestPointTo(const AcGePoint3d& given, AcGePoint3d& closest, bool) const {
  std::vector<AcGePoint3d> pts;
  std::vector<double> ps;
  sample(pts, ps, 64);
  if (pts.empty()) return Acad::eDegenerateGeometry;
  size_t best = 0;
  for (size_t i = 1; i < pts.size(); ++i)
    if (pts[i].distanceTo(given) < pts[best].distanceTo(given)) best = i;
  // The neighbours of the best sample bracket the minimum; at either end of the curve the bracket
  // is one interval wide instead of two.
  double a = ps[best > 0 ? best - 1 : 0], b = ps[std::min(best + 1, ps.size() - 1)];
  // Golden-section refinement around the best sample.
  const double g = (std::sqrt(5.0) - 1) / 2;
  auto dist = [&](double t) {
    AcGePoint3d p;
    getPointAtParam(t, p);
    return p.distanceTo(given);
  };
  // The two probes sit symmetrically at the golden ratio. Each pass drops the part beyond the
  // worse probe and keeps about 0.618 of the interval, so the width limit or the count of 100 ends
  // the loop.
  double c = b - g * (b - a), d = a + g * (b - a);
  for (int i = 0; i < 100 && b - a > 1e-13; ++i) {
    if (dist(c) < dist(d)) b = d;
    else a = c;
    c = b - g * (b - a);
    d = a + g * (b - a);
  }
  return getPointAtParam((a + b) / 2, closest);
}

// getClosestPointTo hands back a point but no parameter, so it serves as the test of whether p
// lies on the curve, and the parameter is then searched for separately. A point further off than
// 1e-6, or than the global tolerance if that is larger, is refused and param stays unset.
Acad::ErrorStatus AcDbCurve::getParamAtPoint(const AcGePoint3d& p, double& param) const {
  std::vector<AcGePoint3d> pts;
  std::vector<double> ps;
  sample(pts, ps, 64);
  AcGePoint3d c;
  getClosestPointTo(p, c);
  if (c.distanceTo(p) > std::max(1e-6, Tol())) return Acad::eInvalidInput;
  // The parameter of the closest point, by the same search.
  size_t best = 0;
  for (size_t i = 1; i < pts.size(); ++i)
    if (pts[i].distanceTo(p) < pts[best].distanceTo(p)) best = i;
  double a = ps[best > 0 ? best - 1 : 0], b = ps[std::min(best + 1, ps.size() - 1)];
  // Ternary search: each pass keeps two thirds of the bracket, on the side of the nearer probe.
  // This assumes the distance falls and then rises once between the neighbouring samples.
  for (int i = 0; i < 200 && b - a > 1e-14; ++i) {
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

// Arc length from the start of the curve to param, integrated numerically over the derivative's
// length. The result depends on getFirstDeriv being the true derivative for this parameter, not
// just a direction.
Acad::ErrorStatus AcDbCurve::getDistAtParam(double param, double& dist) const {
  double s, e;
  getStartParam(s);
  getEndParam(e);
  if (param < s - 1e-12 || param > e + 1e-12) return Acad::eInvalidInput;
  // Composite Simpson over the speed |C'(t)|.
  int n = 512;
  double h = (param - s) / n, sum = 0;
  // At the start parameter there is nothing to integrate, and the length is exactly 0.
  if (h == 0) {
    dist = 0;
    return Acad::eOk;
  }
  for (int i = 0; i <= n; ++i) {
    AcGeVector3d d;
    getFirstDeriv(s + i * h, d);
    // Simpson weights run 1, 4, 2, 4, ..., 2, 4, 1, which needs an even number of intervals; keep
    // n even if it is changed.
    double w = (i == 0 || i == n) ? 1 : (i % 2 ? 4 : 2);
    sum += w * d.length();
  }
  dist = sum * h / 3;
  return Acad::eOk;
}

// Inverts getDistAtParam by bisection, which works because length can't shrink as the parameter
// grows. Each of the 80 halvings integrates afresh over 513 derivatives, so this is costly, and
// the curves with a simple length formula define their own version.
Acad::ErrorStatus AcDbCurve::getParamAtDist(double dist, double& param) const {
  double s, e, total;
  getStartParam(s);
  getEndParam(e);
  getDistAtParam(e, total);
  // The small slack lets a caller pass back a total length that was rounded; such a distance
  // settles at the matching end of the range.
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

// The default means that the curve can't be cut; getSplitCurves turns the null into
// eNotApplicable.
AcDbCurve* AcDbCurve::subCurve(double, double) const { return nullptr; }

// Cuts the curve at the given parameters in three steps: tidy the parameters, turn them into
// spans, and have subCurve build one piece for each span. The caller's order doesn't matter, since
// the parameters are sorted first. The new curves pass to the caller through the array.
Acad::ErrorStatus AcDbCurve::getSplitCurves(const AcGeDoubleArray& paramsIn, AcDbVoidPtrArray& curves) const {
  double s, e;
  getStartParam(s);
  getEndParam(e);
  std::vector<double> ps;
  // Parameters outside the range are dropped without an error; those within rounding of an end are
  // moved onto it.
  for (double p : paramsIn)
    if (p >= s - 1e-12 && p <= e + 1e-12) ps.push_back(std::clamp(p, s, e));
  std::sort(ps.begin(), ps.end());
  // Equal cuts would give a span of no length, so neighbours closer than 1e-12 are merged; unique
  // needs the sort above.
  ps.erase(std::unique(ps.begin(), ps.end(), [](double a, double b) { return std::fabs(a - b) < 1e-12; }), ps.end());
  std::vector<std::pair<double, double>> spans;
  if (isClosed()) {
    // A closed curve opens at its first split point and wraps round.
    if (!ps.empty() && std::fabs(ps.back() - e) < 1e-12 && std::fabs(ps.front() - s) > 1e-12) ps.back() = s, std::sort(ps.begin(), ps.end());
    ps.erase(std::unique(ps.begin(), ps.end(), [](double a, double b) { return std::fabs(a - b) < 1e-12; }), ps.end());
    if (ps.empty()) return Acad::eInvalidInput;
    for (size_t i = 0; i + 1 < ps.size(); ++i) spans.emplace_back(ps[i], ps[i + 1]);
    // The last piece runs over the seam, so its end lies past the end parameter. With a range of 0
    // to 4 and cuts at 1 and 3 the spans are (1,3) and (3,5). Every subCurve that serves a closed
    // curve must either accept such an end or return null.
    spans.emplace_back(ps.back(), ps.front() + (e - s));
  } else {
    // Cuts at the very ends of an open curve add nothing and are left out. A range of 0 to 10 with
    // a cut at 4 gives (0,4) and (4,10); with no inner cut the result is one piece over the whole
    // range.
    std::vector<double> cuts{s};
    for (double p : ps)
      if (p > s + 1e-12 && p < e - 1e-12) cuts.push_back(p);
    cuts.push_back(e);
    for (size_t i = 0; i + 1 < cuts.size(); ++i) spans.emplace_back(cuts[i], cuts[i + 1]);
  }
  // Pieces are held here until all of them exist, so a failure can delete them and leave the
  // caller's array as it was.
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

// One point off the curve refuses the whole request before anything is appended.
Acad::ErrorStatus AcDbCurve::getSplitCurves(const AcGePoint3dArray& points, AcDbVoidPtrArray& curves) const {
  AcGeDoubleArray ps;
  for (const auto& p : points) {
    double t;
    if (getParamAtPoint(p, t) != Acad::eOk) return Acad::eInvalidInput;
    ps.append(t);
  }
  return getSplitCurves(ps, curves);
}

Acad::ErrorStatus AcDbCurve::getOffsetCurves(double, AcDbVoidPtrArray&) const { return Acad::eNotApplicable; }

// Shoelace sum over 513 samples. An open curve is closed by the chord from its last point to its
// first, and the sign is dropped at the end, so the direction of travel doesn't matter. Only x and
// y enter, which makes this the area seen along world Z.
Acad::ErrorStatus AcDbCurve::getArea(double& area) const {
  std::vector<AcGePoint3d> pts;
  std::vector<double> ps;
  sample(pts, ps, 128);
  double a = 0;
  for (size_t i = 0; i + 1 < pts.size(); ++i) a += pts[i].x * pts[i + 1].y - pts[i + 1].x * pts[i].y;
  if (!pts.empty()) a += pts.back().x * pts.front().y - pts.front().x * pts.back().y;
  area = std::fabs(a) / 2;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbCurve::getGeomExtents(AcDbExtents& ext) const {
  std::vector<AcGePoint3d> pts;
  std::vector<double> ps;
  sample(pts, ps, 64);
  ext = AcDbExtents();
  for (const auto& p : pts) ext.addPoint(p);
  return ext.isEmpty() ? Acad::eInvalidExtents : Acad::eOk;
}

// ---- line ---------------------------------------------------------------------------

Acad::ErrorStatus AcDbLine::getEndParam(double& p) const {
  p = start_.distanceTo(end_);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbLine::getPointAtParam(double param, AcGePoint3d& p) const {
  double len = start_.distanceTo(end_);
  if (param < -Tol() || param > len + Tol()) return Acad::eInvalidInput;
  // On a line from (0,0,0) to (10,0,0) parameter 4 gives 0.4 of the way, (4,0,0). A line without
  // length would divide by zero, so it answers with its start point.
  p = len > 0 ? start_ + (end_ - start_) * (param / len) : start_;
  return Acad::eOk;
}

// Unit length, because the parameter already measures distance; scaling it by the line's length
// would break the match with getDistAtParam.
Acad::ErrorStatus AcDbLine::getFirstDeriv(double, AcGeVector3d& d) const {
  d = (end_ - start_).normal();
  return Acad::eOk;
}

// The closest point is limited to the segment, so a point on the line's extension is refused. The
// distance from the start to that closest point is then the parameter.
Acad::ErrorStatus AcDbLine::getParamAtPoint(const AcGePoint3d& p, double& param) const {
  AcGePoint3d c;
  getClosestPointTo(p, c);
  if (c.distanceTo(p) > std::max(Tol(), 1e-9)) return Acad::eInvalidInput;
  param = c.distanceTo(start_);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbLine::getDistAtParam(double param, double& dist) const {
  double len = start_.distanceTo(end_);
  if (param < -Tol() || param > len + Tol()) return Acad::eInvalidInput;
  dist = param;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbLine::getParamAtDist(double dist, double& param) const {
  double len = start_.distanceTo(end_);
  if (dist < -Tol() || dist > len + Tol()) return Acad::eInvalidInput;
  param = dist;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbLine::getClosestPointTo(const AcGePoint3d& given, AcGePoint3d& closest, bool extend) const {
  AcGeVector3d d = end_ - start_;
  double l2 = d.lengthSqrd();
  // Start and end coincide, so there is no direction to project on and the start point is the
  // answer.
  if (l2 == 0) {
    closest = start_;
    return Acad::eOk;
  }
  // Here t is a fraction of the whole line, 0 at the start and 1 at the end, unlike the parameter
  // of the other methods. Without extend it is held to that interval, so points beyond an end give
  // the end point itself.
  double t = (given - start_).dotProduct(d) / l2;
  if (!extend) t = std::clamp(t, 0.0, 1.0);
  closest = start_ + d * t;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbLine::getOffsetCurves(double dist, AcDbVoidPtrArray& curves) const {
  AcGeVector3d d = (end_ - start_).normal();
  if (d.isZeroLength()) return Acad::eDegenerateGeometry;
  // Travel along +X with a +Z normal gives X × Z = -Y, so a dist of 2 moves the line to y = -2 and
  // a dist of -2 to y = 2.
  AcGeVector3d side = d.crossProduct(normal_).normal() * dist;  // right of travel for positive
  auto* l = new AcDbLine(start_ + side, end_ + side);
  l->setPropertiesFrom(this);
  l->normal_ = normal_;
  curves.append(l);
  return Acad::eOk;
}

// The bounds are distances from the start point. The normal and thickness are copied here;
// getSplitCurves adds the general entity properties afterwards.
AcDbCurve* AcDbLine::subCurve(double from, double to) const {
  AcGePoint3d a, b;
  getPointAtParam(from, a);
  getPointAtParam(to, b);
  auto* l = new AcDbLine(a, b);
  l->normal_ = normal_;
  l->thickness_ = thickness_;
  return l;
}

Acad::ErrorStatus AcDbLine::transformBy(const AcGeMatrix3d& m) {
  start_.transformBy(m);
  end_.transformBy(m);
  normal_.transformBy(m).normalize();
  return Acad::eOk;
}

// The order start, middle, end is a contract with moveStretchPointsAt, which takes these positions
// as its indices.
Acad::ErrorStatus AcDbLine::getGripPoints(AcGePoint3dArray& points, AcDbIntArray&, AcDbIntArray&) const {
  points.append(start_);
  points.append(start_ + (end_ - start_) / 2);
  points.append(end_);
  return Acad::eOk;
}

// Index 0 or 2 moves one end and so stretches the line; index 1, the middle, moves both ends and
// keeps length and direction. An unknown index stops the loop, with the moves for the indices
// before it already made.
Acad::ErrorStatus AcDbLine::moveStretchPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) {
  for (int i : indices) {
    if (i == 0) start_ += offset;
    else if (i == 1) { start_ += offset; end_ += offset; }
    else if (i == 2) end_ += offset;
    else return Acad::eInvalidIndex;
  }
  return Acad::eOk;
}

Acad::ErrorStatus AcDbLine::dxfOutFields(AcDbDxfFiler* filer) const {
  AcDbEntity::dxfOutFields(filer);
  filer->writeString(100, L"AcDbLine");
  // Thickness and normal are written only when they differ from 0 and +Z, the DXF defaults for
  // these groups.
  if (thickness_ != 0) filer->writeDouble(39, thickness_);
  filer->writePoint3d(10, start_);
  filer->writePoint3d(11, end_);
  if (normal_ != AcGeVector3d::kZAxis) filer->writeVector3d(210, normal_);
  return Acad::eOk;
}

// Base entity data is read first, then the filer is placed on the line's own section. A group that
// is absent leaves its member as it was, which matches the writer leaving out defaults.
Acad::ErrorStatus AcDbLine::dxfInFields(AcDbDxfFiler* filer) {
  AcDbEntity::dxfInFields(filer);
  filer->atSubclassData(L"AcDbLine");
  AcDbDxfGroup g;
  while (filer->readItem(g) == Acad::eOk) {
    if (g.code == 10) start_ = g.point();
    else if (g.code == 11) end_ = g.point();
    else if (g.code == 39) thickness_ = g.real[0];
    else if (g.code == 210) normal_ = g.point().asVector();
  }
  return Acad::eOk;
}

// ---- circle ---------------------------------------------------------------------------

void AcDbCircle::axes(AcGeVector3d& x, AcGeVector3d& y) const {
  x = PlaneX(normal_);
  y = normal_.normal().crossProduct(x).normal();
}

// Drops the part of the offset that lies along the normal and measures the rest in the plane. The
// centre itself gives atan2(0, 0) = 0, so its closest point on the circle is the one at angle 0.
double AcDbCircle::angleOf(const AcGePoint3d& p) const {
  AcGeVector3d x, y;
  axes(x, y);
  AcGeVector3d v = p - center_;
  return NormAngle(std::atan2(v.dotProduct(y), v.dotProduct(x)));
}

Acad::ErrorStatus AcDbCircle::setRadius(double r) {
  // Written as a negated test so that NaN is refused along with zero and negative values.
  if (!(r > 0)) return Acad::eInvalidInput;
  radius_ = r;
  return Acad::eOk;
}

// The parameter is the angle in radians and isn't limited to one turn. Arcs depend on this, since
// their parameters may run past 2π.
Acad::ErrorStatus AcDbCircle::getPointAtParam(double t, AcGePoint3d& p) const {
  AcGeVector3d x, y;
  axes(x, y);
  p = center_ + x * (radius_ * std::cos(t)) + y * (radius_ * std::sin(t));
  return Acad::eOk;
}

Acad::ErrorStatus AcDbCircle::getFirstDeriv(double t, AcGeVector3d& d) const {
  AcGeVector3d x, y;
  axes(x, y);
  d = x * (-radius_ * std::sin(t)) + y * (radius_ * std::cos(t));
  return Acad::eOk;
}

// The distance check covers both the radius and the height above the plane, because the closest
// point lies on the circle itself. After it the angle alone identifies the position.
Acad::ErrorStatus AcDbCircle::getParamAtPoint(const AcGePoint3d& p, double& param) const {
  AcGePoint3d c;
  getClosestPointTo(p, c);
  if (c.distanceTo(p) > std::max(Tol(), 1e-9)) return Acad::eInvalidInput;
  param = angleOf(p);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbCircle::getDistAtParam(double param, double& dist) const {
  dist = radius_ * param;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbCircle::getParamAtDist(double dist, double& param) const {
  if (radius_ <= 0 || dist < 0 || dist > circumference() + Tol()) return Acad::eInvalidInput;
  param = dist / radius_;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbCircle::getClosestPointTo(const AcGePoint3d& given, AcGePoint3d& closest, bool) const {
  return getPointAtParam(angleOf(given), closest);
}

// A positive distance enlarges the radius, which is also the right-hand side of counter-clockwise
// travel, as for lines. A radius of 5 with a distance of -5 would leave no circle and is refused.
// The clone keeps centre and normal.
Acad::ErrorStatus AcDbCircle::getOffsetCurves(double dist, AcDbVoidPtrArray& curves) const {
  if (radius_ + dist <= 0) return Acad::eInvalidInput;
  auto* c = static_cast<AcDbCircle*>(clone());
  c->radius_ = radius_ + dist;
  curves.append(c);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbCircle::getArea(double& area) const {
  area = M_PI * radius_ * radius_;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbCircle::getGeomExtents(AcDbExtents& ext) const {
  // Extent of a circle in a plane: r * sqrt(1 - n_i^2) on each axis.
  AcGeVector3d n = normal_.normal();
  // A +Z normal gives r on x and y and 0 on z, a flat box. The max guards against a normalised
  // component a hair above 1, whose square root would be NaN.
  AcGeVector3d r(radius_ * std::sqrt(std::max(0.0, 1 - n.x * n.x)), radius_ * std::sqrt(std::max(0.0, 1 - n.y * n.y)),
                 radius_ * std::sqrt(std::max(0.0, 1 - n.z * n.z)));
  ext = AcDbExtents(center_ - r, center_ + r);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbCircle::transformBy(const AcGeMatrix3d& m) {
  // The normal follows the matrix as a direction, so that a mirror within
  // the plane keeps the plane's side (the arc then runs the other way).
  AcGePoint3d onCircle;
  // Must be taken before centre and normal change, since it is computed from both. The new radius
  // is its distance from the moved centre, so a uniform scale by 2 turns a radius of 5 into 10.
  getPointAtParam(0, onCircle);
  center_.transformBy(m);
  onCircle.transformBy(m);
  radius_ = (onCircle - center_).length();
  normal_.transformBy(m).normalize();
  return Acad::eOk;
}

// The centre comes first, then the quadrant points at 0, 90, 180 and 270 degrees of the circle's
// own plane.
Acad::ErrorStatus AcDbCircle::getGripPoints(AcGePoint3dArray& points, AcDbIntArray&, AcDbIntArray&) const {
  points.append(center_);
  for (int i = 0; i < 4; ++i) {
    AcGePoint3d p;
    getPointAtParam(i * M_PI / 2, p);
    points.append(p);
  }
  return Acad::eOk;
}

// Pieces of a circle are arcs. A span over the seam normalises correctly: 3π/2 to 5π/2 becomes
// start 3π/2 and end π/2, which the arc reads as a sweep of π.
AcDbCurve* AcDbCircle::subCurve(double from, double to) const {
  auto* a = new AcDbArc(center_, normal_, radius_, NormAngle(from), NormAngle(to));
  a->thickness_ = thickness_;
  return a;
}

Acad::ErrorStatus AcDbCircle::dxfOutFields(AcDbDxfFiler* filer) const {
  AcDbEntity::dxfOutFields(filer);
  filer->writeString(100, L"AcDbCircle");
  if (thickness_ != 0) filer->writeDouble(39, thickness_);
  // The centre is stored in the entity's plane (object coordinates).
  AcGeVector3d x, y;
  axes(x, y);
  AcGeVector3d c = center_.asVector();
  // The dot products with the plane's axes and normal give the centre's coordinates in that plane;
  // dxfInFields undoes this with the same axes.
  filer->writePoint3d(10, AcGePoint3d(c.dotProduct(x), c.dotProduct(y), c.dotProduct(normal_)));
  filer->writeDouble(40, radius_);
  if (normal_ != AcGeVector3d::kZAxis) filer->writeVector3d(210, normal_);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbCircle::dxfInFields(AcDbDxfFiler* filer) {
  AcDbEntity::dxfInFields(filer);
  filer->atSubclassData(L"AcDbCircle");
  AcDbDxfGroup g;
  AcGePoint3d ocs;
  // This loop must end with the circle's own section, because an arc reads its circle part through
  // here and then needs the groups that follow.
  while (filer->nextInSubclass(g)) {
    if (g.code == 10) ocs = g.point();
    else if (g.code == 40) radius_ = g.real[0];
    else if (g.code == 39) thickness_ = g.real[0];
    else if (g.code == 210) normal_ = g.point().asVector().normal();
  }
  // The centre can be placed only after all groups are read: the writer puts the normal, group
  // 210, after the centre, group 10, and the axes depend on the normal.
  AcGeVector3d x, y;
  axes(x, y);
  center_ = AcGePoint3d::kOrigin + x * ocs.x + y * ocs.y + normal_ * ocs.z;
  return Acad::eOk;
}

// ---- arc -------------------------------------------------------------------------------

AcDbArc::AcDbArc(const AcGePoint3d& center, double radius, double startAngle, double endAngle)
    : AcDbCircle(center, AcGeVector3d::kZAxis, radius), start_(NormAngle(startAngle)), end_(NormAngle(endAngle)) {}

// Both angles are brought into one turn, so the end may be smaller than the start, as in an arc
// from 350 to 10 degrees. Use totalAngle for the sweep rather than subtracting the angles.
AcDbArc::AcDbArc(const AcGePoint3d& center, const AcGeVector3d& normal, double radius, double startAngle, double endAngle)
    : AcDbCircle(center, normal, radius), start_(NormAngle(startAngle)), end_(NormAngle(endAngle)) {}

Acad::ErrorStatus AcDbArc::setStartAngle(double a) {
  start_ = NormAngle(a);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbArc::setEndAngle(double a) {
  end_ = NormAngle(a);
  return Acad::eOk;
}

// The sweep is counter-clockwise from start to end: 350 to 10 degrees gives -340 + 360 = 20. Equal
// angles mean a full turn, not an empty arc. Arc parameters run from start_ to start_ plus this
// value and so may exceed 2π.
double AcDbArc::totalAngle() const {
  double t = end_ - start_;
  if (t <= 0) t += kTwoPi;
  return t;
}

// Tests in two stages: the point must lie on the full circle, then its angle must fall within the
// sweep. Calling the circle's search by name keeps the first stage free of the arc's ends.
Acad::ErrorStatus AcDbArc::getParamAtPoint(const AcGePoint3d& p, double& param) const {
  AcGePoint3d c;
  AcDbCircle::getClosestPointTo(p, c);
  if (c.distanceTo(p) > std::max(Tol(), 1e-9)) return Acad::eInvalidInput;
  double rel = NormAngle(angleOf(p) - start_);
  // The point tolerance is a length; divided by the radius it becomes the matching angle.
  double tol = radius_ > 0 ? std::max(Tol(), 1e-9) / radius_ : 0;
  if (rel > totalAngle() + tol) {
    // A point just before the start shows up as almost a full turn. With start 0 and radius 1, an
    // angle of -1e-10 gives a rel of nearly 2π, which is within tolerance of the start and counts
    // as 0.
    if (kTwoPi - rel <= tol) rel = 0;
    else return Acad::eInvalidInput;
  }
  param = start_ + std::min(rel, totalAngle());
  return Acad::eOk;
}

Acad::ErrorStatus AcDbArc::getDistAtParam(double param, double& dist) const {
  // Parameters are angles counted on from start_, so they aren't reduced to one turn before this
  // test. With a start of π/2 and a radius of 2, parameter π lies at a distance of π.
  if (param < start_ - 1e-12 || param > start_ + totalAngle() + 1e-12) return Acad::eInvalidInput;
  dist = (param - start_) * radius_;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbArc::getParamAtDist(double dist, double& param) const {
  if (radius_ <= 0 || dist < -Tol() || dist > length() + Tol()) return Acad::eInvalidInput;
  param = start_ + dist / radius_;
  return Acad::eOk;
}

// With extend the whole circle counts. Otherwise a direction inside the sweep gives the point on
// the arc, and one outside it gives the nearer end, the start on a tie.
Acad::ErrorStatus AcDbArc::getClosestPointTo(const AcGePoint3d& given, AcGePoint3d& closest, bool extend) const {
  if (extend) return AcDbCircle::getClosestPointTo(given, closest, true);
  double rel = NormAngle(angleOf(given) - start_);
  if (rel <= totalAngle()) return getPointAtParam(start_ + rel, closest);
  AcGePoint3d a, b;
  getPointAtParam(start_, a);
  getPointAtParam(start_ + totalAngle(), b);
  closest = a.distanceTo(given) <= b.distanceTo(given) ? a : b;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbArc::getOffsetCurves(double dist, AcDbVoidPtrArray& curves) const {
  if (radius_ + dist <= 0) return Acad::eInvalidInput;
  auto* a = static_cast<AcDbArc*>(clone());
  a->radius_ = radius_ + dist;
  curves.append(a);
  return Acad::eOk;
}

// With r the radius and t the sweep this is r²(t - sin t)/2; a half circle of radius 2 gives 4 · π
// / 2 = 2π, and a full turn gives the whole disc.
Acad::ErrorStatus AcDbArc::getArea(double& area) const {
  // The segment between the arc and its chord.
  double t = totalAngle();
  area = radius_ * radius_ * (t - std::sin(t)) / 2;
  return Acad::eOk;
}

// Bypasses the circle's formula, which would return the box of the full circle, and takes the box
// of points sampled along the sweep.
Acad::ErrorStatus AcDbArc::getGeomExtents(AcDbExtents& ext) const { return AcDbCurve::getGeomExtents(ext); }

Acad::ErrorStatus AcDbArc::transformBy(const AcGeMatrix3d& m) {
  // The start, end and middle points are taken while centre, radius and normal are still the old
  // ones. After the circle part has moved, their new angles are measured in the new plane frame,
  // whose x axis may have turned.
  AcGePoint3d s, e, mid;
  getPointAtParam(start_, s);
  getPointAtParam(start_ + totalAngle(), e);
  getPointAtParam(start_ + totalAngle() / 2, mid);
  AcDbCircle::transformBy(m);
  s.transformBy(m);
  e.transformBy(m);
  mid.transformBy(m);
  double a = angleOf(s), b = angleOf(e), c = angleOf(mid);
  // A mirror reverses the sweep: keep the arc counter-clockwise about its normal.
  if (NormAngle(c - a) > NormAngle(b - a)) std::swap(a, b);
  start_ = a;
  end_ = b;
  return Acad::eOk;
}

// Unlike the circle, the centre comes last here, after start, middle and end.
Acad::ErrorStatus AcDbArc::getGripPoints(AcGePoint3dArray& points, AcDbIntArray&, AcDbIntArray&) const {
  AcGePoint3d s, m, e;
  getPointAtParam(start_, s);
  getPointAtParam(start_ + totalAngle() / 2, m);
  getPointAtParam(start_ + totalAngle(), e);
  points.append(s);
  points.append(m);
  points.append(e);
  points.append(center_);
  return Acad::eOk;
}

// Takes the span as angles. The constructor brings them into one turn, so a piece that starts or
// ends past 2π needs no special care.
AcDbCurve* AcDbArc::subCurve(double from, double to) const {
  auto* a = new AcDbArc(center_, normal_, radius_, from, to);
  a->thickness_ = thickness_;
  return a;
}

Acad::ErrorStatus AcDbArc::dxfOutFields(AcDbDxfFiler* filer) const {
  // The circle section has to come first, since dxfInFields reads the two sections in that order.
  AcDbCircle::dxfOutFields(filer);
  filer->writeString(100, L"AcDbArc");
  // DXF holds arc angles in degrees, while the members are in radians.
  filer->writeDouble(50, start_ * 180.0 / M_PI);
  filer->writeDouble(51, end_ * 180.0 / M_PI);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbArc::dxfInFields(AcDbDxfFiler* filer) {
  AcDbCircle::dxfInFields(filer);
  filer->atSubclassData(L"AcDbArc");
  AcDbDxfGroup g;
  while (filer->readItem(g) == Acad::eOk) {
    if (g.code == 50) start_ = NormAngle(g.real[0] * M_PI / 180.0);
    else if (g.code == 51) end_ = NormAngle(g.real[0] * M_PI / 180.0);
  }
  return Acad::eOk;
}

// ---- polyline ----------------------------------------------------------------------------

AcGePoint3d AcDbPolyline::toWorld(const AcGePoint2d& p) const {
  AcGeVector3d n = normal_.normal(), x = PlaneX(n), y = n.crossProduct(x).normal();
  return AcGePoint3d::kOrigin + x * p.x + y * p.y + n * elevation_;
}

// Drops the distance along the normal. A caller that moves the polyline to another height has to
// set elevation_ itself, as transformBy does.
AcGePoint2d AcDbPolyline::toPlane(const AcGePoint3d& p) const {
  AcGeVector3d n = normal_.normal(), x = PlaneX(n), y = n.crossProduct(x).normal();
  AcGeVector3d v = p.asVector();
  return {v.dotProduct(x), v.dotProduct(y)};
}

// An index equal to the vertex count appends. A negative width stands for the polyline's constant
// width, while 0 is a real width and is kept.
Acad::ErrorStatus AcDbPolyline::addVertexAt(unsigned int index, const AcGePoint2d& pt, double bulge, double sw, double ew) {
  if (index > verts_.size()) return Acad::eInvalidIndex;
  Vertex v;
  v.pt = pt;
  v.bulge = bulge;
  v.startWidth = sw < 0 ? constWidth_ : sw;
  v.endWidth = ew < 0 ? constWidth_ : ew;
  verts_.insert(verts_.begin() + index, v);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::removeVertexAt(unsigned int index) {
  if (index >= verts_.size()) return Acad::eInvalidIndex;
  verts_.erase(verts_.begin() + index);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::getPointAt(unsigned int i, AcGePoint2d& pt) const {
  if (i >= verts_.size()) return Acad::eInvalidIndex;
  pt = verts_[i].pt;
  return Acad::eOk;
}

// Gives world coordinates, where the 2-D overload gives the stored plane coordinates.
Acad::ErrorStatus AcDbPolyline::getPointAt(unsigned int i, AcGePoint3d& pt) const {
  if (i >= verts_.size()) return Acad::eInvalidIndex;
  pt = toWorld(verts_[i].pt);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::setPointAt(unsigned int i, const AcGePoint2d& pt) {
  if (i >= verts_.size()) return Acad::eInvalidIndex;
  verts_[i].pt = pt;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::getBulgeAt(unsigned int i, double& b) const {
  if (i >= verts_.size()) return Acad::eInvalidIndex;
  b = verts_[i].bulge;
  return Acad::eOk;
}

// The bulge belongs to the segment that leaves vertex i. It is the tangent of a quarter of the
// included angle: 0 is straight, 1 a half circle, and a positive value turns counter-clockwise.
Acad::ErrorStatus AcDbPolyline::setBulgeAt(unsigned int i, double b) {
  if (i >= verts_.size()) return Acad::eInvalidIndex;
  verts_[i].bulge = b;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::getWidthsAt(unsigned int i, double& sw, double& ew) const {
  if (i >= verts_.size()) return Acad::eInvalidIndex;
  sw = verts_[i].startWidth;
  ew = verts_[i].endWidth;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::setWidthsAt(unsigned int i, double sw, double ew) {
  if (i >= verts_.size()) return Acad::eInvalidIndex;
  verts_[i].startWidth = sw;
  verts_[i].endWidth = ew;
  return Acad::eOk;
}

// Succeeds only if all start and end widths are exactly equal. On eNotApplicable w still holds the
// first start width, so check the status before using it. Without vertices the stored default is
// returned.
Acad::ErrorStatus AcDbPolyline::getConstantWidth(double& w) const {
  w = verts_.empty() ? constWidth_ : verts_[0].startWidth;
  for (const auto& v : verts_)
    if (v.startWidth != w || v.endWidth != w) return Acad::eNotApplicable;
  return Acad::eOk;
}

// Overwrites the widths of all vertices and also becomes the default for vertices added later with
// a negative width.
Acad::ErrorStatus AcDbPolyline::setConstantWidth(double w) {
  if (w < 0) return Acad::eInvalidInput;
  constWidth_ = w;
  for (auto& v : verts_) v.startWidth = v.endWidth = w;
  return Acad::eOk;
}

bool AcDbPolyline::hasBulges() const {
  for (const auto& v : verts_)
    if (v.bulge != 0) return true;
  return false;
}

bool AcDbPolyline::hasWidth() const {
  for (const auto& v : verts_)
    if (v.startWidth != 0 || v.endWidth != 0) return true;
  return false;
}

// Builds segment i as a new line or arc in world space, which the caller owns; i must be a valid
// vertex index, as it isn't checked. The last vertex joins to the first through the modulo. An arc
// always runs counter-clockwise, so for a negative bulge it goes from the segment's end to its
// start, and callers must reverse positions along it.
AcDbCurve* AcDbPolyline::segment(unsigned int i) const {
  const Vertex& a = verts_[i];
  const Vertex& b = verts_[(i + 1) % verts_.size()];
  AcGePoint3d pa = toWorld(a.pt), pb = toWorld(b.pt);
  // Coincident ends are caught here too, since the chord is a divisor below.
  if (std::fabs(a.bulge) < 1e-15 || pa.isEqualTo(pb)) return new AcDbLine(pa, pb);
  // Arc through the chord with included angle 4 atan(bulge).
  double theta = 4 * std::atan(a.bulge);
  double chord = a.pt.distanceTo(b.pt);
  // From (0,0) to (2,0) with bulge 1 the angle is π, the chord 2 and the radius 2 / (2 · 1) = 1.
  // Then h is 0 and the centre (1,0), so the arc runs from π through 3π/2 to 0 and passes below
  // the chord.
  double r = chord / (2 * std::sin(std::fabs(theta) / 2));
  AcGePoint2d mid((a.pt.x + b.pt.x) / 2, (a.pt.y + b.pt.y) / 2);
  double dx = (b.pt.x - a.pt.x) / chord, dy = (b.pt.y - a.pt.y) / chord;
  double h = r * std::cos(std::fabs(theta) / 2) * (theta > 0 ? 1 : -1);
  // Centre to the left of the chord for a counter-clockwise (positive) bulge.
  AcGePoint2d c(mid.x - dy * h, mid.y + dx * h);
  double sa = std::atan2(a.pt.y - c.y, a.pt.x - c.x), ea = std::atan2(b.pt.y - c.y, b.pt.x - c.x);
  // A clockwise segment is the counter-clockwise arc from its end to its start.
  if (theta < 0) std::swap(sa, ea);
  // Angles are measured in the polyline's plane, whose x axis is the arc's too.
  return new AcDbArc(toWorld(c), normal_.normal(), r, sa, ea);
}

// Radius times included angle, worked out without building a segment object. A chord of 2 with
// bulge 1 gives 1 · π; the sign of the bulge has no effect on length.
double AcDbPolyline::segmentLength(unsigned int i) const {
  const Vertex& a = verts_[i];
  const Vertex& b = verts_[(i + 1) % verts_.size()];
  double chord = a.pt.distanceTo(b.pt);
  if (std::fabs(a.bulge) < 1e-15 || chord == 0) return chord;
  double theta = std::fabs(4 * std::atan(a.bulge));
  return chord / (2 * std::sin(theta / 2)) * theta;
}

Acad::ErrorStatus AcDbPolyline::getPointAtParam(double param, AcGePoint3d& p) const {
  unsigned n = numSegments();
  if (verts_.empty()) return Acad::eDegenerateGeometry;
  if (param < -1e-12 || param > n + 1e-12) return Acad::eInvalidInput;
  if (n == 0) {
    p = toWorld(verts_[0].pt);
    return Acad::eOk;
  }
  // The final parameter n has no segment of its own, so it becomes the end of segment n - 1 with t
  // = 1. A tiny negative value is raised to 0 before the cast to unsigned.
  unsigned i = std::min(static_cast<unsigned>(std::max(0.0, std::floor(param))), n - 1);
  double t = std::clamp(param - i, 0.0, 1.0);
  const Vertex& a = verts_[i];
  const Vertex& b = verts_[(i + 1) % verts_.size()];
  if (std::fabs(a.bulge) < 1e-15) {
    p = toWorld(AcGePoint2d(a.pt.x + (b.pt.x - a.pt.x) * t, a.pt.y + (b.pt.y - a.pt.y) * t));
    return Acad::eOk;
  }
  double theta = 4 * std::atan(a.bulge);
  double chord = a.pt.distanceTo(b.pt);
  double r = chord / (2 * std::sin(std::fabs(theta) / 2));
  double dx = (b.pt.x - a.pt.x) / chord, dy = (b.pt.y - a.pt.y) / chord;
  double h = r * std::cos(std::fabs(theta) / 2) * (theta > 0 ? 1 : -1);
  AcGePoint2d mid((a.pt.x + b.pt.x) / 2, (a.pt.y + b.pt.y) / 2);
  AcGePoint2d c(mid.x - dy * h, mid.y + dx * h);
  double sa = std::atan2(a.pt.y - c.y, a.pt.x - c.x);
  // The signed angle makes a clockwise segment run backwards from its start, so no swap of ends is
  // needed here, unlike in segment.
  double ang = sa + theta * t;
  p = toWorld(AcGePoint2d(c.x + r * std::cos(ang), c.y + r * std::sin(ang)));
  return Acad::eOk;
}

// Takes the derivative of the segment's own curve and rescales it to the polyline's parameter,
// which covers a segment in one unit. A straight segment of length 10 thus gives a vector of
// length 10, and getDistAtParam relies on no such value because it adds segment lengths directly.
Acad::ErrorStatus AcDbPolyline::getFirstDeriv(double param, AcGeVector3d& d) const {
  unsigned n = numSegments();
  if (n == 0) return Acad::eDegenerateGeometry;
  unsigned i = std::min(static_cast<unsigned>(std::max(0.0, std::floor(param))), n - 1);
  std::unique_ptr<AcDbCurve> seg(segment(i));
  double s, e;
  seg->getStartParam(s);
  seg->getEndParam(e);
  double t = param - i;
  bool reversed = verts_[i].bulge < 0;
  AcGeVector3d sd;
  // A clockwise segment is stored as the reverse arc, so the position is counted from its end and
  // the direction is negated below.
  seg->getFirstDeriv(reversed ? e - t * (e - s) : s + t * (e - s), sd);
  d = sd * ((e - s) * (reversed ? -1 : 1));
  return Acad::eOk;
}

// Asks each segment in turn, and the first that contains the point wins; where the polyline
// crosses itself this is the lower parameter. A shared vertex found as the end of segment i gives
// i + 1, the same value as the start of the next.
Acad::ErrorStatus AcDbPolyline::getParamAtPoint(const AcGePoint3d& p, double& param) const {
  for (unsigned i = 0; i < numSegments(); ++i) {
    std::unique_ptr<AcDbCurve> seg(segment(i));
    double sp;
    if (seg->getParamAtPoint(p, sp) != Acad::eOk) continue;
    double s, e;
    seg->getStartParam(s);
    seg->getEndParam(e);
    // Turns the segment's own parameter, a distance or an angle, into a fraction from 0 to 1. A
    // segment without length counts as its start.
    double f = e > s ? (sp - s) / (e - s) : 0;
    if (verts_[i].bulge < 0) f = 1 - f;
    param = i + f;
    return Acad::eOk;
  }
  if (numSegments() == 0 && !verts_.empty() && toWorld(verts_[0].pt).isEqualTo(p)) {
    param = 0;
    return Acad::eOk;
  }
  return Acad::eInvalidInput;
}

Acad::ErrorStatus AcDbPolyline::getDistAtParam(double param, double& dist) const {
  unsigned n = numSegments();
  if (param < -1e-12 || param > n + 1e-12) return Acad::eInvalidInput;
  dist = 0;
  // Whole segments count in full and the last one by its fraction. Lengths 10, 5 and 8 with
  // parameter 2.25 give 10 + 5 + 2 = 17.
  for (unsigned i = 0; i < n && i < param; ++i) dist += segmentLength(i) * std::min(1.0, param - i);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::getParamAtDist(double dist, double& param) const {
  if (dist < -Tol()) return Acad::eInvalidInput;
  double acc = 0;
  unsigned n = numSegments();
  for (unsigned i = 0; i < n; ++i) {
    double l = segmentLength(i);
    // The tolerance lets a distance at a joint, or a rounded total length, settle on the segment
    // that ends there; the clamp then keeps the fraction at most 1. With lengths 10 and 5, a
    // distance of 12 gives 1 + 2/5 = 1.4.
    if (dist <= acc + l + Tol()) {
      param = i + (l > 0 ? std::clamp((dist - acc) / l, 0.0, 1.0) : 0);
      return Acad::eOk;
    }
    acc += l;
  }
  return Acad::eInvalidInput;
}

Acad::ErrorStatus AcDbPolyline::getClosestPointTo(const AcGePoint3d& given, AcGePoint3d& closest, bool) const {
  if (verts_.empty()) return Acad::eDegenerateGeometry;
  // A negative value marks that no segment has been tried yet. If that still holds after the loop,
  // the first vertex is the whole shape. On a tie the earlier segment is kept.
  double best = -1;
  for (unsigned i = 0; i < numSegments(); ++i) {
    std::unique_ptr<AcDbCurve> seg(segment(i));
    AcGePoint3d c;
    seg->getClosestPointTo(given, c);
    double d = c.distanceTo(given);
    if (best < 0 || d < best) {
      best = d;
      closest = c;
    }
  }
  if (best < 0) closest = toWorld(verts_[0].pt);
  return Acad::eOk;
}

// Copies the stretch from one parameter to another into a new polyline, vertex by vertex, cutting
// the first and last segment where needed. Bulges and widths are recomputed for partial segments.
AcDbCurve* AcDbPolyline::subCurve(double from, double to) const {
  double total = numSegments();
  auto* out = new AcDbPolyline();
  out->elevation_ = elevation_;
  out->normal_ = normal_;
  out->thickness_ = thickness_;
  // Walk the pieces [from, to], wrapping past the end of a closed polyline.
  std::vector<std::pair<double, double>> pieces;
  if (to > total + 1e-12 && closed_) {
    pieces.emplace_back(from, total);
    // On a closed polyline with 4 segments, a span of 3.5 to 5 becomes the pieces 3.5 to 4 and 0
    // to 1.
    pieces.emplace_back(0, to - total);
  } else {
    pieces.emplace_back(from, std::min(to, total));
  }
  auto addPoint = [&](double t, double bulge, double sw, double ew) {
    AcGePoint3d p;
    getPointAtParam(t, p);
    AcGePoint2d q = toPlane(p);
    // Neighbours that coincide are merged: the vertex already there takes on the bulge and widths
    // of the later segment, so no segment without length is made.
    if (out->numVerts() > 0 && out->verts_.back().pt.isEqualTo(q)) {
      out->verts_.back().bulge = bulge;
      out->verts_.back().startWidth = sw;
      out->verts_.back().endWidth = ew;
      return;
    }
    out->addVertexAt(out->numVerts(), q, bulge, sw, ew);
  };
  for (auto [a, b] : pieces) {
    double t = a;
    while (t < b - 1e-12) {
      // The small addend keeps a parameter rounded to just below a whole number from being taken
      // as the last sliver of the segment before it.
      unsigned i = std::min(static_cast<unsigned>(std::floor(t + 1e-12)), numSegments() - 1);
      double segEnd = std::min(b, static_cast<double>(i + 1));
      double f0 = t - i, f1 = segEnd - i;
      const Vertex& v = verts_[i];
      // Half of a half circle: the angle π times 0.5 is π/2, and the new bulge is tan(π/8), about
      // 0.414. Halving the bulge itself would give a different curve.
      double theta = 4 * std::atan(v.bulge) * (f1 - f0);
      // Width changes linearly along a segment, so a cut in the middle of one that goes from 0 to
      // 4 gets a width of 2.
      double sw = v.startWidth + (v.endWidth - v.startWidth) * f0;
      double ew = v.startWidth + (v.endWidth - v.startWidth) * f1;
      addPoint(t, std::tan(theta / 4), sw, ew);
      t = segEnd;
    }
  }
  // The last vertex only closes the final segment, so it carries no bulge and no width.
  addPoint(pieces.back().second, 0, 0, 0);
  return out;
}

Acad::ErrorStatus AcDbPolyline::getOffsetCurves(double dist, AcDbVoidPtrArray& curves) const {
  unsigned n = numSegments();
  if (n == 0) return Acad::eDegenerateGeometry;
  // Each segment moves to its right by `dist`; arcs change radius, and the
  // joints of two lines meet where the moved lines cross.
  std::vector<AcGePoint2d> starts(n), ends(n);
  std::vector<double> bulges(n);
  for (unsigned i = 0; i < n; ++i) {
    const Vertex& a = verts_[i];
    const Vertex& b = verts_[(i + 1) % verts_.size()];
    double dx = b.pt.x - a.pt.x, dy = b.pt.y - a.pt.y, len = std::hypot(dx, dy);
    // Every later step divides by the segment's length, so coincident neighbours are refused. This
    // and the radius check below come before the result is allocated, so an early return leaves
    // nothing to free.
    if (len == 0) return Acad::eDegenerateGeometry;
    bulges[i] = a.bulge;
    if (std::fabs(a.bulge) < 1e-15) {
      // (dy, -dx) is the direction turned to the right: travel along +x with a distance of 1 moves
      // the segment by -1 in y.
      double ox = dy / len * dist, oy = -dx / len * dist;
      starts[i] = AcGePoint2d(a.pt.x + ox, a.pt.y + oy);
      ends[i] = AcGePoint2d(b.pt.x + ox, b.pt.y + oy);
    } else {
      double theta = 4 * std::atan(a.bulge);
      double r = len / (2 * std::sin(std::fabs(theta) / 2));
      double h = r * std::cos(std::fabs(theta) / 2) * (theta > 0 ? 1 : -1);
      AcGePoint2d c((a.pt.x + b.pt.x) / 2 - dy / len * h, (a.pt.y + b.pt.y) / 2 + dx / len * h);
      // Right of a counter-clockwise arc is outwards.
      double nr = r + (theta > 0 ? dist : -dist);
      if (nr <= 0) return Acad::eInvalidInput;
      auto move = [&](const AcGePoint2d& p) {
        // Scaling both ends from the centre keeps the included angle, which is why the bulge can
        // be reused unchanged.
        return AcGePoint2d(c.x + (p.x - c.x) * nr / r, c.y + (p.y - c.y) * nr / r);
      };
      starts[i] = move(a.pt);
      ends[i] = move(b.pt);
    }
  }
  // Crossing point of the two moved lines, taken as endless. It answers false if either segment is
  // an arc or the lines are parallel, and the caller then uses the start of the later segment.
  auto lineMeet = [&](unsigned i, unsigned j, AcGePoint2d& out) {
    if (std::fabs(bulges[i]) > 1e-15 || std::fabs(bulges[j]) > 1e-15) return false;
    double x1 = starts[i].x, y1 = starts[i].y, x2 = ends[i].x, y2 = ends[i].y;
    double x3 = starts[j].x, y3 = starts[j].y, x4 = ends[j].x, y4 = ends[j].y;
    double den = (x1 - x2) * (y3 - y4) - (y1 - y2) * (x3 - x4);
    if (std::fabs(den) < 1e-12) return false;
    double t = ((x1 - x3) * (y3 - y4) - (y1 - y3) * (x3 - x4)) / den;
    out = AcGePoint2d(x1 + t * (x2 - x1), y1 + t * (y2 - y1));
    return true;
  };
  auto* pl = new AcDbPolyline();
  pl->setPropertiesFrom(this);
  pl->elevation_ = elevation_;
  pl->normal_ = normal_;
  pl->closed_ = closed_;
  // An open polyline has one vertex more than segments; a closed one has as many, as its last
  // segment returns to the first vertex.
  unsigned count = closed_ ? n : n + 1;
  for (unsigned k = 0; k < count; ++k) {
    AcGePoint2d p;
    if (k < n && (k > 0 || closed_)) {
      // Adding n before the modulo lets vertex 0 of a closed polyline look back to the last
      // segment. For a counter-clockwise square with a corner at (0,0) and a distance of 1, the
      // lines x = -1 and y = -1 meet at (-1,-1).
      unsigned prev = (k + n - 1) % n;
      if (!lineMeet(prev, k, p)) p = starts[k];
    } else if (k < n) {
      p = starts[k];
    } else {
      p = ends[n - 1];
    }
    pl->addVertexAt(pl->numVerts(), p, k < n ? bulges[k] : 0, verts_[k % verts_.size()].startWidth,
                    verts_[k % verts_.size()].endWidth);
  }
  curves.append(pl);
  return Acad::eOk;
}

// Works in plane coordinates, so a tilted polyline gives its true area. An open one is closed by
// the straight chord from last to first vertex.
Acad::ErrorStatus AcDbPolyline::getArea(double& area) const {
  // Polygon of the vertices plus the arc segments' areas.
  unsigned n = numSegments();
  double a = 0;
  size_t m = verts_.size();
  for (size_t i = 0; i < m; ++i) {
    const auto& p = verts_[i].pt;
    const auto& q = verts_[(i + 1) % m].pt;
    a += p.x * q.y - q.x * p.y;
  }
  a /= 2;
  for (unsigned i = 0; i < n; ++i) {
    double b = verts_[i].bulge;
    if (std::fabs(b) < 1e-15) continue;
    double chord = verts_[i].pt.distanceTo(verts_[(i + 1) % m].pt);
    double theta = 4 * std::atan(b);
    double r = chord / (2 * std::sin(std::fabs(theta) / 2));
    double seg = r * r * (std::fabs(theta) - std::sin(std::fabs(theta))) / 2;
    // The sum stays signed until the end, so arcs bulging outwards add and inward ones subtract
    // for either direction of travel. Two vertices 2 apart, closed with bulges of 1, have a
    // polygon area of 0 and two segments of π/2, giving π.
    a += theta > 0 ? seg : -seg;
  }
  area = std::fabs(a);
  return Acad::eOk;
}

// Straight segments lie within the box of their vertices, so only the arcs need their own extents
// added.
Acad::ErrorStatus AcDbPolyline::getGeomExtents(AcDbExtents& ext) const {
  ext = AcDbExtents();
  for (const auto& v : verts_) ext.addPoint(toWorld(v.pt));
  for (unsigned i = 0; i < numSegments(); ++i)
    if (std::fabs(verts_[i].bulge) > 1e-15) {
      std::unique_ptr<AcDbCurve> seg(segment(i));
      AcDbExtents e;
      if (seg->getGeomExtents(e) == Acad::eOk) ext.addExt(e);
    }
  return ext.isEmpty() ? Acad::eInvalidExtents : Acad::eOk;
}

// Takes all vertices to world space with the old plane, sets the new normal and elevation, and
// then projects back. The order matters because toWorld and toPlane both read the current normal,
// and the plane's x axis may differ afterwards.
Acad::ErrorStatus AcDbPolyline::transformBy(const AcGeMatrix3d& m) {
  std::vector<AcGePoint3d> world;
  for (const auto& v : verts_) world.push_back(m * toWorld(v.pt));
  AcGeVector3d n = normal_;
  n.transformBy(m);
  bool mirrored = m.det() < 0;
  normal_ = n.normal();
  if (!world.empty()) {
    AcGeVector3d x = PlaneX(normal_), y = normal_.crossProduct(x).normal();
    (void)x;
    (void)y;
    elevation_ = world[0].asVector().dotProduct(normal_);
  }
  // The cube root of the determinant is the length factor of a uniform scale: a scale by 2 has
  // determinant 8 and doubles the widths.
  double s = std::cbrt(std::fabs(m.det()));
  for (size_t i = 0; i < verts_.size(); ++i) {
    verts_[i].pt = toPlane(world[i]);
    // The normal follows the matrix as a direction, so a mirror reverses the turning sense seen
    // along it, and each bulge changes sign.
    if (mirrored) verts_[i].bulge = -verts_[i].bulge;
    verts_[i].startWidth *= s;
    verts_[i].endWidth *= s;
  }
  constWidth_ *= s;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::getGripPoints(AcGePoint3dArray& points, AcDbIntArray&, AcDbIntArray&) const {
  for (const auto& v : verts_) points.append(toWorld(v.pt));
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::moveStretchPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) {
  for (int i : indices) {
    if (i < 0 || i >= static_cast<int>(verts_.size())) return Acad::eInvalidIndex;
    // The move is made in world space and projected back, so the part of the offset along the
    // normal has no effect and the polyline stays flat. Indices match the order of getGripPoints,
    // one for each vertex.
    verts_[i].pt = toPlane(toWorld(verts_[i].pt) + offset);
  }
  return Acad::eOk;
}

// Each segment becomes a separate line or arc, and the new objects pass to the caller through the
// array.
Acad::ErrorStatus AcDbPolyline::explode(AcDbVoidPtrArray& entities) const {
  for (unsigned i = 0; i < numSegments(); ++i) {
    AcDbCurve* c = segment(i);
    c->setPropertiesFrom(this);
    entities.append(c);
  }
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::dxfOutFields(AcDbDxfFiler* filer) const {
  AcDbEntity::dxfOutFields(filer);
  filer->writeString(100, L"AcDbPolyline");
  filer->writeInt32(90, static_cast<int32_t>(verts_.size()));
  filer->writeInt16(70, static_cast<int16_t>(closed_ ? 1 : 0));
  double cw;
  bool constant = getConstantWidth(cw) == Acad::eOk;
  // One shared width is written ahead of the vertices; otherwise each vertex carries its own pair
  // below. The position matters, because the reader gives each new vertex the shared width known
  // at that moment.
  if (constant) filer->writeDouble(43, cw);
  if (elevation_ != 0) filer->writeDouble(38, elevation_);
  if (thickness_ != 0) filer->writeDouble(39, thickness_);
  for (const auto& v : verts_) {
    // Vertices are 2-D: x and y only.
    filer->writePoint2d(10, v.pt);
    if (!constant) {
      filer->writeDouble(40, v.startWidth);
      filer->writeDouble(41, v.endWidth);
    }
    if (v.bulge != 0) filer->writeDouble(42, v.bulge);
  }
  if (normal_ != AcGeVector3d::kZAxis) filer->writeVector3d(210, normal_);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::dxfInFields(AcDbDxfFiler* filer) {
  AcDbEntity::dxfInFields(filer);
  filer->atSubclassData(L"AcDbPolyline");
  verts_.clear();
  AcDbDxfGroup g;
  while (filer->readItem(g) == Acad::eOk) {
    switch (g.code) {
      case 70: closed_ = (g.integer & 1) != 0; break;
      case 43: constWidth_ = g.real[0]; break;
      case 38: elevation_ = g.real[0]; break;
      case 39: thickness_ = g.real[0]; break;
      // Group 10 opens a new vertex, and the width and bulge groups after it apply to the latest
      // one. Those that come before any vertex are ignored.
      case 10: {
        Vertex v;
        v.pt = AcGePoint2d(g.real[0], g.real[1]);
        v.startWidth = v.endWidth = constWidth_;
        verts_.push_back(v);
        break;
      }
      // Fills in y for a filer that delivers it as a group of its own rather than together with x.
      case 20: if (!verts_.empty()) verts_.back().pt.y = g.real[0]; break;
      case 40: if (!verts_.empty()) verts_.back().startWidth = g.real[0]; break;
      case 41: if (!verts_.empty()) verts_.back().endWidth = g.real[0]; break;
      case 42: if (!verts_.empty()) verts_.back().bulge = g.real[0]; break;
      case 210: normal_ = g.point().asVector().normal(); break;
      default: break;
    }
  }
  return Acad::eOk;
}

// ---- spline ---------------------------------------------------------------------------------

AcDbSpline::AcDbSpline(int degree, bool rational, bool closed, bool periodic, const AcGePoint3dArray& controlPoints,
                       const AcGeDoubleArray& knots, const AcGeDoubleArray& weights, double controlPtTol, double knotTol) {
  setNurbsData(degree, rational, closed, periodic, controlPoints, knots, weights, controlPtTol, knotTol);
}

// Builds a spline through the given points: it chooses a parameter for each point, derives the
// knots, and solves a linear system for the control points. The curve has as many control points
// as fit points. With fewer than two points only the fit points are kept and nothing is computed.
AcDbSpline::AcDbSpline(const AcGePoint3dArray& fitPoints, int order, double) {
  fit_.assign(fitPoints.begin(), fitPoints.end());
  size_t n = fit_.size();
  if (n < 2) return;
  // A curve of degree p needs p + 1 points, so the degree drops for short input: order 4 with 3
  // points gives degree 2 rather than 3.
  degree_ = std::min<int>(std::max(1, order - 1), static_cast<int>(n) - 1);
  // Global interpolation with chord-length parameters and averaged knots.
  std::vector<double> u(n, 0.0);
  double total = 0;
  for (size_t i = 1; i < n; ++i) total += fit_[i].distanceTo(fit_[i - 1]);
  // Parameters grow with the distance between points, which avoids loops where the spacing is
  // uneven. If all points coincide there is no length to divide by, and equal steps are used.
  for (size_t i = 1; i < n; ++i) u[i] = total > 0 ? u[i - 1] + fit_[i].distanceTo(fit_[i - 1]) / total : double(i) / (n - 1);
  // Set exactly, because the summed fractions may miss 1 by rounding.
  u[n - 1] = 1;
  int p = degree_;
  knots_.assign(n + p + 1, 0.0);
  // Each inner knot is the mean of p neighbouring parameters, which keeps the system solvable.
  // Five evenly spaced points of degree 3 have parameters 0, 0.25, 0.5, 0.75, 1, so the single
  // inner knot is 0.5 between four zeros and four ones.
  for (size_t j = 1; j + p < n; ++j) {
    double s = 0;
    for (size_t i = j; i < j + p; ++i) s += u[i];
    knots_[j + p] = s / p;
  }
  for (size_t i = n; i < n + p + 1; ++i) knots_[i] = 1;
  ctrl_ = fit_;  // sized; solved below
  // Basis matrix N[i][j] = N_j(u_i); solve N P = fit for x, y, z.
  auto basis = [&](int span, double t, std::vector<double>& N) {
    N.assign(p + 1, 0.0);
    std::vector<double> left(p + 1), right(p + 1);
    N[0] = 1;
    for (int j = 1; j <= p; ++j) {
      left[j] = t - knots_[span + 1 - j];
      right[j] = knots_[span + j] - t;
      double saved = 0;
      for (int r = 0; r < j; ++r) {
        double tmp = N[r] / (right[r + 1] + left[j - r]);
        N[r] = saved + right[r + 1] * tmp;
        saved = left[j - r] * tmp;
      }
      N[j] = saved;
    }
  };
  std::vector<std::vector<double>> A(n, std::vector<double>(n, 0.0));
  for (size_t i = 0; i < n; ++i) {
    // Finds the knot span that holds u[i]. The search stops at n - 1, so the last parameter, 1,
    // uses the last real span and not the repeated end knots.
    int span = p;
    while (span < static_cast<int>(n) - 1 && u[i] >= knots_[span + 1]) ++span;
    std::vector<double> N;
    basis(span, u[i], N);
    for (int j = 0; j <= p; ++j) A[i][span - p + j] = N[j];
  }
  std::vector<std::array<double, 3>> B(n);
  for (size_t i = 0; i < n; ++i) B[i] = {fit_[i].x, fit_[i].y, fit_[i].z};
  // Gauss-Jordan elimination with row pivoting. Each column is cleared both above and below its
  // pivot, so only the diagonal remains and every control point is one division at the end. The
  // right-hand side rows must be swapped and reduced along with the matrix.
  for (size_t c = 0; c < n; ++c) {
    size_t piv = c;
    for (size_t r = c + 1; r < n; ++r)
      if (std::fabs(A[r][c]) > std::fabs(A[piv][c])) piv = r;
    std::swap(A[c], A[piv]);
    std::swap(B[c], B[piv]);
    if (std::fabs(A[c][c]) < 1e-300) continue;
    for (size_t r = 0; r < n; ++r) {
      if (r == c) continue;
      double f = A[r][c] / A[c][c];
      if (f == 0) continue;
      for (size_t k = c; k < n; ++k) A[r][k] -= f * A[c][k];
      for (int k = 0; k < 3; ++k) B[r][k] -= f * B[c][k];
    }
  }
  for (size_t i = 0; i < n; ++i)
    ctrl_[i] = AcGePoint3d(B[i][0] / A[i][i], B[i][1] / A[i][i], B[i][2] / A[i][i]);
}

Acad::ErrorStatus AcDbSpline::getControlPointAt(int i, AcGePoint3d& p) const {
  if (i < 0 || i >= numControlPoints()) return Acad::eInvalidIndex;
  p = ctrl_[i];
  return Acad::eOk;
}

Acad::ErrorStatus AcDbSpline::getFitPointAt(int i, AcGePoint3d& p) const {
  if (i < 0 || i >= numFitPoints()) return Acad::eInvalidIndex;
  p = fit_[i];
  return Acad::eOk;
}

Acad::ErrorStatus AcDbSpline::getNurbsData(int& degree, bool& rational, bool& closed, bool& periodic,
                                           AcGePoint3dArray& controlPoints, AcGeDoubleArray& knots,
                                           AcGeDoubleArray& weights, double& controlPtTol, double& knotTol) const {
  degree = degree_;
  rational = isRational();
  closed = closed_;
  periodic = periodic_;
  controlPoints.assign(ctrl_.begin(), ctrl_.end());
  knots.assign(knots_.begin(), knots_.end());
  weights.assign(weights_.begin(), weights_.end());
  // The spline stores no tolerances; both come back as the current global point tolerance.
  controlPtTol = knotTol = Tol();
  return Acad::eOk;
}

Acad::ErrorStatus AcDbSpline::setNurbsData(int degree, bool rational, bool closed, bool periodic,
                                           const AcGePoint3dArray& controlPoints, const AcGeDoubleArray& knots,
                                           const AcGeDoubleArray& weights, double, double) {
  // Checks sizes before any member is touched, so refused data leaves the spline as it was. Degree
  // 3 with 6 control points needs exactly 10 knots; weights are counted only if the spline is
  // rational.
  if (degree < 1 || controlPoints.length() < degree + 1 ||
      knots.length() != controlPoints.length() + degree + 1 || (rational && weights.length() != controlPoints.length()))
    return Acad::eInvalidInput;
  degree_ = degree;
  closed_ = closed;
  periodic_ = periodic;
  ctrl_.assign(controlPoints.begin(), controlPoints.end());
  knots_.assign(knots.begin(), knots.end());
  if (rational) weights_.assign(weights.begin(), weights.end());
  else weights_.clear();
  // The old fit points no longer describe the new curve, and getGripPoints would prefer them to
  // the control points.
  fit_.clear();
  return Acad::eOk;
}

namespace {
// A file may hold a degree, control points and knots that do not fit
// together; such a spline keeps its data but has no parameter range.
bool KnotsFit(int degree, size_t controlPoints, size_t knots) {
  // The degree is tested first, so a negative value never reaches the unsigned cast.
  return degree >= 1 && controlPoints >= static_cast<size_t>(degree) + 1 &&
         knots == controlPoints + static_cast<size_t>(degree) + 1;
}
}  // namespace

Acad::ErrorStatus AcDbSpline::getStartParam(double& p) const {
  // The curve is defined from knot number degree to knot number control point count. With degree
  // 3, 6 control points and knots 0,0,0,0,1,2,3,3,3,3 these are knots 3 and 6, giving the range 0
  // to 3. Data that doesn't fit gives 0 for both ends.
  p = KnotsFit(degree_, ctrl_.size(), knots_.size()) ? knots_[degree_] : 0;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbSpline::getEndParam(double& p) const {
  p = KnotsFit(degree_, ctrl_.size(), knots_.size()) ? knots_[ctrl_.size()] : 0;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbSpline::getPointAtParam(double t, AcGePoint3d& out) const {
  int n = numControlPoints();
  if (!KnotsFit(degree_, ctrl_.size(), knots_.size())) return Acad::eDegenerateGeometry;
  double s = knots_[degree_], e = knots_[n];
  if (t < s - 1e-12 || t > e + 1e-12) return Acad::eInvalidInput;
  t = std::clamp(t, s, e);
  int p = degree_;
  // Finds the knot span holding t. Stopping at n - 1 lets the end parameter use the last span, and
  // only the p + 1 control points from k - p to k then affect the result.
  int k = p;
  while (k < n - 1 && t >= knots_[k + 1]) ++k;
  // de Boor in homogeneous coordinates.
  std::vector<std::array<double, 4>> d(p + 1);
  for (int j = 0; j <= p; ++j) {
    const AcGePoint3d& c = ctrl_[j + k - p];
    double w = weights_.empty() ? 1 : weights_[j + k - p];
    // Coordinates are multiplied by their weight so that plain blending works for rational curves
    // too; the division by the fourth value at the end undoes it.
    d[j] = {c.x * w, c.y * w, c.z * w, w};
  }
  for (int r = 1; r <= p; ++r)
    for (int j = p; j >= r; --j) {
      // j runs downwards because each step still needs d[j - 1] from the previous round. Repeated
      // knots can make the divisor zero, and the blend then takes the left value.
      double den = knots_[j + 1 + k - r] - knots_[j + k - p];
      double a = den == 0 ? 0 : (t - knots_[j + k - p]) / den;
      for (int c = 0; c < 4; ++c) d[j][c] = (1 - a) * d[j - 1][c] + a * d[j][c];
    }
  out = AcGePoint3d(d[p][0] / d[p][3], d[p][1] / d[p][3], d[p][2] / d[p][3]);
  return Acad::eOk;
}

// Moving the control points moves the whole curve under an affine matrix, so knots and weights
// stay as they are. The fit points move along to stay on it.
Acad::ErrorStatus AcDbSpline::transformBy(const AcGeMatrix3d& m) {
  for (auto& c : ctrl_) c.transformBy(m);
  for (auto& f : fit_) f.transformBy(m);
  normal_.transformBy(m).normalize();
  return Acad::eOk;
}

Acad::ErrorStatus AcDbSpline::getGripPoints(AcGePoint3dArray& points, AcDbIntArray&, AcDbIntArray&) const {
  for (const auto& p : fit_.empty() ? ctrl_ : fit_) points.append(p);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbSpline::getOffsetCurves(double, AcDbVoidPtrArray&) const { return Acad::eNotApplicable; }

AcDbCurve* AcDbSpline::subCurve(double from, double to) const {
  if (!KnotsFit(degree_, ctrl_.size(), knots_.size())) return nullptr;
  double s, e;
  getStartParam(s);
  getEndParam(e);
  // With the null, getSplitCurves deletes the pieces made so far and reports eNotApplicable.
  if (to > e + 1e-12) return nullptr;  // wrapping a closed spline is not cut
  // Insert each cut as a knot of full multiplicity, then take the middle part.
  std::vector<std::array<double, 4>> P;
  for (size_t i = 0; i < ctrl_.size(); ++i) {
    double w = weights_.empty() ? 1 : weights_[i];
    P.push_back({ctrl_[i].x * w, ctrl_[i].y * w, ctrl_[i].z * w, w});
  }
  std::vector<double> U = knots_;
  int p = degree_;
  // Repeats the knot t until it occurs p times, without changing the curve's shape; at that point
  // the curve passes through a control point and can be parted there. A knot already present once
  // in a cubic needs two more insertions.
  auto insert = [&](double t) {
    int mult = 0;
    for (double k : U)
      if (std::fabs(k - t) < 1e-12) ++mult;
    for (int times = mult; times < p; ++times) {
      int n = static_cast<int>(P.size());
      int k = p;
      while (k < n - 1 && t >= U[k + 1]) ++k;
      std::vector<std::array<double, 4>> Q(n + 1);
      for (int i = 0; i <= k - p; ++i) Q[i] = P[i];
      for (int i = k + 1; i <= n; ++i) Q[i] = P[i - 1];
      // Only the control points near the new knot are blended; those before are copied and those
      // after shift up by one, so each insertion adds one control point.
      for (int i = k - p + 1; i <= k; ++i) {
        double den = U[i + p] - U[i];
        double a = den == 0 ? 0 : (t - U[i]) / den;
        for (int c = 0; c < 4; ++c) Q[i][c] = (1 - a) * P[i - 1][c] + a * P[i][c];
      }
      U.insert(U.begin() + k + 1, t);
      P = Q;
    }
  };
  if (from > s + 1e-12) insert(from);
  if (to < e - 1e-12) insert(to);
  // Control points whose support lies in [from, to].
  // The piece's knots, clamped at both ends.
  std::vector<double> K;
  for (int i = 0; i <= p; ++i) K.push_back(from);
  for (double k : U)
    if (k > from + 1e-12 && k < to - 1e-12) K.push_back(k);
  for (int i = 0; i <= p; ++i) K.push_back(to);
  size_t nctrl = K.size() - p - 1;
  // A knot of multiplicity p at index k..k+p-1 makes the curve pass through P[k-1].
  size_t startIdx = 0;
  if (from > s + 1e-12) {
    size_t k = 0;
    while (k < U.size() && U[k] < from - 1e-12) ++k;
    // In a cubic with knots 0,0,0,0,0.5,0.5,0.5,1,1,1,1 the cut at 0.5 has k = 4, so the second
    // half starts at control point 3. Its knots are four times 0.5 and four times 1, which asks
    // for 4 of the 7 control points, numbers 3 to 6.
    startIdx = k - 1;
  }
  if (startIdx + nctrl > P.size()) return nullptr;
  AcGePoint3dArray cp;
  AcGeDoubleArray w, kn(K.begin(), K.end());
  for (size_t i = 0; i < nctrl; ++i) {
    const auto& h = P[startIdx + i];
    cp.append(AcGePoint3d(h[0] / h[3], h[1] / h[3], h[2] / h[3]));
    // Weights are handed over in any case; setNurbsData drops them if the spline isn't rational.
    w.append(h[3]);
  }
  auto* sp = new AcDbSpline();
  if (sp->setNurbsData(p, isRational(), false, false, cp, kn, w) != Acad::eOk) {
    delete sp;
    return nullptr;
  }
  sp->normal_ = normal_;
  return sp;
}

Acad::ErrorStatus AcDbSpline::dxfOutFields(AcDbDxfFiler* filer) const {
  AcDbEntity::dxfOutFields(filer);
  filer->writeString(100, L"AcDbSpline");
  filer->writeVector3d(210, normal_);
  // The bits are 1 for closed, 2 for periodic and 4 for rational, with 8 set on each spline; a
  // closed rational one gives 1 + 4 + 8 = 13.
  int flags = (closed_ ? 1 : 0) | (periodic_ ? 2 : 0) | (isRational() ? 4 : 0) | 8;
  filer->writeInt16(70, static_cast<int16_t>(flags));
  filer->writeInt16(71, static_cast<int16_t>(degree_));
  // The counts come before the lists they describe. dxfInFields doesn't read them and takes the
  // sizes from the groups it meets.
  filer->writeInt16(72, static_cast<int16_t>(knots_.size()));
  filer->writeInt16(73, static_cast<int16_t>(ctrl_.size()));
  filer->writeInt16(74, static_cast<int16_t>(fit_.size()));
  filer->writeDouble(42, 1e-10);
  filer->writeDouble(43, 1e-10);
  if (!fit_.empty()) filer->writeDouble(44, 1e-10);
  for (double k : knots_) filer->writeDouble(40, k);
  for (double w : weights_) filer->writeDouble(41, w);
  for (const auto& c : ctrl_) filer->writePoint3d(10, c);
  for (const auto& f : fit_) filer->writePoint3d(11, f);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbSpline::dxfInFields(AcDbDxfFiler* filer) {
  AcDbEntity::dxfInFields(filer);
  filer->atSubclassData(L"AcDbSpline");
  // The lists are filled by appending, so old contents must go first.
  ctrl_.clear();
  fit_.clear();
  knots_.clear();
  weights_.clear();
  AcDbDxfGroup g;
  while (filer->readItem(g) == Acad::eOk) {
    switch (g.code) {
      case 210: normal_ = g.point().asVector(); break;
      case 70: closed_ = (g.integer & 1) != 0; periodic_ = (g.integer & 2) != 0; break;
      case 71: degree_ = static_cast<int>(g.integer); break;
      case 40: knots_.push_back(g.real[0]); break;
      case 41: weights_.push_back(g.real[0]); break;
      case 10: ctrl_.push_back(g.point()); break;
      case 11: fit_.push_back(g.point()); break;
      default: break;
    }
  }
  // Evaluation looks up a weight for each control point, so a list of another length would be read
  // out of step or past its end. Without weights each one counts as 1.
  if (!weights_.empty() && weights_.size() != ctrl_.size()) weights_.clear();
  bool allOne = true;
  for (double w : weights_) allOne = allOne && w == 1.0;
  // Weights that are all exactly 1 change nothing, so the list is dropped and the spline is kept
  // in its simpler form.
  if (allOne) weights_.clear();
  return Acad::eOk;
}
