#pragma once
// Outlines and curves as the geometry texts of the PKPM records: "{",
// one text per segment, "}".
#include "win/cstring.h"

class QZGePoly2D;

// Lines by their two ends, arcs by start, middle and end point, in
// segment order, reals with six decimals.
CString BuildCurveTextPlain(const QZGePoly2D& outline);
// The outline moved so that the centre of its extent is the origin: lines
// by their ends (z 0), arcs as the circle of their radius about the
// origin; equal texts once, in ascending order. For column sections.
CString BuildCurveTextCentred(const QZGePoly2D& outline);
CString BuildCurveText(const QZGePoly2D& outline, bool centred);
