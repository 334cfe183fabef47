#pragma once
// Doors, windows and plain openings, with their door and window types and
// their section profiles.
#include "kernel/qzge.h"
#include "pkpm/pkpm_records.h"

// What the export reads of an opening entity.
struct TPkpmOpening {
  AcDbObjectId id;
  // 0 door, 1 window, 2 plain opening, 3 arc window, 4 bay window, 5 a
  // further window kind, 6 door with window, 7 double door.
  int kind = 0;
  double width = 0.0, height = 0.0;
  CString name;
  TADSGePoint3d location;
  double sill = 0.0;  // the opening data's elevation: its height above its floor
  double rotation = 0.0;  // about Z, radians
  double thickness = 0.0;
  AcDbObjectId hostWall;
  CString material;  // the value under "Q77s1"; empty when there is none
};

// The section of an opening: the closed rectangle (0,0)-(width,height).
QZGePoly2D BuildOpeningOutline(double width, double height);
int64_t GetOpeningProfileId(TPkpmExportData& data, const TPkpmOpening& opening);
int64_t GetDoorTypeId(TPkpmExportData& data, const TPkpmOpening& opening);
int64_t GetWindowTypeId(TPkpmExportData& data, const TPkpmOpening& opening);
// The door, window or plain opening row of the opening; false for a kind
// that gives no row (the opening counter then stays).
bool AddOpeningRecord(TPkpmExportData& data, int64_t storeyId, const TPkpmOpening& opening);
