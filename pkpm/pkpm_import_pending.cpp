// Readers of the kinds whose import is built elsewhere: weak and empty
// here, so that the import links and runs without them; the real readers
// take their place.
#include "pkpm/pkpm_import.h"

__attribute__((weak)) void ReadPkpmCurtainWalls(PkpmImportRun&) {}
__attribute__((weak)) void ReadPkpmColumns(PkpmImportRun&) {}
__attribute__((weak)) void ReadPkpmSlabs(PkpmImportRun&) {}
__attribute__((weak)) void ReadPkpmRoofs(PkpmImportRun&) {}
__attribute__((weak)) void ReadPkpmRooms(PkpmImportRun&) {}
__attribute__((weak)) void ReadPkpmRailings(PkpmImportRun&) {}
__attribute__((weak)) void ReadPkpmStairs(PkpmImportRun&) {}
__attribute__((weak)) void ReadPkpmAxes(PkpmImportRun&) {}
