#pragma once
// The shell: opening a folder or file with its default program. Nothing
// outside the project is started; the request is recorded in the
// transcript as "[ShellExecute verb path]".
#include "win/types.h"

// Values above 32 mean success; ERROR_FILE_NOT_FOUND when `file` does not
// exist (nothing is recorded then).
HINSTANCE ShellExecuteW(HWND owner, const wchar_t* operation, const wchar_t* file, const wchar_t* parameters,
                        const wchar_t* directory, int showCommand);
