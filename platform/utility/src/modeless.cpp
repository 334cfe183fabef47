/*
 * Passes dialog initialisation and WM_DESTROY on to GlwCAcUiDialog, adding no behaviour of its
 * own.
 */
#include "utility/modeless.h"

IMPLEMENT_DYNAMIC(CModelessDialog, GlwCAcUiDialog)
BEGIN_MESSAGE_MAP(CModelessDialog, GlwCAcUiDialog)
ON_WM_DESTROY()
END_MESSAGE_MAP()

BOOL CModelessDialog::OnInitDialog() { return GlwCAcUiDialog::OnInitDialog(); }

void CModelessDialog::OnDestroy() { GlwCAcUiDialog::OnDestroy(); }
