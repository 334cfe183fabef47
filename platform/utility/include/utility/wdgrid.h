#pragma once
// The utility library's grid, headless: titled columns with widths and
// flags, rows of text cells (tree rows may hold child rows), cell editors
// chosen per cell, and virtual notifications that a derived grid overrides.
// In a script the grid shows its rows and takes @cell, @edit and @button.
#include <memory>
#include <vector>

#include "win/controls.h"

// Column flags.
#define WDGRID_COL_READONLY 0x01  // cells cannot be edited
#define WDGRID_COL_COMBO 0x02     // drop-down that also takes typed text (combo mode 1)
#define WDGRID_COL_DROPLIST 0x04  // drop-down list: only its items (combo mode 0)
#define WDGRID_COL_BUTTON 0x08    // text edit with a button
#define WDGRID_COL_SPIN 0x10      // number edit with a spin button

class WDGrid;
class WDGridRow;

class WDGridCell {
 public:
  WDGridCell(WDGridRow* row, int col) : row_(row), col_(col) {}
  const CString& GetText() const { return text_; }
  void SetText(const wchar_t* text) { text_ = text; }
  bool IsReadOnly() const { return readOnly_; }
  void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }
  int GetCol() const { return col_; }
  WDGridRow* GetRow() const { return row_; }

 private:
  CString text_;
  bool readOnly_ = false;
  WDGridRow* row_;
  int col_;
};

class WDGridRow {
 public:
  explicit WDGridRow(WDGrid* grid) : grid_(grid) {}
  virtual ~WDGridRow() = default;
  WDGridRow(const WDGridRow&) = delete;
  WDGridRow& operator=(const WDGridRow&) = delete;

  WDGrid* GetGrid() const { return grid_; }
  // The cell of a column, made (empty) when the row has none yet.
  WDGridCell* GetCell(int col);
  CString GetCellText(int col) const;
  void SetCellText(int col, const wchar_t* text) { GetCell(col)->SetText(text); }
  int GetCellCount() const { return static_cast<int>(cells_.size()); }
  // The row's place in the grid; -1 before it is appended.
  int GetIndex() const;
  virtual WDGridRow* GetParentRow() const { return nullptr; }
  virtual int GetChildCount() const { return 0; }
  int GetLevel() const;

 private:
  WDGrid* grid_;
  std::vector<std::unique_ptr<WDGridCell>> cells_;
};

// A row of a tree grid: its children follow it in the grid.
class WDGridTreeRow : public WDGridRow {
 public:
  using WDGridRow::WDGridRow;
  // Appends `child` (owned by the grid) after this row's last descendant.
  // False, and the child deleted, when the grid refused it.
  bool AppendChild(WDGridTreeRow* child);
  WDGridRow* GetParentRow() const override { return parent_; }
  int GetChildCount() const override { return static_cast<int>(children_.size()); }
  WDGridTreeRow* GetChild(int i) const { return children_.at(i); }

 private:
  WDGridTreeRow* parent_ = nullptr;
  std::vector<WDGridTreeRow*> children_;
};

// Cell editors. The grid owns the editor of the cell being edited.
class WCellCtrl {
 public:
  enum Kind { kEdit, kCombo, kSpin, kButton };
  virtual ~WCellCtrl() = default;
  virtual Kind GetKind() const = 0;
  CString m_strText;  // the editor's text
};
class WCellEdit : public WCellCtrl {
 public:
  Kind GetKind() const override { return kEdit; }
};
class WCellButtonEdit : public WCellCtrl {
 public:
  Kind GetKind() const override { return kButton; }
};
class WCellSpinEdit : public WCellCtrl {
 public:
  Kind GetKind() const override { return kSpin; }
};
// A drop-down: its list is a combo box window, filled by OnCellComboInit.
// Mode 0 takes only its items, mode 1 also typed text.
class WCellCombo : public WCellCtrl {
 public:
  explicit WCellCombo(int mode = 0) : m_nMode(mode) {}
  ~WCellCombo() override;
  Kind GetKind() const override { return kCombo; }
  int GetMode() const { return m_nMode; }
  CComboBox& List() { return m_list; }

 private:
  friend class WDGrid;
  int m_nMode;
  CComboBox m_list;
};

// How a cell is drawn; OnBeforeRefresh may change it.
struct WDCellPaint {
  COLORREF textColor = 0;
  COLORREF backColor = 0;
  bool transparent = false;
};

class WDGrid : public CWnd {
  DECLARE_DYNAMIC(WDGrid)
 public:
  // `tree` 1: rows may hold child rows; `rowCapacity`: rows reserved.
  WDGrid(int tree = 0, int rowCapacity = 100);
  ~WDGrid() override;

  // Creates the grid window as child `id` of `parent`, in the place of the
  // parent's control of that id when there is one (which it replaces).
  BOOL Create(CWnd* parent, UINT id, DWORD style);

  void SetTreeLine(int on) { treeLine_ = on != 0; }
  DWORD GetGridStyle() const { return gridStyle_; }
  void ModifyGridStyle(DWORD remove, DWORD add) { gridStyle_ = (gridStyle_ & ~remove) | add; }

  int AppendColumn(const wchar_t* title, int width, UINT flags = 0);
  BOOL DeleteColumn(int col);
  int GetColumnCount() const { return static_cast<int>(columns_.size()); }
  CString GetColumnTitle(int col) const;
  int GetColumnWidth(int col) const;
  UINT GetColumnFlags(int col) const;
  void SetColumnFlags(int col, UINT flags);
  void SetColumnBkColor(int col, COLORREF color);
  // Widens the last column to the grid's client width.
  void FitLastCol();
  void RecalcLayout(int) {}

  // Rows: the grid owns them.
  void Clear();
  // Appends a row at the top level; its index, or -1 when refused.
  int AppendRow(WDGridRow* row);
  int GetRowCount() const { return static_cast<int>(rows_.size()); }
  WDGridRow* GetRow(int index) const;
  int IndexOf(const WDGridRow* row) const;
  WDGridCell* GetCell(int row, int col) const;

  // The current cell (null when none).
  WDGridCell* GetCurCell() const { return cur_; }
  bool SetCurCell(int row, int col);
  // Opens the current cell's editor with the cell's text (OnBeforeEdit,
  // OnGetCellEdit, OnCellComboInit); false when the cell cannot be edited.
  bool OpenCellEditor();
  // Puts a text into the open editor; for a drop-down, `#n` is its n-th
  // item. False when a drop-down list has no such item.
  bool SetEditorText(const CString& text);
  // Presses the button of the current cell's editor; false when it has none.
  bool PressCellButton();
  // Closes the open cell editor; with `keep` its text goes through OnEndEdit.
  void AutoCloseCell(int keep);
  bool IsEditing() const { return editor_ != nullptr; }
  WCellCtrl* GetEditor() const { return editor_.get(); }

  void Refresh() {}
  // How a cell is drawn: column colours, then OnBeforeRefresh.
  WDCellPaint PaintOf(WDGridCell* cell);
  // The transcript text of the grid.
  std::wstring Describe();

  // Notifications.
  virtual bool OnBeforeEdit(WDGridCell* cell);
  virtual WCellCtrl* OnGetCellEdit(WDGridCell* cell);
  virtual void OnCellComboInit(WDGridCell* cell, CComboBox* combo);
  virtual bool OnCellButtonClick(WDGridCell* cell, CString& text);
  virtual bool OnEndEdit(WDGridCell* cell, const CString& newText);
  virtual void OnDataChanged() {}
  virtual void OnCurChanged(WDGridCell* cell) { (void)cell; }
  virtual bool OnBeforeInsertChild(WDGridTreeRow* row) { (void)row; return true; }
  virtual void OnInsertRow(WDGridRow* row) { (void)row; }
  virtual void OnBeforeRefresh(WDGridCell* cell, WDCellPaint& paint) { (void)cell; (void)paint; }
  virtual bool OnCellButtonTip(WDGridCell* cell, CString& tip) { (void)cell; (void)tip; return false; }

 protected:
  void OnDestroy() override;

 private:
  friend class WDGridTreeRow;
  struct Column {
    CString title;
    int width = 0;
    UINT flags = 0;
    COLORREF backColor = 0;
    bool ownBackColor = false;
  };
  bool InsertRowAt(int index, WDGridRow* row);
  void CloseEditor();

  bool tree_;
  bool treeLine_ = false;
  DWORD gridStyle_ = 0;
  std::vector<Column> columns_;
  std::vector<std::unique_ptr<WDGridRow>> rows_;
  WDGridCell* cur_ = nullptr;
  std::unique_ptr<WCellCtrl> editor_;
};
