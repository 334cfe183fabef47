/*
 * Puts typed wrappers over CWnd next to the message numbers and style bits of the same controls.
 * Combo box, list box and list view items are addressed by index, so removing one shifts those
 * behind it, while tree items are addressed by handle. The two richest controls keep their
 * contents in plain records, ListViewData and TreeData, which CListCtrl and CTreeCtrl reach
 * through a private Data(). Window messages go through win::ControlProc, which reports in
 * `handled` whether it dealt with one.
 */
#pragma once
// Controls of the class library: buttons, edits, statics, combo and list
// boxes, list views and tree views. Their state lives in the window record
// (HWND), so a member control that takes over a template's control keeps
// what was put in before.
#include <memory>
#include <vector>

#include "win/wnd.h"

// Buttons
#define BM_GETCHECK 0x00F0
#define BM_SETCHECK 0x00F1
#define BM_CLICK 0x00F5
#define BS_PUSHBUTTON 0x0L
#define BS_DEFPUSHBUTTON 0x1L
#define BS_CHECKBOX 0x2L
#define BS_AUTOCHECKBOX 0x3L
#define BS_RADIOBUTTON 0x4L
#define BS_GROUPBOX 0x7L
#define BS_AUTORADIOBUTTON 0x9L
// Button kinds are numbers, not independent bits: BS_AUTOCHECKBOX (0x3) contains both 0x1 and 0x2.
// Mask the style with BS_TYPEMASK and compare for equality; testing a single bit would take an
// auto checkbox for a default push button.
#define BS_TYPEMASK 0xFL
#define BST_UNCHECKED 0
#define BST_CHECKED 1
// Edits and statics
#define ES_MULTILINE 0x4L
#define ES_AUTOHSCROLL 0x80L
#define ES_READONLY 0x800L
#define SS_LEFT 0x0L
#define SS_ETCHEDHORZ 0x10L
// Combo boxes
#define CB_ERR (-1)
#define CB_ADDSTRING 0x0143
#define CB_DELETESTRING 0x0144
#define CB_GETCOUNT 0x0146
#define CB_GETCURSEL 0x0147
#define CB_GETLBTEXT 0x0148
#define CB_GETLBTEXTLEN 0x0149
#define CB_INSERTSTRING 0x014A
#define CB_RESETCONTENT 0x014B
#define CB_FINDSTRING 0x014C
#define CB_SELECTSTRING 0x014D
#define CB_SETCURSEL 0x014E
#define CB_GETITEMDATA 0x0150
#define CB_SETITEMDATA 0x0151
#define CB_FINDSTRINGEXACT 0x0158
#define CBS_SIMPLE 0x1L
#define CBS_DROPDOWN 0x2L
// Equals CBS_SIMPLE | CBS_DROPDOWN, so compare the low two bits as one value instead of testing
// either bit.
#define CBS_DROPDOWNLIST 0x3L
#define CBS_AUTOHSCROLL 0x40L
#define CBS_SORT 0x100L
// List boxes
#define LB_ERR (-1)
#define LB_ADDSTRING 0x0180
#define LB_INSERTSTRING 0x0181
#define LB_DELETESTRING 0x0182
#define LB_RESETCONTENT 0x0184
#define LB_SETCURSEL 0x0186
#define LB_GETCURSEL 0x0188
#define LB_GETTEXT 0x0189
#define LB_GETCOUNT 0x018B
#define LBS_SORT 0x2L
// List views
#define LVS_REPORT 0x1L
#define LVS_SINGLESEL 0x4L
#define LVS_SHOWSELALWAYS 0x8L
// Extended styles are a word of their own, kept in ListViewData::extendedStyle. Mixing them with
// the window style would confuse LVS_EX_GRIDLINES with LVS_REPORT, both 0x1.
#define LVS_EX_GRIDLINES 0x1
#define LVS_EX_FULLROWSELECT 0x20
#define LVCFMT_LEFT 0
#define LVIS_FOCUSED 0x1
#define LVIS_SELECTED 0x2
#define LVSIL_NORMAL 0
#define LVSIL_SMALL 1
// Tree views
#define TVS_HASBUTTONS 0x1L
#define TVS_HASLINES 0x2L
#define TVS_LINESATROOT 0x4L
#define TVE_COLLAPSE 0x1
#define TVE_EXPAND 0x2
// Has the bits of both collapse and expand, so an action code must be compared whole.
#define TVE_TOGGLE 0x3
#define TVSIL_NORMAL 0
#define TVGN_CARET 0x9
#define TVHT_NOWHERE 0x1
#define TVHT_ONITEMICON 0x2
#define TVHT_ONITEMLABEL 0x4
// Combines 0x2, 0x4 and 0x40, so test it with &, not ==: a label hit of 0x4 gives 0x4 & 0x46 =
// 0x4, which counts as on the item.
#define TVHT_ONITEM 0x46
// Markers cast from small negative numbers, not addresses of nodes. Code taking a parent or
// insert-after handle must compare against them before it treats the handle as a node.
#define TVI_ROOT ((HTREEITEM)(uintptr_t)(-0x10000))
#define TVI_FIRST ((HTREEITEM)(uintptr_t)(-0x0FFFF))
#define TVI_LAST ((HTREEITEM)(uintptr_t)(-0x0FFFE))
// Height of one tree row in pixels: a point (x, row * height) hits that row.
#define QZ_TREE_ROW_HEIGHT 16

class CImageList;

class CButton : public CWnd {
  DECLARE_DYNAMIC(CButton)
 public:
  int GetCheck() const;
  void SetCheck(int check);
};

class CEdit : public CWnd {
  DECLARE_DYNAMIC(CEdit)
 public:
  void SetReadOnly(BOOL readOnly = TRUE);
};

// Adds nothing to CWnd but a runtime class of its own, which lets code tell a static from other
// windows.
class CStatic : public CWnd {
  DECLARE_DYNAMIC(CStatic)
};

class CComboBox : public CWnd {
  DECLARE_DYNAMIC(CComboBox)
 public:
  // Keep the returned index for a following SetItemData: with CBS_SORT the new string need not
  // land at the end.
  int AddString(const wchar_t* text);
  int InsertString(int index, const wchar_t* text);
  int DeleteString(UINT index);
  void ResetContent();
  int GetCount() const;
  int GetCurSel() const;
  int SetCurSel(int index);
  void GetLBText(int index, CString& text) const;
  // The search begins behind `startAfter`; pass -1 to start with the first item.
  int FindStringExact(int startAfter, const wchar_t* text) const;
  int SelectString(int startAfter, const wchar_t* text);
  DWORD_PTR GetItemData(int index) const;
  int SetItemData(int index, DWORD_PTR data);
};

// Offers less than the combo box: no item data and no text search, so callers must map an index to
// their own data.
class CListBox : public CWnd {
  DECLARE_DYNAMIC(CListBox)
 public:
  int AddString(const wchar_t* text);
  int InsertString(int index, const wchar_t* text);
  int DeleteString(UINT index);
  void ResetContent();
  int GetCount() const;
  int GetCurSel() const;
  int SetCurSel(int index);
  void GetText(int index, CString& text) const;
};

// Contents of one list view. A row's index in `rows` is its item number, and `texts` is indexed by
// subitem, 0 being the item's own text. The types do not tie the length of `texts` to the number
// of columns, so check both bounds before reading a cell.
struct ListViewData {
  struct Column {
    std::wstring heading;
    int width = 0;
    int format = 0;
  };
  struct Row {
    std::vector<std::wstring> texts;
    // -1 stands for no image, since 0 is a valid image index.
    int image = -1;
    DWORD_PTR data = 0;
    UINT state = 0;
  };
  std::vector<Column> columns;
  std::vector<Row> rows;
  DWORD extendedStyle = 0;
  // Indexed by LVSIL_NORMAL (0) and LVSIL_SMALL (1). The record only borrows the lists and has no
  // destructor that frees them.
  CImageList* images[2] = {nullptr, nullptr};
};

class CListCtrl : public CWnd {
  DECLARE_DYNAMIC(CListCtrl)
 public:
  int InsertColumn(int column, const wchar_t* heading, int format = LVCFMT_LEFT, int width = -1, int subItem = -1);
  BOOL DeleteColumn(int column);
  int GetColumnCount() const;
  int InsertItem(int index, const wchar_t* text, int image = -1);
  BOOL SetItemText(int item, int subItem, const wchar_t* text);
  CString GetItemText(int item, int subItem) const;
  int GetItemCount() const;
  BOOL DeleteItem(int item);
  BOOL DeleteAllItems();
  BOOL SetItemData(int item, DWORD_PTR data);
  DWORD_PTR GetItemData(int item) const;
  // Changes just the bits set in `mask`: SetItemState(2, 0, LVIS_SELECTED) deselects row 2 and
  // leaves its focus bit alone.
  BOOL SetItemState(int item, UINT state, UINT mask);
  UINT GetItemState(int item, UINT mask) const;
  UINT GetSelectedCount() const;
  POSITION GetFirstSelectedItemPosition() const;
  // Returns the item at `pos` and moves `pos` on to the next selected one, null after the last.
  // Fetch the first position, then loop while it is not null.
  int GetNextSelectedItem(POSITION& pos) const;
  int GetSelectionMark() const;
  DWORD SetExtendedStyle(DWORD style);
  DWORD GetExtendedStyle() const;
  CImageList* SetImageList(CImageList* images, int kind);
  // Nothing scrolls here, so it succeeds for whatever index it gets and is no test that the row
  // exists.
  BOOL EnsureVisible(int, BOOL) { return TRUE; }

 private:
  ListViewData* Data() const;
};

struct TreeNode;
struct TreeData {
  // Each node has its own allocation, so its address survives growth of this vector. The pointers
  // in `roots`, `selected`, `parent` and `children` do not own; unlink a node from them before
  // erasing it here, or they dangle.
  std::vector<std::unique_ptr<TreeNode>> nodes;  // owner; a node's place is its row serial
  std::vector<TreeNode*> roots;
  TreeNode* selected = nullptr;
  CImageList* images = nullptr;
  int nextSerial = 0;
};
struct TreeNode {
  std::wstring text;
  int image = 0;
  int selectedImage = 0;
  DWORD_PTR data = 0;
  TreeNode* parent = nullptr;
  std::vector<TreeNode*> children;
  bool expanded = false;
  int serial = 0;
};

class CTreeCtrl : public CWnd {
  DECLARE_DYNAMIC(CTreeCtrl)
 public:
  HTREEITEM InsertItem(const wchar_t* text, HTREEITEM parent = TVI_ROOT, HTREEITEM after = TVI_LAST);
  HTREEITEM InsertItem(const wchar_t* text, int image, int selectedImage, HTREEITEM parent = TVI_ROOT,
                       HTREEITEM after = TVI_LAST);
  BOOL DeleteItem(HTREEITEM item);
  BOOL DeleteAllItems();
  BOOL SetItemData(HTREEITEM item, DWORD_PTR data);
  DWORD_PTR GetItemData(HTREEITEM item) const;
  CString GetItemText(HTREEITEM item) const;
  BOOL SetItemText(HTREEITEM item, const wchar_t* text);
  HTREEITEM GetRootItem() const;
  HTREEITEM GetChildItem(HTREEITEM item) const;
  HTREEITEM GetNextSiblingItem(HTREEITEM item) const;
  HTREEITEM GetParentItem(HTREEITEM item) const;
  BOOL ItemHasChildren(HTREEITEM item) const;
  BOOL Expand(HTREEITEM item, UINT code);
  BOOL IsExpanded(HTREEITEM item) const;
  BOOL SelectItem(HTREEITEM item);
  HTREEITEM GetSelectedItem() const;
  HTREEITEM HitTest(CPoint point, UINT* flags = nullptr) const;
  UINT GetCount() const;
  // TreeData has a single image list slot, unlike the two of a list view.
  CImageList* SetImageList(CImageList* images, int kind);
  // The point at which a click hits `item` (its row; see QZ_TREE_ROW_HEIGHT).
  static CPoint ItemPoint(HTREEITEM item);

 private:
  TreeData* Data() const;
};

namespace win {
// Creates the plain object that stands for a control of `className`.
std::unique_ptr<CWnd> NewControlObject(const std::wstring& className);
// The window procedures of the window classes.
LRESULT ControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
// Text shown for a tree node path ("a > b > c").
std::wstring TreePath(const TreeNode* node);
}  // namespace win
