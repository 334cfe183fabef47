/*
 * Implements windows as records in memory, together with the message dispatch of the CWnd class. A
 * message sent to a window goes to its attached object, whose message maps are searched from the
 * derived class to the base, and falls back to the built-in control behavior. Posted messages wait
 * in a queue until they are pumped. The set of live windows decides which handles may be
 * dereferenced, so creation and destruction must keep it, the parent's child list, the queue and
 * the focus in step. A record and its object point at each other, and both links are cut when
 * either goes away.
 */
#include "win/wnd.h"

#include <algorithm>
#include <deque>
#include <set>

#include "win/controls.h"
#include "win/dialog.h"

// Compares descriptors by address, not by name, and counts a class as derived from itself.
bool CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const {
  for (const CRuntimeClass* c = this; c; c = c->m_pBaseClass)
    if (c == base) return true;
  return false;
}

const CRuntimeClass CObject::classCObject = {"CObject", nullptr};
const CRuntimeClass* CObject::GetRuntimeClass() const { return &classCObject; }
const CRuntimeClass CCmdTarget::classCCmdTarget = {"CCmdTarget", &CObject::classCObject};
const CRuntimeClass* CCmdTarget::GetRuntimeClass() const { return &classCCmdTarget; }

// The root of the map chain: its base is null and its one entry is the terminator, so the search
// in OnWndMsg ends here.
const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
  static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr}};
  static const AFX_MSGMAP map = {nullptr, &entries[0]};
  return &map;
}
const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

IMPLEMENT_DYNAMIC(CWnd, CCmdTarget)
BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

namespace {
// Window bookkeeping outlives every static window (the host's frame).
std::set<HWND>& LiveWindows() {
  static auto* live = new std::set<HWND>;
  return *live;
}

struct Posted {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};
std::deque<Posted>& Queue() {
  static auto* queue = new std::deque<Posted>;
  return *queue;
}

// Returned by reference, so callers assign through it as well.
HWND& Focus() {
  static HWND focus = nullptr;
  return focus;
}
}  // namespace

namespace win::ui {
void ForgetWindow(HWND hwnd);
}

HWND__::HWND__() = default;
HWND__::~HWND__() = default;

namespace win {
// The caller gets a bare record without an object, and no message is sent. DestroyWindow frees it.
// Children are appended, so their order of creation is also the order of printing and lookup.
HWND CreateWindowRecord(const std::wstring& className, const std::wstring& text, DWORD style, const RECT& rect,
                        HWND parent, int id) {
  HWND h = new HWND__;
  h->className = className;
  h->text = text;
  h->style = style;
  h->rect = rect;
  h->parent = parent;
  h->id = id;
  if (parent) parent->children.push_back(h);
  LiveWindows().insert(h);
  return h;
}

void PumpPostedMessages() {
  while (!Queue().empty()) {
    // Copied and removed before sending, because the handler may post more messages or destroy
    // windows and so change the queue. Messages posted meanwhile are delivered in the same call.
    Posted p = Queue().front();
    Queue().pop_front();
    if (::IsWindow(p.hwnd)) SendMessageW(p.hwnd, p.message, p.wParam, p.lParam);
  }
}
}  // namespace win

// The set is asked before the record is read, since the handle may point to freed memory. A window
// counts as gone as soon as its destruction starts.
BOOL IsWindow(HWND hwnd) { return hwnd && LiveWindows().count(hwnd) && !hwnd->destroying ? TRUE : FALSE; }

LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Tests the set and not IsWindow, so a window that is being destroyed still receives messages
  // until it leaves the set.
  if (!hwnd || !LiveWindows().count(hwnd)) return 0;
  if (hwnd->object) return hwnd->object->WindowProc(message, wParam, lParam);
  bool handled = false;
  return win::ControlProc(hwnd, message, wParam, lParam, handled);
}

BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!IsWindow(hwnd)) return FALSE;
  Queue().push_back({hwnd, message, wParam, lParam});
  return TRUE;
}

// Searches direct children alone and returns the first with this id; a dialog already being
// destroyed gives null.
HWND GetDlgItem(HWND dialog, int id) {
  if (!IsWindow(dialog)) return nullptr;
  for (HWND c : dialog->children)
    if (c->id == id) return c;
  return nullptr;
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
  if (!IsWindow(hwnd)) return FALSE;
  BOOL wasDisabled = (hwnd->style & WS_DISABLED) ? TRUE : FALSE;
  if (enable) hwnd->style &= ~WS_DISABLED;
  else hwnd->style |= WS_DISABLED;
  // Equal values mean a real change: a disabled window being enabled (TRUE, TRUE) or an enabled
  // one being disabled (FALSE, FALSE). Otherwise no WM_ENABLE is sent.
  if (wasDisabled == (enable ? TRUE : FALSE)) SendMessageW(hwnd, WM_ENABLE, enable, 0);
  return wasDisabled;
}

BOOL IsWindowEnabled(HWND hwnd) { return IsWindow(hwnd) && !(hwnd->style & WS_DISABLED); }

// Tears down a window in a fixed order: it hears WM_DESTROY, its children go, it leaves the shared
// lists, and at last the record is freed.
BOOL DestroyWindow(HWND hwnd) {
  if (!IsWindow(hwnd)) return FALSE;
  // Set before any handler runs, so a nested call for the same window returns FALSE instead of
  // starting over.
  hwnd->destroying = true;
  // The window hears WM_DESTROY before its children, as on Windows.
  if (hwnd->object) hwnd->object->WindowProc(WM_DESTROY, 0, 0);
  // A copy, because each child removes itself from the original list while it is destroyed.
  std::vector<HWND> children = hwnd->children;
  for (HWND c : children) {
    DestroyWindow(c);
  }
  if (hwnd->parent && LiveWindows().count(hwnd->parent)) {
    auto& sib = hwnd->parent->children;
    sib.erase(std::remove(sib.begin(), sib.end(), hwnd), sib.end());
  }
  if (Focus() == hwnd) Focus() = nullptr;
  LiveWindows().erase(hwnd);
  win::ui::ForgetWindow(hwnd);
  // Messages left in the queue could otherwise reach a new window that gets the same address.
  std::erase_if(Queue(), [hwnd](const Posted& p) { return p.hwnd == hwnd; });
  CWnd* object = hwnd->object;
  // Moved out of the record, so the owned object is deleted at the end of this function. By then
  // its m_hWnd is null and its destructor doesn't try to destroy the window again.
  std::unique_ptr<CWnd> own = std::move(hwnd->ownObject);
  if (object && object->m_hWnd == hwnd) object->m_hWnd = nullptr;
  delete hwnd;
  return TRUE;
}

// An invalid handle leaves the focus where it is; the return value is the former holder either
// way.
HWND SetFocus(HWND hwnd) {
  HWND before = Focus();
  if (IsWindow(hwnd)) Focus() = hwnd;
  return before;
}
HWND GetFocus() { return Focus(); }

// CWnd
CWnd::~CWnd() {
  if (m_hWnd && LiveWindows().count(m_hWnd)) {
    // The record must give up its ownership, or deleting it would delete this object a second
    // time.
    if (m_hWnd->ownObject.get() == this) {
      (void)m_hWnd->ownObject.release();  // being deleted already
    }
    HWND h = m_hWnd;
    h->object = nullptr;  // too late for this object's handlers
    ::DestroyWindow(h);
  }
}

CWnd* CWnd::FromHandle(HWND hwnd) { return ::IsWindow(hwnd) ? hwnd->object : nullptr; }

BOOL CWnd::CreateEx(const wchar_t* className, const wchar_t* text, DWORD style, const RECT& rect, CWnd* parent,
                    UINT id) {
  if (m_hWnd) return FALSE;
  HWND h = win::CreateWindowRecord(className ? className : L"", text ? text : L"", style, rect,
                                   parent ? parent->m_hWnd : nullptr, static_cast<int>(id));
  Attach(h);
  // Sent after Attach, so the object's own handlers receive WM_CREATE.
  SendMessage(WM_CREATE, 0, 0);
  return TRUE;
}

BOOL CWnd::Attach(HWND hwnd) {
  if (!::IsWindow(hwnd) || m_hWnd) return FALSE;
  std::unique_ptr<CWnd> previous = std::move(hwnd->ownObject);
  // The replaced object is deleted on return; with its handle still set, its destructor would
  // destroy the window being attached.
  if (previous) previous->m_hWnd = nullptr;
  hwnd->object = this;
  m_hWnd = hwnd;
  return TRUE;
}

// The window lives on without an object, and its messages then go straight to ControlProc.
HWND CWnd::Detach() {
  HWND h = m_hWnd;
  if (h && LiveWindows().count(h) && h->object == this) h->object = nullptr;
  m_hWnd = nullptr;
  return h;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
  HWND h = parent ? ::GetDlgItem(parent->m_hWnd, static_cast<int>(id)) : nullptr;
  return h ? Attach(h) : FALSE;
}

BOOL CWnd::DestroyWindow() {
  if (!m_hWnd) return FALSE;
  BOOL ok = ::DestroyWindow(m_hWnd);
  m_hWnd = nullptr;
  // Comes last because an override may delete the object, as is usual in MFC; after it only the
  // local ok is used.
  PostNcDestroy();
  return ok;
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return ::SendMessageW(m_hWnd, message, wParam, lParam);
}
BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return ::PostMessageW(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Handlers can send further messages to the same window, so the current ones form a stack, and
  // Default() finds the innermost.
  current_.push_back({message, wParam, lParam});
  LRESULT result = 0;
  if (!OnWndMsg(message, wParam, lParam, &result)) {
    // Without a map entry WM_DESTROY goes to the virtual OnDestroy, whose base version calls
    // Default() and so still reaches the built-in handling.
    if (message == WM_DESTROY) OnDestroy();
    else result = DefWindowProc(message, wParam, lParam);
  }
  current_.pop_back();
  return result;
}

// Finds the handler for a message and stores its result. Maps run from the most derived class to
// the root and the first match wins, so a derived entry hides the base's. Commands and
// notifications must also match the code and the id range: an entry for ids 100 to 110 takes id
// 105 if the codes agree. FALSE leaves the message to WindowProc.
BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  UINT code = 0, id = 0;
  if (message == WM_COMMAND) {
    code = HIWORD(wParam);
    id = LOWORD(wParam);
  } else if (message == WM_NOTIFY) {
    const NMHDR* nm = reinterpret_cast<const NMHDR*>(lParam);
    if (!nm) return FALSE;
    code = nm->code;
    id = static_cast<UINT>(nm->idFrom);
  }
  for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    // A null handler marks the end of a map's entries, so each table needs such a last entry.
    for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->pfn; ++e) {
      if (e->nMessage != message) continue;
      if (message == WM_COMMAND || message == WM_NOTIFY) {
        if (e->nCode != code || id < e->nID || id > e->nLastID) continue;
      }
      *result = e->pfn(this, message, wParam, lParam, id);
      return TRUE;
    }
  }
  return FALSE;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (!m_hWnd) return 0;
  bool handled = false;
  return win::ControlProc(m_hWnd, message, wParam, lParam, handled);
}

// Repeats the message being handled with its original parameters, whatever the handler has done to
// its own copies. Outside of a handler there is none and the result is 0.
LRESULT CWnd::Default() {
  if (current_.empty()) return 0;
  CurrentMessage m = current_.back();
  return DefWindowProc(m.message, m.wParam, m.lParam);
}

void CWnd::OnDestroy() { Default(); }

BOOL CWnd::EnableWindow(BOOL enable) { return ::EnableWindow(m_hWnd, enable); }
BOOL CWnd::IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
BOOL CWnd::ShowWindow(int command) {
  if (!IsWindow()) return FALSE;
  BOOL was = (m_hWnd->style & WS_VISIBLE) ? TRUE : FALSE;
  bool show = command != SW_HIDE;
  if (show) m_hWnd->style |= WS_VISIBLE;
  else m_hWnd->style &= ~WS_VISIBLE;
  // Told only about a change; showing a visible window again sends nothing.
  if (was != (show ? TRUE : FALSE)) SendMessage(WM_SHOWWINDOW, show, 0);
  return was;
}
BOOL CWnd::IsWindowVisible() const {
  for (HWND h = m_hWnd; h; h = h->parent) {
    if (!::IsWindow(h) || !(h->style & WS_VISIBLE)) return FALSE;
    // The walk ends at the first window that is no child, as the visibility of a top-level window
    // doesn't depend on its owner.
    if (!(h->style & WS_CHILD)) break;
  }
  return m_hWnd != nullptr;
}
// Goes through a message rather than setting the field, so a WM_SETTEXT handler of the object
// takes part. Null counts as empty text.
void CWnd::SetWindowText(const wchar_t* text) { SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : L"")); }
void CWnd::GetWindowText(CString& text) const { text = IsWindow() ? m_hWnd->text.c_str() : L""; }
int CWnd::GetWindowText(wchar_t* text, int max) const {
  if (!text || max <= 0) return 0;
  std::wstring t = IsWindow() ? m_hWnd->text : std::wstring();
  // One place is kept for the terminator: with max 5, "Window" is cut to "Wind" and 4 is returned.
  int n = std::min<int>(static_cast<int>(t.size()), max - 1);
  std::copy(t.begin(), t.begin() + n, text);
  text[n] = 0;
  return n;
}
int CWnd::GetWindowTextLength() const { return IsWindow() ? static_cast<int>(m_hWnd->text.size()) : 0; }
CWnd* CWnd::GetDlgItem(int id) const { return FromHandle(::GetDlgItem(m_hWnd, id)); }
int CWnd::GetDlgCtrlID() const { return IsWindow() ? m_hWnd->id : 0; }
CWnd* CWnd::GetParent() const { return IsWindow() ? FromHandle(m_hWnd->parent) : nullptr; }
CWnd* CWnd::SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
CWnd* CWnd::GetFocus() { return FromHandle(::GetFocus()); }
DWORD CWnd::GetStyle() const { return IsWindow() ? m_hWnd->style : 0; }
BOOL CWnd::ModifyStyle(DWORD remove, DWORD add) {
  if (!IsWindow()) return FALSE;
  // Removes before adding, so a bit given in both ends up set.
  m_hWnd->style = (m_hWnd->style & ~remove) | add;
  return TRUE;
}
void CWnd::GetClientRect(RECT* rect) const {
  if (!rect) return;
  *rect = RECT{};
  if (!IsWindow()) return;
  // There are no borders here, so the client area is as large as the window: a rect of
  // 10,20,110,70 gives 0,0,100,50.
  rect->right = m_hWnd->rect.right - m_hWnd->rect.left;
  rect->bottom = m_hWnd->rect.bottom - m_hWnd->rect.top;
}
void CWnd::ClientToScreen(POINT* point) const {
  if (!point) return;
  // Positions are relative to the parent, so the offsets add up along the chain: the origin of a
  // control at 10,20 in a dialog at 100,50 becomes 110,70.
  for (HWND h = m_hWnd; h && ::IsWindow(h); h = h->parent) {
    point->x += h->rect.left;
    point->y += h->rect.top;
  }
}
void CWnd::ClientToScreen(RECT* rect) const {
  if (!rect) return;
  POINT a{rect->left, rect->top}, b{rect->right, rect->bottom};
  ClientToScreen(&a);
  ClientToScreen(&b);
  *rect = RECT{a.x, a.y, b.x, b.y};
}
void CWnd::ScreenToClient(RECT* rect) const {
  if (!rect) return;
  // The screen position of the client origin is the offset to take off, which makes this the
  // inverse of ClientToScreen.
  POINT o{0, 0};
  ClientToScreen(&o);
  rect->left -= o.x;
  rect->right -= o.x;
  rect->top -= o.y;
  rect->bottom -= o.y;
}
void CWnd::GetWindowRect(RECT* rect) const {
  if (!rect) return;
  GetClientRect(rect);
  ClientToScreen(rect);
}
void CWnd::MoveWindow(int x, int y, int width, int height, BOOL) {
  if (!IsWindow()) return;
  m_hWnd->rect = RECT{x, y, x + width, y + height};
  // Sent on each move, even if the size stays the same.
  SendMessage(WM_SIZE, 0, MAKELPARAM(width, height));
}
void CWnd::MoveWindow(const RECT* rect, BOOL repaint) {
  if (rect) MoveWindow(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, repaint);
}
// Fixed colors, so results don't depend on a user's theme; an index not listed gives black.
COLORREF GetSysColor(int index) {
  switch (index) {
    case COLOR_WINDOW: return RGB(255, 255, 255);
    case COLOR_WINDOWTEXT: return RGB(0, 0, 0);
    case COLOR_BTNFACE: return RGB(240, 240, 240);
    default: return RGB(0, 0, 0);
  }
}

// A missing control gives a null handle, for which SendMessageW returns 0.
LRESULT CWnd::SendDlgItemMessage(int id, UINT message, WPARAM wParam, LPARAM lParam) {
  return ::SendMessageW(::GetDlgItem(m_hWnd, id), message, wParam, lParam);
}

void CWnd::SetDlgItemText(int id, const wchar_t* text) {
  HWND h = ::GetDlgItem(m_hWnd, id);
  if (h) ::SendMessageW(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : L""));
}
// A missing control reads as empty text with length 0, so the result doesn't tell it from an empty
// one.
UINT CWnd::GetDlgItemText(int id, CString& text) const {
  HWND h = ::GetDlgItem(m_hWnd, id);
  text = h ? h->text.c_str() : L"";
  return static_cast<UINT>(text.GetLength());
}
void CWnd::CheckDlgButton(int id, UINT check) {
  HWND h = ::GetDlgItem(m_hWnd, id);
  if (h) ::SendMessageW(h, BM_SETCHECK, check, 0);
}
UINT CWnd::IsDlgButtonChecked(int id) const {
  HWND h = ::GetDlgItem(m_hWnd, id);
  return h ? static_cast<UINT>(::SendMessageW(h, BM_GETCHECK, 0, 0)) : 0;
}
BOOL CWnd::IsWindow() const { return ::IsWindow(m_hWnd); }
