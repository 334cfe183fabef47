#pragma once
// Extended data as strings: what the export reads back from the marks the
// tools leave, and what the import writes. The readers differ on purpose:
// a block's mark is the string right after the application name, a
// cable's item may follow other items.
#include <vector>

#include "host/acdb.h"
#include "win/cstring.h"

// The first item after the application's name when it is a string (group
// code 1000); otherwise empty.
CString GetXDataString(const AcDbObject* object, const wchar_t* application);
// The string items of one application's extended data; empty on any failure.
void ReadXDataStrings(AcDbObjectId id, std::vector<CString>& list, const wchar_t* application);
// The first string item of them, wherever it stands; empty when there is none.
void ReadXDataString(AcDbObjectId id, CString& text, const wchar_t* application);
// Replaces the application's extended data on the object by one text.
bool SetAppXDataString(AcDbObjectId id, const wchar_t* appName, const wchar_t* text);
