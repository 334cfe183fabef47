#pragma once
// The route of a laid cable, rebuilt from what the electrical tools keep
// on its entities: the lead polylines (with their elevation changes and
// vertical points) and the path records on the cable's path polyline.
#include <cstdint>
#include <vector>

#include "host/dbents.h"
#include "win/cstring.h"

struct CablePathRecord {
  AcGePoint3d ptStart;
  AcGePoint3d ptEnd;
  double bulge = 0.0;
  AcGeVector3d pathNormal{0, 0, 1};
  AcDbObjectId mainId;
  AcDbObjectId subId;
  wchar_t cableNo[255] = {};
  int16_t lineType = 0;
  int16_t leadSign = 0;
  int16_t multiSign = 0;
  int16_t cellRecord = 0;
};

// Points of a route and, per point, the bulge of the segment starting there.
struct CableRoute {
  std::vector<AcGePoint3d> points;
  std::vector<double> bulges;
  void Add(const AcGePoint3d& point, double bulge, bool atFront = false);
  void DropLast();
  bool IsEmpty() const { return points.empty(); }
};

// The points of a lead polyline, forwards or reversed; nothing when the id
// is no polyline.
void ReadLeadPath(AcDbObjectId leadId, CableRoute& route, bool reverse);
// Rebuilds a polyline open for write in the opposite direction.
void ReverseLeadPolyline(AcDbPolyline* polyline);
// The path records of cable `name` on its path polyline, expanded.
void ReadCablePathRecords(AcDbObjectId pathId, const CString& name, std::vector<CablePathRecord>& records);
// Where a lead-sign record ends at an entity; the origin when unknown.
AcGePoint3d GetCableEndPoint(AcDbObjectId id);
// The route points of a record list (nothing for an empty list).
void CablePathPoints(const std::vector<CablePathRecord>& records, CableRoute& route);
