#pragma once
// The package's support folder and qrn.ini.
#include "win/cstring.h"

// The drawing-library path without its last five characters, then "\sys\".
CString GetSupportFolder();
// `key` of `section` in qrn.ini; false when the file or the key is missing.
bool ReadQrnIni(const wchar_t* section, const wchar_t* key, CString& value);
