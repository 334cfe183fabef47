#pragma once
// The kernel's helper namespace: file search, ini buffers, input state.
#include "kernel/twcstring.h"

class AcDbDatabase;
class AcGePoint3d;

namespace QrnExport {
// Looks for a file by name in the support folder and then in the profile
// folder; an absolute or existing path is taken as it is. Nonzero when
// found, the full path written to `fullPath` (of `size` characters).
BOOL FindFile(const wchar_t* fileName, wchar_t* fullPath, size_t size = 256);
BOOL FindFile(const wchar_t* fileName, CString& fullPath);

// Reads one section of an ini file into a buffer ("key=value" lines);
// nonzero when the file could be read. The buffer is freed with FreeIniBuffer.
BOOL GetIniFileToIniBufer(const wchar_t* path, const wchar_t* section, wchar_t*& buffer);
// The value of `key` (without regard to case); false when the key is absent.
bool GetIniBuferValueByKey(const wchar_t* buffer, const wchar_t* key, CString& value);
CString GetIniBuferValueByKey(const wchar_t* buffer, const wchar_t* key);
void FreeIniBuffer(wchar_t*& buffer);

// Keywords of the next input (acedInitGet), and the input state restored.
int InitGetBegin(int flags, const wchar_t* keywords);
void InitLocalMsg(int flags);

// Trims a drawing to a floor frame: erases every model-space entity of `db`
// that does not lie inside the rectangle of the two corners (seen from
// above). The number of entities erased.
int EraseEntityFromDatabase(AcDbDatabase* db, const AcGePoint3d& corner1, const AcGePoint3d& corner2);
}  // namespace QrnExport
