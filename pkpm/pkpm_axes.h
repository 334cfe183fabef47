#pragma once
// The axis grid: one row per line or arc on an axis layer, named by the
// label whose point lies at one of its ends.
#include "pkpm/pkpm_records.h"
class AcDbLine;
class AcDbArc;
// The ends' z in the storey of `storeyId` (GetStoreyZ).
void AddLineAxisRecord(TPkpmExportData& data, const AcDbLine& line, int64_t id, int64_t storeyId);
// False (and no row) for an arc without a finite positive radius.
bool AddArcAxisRecord(TPkpmExportData& data, const AcDbArc& arc, int64_t id, int64_t storeyId);
bool FindLineAxisLabel(const TPkpmExportData& data, const AcDbLine& line, CString& text);
bool FindArcAxisLabel(const TPkpmExportData& data, const AcDbArc& arc, CString& text);
