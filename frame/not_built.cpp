// Commands whose work is not part of this build: they stay registered and
// say so. Each is weak, so the real handler, once built, takes its place.
#include "frame/not_built.h"

#include "host/adsdef.h"
#include "pdms/commands.h"
#include "pkpm/commands.h"

void ReportNotBuilt(const wchar_t* command) { acutPrintf(L"\n%s: 此命令在本版本中尚不可用。", command); }

#define QZ_NOT_BUILT(name) \
  __attribute__((weak)) void name() { ReportNotBuilt(L## #name); }

