#pragma once
// The package's linetype file.

// File name of the linetype file in the support folder.
extern const wchar_t* g_strLinName;
