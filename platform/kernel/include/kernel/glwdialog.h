#pragma once
// The kernel's dialog base over the host's.
#include "host/adui.h"

class GlwCAcUiDialog : public CAcUiDialog {
  DECLARE_DYNAMIC(GlwCAcUiDialog)
 public:
  GlwCAcUiDialog() = default;
  explicit GlwCAcUiDialog(UINT templateId, CWnd* parent = nullptr) : CAcUiDialog(templateId, parent) {}
};
