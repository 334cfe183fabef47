/*
 * Hides a dialog while the user works in the editor and shows it again on request; inEditor_ pairs
 * the two calls, so a repeated begin or unmatched complete does nothing, and a frame that was
 * disabled is disabled again.
 */
#include "host/adui.h"

#include "host/aced.h"

IMPLEMENT_DYNAMIC(CAdUiBaseDialog, CDialog)
IMPLEMENT_DYNAMIC(CAdUiDialog, CAdUiBaseDialog)
IMPLEMENT_DYNAMIC(CAcUiDialog, CAdUiDialog)

void CAdUiBaseDialog::BeginEditorCommand() {
  if (inEditor_ || !m_hWnd) return;
  win::ui::FlushChanges();
  inEditor_ = true;
  CWnd* frame = acedGetAcadFrame();
  frameWasEnabled_ = frame->IsWindowEnabled();
  ShowWindow(SW_HIDE);
  frame->EnableWindow(TRUE);
  frame->SetFocus();
}

void CAdUiBaseDialog::CompleteEditorCommand(BOOL restoreDialogs) {
  if (!inEditor_) return;
  inEditor_ = false;
  CWnd* frame = acedGetAcadFrame();
  if (!frameWasEnabled_) frame->EnableWindow(FALSE);
  if (restoreDialogs && m_hWnd) {
    ShowWindow(SW_SHOW);
    SetFocus();
  }
}
