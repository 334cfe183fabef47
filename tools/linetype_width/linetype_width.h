#pragma once
// The dash linetype toggle and the global polyline width.
#include "host/dbents.h"
#include "host/dbpoly2d.h"

// The width that TPolyGlobleWidth_OLD offers as its default.
extern double g_dPolyGlobalWidth;

// True when the working database holds the linetype or it loads from the
// package's linetype file.
bool EnsureLinetype(const wchar_t* name);

// The lines, arcs, circles and polylines the user picks; false (and nothing
// to do) otherwise.
bool SelectWidthEntities(AcDbObjectIdArray& ids);
// Gives the entity the constant width: lines, arcs and circles become
// lightweight polylines, polylines are changed in place. 0 (eOk) on success
// and for entities of other kinds.
Acad::ErrorStatus ApplyWidth(const AcDbObjectId& id, double width);

// Converters of ApplyWidth; the source is open for read.
Acad::ErrorStatus CircleToWidthPolyline(AcDbCircle* circle, double width);
Acad::ErrorStatus LineToWidthPolyline(AcDbLine* line, double width);
Acad::ErrorStatus ArcToWidthPolyline(AcDbArc* arc, double width);
Acad::ErrorStatus SetPolylineWidth(AcDbPolyline* polyline, double width);
// Replaces the 2-D polyline by a lightweight one with its object id; the
// 2-D polyline is closed (or gone) afterwards.
Acad::ErrorStatus Convert2dPolylineWidth(AcDb2dPolyline* polyline, double width);
