#pragma once
// Starting outside programs and talking to their windows. Nothing outside
// the project is started: CreateProcessW records the request in the
// transcript as "[CreateProcess application | command line | folder]" and
// hands out ids and handles of a stand-in process. A program registered
// with win::RegisterWindowedProgram runs as if it opened its main window:
// its main thread owns a top-level window with one child, and what that
// window receives in WM_COPYDATA is recorded.
#include <string>
#include <vector>

#include "win/types.h"

typedef uintptr_t ULONG_PTR;

struct SECURITY_ATTRIBUTES;
struct STARTUPINFOW {
  DWORD cb = sizeof(STARTUPINFOW);
  const wchar_t* lpDesktop = nullptr;
  const wchar_t* lpTitle = nullptr;
  DWORD dwFlags = 0;
  WORD wShowWindow = 0;
};
struct PROCESS_INFORMATION {
  HANDLE hProcess = nullptr;
  HANDLE hThread = nullptr;
  DWORD dwProcessId = 0;
  DWORD dwThreadId = 0;
};

// The data of WM_COPYDATA (lParam points to it).
struct COPYDATASTRUCT {
  ULONG_PTR dwData = 0;
  DWORD cbData = 0;
  void* lpData = nullptr;
};

// TRUE when `application` exists and was "started"; otherwise FALSE with
// GetLastError() ERROR_FILE_NOT_FOUND, and nothing recorded. The command
// line must be writable, as on Windows.
BOOL CreateProcessW(const wchar_t* application, wchar_t* commandLine, SECURITY_ATTRIBUTES* processAttributes,
                    SECURITY_ATTRIBUTES* threadAttributes, BOOL inheritHandles, DWORD creationFlags,
                    void* environment, const wchar_t* currentDirectory, STARTUPINFOW* startupInfo,
                    PROCESS_INFORMATION* processInformation);
// FALSE (ERROR_INVALID_HANDLE) for a handle that is not open.
BOOL CloseHandle(HANDLE handle);
DWORD GetLastError();
void SetLastError(DWORD error);

typedef BOOL (*WNDENUMPROC)(HWND window, LPARAM lParam);
// Calls `callback` for each top-level window of the thread until it
// returns FALSE; FALSE when the thread has no window.
BOOL EnumThreadWindows(DWORD threadId, WNDENUMPROC callback, LPARAM lParam);
HWND GetParent(HWND window);
#define GW_HWNDFIRST 0
#define GW_CHILD 5
// GW_CHILD: the first child window; GW_HWNDFIRST: the window itself.
HWND GetWindow(HWND window, UINT command);

namespace win {
// From now on, a start of `application` (the same file, whatever the
// spelling of its path) runs with a main window.
void RegisterWindowedProgram(const std::wstring& application);
// What the started programs' windows received in WM_COPYDATA: the data
// as UTF-16LE text up to its first null, in the order received.
std::vector<std::wstring> ReceivedCopyData();
// Ends every started program: their windows go, their threads have none.
void EndStartedPrograms();
}  // namespace win
