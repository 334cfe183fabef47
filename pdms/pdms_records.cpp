#include "pdms/pdms_records.h"

#include <cmath>

#include "host/dbents.h"
#include "kernel/dbarch.h"
#include "kernel/dbopening.h"
#include "win/wstr.h"

AcArray<STPdmsWallRecord> g_pdmsWalls;
AcArray<STPdmsOpeningRecord> g_pdmsOpenings;
AcArray<STPdmsColumnRecord> g_pdmsColumns;
AcArray<STPdmsAxisLineRecord> g_pdmsAxisLines;

void ClearPdmsRecordTables() {
  g_pdmsWalls.removeAll();
  g_pdmsOpenings.removeAll();
  g_pdmsColumns.removeAll();
  g_pdmsAxisLines.removeAll();
}

namespace {

AcGePoint3d ToPoint(const TADSGePoint3d& p) { return AcGePoint3d(p.x, p.y, p.z); }

double PlanDistance(const AcGePoint3d& a, const AcGePoint3d& b) { return std::hypot(a.x - b.x, a.y - b.y); }

}  // namespace

bool BuildPdmsWallRecord(const AcDbEntity* entity, STPdmsWallRecord& record) {
  if (!entity || !entity->isKindOf(TDbWall::desc())) return false;
  const auto* wall = static_cast<const TDbWall*>(entity);
  const TWallData& data = wall->GetWallData();
  record = STPdmsWallRecord{};
  record.id = wall->objectId();
  AcGePoint3d s = ToPoint(data.GetStartPoint()), e = ToPoint(data.GetEndPoint());
  // The wall body is the baseline widened by its two side widths.
  double left = data.GetWidth(0), right = data.GetWidth(1);
  double thickness = left + right;
  if (!data.IsArc()) {
    // The sides are offsets of the baseline, so their ends project onto
    // the baseline's own ends.
    record.startPoint = s;
    record.endPoint = e;
    record.midPoint = AcGePoint3d((s.x + e.x) / 2, (s.y + e.y) / 2, (s.z + e.z) / 2);
    record.width = thickness;
    record.height = data.GetHeight();
    return true;
  }
  TADSGePoint3d c;
  double radius = 0.0;
  data.GetArc(c, radius);
  AcGePoint3d center = ToPoint(c);
  AcGePoint3d mid = ToPoint(data.MidPoint());
  // The two side arcs' radii differ by the thickness; one that does not
  // show (1.0 or less) is taken as the usual 360.
  if (std::fabs(thickness) <= 1.0) thickness = 360.0;
  // Which side lies outward depends on the arc's turn.
  double offset = data.GetAngle() > 0 ? (right - left) / 2 : (left - right) / 2;
  double r = radius + offset;
  auto onCentreLine = [&](const AcGePoint3d& p) {
    double d = PlanDistance(p, center);
    if (d < 1e-12) return p;
    return AcGePoint3d(center.x + (p.x - center.x) * r / d, center.y + (p.y - center.y) * r / d, p.z);
  };
  record.startPoint = onCentreLine(s);
  record.endPoint = onCentreLine(e);
  record.midPoint = onCentreLine(mid);
  record.center = center;
  record.width = thickness;
  record.height = 3000.0;
  record.bulge = std::tan(std::fabs(data.GetAngle()) / 4.0);
  return true;
}

bool BuildPdmsOpeningRecord(const AcDbEntity* entity, STPdmsOpeningRecord& record) {
  if (!entity || !entity->isKindOf(TDbOpening::desc())) return false;
  const auto* opening = static_cast<const TDbOpening*>(entity);
  const TOpeningData& data = opening->GetOpeningData();
  record = STPdmsOpeningRecord{};
  record.id = opening->objectId();
  int kind = opening->GetKind();
  record.isDoor = kind == TOpeningData::kDoor ? 1 : 0;
  AcGePoint3d p = ToPoint(opening->GetPosition());
  if (record.isDoor) {
    // The door's second side point on its base line.
    double a = opening->GetRotation();
    p.x += std::cos(a) * data.GetWidth() / 2;
    p.y += std::sin(a) * data.GetWidth() / 2;
  }
  p.z = 0.0;
  record.position = p;
  record.width = data.GetWidth();
  record.height = data.GetHeight();
  record.thickness = opening->GetThickness();
  record.elevation = data.GetElevation();
  record.wallId = opening->GetWallId();
  if (kind == TOpeningData::kArcWindow) record.arcAngle = opening->GetAngle();
  record.isHole = kind == 2 ? 1 : 0;
  return true;
}

void ExportPdmsEntity(const AcDbEntity* entity) {
  if (!entity) return;
  STPdmsWallRecord wall;
  if (BuildPdmsWallRecord(entity, wall)) {
    g_pdmsWalls.append(wall);
    return;
  }
  STPdmsOpeningRecord opening;
  if (BuildPdmsOpeningRecord(entity, opening)) {
    g_pdmsOpenings.append(opening);
    return;
  }
  if (_wcsicmp(entity->isA()->name(), L"AcDbLine") == 0 && _wcsicmp(entity->layer(), L"DOTE") == 0) {
    const auto* line = static_cast<const AcDbLine*>(entity);
    g_pdmsAxisLines.append({line->startPoint(), line->endPoint()});
  }
}
