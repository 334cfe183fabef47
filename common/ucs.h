#pragma once
// Between the user coordinate system and the world system.
#include "host/acge.h"

// The point (or, with `displacement` nonzero, the vector) from the user
// system to the world system.
AcGePoint3d UcsToWcs(const AcGePoint3d& point, int displacement);
// World angle of a direction given as an angle in the user system.
double TransAngleByUcs(double angle);
