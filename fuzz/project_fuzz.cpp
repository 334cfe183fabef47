// A project file (.zpr): loaded, its floor table expanded and checked as the
// export walks it.
#include "fuzz/fuzz_support.h"
#include "kernel/tlist.h"
#include "utility/project.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qzfuzz::Init();
  CString path = qzfuzz::PutFile("drives/d/Sample/Tower.zpr", {reinterpret_cast<const char*>(data), size});
  g_project.Close();
  if (!g_project.Load(path.str().c_str())) return 0;
  TDPtrList<XFloorData> floors;
  if (GetFloorData(floors) == RTNORM) CheckFloorData(floors);
  g_project.Close();
  return 0;
}
