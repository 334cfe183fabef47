// A module for the console host that opens the export dialog base on the
// open project, so that scripts can drive it as a user would.
#include "common/module_instance.h"
#include "common/resource_scope.h"
#include "export/export_dialog.h"
#include "host/aced.h"
#include "host/acrx.h"
#include "utility/modeless.h"
#include "win/module.h"

namespace {
const wchar_t kGroup[] = L"QZDLGTEST";
const int g_marker = 0;

// The export button walks the project's floors and says what each added.
class AssemblingDlg : public CQZExportDlg {
 public:
  using CQZExportDlg::CQZExportDlg;

 protected:
  static void OnFloor(TPickEntSet* entities, ExportFloorRecord* floor) {
    acutPrintf(L"\n楼层 %d: %d 个实体", floor->floor.nLayerNo, entities->Length());
  }
  void OnExport() {
    m_pfnOnFloorLoaded = OnFloor;
    AssembleFloors();
    acutPrintf(L"\n共 %d 层", static_cast<int>(m_floorRecords.size()));
    EndDialog(IDOK);
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(AssemblingDlg, CQZExportDlg)
ON_BN_CLICKED(1028, OnExport)
END_MESSAGE_MAP()

void ShowExportDialog() {
  TModuleResourceScope resources;
  AssemblingDlg dialog(acedGetAcadFrame());
  INT_PTR result = dialog.DoModal();
  acutPrintf(L"\n对话框结果: %d", static_cast<int>(result));
}

// A modeless dialog over the host's frame while the command asks for input.
void ShowModelessDialog() {
  TModuleResourceScope resources;
  auto* dialog = new CModelessDialog(111, nullptr);
  dialog->Create(111, acedGetAcadFrame());
  acedGetAcadFrame()->SetFocus();
  dialog->ShowWindow(SW_SHOW);
  wchar_t answer[64] = L"";
  int rc = acedGetString(0, L"\n输入: ", answer, 64);
  CString status;
  dialog->GetDlgItemText(1029, status);
  acutPrintf(L"\n结果 %d, 输入 %s, 状态 %s", rc, answer, status.GetString());
  dialog->DestroyWindow();
  delete dialog;
}
}  // namespace

HINSTANCE ModuleInstance() { return GetModuleHandleOf(&g_marker); }

extern "C" __attribute__((visibility("default"))) AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode message,
                                                                                  void* appId) {
  switch (message) {
    case AcRx::kInitAppMsg:
      acrxUnlockApplication(appId);
      acedRegCmds->addCommand(kGroup, L"QZEXPORTDLG", L"QZEXPORTDLG", ACRX_CMD_MODAL, ShowExportDialog);
      acedRegCmds->addCommand(kGroup, L"QZMODELESS", L"QZMODELESS", ACRX_CMD_MODAL, ShowModelessDialog);
      break;
    case AcRx::kUnloadAppMsg:
      acedRegCmds->removeGroup(kGroup);
      break;
    default:
      break;
  }
  return AcRx::kRetOK;
}
