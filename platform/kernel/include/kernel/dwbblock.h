#pragma once
// Library blocks: drawings in the drawing library whose model space is
// taken into a drawing as a block named after the file.
#include "host/acdb.h"
#include "kernel/twcstring.h"

namespace QrnExport {
// Takes the library drawing at `path` (as given, or with ".dwb" added)
// into the working drawing as the block named after the file (its name
// without folder and without a ".dwb" or ".dxf" ending), unless the
// drawing has that block already; the block's name in `name`. False when
// the file cannot be read or the block cannot be made.
bool LoadDwbBlock(const wchar_t* path, TWCString* name = nullptr);
// The block a library reference names: "$A$B" is the block A(B), "$A"
// the block A, any other text the block of that name. Null when the
// database (the working one when none) has no such block.
AcDbObjectId GetBlockIdFromString(const wchar_t* text, AcDbDatabase* database = nullptr);
// The reference text "$A$B" of a block named A(B) ("$A" for A).
TWCString GetBlockString(const AcDbObjectId& block);
}  // namespace QrnExport
