// After the reader: axis grids shared with floors that have none, the
// floors laid side by side along +X, each in a named floor frame.
#include "import/import_layout.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "host/aced.h"
#include "host/adsdef.h"
#include "host/dbents.h"
#include "host/dbsymtb.h"
#include "kernel/dbconfig.h"
#include "kernel/dbfloorrect.h"
#include "utility/pipebase.h"
#include "win/wstr.h"

namespace {
// Neighbouring frames end up 8000.0 apart: this gap less the 1000.0 by which each frame reaches
// over its floor on the facing side.
constexpr double kFloorGap = 10000.0;    // between the floors' extents
constexpr double kFrameMargin = 2000.0;  // frame beyond the extents, in all

// One entity on the axis layer is enough, and the case of the layer name is ignored. An entity
// that can't be opened has an empty layer name and doesn't count.
bool HasAxisEntity(const TPickEntSet& set) {
  for (int i = 0; i < set.Length(); ++i)
    if (GetEntityLayerName(set[i]).CompareNoCase(LAY_AXIS) == 0) return true;
  return false;
}

// The label is known by its class's DXF name, whatever layer it is on. The entity must be closed
// again before returning, or later opens for writing would fail.
bool IsAxisLabel(AcDbObjectId id) {
  AcDbEntity* entity = nullptr;
  if (acdbOpenObject(entity, id, AcDb::kForRead) != Acad::eOk) return false;
  bool label = _wcsicmp(entity->isA()->dxfName(), L"QRN_AXIS_LABEL") == 0;
  entity->close();
  return label;
}

// A basement number as 地下n (n its magnitude), others as they are.
CString FloorNumberText(int n, bool basement) {
  // The number is widened before the sign is changed, so even the lowest int can be negated
  // without overflow. With basement set, -2 gives 地下2.
  return CString((basement ? L"地下" : L"") + std::to_wstring(basement ? -static_cast<long long>(n) : n));
}

// The drawing's text style "standard".
AcDbObjectId StandardTextStyle() {
  AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
  AcDbTextStyleTable* styles = nullptr;
  if (!db || db->getTextStyleTable(styles, AcDb::kForRead) != Acad::eOk) return AcDbObjectId();
  AcDbObjectId id;
  // Without a style of that name, the drawing's current text style is used. A null id comes back
  // only if the database or its style table can't be had.
  if (styles->getAt(L"standard", id) != Acad::eOk) id = db->textstyle();
  styles->close();
  return id;
}
}  // namespace

CString GetEntityLayerName(AcDbObjectId id) {
  AcDbEntity* entity = nullptr;
  if (acdbOpenObject(entity, id, AcDb::kForRead) != Acad::eOk) return CString();
  // The name is copied while the entity is still open, since the pointer from layer() belongs to
  // the entity.
  CString name(entity->layer() ? entity->layer() : L"");
  entity->close();
  return name;
}

// The first floor with axes is the source for all floors without. With axes on the second and
// fourth of four floors, the first and third get copies of the second's. Run this before the
// floors are laid out: clones keep the source's coordinates and would otherwise land on the source
// floor's place.
void PropagateFloorAxes(std::vector<FloorRecord>& records) {
  std::vector<bool> hasAxes;
  for (const FloorRecord& record : records) hasAxes.push_back(HasAxisEntity(record.entities));
  auto source = std::find(hasAxes.begin(), hasAxes.end(), true);
  if (source == hasAxes.end() || std::find(hasAxes.begin(), hasAxes.end(), false) == hasAxes.end()) return;

  const TPickEntSet& from = records[source - hasAxes.begin()].entities;
  TPickEntSet gathered(0);
  // Axis labels are gathered from any layer, though labels on other layers do not by themselves
  // make a floor count as having axes.
  for (int i = 0; i < from.Length(); ++i)
    if (IsAxisLabel(from[i]) || GetEntityLayerName(from[i]).CompareNoCase(LAY_AXIS) == 0) gathered.Append(from[i]);
  if (gathered.Length() == 0) return;

  TPickEntSet copies(0);
  for (size_t r = 0; r < records.size(); ++r) {
    if (hasAxes[r]) continue;
    // Each floor gets clones of its own, because the layout later moves every floor's entities by
    // a different offset.
    CopyEntitiesToCurrentSpace(gathered, copies);
    AppendAll(records[r].entities, copies);
    copies.Free();
  }
}

void CopyEntitiesToCurrentSpace(const TPickEntSet& source, TPickEntSet& destination) {
  destination.Free();
  // The clones are not appended by hand: what is added to the space between IncludeBegin and
  // IncludeEnd makes up the set. Entities that can't be opened or cloned are left out.
  destination.IncludeBegin();
  for (int i = 0; i < source.Length(); ++i) {
    AcDbEntity* entity = nullptr;
    if (acdbOpenObject(entity, source[i], AcDb::kForRead) != Acad::eOk) continue;
    AcDbEntity* clone = AcDbEntity::cast(entity->clone());
    entity->close();
    if (clone) QrnExport::AddToCurrentSpace(clone, true, false);
  }
  destination.IncludeEnd();
}

// Uses one extent, the union over all floors, so every floor gets the same pitch and frame size.
// For x from 0 to 30000 the pitch is 40000, and three filled floors move by 0, 40000 and 80000.
void LayoutImportedFloors(std::vector<FloorRecord>& records) {
  bool any = false;  // extents of the records with entities
  AcGePoint3d low, high;
  for (FloorRecord& record : records) {
    AcGePoint3d l, h;
    if (record.entities.Length() == 0 || !record.entities.GetExtend(l, h)) continue;
    if (!any) {
      low = l, high = h, any = true;
    } else {
      low.set(std::min(low.x, l.x), std::min(low.y, l.y), std::min(low.z, l.z));
      high.set(std::max(high.x, h.x), std::max(high.y, h.y), std::max(high.z, h.z));
    }
  }
  // If no floor gave extents, both points are still the origin and the width is 0.
  double width = high.x - low.x;
  double height = high.y - low.y + kFrameMargin;
  AcGePoint3d center((low.x + high.x) / 2, (low.y + high.y) / 2, 0.0);
  // Extents near the limits of the doubles: side by side, the floors would
  // move to infinity. They stay where they are, without frames.
  if (!std::isfinite(width + kFloorGap) || !std::isfinite(height) || !std::isfinite(center.x) ||
      !std::isfinite(center.y) ||
      !std::isfinite((width + kFloorGap) * static_cast<double>(records.size()) + std::max(std::fabs(low.x), std::fabs(high.x)))) {
    acutPrintf(L"\n楼层范围过大，未排布楼层。");
    return;
  }

  double offset = 0.0;
  for (size_t i = 0; i < records.size(); ++i) {
    FloorRecord& record = records[i];
    // An empty floor gets no frame and takes up no place in the row. The first record is never
    // moved; a later one is always moved by at least one pitch, even when the records before it
    // are empty.
    if (record.entities.Length() == 0) continue;
    AcGePoint3d frameCenter = center;
    if (i > 0) {
      offset += width + kFloorGap;
      record.entities.Transform(AcGeMatrix3d::translation(AcGeVector3d(offset, 0, 0)));
      frameCenter += AcGeVector3d(offset, 0, 0);
    }
    // The height already includes the margin, so only the width is enlarged here. The base point
    // carries the bare offset, because the file's origin moved with the floor.
    CreateFloorFrame(frameCenter, width + kFrameMargin, height, record, AcGePoint3d(i > 0 ? offset : 0.0, 0, 0));
  }
}

CString FloorFrameName(const std::set<int>& numbers) {
  if (numbers.empty()) return CString();
  // The set is sorted, so its ends are the lowest and highest floor. Gaps don't show: 1, 2 and 5
  // give 1-5层.
  int a = *numbers.begin(), b = *numbers.rbegin();
  if (numbers.size() == 1) return FloorNumberText(a, a < 1) + L"层";
  return FloorNumberText(a, a < 0) + L"-" + FloorNumberText(b, b < 0) + L"层";
}

void CreateFloorFrame(const AcGePoint3d& center, double width, double height, const FloorRecord& record,
                      const AcGePoint3d& basePoint) {
  TDbFloorRect* frame = new TDbFloorRect();
  frame->SetCenterPoint(center);
  frame->SetHeight(height);
  frame->SetWidth(width);
  frame->SetShowName(true);
  frame->setLayer(InitLayer(LAY_FLOOR_RECT, 1));
  // The corner follows from the centre: with centre x 15000 and width 32000 it lies at x -1000.
  frame->SetLowLeft(AcGePoint3d(center.x - width / 2, center.y - height / 2, 0));
  frame->SetBasePoint(basePoint);
  frame->SetTextStyle(StandardTextStyle());
  frame->SetTextHeight(5.0, true);
  frame->SetName(FloorFrameName(record.floorNumbers));
  frame->SetFloorHeight(record.height);
  QrnExport::AddToCurrentSpace(frame, true, false);
}
