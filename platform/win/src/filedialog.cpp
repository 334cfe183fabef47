/*
 * Runs a file dialog as one question on the console. DoModal prints the prompt, reads a name,
 * completes it with folder and extension, makes the checks asked for in the flags and stores the
 * result in path_. The Get functions just cut up that path, so they are useful after DoModal has
 * returned IDOK.
 */
#include "win/filedialog.h"

#include "win/afx.h"
#include "win/console.h"
#include "win/dialog.h"
#include "win/path.h"
#include "win/wstr.h"

#include <algorithm>

CFileDialog::CFileDialog(BOOL openFileDialog, const wchar_t* defaultExt, const wchar_t* fileName, DWORD flags,
                         const wchar_t* filter, CWnd* parent, DWORD, BOOL vistaStyle)
    : m_pParentWnd(parent), m_bVistaStyle(vistaStyle), open_(openFileDialog), defaultExt_(defaultExt),
      initialName_(fileName), filter_(filter) {
  m_ofn.Flags = flags;
}

// Parts at even positions are descriptions, and the first empty part ends the list:
// "Text|*.txt|All|*.*||" gives "Text; All".
CString CFileDialog::FilterDescription() const {
  // "desc|pattern|desc|pattern||": the descriptions, joined.
  CString out;
  int start = 0, index = 0;
  for (;;) {
    int bar = filter_.Find(L'|', start);
    CString part = bar < 0 ? filter_.Mid(start) : filter_.Mid(start, bar - start);
    if (part.IsEmpty()) break;
    if (index % 2 == 0) {
      if (!out.IsEmpty()) out += L"; ";
      out += part;
    }
    ++index;
    if (bar < 0) break;
    start = bar + 1;
  }
  return out;
}

INT_PTR CFileDialog::DoModal() {
  win::ui::FlushChanges();  // what the dialogs behind it show now
  auto& console = win::Console();
  CString line = L"\n[";
  line += m_ofn.lpstrTitle && *m_ofn.lpstrTitle ? m_ofn.lpstrTitle : (open_ ? L"打开文件" : L"保存文件");
  CString desc = FilterDescription();
  if (!desc.IsEmpty()) line += L" " + desc;
  line += L"]";
  if (m_ofn.lpstrInitialDir && *m_ofn.lpstrInitialDir) line += CString(L" 位置: ") + m_ofn.lpstrInitialDir;
  line += L" 文件名";
  if (!initialName_.IsEmpty()) line += L" <" + initialName_ + L">";
  line += L": ";
  console.Write(line.str());
  auto answer = console.ReadLine();
  // The end of the input and a typed <esc>, in either case, both cancel.
  if (!answer || _wcsicmp(answer->c_str(), L"<esc>") == 0) {
    console.Write(L"*取消*");
    return IDCANCEL;
  }
  win::EchoInput(*answer);
  CString name = answer->c_str();
  name.Trim();
  // An empty line accepts the suggested name, which then goes through the same completion as a
  // typed one.
  if (name.IsEmpty()) name = initialName_;
  if (name.IsEmpty()) {
    console.Write(L"*取消*");
    return IDCANCEL;
  }
  // A leading slash or a colon in second place marks a path of its own, which must not be put
  // behind the initial folder.
  bool rooted = name[0] == L'/' || name[0] == L'\\' || (name.GetLength() > 1 && name[1] == L':');
  if (!rooted && m_ofn.lpstrInitialDir && *m_ofn.lpstrInitialDir) {
    CString dir = m_ofn.lpstrInitialDir;
    if (dir.Right(1) != L"\\" && dir.Right(1) != L"/") dir += L"\\";
    name = dir + name;
  }
  int sep = name.FindOneOf(L"\\/") < 0 ? -1 : std::max(name.ReverseFind(L'\\'), name.ReverseFind(L'/'));
  // Looks for a dot after the last separator alone, so one in a folder name does not count:
  // "C:\v1.2\data" with "txt" becomes "C:\v1.2\data.txt". The existence checks below need this
  // completed name.
  if (name.Mid(sep + 1).Find(L'.') < 0 && !defaultExt_.IsEmpty()) name += L"." + defaultExt_;
  if (open_ && (m_ofn.Flags & OFN_FILEMUSTEXIST) && !win::FileExists(name.str())) {
    AfxMessageBox(name + L"\n找不到文件。\n请检查文件名是否正确。");
    return IDCANCEL;
  }
  if (!open_ && (m_ofn.Flags & OFN_OVERWRITEPROMPT) && win::FileExists(name.str())) {
    // The question reads its own answer, the next line of the console. Anything but yes leaves
    // path_ as it was.
    if (AfxMessageBox(name + L" 已存在。\n要替换它吗?", MB_YESNO | MB_ICONWARNING) != IDYES) return IDCANCEL;
  }
  path_ = name;
  return IDOK;
}

CString CFileDialog::GetFileName() const {
  // Without a separator both searches give -1, so Mid starts at 0 and returns the whole path.
  int sep = std::max(path_.ReverseFind(L'\\'), path_.ReverseFind(L'/'));
  return path_.Mid(sep + 1);
}

CString CFileDialog::GetFileExt() const {
  CString name = GetFileName();
  int dot = name.ReverseFind(L'.');
  return dot < 0 ? CString() : name.Mid(dot + 1);
}

// The last dot counts: "a.tar.gz" has the title "a.tar" and the extension "gz".
CString CFileDialog::GetFileTitle() const {
  CString name = GetFileName();
  int dot = name.ReverseFind(L'.');
  return dot < 0 ? name : name.Left(dot);
}

// The separator itself is dropped: "C:\data\x.txt" gives "C:\data", and "C:\x.txt" gives "C:".
CString CFileDialog::GetFolderPath() const {
  int sep = std::max(path_.ReverseFind(L'\\'), path_.ReverseFind(L'/'));
  return sep < 0 ? CString() : path_.Left(sep);
}
