// The module's own elements of the model exchange file, as TXmlTree gives
// them.
#include "export/own_elements.h"

#include "kernel/xmltree.h"
#include "modelfile/model_names.h"
#include "win/format.h"
#include "win/number_formats.h"

namespace {
// %f writes six decimals, so 1.5, 2, 0 becomes "1.500000,2.000000,0.000000". The block builders
// write their points through PointText with a format of their own instead.
CString TripleF(const double v[3]) { return win::Format(L"%f,%f,%f", v[0], v[1], v[2]).c_str(); }

// One child after `after` with attributes and text.
HTXMLITEM Child(TXmlTree& tree, HTXMLITEM parent, HTXMLITEM after, const wchar_t* tag, const wchar_t* name,
                const wchar_t* comment, const CString& text) {
  // The caller passes TXI_LAST for a first child and then hands each returned item back as the
  // next `after`, which is what keeps the children in written order. A null name or comment leaves
  // that attribute out altogether instead of writing it empty.
  HTXMLITEM item = tree.Insert(tag, parent, after);
  if (name) tree.SetAttribute(item, L"name", name);
  if (comment) tree.SetAttribute(item, L"comment", comment);
  tree.SetItemText(item, text);
  return item;
}
}  // namespace

// Index i is row i / 4, column i % 4, so matrix[7] is row 1, column 3, counted from 0. The blank
// follows the sixteenth number too, so the text ends in a blank.
CString FormatMatrixValues(const double matrix[16]) {
  CString text;
  for (int i = 0; i < 16; ++i) text += win::RealText(matrix[i], win::kModelFileMatrix) + L" ";
  return text;
}

// The children form one chain under the root through `last`. Curve type, position, object id,
// layer and colour are written for both kinds of curve, and the label is optional.
CString BuildAxisCurveXml(const AxisCurveValues& v) {
  TXmlTree tree;
  HTXMLITEM root = tree.Insert(kDxfAxisCurve);
  tree.SetAttribute(root, L"name", L"轴网线");
  HTXMLITEM last = Child(tree, root, TXI_LAST, L"Curve_type", L"线型", nullptr, v.arc ? L"弧线" : L"直线");
  // Without a label `last` still names Curve_type, so Position follows that directly and no empty
  // Label element appears.
  if (v.hasLabel) last = Child(tree, root, last, L"Label", L"轴号", nullptr, v.label);
  HTXMLITEM position = tree.Insert(L"Position", root, last);
  // The two branches read separate fields: an arc ignores start and end, a line ignores centre,
  // radius and angles. The caller therefore fills just the set that matches v.arc.
  if (v.arc) {
    HTXMLITEM p = Child(tree, position, TXI_LAST, L"Center", L"圆心点", nullptr, TripleF(v.center));
    p = Child(tree, position, p, L"Radius", L"半径", nullptr, win::RealText(v.radius, win::kModelFileElement));
    p = Child(tree, position, p, L"Start_Angle", L"起始角度", nullptr, win::RealText(v.startAngle, win::kModelFileElement));
    Child(tree, position, p, L"End_Angle", L"终止角度", nullptr, win::RealText(v.endAngle, win::kModelFileElement));
  } else {
    HTXMLITEM p = Child(tree, position, TXI_LAST, L"Start_Point", L"起点", nullptr, TripleF(v.start));
    Child(tree, position, p, L"End_Point", L"终点", nullptr, TripleF(v.end));
  }
  // The root's chain resumes from `position`, not from `p`: `p` is a child of Position and no
  // sibling of the elements added here.
  last = Child(tree, root, position, kXmlObjectId, L"对象编号", L"当前对象的句柄",
               win::Format(L"%ld", v.objectId).c_str());
  last = Child(tree, root, last, kXmlLayer, L"图层名", L"当前对象的图层", v.layer);
  // The colour is written as one decimal number, not as three components or in hex.
  Child(tree, root, last, L"COLOR", L"颜色", L"当前对象的颜色", win::Format(L"%lu", v.color).c_str());
  return tree.GetXml();
}

CString BuildElectricBlockXml(ElectricBlockKind kind, const BlockValues& v, double floorHeight) {
  // The initial values are those of a light. The branches below replace what differs, and the
  // block comment changes for a socket alone, so a new kind that sets nothing would be written as
  // a light.
  const wchar_t* tag = kDxfBlockLight;
  const wchar_t* rootName = L"灯";
  const wchar_t* typeName = L"灯类型";
  const wchar_t* blockComment = L"二维图块";
  double z = floorHeight;
  if (kind == ElectricBlockKind::Switch) {
    tag = kDxfBlockSwitch, rootName = L"开关", typeName = L"开关类型", z = 1200.0;
  } else if (kind == ElectricBlockKind::Socket) {
    tag = kDxfBlockSocket, rootName = L"插座", typeName = L"插座类型", blockComment = L"三维图块", z = 300.0;
  }
  // The insertion point's own z is dropped. A socket inserted at 500, 800, 3000 gets the centre
  // 500, 800, 300, while a light there takes floorHeight as its z. The matrix below is written as
  // given, so the height chosen here does not reach it.
  double center[3] = {v.insertion[0], v.insertion[1], z};
  TXmlTree tree;
  HTXMLITEM root = tree.Insert(tag);
  tree.SetAttribute(root, L"name", rootName);
  tree.SetAttribute(root, L"comment", L"岚峤对象名称");
  HTXMLITEM last = Child(tree, root, TXI_LAST, L"Type", typeName, nullptr, v.typeText);
  last = Child(tree, root, last, L"Block_2D", L"图块名", blockComment, v.blockName);
  last = Child(tree, root, last, L"Center_point", L"中心点", L"插入点位置",
               win::PointText(center[0], center[1], center[2], win::kModelFileBlockValue));
  // This is the angle of the reference itself, in radians, although the centre above comes from
  // the transformed insertion point.
  last = Child(tree, root, last, L"RotateAngle", L"旋转角度", nullptr,
               win::RealText(v.rotation, win::kModelFileBlockValue));
  last = Child(tree, root, last, L"Ratio", L"图块比例", L"图块x,y,z方向比例",
               win::PointText(v.scale[0], v.scale[1], v.scale[2], win::kModelFileBlockValue));
  last = Child(tree, root, last, kXmlObjectId, L"ID", L"ID", win::Format(L"%ld", v.objectId).c_str());
  last = Child(tree, root, last, kXmlLayer, L"图层名", L"当前对象的图层", v.layer);
  Child(tree, root, last, L"Matrix3d", L"矩阵", L"图块转换矩阵", FormatMatrixValues(v.matrix));
  return tree.GetXml();
}

// Unlike the electrical blocks, this element has no type text and no rotation element, so
// v.typeText and v.rotation are not read here.
CString Build3dBlockXml(const CString& key, const BlockValues& v) {
  TXmlTree tree;
  HTXMLITEM root = tree.Insert(kDxfBlock);
  tree.SetAttribute(root, L"name", key);
  tree.SetAttribute(root, L"comment", L"岚峤对象名称");
  HTXMLITEM last = Child(tree, root, TXI_LAST, L"Block_3D", L"3D块图块名", L"三维图块", v.blockName);
  // Here the insertion point keeps its own z; no fixed mounting height replaces it.
  last = Child(tree, root, last, L"Center_point", L"中心点", L"插入点位置",
               win::PointText(v.insertion[0], v.insertion[1], v.insertion[2], win::kModelFileBlockValue));
  last = Child(tree, root, last, L"Ratio", L"图块比例", L"图块x,y,z方向比例",
               win::PointText(v.scale[0], v.scale[1], v.scale[2], win::kModelFileBlockValue));
  // The key is put in front of the comment text: a key "DESK" gives the comment "DESKID", and the
  // layer comment below is built the same way.
  last = Child(tree, root, last, kXmlObjectId, L"ID", key + L"ID", win::Format(L"%ld", v.objectId).c_str());
  last = Child(tree, root, last, kXmlLayer, L"图层名", key + L"当前对象的图层", v.layer);
  Child(tree, root, last, L"Matrix3d", L"矩阵", L"图块转换矩阵", FormatMatrixValues(v.matrix));
  return tree.GetXml();
}
