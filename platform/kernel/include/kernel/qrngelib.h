#pragma once
#include "kernel/twcstring.h"
#include "win/types.h"

namespace QrnGeLib {
// The drawing-library folder, ending with a separator ("...\dwb\"); set from
// the host's settings ([Kernel] DwbPath in settings.ini of the profile).
extern TWCString g_sDwbPath;
// Snap distance: two lengths closer than this count as equal.
extern double _DIST_SNAP;
// 1: drawings save the proxy graphics of the building entities.
extern LONG g_bSaveProxyGraph;
}  // namespace QrnGeLib
