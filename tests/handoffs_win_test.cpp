// The Windows layer's stand-in for outside programs: starting one, its
// main window, and what that window is sent.
#include <gtest/gtest.h>

#include "support/host_run.h"
#include "win/path.h"
#include "win/process.h"
#include "win/wnd.h"
#include "win/wstr.h"

namespace {
// Stores the window through the HWND pointer packed in lParam. Returning FALSE stops the
// enumeration, so a later window can't overwrite the first.
BOOL TakeFirst(HWND window, LPARAM lParam) {
  *reinterpret_cast<HWND*>(lParam) = window;
  return FALSE;
}

TEST(ProgramStandIn, StartsRecordsWindowsAndCopyData) {
  qztest::TempProfile profile;
  win::SetProfileFolder(profile.path().string());
  profile.WriteFile("drives/c/v/plain.exe", "x");
  profile.WriteFile("drives/c/v/viewer.exe", "x");
  // The registration uses another case than the file written above, and the start below uses
  // forward slashes as well, so the match must be by path and not by exact text.
  win::RegisterWindowedProgram(L"C:\\V\\Viewer.EXE");

  // CreateProcessW takes its command line as a writable buffer, hence an array and not a pointer
  // to a literal.
  wchar_t line[] = L"D:\\a.qzl";
  PROCESS_INFORMATION info;
  EXPECT_FALSE(CreateProcessW(L"C:\\v\\missing.exe", line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &info));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

  // A program without a window: its thread has none.
  ASSERT_TRUE(CreateProcessW(L"C:\\v\\plain.exe", line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &info));
  HWND found = nullptr;
  EXPECT_FALSE(EnumThreadWindows(info.dwThreadId, TakeFirst, reinterpret_cast<LPARAM>(&found)));
  EXPECT_TRUE(CloseHandle(info.hProcess));
  // The first close used up the handle, so the second has to fail.
  EXPECT_FALSE(CloseHandle(info.hProcess));

  PROCESS_INFORMATION viewer;
  ASSERT_TRUE(CreateProcessW(L"c:/v/viewer.exe", line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &viewer));
  EXPECT_NE(viewer.dwThreadId, info.dwThreadId);
  // The expected TRUE says the thread has a window, even though TakeFirst itself returns FALSE.
  EXPECT_TRUE(EnumThreadWindows(viewer.dwThreadId, TakeFirst, reinterpret_cast<LPARAM>(&found)));
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(GetParent(found), nullptr);
  ASSERT_NE(GetWindow(found, GW_CHILD), nullptr);
  EXPECT_EQ(GetParent(GetWindow(found, GW_CHILD)), found);

  // cbData bounds the text; the first null ends it.
  const std::string bytes = win::Utf16leFromWide(std::wstring(L"C:\\f.qzl\0junk", 13));
  COPYDATASTRUCT data;
  data.cbData = static_cast<DWORD>(bytes.size());
  data.lpData = const_cast<char*>(bytes.data());
  EXPECT_EQ(SendMessageW(found, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data)), TRUE);
  // Six bytes are three UTF-16 units, so only "C:\" of the same buffer may arrive.
  data.cbData = 6;
  SendMessageW(found, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
  EXPECT_EQ(win::ReceivedCopyData(), (std::vector<std::wstring>{L"C:\\f.qzl", L"C:\\"}));

  win::EndStartedPrograms();
  EXPECT_FALSE(IsWindow(found));
  EXPECT_FALSE(EnumThreadWindows(viewer.dwThreadId, TakeFirst, reinterpret_cast<LPARAM>(&found)));
}
}  // namespace
