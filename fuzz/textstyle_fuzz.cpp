// The text style standard files: "TextStyleDef.DAT" applied to a drawing
// (split at a "----" line from) a *.zts standard loaded into the manager's
// grid.
#include "fuzz/fuzz_support.h"
#include "kernel/textstyles.h"
#include "tools/text_style/text_manager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qzfuzz::Init();
  std::string_view def, zts;
  qzfuzz::SplitInput({reinterpret_cast<const char*>(data), size}, def, zts);
  qzfuzz::PutFile("drives/c/Quorlen/sys/TextStyleDef.DAT", def);
  {
    qzfuzz::ScratchDrawing drawing;
    InitTextStyles(1);
  }
  CString path = qzfuzz::PutFile("drives/c/Quorlen/sys/fuzz.zts", zts);
  qzfuzz::ScratchDrawing drawing;
  CTextManagerDlg dialog;
  dialog.m_strStandardPath = path;
  ReloadGrid(dialog);
  return 0;
}
