#include "common/ucs.h"

#include "host/acedads.h"

AcGePoint3d UcsToWcs(const AcGePoint3d& point, int displacement) {
  resbuf from{nullptr, RTSHORT, {}};
  resbuf to{nullptr, RTSHORT, {}};
  from.resval.rint = 1;
  to.resval.rint = 0;
  ads_point in = {point.x, point.y, point.z}, out = {point.x, point.y, point.z};
  if (acedTrans(in, &from, &to, displacement, out) != RTNORM) return point;
  return AcGePoint3d(out[0], out[1], out[2]);
}
