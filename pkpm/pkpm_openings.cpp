/*
 * Turns an opening entity into a door, window or plain opening row of the export.
 * AddOpeningRecords copies the entity into a TPkpmOpening, and AddOpeningRecord picks the table by
 * kind. FillHosted sets the shared fields, and the type and profile look-ups store what the row
 * refers to before the row itself goes in. Types and profiles are shared between openings by key,
 * while the ids come from counters that advance as rows are made.
 */
#include "pkpm/pkpm_openings.h"

#include <cmath>

#include "kernel/dbopening.h"
#include "kernel/selection.h"
#include "pkpm/pkpm_curves.h"
#include "pkpm/pkpm_fillers.h"
#include "pkpm/pkpm_storeys.h"
#include "pkpm/pkpm_walls.h"
#include "win/format.h"

namespace {
CString SizedName(const CString& text, const TPkpmOpening& o) {
  return win::Format(L"%s-%.0f-%.0f", text.GetString(), o.width, o.height);
}

// The fields doors, windows and plain openings share.
void FillHosted(TPkpmExportData& data, int64_t storeyId, const TPkpmOpening& o, int64_t id,
                PKRECORD::STHostedRecord& r) {
  r.SourceId = o.id;
  r.ID = id;
  r.Name = SizedName(o.name, o);
  r.PBHostClass = L"PBWall";
  r.PBHostID = FindHostWallId(data, o.hostWall);
  // The rotation turned a quarter left, so the vector lies across the opening: rotation 0 gives
  // (0,1,0).
  r.Direct = {-std::sin(o.rotation), std::cos(o.rotation), 0.0};
  r.Vertext = {0.0, 0.0, 1.0};
  // Its height is its sill's, as the model file gives it: the location's
  // own z is not the opening's level.
  r.BasePoint = o.location;
  // A storey at 3000 with a sill of 900 gives 3900. This must follow the copy of the location,
  // which would overwrite it.
  r.BasePoint.z = GetStoreyElevation(data, storeyId) + o.sill;
  r.PBStoreyID = storeyId;
  r.PBStdStoreyID = GetStdStoreyIdOfStorey(data, storeyId);
}

// Finds or stores the type of an opening. The id is taken only after the key look-up fails, so a
// repeated type uses up no number. The profile is stored on the way if it is new.
template <class TypeRecord>
int64_t TypeId(TPkpmExportData& data, TPkpmRecordSet<TypeRecord>& set, int64_t& counter, const TPkpmOpening& o) {
  TypeRecord type;
  type.Name = SizedName(o.material, o);
  type.PBMaterialsID = FindMaterialId(data, o.material);
  type.PBProfileID = GetOpeningProfileId(data, o);
  if (const TypeRecord* stored = set.Find(type.GetKey())) return stored->ID;
  type.ID = counter++;
  return set.Insert(type).first->ID;
}
}  // namespace

QZGePoly2D BuildOpeningOutline(double width, double height) {
  QZGePoly2D outline;
  outline.AppendNode({0, 0, 0});
  outline.AppendNode({width, 0, 0});
  outline.AppendNode({width, height, 0});
  outline.AppendNode({0, height, 0});
  // The flag supplies the fourth side, so the first node is not repeated.
  outline.SetClosed();
  return outline;
}

int64_t GetOpeningProfileId(TPkpmExportData& data, const TPkpmOpening& o) {
  PKRECORD::STProfileRecord p;
  p.Name = L"门窗洞截面";
  p.GeometryType = o.kind == 6 ? L"Custom" : L"Rectangle";
  // The middle of the bottom edge: width 900 gives (450,0,0).
  p.BasePoint = {o.width * 0.5, 0.0, 0.0};
  p.RelComponentType = L"windowDoorHold";
  const QZGePoly2D outline = BuildOpeningOutline(o.width, o.height);
  p.ParameterText = BuildCurveText(outline, false);
  p.ParameterCount = outline.GetSegmentNum();
  if (const auto* stored = data.m_profiles.Find(p.GetKey())) return stored->ID;
  p.ID = data.m_nextProfileId++;
  return data.m_profiles.Insert(p).first->ID;
}

int64_t GetDoorTypeId(TPkpmExportData& data, const TPkpmOpening& o) {
  return TypeId(data, data.m_doorTypes, g_pkpmCounters.nextDoorType, o);
}

int64_t GetWindowTypeId(TPkpmExportData& data, const TPkpmOpening& o) {
  return TypeId(data, data.m_windowTypes, g_pkpmCounters.nextWindowType, o);
}

// One counter numbers all three tables, so an id is not repeated between doors, windows and plain
// openings. A plain opening refers to its profile directly; the others reach it through their
// type.
bool AddOpeningRecord(TPkpmExportData& data, int64_t storeyId, const TPkpmOpening& o) {
  switch (o.kind) {
    case 2: {
      PKRECORD::STHoldRecord r;
      FillHosted(data, storeyId, o, g_pkpmCounters.nextOpening++, r);
      r.PBProfileID = GetOpeningProfileId(data, o);
      r.Depth = o.thickness;
      data.m_holds.Insert(r);
      return true;
    }
    case 0:
    case 6:
    case 7: {
      PKRECORD::STDoorRecord r;
      FillHosted(data, storeyId, o, g_pkpmCounters.nextOpening++, r);
      r.PBDoorTypeID = GetDoorTypeId(data, o);
      data.m_doors.Insert(r);
      return true;
    }
    case 1:
    case 3:
    case 4:
    case 5: {
      PKRECORD::STWindowRecord r;
      FillHosted(data, storeyId, o, g_pkpmCounters.nextOpening++, r);
      r.PBWindowTypeID = GetWindowTypeId(data, o);
      data.m_windows.Insert(r);
      return true;
    }
    default: return false;
  }
}

bool AddOpeningRecords(TPkpmExportData& data, int64_t storeyId, const TEntitySet& entity) {
  TAcDbObjectPtr<TDbOpening> entry(entity.GetObjectId());
  if (!entry) return false;
  TPkpmOpening o;
  o.id = entity.GetObjectId();
  o.kind = entry->GetKind();
  o.width = entry->GetOpeningData().GetWidth();
  o.height = entry->GetOpeningData().GetHeight();
  o.name = entry->GetLabel();
  o.location = entry->GetPosition();
  o.sill = entry->GetOpeningData().GetElevation();
  o.rotation = entry->GetRotation();
  o.thickness = entry->GetThickness();
  o.hostWall = entry->GetWallId();
  if (!entry->GetXDataMap().GetAt(L"Q77s1", o.material)) o.material.Empty();
  AddOpeningRecord(data, storeyId, o);
  return true;
}
