/*
 * Imitates the Win32 process calls without running anything: a launch checks that the program file
 * exists, writes a line to the console and hands back generated ids and handles. For a program
 * registered as windowed it also builds a window record whose object logs text sent by
 * WM_COPYDATA. The calls share one Programs record, so registration must come before
 * CreateProcessW for a window to appear. EnumThreadWindows then finds that window by the thread id
 * from the launch.
 */
#include "win/process.h"

#include <map>
#include <memory>
#include <set>

#include "win/console.h"
#include "win/path.h"
#include "win/wnd.h"
#include "win/wstr.h"

namespace {
thread_local DWORD g_lastError = ERROR_SUCCESS;

struct Programs {
  std::set<std::string> windowed;           // mapped paths
  std::map<DWORD, std::vector<HWND>> windows;  // thread id -> its top-level windows
  std::set<uintptr_t> handles;
  std::vector<std::wstring> received;
  // One counter feeds process ids, thread ids and handles. The first launch gets process id 0x1A00
  // and thread id 0x1A01; its handles are 0x10000 + 0x1A02 * 4 = 0x16808 and then 0x1680C.
  DWORD nextId = 0x1A00;
};
Programs& State() {
  static auto* state = new Programs;  // outlives the windows it names
  return *state;
}

// The main window of a started program: it records what it is sent.
class ProgramWindow : public CWnd {
 public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message != WM_COPYDATA) return 0;
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    std::wstring text;
    if (data && data->lpData) {
      // cbData counts bytes, so clearing the lowest bit drops an odd last byte: 7 becomes 6, three
      // whole UTF-16 units.
      std::wstring all = win::WideFromUtf16le(
          std::string_view(static_cast<const char*>(data->lpData), data->cbData & ~static_cast<DWORD>(1)));
      text = all.substr(0, all.find(L'\0'));
    }
    State().received.push_back(text);
    win::Console().Write(L"\n[WM_COPYDATA " + text + L"]");
    return TRUE;
  }
};

HANDLE NewHandle() {
  const uintptr_t h = 0x10000u + State().nextId++ * 4u;
  State().handles.insert(h);
  return reinterpret_cast<HANDLE>(h);
}
}  // namespace

BOOL CreateProcessW(const wchar_t* application, wchar_t* commandLine, SECURITY_ATTRIBUTES*, SECURITY_ATTRIBUTES*,
                    BOOL, DWORD, void*, const wchar_t* currentDirectory, STARTUPINFOW*,
                    PROCESS_INFORMATION* info) {
  if (!application || !*application || !win::FileExists(application) || win::IsDirectory(application)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  std::wstring line = L"\n[CreateProcess ";
  line += application;
  line += L" | ";
  line += commandLine ? commandLine : L"";
  line += L" | ";
  line += currentDirectory ? currentDirectory : L"";
  line += L"]";
  win::Console().Write(line);

  Programs& s = State();
  PROCESS_INFORMATION started;
  started.dwProcessId = s.nextId++;
  started.dwThreadId = s.nextId++;
  started.hProcess = NewHandle();
  started.hThread = NewHandle();
  // Registration stores the mapped path too, so two spellings that map to one path match.
  if (s.windowed.count(win::MapPath(application))) {
    HWND frame = win::CreateWindowRecord(L"QzProgramFrame", application, WS_OVERLAPPED | WS_VISIBLE, RECT{}, nullptr, 0);
    win::CreateWindowRecord(L"Static", L"", WS_CHILD | WS_VISIBLE, RECT{}, frame, 1);
    auto window = std::make_unique<ProgramWindow>();
    window->Attach(frame);
    // The window record owns its object from here on, so the object must be attached before this
    // move.
    frame->ownObject = std::move(window);
    s.windows[started.dwThreadId].push_back(frame);
  }
  if (info) *info = started;
  return TRUE;
}

BOOL CloseHandle(HANDLE handle) {
  // erase returns how many entries it removed, so closing the same handle twice fails the second
  // time.
  if (!State().handles.erase(reinterpret_cast<uintptr_t>(handle))) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

DWORD GetLastError() { return g_lastError; }
void SetLastError(DWORD error) { g_lastError = error; }

BOOL EnumThreadWindows(DWORD threadId, WNDENUMPROC callback, LPARAM lParam) {
  auto it = State().windows.find(threadId);
  if (it == State().windows.end() || !callback) return FALSE;
  const std::vector<HWND> windows = it->second;  // the callback may end them
  bool any = false;
  for (HWND w : windows) {
    // An earlier callback may have destroyed a window that is still in the copied list.
    if (!IsWindow(w)) continue;
    any = true;
    if (!callback(w, lParam)) break;
  }
  // TRUE means at least one live window was offered, even if the callback stopped the walk early.
  return any ? TRUE : FALSE;
}

HWND GetParent(HWND window) { return IsWindow(window) ? window->parent : nullptr; }

HWND GetWindow(HWND window, UINT command) {
  if (!IsWindow(window)) return nullptr;
  if (command == GW_CHILD) return window->children.empty() ? nullptr : window->children.front();
  if (command == GW_HWNDFIRST) return window;
  return nullptr;
}

namespace win {
void RegisterWindowedProgram(const std::wstring& application) { State().windowed.insert(MapPath(application)); }

std::vector<std::wstring> ReceivedCopyData() { return State().received; }

void EndStartedPrograms() {
  for (auto& [thread, windows] : State().windows)
    for (HWND w : windows) DestroyWindow(w);
  State().windows.clear();
}
}  // namespace win
