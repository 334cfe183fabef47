/*
 * Loads, holds and saves a project: an INI-like text with a header section first and floor
 * sections after it. Load decodes the bytes and lets Parse build the groups, which replace the
 * current ones only on success; SaveAs writes the same format back. GetFloorData reads the global
 * g_project and expands each floor's number list into one record per layer, and CheckFloorData
 * then judges such a list. Drawing names are resolved against the project file's folder.
 */
#include "utility/project.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <set>
#include <sstream>

#include "host/adsdef.h"
#include "win/format.h"
#include "win/number_formats.h"
#include "win/path.h"
#include "win/profile.h"
#include "win/safewrite.h"
#include "win/wnd.h"
#include "win/wstr.h"

TProject g_project;

namespace {
const wchar_t kHeader[] = L"工程";
const wchar_t kFloorSection[] = L"楼层";
const wchar_t kFloorGroup[] = L"楼层";

// Carriage returns are stripped too, because getline leaves them at the end of lines in CRLF
// files.
std::wstring Trim(const std::wstring& s) {
  size_t b = s.find_first_not_of(L" \t\r");
  if (b == std::wstring::npos) return L"";
  return s.substr(b, s.find_last_not_of(L" \t\r") - b + 1);
}

// The whole text must be a number: "3.5m" stops at the m and fails, as do infinities and NaN. The
// output may already be overwritten when this returns false.
bool ParseNumber(const std::wstring& text, double& value) {
  std::wstring t = Trim(text);
  if (t.empty()) return false;
  wchar_t* end = nullptr;
  value = std::wcstod(t.c_str(), &end);
  return *end == 0 && std::isfinite(value);
}

bool ParsePoint(const std::wstring& text, AcGePoint3d& p) {
  double v[3];
  size_t start = 0;
  for (int i = 0; i < 3; ++i) {
    size_t comma = text.find(L',', start);
    // The first two fields must be followed by a comma and the third must not. "1,2" fails on the
    // second field and "1,2,3,4" on the third.
    if ((i < 2) == (comma == std::wstring::npos)) return false;
    if (!ParseNumber(text.substr(start, comma == std::wstring::npos ? std::wstring::npos : comma - start), v[i]))
      return false;
    start = comma + 1;
  }
  // The point is set only once all three numbers are good, so a failure leaves it untouched.
  p.set(v[0], v[1], v[2]);
  return true;
}

std::wstring PointText(const AcGePoint3d& p) { return win::PointText(p, win::kProjectFile).str(); }

// A drive letter is enough, so "C:a.dwg" counts as rooted although it has no separator.
bool IsRooted(const CString& path) {
  return !path.IsEmpty() && (path[0] == L'\\' || path[0] == L'/' || (path.GetLength() > 1 && path[1] == L':'));
}

CString Normalized(const wchar_t* path) {
  CString p = path ? path : L"";
  p.Replace(L'/', L'\\');
  return p;
}

bool IsUtf8(const std::string& b) {
  for (size_t i = 0; i < b.size();) {
    unsigned char c = static_cast<unsigned char>(b[i]);
    // Finds how many continuation bytes the lead byte calls for. 0xE6 shifted right by four is 14,
    // so two must follow; 99 marks a byte that cannot start a character.
    size_t n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : 99;
    // A sequence cut off by the end of the data is refused here, before the loop below would index
    // past it.
    if (n == 99 || (n > 0 && i + n >= b.size())) return false;
    for (size_t k = 1; k <= n; ++k)
      if ((static_cast<unsigned char>(b[i + k]) >> 6) != 2) return false;
    i += n + 1;
  }
  return true;
}

// Project text: UTF-8 (with or without a BOM), else the ANSI code page.
std::wstring DecodeProjectText(const std::string& bytes) {
  if (bytes.compare(0, 3, "\xEF\xBB\xBF") != 0 && IsUtf8(bytes)) return win::WideFromUtf8(bytes);
  return win::DecodeTextFile(bytes);
}

// A floor section: "楼层" and an optional number.
bool IsFloorSection(const std::wstring& name) {
  // The 2 here and in the loop is the length of kFloorSection and must change with it. The bare
  // name passes, and so does the name followed by 12, but not by a letter.
  if (name.compare(0, 2, kFloorSection) != 0) return false;
  for (size_t i = 2; i < name.size(); ++i)
    if (name[i] < L'0' || name[i] > L'9') return false;
  return true;
}
}  // namespace

// Reads a list such as "1,3-5" into 1, 3, 4, 5, in the order written and with duplicates kept.
// Null, blank or malformed text returns false; numbers read before a bad token may then remain in
// the vector, so the result must be checked first.
bool StrToIntList(const wchar_t* text, std::vector<int>& numbers) {
  numbers.clear();
  if (!text) return false;
  std::wstring t = text;
  for (wchar_t& c : t)
    if (c == L'，' || c == L',' || c == L'\t') c = L' ';
  std::wistringstream in(t);
  std::wstring token;
  bool any = false;
  // Leaves i just past the number, so the caller can look for a range dash. A sign belongs to the
  // number, so "-3--1" reads as -3 to -1. The limit of nine digits keeps values within an int.
  auto readInt = [](const std::wstring& s, size_t& i, long long& v) {
    size_t b = i;
    if (i < s.size() && (s[i] == L'-' || s[i] == L'+')) ++i;
    size_t digits = i;
    while (i < s.size() && s[i] >= L'0' && s[i] <= L'9') ++i;
    if (i == digits || i - digits > 9) return false;
    v = std::wcstoll(s.substr(b, i - b).c_str(), nullptr, 10);
    return true;
  };
  while (in >> token) {
    size_t i = 0;
    long long first = 0, last = 0;
    if (!readInt(token, i, first)) return false;
    last = first;
    if (i < token.size()) {
      if (token[i] != L'-') return false;
      ++i;
      if (!readInt(token, i, last) || i != token.size()) return false;
    }
    // A descending range is refused, and one token may yield at most 10000 numbers: "1-10000"
    // passes, "0-10000" does not.
    if (last < first || last - first >= 10000) return false;
    for (long long n = first; n <= last; ++n) numbers.push_back(static_cast<int>(n));
    any = true;
  }
  if (!any) numbers.clear();
  return any;
}

bool TProjectFloor::GetLayerIndexList(std::vector<int>& numbers) const { return StrToIntList(m_strLayerNo, numbers); }

// Returns null for an empty item as well as for a bad index, so a loop up to GetCount must still
// test each result.
TProjectItem* TProjectGroup::GetItem(int index) const {
  if (index < 0 || index >= GetCount()) return nullptr;
  TProjectItem* item = m_items[index].get();
  return item && !item->IsEmpty() ? item : nullptr;
}

bool TProject::Parse(const std::wstring& text, std::vector<std::unique_ptr<TProjectGroup>>& groups,
                     std::wstring& error) {
  groups.clear();
  std::wistringstream in(text);
  std::wstring line, section;
  int number = 0;
  bool header = false;
  TProjectGroup* floors = nullptr;
  TProjectFloor* floor = nullptr;
  // Reports the current line, counted from 1, and drops any groups built so far, so a failed parse
  // hands back no partial result.
  auto fail = [&](const wchar_t* why) {
    error = win::Format(L"第%d行: %s", number, why);
    groups.clear();
    return false;
  };
  while (std::getline(in, line)) {
    ++number;
    std::wstring t = Trim(line);
    // Trim does not remove a byte order mark, which would hide the opening bracket, so it is cut
    // from the first line and the rest is trimmed again.
    if (number == 1 && !t.empty() && t[0] == 0xFEFF) t = Trim(t.substr(1));
    if (t.empty() || t[0] == L';' || t[0] == L'#') continue;
    if (t[0] == L'[') {
      // A lone '[' also fails here, which keeps the t.size() - 2 below from wrapping.
      if (t.back() != L']') return fail(L"节名缺少']'");
      section = Trim(t.substr(1, t.size() - 2));
      // Ends the previous floor, so keys under an unrecognised section cannot land in it.
      floor = nullptr;
      if (!header) {
        if (section != kHeader) return fail(L"工程文件应以[工程]开始");
        header = true;
      } else if (IsFloorSection(section)) {
        // The group is created at the first floor section. A project without floors therefore has
        // no group, and GetFloorData returns RTERROR for it.
        if (!floors) {
          groups.push_back(std::make_unique<TProjectGroup>(kFloorGroup));
          floors = groups.back().get();
        }
        auto f = std::make_unique<TProjectFloor>();
        // The raw pointer is taken before the move; the group then owns the floor, and the keys
        // that follow are filled in through this pointer.
        floor = f.get();
        floors->Add(std::move(f));
      } else if (section == kHeader) {
        return fail(L"[工程]重复");
      }
      continue;
    }
    if (!header) return fail(L"工程文件应以[工程]开始");
    // Splits at the first equals sign, so a drawing name may itself contain one.
    size_t eq = t.find(L'=');
    if (eq == std::wstring::npos) return fail(L"应为 键=值");
    std::wstring key = Trim(t.substr(0, eq)), value = Trim(t.substr(eq + 1));
    if (section == kHeader) {
      // The version is checked only if the key is present; a header without it is accepted.
      if (key == L"版本" && value != L"1") return fail(L"不支持的工程文件版本");
      continue;
    }
    if (!floor) continue;  // sections of later versions
    if (key == L"层号") {
      floor->m_strLayerNo = value.c_str();
    } else if (key == L"层高") {
      if (!ParseNumber(value, floor->m_dHeight)) return fail(L"层高应为数值");
      floor->m_bHasHeight = true;
    } else if (key == L"图纸") {
      floor->m_strName = value.c_str();
    } else if (key == L"区域") {
      if (value != L"0" && value != L"1") return fail(L"区域应为0或1");
      floor->m_bRegion = value == L"1";
    } else if (key == L"基点" || key == L"角点1" || key == L"角点2") {
      AcGePoint3d& p = key == L"基点" ? floor->m_basePoint : (key == L"角点1" ? floor->m_corner1 : floor->m_corner2);
      if (!ParsePoint(value, p)) return fail(L"点应为 x,y,z");
    }
  }
  if (!header) return fail(L"不是工程文件");
  return true;
}

bool TProject::Load(const wchar_t* path) {
  m_strLoadError.Empty();
  if (!path || !*path) {
    m_strLoadError = L"没有指定工程文件";
    return false;
  }
  std::string bytes;
  if (!win::ReadFileBytes(path, bytes)) {
    m_strLoadError = L"文件无法读取";
    return false;
  }
  // Parsed into a local list so that a bad file leaves the open project as it was, with only the
  // error text changed.
  std::vector<std::unique_ptr<TProjectGroup>> groups;
  std::wstring error;
  if (!Parse(DecodeProjectText(bytes), groups, error)) {
    m_strLoadError = error.c_str();
    return false;
  }
  m_strFile = path;
  m_groups = std::move(groups);
  // Rises with every successful load, so reloading the same path can be noticed too.
  ++m_nLoadSerial;
  return true;
}

bool TProject::SaveAs(const wchar_t* path) {
  if (!path || !*path) return false;
  std::wstring out = L"\uFEFF[工程]\r\n版本=1\r\n";
  int n = 0;
  if (const TProjectGroup* g = GetGroup(kFloorGroup)) {
    for (int i = 0; i < g->GetCount(); ++i) {
      // The heading is written before the item is checked, so an empty item keeps its place and
      // the numbers run on from 1.
      out += win::Format(L"\r\n[楼层%d]\r\n", ++n);
      const auto* f = dynamic_cast<const TProjectFloor*>(g->GetItem(i));
      if (!f) continue;
      out += L"层号=" + f->m_strLayerNo.str() + L"\r\n";
      if (f->m_bHasHeight) out += L"层高=" + win::RealText(f->m_dHeight, win::kProjectFile).str() + L"\r\n";
      out += L"图纸=" + f->m_strName.str() + L"\r\n";
      // The base point and corners are saved only for a region floor.
      if (f->m_bRegion) {
        out += L"区域=1\r\n基点=" + PointText(f->m_basePoint) + L"\r\n角点1=" + PointText(f->m_corner1) +
               L"\r\n角点2=" + PointText(f->m_corner2) + L"\r\n";
      }
    }
  }
  // The project takes the new path only after the write succeeded.
  if (!win::WriteFileBytes(path, win::Utf8FromWide(out))) return false;
  m_strFile = path;
  return true;
}

bool TProject::Save() { return !m_strFile.IsEmpty() && SaveAs(m_strFile); }

// Destroys the groups, so pointers obtained from GetGroup or GetItem are invalid afterwards.
void TProject::Close() {
  m_strFile.Empty();
  m_groups.clear();
}

// Compares path text only, treating both slashes as equal and ignoring case; the disk is not
// consulted.
bool TProject::Is(const wchar_t* path) const {
  return !m_strFile.IsEmpty() && path && Normalized(path).CompareNoCase(Normalized(m_strFile)) == 0;
}

// Returns the project's own form of the path, not the caller's, or an empty string when the file
// is neither the project nor one of its drawings.
CString TProject::FindInput(const wchar_t* path) const {
  if (!path || !*path || m_strFile.IsEmpty()) return CString();
  if (Is(path) || win::IsSameFile(path, m_strFile.str())) return m_strFile;
  for (const auto& g : m_groups)
    for (int i = 0; i < g->GetCount(); ++i) {
      const TProjectItem* item = g->GetItem(i);
      // An empty name would resolve to the project folder itself, so it is skipped.
      if (!item || item->GetName().IsEmpty()) continue;
      const CString drawing = GetDwgFullName(item->GetName());
      if (win::IsSameFile(path, drawing.str())) return drawing;
    }
  return CString();
}

bool TProject::GetProjectName(CString& name) const {
  if (m_strFile.IsEmpty()) return false;
  // With no separator both searches give -1, and Mid(0) takes the whole string. The extension
  // stays in the name.
  int sep = std::max(m_strFile.ReverseFind(L'\\'), m_strFile.ReverseFind(L'/'));
  name = m_strFile.Mid(sep + 1);
  return true;
}

// With the project at D:\p\x.txt, "plan\1.dwg" becomes D:\p\plan\1.dwg. A rooted name, or any name
// while no project is open, comes back unchanged.
CString TProject::GetDwgFullName(const wchar_t* name) const {
  CString n = name ? name : L"";
  if (IsRooted(n) || m_strFile.IsEmpty()) return n;
  int sep = std::max(m_strFile.ReverseFind(L'\\'), m_strFile.ReverseFind(L'/'));
  return m_strFile.Left(sep + 1) + n;
}

TProjectGroup* TProject::GetGroup(const wchar_t* name) const {
  for (const auto& g : m_groups)
    if (g->GetName() == name) return g.get();
  return nullptr;
}

// Reuses a group of the same name, so adding twice does not create a duplicate.
TProjectGroup* TProject::AddGroup(const wchar_t* name) {
  if (TProjectGroup* g = GetGroup(name)) return g;
  m_groups.push_back(std::make_unique<TProjectGroup>(name));
  return m_groups.back().get();
}

void TProject::RefreshQZProjectBar() {
  // Posted, not sent, so this returns before the dialog handles it. The message number must match
  // the one the dialog listens for.
  if (m_pCurDialog && m_pCurDialog->IsWindow()) m_pCurDialog->PostMessage(WM_USER + 100, 0, 0);
}

// A floor listed as "1-3" yields three records sharing one drawing and height. Records are
// appended to whatever the list already holds, and RTNORM may come with none added.
int GetFloorData(TDPtrList<XFloorData>& floors) {
  const TProjectGroup* group = g_project.GetGroup(kFloorGroup);
  CString name;
  if (!g_project.GetProjectName(name) || !group) return RTERROR;
  std::vector<XFloorData*> found;
  for (int i = 0; i < group->GetCount(); ++i) {
    const auto* f = dynamic_cast<const TProjectFloor*>(group->GetItem(i));
    std::vector<int> numbers;
    // A floor whose number list is missing or malformed is left out without an error.
    if (!f || !f->GetLayerIndexList(numbers)) continue;
    for (int n : numbers) {
      auto* d = new XFloorData;
      d->nLayerNo = n;
      d->strDwgFile = g_project.GetDwgFullName(f->GetName());
      d->dHeight = f->GetHeight();
      d->bRegion = f->IsRegion();
      d->ptBase = f->GetBasePoint();
      d->ptCorner1 = f->GetCorner1();
      d->ptCorner2 = f->GetCorner2();
      found.push_back(d);
    }
  }
  // The stable sort keeps floors with the same number in file order; duplicates are left for
  // CheckFloorData to refuse.
  std::stable_sort(found.begin(), found.end(), [](const XFloorData* a, const XFloorData* b) { return a->nLayerNo < b->nLayerNo; });
  for (XFloorData* d : found) floors.Append(d);
  return RTNORM;
}

// Accepts a list only if it is not empty, each height is at least 1e-6 and the layer numbers are
// nonzero and distinct. Floors "1-3" and "3-5" together fail, because the second 3 cannot be
// inserted into the set.
int CheckFloorData(const TDPtrList<XFloorData>& floors) {
  if (floors.IsEmpty()) return RTERROR;
  std::set<int> seen;
  for (const XFloorData* d : floors) {
    if (!d || d->nLayerNo == 0 || d->dHeight < 1e-6 || !seen.insert(d->nLayerNo).second) return RTERROR;
  }
  return RTNORM;
}
