#pragma once
// Crossing points of two curves and the extension of a line, as the host's
// entities offer them. Curves are intersected in plan (seen along Z).
#include "host/dbents.h"

namespace AcDb {
enum Intersect { kOnBothOperands = 0, kExtendThis = 1, kExtendArg = 2, kExtendBoth = 3 };
}  // namespace AcDb

// Points where `a` and `b` cross (lines, arcs, circles, lightweight
// polylines); an extended line is infinite, an extended arc its circle.
// The z of each point is taken on `a`. eNotApplicable for other entities.
Acad::ErrorStatus acdbIntersectWith(const AcDbEntity* a, const AcDbEntity* b, AcDb::Intersect mode,
                                    AcGePoint3dArray& points);

// Moves the start (or end) of a line to `to` when `to` lies on the line's
// extension beyond that end; eInvalidInput otherwise.
Acad::ErrorStatus acdbExtendLine(AcDbLine* line, bool extendStart, const AcGePoint3d& to);
