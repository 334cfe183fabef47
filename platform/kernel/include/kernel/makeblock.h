#pragma once
// Blocks made from entities of the drawing.
#include "host/acge.h"
#include "kernel/selection.h"

namespace QrnExport {
// A new block of copies of the set's entities, `base` becoming its origin;
// a name starting with "*" makes an anonymous block. Null id on failure.
AcDbObjectId MakeBlock(const wchar_t* name, const TPickEntSet& entities, const AcGePoint3d& base);
}  // namespace QrnExport
