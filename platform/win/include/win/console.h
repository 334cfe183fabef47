#pragma once
// Where the user sits: the host installs a console that prints the
// transcript and hands out the script's next answers.
#include <optional>
#include <string>
#include <string_view>

namespace win {
class UserConsole {
 public:
  virtual ~UserConsole() = default;
  // Appends text to the transcript.
  virtual void Write(std::wstring_view text) = 0;
  // The next input line, or nothing once the script has run out.
  virtual std::optional<std::wstring> ReadLine() = 0;
  // A script line that does not fit what waits for it (a modal dialog got
  // a command line): the script is malformed.
  virtual void ReportScriptFault(const std::string& reason) {}
};

// The console in use; before one is installed, output goes to stdout and no
// input is available.
UserConsole& Console();
void SetConsole(UserConsole* console);

// Script lines that start with '@' act on a dialog. The dialog layer installs
// the handler; it returns false, with a reason, when no dialog can take the
// action (the script is then malformed).
using DialogActionHandler = bool (*)(const std::wstring& line, std::string& error);
void SetDialogActionHandler(DialogActionHandler handler);
bool DispatchDialogAction(const std::wstring& line, std::string& error);
inline bool IsDialogAction(std::wstring_view line) {
  size_t b = line.find_first_not_of(L" \t");
  return b != std::wstring_view::npos && line[b] == L'@';
}

// Echo of an answer after its prompt, as the user would see it typed.
void EchoInput(std::wstring_view answer);
}  // namespace win
