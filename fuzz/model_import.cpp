#include "fuzz/model_import.h"

#include <vector>

#include "fuzz/fuzz_support.h"
#include "import/import_layout.h"
#include "import/xml_dom_file.h"

namespace qzfuzz {
void ImportModelFile(const CString& path) {
  // The command first marks the drawing for the pipe tools' reactor; that
  // reads no input, and the mark outlives the scratch drawing, so it is left out.
  ScratchDrawing drawing;
  CXMLDOMFile reader;
  if (!reader.Open(path)) return;
  reader.SkippedReport();
  std::vector<FloorRecord> records;
  reader.GetFloorRecords(records);
  PropagateFloorAxes(records);
  LayoutImportedFloors(records);
}
}  // namespace qzfuzz
