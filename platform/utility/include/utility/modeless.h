#pragma once
// The utility library's dialog base: runs modal (DoModal) or modeless
// (Create over the host's frame); derived message maps chain to its map.
#include "kernel/glwdialog.h"

class CModelessDialog : public GlwCAcUiDialog {
  DECLARE_DYNAMIC(CModelessDialog)
 public:
  explicit CModelessDialog(UINT templateId, CWnd* parent = nullptr) : GlwCAcUiDialog(templateId, parent) {}
  BOOL OnInitDialog() override;

 protected:
  void OnDestroy() override;
  DECLARE_MESSAGE_MAP()
};
