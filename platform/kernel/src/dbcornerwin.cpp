/*
 * Places, exports and stores a corner window, a window with two legs. Per-leg values sit in
 * two-element arrays, where index 0 and index 1 keep meaning the same leg in the label placement,
 * the XML text and the DXF groups. The DXF writer and reader are a pair tied by group code, and a
 * static object registers the class at load so that drawings can create it.
 */
#include "kernel/dbcornerwin.h"

#include "host/dxf.h"
#include "kernel/dbconfig.h"
#include "kernel/xmltree.h"
#include "win/format.h"
#include "win/number_formats.h"

ACRX_DXF_DEFINE_MEMBERS(TDbCornerWin, TDbQrnEntity, L"QRN_CORNER_WINDOW")

const wchar_t* TDbCornerWin::GetDefaultLayerName() const { return LAY_WIN; }

// Puts the label beside the middle of the longer leg, 300 beyond its protrusion; equal legs use
// leg 0. With position (0,0), lengths 1500 and 1800 and protrude_[1] of 600, leg 1 is chosen, half
// is 900, off is 900, and the label lands at (-900, 900).
TADSGePoint3d TDbCornerWin::GetDefaultLabPos() const {
  const int leg = length_[1] > length_[0] ? 1 : 0;
  const double half = length_[leg] / 2.0, off = protrude_[leg] + 300.0;
  return leg ? TADSGePoint3d(position_.x - off, position_.y + half, position_.z)
             : TADSGePoint3d(position_.x + half, position_.y - off, position_.z);
}

CString TDbCornerWin::GetXmlText(const AcGeMatrix3d& transform) const {
  // A copy is transformed, so exporting leaves the entity unmoved. Only the centre goes through
  // the matrix; sizes are written as stored.
  TADSGePoint3d center = position_;
  center.TransformBy(transform);
  TXmlTree tree;
  HTXMLITEM root = tree.Insert(L"QRN_CORNER_WINDOW");
  tree.SetAttribute(root, L"name", L"转角窗");
  auto leaf = [&](const wchar_t* tag, const CString& text) { tree.SetItemText(tree.Insert(tag, root), text); };
  leaf(L"Height", win::RealText(height_, win::kModelFileElement));
  leaf(L"Center_point", win::Format(L"%f,%f,%f", center.x, center.y, center.z).c_str());
  leaf(L"Protrude1", win::RealText(protrude_[0], win::kModelFileElement));
  leaf(L"Protrude2", win::RealText(protrude_[1], win::kModelFileElement));
  leaf(L"Extrude1", win::RealText(extrude_[0], win::kModelFileElement));
  leaf(L"Extrude2", win::RealText(extrude_[1], win::kModelFileElement));
  leaf(L"Length1", win::RealText(length_[0], win::kModelFileElement));
  leaf(L"Length2", win::RealText(length_[1], win::kModelFileElement));
  if (!label_.IsEmpty()) leaf(L"Label", label_);
  // The Link_WALL element is written even when neither wall is linked; null ids merely add no
  // Link_ID child.
  HTXMLITEM links = tree.Insert(L"Link_WALL", root);
  for (const AcDbObjectId& wall : walls_)
    if (!wall.isNull()) tree.SetItemText(tree.Insert(L"Link_ID", links), win::Format(L"%ld", wall.asOldId()).c_str());
  WriteCommonXml(tree, root);
  return tree.GetXml();
}

Acad::ErrorStatus TDbCornerWin::transformBy(const AcGeMatrix3d& m) {
  position_.TransformBy(m);
  // The label has a stored position of its own, so it must go through the same matrix to stay
  // beside the window.
  labelPosition_.TransformBy(m);
  return Acad::eOk;
}

Acad::ErrorStatus TDbCornerWin::dxfOutFields(AcDbDxfFiler* filer) const {
  TDbQrnEntity::dxfOutFields(filer);
  filer->writeString(100, L"TDbCornerWin");
  filer->writeObjectId(330, walls_[0]);
  filer->writeObjectId(331, walls_[1]);
  filer->writeDouble(40, height_);
  filer->writePoint3d(10, position_.AsAcGePoint3d());
  // Unsigned flags pass through a signed group and are cast back in dxfInFields, keeping the top
  // bit.
  filer->writeInt32(90, static_cast<int32_t>(flags_));
  filer->writeDouble(41, protrude_[0]);
  filer->writeDouble(42, protrude_[1]);
  filer->writeDouble(43, extrude_[0]);
  filer->writeDouble(44, extrude_[1]);
  filer->writeDouble(45, length_[0]);
  filer->writeDouble(46, length_[1]);
  filer->writeObjectId(340, glassLayer_);
  filer->writeObjectId(341, frameLayer_);
  filer->writeObjectId(342, labelLayer_);
  filer->writeObjectId(343, labelStyle_);
  filer->writeString(1, label_.str());
  filer->writePoint3d(11, labelPosition_.AsAcGePoint3d());
  return Acad::eOk;
}

Acad::ErrorStatus TDbCornerWin::dxfInFields(AcDbDxfFiler* filer) {
  TDbQrnEntity::dxfInFields(filer);
  // Data without this subclass section is accepted, and the fields keep the values they had.
  if (!filer->atSubclassData(L"TDbCornerWin")) return Acad::eOk;
  AcDbDxfGroup g;
  // Groups are matched by code, so their order is free. A code changed here must change in
  // dxfOutFields too.
  while (filer->nextInSubclass(g)) {
    switch (g.code) {
      case 330: walls_[0] = filer->objectId(g); break;
      case 331: walls_[1] = filer->objectId(g); break;
      case 40: height_ = g.real[0]; break;
      case 10: position_ = g.point(); break;
      case 90: flags_ = static_cast<unsigned int>(g.integer); break;
      case 41: protrude_[0] = g.real[0]; break;
      case 42: protrude_[1] = g.real[0]; break;
      case 43: extrude_[0] = g.real[0]; break;
      case 44: extrude_[1] = g.real[0]; break;
      case 45: length_[0] = g.real[0]; break;
      case 46: length_[1] = g.real[0]; break;
      case 340: glassLayer_ = filer->objectId(g); break;
      case 341: frameLayer_ = filer->objectId(g); break;
      case 342: labelLayer_ = filer->objectId(g); break;
      case 343: labelStyle_ = filer->objectId(g); break;
      case 1: label_ = g.text.c_str(); break;
      case 11: labelPosition_ = g.point(); break;
      default: break;
    }
  }
  return Acad::eOk;
}

namespace {
// Known before any drawing is read.
struct ClassesAtLoad {
  ClassesAtLoad() {
    TDbCornerWin::rxInit();
  }
} g_classesAtLoad;
}  // namespace
