// Columns, straight and arc stairs, ascents and handrails: one kernel
// entity each from a handful of values.
#include "import/arch_builder.h"
#include "import/xml_access.h"
#include "kernel/dbconfig.h"
#include "kernel/dbrail.h"
#include "kernel/dbstair.h"
#include "win/format.h"

namespace {
// Pairs a material word with the kernel's code; several words may share one code.
struct ColumnMaterial {
  const wchar_t* word;
  int code;
};
const ColumnMaterial kColumnMaterials[] = {
    {L"钢筋砼", TColumnData::kConcrete}, {L"混凝土", TColumnData::kConcrete}, {L"砖", TColumnData::kBrick},
    {L"耐火砖", TColumnData::kBrick},    {L"石材", TColumnData::kStone},      {L"毛石", TColumnData::kStone},
    {L"金属", TColumnData::kMetal},
};

// Any other word leaves the kernel's default material.
int ColumnMaterialCode(const CString& word) {
  // The whole word must match, not just its beginning, so the order of the rows doesn't matter.
  for (const ColumnMaterial& m : kColumnMaterials)
    if (word == m.word) return m.code;
  return TColumnData::kDefault;
}

struct ColumnShape {
  const wchar_t* word;
  int shape;
};
// The word must open the text: "方矩形" is no rectangle.
const ColumnShape kColumnShapes[] = {
    {L"矩形", TColumnData::kRectangle}, {L"圆形", TColumnData::kCircle}, {L"异形柱", TColumnData::kIrregular}};

// `shape` is written only when a row matches, so the caller may use it only after a true result.
bool ColumnShapeOf(const CString& text, int& shape) {
  for (const ColumnShape& s : kColumnShapes)
    if (text.Find(s.word) == 0) {
      shape = s.shape;
      return true;
    }
  return false;
}

// Works on a copy, so the caller's point keeps its height.
TADSGePoint3d Raised(AcGePoint3d p, double z) { return TADSGePoint3d(p.x, p.y, p.z + z); }

// A circle as a closed outline of two half arcs.
QZGePoly2D CircleOutline(const TADSGePoint3d& center, double radius) {
  // A bulge is the tangent of a quarter of the arc's angle, so 1.0 is a half circle. For centre
  // (0, 0) and radius 5 the nodes are (5, 0) and (-5, 0); the second arc leads back to the first
  // node only once the outline is closed.
  QZGePoly2D outline;
  outline.AppendNode(TADSGePoint3d(center.x + radius, center.y, center.z), 1.0);
  outline.AppendNode(TADSGePoint3d(center.x - radius, center.y, center.z), 1.0);
  outline.SetClosed();
  return outline;
}

// Nodes Point_k with the bulges Ang_k, for k = 1, 2, ... while Point_k is
// there (and Ang_k too, when `bulgeRequired`); z added to each node.
QZGePoly2D ReadBaseline(const IXMLDOMNodePtr& element, const wchar_t* prefix, double z, bool bulgeRequired) {
  QZGePoly2D path;
  for (int k = 1;; ++k) {
    AcGePoint3d p;
    if (!GetXmlNodeXYZ(element, win::Format(L"%s/Point_%d", prefix, k).c_str(), p)) break;
    double bulge = 0.0;
    // Without `bulgeRequired` a missing bulge leaves 0, a straight segment. With it, the point
    // just read is dropped and the path ends before it.
    if (!GetXmlNodeDouble(element, win::Format(L"%s/Ang_%d", prefix, k).c_str(), bulge) && bulgeRequired) break;
    path.AppendNode(Raised(p, z), bulge);
  }
  return path;
}

void PutOnLayer(AcDbEntity& entity, const wchar_t* layer) { entity.setLayer(InitLayer(layer, 1)); }
}  // namespace

// The shape word decides how the outline is read and where the default location lies; an unknown
// shape builds nothing. The data is filled through the reference held by the new column, so the
// column must stay alive until the last setter has run.
void BuildColumn(XmlElementBuild& build) {
  const IXMLDOMNodePtr& element = build.element;
  const double z = build.z;
  XmlEntityList& result = build.result;
  CString property;
  GetXmlNodeText(element, L"./Property", property);
  int shape = 0;
  if (!ColumnShapeOf(property, shape)) return;
  auto column = std::make_unique<TDbColumn>();
  TColumnData& data = column->GetColumnData();
  const double height = ReadXmlDouble(element, L"./Height/Net_height");
  const double bottom = ReadXmlDouble(element, L"./Height/Bottom_height");

  CString material;
  GetXmlNodeText(element, L"./Property/Material", material);
  material.TrimLeft();
  // An empty material leaves both the code and the map entries unset.
  if (!material.IsEmpty()) {
    data.SetMaterial(ColumnMaterialCode(material));
    // The material is stored as its own word, not as the code, so words that share a code remain
    // distinct. This key is for rectangles only; the next one is written for every shape.
    if (shape == TColumnData::kRectangle) column->GetXDataMap().SetAt(L"Q77s5", material);
    column->GetXDataMap().SetAt(L"Q77s1", material);
  }

  QZGePoly2D outline;
  TADSGePoint3d location;
  if (shape == TColumnData::kRectangle) {
    // The four corners are joined by straight edges, each with bulge 0.
    for (int k = 1; k <= 4; ++k)
      outline.AppendNode(Raised(ReadXmlPoint(element, win::Format(L"./Property/Baseline/Point_%d", k).c_str()), z), 0.0);
    outline.SetClosed();
    // Points 0 and 2 are opposite corners, so their midpoint is the centre of the rectangle: (0,
    // 0) and (400, 600) give (200, 300). The heights already contain z and are averaged too.
    const TADSGePoint3d& a = outline.GetPoint(0);
    const TADSGePoint3d& c = outline.GetPoint(2);
    location = TADSGePoint3d((a.x + c.x) / 2, (a.y + c.y) / 2, (a.z + c.z) / 2);
  } else if (shape == TColumnData::kCircle) {
    location = Raised(ReadXmlPoint(element, L"./Property/Circle/Center_point"), z);
    // The file gives a diameter and the outline needs a radius: 500 becomes 250.
    outline = CircleOutline(location, ReadXmlDouble(element, L"./Property/Circle/Diameter") * 0.5);
  } else {
    // Bulges are optional here, so an outline given by points alone has straight sides. Fewer than
    // two nodes enclose nothing, and the column is dropped.
    outline = ReadBaseline(element, L"./Property/Baseline", z, false);
    if (outline.GetNodeNum() < 2) return;
    if (outline.GetNodeNum() == 2) {
      // Closed through the host's polyline, as any two-node outline would be.
      std::unique_ptr<AcDbPolyline> curve(outline.AsAcDbCurve());
      curve->setClosed(true);
      outline.SetAcDbCurve(curve.get());
    } else {
      outline.SetClosed();
    }
    // An irregular outline has no simple centre, so the kernel is asked for a point inside it.
    location = outline.GetInsidePoint();
  }
  // The base is raised by the same z as the outline and the location; the height is a length and
  // stays as read.
  data.SetElevation(bottom + z);
  data.SetHeight(height);
  data.SetOutlinePoly(outline);
  data.SetSectionShape(shape);
  PutOnLayer(*column, column->GetDefaultLayerName());
  AcGePoint3d given;
  // A location in the file replaces the one derived from the outline, and is raised likewise.
  if (GetXmlNodeXYZ(element, L"./Location", given)) location = Raised(given, z);
  data.SetLocation(location);
  result.push_back(std::move(column));
}

// No value is tested here: a stair is added for every element that arrives, with whatever the
// readers return.
void BuildLineStair(XmlElementBuild& build) {
  const IXMLDOMNodePtr& element = build.element;
  const double z = build.z;
  XmlEntityList& result = build.result;
  auto stair = std::make_unique<TDbLineStair>();
  stair->SetStairWidth(ReadXmlDouble(element, L"./StairWidth"));
  stair->SetStepWidth(ReadXmlDouble(element, L"./StepWidth"));
  stair->SetStepHeight(ReadXmlDouble(element, L"./StepHeight"));
  stair->SetStepNum(ReadXmlInt(element, L"./StepNum"));
  // The level is added twice on purpose, once to the location and once to the elevation below,
  // since the stair holds them as separate values.
  stair->SetLocation(Raised(ReadXmlPoint(element, L"./Location"), z));
  stair->SetRotation(ReadXmlDouble(element, L"./Angle"));
  PutOnLayer(*stair, LAY_STAIR);
  // Both side beams are set to 1 for every stair; nothing is read from the file for them.
  stair->SetSideBeam(0, 1);
  stair->SetSideBeam(1, 1);
  stair->SetElevation(ReadXmlDouble(element, L"./Elevation") + z);
  result.push_back(std::move(stair));
}

// Size comes from two radii and the opening from a start angle and a central angle, which is
// passed on as the sweep rather than as an end angle. The angles go to the stair in the unit of
// the file.
void BuildArcStair(XmlElementBuild& build) {
  const IXMLDOMNodePtr& element = build.element;
  const double z = build.z;
  XmlEntityList& result = build.result;
  auto stair = std::make_unique<TDbArcStair>();
  stair->SetStepHeight(ReadXmlDouble(element, L"./StepHeight"));
  stair->SetStepNum(ReadXmlInt(element, L"./StepNum"));
  PutOnLayer(*stair, LAY_STAIR);
  stair->SetRadiusOut(ReadXmlDouble(element, L"./ExcircleRadius"));
  stair->SetRadiusIn(ReadXmlDouble(element, L"./InnerCircleRadius"));
  stair->SetStartAngle(ReadXmlDouble(element, L"./StartAngle"));
  stair->SetSweepAngle(ReadXmlDouble(element, L"./CentralAngle"));
  stair->SetCenter(TADSGePoint3d(ReadXmlPoint(element, L"./Location")));  // as read: only the elevation is raised
  stair->SetElevation(ReadXmlDouble(element, L"./Elevation") + z);
  stair->SetSideBeam(0, 1);
  stair->SetSideBeam(1, 1);
  result.push_back(std::move(stair));
}

void BuildAscent(XmlElementBuild& build) {
  const IXMLDOMNodePtr& element = build.element;
  const double z = build.z;
  XmlEntityList& result = build.result;
  auto ascent = std::make_unique<TDbAscent>();
  ascent->SetWidth(ReadXmlDouble(element, L"./Width"));
  ascent->SetHeight(ReadXmlDouble(element, L"./Height"));
  ascent->SetLength(ReadXmlDouble(element, L"./Length"));
  ascent->SetIdent(ReadXmlDouble(element, L"./Ident"));
  // Flags are reduced to 0 or 1, so a 2 or -1 in the file counts as set.
  ascent->SetSlant(ReadXmlInt(element, L"./Slant") != 0 ? 1 : 0);
  // Index 0 takes the left side and index 1 the right.
  ascent->SetAlignment(0, ReadXmlInt(element, L"./LeftAlign") != 0 ? 1 : 0);
  ascent->SetAlignment(1, ReadXmlInt(element, L"./RightAlign") != 0 ? 1 : 0);
  ascent->SetLocation(Raised(ReadXmlPoint(element, L"./Location"), z));
  ascent->SetRotation(ReadXmlDouble(element, L"./Angle"));
  PutOnLayer(*ascent, LAY_STAIR);
  result.push_back(std::move(ascent));
}

// The path is read before the handrail is made, so one with fewer than two nodes creates no
// entity. Here each point needs its bulge: if Ang_3 is absent, the path ends after the second
// point.
void BuildHandRail(XmlElementBuild& build) {
  const IXMLDOMNodePtr& element = build.element;
  const double z = build.z;
  XmlEntityList& result = build.result;
  QZGePoly2D path = ReadBaseline(element, L"./Baseline", z, true);  // left open
  if (path.GetNodeNum() < 2) return;
  auto handrail = std::make_unique<TDbHandRail>();
  handrail->SetWidth(ReadXmlDouble(element, L"./Width"));
  handrail->SetHeight(ReadXmlDouble(element, L"./Height"));
  // Only the low byte is kept: 258 becomes 2 and -1 becomes 255.
  handrail->SetAlignment(static_cast<BYTE>(ReadXmlInt(element, L"./AlignType") & 0xff));
  // The cast has the outline set through the base class's SetOutline. The second argument is the
  // upward direction, so the path lies in a horizontal plane.
  static_cast<TEntityBase*>(handrail.get())->SetOutline(path, TADSGePoint3d(0, 0, 1));
  handrail->SetHas3D(ReadXmlInt(element, L"./Show3D"));
  handrail->SetHas2D(ReadXmlInt(element, L"./Show2D"));
  PutOnLayer(*handrail, LAY_HANDRAIL);
  result.push_back(std::move(handrail));
}
