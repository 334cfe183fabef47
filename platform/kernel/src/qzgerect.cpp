/*
 * Turns a centre, width and height into a closed four-node outline, running counterclockwise from
 * the lower left for positive sizes.
 */
#include "kernel/qzgerect.h"

QZGePoly2D QZGeRectAngle::AsPoly2D() const {
  const double x0 = centre_.x - width_ / 2, x1 = centre_.x + width_ / 2;
  const double y0 = centre_.y - height_ / 2, y1 = centre_.y + height_ / 2;
  QZGePoly2D p;
  p.AppendNode({x0, y0, centre_.z});
  p.AppendNode({x1, y0, centre_.z});
  p.AppendNode({x1, y1, centre_.z});
  p.AppendNode({x0, y1, centre_.z});
  p.SetClosed();
  return p;
}
