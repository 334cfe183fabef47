// The check made while a text is read (MSXML2::IsWellFormedText) and the
// load of a text given in pieces (loadXMLFrom) decide as loadXML of the
// whole text does, each read filled as the readers of the module fill it.
// The first byte sets the size of the pieces the text is held in.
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
  // A read filled from pieces of `piece` bytes one after another.
  static int Read(void* self, char* out, int size) {
    auto* p = static_cast<Pieces*>(self);
    int given = 0;
    while (given < size && p->at < p->bytes.size()) {
      const size_t inPiece = p->piece - p->at % p->piece;
      const size_t n = std::min({p->bytes.size() - p->at, inPiece, static_cast<size_t>(size - given)});
      std::memcpy(out + given, p->bytes.data() + p->at, n);
      p->at += n;
      given += static_cast<int>(n);
    }
    return given;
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
  std::wstring reason;
  if (MSXML2::IsWellFormedText(Pieces::Read, &check, &reason) != loaded) __builtin_trap();
  if (!loaded && reason != whole->GetparseError()->Getreason().str()) __builtin_trap();
  Pieces load{utf8, piece};
  if ((pieces->loadXMLFrom(Pieces::Read, &load) == VARIANT_TRUE) != loaded) __builtin_trap();
  if (loaded && pieces->Getxml().str() != whole->Getxml().str()) __builtin_trap();
  return 0;
}
