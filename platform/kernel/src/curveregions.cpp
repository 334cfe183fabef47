/*
 * Turns loose line and arc segments in the plane into closed regions. RemoveDupCurves drops
 * vanishing and coincident segments, IntersectCurves cuts segments where they meet, and
 * SearchRegions walks the resulting graph and collects its bounded faces. SearchRegions connects
 * segments only at their ends, so crossings have to be cut before it runs. Partly overlapping
 * curves become exact duplicates only once they are cut, so duplicates are worth removing after
 * that step. Piece holds the geometry that the cutting and the heading sort share.
 */
#include "kernel/curveregions.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "win/number_formats.h"

namespace {
constexpr double kTwoPi = 6.283185307179586;
constexpr double kEps = 1e-9;

// A segment in the plane: a line, or an arc of a centre, radius, start
// angle and signed sweep.
struct Piece {
  // The ends are kept as given, even for an arc, so that they need not be recomputed from centre
  // and angle.
  TADSGePoint3d a, b;
  bool arc = false;
  TADSGePoint3d c;
  double r = 0.0, a0 = 0.0, sweep = 0.0;

  explicit Piece(const QZGeCurveSegment& s) : a(s.GetStartPoint()), b(s.GetEndPoint()) {
    arc = s.GetArc(c, r);
    if (arc) {
      a0 = std::atan2(a.y - c.y, a.x - c.x);
      sweep = s.GetAngle();
    }
  }
  // Parameter of a point on the piece: t in [0, 1] along a line, the
  // fraction of the sweep along an arc.
  double Param(const TADSGePoint3d& p) const {
    if (!arc) {
      double dx = b.x - a.x, dy = b.y - a.y, l2 = dx * dx + dy * dy;
      return l2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / l2 : 0.0;
    }
    // The angle from the start is measured in the direction of travel and brought into [0, 2 pi).
    // The unused part of the circle is then halved: its far half counts as lying before the start.
    // For a sweep of pi/2 the limit is about 3.93, so a point 0.01 before the start, first 6.27,
    // becomes -0.01 and t is about -0.006 instead of 4.
    double d = std::atan2(p.y - c.y, p.x - c.x) - a0;
    if (sweep < 0) d = -d;
    d = std::fmod(d, kTwoPi);
    if (d < 0) d += kTwoPi;
    if (d > std::fabs(sweep) + (kTwoPi - std::fabs(sweep)) / 2) d -= kTwoPi;  // just before the start
    return d / std::fabs(sweep);
  }
  bool Contains(const TADSGePoint3d& p, double tol) const {
    double t = Param(p);
    // Turns the distance tolerance into a parameter tolerance: 0.1 on a length of 10 gives 0.01.
    // The lower bound on the length avoids division by zero and caps the slack at 1.
    double slack = tol / std::max(Length(), tol);
    if (t < -slack || t > 1 + slack) return false;
    if (!arc) {
      double dx = b.x - a.x, dy = b.y - a.y, l = std::hypot(dx, dy);
      // The cross product divided by the length is the distance from the line.
      return l > 0 && std::fabs((p.x - a.x) * dy - (p.y - a.y) * dx) / l <= tol;
    }
    return std::fabs(std::hypot(p.x - c.x, p.y - c.y) - r) <= tol;
  }
  double Length() const { return arc ? std::fabs(sweep) * r : std::hypot(b.x - a.x, b.y - a.y); }
  TADSGePoint3d At(double t) const {
    if (!arc) return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z};
    double ang = a0 + sweep * t;
    return {c.x + r * std::cos(ang), c.y + r * std::sin(ang), a.z};
  }
  // Direction of travel at t, as an angle.
  double Heading(double t) const {
    if (!arc) return std::atan2(b.y - a.y, b.x - a.x);
    // The tangent stands at a right angle to the radius, ahead of it for a counter-clockwise arc
    // and behind it for a clockwise one.
    double ang = a0 + sweep * t + (sweep > 0 ? M_PI / 2 : -M_PI / 2);
    // Brings the angle into the range atan2 gives for lines, so that headings of both kinds sort
    // together.
    return std::atan2(std::sin(ang), std::cos(ang));
  }
};

// Appends the common points of p and q, possibly repeated. Only the ends of q are tested against
// p; the caller visits each pair both ways round, and cuts at p's own ends are of no use to p.
void Intersections(const Piece& p, const Piece& q, double tol, std::vector<TADSGePoint3d>& out) {
  auto keep = [&](const TADSGePoint3d& x) {
    if (p.Contains(x, tol) && q.Contains(x, tol)) out.push_back(x);
  };
  // Ends lying on the other piece count, so that touching and overlapping pieces split there.
  for (const TADSGePoint3d& e : {q.a, q.b})
    if (p.Contains(e, tol)) out.push_back(e);
  if (!p.arc && !q.arc) {
    double rx = p.b.x - p.a.x, ry = p.b.y - p.a.y, sx = q.b.x - q.a.x, sy = q.b.y - q.a.y;
    double den = rx * sy - ry * sx;
    // Parallel lines have no single crossing; where they overlap, the end test above has already
    // supplied the points.
    if (std::fabs(den) < kEps) return;
    // For p from (0,0) to (4,0) and q from (1,-1) to (1,1), den is 8 and t is 2 / 8 = 0.25, the
    // point (1,0).
    double t = ((q.a.x - p.a.x) * sy - (q.a.y - p.a.y) * sx) / den;
    keep(p.At(t));
    return;
  }
  if (p.arc != q.arc) {
    const Piece& line = p.arc ? q : p;
    const Piece& arc = p.arc ? p : q;
    double dx = line.b.x - line.a.x, dy = line.b.y - line.a.y;
    double fx = line.a.x - arc.c.x, fy = line.a.y - arc.c.y;
    // The line's parameter form put into the circle equation gives a quadratic in t.
    double A = dx * dx + dy * dy, B = 2 * (fx * dx + fy * dy), C = fx * fx + fy * fy - arc.r * arc.r;
    double disc = B * B - 4 * A * C;
    if (A < kEps || disc < -kEps) return;
    // A tangent can come out slightly negative through rounding; clamping keeps the root real and
    // yields the touching point twice.
    disc = std::sqrt(std::max(disc, 0.0));
    for (double t : {(-B - disc) / (2 * A), (-B + disc) / (2 * A)}) keep(line.At(t));
    return;
  }
  double dx = q.c.x - p.c.x, dy = q.c.y - p.c.y, d = std::hypot(dx, dy);
  if (d < kEps || d > p.r + q.r + tol || d < std::fabs(p.r - q.r) - tol) return;
  // l runs from p's centre to the common chord and h is half that chord. Two radii of 5 with
  // centres 6 apart give l = 3 and h = 4.
  double l = (p.r * p.r - q.r * q.r + d * d) / (2 * d);
  double h = std::sqrt(std::max(p.r * p.r - l * l, 0.0));
  double mx = p.c.x + l * dx / d, my = p.c.y + l * dy / d;
  keep({mx - h * dy / d, my + h * dx / d, p.a.z});
  keep({mx + h * dy / d, my - h * dx / d, p.a.z});
}

bool SameEnds(const QZGeCurveSegment& s, const QZGeCurveSegment& t, double tol) {
  if (s.GetStartPoint().Distance2dTo(t.GetStartPoint()) < tol && s.GetEndPoint().Distance2dTo(t.GetEndPoint()) < tol)
    return std::fabs(s.GetBulge() - t.GetBulge()) < 1e-9;
  // Run the other way, the same arc has the opposite bulge, so the sum must vanish.
  if (s.GetStartPoint().Distance2dTo(t.GetEndPoint()) < tol && s.GetEndPoint().Distance2dTo(t.GetStartPoint()) < tol)
    return std::fabs(s.GetBulge() + t.GetBulge()) < 1e-9;
  return false;
}
}  // namespace

namespace QrnExport2 {

// Going backwards keeps the indices still to be visited valid, and of several equal segments the
// first in the list survives.
void RemoveDupCurves(TDPtrList<QZGeCurveSegment>& curves) {
  for (int i = curves.Length() - 1; i >= 0; --i) {
    bool drop = curves[i]->Length() < kEps;
    for (int j = 0; j < i && !drop; ++j) drop = SameEnds(*curves[i], *curves[j], 1e-6);
    if (drop) curves.RemoveAt(i);
  }
}

void IntersectCurves(TDPtrList<QZGeCurveSegment>& curves, double tolerance) {
  std::vector<Piece> pieces;
  for (QZGeCurveSegment* s : curves) pieces.emplace_back(*s);
  std::vector<std::vector<double>> cuts(pieces.size());
  for (size_t i = 0; i < pieces.size(); ++i)
    for (size_t j = 0; j < pieces.size(); ++j) {
      if (i == j) continue;
      std::vector<TADSGePoint3d> points;
      Intersections(pieces[i], pieces[j], tolerance, points);
      const double slack = tolerance / std::max(pieces[i].Length(), tolerance);
      for (const TADSGePoint3d& p : points) {
        double t = pieces[i].Param(p);
        // Cuts at the piece's own ends would only produce slivers.
        if (t > slack && t < 1 - slack) cuts[i].push_back(t);
      }
    }
  std::vector<std::unique_ptr<QZGeCurveSegment>> split;
  for (size_t i = 0; i < pieces.size(); ++i) {
    std::vector<double>& t = cuts[i];
    std::sort(t.begin(), t.end());
    std::vector<double> at = {0.0};
    // Cuts closer together than the tolerance collapse into the first: on a length of 10 with
    // tolerance 0.1, 0.505 after 0.5 is only 0.05 away and is dropped.
    for (double v : t)
      if ((v - at.back()) * pieces[i].Length() > tolerance) at.push_back(v);
    if ((1.0 - at.back()) * pieces[i].Length() <= tolerance && at.size() > 1) at.pop_back();
    at.push_back(1.0);
    for (size_t k = 0; k + 1 < at.size(); ++k) {
      // The outer ends are taken over unchanged, so rounding in At cannot pull neighbouring
      // segments apart.
      TADSGePoint3d s = k == 0 ? pieces[i].a : pieces[i].At(at[k]);
      TADSGePoint3d e = k + 2 == at.size() ? pieces[i].b : pieces[i].At(at[k + 1]);
      // Bulge is the tangent of a quarter of the swept angle. A quarter circle cut in half gives
      // tan(pi/16), about 0.199, for each half.
      double bulge = pieces[i].arc ? std::tan(pieces[i].sweep * (at[k + 1] - at[k]) / 4.0) : 0.0;
      split.push_back(std::make_unique<QZGeCurveSegment>(s, e, bulge));
    }
  }
  // An owning list frees the old segments here, so pointers to them must not be kept across the
  // call. The new ones were built from copies in pieces.
  curves.RemoveAll();
  for (auto& s : split) curves.Append(s.release());
}

// Appends the regions found to those already in the list and returns only the number added.
int SearchRegions(const TDPtrList<QZGeCurveSegment>& curves, TDPtrList<QZGePoly2D>& regions) {
  // Vertices: segment ends merged within the length tolerance.
  std::vector<TADSGePoint3d> vertices;
  auto vertexOf = [&](const TADSGePoint3d& p) {
    for (size_t i = 0; i < vertices.size(); ++i)
      if (vertices[i].Distance2dTo(p) < win::kLengthTolerance) return static_cast<int>(i);
    vertices.push_back(p);
    return static_cast<int>(vertices.size() - 1);
  };
  // Half-edges: segment k forward (2k) and backward (2k+1).
  struct Half {
    int from, to;
    QZGeCurveSegment seg;
    double heading;
  };
  std::vector<Half> halves;
  for (QZGeCurveSegment* s : curves) {
    int u = vertexOf(s->GetStartPoint()), v = vertexOf(s->GetEndPoint());
    // Both directions are left out together, which keeps each pair at indices 2k and 2k+1.
    if (u == v) continue;
    QZGeCurveSegment back = *s;
    back.Reverse();
    halves.push_back({u, v, *s, Piece(*s).Heading(0.0)});
    halves.push_back({v, u, back, Piece(back).Heading(0.0)});
  }
  // Out-going half-edges of each vertex by heading.
  std::vector<std::vector<int>> out(vertices.size());
  for (size_t h = 0; h < halves.size(); ++h) out[static_cast<size_t>(halves[h].from)].push_back(static_cast<int>(h));
  for (auto& list : out)
    std::sort(list.begin(), list.end(), [&](int x, int y) { return halves[x].heading < halves[y].heading; });
  // Next half-edge around a face: at the far vertex, the out-going one
  // just clockwise of the way back.
  auto next = [&](int h) {
    const std::vector<int>& list = out[static_cast<size_t>(halves[h].to)];
    // Flipping the lowest bit gives the same segment in the other direction.
    int twin = h ^ 1;
    auto it = std::find(list.begin(), list.end(), twin);
    size_t i = static_cast<size_t>(it - list.begin());
    // With out-going headings of 0, 90 and 180 degrees and a way back of 90, the walk leaves at 0.
    // At a dead end the way back is the sole choice and the walk returns along it.
    return list[(i + list.size() - 1) % list.size()];
  };
  std::vector<bool> used(halves.size(), false);
  int made = 0;
  for (size_t start = 0; start < halves.size(); ++start) {
    if (used[start]) continue;
    auto poly = std::make_unique<QZGePoly2D>();
    int h = static_cast<int>(start);
    bool closed = false;
    for (size_t steps = 0; steps <= halves.size(); ++steps) {
      used[static_cast<size_t>(h)] = true;
      poly->AppendNode(halves[h].seg.GetStartPoint(), halves[h].seg.GetBulge());
      h = next(h);
      if (h == static_cast<int>(start)) {
        closed = true;
        break;
      }
      if (used[static_cast<size_t>(h)]) break;
    }
    // Two nodes are enough, since an arc and its chord enclose an area.
    if (!closed || poly->GetNodeNum() < 2) continue;
    poly->SetClosed();
    // A dangling branch is walked both ways and adds nothing to the area. An island inside a
    // region is a separate loop and is not subtracted from it.
    if (poly->PathArea() > kEps) {  // bounded faces run counter-clockwise; the outer one clockwise
      regions.Append(poly.release());
      ++made;
    }
  }
  return made;
}
}  // namespace QrnExport2
