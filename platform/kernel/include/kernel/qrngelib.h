#pragma once
#include "kernel/twcstring.h"

namespace QrnGeLib {
// The drawing-library folder, ending with a separator ("...\dwb\"); set from
// the host's settings ([Kernel] DwbPath in settings.ini of the profile).
extern TWCString g_sDwbPath;
}  // namespace QrnGeLib
