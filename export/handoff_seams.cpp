// Hand-offs whose own parts are not built yet: each does nothing, and is
// weak, so that the real one replaces it once built.
#include "export/handoffs.h"

__attribute__((weak)) void GetCableLayXml(CString& text, TPickEntSet&) { text.Empty(); }
