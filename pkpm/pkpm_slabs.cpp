// Flat and vertical slabs with their slab types, rooms and railings.
#include "kernel/dbarch.h"
#include "kernel/dbrail.h"
#include "kernel/dbslab.h"
#include "kernel/selection.h"
#include "pkpm/pkpm_curves.h"
#include "pkpm/pkpm_fillers.h"
#include "pkpm/pkpm_slabs.h"
#include "pkpm/pkpm_storeys.h"
#include "win/format.h"

namespace {
// Slabs of one name and thickness share a row: the filled record is looked up by its own key, and
// an id is spent only when no row is found. lastId holds the last id given out, so it is raised
// before use, unlike the next... counters, which are read first and raised afterwards.
int64_t FindOrAddSlabType(TPkpmExportData& data, const wchar_t* name, double thickness, int64_t& lastId) {
  PKRECORD::STSlabTypeRecord type;
  type.Name = name;
  type.Thickness = thickness;
  type.PBMaterialsID = FindMaterialId(data, CString());
  // The search runs once name, thickness and material are set but before the record has an ID, so
  // a match cannot depend on the ID.
  if (const auto* stored = data.m_slabTypes.Find(type.GetKey())) return stored->ID;
  type.ID = ++lastId;
  return data.m_slabTypes.Insert(type).first->ID;
}
}  // namespace

int64_t GetFlatSlabTypeId(TPkpmExportData& data, const TDbSlab& slab) {
  return FindOrAddSlabType(data, L"平板", slab.GetThickness(), g_pkpmCounters.lastSlabType);
}

// Both kinds use the same table and the same counter, so a type id is unique across them; a flat
// and a vertical slab of equal thickness differ by the type's name.
int64_t GetVertSlabTypeId(TPkpmExportData& data, const TDbVertSlab& slab) {
  return FindOrAddSlabType(data, L"竖板", slab.GetThickness(), g_pkpmCounters.lastSlabType);
}

bool AddSlabRecord(TPkpmExportData& data, int64_t storeyId, const TEntitySet& entity) {
  PKRECORD::STSlabRecord r;
  if (TAcDbObjectPtr<TDbSlab> slab(entity.GetObjectId()); slab) {
    r.SourceId = entity.GetObjectId();
    // Taken only after the object has opened as a slab, so an entity refused below leaves no gap
    // in the ids.
    r.ID = g_pkpmCounters.nextSlab++;
    r.Name = L"平板";
    r.PBSlabTypeID = GetFlatSlabTypeId(data, *slab);
    QZGePoly2D outline = slab->GetOutline();
    // A slab without an outline belongs to no storey.
    r.PBStoreyID = outline.GetSegmentNum() > 0 ? storeyId : 0;
    r.PBStdStoreyID = GetStdStoreyIdOfStorey(data, r.PBStoreyID);
    // Direct carries the thickness as its length along z: a 120 thick slab gives (0, 0, 120), not
    // a unit vector.
    r.Direct = TADSGePoint3d(0, 0, slab->GetThickness());
    r.CurveBorderCount = outline.GetCurveNum();
    // Must come before BuildCurveText, or the text would hold the drawing's z instead of the
    // storey's.
    SetOutlineElevation(data, outline, r.PBStoreyID);
    r.CurveBorderText = BuildCurveText(outline, false);
  } else if (TAcDbObjectPtr<TDbVertSlab> vert(entity.GetObjectId()); vert) {
    r.SourceId = entity.GetObjectId();
    r.ID = g_pkpmCounters.nextSlab++;
    r.Name = L"竖板";
    r.PBSlabTypeID = GetVertSlabTypeId(data, *vert);
    r.PBStoreyID = storeyId;
    r.PBStdStoreyID = 0;
    r.Direct = TADSGePoint3d(0, 0, vert->GetThickness());
    // Two end points make one line, hence the fixed count.
    r.CurveBorderCount = 1;
    QZGePoly2D outline;
    outline.AppendNode(vert->GetStartPoint());
    outline.AppendNode(vert->GetEndPoint());
    SetOutlineElevation(data, outline, storeyId);
    r.CurveBorderText = BuildCurveText(outline, false);
  } else {
    return false;
  }
  data.m_slabs.Insert(r);
  return true;
}

bool AddRoomRecord(TPkpmExportData& data, int64_t storeyId, const TEntitySet& entity) {
  TAcDbObjectPtr<TDbSpace> room(entity.GetObjectId());
  if (!room) return false;
  PKRECORD::STRoomRecord r;
  r.SourceId = entity.GetObjectId();
  r.ID = g_pkpmCounters.nextRoom++;
  // Area text first, then the name: "12.5" and "Hall" give "12.5-Hall".
  r.Name = win::Format(L"%s-%s", room->GetAreaText().GetString(), room->GetName().GetString());
  r.PBStoreyID = storeyId;
  r.PBStdStoreyID = GetStdStoreyIdOfStorey(data, storeyId);
  QZGePoly2D outline = room->GetOutlinePoly();
  r.CurveBorderCount = outline.GetCurveNum();
  SetOutlineElevation(data, outline, storeyId);
  r.CurveBorderText = BuildCurveText(outline, false);
  data.m_rooms.Insert(r);
  return true;
}

bool AddRailingRecord(TPkpmExportData& data, int64_t storeyId, const TEntitySet& entity) {
  TAcDbObjectPtr<TDbHandRail> rail(entity.GetObjectId());
  if (!rail) return false;
  PKRECORD::STRailingRecord r;
  r.SourceId = entity.GetObjectId();
  r.ID = g_pkpmCounters.nextRailing++;
  QZGePoly2D path;
  // Fills path, which the storey choice, the count and the text below read, so it has to run
  // first.
  rail->GetOutline(path);
  r.PBStoreyID = path.GetSegmentNum() > 0 ? storeyId : 0;
  r.PBStdStoreyID = GetStdStoreyIdOfStorey(data, r.PBStoreyID);
  r.Name = L"扶手";
  r.CurveCount = path.GetCurveNum();
  SetOutlineElevation(data, path, r.PBStoreyID);
  r.CurveText = BuildCurveText(path, false);
  r.Height = rail->GetHeight();
  data.m_railings.Insert(r);
  return true;
}
