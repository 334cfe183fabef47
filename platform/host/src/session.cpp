#include "host/session.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cwctype>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "host/aced.h"
#include "host/acedxref.h"
#include "db_internal.h"
#include "input_internal.h"
#include "win/dialog.h"
#include "win/format.h"
#include "win/path.h"
#include "win/wstr.h"

namespace host {
namespace {
// Handing out a reference lets the constructor and destructor both read and replace the pointer.
Session*& CurrentSlot() {
  static Session* current = nullptr;
  return current;
}

std::wstring Trim(const std::wstring& s) {
  size_t b = s.find_first_not_of(L" \t\r");
  if (b == std::wstring::npos) return L"";
  size_t e = s.find_last_not_of(L" \t\r");
  return s.substr(b, e - b + 1);
}

// A semicolon counts only as the first character after blanks. An empty line is not a comment:
// ReadLine must return it, because an empty answer accepts the default at a prompt.
bool IsComment(const std::wstring& line) {
  size_t b = line.find_first_not_of(L" \t");
  return b != std::wstring::npos && line[b] == L';';
}

// Types other than the three named are shown as a point. %g keeps six significant digits, so a
// real may appear rounded.
std::wstring FormatValue(const SysVar& v) {
  switch (v.type) {
    case RTSHORT: return std::to_wstring(v.intValue);
    case RTREAL: return win::Format(L"%g", v.realValue);
    case RTSTR: return L"\"" + v.text + L"\"";
    default: return win::Format(L"(%g %g %g)", v.point[0], v.point[1], v.point[2]);
  }
}
}  // namespace

// Sessions nest: the one active before is kept in previous_ and put back by the destructor, so
// they must be destroyed in reverse order of creation.
Session::Session(std::function<void(const std::string&)> output) : output_(std::move(output)) {
  previous_ = CurrentSlot();
  CurrentSlot() = this;
  win::SetConsole(this);
  auto shortVar = [](short v) {
    SysVar s;
    s.type = RTSHORT;
    s.intValue = v;
    return s;
  };
  auto textVar = [](const std::wstring& t, bool ro) {
    SysVar s;
    s.type = RTSTR;
    s.text = t;
    s.readOnly = ro;
    return s;
  };
  DefineSysVar(L"CMDECHO", shortVar(1));
  DefineSysVar(L"BLIPMODE", shortVar(0));
  DefineSysVar(L"ORTHOMODE", shortVar(0));
  DefineSysVar(L"PICKFIRST", shortVar(1));
  DefineSysVar(L"FILEDIA", shortVar(1));
  DefineSysVar(L"PROXYGRAPHICS", shortVar(1));
  DefineSysVar(L"OSMODE", shortVar(4133));
  DefineSysVar(L"PICKBOX", shortVar(3));
  DefineSysVar(L"CLAYER", textVar(L"0", false));
  // Read-only variables are refused by SetSysVarFromPrompt; OpenDrawing updates these two by
  // writing to their text directly.
  DefineSysVar(L"DWGNAME", textVar(document_.fileName, true));
  DefineSysVar(L"DWGPREFIX", textVar(L"", true));
  // The first argument asks for a ready default drawing, so commands can work before OpenDrawing
  // is called. OpenDrawing passes false there, because readDwgFile needs an empty database to
  // fill.
  document_.database = std::make_unique<AcDbDatabase>(true, false);
  document_.database->setFilename(document_.fileName);
  acdbHostApplicationServices()->setWorkingDatabase(document_.database.get());
}

bool Session::OpenDrawing(const std::string& path, std::string* error) {
  std::error_code ec;
  std::filesystem::path abs = std::filesystem::absolute(path, ec);
  std::wstring wide = win::WidePath(ec ? path : abs.lexically_normal().string());
  auto db = std::make_unique<AcDbDatabase>(false, false);
  Acad::ErrorStatus es = db->readDwgFile(wide.c_str(), _SH_DENYWR);
  if (es != Acad::eOk) {
    if (!error) return false;
    *error = "cannot open drawing " + path + ": ";
    if (es == Acad::eFileNotFound) *error += "no such file";
    else if (es == Acad::eInvalidDwgVersion) *error += "a binary DXF or DWG file (only ASCII DXF drawings are read here)";
    else if (es == Acad::eBadDwgHeader && db->handleOverLimit())
      *error += "it names a handle beyond what a drawing can hold (2^60)";
    else if (es == Acad::eBadDwgHeader && db->damagedLine() <= 1) *error += "not a DXF file";
    else if (es == Acad::eBadDwgHeader) *error += "damaged at line " + std::to_string(db->damagedLine());
    else *error += "the file cannot be read";
    return false;
  }
  if (acdbHostApplicationServices()->workingDatabase() == document_.database.get())
    acdbHostApplicationServices()->setWorkingDatabase(db.get());
  document_.database = std::move(db);
  document_.fileName = wide;
  host::LoadExternalReferences(document_.database.get());
  document_.pickFirst.clear();
  size_t cut = wide.find_last_of(L"\\/");
  SysVar* name = FindSysVar(L"DWGNAME");
  SysVar* prefix = FindSysVar(L"DWGPREFIX");
  if (name) name->text = cut == std::wstring::npos ? wide : wide.substr(cut + 1);
  if (prefix) prefix->text = cut == std::wstring::npos ? L"" : wide.substr(0, cut + 1);
  if (SysVar* clayer = FindSysVar(L"CLAYER")) clayer->text = document_.database->clayerName();
  return true;
}

// Shutdown comes first, while this session is still the current one and the console, so that
// modules handling their unload message can still reach it.
Session::~Session() {
  Shutdown();
  acutRelRb(funResult_);
  CurrentSlot() = previous_;
  win::SetConsole(previous_);
}

Session* Session::Current() { return CurrentSlot(); }

// RTLD_NOW makes a missing symbol fail here instead of in the middle of a command; RTLD_LOCAL
// keeps the module's symbols from serving libraries loaded later.
bool Session::LoadModule(const std::string& path, std::string* error) {
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    if (error) *error = dlerror();
    return false;
  }
  auto entry = reinterpret_cast<AcRxEntryPoint>(dlsym(handle, "acrxEntryPoint"));
  if (!entry) {
    if (error) *error = path + ": no acrxEntryPoint";
    dlclose(handle);
    return false;
  }
  // The App lives on the heap because its address serves as its identity, for AppById and for the
  // function table; growth of apps_ does not move it. It is listed before the first message, so a
  // lookup during initialisation succeeds.
  auto app = std::make_unique<App>();
  app->path = path;
  app->handle = handle;
  app->entry = entry;
  App& ref = *app;
  apps_.push_back(std::move(app));
  SendAppMessage(ref, AcRx::kInitAppMsg);
  SendAppMessage(ref, AcRx::kLoadDwgMsg);
  return true;
}

// Works from the last module to the first. A module's functions are removed after its unload
// message but before its App is destroyed, since the table entries point to that App.
void Session::UnloadModules() {
  while (!apps_.empty()) {
    App& app = *apps_.back();
    SendAppMessage(app, AcRx::kUnloadAppMsg);
    for (auto it = document_.functions.begin(); it != document_.functions.end();)
      it = it->second.app == &app ? document_.functions.erase(it) : std::next(it);
    // The library stays mapped for now, as modules still waiting to unload may use its code;
    // Shutdown closes the collected handles.
    if (app.handle) libraries_.push_back(app.handle);
    apps_.pop_back();
  }
}

// The order matters. The working pointer is cleared before the database goes, and the database
// goes while module code is still mapped, because its objects may be of classes that a module
// defines. Unload handlers therefore run without this drawing. A second call finds nothing left to
// do.
void Session::Shutdown() {
  if (acdbHostApplicationServices()->workingDatabase() == document_.database.get())
    acdbHostApplicationServices()->setWorkingDatabase(nullptr);
  document_.pickFirst.clear();
  document_.database.reset();
  UnloadModules();
  // Unloaded first, closed first: a later module may use an earlier one.
  for (void* handle : libraries_) dlclose(handle);
  // The test has to precede clear(), which would otherwise make it false.
  if (!libraries_.empty()) ForgetClassesOfClosedLibraries();
  libraries_.clear();
}

// The previous app is restored, not reset to null, because messages can nest: if a handler of A
// leads to a message for B, A is current again once B returns.
AcRx::AppRetCode Session::SendAppMessage(App& app, AcRx::AppMsgCode message) {
  App* before = currentApp_;
  currentApp_ = &app;
  AcRx::AppRetCode r = app.entry(message, &app);
  currentApp_ = before;
  return r;
}

// The id is compared as an address and not dereferenced, so an unknown pointer simply gives null.
App* Session::AppById(void* id) {
  for (auto& a : apps_)
    if (a.get() == id) return a.get();
  return nullptr;
}

// Also forgets an earlier script's error, without which ReadLine would refuse to deliver the new
// lines.
void Session::SetScript(const std::vector<std::wstring>& lines) {
  script_ = lines;
  cursor_ = 0;
  lineNumber_ = 0;
  scriptError_.clear();
}

bool Session::LoadScriptFile(const std::string& path, std::string* error) {
  std::string bytes;
  interactive_ = false;
  if (path == "-" && ::isatty(STDIN_FILENO)) {
    // Typed at a terminal: each line is run as it comes.
    SetScript({});
    interactive_ = true;
    return true;
  }
  if (path == "-") {
    std::ostringstream ss;
    ss << std::cin.rdbuf();
    bytes = ss.str();
  } else {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
      if (error) *error = "script " + path + " is a folder";
      return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      if (error) *error = "cannot open script " + path;
      return false;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    bytes = ss.str();
  }
  if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
  std::vector<std::wstring> lines;
  std::wistringstream in(win::WideFromUtf8(bytes));
  std::wstring line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == L'\r') line.pop_back();
    lines.push_back(line);
  }
  SetScript(lines);
  return true;
}

// Later failures are dropped, so the message names the original cause. The number is that of the
// line read last, which may be an answer and not the command itself.
void Session::FailScript(const std::string& reason) {
  if (scriptError_.empty()) scriptError_ = "script line " + std::to_string(lineNumber_) + ": " + reason;
}

std::optional<std::wstring> Session::ReadLine() {
  // Once the script is found wrong, nothing more of it is taken as input.
  if (!scriptError_.empty()) return std::nullopt;
  while (cursor_ < script_.size() || (interactive_ && TypeLine())) {
    const std::wstring& line = script_[cursor_++];
    lineNumber_ = cursor_;
    if (IsComment(line)) continue;
    return line;
  }
  return std::nullopt;
}

// The next line typed at the terminal, appended to the script; false at
// the end of input.
bool Session::TypeLine() {
  std::fflush(stdout);
  std::string bytes;
  if (!std::getline(std::cin, bytes)) {
    interactive_ = false;
    return false;
  }
  if (!bytes.empty() && bytes.back() == '\r') bytes.pop_back();
  script_.push_back(win::WideFromUtf8(bytes));
  return true;
}

int Session::RunScript() {
  for (;;) {
    if (!scriptError_.empty()) break;
    // The terminal shows what is typed: the prompt comes first, no echo after.
    if (interactive_) Write(L"\n命令: ");
    auto line = ReadLine();
    if (!line) break;
    ExecuteLine(*line);
  }
  Write(L"\n");
  return scriptError_.empty() ? 0 : 1;
}

void Session::ExecuteLine(const std::wstring& raw) {
  std::wstring line = Trim(raw);
  if (win::IsDialogAction(line)) {  // a modeless dialog acted on between commands
    std::string error;
    if (!win::DispatchDialogAction(line, error)) FailScript(error);
    return;
  }
  if (!interactive_) Write(L"\n命令: ");
  if (line.empty()) return;
  if (line[0] == L'(') {
    if (!interactive_) Write(line);
    RunLispLine(line);
    return;
  }
  if (!interactive_) Write(line);
  RunCommand(line);
}

void Session::RunCommand(const std::wstring& typed) {
  // "._NAME" asks for the built-in, global name; a name may itself begin
  // with "_" (such as "__DecryptQZL"), so the typed name is tried first.
  std::wstring name = typed;
  const AcEdCommand* cmd = acedRegCmds->lookupCmd(name.c_str());
  while (!cmd && !name.empty() && (name[0] == L'.' || name[0] == L'_')) {
    name.erase(0, 1);
    cmd = acedRegCmds->lookupCmd(name.c_str());
  }
  if (!cmd && RunBuiltInCommand(typed)) return;
  if (!cmd && FindSysVar(name)) {
    SetSysVarFromPrompt(name);
    return;
  }
  if (!cmd) {
    Write(L"\n未知命令“" + win::ToUpper(name) + L"”。");
    // A script goes on only with what it meant to run; one typed at a
    // terminal is simply typed again.
    if (!interactive_) FailScript("\"" + win::Utf8FromWide(typed) + "\" names no command");
    return;
  }
  AcRxFunctionPtr fn = cmd->function;  // the handler may change the stack
  SetInitGet(0, L"");
  fn();
}

// A system variable typed as a command asks for its new value.
void Session::SetSysVarFromPrompt(const std::wstring& name) {
  // Not null here: RunCommand calls this after FindSysVar has found the same name.
  SysVar* v = FindSysVar(name);
  std::wstring upper = win::ToUpper(name);
  if (v->readOnly) {
    Write(L"\n" + upper + L" = " + FormatValue(*v) + L" (只读)");
    return;
  }
  // A bad answer asks again and so uses up another script line. An empty answer, a cancel or the
  // end of the script leaves the value unchanged.
  for (;;) {
    auto answer = Prompt(L"\n输入 " + upper + L" 的新值 <" + FormatValue(*v) + L">: ");
    if (!answer || answer->empty()) return;
    resbuf rb{};
    wchar_t* end = nullptr;
    if (v->type == RTSHORT) {
      long n = std::wcstol(answer->c_str(), &end, 10);
      // *end is non-zero when text remains after the number, so "12x" and "1.5" are refused.
      if (*end || n < -32768 || n > 32767) { Write(L"\n需要整数值。"); continue; }
      rb.restype = RTSHORT;
      rb.resval.rint = static_cast<short>(n);
    } else if (v->type == RTREAL) {
      rb.restype = RTREAL;
      rb.resval.rreal = std::wcstod(answer->c_str(), &end);
      if (*end) { Write(L"\n需要数值。"); continue; }
    } else if (v->type == RTSTR) {
      rb.restype = RTSTR;
      // Borrows the buffer of answer, which outlives the call below; this resbuf must therefore
      // not be passed to acutRelRb.
      rb.resval.rstring = answer->data();
    } else {
      return;
    }
    acedSetVar(upper.c_str(), &rb);
    return;
  }
}

void Session::RunLispLine(const std::wstring& line) {
  std::wstring name;
  resbuf* args = nullptr;
  std::string error;
  if (!ParseLispCall(line, name, args, error)) {
    FailScript(error);
    return;
  }
  if (!InvokeLisp(name, args)) Write(L"\n; 错误: 函数未定义: " + name);
}

// Takes over args whether or not the function exists, so the caller must not release them.
bool Session::InvokeLisp(const std::wstring& name, resbuf* args) {
  auto it = document_.functions.find(win::ToUpper(name));
  if (it == document_.functions.end()) {
    acutRelRb(args);
    return false;
  }
  InvokeFunctionCode(*it->second.app, it->second.code, args);
  return true;
}

// The module reads the code and arguments while it handles the message and answers through
// SetResult. The old result is released first, so a function that sets none prints nothing instead
// of the previous value. The arguments are freed on return and must not be kept by the module.
void Session::InvokeFunctionCode(App& app, int code, resbuf* args) {
  acutRelRb(funResult_);
  funResult_ = nullptr;
  funCode_ = code;
  funArgs_ = args;
  SendAppMessage(app, AcRx::kInvkSubrMsg);
  funCode_ = -1;
  funArgs_ = nullptr;
  acutRelRb(args);
  if (!funResult_) return;
  switch (funResult_->restype) {
    case RTVOID: break;
    case RTNIL: Write(L"\nnil"); break;
    case RTT: Write(L"\nT"); break;
    case RTSTR: Write(L"\n\"" + std::wstring(funResult_->resval.rstring ? funResult_->resval.rstring : L"") + L"\""); break;
    case RTLONG: Write(L"\n" + std::to_wstring(funResult_->resval.rlong)); break;
    case RTREAL: Write(win::Format(L"\n%g", funResult_->resval.rreal)); break;
    default: break;
  }
}

// Takes ownership of the list; a second call within one function replaces and frees the first
// result.
void Session::SetResult(resbuf* result) {
  acutRelRb(funResult_);
  funResult_ = result;
}

SysVar* Session::FindSysVar(const std::wstring& name) {
  auto it = sysVars_.find(win::ToUpper(name));
  return it == sysVars_.end() ? nullptr : &it->second;
}

void Session::DefineSysVar(const std::wstring& name, const SysVar& value) { sysVars_[win::ToUpper(name)] = value; }

void Session::NoteSysVarChange(const std::wstring& name, const SysVar& value) {
  if (traceSysVars_) Write(L"\n[setvar " + win::ToUpper(name) + L" " + FormatValue(value) + L"]");
}

std::optional<std::wstring> Session::Prompt(const std::wstring& prompt) {
  win::ui::FlushChanges();  // modeless dialogs show their state before the prompt
  Write(prompt);
  auto line = ReadLine();
  // Dialog actions while the prompt waits go to the live modeless dialog.
  while (line && win::IsDialogAction(*line)) {
    std::string error;
    if (!win::DispatchDialogAction(*line, error)) {
      FailScript(error);
      line.reset();
      break;
    }
    line = ReadLine();
  }
  if (!line || win::CompareNoCase(Trim(*line), L"<esc>") == 0) {
    Write(L"*取消*");
    return std::nullopt;
  }
  if (!interactive_) Write(*line);
  return *line;
}

void Session::Write(std::wstring_view text) {
  std::string bytes = win::Utf8FromWide(text);
  if (output_) output_(bytes);
  else std::fwrite(bytes.data(), 1, bytes.size(), stdout);
}

// Parses one flat call: (foo 12 "a" 1.5) gives the name foo and a chain of RTSHORT, RTSTR and
// RTREAL. On success the caller owns args; on failure the partial chain is freed and args is null.
bool ParseLispCall(const std::wstring& text, std::wstring& name, resbuf*& args, std::string& error) {
  args = nullptr;
  resbuf* tail = nullptr;
  size_t i = 0, n = text.size();
  auto skip = [&] { while (i < n && std::iswspace(static_cast<wint_t>(text[i]))) ++i; };
  auto fail = [&](const std::string& why) {
    acutRelRb(args);
    args = nullptr;
    error = why;
    return false;
  };
  auto append = [&](resbuf* rb) {
    if (tail) tail->rbnext = rb;
    else args = rb;
    tail = rb;
  };
  skip();
  if (i >= n || text[i] != L'(') return fail("a LISP call must start with '('");
  ++i;
  skip();
  size_t start = i;
  while (i < n && !std::iswspace(static_cast<wint_t>(text[i])) && text[i] != L'(' && text[i] != L')' && text[i] != L'"') ++i;
  // A quote ends the name too, so (foo"a") still splits into foo and one string.
  name = text.substr(start, i - start);
  if (name.empty()) return fail("a LISP call needs a function name");
  for (;;) {
    skip();
    if (i >= n) return fail("unbalanced parentheses in LISP call");
    if (text[i] == L')') { ++i; break; }
    if (text[i] == L'(') return fail("nested lists are not supported in a LISP call");
    if (text[i] == L'"') {
      std::wstring s;
      ++i;
      bool closed = false;
      while (i < n) {
        wchar_t ch = text[i++];
        if (ch == L'"') { closed = true; break; }
        if (ch == L'\\' && i < n) {
          wchar_t e = text[i++];
          // Apart from \n and \t, an escaped character stands for itself, which covers \" and \\.
          s += e == L'n' ? L'\n' : (e == L't' ? L'\t' : e);
        } else {
          s += ch;
        }
      }
      if (!closed) return fail("unterminated string in LISP call");
      resbuf* rb = acutNewRb(RTSTR);
      rb->resval.rstring = acutNewString(s.c_str());
      append(rb);
      continue;
    }
    size_t b = i;
    while (i < n && !std::iswspace(static_cast<wint_t>(text[i])) && text[i] != L')' && text[i] != L'(') ++i;
    std::wstring atom = text.substr(b, i - b);
    if (win::CompareNoCase(atom, L"nil") == 0) { append(acutNewRb(RTNIL)); continue; }
    if (win::CompareNoCase(atom, L"T") == 0) { append(acutNewRb(RTT)); continue; }
    wchar_t* end = nullptr;
    long long iv = std::wcstoll(atom.c_str(), &end, 10);
    // The whole atom must be used up: "12.5" stops at the point and "1e3" at the e, and both go on
    // to the real-number branch. An overflowing integer is clamped by wcstoll and ends in the
    // range error, not as a real.
    if (end && *end == 0 && !atom.empty()) {
      // The smallest fitting type is chosen: 32767 becomes RTSHORT, 32768 becomes RTLONG.
      if (iv >= -32768 && iv <= 32767) {
        resbuf* rb = acutNewRb(RTSHORT);
        rb->resval.rint = static_cast<short>(iv);
        append(rb);
      } else if (iv >= INT32_MIN && iv <= INT32_MAX) {
        resbuf* rb = acutNewRb(RTLONG);
        rb->resval.rlong = static_cast<int32_t>(iv);
        append(rb);
      } else {
        return fail("integer out of range in LISP call");
      }
      continue;
    }
    double dv = std::wcstod(atom.c_str(), &end);
    if (end && *end == 0 && !atom.empty()) {
      resbuf* rb = acutNewRb(RTREAL);
      rb->resval.rreal = dv;
      append(rb);
      continue;
    }
    return fail("unsupported atom in LISP call: " + win::Utf8FromWide(atom));
  }
  skip();
  if (i != n && text[i] != L';') return fail("text after the end of the LISP call");  // ';' starts a comment
  return true;
}

bool ParseHostArgs(int argc, char** argv, HostOptions& options, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) {
        error = a + " needs a value";
        return false;
      }
      out = argv[++i];
      return true;
    };
    if (a == "/i" || a == "-i") { if (!value(options.drawing)) return false; }
    else if (a == "/s" || a == "-s") { if (!value(options.script)) return false; }
    else if (a == "/p" || a == "-p") { if (!value(options.profile)) return false; }
    else if (a == "/l" || a == "-l") {
      std::string m;
      if (!value(m)) return false;
      options.modules.push_back(m);
    }
    else if (a == "/trace" || a == "-trace") options.traceSysVars = true;
    else if (a == "/?" || a == "-h" || a == "--help") options.help = true;
    else {
      error = "unknown argument " + a;
      return false;
    }
  }
  return true;
}

}  // namespace host
