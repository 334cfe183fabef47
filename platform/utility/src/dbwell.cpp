/*
 * Keeps a well's location and radius as members, which go to and from DXF under the class's own
 * subclass marker, while the setters put the other values in the data map. GetXmlText draws on
 * both: the location comes from the member, the rest from the map. SetWellDn is the one setter
 * that also updates a member. A transform has to move the member point and the map points
 * separately.
 */
#include "utility/dbwell.h"

#include "host/dxf.h"
#include "kernel/dwbblock.h"
#include "kernel/xmltree.h"
#include "win/format.h"
#include "win/number_formats.h"
#include "utility/dbwater.h"

ACRX_DXF_DEFINE_MEMBERS(TDbWell, TDbQrnEntity, L"QRN_WELL")

const wchar_t* TDbWell::GetDefaultLayerName() const { return L"WELL"; }

CString TDbWell::GetXmlText(const AcGeMatrix3d& transform) const {
  using F = TMapXmlField;
  const TDbXDataMap& map = GetXDataMap();
  TXmlTree tree;
  HTXMLITEM root = tree.Insert(L"QRN_WELL");
  tree.SetAttribute(root, L"name", L"井");
  // Works on a copy, so exporting with a transform leaves the entity where it is.
  TADSGePoint3d at = location_;
  at.TransformBy(transform);
  tree.InsertText(L"Location", root, win::PointText(at, win::kEntityElementText));
  // The well keeps its elevations in metres, the file in millimetres.
  double up = 0.0, down = 0.0;
  // An elevation that was never set writes no element instead of a zero. An EleUp of 3.5 comes out
  // as 3500.
  if (map.GetAt(L"EleUp", up)) tree.InsertText(L"TopElevation", root, win::RealText(up * 1000.0, win::kEntityElementText));
  if (map.GetAt(L"EleDown", down))
    tree.InsertText(L"BottomElevation", root, win::RealText(down * 1000.0, win::kEntityElementText));
  // The import reads the label's layer under LabelTextStyle and its text
  // style under TextStyle.
  WriteMapXml(tree, root, map,
              {{L"Diameter", L"Dn", F::kReal},
               {L"Blk2D", L"Block2d", F::kText},
               {L"LabelTextStyle", L"LabelLayer", F::kText},
               {L"LabelTextHeight", L"LabelTextHeight", F::kReal},
               {L"Scale", L"Scale", F::kReal},
               {L"TextStyle", L"LabelTextStyle", F::kText},
               {L"LabelDrawable", L"DrawLabel", F::kInt},
               {L"Label", L"WellName", F::kText},
               {L"LabelLoc", L"LabelLocation", F::kPoint}},
              transform);
  WriteCommonXml(tree, root);
  return tree.GetXml();
}

// The base class writes first, then the marker, then the members. dxfInFields reads in the same
// sequence and looks for the same marker text, so the two must change together.
Acad::ErrorStatus TDbWell::dxfOutFields(AcDbDxfFiler* filer) const {
  TDbQrnEntity::dxfOutFields(filer);
  filer->writeString(100, L"TDbWell");
  filer->writePoint3d(10, location_);
  filer->writeDouble(40, radius_);
  return Acad::eOk;
}

Acad::ErrorStatus TDbWell::dxfInFields(AcDbDxfFiler* filer) {
  TDbQrnEntity::dxfInFields(filer);
  // Without the marker the location and radius keep the values they had, and reading still counts
  // as a success.
  if (!filer->atSubclassData(L"TDbWell")) return Acad::eOk;
  AcDbDxfGroup g;
  // Codes other than 10 and 40 are passed over, so an extra group in this section does not stop
  // the reading.
  while (filer->nextInSubclass(g)) {
    if (g.code == 10) location_ = g.point();
    else if (g.code == 40) radius_ = g.real[0];
  }
  return Acad::eOk;
}

// Returns 0 when no height is stored, so callers must be ready for zero.
double TLabelStyle::GetTextHeight() const {
  double height = 0.0;
  map_.GetAt(L"LabelTextHeight", height);
  return height;
}
// Stores the style's name; an id that cannot be opened is stored as an empty name.
void TLabelStyle::SetTextStyleId(const AcDbObjectId& style) { map_.SetAt(L"LabelTextStyle", SymbolRecordName(style)); }

void TDbWell::SetInsert(const TADSGePoint3d& p) { GetXDataMap().SetAt(L"Insert", p.x, p.y, p.z); }
void TDbWell::SetWellEleUp(double elevation) { GetXDataMap().SetAt(L"EleUp", elevation); }
void TDbWell::SetWellEleDown(double elevation) { GetXDataMap().SetAt(L"EleDown", elevation); }
void TDbWell::SetLabelLocation(const TADSGePoint3d& p) { GetXDataMap().SetAt(L"LabelLocation", p.x, p.y, p.z); }
// The map takes any value, but the radius follows only a positive one. A dn of 1000 gives a radius
// of 500; a dn of 0 leaves the previous radius in place.
void TDbWell::SetWellDn(double dn) {
  GetXDataMap().SetAt(L"Dn", dn);
  if (dn > 0.0) radius_ = dn / 2.0;
}
void TDbWell::SetBlock2d(const AcDbObjectId& block) {
  GetXDataMap().SetAt(L"Block2d", QrnExport::GetBlockString(block));
}
void TDbWell::SetHidePipe(int hide) { GetXDataMap().SetAt(L"HidePipe", hide); }
void TDbWell::SetScale(double scale) { GetXDataMap().SetAt(L"Scale", scale); }
void TDbWell::EnableDrawLabel(bool draw, double gap) {
  // Stored as 1 or 0 because the export reads DrawLabel as an integer.
  GetXDataMap().SetAt(L"DrawLabel", draw ? 1 : 0);
  GetXDataMap().SetAt(L"LabelGap", gap);
}
void TDbWell::SetWellName(const CString& name) { GetXDataMap().SetAt(L"WellName", name); }
void TDbWell::SetLabelLayer(const AcDbObjectId& layer) { GetXDataMap().SetAt(L"LabelLayer", SymbolRecordName(layer)); }
void TDbWell::SetNumber(const CString& number) { GetXDataMap().SetAt(L"Number", number); }

// The radius is left alone, so a scaling matrix moves the well without resizing it.
Acad::ErrorStatus TDbWell::transformBy(const AcGeMatrix3d& m) {
  location_.TransformBy(m);
  TransformMapPoint(GetXDataMap(), L"Insert", m);
  TransformMapPoint(GetXDataMap(), L"LabelLocation", m);
  return Acad::eOk;
}

// Spans the square around the circle in the XY plane, flat at the centre's z. A centre of
// (10,20,0) with radius 5 gives (5,15,0) to (15,25,0).
Acad::ErrorStatus TDbWell::getGeomExtents(AcDbExtents& extents) const {
  AcGePoint3d c = location_;
  extents.addPoint(c - AcGeVector3d(radius_, radius_, 0));
  extents.addPoint(c + AcGeVector3d(radius_, radius_, 0));
  return Acad::eOk;
}

namespace {
// Known before any drawing is read.
struct ClassesAtLoad {
  // Registration happens as the global below is constructed.
  ClassesAtLoad() {
    TDbWell::rxInit();
  }
} g_classesAtLoad;
}  // namespace
