// The axis grid and its labels.
#include "host/adsdef.h"
#include <cmath>
#include <cwchar>

#include "host/dbents.h"
#include "kernel/dbarch.h"
#include "kernel/dbconfig.h"
#include "kernel/selection.h"
#include "pkpm/pkpm_axes.h"
#include "pkpm/pkpm_fillers.h"
#include "pkpm/pkpm_storeys.h"
#include "win/number_formats.h"

namespace {
// Labels and axis ends are compared in plan: with z dropped on both sides, a label drawn at
// another height than its axis still matches.
TADSGePoint3d Flat(double x, double y) { return TADSGePoint3d(x, y, 0.0); }

// The text of the first label (in the order gathered) at one of the ends.
bool FindLabel(const TPkpmExportData& data, const TADSGePoint3d& start, const TADSGePoint3d& end, CString& text) {
  for (const AxisLabelRecord& r : data.m_axisLabels) {
    const TADSGePoint3d p = Flat(r.position[0], r.position[1]);
    // The order of m_axisLabels decides, not the end: with different labels at the two ends, the
    // one gathered earlier gives the name, even if it lies at the end point.
    if (p.DistanceTo(start) < win::kLengthTolerance || p.DistanceTo(end) < win::kLengthTolerance) {
      text = r.text;
      return true;
    }
  }
  return false;
}
}  // namespace

// Fills the list that FindLabel searches, so it has to run on a floor's entities before
// AddAxisRecords does; an axis handled earlier would find no name. It appends and leaves what is
// already in the list.
void CollectAxisLabels(TPkpmExportData& data, const TPickEntSet& floorEntities) {
  for (int i = 0; i < floorEntities.Length(); ++i) {
    const TEntitySet entity = floorEntities[i];
    if (!entity.Is(L"QRN_AXIS_LABEL")) continue;
    TAcDbObjectPtr<TDbAxisLabelSet> set(entity.GetObjectId());
    if (!set) continue;
    for (int k = 0; k < set->GetAxisNum(); ++k) {
      const QZGeCurveSegment& axis = set->GetAxis(k);
      // One record for each end, both with the axis's text, so that a line matches whichever of
      // its ends carries the label.
      for (const TADSGePoint3d& p : {axis.GetStartPoint(), axis.GetEndPoint()}) {
        AxisLabelRecord r;
        r.position[0] = p.x;
        r.position[1] = p.y;
        r.position[2] = p.z;
        r.text = set->GetText(k);
        data.m_axisLabels.push_back(r);
      }
    }
  }
}

bool FindLineAxisLabel(const TPkpmExportData& data, const AcDbLine& line, CString& text) {
  const AcGePoint3d a = line.startPoint(), b = line.endPoint();
  return FindLabel(data, Flat(a.x, a.y), Flat(b.x, b.y), text);
}

bool FindArcAxisLabel(const TPkpmExportData& data, const AcDbArc& arc, CString& text) {
  AcGePoint3d a, b;
  arc.getStartPoint(a);
  arc.getEndPoint(b);
  return FindLabel(data, Flat(a.x, a.y), Flat(b.x, b.y), text);
}

void AddLineAxisRecord(TPkpmExportData& data, const AcDbLine& line, int64_t id, int64_t storeyId) {
  PKRECORD::STAxisRecord r;
  r.ID = id;
  r.IsArc = false;
  const AcGePoint3d a = line.startPoint(), b = line.endPoint();
  // Only z is converted to the storey; x and y stay as drawn, and the label search below works on
  // the line itself.
  r.StartPoint = TADSGePoint3d(a.x, a.y, GetStoreyZ(data, storeyId, a.z));
  r.EndPoint = TADSGePoint3d(b.x, b.y, GetStoreyZ(data, storeyId, b.z));
  r.MiddlePoint = TADSGePoint3d(0, 0, 0);
  // An axis without a label still gives a row, with an empty name.
  if (!FindLineAxisLabel(data, line, r.Name)) r.Name.Empty();
  data.m_axes.Insert(r);
}

bool AddArcAxisRecord(TPkpmExportData& data, const AcDbArc& arc, int64_t id, int64_t storeyId) {
  // An arc of no radius has no middle point to give.
  if (!(arc.radius() > 0.0) || !std::isfinite(arc.radius())) return false;
  const AcGePoint3d c = arc.center();
  // The centre is raised to the storey before the curve is built, so the start, middle and end
  // points taken from it all lie at the storey's height.
  const QZGeArc curve(TADSGePoint3d(c.x, c.y, GetStoreyZ(data, storeyId, c.z)), arc.radius(), arc.startAngle(),
                      arc.endAngle());
  PKRECORD::STAxisRecord r;
  r.ID = id;
  r.IsArc = true;
  r.StartPoint = curve.GetStartPoint();
  r.MiddlePoint = curve.MidPoint();
  r.EndPoint = curve.GetEndPoint();
  if (!FindArcAxisLabel(data, arc, r.Name)) r.Name.Empty();
  data.m_axes.Insert(r);
  return true;
}

// The row names no storey; its height tells the floor's.
void AddAxisRecords(TPkpmExportData& data, int64_t storeyId, const TEntitySet& entity) {
  TAcDbObjectPtr<AcDbEntity> e(entity.GetObjectId());
  // The layer name only has to contain LAY_AXIS, in the same case, so names with a prefix or
  // suffix count as axis layers too.
  if (!e || !std::wcsstr(e->layer(), LAY_AXIS)) return;
  // Every entity on an axis layer takes an id, whether it gives a row or not.
  const int64_t id = g_pkpmCounters.nextAxis++;
  if (const AcDbLine* line = AcDbLine::cast(e.object())) {
    AddLineAxisRecord(data, *line, id, storeyId);
  } else if (const AcDbArc* arc = AcDbArc::cast(e.object())) {
    if (!AddArcAxisRecord(data, *arc, id, storeyId))
      acutPrintf(L"\n轴线 %I64d 的圆弧半径无效，未导出。", static_cast<long long>(id));
  }
}
