#pragma once
// The .qzl cipher's use: the module's key, and a model file read and told
// by its form (deciphered when it is a cipher text).
#include "utility/qzrsa.h"
#include "win/cstring.h"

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
// Whether a deciphered text is a well-formed XML document.
bool IsWellFormedXml(const CString& xml);
// The one message of every reader for a file that is neither plain XML nor
// a cipher text that deciphers to a document.
void ReportInvalidModelFile(const CString& path);
