/*
 * Carries message boxes over a replaceable text console. MessageBoxW prints the caption, text and
 * buttons, reads one line and turns it into a button id. SetConsole and SetDialogActionHandler
 * install the console and the receiver of dialog actions, which all callers in the process then
 * share.
 */
#include "win/console.h"

#include <cstdio>

#include "win/afx.h"
#include "win/dialog.h"
#include "win/wstr.h"

namespace win {
namespace {
// Used until SetConsole installs another. It has no input, so a box that offers a choice takes the
// path for an unanswered question.
class StdoutConsole : public UserConsole {
 public:
  void Write(std::wstring_view text) override {
    std::string bytes = Utf8FromWide(text);
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  }
  std::optional<std::wstring> ReadLine() override { return std::nullopt; }
};

// Returns a reference to the pointer so that SetConsole can assign through it. Being a static
// local, it also works when called during the initialisation of other globals.
UserConsole*& Current() {
  static StdoutConsole fallback;
  static UserConsole* current = &fallback;
  return current;
}
}  // namespace

UserConsole& Console() { return *Current(); }

// The console is borrowed, not owned: it must outlive its use, or be replaced first. Null goes
// back to standard output.
void SetConsole(UserConsole* console) {
  static StdoutConsole fallback;
  Current() = console ? console : &fallback;
}

void EchoInput(std::wstring_view answer) { Console().Write(answer); }

namespace {
DialogActionHandler& ActionHandler() {
  static DialogActionHandler handler = nullptr;
  return handler;
}
}  // namespace

void SetDialogActionHandler(DialogActionHandler handler) { ActionHandler() = handler; }

bool DispatchDialogAction(const std::wstring& line, std::string& error) {
  if (!ActionHandler()) {
    error = "no dialog is open for the action";
    return false;
  }
  return ActionHandler()(line, error);
}

}  // namespace win

namespace {
// The answer that a scripted line gives to a box of this type; 0 when the
// line fits none of its buttons.
int ParseAnswer(const std::wstring& line, UINT kind) {
  std::wstring a = win::ToUpper(line);
  bool yesNo = kind == MB_YESNO || kind == MB_YESNOCANCEL;
  bool hasCancel = kind == MB_OKCANCEL || kind == MB_YESNOCANCEL || kind == MB_RETRYCANCEL;
  if (yesNo && (a == L"Y" || a == L"YES" || a == L"是")) return IDYES;
  if (yesNo && (a == L"N" || a == L"NO" || a == L"否")) return IDNO;
  if ((kind == MB_OK || kind == MB_OKCANCEL) && (a == L"OK" || a == L"确定")) return IDOK;
  if (hasCancel && (a == L"C" || a == L"CANCEL" || a == L"取消")) return IDCANCEL;
  if (kind == MB_RETRYCANCEL && (a == L"R" || a == L"RETRY" || a == L"重试")) return IDRETRY;
  return 0;
}

// Takes the unmasked type, since the mask would remove the default-button flag. An empty line to
// MB_YESNO | MB_DEFBUTTON2 gives IDNO.
int DefaultButton(UINT type) {
  UINT kind = type & MB_TYPEMASK;
  bool second = type & MB_DEFBUTTON2;
  switch (kind) {
    case MB_OKCANCEL: return second ? IDCANCEL : IDOK;
    case MB_YESNO: return second ? IDNO : IDYES;
    case MB_YESNOCANCEL: return second ? IDNO : IDYES;
    case MB_RETRYCANCEL: return second ? IDCANCEL : IDRETRY;
    default: return IDOK;
  }
}

const wchar_t* ButtonsText(UINT kind) {
  switch (kind) {
    case MB_OKCANCEL: return L" [确定(OK)/取消(C)]: ";
    case MB_YESNO: return L" [是(Y)/否(N)]: ";
    case MB_YESNOCANCEL: return L" [是(Y)/否(N)/取消(C)]: ";
    case MB_RETRYCANCEL: return L" [重试(R)/取消(C)]: ";
    default: return L"";
  }
}
}  // namespace

int MessageBoxW(HWND, const wchar_t* text, const wchar_t* caption, UINT type) {
  win::ui::FlushChanges();  // what the dialogs behind it show now
  auto& console = win::Console();
  std::wstring out = L"\n[MessageBox";
  if (caption && *caption) out += std::wstring(L" ") + caption;
  out += L"] ";
  out += text ? text : L"";
  UINT kind = type & MB_TYPEMASK;
  // A box with a single button does not read, so it uses up no line of the script.
  if (kind == MB_OK) {
    console.Write(out + L"\n");
    return IDOK;
  }
  console.Write(out + ButtonsText(kind));
  std::optional<std::wstring> line = console.ReadLine();
  if (!line) {  // no one left to answer: like Esc, or the last button
    console.Write(L"\n");
    // MB_YESNO has no cancel button, so its refusal is IDNO.
    return (kind == MB_YESNO) ? IDNO : IDCANCEL;
  }
  win::EchoInput(*line);
  console.Write(L"\n");
  if (line->empty()) return DefaultButton(type);
  int answer = ParseAnswer(*line, kind);
  if (answer) return answer;
  // A line that is none of the buttons is no answer: the script is wrong,
  // and the question gets what an unanswered one gets, not the default.
  console.ReportScriptFault("a message box" + win::Utf8FromWide(ButtonsText(kind)) + "waits for an answer, got: " +
                            win::Utf8FromWide(*line));
  return (kind == MB_YESNO) ? IDNO : IDCANCEL;
}

// The caption is null, so the heading is a bare [MessageBox]; the last argument is ignored.
int AfxMessageBox(const wchar_t* text, UINT type, UINT) { return MessageBoxW(nullptr, text, nullptr, type); }
