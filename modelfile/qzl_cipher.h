#pragma once
// The .qzl cipher's use: the module's key, and a model file read and told
// by its form (deciphered when it is a cipher text).
#include <memory>
#include <string>

#include "utility/qzrsa.h"
#include "win/cstring.h"
#include "win/path.h"

// The module's key: settings.ini [Cipher] Key, four unsigned numbers
// (first prime, second prime, public exponent, private exponent), the
// modulus formed as their product. Export, import and __DecryptQZL use it.
QZRSAEncrypt::KEY QzlCipherKey();

enum class QzlForm {
  Unreadable,  // the file cannot be read
  Cipher,      // enciphered; `xml` holds the deciphered text
  PlainXml,    // plain XML (a .xml file, or a .qzl written under [BIM] XML=1)
  Invalid      // neither, or a cipher text this key does not decipher
};
// Reads a model file and tells its form by its content.
QzlForm ReadModelFile(const CString& path, CString& xml);
// A model file told by its form as ReadModelFile tells it, a cipher text
// deciphered a piece at a time: memory stays bounded whatever the file's
// size, and no read limit applies.
class TQzlReader {
 public:
  TQzlReader();
  ~TQzlReader();
  TQzlReader(const TQzlReader&) = delete;
  TQzlReader& operator=(const TQzlReader&) = delete;
  // The form by the file's first bytes: Cipher means the file starts as a
  // cipher text, whose rest Next reads.
  QzlForm Open(const CString& path);
  // The next piece of the deciphered text into `text` (empty at the end).
  // False when the file turns out no cipher text of the key (it is then
  // Invalid) or cannot be read on.
  bool Next(std::wstring& text);
  // Whether Next has given the last piece.
  bool AtEnd() const { return done_; }

 private:
  // The piece read, deciphered onto `text`.
  bool Decipher(std::wstring& text);
  win::TFileReader file_;
  std::unique_ptr<QZRSAEncrypt> cipher_;
  std::string piece_;
  uint32_t pending_ = 0;
  bool eof_ = false;
  bool done_ = false;
};
// Whether a deciphered text is a well-formed XML document.
bool IsWellFormedXml(const CString& xml);
// The one message of every reader for a file that is neither plain XML nor
// a cipher text that deciphers to a document.
void ReportInvalidModelFile(const CString& path);
