// Hand-offs whose own parts are not built yet: each does nothing, and is
// weak, so that the real one replaces it once built.
#include "export/handoffs.h"

__attribute__((weak)) void ShowOpenXmlDialog(const CString&) {}
__attribute__((weak)) void OpenInWalkthroughViewer(const CString&) {}
__attribute__((weak)) bool WriteRevitAddinManifest() { return true; }
__attribute__((weak)) void HandOffToRevit(const CString&) {}
__attribute__((weak)) void GetCableLayXml(CString& text, TPickEntSet&) { text.Empty(); }
