// Lines.
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "db_curve_internal.h"
#include "db_internal.h"
#include "host/dbents.h"

// Implements a straight segment held as two end points, a normal and a thickness. The curve
// parameter is the distance from the start point, so it runs from 0 to the length and equals the
// distance along the curve. Queries by parameter or distance refuse values beyond that range by
// more than Tol(). Point lookup goes through the closest-point projection, and cutting a piece
// goes through the parameter lookup.
ACRX_DXF_DEFINE_MEMBERS(AcDbLine, AcDbCurve, L"LINE")

using namespace host::curve;

Acad::ErrorStatus AcDbLine::getEndParam(double& p) const {
  p = start_.distanceTo(end_);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbLine::getPointAtParam(double param, AcGePoint3d& p) const {
  double len = start_.distanceTo(end_);
  if (param < -Tol() || param > len + Tol()) return Acad::eInvalidInput;
  // At length 10, parameter 2.5 gives the point a quarter of the way along. A line of zero length
  // yields its start, which avoids dividing by zero.
  p = len > 0 ? start_ + (end_ - start_) * (param / len) : start_;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbLine::getFirstDeriv(double, AcGeVector3d& d) const {
  // Unit length, because the parameter is itself a length.
  d = (end_ - start_).normal();
  return Acad::eOk;
}

Acad::ErrorStatus AcDbLine::getParamAtPoint(const AcGePoint3d& p, double& param) const {
  AcGePoint3d c;
  getClosestPointTo(p, c);
  if (c.distanceTo(p) > OnCurveTol(p)) return Acad::eInvalidInput;
  // Measured to the projected point, so a small sideways error in p does not lengthen the
  // parameter.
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
  if (l2 == 0) {
    closest = start_;
    return Acad::eOk;
  }
  // From (0,0) to (10,0), the point (12,3) gives t = 120 / 100 = 1.2: clamped it yields the end
  // (10,0), extended it yields (12,0).
  double t = (given - start_).dotProduct(d) / l2;
  if (!extend) t = std::clamp(t, 0.0, 1.0);
  closest = start_ + d * t;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbLine::getOffsetCurves(double dist, AcDbVoidPtrArray& curves) const {
  AcGeVector3d d = (end_ - start_).normal();
  if (d.isZeroLength()) return Acad::eDegenerateGeometry;
  // Along +X with normal +Z the product is -Y, so dist 2 moves the line to y = -2.
  AcGeVector3d side = d.crossProduct(normal_).normal() * dist;  // right of travel for positive
  auto* l = new AcDbLine(start_ + side, end_ + side);
  l->setPropertiesFrom(this);
  l->normal_ = normal_;
  curves.append(l);
  return Acad::eOk;
}

// The caller owns the returned line; from greater than to gives one running backwards.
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
  // A scaling matrix changes the normal's length, hence the normalizing.
  normal_.transformBy(m).normalize();
  return Acad::eOk;
}

Acad::ErrorStatus AcDbLine::getGripPoints(AcGePoint3dArray& points, AcDbIntArray&, AcDbIntArray&) const {
  // This order gives the indices 0, 1 and 2 that moveStretchPointsAt expects.
  points.append(start_);
  points.append(start_ + (end_ - start_) / 2);
  points.append(end_);
  return Acad::eOk;
}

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
  // Thickness and normal are written only when they differ from 0 and the Z axis.
  if (thickness_ != 0) filer->writeDouble(39, thickness_);
  filer->writePoint3d(10, start_);
  filer->writePoint3d(11, end_);
  if (normal_ != AcGeVector3d::kZAxis) filer->writeVector3d(210, normal_);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbLine::dxfInFields(AcDbDxfFiler* filer) {
  AcDbEntity::dxfInFields(filer);
  filer->atSubclassData(L"AcDbLine");
  AcDbDxfGroup g;
  // Groups may come in any order; a field whose group is absent keeps its present value.
  while (filer->readItem(g) == Acad::eOk) {
    if (g.code == 10) start_ = g.point();
    else if (g.code == 11) end_ = g.point();
    else if (g.code == 39) thickness_ = g.real[0];
    else if (g.code == 210) normal_ = g.point().asVector();
  }
  return Acad::eOk;
}
