// Fillers of element kinds that this build does not export yet: they take
// nothing. Each is weak, so the real filler, once built, takes its place.
#include "kernel/selection.h"
#include "pkpm/pkpm_fillers.h"

#define QZ_PKPM_NOT_BUILT(name) \
  __attribute__((weak)) bool name(TPkpmExportData&, int64_t, const TEntitySet&) { return false; }

QZ_PKPM_NOT_BUILT(AddColumnRecord)
QZ_PKPM_NOT_BUILT(AddRoofRecord)
QZ_PKPM_NOT_BUILT(AddStairRecord)

__attribute__((weak)) void CollectAxisLabels(TPkpmExportData&, const TPickEntSet&) {}
__attribute__((weak)) void AddAxisRecords(TPkpmExportData&, int64_t, const TEntitySet&) {}
