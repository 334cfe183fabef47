// Columns, stairs and ascents: filing, transforms and element texts.
#include "kernel/dbstair.h"

#include <cmath>

#include "host/dxf.h"
#include "kernel/dbconfig.h"
#include "kernel/xmltree.h"
#include "win/format.h"

ACRX_DXF_DEFINE_MEMBERS(TDbColumn, TDbQrnEntity, L"QRN_COLUMN")
ACRX_DXF_DEFINE_MEMBERS(TDbLineStair, TDbQrnEntity, L"QRN_LINESTAIR")
ACRX_DXF_DEFINE_MEMBERS(TDbArcStair, TDbQrnEntity, L"QRN_ARCSTAIR")
ACRX_DXF_DEFINE_MEMBERS(TDbAscent, TDbQrnEntity, L"QRN_ASCENT")

namespace {
CString Num(double v) { return CString(win::Format(L"%.17g", v)); }
CString Int(int v) { return CString(win::Format(L"%d", v)); }
CString Xyz(const TADSGePoint3d& p) { return CString(win::Format(L"%.17g,%.17g,%.17g", p.x, p.y, p.z)); }

TADSGePoint3d Moved(TADSGePoint3d p, const AcGeMatrix3d& m) { return p.TransformBy(m); }
// A plan angle turned by the transform's rotation about Z.
double TurnedAngle(double angle, const AcGeMatrix3d& m) {
  AcGeVector3d v(std::cos(angle), std::sin(angle), 0.0);
  v.transformBy(m);
  return std::atan2(v.y, v.x);
}
double Level(double z, const AcGeMatrix3d& m) { return Moved(TADSGePoint3d(0, 0, z), m).z; }

// Material codes back to the words the import maps them from.
const wchar_t* MaterialWord(int code) {
  switch (code) {
    case TColumnData::kBrick: return L"砖";
    case TColumnData::kStone: return L"石材";
    case TColumnData::kConcrete: return L"钢筋砼";
    case TColumnData::kMetal: return L"金属";
    default: return nullptr;
  }
}

}  // namespace

// ---- column ----

bool TDbColumn::GetOutline(QZGePoly2D& outline) const {
  outline = data_.outline_;
  return true;
}

const wchar_t* TDbColumn::GetDefaultLayerName() const { return LAY_COLUMN; }

CString TDbColumn::GetXmlText(const AcGeMatrix3d& transform) const {
  QZGePoly2D outline = data_.outline_;
  outline.TransformBy(transform);
  TXmlTree tree;
  HTXMLITEM root = tree.Insert(L"QRN_COLUMN");
  tree.SetAttribute(root, L"name", L"柱");
  HTXMLITEM property = tree.Insert(L"Property", root);
  const wchar_t* word = data_.shape_ == TColumnData::kRectangle ? L"矩形"
                        : data_.shape_ == TColumnData::kCircle  ? L"圆形"
                                                                : L"异形柱";
  tree.SetItemText(property, word);
  if (data_.shape_ == TColumnData::kCircle && outline.GetNodeNum() == 2) {
    const TADSGePoint3d& a = outline.GetPoint(0);
    const TADSGePoint3d& b = outline.GetPoint(1);
    HTXMLITEM circle = tree.Insert(L"Circle", property);
    tree.InsertText(L"Center_point", circle, Xyz(TADSGePoint3d((a.x + b.x) / 2, (a.y + b.y) / 2, a.z)));
    tree.InsertText(L"Diameter", circle, Num(std::hypot(b.x - a.x, b.y - a.y)));
  } else {
    HTXMLITEM base = tree.Insert(L"Baseline", property);
    for (int i = 0; i < outline.GetNodeNum(); ++i) {
      tree.InsertText(win::Format(L"Point_%d", i + 1).c_str(), base, Xyz(outline.GetPoint(i)));
      if (data_.shape_ == TColumnData::kIrregular)
        tree.InsertText(win::Format(L"Ang_%d", i + 1).c_str(), base, Num(outline.GetBulge(i)));
    }
  }
  CString material;
  GetXDataMap().GetAt(L"Q77s1", material);
  if (material.IsEmpty() && MaterialWord(data_.material_)) material = MaterialWord(data_.material_);
  if (!material.IsEmpty()) tree.InsertText(L"Material", property, material);
  HTXMLITEM height = tree.Insert(L"Height", root);
  tree.InsertText(L"Net_height", height, Num(data_.height_));
  tree.InsertText(L"Bottom_height", height, Num(Level(data_.elevation_, transform)));
  tree.InsertText(L"Location", root, Xyz(Moved(data_.location_, transform)));
  WriteCommonXml(tree, root);
  return tree.GetXml();
}

// 90 shape, 91 material, 38 elevation, 39 height, 11 location, then the
// outline: 92 node count, 290 closed, per node 10 point and 42 bulge.
Acad::ErrorStatus TDbColumn::dxfOutFields(AcDbDxfFiler* filer) const {
  TDbQrnEntity::dxfOutFields(filer);
  filer->writeString(100, L"TDbColumn");
  filer->writeInt32(90, data_.shape_);
  filer->writeInt32(91, data_.material_);
  filer->writeDouble(38, data_.elevation_);
  filer->writeDouble(39, data_.height_);
  filer->writePoint3d(11, data_.location_.AsAcGePoint3d());
  filer->writeInt32(92, data_.outline_.GetNodeNum());
  filer->writeBool(290, data_.outline_.IsClosed());
  for (int i = 0; i < data_.outline_.GetNodeNum(); ++i) {
    filer->writePoint3d(10, data_.outline_.GetPoint(i).AsAcGePoint3d());
    filer->writeDouble(42, data_.outline_.GetBulge(i));
  }
  return Acad::eOk;
}

Acad::ErrorStatus TDbColumn::dxfInFields(AcDbDxfFiler* filer) {
  Acad::ErrorStatus es = TDbQrnEntity::dxfInFields(filer);
  if (es != Acad::eOk) return es;
  if (!filer->atSubclassData(L"TDbColumn")) return Acad::eBadDxfSequence;
  AcDbDxfGroup g;
  QZGePoly2D& o = data_.outline_;
  while (filer->nextInSubclass(g)) {
    switch (g.code) {
      case 90: data_.shape_ = static_cast<int>(g.integer); break;
      case 91: data_.material_ = static_cast<int>(g.integer); break;
      case 38: data_.elevation_ = g.real[0]; break;
      case 39: data_.height_ = g.real[0]; break;
      case 11: data_.location_ = TADSGePoint3d(g.real[0], g.real[1], g.real[2]); break;
      case 92: o.RemoveAll(); break;
      case 290: o.SetClosed(g.integer != 0); break;
      case 10: o.AppendNode(TADSGePoint3d(g.real[0], g.real[1], g.real[2])); break;
      case 42:
        if (o.GetNodeNum() > 0) o.GetNode(o.GetNodeNum() - 1).bulge = g.real[0];
        break;
      default: break;
    }
  }
  return Acad::eOk;
}

Acad::ErrorStatus TDbColumn::transformBy(const AcGeMatrix3d& m) {
  data_.outline_.TransformBy(m);
  data_.location_.TransformBy(m);
  data_.elevation_ = Level(data_.elevation_, m);
  return Acad::eOk;
}

Acad::ErrorStatus TDbColumn::getGeomExtents(AcDbExtents& extents) const {
  const QZGePoly2D& o = data_.outline_;
  if (o.GetNodeNum() == 0) return Acad::eInvalidExtents;
  for (const TADSGePoint3d& p : o.Sample()) extents.addPoint(p.AsAcGePoint3d());
  return Acad::eOk;
}

// ---- stairs ----

const wchar_t* TDbStair::GetDefaultLayerName() const { return LAY_STAIR; }

Acad::ErrorStatus TDbStair::dxfOutFields(AcDbDxfFiler* filer) const {
  TDbQrnEntity::dxfOutFields(filer);
  filer->writeString(100, L"TDbStair");
  filer->writeDouble(40, stepHeight_);
  filer->writeDouble(38, elevation_);
  filer->writeInt32(90, stepNum_);
  filer->writeInt16(70, static_cast<int16_t>(sideBeam_[0]));
  filer->writeInt16(71, static_cast<int16_t>(sideBeam_[1]));
  return Acad::eOk;
}

Acad::ErrorStatus TDbStair::dxfInFields(AcDbDxfFiler* filer) {
  Acad::ErrorStatus es = TDbQrnEntity::dxfInFields(filer);
  if (es != Acad::eOk) return es;
  if (!filer->atSubclassData(L"TDbStair")) return Acad::eBadDxfSequence;
  AcDbDxfGroup g;
  while (filer->nextInSubclass(g)) {
    switch (g.code) {
      case 40: stepHeight_ = g.real[0]; break;
      case 38: elevation_ = g.real[0]; break;
      case 90: stepNum_ = static_cast<int>(g.integer); break;
      case 70: sideBeam_[0] = static_cast<int>(g.integer); break;
      case 71: sideBeam_[1] = static_cast<int>(g.integer); break;
      default: break;
    }
  }
  return Acad::eOk;
}

CString TDbLineStair::GetXmlText(const AcGeMatrix3d& transform) const {
  TXmlTree tree;
  HTXMLITEM root = tree.Insert(L"QRN_LINESTAIR");
  tree.SetAttribute(root, L"name", L"直线梯段");
  tree.InsertText(L"StairWidth", root, Num(stairWidth_));
  tree.InsertText(L"StepWidth", root, Num(stepWidth_));
  tree.InsertText(L"StepHeight", root, Num(GetStepHeight()));
  tree.InsertText(L"StepNum", root, Int(GetStepNum()));
  tree.InsertText(L"Location", root, Xyz(Moved(location_, transform)));
  tree.InsertText(L"Angle", root, Num(TurnedAngle(rotation_, transform)));
  tree.InsertText(L"Elevation", root, Num(Level(GetElevation(), transform)));
  WriteCommonXml(tree, root);
  return tree.GetXml();
}

Acad::ErrorStatus TDbLineStair::dxfOutFields(AcDbDxfFiler* filer) const {
  TDbStair::dxfOutFields(filer);
  filer->writeString(100, L"TDbLineStair");
  filer->writeDouble(41, stairWidth_);
  filer->writeDouble(42, stepWidth_);
  filer->writeDouble(50, rotation_);
  filer->writePoint3d(10, location_.AsAcGePoint3d());
  return Acad::eOk;
}

Acad::ErrorStatus TDbLineStair::dxfInFields(AcDbDxfFiler* filer) {
  Acad::ErrorStatus es = TDbStair::dxfInFields(filer);
  if (es != Acad::eOk) return es;
  if (!filer->atSubclassData(L"TDbLineStair")) return Acad::eBadDxfSequence;
  AcDbDxfGroup g;
  while (filer->nextInSubclass(g)) {
    switch (g.code) {
      case 41: stairWidth_ = g.real[0]; break;
      case 42: stepWidth_ = g.real[0]; break;
      case 50: rotation_ = g.real[0]; break;
      case 10: location_ = TADSGePoint3d(g.real[0], g.real[1], g.real[2]); break;
      default: break;
    }
  }
  return Acad::eOk;
}

CString TDbArcStair::GetXmlText(const AcGeMatrix3d& transform) const {
  TXmlTree tree;
  HTXMLITEM root = tree.Insert(L"QRN_ARCSTAIR");
  tree.SetAttribute(root, L"name", L"圆弧梯段");
  tree.InsertText(L"StepHeight", root, Num(GetStepHeight()));
  tree.InsertText(L"StepNum", root, Int(GetStepNum()));
  tree.InsertText(L"Location", root, Xyz(Moved(center_, transform)));
  tree.InsertText(L"StartAngle", root, Num(TurnedAngle(startAngle_, transform)));
  tree.InsertText(L"Elevation", root, Num(Level(GetElevation(), transform)));
  tree.InsertText(L"CentralAngle", root, Num(sweepAngle_));
  tree.InsertText(L"InnerCircleRadius", root, Num(radiusIn_));
  tree.InsertText(L"ExcircleRadius", root, Num(radiusOut_));
  WriteCommonXml(tree, root);
  return tree.GetXml();
}

Acad::ErrorStatus TDbArcStair::dxfOutFields(AcDbDxfFiler* filer) const {
  TDbStair::dxfOutFields(filer);
  filer->writeString(100, L"TDbArcStair");
  filer->writeDouble(41, radiusOut_);
  filer->writeDouble(42, radiusIn_);
  filer->writeDouble(50, startAngle_);
  filer->writeDouble(51, sweepAngle_);
  filer->writePoint3d(10, center_.AsAcGePoint3d());
  return Acad::eOk;
}

Acad::ErrorStatus TDbArcStair::dxfInFields(AcDbDxfFiler* filer) {
  Acad::ErrorStatus es = TDbStair::dxfInFields(filer);
  if (es != Acad::eOk) return es;
  if (!filer->atSubclassData(L"TDbArcStair")) return Acad::eBadDxfSequence;
  AcDbDxfGroup g;
  while (filer->nextInSubclass(g)) {
    switch (g.code) {
      case 41: radiusOut_ = g.real[0]; break;
      case 42: radiusIn_ = g.real[0]; break;
      case 50: startAngle_ = g.real[0]; break;
      case 51: sweepAngle_ = g.real[0]; break;
      case 10: center_ = TADSGePoint3d(g.real[0], g.real[1], g.real[2]); break;
      default: break;
    }
  }
  return Acad::eOk;
}

// ---- ascent ----

const wchar_t* TDbAscent::GetDefaultLayerName() const { return LAY_STAIR; }

CString TDbAscent::GetXmlText(const AcGeMatrix3d& transform) const {
  TXmlTree tree;
  HTXMLITEM root = tree.Insert(L"QRN_ASCENT");
  tree.SetAttribute(root, L"name", L"坡道");
  tree.InsertText(L"Width", root, Num(width_));
  tree.InsertText(L"Height", root, Num(height_));
  tree.InsertText(L"Length", root, Num(length_));
  tree.InsertText(L"Ident", root, Num(ident_));
  tree.InsertText(L"LeftAlign", root, Int(align_[0]));
  tree.InsertText(L"RightAlign", root, Int(align_[1]));
  tree.InsertText(L"Slant", root, Int(slant_));
  tree.InsertText(L"Location", root, Xyz(Moved(location_, transform)));
  tree.InsertText(L"Angle", root, Num(TurnedAngle(rotation_, transform)));
  WriteCommonXml(tree, root);
  return tree.GetXml();
}

Acad::ErrorStatus TDbAscent::dxfOutFields(AcDbDxfFiler* filer) const {
  TDbQrnEntity::dxfOutFields(filer);
  filer->writeString(100, L"TDbAscent");
  filer->writeDouble(40, width_);
  filer->writeDouble(41, height_);
  filer->writeDouble(42, length_);
  filer->writeDouble(43, ident_);
  filer->writeDouble(50, rotation_);
  filer->writeInt16(70, static_cast<int16_t>(slant_));
  filer->writeInt16(71, static_cast<int16_t>(align_[0]));
  filer->writeInt16(72, static_cast<int16_t>(align_[1]));
  filer->writePoint3d(10, location_.AsAcGePoint3d());
  return Acad::eOk;
}

Acad::ErrorStatus TDbAscent::dxfInFields(AcDbDxfFiler* filer) {
  Acad::ErrorStatus es = TDbQrnEntity::dxfInFields(filer);
  if (es != Acad::eOk) return es;
  if (!filer->atSubclassData(L"TDbAscent")) return Acad::eBadDxfSequence;
  AcDbDxfGroup g;
  while (filer->nextInSubclass(g)) {
    switch (g.code) {
      case 40: width_ = g.real[0]; break;
      case 41: height_ = g.real[0]; break;
      case 42: length_ = g.real[0]; break;
      case 43: ident_ = g.real[0]; break;
      case 50: rotation_ = g.real[0]; break;
      case 70: slant_ = static_cast<int>(g.integer); break;
      case 71: align_[0] = static_cast<int>(g.integer); break;
      case 72: align_[1] = static_cast<int>(g.integer); break;
      case 10: location_ = TADSGePoint3d(g.real[0], g.real[1], g.real[2]); break;
      default: break;
    }
  }
  return Acad::eOk;
}

namespace {
// Known before any drawing is read.
struct ClassesAtLoad {
  ClassesAtLoad() {
    TDbColumn::rxInit();
    TDbLineStair::rxInit();
    TDbArcStair::rxInit();
    TDbAscent::rxInit();
  }
} g_classesAtLoad;
}  // namespace
