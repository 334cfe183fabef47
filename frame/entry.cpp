// The module's entry point, command and function tables.
#include "frame/commands.h"

#include "common/module_instance.h"
#include "common/push_acad_var.h"
#include "export/commands.h"
#include "host/aced.h"
#include "host/acrx.h"
#include "import/commands.h"
#include "kernel/arxcmd.h"
#include "kernel/twcstring.h"
#include "pdms/commands.h"
#include "pdms/spec_catalogue.h"
#include "pkpm/commands.h"
#include "tools/commands.h"

namespace {

// Each row ties a command name to its function. The same table serves the command registration and
// the registry update in InitApplication.
const STArxCommandTable g_cmdTable[] = {
    {L"OpenFesk_", OpenFesk_, 2},
    {L"OpenNarv_", OpenNarv_, 2},
    {L"pkpm2qz", pkpm2qz, 2},
    {L"qz2pkpm", qz2pkpm, 2},
    {L"pdms2qz", pdms2qz, 2},
    {L"qz2pdms", qz2pdms, 2},
    {L"EDITFIELD", EDITFIELD, 2},
    {L"TLineToPoly", TLineToPoly, 2},
    {L"TLineBk", TLineBk, 2},
    {L"TMakeLinesMerge", TMakeLinesMerge, 2},
    {L"TFINDREF", TFINDREF, 2},
    {L"TBINDREF", TBINDREF, 2},
    {L"TPolyGlobleWidth_OLD", TPolyGlobleWidth_OLD, 2},
    {L"TChDash", TChDash, 2},
    {L"TGroupEdit", TGroupEdit, 2},
    {L"TTextManager", TTextManager, 2},
    {L"TGetXml", TGetXml, 2},
    {L"TToRevit", TToRevit, 2},
    {L"TFloor", TFloor, 2},
    {L"TGetPrjXml", TGetPrjXml, 2},
    {L"TQzDownLoad", TQzDownLoad, 2},
    {L"TRealSection", TRealSection, 3},
    {L"TSectionHm", TSectionHm, 3},
    {L"TPreSection", TPreSection, 3},
    {L"TSectionHx", TSectionHx, 3},
    {L"TSUpdate", TSUpdate, 3},
    {L"TSectionAll", TSectionAll, 3},
    {L"TImportXml", TImportXml, 3},
    {L"__DecryptQZL", __DecryptQZL, 3},
    {L"TTonavis", TTonavis, 3},
    {L"Tnvon", Tnvon, 3},
    {L"Tnvoff", Tnvoff, 3},
};
// InitApplication passes the literal 32 twice. A row added or removed stops the build here until
// this number is changed, and those two must change with it.
static_assert(sizeof(g_cmdTable) / sizeof(g_cmdTable[0]) == 32);

struct STArxFunTable {
  const wchar_t* name;
  int (*handler)();
};

// A function's position in this table is its code: DefineLispFunctions registers it under that
// index, and InvokeLispFunction uses the index to find the handler. Rows may therefore be
// reordered freely.
const STArxFunTable g_funTable[] = {
    {L"IExportXml", IExportXml},
};
constexpr int kFunCount = sizeof(g_funTable) / sizeof(g_funTable[0]);

const wchar_t kGroup[] = L"QRN_TOOLCMD";

// The commands are registered in either case. When bit 8 of the custom flag is set, as in 12, the
// two registry steps are skipped.
void InitApplication() {
  QrnAddCommand(kGroup, g_cmdTable, 32, 0);
  if (GetCustomFlag() & 8) return;
  InitDLRegistry(ModuleInstance(), kGroup);
  UpdateDLRegistry(kGroup, g_cmdTable, 32);
}

// Runs for each drawing loaded, because AutoCAD keeps LISP functions per document; defining them
// once at start-up would not reach later drawings.
int DefineLispFunctions() {
  for (int i = 0; i < kFunCount; ++i) acedDefun(g_funTable[i].name, static_cast<short>(i));
  return RTNORM;
}

int InvokeLispFunction() {
  TPushAcadVar<int, 0> echo(L"CMDECHO", 0);
  TPushAcadVar<int, 0> blips(L"BLIPMODE", 0);
  int code = acedGetFunCode();
  // acedGetFunCode gives a negative code on failure, so both ends of the range are checked before
  // indexing. A code outside the table calls no handler and returns void.
  if (code >= 0 && code < kFunCount) {
    g_funTable[code].handler();
    if (g_funTable[code].name[0] && g_funTable[code].name[1] == L':') acedRetVoid();
  }
  acedRetVoid();
  return RTNORM;
}

// The command stack holds pointers to this module's functions, so the group must be gone before
// the module's code leaves memory.
void UnloadApplication() {
  auto* stack = AcEdCommandStack::cast(acrxSysRegistry()->at(ACRX_COMMAND_DOCK));
  if (stack) stack->removeGroup(kGroup);
}

}  // namespace

// AutoCAD looks this function up by name, hence the C linkage and the default visibility. Messages
// without a case of their own are answered with kRetOK as well.
extern "C" __attribute__((visibility("default"))) AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode message,
                                                                                  void* appId) {
  switch (message) {
    case AcRx::kInitAppMsg: {
      // Unlocking lets the user unload the module later; without it the kUnloadAppMsg branch would
      // not be reached that way.
      acrxUnlockApplication(appId);
      // An application not registered as MDI-aware would keep AutoCAD from working with several
      // drawings open.
      if (auto* linker = AcRxDynamicLinker::cast(acrxSysRegistry()->at(ACRX_DYNAMIC_LINKER)))
        linker->registerAppMDIAware(appId);
      InitApplication();
      LoadPdmsSpecCatalogue();
      break;
    }
    case AcRx::kUnloadAppMsg:
      UnloadApplication();
      break;
    case AcRx::kLoadDwgMsg:
      DefineLispFunctions();
      break;
    case AcRx::kInvkSubrMsg:
      InvokeLispFunction();
      break;
    default:
      break;
  }
  return AcRx::kRetOK;
}

// The command table takes this function's address, so it must stay defined as long as its row is
// there.
void TQzDownLoad() {}
