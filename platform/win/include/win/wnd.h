#pragma once
// Windows of the class library, headless. A window (HWND) is a record of
// its class, id, text, style, place, parent and children; a C++ object
// (CWnd and its derivations) is attached to it and handles its messages
// through a message map. Controls created from a dialog template get a
// plain object of their kind until a member control takes them over
// (DDX_Control / SubclassWindow).
#include <memory>
#include <string>
#include <vector>

#include "win/cstring.h"
#include "win/types.h"

// Messages
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_CLOSE 0x0010
#define WM_SHOWWINDOW 0x0018
#define WM_MEASUREITEM 0x002C
#define WM_COPYDATA 0x004A
#define WM_NOTIFY 0x004E
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_RBUTTONDBLCLK 0x0206
#define WM_USER 0x0400
#define SC_CLOSE 0xF060

// Button, edit, combo box and list box notifications (WM_COMMAND)
#define BN_CLICKED 0
#define BN_DOUBLECLICKED 5
#define EN_CHANGE 0x0300
// Codes repeat between kinds of control: CBN_SELCHANGE and LBN_SELCHANGE are both 1. A WM_COMMAND
// code therefore means something only together with the control id, and a map entry matches on
// both.
#define CBN_SELCHANGE 1
#define CBN_DBLCLK 2
#define CBN_DROPDOWN 7
#define LBN_SELCHANGE 1
#define LBN_DBLCLK 2
// Common-control notifications (WM_NOTIFY)
#define NM_CLICK (0U - 2U)
// These codes count down from zero in unsigned arithmetic, which wraps by definition: 0U - 3U is
// 0xFFFFFFFD. They are unsigned like NMHDR::code, so comparing the two involves no sign
// conversion.
#define NM_DBLCLK (0U - 3U)
#define NM_RCLICK (0U - 5U)
#define NM_RDBLCLK (0U - 6U)
#define LVN_ITEMCHANGED (0U - 101U)
#define TVN_SELCHANGED (0U - 402U)

// Show commands
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_SHOW 5

// Window styles
#define WS_OVERLAPPED 0x00000000L
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
// Two bits, one of which is WS_BORDER (0x00800000). A test for a caption has to compare the masked
// value with the whole of WS_CAPTION, since a plain non-zero test also succeeds for a window that
// has just a border.
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_VSCROLL 0x00200000L
#define WS_HSCROLL 0x00100000L
#define WS_SYSMENU 0x00080000L
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
#define DS_MODALFRAME 0x80L
#define DS_SETFONT 0x40L

#define LOWORD(l) ((WORD)(((DWORD_PTR)(l)) & 0xffff))
#define HIWORD(l) ((WORD)((((DWORD_PTR)(l)) >> 16) & 0xffff))
// The inner WORD casts cut both halves to 16 bits, so a negative low half cannot spill into the
// high one: MAKEWPARAM(-1, 2) gives 0x0002FFFF. LOWORD and HIWORD take the halves out again,
// unsigned.
#define MAKEWPARAM(l, h) ((WPARAM)(DWORD)(((WORD)(l)) | (((DWORD)(WORD)(h)) << 16)))
#define MAKELPARAM(l, h) ((LPARAM)(DWORD)(((WORD)(l)) | (((DWORD)(WORD)(h)) << 16)))
#define IDC_STATIC (-1)

typedef uintptr_t DWORD_PTR;
// Pointers to distinct structs that are just named here, so the compiler rejects one kind of
// handle where another is expected.
typedef struct HMENU__* HMENU;
typedef struct HICON__* HICON;
typedef struct HTREEITEM__* HTREEITEM;
typedef void* POSITION;
typedef DWORD COLORREF;
// Red sits in the lowest byte and blue in the third: RGB(1, 2, 3) is 0x00030201. The BYTE casts
// drop anything above 255 instead of letting it run into the next colour.
#define RGB(r, g, b) ((COLORREF)(((BYTE)(r)) | ((WORD)((BYTE)(g)) << 8) | (((DWORD)(BYTE)(b)) << 16)))
#define COLOR_WINDOW 5
#define COLOR_WINDOWTEXT 8
#define COLOR_BTNFACE 15
// The system's colours (the classic scheme).
COLORREF GetSysColor(int index);

struct RECT {
  LONG left = 0, top = 0, right = 0, bottom = 0;
};
struct POINT {
  LONG x = 0, y = 0;
};

class CPoint : public POINT {
 public:
  CPoint() = default;
  CPoint(int x0, int y0) { x = x0; y = y0; }
};

class CRect : public RECT {
 public:
  CRect() = default;
  CRect(int l, int t, int r, int b) { left = l; top = t; right = r; bottom = b; }
  CRect(const RECT& r) : RECT(r) {}
  // The right and bottom edges lie outside the rectangle, so CRect(10, 5, 30, 15) is 20 wide and
  // 10 high. Nothing is normalised: swapped edges give a negative size.
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  // These conversions let a CRect be passed straight to functions that take a RECT pointer, such
  // as GetClientRect, which then fills in the object itself.
  operator RECT*() { return this; }
  operator const RECT*() const { return this; }
};

// Travels by address in the lParam of WM_NOTIFY, so it has to stay alive until the handler has
// returned.
struct NMHDR {
  HWND hwndFrom = nullptr;
  UINT_PTR idFrom = 0;
  UINT code = 0;
};
typedef NMHDR* LPNMHDR;

struct MEASUREITEMSTRUCT {
  UINT CtlType = 0;
  UINT CtlID = 0;
  UINT itemID = 0;
  UINT itemWidth = 0;
  UINT itemHeight = 0;
  uintptr_t itemData = 0;
};
typedef MEASUREITEMSTRUCT* LPMEASUREITEMSTRUCT;

// Run-time class information
struct CRuntimeClass {
  const char* m_lpszClassName;
  const CRuntimeClass* m_pBaseClass;
  bool IsDerivedFrom(const CRuntimeClass* base) const;
};
#define RUNTIME_CLASS(name) (&name::class##name)
#define DECLARE_DYNAMIC(name) \
 public:                      \
  static const CRuntimeClass class##name; \
  const CRuntimeClass* GetRuntimeClass() const override;
#define IMPLEMENT_DYNAMIC(name, base) \
  const CRuntimeClass name::class##name = {#name, RUNTIME_CLASS(base)}; \
  const CRuntimeClass* name::GetRuntimeClass() const { return RUNTIME_CLASS(name); }

class CObject {
 public:
  static const CRuntimeClass classCObject;
  virtual ~CObject() = default;
  virtual const CRuntimeClass* GetRuntimeClass() const;
  // GetRuntimeClass is virtual, so the test uses the real class of the object, not the type of the
  // pointer it is called through. A class without its own DECLARE_DYNAMIC answers as its nearest
  // base that has one.
  bool IsKindOf(const CRuntimeClass* cls) const { return GetRuntimeClass()->IsDerivedFrom(cls); }
};

// Message maps: each entry carries a thunk that calls the handler with the
// signature its macro implies.
class CCmdTarget;
typedef LRESULT (*AFX_MSGTHUNK)(CCmdTarget* target, UINT message, WPARAM wParam, LPARAM lParam, UINT id);
struct AFX_MSGMAP_ENTRY {
  UINT nMessage;
  UINT nCode;
  UINT nID;
  UINT nLastID;
  AFX_MSGTHUNK pfn;
};
struct AFX_MSGMAP {
  const AFX_MSGMAP* (*pfnGetBaseMap)();
  const AFX_MSGMAP_ENTRY* lpEntries;
};

#define DECLARE_MESSAGE_MAP()                  \
 protected:                                    \
  static const AFX_MSGMAP* GetThisMessageMap(); \
  const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                  \
  const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
  const AFX_MSGMAP* theClass::GetThisMessageMap() {                             \
    using ThisClass [[maybe_unused]] = theClass;                                \
    typedef baseClass TheBaseClass;                                             \
    static const AFX_MSGMAP_ENTRY _messageEntries[] = {
#define END_MESSAGE_MAP()                                                      \
  {0, 0, 0, 0, nullptr}                                                        \
  };                                                                           \
  static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]}; \
  return &messageMap;                                                          \
  }

#define QZ_THUNK(body) \
  [](CCmdTarget* t, UINT msg, WPARAM w, LPARAM l, UINT id) -> LRESULT { \
    (void)msg; (void)w; (void)l; (void)id; ThisClass* self = static_cast<ThisClass*>(t); body }

#define ON_COMMAND(id, fn) {WM_COMMAND, 0, (UINT)(id), (UINT)(id), QZ_THUNK(self->fn(); return 0;)},
#define ON_COMMAND_RANGE(first, last, fn) \
  {WM_COMMAND, 0, (UINT)(first), (UINT)(last), QZ_THUNK(self->fn(id); return 0;)},
#define ON_CONTROL(code, id, fn) {WM_COMMAND, (UINT)(code), (UINT)(id), (UINT)(id), QZ_THUNK(self->fn(); return 0;)},
#define ON_BN_CLICKED(id, fn) ON_CONTROL(BN_CLICKED, id, fn)
#define ON_EN_CHANGE(id, fn) ON_CONTROL(EN_CHANGE, id, fn)
#define ON_CBN_SELCHANGE(id, fn) ON_CONTROL(CBN_SELCHANGE, id, fn)
#define ON_LBN_SELCHANGE(id, fn) ON_CONTROL(LBN_SELCHANGE, id, fn)
#define ON_LBN_DBLCLK(id, fn) ON_CONTROL(LBN_DBLCLK, id, fn)
#define ON_NOTIFY(code, id, fn)                                              \
  {WM_NOTIFY, (UINT)(code), (UINT)(id), (UINT)(id),                          \
   QZ_THUNK(LRESULT r = 0; self->fn(reinterpret_cast<NMHDR*>(l), &r); return r;)},
#define ON_MESSAGE(message, fn) {(UINT)(message), 0, 0, 0, QZ_THUNK(return self->fn(w, l);)},
#define ON_WM_SIZE() \
  {WM_SIZE, 0, 0, 0, QZ_THUNK(self->OnSize((UINT)w, (short)LOWORD(l), (short)HIWORD(l)); return 0;)},
#define ON_WM_DESTROY() {WM_DESTROY, 0, 0, 0, QZ_THUNK(self->OnDestroy(); return 0;)},
#define ON_WM_CLOSE() {WM_CLOSE, 0, 0, 0, QZ_THUNK(self->OnClose(); return 0;)},
#define ON_WM_LBUTTONDOWN() \
  {WM_LBUTTONDOWN, 0, 0, 0, QZ_THUNK(self->OnLButtonDown((UINT)w, CPoint((short)LOWORD(l), (short)HIWORD(l))); return 0;)},
#define ON_WM_LBUTTONDBLCLK() \
  {WM_LBUTTONDBLCLK, 0, 0, 0, QZ_THUNK(self->OnLButtonDblClk((UINT)w, CPoint((short)LOWORD(l), (short)HIWORD(l))); return 0;)},
#define ON_WM_MEASUREITEM() \
  {WM_MEASUREITEM, 0, 0, 0, QZ_THUNK(self->OnMeasureItem((int)w, reinterpret_cast<LPMEASUREITEMSTRUCT>(l)); return 0;)},

class CCmdTarget : public CObject {
 public:
  static const CRuntimeClass classCCmdTarget;
  const CRuntimeClass* GetRuntimeClass() const override;

 protected:
  static const AFX_MSGMAP* GetThisMessageMap();
  virtual const AFX_MSGMAP* GetMessageMap() const;
  // Lets CWnd reach the protected map functions through a CCmdTarget.
  friend class CWnd;
};

class CMenu;

class CWnd : public CCmdTarget {
  DECLARE_DYNAMIC(CWnd)
 public:
  CWnd() = default;
  ~CWnd() override;
  // A record has room for one object pointer, so two CWnd copies holding the same handle could not
  // both be attached to it.
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  HWND m_hWnd = nullptr;
  HWND GetSafeHwnd() const { return m_hWnd; }
  static CWnd* FromHandle(HWND hwnd);

  // Creates a window of a window class ("Button", "Edit", "ComboBox", ...).
  BOOL CreateEx(const wchar_t* className, const wchar_t* text, DWORD style, const RECT& rect, CWnd* parent, UINT id);
  BOOL Create(const wchar_t* className, const wchar_t* text, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CreateEx(className, text, style, rect, parent, id);
  }
  BOOL Attach(HWND hwnd);
  HWND Detach();
  BOOL SubclassWindow(HWND hwnd) { return Attach(hwnd); }
  BOOL SubclassDlgItem(UINT id, CWnd* parent);
  virtual BOOL DestroyWindow();

  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // The window class's own handling of a message no map entry took.
  virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // Default handling of the message being handled.
  LRESULT Default();

  BOOL EnableWindow(BOOL enable = TRUE);
  BOOL IsWindowEnabled() const;
  BOOL ShowWindow(int command);
  BOOL IsWindowVisible() const;
  void SetWindowText(const wchar_t* text);
  void GetWindowText(CString& text) const;
  int GetWindowText(wchar_t* text, int max) const;
  int GetWindowTextLength() const;
  CWnd* GetDlgItem(int id) const;
  int GetDlgCtrlID() const;
  CWnd* GetParent() const;
  CWnd* SetFocus();
  static CWnd* GetFocus();
  DWORD GetStyle() const;
  BOOL ModifyStyle(DWORD remove, DWORD add);
  void GetClientRect(RECT* rect) const;
  void GetWindowRect(RECT* rect) const;
  void ClientToScreen(RECT* rect) const;
  void ClientToScreen(POINT* point) const;
  void ScreenToClient(RECT* rect) const;
  void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE);
  void MoveWindow(const RECT* rect, BOOL repaint = TRUE);
  LRESULT SendDlgItemMessage(int id, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  void SetDlgItemText(int id, const wchar_t* text);
  UINT GetDlgItemText(int id, CString& text) const;
  void CheckDlgButton(int id, UINT check);
  UINT IsDlgButtonChecked(int id) const;
  BOOL IsWindow() const;
  // Nothing is painted without a screen, so these three accept the calls of window code and do
  // nothing.
  void SetRedraw(BOOL = TRUE) {}
  void Invalidate(BOOL = TRUE) {}
  void UpdateWindow() {}

 protected:
  // Looks through the message maps; true when an entry took the message.
  virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  // Called for WM_DESTROY when no entry took it.
  virtual void OnDestroy();
  virtual void PostNcDestroy() {}
  DECLARE_MESSAGE_MAP()

 private:
  struct CurrentMessage {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
  };
  // Default() takes no arguments, so the message it refers to has to be kept in the object. A
  // vector leaves room for a message sent from inside the handler of another.
  std::vector<CurrentMessage> current_;
};

// The window record behind an HWND.
struct ListViewData;
struct TreeData;
struct HWND__ {
  // Constructor and destructor are defined out of line because ListViewData and TreeData are just
  // declared here, and a unique_ptr needs the complete type to delete what it holds.
  HWND__();
  ~HWND__();
  std::wstring className;  // "#32770" for dialogs
  int id = 0;
  DWORD style = 0;
  DWORD exStyle = 0;
  std::wstring text;
  RECT rect;  // in the parent's client coordinates (screen for top-level windows)
  HWND parent = nullptr;
  std::vector<HWND> children;
  // A plain pointer that owns nothing; ownObject below is the one that deletes its object.
  CWnd* object = nullptr;
  std::unique_ptr<CWnd> ownObject;  // plain object of the kind, until a member takes over
  // Buttons
  int check = 0;
  // Combo and list boxes
  struct ListEntry {
    std::wstring text;
    DWORD_PTR data = 0;
  };
  std::vector<ListEntry> items;
  // An index into items; -1 stands for no selection.
  int curSel = -1;
  std::unique_ptr<ListViewData> listView;
  std::unique_ptr<TreeData> tree;
  // Shown dialogs print their controls; changes are printed once per turn.
  bool shown = false;
  std::wstring lastPrinted;
  bool destroying = false;
};

LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Several of these functions share a name with a CWnd member. Inside a member function the plain
// name finds the member, so calling the function here takes a leading ::.
HWND GetDlgItem(HWND dialog, int id);
BOOL IsWindow(HWND hwnd);
BOOL EnableWindow(HWND hwnd, BOOL enable);
BOOL IsWindowEnabled(HWND hwnd);
BOOL DestroyWindow(HWND hwnd);
HWND SetFocus(HWND hwnd);
HWND GetFocus();

namespace win {
// Creates the window record of a window class; the caller attaches an object.
HWND CreateWindowRecord(const std::wstring& className, const std::wstring& text, DWORD style, const RECT& rect,
                        HWND parent, int id);
// Delivers the posted messages waiting in the queue.
void PumpPostedMessages();
}  // namespace win
