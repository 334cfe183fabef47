// A drawing file read by the host (DXF), then written again and read back:
// whatever the reader accepts, the writer must be able to save.
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qzfuzz::Init();
  CString path = qzfuzz::PutFile("drives/c/in/drawing.dxf", {reinterpret_cast<const char*>(data), size});
  AcDbDatabase db(false, true);
  if (db.readDwgFile(path.str().c_str()) != Acad::eOk) return 0;
  std::string saved = db.dxfText();
  AcDbDatabase back(false, true);
  back.readDxfText(saved);
  return 0;
}
