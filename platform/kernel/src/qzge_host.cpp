// The kernel geometry against the host's: points, transforms and curves.
#include <cmath>

#include "host/dbents.h"
#include "kernel/qzge.h"

// Each conversion between the two point types carries x, y and z across unchanged, so no precision
// or elevation is lost between kernel and host.
TADSGePoint3d::TADSGePoint3d(const AcGePoint3d& p) : x(p.x), y(p.y), z(p.z) {}
TADSGePoint3d::operator AcGePoint3d() const { return AcGePoint3d(x, y, z); }
AcGePoint3d TADSGePoint3d::AsAcGePoint3d() const { return AcGePoint3d(x, y, z); }

TADSGePoint3d& TADSGePoint3d::TransformBy(const AcGeMatrix3d& m) {
  AcGePoint3d p(x, y, z);
  p.transformBy(m);
  x = p.x, y = p.y, z = p.z;
  return *this;
}

AcGeMatrix3d TADSGePoint3d::GetMoveMatrix(const TADSGePoint3d& from, const TADSGePoint3d& to) {
  return AcGeMatrix3d::translation(AcGeVector3d(to.x - from.x, to.y - from.y, to.z - from.z));
}

namespace {
// A mirroring transform turns arcs the other way.
bool Mirrors(const AcGeMatrix3d& m) { return m(0, 0) * m(1, 1) - m(0, 1) * m(1, 0) < 0; }
}  // namespace

// The end points must move before the circle data, because the radius is measured again from the
// moved centre to the moved start. With centre (0,0) and start (1,0), a uniform scale by 2 puts
// the start at (2,0) and gives radius 2.
void QZGeCurveSegment::TransformBy(const AcGeMatrix3d& m) {
  start_.TransformBy(m);
  end_.TransformBy(m);
  // The sign of a bulge holds the turning direction. A mirror about the Y axis has the determinant
  // -1 * 1 - 0 * 0 = -1, so a bulge of 0.5 becomes -0.5.
  if (Mirrors(m)) bulge_ = -bulge_;
  if (circle_) {
    center_.TransformBy(m);
    radius_ = center_.Distance2dTo(start_);
  }
}

void QZGeLine::TransformBy(const AcGeMatrix3d& m) {
  // The base call overwrites start_, so the point that carries the elevation is built from the old
  // start and transformed first.
  AcGePoint3d e(start_.x, start_.y, elevation_);
  e.transformBy(m);
  QZGeCurveSegment::TransformBy(m);
  elevation_ = e.z;
}

void QZGePoly2D::TransformBy(const AcGeMatrix3d& m) {
  const bool mirror = Mirrors(m);
  for (Node& n : nodes_) {
    n.point.TransformBy(m);
    if (mirror) n.bulge = -n.bulge;
  }
}

// The new polyline is in no database yet, so the caller owns it. A polyline has a single
// elevation: the first node's z is used and the z of later nodes is dropped.
AcDbPolyline* QZGePoly2D::AsAcDbCurve() const {
  auto* pl = new AcDbPolyline(static_cast<unsigned>(nodes_.size()));
  for (size_t i = 0; i < nodes_.size(); ++i)
    pl->addVertexAt(static_cast<unsigned>(i), AcGePoint2d(nodes_[i].point.x, nodes_[i].point.y), nodes_[i].bulge);
  if (!nodes_.empty()) pl->setElevation(nodes_[0].point.z);
  pl->setClosed(closed_);
  return pl;
}

// The nodes are replaced only once the curve's type is recognised; a null or other curve returns
// false and leaves the outline as it was.
bool QZGePoly2D::SetAcDbCurve(const AcDbCurve* curve) {
  if (!curve) return false;
  if (auto* pl = AcDbPolyline::cast(curve)) {
    nodes_.clear();
    for (unsigned i = 0; i < pl->numVerts(); ++i) {
      AcGePoint3d p;
      double bulge = 0;
      pl->getPointAt(i, p);
      pl->getBulgeAt(i, bulge);
      nodes_.push_back({TADSGePoint3d(p), bulge, 0});
    }
    closed_ = pl->isClosed();
    return true;
  }
  if (auto* line = AcDbLine::cast(curve)) {
    nodes_.clear();
    nodes_.push_back({TADSGePoint3d(line->startPoint()), 0.0, 0});
    nodes_.push_back({TADSGePoint3d(line->endPoint()), 0.0, 0});
    closed_ = false;
    return true;
  }
  if (auto* arc = AcDbArc::cast(curve)) {
    AcGePoint3d s, e;
    arc->getStartPoint(s);
    arc->getEndPoint(e);
    nodes_.clear();
    // A bulge is the tangent of a quarter of the included angle: a quarter circle gives
    // tan(22.5°), about 0.414, and a half circle gives 1.
    nodes_.push_back({TADSGePoint3d(s), std::tan(arc->totalAngle() / 4.0), 0});
    nodes_.push_back({TADSGePoint3d(e), 0.0, 0});
    closed_ = false;
    return true;
  }
  if (auto* circle = AcDbCircle::cast(curve)) {
    const AcGePoint3d c = circle->center();
    const double r = circle->radius();
    nodes_.clear();
    // One segment cannot close on its own start, so the circle becomes two half circles of bulge
    // 1. Centre (5,0) with radius 2 gives the nodes (3,0) and (7,0).
    nodes_.push_back({TADSGePoint3d(c.x - r, c.y, c.z), 1.0, 0});
    nodes_.push_back({TADSGePoint3d(c.x + r, c.y, c.z), 1.0, 0});
    closed_ = true;
    return true;
  }
  return false;
}
