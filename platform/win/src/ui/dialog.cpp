/*
 * Builds dialogs from text templates and runs them from action lines read one at a time. The
 * template is found through the folder registered for the module, parsed, and turned into a window
 * with child controls; WM_INITDIALOG then copies the members into the controls. DoModal alternates
 * between posted messages and action lines until EndModalLoop clears the continue flag. The DDX
 * functions carry values between members and controls in the direction that UpdateData sets. A
 * module's folder has to be registered before its dialogs can be created.
 */
#include "win/dialog.h"

#include <cwchar>
#include <fstream>
#include <map>
#include <sstream>

#include "win/afx.h"
#include "win/console.h"
#include "win/format.h"
#include "win/module.h"
#include "win/wstr.h"
#include "text.h"

IMPLEMENT_DYNAMIC(CDialog, CWnd)
BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_COMMAND(IDOK, OnOK)
ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

namespace win {
namespace ui {
void RegisterDialog(HWND dialog);
}

namespace {
// A static inside the function is built on first use, so modules can register while other globals
// are still being constructed.
std::map<HINSTANCE, std::string>& Folders() {
  static std::map<HINSTANCE, std::string> folders;
  return folders;
}

// Dialog units to pixels, for the template's 9-point font.
int Px(int du) { return du * 3 / 2; }

struct KindInfo {
  const wchar_t* keyword;
  const wchar_t* className;
  DWORD style;
};
// CHECKBOX and RADIOBUTTON get the automatic styles, so ControlProc changes their check mark by
// itself on a click.
const KindInfo kKinds[] = {
    {L"PUSHBUTTON", L"Button", BS_PUSHBUTTON | WS_TABSTOP},
    {L"DEFPUSHBUTTON", L"Button", BS_DEFPUSHBUTTON | WS_TABSTOP},
    {L"CHECKBOX", L"Button", BS_AUTOCHECKBOX | WS_TABSTOP},
    {L"RADIOBUTTON", L"Button", BS_AUTORADIOBUTTON},
    {L"GROUPBOX", L"Button", BS_GROUPBOX},
    {L"EDIT", L"Edit", WS_BORDER | WS_TABSTOP},
    {L"LTEXT", L"Static", SS_LEFT},
    {L"COMBOBOX", L"ComboBox", WS_TABSTOP},
    {L"LISTBOX", L"ListBox", WS_BORDER | WS_TABSTOP},
    {L"LISTVIEW", L"SysListView32", WS_BORDER | WS_TABSTOP},
    {L"TREEVIEW", L"SysTreeView32", WS_BORDER | WS_TABSTOP},
};

// The `remove` bits are cleared before the `add` bits are set, so a flag can replace a value and
// not just switch a bit on.
struct FlagInfo {
  const wchar_t* word;
  DWORD add;
  DWORD remove;
};
// The combo box kind is one number in the two low bits, so its three flags remove 3 first. A box
// that starts as CBS_DROPDOWN, 2, becomes 3 with DROPDOWNLIST; OR-ing in SIMPLE without the
// removal would also give 3 instead of 1. When flags conflict, the later one wins.
const FlagInfo kFlags[] = {
    {L"TABSTOP", WS_TABSTOP, 0},   {L"NOTABSTOP", 0, WS_TABSTOP},      {L"GROUP", WS_GROUP, 0},
    {L"VSCROLL", WS_VSCROLL, 0},   {L"HSCROLL", WS_HSCROLL, 0},        {L"BORDER", WS_BORDER, 0},
    {L"HIDDEN", 0, WS_VISIBLE},    {L"DISABLED", WS_DISABLED, 0},      {L"SIMPLE", CBS_SIMPLE, 3},
    {L"DROPDOWN", CBS_DROPDOWN, 3}, {L"DROPDOWNLIST", CBS_DROPDOWNLIST, 3}, {L"SORT", CBS_SORT, 0},
    {L"AUTOHSCROLL", ES_AUTOHSCROLL, 0}, {L"MULTILINE", ES_MULTILINE, 0}, {L"READONLY", ES_READONLY, 0},
    {L"REPORT", LVS_REPORT, 0},    {L"SINGLESEL", LVS_SINGLESEL, 0},   {L"SHOWSELALWAYS", LVS_SHOWSELALWAYS, 0},
    {L"HASLINES", TVS_HASLINES, 0}, {L"HASBUTTONS", TVS_HASBUTTONS, 0}, {L"LINESATROOT", TVS_LINESATROOT, 0},
    {L"ETCHEDHORZ", SS_ETCHEDHORZ, 0},
};
const FlagInfo kDialogFlags[] = {
    {L"POPUP", WS_POPUP, 0},   {L"CAPTION", WS_CAPTION, 0},        {L"SYSMENU", WS_SYSMENU, 0},
    {L"MODALFRAME", DS_MODALFRAME, 0}, {L"CHILD", WS_CHILD, 0}, {L"VISIBLE", WS_VISIBLE, 0},
};

// Whitespace-separated tokens; "..." is one token with "" for a quote.
bool Tokenize(const std::wstring& line, std::vector<std::wstring>& out, std::vector<bool>& quoted) {
  // `quoted` runs parallel to `out`, so the parser can tell "#" or an empty text in quotes from a
  // bare word. The text "a ""b""" becomes the single token a "b".
  size_t i = 0, n = line.size();
  while (i < n) {
    while (i < n && (line[i] == L' ' || line[i] == L'\t')) ++i;
    if (i >= n) break;
    if (line[i] == L'"') {
      std::wstring t;
      ++i;
      bool closed = false;
      while (i < n) {
        if (line[i] == L'"') {
          if (i + 1 < n && line[i + 1] == L'"') {
            t += L'"';
            i += 2;
            continue;
          }
          ++i;
          closed = true;
          break;
        }
        t += line[i++];
      }
      if (!closed) return false;
      out.push_back(t);
      quoted.push_back(true);
    } else {
      size_t b = i;
      while (i < n && line[i] != L' ' && line[i] != L'\t') ++i;
      out.push_back(line.substr(b, i - b));
      quoted.push_back(false);
    }
  }
  return true;
}

bool ToInt(const std::wstring& s, int& v) {
  if (s.empty()) return false;
  wchar_t* end = nullptr;
  long n = std::wcstol(s.c_str(), &end, 10);
  // The whole token must be a number: for "12a" the conversion stops at the a, and the token is
  // refused.
  if (*end) return false;
  v = static_cast<int>(n);
  return true;
}

template <size_t N>
bool ApplyFlag(const FlagInfo (&table)[N], const std::wstring& word, DWORD& style) {
  for (const auto& f : table)
    if (CompareNoCase(word, f.word) == 0) {
      style = (style & ~f.remove) | f.add;
      return true;
    }
  return false;
}
}  // namespace

// Reads one statement per line and stops at the first error, which carries the line number.
// Nothing is returned from a partly valid template.
std::optional<DialogTemplate> ParseDialogTemplate(const std::wstring& text, std::string& error) {
  DialogTemplate t;
  bool haveHead = false;
  std::wistringstream in(text);
  std::wstring line;
  int number = 0;
  auto fail = [&](const std::string& why) {
    error = "line " + std::to_string(number) + ": " + why;
    return std::nullopt;
  };
  while (std::getline(in, line)) {
    ++number;
    // std::getline splits at the line feed only, so a file with Windows line ends leaves a
    // carriage return here.
    if (!line.empty() && line.back() == L'\r') line.pop_back();
    std::vector<std::wstring> tok;
    std::vector<bool> quoted;
    if (!Tokenize(line, tok, quoted)) return fail("unterminated string");
    // A bare token has at least one character, so reading its first one is fine; a quoted token
    // may be empty and is excluded first.
    if (tok.empty() || (!quoted[0] && tok[0][0] == L'#')) continue;
    std::wstring key = ToUpper(tok[0]);
    if (key == L"DIALOG") {
      if (tok.size() != 4 || !ToInt(tok[1], t.id) || !ToInt(tok[2], t.width) || !ToInt(tok[3], t.height))
        return fail("DIALOG id width height");
      haveHead = true;
    } else if (!haveHead) {
      return fail("the template must start with DIALOG");
    } else if (key == L"CAPTION") {
      if (tok.size() != 2) return fail("CAPTION \"text\"");
      t.caption = tok[1];
    } else if (key == L"FONT") {
      if (tok.size() != 3 || !ToInt(tok[1], t.fontSize)) return fail("FONT size \"name\"");
      t.fontName = tok[2];
    } else if (key == L"STYLE") {
      for (size_t i = 1; i < tok.size(); ++i)
        if (!ApplyFlag(kDialogFlags, tok[i], t.style)) return fail("unknown dialog style " + Utf8FromWide(tok[i]));
    } else if (key == L"CONTROL") {
      DialogControl c;
      // The text is compulsory and must be quoted, even when empty, so a forgotten text is
      // reported and the first flag is not taken for it.
      if (tok.size() < 8 || !ToInt(tok[1], c.id) || !ToInt(tok[3], c.x) || !ToInt(tok[4], c.y) ||
          !ToInt(tok[5], c.width) || !ToInt(tok[6], c.height) || !quoted[7])
        return fail("CONTROL id KIND x y width height \"text\" [flags]");
      const KindInfo* kind = nullptr;
      for (const auto& k : kKinds)
        if (CompareNoCase(tok[2], k.keyword) == 0) kind = &k;
      if (!kind) return fail("unknown control kind " + Utf8FromWide(tok[2]));
      c.kind = ToUpper(tok[2]);
      c.className = kind->className;
      c.style = WS_CHILD | WS_VISIBLE | kind->style;
      // Sets the default kind before the flags are applied, so that a flag can still change it.
      if (c.className == L"ComboBox") c.style |= CBS_DROPDOWN;
      c.text = tok[7];
      for (size_t i = 8; i < tok.size(); ++i)
        if (!ApplyFlag(kFlags, tok[i], c.style)) return fail("unknown control flag " + Utf8FromWide(tok[i]));
      t.controls.push_back(c);
    } else {
      return fail("unknown statement " + Utf8FromWide(tok[0]));
    }
  }
  // Reached without a head only when every line was blank or a comment, since any other first
  // statement has already failed.
  if (!haveHead) {
    error = "empty template";
    return std::nullopt;
  }
  return t;
}

// Registering a module again replaces its folder, and a null module is ignored.
void RegisterResourceFolder(HINSTANCE module, const std::string& folder) {
  if (module) Folders()[module] = folder;
}

std::string ResourceFolder(HINSTANCE module) {
  auto it = Folders().find(module);
  return it == Folders().end() ? std::string() : it->second;
}

std::optional<DialogTemplate> LoadDialogTemplate(HINSTANCE module, int id, std::string& error) {
  std::string folder = ResourceFolder(module);
  if (folder.empty()) {
    error = "the current resource handle has no resources";
    return std::nullopt;
  }
  // Folder "res" and id 101 give "res/dialog/101.dlg".
  std::string path = folder + "/dialog/" + std::to_string(id) + ".dlg";
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "no dialog template " + std::to_string(id) + " in " + folder;
    return std::nullopt;
  }
  std::ostringstream bytes;
  bytes << in.rdbuf();
  std::string b = bytes.str();
  // A UTF-8 byte order mark would stick to the first keyword, and DIALOG would not be recognised.
  if (b.size() >= 3 && b.compare(0, 3, "\xEF\xBB\xBF") == 0) b.erase(0, 3);
  auto t = ParseDialogTemplate(WideFromUtf8(b), error);
  if (!t) {
    error = path + ": " + error;
    return std::nullopt;
  }
  // The number in the file must agree with its name, which catches a template copied without
  // changing its id.
  if (t->id != id) {
    error = path + ": the template is numbered " + std::to_string(t->id);
    return std::nullopt;
  }
  return t;
}

// One frame is shared by all callers. It is created on first use, and again if its window has
// gone, and it acts as owner for modal dialogs without a parent.
CWnd* MainFrame() {
  static CWnd frame;
  if (!frame.m_hWnd) frame.CreateEx(L"QzHostFrame", L"CadHost", WS_OVERLAPPED | WS_VISIBLE, RECT{0, 0, 1280, 800}, nullptr, 0);
  return &frame;
}
}  // namespace win

// CDialog
CDialog::CDialog(UINT templateId, CWnd* parent) : m_nIDTemplate(templateId), m_pParentWnd(parent) {}

CDialog::~CDialog() {
  if (m_hWnd) DestroyWindow();
}

// Creates the window hidden and fills it with controls before attaching it, so the controls exist
// when WM_INITDIALOG arrives.
BOOL CDialog::CreateFromTemplate(CWnd* parent) {
  std::string error;
  auto t = win::LoadDialogTemplate(AfxGetResourceHandle(), static_cast<int>(m_nIDTemplate), error);
  if (!t) {
    win::Console().Write(win::Format(L"\n[对话框 %d 无法创建: %s]", static_cast<int>(m_nIDTemplate),
                                     win::WideFromUtf8(error).c_str()));
    return FALSE;
  }
  if (parent) m_pParentWnd = parent;
  // A template of 200 by 100 units becomes 300 by 150 pixels, here from (100, 100) to (400, 250).
  RECT r{100, 100, 100 + win::Px(t->width), 100 + win::Px(t->height)};
  // A dialog is a top-level window; its owner only stays disabled while it is modal.
  HWND h = win::CreateWindowRecord(L"#32770", t->caption, (t->style & ~WS_VISIBLE) | WS_POPUP, r, nullptr, 0);
  for (const auto& c : t->controls) {
    // Converts the edges and not the width, so controls that touch in the template still touch
    // after rounding.
    RECT cr{win::Px(c.x), win::Px(c.y), win::Px(c.x + c.width), win::Px(c.y + c.height)};
    HWND ch = win::CreateWindowRecord(c.className, c.text, c.style, cr, h, c.id);
    // The window record owns this wrapper, so the control has an object even if the dialog binds
    // no member to it.
    ch->ownObject = win::NewControlObject(c.className);
    ch->object = ch->ownObject.get();
    ch->ownObject->m_hWnd = ch;
  }
  Attach(h);
  win::ui::RegisterDialog(h);
  return TRUE;
}

// Returns -1 if the dialog cannot be created, otherwise the result passed to EndModalLoop.
INT_PTR CDialog::DoModal() {
  if (!CreateFromTemplate(m_pParentWnd)) return -1;
  m_bModal = true;
  // Set before WM_INITDIALOG, so a handler can end the dialog there; it is then never shown.
  m_bContinueModal = true;
  m_nModalResult = -1;
  CWnd* owner = m_pParentWnd ? m_pParentWnd : win::MainFrame();
  // Remembered so that an owner already disabled by someone else is not enabled at the end.
  bool ownerWasEnabled = owner->IsWindowEnabled();
  if (ownerWasEnabled) owner->EnableWindow(FALSE);
  SendMessage(WM_INITDIALOG, 0, 0);
  if (m_bContinueModal && m_hWnd) ShowWindow(SW_SHOW);
  auto& console = win::Console();
  while (m_hWnd) {
    win::PumpPostedMessages();
    // Checked after the posted messages, since one of them may have ended the dialog, and before
    // another action line is used up.
    if (!ContinueModal()) break;
    win::ui::FlushChanges();
    std::string error;
    auto line = win::ui::ReadActionLine("a modal dialog", error);
    if (!line) {
      if (!error.empty()) console.ReportScriptFault(error);
      // No one left to act: the dialog is closed, and ended if it refuses.
      SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
      win::PumpPostedMessages();
      if (m_bContinueModal) EndModalLoop(IDCANCEL);
      continue;
    }
    // A failed action cancels the dialog, so that later lines do not act on a dialog in an
    // unexpected state.
    if (!win::ui::DoAction(*line, error)) {
      console.ReportScriptFault(error);
      EndModalLoop(IDCANCEL);
    }
  }
  win::ui::FlushChanges();
  if (m_hWnd) {
    CString caption;
    GetWindowText(caption);
    console.Write((L"\n[关闭 " + caption + L"]").str());
  }
  // The owner is enabled before the dialog goes, the usual Win32 order, so that it can become
  // active again.
  if (ownerWasEnabled) owner->EnableWindow(TRUE);
  if (m_hWnd) DestroyWindow();
  m_bModal = false;
  return m_nModalResult;
}

BOOL CDialog::Create(UINT templateId, CWnd* parent) {
  if (m_hWnd) return FALSE;
  m_nIDTemplate = templateId;
  if (!CreateFromTemplate(parent)) return FALSE;
  SendMessage(WM_INITDIALOG, 0, 0);
  if (m_hWnd && (m_hWnd->style & WS_VISIBLE)) {
    m_hWnd->style &= ~WS_VISIBLE;
    ShowWindow(SW_SHOW);
  }
  // Tested again because the WM_INITDIALOG handler may have destroyed the window.
  return m_hWnd != nullptr;
}

LRESULT CDialog::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) return OnInitDialog();
  if (message == WM_SHOWWINDOW && wParam && m_hWnd) {
    m_hWnd->shown = true;
    win::ui::PrintDialog(m_hWnd);
    return 0;
  }
  return CWnd::DefWindowProc(message, wParam, lParam);
}

BOOL CDialog::OnInitDialog() {
  // Copies the members into the controls, so values set before the dialog opens appear in it.
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::OnOK() {
  // A failed check keeps the dialog open for correction.
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::EndDialog(int result) {
  // A modal dialog is only marked as ended, and DoModal destroys its window after the loop. A
  // modeless one is hidden and its window lives on.
  if (m_bModal) {
    EndModalLoop(result);
  } else {
    m_nModalResult = result;
    ShowWindow(SW_HIDE);
  }
}

BOOL CDialog::ContinueModal() { return m_bContinueModal ? TRUE : FALSE; }

void CDialog::EndModalLoop(int result) {
  m_nModalResult = result;
  m_bContinueModal = false;
}

// TRUE reads the controls into the members, FALSE writes the members out. The result is FALSE if a
// step of the exchange failed.
BOOL CDialog::UpdateData(BOOL saveAndValidate) {
  CDataExchange dx(this, saveAndValidate);
  DoDataExchange(&dx);
  return dx.m_bFailed ? FALSE : TRUE;
}

void CDialog::DoDataExchange(CDataExchange*) {}

// Data exchange
namespace {
HWND Item(CDataExchange* pDX, int id) { return pDX && pDX->m_pDlgWnd ? ::GetDlgItem(pDX->m_pDlgWnd->m_hWnd, id) : nullptr; }

bool ReadText(CDataExchange* pDX, int id, std::wstring& text) {
  HWND h = Item(pDX, id);
  if (!h) {
    pDX->Fail();
    return false;
  }
  text = h->text;
  return true;
}

void WriteText(CDataExchange* pDX, int id, const std::wstring& text) {
  HWND h = Item(pDX, id);
  if (h) ::SendMessageW(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
  else pDX->Fail();
}

}  // namespace

void DDX_Control(CDataExchange* pDX, int id, CWnd& control) {
  // The exchange runs on every UpdateData, but a member can be bound just once.
  if (control.m_hWnd) return;
  HWND h = Item(pDX, id);
  if (!h || !control.SubclassWindow(h)) pDX->Fail();
}

void DDX_Text(CDataExchange* pDX, int id, CString& value) {
  if (pDX->m_bSaveAndValidate) {
    std::wstring t;
    if (ReadText(pDX, id, t)) value = t.c_str();
  } else {
    WriteText(pDX, id, value.str());
  }
}

void DDX_Text(CDataExchange* pDX, int id, int& value) {
  if (!pDX->m_bSaveAndValidate) {
    WriteText(pDX, id, win::Format(L"%d", value));
    return;
  }
  std::wstring t;
  if (!ReadText(pDX, id, t)) return;
  t = win::ui::Trim(t);
  wchar_t* end = nullptr;
  long n = t.empty() ? 0 : std::wcstol(t.c_str(), &end, 10);
  // Empty text is an error and not 0, and it is tested first because `end` is still null then. The
  // range check matters where long is wider than int, as for 3000000000. On failure the member
  // keeps its old value.
  if (t.empty() || *end || n < INT32_MIN || n > INT32_MAX) {
    AfxMessageBox(L"请输入一个整数。", MB_ICONEXCLAMATION);
    pDX->Fail();
    return;
  }
  value = static_cast<int>(n);
}

void DDX_Text(CDataExchange* pDX, int id, double& value) {
  if (!pDX->m_bSaveAndValidate) {
    // Fifteen significant digits hide binary rounding, so 0.1 is shown as 0.1.
    WriteText(pDX, id, win::Format(L"%.15g", value));
    return;
  }
  std::wstring t;
  if (!ReadText(pDX, id, t)) return;
  t = win::ui::Trim(t);
  wchar_t* end = nullptr;
  double d = t.empty() ? 0 : std::wcstod(t.c_str(), &end);
  if (t.empty() || *end) {
    AfxMessageBox(L"请输入一个数字。", MB_ICONEXCLAMATION);
    pDX->Fail();
    return;
  }
  value = d;
}

void DDX_Check(CDataExchange* pDX, int id, int& value) {
  HWND h = Item(pDX, id);
  if (!h) {
    pDX->Fail();
    return;
  }
  // The number is passed on unchanged both ways, so the member holds the button's check state.
  if (pDX->m_bSaveAndValidate) value = static_cast<int>(::SendMessageW(h, BM_GETCHECK, 0, 0));
  else ::SendMessageW(h, BM_SETCHECK, static_cast<WPARAM>(value), 0);
}
