#include "import/xml_access.h"

#include <cmath>
#include <climits>
#include <cwchar>
#include <utility>

#include "win/wstr.h"

namespace {
// The element at `path`, or null when the path selects nothing or a node
// of another kind.
IXMLDOMNodePtr SelectElement(const IXMLDOMNodePtr& node, const wchar_t* path) {
  if (!node) return nullptr;
  IXMLDOMNodePtr found = node->selectSingleNode(path);
  if (!found || found->GetnodeType() != MSXML2::NODE_ELEMENT) return nullptr;
  return found;
}

// Pieces between commas; the empty text has none.
int SplitNumbers(const std::wstring& text, double out[], int capacity) {
  if (text.empty()) return 0;
  int parts = 0;
  size_t start = 0;
  for (;;) {
    size_t comma = text.find(L',', start);
    std::wstring piece = text.substr(start, comma == std::wstring::npos ? std::wstring::npos : comma - start);
    if (parts < capacity) out[parts] = XmlTextToDouble(piece.c_str());
    ++parts;
    if (comma == std::wstring::npos) return parts;
    start = comma + 1;
  }
}
}  // namespace

namespace {
// Whether a number read since the reader last asked was not finite.
thread_local bool g_nonFinite = false;
}  // namespace

double XmlTextToDouble(const wchar_t* text) {
  const double value = text ? std::wcstod(text, nullptr) : 0.0;
  if (std::isfinite(value)) return value;
  g_nonFinite = true;
  return 0.0;
}

bool TakeXmlNonFinite() { return std::exchange(g_nonFinite, false); }
bool XmlNonFiniteSeen() { return g_nonFinite; }

int XmlDoubleToInt(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return INT_MAX;
  if (value <= -2147483648.0) return INT_MIN;
  return static_cast<int>(value);  // truncates toward zero
}

CString GetXmlAttribute(const IXMLDOMNodePtr& element, const wchar_t* name) {
  IXMLDOMElementPtr e = element;
  if (!e) return CString();
  return CString(e->getAttribute(name).ToString().str());
}

bool GetXmlNodeAttribute(const IXMLDOMNodePtr& node, const wchar_t* path, const wchar_t* name, CString& text) {
  IXMLDOMNodePtr found = SelectElement(node, path);
  if (!found) return false;
  text = GetXmlAttribute(found, name);
  return true;
}

bool GetXmlNodeText(const IXMLDOMNodePtr& node, const wchar_t* path, CString& text) {
  IXMLDOMNodePtr found = SelectElement(node, path);
  if (!found) {
    text.Empty();
    return false;
  }
  text = CString(found->Gettext().str());
  return true;
}

bool GetXmlNodeDouble(const IXMLDOMNodePtr& node, const wchar_t* path, double& value) {
  CString text;
  if (!GetXmlNodeText(node, path, text)) {
    value = 0.0;
    return false;
  }
  value = XmlTextToDouble(text);
  return true;
}

bool GetXmlNodeInt(const IXMLDOMNodePtr& node, const wchar_t* path, int& value) {
  double d = 0.0;
  bool found = GetXmlNodeDouble(node, path, d);
  value = XmlDoubleToInt(d);
  return found;
}

bool GetXmlNodeXYZ(const IXMLDOMNodePtr& node, const wchar_t* path, double& x, double& y, double& z) {
  x = y = z = 0.0;
  CString text;
  if (!GetXmlNodeText(node, path, text)) return false;
  double parts[3];
  if (SplitNumbers(text.str(), parts, 3) != 3) return false;
  x = parts[0], y = parts[1], z = parts[2];
  return true;
}

bool GetXmlNodeXYZ(const IXMLDOMNodePtr& node, const wchar_t* path, double xyz[3]) {
  return GetXmlNodeXYZ(node, path, xyz[0], xyz[1], xyz[2]);
}

bool GetXmlNodeXYZ(const IXMLDOMNodePtr& node, const wchar_t* path, AcGePoint3d& point) {
  return GetXmlNodeXYZ(node, path, point.x, point.y, point.z);
}

bool GetXmlNodeScale(const IXMLDOMNodePtr& node, const wchar_t* path, AcGeScale3d& scale) {
  return GetXmlNodeXYZ(node, path, scale.sx, scale.sy, scale.sz);
}

bool GetXmlNodeVector(const IXMLDOMNodePtr& node, const wchar_t* path, AcGeVector3d& vector) {
  return GetXmlNodeXYZ(node, path, vector.x, vector.y, vector.z);
}

bool GetXmlNodeIdList(const IXMLDOMNodePtr& node, const wchar_t* path, std::vector<int>& ids) {
  IXMLDOMNodePtr found = SelectElement(node, path);
  if (!found) return false;
  for (IXMLDOMNodePtr child = found->GetfirstChild(); child; child = child->GetnextSibling())
    ids.push_back(_wtol(child->Gettext()));
  return true;
}

double ReadXmlDouble(const IXMLDOMNodePtr& element, const wchar_t* path, double absent) {
  double value = 0.0;
  return GetXmlNodeDouble(element, path, value) ? value : absent;
}

int ReadXmlInt(const IXMLDOMNodePtr& element, const wchar_t* path, int absent) {
  int value = 0;
  return GetXmlNodeInt(element, path, value) ? value : absent;
}

CString ReadXmlText(const IXMLDOMNodePtr& element, const wchar_t* path, const wchar_t* absent) {
  CString text;
  return GetXmlNodeText(element, path, text) ? text : CString(absent);
}

AcGePoint3d ReadXmlPoint(const IXMLDOMNodePtr& element, const wchar_t* path, const AcGePoint3d& absent) {
  AcGePoint3d p;
  return GetXmlNodeXYZ(element, path, p) ? p : absent;
}

AcGeVector3d ReadXmlVector(const IXMLDOMNodePtr& element, const wchar_t* path, const AcGeVector3d& absent) {
  AcGeVector3d v;
  return GetXmlNodeVector(element, path, v) ? v : absent;
}
