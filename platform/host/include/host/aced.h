#pragma once
// Command stack, LISP-callable functions, system variables and input.
#include <string>
#include <vector>

#include "host/acrx.h"
#include "host/adsdef.h"

typedef void (*AcRxFunctionPtr)();

class CWnd;
// The host's main frame window (owner of the module's dialogs).
CWnd* acedGetAcadFrame();

#define ACRX_CMD_MODAL 0x00000000
#define ACRX_CMD_TRANSPARENT 0x00000001
#define ACRX_CMD_USEPICKSET 0x00000002
#define ACRX_CMD_REDRAW 0x00000004

struct AcEdCommand {
  std::wstring group;
  std::wstring globalName;
  std::wstring localName;
  int flags = 0;
  AcRxFunctionPtr function = nullptr;
};

class AcEdCommandStack : public AcRxObject {
 public:
  static AcEdCommandStack* cast(AcRxObject* obj) { return dynamic_cast<AcEdCommandStack*>(obj); }
  // eOk (0) or eDuplicateKey (1) when the group already holds the name.
  int addCommand(const wchar_t* group, const wchar_t* globalName, const wchar_t* localName, int flags,
                 AcRxFunctionPtr function);
  int removeGroup(const wchar_t* group);
  int removeCmd(const wchar_t* group, const wchar_t* globalName);
  // Finds a command by global or local name, without regard to case.
  const AcEdCommand* lookupCmd(const wchar_t* name) const;
  std::vector<AcEdCommand> commandsOfGroup(const wchar_t* group) const;
  std::vector<std::wstring> groups() const;

 private:
  std::vector<AcEdCommand> commands_;
};

#define acedRegCmds AcEdCommandStack::cast(acrxSysRegistry()->at(ACRX_COMMAND_DOCK))

// LISP-callable functions of the current document.
int acedDefun(const wchar_t* name, short funcNumber);
int acedUndef(const wchar_t* name, short funcNumber);
int acedGetFunCode();
resbuf* acedGetArgs();
int acedRetVoid();
int acedRetNil();
int acedRetT();
int acedRetInt(int value);
int acedRetReal(ads_real value);
int acedRetStr(const wchar_t* text);

// System variables. acedGetVar fills the caller's buffer; a string result is
// allocated and freed by the caller with free() (or by acutRelRb on a chain).
int acedGetVar(const wchar_t* name, resbuf* result);
int acedSetVar(const wchar_t* name, const resbuf* value);

// Command-line input, answered from the script.
int acedInitGet(int flags, const wchar_t* keywords);
int acedGetString(int crOnly, const wchar_t* prompt, wchar_t* result, size_t bufLen);
int acedGetKword(const wchar_t* prompt, wchar_t* result, size_t bufLen);
int acedGetInt(const wchar_t* prompt, int* result);
int acedGetReal(const wchar_t* prompt, ads_real* result);
int acedGetInput(wchar_t* result, size_t bufLen);

// acedInitGet flags
#define RSG_NONULL 0x0001
#define RSG_NOZERO 0x0002
#define RSG_NONEG 0x0004
#define RSG_NOLIM 0x0008
#define RSG_DASH 0x0020
#define RSG_2D 0x0040
#define RSG_OTHER 0x0080

// RGB value (0x00BBGGRR) of a colour index of the standard palette.
unsigned long acedGetRGB(int colorIndex);

// The status bar's progress meter.
int acedSetStatusBarProgressMeter(const wchar_t* label, int minPos, int maxPos);
int acedSetStatusBarProgressMeterPos(int pos);
void acedRestoreStatusBar();

// State of the progress meter: the headless host shows nothing and keeps
// what a status bar would show.
namespace host {
struct ProgressMeterState {
  bool shown = false;
  std::wstring label;
  int minPos = 0, maxPos = 0, pos = 0;
  int updates = 0;  // positions set since the meter was shown
};
const ProgressMeterState& ProgressMeter();
}  // namespace host
