#pragma once
// Closed regions of a set of plane curve segments (lines and arcs): the
// segments are cleared of duplicates, split where they cross or touch,
// and the faces they bound are traced.
#include "kernel/qzge.h"
#include "kernel/tlist.h"

namespace QrnExport2 {
// Drops segments of no length and every segment that runs over the same
// points as an earlier one (in either direction).
void RemoveDupCurves(TDPtrList<QZGeCurveSegment>& curves);
// Splits the segments at every point where two of them meet (ends within
// `tolerance` count as meeting).
void IntersectCurves(TDPtrList<QZGeCurveSegment>& curves, double tolerance);
// Appends the bounded faces of the split segments as closed polygons,
// counter-clockwise, each made of the segments around it; the number
// appended.
int SearchRegions(const TDPtrList<QZGeCurveSegment>& curves, TDPtrList<QZGePoly2D>& regions);
}  // namespace QrnExport2
