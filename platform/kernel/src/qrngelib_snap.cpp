// Geometry settings of the kernel.
#include "kernel/qrngelib.h"

#include "win/number_formats.h"

namespace QrnGeLib {
double _DIST_SNAP = win::kLengthTolerance;
}  // namespace QrnGeLib
