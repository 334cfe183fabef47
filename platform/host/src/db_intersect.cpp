// Plan intersections of lines, arcs, circles and polylines of both kinds.
#include "host/dbintersect.h"
#include "host/dbpoly2d.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {
constexpr double kTwoPi = 2 * M_PI;
// Slack on a line parameter that runs from 0 to 1, and on an angle in radians in OnArc.
constexpr double kParamTol = 1e-9;

// One piece in plan: a segment, or an arc (signed sweep; a full circle has
// sweep 2 pi). `extended` drops the limits.
struct Piece {
  // Tells which fields hold data: a and b for a line, the centre, radius and angles below for an
  // arc.
  bool isLine = true;
  AcGePoint3d a, b;          // line ends
  AcGePoint3d center;        // arc
  // Angles are in radians in plan; a negative sweep runs clockwise from start.
  double radius = 0, start = 0, sweep = 0;
  bool extended = false;
};

// fmod keeps the sign of its argument, so a negative remainder gets one turn added: -pi/2 becomes
// 3 pi/2.
double Norm(double angle) {
  angle = std::fmod(angle, kTwoPi);
  return angle < 0 ? angle + kTwoPi : angle;
}

// Returns false for a radius of zero, which OnArc could not divide by.
bool ArcPiece(const AcDbCircle* c, bool extended, Piece& p) {
  p.isLine = false;
  p.center = c->center();
  p.radius = c->radius();
  p.extended = extended;
  const AcDbArc* arc = AcDbArc::cast(c);
  if (!arc) {
    p.sweep = kTwoPi;
    return p.radius > 0;
  }
  AcGePoint3d s, e;
  arc->getStartPoint(s);
  arc->getEndPoint(e);
  // The start angle is taken from the start point itself, so it is a plan angle whichever way the
  // normal points.
  p.start = std::atan2(s.y - p.center.y, s.x - p.center.x);
  double total = arc->totalAngle();
  // An arc runs counterclockwise about its normal; with the normal pointing down that looks
  // clockwise in plan, hence the minus.
  p.sweep = arc->normal().z >= 0 ? total : -total;
  return p.radius > 0;
}

// The pieces of an entity; false for kinds that do not cross.
bool Pieces(const AcDbEntity* e, bool extended, std::vector<Piece>& out) {
  if (auto* line = AcDbLine::cast(e)) {
    Piece p;
    p.a = line->startPoint();
    p.b = line->endPoint();
    p.extended = extended;
    out.push_back(p);
    return true;
  }
  if (auto* circle = AcDbCircle::cast(e)) {
    Piece p;
    if (ArcPiece(circle, extended, p)) out.push_back(p);
    return true;
  }
  if (auto* p2 = AcDb2dPolyline::cast(e)) {
    // Through its vertices, as its lightweight twin; a spline-fit one does
    // not run through them.
    if (p2->polyType() == AcDb::k2dQuadSplinePoly || p2->polyType() == AcDb::k2dCubicSplinePoly) return false;
    std::unique_ptr<AcDbPolyline> twin(p2->lightweightCopy());
    return Pieces(twin.get(), extended, out);
  }
  if (auto* pl = AcDbPolyline::cast(e)) {
    AcDbVoidPtrArray parts;
    if (pl->explode(parts) != Acad::eOk) return false;
    for (void* v : parts) {
      std::unique_ptr<AcDbEntity> part(static_cast<AcDbEntity*>(v));
      Pieces(part.get(), false, out);
    }
    return true;
  }
  return false;
}

// Parameter of an angle along an arc piece, in [0, 1] when on it.
bool OnArc(const Piece& p, const AcGePoint3d& q) {
  if (p.extended || std::fabs(p.sweep) >= kTwoPi - 1e-12) return true;
  double a = std::atan2(q.y - p.center.y, q.x - p.center.x);
  // Angle travelled from the start in the direction of the sweep. With start 0 and sweep -pi/2, a
  // point at -pi/4 gives pi/4 and is on the arc.
  double d = p.sweep >= 0 ? Norm(a - p.start) : Norm(p.start - a);
  double sweep = std::fabs(p.sweep);
  // Dividing by the radius turns the length tolerance into an angle. A point just before the start
  // wraps to nearly 2 pi, which the second test below accepts.
  double tol = kParamTol + AcGeContext::gTol.equalPoint() / p.radius;
  return d <= sweep + tol || d >= kTwoPi - tol;
}

// The slack beyond the ends is a length (in proportion to the coordinates
// of the point q), at most kParamTol of the piece: along a long piece a
// parameter's slack would reach far past its ends.
bool OnLine(const Piece& p, double t, const AcGePoint3d& q) {
  if (p.extended) return true;
  const double length = std::hypot(p.b.x - p.a.x, p.b.y - p.a.y);
  const double reach = AcGeContext::gTol.equalPoint() * std::max({1.0, std::fabs(q.x), std::fabs(q.y)});
  const double tol = length > 0 ? std::min(kParamTol, reach / length) : kParamTol;
  return t >= -tol && t <= 1 + tol;
}

// Parameter of a plan point along a line piece.
double LineParam(const Piece& p, const AcGePoint3d& q) {
  // Projects onto the line in plan: 0 at a, 1 at b. A line that is vertical in space has no plan
  // length and gives 0.
  double dx = p.b.x - p.a.x, dy = p.b.y - p.a.y;
  double l2 = dx * dx + dy * dy;
  return l2 > 0 ? ((q.x - p.a.x) * dx + (q.y - p.a.y) * dy) / l2 : 0;
}

bool OnPiece(const Piece& p, const AcGePoint3d& q) {
  return p.isLine ? OnLine(p, LineParam(p, q), q) : OnArc(p, q);
}

// Plan points of a circle (centre c, radius r) on the line through a, b.
void LineCircle(const AcGePoint3d& a, const AcGePoint3d& b, const AcGePoint3d& c, double r,
                std::vector<AcGePoint3d>& out) {
  // Puts a + t * d into the circle equation and solves A t^2 + B t + C = 0. From (-2,0) to (2,0)
  // with a unit circle at the origin, A = 16, B = -16, C = 3, so t is 0.25 and 0.75, which is x =
  // -1 and 1.
  double dx = b.x - a.x, dy = b.y - a.y;
  double fx = a.x - c.x, fy = a.y - c.y;
  double A = dx * dx + dy * dy;
  if (A <= 0) return;
  double B = 2 * (fx * dx + fy * dy), C = fx * fx + fy * fy - r * r;
  double disc = B * B - 4 * A * C;
  // disc equals 4 A (r^2 - dist^2), with dist from centre to line, so this bound stands for a gap
  // of about one point tolerance.
  double touch = 4 * A * 2 * r * AcGeContext::gTol.equalPoint();
  if (disc < -touch) return;
  if (disc <= touch) {
    // A near tangent gives one point, the foot of the perpendicular, and no root of a negative
    // number is taken.
    double t = -B / (2 * A);
    out.emplace_back(a.x + t * dx, a.y + t * dy, 0);
    return;
  }
  double s = std::sqrt(disc);
  for (double t : {(-B - s) / (2 * A), (-B + s) / (2 * A)}) out.emplace_back(a.x + t * dx, a.y + t * dy, 0);
}

void CircleCircle(const Piece& p, const Piece& q, std::vector<AcGePoint3d>& out) {
  double dx = q.center.x - p.center.x, dy = q.center.y - p.center.y;
  double d = std::hypot(dx, dy);
  double tol = AcGeContext::gTol.equalPoint();
  // Concentric circles, equal ones included, circles too far apart and one circle inside the other
  // give no points.
  if (d <= tol || d > p.radius + q.radius + tol || d < std::fabs(p.radius - q.radius) - tol) return;
  // a runs from p's centre to the common chord and h is half that chord. Radii 5 and 5 with
  // centres 6 apart give a = 3, h = 4.
  double a = (p.radius * p.radius - q.radius * q.radius + d * d) / (2 * d);
  double h2 = p.radius * p.radius - a * a;
  double h = h2 > 0 ? std::sqrt(h2) : 0;
  double mx = p.center.x + a * dx / d, my = p.center.y + a * dy / d;
  out.emplace_back(mx + h * dy / d, my - h * dx / d, 0);
  if (h > tol) out.emplace_back(mx - h * dy / d, my + h * dx / d, 0);
}

void Cross(const Piece& p, const Piece& q, std::vector<AcGePoint3d>& found) {
  // Candidates are found as if both curves had no limits; OnPiece then drops those outside.
  std::vector<AcGePoint3d> cand;
  if (p.isLine && q.isLine) {
    double rx = p.b.x - p.a.x, ry = p.b.y - p.a.y, sx = q.b.x - q.a.x, sy = q.b.y - q.a.y;
    double den = rx * sy - ry * sx;
    double scale = std::hypot(rx, ry) * std::hypot(sx, sy);
    // Measured against both lengths, den is the sine of the angle between the lines, so the test
    // does not depend on their size. Overlapping lines give no points either.
    if (scale <= 0 || std::fabs(den) <= 1e-12 * scale) return;  // parallel or degenerate
    double t = ((q.a.x - p.a.x) * sy - (q.a.y - p.a.y) * sx) / den;
    cand.emplace_back(p.a.x + t * rx, p.a.y + t * ry, 0);
  } else if (p.isLine) {
    LineCircle(p.a, p.b, q.center, q.radius, cand);
  } else if (q.isLine) {
    LineCircle(q.a, q.b, p.center, p.radius, cand);
  } else {
    CircleCircle(p, q, cand);
  }
  for (auto& c : cand) {
    if (!OnPiece(p, c) || !OnPiece(q, c)) continue;
    // Height on the first curve.
    c.z = p.isLine ? p.a.z + LineParam(p, c) * (p.b.z - p.a.z) : p.center.z;
    found.push_back(c);
  }
}
}  // namespace

Acad::ErrorStatus acdbIntersectWith(const AcDbEntity* a, const AcDbEntity* b, AcDb::Intersect mode,
                                    AcGePoint3dArray& points) {
  if (!a || !b) return Acad::eNullObjectPointer;
  std::vector<Piece> pa, pb;
  bool extendA = mode == AcDb::kExtendThis || mode == AcDb::kExtendBoth;
  bool extendB = mode == AcDb::kExtendArg || mode == AcDb::kExtendBoth;
  if (!Pieces(a, extendA, pa) || !Pieces(b, extendB, pb)) return Acad::eNotApplicable;
  std::vector<AcGePoint3d> found;
  for (const auto& p : pa)
    for (const auto& q : pb) Cross(p, q, found);
  // A point shared by two neighbouring pieces counts once (within the
  // tolerance in proportion to the coordinates, as rounding is).
  for (const auto& f : found) {
    bool seen = false;
    const double tol = AcGeContext::gTol.equalPoint() * 10 * std::max({1.0, std::fabs(f.x), std::fabs(f.y)});
    for (const auto& g : points) seen = seen || std::hypot(f.x - g.x, f.y - g.y) <= tol;
    if (!seen) points.append(f);
  }
  return Acad::eOk;
}

Acad::ErrorStatus acdbExtendLine(AcDbLine* line, bool extendStart, const AcGePoint3d& to) {
  if (!line) return Acad::eNullObjectPointer;
  AcGePoint3d s = line->startPoint(), e = line->endPoint();
  AcGeVector3d d = e - s;
  double l2 = d.lengthSqrd();
  if (l2 <= 0) return Acad::eDegenerateGeometry;
  // Position of `to` along the line: for a line of length 10 and a point 15 from the start, t is
  // 1.5, which suits the end but not the start.
  double t = (to - s).dotProduct(d) / l2;
  AcGePoint3d foot = s + d * t;
  if (!foot.isEqualTo(to, AcGeTol())) {
    AcGeTol tol;
    // The permitted distance off the line grows with its length, as rounding does.
    tol.setEqualPoint(1e-8 * std::sqrt(l2) + AcGeContext::gTol.equalPoint());
    if (!foot.isEqualTo(to, tol)) return Acad::eInvalidInput;
  }
  if (extendStart) {
    // The start may move outward only; a positive t would shorten the line.
    if (t > 0) return Acad::eInvalidInput;
    return line->setStartPoint(to);
  }
  if (t < 1) return Acad::eInvalidInput;
  return line->setEndPoint(to);
}
