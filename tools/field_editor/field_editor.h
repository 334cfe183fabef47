#pragma once
// The entity field editor: a tree grid over the named, typed fields of a
// building entity, written back on OK; value cells of points, vectors,
// scales, pointers and handles take their value from the drawing or from
// the named-object chooser.
#include "host/acdb.h"
#include "kernel/selection.h"
#include "utility/modeless.h"
#include "utility/wdgrid.h"
#include "win/imagelist.h"

class TEntityField;
class TEntityFields;

// Message from the grid's value button to the dialog: WPARAM the editor's
// text (CString*), LPARAM the cell.
#define WM_FIELD_CELL_BUTTON (WM_USER + 110)
// Message from the chooser's tree to the chooser: run OnOK.
#define WM_CHOOSE_NAMED_OBJECT (WM_USER + 112)

class TEntFieldGrid : public WDGrid {
 public:
  explicit TEntFieldGrid(const TEntitySet& entity) : WDGrid(1, 100), m_entity(entity) {}
  bool OnBeforeEdit(WDGridCell* cell) override;
  WCellCtrl* OnGetCellEdit(WDGridCell* cell) override;
  void OnCellComboInit(WDGridCell* cell, CComboBox* combo) override;
  bool OnCellButtonClick(WDGridCell* cell, CString& text) override;
  bool OnEndEdit(WDGridCell* cell, const CString& newText) override;
  void OnDataChanged() override { WDGrid::OnDataChanged(); }
  void OnCurChanged(WDGridCell* cell) override { WDGrid::OnCurChanged(cell); }
  bool OnBeforeInsertChild(WDGridTreeRow* row) override;
  void OnInsertRow(WDGridRow* row) override;

  bool m_bFilled = false;
  TEntitySet m_entity;
  AcDbObjectId m_entityId;
};

class CEditEntFieldDlg : public CModelessDialog {
  DECLARE_DYNAMIC(CEditEntFieldDlg)
 public:
  CEditEntFieldDlg(const TEntitySet& entity, CWnd* parent);
  BOOL OnInitDialog() override;
  void OnSize(UINT type, int cx, int cy);
  LRESULT OnFieldCellButton(WPARAM text, LPARAM cell);

  TEntitySet m_entity;
  TEntFieldGrid m_grid;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  DECLARE_MESSAGE_MAP()
};

class CInFoTreeCtrl : public CTreeCtrl {
 public:
  void OnLButtonDblClk(UINT flags, CPoint point);

 protected:
  DECLARE_MESSAGE_MAP()
};

class CHardPointIdInfoDlg : public CModelessDialog {
  DECLARE_DYNAMIC(CHardPointIdInfoDlg)
 public:
  explicit CHardPointIdInfoDlg(CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  void OnOK() override;
  LRESULT OnChooseNamedObject(WPARAM, LPARAM) {
    OnOK();
    return 0;
  }

  CString m_strName;
  CString m_strCategory;
  CInFoTreeCtrl m_tree;
  CImageList m_images;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnDestroy() override;
  DECLARE_MESSAGE_MAP()
};

// The chooser's categories: text, item data, symbol table.
struct NamedCategory {
  const wchar_t* text;
  const wchar_t* data;
  const wchar_t* table;
};
extern const NamedCategory kNamedCategories[5];

// The list index of a type text (without regard to case); -1 for others.
int KindIndexFromName(const CString& name);
bool SplitAtBlanks(const CString& text, std::vector<CString>& pieces);
double ParseNumberText(const CString& text);
bool ParsePoint2dText(const CString& text, double xyz[3]);
bool ParsePoint3dText(const CString& text, double xyz[3]);
bool SplitCategoryName(const CString& text, CString& category, CString& name);
AcDbObjectId LookupNamedObject(const CString& category, const CString& name);
// The value texts of the field editor.
CString PointText(const double xyz[3], bool withZ);
CString HandleText(const AcDbHandle& handle);

void FillFieldGrid(CEditEntFieldDlg& dialog);
void ShowFieldRows(TEntFieldGrid& grid, const TEntityFields& fields, WDGridTreeRow* parent);
void StoreGridFields(TEntFieldGrid& grid);
void BuildNamedObjectTree(CHardPointIdInfoDlg& dialog);
HTREEITEM FindChildItem(CTreeCtrl& tree, const CString& text, HTREEITEM parent);
