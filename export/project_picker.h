#pragma once
// The project row of the export dialog: looks like a drop-down list, but a
// click opens a menu to open a project file, reopen a recent one or save
// the open project. The recent projects are kept in the registry.
#include "kernel/tlist.h"
#include "win/controls.h"
#include "win/menu.h"

class TFileTreeComboBox : public CComboBox {
 public:
  TFileTreeComboBox();
  ~TFileTreeComboBox() override;

  CMenu m_menu;
  TDPtrList<CString> m_recent;  // owns the full paths, the most recent first
  bool m_bProjectLoaded = false;

  void OpenProjectFile();
  void OpenRecentProject(int index);
  void SaveProject();
  void ShowProjectName();
  void AddRecentProject(const wchar_t* path);

  // Entries shown in the menu and stored.
  static constexpr int kMaxRecent = 8;

 protected:
  void OnLButtonDown(UINT flags, CPoint point);
  void OnMenuCommand(UINT id);
  void OnMeasureItem(int id, LPMEASUREITEMSTRUCT item);
  DECLARE_MESSAGE_MAP()
};

// The stored recent list: paths joined by ",", a path holding "," or
// starting with a quote written in quotes ("" for a quote); at most `max`.
CString JoinRecentProjects(const TDPtrList<CString>& paths, int max);
// Splits a stored recent list; empty pieces are skipped. Lists written
// before quoting are read the same way.
void SplitRecentProjects(const wchar_t* text, TDPtrList<CString>& paths);
