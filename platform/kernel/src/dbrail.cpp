/*
 * Files handrails and rails to DXF and back, and writes the handrail's XML element. Both leave the
 * path to the shared WritePath and ReadPath and handle just their own fields here. The two classes
 * number those fields separately: 72, for instance, is has3d_ in a handrail but has2d_ in a rail.
 */
#include "kernel/dbrail.h"

#include "host/dxf.h"
#include "kernel/dbconfig.h"
#include "kernel/xmltree.h"
#include "win/format.h"
#include "win/number_formats.h"

const wchar_t* LAY_RAIL = L"RAIL";

ACRX_DXF_DEFINE_MEMBERS(TDbHandRail, TDbQrnEntity, L"QRN_HANDRAIL")
ACRX_DXF_DEFINE_MEMBERS(TDbRail, TDbQrnEntity, L"QRN_RAIL")

const wchar_t* TDbHandRail::GetDefaultLayerName() const { return LAY_HANDRAIL; }

CString TDbHandRail::GetXmlText(const AcGeMatrix3d& transform) const {
  // The path is copied out before the transform, so the stored one keeps its place.
  QZGePoly2D path;
  GetOutline(path);
  path.TransformBy(transform);
  TXmlTree tree;
  HTXMLITEM root = tree.Insert(L"QRN_HANDRAIL");
  tree.SetAttribute(root, L"name", L"扶手");
  auto leaf = [&tree](HTXMLITEM parent, const std::wstring& tag, const std::wstring& text) {
    tree.InsertText(tag.c_str(), parent, text.c_str());
  };
  HTXMLITEM base = tree.Insert(L"Baseline", root);
  for (int i = 0; i < path.GetNodeNum(); ++i) {
    // Tags count from 1, so node 0 gives Point_1 and Ang_1. Ang holds the bulge, the tangent of a
    // quarter of the arc's angle: 0 for a straight edge, 1 for a half circle.
    const TADSGePoint3d& p = path.GetPoint(i);
    leaf(base, win::Format(L"Point_%d", i + 1), win::PointText(p, win::kEntityElementText).str());
    leaf(base, win::Format(L"Ang_%d", i + 1), win::RealText(path.GetBulge(i), win::kEntityElementText).str());
  }
  leaf(root, L"Height", win::RealText(height_, win::kEntityElementText).str());
  leaf(root, L"Width", win::RealText(width_, win::kEntityElementText).str());
  leaf(root, L"AlignType", win::Format(L"%d", alignment_));
  leaf(root, L"Show2D", win::Format(L"%d", has2d_));
  leaf(root, L"Show3D", win::Format(L"%d", has3d_));
  WriteCommonXml(tree, root);
  return tree.GetXml();
}

Acad::ErrorStatus TDbHandRail::dxfOutFields(AcDbDxfFiler* filer) const {
  TDbQrnEntity::dxfOutFields(filer);
  filer->writeString(100, L"TDbHandRail");
  // The path takes codes 10, 42, 90, 91, 210 and 290. A field added below must use another number,
  // or ReadPath would take its group on the way back in.
  WritePath(filer);
  filer->writeDouble(40, height_);
  filer->writeDouble(41, width_);
  filer->writeDouble(43, thickness_);
  filer->writeInt16(70, alignment_);
  filer->writeInt16(71, static_cast<int16_t>(has2d_));
  filer->writeInt16(72, static_cast<int16_t>(has3d_));
  return Acad::eOk;
}

Acad::ErrorStatus TDbHandRail::dxfInFields(AcDbDxfFiler* filer) {
  TDbQrnEntity::dxfInFields(filer);
  // A record without this section is accepted, and the handrail's own fields stay as they were.
  if (!filer->atSubclassData(L"TDbHandRail")) return Acad::eOk;
  AcDbDxfGroup g;
  while (filer->nextInSubclass(g)) {
    // True means the group belonged to the path, even if it was a bulge with no node yet, so it
    // must not be tested further.
    if (ReadPath(g)) continue;
    if (g.code == 40) height_ = g.real[0];
    else if (g.code == 41) width_ = g.real[0];
    else if (g.code == 43) thickness_ = g.real[0];
    else if (g.code == 70) alignment_ = static_cast<BYTE>(g.integer);
    else if (g.code == 71) has2d_ = static_cast<int>(g.integer);
    else if (g.code == 72) has3d_ = static_cast<int>(g.integer);
  }
  return Acad::eOk;
}

Acad::ErrorStatus TDbRail::dxfOutFields(AcDbDxfFiler* filer) const {
  TDbQrnEntity::dxfOutFields(filer);
  filer->writeString(100, L"TDbRail");
  // Written ahead of the rail's own groups; the reader does not depend on that order, because it
  // sorts groups by code.
  WritePath(filer);
  filer->writeObjectId(340, unit_);
  filer->writeDouble(40, initDist_);
  filer->writeDouble(41, unitWidth_);
  filer->writeInt16(70, static_cast<int16_t>(leftAlign_));
  filer->writeInt16(71, static_cast<int16_t>(autoExpand_));
  filer->writeInt16(72, static_cast<int16_t>(has2d_));
  filer->writeInt16(73, static_cast<int16_t>(has3d_));
  return Acad::eOk;
}

Acad::ErrorStatus TDbRail::dxfInFields(AcDbDxfFiler* filer) {
  TDbQrnEntity::dxfInFields(filer);
  if (!filer->atSubclassData(L"TDbRail")) return Acad::eOk;
  AcDbDxfGroup g;
  while (filer->nextInSubclass(g)) {
    // The path has first claim on each group; the codes below do not overlap with its own.
    if (ReadPath(g)) continue;
    switch (g.code) {
      case 340: unit_ = filer->objectId(g); break;
      case 40: initDist_ = g.real[0]; break;
      case 41: unitWidth_ = g.real[0]; break;
      case 70: leftAlign_ = static_cast<int>(g.integer); break;
      case 71: autoExpand_ = static_cast<int>(g.integer); break;
      case 72: has2d_ = static_cast<int>(g.integer); break;
      case 73: has3d_ = static_cast<int>(g.integer); break;
      default: break;
    }
  }
  return Acad::eOk;
}

namespace {
// Known before any drawing is read.
struct ClassesAtLoad {
  ClassesAtLoad() {
    // Both classes need their own call: registering one does not make the other's DXF name known.
    TDbHandRail::rxInit();
    TDbRail::rxInit();
  }
} g_classesAtLoad;
}  // namespace
