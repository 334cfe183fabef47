// Walls and their wall types.
#include <cmath>
#include <memory>

#include "kernel/dbarch.h"
#include "kernel/selection.h"
#include "kernel/wallusage.h"
#include "pkpm/pkpm_curves.h"
#include "pkpm/pkpm_fillers.h"
#include "pkpm/pkpm_storeys.h"
#include "pkpm/pkpm_walls.h"

namespace {
// The signed distance of the wall's centre line from its base curve, at
// the start: positive when the wall lies more to the left of its base.
double WallOffset(const TWallData& wall) {
  // Index 0 is the left width and 1 the right: 200 and 100 give an offset of 50, 100 and 200 give
  // -50. A difference too small to matter becomes exactly 0, as with 120 and 120.0001.
  const double left = wall.GetWidth(0), right = wall.GetWidth(1);
  const double offset = (left - right) / 2;
  return std::fabs(offset) < 0.0001 ? 0.0 : offset;
}
}  // namespace

int64_t GetWallTypeId(TPkpmExportData& data, const TDbWall& wall) {
  const TWallData& d = wall.GetWallData();
  PKRECORD::STWallTypeRecord type;
  type.Name = WallMaterialText(d.GetStyle());
  type.Thickness = d.GetWidth(0) + d.GetWidth(1);
  // The style's text serves both as the type's name and as the material looked up, so a style
  // outside the materials table gets material id 0.
  type.PBMaterialsID = FindMaterialId(data, type.Name);
  if (const auto* stored = data.m_wallTypes.Find(type.GetKey())) return stored->ID;
  type.ID = g_pkpmCounters.nextWallType++;
  return data.m_wallTypes.Insert(type).first->ID;
}

bool AddWallRecord(TPkpmExportData& data, int64_t storeyId, const TEntitySet& entity) {
  TAcDbObjectPtr<TDbWall> wall(entity.GetObjectId());
  if (!wall) return false;
  const TWallData& d = wall->GetWallData();
  PKRECORD::STWallRecord r;
  r.SourceId = entity.GetObjectId();
  r.ID = g_pkpmCounters.nextWall++;
  // An arc either way round is an arc; its middle point lies on it.
  r.IsArc = d.IsArc();
  r.PBWallTypeID = GetWallTypeId(data, *wall);
  r.PBStoreyID = storeyId;
  r.PBStdStoreyID = GetStdStoreyIdOfStorey(data, storeyId);
  r.StartPoint = d.GetStartPoint();
  r.EndPoint = d.GetEndPoint();
  r.MiddlePoint = d.MidPoint();
  // The three points are moved one by one, each from its own z, so a difference in height between
  // them is kept.
  SetPointToStoreyElevation(data, r.StartPoint, storeyId);
  SetPointToStoreyElevation(data, r.EndPoint, storeyId);
  SetPointToStoreyElevation(data, r.MiddlePoint, storeyId);
  r.Name = WallUsageText(d.GetUsageFlag());
  r.Height = d.GetHeight();
  r.SlantAngle = 0.0;
  CString fire;
  // Both conditions are needed: a wall without the entry is not a fire wall, and neither is one
  // whose entry reads "无". CompareNoCase gives 0 for equal texts.
  r.IsFireWall = wall->GetXDataMap().GetAt(L"Q77s1", fire) && fire.CompareNoCase(L"无") != 0;
  r.Offset = WallOffset(d);
  data.m_walls.Insert(r);
  return true;
}

int64_t FindHostWallId(const TPkpmExportData& data, const AcDbObjectId& wallObjectId) {
  // A record with nothing but the source id set is enough to form the search key. The wall must
  // already have been stored by AddWallRecord, otherwise the result is 0.
  PKRECORD::STWallRecord key;
  key.SourceId = wallObjectId;
  const auto* wall = data.m_walls.Find(key.GetKey());
  return wall ? wall->ID : 0;
}

bool AddCurtainWallRecord(TPkpmExportData& data, int64_t storeyId, const TEntitySet& entity) {
  TAcDbObjectPtr<TDbCurtainWall> curtain(entity.GetObjectId());
  if (!curtain) return false;
  const TWallData& d = curtain->GetWallData();
  PKRECORD::STCurtainWallRecord r;
  r.SourceId = entity.GetObjectId();
  r.ID = g_pkpmCounters.nextCurtainWall++;
  r.Name = L"玻璃幕墙";
  r.IsArc = d.IsArc();
  r.PBStoreyID = storeyId;
  r.PBStdStoreyID = GetStdStoreyIdOfStorey(data, storeyId);
  r.Height = d.GetHeight();
  r.Width = d.GetWidth(0) + d.GetWidth(1);
  // The texts of the wall standing in its storey.
  std::unique_ptr<TDbCurtainWall> placed(TDbCurtainWall::cast(curtain->clone()));
  // The height is set on the clone, which belongs to no database, so the drawing's own wall keeps
  // its elevation and unique_ptr frees the copy. Without a clone the texts are built from the wall
  // itself, at the height it was drawn.
  if (placed) placed->GetWallData().SetElevation(GetStoreyZ(data, storeyId, d.GetElevation()));
  const TDbCurtainWall& texts = placed ? *placed : *curtain;
  r.ApartCurve = BuildApartCurveText(texts);
  r.BordCurve = BuildBordCurveText(texts);
  data.m_curtainWalls.Insert(r);
  return true;
}
