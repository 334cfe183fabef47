#pragma once
// How each file this package writes spells its real numbers, and the length
// tolerance its geometry compares with. A writer names the file it serves
// (RealText(v, kPkpmColumn)), so that the spelling of a format is changed,
// or kept, in one place.
#include <string>

#include "win/cstring.h"

namespace win {

// The spellings in use, as printf writes them.
enum class RealSpelling {
  Fixed6,   // "%f"
  Fixed3,   // "%.3f"
  Fixed2,   // "%.2f"
  General,  // "%g"
  Exact,    // "%.17g": reads back to the same double
};

// The model exchange file: the values of entity elements, the insertion
// and scale of block elements (with their rotation), the entries of a
// block's matrix.
inline constexpr RealSpelling kModelFileElement = RealSpelling::Fixed6;
inline constexpr RealSpelling kModelFileBlockValue = RealSpelling::Fixed3;
inline constexpr RealSpelling kModelFileMatrix = RealSpelling::General;
// The property list shown for a picked entity.
inline constexpr RealSpelling kEntityInfoList = RealSpelling::Fixed6;
// The PKPM database: real columns, the coordinates inside curve texts, and
// those of the centred curve texts (as a wide output stream writes them).
inline constexpr RealSpelling kPkpmColumn = RealSpelling::Fixed6;
inline constexpr RealSpelling kPkpmCurve = RealSpelling::Fixed6;
inline constexpr RealSpelling kPkpmCentredCurve = RealSpelling::General;
// The PDMS macro: coordinates after their direction letter.
inline constexpr RealSpelling kPdmsMacroCoordinate = RealSpelling::Fixed3;
// A text style standard (.DAT): the ratios and heights.
inline constexpr RealSpelling kTextStyleStandard = RealSpelling::Fixed2;
// The element texts the kernel's and the building services' entity classes
// write of themselves (stairs, columns, dimensions, ducts and their kin):
// read back by the import, so every digit is kept.
inline constexpr RealSpelling kEntityElementText = RealSpelling::Exact;
// The project file (.zpr): base points and floor heights.
inline constexpr RealSpelling kProjectFile = RealSpelling::Exact;
// The extended data that keeps a well's radius in the drawing.
inline constexpr RealSpelling kWellRadiusXData = RealSpelling::Fixed2;

// The value in that spelling.
CString RealText(double value, RealSpelling spelling);
// The same, appended to `out` (element texts are written by the hundred
// thousand).
void AppendRealText(std::wstring& out, double value, RealSpelling spelling);

// A point as "x,y,z" in that spelling.
CString PointText(double x, double y, double z, RealSpelling spelling);
template <class Point>
CString PointText(const Point& p, RealSpelling spelling) {
  return PointText(p.x, p.y, p.z, spelling);
}

// Lengths in drawing units closer than this are the same: points that
// meet, heights that agree, a curve that a label lies on.
inline constexpr double kLengthTolerance = 0.001;

}  // namespace win
