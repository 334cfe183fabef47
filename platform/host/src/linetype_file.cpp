// Linetype files: "*NAME,description" lines, each followed by its pattern
// line "A,dash,dash,...". Elements in brackets (shapes, texts) are not
// modelled and are left out of the pattern.
#include <cwchar>
#include <sstream>
#include <string>
#include <vector>

#include "db_internal.h"
#include "host/dbsymtb.h"
#include "win/path.h"
#include "win/profile.h"
#include "win/wstr.h"

namespace {
// One "*" header and the pattern line under it. A header followed directly by another header, or
// by the end of the text, keeps an empty dash list.
struct LinetypeDef {
  std::wstring name, description;
  std::vector<double> dashes;
};

std::wstring Trim(const std::wstring& s) {
  size_t b = s.find_first_not_of(L" \t\r\n");
  if (b == std::wstring::npos) return L"";
  size_t e = s.find_last_not_of(L" \t\r\n");
  return s.substr(b, e - b + 1);
}

std::vector<double> ParsePattern(const std::wstring& line) {
  std::vector<double> out;
  std::wstring rest = line;
  // Bracketed elements may hold commas of their own.
  std::wstring plain;
  // Bracketed text is dropped but the commas around it stay: A,0.5,["X",STD],-0.2 becomes
  // A,0.5,,-0.2, and the empty item is skipped below. A stray "]" leaves the depth at 0.
  int depth = 0;
  for (wchar_t c : rest) {
    if (c == L'[') ++depth;
    else if (c == L']') depth = depth > 0 ? depth - 1 : 0;
    else if (depth == 0) plain += c;
  }
  std::wistringstream in(plain);
  std::wstring item;
  bool first = true;
  while (std::getline(in, item, L',')) {
    item = Trim(item);
    if (first) {  // the alignment field "A"
      first = false;
      continue;
    }
    if (item.empty()) continue;
    wchar_t* end = nullptr;
    double v = std::wcstod(item.c_str(), &end);
    // A number counts only if it uses up the whole item, so "0.5x" adds no dash.
    if (end && *end == 0) out.push_back(v);
  }
  return out;
}

std::vector<LinetypeDef> ParseLinFile(const std::wstring& text) {
  std::vector<LinetypeDef> out;
  std::wistringstream in(text);
  std::wstring line;
  LinetypeDef* open = nullptr;
  while (std::getline(in, line)) {
    line = Trim(line);
    if (line.empty() || line[0] == L';') continue;
    if (line[0] == L'*') {
      LinetypeDef def;
      size_t comma = line.find(L',');
      // The length excludes both the star and the comma: in "*DASHED,text" the comma is at 7, so
      // six characters from position 1 give DASHED.
      def.name = Trim(line.substr(1, comma == std::wstring::npos ? std::wstring::npos : comma - 1));
      if (comma != std::wstring::npos) def.description = Trim(line.substr(comma + 1));
      out.push_back(def);
      // The pointer into the vector holds only until the next push_back, which is always followed
      // by a new assignment here. A nameless header is removed, and its pattern line is then
      // ignored.
      open = def.name.empty() ? nullptr : &out.back();
      if (!open) out.pop_back();
      continue;
    }
    if (open) {
      open->dashes = ParsePattern(line);
      open = nullptr;
    }
  }
  return out;
}
}  // namespace

Acad::ErrorStatus acdbLoadLineTypeFile(const wchar_t* linetypeName, const wchar_t* fileName, AcDbDatabase* db) {
  if (!linetypeName || !*linetypeName || !fileName || !db) return Acad::eInvalidInput;
  std::string bytes;
  if (!win::ReadFileBytes(fileName, bytes)) return Acad::eFileNotFound;
  std::vector<LinetypeDef> defs = ParseLinFile(win::DecodeTextFile(bytes));
  AcDbLinetypeTable* table = nullptr;
  Acad::ErrorStatus es = db->getLinetypeTable(table, AcDb::kForWrite);
  if (es != Acad::eOk) return es;
  bool matched = false, added = false;
  for (const LinetypeDef& def : defs) {
    // The requested name is a wildcard pattern, so one call can load several linetypes.
    if (!host::WcMatch(def.name, linetypeName)) continue;
    matched = true;
    // A linetype already in the table keeps its present definition.
    if (table->has(def.name.c_str())) continue;
    auto* record = new AcDbLinetypeTableRecord();
    record->setName(def.name.c_str());
    record->setComments(def.description.c_str());
    record->setDashes(def.dashes);
    if (table->add(record) != Acad::eOk) {
      // The record still belongs to this function when the table refuses it; after a successful
      // add it is only closed.
      delete record;
      continue;
    }
    record->close();
    added = true;
  }
  table->close();
  // No match in the file and a match that added nothing are told apart; a single added record is
  // enough for eOk.
  if (!matched) return Acad::eUndefinedLineType;
  return added ? Acad::eOk : Acad::eDuplicateRecordName;
}
