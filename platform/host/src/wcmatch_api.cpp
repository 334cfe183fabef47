// The public face of the host's wildcard match.
#include "db_internal.h"
#include "host/adsdef.h"

int acutWcMatch(const wchar_t* text, const wchar_t* pattern) {
  return host::WcMatch(text ? text : L"", pattern ? pattern : L"") ? RTNORM : RTERROR;
}
