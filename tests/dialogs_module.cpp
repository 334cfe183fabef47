// A module for the console host that opens the export dialog base on the
// open project, so that scripts can drive it as a user would.
#include "common/resource_scope.h"
#include "export/export_dialog.h"
#include "frame/commands.h"
#include "host/aced.h"
#include "host/acrx.h"
#include "win/module.h"

namespace {
const wchar_t kGroup[] = L"QZDLGTEST";
const int g_marker = 0;

void ShowExportDialog() {
  TModuleResourceScope resources;
  CQZExportDlg dialog(acedGetAcadFrame());
  INT_PTR result = dialog.DoModal();
  acutPrintf(L"\n对话框结果: %d", static_cast<int>(result));
}
}  // namespace

HINSTANCE ModuleInstance() { return GetModuleHandleOf(&g_marker); }

extern "C" __attribute__((visibility("default"))) AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode message,
                                                                                  void* appId) {
  switch (message) {
    case AcRx::kInitAppMsg:
      acrxUnlockApplication(appId);
      acedRegCmds->addCommand(kGroup, L"QZEXPORTDLG", L"QZEXPORTDLG", ACRX_CMD_MODAL, ShowExportDialog);
      break;
    case AcRx::kUnloadAppMsg:
      acedRegCmds->removeGroup(kGroup);
      break;
    default:
      break;
  }
  return AcRx::kRetOK;
}
