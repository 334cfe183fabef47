// A module for the console host whose own entity class outlives it in the
// drawing: QZMARK adds a mark to model space; the mark and the unload
// message say when they happen, so that the order of shutdown shows in the
// transcript.
#include "host/acdb.h"
#include "host/aced.h"
#include "host/acrx.h"
#include "host/adsdef.h"
#include "host/dbents.h"
#include "host/dbsymtb.h"

namespace {
const wchar_t kGroup[] = L"QZSHUTDOWNTEST";

class TShutdownMark : public AcDbLine {
 public:
  ACRX_DECLARE_MEMBERS(TShutdownMark);
  TShutdownMark() : AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 1, 0)) {}
  ~TShutdownMark() override { acutPrintf(L"\n[mark destroyed]"); }
};
ACRX_DXF_DEFINE_MEMBERS(TShutdownMark, AcDbLine, L"QZ_SHUTDOWN_MARK")

void AddMark() {
  AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
  AcDbBlockTableRecord* ms = nullptr;
  if (!db || acdbOpenObject(ms, db->modelSpaceId(), AcDb::kForWrite) != Acad::eOk) return;
  auto* mark = new TShutdownMark();
  if (ms->appendAcDbEntity(mark) == Acad::eOk)
    mark->close();
  else
    delete mark;
  ms->close();
}
}  // namespace

extern "C" __attribute__((visibility("default"))) AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode message,
                                                                                  void* appId) {
  switch (message) {
    case AcRx::kInitAppMsg:
      acrxUnlockApplication(appId);
      TShutdownMark::rxInit();
      acedRegCmds->addCommand(kGroup, L"QZMARK", L"QZMARK", ACRX_CMD_MODAL, AddMark);
      break;
    case AcRx::kUnloadAppMsg:
      acedRegCmds->removeGroup(kGroup);
      acutPrintf(L"\n[unload]");
      break;
    default:
      break;
  }
  return AcRx::kRetOK;
}
