// Geometry of the kernel: segments with bulges, polygons, their areas,
// offsets and inside points.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "kernel/qzge.h"

namespace {
constexpr double kPi = std::numbers::pi;
// Used both as a length in drawing units and, multiplied by lengths, as a relative limit.
constexpr double kEps = 1e-9;

struct V2 {
  double x, y;
};
V2 Sub(const TADSGePoint3d& a, const TADSGePoint3d& b) { return {a.x - b.x, a.y - b.y}; }
double Len(V2 v) { return std::hypot(v.x, v.y); }
double Cross(V2 a, V2 b) { return a.x * b.y - a.y * b.x; }
double Dot(V2 a, V2 b) { return a.x * b.x + a.y * b.y; }

// Angle normalised into [0, 2 pi).
double Norm2Pi(double a) {
  // fmod keeps the sign of its argument, so -pi/2 stays negative and needs one turn added to
  // become 3 pi/2.
  a = std::fmod(a, 2 * kPi);
  if (a < 0) a += 2 * kPi;
  return a;
}
}  // namespace

double TADSGePoint3d::DistanceTo(const TADSGePoint3d& o) const {
  return std::sqrt((x - o.x) * (x - o.x) + (y - o.y) * (y - o.y) + (z - o.z) * (z - o.z));
}
double TADSGePoint3d::Distance2dTo(const TADSGePoint3d& o) const { return std::hypot(x - o.x, y - o.y); }

// Stores the sweep as a bulge, the tangent of a quarter of the angle, positive for
// counterclockwise. A half circle has the angle pi and so the bulge 1.
QZGeCurveSegment::QZGeCurveSegment(const TADSGePoint3d& start, const TADSGePoint3d& end, double angle,
                                   int counterClockwise)
    : start_(start), end_(end), bulge_(std::tan((counterClockwise ? angle : -angle) / 4.0)) {}

// Start and end coincide, so no bulge could describe this shape and IsArc() is false. The circle_
// flag carries it, which is why Length and MidPoint test the flag first.
QZGeCurveSegment QZGeCurveSegment::Circle(const TADSGePoint3d& center, double radius) {
  const TADSGePoint3d at(center.x + radius, center.y, center.z);
  QZGeCurveSegment s(at, at);
  s.circle_ = true;
  s.center_ = center;
  s.radius_ = radius;
  return s;
}

bool QZGeCurveSegment::GetCircle(TADSGePoint3d& center, double& radius) const {
  if (!circle_) return false;
  center = center_;
  radius = radius_;
  return true;
}

// The chord test also protects GetArc, which divides by the chord length.
bool QZGeCurveSegment::IsArc() const { return std::fabs(bulge_) > kEps && start_.Distance2dTo(end_) > kEps; }

double QZGeCurveSegment::GetAngle() const { return IsArc() ? 4.0 * std::atan(bulge_) : 0.0; }

// The centre lies on the perpendicular through the middle of the chord, d to its left; d turns
// negative for clockwise arcs up to a half circle. From (0,0) to (2,0) with theta = pi/2, c is 2
// and d is 1, so the centre is (1,1) and the radius is about 1.414.
bool QZGeCurveSegment::GetArc(TADSGePoint3d& center, double& radius) const {
  if (!IsArc()) return false;
  const double theta = GetAngle();
  V2 v = Sub(end_, start_);
  const double c = Len(v);
  V2 n{-v.y / c, v.x / c};
  const double d = c / (2.0 * std::tan(theta / 2.0));
  center = TADSGePoint3d((start_.x + end_.x) / 2 + n.x * d, (start_.y + end_.y) / 2 + n.y * d, start_.z);
  radius = c / (2.0 * std::fabs(std::sin(theta / 2.0)));
  return true;
}

double QZGeCurveSegment::Length() const {
  TADSGePoint3d c;
  double r;
  if (circle_) return 2 * kPi * radius_;
  // Straight pieces are measured in three dimensions, whereas arcs are measured in plan.
  if (!GetArc(c, r)) return start_.DistanceTo(end_);
  return std::fabs(GetAngle()) * r;
}

TADSGePoint3d QZGeCurveSegment::MidPoint() const {
  TADSGePoint3d c;
  double r;
  if (circle_) return center_ * 2.0 - start_;  // halfway round
  if (!GetArc(c, r)) return (start_ + end_) * 0.5;
  // Half the signed sweep is added to the start angle, which gives the right side for both
  // directions and also for arcs beyond a half circle.
  const double a = std::atan2(start_.y - c.y, start_.x - c.x) + GetAngle() / 2;
  return {c.x + r * std::cos(a), c.y + r * std::sin(a), (start_.z + end_.z) / 2};
}

void QZGeCurveSegment::Reverse() {
  std::swap(start_, end_);
  // Travelled backwards, a left turn is a right turn, so the sign flips while the shape stays the
  // same.
  bulge_ = -bulge_;
}

TADSGePoint3d QZGeArc::GetStartPoint() const {
  return {center.x + radius * std::cos(startAngle), center.y + radius * std::sin(startAngle), center.z};
}
TADSGePoint3d QZGeArc::GetEndPoint() const {
  return {center.x + radius * std::cos(endAngle), center.y + radius * std::sin(endAngle), center.z};
}
// Counterclockwise from start to end, also across zero: 350 to 10 degrees gives 20. Equal angles
// give 0, not a full turn.
double QZGeArc::Sweep() const { return Norm2Pi(endAngle - startAngle); }
TADSGePoint3d QZGeArc::MidPoint() const {
  const double a = startAngle + Sweep() / 2.0;
  return {center.x + radius * std::cos(a), center.y + radius * std::sin(a), center.z};
}
QZGeCurveSegment QZGeArc::AsSegment() const { return {GetStartPoint(), GetEndPoint(), std::tan(Sweep() / 4.0)}; }

double QZGeCircle::Area() const { return kPi * radius * radius; }

void QZGePoly2D::AppendNode(const TADSGePoint3d& point, double bulge, int visible) {
  nodes_.push_back({point, bulge, visible});
}
void QZGePoly2D::InsertNodeAt(int index, const TADSGePoint3d& point, double bulge, int visible) {
  // An index out of range is pulled to the nearest end, so the node is added first or last.
  index = std::clamp(index, 0, GetNodeNum());
  nodes_.insert(nodes_.begin() + index, Node{point, bulge, visible});
}
// Unlike the insertion, this does not adjust the index; it must name an existing node.
void QZGePoly2D::RemoveNodeAt(int index) { nodes_.erase(nodes_.begin() + index); }

int QZGePoly2D::GetSegmentNum() const {
  const int n = GetNodeNum();
  if (n < 2) return 0;
  return closed_ ? n : n - 1;
}

// The bulge of a node describes the edge that leaves it. The modulo leads the closing edge back to
// node 0; i must be below GetSegmentNum().
QZGeCurveSegment QZGePoly2D::GetSegment(int i) const {
  const int n = GetNodeNum();
  return {nodes_[i].point, nodes_[(i + 1) % n].point, nodes_[i].bulge};
}

// Two nodes at opposite ends of a diameter, joined by two half circles of bulge 1, so the circle
// runs counterclockwise and has a positive area.
void QZGePoly2D::SetCircle(const TADSGePoint3d& center, double radius) {
  nodes_.clear();
  nodes_.push_back({TADSGePoint3d(center.x - radius, center.y, center.z), 1.0, 0});
  nodes_.push_back({TADSGePoint3d(center.x + radius, center.y, center.z), 1.0, 0});
  closed_ = true;
}

bool QZGePoly2D::IsCircle() const {
  if (!closed_ || nodes_.size() != 2) return false;
  const double b = nodes_[0].bulge;
  // Both bulges need the same sign. With 1 and -1 the second edge would run back along the first
  // half circle and enclose nothing.
  return std::fabs(std::fabs(b) - 1.0) < kEps && std::fabs(nodes_[1].bulge - b) < kEps &&
         nodes_[0].point.Distance2dTo(nodes_[1].point) > kEps;
}

bool QZGePoly2D::GetCircle(TADSGePoint3d& center, double& radius) const {
  if (!IsCircle()) return false;
  center = (nodes_[0].point + nodes_[1].point) * 0.5;
  center.z = nodes_[0].point.z;
  radius = nodes_[0].point.Distance2dTo(nodes_[1].point) / 2;
  return true;
}

// For a circle polygon the index is ignored, so a loop over its two segments gets the full circle
// twice.
QZGeCurveSegment QZGePoly2D::GetCurve(int i) const {
  TADSGePoint3d c;
  double r = 0.0;
  if (GetCircle(c, r)) return QZGeCurveSegment::Circle(c, r);
  return GetSegment(i);
}

// Signed area, positive when counterclockwise: the polygon of the chords plus the piece between
// each arc and its chord. An open path is closed by a straight line for this purpose.
double QZGePoly2D::PathArea() const {
  const int n = GetNodeNum();
  if (n < 2) return 0.0;
  double area = 0.0;
  const int segments = closed_ ? n : n - 1;
  for (int i = 0; i < n; ++i) {
    const TADSGePoint3d& a = nodes_[i].point;
    const TADSGePoint3d& b = nodes_[(i + 1) % n].point;
    area += (a.x * b.y - b.x * a.y) / 2.0;
    if (i < segments) {
      QZGeCurveSegment s = GetSegment(i);
      TADSGePoint3d c;
      double r;
      if (s.GetArc(c, r)) {
        const double t = s.GetAngle();
        // With its sign, t adds area for left turns and subtracts it for right turns. For a circle
        // of radius 1 the chords give 0 and each half gives pi/2, together pi.
        area += r * r / 2.0 * (t - std::sin(t));
      }
    }
  }
  return area;
}

void QZGePoly2D::Reverse() {
  const int n = GetNodeNum();
  if (n < 2) return;
  std::vector<Node> r(n);
  const int segments = closed_ ? n : n - 1;
  // Edge i (node i -> i+1) becomes the edge from node i+1 to node i.
  for (int i = 0; i < n; ++i) {
    r[i].point = nodes_[n - 1 - i].point;
    r[i].visible = nodes_[n - 1 - i].visible;
  }
  for (int i = 0; i < segments; ++i) {
    // new edge j runs from old node n-1-j to old node n-2-j (mod n when closed)
    int j = closed_ ? (n - 1 - ((i + 1) % n)) : (n - 2 - i);
    // With four closed nodes, edge 0 from node 0 to 1 goes to j = 3 - 1 = 2, since new nodes 2 and
    // 3 are the old nodes 1 and 0. The turn is reversed as well, hence the minus.
    r[j].bulge = -nodes_[i].bulge;
  }
  nodes_ = std::move(r);
}

namespace {
// One offset piece: a line (infinite through a, b) or a circle.
struct Piece {
  bool arc = false;
  TADSGePoint3d a, b;  // offset ends
  TADSGePoint3d center;
  double radius = 0.0;
  double angle = 0.0;  // original signed sweep
};

// Intersections of two pieces taken as infinite lines / full circles.
std::vector<TADSGePoint3d> Intersect(const Piece& p, const Piece& q) {
  std::vector<TADSGePoint3d> out;
  // Puts the point l.a + d * t into the circle equation. As d has length 1, the roots are t = -bq
  // - disc and t = -bq + disc, with disc already replaced by its root.
  auto lineCircle = [&out](const Piece& l, const Piece& c) {
    V2 d = Sub(l.b, l.a);
    const double len = Len(d);
    if (len < kEps) return;
    d = {d.x / len, d.y / len};
    V2 f = Sub(l.a, c.center);
    const double bq = Dot(f, d);
    const double cq = Dot(f, f) - c.radius * c.radius;
    double disc = bq * bq - cq;
    if (disc < -kEps * std::max(1.0, c.radius * c.radius)) return;
    // A slightly negative value comes from rounding at a tangent and is taken as 0; the touching
    // point is then listed twice.
    disc = std::sqrt(std::max(disc, 0.0));
    for (double t : {-bq - disc, -bq + disc}) out.push_back({l.a.x + d.x * t, l.a.y + d.y * t, l.a.z});
  };
  if (!p.arc && !q.arc) {
    V2 r = Sub(p.b, p.a), s = Sub(q.b, q.a);
    const double den = Cross(r, s);
    // Cross product over both lengths is the sine of the angle between the lines, so this limit
    // does not depend on how long they are. Parallel lines give no point.
    if (std::fabs(den) < kEps * Len(r) * Len(s)) return out;
    const double t = Cross(Sub(q.a, p.a), s) / den;
    out.push_back({p.a.x + r.x * t, p.a.y + r.y * t, p.a.z});
  } else if (!p.arc) {
    lineCircle(p, q);
  } else if (!q.arc) {
    lineCircle(q, p);
  } else {
    V2 d = Sub(q.center, p.center);
    const double dist = Len(d);
    if (dist < kEps) return out;
    // a is the distance from p's centre, along the line of centres, to the common chord, and h is
    // half that chord. Radii of 5 at a distance of 6 give a = 3 and h = 4.
    const double a = (p.radius * p.radius - q.radius * q.radius + dist * dist) / (2 * dist);
    double h2 = p.radius * p.radius - a * a;
    if (h2 < -kEps * std::max(1.0, p.radius * p.radius)) return out;
    const double h = std::sqrt(std::max(h2, 0.0));
    V2 m{p.center.x + d.x * a / dist, p.center.y + d.y * a / dist};
    out.push_back({m.x - d.y * h / dist, m.y + d.x * h / dist, p.a.z});
    out.push_back({m.x + d.y * h / dist, m.y - d.x * h / dist, p.a.z});
  }
  return out;
}
}  // namespace

bool OffsetStraightEdge(const TADSGePoint3d& start, const TADSGePoint3d& end, double left, TADSGePoint3d& a,
                        TADSGePoint3d& b) {
  // Turns the direction by 90 degrees to the left and scales it: from (0,0) to (4,0) with left = 1
  // both ends move to y = 1. A negative value moves them right. For a vanishing edge a and b stay
  // untouched.
  V2 v = Sub(end, start);
  const double len = Len(v);
  if (len < kEps) return false;
  TADSGePoint3d nrm(-v.y / len * left, v.x / len * left, 0.0);
  a = start + nrm;
  b = end + nrm;
  return true;
}

// A positive distance enlarges a closed polygon whatever its direction, and moves an open path to
// its left. Every edge is shifted on its own, neighbours are joined again, and the bulges are
// recomputed from the new ends. On failure result is unchanged. It must be another object than
// this one, as nodes_ is still read after result is emptied.
bool QZGePoly2D::Offset(double distance, QZGePoly2D& result) const {
  const int n = GetNodeNum();
  const int segments = GetSegmentNum();
  if (segments < 1) return false;
  // Distance to the left of the direction of travel.
  double left = distance;
  if (closed_) left = PathArea() > 0 ? -distance : distance;

  std::vector<Piece> pieces(segments);
  for (int i = 0; i < segments; ++i) {
    QZGeCurveSegment s = GetSegment(i);
    Piece& p = pieces[i];
    TADSGePoint3d c;
    double r;
    if (s.GetArc(c, r)) {
      p.arc = true;
      p.angle = s.GetAngle();
      p.center = c;
      // A counterclockwise arc has its centre on the left, so a shift to the left shrinks it: with
      // r = 5 and left = 2 it becomes 3, and 7 for a clockwise arc.
      p.radius = p.angle > 0 ? r - left : r + left;
      if (p.radius <= kEps) return false;
      const double f = p.radius / r;
      p.a = c + (s.GetStartPoint() - c) * f;
      p.b = c + (s.GetEndPoint() - c) * f;
      // Scaling from the centre also changes z when the ends differ in height, so the original
      // heights are put back.
      p.a.z = s.GetStartPoint().z, p.b.z = s.GetEndPoint().z;
    } else if (!OffsetStraightEdge(s.GetStartPoint(), s.GetEndPoint(), left, p.a, p.b)) {
      return false;
    }
  }

  // Vertex k joins piece k-1 and piece k.
  auto join = [&](int k) {
    // Adding segments before the modulo keeps the index from going negative, so vertex 0 joins the
    // last piece to the first.
    const Piece& prev = pieces[(k - 1 + segments) % segments];
    const Piece& next = pieces[k % segments];
    // Tangent neighbours still meet after the shift. Intersecting them would be unstable, because
    // they are nearly parallel there.
    if (prev.b.Distance2dTo(next.a) < 1e-9) return next.a;
    TADSGePoint3d guess = (prev.b + next.a) * 0.5;
    TADSGePoint3d best = next.a;
    double bestDist = std::numeric_limits<double>::max();
    // Circles can meet in two points; the one nearest the middle of the two loose ends is the
    // corner. Without an intersection the start of the next piece is used.
    for (const TADSGePoint3d& q : Intersect(prev, next)) {
      const double d = q.Distance2dTo(guess);
      if (d < bestDist) bestDist = d, best = q;
    }
    best.z = nodes_[k % n].point.z;
    return best;
  };

  std::vector<TADSGePoint3d> points(n);
  for (int k = 0; k < n; ++k) {
    // The ends of an open path have no neighbour to meet, so they keep their plain offset.
    if (!closed_ && k == 0) points[k] = pieces[0].a;
    else if (!closed_ && k == n - 1) points[k] = pieces[segments - 1].b;
    else points[k] = join(k);
  }

  result.RemoveAll();
  result.SetClosed(closed_);
  for (int k = 0; k < n; ++k) {
    double bulge = 0.0;
    if (k < segments && pieces[k].arc) {
      const Piece& p = pieces[k];
      const TADSGePoint3d& s = points[k];
      const TADSGePoint3d& e = points[(k + 1) % n];
      // The difference of two atan2 values may be off by a full turn. From 135 to 225 degrees,
      // atan2 returns 135 and -135, a difference of -270; adding 360 gives the 90 that matches the
      // original arc.
      double sweep = std::atan2(e.y - p.center.y, e.x - p.center.x) - std::atan2(s.y - p.center.y, s.x - p.center.x);
      // The sweep of the same turn as the original arc.
      double best = sweep;
      for (double cand : {sweep - 4 * kPi, sweep - 2 * kPi, sweep + 2 * kPi, sweep + 4 * kPi})
        if (std::fabs(cand - p.angle) < std::fabs(best - p.angle)) best = cand;
      bulge = std::tan(best / 4.0);
    }
    result.AppendNode(points[k], bulge, nodes_[k].visible);
  }
  return true;
}

// Replaces arcs by points at most step radians apart, so the result can be treated as a plain
// polygon.
std::vector<TADSGePoint3d> QZGePoly2D::Sample(double step) const {
  std::vector<TADSGePoint3d> out;
  const int n = GetNodeNum();
  const int segments = GetSegmentNum();
  for (int i = 0; i < n; ++i) {
    out.push_back(nodes_[i].point);
    if (i >= segments) continue;
    QZGeCurveSegment s = GetSegment(i);
    TADSGePoint3d c;
    double r;
    if (!s.GetArc(c, r)) continue;
    const double t = s.GetAngle();
    // At least two parts, so even a shallow arc contributes one point off its chord.
    const int parts = std::max(2, static_cast<int>(std::ceil(std::fabs(t) / step)));
    const double a0 = std::atan2(s.GetStartPoint().y - c.y, s.GetStartPoint().x - c.x);
    // Stops before the last part because the end of the arc is the next node, which adds itself.
    for (int k = 1; k < parts; ++k) {
      const double a = a0 + t * k / parts;
      out.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a), s.GetStartPoint().z});
    }
  }
  return out;
}

// Counts how often a ray to the right crosses the sampled outline; an odd count means inside. The
// outline is taken as closed even for an open path, and arcs count as their sampled chords.
bool QZGePoly2D::IsPointInside(const TADSGePoint3d& p) const {
  std::vector<TADSGePoint3d> pts = Sample();
  const size_t n = pts.size();
  if (n < 3) return false;
  bool inside = false;
  for (size_t i = 0, j = n - 1; i < n; j = i++) {
    const TADSGePoint3d& a = pts[i];
    const TADSGePoint3d& b = pts[j];
    // Comparing with > at both ends counts a corner on the ray only once and leaves out horizontal
    // edges, so the division never meets a zero height.
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
  }
  return inside;
}

// Cuts the shape with horizontal lines and takes the middle of the widest stretch inside, which
// also works where the centroid would fall outside, as in a U shape.
TADSGePoint3d QZGePoly2D::GetInsidePoint() const {
  std::vector<TADSGePoint3d> pts = Sample();
  if (pts.empty()) return {};
  double minY = pts[0].y, maxY = pts[0].y;
  for (const auto& p : pts) minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
  const size_t n = pts.size();
  // Horizontals at 1/2, 1/4, 3/4, 1/8, ... of the height until one crosses.
  for (int level = 1; level <= 6 && n >= 3; ++level) {
    const int parts = 1 << level;
    // Only odd k: the even fractions were already tried at a coarser level, as 2/4 is 1/2. The
    // finest step is 1/64.
    for (int k = 1; k < parts; k += 2) {
      const double y = minY + (maxY - minY) * k / parts;
      std::vector<double> xs;
      for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const TADSGePoint3d& a = pts[i];
        const TADSGePoint3d& b = pts[j];
        if ((a.y > y) != (b.y > y)) xs.push_back((b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x);
      }
      std::sort(xs.begin(), xs.end());
      double bestWidth = 0.0, bestX = 0.0;
      // Sorted crossings enclose the interior in pairs: 0, 2, 5, 9 give the stretches 0 to 2 and 5
      // to 9, so x becomes 7.
      for (size_t i = 0; i + 1 < xs.size(); i += 2)
        if (xs[i + 1] - xs[i] > bestWidth) bestWidth = xs[i + 1] - xs[i], bestX = (xs[i] + xs[i + 1]) / 2;
      if (bestWidth > kEps) return {bestX, y, nodes_[0].point.z};
    }
  }
  // Reached for flat shapes or fewer than three points. The mean of the points is just a stand-by
  // and need not lie inside.
  TADSGePoint3d sum;
  for (const auto& p : pts) sum = sum + p;
  return sum * (1.0 / static_cast<double>(n));
}
