/*
 * Allocates and releases result buffers and strings on the C heap, and prints formatted text to
 * the console. A buffer's type code decides how its value is released, so code and value must
 * agree by the time acutRelRb walks the chain. Strings put into a buffer must come from malloc, as
 * those of acutNewString do.
 */
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "host/adsdef.h"
#include "win/console.h"
#include "win/format.h"

namespace {
bool HoldsString(short type) {
  // Result-buffer types whose value is a string (DXF string groups included).
  return type == RTSTR || (type >= 0 && type <= 9) || (type >= 100 && type <= 109 && type != 105) ||
         type == 1000 || type == 1001 || type == 1002 || type == 1003 || type == 300 || type == 301 ||
         type == 302 || type == 303 || type == 304 || type == 305 || type == 306 || type == 307 ||
         type == 308 || type == 309 || type == 410 || type == 999 || type == 1005 || type == -4;
}
}  // namespace

resbuf* acutNewRb(int type) {
  auto* rb = static_cast<resbuf*>(std::calloc(1, sizeof(resbuf)));
  // The cleared memory leaves the link and the value null, so a buffer can be released before it
  // is filled.
  if (rb) rb->restype = static_cast<short>(type);
  return rb;
}

int acutRelRb(resbuf* rb) {
  while (rb) {
    // The link is read before its buffer is freed.
    resbuf* next = rb->rbnext;
    if (HoldsString(rb->restype)) std::free(rb->resval.rstring);
    else if (rb->restype == 1004 || rb->restype == 310) std::free(rb->resval.rbinary.buf);
    std::free(rb);
    rb = next;
  }
  return RTNORM;
}

wchar_t* acutNewString(const wchar_t* text) {
  if (!text) text = L"";
  size_t n = wcslen(text);
  auto* s = static_cast<wchar_t*>(std::malloc((n + 1) * sizeof(wchar_t)));
  if (s) wmemcpy(s, text, n + 1);
  return s;
}

int acutPrintf(const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  std::wstring text = win::VFormat(format, args);
  va_end(args);
  win::Console().Write(text);
  return static_cast<int>(text.size());
}
