#pragma once
// The dialog every project-wide export starts from: the open project in
// the project picker, the data check of its floor table, and the export
// button (handled by the derived dialogs), enabled once the check passed.
#include <set>
#include <vector>

#include "export/project_picker.h"
#include "utility/project.h"
#include "win/dialog.h"

#include "kernel/selection.h"

// One floor handled by AssembleFloors.
struct ExportFloorRecord {
  XFloorData floor;
  TPickEntSet entities{2};  // what the floor's drawing added to the current drawing
  // Where the floor's base point went: the zero of its entities' own heights.
  AcGePoint3d insertedAt;
  std::set<int> ids;
};

class CQZExportDlg : public CDialog {
  DECLARE_DYNAMIC(CQZExportDlg)
 public:
  enum { IDD = 111 };
  explicit CQZExportDlg(CWnd* parent = nullptr);
  ~CQZExportDlg() override;

  TFileTreeComboBox m_cbProject;
  CString m_strTitle;
  std::vector<ExportFloorRecord*> m_floorRecords;
  void (*m_pfnOnFloorLoaded)(TPickEntSet* entities, ExportFloorRecord* floor) = nullptr;

  BOOL ContinueModal() override;
  BOOL OnInitDialog() override;

  void RefreshProjectName();
  void SetControlEnabled(int id, bool enable);
  void SetStatusText(const wchar_t* text);
  // The floor-table check; false with the messages of the first check that failed.
  bool CheckProjectFloors(CString& messages);
  CString MakeCheckReportPath();
  void WriteCheckReport(const wchar_t* path, const CString& messages);
  // Inserts every floor drawing of the project into the current drawing in
  // turn, hands each floor's entities to m_pfnOnFloorLoaded, and erases
  // them all again at the end.
  void AssembleFloors();

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnDataCheck();
  LRESULT OnRefreshProject(WPARAM wParam, LPARAM lParam);

  // Load serial of the project whose check passed; 0 while none has.
  unsigned m_nCheckedSerial = 0;
  DECLARE_MESSAGE_MAP()
};
