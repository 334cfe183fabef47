// A model file written collection by collection.
//
// Each collection is serialised as it is given, in the bytes that loading
// the whole document, renumbering it and saving it would give (see
// Canonical below); a collection that is not plain markup is loaded on its
// own instead, inside the two elements that hold it in the document (so
// that nesting and white space read as they do there), and renumbered and
// serialised from the loaded nodes. The bytes around the collections (the
// skeleton) are those of the document with a marker in place of the
// collections. Because the cipher maps each code unit on its own, the
// enciphered pieces are the cipher text of the whole. The collections wait
// in a temporary file until the skeleton is known (the axis-grid index of
// the floor table is known only after the last floor), then the file is
// written head, collections, tail.
#include "modelfile/model_stream.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/adsdef.h"
#include "modelfile/model_document.h"
#include "modelfile/post_process.h"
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

// Old id text -> new id of one streamed collection (0: none).
using IdNumbers = std::unordered_map<std::wstring, long long>;

std::wstring IdText(long long id) { return id ? std::to_wstring(id) : std::wstring(); }

long long LinkedId(IdNumbers& ids, const std::wstring& text) { return ids.emplace(text, 0).first->second; }

// Whether the declared encoding (GB2312) holds the character as the code
// page writes it; others are written as character references.
bool InCodePage(uint32_t c) { return win::InGb2312(c); }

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
  // Appends `length` bytes from `offset` of the file to `to`.
  bool ReadBack(size_t offset, size_t length, std::string& to) const {
    const size_t at = to.size();
    to.resize(at + length);
    for (size_t done = 0; done < length;) {
      const ssize_t n = ::pread(file.Descriptor(), to.data() + at + done, length - done,
                                static_cast<off_t>(offset + done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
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

// ---- the collection serialised as it is given ----
//
// The writers' collections are plain markup: elements with attributes, text
// and the five entity and character references. For such text the document
// that post-processing loads and saves is known without loading it: white
// space only text goes, line ends read as line feeds (as white space in
// attributes), references are resolved and the serialiser's own escapes put
// back, an element without children closes itself. Anything else (comments,
// CDATA, names with a colon or beyond ASCII, a character the code page does
// not give back, text that is no XML) is left to the document: the
// collection is then loaded as a whole from the plain spool.
struct TModelFileStream::Canonical {
  TModelFileStream& stream;
  explicit Canonical(TModelFileStream& s) : stream(s) {}

  bool ok = true;
  std::wstring pending;  // input not yet read: an unfinished tag or reference
  std::wstring run;      // the text being read since the last tag
  wchar_t last[2] = {0, 0};  // the last two literal characters of the run ("]]>")
  std::wstring out;      // serialised, not yet in the spool
  size_t openAt = std::wstring::npos;  // where the last start tag's '>' is in `out`
  size_t openDepth = 0;                // and the depth of its element

  struct Open {
    std::wstring name;
    int group = -1;  // the link group it is, or -1
  };
  std::vector<Open> stack;  // depth 0: the collection
  IdNumbers ids;
  bool objectHasId = false;
  int groups[3] = {0, 0, 0};
  // An Object_ID or a remapped Link_ID being read: its text only.
  enum class Capture { None, Id, Link } capture = Capture::None;
  std::wstring captured;
  std::wstring captureTag;  // "<Object_ID attributes" / "<Link_ID attributes"
  int captureTimes = 0;
  struct Hole {
    size_t piece;
    std::wstring text;
    int times;
  };
  std::vector<Hole> holes;  // the Content block's remapped links, in document order

  static bool NameStart(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || c == L'_'; }
  static bool NameChar(wchar_t c) {
    return NameStart(c) || (c >= L'0' && c <= L'9') || c == L'.' || c == L'-';
  }
  static bool Space(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r'; }
  static bool XmlChar(uint32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
  }
  // A literal character as the document reads it back from the file: a
  // character of the code page must come back as itself.
  static bool Literal(wchar_t ch) {
    const auto c = static_cast<uint32_t>(ch);
    if (!XmlChar(c)) return false;
    if (c < 0x80 || !InCodePage(c)) return true;  // ASCII, or written as a reference
    static std::vector<int8_t> back(0x10000, -1);
    if (back[c] < 0) {
      const std::wstring one(1, ch);
      back[c] = win::WideFromGbk(win::GbkFromWide(one)) == one;
    }
    return back[c] > 0;
  }

  bool Bail() {
    ok = false;
    return false;
  }

  void Emit(std::wstring_view text) {
    out.append(text);
    if (out.size() >= 32768) Flush();
  }
  // Writes what is serialised; all of it, or all but the last start tag's
  // end, which becomes "/>" if the element stays empty.
  void Flush(bool all = false) {
    size_t keep = 0;
    if (!all && openAt != std::wstring::npos) keep = out.size() - openAt;
    if (out.size() == keep) return;
    std::string bytes;
    stream.PutProcessed(std::wstring_view(out).substr(0, out.size() - keep), bytes);
    out.erase(0, out.size() - keep);
    if (openAt != std::wstring::npos) openAt = all ? std::wstring::npos : 0;
    if (!stream.processed_->Write(bytes)) Bail();
  }
  // The serialiser's escapes: of text, and of attribute values.
  void EmitText(std::wstring_view text) {
    for (wchar_t c : text) {
      switch (c) {
        case L'<': out += L"&lt;"; break;
        case L'>': out += L"&gt;"; break;
        case L'&': out += L"&amp;"; break;
        case L'\r': out += L"&#13;"; break;
        default: out += c;
      }
    }
    if (out.size() >= 32768) Flush();
  }
  static void EscapeAttribute(std::wstring_view text, std::wstring& to) {
    for (wchar_t c : text) {
      switch (c) {
        case L'<': to += L"&lt;"; break;
        case L'>': to += L"&gt;"; break;
        case L'&': to += L"&amp;"; break;
        case L'"': to += L"&quot;"; break;
        case L'\n': to += L"&#10;"; break;
        case L'\r': to += L"&#13;"; break;
        case L'\t': to += L"&#9;"; break;
        default: to += c;
      }
    }
  }

  // A reference at `at` ('&'): its character, the length read; 0 when the
  // input ends inside it, -1 when it is none this path takes.
  static int Reference(std::wstring_view in, size_t at, wchar_t& ch) {
    const size_t semi = in.substr(0, std::min(in.size(), at + 12)).find(L';', at);
    if (semi == std::wstring_view::npos) return in.size() - at >= 12 ? -1 : 0;
    const std::wstring_view body = in.substr(at + 1, semi - at - 1);
    const int length = static_cast<int>(semi - at + 1);
    if (body == L"amp") ch = L'&';
    else if (body == L"lt") ch = L'<';
    else if (body == L"gt") ch = L'>';
    else if (body == L"quot") ch = L'"';
    else if (body == L"apos") ch = L'\'';
    else if (body.size() >= 2 && body.size() <= 8 && body[0] == L'#') {
      const bool hex = body[1] == L'x';
      uint32_t v = 0;
      size_t i = hex ? 2 : 1;
      if (i == body.size()) return -1;
      for (; i < body.size(); ++i) {
        const wchar_t d = body[i];
        int digit = -1;
        if (d >= L'0' && d <= L'9') digit = d - L'0';
        else if (hex && d >= L'a' && d <= L'f') digit = d - L'a' + 10;
        else if (hex && d >= L'A' && d <= L'F') digit = d - L'A' + 10;
        if (digit < 0) return -1;
        v = v * (hex ? 16 : 10) + static_cast<uint32_t>(digit);
      }
      if (!XmlChar(v)) return -1;
      ch = static_cast<wchar_t>(v);
    } else {
      return -1;
    }
    return length;
  }

  // The text read since the last tag, at a tag.
  bool EndRun() {
    if (run.empty()) return true;
    bool blank = true;
    for (wchar_t c : run)
      if (!Space(c)) blank = false;
    if (capture != Capture::None) {
      if (!blank) captured += run;
    } else if (!blank) {
      if (stack.empty()) return Bail();  // text beside the collections
      EmitText(run);
    }
    run.clear();
    last[0] = last[1] = 0;
    return ok;
  }

  // Reads text up to the next '<'; false when the input ends first.
  bool Text(std::wstring_view in, size_t& at) {
    while (at < in.size() && in[at] != L'<') {
      wchar_t c = in[at];
      if (c == L'&') {
        wchar_t ch = 0;
        const int n = Reference(in, at, ch);
        if (n < 0) return Bail();
        if (n == 0) return false;
        run += ch;
        last[0] = last[1] = 0;
        at += static_cast<size_t>(n);
        continue;
      }
      if (!Literal(c)) return Bail();
      if (c == L'>' && last[0] == L']' && last[1] == L']') return Bail();
      if (c == L'\r') c = L'\n';
      last[0] = last[1];
      last[1] = c;
      run += c;
      ++at;
      if (run.size() > 1000000) return Bail();
    }
    return at < in.size();
  }

  // Reads a name at `at`; 0 when the input ends inside it, -1 when none.
  static int Name(std::wstring_view in, size_t at, std::wstring& name) {
    size_t i = at;
    if (i >= in.size()) return 0;
    if (!NameStart(in[i])) return -1;
    while (i < in.size() && NameChar(in[i])) ++i;
    if (i == in.size()) return 0;
    if (i - at > 1000 || in[i] == L':' || static_cast<uint32_t>(in[i]) >= 0x80) return -1;
    name.assign(in.substr(at, i - at));
    return static_cast<int>(i - at);
  }

  // A tag at `at` ('<'): read whole or not at all (false: wait for more).
  bool Tag(std::wstring_view in, size_t& at) {
    size_t i = at + 1;
    if (i >= in.size()) return false;
    if (in[i] == L'/') {
      std::wstring name;
      const int n = Name(in, i + 1, name);
      if (n < 0) return Bail();
      if (n == 0) return false;
      i += 1 + static_cast<size_t>(n);
      while (i < in.size() && Space(in[i])) ++i;
      if (i >= in.size()) return false;
      if (in[i] != L'>') return Bail();
      at = i + 1;
      return EndTag(name);
    }
    std::wstring name;
    const int n = Name(in, i, name);
    if (n < 0) return Bail();  // comments, CDATA, declarations and the rest
    if (n == 0) return false;
    i += static_cast<size_t>(n);
    std::vector<std::pair<std::wstring, std::wstring>> attributes;
    for (;;) {
      const size_t before = i;
      while (i < in.size() && Space(in[i])) ++i;
      if (i >= in.size()) return false;
      if (in[i] == L'>' || in[i] == L'/') break;
      if (i == before) return Bail();  // attributes are apart
      std::wstring attribute;
      const int a = Name(in, i, attribute);
      if (a < 0) return Bail();
      if (a == 0) return false;
      i += static_cast<size_t>(a);
      while (i < in.size() && Space(in[i])) ++i;
      if (i >= in.size()) return false;
      if (in[i] != L'=') return Bail();
      ++i;
      while (i < in.size() && Space(in[i])) ++i;
      if (i >= in.size()) return false;
      const wchar_t quote = in[i];
      if (quote != L'"' && quote != L'\'') return Bail();
      ++i;
      std::wstring value;
      for (;;) {
        if (i >= in.size()) return false;
        wchar_t c = in[i];
        if (c == quote) break;
        if (c == L'<') return Bail();
        if (c == L'&') {
          wchar_t ch = 0;
          const int r = Reference(in, i, ch);
          if (r < 0) return Bail();
          if (r == 0) return false;
          value += ch;
          i += static_cast<size_t>(r);
          continue;
        }
        if (!Literal(c)) return Bail();
        value += Space(c) ? L' ' : c;
        ++i;
        if (value.size() > 1000000) return Bail();
      }
      ++i;
      if (attribute == L"xmlns") return Bail();
      for (const auto& [other, v] : attributes)
        if (other == attribute) return Bail();
      attributes.emplace_back(std::move(attribute), std::move(value));
    }
    bool empty = false;
    if (in[i] == L'/') {
      if (i + 1 >= in.size()) return false;
      if (in[i + 1] != L'>') return Bail();
      empty = true;
      ++i;
    }
    at = i + 1;
    return StartTag(name, attributes, empty);
  }

  // "<name attributes", without its end.
  static std::wstring StartText(const std::wstring& name,
                                const std::vector<std::pair<std::wstring, std::wstring>>& attributes) {
    std::wstring tag = L"<" + name;
    for (const auto& [attribute, value] : attributes) {
      tag += L" " + attribute + L"=\"";
      EscapeAttribute(value, tag);
      tag += L"\"";
    }
    return tag;
  }

  bool StartTag(const std::wstring& name, const std::vector<std::pair<std::wstring, std::wstring>>& attributes,
                bool empty) {
    if (!EndRun()) return false;
    if (capture != Capture::None) return Bail();  // an id or link holding elements
    const size_t depth = stack.size();
    if (depth == 0 ? name != L"Entity_Collection"
                   : (name == L"Entity_Collection" || name == L"Entity_Table" || name == L"Quorlen_obj_data"))
      return Bail();
    if (depth > 200) return Bail();
    if (depth == 0) ids.clear();
    const bool inObject = depth >= 3 && stack[1].name == L"Content";
    if (depth == 2 && stack[1].name == L"Content") {
      objectHasId = false;
      groups[0] = groups[1] = groups[2] = 0;
    }
    const std::wstring tag = StartText(name, attributes);
    // The first Object_ID of an object, a Link_ID in a link group.
    if (inObject && depth == 3 && name == L"Object_ID" && !objectHasId) {
      objectHasId = true;
      captured.clear();
      captureTag = tag;
      if (empty) return IdRead();
      capture = Capture::Id;
      stack.push_back({name, -1});
      return true;
    }
    const int times = (groups[0] > 0) + (groups[1] > 0) + (groups[2] > 0);
    if (inObject && name == L"Link_ID" && times) {
      captured.clear();
      captureTag = tag;
      captureTimes = times;
      if (empty) return LinkRead();
      capture = Capture::Link;
      stack.push_back({name, -1});
      return true;
    }
    if (empty) {
      Emit(tag);
      Emit(L"/>");
      return ok;
    }
    int group = -1;
    if (inObject) {
      static const wchar_t* const kGroups[3] = {L"Link_WinDoor", L"Link_WALL", L"Link_Column"};
      for (int g = 0; g < 3; ++g)
        if (name == kGroups[g]) group = g;
      if (group >= 0) ++groups[group];
    }
    stack.push_back({name, group});
    // Whether it closes itself is known at its end: its start waits in `out`.
    Emit(tag);
    openAt = out.size();
    openDepth = stack.size();
    Emit(L">");
    return ok;
  }
  bool IdRead() {
    const long long fresh = ++stream.counter_ * 1000;
    ids.emplace(captured, fresh);
    Emit(captureTag + L">" + std::to_wstring(fresh) + L"</Object_ID>");
    capture = Capture::None;
    return ok;
  }
  bool LinkRead() {
    Emit(captureTag);
    openAt = std::wstring::npos;  // the element holding it is not empty
    Flush(true);
    if (!ok) return false;
    holes.push_back({stream.processed_->Reserve(), captured, captureTimes});
    capture = Capture::None;
    return true;
  }

  bool EndTag(const std::wstring& name) {
    if (!EndRun()) return false;
    if (stack.empty() || stack.back().name != name) return Bail();
    const Open open = stack.back();
    const size_t depth = stack.size();
    stack.pop_back();
    if (capture == Capture::Id) return IdRead();
    if (capture == Capture::Link) return LinkRead();
    if (open.group >= 0) --groups[open.group];
    // An element with nothing in it closes itself.
    if (openDepth == depth && openAt != std::wstring::npos && openAt + 1 == out.size()) {
      out.replace(openAt, 1, L"/>");
    } else {
      Emit(L"</" + name + L">");
    }
    openAt = std::wstring::npos;
    if (depth == 2 && name == L"Content") return Resolve();
    return ok;
  }

  // The Content block's links, once its ids are known.
  bool Resolve() {
    Flush(true);
    for (Hole& hole : holes) {
      std::wstring text = hole.text;
      for (int t = 0; t < hole.times; ++t) text = IdText(LinkedId(ids, text));
      std::string bytes;
      stream.PutProcessed(text.empty() ? std::wstring(L"/>") : L">" + text + L"</Link_ID>", bytes);
      if (!stream.processed_->Fill(hole.piece, bytes)) return Bail();
    }
    holes.clear();
    return ok;
  }

  bool Feed(std::wstring_view text) {
    if (!ok) return false;
    std::wstring joined;
    std::wstring_view in = text;
    if (!pending.empty()) {
      joined = pending + std::wstring(text);
      in = joined;
    }
    size_t at = 0;
    while (ok && at < in.size()) {
      const size_t start = at;
      if (in[at] == L'<') {
        if (!Tag(in, at)) {
          at = start;
          break;
        }
      } else if (!Text(in, at)) {
        if (!ok) break;
        break;  // a reference split by the end of the input waits at `at`
      }
    }
    if (!ok) return false;
    pending.assign(in.substr(at));
    if (pending.size() > 1000000) return Bail();
    return true;
  }

  bool Finish() {
    if (!ok || !pending.empty() || !stack.empty()) return Bail();
    if (!EndRun()) return false;
    Flush(true);
    return ok;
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
    TraceLinks(doc);
    if (doc->load(_variant_t::Bytes(std::move(fragment))) != VARIANT_TRUE) {
      Fail(ParseFailure(doc));
      return false;
    }
    RenumberCollections(doc->View(), counter_);
    IXMLDOMElementPtr root = doc->GetdocumentElement();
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
  plainStart_ = plain_ ? plain_->size : 0;
  canonical_.reset();
  if (!open_ || plainRequested_ || failed_) return;
  canonical_ = std::make_unique<Canonical>(*this);
  mark_ = {processed_->pieces.size(), processed_->pieces.empty() ? std::pair<size_t, size_t>() : processed_->pieces.back(),
           counter_};
}

void TModelFileStream::Append(CString& part) {
  if (open_) {
    std::string bytes;
    AppendModelFileBytes(part.str(), bytes);
    plain_->Write(bytes);  // a failed write is said at Finish
  }
  if (canonical_) canonical_->Feed(part.str());
  part = CString();
}

void TModelFileStream::EndCollection() {
  if (!open_) return;
  ++collections_;
  if (!canonical_) return;
  const bool done = canonical_->Finish();
  canonical_.reset();
  if (done || !processed_->file.Good()) return;
  // Not plain markup: loaded as a whole, from what the plain spool holds.
  processed_->pieces.resize(mark_.pieces);
  if (!processed_->pieces.empty()) processed_->pieces.back() = mark_.last;
  counter_ = mark_.counter;
  ++loadedWhole_;
  if (wholeWhenNotPlain_) {
    loadWhole_ = true;
    return;
  }
  std::string fragment = kDeclaration;
  fragment += kOpenHolders;
  if (!plain_->ReadBack(plainStart_, plain_->size - plainStart_, fragment)) return;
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
    ReportPostProcessFailure(path_, L"无法写入文件");
    return ModelFileResult::NotWritten;
  }
  if (loadWhole_) {
    std::string document = head_;
    if (!plain_->ReadBack(0, plain_->size, document)) {
      ReportPostProcessFailure(path_, L"无法写入文件");
      return ModelFileResult::NotWritten;
    }
    document += tail_;
    return WriteModelFileBytes(path_, std::move(document), encipher_);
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
    ReportPostProcessFailure(path_, reason_);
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
    ReportPostProcessFailure(path_, L"settings.ini [Cipher] Key 不是有效的密钥，文件保持为未加密的XML");
  win::TSafeFile out;
  if (!out.Open(path_.str()) || !out.Write(first.data(), first.size()) || !processed_->CopyTo(out) ||
      !out.Write(last.data(), last.size()) || !out.Commit()) {
    ReportPostProcessFailure(path_, L"无法写入文件");
    return ModelFileResult::NotWritten;
  }
  return encipher_ && !cipherValid_ ? ModelFileResult::NotProcessed : ModelFileResult::Written;
}
