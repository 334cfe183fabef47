/*
 * Defines the module-wide font list, initially empty, and project path text.
 */
#include "frame/globals.h"

TWCStringList g_fontNames;
CString g_strProjectPath(L"导出工程文件夹");
