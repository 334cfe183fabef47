#pragma once
// Slab types: one row per kind and thickness.
#include "pkpm/pkpm_records.h"
class TDbSlab;
class TDbVertSlab;
int64_t GetFlatSlabTypeId(TPkpmExportData& data, const TDbSlab& slab);
int64_t GetVertSlabTypeId(TPkpmExportData& data, const TDbVertSlab& slab);
