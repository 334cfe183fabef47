#pragma once
// External references: attaching drawing files as blocks, reloading,
// unloading and binding them.
#include "host/acdb.h"

// Reads the drawing at `path` (as given, or beside the host drawing) into
// a block named `blockName` and inserts a reference to it in model space.
// A block of that name that already refers to a drawing gets only the new
// reference. Nothing is created when the file cannot be read.
Acad::ErrorStatus acedXrefAttach(const wchar_t* path, const wchar_t* blockName, AcDbObjectId* blockId = nullptr,
                                 AcDbObjectId* referenceId = nullptr, const AcGePoint3d* position = nullptr,
                                 const AcGeScale3d* scale = nullptr, const double* rotation = nullptr,
                                 bool quiet = true, AcDbDatabase* hostDb = nullptr, const wchar_t* password = nullptr);
Acad::ErrorStatus acedXrefReload(const wchar_t* blockName, bool quiet = true, AcDbDatabase* hostDb = nullptr);
Acad::ErrorStatus acedXrefUnload(const wchar_t* blockName, bool quiet = true, AcDbDatabase* hostDb = nullptr);
// Makes the reference an ordinary block: its layers "x|name" become
// "x$0$name" (bind) or "name" (insert). An unloaded reference is loaded first.
Acad::ErrorStatus acedXrefBind(const wchar_t* blockName, bool insertBind = false, bool quiet = true,
                               AcDbDatabase* hostDb = nullptr);

namespace host {
// Loads the references of a drawing opened as a document (not unloaded
// ones); references whose file is missing are marked as not found.
void LoadExternalReferences(AcDbDatabase* db);
}  // namespace host
