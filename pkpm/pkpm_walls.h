#pragma once
// Walls, their wall types and the look-up of a host wall's row.
#include "pkpm/pkpm_records.h"

class TDbWall;

// The id of the wall's type (style name, total width, material), added
// when new.
int64_t GetWallTypeId(TPkpmExportData& data, const TDbWall& wall);
// The ID of the PBWall row made from that wall; 0 when there is none.
int64_t FindHostWallId(const TPkpmExportData& data, const AcDbObjectId& wallObjectId);
