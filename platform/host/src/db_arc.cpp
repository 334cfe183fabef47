// Arcs: circles limited by a start and an end angle.
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "db_curve_internal.h"
#include "db_internal.h"
#include "host/dbents.h"

ACRX_DXF_DEFINE_MEMBERS(AcDbArc, AcDbCircle, L"ARC")

using namespace host::curve;

AcDbArc::AcDbArc(const AcGePoint3d& center, double radius, double startAngle, double endAngle)
    : AcDbCircle(center, AcGeVector3d::kZAxis, radius), start_(NormAngle(startAngle)), end_(NormAngle(endAngle)) {}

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

// An end at or below the start means that the arc passes angle 0, so a turn is added: 350 to 10
// degrees sweeps 20. Equal angles count as a full circle, never as an empty arc.
double AcDbArc::totalAngle() const {
  double t = end_ - start_;
  if (t <= 0) t += kTwoPi;
  return t;
}

Acad::ErrorStatus AcDbArc::getParamAtPoint(const AcGePoint3d& p, double& param) const {
  AcGePoint3d c;
  AcDbCircle::getClosestPointTo(p, c);
  if (c.distanceTo(p) > OnCurveTol(p)) return Acad::eInvalidInput;
  double rel = NormAngle(angleOf(p) - start_);
  double tol = radius_ > 0 ? OnCurveTol(p) / radius_ : 0;
  if (rel > totalAngle() + tol) {
    if (kTwoPi - rel <= tol) rel = 0;
    else return Acad::eInvalidInput;
  }
  param = start_ + std::min(rel, totalAngle());
  return Acad::eOk;
}

Acad::ErrorStatus AcDbArc::getDistAtParam(double param, double& dist) const {
  if (param < start_ - 1e-12 || param > start_ + totalAngle() + 1e-12) return Acad::eInvalidInput;
  dist = (param - start_) * radius_;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbArc::getParamAtDist(double dist, double& param) const {
  if (radius_ <= 0 || dist < -Tol() || dist > length() + Tol()) return Acad::eInvalidInput;
  param = start_ + dist / radius_;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbArc::getClosestPointTo(const AcGePoint3d& given, AcGePoint3d& closest, bool extend) const {
  if (extend) return AcDbCircle::getClosestPointTo(given, closest, true);
  // Inside the sweep the nearest point lies at the same angle; outside it is the nearer end, with
  // a tie going to the start.
  double rel = NormAngle(angleOf(given) - start_);
  if (rel <= totalAngle()) return getPointAtParam(start_ + rel, closest);
  AcGePoint3d a, b;
  getPointAtParam(start_, a);
  getPointAtParam(start_ + totalAngle(), b);
  closest = a.distanceTo(given) <= b.distanceTo(given) ? a : b;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbArc::getOffsetCurves(double dist, AcDbVoidPtrArray& curves) const {
  // A positive distance enlarges the radius. Radius 5 with distance -5 would collapse to a point
  // and is refused.
  if (radius_ + dist <= 0) return Acad::eInvalidInput;
  auto* a = static_cast<AcDbArc*>(clone());
  a->radius_ = radius_ + dist;
  curves.append(a);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbArc::getArea(double& area) const {
  // The segment between the arc and its chord.
  double t = totalAngle();
  // Sector minus triangle: a half circle of radius 2 gives 4 (pi - 0) / 2 = 2 pi. Beyond half a
  // turn the sine is negative and the triangle is added.
  area = radius_ * radius_ * (t - std::sin(t)) / 2;
  return Acad::eOk;
}

// Skips the circle's formula, which would return the box of the whole circle, and uses the sampled
// box of the curve.
Acad::ErrorStatus AcDbArc::getGeomExtents(AcDbExtents& ext) const { return AcDbCurve::getGeomExtents(ext); }

// The three points must be taken before the base call changes centre, radius and normal. Their
// angles are then measured again in the new plane. The midpoint is needed because two ends alone
// fit two arcs: ends at 0 and 270 with the middle at 315 mean the arc from 270 to 0, so the angles
// are swapped.
Acad::ErrorStatus AcDbArc::transformBy(const AcGeMatrix3d& m) {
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

AcDbCurve* AcDbArc::subCurve(double from, double to) const {
  auto* a = new AcDbArc(center_, normal_, radius_, from, to);
  a->thickness_ = thickness_;
  return a;
}

Acad::ErrorStatus AcDbArc::dxfOutFields(AcDbDxfFiler* filer) const {
  AcDbCircle::dxfOutFields(filer);
  filer->writeString(100, L"AcDbArc");
  filer->writeDouble(50, host::DxfDegrees(start_, startRead_));
  filer->writeDouble(51, host::DxfDegrees(end_, endRead_));
  return Acad::eOk;
}

Acad::ErrorStatus AcDbArc::dxfInFields(AcDbDxfFiler* filer) {
  AcDbCircle::dxfInFields(filer);
  filer->atSubclassData(L"AcDbArc");
  AcDbDxfGroup g;
  while (filer->readItem(g) == Acad::eOk) {
    if (g.code == 50) start_ = NormAngle(host::DxfRadians(startRead_ = g.real[0]));
    else if (g.code == 51) end_ = NormAngle(host::DxfRadians(endRead_ = g.real[0]));
  }
  return Acad::eOk;
}
