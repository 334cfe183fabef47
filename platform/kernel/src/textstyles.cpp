/*
 * Looks up text styles, symbol table names, search folders and files, and fills the drawing's text
 * styles from a definition file. InitTextStyles reads that file from the support folder line by
 * line, splits each line with Tokens and hands it to ApplyStyleRow, which changes or creates one
 * style. The support folder is derived from the global g_sDwbPath, so that path must be loaded
 * before the folder is asked for.
 */
#include "kernel/textstyles.h"

#include <algorithm>
#include <filesystem>

#include "host/adsdef.h"
#include "host/dbsymtb.h"
#include "kernel/qrngelib.h"
#include "kernel/settings.h"
#include "win/file.h"
#include "win/path.h"
#include "win/wstr.h"

namespace {
AcDbDatabase* WorkingDb() { return acdbHostApplicationServices()->workingDatabase(); }

std::wstring SupportFolder() {
  std::wstring dwb = QrnGeLib::g_sDwbPath.str();
  return (dwb.size() > 5 ? dwb.substr(0, dwb.size() - 5) : std::wstring()) + L"\\sys\\";
}

// Matches without regard to case. A star first tries to stand for nothing, then swallows one
// character and tries again, so *.shx accepts A.SHX. Pattern and name must run out together.
bool Matches(const wchar_t* pattern, const wchar_t* name) {
  if (!*pattern) return !*name;
  if (*pattern == L'*') return Matches(pattern + 1, name) || (*name && Matches(pattern, name + 1));
  if (!*name) return false;
  if (*pattern != L'?' && towupper(*pattern) != towupper(*name)) return false;
  return Matches(pattern + 1, name + 1);
}

}  // namespace

namespace QrnExport {
AcDbObjectId GetTextStyleId(const wchar_t* name) {
  AcDbDatabase* db = WorkingDb();
  AcDbTextStyleTable* table = nullptr;
  if (!db || !name || !*name || db->getTextStyleTable(table, AcDb::kForRead) != Acad::eOk) return AcDbObjectId();
  AcDbObjectId id;
  if (table->getAt(name, id) != Acad::eOk) id = AcDbObjectId();
  table->close();
  return id;
}

void GetSearchPath(TWCStringList& folders) {
  std::wstring path = kernel::Setting(L"Kernel", L"SearchPath", L"");
  if (path.empty()) path = SupportFolder() + L";C:\\Quorlen\\fonts\\";
  size_t start = 0;
  // Equality is allowed for a path that ends in a semicolon: the last piece is then empty and is
  // dropped.
  while (start <= path.size()) {
    size_t semi = path.find(L';', start);
    std::wstring folder = path.substr(start, semi == std::wstring::npos ? std::wstring::npos : semi - start);
    while (!folder.empty() && folder.back() == L' ') folder.pop_back();
    while (!folder.empty() && folder.front() == L' ') folder.erase(folder.begin());
    if (!folder.empty()) {
      if (folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
      folders.Add(folder.c_str());
    }
    if (semi == std::wstring::npos) break;
    start = semi + 1;
  }
}

// A nonzero files argument lists what is not a folder, zero lists folders only. Matches are added
// to the list, and the result counts just those of this call. A folder that cannot be opened
// yields 0.
int FindFiles(const wchar_t* folder, const wchar_t* pattern, TWCStringList& list, int files, int withPath) {
  std::wstring base = folder ? folder : L"";
  std::error_code ec;
  std::vector<std::wstring> names;
  for (const auto& e : std::filesystem::directory_iterator(win::MapPath(base), ec)) {
    if ((files != 0) != !e.is_directory(ec)) continue;
    std::wstring name = win::WideFromUtf8(e.path().filename().string());
    if (Matches(pattern ? pattern : L"*", name.c_str())) names.push_back(name);
  }
  // Directory iteration has no defined order, so sorting makes the result repeatable.
  std::sort(names.begin(), names.end());
  if (withPath && !base.empty() && base.back() != L'\\' && base.back() != L'/') base += L'\\';
  for (const auto& n : names) list.Add((withPath ? base + n : n).c_str());
  return static_cast<int>(names.size());
}
}  // namespace QrnExport

// The table comes back open for reading and the caller must close it. An unknown name or a failed
// open gives null.
AcDbSymbolTable* OpenSymbolTable(const wchar_t* tableName) {
  AcDbDatabase* db = WorkingDb();
  if (!db || !tableName) return nullptr;
  AcDbObjectId id = _wcsicmp(tableName, L"Style") == 0      ? db->textStyleTableId()
                    : _wcsicmp(tableName, L"Layer") == 0    ? db->layerTableId()
                    : _wcsicmp(tableName, L"Ltype") == 0    ? db->linetypeTableId()
                    : _wcsicmp(tableName, L"DimStyle") == 0 ? db->dimStyleTableId()
                    : _wcsicmp(tableName, L"Block") == 0    ? db->blockTableId()
                                                            : AcDbObjectId();
  AcDbSymbolTable* table = nullptr;
  if (id.isNull() || acdbOpenObject(table, id, AcDb::kForRead) != Acad::eOk) return nullptr;
  return table;
}

TSymbolStringList::TSymbolStringList(const wchar_t* tableName) {
  AcDbSymbolTable* table = OpenSymbolTable(tableName);
  if (!table) return;
  for (const AcDbObjectId& id : table->recordIds()) {
    AcDbSymbolTableRecord* record = nullptr;
    if (acdbOpenObject(record, id, AcDb::kForRead) != Acad::eOk) continue;
    Add(record->getName());
    record->close();
  }
  table->close();
}

// The dot is looked for only behind the last slash, so a dot in a folder name does no harm:
// C:\a.b\c.txt gives C:, \a.b\, c and .txt. Separators and the dot are kept, so the four parts
// joined give the path again.
TSplitpathOperator::TSplitpathOperator(const wchar_t* path) {
  std::wstring p = path ? path : L"";
  if (p.size() >= 2 && p[1] == L':') {
    m_drive = p.substr(0, 2);
    p = p.substr(2);
  }
  size_t slash = p.find_last_of(L"\\/");
  std::wstring file = slash == std::wstring::npos ? p : p.substr(slash + 1);
  m_dir = slash == std::wstring::npos ? std::wstring() : p.substr(0, slash + 1);
  size_t dot = file.rfind(L'.');
  m_fname = dot == std::wstring::npos ? file : file.substr(0, dot);
  m_ext = dot == std::wstring::npos ? std::wstring() : file.substr(dot);
}

namespace {
// One row of a standard: texts of the ten columns split at white space.
std::vector<std::wstring> Tokens(const std::wstring& line) {
  std::vector<std::wstring> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && iswspace(line[i])) ++i;
    size_t start = i;
    while (i < line.size() && !iswspace(line[i])) ++i;
    if (i > start) out.push_back(line.substr(start, i - start));
  }
  return out;
}

// The row needs at least two columns, which InitTextStyles checks; missing later columns read as
// empty text or a default. A style that already exists is changed in place.
bool ApplyStyleRow(AcDbDatabase* db, const std::vector<std::wstring>& t) {
  AcDbTextStyleTable* table = nullptr;
  if (db->getTextStyleTable(table, AcDb::kForWrite) != Acad::eOk) return false;
  AcDbTextStyleTableRecord* style = nullptr;
  if (table->getAt(t[1].c_str(), style, AcDb::kForWrite) != Acad::eOk) {
    style = new AcDbTextStyleTableRecord();
    style->setName(t[1].c_str());
    if (table->add(style) != Acad::eOk) {
      // Until add succeeds the record belongs to this function, so it is deleted rather than
      // closed.
      delete style;
      table->close();
      return false;
    }
  }
  table->close();
  auto text = [&](size_t i) { return i < t.size() ? t[i] : std::wstring(); };
  auto real = [&](size_t i, double def) { return i < t.size() ? _wtof(t[i].c_str()) : def; };
  // Column 3 has two uses: the typeface when column 2 says 是, otherwise the big font file beside
  // the main one in column 4. Each branch clears the other kind of font, so that a changed style
  // does not keep both.
  if (text(2) == L"是") {
    style->setFont(text(3).c_str(), false, false, 0, 0);
    style->setFileName(L"");
    style->setBigFontFileName(L"");
  } else {
    style->setFont(L"", false, false, 0, 0);
    style->setFileName(text(4).empty() ? L"" : (text(4) + L".shx").c_str());
    style->setBigFontFileName(text(3).empty() ? L"" : (text(3) + L".shx").c_str());
  }
  if (double w = real(5, 1.0); w > 0) style->setXScale(w);
  // The extended data is a chain of the application name and two reals, column 7 before column 6.
  // Readers rely on position, so the order must stay.
  resbuf* app = acutNewRb(1001);
  app->resval.rstring = acutNewString(L"_QRN");
  resbuf* height = app->rbnext = acutNewRb(1040);
  height->resval.rreal = real(7, 1.0);
  resbuf* width = height->rbnext = acutNewRb(1040);
  width->resval.rreal = real(6, 1.0);
  style->setXData(app);
  acutRelRb(app);
  style->close();
  return true;
}
}  // namespace

int InitTextStyles(int kind) {
  AcDbDatabase* db = WorkingDb();
  if (kind != 1 || !db) return 0;
  CStdioFile file;
  if (!file.Open((SupportFolder() + L"TextStyleDef.DAT").c_str(), CFile::modeRead | CFile::typeText)) return 0;
  // The host accepts extended data only under a registered application name, so this precedes the
  // first row.
  acdbRegApp(L"_QRN");
  int count = 0;
  CString line;
  while (file.ReadString(line)) {
    std::vector<std::wstring> t = Tokens(line.str());
    // Skips blank lines, rows without a style name and the heading row.
    if (t.size() < 2 || t[0] == L"文字样式标准") continue;
    if (ApplyStyleRow(db, t)) ++count;
  }
  return count;
}
