/*
 * Keeps a list of project paths, the latest first, behind a combo box whose click opens a popup
 * menu in place of the usual drop-down. The list is read from the registry when the control is
 * constructed and written back when it is destroyed, so changes in between live in memory alone.
 * Menu choices come back as command ids, which lead to loading or saving the shared g_project. A
 * project opened through the file dialog moves to the front of the list, while a recent one that
 * fails to load is dropped from it.
 */
#include "export/project_picker.h"

#include "host/aced.h"
#include "kernel/regprop.h"
#include "utility/project.h"
#include "win/afx.h"
#include "win/filedialog.h"

namespace {
const wchar_t kProperty[] = L"ProjectBar";
const wchar_t kValue[] = L"RecentProject";
const wchar_t kNoFolder[] = L"导出工程文件夹";

// HKEY_CURRENT_USER keeps the list separate for each Windows user. The constructor and the
// destructor both come through here, so they read and write the same place.
TRegProperty RecentProperty() {
  TRegProperty prop(GetRegLocation() + L"\\Settings", kProperty);
  prop.SetTopRootKey(HKEY_CURRENT_USER);
  return prop;
}
}  // namespace

CString JoinRecentProjects(const TDPtrList<CString>& paths, int max) {
  CString text;
  int written = 0;
  for (int i = 0; written < max && i < paths.Length(); ++i) {
    CString path = *paths[i];
    // A comma would split the path on reading, and a leading quote would be taken for an opening
    // one. A quote further inside a path without commas needs no quoting, since the reader looks
    // for an opening quote at the start of a piece.
    if (path.Find(L',') >= 0 || (!path.IsEmpty() && path[0] == L'"')) {
      // Doubling has to come before wrapping, or the outer quotes would be doubled as well. The
      // path "C:\a,b.zpr" has no quote to double and simply gains one at each end.
      path.Replace(L"\"", L"\"\"");
      path = L"\"" + path + L"\"";
    }
    if (written++) text += L",";
    text += path;
  }
  return text;
}

// Pieces are appended to `paths`, which is not cleared first. A null text counts as empty.
void SplitRecentProjects(const wchar_t* text, TDPtrList<CString>& paths) {
  std::wstring t = text ? text : L"";
  size_t i = 0;
  while (i < t.size()) {
    std::wstring piece;
    if (t[i] == L'"') {
      ++i;
      while (i < t.size()) {
        if (t[i] == L'"') {
          // Two quotes in a row stand for one and the piece goes on; a single one closes it. So
          // the text "a,""b",c gives two pieces: a,"b and then c.
          if (i + 1 < t.size() && t[i + 1] == L'"') {
            piece += L'"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        piece += t[i++];
      }
      while (i < t.size() && t[i] != L',') piece += t[i++];  // text after a closing quote stays
    } else {
      while (i < t.size() && t[i] != L',') piece += t[i++];
    }
    // At the end of the text this steps one past the size, which the loop's < test still handles.
    ++i;  // the comma
    if (!piece.empty()) paths.Append(new CString(piece));
  }
}

BEGIN_MESSAGE_MAP(TFileTreeComboBox, CComboBox)
ON_WM_LBUTTONDOWN()
ON_COMMAND_RANGE(0, 100, OnMenuCommand)
ON_WM_MEASUREITEM()
END_MESSAGE_MAP()

TFileTreeComboBox::TFileTreeComboBox() {
  CString stored;
  if (RecentProperty().GetValue(kValue, stored)) SplitRecentProjects(stored, m_recent);
}

TFileTreeComboBox::~TFileTreeComboBox() {
  RecentProperty().SetValue(kValue, JoinRecentProjects(m_recent, kMaxRecent), false);
  m_recent.RemoveAll();
  m_menu.DestroyMenu();
}

void TFileTreeComboBox::OnLButtonDown(UINT, CPoint) {
  CMenu recent;
  recent.CreatePopupMenu();
  // Ids 4 to 11 stand for entries 0 to 7. OnMenuCommand has the same range written out, so a
  // change of kMaxRecent must be made there too.
  for (int i = 0; i < kMaxRecent && i < m_recent.Length(); ++i)
    recent.AppendMenu(MF_STRING, static_cast<UINT_PTR>(4 + i), *m_recent[i]);

  // The member is reused for each click, so the previous menu and its submenu are destroyed before
  // a new handle is attached.
  m_menu.DestroyMenu();
  m_menu.Attach(::CreatePopupMenu());
  CString text;
  GetWindowText(text);
  // The current project is shown as a checked entry with id 0, which OnMenuCommand ignores. The
  // placeholder text does not count as a project.
  if (!text.IsEmpty() && text != kNoFolder) {
    m_menu.AppendMenu(MF_STRING | MF_CHECKED, 0, text);
    m_menu.AppendMenu(MF_SEPARATOR);
  }
  m_menu.AppendMenu(MF_STRING, 1, L"打开工程...");
  // Detach passes the submenu to m_menu, which destroys it along with itself. Otherwise `recent`
  // would also destroy it on leaving this function.
  m_menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(recent.Detach()), L"最近工程");
  m_menu.AppendMenu(MF_SEPARATOR);
  m_menu.AppendMenu(MF_STRING, 2, L"保存工程");

  CRect rect;
  GetClientRect(&rect);
  ClientToScreen(&rect);
  m_menu.TrackPopupMenu(0, rect.left, rect.bottom - 2, this);
}

void TFileTreeComboBox::OnMenuCommand(UINT id) {
  if (id == 1) OpenProjectFile();
  else if (id == 2) SaveProject();
  else if (id >= 4 && id <= 11) OpenRecentProject(static_cast<int>(id) - 4);
}

void TFileTreeComboBox::OnMeasureItem(int id, LPMEASUREITEMSTRUCT item) {
  if (id == 1) m_menu.MeasureItem(item);
  else Default();
}

void TFileTreeComboBox::OpenProjectFile() {
  CFileDialog dialog(TRUE, L"zpr", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, L"工程文件(*.zpr)|*.zpr||",
                     acedGetAcadFrame(), 0, TRUE);
  if (dialog.DoModal() != IDOK) return;
  CString path = dialog.GetPathName();
  if (!g_project.Load(path)) {
    m_bProjectLoaded = false;
    return;
  }
  ShowProjectName();
  AddRecentProject(path);
  m_bProjectLoaded = true;
  g_project.RefreshQZProjectBar();
}

void TFileTreeComboBox::OpenRecentProject(int index) {
  if (index < 0 || index >= m_recent.Length()) return;
  if (!g_project.Load(*m_recent[index])) {
    // A path that cannot be loaded leaves the list, so the menu stops offering it. A successful
    // reopening does not change the order.
    m_recent.RemoveAt(index);
    m_bProjectLoaded = false;
    return;
  }
  ShowProjectName();
  g_project.RefreshQZProjectBar();
  m_bProjectLoaded = true;
}

void TFileTreeComboBox::SaveProject() { g_project.Save(); }

void TFileTreeComboBox::ShowProjectName() {
  CString name;
  if (!g_project.GetProjectName(name)) return;
  SendMessage(CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(name.GetString()));
  SendMessage(CB_SETCURSEL, 0, 0);
}

// Entries that differ in case alone count as the same path, so the new one replaces them. `path`
// must not point into an entry of m_recent, as that entry may be removed before the copy is made
// at the end.
void TFileTreeComboBox::AddRecentProject(const wchar_t* path) {
  CString lower = path;
  lower.MakeLower();
  // The index advances only when nothing was removed, because RemoveAt moves the next entry into
  // place i.
  for (int i = 0; i < m_recent.Length();) {
    CString entry = *m_recent[i];
    if (entry.MakeLower() == lower) m_recent.RemoveAt(i);
    else ++i;
  }
  m_recent.InsertAt(0, new CString(path));
}
