#pragma once
// Objects that live as long as the module: made when the library loads,
// destroyed when it unloads.
#include "kernel/twcstring.h"
#include "win/cstring.h"

// Font names offered by the text style grid.
extern TWCStringList g_fontNames;
// Project path shown by the export dialog's project picker.
extern CString g_strProjectPath;
