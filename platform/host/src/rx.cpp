/*
 * Keeps the host's registry of services, its command stack, the functions scripts can call and the
 * access to system variables. The registry hands out one shared linker and one shared command
 * stack, which live as long as the process. Application state, defined functions, call arguments
 * and results belong to the current session or its current document, so those calls fail or return
 * a neutral value when no session exists. A called function reads its code and arguments from the
 * session and passes its answer back through one of the acedRet calls, which share a single
 * helper.
 */
#include <algorithm>

#include "host/aced.h"
#include "host/acrx.h"
#include "host/session.h"
#include "win/dialog.h"
#include "win/wstr.h"

// A null key is treated as the empty key here and in atPut, so both address the same entry.
AcRxObject* AcRxDictionary::at(const wchar_t* key) const {
  auto it = items_.find(key ? key : L"");
  return it == items_.end() ? nullptr : it->second;
}

void AcRxDictionary::atPut(const wchar_t* key, AcRxObject* value) { items_[key ? key : L""] = value; }

bool AcRxDynamicLinker::registerAppMDIAware(void* appId) {
  auto* session = host::Session::Current();
  host::App* app = session ? session->AppById(appId) : nullptr;
  if (!app) return false;
  app->mdiAware = true;
  return true;
}

bool AcRxDynamicLinker::isAppMDIAware(void* appId) const {
  auto* session = host::Session::Current();
  host::App* app = session ? session->AppById(appId) : nullptr;
  return app && app->mdiAware;
}

AcRxDictionary* acrxSysRegistry() {
  static AcRxDictionary registry;
  static AcRxDynamicLinker linker;
  static AcEdCommandStack commands;
  // The initializer runs once, on the first call, so later calls return the same dictionary with
  // the same two objects.
  static bool filled = [] {
    registry.atPut(ACRX_DYNAMIC_LINKER, &linker);
    registry.atPut(ACRX_COMMAND_DOCK, &commands);
    return true;
  }();
  (void)filled;
  return &registry;
}

bool acrxUnlockApplication(void* appId) {
  auto* session = host::Session::Current();
  host::App* app = session ? session->AppById(appId) : nullptr;
  if (!app) return false;
  app->locked = false;
  return true;
}

// An application the session does not know counts as locked, as does any application when there is
// no session.
bool acrxApplicationIsLocked(void* appId) {
  auto* session = host::Session::Current();
  host::App* app = session ? session->AppById(appId) : nullptr;
  return !app || app->locked;
}

// Returns 0 when added, 1 when the group already has that global name in any letter case, and 2
// for a missing argument. The same name may exist in two groups; lookupCmd then decides between
// them.
int AcEdCommandStack::addCommand(const wchar_t* group, const wchar_t* globalName, const wchar_t* localName, int flags,
                                 AcRxFunctionPtr function) {
  if (!group || !globalName || !function) return 2;
  for (const auto& c : commands_)
    if (win::CompareNoCase(c.group, group) == 0 && win::CompareNoCase(c.globalName, globalName) == 0) return 1;
  commands_.push_back({group, globalName, localName ? localName : globalName, flags, function});
  return 0;
}

// Returns 0 if something was removed and 1 if nothing matched, judged by the size before and
// after.
int AcEdCommandStack::removeGroup(const wchar_t* group) {
  auto before = commands_.size();
  std::erase_if(commands_, [&](const AcEdCommand& c) { return win::CompareNoCase(c.group, group ? group : L"") == 0; });
  return before == commands_.size() ? 1 : 0;
}

int AcEdCommandStack::removeCmd(const wchar_t* group, const wchar_t* globalName) {
  auto before = commands_.size();
  std::erase_if(commands_, [&](const AcEdCommand& c) {
    return win::CompareNoCase(c.group, group ? group : L"") == 0 &&
           win::CompareNoCase(c.globalName, globalName ? globalName : L"") == 0;
  });
  return before == commands_.size() ? 1 : 0;
}

// Either the global or the local name matches. The result points into the stack itself, so use it
// before commands are added or removed.
const AcEdCommand* AcEdCommandStack::lookupCmd(const wchar_t* name) const {
  // The latest registration wins, as on the host's stack.
  for (auto it = commands_.rbegin(); it != commands_.rend(); ++it)
    if (win::CompareNoCase(it->globalName, name) == 0 || win::CompareNoCase(it->localName, name) == 0) return &*it;
  return nullptr;
}

// Returns copies, so the caller may change the stack while walking the list.
std::vector<AcEdCommand> AcEdCommandStack::commandsOfGroup(const wchar_t* group) const {
  std::vector<AcEdCommand> out;
  for (const auto& c : commands_)
    if (win::CompareNoCase(c.group, group ? group : L"") == 0) out.push_back(c);
  return out;
}

std::vector<std::wstring> AcEdCommandStack::groups() const {
  std::vector<std::wstring> out;
  for (const auto& c : commands_)
    if (std::find(out.begin(), out.end(), c.group) == out.end()) out.push_back(c.group);
  return out;
}

// LISP-callable functions
int acedDefun(const wchar_t* name, short funcNumber) {
  auto* s = host::Session::Current();
  if (!s || !name || !s->CurrentApp()) return RTERROR;
  // The upper-case key makes names independent of letter case, and defining a name again replaces
  // its entry. The original spelling is kept in the entry.
  s->CurrentDocument().functions[win::ToUpper(name)] = {s->CurrentApp(), funcNumber, name};
  return RTNORM;
}

int acedUndef(const wchar_t* name, short) {
  auto* s = host::Session::Current();
  if (!s || !name) return RTERROR;
  return s->CurrentDocument().functions.erase(win::ToUpper(name)) ? RTNORM : RTERROR;
}

int acedGetFunCode() {
  auto* s = host::Session::Current();
  return s ? s->FunctionCode() : RTERROR;
}

resbuf* acedGetArgs() {
  auto* s = host::Session::Current();
  return s ? s->FunctionArgs() : nullptr;
}

namespace {
// Takes over the buffer in both cases: it goes to the session, or is released when there is none.
// Callers must not touch it afterwards.
int Ret(resbuf* rb) {
  auto* s = host::Session::Current();
  if (!s) { acutRelRb(rb); return RTERROR; }
  s->SetResult(rb);
  return RTNORM;
}
}  // namespace

int acedRetVoid() { return Ret(acutNewRb(RTVOID)); }
int acedRetNil() { return Ret(acutNewRb(RTNIL)); }
int acedRetT() { return Ret(acutNewRb(RTT)); }
int acedRetInt(int value) {
  resbuf* rb = acutNewRb(RTLONG);
  rb->resval.rlong = value;
  return Ret(rb);
}
int acedRetReal(ads_real value) {
  resbuf* rb = acutNewRb(RTREAL);
  rb->resval.rreal = value;
  return Ret(rb);
}
int acedRetStr(const wchar_t* text) {
  resbuf* rb = acutNewRb(RTSTR);
  rb->resval.rstring = acutNewString(text);
  return Ret(rb);
}

// System variables
int acedGetVar(const wchar_t* name, resbuf* result) {
  auto* s = host::Session::Current();
  if (!s || !name || !result) return RTERROR;
  host::SysVar* v = s->FindSysVar(name);
  if (!v) return RTERROR;
  // The caller's buffer is overwritten without being released, so it should not still own a string
  // or a chain.
  result->rbnext = nullptr;
  result->restype = v->type;
  switch (v->type) {
    case RTSHORT: result->resval.rint = v->intValue; break;
    case RTREAL: result->resval.rreal = v->realValue; break;
    // The caller gets its own string and has to free it.
    case RTSTR: result->resval.rstring = acutNewString(v->text.c_str()); break;
    case RT3DPOINT:
    case RTPOINT:
      for (int i = 0; i < 3; ++i) result->resval.rpoint[i] = v->point[i];
      break;
  }
  return RTNORM;
}

int acedSetVar(const wchar_t* name, const resbuf* value) {
  auto* s = host::Session::Current();
  if (!s || !name || !value) return RTERROR;
  host::SysVar* v = s->FindSysVar(name);
  if (!v) return RTERROR;
  // RTREJ means the variable exists but refuses the value; RTERROR means a bad argument, an
  // unknown name or no session.
  if (v->readOnly) return RTREJ;
  switch (v->type) {
    case RTSHORT:
      // A long is accepted only if it fits 16 bits: 32767 is stored, 40000 is rejected rather than
      // cut off.
      if (value->restype == RTSHORT) v->intValue = value->resval.rint;
      else if (value->restype == RTLONG && value->resval.rlong >= -32768 && value->resval.rlong <= 32767)
        v->intValue = static_cast<short>(value->resval.rlong);
      else return RTREJ;
      break;
    case RTREAL:
      // A short widens to a real, but a long is rejected.
      if (value->restype == RTREAL) v->realValue = value->resval.rreal;
      else if (value->restype == RTSHORT) v->realValue = value->resval.rint;
      else return RTREJ;
      break;
    case RTSTR:
      if (value->restype != RTSTR) return RTREJ;
      v->text = value->resval.rstring ? value->resval.rstring : L"";
      break;
    default:
      if (value->restype != RTPOINT && value->restype != RT3DPOINT) return RTREJ;
      for (int i = 0; i < 3; ++i) v->point[i] = value->resval.rpoint[i];
      break;
  }
  // Reported after the new value is in place; rejected values have returned before this point.
  s->NoteSysVarChange(name, *v);
  return RTNORM;
}

CWnd* acedGetAcadFrame() { return win::MainFrame(); }
