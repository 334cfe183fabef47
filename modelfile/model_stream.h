#pragma once
// A model file written as its collections are produced, in the bytes that
// WriteModelFile gives for the whole document: each collection is
// renumbered (one counter over the file, links within the collection),
// serialised and enciphered on its own, so that memory holds at most one
// collection, not the project. The file is replaced once, at Finish,
// through the one safe way; until then an earlier file is whole.
#include <memory>
#include <string>
#include <utility>

#include "modelfile/post_process.h"
#include "win/cstring.h"
#include "win/msxml.h"

class QZRSAEncrypt;
namespace win {
class TSafeFile;
}

class TModelFileStream {
 public:
  // `encipher` as WriteModelFile's; qrn.ini [BIM] XML is read here.
  explicit TModelFileStream(const CString& path, bool encipher = true);
  ~TModelFileStream();
  TModelFileStream(const TModelFileStream&) = delete;
  TModelFileStream& operator=(const TModelFileStream&) = delete;

  // False when nothing can be written beside `path` (Finish says so then).
  bool Open();
  // The file Finish writes, when it is known only after the collections
  // (the temporary files stay where Open made them).
  void WriteTo(const CString& path) { path_ = path; }
  // For a document of one collection: when that collection is not plain
  // markup, Finish post-processes the whole document as WriteModelFile
  // does (its messages theirs, a parse error's line counted in the file).
  void WholeWhenNotPlain() { wholeWhenNotPlain_ = true; }
  // One collection's text, from XmlCollectionStart to XmlCollectionEnd as
  // the document holds it; `text` is emptied.
  void AddCollection(CString& text);
  // The same text given in parts: Begin, any number of Append (each part
  // emptied), End.
  void BeginCollection();
  void Append(CString& part);
  void EndCollection();
  // The document around the collections, known once they are written:
  // `head` up to and with the entity table's start tag, `tail` from its end
  // tag on. Reports a failure as WriteModelFile does (the line of a parse
  // error counted within its collection).
  ModelFileResult Finish(const CString& head, const CString& tail);
  // The collections that were not plain markup and were loaded as a whole.
  size_t LoadedWhole() const { return loadedWhole_; }

 private:
  struct Spool;
  struct Canonical;
  bool ProcessCollection(std::string fragment);
  // Serialises `node` into the spool the way its document would.
  bool Serialise(const IXMLDOMNodePtr& node, int depth);
  void Fail(const CString& reason);
  ModelFileResult WritePlain();
  // The serialised form of the processed document's text: enciphered, or
  // in the code page with character references.
  void PutProcessed(std::wstring_view text, std::string& out) const;

  CString path_;
  bool encipher_ = true;
  bool plainRequested_ = false;  // qrn.ini [BIM] XML: written as produced
  bool cipherValid_ = false;
  std::unique_ptr<QZRSAEncrypt> cipher_;
  std::unique_ptr<Spool> plain_;      // the document as produced (GBK, CR LF)
  std::unique_ptr<Spool> processed_;  // the collections post-processed
  long long counter_ = 0;              // object ids given so far
  bool failed_ = false;                // post-processing failed; `reason_` says why
  CString reason_;
  std::string head_, tail_;  // the plain bytes around the collections
  std::unique_ptr<Canonical> canonical_;  // the collection being given, serialised as it comes
  size_t plainStart_ = 0;                 // where it starts in the plain spool
  struct Mark {
    size_t pieces = 0;
    std::pair<size_t, size_t> last;
    long long counter = 0;
  } mark_;  // the processed spool and the ids before it
  bool open_ = false;
  bool wholeWhenNotPlain_ = false;
  bool loadWhole_ = false;  // Finish gives the whole document to WriteModelFileBytes
  size_t collections_ = 0;
  size_t loadedWhole_ = 0;
};
