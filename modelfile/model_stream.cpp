// A model file written collection by collection.
//
// Each collection is loaded on its own, inside the two elements that hold
// it in the document (so that nesting and white space read as they do
// there), renumbered as the whole document would be, and serialised; the
// bytes between the collections (the skeleton) are those of the document
// with a marker in place of the collections. Because the cipher maps each
// code unit on its own, the enciphered pieces are the cipher text of the
// whole. The collections wait in a temporary file until the skeleton is
// known (the axis-grid index of the floor table is known only after the
// last floor), then the file is written head, collections, tail.
#include "modelfile/model_stream.h"

#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/adsdef.h"
#include "modelfile/model_document.h"
#include "modelfile/qzl_cipher.h"
#include "utility/qzrsa.h"
#include "win/format.h"
#include "win/msxml.h"
#include "win/safewrite.h"
#include "win/wstr.h"

namespace {
// What the writers' head declares; each collection is read as that text.
const char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"GB2312\"?>";
const char kOpenHolders[] = "<Quorlen_obj_data><Entity_Table>";
const char kCloseHolders[] = "</Entity_Table></Quorlen_obj_data>";
// Stands for the collections in the skeleton: no attribute or text can
// hold it as serialised ('<' is escaped there).
const wchar_t kMarker[] = L"<QZ_Stream_Collections/>";

void ReportFailure(const CString& path, const wchar_t* reason) {
  acutPrintf(L"\n模型文件 %s 后处理失败: %s", path.GetString(), reason);
}

// ---- the renumbering of one collection, as post-processing does it ----

using IdNumbers = std::unordered_map<std::wstring, long long>;

bool IsElement(const IXMLDOMNodePtr& node, const wchar_t* name) {
  return node->GetnodeType() == MSXML2::NODE_ELEMENT && node->GetnodeName().str() == name;
}

std::wstring IdText(long long id) { return id ? std::to_wstring(id) : std::wstring(); }

long long LinkedId(IdNumbers& ids, const std::wstring& text) { return ids.emplace(text, 0).first->second; }

// A Link_ID held by several link groups is remapped once for each of them.
void RemapLinks(const IXMLDOMNodePtr& node, int (&depth)[3], IdNumbers& ids) {
  static const wchar_t* const kGroups[3] = {L"Link_WinDoor", L"Link_WALL", L"Link_Column"};
  for (IXMLDOMNodePtr child = node->GetfirstChild(); child; child = child->GetnextSibling()) {
    if (child->GetnodeType() != MSXML2::NODE_ELEMENT) continue;
    const std::wstring name = child->GetnodeName().str();
    if (name == L"Link_ID") {
      const int times = (depth[0] > 0) + (depth[1] > 0) + (depth[2] > 0);
      if (times) {
        std::wstring text = child->Gettext().str();
        for (int t = 0; t < times; ++t) text = IdText(LinkedId(ids, text));
        child->Puttext(_bstr_t(text));
      }
    }
    int group = -1;
    for (int g = 0; g < 3; ++g)
      if (name == kGroups[g]) group = g;
    if (group >= 0) ++depth[group];
    RemapLinks(child, depth, ids);
    if (group >= 0) --depth[group];
  }
}

// Ids 1000, 2000, ... continuing `counter`; links resolved within the
// collection, a Content block's ids given before its links are read.
void RenumberCollection(const IXMLDOMNodePtr& collection, long long& counter) {
  IdNumbers ids;
  for (IXMLDOMNodePtr content = collection->GetfirstChild(); content; content = content->GetnextSibling()) {
    if (!IsElement(content, L"Content")) continue;
    for (IXMLDOMNodePtr object = content->GetfirstChild(); object; object = object->GetnextSibling()) {
      IXMLDOMNodePtr id = object->GetfirstChild();
      while (id && !IsElement(id, L"Object_ID")) id = id->GetnextSibling();
      if (!id) continue;
      const long long fresh = ++counter * 1000;
      ids.emplace(id->Gettext().str(), fresh);  // the first occurrence keeps its number
      id->Puttext(_bstr_t(std::to_wstring(fresh)));
    }
    for (IXMLDOMNodePtr object = content->GetfirstChild(); object; object = object->GetnextSibling()) {
      int depth[3] = {0, 0, 0};
      RemapLinks(object, depth, ids);
    }
  }
}

// Whether the code page holds the character (asked once per character).
bool InCodePage(uint32_t c) {
  static std::vector<int8_t> known(0x10000, -1);
  if (c < 0x80) return true;
  if (c > 0xFFFF) return false;
  if (known[c] < 0) known[c] = win::GbkFromWide(std::wstring(1, static_cast<wchar_t>(c))) != "?";
  return known[c] > 0;
}

IXMLDOMDocument2Ptr NewDocument() {
  CoInitialize(nullptr);
  IXMLDOMDocument2Ptr doc;
  if (FAILED(doc.CreateInstance(CLSID_DOMDocument60))) return nullptr;
  doc->Putasync(VARIANT_FALSE);
  doc->PutvalidateOnParse(VARIANT_TRUE);
  return doc;
}

CString ParseFailure(const IXMLDOMDocument2Ptr& doc) {
  CString reason = L"文件不是格式正确的XML (";
  reason += doc->GetparseError()->Getreason();
  reason += L")，文件保持为未加密的XML";
  return reason;
}
}  // namespace

// A temporary file beside the target that is never committed. What it
// holds is read back as a list of pieces, so that a piece can be written
// after those that follow it (a start tag after the element's children).
struct TModelFileStream::Spool {
  win::TSafeFile file;
  size_t size = 0;
  std::vector<std::pair<size_t, size_t>> pieces;  // offset, length, in the order read back

  bool Write(std::string_view bytes) {
    if (!file.Write(bytes.data(), bytes.size())) return false;
    if (!pieces.empty() && pieces.back().first + pieces.back().second == size) pieces.back().second += bytes.size();
    else pieces.emplace_back(size, bytes.size());
    size += bytes.size();
    return true;
  }
  // A place for a piece written later, by Fill.
  size_t Reserve() {
    pieces.emplace_back(size, 0);
    pieces.emplace_back(size, 0);  // what follows goes after it
    return pieces.size() - 2;
  }
  bool Fill(size_t piece, std::string_view bytes) {
    if (!file.Write(bytes.data(), bytes.size())) return false;
    pieces[piece] = {size, bytes.size()};
    size += bytes.size();
    pieces.emplace_back(size, 0);  // what follows is not read after the filled piece
    return true;
  }
  // Appends what the spool holds to `out`.
  bool CopyTo(win::TSafeFile& out) const {
    if (!file.Good()) return false;
    std::vector<char> buffer(size_t{1} << 20);
    for (const auto& [offset, length] : pieces) {
      for (size_t done = 0; done < length;) {
        const ssize_t n = ::pread(file.Descriptor(), buffer.data(), std::min(buffer.size(), length - done),
                                  static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        if (!out.Write(buffer.data(), static_cast<size_t>(n))) return false;
        done += static_cast<size_t>(n);
      }
    }
    return true;
  }
};

TModelFileStream::TModelFileStream(const CString& path, bool encipher) : path_(path), encipher_(encipher) {}

TModelFileStream::~TModelFileStream() = default;

bool TModelFileStream::Open() {
  plainRequested_ = PlainXmlRequested();
  cipher_ = std::make_unique<QZRSAEncrypt>(QzlCipherKey());
  cipherValid_ = cipher_->IsValid();
  plain_ = std::make_unique<Spool>();
  open_ = plain_->file.Open(path_.str());
  if (open_ && !plainRequested_) {
    processed_ = std::make_unique<Spool>();
    open_ = processed_->file.Open(path_.str());
  }
  return open_;
}

void TModelFileStream::Fail(const CString& reason) {
  if (failed_) return;  // the first failure is the one said
  failed_ = true;
  reason_ = reason;
}

void TModelFileStream::PutProcessed(std::wstring_view text, std::string& out) const {
  out.clear();
  if (encipher_ && cipherValid_) {
    cipher_->EncryptToUtf16le(text, out);
    return;
  }
  // As the document is saved in its code page: what it cannot hold becomes
  // a character reference.
  size_t run = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && InCodePage(static_cast<uint32_t>(text[i]))) continue;
    if (i > run) out += win::GbkFromWide(text.substr(run, i - run));
    if (i < text.size()) out += "&#" + std::to_string(static_cast<uint32_t>(text[i])) + ";";
    run = i + 1;
  }
}

// Node by node below the collections, straight into the spool, so that no
// text of a whole floor is made: an element's children, then the start tag
// it has once emptied, read back before them (a node is serialised alone as
// within its parent).
bool TModelFileStream::Serialise(const IXMLDOMNodePtr& node, int depth) {
  std::string piece;
  if (depth > 0 && node->GetnodeType() == MSXML2::NODE_ELEMENT && node->hasChildNodes() == VARIANT_TRUE) {
    const size_t start = processed_->Reserve();
    for (IXMLDOMNodePtr child = node->GetfirstChild(); child; child = child->GetnextSibling())
      if (!Serialise(child, depth - 1)) return false;
    PutProcessed(L"</" + node->GetnodeName().str() + L">", piece);
    if (!processed_->Write(piece)) return false;
    node->Puttext(_bstr_t());
    std::wstring tag = node->Getxml().str();  // "<name attributes/>"
    if (tag.size() < 3 || tag.compare(tag.size() - 2, 2, L"/>") != 0) _com_issue_errorex(E_FAIL, L"无法写出元素");
    tag.replace(tag.size() - 2, 2, L">");
    PutProcessed(tag, piece);
    return processed_->Fill(start, piece);
  }
  PutProcessed(node->Getxml().str(), piece);
  return processed_->Write(piece);
}

bool TModelFileStream::ProcessCollection(std::string fragment) {
  IXMLDOMDocument2Ptr doc = NewDocument();
  if (!doc) {
    Fail(L"无法创建XML文档对象，文件保持为未加密的XML");
    return false;
  }
  try {
    if (doc->load(_variant_t::Bytes(std::move(fragment))) != VARIANT_TRUE) {
      Fail(ParseFailure(doc));
      return false;
    }
    IXMLDOMElementPtr root = doc->GetdocumentElement();
    IXMLDOMNodeListPtr collections = root->selectNodes(L"//Quorlen_obj_data/Entity_Table/Entity_Collection");
    for (LONG c = 0, n = collections->Getlength(); c < n; ++c) RenumberCollection(collections->Getitem(c), counter_);
    collections = nullptr;
    IXMLDOMNodePtr table = root->GetfirstChild();
    for (IXMLDOMNodePtr node = table ? table->GetfirstChild() : nullptr; node; node = node->GetnextSibling())
      if (!Serialise(node, 2)) return false;
  } catch (const _com_error& e) {
    Fail(e.ErrorMessage());
    return false;
  }
  return true;
}

void TModelFileStream::BeginCollection() {
  fragment_ = kDeclaration;
  fragment_ += kOpenHolders;
}

void TModelFileStream::Append(CString& part) {
  const size_t start = fragment_.size();
  AppendModelFileBytes(part.str(), fragment_);
  part = CString();
  if (open_) plain_->Write(std::string_view(fragment_).substr(start));  // a failed write is said at Finish
}

void TModelFileStream::EndCollection() {
  std::string fragment = std::move(fragment_);
  fragment_ = std::string();
  if (!open_) return;
  ++collections_;
  if (plainRequested_ || failed_) return;
  fragment += kCloseHolders;
  ProcessCollection(std::move(fragment));
}

void TModelFileStream::AddCollection(CString& text) {
  BeginCollection();
  Append(text);
  EndCollection();
}

ModelFileResult TModelFileStream::WritePlain() {
  win::TSafeFile out;
  if (!out.Open(path_.str()) || !out.Write(head_.data(), head_.size()) || !plain_->CopyTo(out) ||
      !out.Write(tail_.data(), tail_.size()) || !out.Commit())
    return ModelFileResult::NotWritten;
  return ModelFileResult::Written;
}

ModelFileResult TModelFileStream::Finish(const CString& head, const CString& tail) {
  head_ = ModelFileBytes(head);
  tail_ = ModelFileBytes(tail);
  if (plainRequested_) return open_ ? WritePlain() : ModelFileResult::NotWritten;
  if (!open_ || !plain_->file.Good() || !processed_->file.Good()) {
    ReportFailure(path_, L"无法写入文件");
    return ModelFileResult::NotWritten;
  }
  // The skeleton, serialised with the marker where the collections go.
  std::wstring before, after;
  if (!failed_) {
    IXMLDOMDocument2Ptr doc = NewDocument();
    if (!doc) {
      Fail(L"无法创建XML文档对象，文件保持为未加密的XML");
    } else {
      try {
        const CString skeleton = head + (collections_ ? kMarker : L"") + tail;
        if (doc->load(_variant_t::Bytes(ModelFileBytes(skeleton))) != VARIANT_TRUE) {
          Fail(ParseFailure(doc));
        } else {
          std::wstring xml = doc->Getxml().str();
          const size_t at = collections_ ? xml.find(kMarker) : xml.size();
          if (at == std::wstring::npos) {
            Fail(L"文件不是格式正确的XML，文件保持为未加密的XML");
          } else {
            before = xml.substr(0, at);
            if (at < xml.size()) after = xml.substr(at + wcslen(kMarker));
          }
        }
      } catch (const _com_error& e) {
        Fail(e.ErrorMessage());
      }
    }
  }
  if (failed_) {
    ReportFailure(path_, reason_);
    return WritePlain() == ModelFileResult::Written ? ModelFileResult::NotProcessed : ModelFileResult::NotWritten;
  }
  const bool enciphered = encipher_ && cipherValid_;
  if (!enciphered) {
    // Saved in the code page its declaration names.
    const std::wstring plainDeclaration = L"<?xml version=\"1.0\"?>";
    if (before.compare(0, plainDeclaration.size(), plainDeclaration) == 0)
      before.replace(0, plainDeclaration.size(), win::WideFromUtf8(kDeclaration));
  }
  std::string first, last;
  PutProcessed(before, first);
  PutProcessed(after, last);
  if (encipher_ && !cipherValid_)
    ReportFailure(path_, L"settings.ini [Cipher] Key 不是有效的密钥，文件保持为未加密的XML");
  win::TSafeFile out;
  if (!out.Open(path_.str()) || !out.Write(first.data(), first.size()) || !processed_->CopyTo(out) ||
      !out.Write(last.data(), last.size()) || !out.Commit()) {
    ReportFailure(path_, L"无法写入文件");
    return ModelFileResult::NotWritten;
  }
  return encipher_ && !cipherValid_ ? ModelFileResult::NotProcessed : ModelFileResult::Written;
}
