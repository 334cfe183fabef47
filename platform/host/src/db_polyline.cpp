// Lightweight polylines: vertices with bulges and widths in their plane.
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "db_curve_internal.h"
#include "db_internal.h"
#include "host/dbents.h"

// Keeps 2-D vertices in a plane given by a normal and an elevation, with toWorld and toPlane
// converting between that plane and space. Segment i runs from vertex i to the next, wrapping to
// vertex 0 when closed, and a curve parameter is the segment index plus the fraction travelled
// along it. Some queries compute directly from the bulges, while others build a temporary line or
// arc with segment and map its parameter back. A bulge is the tangent of a quarter of the included
// angle, positive for counter-clockwise, and the methods that handle arcs have to agree on that.
ACRX_DXF_DEFINE_MEMBERS(AcDbPolyline, AcDbCurve, L"LWPOLYLINE")

using namespace host::curve;

// The in-plane axes are derived from the normal alone, so changing normal_ changes what the stored
// 2-D points mean.
AcGePoint3d AcDbPolyline::toWorld(const AcGePoint2d& p) const {
  AcGeVector3d n = normal_.normal(), x = PlaneX(n), y = n.crossProduct(x).normal();
  return AcGePoint3d::kOrigin + x * p.x + y * p.y + n * elevation_;
}

// The component along the normal is discarded, so a point off the plane is projected onto it.
// Whoever changes the plane must set elevation_ separately, as transformBy does.
AcGePoint2d AcDbPolyline::toPlane(const AcGePoint3d& p) const {
  AcGeVector3d n = normal_.normal(), x = PlaneX(n), y = n.crossProduct(x).normal();
  AcGeVector3d v = p.asVector();
  return {v.dotProduct(x), v.dotProduct(y)};
}

Acad::ErrorStatus AcDbPolyline::addVertexAt(unsigned int index, const AcGePoint2d& pt, double bulge, double sw, double ew) {
  // An index equal to the size is allowed and appends.
  if (index > verts_.size()) return Acad::eInvalidIndex;
  Vertex v;
  v.pt = pt;
  v.bulge = bulge;
  // A negative width asks for the constant width in force at this moment.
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

// An empty polyline reports the stored constant width. Otherwise the first start width is the
// candidate and has to match exactly everywhere: widths (2, 2) and (2, 3) give eNotApplicable,
// with w already set to 2.
Acad::ErrorStatus AcDbPolyline::getConstantWidth(double& w) const {
  w = verts_.empty() ? constWidth_ : verts_[0].startWidth;
  for (const auto& v : verts_)
    if (v.startWidth != w || v.endWidth != w) return Acad::eNotApplicable;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::setConstantWidth(double w) {
  // Negative values are refused because addVertexAt reads them as a request for the default.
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

// The caller owns the returned line or arc, and i must be a valid vertex index, as it is not
// checked here.
AcDbCurve* AcDbPolyline::segment(unsigned int i) const {
  const Vertex& a = verts_[i];
  const Vertex& b = verts_[(i + 1) % verts_.size()];
  AcGePoint3d pa = toWorld(a.pt), pb = toWorld(b.pt);
  // Coincident ends must leave here, since the arc formulas divide by the chord.
  if (std::fabs(a.bulge) < 1e-15 || pa.isEqualTo(pb)) return new AcDbLine(pa, pb);
  // Arc through the chord with included angle 4 atan(bulge).
  double theta = 4 * std::atan(a.bulge);
  double chord = a.pt.distanceTo(b.pt);
  // From (0,0) to (2,0) with bulge 0.4142 the angle is 90 degrees, so r = 2 / (2 * 0.7071) =
  // 1.4142 and h = 1. The centre is then (1,1), and the arc runs from -135 to -45 degrees.
  double r = chord / (2 * std::sin(std::fabs(theta) / 2));
  AcGePoint2d mid((a.pt.x + b.pt.x) / 2, (a.pt.y + b.pt.y) / 2);
  double dx = (b.pt.x - a.pt.x) / chord, dy = (b.pt.y - a.pt.y) / chord;
  // For an arc of more than a half circle the cosine turns negative, which moves the centre to the
  // other side of the chord.
  double h = r * std::cos(std::fabs(theta) / 2) * (theta > 0 ? 1 : -1);
  // Centre to the left of the chord for a counter-clockwise (positive) bulge.
  AcGePoint2d c(mid.x - dy * h, mid.y + dx * h);
  double sa = std::atan2(a.pt.y - c.y, a.pt.x - c.x), ea = std::atan2(b.pt.y - c.y, b.pt.x - c.x);
  // A clockwise segment is the counter-clockwise arc from its end to its start.
  if (theta < 0) std::swap(sa, ea);
  // Angles are measured in the polyline's plane, whose x axis is the arc's too.
  return new AcDbArc(toWorld(c), normal_.normal(), r, sa, ea);
}

// Arc length is radius times angle, found without creating a curve. It has to agree with segment:
// the 90 degree arc over a chord of 2 gives 1.4142 * 1.5708 = 2.221.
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
  // A single vertex is a curve of one point, reachable at parameter 0.
  if (n == 0) {
    p = toWorld(verts_[0].pt);
    return Acad::eOk;
  }
  // The end parameter belongs to the last segment: with n = 3, param 3 gives i = 2 and t = 1
  // rather than a segment that does not exist.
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
  // The signed angle makes the point travel in the polyline's own direction, so clockwise arcs
  // need no swap here. Halfway along the arc from (0,0) to (2,0) with bulge 0.4142, the angle is
  // -135 + 45 = -90 degrees and the point is (1, -0.4142).
  double ang = sa + theta * t;
  p = toWorld(AcGePoint2d(c.x + r * std::cos(ang), c.y + r * std::sin(ang)));
  return Acad::eOk;
}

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
  // A clockwise segment is stored as an arc running the other way, so the fraction is counted back
  // from its end. With a range of 1 to 2, t = 0.25 reads the arc at 1.75.
  seg->getFirstDeriv(reversed ? e - t * (e - s) : s + t * (e - s), sd);
  // Chain rule: the segment's own parameter covers e - s while the polyline's covers 1, and a
  // reversed arc flips the sign.
  d = sd * ((e - s) * (reversed ? -1 : 1));
  return Acad::eOk;
}

// The first segment that accepts the point wins. A shared vertex therefore resolves to the end of
// the earlier segment, and the start of a closed polyline to 0 rather than n.
Acad::ErrorStatus AcDbPolyline::getParamAtPoint(const AcGePoint3d& p, double& param) const {
  for (unsigned i = 0; i < numSegments(); ++i) {
    std::unique_ptr<AcDbCurve> seg(segment(i));
    double sp;
    if (seg->getParamAtPoint(p, sp) != Acad::eOk) continue;
    double s, e;
    seg->getStartParam(s);
    seg->getEndParam(e);
    // The guard avoids dividing by an empty parameter range.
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
  // Whole segments count in full and the last one by its fraction, which is exact for lines and
  // arcs alike because both are travelled evenly. Lengths 3 and 4 with param 1.5 give 3 + 4 * 0.5
  // = 5.
  for (unsigned i = 0; i < n && i < param; ++i) dist += segmentLength(i) * std::min(1.0, param - i);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::getParamAtDist(double dist, double& param) const {
  if (dist < -Tol()) return Acad::eInvalidInput;
  double acc = 0;
  unsigned n = numSegments();
  for (unsigned i = 0; i < n; ++i) {
    double l = segmentLength(i);
    // The inverse of getDistAtParam: for lengths 3 and 4, distance 5 passes the first segment and
    // gives 1 + (5 - 3) / 4 = 1.5. The tolerance lets a distance rounded slightly past the end
    // still land on the last segment.
    if (dist <= acc + l + Tol()) {
      param = i + (l > 0 ? std::clamp((dist - acc) / l, 0.0, 1.0) : 0);
      return Acad::eOk;
    }
    acc += l;
  }
  return Acad::eInvalidInput;
}

// The extend argument is ignored. On a tie the earlier segment is kept, and best stays negative
// only when there are no segments, in which case the first vertex is the answer.
Acad::ErrorStatus AcDbPolyline::getClosestPointTo(const AcGePoint3d& given, AcGePoint3d& closest, bool) const {
  if (verts_.empty()) return Acad::eDegenerateGeometry;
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

// Returns a new polyline owned by the caller. On a closed polyline the end may exceed the segment
// count: from 3 to 5 with four segments becomes the pieces [3, 4] and [0, 1].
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
    pieces.emplace_back(0, to - total);
  } else {
    pieces.emplace_back(from, std::min(to, total));
  }
  auto addPoint = [&](double t, double bulge, double sw, double ew) {
    AcGePoint3d p;
    getPointAtParam(t, p);
    AcGePoint2d q = toPlane(p);
    // A point equal to the last one replaces its bulge and widths instead of adding a zero-length
    // segment; these values describe the segment that leaves the vertex.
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
      // The small addition stops a t that rounding left just below a whole number from falling
      // back into the segment already finished.
      unsigned i = std::min(static_cast<unsigned>(std::floor(t + 1e-12)), numSegments() - 1);
      double segEnd = std::min(b, static_cast<double>(i + 1));
      double f0 = t - i, f1 = segEnd - i;
      const Vertex& v = verts_[i];
      // A partial arc scales the angle, not the bulge. Half of a bulge 1 semicircle covers 90
      // degrees, so its bulge is tan(22.5 degrees) = 0.4142 and not 0.5.
      double theta = 4 * std::atan(v.bulge) * (f1 - f0);
      // Widths taper linearly along a segment: from 0 to 4, the part between 0.25 and 0.75 runs
      // from 1 to 3.
      double sw = v.startWidth + (v.endWidth - v.startWidth) * f0;
      double ew = v.startWidth + (v.endWidth - v.startWidth) * f1;
      addPoint(t, std::tan(theta / 4), sw, ew);
      t = segEnd;
    }
  }
  // The loop adds only the start of each part, so the final point is added here; no segment leaves
  // it, hence the zeros.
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
    // Without a length there is no direction to offset along.
    if (len == 0) return Acad::eDegenerateGeometry;
    // The bulge survives the offset because a concentric arc keeps its included angle.
    bulges[i] = a.bulge;
    if (std::fabs(a.bulge) < 1e-15) {
      // (dy, -dx) is the direction turned to its right, so a negative distance moves the segment
      // to the left.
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
      // An arc offset inwards by its radius or more would collapse or turn inside out, so the
      // whole offset is refused.
      if (nr <= 0) return Acad::eInvalidInput;
      auto move = [&](const AcGePoint2d& p) {
        return AcGePoint2d(c.x + (p.x - c.x) * nr / r, c.y + (p.y - c.y) * nr / r);
      };
      starts[i] = move(a.pt);
      ends[i] = move(b.pt);
    }
  }
  // Intersects the two moved lines as infinite lines, so the joint may lie beyond their ends. For
  // (0,0), (2,0), (2,2) and distance 1, the lines become y = -1 and x = 3; den is 4, t is 1.5 and
  // the joint is (3,-1). Arcs and parallel lines yield false.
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
  // An open result has one vertex more than segments; a closed one wraps, so vertex 0 is the joint
  // of the last segment and the first.
  unsigned count = closed_ ? n : n + 1;
  for (unsigned k = 0; k < count; ++k) {
    AcGePoint2d p;
    if (k < n && (k > 0 || closed_)) {
      unsigned prev = (k + n - 1) % n;
      // Where the lines do not meet, as between collinear ones or next to an arc, the later
      // segment's moved start serves as the joint.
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

// Both parts keep their sign until the end, so an arc that bulges out of the polygon adds and one
// that cuts into it subtracts, whichever way the vertices run. Vertices (0,0) and (2,0), closed
// with bulges of 1, have a polygon area of 0 and two half discs of 1.5708, giving pi.
Acad::ErrorStatus AcDbPolyline::getArea(double& area) const {
  // Polygon of the vertices plus the arc segments' areas.
  unsigned n = numSegments();
  double a = 0;
  size_t m = verts_.size();
  for (size_t i = 0; i < m; ++i) {
    const auto& p = verts_[i].pt;
    // The polygon wraps to the first vertex even when the polyline is open, so an open one is
    // measured as if joined by a straight line.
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
    a += theta > 0 ? seg : -seg;
  }
  area = std::fabs(a);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::getGeomExtents(AcDbExtents& ext) const {
  ext = AcDbExtents();
  for (const auto& v : verts_) ext.addPoint(toWorld(v.pt));
  for (unsigned i = 0; i < numSegments(); ++i)
    if (std::fabs(verts_[i].bulge) > 1e-15) {
      // An arc can reach past its end points; straight segments are already covered by their
      // vertices.
      std::unique_ptr<AcDbCurve> seg(segment(i));
      AcDbExtents e;
      if (seg->getGeomExtents(e) == Acad::eOk) ext.addExt(e);
    }
  return ext.isEmpty() ? Acad::eInvalidExtents : Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::transformBy(const AcGeMatrix3d& m) {
  std::vector<AcGePoint3d> world;
  // World positions must be taken while normal_ and elevation_ still describe the old plane. Only
  // after both are replaced can toPlane express the points in the new one.
  for (const auto& v : verts_) world.push_back(m * toWorld(v.pt));
  AcGeVector3d n = normal_;
  n.transformBy(m);
  bool mirrored = m.det() < 0;
  normal_ = n.normal();
  if (!world.empty()) {
    AcGeVector3d x = PlaneX(normal_), y = normal_.crossProduct(x).normal();
    (void)x;
    (void)y;
    // The vertices share one plane, so the first is enough to give its distance from the origin.
    elevation_ = world[0].asVector().dotProduct(normal_);
  }
  // The cube root of the volume factor is the length factor of a uniform scale: doubling gives a
  // determinant of 8 and s = 2. The absolute value keeps widths positive under a mirror.
  double s = std::cbrt(std::fabs(m.det()));
  for (size_t i = 0; i < verts_.size(); ++i) {
    verts_[i].pt = toPlane(world[i]);
    // Mirroring reverses the turning direction but not the size of the angle, and scaling changes
    // neither, so only the sign is touched.
    if (mirrored) verts_[i].bulge = -verts_[i].bulge;
    verts_[i].startWidth *= s;
    verts_[i].endWidth *= s;
  }
  constWidth_ *= s;
  return Acad::eOk;
}

// One grip per vertex, in vertex order, which makes a grip's position the index that
// moveStretchPointsAt expects.
Acad::ErrorStatus AcDbPolyline::getGripPoints(AcGePoint3dArray& points, AcDbIntArray&, AcDbIntArray&) const {
  for (const auto& v : verts_) points.append(toWorld(v.pt));
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::moveStretchPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) {
  for (int i : indices) {
    if (i < 0 || i >= static_cast<int>(verts_.size())) return Acad::eInvalidIndex;
    // The offset is in world space; its part along the normal is lost in toPlane, so a vertex
    // cannot leave the plane.
    verts_[i].pt = toPlane(toWorld(verts_[i].pt) + offset);
  }
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::explode(AcDbVoidPtrArray& entities) const {
  for (unsigned i = 0; i < numSegments(); ++i) {
    // The new curves are handed over to the caller through the array.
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
  // A uniform width is written once, ahead of the vertices, and replaces the pair of widths on
  // each of them.
  bool constant = getConstantWidth(cw) == Acad::eOk;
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
      // Group 10 opens a new vertex, and the vertex groups that follow apply to the latest one. A
      // constant width therefore has to arrive before the vertices, which is the order
      // dxfOutFields writes.
      case 10: {
        Vertex v;
        v.pt = AcGePoint2d(g.real[0], g.real[1]);
        v.startWidth = v.endWidth = constWidth_;
        verts_.push_back(v);
        break;
      }
      // Handles a y that arrives as its own group. The emptiness checks here and below ignore
      // vertex data that comes before the first vertex.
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
