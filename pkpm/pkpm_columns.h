#pragma once
// Column types and the section profiles they stand on: one row per key.
#include "pkpm/pkpm_records.h"
class TDbColumn;
int64_t GetColumnTypeId(TPkpmExportData& data, const TDbColumn& column);
int64_t GetColumnProfileId(TPkpmExportData& data, const TDbColumn& column);
