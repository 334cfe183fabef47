// A plain model file (.xml) through the reader, the builders and the layout.
#include "fuzz/fuzz_support.h"
#include "fuzz/model_import.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qzfuzz::Init();
  CString path = qzfuzz::PutFile("drives/c/in/model.xml", {reinterpret_cast<const char*>(data), size});
  qzfuzz::ImportModelFile(path);
  return 0;
}
