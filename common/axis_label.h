#pragma once
// An axis end point with its label text, as the export's walkers gather
// them and the PKPM export keeps them.
#include "win/cstring.h"

struct AxisLabelRecord {
  double position[3] = {0, 0, 0};  // already in the exported frame
  CString text;
};
