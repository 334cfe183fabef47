/*
 * Keeps popup menus as trees of plain records and plays them in the text transcript instead of on
 * a screen. Items are appended to an HMENU__, and a submenu hangs under one parent, which destroys
 * it along with itself. Tracking a menu prints the tree, reads one @menu line, finds the item it
 * names and returns its id or sends it to the owner window. CMenu wraps a handle and frees it
 * unless a parent menu holds it. The icon and image list code at the end keeps sizes and counts,
 * no pixels.
 */
#include "win/menu.h"

#include "win/console.h"
#include "win/dialog.h"
#include "win/format.h"
#include "win/imagelist.h"
#include "win/wstr.h"
#include "text.h"

HMENU CreatePopupMenu() { return new HMENU__; }

// Deletes depth first. The parent's item list is not touched, so a submenu destroyed on its own
// must be unhooked beforehand, as CMenu::DestroyMenu does.
BOOL DestroyMenu(HMENU menu) {
  if (!menu) return FALSE;
  for (auto& item : menu->items)
    if (item.popup) DestroyMenu(item.popup);
  delete menu;
  return TRUE;
}

BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR idOrPopup, const wchar_t* text) {
  if (!menu) return FALSE;
  HMENU__::Item item;
  item.flags = flags;
  item.text = text ? text : L"";
  if (flags & MF_POPUP) {
    item.popup = reinterpret_cast<HMENU>(idOrPopup);
    // A popup can hang under one parent only, since two parents would both delete it. On refusal
    // the menu stays as it was.
    if (!item.popup || item.popup->owner) return FALSE;
    item.popup->owner = menu;
  } else {
    item.id = idOrPopup;
  }
  menu->items.push_back(std::move(item));
  return TRUE;
}

namespace {
void PrintMenu(HMENU menu, int depth, std::wstring& out) {
  // Two blanks at the top level and four more per submenu level, so depth 1 gives 6.
  std::wstring indent(2 + depth * 4, L' ');
  for (const auto& item : menu->items) {
    out += L"\n" + indent;
    if (item.flags & MF_SEPARATOR) {
      out += L"----";
      continue;
    }
    if (item.flags & MF_CHECKED) out += L"√ ";
    out += win::ui::StripAmpersand(item.text);
    if (item.popup) {
      out += L" >";
      PrintMenu(item.popup, depth + 1, out);
      continue;
    }
    out += win::Format(L"  #%d", static_cast<int>(item.id));
    if (item.flags & (MF_GRAYED | MF_DISABLED)) out += L" (不可用)";
  }
}

const HMENU__::Item* FindById(HMENU menu, UINT_PTR id) {
  for (const auto& item : menu->items) {
    // A popup's own id is not compared; its items are searched instead. Among duplicate ids the
    // first in printed order wins.
    if (item.popup) {
      if (auto* hit = FindById(item.popup, id)) return hit;
    } else if (!(item.flags & MF_SEPARATOR) && item.id == id) {
      return &item;
    }
  }
  return nullptr;
}

// A popup itself is no match here, as it carries no command. With deep set, its items are searched
// in its place.
const HMENU__::Item* FindByText(HMENU menu, const std::wstring& text, bool deep) {
  for (const auto& item : menu->items) {
    if (item.flags & MF_SEPARATOR) continue;
    if (!item.popup && win::CompareNoCase(win::ui::StripAmpersand(item.text), text) == 0) return &item;
    if (item.popup && deep)
      if (auto* hit = FindByText(item.popup, text, true)) return hit;
  }
  return nullptr;
}

const HMENU__::Item* FindPopup(HMENU menu, const std::wstring& text) {
  for (const auto& item : menu->items)
    if (item.popup && win::CompareNoCase(win::ui::StripAmpersand(item.text), text) == 0) return &item;
  return nullptr;
}

// The item a "@menu ..." answer names; nothing when it names none.
const HMENU__::Item* ChosenItem(HMENU menu, const std::wstring& answer, std::string& error) {
  if (!answer.empty() && answer[0] == L'#') {
    const auto* item = FindById(menu, static_cast<UINT_PTR>(_wtoi(answer.c_str() + 1)));
    if (!item) error = "the popup menu has no command " + win::Utf8FromWide(answer);
    return item;
  }
  // "File > Recent > a.txt" walks the popups File and Recent, then looks for a.txt in Recent
  // alone. A single name has nothing to walk and is searched through the whole tree. SplitPath
  // returns at least one part, so path.back() is valid.
  std::vector<std::wstring> path = win::ui::SplitPath(answer);
  HMENU level = menu;
  for (size_t i = 0; i + 1 < path.size(); ++i) {
    const auto* popup = FindPopup(level, path[i]);
    if (!popup) {
      error = "the popup menu has no submenu " + win::Utf8FromWide(path[i]);
      return nullptr;
    }
    level = popup->popup;
  }
  const auto* item = FindByText(level, path.back(), path.size() == 1);
  if (!item) error = "the popup menu has no item " + win::Utf8FromWide(answer);
  return item;
}
}  // namespace

int TrackPopupMenu(HMENU menu, UINT flags, int, int, int, HWND owner, const RECT*) {
  if (!menu) return 0;
  // Pending control changes are printed first, so that they stand before the menu in the
  // transcript.
  win::ui::FlushChanges();
  std::wstring out = L"\n[菜单]";
  PrintMenu(menu, 0, out);
  auto& console = win::Console();
  console.Write(out);
  std::string error;
  auto line = win::ui::ReadActionLine("a popup menu", error);
  if (!line) {
    // An empty error means there was no line to read; the menu then closes without a fault.
    if (!error.empty()) console.ReportScriptFault(error);
    return 0;
  }
  std::wstring text = win::ui::Trim(*line);
  console.Write(L"\n" + text);
  std::wstring verb, answer;
  win::ui::SplitAction(text, verb, answer);
  if (win::CompareNoCase(verb, L"menu") != 0) {
    console.ReportScriptFault("a popup menu waits for @menu, got: " + win::Utf8FromWide(text));
    return 0;
  }
  if (answer.empty() || win::CompareNoCase(answer, L"<esc>") == 0) return 0;
  const auto* item = ChosenItem(menu, answer, error);
  if (!item) {
    console.ReportScriptFault(error);
    return 0;
  }
  // Choosing a grayed item is no script fault: it gives 0, like <esc>, and sends no command.
  if (item->flags & (MF_GRAYED | MF_DISABLED)) return 0;
  int id = static_cast<int>(item->id);
  if (flags & TPM_RETURNCMD) return id;
  // Sent, not posted, so the owner's handler has finished before this returns.
  if (owner) SendMessageW(owner, WM_COMMAND, MAKEWPARAM(id, 0), 0);
  return TRUE;
}

CMenu::~CMenu() {
  // A submenu belongs to the menu that holds it.
  if (m_hMenu && !m_hMenu->owner) ::DestroyMenu(m_hMenu);
}

BOOL CMenu::CreatePopupMenu() {
  if (m_hMenu) return FALSE;
  m_hMenu = ::CreatePopupMenu();
  return TRUE;
}

BOOL CMenu::Attach(HMENU menu) {
  if (m_hMenu || !menu) return FALSE;
  m_hMenu = menu;
  return TRUE;
}

HMENU CMenu::Detach() {
  HMENU m = m_hMenu;
  m_hMenu = nullptr;
  return m;
}

BOOL CMenu::DestroyMenu() {
  if (!m_hMenu) return FALSE;
  // Detaching first leaves the wrapper empty, so its destructor has nothing left to free.
  HMENU m = Detach();
  if (m->owner) {  // unhook it from its parent first
    auto& items = m->owner->items;
    // A stale item would make the parent's destruction delete this menu a second time.
    std::erase_if(items, [m](const HMENU__::Item& i) { return i.popup == m; });
  }
  return ::DestroyMenu(m);
}

BOOL CMenu::AppendMenu(UINT flags, UINT_PTR idOrPopup, const wchar_t* text) {
  return AppendMenuW(m_hMenu, flags, idOrPopup, text);
}

UINT CMenu::GetMenuItemCount() const { return m_hMenu ? static_cast<UINT>(m_hMenu->items.size()) : 0; }

UINT CMenu::GetMenuItemID(int position) const {
  if (!m_hMenu || position < 0 || position >= static_cast<int>(m_hMenu->items.size())) return 0;
  const auto& item = m_hMenu->items[position];
  // As in Win32, a popup reports -1 instead of an id.
  return item.popup ? static_cast<UINT>(-1) : static_cast<UINT>(item.id);
}

BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, const RECT* rect) {
  return ::TrackPopupMenu(m_hMenu, flags, x, y, 0, owner ? owner->m_hWnd : nullptr, rect);
}

// Image lists
HICON LoadIconW(HINSTANCE module, const wchar_t* name) {
  uintptr_t id = reinterpret_cast<uintptr_t>(name);
  // A resource id travels in the pointer value, so values above 0xFFFF are real strings and get no
  // icon. The handle is the id itself.
  if (!module || id == 0 || id > 0xFFFF) return nullptr;
  return reinterpret_cast<HICON>(id);
}

BOOL CImageList::Create(int cx, int cy, UINT, int, int) {
  created_ = true;
  cx_ = cx;
  cy_ = cy;
  count_ = 0;
  return TRUE;
}

BOOL CImageList::Create(UINT bitmapId, int cx, int, COLORREF) {
  if (bitmapId == 0 || cx <= 0) return FALSE;
  created_ = true;
  cx_ = cx;
  cy_ = cx;
  count_ = 1;
  return TRUE;
}

int CImageList::Add(HICON icon) {
  if (!created_ || !icon) return -1;
  // Returns the new image's index: 0 after the sized Create, 1 after the bitmap one, which already
  // counts one image.
  return count_++;
}

COLORREF CImageList::SetBkColor(COLORREF color) {
  COLORREF old = background_;
  background_ = color;
  return old;
}

BOOL CImageList::DeleteImageList() {
  bool was = created_;
  created_ = false;
  count_ = 0;
  return was;
}
