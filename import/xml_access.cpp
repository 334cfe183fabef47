#include "import/xml_access.h"

#include <charconv>
#include <cmath>
#include <climits>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <string>
#include <string_view>
#include <utility>

#include "win/wstr.h"

namespace {
using MSXML2::XmlNodeView;

// Whether a number read since the reader last asked was not finite.
thread_local bool g_nonFinite = false;

double Finite(double value) {
  if (std::isfinite(value)) return value;
  g_nonFinite = true;
  return 0.0;
}

// A path of plain names ("Name", "A/B", "./A/B"), as the document's own
// short paths take them, held as UTF-8 names between slashes.
class PlainPath {
 public:
  // One pass over the path; Parsed keeps the result for the path's text.
  explicit PlainPath(const wchar_t* path) {
    const wchar_t* p = path ? path : L"";
    if (p[0] == L'.' && p[1] == L'/') p += 2;
    for (size_t names = 1;; ++names) {
      if (names > kMostNames || !IsNameStart(*p)) return;  // an empty name too
      for (; *p != L'/' && *p != L'\0'; ++p) {
        if (!IsNameChar(*p) || used_ + 1 - names == kMostNameBytes) return;
        bytes_[used_++] = static_cast<char>(*p);
      }
      if (*p == L'\0') break;
      bytes_[used_++] = '/';
      ++p;
    }
    usable_ = true;
  }
  bool usable() const { return usable_; }

  // The names as XmlNodeView::FindPath takes them.
  std::string_view names() const { return std::string_view(bytes_, used_); }

 private:
  static constexpr size_t kMostNames = 8, kMostNameBytes = 128;
  static bool IsNameStart(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || c == L'_'; }
  static bool IsNameChar(wchar_t c) {
    return IsNameStart(c) || (c >= L'0' && c <= L'9') || c == L'-' || c == L'.';
  }
  char bytes_[kMostNameBytes + kMostNames - 1];  // the names and the slashes between them
  size_t used_ = 0;
  bool usable_ = false;
};

// A path as parsed lately: the builders read the same few dozen literal
// paths of every element. Found by the address of its text, taken only
// when the text there is still the same.
struct ParsedPath {
  const wchar_t* at = nullptr;
  std::wstring text;
  std::string names;  // plain names between slashes; empty: not a plain path
};

// Whether the C string `text` is `held` (which has no NUL), in one pass.
bool SameText(const std::wstring& held, const wchar_t* text) {
  size_t i = 0;
  for (; i < held.size(); ++i)
    if (text[i] != held[i]) return false;  // a shorter text stops at its NUL
  return text[i] == L'\0';
}

const ParsedPath& Parsed(const wchar_t* path) {
  constexpr size_t kSlots = 64;
  thread_local ParsedPath slots[kSlots];
  const wchar_t* text = path ? path : L"";
  const uintptr_t at = reinterpret_cast<uintptr_t>(text);
  ParsedPath& slot = slots[((at >> 2) ^ (at >> 9)) % kSlots];
  if (slot.at == text && SameText(slot.text, text)) return slot;
  const PlainPath plain(text);
  slot.at = text;
  slot.text = text;
  slot.names.assign(plain.usable() ? plain.names() : std::string_view());
  return slot;
}

// The element at `path`, seen directly; a null view when the path selects
// nothing or a node of another kind. Paths other than plain ones go
// through the selection; `keep` then holds the node.
XmlNodeView FindElement(const IXMLDOMNodePtr& node, const wchar_t* path, IXMLDOMNodePtr& keep) {
  if (!node) return XmlNodeView();
  const ParsedPath& parsed = Parsed(path);
  if (!parsed.names.empty()) return node->View().FindPath(parsed.names);
  keep = node->selectSingleNode(path);
  if (!keep || keep->GetnodeType() != MSXML2::NODE_ELEMENT) return XmlNodeView();
  return keep->View();
}

bool IsAsciiSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// XmlTextToDouble of the UTF-8 text [begin, end), read in place: for text
// that starts (after ASCII white space) with an ASCII character, strtod
// reads what wcstod reads of its wide form. `begin` is followed by a NUL
// at or after `end`.
double Utf8ToDouble(const char* begin, const char* end) {
  const char* s = begin;
  while (s < end && IsAsciiSpace(*s)) ++s;
  if (s < end && static_cast<unsigned char>(*s) >= 0x80)  // wide white space is the locale's to tell
    return XmlTextToDouble(win::WideFromUtf8(std::string_view(begin, static_cast<size_t>(end - begin))).c_str());
  // Plain decimals the quick way; from_chars rounds as strtod does. A
  // hexadecimal number ("0x1A") reads as "0" to it, and what it cannot
  // read (a "+", an overflow) goes to strtod.
  if (s < end && ((*s >= '0' && *s <= '9') || *s == '-' || *s == '.')) {
    double quick = 0.0;
    const std::from_chars_result read = std::from_chars(s, end, quick);
    if (read.ec == std::errc() && (read.ptr == end || (*read.ptr != 'x' && *read.ptr != 'X'))) return Finite(quick);
  }
  char* stop = nullptr;
  double value = std::strtod(s, &stop);
  if (stop > end) value = std::strtod(std::string(s, end).c_str(), nullptr);  // it ran on past the piece
  return Finite(value);
}

// Pieces between commas, each read as a number (the first `capacity`
// of them); the empty text has none.
int SplitNumbers(std::string_view text, double out[], int capacity) {
  if (text.empty()) return 0;
  int parts = 0;
  const char* p = text.data();
  const char* const end = p + text.size();
  for (;;) {
    const char* comma = static_cast<const char*>(std::memchr(p, ',', static_cast<size_t>(end - p)));
    if (parts < capacity) out[parts] = Utf8ToDouble(p, comma ? comma : end);
    ++parts;
    if (!comma) return parts;
    p = comma + 1;
  }
}
}  // namespace

double XmlTextToDouble(const wchar_t* text) { return Finite(text ? std::wcstod(text, nullptr) : 0.0); }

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
  IXMLDOMNodePtr keep;
  XmlNodeView found = FindElement(node, path, keep);
  if (!found) return false;
  std::string value;
  found.Attribute(win::Utf8FromWide(name).c_str(), value);
  text = CString(win::WideFromUtf8(value));
  return true;
}

bool GetXmlNodeText(const IXMLDOMNodePtr& node, const wchar_t* path, CString& text) {
  IXMLDOMNodePtr keep;
  XmlNodeView found = FindElement(node, path, keep);
  if (!found) {
    text.Empty();
    return false;
  }
  std::string scratch;
  text = CString(win::WideFromUtf8(found.Text(scratch)));
  return true;
}

bool GetXmlNodeDouble(const IXMLDOMNodePtr& node, const wchar_t* path, double& value) {
  IXMLDOMNodePtr keep;
  XmlNodeView found = FindElement(node, path, keep);
  if (!found) {
    value = 0.0;
    return false;
  }
  std::string scratch;
  const std::string_view text = found.Text(scratch);
  const char* begin = text.data() ? text.data() : "";
  value = Utf8ToDouble(begin, begin + text.size());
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
  IXMLDOMNodePtr keep;
  XmlNodeView found = FindElement(node, path, keep);
  if (!found) return false;
  std::string scratch;
  double parts[3];
  if (SplitNumbers(found.Text(scratch), parts, 3) != 3) return false;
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
  IXMLDOMNodePtr keep;
  XmlNodeView found = FindElement(node, path, keep);
  if (!found) return false;
  std::string scratch;
  for (XmlNodeView child = found.FirstChild(); child; child = child.NextSibling())
    ids.push_back(_wtol(win::WideFromUtf8(child.Text(scratch)).c_str()));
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
