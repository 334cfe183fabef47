/*
 * Lists fonts from the Fonts section of settings.ini in the profile folder, not from the system. A
 * device context is a heap object holding just its window, made by GetDC and freed by ReleaseDC.
 */
#include "win/gdi.h"

#include "win/path.h"
#include "win/profile.h"
#include "win/wstr.h"

struct HDC__ {
  HWND window = nullptr;
};

HDC GetDC(HWND hwnd) {
  HDC dc = new HDC__;
  dc->window = hwnd;
  return dc;
}

int ReleaseDC(HWND, HDC dc) {
  delete dc;
  return 1;
}

int EnumFontFamiliesExW(HDC dc, LOGFONTW* logFont, FONTENUMPROCW proc, LPARAM param, DWORD) {
  if (!dc || !proc) return 0;
  std::string bytes;
  // An unreadable file counts as an empty list: the callback is not run.
  if (!win::ReadFileBytes(win::WidePath(win::ProfileFolder() + "/settings.ini"), bytes)) return 1;
  int result = 1;
  for (const auto& e : win::ParseIni(win::DecodeTextFile(bytes))) {
    if (_wcsicmp(e.section.c_str(), L"Fonts") != 0 || e.key.empty()) continue;
    LOGFONTW face;
    face.lfCharSet = logFont ? logFont->lfCharSet : DEFAULT_CHARSET;
    wcsncpy(face.lfFaceName, e.key.c_str(), LF_FACESIZE - 1);
    TEXTMETRICW metrics;
    DWORD type = _wcsicmp(e.value.c_str(), L"TrueType") == 0 ? TRUETYPE_FONTTYPE : 0;
    result = proc(&face, &metrics, type, param);
    if (!result) break;
  }
  return result;
}
