// The PKPM database import (pkpm2qz after its file dialog): rows of the
// exchange tables in a copy of the template. Each input line is one row:
// its first character names the table (see kTables), the rest are its
// values in the table's column order, split at tabs, bound as texts; lines
// starting with '!' change the schema (fuzz_rows.h). The file then goes
// through the whole command: opened, checked and imported.
#include <string>

#include "fuzz/fuzz_rows.h"
#include "fuzz/fuzz_support.h"
#include "pkpm/pkpm_import.h"
#include "win/path.h"

namespace {
const qzfuzz::RowTable kTables[] = {
    {'S', "PBStorey"},     {'D', "PBStdStorey"}, {'M', "PBMaterials"},   {'P', "PBProfile"},
    {'T', "PBWallType"},   {'W', "PBWall"},      {'d', "PBDoorType"},    {'w', "PBWindowType"},
    {'O', "PBDoor"},       {'N', "PBWindow"},    {'H', "PBOpening"},     {'U', "PBCurtainWall"},
    {'c', "PBColumnType"}, {'C', "PBColumn"},    {'l', "PBSlabType"},    {'L', "PBSlab"},
    {'R', "PBRoof"},       {'r', "PBRoom"},      {'A', "PBRailing"},     {'X', "PBStair"},
    {'x', "PBAxis"},
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qzfuzz::Init();
  static const std::string kTemplate = [] {
    std::string bytes;
    return win::ReadFileBytes(qzfuzz::SupportFile(L"QZ2PKPM.db").GetString(), bytes) ? bytes : std::string();
  }();
  if (kTemplate.empty()) return 0;
  const CString path = qzfuzz::PutFile("drives/c/in/pkpm.db", kTemplate);
  qzfuzz::FillDatabase(path, nullptr, kTables, std::string_view(reinterpret_cast<const char*>(data), size));

  qzfuzz::ScratchDrawing drawing;
  ImportPkpmDatabaseFile(path);
  return 0;
}
