/*
 * Holds the linetype file name in one global pointer.
 */
#include "kernel/linetype.h"

const wchar_t* g_strLinName = L"qrn.lin";
