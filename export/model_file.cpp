// Document skeleton and the module's own elements of the model exchange file.
#include "export/model_file.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "host/adsdef.h"
#include "kernel/settings.h"
#include "kernel/xmltree.h"
#include "win/file.h"
#include "win/format.h"
#include "win/number_formats.h"
#include "win/wstr.h"

CString ModelFileRightsNotice() {
  return kernel::Setting(L"ModelFile", L"RightsNotice", L"岚峤软件版权所有，未经许可不得复制和传播").c_str();
}

// Leaves the root element open; XmlDocumentEnd closes it. The declared encoding has to agree with
// the GBK bytes that the writers below produce. Both comments are escaped because a quote or an
// ampersand in a project name would break the attribute.
CString XmlDocumentHead(const CString& projectName) {
  CString text = L"<?xml version=\"1.0\" encoding=\"GB2312\"?>\n";
  text += L"<Quorlen_obj_data name=\"岚峤对象接口\" comment=\"" + TXmlTree::EscapeAttribute(ModelFileRightsNotice()) +
          L"\">\n";
  text += L"<Project_name name=\"工程项目名称\" comment=\"" + TXmlTree::EscapeAttribute(projectName) + L"\"/>\n";
  return text;
}

// Takes the list by value, so sorting leaves the caller's order alone. Floors with the same number
// keep the order they came in.
CString XmlFloorTable(std::vector<ModelFloor> floors) {
  std::stable_sort(floors.begin(), floors.end(),
                   [](const ModelFloor& a, const ModelFloor& b) { return a.number < b.number; });
  CString text = L"<Floor_Table  name=\"楼层范围\">";
  for (const ModelFloor& f : floors) {
    // Heights each finite can still sum past the doubles.
    if (!std::isfinite(f.elevation) || !std::isfinite(f.height)) {
      // Printed with %.3f such a value would become text like "inf", which is no number to a
      // reader. The floor is reported and left out, and the others are still written.
      acutPrintf(L"\n楼层 %d 的标高或层高无效，未写入楼层表。", f.number);
      continue;
    }
    text.AppendFormat(L"\t<Floor>\n\t\t<Entities_Index  name=\"实体集合索引号\"> %d </Entities_Index>\n", f.collection);
    // InsertAxisGridIndex searches for this line literally, with its tabs, double blank and the
    // blanks around the number. Change both together.
    text.AppendFormat(L"\t\t<Floor_Num  name=\"楼层\"> %d </Floor_Num>\n", f.number);
    text.AppendFormat(L"\t\t<Floor_Elevation  name=\"楼层绝对标高\"> %.3f </Floor_Elevation>\n", f.elevation);
    text.AppendFormat(L"\t\t<Floor_Height  name=\"本楼层高度\"> %.3f </Floor_Height>\n\t</Floor>\n", f.height);
  }
  text += L"</Floor_Table>";
  return text;
}

CString XmlEntityTableStart(bool lineFeedBefore) {
  return CString(lineFeedBefore ? L"\n" : L"") + L"<Entity_Table  name=\"实体区域\">";
}

// Opens a collection that XmlCollectionEnd closes; the content goes between the two. The flag
// changes the line feeds around the index and nothing else.
CString XmlCollectionStart(int index, bool lineFeeds) {
  const wchar_t* lf = lineFeeds ? L"\n" : L"";
  return win::Format(L"\t<Entity_Collection  name=\"自然层索引\">%s<Collection_Index>%d</Collection_Index>%s", lf, index,
                     lf)
      .c_str();
}

CString XmlCollectionEnd() { return L"\t</Entity_Collection>"; }

// Closes the entity table and the root together, so it comes last, after the final collection has
// been closed.
CString XmlDocumentEnd() { return L"</Entity_Table></Quorlen_obj_data>"; }

bool InsertAxisGridIndex(CString& document, int index) {
  // The blanks and the closing tag belong to the search text, so floors 11 and -1 do not match.
  // The floor table must already be in the document.
  int at = document.Find(L"\n\t\t<Floor_Num  name=\"楼层\"> 1 </Floor_Num>\n");
  if (at < 0) return false;
  // Inserted in front of the line feed that was found, which places the new element after the
  // floor's first Entities_Index and before its Floor_Num.
  document.Insert(at, win::Format(L"\n<Entities_Index  name=\"实体集合索引号\"> %d </Entities_Index>\n", index).c_str());
  return true;
}

namespace {
// Whether the ANSI code page holds the character (asked once per character).
bool InAnsiCodePage(wchar_t ch) {
  // One entry per 16-bit character: -1 is not asked yet, 0 is not in the code page, 1 is in it.
  static std::vector<int8_t> known(0x10000, -1);
  auto c = static_cast<uint32_t>(ch);
  // Must come before the lookup: a real question mark converts to "?" too and would be taken for a
  // failed conversion.
  if (c < 0x80) return true;
  // Where wchar_t has 32 bits, a character can lie beyond the table; it counts as outside the code
  // page.
  if (c > 0xFFFF) return false;
  if (known[c] < 0) known[c] = win::GbkFromWide(std::wstring(1, ch)) != "?";
  return known[c] > 0;
}

// Characters the code page cannot hold become character references, so that
// the file keeps them; characters XML cannot hold are left to the converter.
CString KeepOutsideAnsi(const CString& text) {
  const std::wstring& in = text.str();
  // A letter such as U+00F1, which GBK lacks, becomes "&#241;". References work in element text
  // and attribute values but not in tag names, so tag names must stay within the code page.
  auto escaped = [](wchar_t ch) {
    auto c = static_cast<uint32_t>(ch);
    return !InAnsiCodePage(ch) && !(c >= 0xD800 && c <= 0xDFFF) && c != 0xFFFE && c != 0xFFFF && c <= 0x10FFFF;
  };
  size_t first = 0;
  while (first < in.size() && !escaped(in[first])) ++first;
  // With nothing to replace, the text goes back as it is, without being rebuilt.
  if (first == in.size()) return text;
  std::wstring out(in, 0, first);
  for (size_t i = first; i < in.size(); ++i) {
    if (escaped(in[i])) out += win::Format(L"&#%u;", static_cast<unsigned>(in[i]));
    else out += in[i];
  }
  return CString(std::move(out));
}
}  // namespace

bool WriteModelFileText(const CString& path, const CString& text) {
  CStdioFile file;
  if (!file.Open(path, CFile::modeCreate | CFile::modeWrite | CFile::typeText)) return false;
  file.WriteString(KeepOutsideAnsi(text));
  file.Close();
  // Asked after Close, so that an error while closing can count as well.
  return file.Good();
}

// Does by hand what the text mode of WriteModelFileText does to line ends, so the two must stay in
// step. The text should hold bare line feeds: a CR LF already in it would come out as CR CR LF.
std::string ModelFileBytes(const CString& text) {
  const CString kept = KeepOutsideAnsi(text);
  std::wstring crlf;
  // The extra sixteenth is room for the added carriage returns. It is an estimate that saves
  // reallocations; the string still grows when there are more.
  crlf.reserve(static_cast<size_t>(kept.GetLength()) + static_cast<size_t>(kept.GetLength()) / 16);
  for (wchar_t ch : kept.str()) {
    if (ch == L'\n') crlf += L'\r';
    crlf += ch;
  }
  return win::GbkFromWide(crlf);
}

namespace {
// Six decimals each, without blanks: 0, 1.5 and -2 give "0.000000,1.500000,-2.000000".
CString TripleF(const double v[3]) { return win::Format(L"%f,%f,%f", v[0], v[1], v[2]).c_str(); }

// One child after `after` with attributes and text.
HTXMLITEM Child(TXmlTree& tree, HTXMLITEM parent, HTXMLITEM after, const wchar_t* tag, const wchar_t* name,
                const wchar_t* comment, const CString& text) {
  // Callers pass the returned item as `after` of the next call, and that chain sets the order of
  // the elements. A null name or comment leaves its attribute out.
  HTXMLITEM item = tree.Insert(tag, parent, after);
  if (name) tree.SetAttribute(item, L"name", name);
  if (comment) tree.SetAttribute(item, L"comment", comment);
  tree.SetItemText(item, text);
  return item;
}
}  // namespace

CString FormatMatrixValues(const double matrix[16]) {
  CString text;
  for (int i = 0; i < 16; ++i) text += win::RealText(matrix[i], win::kModelFileMatrix) + L" ";
  return text;
}

CString BuildAxisCurveXml(const AxisCurveValues& v) {
  TXmlTree tree;
  HTXMLITEM root = tree.Insert(kDxfAxisCurve);
  tree.SetAttribute(root, L"name", L"轴网线");
  HTXMLITEM last = Child(tree, root, TXI_LAST, L"Curve_type", L"线型", nullptr, v.arc ? L"弧线" : L"直线");
  // Without a label `last` still points to Curve_type, so Position follows it directly.
  if (v.hasLabel) last = Child(tree, root, last, L"Label", L"轴号", nullptr, v.label);
  HTXMLITEM position = tree.Insert(L"Position", root, last);
  // The flag picks which values are read: an arc ignores start and end, a line ignores centre,
  // radius and angles.
  if (v.arc) {
    HTXMLITEM p = Child(tree, position, TXI_LAST, L"Center", L"圆心点", nullptr, TripleF(v.center));
    p = Child(tree, position, p, L"Radius", L"半径", nullptr, win::Format(L"%f", v.radius).c_str());
    p = Child(tree, position, p, L"Start_Angle", L"起始角度", nullptr, win::Format(L"%f", v.startAngle).c_str());
    Child(tree, position, p, L"End_Angle", L"终止角度", nullptr, win::Format(L"%f", v.endAngle).c_str());
  } else {
    HTXMLITEM p = Child(tree, position, TXI_LAST, L"Start_Point", L"起点", nullptr, TripleF(v.start));
    Child(tree, position, p, L"End_Point", L"终点", nullptr, TripleF(v.end));
  }
  // Continues from `position`, not from `p`, because `p` chains the children inside Position while
  // this is a sibling of Position itself.
  last = Child(tree, root, position, kXmlObjectId, L"对象编号", L"当前对象的句柄",
               win::Format(L"%ld", v.objectId).c_str());
  last = Child(tree, root, last, kXmlLayer, L"图层名", L"当前对象的图层", v.layer);
  Child(tree, root, last, L"COLOR", L"颜色", L"当前对象的颜色", win::Format(L"%lu", v.color).c_str());
  return tree.GetXml();
}

CString BuildElectricBlockXml(ElectricBlockKind kind, const BlockValues& v, double floorHeight) {
  // The defaults describe a light; the branches below replace them for a switch or a socket.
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
  // The height of the insertion point is dropped: with a floor height of 3000, a light inserted at
  // z = 50 gets a centre at 3000. The matrix is written as it was given.
  double center[3] = {v.insertion[0], v.insertion[1], z};
  TXmlTree tree;
  HTXMLITEM root = tree.Insert(tag);
  tree.SetAttribute(root, L"name", rootName);
  tree.SetAttribute(root, L"comment", L"岚峤对象名称");
  HTXMLITEM last = Child(tree, root, TXI_LAST, L"Type", typeName, nullptr, v.typeText);
  last = Child(tree, root, last, L"Block_2D", L"图块名", blockComment, v.blockName);
  last = Child(tree, root, last, L"Center_point", L"中心点", L"插入点位置",
               win::PointText(center[0], center[1], center[2], win::kModelFileBlockValue));
  last = Child(tree, root, last, L"RotateAngle", L"旋转角度", nullptr,
               win::RealText(v.rotation, win::kModelFileBlockValue));
  last = Child(tree, root, last, L"Ratio", L"图块比例", L"图块x,y,z方向比例",
               win::PointText(v.scale[0], v.scale[1], v.scale[2], win::kModelFileBlockValue));
  last = Child(tree, root, last, kXmlObjectId, L"ID", L"ID", win::Format(L"%ld", v.objectId).c_str());
  last = Child(tree, root, last, kXmlLayer, L"图层名", L"当前对象的图层", v.layer);
  Child(tree, root, last, L"Matrix3d", L"矩阵", L"图块转换矩阵", FormatMatrixValues(v.matrix));
  return tree.GetXml();
}

CString Build3dBlockXml(const CString& key, const BlockValues& v) {
  TXmlTree tree;
  HTXMLITEM root = tree.Insert(kDxfBlock);
  tree.SetAttribute(root, L"name", key);
  tree.SetAttribute(root, L"comment", L"岚峤对象名称");
  HTXMLITEM last = Child(tree, root, TXI_LAST, L"Block_3D", L"3D块图块名", L"三维图块", v.blockName);
  // Unlike in BuildElectricBlockXml, the insertion point keeps its own z.
  last = Child(tree, root, last, L"Center_point", L"中心点", L"插入点位置",
               win::PointText(v.insertion[0], v.insertion[1], v.insertion[2], win::kModelFileBlockValue));
  last = Child(tree, root, last, L"Ratio", L"图块比例", L"图块x,y,z方向比例",
               win::PointText(v.scale[0], v.scale[1], v.scale[2], win::kModelFileBlockValue));
  // The key also goes in front of the comments of the id and the layer, so these texts vary with
  // the kind of block.
  last = Child(tree, root, last, kXmlObjectId, L"ID", key + L"ID", win::Format(L"%ld", v.objectId).c_str());
  last = Child(tree, root, last, kXmlLayer, L"图层名", key + L"当前对象的图层", v.layer);
  Child(tree, root, last, L"Matrix3d", L"矩阵", L"图块转换矩阵", FormatMatrixValues(v.matrix));
  return tree.GetXml();
}
