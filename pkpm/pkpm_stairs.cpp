// Roofs and the stair kinds.
#include "kernel/dbslab.h"
#include "kernel/dbstair.h"
#include "kernel/selection.h"
#include "pkpm/pkpm_curves.h"
#include "pkpm/pkpm_fillers.h"
#include "pkpm/pkpm_storeys.h"

namespace {
// Every kind's outline stands in its storey, as a slab's.
void RoofOutline(TPkpmExportData& data, QZGePoly2D outline, PKRECORD::STRoofRecord& r) {
  // Reads the storey from r, so the caller has to set PBStoreyID before the call; the z is set
  // ahead of the text, which is built from the moved outline.
  SetOutlineElevation(data, outline, r.PBStoreyID);
  r.CurveBorderCount = outline.GetCurveNum();
  r.CurveBorderText = BuildCurveText(outline, false);
  // The row is stored here, so a field the caller sets afterwards would not reach the table.
  data.m_roofs.Insert(r);
}
}  // namespace

// Tries the roof kinds one after another and stops at the first the object opens as. The id is
// taken inside the matching branch, so an entity that is no roof returns false without spending
// one or storing a row.
bool AddRoofRecord(TPkpmExportData& data, int64_t storeyId, const TEntitySet& entity) {
  PKRECORD::STRoofRecord r;
  r.SourceId = entity.GetObjectId();
  r.PBMaterialsID = 0;
  r.IsFlat = false;
  if (TAcDbObjectPtr<TDbSlopeRoof> slope(entity.GetObjectId()); slope) {
    r.ID = g_pkpmCounters.nextRoof++;
    r.Thickness = slope->GetThickness();
    QZGePoly2D outline = slope->GetSlopeRoof().GetOutline();
    r.PBStoreyID = outline.GetSegmentNum() > 0 ? storeyId : 0;
    r.PBStdStoreyID = GetStdStoreyIdOfStorey(data, r.PBStoreyID);
    // One angle is recorded for the roof, the one at index 0.
    r.BorderAngle = slope->GetSlopeRoof().GetSlopeAngle(0);
    RoofOutline(data, outline, r);
  } else if (TAcDbObjectPtr<TDbDualSlopeRoof> dual(entity.GetObjectId()); dual) {
    r.ID = g_pkpmCounters.nextRoof++;
    r.Thickness = dual->GetThickness();
    r.PBStoreyID = dual->GetOutlinePoly().GetSegmentNum() > 0 ? storeyId : 0;
    RoofOutline(data, dual->GetOutlinePoly(), r);
  } else if (TAcDbObjectPtr<TDbCuspRoof> cusp(entity.GetObjectId()); cusp) {
    r.ID = g_pkpmCounters.nextRoof++;
    r.Thickness = cusp->GetThickness();
    r.PBStoreyID = storeyId;
    RoofOutline(data, cusp->GetOutlinePoly(), r);
  } else if (TAcDbObjectPtr<TDbMountRoof> mount(entity.GetObjectId()); mount) {
    r.ID = g_pkpmCounters.nextRoof++;
    r.Thickness = mount->GetThickness();
    r.PBStoreyID = storeyId;
    r.BorderAngle = mount->GetSlopeAngle1();
    RoofOutline(data, mount->GetPolyPath(), r);
  } else {
    return false;
  }
  return true;
}

namespace {
// Steps the rectangular corner stair climbs: by its layout (the number of
// its flights) and whether its flights repeat in pairs.
int RectCornerSteps(const TDbFlightStair& s) {
  // Worked numbers, with a = 10, b = 4, c = 8, d = 3. Two flights: 14. Three: 24 when paired, as
  // the first flight counts twice (10 + 4 + 10), otherwise 22. Four: 28 when paired, otherwise 25.
  const int a = s.GetStepNum1(), b = s.GetStepNum2(), c = s.GetStepNum3(), d = s.GetStepNum4();
  const bool repeat = s.IsPairedFlights();
  switch (s.GetStairNum()) {
    case 2: return a + b;
    case 3: return repeat ? 2 * a + b : a + b + c;
    default: return repeat ? 2 * (a + b) : a + b + c + d;
  }
}

// Fills what the flight stairs have in common. steps gives the full climb and stepNum is the
// figure recorded, and they can differ: 20 steps of 150 with stepNum 10 give Height 3000 and
// StepNum 10.
void FlightRecord(TPkpmExportData& data, int64_t storeyId, const TDbFlightStair& s, double steps, int stepNum,
                  PKRECORD::STStairRecord& r) {
  r.BasePoint = s.GetLocation();
  SetPointToStoreyElevation(data, r.BasePoint, storeyId);
  r.Width = r.Length = s.GetStepWidth();
  r.Height = s.GetStepHeight() * steps;
  r.StepNum = stepNum;
  r.Thickness = s.GetSlabThick();
}
}  // namespace

// Opens the object once as a stair and then picks the kind by dynamic_cast; the matching branch
// sets base point, sizes and step count, and the common fields follow at the end.
bool AddStairRecord(TPkpmExportData& data, int64_t storeyId, const TEntitySet& entity) {
  TAcDbObjectPtr<TDbStair> stair(entity.GetObjectId());
  if (!stair) return false;
  PKRECORD::STStairRecord r;
  const TDbStair* s = stair.object();
  if (const auto* line = dynamic_cast<const TDbLineStair*>(s)) {
    r.BasePoint = line->GetLocation();
    SetPointToStoreyElevation(data, r.BasePoint, storeyId);
    r.Width = r.Length = line->GetStepWidth();
    r.Height = line->GetStairHeight();
    r.StepNum = line->GetStepNum();
    r.Thickness = line->GetSlabThick();
  } else if (const auto* arc = dynamic_cast<const TDbArcStair*>(s)) {
    r.BasePoint = arc->GetCenter();
    SetPointToStoreyElevation(data, r.BasePoint, storeyId);
    r.Width = r.Length = arc->GetStairWidth();
    r.Height = arc->GetStairHeight();
    r.StepNum = arc->GetStepNum();
    r.Thickness = arc->GetSlabThick();
  } else if (const auto* multi = dynamic_cast<const TDbMultiStair*>(s)) {
    // Laid along its path: no single base point.
    r.BasePoint = TADSGePoint3d(0, 0, 0);
    r.Width = r.Length = multi->GetWidth();
    r.Height = multi->GetHeight();
    r.StepNum = multi->GetTotalStepNum();
    r.Thickness = multi->GetMultiSlabThick();
  } else if (const auto* f = dynamic_cast<const TDbFlightStair*>(s)) {
    // The casts pick how many steps make up the climb. A triangle stair with GetStepNum() 8 climbs
    // 24 steps, three equal flights, yet records 8; with a = 10 and b = 12 the last branch climbs
    // 22 and records 10.
    const int a = f->GetStepNum1(), b = f->GetStepNum2(), c = f->GetStepNum3();
    if (dynamic_cast<const TDbDoubleMulStair*>(f))
      FlightRecord(data, storeyId, *f, a + b + c, a, r);
    else if (dynamic_cast<const TDbCrossStair*>(f))
      FlightRecord(data, storeyId, *f, f->GetStepNum(), f->GetStepNum(), r);
    else if (dynamic_cast<const TDbTriangleStair*>(f))
      FlightRecord(data, storeyId, *f, f->GetStepNum() * 3.0, f->GetStepNum(), r);
    else if (dynamic_cast<const TDbRectCornerStair*>(f))
      FlightRecord(data, storeyId, *f, RectCornerSteps(*f), a, r);
    else  // rectangular, parallel, corner and scissors stairs
      FlightRecord(data, storeyId, *f, a + b, a, r);
  } else {
    return false;
  }
  r.SourceId = entity.GetObjectId();
  // Reached only for a kind handled above, so an unknown stair spends no id.
  r.ID = g_pkpmCounters.nextStair++;
  r.Direct = TADSGePoint3d(0, 0, 1);
  data.m_stairs.Insert(r);
  return true;
}
