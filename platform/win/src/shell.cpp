/*
 * Reports a ShellExecuteW request as a bracketed console line, after checking that the file
 * exists, instead of launching it.
 */
#include "win/shell.h"

#include <string>

#include "win/console.h"
#include "win/path.h"

HINSTANCE ShellExecuteW(HWND, const wchar_t* operation, const wchar_t* file, const wchar_t* parameters,
                        const wchar_t*, int) {
  if (!file || !*file || !win::FileExists(file))
    return reinterpret_cast<HINSTANCE>(static_cast<intptr_t>(ERROR_FILE_NOT_FOUND));
  std::wstring line = L"\n[ShellExecute ";
  line += operation && *operation ? operation : L"open";
  line += L" ";
  line += file;
  if (parameters && *parameters) line += std::wstring(L" ") + parameters;
  line += L"]";
  win::Console().Write(line);
  // ShellExecuteW callers take a value above 32 as success, hence 42.
  return reinterpret_cast<HINSTANCE>(static_cast<intptr_t>(42));
}
