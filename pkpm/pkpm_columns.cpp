// Columns with their column types and section profiles.
#include "kernel/dbstair.h"
#include "kernel/selection.h"
#include "pkpm/pkpm_columns.h"
#include "pkpm/pkpm_curves.h"
#include "pkpm/pkpm_fillers.h"
#include "pkpm/pkpm_storeys.h"

// Columns of equal section share one profile row. The key is read once the fields above are
// filled, and an id is drawn only when no row with that key is stored, so repeated sections use up
// no ids.
int64_t GetColumnProfileId(TPkpmExportData& data, const TDbColumn& column) {
  const TColumnData& d = column.GetColumnData();
  PKRECORD::STProfileRecord p;
  const int shape = d.GetSectionShape(p.Name);
  p.GeometryType = shape == TColumnData::kRectangle ? L"Rectangle" : shape == TColumnData::kCircle ? L"Circle" : L"Custom";
  const TADSGePoint3d size = d.GetParameters();
  // Half the section's size: 400 by 600 gives (200, 300, 0).
  p.BasePoint = TADSGePoint3d(size.x * 0.5, size.y * 0.5, 0.0);
  p.RelComponentType = L"column";
  // The centred form moves the outline to the origin, so the column's place in the plan does not
  // enter the text.
  p.ParameterText = BuildCurveText(d.GetOutline(), true);
  p.ParameterCount = d.GetOutline().GetSegmentNum();
  if (const auto* stored = data.m_profiles.Find(p.GetKey())) return stored->ID;
  p.ID = data.m_nextProfileId++;
  return data.m_profiles.Insert(p).first->ID;
}

// Works like GetColumnProfileId, one row per key. Material and profile ids are resolved first
// because the key is taken from the filled record.
int64_t GetColumnTypeId(TPkpmExportData& data, const TDbColumn& column) {
  const TColumnData& d = column.GetColumnData();
  CString shape, material;
  d.GetSectionShape(shape);
  d.GetMaterial(material);
  PKRECORD::STColumnTypeRecord type;
  type.Name = shape + L"-" + material;
  type.PBMaterialsID = FindMaterialId(data, material);
  type.PBProfileID = GetColumnProfileId(data, column);
  if (const auto* stored = data.m_columnTypes.Find(type.GetKey())) return stored->ID;
  // This counter holds the last id given out, so it is raised before use, unlike nextColumn below.
  type.ID = ++g_pkpmCounters.lastColumnType;
  return data.m_columnTypes.Insert(type).first->ID;
}

// False tells the caller's loop that the entity is no column and the next filler may try it; no id
// is used up then.
bool AddColumnRecord(TPkpmExportData& data, int64_t storeyId, const TEntitySet& entity) {
  TAcDbObjectPtr<TDbColumn> column(entity.GetObjectId());
  if (!column) return false;
  const TColumnData& d = column->GetColumnData();
  PKRECORD::STColumnRecord r;
  r.SourceId = entity.GetObjectId();
  r.ID = g_pkpmCounters.nextColumn++;
  r.PBColumnTypeID = GetColumnTypeId(data, *column);
  r.PBStoreyID = storeyId;
  r.PBStdStoreyID = GetStdStoreyIdOfStorey(data, storeyId);
  r.IsArc = d.GetSectionShape() == TColumnData::kCircle;
  TADSGePoint3d at = d.GetLocation();
  // Has to come before the points are set, as both ends build on the converted z: a foot at 3000
  // with height 3300 ends at 6300.
  SetPointToStoreyElevation(data, at, storeyId);
  r.StartPoint = at;
  r.EndPoint = TADSGePoint3d(at.x, at.y, at.z + d.GetHeight());
  r.MiddlePoint = at;
  r.Rotate = d.GetRotation();
  data.m_columns.Insert(r);
  return true;
}
