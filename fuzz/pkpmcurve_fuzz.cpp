// Curve texts of the PKPM tables (outlines, paths, sections, curtain-wall
// curves): the input, byte by byte, as one text, read as segments and as an
// outline in either order, then written again.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "kernel/qzge.h"
#include "pkpm/pkpm_curve_read.h"
#include "pkpm/pkpm_curves.h"

namespace {
void CheckPoint(const TADSGePoint3d& p) {
  if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::wstring wide(size, L'\0');
  for (size_t i = 0; i < size; ++i) wide[i] = static_cast<wchar_t>(data[i]);
  const CString text(wide);
  std::vector<QZGeCurveSegment> segments;
  if (!ReadPkpmCurveText(text, segments)) {
    if (!segments.empty()) __builtin_trap();
    return 0;
  }
  for (const QZGeCurveSegment& s : segments) {
    CheckPoint(s.GetStartPoint());
    CheckPoint(s.GetEndPoint());
    CheckPoint(s.MidPoint());
    if (!std::isfinite(s.GetBulge()) || !std::isfinite(s.Length())) __builtin_trap();
  }
  for (bool anyOrder : {false, true}) {
    QZGePoly2D outline;
    if (!PkpmOutlineOfCurves(segments, anyOrder, outline)) continue;
    for (int i = 0; i < outline.GetNodeNum(); ++i) CheckPoint(outline.GetPoint(i));
    // What was read can be written, and reads again.
    std::vector<QZGeCurveSegment> again;
    (void)ReadPkpmCurveText(BuildCurveTextPlain(outline), again);
    (void)BuildCurveTextCentred(outline);
    if (!std::isfinite(outline.PathArea())) __builtin_trap();
  }
  return 0;
}
