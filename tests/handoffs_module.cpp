// A module for the console host that stands in for the walkthrough
// viewer: QZVIEWER registers a program that, once the export starts it,
// runs with a main window that records what it is sent; QZVIEWEREND ends
// the started programs, as when the user closes the viewer.
#include <string>

#include "host/aced.h"
#include "host/acrx.h"
#include "win/process.h"

namespace {
const wchar_t kGroup[] = L"QZVIEWERTEST";

void RegisterViewer() {
  wchar_t path[1024] = L"";
  if (acedGetString(1, L"\n程序: ", path, 1024) == RTNORM) win::RegisterWindowedProgram(path);
}

void EndViewer() { win::EndStartedPrograms(); }
}  // namespace

extern "C" __attribute__((visibility("default"))) AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode message,
                                                                                  void* appId) {
  switch (message) {
    case AcRx::kInitAppMsg:
      acrxUnlockApplication(appId);
      acedRegCmds->addCommand(kGroup, L"QZVIEWER", L"QZVIEWER", ACRX_CMD_MODAL, RegisterViewer);
      acedRegCmds->addCommand(kGroup, L"QZVIEWEREND", L"QZVIEWEREND", ACRX_CMD_MODAL, EndViewer);
      break;
    case AcRx::kUnloadAppMsg:
      acedRegCmds->removeGroup(kGroup);
      break;
    default:
      break;
  }
  return AcRx::kRetOK;
}
