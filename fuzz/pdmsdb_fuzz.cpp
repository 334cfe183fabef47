// The model database import (pdms2qz after its file dialog): rows of the
// database's tables and stair payloads. Each input line is one row: its
// first character names the table (W wall, O opening, C column, A axis,
// S stair), the rest are its values in the table's column order, split at
// tabs, bound as texts; lines starting with '!' change the schema
// (fuzz_rows.h). The file then goes through the whole command: opened,
// checked and imported.
#include <string>
#include <vector>

#include "fuzz/fuzz_rows.h"
#include "fuzz/fuzz_support.h"
#include "pdms/model_db_import.h"

namespace {
const char* const kSchema =
    "CREATE TABLE Wall (id, \"StartPt.x\", \"StartPt.y\", \"StartPt.z\", \"EndPt.x\", \"EndPt.y\", \"EndPt.z\","
    " ArcBulge, Thick, Height, LevelId);"
    "CREATE TABLE WindowDoorHold (id, WallId, \"CenterPt.x\", \"CenterPt.y\", \"CenterPt.z\", Width, Height,"
    " BottomElevation, Kind, LevelId);"
    "CREATE TABLE \"Column\" (id, \"StartPt.x\", \"StartPt.y\", \"StartPt.z\", Shapes, ShapeSize1, ShapeSize2,"
    " Height, LevelId);"
    "CREATE TABLE Axis (id, \"StartPt.x\", \"StartPt.y\", \"StartPt.z\", \"EndPt.x\", \"EndPt.y\", \"EndPt.z\");"
    "CREATE TABLE Stair (id, LevelId, type, Pref);";

const qzfuzz::RowTable kTables[] = {
    {'W', "Wall"}, {'O', "WindowDoorHold"}, {'C', "Column"}, {'A', "Axis"}, {'S', "Stair"},
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qzfuzz::Init();
  const CString path = qzfuzz::PutFile("drives/c/in/model.db", "");
  qzfuzz::FillDatabase(path, kSchema, kTables, std::string_view(reinterpret_cast<const char*>(data), size));

  qzfuzz::ScratchDrawing drawing;
  ImportModelDbFile(path);
  return 0;
}
