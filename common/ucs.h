#pragma once
// The current user coordinate system to the world system.
#include "host/acge.h"

// `point` from the user system to the world system; with `displacement`
// nonzero it is transformed as a vector.
AcGePoint3d UcsToWcs(const AcGePoint3d& point, int displacement);
