/*
 * Supplies the MFC run-time class information linking GlwCAcUiDialog to CAcUiDialog.
 */
#include "kernel/glwdialog.h"

IMPLEMENT_DYNAMIC(GlwCAcUiDialog, CAcUiDialog)
