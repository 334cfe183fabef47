#pragma once
// The walkthrough viewer: the result dialog that starts it on an exported
// file, and the floor update that TFloor sends to the running viewer.
#include "win/dialog.h"

class CQZ2QzlDlg;
class TPickEntSet;
class AcGePoint3d;

// Main thread of the viewer that this module started last; 0 before.
extern DWORD g_viewerThreadId;

class COpenXmlDlg : public CDialog {
  DECLARE_DYNAMIC(COpenXmlDlg)
 public:
  explicit COpenXmlDlg(CWnd* parent = nullptr);
  ~COpenXmlDlg() override;

  // The exported file, set before the dialog is shown.
  CString m_strFilePath;

  // Closes the dialog and starts the viewer on the file (asking for the
  // viewer program when none is known).
  void OnWalkthrough();

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  DECLARE_MESSAGE_MAP()
};

// Shows the result dialog that offers the walkthrough viewer for `path`.
void ShowOpenXmlDialog(const CString& path);
// Starts the walkthrough viewer with `path` (the command-line export).
void OpenInWalkthroughViewer(const CString& path);

// The floor range of a floor-number text: "3" (or "3层") gives 3 to 3,
// "2-5" gives 2 to 5; anything else an empty range (last < first).
void ParseFloorRange(const CString& text, int& first, int& last);
// The picked entities as the floors of the range, written to floor.qzl
// of the support folder; false (with a message) when nothing was written.
bool ExportFloorToViewer(CQZ2QzlDlg& dialog, TPickEntSet& picks, const CString& floorText, double floorHeight,
                         const AcGePoint3d& basePoint, CString& path);
// The thread's first top-level window that has a child window.
HWND FindThreadTopWindow(DWORD threadId);
// Sends the path in WM_COPYDATA (UTF-16 with its null); false, with
// nothing sent, for a path longer than 1027 characters.
bool SendPathToWindow(HWND window, const CString& path);
