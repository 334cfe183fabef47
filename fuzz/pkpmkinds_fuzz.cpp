// The readers of pkpm2qz for columns, slabs, roofs, rooms, railings,
// stairs, curtain walls and axes, on two storeys (ids 0 and 1). Each input
// line is one row: its first character names the table (C PBColumn,
// T PBColumnType, P PBProfile, S PBSlab, Y PBSlabType, R PBRoof, M PBRoom,
// H PBRailing, E PBStair, A PBAxis, W PBCurtainWall), the rest are its
// values in the template's column order, split at tabs, bound as texts.
#include <fstream>
#include <sstream>
#include <string>

#include "fuzz/fuzz_rows.h"
#include "fuzz/fuzz_support.h"
#include "import/xml_dom_file.h"
#include "pkpm/pkpm_import.h"
#include "utility/sqlite_server.h"

namespace {
const qzfuzz::RowTable kTables[] = {
    {'C', "PBColumn"}, {'T', "PBColumnType"}, {'P', "PBProfile"}, {'S', "PBSlab"},  {'Y', "PBSlabType"},
    {'R', "PBRoof"},   {'M', "PBRoom"},       {'H', "PBRailing"}, {'E', "PBStair"}, {'A', "PBAxis"},
    {'W', "PBCurtainWall"},
};

const std::string& Schema() {
  static const std::string schema = [] {
    std::ifstream in(QZ_PKPM_SCHEMA, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }();
  return schema;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qzfuzz::Init();
  const CString path = qzfuzz::PutFile("drives/c/in/pkpm.db", "");
  qzfuzz::FillDatabase(path, Schema().c_str(), kTables,
                       std::string_view(reinterpret_cast<const char*>(data), size));

  qzfuzz::ScratchDrawing drawing;
  CUIISQLiteServer server;
  if (!server.InitADOServer(path)) return 0;
  PkpmImportRun run(server);
  FloorRecord floors[2];
  PkpmStorey s;
  s.id = 0, s.number = 1, s.elevation = 0, s.height = 3000;
  run.AddStorey(s, &floors[0]);
  s.id = 1, s.number = 2, s.elevation = 3000, s.height = 3000;
  run.AddStorey(s, &floors[1]);
  ReadPkpmBuildingElements(run);
  ReadPkpmAxes(run);
  (void)run.Skips().Report();
  return 0;
}
