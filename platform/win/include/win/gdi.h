#pragma once
// Device contexts and font enumeration, headless. The fonts installed on
// the system are the section [Fonts] of the profile's settings.ini: one
// line per face, "face=TrueType" (or another kind, which is no TrueType
// font).
#include "win/wnd.h"

typedef struct HDC__* HDC;

#define LF_FACESIZE 32
#define LF_FULLFACESIZE 64
#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define GB2312_CHARSET 134
#define RASTER_FONTTYPE 0x0001
#define DEVICE_FONTTYPE 0x0002
#define TRUETYPE_FONTTYPE 0x0004

struct LOGFONTW {
  LONG lfHeight = 0, lfWidth = 0, lfEscapement = 0, lfOrientation = 0, lfWeight = 0;
  BYTE lfItalic = 0, lfUnderline = 0, lfStrikeOut = 0, lfCharSet = 0, lfOutPrecision = 0, lfClipPrecision = 0,
       lfQuality = 0, lfPitchAndFamily = 0;
  wchar_t lfFaceName[LF_FACESIZE] = {};
};
struct ENUMLOGFONTEXW {
  LOGFONTW elfLogFont;
  wchar_t elfFullName[LF_FULLFACESIZE] = {};
  wchar_t elfStyle[LF_FACESIZE] = {};
  wchar_t elfScript[LF_FACESIZE] = {};
};
struct TEXTMETRICW {
  LONG tmHeight = 0, tmAscent = 0, tmDescent = 0;
  BYTE tmCharSet = 0;
};
typedef int (*FONTENUMPROCW)(const LOGFONTW* logFont, const TEXTMETRICW* metrics, DWORD fontType, LPARAM param);

HDC GetDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC dc);
// Calls `proc` for every installed face (one call per face, whatever the
// character set asked for) until it returns 0; the last value it returned.
int EnumFontFamiliesExW(HDC dc, LOGFONTW* logFont, FONTENUMPROCW proc, LPARAM param, DWORD flags);
