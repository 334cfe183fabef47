/*
 * Models an editable grid, flat or tree-shaped, and exposes it to a text console. The grid owns
 * its rows in display order and the rows own their cells, while cur_ and a tree row's children_
 * are plain pointers into that store. At most one editor is open, on the current cell; edits
 * gather in its m_strText and reach the cell when AutoCloseCell(1) runs and OnEndEdit agrees.
 * Console verbs pass through GridAction to the same grid calls: a cell must be chosen before it
 * can be edited or its button pressed.
 */
#include "utility/wdgrid.h"

#include <algorithm>

#include "win/console.h"
#include "win/dialog.h"
#include "win/wstr.h"

IMPLEMENT_DYNAMIC(WDGrid, CWnd)

WDGridCell* WDGridRow::GetCell(int col) {
  // Missing cells are made on demand up to col: with two cells, asking for 4 adds 2, 3 and 4.
  // Cells are held by pointer, so those handed out earlier stay put when the list grows.
  if (col < 0) return nullptr;
  while (static_cast<int>(cells_.size()) <= col)
    cells_.push_back(std::make_unique<WDGridCell>(this, static_cast<int>(cells_.size())));
  return cells_[col].get();
}

// Unlike GetCell this adds nothing; a cell not yet made reads as empty.
CString WDGridRow::GetCellText(int col) const {
  return col >= 0 && col < static_cast<int>(cells_.size()) ? cells_[col]->GetText() : CString();
}

int WDGridRow::GetIndex() const { return grid_ ? grid_->IndexOf(this) : -1; }

int WDGridRow::GetLevel() const {
  int level = 0;
  for (const WDGridRow* p = GetParentRow(); p; p = p->GetParentRow()) ++level;
  return level;
}

// Takes ownership of child: on refusal it is deleted here, so the caller must not touch it after
// false. This row must already sit in a tree grid.
bool WDGridTreeRow::AppendChild(WDGridTreeRow* child) {
  WDGrid* grid = GetGrid();
  int at = grid ? grid->IndexOf(this) : -1;
  if (!child || at < 0 || !grid->tree_ || !grid->OnBeforeInsertChild(this)) {
    delete child;
    return false;
  }
  // After the last descendant.
  const WDGridRow* last = this;
  while (last->GetChildCount() > 0) last = static_cast<const WDGridTreeRow*>(last)->children_.back();
  // The parent is set before insertion, so OnInsertRow already sees it. With this row at 0, its
  // child at 1 and a grandchild at 2, the new row goes to 3.
  child->parent_ = this;
  children_.push_back(child);
  grid->InsertRowAt(grid->IndexOf(last) + 1, child);
  return true;
}

WCellCombo::~WCellCombo() {
  if (m_list.m_hWnd) m_list.DestroyWindow();
}

WDGrid::WDGrid(int tree, int rowCapacity) : tree_(tree != 0) {
  // A negative capacity would turn into a huge size_t, hence the floor of 0.
  rows_.reserve(static_cast<size_t>(std::max(0, rowCapacity)));
}

WDGrid::~WDGrid() {
  editor_.reset();
  cur_ = nullptr;
}

BOOL WDGrid::Create(CWnd* parent, UINT id, DWORD style) {
  if (!parent || !parent->m_hWnd || m_hWnd) return FALSE;
  RECT place{0, 0, 0, 0};
  if (HWND old = ::GetDlgItem(parent->m_hWnd, static_cast<int>(id))) {
    // Copied before the old window is destroyed: a placeholder with the same id lends the grid its
    // position.
    place = old->rect;
    ::DestroyWindow(old);  // its plain object goes with it
  }
  return CreateEx(L"WDGrid", L"", style, place, parent, id);
}

int WDGrid::AppendColumn(const wchar_t* title, int width, UINT flags) {
  Column c;
  c.title = title;
  c.width = width;
  c.flags = flags;
  columns_.push_back(c);
  return static_cast<int>(columns_.size()) - 1;
}

BOOL WDGrid::DeleteColumn(int col) {
  if (col < 0 || col >= GetColumnCount()) return FALSE;
  // An open edit is dropped unsaved, and no cell stays chosen once the column numbers shift.
  AutoCloseCell(0);
  cur_ = nullptr;
  columns_.erase(columns_.begin() + col);
  return TRUE;
}

CString WDGrid::GetColumnTitle(int col) const { return col >= 0 && col < GetColumnCount() ? columns_[col].title : CString(); }
int WDGrid::GetColumnWidth(int col) const { return col >= 0 && col < GetColumnCount() ? columns_[col].width : 0; }
UINT WDGrid::GetColumnFlags(int col) const { return col >= 0 && col < GetColumnCount() ? columns_[col].flags : 0; }

void WDGrid::SetColumnFlags(int col, UINT flags) {
  if (col >= 0 && col < GetColumnCount()) columns_[col].flags = flags;
}

void WDGrid::SetColumnBkColor(int col, COLORREF color) {
  if (col < 0 || col >= GetColumnCount()) return;
  columns_[col].backColor = color;
  columns_[col].ownBackColor = true;
}

void WDGrid::FitLastCol() {
  if (columns_.empty() || !m_hWnd) return;
  RECT r;
  GetClientRect(&r);
  int others = 0;
  for (size_t i = 0; i + 1 < columns_.size(); ++i) others += columns_[i].width;
  // Widens but never narrows: in a client width of 400 with the others totalling 220, a last
  // column of 50 becomes 180; in a width of 200 it stays 50.
  columns_.back().width = std::max(columns_.back().width, static_cast<int>(r.right - r.left) - others);
}

void WDGrid::Clear() {
  // cur_ points into a row, so it and the editor are let go before the rows are freed.
  CloseEditor();
  cur_ = nullptr;
  rows_.clear();
}

int WDGrid::AppendRow(WDGridRow* row) {
  if (!row) return -1;
  int at = GetRowCount();
  return InsertRowAt(at, row) ? at : -1;
}

// Takes ownership of row. The index must lie between 0 and the row count, as it is not checked
// here. The hook runs once the row is in place with a cell for each present column.
bool WDGrid::InsertRowAt(int index, WDGridRow* row) {
  rows_.insert(rows_.begin() + index, std::unique_ptr<WDGridRow>(row));
  for (int c = 0; c < GetColumnCount(); ++c) row->GetCell(c);
  OnInsertRow(row);
  return true;
}

WDGridRow* WDGrid::GetRow(int index) const {
  return index >= 0 && index < GetRowCount() ? rows_[index].get() : nullptr;
}

int WDGrid::IndexOf(const WDGridRow* row) const {
  for (size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i].get() == row) return static_cast<int>(i);
  return -1;
}

WDGridCell* WDGrid::GetCell(int row, int col) const {
  WDGridRow* r = GetRow(row);
  // The column is checked here because the row itself would create cells past the last column.
  return r && col >= 0 && col < GetColumnCount() ? r->GetCell(col) : nullptr;
}

bool WDGrid::SetCurCell(int row, int col) {
  WDGridCell* cell = GetCell(row, col);
  if (!cell) return false;
  // Must run while cur_ is still the old cell, since the pending text is written through it. A bad
  // position has returned above, leaving an open edit alone.
  AutoCloseCell(1);
  cur_ = cell;
  OnCurChanged(cell);
  return true;
}

bool WDGrid::OnBeforeEdit(WDGridCell* cell) { return cell && !cell->IsReadOnly(); }

// The first matching flag wins, in the order tested. OpenCellEditor hands the new object to
// editor_, which frees it.
WCellCtrl* WDGrid::OnGetCellEdit(WDGridCell* cell) {
  UINT flags = GetColumnFlags(cell->GetCol());
  if (flags & WDGRID_COL_COMBO) return new WCellCombo(1);
  if (flags & WDGRID_COL_DROPLIST) return new WCellCombo(0);
  if (flags & WDGRID_COL_BUTTON) return new WCellButtonEdit;
  if (flags & WDGRID_COL_SPIN) return new WCellSpinEdit;
  return new WCellEdit;
}

void WDGrid::OnCellComboInit(WDGridCell*, CComboBox*) {}
bool WDGrid::OnCellButtonClick(WDGridCell*, CString&) { return false; }
bool WDGrid::OnEndEdit(WDGridCell*, const CString&) { return true; }

bool WDGrid::OpenCellEditor() {
  if (editor_) return true;
  if (!cur_ || cur_->IsReadOnly() || (GetColumnFlags(cur_->GetCol()) & WDGRID_COL_READONLY) || !OnBeforeEdit(cur_))
    return false;
  WCellCtrl* editor = OnGetCellEdit(cur_);
  if (!editor) return false;
  editor_.reset(editor);
  editor_->m_strText = cur_->GetText();
  if (auto* combo = dynamic_cast<WCellCombo*>(editor_.get())) {
    DWORD style = WS_CHILD | WS_VSCROLL | (combo->m_nMode == 0 ? CBS_DROPDOWNLIST : CBS_DROPDOWN);
    combo->m_list.Create(L"ComboBox", L"", style, RECT{}, this, 0);
    OnCellComboInit(cur_, &combo->m_list);
  }
  return true;
}

void WDGrid::CloseEditor() { editor_.reset(); }

void WDGrid::AutoCloseCell(int keep) {
  if (!editor_) return;
  // Moved out first, so editor_ is empty while the hooks run and a hook that calls back here
  // returns at once.
  std::unique_ptr<WCellCtrl> editor = std::move(editor_);
  if (keep && cur_ && OnEndEdit(cur_, editor->m_strText)) {
    cur_->SetText(editor->m_strText);
    OnDataChanged();
  }
}

// For a combo, #3 picks the third entry and other text is looked up in the list. A drop-down list
// refuses what is not found; the editable kind accepts free text unless it starts with #. On false
// the editor keeps its old text.
bool WDGrid::SetEditorText(const CString& text) {
  if (!editor_) return false;
  CString value = text;
  if (auto* combo = dynamic_cast<WCellCombo*>(editor_.get())) {
    CComboBox& list = combo->m_list;
    int index = -1;
    if (text.GetLength() > 1 && text[0] == L'#' && text.Mid(1).SpanExcluding(L"0123456789").IsEmpty())
      index = _wtoi(text.Mid(1)) - 1;
    else
      index = list.FindStringExact(-1, text);
    if (index >= 0 && index < list.GetCount()) list.GetLBText(index, value);
    else if (combo->m_nMode == 0 || (!text.IsEmpty() && text[0] == L'#'))
      return false;
  }
  editor_->m_strText = value;
  return true;
}

// On true the editor stays open with whatever the hook put in its text, and a later
// AutoCloseCell(1) can save it. An editor of another kind is closed unsaved.
bool WDGrid::PressCellButton() {
  if (!OpenCellEditor()) return false;
  if (editor_->GetKind() != WCellCtrl::kButton) {
    CloseEditor();
    return false;
  }
  WDGridCell* cell = cur_;
  OnCellButtonClick(cell, editor_->m_strText);
  return true;
}

// Later choices win: system colors, then the column's own background, then whatever
// OnBeforeRefresh sets.
WDCellPaint WDGrid::PaintOf(WDGridCell* cell) {
  WDCellPaint paint;
  paint.textColor = GetSysColor(COLOR_WINDOWTEXT);
  paint.backColor = GetSysColor(COLOR_WINDOW);
  if (cell && cell->GetCol() < GetColumnCount() && columns_[cell->GetCol()].ownBackColor)
    paint.backColor = columns_[cell->GetCol()].backColor;
  if (cell) OnBeforeRefresh(cell, paint);
  return paint;
}

void WDGrid::OnDestroy() {
  AutoCloseCell(1);  // the focus leaves the open cell: its text is kept
  CWnd::OnDestroy();
}

std::wstring WDGrid::Describe() {
  std::wstring out = L"表格: [";
  for (int c = 0; c < GetColumnCount(); ++c) out += (c ? L" | " : L"") + columns_[c].title.str();
  out += L"]";
  for (int r = 0; r < GetRowCount(); ++r) {
    WDGridRow* row = rows_[r].get();
    out += L"\n      " + std::to_wstring(r + 1) + L" " + std::wstring(static_cast<size_t>(row->GetLevel()) * 2, L' ');
    if (row->GetChildCount() > 0) out += L"- ";
    for (int c = 0; c < GetColumnCount(); ++c) {
      WDGridCell* cell = row->GetCell(c);
      bool readOnly = cell->IsReadOnly() || (columns_[c].flags & WDGRID_COL_READONLY);
      // The marks nest: an open edit of abc in the current cell shows as [>abc], a read-only
      // current cell holding x as [(x)].
      std::wstring text = cell == cur_ && editor_ ? L">" + editor_->m_strText.str() : cell->GetText().str();
      if (readOnly) text = L"(" + text + L")";
      if (cell == cur_) text = L"[" + text + L"]";
      out += (c ? L" | " : L"") + text;
    }
  }
  return out;
}

namespace {
WDGrid* GridOf(HWND h) { return dynamic_cast<WDGrid*>(CWnd::FromHandle(h)); }

std::wstring DescribeGrid(HWND h) {
  WDGrid* grid = GridOf(h);
  return grid ? grid->Describe() : L"表格:";
}

// #12 gives 11. #0 gives -1 and still returns true, so the caller skips the search by name and the
// grid refuses the position.
bool Index(const std::wstring& ref, int& index) {
  if (ref.size() < 2 || ref[0] != L'#' || ref.find_first_not_of(L"0123456789", 1) != std::wstring::npos) return false;
  index = _wtoi(ref.c_str() + 1) - 1;
  return true;
}

void Note(const std::wstring& text) { win::Console().Write(L"\n  (" + text + L")"); }

// False with error set marks a command that cannot be applied; an edit or button press that the
// grid refuses is reported through Note and still returns true.
bool GridAction(HWND h, const std::wstring& verb, const std::wstring& args, std::string& error) {
  WDGrid* grid = GridOf(h);
  if (!grid) {
    error = "control " + std::to_string(h->id) + " is no grid";
    return false;
  }
  std::wstring rest = args;
  if (verb == L"cell") {
    std::wstring rowRef = win::ui::TakeArgument(rest), colRef = win::ui::TakeArgument(rest);
    // -1 stands for not found and makes SetCurCell fail. By text, the first matching row is taken,
    // but the last matching column.
    int row = -1, col = -1;
    if (!Index(rowRef, row))
      for (int r = 0; r < grid->GetRowCount(); ++r)
        if (grid->GetRow(r)->GetCellText(0).str() == rowRef) {
          row = r;
          break;
        }
    if (!Index(colRef, col))
      for (int c = 0; c < grid->GetColumnCount(); ++c)
        if (grid->GetColumnTitle(c).str() == colRef) col = c;
    if (!grid->SetCurCell(row, col)) {
      error = "grid " + std::to_string(h->id) + " has no cell " + win::Utf8FromWide(rowRef) + " " +
              win::Utf8FromWide(colRef);
      return false;
    }
    return true;
  }
  if (!grid->GetCurCell()) {
    error = "no cell of grid " + std::to_string(h->id) + " is chosen for @" + win::Utf8FromWide(verb);
    return false;
  }
  if (verb == L"edit") {
    if (!grid->OpenCellEditor()) {
      Note(L"单元格不可编辑，操作无效");
      return true;
    }
    if (auto* combo = dynamic_cast<WCellCombo*>(grid->GetEditor())) {
      std::wstring items;
      for (int i = 0; i < combo->List().GetCount(); ++i) {
        CString item;
        combo->List().GetLBText(i, item);
        items += (i ? L" | " : L"") + item.str();
      }
      win::Console().Write(L"\n  下拉: {" + items + L"}");
    }
    if (!grid->SetEditorText(rest.c_str())) {
      Note(L"下拉列表中没有 " + rest + L"，操作无效");
      // Closed without saving, so the cell keeps its text.
      grid->AutoCloseCell(0);
      return true;
    }
    grid->AutoCloseCell(1);
    return true;
  }
  if (verb == L"button") {
    if (!grid->PressCellButton()) Note(L"单元格没有按钮，操作无效");
    return true;
  }
  error = "unknown grid action @" + win::Utf8FromWide(verb);
  return false;
}

// Runs during static initialization and registers the handlers under the class name that Create
// gives its windows; the value itself is not read.
[[maybe_unused]] const bool g_gridActions = [] {
  win::ui::ControlKind kind;
  kind.describe = &DescribeGrid;
  kind.act = &GridAction;
  kind.verbs = {L"cell", L"edit", L"button"};
  win::ui::RegisterControlKind(L"WDGrid", kind);
  return true;
}();
}  // namespace
