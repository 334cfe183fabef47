// The check made while a text is read (MSXML2::IsWellFormedText) and the
// load of a text given in pieces (loadXMLFrom) decide as loadXML of the
// whole text does. The first byte sets the size of the pieces handed over
// (the parser's reason for a text it refuses may differ with them: its
// recovery from an error looks only at what it holds).
#include <algorithm>
#include <cstring>
#include <string>

#include "fuzz/fuzz_support.h"
#include "win/msxml.h"
#include "win/wstr.h"

namespace {
struct Pieces {
  const std::string& bytes;
  size_t piece;
  size_t at = 0;
  static int Read(void* self, char* out, int size) {
    auto* p = static_cast<Pieces*>(self);
    const size_t n = std::min({p->bytes.size() - p->at, p->piece, static_cast<size_t>(size)});
    std::memcpy(out, p->bytes.data() + p->at, n);
    p->at += n;
    return static_cast<int>(n);
  }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qzfuzz::Init();
  if (size < 1) return 0;
  const size_t piece = 1 + data[0] % 64;
  const std::wstring text = win::WideFromUtf8(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
  const std::string utf8 = win::Utf8FromWide(text);
  IXMLDOMDocument2Ptr whole, pieces;
  whole.CreateInstance(CLSID_DOMDocument60);
  pieces.CreateInstance(CLSID_DOMDocument60);
  const bool loaded = whole->loadXML(_bstr_t(text)) == VARIANT_TRUE;
  Pieces check{utf8, piece};
  if (MSXML2::IsWellFormedText(Pieces::Read, &check, nullptr) != loaded) __builtin_trap();
  Pieces load{utf8, piece};
  if ((pieces->loadXMLFrom(Pieces::Read, &load) == VARIANT_TRUE) != loaded) __builtin_trap();
  if (loaded && pieces->Getxml().str() != whole->Getxml().str()) __builtin_trap();
  return 0;
}
