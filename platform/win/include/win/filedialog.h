#pragma once
// The class library's file dialog. Headless: the dialog shows as one line of
// the transcript and takes the file name from the next script line (empty or
// "<esc>" cancels). A name without an extension gets the default one; a
// relative name is taken in the initial folder when one is set. The line
// shows the title (m_ofn.lpstrTitle) in place of 打开文件/保存文件 and the
// initial folder (m_ofn.lpstrInitialDir) when they are set.
#include "win/cstring.h"
#include "win/types.h"

class CWnd;

#define OFN_READONLY 0x00000001
#define OFN_OVERWRITEPROMPT 0x00000002
#define OFN_HIDEREADONLY 0x00000004
#define OFN_NOCHANGEDIR 0x00000008
#define OFN_ALLOWMULTISELECT 0x00000200
#define OFN_PATHMUSTEXIST 0x00000800
#define OFN_FILEMUSTEXIST 0x00001000
#define OFN_EXPLORER 0x00080000

struct OPENFILENAMEW {
  DWORD Flags = 0;
  const wchar_t* lpstrInitialDir = nullptr;
  const wchar_t* lpstrTitle = nullptr;
};

class CFileDialog {
 public:
  CFileDialog(BOOL openFileDialog, const wchar_t* defaultExt = nullptr, const wchar_t* fileName = nullptr,
              DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, const wchar_t* filter = nullptr,
              CWnd* parent = nullptr, DWORD size = 0, BOOL vistaStyle = TRUE);
  virtual ~CFileDialog() = default;

  virtual INT_PTR DoModal();
  CString GetPathName() const { return path_; }
  CString GetFileName() const;
  CString GetFileExt() const;
  CString GetFileTitle() const;
  CString GetFolderPath() const;

  OPENFILENAMEW m_ofn;
  CWnd* m_pParentWnd;  // owner
  BOOL m_bVistaStyle;

  // Filter text as the user would see it ("支持文件(*.xml,*.qzl)").
  CString FilterDescription() const;
  BOOL IsOpenDialog() const { return open_; }

 private:
  BOOL open_;
  CString defaultExt_;
  CString initialName_;
  CString filter_;
  CString path_;
};
