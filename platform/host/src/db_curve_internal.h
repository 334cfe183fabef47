#pragma once
// What the curve classes' code shares: the point tolerance, angles brought
// into [0, 2π) and the plane's x axis.
#include <cmath>

#include "host/acge.h"

namespace host::curve {
constexpr double kTwoPi = 2 * M_PI;
inline double Tol() { return AcGeContext::gTol.equalPoint(); }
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
