#pragma once
// Outlines and curves as the geometry texts of the PKPM records: "{",
// one text per segment, "}".
#include "win/cstring.h"

class QZGePoly2D;

// Lines by their two ends, arcs by start, middle and end point, a full
// circle by its centre and its points at angles 0 and pi/2, in segment
// order, reals with six decimals.
CString BuildCurveTextPlain(const QZGePoly2D& outline);
// The outline moved so that the centre of its extent is the origin: lines
// by their ends (z 0), arcs as the circle of their radius about the
// origin; equal texts once, in ascending order. For column sections.
CString BuildCurveTextCentred(const QZGePoly2D& outline);
CString BuildCurveText(const QZGePoly2D& outline, bool centred);

class TDbCurtainWall;
class TADSGePointDir2d;
template <class T>
class TDPtrList;

// The n + 1 division points of a curtain wall of n columns along its base
// curve, moved off it by half the mullion depth as its alignment asks,
// at the wall's elevation.
void GetCurtainWallGridPoints(const TDbCurtainWall& curtainWall, TDPtrList<TADSGePointDir2d>& points);
// The mullion sections at every division point, at the foot and at the
// wall's height.
CString BuildApartCurveText(const TDbCurtainWall& curtainWall);
// Vertical lines of the wall's height at the first and the last point;
// empty without division points.
CString BuildBordCurveText(const TDbCurtainWall& curtainWall);
