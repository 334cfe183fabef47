#pragma once
// A point with a direction angle, and an axis-parallel rectangle about a
// centre point.
#include "kernel/qzge.h"

class TADSGePointDir2d : public TADSGePoint3d {
 public:
  TADSGePointDir2d() = default;
  TADSGePointDir2d(const TADSGePoint3d& p, double a) : TADSGePoint3d(p), angle(a) {}
  double angle = 0.0;  // radians, counter-clockwise from +X
};

class QZGeRectAngle {
 public:
  QZGeRectAngle(const TADSGePoint3d& centre, double width, double height)
      : centre_(centre), width_(width), height_(height) {}
  // The closed outline, counter-clockwise from the lower left corner, at
  // the centre's z.
  QZGePoly2D AsPoly2D() const;

 private:
  TADSGePoint3d centre_;
  double width_, height_;
};
