// Element writers for the entities of a walk that are not block references.
#include "export/entity_writers.h"

#include <cmath>
#include <memory>

#include "export/own_elements.h"
#include "host/aced.h"
#include "host/dbents.h"
#include "kernel/dbarch.h"
#include "kernel/dbconfig.h"
#include "modelfile/model_names.h"
#include "win/format.h"
#include "win/number_formats.h"

namespace {
// A new, non-resident object of the entity's class holding its data.
template <class T>
std::unique_ptr<T> CopyOf(const AcDbEntity* entity) {
  // The object is made from the entity's runtime class, so T may be a base class:
  // CopyOf<AcDbCurve> on a line yields a real AcDbLine. Until both the cast and copyFrom have
  // succeeded, made owns the object and frees it on failure.
  std::unique_ptr<AcRxObject> made(entity->isA()->create());
  auto* copy = dynamic_cast<T*>(made.get());
  if (!copy || copy->copyFrom(entity) != Acad::eOk) return nullptr;
  made.release();
  return std::unique_ptr<T>(copy);
}

// Index 256 means "by layer" and stands for no colour of its own, so the layer's index is looked
// up before the conversion.
DWORD ColorOf(const AcDbEntity* entity) {
  int color = entity->colorIndex();
  if (color == 256) color = QrnExport::GetLayerColor(entity->layerId());
  return static_cast<DWORD>(acedGetRGB(color));
}

void CopyPoint(double out[3], const AcGePoint3d& p) {
  out[0] = p.x, out[1] = p.y, out[2] = p.z;
}
}  // namespace

// Replace changes every occurrence, so this has to run on one entity's text before that text is
// joined to others.
void PutOwnObjectId(CString& text, const AcDbEntity* entity) {
  text.Replace(kCopyObjectIdText, win::Format(L">%ld</Object_ID>", static_cast<LONG>(entity->objectId().asOldId())).c_str());
}

// Both ends are tested against each record in turn, so an earlier label at the end point beats a
// later one at the start. Without a match, text stays unchanged.
bool FindAxisLabel(const TXmlExportContext& dialog, const AcDbCurve* curve, CString& text) {
  AcGePoint3d start, end;
  curve->getStartPoint(start);
  curve->getEndPoint(end);
  for (const AxisLabelRecord& r : dialog.m_axisLabels) {
    AcGePoint3d p(r.position[0], r.position[1], r.position[2]);
    if (p.distanceTo(start) < win::kLengthTolerance || p.distanceTo(end) < win::kLengthTolerance) {
      text = r.text;
      return true;
    }
  }
  return false;
}

namespace {
// Whether an axis of the same curve and label was written before in an
// export that writes each axis once; else it is taken as written.
bool AxisWrittenBefore(TXmlExportContext& dialog, const AxisCurveValues& v) {
  if (!dialog.m_axesOnce) return false;
  // An angle times the radius is a length, so one tolerance fits all six numbers: at radius 2000
  // an angle of 0.5 becomes 1000.
  const double numbers[6] = {v.arc ? v.center[0] : v.start[0], v.arc ? v.center[1] : v.start[1],
                             v.arc ? v.center[2] : v.start[2], v.arc ? v.radius : v.end[0],
                             v.arc ? v.startAngle * v.radius : v.end[1], v.arc ? v.endAngle * v.radius : v.end[2]};
  std::array<long long, 6> cell{};
  for (int i = 0; i < 6; ++i) {
    const double steps = numbers[i] / win::kLengthTolerance;
    // The limit keeps llround within the range of long long, and NaN needs its own test because it
    // compares false with everything. Such a curve counts as new and is not recorded.
    if (!std::isfinite(steps) || std::fabs(steps) > 1e15) return false;  // left to the writer's own checks
    cell[i] = std::llround(steps);
  }
  // The prefix keeps a line and an arc with the same six numbers apart; the label does so for
  // equal curves with different labels.
  const std::wstring kind = std::wstring(v.arc ? L"arc:" : L"line:") + (v.hasLabel ? v.label.str() : L"");
  // The tolerance reaches into the neighbouring steps.
  std::array<long long, 6> probe{};
  // n is read as six base-3 digits (3^6 = 729), each shifting one number by -1, 0 or 1; n = 364 is
  // the cell itself. Rounding alone would miss close values: at a tolerance of 0.001, 0.0004 falls
  // in cell 0 but 0.0006 in cell 1.
  for (int n = 0; n < 729; ++n) {
    for (int i = 0, k = n; i < 6; ++i, k /= 3) probe[i] = cell[i] + k % 3 - 1;
    if (dialog.m_axesWritten.count({kind, probe})) return true;
  }
  dialog.m_axesWritten.insert({kind, cell});
  return false;
}
}  // namespace

// The label is looked up before AxisWrittenBefore runs, since it is part of the key. An empty text
// tells the caller that the axis is already written.
void WriteAxisLineXml(TXmlExportContext& dialog, const AcDbLine* line, CString& text) {
  AxisCurveValues v;
  v.arc = false;
  v.hasLabel = FindAxisLabel(dialog, line, v.label);
  CopyPoint(v.start, line->startPoint());
  CopyPoint(v.end, line->endPoint());
  v.objectId = line->objectId().asOldId();
  v.layer = line->layer();
  v.color = ColorOf(line);
  text = AxisWrittenBefore(dialog, v) ? CString() : BuildAxisCurveXml(v);
}

void WriteAxisArcXml(TXmlExportContext& dialog, const AcDbArc* arc, CString& text) {
  AxisCurveValues v;
  v.arc = true;
  v.hasLabel = FindAxisLabel(dialog, arc, v.label);
  CopyPoint(v.center, arc->center());
  v.radius = arc->radius();
  v.startAngle = arc->startAngle();
  v.endAngle = arc->endAngle();
  v.objectId = arc->objectId().asOldId();
  v.layer = arc->layer();
  v.color = ColorOf(arc);
  text = AxisWrittenBefore(dialog, v) ? CString() : BuildAxisCurveXml(v);
}

bool WriteRaisedWallXml(TXmlExportContext& dialog, const AcDbEntity* entity, CString& categoryText,
                        const AcGeMatrix3d& transform, double floorHeight) {
  if (dialog.m_bSingleFloor) return false;
  const TDbWall* wall = TDbWall::cast(entity);
  if (!wall || wall->GetCatalog() != TWallData::kCatalogOrdinary) return false;
  const double h = wall->GetWallData().GetHeight();
  // With a floor of 3000 and a tolerance of 0.001, a wall of 2800 is raised, while 2999.9995 and
  // 3200 are not. A NaN height fails the comparison and also returns false, which leaves the wall
  // to the ordinary path.
  if (!(h <= floorHeight && std::fabs(h - floorHeight) >= win::kLengthTolerance)) return false;
  std::unique_ptr<TDbWall> copy = CopyOf<TDbWall>(entity);
  if (!copy) return false;
  // The height is changed on the copy, so the wall in the drawing keeps its own.
  copy->GetWallData().SetHeight(floorHeight);
  CString text = copy->GetXmlText(transform);
  PutOwnObjectId(text, entity);
  categoryText += text;
  return true;
}

// The first branch that fits takes the entity: axis layer, raised wall, room, then the general
// texts. Each ends in a single Append of the whole text, so an invalid number drops this entity
// alone.
void WriteEntityXml(TXmlExportContext& dialog, const AcDbEntity* entity, const AcGeMatrix3d& transform,
                    TContentCategories& buffers, double floorHeight) {
  // Whether a value of the element was not finite, told by the values
  // spelt while its text is made (a name such as "nan" is no number).
  const unsigned long long spelt = win::NonFiniteSpelled();
  auto notFinite = [spelt] { return win::NonFiniteSpelled() != spelt; };
  CString section = kDxfAxisCurve;
  // FindConfigCategory replaces section by the name of the category that lists it. If the axis
  // curve is not configured, the entity goes on to the lookup by its DXF name.
  if (wcsstr(entity->layer(), LAY_AXIS) && FindConfigCategory(dialog.m_config, section)) {
    // Only the new text is appended: the category's text can be large.
    CString text;
    const bool line = AcDbLine::cast(entity) != nullptr;
    const bool arc = !line && AcDbArc::cast(entity) != nullptr;
    if (line || arc) {
      std::unique_ptr<AcDbCurve> copy = CopyOf<AcDbCurve>(entity);
      if (copy) {
        // The copy is in no drawing: it takes the colour of its layer
        // from the entity's own drawing.
        if (copy->colorIndex() == 256) copy->setColorIndex(QrnExport::GetLayerColor(entity->layerId()));
        // The move comes before the writers because labels and earlier axes are compared in the
        // exported frame.
        copy->transformBy(transform);
        CString element;
        if (line) WriteAxisLineXml(dialog, AcDbLine::cast(copy.get()), element);
        else WriteAxisArcXml(dialog, AcDbArc::cast(copy.get()), element);
        if (!element.IsEmpty()) PutOwnObjectId(element, entity);
        text += element;
      }
    }
    // An entity on an axis layer that is neither line nor arc also ends here, with an empty text,
    // and is not tried as another kind.
    buffers.Append(section, text, notFinite());
    return;
  }

  section = entity->isA()->dxfName();
  if (!FindConfigCategory(dialog.m_config, section)) return;
  CString text;
  if (WriteRaisedWallXml(dialog, entity, text, transform, floorHeight)) {
    buffers.Append(section, text, notFinite());
    return;
  }
  const TDbSpace* space = TDbSpace::cast(entity);
  std::unique_ptr<TDbSpace> clone;
  // Other kinds of space, and a room whose clone fails, are written by the general branch with
  // their outline unchanged.
  if (space && wcscmp(entity->isA()->dxfName(), L"QRN_SPACE") == 0 && space->GetKind() == TDbSpace::kKindRoom)
    clone.reset(dynamic_cast<TDbSpace*>(space->clone()));
  if (clone) {
    double distance = -20.0;
    if (TDbConfig* config = GetDwgGlobal(entity->database(), AcDb::kForRead)) {
      if (config->GetUnitFlag()) distance = -0.02;
      config->close();
    }
    QZGePoly2D inner;
    // If the offset fails, the clone keeps its full outline and the room is still written.
    if (clone->GetOutlinePoly().Offset(distance, inner)) clone->SetOutline(inner, clone->GetNormal());
    CString element = clone->GetXmlText(transform);
    PutOwnObjectId(element, entity);
    text += element + L"\n";
  } else {
    const AcDbObject* object = entity;
    // The two casts are independent: an entity that passes both gets both texts, one after the
    // other.
    if (const TDbEntity* kernel = TDbEntity::cast(object)) text += kernel->GetXmlText(transform) + L"\n";
    if (const TDbCurveEntity* curve = TDbCurveEntity::cast(object)) text += curve->GetCurveXmlText(transform) + L"\n";
  }
  buffers.Append(section, text, notFinite());
}
