#pragma once
// Curve texts of the PKPM records read back into kernel segments and
// outlines: exactly the forms the export writes, nothing looser.
#include <cstddef>
#include <vector>

#include "kernel/qzge.h"
#include "win/cstring.h"

// What one text may hold.
constexpr int kPkpmMaxCurveSegments = 10000;
constexpr int kPkpmMaxCurveTextLength = 1 << 20;

// The segments of a curve text: "{", segment texts, "}". A segment text is
// "[Line:StartPoint(x,y,z);EndPoint(x,y,z)]", its curtain-wall form with ","
// between the points, "[Arc:StartPoint(..);MiddlePoint(..);EndPoint(..)]",
// "[Circle:CenterPoint(..);StartPoint(..);EndPoint(..)]" (two points on the
// circle) or "[Circle:CenterPoint(..),Radius(r)]"; numbers plain or with an
// exponent. False, and no segments, for anything else: a malformed or
// overlong text, a number beyond the coordinate bound or not finite, an arc
// whose points make no arc, a circle without a radius.
bool ReadPkpmCurveText(const CString& text, std::vector<QZGeCurveSegment>& segments);

// The outline the segments trace end to end: open, or closed when the last
// ends where the first starts; a lone full circle gives a circle outline.
// With `anyOrder` the segments may come in any order and direction (a
// centred section text is sorted). False for segments that do not join into
// one path, or a circle among other segments; no segments give an empty
// outline.
bool PkpmOutlineOfCurves(const std::vector<QZGeCurveSegment>& segments, bool anyOrder, QZGePoly2D& outline);

// Both in one: the outline of a curve text.
bool ReadPkpmCurveOutline(const CString& text, bool anyOrder, QZGePoly2D& outline);

// The arc from `start` through `middle` to `end`; false when the three make
// none (two of them together, or all on one line).
bool PkpmArcThrough(const TADSGePoint3d& start, const TADSGePoint3d& middle, const TADSGePoint3d& end,
                    QZGeCurveSegment& arc);
