#pragma once
// The host's dialog bases. Dialogs that take a value from the drawing hide
// themselves around the pick: BeginEditorCommand hides the dialog and gives
// the host's frame back to the user, CompleteEditorCommand shows it again.
#include "win/dialog.h"

class CAdUiBaseDialog : public CDialog {
  DECLARE_DYNAMIC(CAdUiBaseDialog)
 public:
  CAdUiBaseDialog() = default;
  explicit CAdUiBaseDialog(UINT templateId, CWnd* parent = nullptr) : CDialog(templateId, parent) {}

  // Hides the dialog for a pick in the drawing.
  void BeginEditorCommand();
  // Shows the dialog again after the pick.
  void CompleteEditorCommand(BOOL restoreDialogs = TRUE);
  bool InEditorCommand() const { return inEditor_; }

 private:
  bool inEditor_ = false;
  bool frameWasEnabled_ = false;
};

class CAdUiDialog : public CAdUiBaseDialog {
  DECLARE_DYNAMIC(CAdUiDialog)
 public:
  CAdUiDialog() = default;
  explicit CAdUiDialog(UINT templateId, CWnd* parent = nullptr) : CAdUiBaseDialog(templateId, parent) {}
};

class CAcUiDialog : public CAdUiDialog {
  DECLARE_DYNAMIC(CAcUiDialog)
 public:
  CAcUiDialog() = default;
  explicit CAcUiDialog(UINT templateId, CWnd* parent = nullptr) : CAdUiDialog(templateId, parent) {}
};
