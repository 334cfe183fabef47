// An enciphered model file (.qzl) through the reader, the builders and the
// layout. The first byte chooses what the rest is: odd, a document that is
// enciphered with the module's key before it is read (so the fuzzer works
// on the plain text behind the cipher); even, the file's bytes as they are
// (damaged cipher texts, plain text under the .qzl name).
#include "fuzz/fuzz_support.h"
#include "fuzz/model_import.h"
#include "modelfile/qzl_cipher.h"
#include "utility/qzrsa.h"
#include "win/wstr.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qzfuzz::Init();
  if (size == 0) return 0;
  std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string bytes;
  if (data[0] & 1) {
    static QZRSAEncrypt cipher(QzlCipherKey());
    CString out;
    if (!cipher.EncryptWithPubKey_MULTI(CString(win::WideFromUtf8(std::string(rest))), out)) return 0;
    bytes = win::Utf16leFromWide(out.str());
  } else {
    bytes.assign(rest);
  }
  qzfuzz::ImportModelFile(qzfuzz::PutFile("drives/c/in/model.qzl", bytes));
  return 0;
}
