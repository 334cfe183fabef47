// The named-object chooser: the drawing's layers, linetypes, text styles,
// dimension styles and blocks in a tree; a leaf chosen gives its category
// and name.
#include "kernel/textstyles.h"
#include "tools/field_editor/field_editor.h"
#include "win/module.h"

namespace {
const auto& kCategories = kNamedCategories;

// An item's data is a pointer to a heap CString put there by InsertWithData. A null item, such as
// an empty selection, gives nullptr, so callers need no check of their own.
const CString* DataOf(const CTreeCtrl& tree, HTREEITEM item) {
  return item ? reinterpret_cast<const CString*>(tree.GetItemData(item)) : nullptr;
}

// Leaves are told apart by their data, not their depth: a leaf carries the display text of its
// category, while a category carries its own data string and the root a fixed one. This holds only
// as long as no data string of a category equals a category's display text.
bool IsLeaf(const CTreeCtrl& tree, HTREEITEM item) {
  const CString* data = DataOf(tree, item);
  if (!data) return false;
  for (const auto& c : kCategories)
    if (*data == c.text) return true;
  return false;
}

HTREEITEM InsertWithData(CTreeCtrl& tree, const wchar_t* text, const wchar_t* data, HTREEITEM parent) {
  HTREEITEM item = tree.InsertItem(text, 0, 0, parent, TVI_LAST);
  tree.SetItemData(item, reinterpret_cast<DWORD_PTR>(new CString(data)));
  return item;
}

// Walks the item, its later siblings and their children. The control knows the strings only as
// numbers and does not free them, so this must run before the items are deleted; the zero left
// behind makes DataOf return nullptr.
void FreeItemData(CTreeCtrl& tree, HTREEITEM item) {
  for (; item; item = tree.GetNextSiblingItem(item)) {
    FreeItemData(tree, tree.GetChildItem(item));
    delete reinterpret_cast<CString*>(tree.GetItemData(item));
    tree.SetItemData(item, 0);
  }
}
}  // namespace

BEGIN_MESSAGE_MAP(CInFoTreeCtrl, CTreeCtrl)
ON_WM_LBUTTONDBLCLK()
END_MESSAGE_MAP()

void CInFoTreeCtrl::OnLButtonDblClk(UINT, CPoint point) {
  HTREEITEM item = HitTest(point);
  if (item && IsLeaf(*this, item))
    if (CWnd* dialog = GetParent()) dialog->SendMessage(WM_CHOOSE_NAMED_OBJECT, 0, 0);
}

IMPLEMENT_DYNAMIC(CHardPointIdInfoDlg, CModelessDialog)
BEGIN_MESSAGE_MAP(CHardPointIdInfoDlg, CModelessDialog)
ON_WM_DESTROY()
ON_MESSAGE(WM_CHOOSE_NAMED_OBJECT, OnChooseNamedObject)
END_MESSAGE_MAP()

CHardPointIdInfoDlg::CHardPointIdInfoDlg(CWnd* parent) : CModelessDialog(132, parent) {}

void CHardPointIdInfoDlg::DoDataExchange(CDataExchange* pDX) {
  CAcUiDialog::DoDataExchange(pDX);
  DDX_Control(pDX, 1006, m_tree);
}

BOOL CHardPointIdInfoDlg::OnInitDialog() {
  // The base call comes first because its data exchange attaches m_tree to the control that is
  // then filled.
  CModelessDialog::OnInitDialog();
  BuildNamedObjectTree(*this);
  return TRUE;
}

HTREEITEM FindChildItem(CTreeCtrl& tree, const CString& text, HTREEITEM parent) {
  for (HTREEITEM item = tree.GetChildItem(parent); item; item = tree.GetNextSiblingItem(item))
    if (tree.GetItemText(item).CompareNoCase(text) == 0) return item;
  return nullptr;
}

void BuildNamedObjectTree(CHardPointIdInfoDlg& dialog) {
  CTreeCtrl& tree = dialog.m_tree;
  dialog.m_images.Create(16, 16, ILC_COLOR8, 1, 1);
  dialog.m_images.SetBkColor(0xFFFFFF);
  dialog.m_images.Add(LoadIconW(AfxGetModuleState()->m_hCurrentResourceHandle, MAKEINTRESOURCEW(133)));
  tree.SetImageList(&dialog.m_images, TVSIL_NORMAL);
  HTREEITEM root = InsertWithData(tree, L"数据库信息", L"数据库", TVI_ROOT);
  HTREEITEM categories[5] = {};
  for (int i = 0; i < 5; ++i) categories[i] = InsertWithData(tree, kCategories[i].text, kCategories[i].data, root);
  // A name gets the text of its category as data; IsLeaf and OnOK depend on exactly this string.
  for (int i = 0; i < 5; ++i)
    for (const auto& name : TSymbolStringList(kCategories[i].table))
      InsertWithData(tree, name, kCategories[i].text, categories[i]);
  tree.Expand(root, TVE_EXPAND);
  // An earlier choice is shown again only when both parts are set and both are still found;
  // otherwise the tree stays open at the root.
  if (dialog.m_strCategory.IsEmpty() || dialog.m_strName.IsEmpty()) return;
  HTREEITEM category = FindChildItem(tree, dialog.m_strCategory, root);
  if (!category) return;
  tree.Expand(category, TVE_EXPAND);
  if (HTREEITEM leaf = FindChildItem(tree, dialog.m_strName, category)) tree.SelectItem(leaf);
}

void CHardPointIdInfoDlg::OnOK() {
  HTREEITEM item = m_tree.GetSelectedItem();
  // With the root, a category or nothing selected, the previous category and name stay as they
  // were and the dialog still closes.
  if (IsLeaf(m_tree, item)) {
    m_strCategory = *DataOf(m_tree, item);
    m_strName = m_tree.GetItemText(item);
  }
  CAcUiDialog::OnOK();
}

void CHardPointIdInfoDlg::OnDestroy() {
  // The tree window still exists here, since child windows are destroyed after their parent gets
  // WM_DESTROY.
  if (m_tree.m_hWnd) {
    FreeItemData(m_tree, m_tree.GetRootItem());
    m_tree.DeleteAllItems();
  }
  CModelessDialog::OnDestroy();
}
