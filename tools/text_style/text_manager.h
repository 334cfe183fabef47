#pragma once
// The text style manager: a grid over a text style standard file of the
// support folder, each row tying a text keyword of the package to a text
// style of the drawing with its fonts, ratios, height and remark.
#include "host/adui.h"
#include "kernel/twcstring.h"
#include "utility/wdgrid.h"

class TTextStyleGrid : public WDGrid {
 public:
  TTextStyleGrid();
  bool OnCellButtonClick(WDGridCell* cell, CString& text) override;
  void OnCellComboInit(WDGridCell* cell, CComboBox* combo) override;
  bool OnEndEdit(WDGridCell* cell, const CString& newText) override;
  void OnBeforeRefresh(WDGridCell* cell, WDCellPaint& paint) override;
  bool OnCellButtonTip(WDGridCell* cell, CString& tip) override;

  TWCStringList m_bigFonts;      // big-font SHX names, upper case, sorted
  TWCStringList m_shxFonts;      // shape and Unicode-font SHX names, likewise
  TWCStringList m_winFontFlags;  // per row: its Windows-font cell ("是"/"否")

 private:
  // Column 4 is read-only while the row uses a Windows font.
  void SetWesternFontReadOnly(WDGridRow* row, bool readOnly);
  void SetWinFontFlag(int row, const CString& flag);
};

class CTextManagerDlg : public CAcUiDialog {
  DECLARE_DYNAMIC(CTextManagerDlg)
 public:
  explicit CTextManagerDlg(CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  void OnOK() override;

  CComboBox m_cbStandard;
  TTextStyleGrid m_grid;
  CString m_strStandardPath;
  CString m_strStandardName;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnSetCurrentStandard() {}
  void OnNewStandard() {}
  void OnStandardChanged() {}
  DECLARE_MESSAGE_MAP()
};

// The support folder followed by `name` (".zts" appended when it has no
// "."); the support folder itself for an empty name.
CString GetStandardFilePath(const wchar_t* name);
// The fonts and ratios of the drawing's text style `name`; false when the
// drawing has no such style.
bool ReadTextStyleProps(const wchar_t* name, bool& isWindowsFont, CString& chineseFont, CString& westernFont,
                        double& widthFactor, double& widthRatio, double& heightRatio);
// A file path reduced to its file title, upper case.
CString ShxFileTitleUpper(const wchar_t* text);
void CollectShxFonts(TTextStyleGrid& grid);
void InitGridColumns(CTextManagerDlg& dialog);
bool LoadTextStandard(CTextManagerDlg& dialog);
void ReloadGrid(CTextManagerDlg& dialog);
void FillStandardCombo(CTextManagerDlg& dialog);
bool SaveTextStandard(CTextManagerDlg& dialog);
