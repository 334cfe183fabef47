#pragma once
// The import as the command runs it, after its file dialog: the reader
// builds every floor, then the floors are laid out in their frames.
#include "win/cstring.h"

namespace qzfuzz {
void ImportModelFile(const CString& path);
}
