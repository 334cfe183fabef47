/*
 * Brings drawing files into the working database as blocks and converts between block names and a
 * text form that starts with $. LoadDwbBlock derives the block name from the path, returns early
 * when GetBlockIdFromString already finds that name, and otherwise reads the file into a side
 * database and inserts it. GetBlockString goes the other way and writes the $ form that
 * GetBlockIdFromString takes.
 */
#include "kernel/dwbblock.h"

#include <memory>

#include "host/dbsymtb.h"
#include "win/path.h"
#include "win/wstr.h"

namespace QrnExport {
namespace {
// Turns L"$door$2" into L"door(2)" and L"$door" into L"door"; text without a leading $ passes
// through unchanged. Only the first inner $ becomes a bracket.
std::wstring BlockNameOf(const std::wstring& text) {
  if (text.empty() || text[0] != L'$') return text;
  std::wstring rest = text.substr(1);
  size_t mark = rest.find(L'$');
  if (mark == std::wstring::npos) return rest;
  rest[mark] = L'(';
  return rest + L')';
}

std::wstring FileBlockName(const std::wstring& path) {
  size_t slash = path.find_last_of(L"\\/");
  std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
  // A name of four characters or fewer keeps its ending, so stripping never leaves an empty name.
  if (name.size() > 4) {
    std::wstring ending = name.substr(name.size() - 4);
    if (_wcsicmp(ending.c_str(), L".dwb") == 0 || _wcsicmp(ending.c_str(), L".dxf") == 0)
      name.resize(name.size() - 4);
  }
  return name;
}
}  // namespace

bool LoadDwbBlock(const wchar_t* path, TWCString* name) {
  AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
  if (!db || !path || !*path) return false;
  const std::wstring blockName = FileBlockName(path);
  // Handed out before the load, so the caller has the name even when a later step fails.
  if (name) *name = blockName.c_str();
  if (blockName.empty()) return false;
  if (!GetBlockIdFromString(blockName.c_str(), db).isNull()) return true;
  AcDbDatabase library(false, true);
  if (library.readDwgFile(path) != Acad::eOk && library.readDwgFile((std::wstring(path) + L".dwb").c_str()) != Acad::eOk)
    return false;
  AcDbObjectId block;
  return db->insert(block, blockName.c_str(), &library) == Acad::eOk && !block.isNull();
}

AcDbObjectId GetBlockIdFromString(const wchar_t* text, AcDbDatabase* database) {
  AcDbDatabase* db = database ? database : acdbHostApplicationServices()->workingDatabase();
  if (!db || !text || !*text) return AcDbObjectId();
  AcDbBlockTable* table = nullptr;
  if (db->getBlockTable(table, AcDb::kForRead) != Acad::eOk) return AcDbObjectId();
  AcDbObjectId id;
  if (table->getAt(BlockNameOf(text).c_str(), id) != Acad::eOk) id = AcDbObjectId();
  table->close();
  return id;
}

TWCString GetBlockString(const AcDbObjectId& block) {
  AcDbBlockTableRecord* record = nullptr;
  if (block.isNull() || acdbOpenObject(record, block, AcDb::kForRead) != Acad::eOk) return TWCString();
  const wchar_t* raw = nullptr;
  record->getName(raw);
  std::wstring name = raw ? raw : L"";
  record->close();
  size_t open = name.find(L'(');
  // The inverse of BlockNameOf: L"door(2)" has its bracket at 4 and size 7, which gives L"door" +
  // L"$" + L"2".
  if (open != std::wstring::npos && !name.empty() && name.back() == L')')
    name = name.substr(0, open) + L"$" + name.substr(open + 1, name.size() - open - 2);
  return TWCString((L"$" + name).c_str());
}
}  // namespace QrnExport
