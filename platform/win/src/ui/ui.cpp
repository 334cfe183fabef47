// What the user sees of the dialogs in the transcript, and the script's
// dialog actions.
#include <algorithm>

#include "win/console.h"
#include "win/dialog.h"
#include "win/format.h"
#include "win/wstr.h"
#include "text.h"

namespace win {
namespace ui {
namespace {
// Kept in order of registration and not freed, so that it can still be used while static objects
// are destroyed at exit.
std::vector<HWND>& Dialogs() {
  static auto* dialogs = new std::vector<HWND>;
  return *dialogs;
}

// Looks at the window's own style bit alone; a hidden parent makes no difference here, unlike in
// CWnd::IsWindowVisible.
bool Visible(HWND h) { return IsWindow(h) && (h->style & WS_VISIBLE); }

// Labels commonly share IDC_STATIC, so their id would name no single control.
std::wstring IdText(HWND h) { return h->id == IDC_STATIC ? L"-" : std::to_wstring(h->id); }

// Marks a node "+ " when collapsed, "- " when expanded and with blanks when it has no children; "
// *" follows the selected one. Children of a collapsed node are left out, so expanding it changes
// the text that FlushChanges compares.
void DescribeTree(const TreeData& d, const std::vector<TreeNode*>& level, int depth, std::wstring& out) {
  for (const TreeNode* n : level) {
    out += L"\n" + std::wstring(6 + depth * 2, L' ') + (n->children.empty() ? L"  " : (n->expanded ? L"- " : L"+ "));
    out += n->text;
    if (d.selected == n) out += L" *";
    if (n->expanded) DescribeTree(d, n->children, depth + 1, out);
  }
}

// Turns a 1-based "#3" into index 2. "#0" also succeeds and gives -1, so callers must check the
// range.
bool ToIndex(const std::wstring& s, int& index) {
  if (s.size() < 2 || s[0] != L'#') return false;
  for (size_t i = 1; i < s.size(); ++i)
    if (s[i] < L'0' || s[i] > L'9') return false;
  index = _wtoi(s.c_str() + 1) - 1;
  return true;
}

// The next reference (an id, or a control's text, quoted when it has blanks).
std::wstring TakeRef(std::wstring& rest) {
  rest = Trim(rest);
  std::wstring ref;
  if (!rest.empty() && rest[0] == L'"') {
    size_t close = rest.find(L'"', 1);
    // Without a closing quote the whole remainder becomes the reference.
    ref = rest.substr(1, close == std::wstring::npos ? std::wstring::npos : close - 1);
    rest = close == std::wstring::npos ? L"" : rest.substr(close + 1);
  } else {
    size_t sp = rest.find_first_of(L" \t");
    ref = rest.substr(0, sp);
    rest = sp == std::wstring::npos ? L"" : rest.substr(sp + 1);
  }
  // Drops the separating blank and no more, because what follows may be text to set: after a
  // quoted reference, further blanks belong to it.
  if (!rest.empty() && (rest[0] == L' ' || rest[0] == L'\t')) rest = rest.substr(1);
  return ref;
}

// A reference made of digits and minus signs is compared with ids, and anything else with the
// shown text, ignoring case. Direct children are tried in creation order and the first match wins,
// so a control whose text is a number has to be named by its id.
HWND FindControl(HWND dialog, const std::wstring& ref) {
  bool numeric = !ref.empty() && ref.find_first_not_of(L"-0123456789") == std::wstring::npos;
  for (HWND c : dialog->children) {
    if (numeric ? c->id == _wtoi(ref.c_str()) : CompareNoCase(StripAmpersand(c->text), ref) == 0) return c;
  }
  return nullptr;
}

void NotifyParent(HWND h, UINT code) {
  // May live on the stack because SendMessageW returns after the handler is done; a handler must
  // not keep the pointer.
  NMHDR nm;
  nm.hwndFrom = h;
  nm.idFrom = static_cast<UINT_PTR>(h->id);
  nm.code = code;
  if (h->parent) SendMessageW(h->parent, WM_NOTIFY, static_cast<WPARAM>(h->id), reinterpret_cast<LPARAM>(&nm));
}

void CommandParent(HWND h, UINT code) {
  if (h->parent) SendMessageW(h->parent, WM_COMMAND, MAKEWPARAM(h->id, code), reinterpret_cast<LPARAM>(h));
}

// Descends one level per part, starting at the roots. "A > B" finds B directly under A, and a part
// without a match ends the search with null. Collapsed nodes are searched too.
TreeNode* FindTreePath(TreeData& d, const std::wstring& path) {
  std::vector<std::wstring> parts = SplitPath(path);
  const std::vector<TreeNode*>* level = &d.roots;
  TreeNode* hit = nullptr;
  for (const auto& part : parts) {
    hit = nullptr;
    for (TreeNode* n : *level)
      if (CompareNoCase(n->text, part) == 0) {
        hit = n;
        break;
      }
    if (!hit) return nullptr;
    level = &hit->children;
  }
  return hit;
}

// Chooses an item of a list-like control; false with a reason when there is none.
bool ChooseItem(HWND c, const std::wstring& item, std::string& error) {
  // Stays -1 when no text matches, so the range checks below catch an unknown name and a bad
  // number alike.
  int index = -1;
  bool byIndex = ToIndex(item, index);
  if (c->className == L"ComboBox" || c->className == L"ListBox") {
    if (!byIndex)
      for (size_t i = 0; i < c->items.size(); ++i)
        if (CompareNoCase(c->items[i].text, item) == 0) {
          index = static_cast<int>(i);
          break;
        }
    if (index < 0 || index >= static_cast<int>(c->items.size())) {
      error = "control " + std::to_string(c->id) + " has no item " + Utf8FromWide(item);
      return false;
    }
    bool combo = c->className == L"ComboBox";
    SendMessageW(c, combo ? CB_SETCURSEL : LB_SETCURSEL, static_cast<WPARAM>(index), 0);
    // The parent hears of the change after the selection is set, so its handler reads the new
    // item.
    CommandParent(c, combo ? CBN_SELCHANGE : LBN_SELCHANGE);
    return true;
  }
  if (c->className == L"SysListView32") {
    ListViewData* d = c->listView.get();
    int rows = d ? static_cast<int>(d->rows.size()) : 0;
    if (!byIndex && d)
      for (int i = 0; i < rows; ++i)
        if (!d->rows[i].texts.empty() && CompareNoCase(d->rows[i].texts[0], item) == 0) {
          index = i;
          break;
        }
    // Without list data rows is 0 and this check fails for each index, so d is not null below.
    if (index < 0 || index >= rows) {
      error = "list " + std::to_string(c->id) + " has no row " + Utf8FromWide(item);
      return false;
    }
    // The choice replaces the former selection, also in a list that had several rows selected.
    for (auto& r : d->rows) r.state &= ~(LVIS_SELECTED | LVIS_FOCUSED);
    d->rows[index].state |= LVIS_SELECTED | LVIS_FOCUSED;
    NotifyParent(c, LVN_ITEMCHANGED);
    return true;
  }
  if (c->className == L"SysTreeView32") {
    TreeNode* n = c->tree ? FindTreePath(*c->tree, item) : nullptr;
    if (!n) {
      error = "tree " + std::to_string(c->id) + " has no item " + Utf8FromWide(item);
      return false;
    }
    c->tree->selected = n;
    // Opens the ancestors, since DescribeTree would not print a selected node below a collapsed
    // one. The node itself keeps its state.
    for (TreeNode* p = n->parent; p; p = p->parent) p->expanded = true;
    NotifyParent(c, TVN_SELCHANGED);
    return true;
  }
  error = "control " + std::to_string(c->id) + " has no items to choose";
  return false;
}

void Echo(const std::wstring& text) { Console().Write(L"\n" + text); }

// Created on first use, so a static initializer in another source file can register a kind before
// this file's own statics are set up.
std::vector<std::pair<std::wstring, ControlKind>>& Kinds() {
  static auto* kinds = new std::vector<std::pair<std::wstring, ControlKind>>;
  return *kinds;
}

// The result points into the vector. Registering a new class may move the entries, so don't keep
// it across RegisterControlKind.
const ControlKind* KindOf(const std::wstring& className) {
  for (const auto& [name, kind] : Kinds())
    if (name == className) return &kind;
  return nullptr;
}

// Tells whether some kind knows the verb; DoAction then checks that the named control's own kind
// does.
bool IsKindVerb(const std::wstring& verb) {
  for (const auto& entry : Kinds())
    if (std::find(entry.second.verbs.begin(), entry.second.verbs.end(), verb) != entry.second.verbs.end()) return true;
  return false;
}

bool HandleActionLine(const std::wstring& line, std::string& error) { return DoAction(line, error); }
// Exists for its initializer, which installs the action handler at program start without a call
// from elsewhere.
[[maybe_unused]] const bool g_installed = [] {
  SetDialogActionHandler(&HandleActionLine);
  return true;
}();
}  // namespace

void RegisterDialog(HWND dialog) { Dialogs().push_back(dialog); }

std::wstring TakeArgument(std::wstring& rest) { return TakeRef(rest); }

void RegisterControlKind(const std::wstring& className, const ControlKind& kind) {
  // Registering a class again replaces its kind, so names stay unique and KindOf finds the latest.
  for (auto& entry : Kinds())
    if (entry.first == className) {
      entry.second = kind;
      return;
    }
  Kinds().emplace_back(className, kind);
}

// A destroyed window's address may come back for a new window.
void ForgetWindow(HWND hwnd) { std::erase(Dialogs(), hwnd); }

// Returns a copy, so callers can run through it even if a dialog is registered or destroyed
// meanwhile. Dialogs in the middle of destruction are left out.
std::vector<HWND> OpenDialogs() {
  std::vector<HWND> out;
  for (HWND h : Dialogs())
    if (IsWindow(h)) out.push_back(h);
  return out;
}

// The most recently registered visible dialog gets the actions, as a dialog opened from another
// one lies on top of it.
HWND ActiveDialog() {
  auto open = OpenDialogs();
  for (auto it = open.rbegin(); it != open.rend(); ++it)
    if (Visible(*it)) return *it;
  return nullptr;
}

// Builds the transcript text of one control; an empty result means there is nothing to show.
// PrintDialog and FlushChanges both use it, and the latter detects changes by comparing this text,
// so a state left out here changes unnoticed. A checked box with id 10 and text "&Save" gives "
// 10 复选框 [√] Save".
std::wstring DescribeControl(HWND h) {
  if (!Visible(h)) return L"";
  std::wstring out = L"  " + IdText(h) + L" ";
  const std::wstring& cls = h->className;
  std::wstring text = StripAmpersand(h->text);
  if (cls == L"Button") {
    // The button types are values of a bit field, not single flags, so they are compared after
    // masking.
    DWORD type = h->style & BS_TYPEMASK;
    if (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX) out += std::wstring(L"复选框 ") + (h->check ? L"[√] " : L"[ ] ") + text;
    else if (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON) out += std::wstring(L"单选框 ") + (h->check ? L"(●) " : L"( ) ") + text;
    else if (type == BS_GROUPBOX) out += L"分组框: " + text;
    else out += L"按钮: " + text;
  } else if (cls == L"Edit") {
    // Shows the raw text, since an '&' in an edit box is part of what was typed.
    out += L"编辑框: " + h->text;
  } else if (cls == L"Static") {
    if (h->style & SS_ETCHEDHORZ) return L"";
    out += L"文本: " + h->text;
  } else if (cls == L"ComboBox" || cls == L"ListBox") {
    out += cls == L"ComboBox" ? L"组合框: " : L"列表框: ";
    if (cls == L"ComboBox") out += h->text;
    out += L" {";
    for (size_t i = 0; i < h->items.size(); ++i) {
      if (i) out += L" | ";
      if (cls == L"ListBox" && static_cast<int>(i) == h->curSel) out += L"*";
      out += h->items[i].text;
    }
    out += L"}";
  } else if (cls == L"SysListView32") {
    out += L"列表:";
    if (const ListViewData* d = h->listView.get()) {
      out += L" [";
      for (size_t i = 0; i < d->columns.size(); ++i) out += (i ? L" | " : L"") + d->columns[i].heading;
      out += L"]";
      for (size_t r = 0; r < d->rows.size(); ++r) {
        out += L"\n      " + std::wstring((d->rows[r].state & LVIS_SELECTED) ? L"* " : L"  ");
        // Rows are padded to the number of columns: two texts under three columns print as "a | b
        // | ". Texts beyond the last column are printed too.
        for (size_t i = 0; i < std::max(d->rows[r].texts.size(), d->columns.size()); ++i)
          out += (i ? L" | " : L"") + (i < d->rows[r].texts.size() ? d->rows[r].texts[i] : std::wstring());
      }
    }
  } else if (cls == L"SysTreeView32") {
    out += L"树:";
    if (h->tree) DescribeTree(*h->tree, h->tree->roots, 0, out);
  } else if (const ControlKind* kind = KindOf(cls); kind && kind->describe) {
    out += kind->describe(h);
  } else {
    out += cls + L": " + text;
  }
  if (h->style & WS_DISABLED) out += L" (不可用)";
  return out;
}

void PrintDialog(HWND dialog) {
  if (!IsWindow(dialog)) return;
  std::wstring out = L"\n[对话框 " + dialog->text + L"]";
  for (HWND c : dialog->children) {
    // Remembering each line here keeps FlushChanges from printing the same state again.
    c->lastPrinted = DescribeControl(c);
    if (!c->lastPrinted.empty()) out += L"\n" + c->lastPrinted;
  }
  Console().Write(out);
}

void FlushChanges() {
  for (HWND d : OpenDialogs()) {
    if (!d->shown || !Visible(d)) continue;
    for (HWND c : d->children) {
      std::wstring now = DescribeControl(c);
      if (now == c->lastPrinted) continue;
      // Stored even when empty: a control that gets hidden prints nothing, but differs again and
      // is printed when it comes back.
      c->lastPrinted = now;
      if (!now.empty()) Console().Write(L"\n" + now);
    }
  }
}

// "@Text 10 Hello" gives the verb "text" and the rest "10 Hello". The verb is lowered for
// comparison, while the rest keeps its case.
void SplitAction(const std::wstring& line, std::wstring& verb, std::wstring& rest) {
  std::wstring t = Trim(line);
  if (!t.empty() && t[0] == L'@') t = t.substr(1);
  size_t sp = t.find_first_of(L" \t");
  verb = ToLower(t.substr(0, sp));
  rest = sp == std::wstring::npos ? L"" : Trim(t.substr(sp + 1));
}

// Returns nothing in two cases: with error untouched when there is no line, and with error set
// when the line is no dialog action. Callers tell them apart by an empty error, so they should
// pass in an empty string.
std::optional<std::wstring> ReadActionLine(const char* waiting, std::string& error) {
  auto line = Console().ReadLine();
  if (!line) return std::nullopt;
  if (!IsDialogAction(*line)) {
    error = std::string(waiting) + " waits for a dialog action (@...), got: " + Utf8FromWide(*line);
    return std::nullopt;
  }
  return line;
}

// Runs one script action on the active dialog. False with a reason means that the script doesn't
// fit the dialog; an action on a hidden or disabled control is merely noted in the transcript and
// counts as done.
bool DoAction(const std::wstring& line, std::string& error) {
  std::wstring verb, rest;
  SplitAction(line, verb, rest);
  HWND dialog = ActiveDialog();
  if (!dialog) {
    error = "no dialog is open for the action " + Utf8FromWide(Trim(line));
    return false;
  }
  // Echoed before acting, so output from the handlers follows the action that caused it.
  Echo(Trim(line));
  if (verb == L"close") {
    SendMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
  } else if (verb == L"show") {
    PrintDialog(dialog);
  } else if (verb == L"menu") {
    // An open popup menu reads its answer itself in TrackPopupMenu, so a @menu line that arrives
    // here has no menu to go to.
    error = "no popup menu is open";
    return false;
  } else if (verb == L"click" || verb == L"check" || verb == L"uncheck" || verb == L"text" || verb == L"select" ||
             verb == L"dblclick" || verb == L"rdblclick") {
    std::wstring ref = TakeRef(rest);
    HWND c = ref.empty() ? nullptr : FindControl(dialog, ref);
    if (!c) {
      error = "the dialog " + Utf8FromWide(dialog->text) + " has no control " + Utf8FromWide(ref);
      return false;
    }
    if (!Visible(c) || !IsWindowEnabled(c)) {
      Console().Write(L"\n  (" + IdText(c) + L" 不可用，操作无效)");
    } else if (verb == L"click") {
      SendMessageW(c, WM_LBUTTONDOWN, 0, 0);
      // The handler for the button press may have destroyed the control.
      if (IsWindow(c)) SendMessageW(c, WM_LBUTTONUP, 0, 0);
    } else if (verb == L"check" || verb == L"uncheck") {
      if (c->className != L"Button") {
        error = "control " + Utf8FromWide(ref) + " is no check box";
        return false;
      }
      // Clicks only when the state has to change: @check on a checked box does nothing. Going
      // through BM_CLICK treats the change as a user's click.
      if ((c->check != 0) != (verb == L"check")) SendMessageW(c, BM_CLICK, 0, 0);
    } else if (verb == L"text") {
      SendMessageW(c, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(rest.c_str()));
      if (c->className == L"Edit") CommandParent(c, EN_CHANGE);
    } else if (verb == L"select") {
      if (!ChooseItem(c, rest, error)) return false;
    } else {  // double clicks, on an item when one is named
      // Without a named item the double click applies to the current selection.
      if (!rest.empty() && !ChooseItem(c, rest, error)) return false;
      bool right = verb == L"rdblclick";
      LPARAM at = 0;
      if (c->className == L"SysTreeView32" && c->tree && c->tree->selected) {
        // Passes the selected node's position in the message, from which a handler can work out
        // the node that was hit.
        CPoint p = CTreeCtrl::ItemPoint(reinterpret_cast<HTREEITEM>(c->tree->selected));
        at = MAKELPARAM(p.x, p.y);
      }
      SendMessageW(c, right ? WM_RBUTTONDBLCLK : WM_LBUTTONDBLCLK, 0, at);
    }
  } else if (IsKindVerb(verb)) {
    std::wstring ref = TakeRef(rest);
    HWND c = ref.empty() ? nullptr : FindControl(dialog, ref);
    const ControlKind* kind = c ? KindOf(c->className) : nullptr;
    // An unknown control, a class without a registered kind and a verb of some other kind all end
    // in this error.
    if (!kind || std::find(kind->verbs.begin(), kind->verbs.end(), verb) == kind->verbs.end()) {
      error = "the dialog " + Utf8FromWide(dialog->text) + " has no control " + Utf8FromWide(ref) + " for @" +
              Utf8FromWide(verb);
      return false;
    }
    if (!Visible(c) || !IsWindowEnabled(c)) Console().Write(L"\n  (" + IdText(c) + L" 不可用，操作无效)");
    else if (!kind->act(c, verb, rest, error)) return false;
  } else {
    error = "unknown dialog action @" + Utf8FromWide(verb);
    return false;
  }
  // Posted messages run before the comparison, so their effects on controls are printed with this
  // action.
  PumpPostedMessages();
  FlushChanges();
  return true;
}
}  // namespace ui
}  // namespace win
