/*
 * Keeps the properties of pipe and equipment entities as values under string keys in each entity's
 * data map, and turns that map into XML. The setters write a key, and the getters, transformBy and
 * GetXmlText look up the same literal, so a key changed in one place silently loses its value in
 * the others. Points pass through MapPoint and PutPoint, which hold three doubles under one key. A
 * global object at the end registers both classes while the module loads.
 */
#include "utility/dbwater.h"

#include <cmath>

#include "host/dxf.h"
#include "host/dbsymtb.h"
#include "kernel/dbconfig.h"
#include "kernel/dwbblock.h"
#include "kernel/xmltree.h"

// The quoted names are repeated as separate literals for the XML root elements in the GetXmlText
// methods; changing one does not change the other.
ACRX_DXF_DEFINE_MEMBERS(TDbPipe, TDbQrnEntity, L"QRN_PIPE")
ACRX_DXF_DEFINE_MEMBERS(TDbEquipment, TDbQrnEntity, L"QRN_EQUIPMENTKVB")

namespace {
// The result of GetAt is not checked, so the array starts at zero, and a caller cannot tell a
// missing point from one at the origin.
TADSGePoint3d MapPoint(const TDbXDataMap& map, const wchar_t* key) {
  double xyz[3] = {0, 0, 0};
  map.GetAt(key, xyz);
  return TADSGePoint3d(xyz);
}
void PutPoint(TDbXDataMap& map, const wchar_t* key, const TADSGePoint3d& p) { map.SetAt(key, p.x, p.y, p.z); }
}  // namespace

// A key that is absent stays absent, so a transform never creates a point that was not set. The
// early return also keeps the uninitialised array from being used.
void TransformMapPoint(TDbXDataMap& map, const wchar_t* key, const AcGeMatrix3d& m) {
  double xyz[3];
  if (!map.GetAt(key, xyz)) return;
  AcGePoint3d p(xyz[0], xyz[1], xyz[2]);
  p.transformBy(m);
  map.SetAt(key, p.x, p.y, p.z);
}

// Gives an empty string when the id does not open as a symbol table record. The name is taken into
// a CString before close, because the record must not be touched afterwards.
CString SymbolRecordName(const AcDbObjectId& id) {
  AcDbSymbolTableRecord* record = nullptr;
  if (acdbOpenObject(record, id, AcDb::kForRead) != Acad::eOk) return CString();
  CString name = record->getName();
  record->close();
  return name;
}

const wchar_t* TDbPipe::GetDefaultLayerName() const { return L"PIPE_OTHER"; }

// The fix and link values sit under their own keys beside the point, and all three are overwritten
// together. SetEndPoint mirrors this with the End keys.
void TDbPipe::SetStartPoint(const TADSGePoint3d& p, int fix, int link) {
  TDbXDataMap& map = GetXDataMap();
  PutPoint(map, L"Start", p);
  map.SetAt(L"StartFix", fix);
  map.SetAt(L"StartLink", link);
}
void TDbPipe::SetEndPoint(const TADSGePoint3d& p, int fix, int link) {
  TDbXDataMap& map = GetXDataMap();
  PutPoint(map, L"End", p);
  map.SetAt(L"EndFix", fix);
  map.SetAt(L"EndLink", link);
}
TADSGePoint3d TDbPipe::GetStartPoint() const { return MapPoint(GetXDataMap(), L"Start"); }
TADSGePoint3d TDbPipe::GetEndPoint() const { return MapPoint(GetXDataMap(), L"End"); }
void TDbPipe::SetDnDiameter(double dn) { GetXDataMap().SetAt(L"Dn", dn); }
void TDbPipe::SetModelType(int type) { GetXDataMap().SetAt(L"ModelType", type); }
// The ends must agree in x and y within 1e-6 and differ in z by more than that. From (5,5,0) to
// (5,5,3) is vertical; a pipe of zero length is not, and neither is one whose ends were never set.
bool TDbPipe::IsVertical() const {
  const TADSGePoint3d s = GetStartPoint(), e = GetEndPoint();
  return std::fabs(s.x - e.x) < 1e-6 && std::fabs(s.y - e.y) < 1e-6 && std::fabs(s.z - e.z) > 1e-6;
}
void TDbPipe::SetRadius(double r) { GetXDataMap().SetAt(L"Radius", r); }
void TDbPipe::SetRadiusIn(double r) { GetXDataMap().SetAt(L"RadiusIn", r); }
void TDbPipe::EnableDrawLabel(int draw) { GetXDataMap().SetAt(L"DrawLabel", draw); }
void TDbPipe::SetLabel(const CString& text) { GetXDataMap().SetAt(L"Label", text); }
void TDbPipe::SetLabelLocation(const TADSGePoint3d& p) { PutPoint(GetXDataMap(), L"LabelLocation", p); }
void TDbPipe::SetPipeDnDimType(unsigned short type) { GetXDataMap().SetAt(L"DnDimType", int(type)); }
void TDbPipe::SetPipeGradientDimType(unsigned short type) { GetXDataMap().SetAt(L"GradientDimType", int(type)); }
void TDbPipe::SetPipeLenDimType(unsigned short type) { GetXDataMap().SetAt(L"LenDimType", int(type)); }
// The key is spelled LableDrawType, and any reader of the map has to use that spelling.
void TDbPipe::SetPipeLableDrawType(unsigned short type) { GetXDataMap().SetAt(L"LableDrawType", int(type)); }
// The key here is DimSeparatorType, which does not follow the method's name.
void TDbPipe::SetPipeDimLableType(unsigned short type) { GetXDataMap().SetAt(L"DimSeparatorType", int(type)); }
// The name of the style is stored, not its id, so renaming the style later does not update the
// pipe.
void TDbPipe::SetTextStyle(const AcDbObjectId& style) { GetXDataMap().SetAt(L"TextStyle", SymbolRecordName(style)); }

// Only the label point is handled here, after the base class has done its part. A pipe without a
// label location stays without one.
Acad::ErrorStatus TDbPipe::transformBy(const AcGeMatrix3d& m) {
  TDbInterfacesObj::transformBy(m);
  TransformMapPoint(GetXDataMap(), L"LabelLocation", m);
  return Acad::eOk;
}

CString TDbPipe::GetXmlText(const AcGeMatrix3d& transform) const {
  using F = TMapXmlField;
  // The system word whose layer the import gives a pipe, by the layer.
  struct System {
    // Holds the address of the layer name variable, not its value, so the static table sees
    // whatever the variable contains at each call.
    const wchar_t* const* layer;
    const wchar_t* word;
  };
  static const System kSystems[] = {
      {&LAY_PIPE_FEED, L"给水"}, {&LAY_PIPE_SPRINKLE, L"喷淋"}, {&LAY_PIPE_FIRE, L"消防"}, {&LAY_PIPE_DIRT, L"污水"},
      {&LAY_PIPE_USELESS, L"废水"}, {&LAY_PIPE_USED, L"中水"}, {&LAY_PIPE_RAIN, L"雨水"},
  };
  const CString layerName = layer() ? layer() : L"";
  // A layer outside the table leaves this empty, and the Style element is then still written, with
  // empty text.
  const wchar_t* system = L"";
  // The comparison ignores case. There is no break, so if two variables hold the same layer name
  // the later row wins.
  for (const System& s : kSystems)
    if (layerName.CompareNoCase(*s.layer) == 0) system = s.word;
  TXmlTree tree;
  HTXMLITEM root = tree.Insert(L"QRN_PIPE");
  tree.SetAttribute(root, L"name", L"管道");
  // Each row gives the element path, the map key it is filled from and the kind of value. The key
  // must match the setter's literal, as Dn does in SetDnDiameter.
  WriteMapXml(tree, root, GetXDataMap(),
              {{L"Position/Start_point1", L"Start", F::kPoint},
               {L"Position/End_point1", L"End", F::kPoint},
               {L"Pipe_caliber", L"Dn", F::kReal}},
              transform);
  tree.InsertText(L"Style", root, system);
  WriteCommonXml(tree, root);
  return tree.GetXml();
}

CString TDbEquipment::GetXmlText(const AcGeMatrix3d& transform) const {
  using F = TMapXmlField;
  TXmlTree tree;
  HTXMLITEM root = tree.Insert(L"QRN_EQUIPMENTKVB");
  tree.SetAttribute(root, L"name", L"喷头");
  // PipeLength is exported as Length. The two block rows carry the strings stored by SetBlock2d
  // and SetBlock3d.
  WriteMapXml(tree, root, GetXDataMap(),
              {{L"Center_point", L"Location", F::kPoint},
               {L"Length", L"PipeLength", F::kReal},
               {L"Block/Block_2D", L"Block2d", F::kText},
               {L"Block/Block_3D", L"Block3d", F::kText}},
              transform);
  WriteCommonXml(tree, root);
  return tree.GetXml();
}

const wchar_t* TDbEquipment::GetDefaultLayerName() const { return L"EQ_SPRINKLE"; }

void TDbEquipment::SetLocation(const TADSGePoint3d& p) { PutPoint(GetXDataMap(), L"Location", p); }
TADSGePoint3d TDbEquipment::GetLocation() const { return MapPoint(GetXDataMap(), L"Location"); }
void TDbEquipment::SetPipeLength(double length) { GetXDataMap().SetAt(L"PipeLength", length); }
void TDbEquipment::SetBlock2d(const AcDbObjectId& block) {
  GetXDataMap().SetAt(L"Block2d", QrnExport::GetBlockString(block));
}
// A null id is stored as an empty string without asking GetBlockString. Both arms are CString so
// that the conditional has a single type.
void TDbEquipment::SetBlock3d(const AcDbObjectId& block) {
  GetXDataMap().SetAt(L"Block3d", block.isNull() ? CString() : CString(QrnExport::GetBlockString(block)));
}
void TDbEquipment::SetScale(double scale) { GetXDataMap().SetAt(L"Scale", scale); }
void TDbEquipment::SetHidePipe(int hide) { GetXDataMap().SetAt(L"HidePipe", hide); }

// Moves the location only. PipeLength and Scale keep their values even when the matrix scales.
Acad::ErrorStatus TDbEquipment::transformBy(const AcGeMatrix3d& m) {
  TransformMapPoint(GetXDataMap(), L"Location", m);
  return Acad::eOk;
}
// Adds the single insertion point, so neither the block's size nor the pipe length counts towards
// the extents.
Acad::ErrorStatus TDbEquipment::getGeomExtents(AcDbExtents& extents) const {
  extents.addPoint(GetLocation());
  return Acad::eOk;
}

namespace {
// Known before any drawing is read.
struct ClassesAtLoad {
  // Runs during static initialisation, when g_classesAtLoad is constructed.
  ClassesAtLoad() {
    TDbPipe::rxInit();
    TDbEquipment::rxInit();
  }
} g_classesAtLoad;
}  // namespace
