#pragma once
// The headless host: loads modules, sends them application messages and
// runs a script of commands and answers, writing the command-line
// transcript. cadhost and the tests drive it.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/acdb.h"
#include "host/acrx.h"
#include "host/adsdef.h"
#include "win/console.h"

namespace host {

struct App {
  std::string path;
  void* handle = nullptr;
  AcRxEntryPoint entry = nullptr;
  bool locked = true;
  bool mdiAware = false;
};

struct LispFunction {
  App* app = nullptr;
  short code = 0;
  std::wstring name;
};

struct Document {
  std::wstring fileName = L"Drawing1.dwg";
  std::map<std::wstring, LispFunction> functions;  // by upper-case name
  // The drawing's working database, owned by the document.
  std::unique_ptr<AcDbDatabase> database;
  // Objects picked before a command (by handle), used by "I" selections.
  std::vector<AcDbObjectId> pickFirst;
  // The user coordinate system: origin and axes in world coordinates.
  AcGePoint3d ucsOrigin;
  AcGeVector3d ucsX{1, 0, 0}, ucsY{0, 1, 0};
  int lockCount = 0;
};

struct SysVar {
  short type = RTSHORT;  // RTSHORT, RTREAL, RTSTR, RT3DPOINT
  short intValue = 0;
  double realValue = 0.0;
  double point[3] = {0, 0, 0};
  std::wstring text;
  bool readOnly = false;
};

class Session : public win::UserConsole {
 public:
  // `output` receives the transcript as UTF-8.
  explicit Session(std::function<void(const std::string&)> output = {});
  ~Session() override;
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  static Session* Current();

  // Tracing of system variable changes into the transcript.
  void SetTraceSysVars(bool on) { traceSysVars_ = on; }

  // Loads a module and sends it initialisation, then drawing load.
  bool LoadModule(const std::string& path, std::string* error = nullptr);
  // Sends unload to every module (last loaded first) and forgets it. The
  // libraries stay loaded until the session ends: the drawing may still hold
  // objects of their classes, whose code must outlive them.
  void UnloadModules();
  // Ends the session in the order its objects need: the drawing is destroyed
  // while the code of its objects' classes is loaded, then every module gets
  // unload, then the libraries are closed. The destructor calls it; later
  // calls do nothing.
  void Shutdown();
  AcRx::AppRetCode SendAppMessage(App& app, AcRx::AppMsgCode message);
  const std::vector<std::unique_ptr<App>>& Apps() const { return apps_; }
  App* AppById(void* id);
  // The module whose message is being handled.
  App* CurrentApp() const { return currentApp_; }

  Document& CurrentDocument() { return document_; }
  // Opens a drawing file (a Linux path) as the current document's database;
  // false with a reason when it cannot be read. Without a call the document
  // is a new empty drawing.
  bool OpenDrawing(const std::string& path, std::string* error = nullptr);

  // Script. Lines starting with ';' are comments.
  void SetScript(const std::vector<std::wstring>& lines);
  bool LoadScriptFile(const std::string& path, std::string* error);
  // Runs commands until the script ends; 0, or 1 when the script is malformed.
  int RunScript();
  // Runs one command-level line (a command name or a LISP call).
  void ExecuteLine(const std::wstring& line);
  const std::string& ScriptError() const { return scriptError_; }
  void FailScript(const std::string& reason);

  // LISP calls: the function is looked up in the current document.
  bool InvokeLisp(const std::wstring& name, resbuf* args);
  // Sends the function invocation message with a given code to an app.
  void InvokeFunctionCode(App& app, int code, resbuf* args = nullptr);
  int FunctionCode() const { return funCode_; }
  resbuf* FunctionArgs() const { return funArgs_; }
  void SetResult(resbuf* result);

  // System variables, by name without regard to case.
  SysVar* FindSysVar(const std::wstring& name);
  void DefineSysVar(const std::wstring& name, const SysVar& value);
  void NoteSysVarChange(const std::wstring& name, const SysVar& value);

  // Input: writes the prompt, takes the next script line and echoes it.
  // Nothing when the script has run out or the answer is "<esc>" (cancel).
  std::optional<std::wstring> Prompt(const std::wstring& prompt);
  // Keywords set by acedInitGet for the next input.
  void SetInitGet(int flags, const std::wstring& keywords) { initFlags_ = flags; keywords_ = keywords; }
  int TakeInitFlags() { int f = initFlags_; initFlags_ = 0; return f; }
  std::wstring TakeKeywords() { std::wstring k = keywords_; keywords_.clear(); return k; }
  void SetLastInput(const std::wstring& text) { lastInput_ = text; }
  const std::wstring& LastInput() const { return lastInput_; }

  // win::UserConsole
  void Write(std::wstring_view text) override;
  std::optional<std::wstring> ReadLine() override;
  void ReportScriptFault(const std::string& reason) override { FailScript(reason); }

 private:
  void RunCommand(const std::wstring& name);
  void RunLispLine(const std::wstring& line);
  void SetSysVarFromPrompt(const std::wstring& name);
  bool TypeLine();

  std::function<void(const std::string&)> output_;
  std::vector<std::unique_ptr<App>> apps_;
  // Libraries of unloaded modules, closed (last loaded first) at shutdown.
  std::vector<void*> libraries_;
  App* currentApp_ = nullptr;
  Document document_;
  std::map<std::wstring, SysVar> sysVars_;
  std::vector<std::wstring> script_;
  size_t cursor_ = 0;
  size_t lineNumber_ = 0;
  std::string scriptError_;
  bool traceSysVars_ = false;
  bool interactive_ = false;  // the script is typed at a terminal
  int funCode_ = -1;
  resbuf* funArgs_ = nullptr;
  resbuf* funResult_ = nullptr;
  int initFlags_ = 0;
  std::wstring keywords_;
  std::wstring lastInput_;
  Session* previous_ = nullptr;
};

// Parses a LISP call "(NAME arg ...)": strings, integers, reals, nil and T.
// False with a reason when the text is not one well-formed call.
bool ParseLispCall(const std::wstring& text, std::wstring& name, resbuf*& args, std::string& error);

// Windows-style command-line arguments of cadhost, "/i FILE" style.
struct HostOptions {
  std::string drawing;
  std::string script;
  std::string profile;
  std::vector<std::string> modules;
  bool traceSysVars = false;
  bool help = false;  // /?, -h, --help
};
bool ParseHostArgs(int argc, char** argv, HostOptions& options, std::string& error);

}  // namespace host
