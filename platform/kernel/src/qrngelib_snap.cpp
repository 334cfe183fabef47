// Geometry settings of the kernel.
#include "kernel/qrngelib.h"

namespace QrnGeLib {
double _DIST_SNAP = 1e-3;
}  // namespace QrnGeLib
