/*
 * Converts through acedTrans, with short result buffers naming the systems: 1 for the current user
 * system, 0 for the world.
 */
#include "common/ucs.h"

#include <cmath>

#include "host/acedads.h"
#include "host/adsdef.h"

AcGePoint3d UcsToWcs(const AcGePoint3d& point, int displacement) {
  resbuf from{}, to{};
  from.restype = RTSHORT;
  from.resval.rint = 1;
  to.restype = RTSHORT;
  to.resval.rint = 0;
  ads_point in = {point.x, point.y, point.z}, out = {point.x, point.y, point.z};
  acedTrans(in, &from, &to, displacement, out);
  return AcGePoint3d(out[0], out[1], out[2]);
}

double TransAngleByUcs(double angle) {
  // As a displacement the unit vector ignores the user system's origin. In a system turned by 90
  // degrees, angle 0 becomes (0, 1, 0) and the result is pi/2.
  AcGePoint3d d = UcsToWcs(AcGePoint3d(std::cos(angle), std::sin(angle), 0.0), 1);
  ads_point origin = {0.0, 0.0, 0.0}, p = {d.x, d.y, d.z};
  return acutAngle(origin, p);
}
