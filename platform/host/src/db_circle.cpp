// Circles.
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "db_curve_internal.h"
#include "db_internal.h"
#include "host/dbents.h"

ACRX_DXF_DEFINE_MEMBERS(AcDbCircle, AcDbCurve, L"CIRCLE")

using namespace host::curve;

// Builds the right-handed plane axes from which parameters are measured, with parameter 0 on x.
// Points, angles and the DXF centre all rely on these axes, so a change here would turn existing
// arcs and move stored centres.
void AcDbCircle::axes(AcGeVector3d& x, AcGeVector3d& y) const {
  x = PlaneX(normal_);
  y = normal_.normal().crossProduct(x).normal();
}

// The dot products with the plane axes drop any height above the plane, so a point off the plane
// gets the angle of its projection. At the centre both are 0 and atan2 gives 0.
double AcDbCircle::angleOf(const AcGePoint3d& p) const {
  AcGeVector3d x, y;
  axes(x, y);
  AcGeVector3d v = p - center_;
  return NormAngle(std::atan2(v.dotProduct(y), v.dotProduct(x)));
}

Acad::ErrorStatus AcDbCircle::setRadius(double r) {
  // Written as a negated comparison so that NaN is refused together with zero and negative values.
  if (!(r > 0)) return Acad::eInvalidInput;
  radius_ = r;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbCircle::getPointAtParam(double t, AcGePoint3d& p) const {
  AcGeVector3d x, y;
  axes(x, y);
  p = center_ + x * (radius_ * std::cos(t)) + y * (radius_ * std::sin(t));
  return Acad::eOk;
}

// The exact derivative, in place of the numeric one in AcDbCurve. Its length is the radius at any
// parameter.
Acad::ErrorStatus AcDbCircle::getFirstDeriv(double t, AcGeVector3d& d) const {
  AcGeVector3d x, y;
  axes(x, y);
  d = x * (-radius_ * std::sin(t)) + y * (radius_ * std::cos(t));
  return Acad::eOk;
}

Acad::ErrorStatus AcDbCircle::getParamAtPoint(const AcGePoint3d& p, double& param) const {
  AcGePoint3d c;
  getClosestPointTo(p, c);
  // A point counts as on the circle within the tolerance, which is never taken below 1e-9 to leave
  // room for rounding.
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
  // Arc length is radius times angle: a distance of pi on radius 2 is a quarter turn. The test
  // above keeps a zero radius out of this division.
  param = dist / radius_;
  return Acad::eOk;
}

// The nearest point lies at the same angle as the given one. The last argument is unused since a
// circle has no ends to extend, and for the centre itself the point at parameter 0 is returned.
Acad::ErrorStatus AcDbCircle::getClosestPointTo(const AcGePoint3d& given, AcGePoint3d& closest, bool) const {
  return getPointAtParam(angleOf(given), closest);
}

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
  // Rounding can push a squared component just above 1, and the square root would then be NaN,
  // hence the lower limit of 0. A circle of radius 5 facing Z reaches 5 in x and y and 0 in z.
  AcGeVector3d r(radius_ * std::sqrt(std::max(0.0, 1 - n.x * n.x)), radius_ * std::sqrt(std::max(0.0, 1 - n.y * n.y)),
                 radius_ * std::sqrt(std::max(0.0, 1 - n.z * n.z)));
  ext = AcDbExtents(center_ - r, center_ + r);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbCircle::transformBy(const AcGeMatrix3d& m) {
  // The normal follows the matrix as a direction, so that a mirror within
  // the plane keeps the plane's side (the arc then runs the other way).
  AcGePoint3d onCircle;
  // The rim point has to be computed from the old centre, radius and normal. Its distance from the
  // moved centre gives the new radius, so a uniform scale of 3 turns radius 2 into 6.
  getPointAtParam(0, onCircle);
  center_.transformBy(m);
  onCircle.transformBy(m);
  radius_ = (onCircle - center_).length();
  normal_.transformBy(m).normalize();
  return Acad::eOk;
}

// Gives the centre first, then the quadrant points at 0, 90, 180 and 270 degrees; the arc puts its
// centre last.
Acad::ErrorStatus AcDbCircle::getGripPoints(AcGePoint3dArray& points, AcDbIntArray&, AcDbIntArray&) const {
  points.append(center_);
  for (int i = 0; i < 4; ++i) {
    AcGePoint3d p;
    getPointAtParam(i * M_PI / 2, p);
    points.append(p);
  }
  return Acad::eOk;
}

AcDbCurve* AcDbCircle::subCurve(double from, double to) const {
  // A piece of a circle is an arc. The upper limit may lie past a full turn, as in 270 to 450
  // degrees; it becomes 90, and totalAngle still finds the sweep of 180.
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
  // Dot products with the two plane axes and the normal give the object coordinates; dxfInFields
  // reverses this by summing the axes times those values.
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
  while (filer->nextInSubclass(g)) {
    // The centre is only held here, because the normal that defines its axes arrives in group 210,
    // after group 10. Converting it at once would use the wrong plane.
    if (g.code == 10) ocs = g.point();
    else if (g.code == 40) radius_ = g.real[0];
    else if (g.code == 39) thickness_ = g.real[0];
    else if (g.code == 210) normal_ = g.point().asVector().normal();
  }
  AcGeVector3d x, y;
  axes(x, y);
  center_ = AcGePoint3d::kOrigin + x * ocs.x + y * ocs.y + normal_ * ocs.z;
  return Acad::eOk;
}
