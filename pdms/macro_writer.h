#pragma once
// The PDMS command macro: export context, statement writer, the macro's
// frame (header, zones, grid, trailer) and the position and direction
// clauses.
#include <string>
#include <utility>

#include "host/acge.h"
#include "win/file.h"

class TPdmsExportContext {
 public:
  TPdmsExportContext();
  void SetSiteName(const std::wstring& name) { siteName = name; }
  void SetFloor(int number, double elevation) {
    floorNumber = number;
    floorElevation = elevation;
  }

  std::wstring siteName;
  int floorNumber = 1;
  double floorElevation = 0.0;
};

// Numbers of the next zone and grid element; they go on counting across
// exports while the module stays loaded.
extern int g_pdmsZoneCounter;
extern int g_pdmsGridCounter;

// Local time as "%Y%m%d_%H%M%S"; empty when it cannot be formatted.
std::wstring PdmsTimeText();

void WritePdmsLine(CStdioFile* file, const std::wstring& text);
void WritePdmsHeader(const TPdmsExportContext& context, CStdioFile* file);
void WritePdmsZone(const TPdmsExportContext& context, CStdioFile* file, const wchar_t* name);
void WritePdmsEnd(const TPdmsExportContext& context, CStdioFile* file);
void WritePdmsGrid(const TPdmsExportContext& context, CStdioFile* file);
void WritePdmsTrailer(const TPdmsExportContext& context, CStdioFile* file);

std::wstring FormatPdmsPosition(const AcGePoint3d& point);
std::wstring FormatPdmsStartEnd(const AcGePoint3d& point, bool isEnd);
std::pair<std::wstring, std::wstring> FormatPdmsWallEnds(const AcGePoint3d& startPoint, const AcGePoint3d& endPoint);
std::pair<std::wstring, std::wstring> FormatPdmsEndDirections(const AcGePoint3d& startPoint,
                                                              const AcGePoint3d& endPoint);
std::wstring FormatPdmsOrientation(const AcGeVector3d& direction);
void ToLocalPlanPoint(AcGePoint3d& point, const AcGePoint3d& origin, const AcGeVector3d& xAxis,
                      const AcGeVector3d& yAxis);

struct STPdmsWallRecord;
class AcDbArc;
// The piece of the wall's circle between its ends that runs through its
// middle point; the caller deletes it. Null when none does.
AcDbArc* FindArcPieceThroughPoint(const STPdmsWallRecord& wall);
