// The walkthrough viewer hand-off: the result dialog after an export, the
// viewer started on the exported file, and TFloor, which re-exports one
// floor frame's entities and tells the running viewer to reload them.
#include "export/viewer.h"

#include <vector>

#include "common/file_name.h"
#include "common/resource_scope.h"
#include "common/support.h"
#include "export/commands.h"
#include "export/export_commands.h"
#include "host/aced.h"
#include "host/adsdef.h"
#include "kernel/dbfloorrect.h"
#include "kernel/regprop.h"
#include "kernel/selection.h"
#include "modelfile/model_document.h"
#include "modelfile/post_process.h"
#include "win/filedialog.h"
#include "win/process.h"
#include "win/wstr.h"

DWORD g_viewerThreadId = 0;

namespace {
const wchar_t kFloorFile[] = L"floor.qzl";
// Longest path the viewer's buffer takes, without its null.
constexpr size_t kLongestPath = 1027;
// The test is last - first >= this number, so 1 to 10000 passes and 1 to 10001 is refused.
constexpr int kMostFloorsInRange = 10000;

// The viewer's location is kept under HKEY_LOCAL_MACHINE, so it is shared by the users of the
// machine, unlike the recent projects.
TRegProperty ViewerLocationKey() {
  TRegProperty key(L"SOFTWARE\\Quorlen", L"ZRovan");
  key.SetTopRootKey(HKEY_LOCAL_MACHINE);
  return key;
}

struct FoundWindow {
  HWND window = nullptr;
};

// Returning TRUE continues the enumeration and FALSE ends it, so the first match wins. GetParent
// also gives the owner of an owned popup, so dialogs owned by another window are passed over, as
// are windows without children.
BOOL TakeWindowWithChild(HWND window, LPARAM lParam) {
  if (GetParent(window) || !GetWindow(window, GW_CHILD)) return TRUE;
  reinterpret_cast<FoundWindow*>(lParam)->window = window;
  return FALSE;
}
}  // namespace

// ---- the result dialog ----

IMPLEMENT_DYNAMIC(COpenXmlDlg, CDialog)

BEGIN_MESSAGE_MAP(COpenXmlDlg, CDialog)
ON_BN_CLICKED(1023, OnWalkthrough)
ON_BN_CLICKED(1025, OnCancel)
END_MESSAGE_MAP()

COpenXmlDlg::COpenXmlDlg(CWnd* parent) : CDialog(139, parent) {}

COpenXmlDlg::~COpenXmlDlg() = default;

void COpenXmlDlg::DoDataExchange(CDataExchange*) {}

// The stored location is used when there is one; otherwise the user picks the program and the
// choice is stored before the start is tried. A failed start empties the stored value again, so a
// wrong choice does not stick.
void COpenXmlDlg::OnWalkthrough() {
  // Also run on a dialog that was never shown (the command-line export).
  if (m_hWnd) OnOK();

  TRegProperty key = ViewerLocationKey();
  CString location;
  key.GetValue(L"Location", location);
  if (location.IsEmpty()) {
    CFileDialog ask(TRUE, L"exe", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, L"漫游软件(*.exe)|*.exe||",
                    acedGetAcadFrame());
    // Cancelling leaves the registry as it was and starts nothing.
    if (ask.DoModal() != IDOK) return;
    location = ask.GetPathName();
    key.SetValue(L"Location", location);
  }
  // The folder becomes the viewer's working directory. For "C:\V\v.exe" the last separator is at
  // index 4, so Left(5) gives "C:\V\". An empty folder is passed as null, and the viewer then
  // inherits the current directory.
  const CString folder = location.Left(LastPathSeparator(location) + 1);

  // The command line is the file alone; CreateProcessW may write to it.
  std::vector<wchar_t> commandLine(m_strFilePath.GetString(), m_strFilePath.GetString() + m_strFilePath.GetLength() + 1);
  STARTUPINFOW startup;
  PROCESS_INFORMATION started;
  if (CreateProcessW(location, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                     folder.IsEmpty() ? nullptr : folder.GetString(), &startup, &started)) {
    // The thread id is kept because TFloor later looks for the viewer's window through it. Closing
    // the two handles does not end the viewer; leaving them open would leak them at each start.
    g_viewerThreadId = started.dwThreadId;
    CloseHandle(started.hProcess);
    CloseHandle(started.hThread);
    return;
  }
  AfxMessageBox(L"导航软件打开失败！");
  key.SetValue(L"Location", L"");  // the next attempt asks again
}

void ShowOpenXmlDialog(const CString& path) {
  TModuleResourceScope resources;
  COpenXmlDlg dialog(acedGetAcadFrame());
  dialog.m_strFilePath = path;
  dialog.DoModal();
}

void OpenInWalkthroughViewer(const CString& path) {
  COpenXmlDlg dialog;
  dialog.m_strFilePath = path;
  dialog.OnWalkthrough();
}

// ---- the floor update ----

namespace {
// A floor number as frames name it: "3", "3层", or a basement "地下2".
int FloorNumberOf(const CString& text) {
  static const wchar_t kBasement[] = L"地下";
  if (text.Left(2) == kBasement) return -_wtoi(text.Mid(2));
  return _wtoi(text);
}
}  // namespace

void ParseFloorRange(const CString& text, int& first, int& last) {
  first = 0;
  last = -1;
  const int dash = text.Find(L'-');
  if (dash >= 0) {
    const CString before = text.Left(dash), after = text.Mid(dash + 1);
    if (before.IsEmpty() || after.IsEmpty()) return;
    first = FloorNumberOf(before);
    last = FloorNumberOf(after);
  } else if (!text.IsEmpty()) {
    first = last = FloorNumberOf(text);
  }
}

// `path` is set only after the file has been written and processed; on each failure it keeps the
// caller's value. The range is checked before the floor list is built, so a refused range costs no
// work.
bool ExportFloorToViewer(CQZ2QzlDlg& dialog, TPickEntSet& picks, const CString& floorText, double floorHeight,
                         const AcGePoint3d& basePoint, CString& path) {
  LoadGetXmlConfig(dialog.m_config);
  int first = 0, last = -1;
  ParseFloorRange(floorText, first, last);
  if (last < first) {
    acutPrintf(L"\n无法获取标准层信息!");
    return false;
  }
  // As the project file caps a range: a frame named "1-2147483647层" would
  // otherwise make two thousand million floor entries.
  if (static_cast<long long>(last) - first >= kMostFloorsInRange) {
    acutPrintf(L"\n楼层范围 %s 超过 %d 层，未导出。", floorText.GetString(), kMostFloorsInRange);
    return false;
  }
  std::vector<ModelFloor> floors;
  for (long long n = first; n <= last; ++n) {  // 64 bits: last may be INT_MAX
    ModelFloor floor;
    floor.number = static_cast<int>(n);
    floor.collection = 1;
    floor.height = floorHeight;
    // Elevations count from the first floor of the range, not from the ground. "2-5" with a height
    // of 3000 puts floor 2 at 0, floor 3 at 3000 and floor 5 at 9000.
    floor.elevation = static_cast<double>(n - first) * floorHeight;
    floors.push_back(floor);
  }
  CString document = XmlDocumentHead(L"Floor") + XmlFloorTable(std::move(floors)) + XmlEntityTableStart(false);
  TContentCategories buffers;
  InitContentCategories(buffers);
  // The number 1 matches the collection given to each floor above: the picked entities are written
  // once and all floors of the range refer to them.
  document += XmlCollectionStart(1, false);
  // The entities go into the buffers first and reach the document with the next call, which must
  // stay between the collection's start and end.
  WriteSelectionXml(dialog, picks, buffers, basePoint);
  AppendContentCategories(document, buffers);
  document += XmlCollectionEnd();
  document += XmlDocumentEnd();

  const CString file = GetSupportFolder() + kFloorFile;
  switch (WriteModelFile(file, document)) {
    case ModelFileResult::NotWritten:
      acutPrintf(L"\n无法生成qzl文件!");
      return false;
    case ModelFileResult::NotProcessed:
      return false;  // it said why; the viewer would read plain XML
    case ModelFileResult::Written:
      break;
  }
  path = file;
  return true;
}

// The id is 0 until a viewer has been started from here, and then there is nothing to search. Null
// also comes back when the thread has ended or has no matching window.
HWND FindThreadTopWindow(DWORD threadId) {
  if (!threadId) return nullptr;
  FoundWindow found;
  EnumThreadWindows(threadId, TakeWindowWithChild, reinterpret_cast<LPARAM>(&found));
  return found.window;
}

bool SendPathToWindow(HWND window, const CString& path) {
  const std::u16string units = win::U16FromWide(path.str());
  // The length is counted in UTF-16 units, so a character outside the basic plane counts as two.
  if (units.size() > kLongestPath) return false;
  // The buffer is zeroed because copy adds no null of its own; the extra element leaves room for
  // one even at the longest path.
  char16_t buffer[kLongestPath + 1] = {};
  units.copy(buffer, units.size());
  COPYDATASTRUCT data;
  data.dwData = 0;
  // The size is in bytes and includes the null: a path of 10 units gives 22.
  data.cbData = static_cast<DWORD>((units.size() + 1) * sizeof(char16_t));
  data.lpData = buffer;
  // SendMessageW returns after the receiver has handled the message, so a buffer on the stack
  // lives long enough. A posted message would outlive it.
  SendMessageW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
  return true;
}

// The user picks a floor frame, the entities within its corners are exported, and the path goes to
// the viewer if one is found. A wrong pick or an empty selection ends the command without a
// message from here.
void TFloor() {
  TEntitySet picked;
  if (SelectEntity(L"\n请选择更新楼层:", picked) != RTNORM || !picked.Is(L"QRN_FLOORRECT")) return;
  TADSGePoint3d lowLeft, upRight, base;
  double height = 0.0;
  CString floorText;
  {
    // Everything needed from the frame is copied out inside this block, so the frame pointer is
    // gone before the selection and the export run.
    TAcDbObjectPtr<TDbFloorRect> frame(picked.GetObjectId());
    if (!frame) return;
    lowLeft = frame->GetLowLeft();
    upRight = frame->GetUpRight();
    base = frame->GetBasePoint();
    height = frame->GetFloorHeight();
    floorText = frame->GetName();
  }
  TPickEntSet picks;
  const ads_point p1 = {lowLeft.x, lowLeft.y, lowLeft.z}, p2 = {upRight.x, upRight.y, upRight.z};
  // "C" is a crossing selection, so entities that merely cross the frame's edge are exported too.
  if (picks.Get(L"C", p1, p2) != RTNORM || picks.Length() == 0) return;
  // A height of 3 becomes 3000, while 1000 and above is taken as it is.
  if (height < 1000.0) height *= 1000.0;  // given in metres

  TModuleResourceScope resources;
  CQZ2QzlDlg dialog;
  CString path;
  if (!ExportFloorToViewer(dialog, picks, floorText, height, AcGePoint3d(base.x, base.y, base.z), path)) return;
  // Without a running viewer the file is still written, and nothing is sent.
  if (HWND viewer = FindThreadTopWindow(g_viewerThreadId)) SendPathToWindow(viewer, path);
}
