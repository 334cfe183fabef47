/*
 * Derives the support folder from the drawing-library path and looks up single values in qrn.ini.
 */
#include "common/support.h"

#include "kernel/qrnexport.h"
#include "kernel/qrngelib.h"

CString GetSupportFolder() {
  const CString& dwb = QrnGeLib::g_sDwbPath;
  // The path must end in five characters that can go: "C:\QRN\dwb\" loses "\dwb\" and becomes
  // "C:\QRN\sys\".
  return dwb.Left(dwb.GetLength() - 5) + L"\\sys\\";
}

bool ReadQrnIni(const wchar_t* section, const wchar_t* key, CString& value) {
  wchar_t path[256];
  if (!QrnExport::FindFile(L"qrn.ini", path, 256)) return false;
  wchar_t* buffer = nullptr;
  if (!QrnExport::GetIniFileToIniBufer(path, section, buffer)) return false;
  bool found = QrnExport::GetIniBuferValueByKey(buffer, key, value);
  // Released whether or not the key was found.
  QrnExport::FreeIniBuffer(buffer);
  return found;
}
