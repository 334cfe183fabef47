#pragma once
// The kernel's text style and file helpers: style look-up, the names of a
// symbol table, the host's search path, file lists and path splitting, and
// the text style standard applied to the drawing.
#include "host/acdb.h"
#include "kernel/twcstring.h"

namespace QrnExport {
// The text style record of that name in the working database; null when none.
AcDbObjectId GetTextStyleId(const wchar_t* name);
// The folders the host searches for support files (fonts among them), each
// ending in a backslash: [Kernel] SearchPath of settings.ini, folders
// separated by ';'; by default the support folder and C:\Quorlen\fonts\.
void GetSearchPath(TWCStringList& folders);
// Names of the files (`files` nonzero) or subfolders of `folder` that match
// `pattern` ('*' and '?', without regard to case), sorted; with `withPath`
// nonzero the folder is put before each name. The number found.
int FindFiles(const wchar_t* folder, const wchar_t* pattern, TWCStringList& list, int files = 1, int withPath = 0);
}  // namespace QrnExport

// The symbol table "Style", "Layer", "Ltype", "DimStyle" or "Block" of the
// working database, opened for read (the caller closes it); null when none.
AcDbSymbolTable* OpenSymbolTable(const wchar_t* tableName);

// The record names of a symbol table of the working database, in table
// order: "Style", "Layer", "Ltype", "DimStyle" or "Block".
class TSymbolStringList : public TWCStringList {
 public:
  explicit TSymbolStringList(const wchar_t* tableName);
};

// Splits a Windows path into drive, folder, file title and extension.
class TSplitpathOperator {
 public:
  explicit TSplitpathOperator(const wchar_t* path);
  CString m_drive, m_dir, m_fname, m_ext;
};

// Applies the text style standard "TextStyleDef.DAT" of the support folder
// (kind 1) to the working database: every row's text style is made or
// updated with its fonts and width factor, and gets the extended data
// "_QRN" (height ratio, width ratio). The number of styles set.
int InitTextStyles(int kind);
