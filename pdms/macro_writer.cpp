/*
 * Produces the text of a PDMS macro: header, zones, the axis grid and the trailer, along with the
 * position, direction and orientation phrases used for walls and columns. Text reaches the file
 * through WritePdmsLine, and the phrase functions only return strings. Two global counters number
 * the element names and run on from call to call. The header names an error label that the trailer
 * defines, so a macro needs both, with the header first. The geometry at the end serves curved
 * walls, giving their points in a local frame and finding the arc they follow.
 */
#include "pdms/macro_writer.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "pdms/pdms_records.h"
#include "host/dbents.h"
#include "win/format.h"
#include "win/number_formats.h"

// Part of each zone's name; it goes up by one per zone, so two zones written within the same
// second still get different names.
int g_pdmsZoneCounter = 1;
// Shared by the grid's datum, structure, framework and axis names, and left at the next free
// number for a later grid.
int g_pdmsGridCounter = 1;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Author contact shown in the macro's comment line.
const wchar_t* const kContactText = L" Quorlen building export - support@quorlen.example  tel. 400-000-0000 ";

// Gives an empty text when the local time cannot be had or the result does not fit the
// 64-character buffer, so a caller may get a name without its time part.
std::wstring LocalTime(const wchar_t* format) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  if (!localtime_r(&now, &local)) return std::wstring();
  wchar_t buffer[64] = {};
  if (std::wcsftime(buffer, 64, format, &local) == 0) return std::wstring();
  return buffer;
}

// The parallel test alone would also accept opposite vectors; the sign of the dot product tells
// them apart.
bool Codirectional(const AcGeVector3d& a, const AcGeVector3d& b) {
  return a.isParallelTo(b) && a.dotProduct(b) > 0;
}

// The sign goes into the letter and the number is written without it: x = -1500 becomes W with
// 1500. Zero takes the positive letter.
std::wstring Clauses(const AcGePoint3d& p) {
  auto clause = [](double v, const wchar_t* minus, const wchar_t* plus) {
    return std::wstring(v < 0 ? minus : plus) + win::RealText(v < 0 ? -v : v, win::kPdmsMacroCoordinate).str();
  };
  return clause(p.x, L"W ", L"E ") + L" " + clause(p.y, L"S ", L"N ") + L" " + clause(p.z, L"D ", L"U ");
}

// The bearing of a plan direction, degrees counter-clockwise from +X in [0, 360).
double PlanAngleDegrees(const AcGeVector3d& d) {
  double a = std::atan2(d.y, d.x) * 180.0 / kPi;
  return a < 0 ? a + 360.0 : a;
}

// A bearing as PDMS writes it: from the axis before it, turned toward the
// next axis counter-clockwise (E 30 N, N 30 W, W 30 S, S 30 E).
std::wstring BearingText(double degrees, const wchar_t* numberFormat) {
  // Callers add 90 or 180 to a bearing, so the angle can pass a full turn: 480 comes down to 120
  // and is written N 30 W.
  double a = std::fmod(degrees, 360.0);
  if (a < 0) a += 360.0;
  static const wchar_t* const kFrom[] = {L"E", L"N", L"W", L"S"};
  static const wchar_t* const kToward[] = {L"N", L"W", L"S", L"E"};
  // A tiny negative angle plus 360 can round to exactly 360, which would give quadrant 4 and read
  // past the tables. Held at 3 it becomes S 90 E, which is still east.
  const int q = std::min(3, static_cast<int>(a / 90.0));
  return std::wstring(kFrom[q]) + L" " + win::Format(numberFormat, a - 90.0 * q) + L" " + kToward[q];
}

}  // namespace

// The time is taken once here, so the names built from the site name agree throughout one export.
TPdmsExportContext::TPdmsExportContext() : siteName(LocalTime(L"%Y%m%d%H%M%S") + L"Building_A") {}

std::wstring PdmsTimeText() { return LocalTime(L"%Y%m%d_%H%M%S"); }

// Adds no line end, and a null file makes the call do nothing.
void WritePdmsLine(CStdioFile* file, const std::wstring& text) {
  if (file) file->WriteString(text.c_str());
}

// From the ONERROR line on, an error jumps to /ERROR0, the label WritePdmsTrailer writes. The two
// texts must stay the same.
void WritePdmsHeader(const TPdmsExportContext& context, CStdioFile* file) {
  WritePdmsLine(file, L"$S-  -- Synonym translation OFF\n");
  WritePdmsLine(file, std::wstring(L"-- ----------") + kContactText + L"----------\n");
  WritePdmsLine(file, L"ONERROR GOLABEL /ERROR0\n");
  WritePdmsLine(file, L"\n");
  // The site name carries its own line end, which leaves an empty line.
  std::wstring site =
      win::Format(L"Building_%s\n", context.siteName.empty() ? PdmsTimeText().c_str() : context.siteName.c_str());
  WritePdmsLine(file, win::Format(L"NEW SITE /%s\n", site.c_str()));
  WritePdmsLine(file, L"PURP CIV\n");
  WritePdmsLine(file, L"\n");
}

// A null `name` is replaced by the current time. The zone is left open for its contents; its END
// is not written here.
void WritePdmsZone(const TPdmsExportContext&, CStdioFile* file, const wchar_t* name) {
  std::wstring zone = name ? std::wstring(name) : PdmsTimeText();
  WritePdmsLine(file, win::Format(L"NEW ZONE /Building_%s_%d\n", zone.c_str(), g_pdmsZoneCounter));
  ++g_pdmsZoneCounter;
  for (const wchar_t* line : {L"PURP CIV\n", L"DUNION 2\n", L"\n"}) WritePdmsLine(file, line);
}

void WritePdmsEnd(const TPdmsExportContext&, CStdioFile* file) { WritePdmsLine(file, L"END\n"); }

void WritePdmsGrid(const TPdmsExportContext& context, CStdioFile* file) {
  auto lines = [&](std::initializer_list<const wchar_t*> texts) {
    for (const wchar_t* text : texts) WritePdmsLine(file, text);
  };
  const wchar_t* site = context.siteName.c_str();
  // The counter moves with most names but not all. From 1, the datum gets 1, the structure 2, the
  // framework and sub-framework both 3, and the axes 4, 5 and so on.
  WritePdmsLine(file, win::Format(L"NEW DATUM /GRID-STABILIZER/DATUM_%s%d\n", site, g_pdmsGridCounter++));
  lines({L"POS E 0 N 0 U 0\n", L"HEIG 0\n", L"END\n", L"\n"});
  WritePdmsLine(file, win::Format(L"NEW STRUCTURE /GRIDLINE/AREA_%s_%d\n", site, g_pdmsGridCounter++));
  lines({L"DESC 'Grid'\n", L"FUNC 'STORE'\n", L"PURP GRID\n", L"BUIL false\n", L"\n"});
  WritePdmsLine(file, win::Format(L"NEW FRMWORK /GRID-STABILIZER_%s%d\n", site, g_pdmsGridCounter));
  lines({L"DESC 'Grid for STABILIZER'\n", L"FUNC 'SYSTEM'\n", L"PURP GRID\n", L"BUIL false\n", L"SHOP false\n",
         L"GRADE 0\n", L"FIRE 0\n", L"PTSP unset\n", L"INSC unset\n", L"\n"});
  WritePdmsLine(file, win::Format(L"NEW SBFRAMEWORK /GRID-STABILIZER%s%d%d\n", PdmsTimeText().c_str(),
                                  context.floorNumber, g_pdmsGridCounter++));
  lines({L"DESC 'GROUND'\n", L"FUNC 'LEVEL'\n", L"PURP GRID\n", L"BUIL false\n", L"SHOP false\n", L"GRADE 0\n",
         L"FIRE 0\n", L"PTSP unset\n", L"INSC unset\n"});
  int k = 1;
  for (const STPdmsAxisLineRecord& axis : g_pdmsAxisLines) {
    WritePdmsLine(file, L"\n");
    WritePdmsLine(file, win::Format(L"NEW SCTN /GRID-STABILIZER/AXIS%d%d%d\n", context.floorNumber, k,
                                    g_pdmsGridCounter++));
    WritePdmsLine(file, win::Format(L"DESC '%d'\n", k));
    AcGeVector3d d = axis.endPoint - axis.startPoint;
    // Either direction along X counts as an X grid line. Anything else, slanted axes included, is
    // written as YGRD.
    WritePdmsLine(file, d.isParallelTo(AcGeVector3d::kXAxis) ? L"GTYP XGRD\n" : L"GTYP YGRD\n");
    WritePdmsLine(file, win::Format(L"NUMB %d\n", k));
    lines({L"BUIL false\n", L"SHOP false\n"});
    auto directions = FormatPdmsEndDirections(axis.startPoint, axis.endPoint);
    WritePdmsLine(file, directions.first);
    WritePdmsLine(file, directions.second);
    WritePdmsLine(file, FormatPdmsStartEnd(axis.startPoint, false));
    WritePdmsLine(file, FormatPdmsStartEnd(axis.endPoint, true));
    lines({L"GRADE 0\n", L"FIRE 0\n"});
    ++k;
  }
  WritePdmsLine(file, L"END\n");
}

// The handler block restores synonyms and passes the error on. The later $S+ line does the same
// for a run without errors, undoing the header's $S-.
void WritePdmsTrailer(const TPdmsExportContext&, CStdioFile* file) {
  for (const wchar_t* line : {L"-- Switch synonyms back on if an error occurs.\n", L"LABEL /ERROR0\n", L"handle ANY\n",
                              L"$S+\n", L"RETURN ERROR\n", L"endhandle\n", L"\n"})
    WritePdmsLine(file, line);
  WritePdmsLine(file, win::Format(L"-- End Data Listing    Date : %s\n", PdmsTimeText().c_str()));
  WritePdmsLine(file, L"$S+  -- Synonym translation ON\n");
  WritePdmsLine(file, L"-- ----------------------------------------------------------------\n");
}

std::wstring FormatPdmsPosition(const AcGePoint3d& point) { return L"POS " + Clauses(point) + L"\n"; }

std::wstring FormatPdmsStartEnd(const AcGePoint3d& point, bool isEnd) {
  return (isEnd ? L"POSE " : L"POSS ") + Clauses(point) + L"\n";
}

std::pair<std::wstring, std::wstring> FormatPdmsWallEnds(const AcGePoint3d& startPoint, const AcGePoint3d& endPoint) {
  return {FormatPdmsStartEnd(startPoint, false), FormatPdmsStartEnd(endPoint, true)};
}

std::pair<std::wstring, std::wstring> FormatPdmsEndDirections(const AcGePoint3d& startPoint,
                                                              const AcGePoint3d& endPoint) {
  // Only exact axis directions take the short forms. A line from (0, 0) to (1000, 1000) has
  // bearing 45 and gives DRNS E 45.000 N and DRNE W 45.000 S.
  AcGeVector3d d = endPoint - startPoint;
  if (d.isParallelTo(AcGeVector3d::kXAxis))
    return d.x > 0 ? std::pair<std::wstring, std::wstring>{L"DRNS E\n", L"DRNE W\n"}
                   : std::pair<std::wstring, std::wstring>{L"DRNS W\n", L"DRNE E\n"};
  if (d.isParallelTo(AcGeVector3d::kYAxis))
    return d.y > 0 ? std::pair<std::wstring, std::wstring>{L"DRNS N\n", L"DRNE S\n"}
                   : std::pair<std::wstring, std::wstring>{L"DRNS S\n", L"DRNE N\n"};
  // The end direction points back along the wall, as E and W do above.
  const double a = PlanAngleDegrees(d);
  return {L"DRNS " + BearingText(a, L"%.3f") + L"\n", L"DRNE " + BearingText(a + 180.0, L"%.3f") + L"\n"};
}

// Takes `direction` as local X and names the matching Y, with Z up. A bearing of 30 puts Y at 120,
// written N 30 W; the four axis directions are answered directly, without a number.
std::wstring FormatPdmsOrientation(const AcGeVector3d& direction) {
  if (Codirectional(direction, AcGeVector3d::kXAxis)) return L"ORI Y is N and Z is U\n";
  if (Codirectional(direction, -AcGeVector3d::kXAxis)) return L"ORI Y is S and Z is U\n";
  if (Codirectional(direction, AcGeVector3d::kYAxis)) return L"ORI Y is W and Z is U\n";
  if (Codirectional(direction, -AcGeVector3d::kYAxis)) return L"ORI Y is E and Z is U\n";
  const double eps = 0.000001;
  AcGeVector3d n = direction.normal();
  // A vertical direction has no bearing in plan: keep the default frame.
  if (std::hypot(n.x, n.y) <= eps) return L"ORI Y is N and Z is U\n";
  // Local Y is the direction turned a quarter to the left.
  return L"ORI Y is " + BearingText(PlanAngleDegrees(n) + 90.0, L"%g") + L" and Z is U\n";
}

// Replaces `point` by its coordinates along the two axes and keeps its z. The axes must lie in
// plan at right angles to each other, since each coordinate is found by removing the other axis's
// share.
void ToLocalPlanPoint(AcGePoint3d& point, const AcGePoint3d& origin, const AcGeVector3d& xAxis,
                      const AcGeVector3d& yAxis) {
  // Measured in plan: a height difference to the origin must not lengthen
  // the plan coordinates or flip their signs.
  AcGeVector3d v = point - origin;
  v.z = 0.0;
  auto projectOff = [&](const AcGeVector3d& normal) {
    AcGeVector3d n = normal.normal();
    return v - n * v.dotProduct(n);
  };
  // A length has no sign, so the direction tests below restore it. With axes along X and Y, an
  // offset of (-600, 500) leaves (-600, 0) and (0, 500), hence -600 and 500.
  AcGeVector3d alongX = projectOff(yAxis), alongY = projectOff(xAxis);
  double x = alongX.length(), y = alongY.length();
  if (!Codirectional(alongX, xAxis)) x = -x;
  if (!Codirectional(alongY, yAxis)) y = -y;
  point = AcGePoint3d(x, y, point.z);
}

// Cuts the full circle at the wall's two ends and returns the piece that passes through its middle
// point, so the direction of the bulge need not be worked out. The caller owns the returned arc
// and must delete it; null means the cut failed or no piece fitted.
AcDbArc* FindArcPieceThroughPoint(const STPdmsWallRecord& wall) {
  AcDbCircle circle(wall.center, AcGeVector3d::kZAxis, wall.startPoint.distanceTo(wall.center));
  AcGePoint3dArray at;
  at.append(wall.startPoint);
  at.append(wall.endPoint);
  AcDbVoidPtrArray pieces;
  if (circle.getSplitCurves(at, pieces) != Acad::eOk) return nullptr;
  AcDbArc* found = nullptr;
  for (void* p : pieces) {
    auto* entity = static_cast<AcDbEntity*>(p);
    if (!found && entity->isKindOf(AcDbArc::desc())) {
      auto* arc = static_cast<AcDbArc*>(entity);
      AcGePoint3d closest;
      // One drawing unit of tolerance is enough to tell the pieces apart: for a half circle of
      // radius 5000, the wrong piece is about 7071 away from the middle point.
      if (arc->getClosestPointTo(wall.midPoint, closest, false) == Acad::eOk &&
          closest.distanceTo(wall.midPoint) < 1.0) {
        found = arc;
        continue;
      }
    }
    // The split hands over new entities, so each piece not returned has to be freed here. The
    // `continue` above spares the chosen one.
    delete entity;
  }
  return found;
}
