#pragma once
// What the curve classes' code shares: the point tolerance, angles brought
// into [0, 2π) and the plane's x axis.
#include <algorithm>
#include <cmath>

#include "host/acge.h"

namespace host::curve {
constexpr double kTwoPi = 2 * M_PI;
inline double Tol() { return AcGeContext::gTol.equalPoint(); }
// How far a point may lie from a curve and count as on it: rounding moves a
// computed point in proportion to its coordinates.
inline double OnCurveTol(const AcGePoint3d& p) {
  return std::max(1e-9, Tol() * std::max({1.0, std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)}));
}
inline double NormAngle(double a) {
  a = std::fmod(a, kTwoPi);
  if (a < 0) a += kTwoPi;
  return a;
}
// Arbitrary axis rule of the host for a plane's x axis.
inline AcGeVector3d PlaneX(const AcGeVector3d& nIn) {
  AcGeVector3d n = nIn.normal();
  if (std::fabs(n.x) < 1.0 / 64 && std::fabs(n.y) < 1.0 / 64) return AcGeVector3d::kYAxis.crossProduct(n).normal();
  return AcGeVector3d::kZAxis.crossProduct(n).normal();
}
}  // namespace host::curve
