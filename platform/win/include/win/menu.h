#pragma once
// Popup menus. TrackPopupMenu shows the menu in the transcript and takes
// the choice from the next script line ("@menu ..."); the chosen command
// goes to the owner as WM_COMMAND (or is returned with TPM_RETURNCMD).
#include <string>
#include <vector>

#include "win/wnd.h"

#define MF_STRING 0x0000
#define MF_GRAYED 0x0001
#define MF_DISABLED 0x0002
#define MF_CHECKED 0x0008
#define MF_POPUP 0x0010
#define MF_BYPOSITION 0x0400
#define MF_SEPARATOR 0x0800
#define TPM_LEFTALIGN 0x0000
#define TPM_RETURNCMD 0x0100

struct HMENU__ {
  struct Item {
    UINT flags = 0;
    UINT_PTR id = 0;
    std::wstring text;
    HMENU popup = nullptr;  // owned
  };
  std::vector<Item> items;
  HMENU owner = nullptr;  // the menu that holds this one as a submenu
};

class CMenu : public CObject {
 public:
  CMenu() = default;
  ~CMenu() override;
  CMenu(const CMenu&) = delete;
  CMenu& operator=(const CMenu&) = delete;

  HMENU m_hMenu = nullptr;
  HMENU GetSafeHmenu() const { return m_hMenu; }
  BOOL CreatePopupMenu();
  BOOL CreateMenu() { return CreatePopupMenu(); }
  BOOL Attach(HMENU menu);
  HMENU Detach();
  // Destroys the menu and its submenus.
  BOOL DestroyMenu();
  BOOL AppendMenu(UINT flags, UINT_PTR idOrPopup = 0, const wchar_t* text = nullptr);
  UINT GetMenuItemCount() const;
  UINT GetMenuItemID(int position) const;
  BOOL TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, const RECT* rect = nullptr);
  virtual void MeasureItem(LPMEASUREITEMSTRUCT) {}
};

HMENU CreatePopupMenu();
BOOL DestroyMenu(HMENU menu);
BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR idOrPopup, const wchar_t* text);
// Shows `menu`; the chosen command id, or 0 when the menu was dismissed.
int TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* rect);
