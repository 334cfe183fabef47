/*
 * Implements buttons, edits, combo boxes, list boxes, list views and tree views on top of the
 * window record behind m_hWnd. ControlProc picks the behaviour by the window's class name and lets
 * ListProc answer the list messages, while clicks are reported to the parent through WM_COMMAND or
 * WM_NOTIFY. The combo and list box wrappers mostly send messages, whereas the list and tree view
 * wrappers work directly on data created in the window record on first use. That state belongs to
 * the window and not to the wrapper, so a wrapper must have a window before it can hold items.
 */
#include "win/controls.h"

#include <algorithm>

#include "win/afx.h"
#include "win/dialog.h"
#include "win/wstr.h"

IMPLEMENT_DYNAMIC(CButton, CWnd)
IMPLEMENT_DYNAMIC(CEdit, CWnd)
IMPLEMENT_DYNAMIC(CStatic, CWnd)
IMPLEMENT_DYNAMIC(CComboBox, CWnd)
IMPLEMENT_DYNAMIC(CListBox, CWnd)
IMPLEMENT_DYNAMIC(CListCtrl, CWnd)
IMPLEMENT_DYNAMIC(CTreeCtrl, CWnd)

namespace win {
// Matches the class name exactly, case included. An unknown class gets a plain CWnd, so the caller
// has an object to attach in every case.
std::unique_ptr<CWnd> NewControlObject(const std::wstring& className) {
  if (className == L"Button") return std::make_unique<CButton>();
  if (className == L"Edit") return std::make_unique<CEdit>();
  if (className == L"Static") return std::make_unique<CStatic>();
  if (className == L"ComboBox") return std::make_unique<CComboBox>();
  if (className == L"ListBox") return std::make_unique<CListBox>();
  if (className == L"SysListView32") return std::make_unique<CListCtrl>();
  if (className == L"SysTreeView32") return std::make_unique<CTreeCtrl>();
  return std::make_unique<CWnd>();
}

namespace {
// Packs the control id in the low word and the code in the high word, with the control's handle as
// lParam. The send is synchronous, so the parent's handler has finished when this returns.
void Notify(HWND hwnd, UINT code) {
  if (hwnd->parent)
    SendMessageW(hwnd->parent, WM_COMMAND, MAKEWPARAM(hwnd->id, code), reinterpret_cast<LPARAM>(hwnd));
}

bool IsAutoCheck(DWORD style) {
  DWORD t = style & BS_TYPEMASK;
  return t == BS_AUTOCHECKBOX || t == BS_AUTORADIOBUTTON;
}

// Index at which a sorted list takes `text`.
int SortedIndex(const std::vector<HWND__::ListEntry>& items, const std::wstring& text) {
  // Finds the first entry that sorts after the text, so an equal entry goes behind those already
  // there: "b" into "a", "B", "c" gives 2. The binary search relies on the items already being in
  // this order.
  auto it = std::upper_bound(items.begin(), items.end(), text, [](const std::wstring& t, const HWND__::ListEntry& e) {
    return CompareNoCase(t, e.text) < 0;
  });
  return static_cast<int>(it - items.begin());
}

// Serves both combo boxes and list boxes. The two families use different message numbers for the
// same operations, so the numbers are chosen by `combo` first and then compared. `handled` turns
// false when the message is not one of these, which lets ControlProc go on with it.
LRESULT ListProc(HWND h, UINT m, WPARAM w, LPARAM l, bool combo, bool& handled) {
  handled = true;
  auto& items = h->items;
  const int count = static_cast<int>(items.size());
  const LRESULT err = -1;
  const bool sorted = combo ? (h->style & CBS_SORT) != 0 : (h->style & LBS_SORT) != 0;
  // Evaluated only where it is called, because lParam is a string pointer in just some of these
  // messages. A null pointer reads as an empty string.
  auto text = [l] { return std::wstring(l ? reinterpret_cast<const wchar_t*>(l) : L""); };
  UINT add = combo ? CB_ADDSTRING : LB_ADDSTRING, insert = combo ? CB_INSERTSTRING : LB_INSERTSTRING,
       del = combo ? CB_DELETESTRING : LB_DELETESTRING, reset = combo ? CB_RESETCONTENT : LB_RESETCONTENT,
       setSel = combo ? CB_SETCURSEL : LB_SETCURSEL, getSel = combo ? CB_GETCURSEL : LB_GETCURSEL,
       getText = combo ? CB_GETLBTEXT : LB_GETTEXT, getCount = combo ? CB_GETCOUNT : LB_GETCOUNT;
  if (m == add) {
    int at = sorted ? SortedIndex(items, text()) : count;
    items.insert(items.begin() + at, {text(), 0});
    // Keeps the same entry selected when something is inserted at or before it: selection 2 with
    // an insert at 1 becomes 3. No selection is -1, which is below every index and stays.
    if (h->curSel >= at) ++h->curSel;
    return at;
  }
  if (m == insert) {
    // The position is taken as given, even in a sorted list. A negative index appends, an index
    // equal to the count also appends, and a larger one fails.
    int at = static_cast<int>(static_cast<intptr_t>(w));
    if (at < 0) at = count;
    if (at > count) return err;
    items.insert(items.begin() + at, {text(), 0});
    if (h->curSel >= at) ++h->curSel;
    return at;
  }
  if (m == del) {
    int at = static_cast<int>(w);
    if (at < 0 || at >= count) return err;
    items.erase(items.begin() + at);
    // Deleting the selected entry leaves no selection, and deleting an earlier one moves the index
    // down: selection 3 with entry 1 deleted becomes 2.
    if (h->curSel == at) h->curSel = -1;
    else if (h->curSel > at) --h->curSel;
    // The two low style bits hold the combo box kind as one value. A drop-down list shows only its
    // selected entry, so its text goes with the selection, while the editable kinds keep what was
    // typed.
    if (combo && h->curSel < 0 && (h->style & 3) == CBS_DROPDOWNLIST) h->text.clear();
    return count - 1;
  }
  if (m == reset) {
    items.clear();
    h->curSel = -1;
    if (combo) h->text.clear();
    return 0;
  }
  if (m == setSel) {
    int at = static_cast<int>(static_cast<intptr_t>(w));
    // An index out of range, -1 included, clears the selection and a combo box's text, and the
    // result is -1 as well. Callers that clear on purpose therefore get -1 back.
    if (at < 0 || at >= count) {
      h->curSel = -1;
      if (combo) h->text.clear();
      return at < 0 ? err : err;
    }
    h->curSel = at;
    if (combo) h->text = items[at].text;
    return at;
  }
  if (m == getSel) return h->curSel;
  if (m == getCount) return count;
  if (m == getText) {
    int at = static_cast<int>(w);
    if (at < 0 || at >= count || !l) return err;
    const std::wstring& t = items[at].text;
    // The message carries no buffer size, so the caller must provide room for the text and its
    // terminator. CComboBox::GetLBText asks for the length first for this reason.
    std::copy(t.begin(), t.end(), reinterpret_cast<wchar_t*>(l));
    reinterpret_cast<wchar_t*>(l)[t.size()] = 0;
    return static_cast<LRESULT>(t.size());
  }
  // These messages are answered for combo boxes only; for a list box they fall through as not
  // handled.
  if (combo) {
    switch (m) {
      case CB_GETLBTEXTLEN: {
        int at = static_cast<int>(w);
        return at < 0 || at >= count ? err : static_cast<LRESULT>(items[at].text.size());
      }
      case CB_GETITEMDATA: {
        int at = static_cast<int>(w);
        return at < 0 || at >= count ? err : static_cast<LRESULT>(items[at].data);
      }
      case CB_SETITEMDATA: {
        int at = static_cast<int>(w);
        if (at < 0 || at >= count) return err;
        items[at].data = static_cast<DWORD_PTR>(l);
        return 0;
      }
      case CB_FINDSTRING:
      case CB_FINDSTRINGEXACT:
      case CB_SELECTSTRING: {
        std::wstring t = text();
        int start = static_cast<int>(static_cast<intptr_t>(w));
        for (int k = 0; k < count; ++k) {
          // Starts behind `start` and wraps round, so the start entry itself is tried last: with 3
          // entries and start 1 the order is 2, 0, 1. A negative start searches from the top. With
          // no entries the loop body never runs, so there is no division by zero.
          int i = (start + 1 + k) % count;
          if (start < 0) i = k;
          const std::wstring& e = items[i].text;
          // Only CB_FINDSTRINGEXACT compares the whole entry. The other two compare a prefix, so
          // "ab" finds "ABC", and an empty text matches the first entry tried.
          bool hit = m == CB_FINDSTRINGEXACT ? CompareNoCase(e, t) == 0
                                             : CompareNoCase(e.substr(0, t.size()), t) == 0;
          if (!hit) continue;
          // Selecting also copies the entry's full text into the box, and the parent is not
          // notified.
          if (m == CB_SELECTSTRING) {
            h->curSel = i;
            h->text = e;
          }
          return i;
        }
        return err;
      }
    }
  }
  handled = false;
  return 0;
}
}  // namespace

// Answers text and closing messages for every class first, then the messages particular to the
// window's class. `handled` is false on return when nothing here took the message, and the result
// then has no meaning.
LRESULT ControlProc(HWND h, UINT m, WPARAM w, LPARAM l, bool& handled) {
  handled = true;
  switch (m) {
    case WM_SETTEXT:
      h->text = l ? reinterpret_cast<const wchar_t*>(l) : L"";
      return TRUE;
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(h->text.size());
    case WM_GETTEXT: {
      // The zero check must come before `w - 1`, which would wrap to a huge count in the unsigned
      // type.
      if (!l || w == 0) return 0;
      // The size in wParam includes the terminator: "Hello" with a size of 4 copies "Hel" and
      // returns 3.
      size_t n = std::min<size_t>(h->text.size(), w - 1);
      std::copy(h->text.begin(), h->text.begin() + n, reinterpret_cast<wchar_t*>(l));
      reinterpret_cast<wchar_t*>(l)[n] = 0;
      return static_cast<LRESULT>(n);
    }
    case WM_SYSCOMMAND:
      // Windows uses the four low bits of a system command internally, so they are masked off
      // before the comparison.
      if ((w & 0xFFF0) == SC_CLOSE) SendMessageW(h, WM_CLOSE, 0, 0);
      return 0;
    case WM_CLOSE:
      // A dialog gets the same command as a press of its Cancel button, so its own handler decides
      // whether it closes. Other windows are destroyed at once.
      if (h->className == L"#32770") SendMessageW(h, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
      else DestroyWindow(h);
      return 0;
  }
  if (h->className == L"Button") {
    DWORD type = h->style & BS_TYPEMASK;
    switch (m) {
      case BM_GETCHECK: return h->check;
      case BM_SETCHECK: h->check = static_cast<int>(w); return 0;
      case WM_LBUTTONUP:
      case BM_CLICK:
        // A group box is a button by class but takes no clicks, and a disabled button neither
        // changes nor notifies.
        if (type == BS_GROUPBOX || !IsWindowEnabled(h)) return 0;
        // A radio button stays checked when clicked again, while a check box flips between 0 and
        // 1. This happens before the notification, so the parent's handler already reads the new
        // state.
        if (IsAutoCheck(h->style)) h->check = type == BS_AUTORADIOBUTTON ? BST_CHECKED : !h->check;
        Notify(h, BN_CLICKED);
        return 0;
      case WM_LBUTTONDBLCLK:
        Notify(h, BN_DOUBLECLICKED);
        return 0;
    }
  } else if (h->className == L"Edit") {
    if (m == WM_SETTEXT) return TRUE;
  } else if (h->className == L"ComboBox" || h->className == L"ListBox") {
    bool combo = h->className == L"ComboBox";
    LRESULT r = ListProc(h, m, w, l, combo, handled);
    if (handled) return r;
    // ListProc has just set the flag to false, so it has to be restored before the double-click
    // below can be reported as handled.
    handled = true;
    if (m == WM_LBUTTONDBLCLK && !combo) {
      Notify(h, LBN_DBLCLK);
      return 0;
    }
  } else if (h->className == L"SysListView32" || h->className == L"SysTreeView32") {
    if (m == WM_LBUTTONDBLCLK || m == WM_RBUTTONDBLCLK) {
      if (m == WM_LBUTTONDBLCLK && h->tree) {
        // The coordinates are signed 16-bit halves of lParam; without the casts to short a
        // negative one would become a large positive number.
        CPoint p((short)LOWORD(l), (short)HIWORD(l));
        // A node's row is its serial number, as in HitTest and ItemPoint. Nodes without children
        // do not toggle. The flip comes before NM_DBLCLK is sent, so the parent's handler sees the
        // new expansion state.
        for (auto& n : h->tree->nodes)
          if (n->serial == p.y / QZ_TREE_ROW_HEIGHT && !n->children.empty()) n->expanded = !n->expanded;
      }
      // The header can live on the stack because SendMessageW returns only after the parent has
      // dealt with it.
      NMHDR nm;
      nm.hwndFrom = h;
      nm.idFrom = static_cast<UINT_PTR>(h->id);
      nm.code = m == WM_LBUTTONDBLCLK ? NM_DBLCLK : NM_RDBLCLK;
      if (h->parent) SendMessageW(h->parent, WM_NOTIFY, static_cast<WPARAM>(h->id), reinterpret_cast<LPARAM>(&nm));
      return 0;
    }
  }
  handled = false;
  return 0;
}

// Climbs from the node to its root and puts each ancestor's text in front, so node C below B below
// A gives "A > B > C". A null node gives an empty string.
std::wstring TreePath(const TreeNode* node) {
  std::wstring path;
  for (const TreeNode* n = node; n; n = n->parent) path = n->text + (path.empty() ? L"" : L" > " + path);
  return path;
}
}  // namespace win

// Buttons and edits
int CButton::GetCheck() const { return m_hWnd ? m_hWnd->check : 0; }
void CButton::SetCheck(int check) { ::SendMessageW(m_hWnd, BM_SETCHECK, check, 0); }
// ModifyStyle takes the bits to remove and then the bits to add, so exactly one of the two
// arguments carries ES_READONLY.
void CEdit::SetReadOnly(BOOL readOnly) { ModifyStyle(readOnly ? 0 : ES_READONLY, readOnly ? ES_READONLY : 0); }

// Combo boxes and list boxes go through their messages, so that a derived
// control can take them.
#define QZ_SEND(m, w, l) const_cast<CWnd*>(static_cast<const CWnd*>(this))->SendMessage(m, (WPARAM)(w), (LPARAM)(l))
// QZ_SEND casts away const, because const getters such as GetCount have to go through SendMessage
// too.
int CComboBox::AddString(const wchar_t* text) { return static_cast<int>(QZ_SEND(CB_ADDSTRING, 0, text)); }
// The index is widened with its sign, so -1 survives the trip through WPARAM and ListProc reads it
// as "append".
int CComboBox::InsertString(int index, const wchar_t* text) {
  return static_cast<int>(QZ_SEND(CB_INSERTSTRING, static_cast<intptr_t>(index), text));
}
int CComboBox::DeleteString(UINT index) { return static_cast<int>(QZ_SEND(CB_DELETESTRING, index, 0)); }
void CComboBox::ResetContent() { QZ_SEND(CB_RESETCONTENT, 0, 0); }
int CComboBox::GetCount() const { return static_cast<int>(QZ_SEND(CB_GETCOUNT, 0, 0)); }
int CComboBox::GetCurSel() const { return static_cast<int>(QZ_SEND(CB_GETCURSEL, 0, 0)); }
int CComboBox::SetCurSel(int index) { return static_cast<int>(QZ_SEND(CB_SETCURSEL, static_cast<intptr_t>(index), 0)); }
// Asks for the length first, because CB_GETLBTEXT writes without knowing the buffer size. An
// invalid index answers -1 there and leaves the text empty.
void CComboBox::GetLBText(int index, CString& text) const {
  int n = static_cast<int>(QZ_SEND(CB_GETLBTEXTLEN, index, 0));
  if (n < 0) {
    text.Empty();
    return;
  }
  // One character more than the length, for the terminator.
  std::wstring buf(static_cast<size_t>(n) + 1, L'\0');
  QZ_SEND(CB_GETLBTEXT, index, buf.data());
  text = buf.c_str();
}
int CComboBox::FindStringExact(int startAfter, const wchar_t* text) const {
  return static_cast<int>(QZ_SEND(CB_FINDSTRINGEXACT, static_cast<intptr_t>(startAfter), text));
}
int CComboBox::SelectString(int startAfter, const wchar_t* text) {
  return static_cast<int>(QZ_SEND(CB_SELECTSTRING, static_cast<intptr_t>(startAfter), text));
}
DWORD_PTR CComboBox::GetItemData(int index) const { return static_cast<DWORD_PTR>(QZ_SEND(CB_GETITEMDATA, index, 0)); }
int CComboBox::SetItemData(int index, DWORD_PTR data) { return static_cast<int>(QZ_SEND(CB_SETITEMDATA, index, data)); }

int CListBox::AddString(const wchar_t* text) { return static_cast<int>(QZ_SEND(LB_ADDSTRING, 0, text)); }
int CListBox::InsertString(int index, const wchar_t* text) {
  return static_cast<int>(QZ_SEND(LB_INSERTSTRING, static_cast<intptr_t>(index), text));
}
int CListBox::DeleteString(UINT index) { return static_cast<int>(QZ_SEND(LB_DELETESTRING, index, 0)); }
void CListBox::ResetContent() { QZ_SEND(LB_RESETCONTENT, 0, 0); }
int CListBox::GetCount() const { return static_cast<int>(QZ_SEND(LB_GETCOUNT, 0, 0)); }
int CListBox::GetCurSel() const { return static_cast<int>(QZ_SEND(LB_GETCURSEL, 0, 0)); }
int CListBox::SetCurSel(int index) { return static_cast<int>(QZ_SEND(LB_SETCURSEL, static_cast<intptr_t>(index), 0)); }
// Reads the window's items directly, so no buffer has to be sized. Without a window, or with an
// index out of range, the text comes back empty.
void CListBox::GetText(int index, CString& text) const {
  text.Empty();
  if (!m_hWnd || index < 0 || index >= static_cast<int>(m_hWnd->items.size())) return;
  text = m_hWnd->items[index].text.c_str();
}

// List views
ListViewData* CListCtrl::Data() const {
  // The data is created on first use, even by a const getter, and is owned by the window record.
  // Null therefore means just one thing, that there is no window, and the methods below test for
  // it.
  if (!m_hWnd) return nullptr;
  if (!m_hWnd->listView) m_hWnd->listView = std::make_unique<ListViewData>();
  return m_hWnd->listView.get();
}
int CListCtrl::InsertColumn(int column, const wchar_t* heading, int format, int width, int) {
  ListViewData* d = Data();
  if (!d || column < 0) return -1;
  // A position past the end means the end: column 9 in a list with 2 columns is inserted, and
  // returned, as 2.
  column = std::min<int>(column, static_cast<int>(d->columns.size()));
  d->columns.insert(d->columns.begin() + column, {heading ? heading : L"", width, format});
  // Past column 0, a row whose texts reach the new column gets an empty one there, which keeps its
  // later texts under their headings. A shorter row already reads as empty at that place.
  for (auto& r : d->rows)
    if (column > 0 && static_cast<int>(r.texts.size()) > column) r.texts.insert(r.texts.begin() + column, L"");
  return column;
}
BOOL CListCtrl::DeleteColumn(int column) {
  ListViewData* d = Data();
  if (!d || column < 0 || column >= static_cast<int>(d->columns.size())) return FALSE;
  d->columns.erase(d->columns.begin() + column);
  // Rows may hold fewer texts than there are columns, so only those that reach the deleted column
  // lose one.
  for (auto& r : d->rows)
    if (column < static_cast<int>(r.texts.size())) r.texts.erase(r.texts.begin() + column);
  return TRUE;
}
int CListCtrl::GetColumnCount() const {
  ListViewData* d = Data();
  return d ? static_cast<int>(d->columns.size()) : 0;
}
// Sets only the text of column 0; SetItemText fills the others. An index out of range appends, so
// the caller should use the returned index. Rows behind the new one move up by one, which makes
// row indexes held elsewhere out of date.
int CListCtrl::InsertItem(int index, const wchar_t* text, int image) {
  ListViewData* d = Data();
  if (!d) return -1;
  int n = static_cast<int>(d->rows.size());
  if (index < 0 || index > n) index = n;
  ListViewData::Row row;
  row.texts.push_back(text ? text : L"");
  row.image = image;
  d->rows.insert(d->rows.begin() + index, row);
  return index;
}
BOOL CListCtrl::SetItemText(int item, int subItem, const wchar_t* text) {
  ListViewData* d = Data();
  if (!d || item < 0 || item >= static_cast<int>(d->rows.size()) || subItem < 0) return FALSE;
  auto& texts = d->rows[item].texts;
  // Rows grow on demand: a row with 1 text that gets sub-item 3 grows to 4, with 1 and 2 left
  // empty. The sub-item is not compared with the number of columns.
  if (static_cast<int>(texts.size()) <= subItem) texts.resize(subItem + 1);
  texts[subItem] = text ? text : L"";
  return TRUE;
}
CString CListCtrl::GetItemText(int item, int subItem) const {
  ListViewData* d = Data();
  if (!d || item < 0 || item >= static_cast<int>(d->rows.size()) || subItem < 0) return CString();
  const auto& texts = d->rows[item].texts;
  // A cell that was never set lies past the end of the row's texts and reads as empty.
  return subItem < static_cast<int>(texts.size()) ? CString(texts[subItem].c_str()) : CString();
}
int CListCtrl::GetItemCount() const {
  ListViewData* d = Data();
  return d ? static_cast<int>(d->rows.size()) : 0;
}
BOOL CListCtrl::DeleteItem(int item) {
  ListViewData* d = Data();
  if (!d || item < 0 || item >= static_cast<int>(d->rows.size())) return FALSE;
  d->rows.erase(d->rows.begin() + item);
  return TRUE;
}
BOOL CListCtrl::DeleteAllItems() {
  ListViewData* d = Data();
  if (!d) return FALSE;
  d->rows.clear();
  return TRUE;
}
BOOL CListCtrl::SetItemData(int item, DWORD_PTR data) {
  ListViewData* d = Data();
  if (!d || item < 0 || item >= static_cast<int>(d->rows.size())) return FALSE;
  d->rows[item].data = data;
  return TRUE;
}
DWORD_PTR CListCtrl::GetItemData(int item) const {
  ListViewData* d = Data();
  return d && item >= 0 && item < static_cast<int>(d->rows.size()) ? d->rows[item].data : 0;
}
BOOL CListCtrl::SetItemState(int item, UINT state, UINT mask) {
  ListViewData* d = Data();
  if (!d || item < 0 || item >= static_cast<int>(d->rows.size())) return FALSE;
  // In a single-selection list the other rows lose their selection first. This applies only when
  // the call really selects, which needs the bit in both mask and state.
  if ((mask & LVIS_SELECTED) && (state & LVIS_SELECTED) && (GetStyle() & LVS_SINGLESEL))
    for (auto& r : d->rows) r.state &= ~LVIS_SELECTED;
  auto& s = d->rows[item].state;
  // Only bits in the mask change: state 1 with mask 2 and new state 2 becomes 3, so bit 1
  // survives.
  s = (s & ~mask) | (state & mask);
  return TRUE;
}
UINT CListCtrl::GetItemState(int item, UINT mask) const {
  ListViewData* d = Data();
  return d && item >= 0 && item < static_cast<int>(d->rows.size()) ? d->rows[item].state & mask : 0;
}
UINT CListCtrl::GetSelectedCount() const {
  ListViewData* d = Data();
  if (!d) return 0;
  return static_cast<UINT>(std::count_if(d->rows.begin(), d->rows.end(),
                                         [](const ListViewData::Row& r) { return (r.state & LVIS_SELECTED) != 0; }));
}
// A position is the row index + 1 of the next selected row.
POSITION CListCtrl::GetFirstSelectedItemPosition() const {
  ListViewData* d = Data();
  if (!d) return nullptr;
  // Adding 1 keeps row 0 apart from the null that means there is no further row.
  for (size_t i = 0; i < d->rows.size(); ++i)
    if (d->rows[i].state & LVIS_SELECTED) return reinterpret_cast<POSITION>(i + 1);
  return nullptr;
}
// Returns the row that `pos` names and moves `pos` on to the next selected row. With rows 1 and 3
// selected, `pos` starts as 2; the first call returns 1 and leaves 4, the second returns 3 and
// leaves null. A position is a plain index, so inserting or deleting rows during the walk makes it
// name a different row.
int CListCtrl::GetNextSelectedItem(POSITION& pos) const {
  ListViewData* d = Data();
  int index = static_cast<int>(reinterpret_cast<uintptr_t>(pos)) - 1;
  pos = nullptr;
  if (!d) return -1;
  for (size_t i = static_cast<size_t>(index) + 1; i < d->rows.size(); ++i)
    if (d->rows[i].state & LVIS_SELECTED) {
      pos = reinterpret_cast<POSITION>(i + 1);
      break;
    }
  return index;
}
// No mark is stored; the first selected row stands for it, or -1 when nothing is selected.
int CListCtrl::GetSelectionMark() const {
  POSITION p = GetFirstSelectedItemPosition();
  return p ? GetNextSelectedItem(p) : -1;
}
// Replaces the whole set of extended styles, so to add one, combine it with GetExtendedStyle
// first.
DWORD CListCtrl::SetExtendedStyle(DWORD style) {
  ListViewData* d = Data();
  if (!d) return 0;
  DWORD old = d->extendedStyle;
  d->extendedStyle = style;
  return old;
}
DWORD CListCtrl::GetExtendedStyle() const {
  ListViewData* d = Data();
  return d ? d->extendedStyle : 0;
}
CImageList* CListCtrl::SetImageList(CImageList* images, int kind) {
  ListViewData* d = Data();
  // There are two slots, 0 and 1; any other kind is refused.
  if (!d || kind < 0 || kind > 1) return nullptr;
  CImageList* old = d->images[kind];
  d->images[kind] = images;
  return old;
}

// Tree views
namespace {
// An item handle is a TreeNode pointer in disguise. The TVI_ constants are marker values and not
// addresses, so they become null here before anyone can follow them.
TreeNode* Node(HTREEITEM item) {
  if (!item || item == TVI_ROOT || item == TVI_FIRST || item == TVI_LAST) return nullptr;
  return reinterpret_cast<TreeNode*>(item);
}
HTREEITEM Item(TreeNode* node) { return reinterpret_cast<HTREEITEM>(node); }
// Compares addresses without reading the node, so a handle to a deleted node can be refused
// without touching freed memory. Call it before following a handle. It walks all nodes, so its
// cost grows with the tree.
bool Owns(const TreeData* d, const TreeNode* n) {
  if (!d || !n) return false;
  for (const auto& p : d->nodes)
    if (p.get() == n) return true;
  return false;
}
}  // namespace

// Works like CListCtrl::Data: created on first use, owned by the window record, null only without
// a window.
TreeData* CTreeCtrl::Data() const {
  if (!m_hWnd) return nullptr;
  if (!m_hWnd->tree) m_hWnd->tree = std::make_unique<TreeData>();
  return m_hWnd->tree.get();
}
HTREEITEM CTreeCtrl::InsertItem(const wchar_t* text, HTREEITEM parent, HTREEITEM after) {
  return InsertItem(text, 0, 0, parent, after);
}
HTREEITEM CTreeCtrl::InsertItem(const wchar_t* text, int image, int selectedImage, HTREEITEM parent,
                                HTREEITEM after) {
  TreeData* d = Data();
  if (!d) return nullptr;
  TreeNode* p = Node(parent);
  // A null parent or TVI_ROOT means the top level, but a handle that is not in this tree is an
  // error.
  if (p && !Owns(d, p)) return nullptr;
  auto node = std::make_unique<TreeNode>();
  node->text = text ? text : L"";
  node->image = image;
  node->selectedImage = selectedImage;
  node->parent = p;
  // The serial doubles as the node's row for hit testing, so a row follows from creation order and
  // not from the place in the tree.
  node->serial = d->nextSerial++;
  // The plain pointer has to be taken before the move empties `node`. The nodes list owns every
  // node, while `roots` and `children` only point at them.
  TreeNode* raw = node.get();
  d->nodes.push_back(std::move(node));
  auto& siblings = p ? p->children : d->roots;
  if (after == TVI_FIRST) siblings.insert(siblings.begin(), raw);
  else {
    // TVI_LAST turns into null, which is not found, so the node is appended, as it is for an
    // unknown `after`. With siblings A and B, inserting after A gives A, new, B.
    auto it = std::find(siblings.begin(), siblings.end(), Node(after));
    siblings.insert(it == siblings.end() ? siblings.end() : it + 1, raw);
  }
  return Item(raw);
}
BOOL CTreeCtrl::DeleteItem(HTREEITEM item) {
  TreeData* d = Data();
  TreeNode* n = Node(item);
  if (item == TVI_ROOT) return DeleteAllItems();
  if (!Owns(d, n)) return FALSE;
  // Collects the node and all its descendants before anything is freed, since the child lists
  // disappear with their nodes. The loop uses an index because the vector grows while it is being
  // walked.
  std::vector<TreeNode*> doomed{n};
  for (size_t i = 0; i < doomed.size(); ++i)
    for (TreeNode* c : doomed[i]->children) doomed.push_back(c);
  // Unlinked while the node still exists, because its parent pointer is needed to find the right
  // list.
  auto& siblings = n->parent ? n->parent->children : d->roots;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), n), siblings.end());
  for (TreeNode* x : doomed) {
    // Without this the selection would point at a freed node.
    if (d->selected == x) d->selected = nullptr;
    std::erase_if(d->nodes, [x](const std::unique_ptr<TreeNode>& p) { return p.get() == x; });
  }
  return TRUE;
}
// The serial counter is left running, so nodes added afterwards do not start again at row 0.
BOOL CTreeCtrl::DeleteAllItems() {
  TreeData* d = Data();
  if (!d) return FALSE;
  d->roots.clear();
  d->nodes.clear();
  d->selected = nullptr;
  return TRUE;
}
BOOL CTreeCtrl::SetItemData(HTREEITEM item, DWORD_PTR data) {
  TreeNode* n = Node(item);
  if (!Owns(Data(), n)) return FALSE;
  n->data = data;
  return TRUE;
}
DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM item) const {
  TreeNode* n = Node(item);
  return Owns(Data(), n) ? n->data : 0;
}
CString CTreeCtrl::GetItemText(HTREEITEM item) const {
  TreeNode* n = Node(item);
  return Owns(Data(), n) ? CString(n->text.c_str()) : CString();
}
BOOL CTreeCtrl::SetItemText(HTREEITEM item, const wchar_t* text) {
  TreeNode* n = Node(item);
  if (!Owns(Data(), n)) return FALSE;
  n->text = text ? text : L"";
  return TRUE;
}
HTREEITEM CTreeCtrl::GetRootItem() const {
  TreeData* d = Data();
  return d && !d->roots.empty() ? Item(d->roots.front()) : nullptr;
}
HTREEITEM CTreeCtrl::GetChildItem(HTREEITEM item) const {
  TreeData* d = Data();
  if (!d) return nullptr;
  // Null or TVI_ROOT asks for the first top-level item, so a walk over the tree can begin with the
  // same call it uses further down.
  if (!item || item == TVI_ROOT) return GetRootItem();
  TreeNode* n = Node(item);
  return Owns(d, n) && !n->children.empty() ? Item(n->children.front()) : nullptr;
}
HTREEITEM CTreeCtrl::GetNextSiblingItem(HTREEITEM item) const {
  TreeData* d = Data();
  TreeNode* n = Node(item);
  if (!Owns(d, n)) return nullptr;
  // Top-level nodes have no parent, so their siblings are the roots.
  auto& siblings = n->parent ? n->parent->children : d->roots;
  auto it = std::find(siblings.begin(), siblings.end(), n);
  return it != siblings.end() && it + 1 != siblings.end() ? Item(*(it + 1)) : nullptr;
}
HTREEITEM CTreeCtrl::GetParentItem(HTREEITEM item) const {
  TreeNode* n = Node(item);
  return Owns(Data(), n) ? Item(n->parent) : nullptr;
}
BOOL CTreeCtrl::ItemHasChildren(HTREEITEM item) const {
  TreeNode* n = Node(item);
  return Owns(Data(), n) && !n->children.empty();
}
// The code must equal one of the three values; with any other the node stays as it is and the
// result is still TRUE.
BOOL CTreeCtrl::Expand(HTREEITEM item, UINT code) {
  TreeNode* n = Node(item);
  if (!Owns(Data(), n)) return FALSE;
  if (code == TVE_EXPAND) n->expanded = true;
  else if (code == TVE_COLLAPSE) n->expanded = false;
  else if (code == TVE_TOGGLE) n->expanded = !n->expanded;
  return TRUE;
}
BOOL CTreeCtrl::IsExpanded(HTREEITEM item) const {
  TreeNode* n = Node(item);
  return Owns(Data(), n) && n->expanded;
}
// A null item clears the selection and succeeds, while a handle from elsewhere fails and leaves
// the old selection in place.
BOOL CTreeCtrl::SelectItem(HTREEITEM item) {
  TreeData* d = Data();
  TreeNode* n = Node(item);
  if (!d || (n && !Owns(d, n))) return FALSE;
  d->selected = n;
  // Opens every ancestor so that the selected node can be seen, but starts at the parent, so the
  // node's own expansion does not change.
  for (TreeNode* p = n ? n->parent : nullptr; p; p = p->parent) p->expanded = true;
  return TRUE;
}
HTREEITEM CTreeCtrl::GetSelectedItem() const {
  TreeData* d = Data();
  return d ? Item(d->selected) : nullptr;
}
HTREEITEM CTreeCtrl::HitTest(CPoint point, UINT* flags) const {
  TreeData* d = Data();
  if (flags) *flags = TVHT_NOWHERE;
  // Negative values must be refused here, since integer division rounds towards zero and a point
  // just above the tree would land on row 0.
  if (!d || point.y < 0) return nullptr;
  // Only the height counts, not x, and a node is found even when its ancestors are collapsed.
  int serial = point.y / QZ_TREE_ROW_HEIGHT;
  for (const auto& n : d->nodes)
    if (n->serial == serial) {
      if (flags) *flags = TVHT_ONITEMLABEL;
      return Item(n.get());
    }
  return nullptr;
}
UINT CTreeCtrl::GetCount() const {
  TreeData* d = Data();
  return d ? static_cast<UINT>(d->nodes.size()) : 0;
}
// The tree has a single image list, so the kind is ignored.
CImageList* CTreeCtrl::SetImageList(CImageList* images, int) {
  TreeData* d = Data();
  if (!d) return nullptr;
  CImageList* old = d->images;
  d->images = images;
  return old;
}
// The reverse of HitTest: half a row is added so that the point falls in the middle of the node's
// row. The marker handles give (-1, -1), which HitTest answers with null.
CPoint CTreeCtrl::ItemPoint(HTREEITEM item) {
  TreeNode* n = Node(item);
  return n ? CPoint(8, n->serial * QZ_TREE_ROW_HEIGHT + QZ_TREE_ROW_HEIGHT / 2) : CPoint(-1, -1);
}
