/*
 * Constructing the object makes it the console that dialogs use and destroying it leaves none set,
 * so it must exist before a dialog runs and outlive it. Script lines leave from the front, while
 * output and faults accumulate for later assertions.
 */
#pragma once
// An in-process console for dialog tests: hands out script lines and keeps
// the transcript and the script faults.
#include <deque>
#include <string>
#include <vector>

#include "win/console.h"
#include "win/wstr.h"

namespace qztest {
class ScriptConsole : public win::UserConsole {
 public:
  explicit ScriptConsole(std::vector<std::wstring> lines = {}) : lines_(lines.begin(), lines.end()) {
    win::SetConsole(this);
  }
  ~ScriptConsole() override { win::SetConsole(nullptr); }
  void Write(std::wstring_view text) override { transcript += text; }
  std::optional<std::wstring> ReadLine() override {
    // An exhausted script gives nullopt, which stays distinct from a blank line.
    if (lines_.empty()) return std::nullopt;
    std::wstring l = lines_.front();
    lines_.pop_front();
    return l;
  }
  void ReportScriptFault(const std::string& reason) override { faults.push_back(reason); }
  void Add(const std::wstring& line) { lines_.push_back(line); }
  size_t Pending() const { return lines_.size(); }
  std::string Utf8() const { return win::Utf8FromWide(transcript); }

  std::wstring transcript;
  std::vector<std::string> faults;

 private:
  std::deque<std::wstring> lines_;
};
}  // namespace qztest
