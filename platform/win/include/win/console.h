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
};

// The console in use; before one is installed, output goes to stdout and no
// input is available.
UserConsole& Console();
void SetConsole(UserConsole* console);

// Echo of an answer after its prompt, as the user would see it typed.
void EchoInput(std::wstring_view answer);
}  // namespace win
