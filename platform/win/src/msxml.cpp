#include "win/msxml.h"

#include <iconv.h>
#include <libxml/encoding.h>
#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlsave.h>
#include <libxml/xpath.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "win/path.h"
#include "win/safewrite.h"
#include "win/wstr.h"

const CLSID CLSID_DOMDocument60 = {0x88D96A05, 0xF192, 0x11D4, {0xA6, 0x5F, 0x00, 0x40, 0x96, 0x32, 0x51, 0xE5}};
const IID IID_IXMLDOMNode = {0x5A1C0001, 0x51A2, 0x4D6E, {0x9A, 0x10, 0x4F, 0x51, 0x7A, 0x2E, 0x00, 0x01}};
const IID IID_IXMLDOMElement = {0x5A1C0002, 0x51A2, 0x4D6E, {0x9A, 0x10, 0x4F, 0x51, 0x7A, 0x2E, 0x00, 0x02}};
const IID IID_IXMLDOMNodeList = {0x5A1C0003, 0x51A2, 0x4D6E, {0x9A, 0x10, 0x4F, 0x51, 0x7A, 0x2E, 0x00, 0x03}};
const IID IID_IXMLDOMDocument = {0x5A1C0004, 0x51A2, 0x4D6E, {0x9A, 0x10, 0x4F, 0x51, 0x7A, 0x2E, 0x00, 0x04}};
const IID IID_IXMLDOMDocument2 = {0x5A1C0005, 0x51A2, 0x4D6E, {0x9A, 0x10, 0x4F, 0x51, 0x7A, 0x2E, 0x00, 0x05}};
const IID IID_IXMLDOMParseError = {0x5A1C0006, 0x51A2, 0x4D6E, {0x9A, 0x10, 0x4F, 0x51, 0x7A, 0x2E, 0x00, 0x06}};

namespace MSXML2 {
namespace detail {

// One parsed tree. Nodes unlinked by an edit are kept until the tree goes,
// so that a node reference never outlives its node.
struct ShortPath {
  bool usable = false;
  bool descendant = false;
  std::vector<std::string> names;
  bool absent = false;                  // a name no element of the tree has
  std::vector<const xmlChar*> interned;  // the names as the tree's dictionary holds them
};

// An element on the way to a traced element (or one itself), as parsed:
// its name as a walk gives it, its parent, first and last such child and
// its next such sibling, as indexes into Tree::paths (kNoPath: none), so
// that a walk over them need not touch the nodes. The node's _private
// holds its index + 1.
struct PathNode {
  static constexpr uint32_t kNoPath = UINT32_MAX;
  xmlNodePtr node;
  XmlElementName name;
  uint32_t parent = kNoPath, first = kNoPath, last = kNoPath, next = kNoPath;
};

struct Tree {
  xmlDocPtr doc = nullptr;
  bool hasDeclaration = false;
  std::string encoding;  // as declared; empty: UTF-8
  std::vector<xmlNodePtr> orphans;
  xmlXPathContextPtr xpath = nullptr;
  std::unordered_map<std::string, xmlXPathCompExprPtr> compiled;
  std::unordered_map<std::wstring, ShortPath> shortPaths;
  // Element children by name, for parents with many children (a room's
  // thousands of Point_k): a lookup then does not walk them all. The
  // names are the nodes' own, which live as long as the tree.
  std::unordered_map<xmlNodePtr, std::unordered_map<std::string_view, std::vector<xmlNodePtr>>> childIndex;
  // Elements parsed, by name as the parser's dictionary holds it: no more
  // of a name are ever in the tree (edits add no elements). Empty when not
  // counted.
  std::unordered_map<const xmlChar*, size_t> parsedElements;
  // The paths to the elements named `tracedName`, noted as parsed (edits
  // only unlink nodes from them: no element is added or moved).
  std::string tracedName;
  std::vector<PathNode> paths;
  bool elementsUnlinked = false;  // an edit took elements out of the tree
  // The elements whose content a load dropped to hold memory down, each
  // with its whole text (UTF-8) as parsed.
  std::unordered_map<xmlNodePtr, std::string> dropped;

  Tree() : doc(xmlNewDoc(BAD_CAST "1.0")) {}
  explicit Tree(xmlDocPtr d) : doc(d) {}
  ~Tree() {
    for (auto& c : compiled) xmlXPathFreeCompExpr(c.second);
    if (xpath) xmlXPathFreeContext(xpath);
    for (xmlNodePtr n : orphans) xmlFreeNode(n);
    xmlFreeDoc(doc);
  }
  Tree(const Tree&) = delete;
  Tree& operator=(const Tree&) = delete;
};

struct Factory {
  static IXMLDOMNodePtr Node(const std::shared_ptr<Tree>& tree, xmlNodePtr node) {
    if (!node || node->type == XML_NAMESPACE_DECL) return nullptr;
    IXMLDOMNode* p = node->type == XML_ELEMENT_NODE ? new IXMLDOMElement(tree, node) : new IXMLDOMNode(tree, node);
    return IXMLDOMNodePtr(p, false);
  }
  static IXMLDOMNodeListPtr List(const std::shared_ptr<Tree>& tree, std::vector<void*> nodes) {
    return IXMLDOMNodeListPtr(new IXMLDOMNodeList(tree, std::move(nodes)), false);
  }
  static IXMLDOMDocument2* Document() { return new IXMLDOMDocument2(); }
};

}  // namespace detail

namespace {
using detail::Factory;
using detail::Tree;

// The Chinese ANSI code page under the names the files declare: "GB2312"
// files are written by the code page's converter and hold GBK bytes.
class Iconv {
 public:
  Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Iconv() {
    if (ok()) iconv_close(cd_);
  }
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  int Run(unsigned char* out, int* outlen, const unsigned char* in, int* inlen) {
    if (!ok()) return -2;
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* src = reinterpret_cast<char*>(const_cast<unsigned char*>(in));
    char* dst = reinterpret_cast<char*>(out);
    size_t inLeft = static_cast<size_t>(*inlen), outLeft = static_cast<size_t>(*outlen);
    size_t r = iconv(cd_, &src, &inLeft, &dst, &outLeft);
    int err = errno;
    *inlen = static_cast<int>(src - reinterpret_cast<char*>(const_cast<unsigned char*>(in)));
    *outlen = static_cast<int>(dst - reinterpret_cast<char*>(out));
    if (r == static_cast<size_t>(-1) && err == EILSEQ) return -2;
    return *outlen;  // EINVAL (split character) and E2BIG: the rest comes again
  }

 private:
  iconv_t cd_;
};

int GbkToUtf8(unsigned char* out, int* outlen, const unsigned char* in, int* inlen) {
  thread_local Iconv conv("UTF-8", "CP936");
  return conv.Run(out, outlen, in, inlen);
}
int Utf8ToGbk(unsigned char* out, int* outlen, const unsigned char* in, int* inlen) {
  thread_local Iconv conv("CP936", "UTF-8");
  return conv.Run(out, outlen, in, inlen);
}

// Saving under "GB2312": a character GB2312 does not hold stops the
// conversion (-2) where it stands, and the library writes it as a
// character reference, so that a reader of the declared encoding reads
// the file.
int Utf8ToGb2312(unsigned char* out, int* outlen, const unsigned char* in, int* inlen) {
  int held = 0;
  bool stopped = false;
  while (held < *inlen) {
    const unsigned char b = in[held];
    const int len = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 1;
    if (held + len > *inlen) break;  // split: the rest comes again
    uint32_t c = len == 1 ? b : b & (0x7F >> len);
    for (int k = 1; k < len; ++k) c = (c << 6) | (in[held + k] & 0x3F);
    if (!win::InGb2312(c)) {
      stopped = true;
      break;
    }
    held += len;
  }
  int taken = held;
  const int written = Utf8ToGbk(out, outlen, in, &taken);
  if (written < 0 || taken < held) {
    *inlen = taken;
    return written;
  }
  *inlen = taken;
  return stopped ? -2 : written;
}

void Silent(void*, const char*, ...) {}
void SilentStructured(void*, xmlErrorPtr) {}

void InitLibrary() {
  static std::once_flag once;
  std::call_once(once, [] {
    xmlInitParser();
    xmlNewCharEncodingHandler("GB2312", GbkToUtf8, Utf8ToGb2312);
    xmlNewCharEncodingHandler("GBK", GbkToUtf8, Utf8ToGbk);
  });
  // Errors are reported through the parse error object, not on stderr.
  xmlSetGenericErrorFunc(nullptr, Silent);
  xmlSetStructuredErrorFunc(nullptr, SilentStructured);
}

std::string Utf8(const _bstr_t& text) { return win::Utf8FromWide(text.str()); }
std::wstring Wide(const xmlChar* text) {
  return text ? win::WideFromUtf8(reinterpret_cast<const char*>(text)) : std::wstring();
}
xmlNodePtr N(void* node) { return static_cast<xmlNodePtr>(node); }

// Whether the text starts with an XML declaration, and its encoding.
void ReadDeclaration(const std::string& bytes, bool& has, std::string& encoding) {
  has = false;
  encoding.clear();
  std::string head;
  size_t start = 0;
  bool utf16 = false;
  if (bytes.size() >= 2 && ((static_cast<uint8_t>(bytes[0]) == 0xFF && static_cast<uint8_t>(bytes[1]) == 0xFE) ||
                            (static_cast<uint8_t>(bytes[0]) == 0xFE && static_cast<uint8_t>(bytes[1]) == 0xFF))) {
    utf16 = true;
    start = 2;
  } else if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    start = 3;
  } else if (bytes.size() >= 2 && (bytes[0] == 0 || bytes[1] == 0)) {
    utf16 = true;
  }
  for (size_t i = start; i < bytes.size() && head.size() < 256; ++i)
    if (!utf16 || bytes[i] != 0) head += bytes[i];
  if (head.compare(0, 5, "<?xml") != 0 || head.size() < 6 || !strchr(" \t\r\n", head[5])) {
    if (utf16) encoding = "UTF-16";
    return;
  }
  has = true;
  size_t end = head.find("?>");
  std::string decl = head.substr(0, end);
  size_t e = decl.find("encoding");
  if (e != std::string::npos) {
    size_t q = decl.find_first_of("\"'", e);
    if (q != std::string::npos) {
      size_t q2 = decl.find(decl[q], q + 1);
      if (q2 != std::string::npos) encoding = decl.substr(q + 1, q2 - q - 1);
    }
  }
  if (encoding.empty() && utf16) encoding = "UTF-16";
}

struct ParseState {
  bool dtd = false;
  bool hugeText = false;  // a text node past the parser's length limit
  // Elements named `dropName` below a child of the document element give
  // up their content, but for their children named `keepName`, once more
  // than `dropBudget` elements are in the tree (see DropContentPast).
  size_t dropBudget = SIZE_MAX;
  std::string dropName, keepName;
  size_t elementsHeld = 0;
  std::vector<xmlNodePtr> done;  // parsed whole, their content still held
  std::vector<std::pair<xmlNodePtr, std::string>> dropped;
  // The local name whose paths are traced (empty: none), as the parser's
  // dictionary holds it once seen.
  std::string_view traced;
  const xmlChar* tracedEntry = nullptr;
  std::vector<detail::PathNode> paths;
  std::unordered_map<const xmlChar*, size_t> elements;  // parsed, by the name's dictionary entry
  bool counted = true;  // every element's name is its dictionary entry
  // The count of a name, through a small cache of the names last counted
  // (a document has few names, each many times).
  size_t& Count(const xmlChar* name) {
    auto& slot = recent[(reinterpret_cast<uintptr_t>(name) >> 3) % std::size(recent)];
    if (slot.first != name) slot = {name, &elements[name]};
    return *slot.second;
  }
  std::pair<const xmlChar*, size_t*> recent[61] = {};
  // Whether xml:space="preserve" holds, for each element open on the parse.
  std::vector<bool> preserve;
  // White space that may start a text node of `blankParent` after its child
  // `blankAfter`: made into the node only if text other than white space
  // follows before anything else (the tree never frees a node while parsed,
  // so the two pointers tell a later text apart).
  std::string blank;
  xmlNodePtr blankParent = nullptr, blankAfter = nullptr;
};
void RejectDtd(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
  auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
  static_cast<ParseState*>(ctxt->_private)->dtd = true;
  xmlStopParser(ctxt);
}

// The longest text node the parser takes (libxml2's XML_MAX_TEXT_LENGTH):
// beyond it the parser stops, and its last word is about something else.
constexpr size_t kMaxTextBytes = 10000000;

bool IsHugeTextError(const xmlError* error) {
  return error && error->code == XML_ERR_NO_MEMORY && error->message && strstr(error->message, "huge text node");
}

void NoteHugeText(void* ctx, xmlErrorPtr error) {
  auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
  if (ctxt && ctxt->_private && IsHugeTextError(error)) static_cast<ParseState*>(ctxt->_private)->hugeText = true;
}

// The parse error of a parse that failed: its code and the reason shown.
void FailedParse(xmlParserCtxtPtr ctxt, bool dtd, bool hugeText, LONG& code, std::wstring& reason, LONG& line,
                 LONG& linepos) {
  line = linepos = 0;
  if (dtd) {
    code = static_cast<LONG>(0xC00CE5FDu);
    reason = L"不允许使用文档类型定义(DTD)。";
    return;
  }
  xmlErrorPtr err = xmlCtxtGetLastError(ctxt);
  if (err) {
    line = err->line;
    linepos = err->int2;
  }
  if (hugeText) {
    code = kTextTooLong;
    reason = L"文件中有一段文本超过 " + std::to_wstring(kMaxTextBytes / 1000000) + L" MB 的上限，未读取。";
    return;
  }
  code = static_cast<LONG>(0xC00CE500u | (err ? (err->code & 0xFF) : 0));
  reason = err && err->message ? win::WideFromUtf8(err->message) : L"文档不是格式正确的 XML。";
  while (!reason.empty() && (reason.back() == L'\n' || reason.back() == L'\r')) reason.pop_back();
}

using detail::PathNode;
uint32_t PathIndex(xmlNodePtr n) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(n->_private) - 1); }

XmlElementName WalkName(xmlNodePtr n) {
  return {n->name ? std::string_view(reinterpret_cast<const char*>(n->name)) : std::string_view(),
          n->ns && n->ns->prefix, n->ns != nullptr};
}

// Notes a traced element and the elements above it not noted yet, each as
// the last noted child of its parent (elements are parsed in document order).
void TracePath(std::vector<PathNode>& paths, xmlNodePtr element) {
  auto add = [&](xmlNodePtr n) {
    paths.push_back(PathNode{n, n->type == XML_ELEMENT_NODE ? WalkName(n) : XmlElementName{}});
    n->_private = reinterpret_cast<void*>(static_cast<uintptr_t>(paths.size()));
    return static_cast<uint32_t>(paths.size() - 1);
  };
  uint32_t child = add(element);
  for (xmlNodePtr a = element->parent; a && (a->type == XML_ELEMENT_NODE || a->type == XML_DOCUMENT_NODE);
       a = a->parent) {
    const bool noted = a->_private != nullptr;
    const uint32_t at = noted ? PathIndex(a) : add(a);
    PathNode& parent = paths[at];
    if (parent.last == PathNode::kNoPath) parent.first = child;
    else paths[parent.last].next = child;
    parent.last = child;
    paths[child].parent = at;
    if (noted) break;
    child = at;
  }
}

bool IsBlank(const xmlChar* s, int len) {
  for (int i = 0; i < len; ++i)
    if (s[i] != ' ' && s[i] != '\t' && s[i] != '\r' && s[i] != '\n') return false;
  return true;
}

bool IsPlainNamed(xmlNodePtr n, const std::string& name) {
  return n->type == XML_ELEMENT_NODE && !n->ns && n->name && name == reinterpret_cast<const char*>(n->name);
}

// Whether the elements that may give up their content are children of
// `parent`: a child of the document element.
bool IsDropPlace(xmlNodePtr parent) {
  return parent && parent->parent && parent->parent->parent && parent->parent->parent->type == XML_DOCUMENT_NODE;
}

size_t ElementsBelow(xmlNodePtr n) {
  size_t count = 0;
  for (xmlNodePtr c = n->children; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE) count += 1 + ElementsBelow(c);
  return count;
}

std::string SaveNode(xmlNodePtr node, const std::string& encoding);

// An element parsed whole that is to give up its content: its text kept,
// its children dropped but for those named `keepName`.
void DropContent(ParseState& state, xmlNodePtr element) {
  state.dropped.emplace_back(element, SaveNode(element, ""));
  for (xmlNodePtr c = element->children, next; c; c = next) {
    next = c->next;
    if (IsPlainNamed(c, state.keepName)) continue;
    if (c->type == XML_ELEMENT_NODE) state.elementsHeld -= 1 + ElementsBelow(c);
    xmlUnlinkNode(c);
    xmlFreeNode(c);
  }
  state.blank.clear();  // held inside what is gone
  state.blankParent = state.blankAfter = nullptr;
}

// White-space-only text nodes are never made, except where xml:space="preserve"
// holds: white space at the start of a text node is held back until text
// other than white space follows it in the same node.
void StartElement(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri, int namespaces,
                  const xmlChar** nsDefs, int attributes, int defaulted, const xmlChar** values) {
  auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
  auto& state = *static_cast<ParseState*>(ctxt->_private);
  // Another of them begins: those before it give up their content when the
  // tree holds too much (the last one never does).
  if (!state.done.empty() && state.elementsHeld > state.dropBudget && IsDropPlace(ctxt->node) && !prefix &&
      state.dropName == reinterpret_cast<const char*>(localname)) {
    for (xmlNodePtr element : state.done) DropContent(state, element);
    state.done.clear();
  }
  xmlSAX2StartElementNs(ctx, localname, prefix, uri, namespaces, nsDefs, attributes, defaulted, values);
  bool p = !state.preserve.empty() && state.preserve.back();
  xmlNodePtr element = ctxt->node;
  bool spaced = false;  // an attribute that may be xml:space (no document type gives defaults)
  for (xmlAttrPtr a = element ? element->properties : nullptr; a && !spaced; a = a->next)
    spaced = a->ns && xmlStrEqual(a->name, BAD_CAST "space");
  if (spaced) {
    xmlChar* space = xmlGetNsProp(element, BAD_CAST "space", XML_XML_NAMESPACE);
    if (space) {
      if (xmlStrEqual(space, BAD_CAST "preserve")) p = true;
      else if (xmlStrEqual(space, BAD_CAST "default")) p = false;
      xmlFree(space);
    }
  }
  state.preserve.push_back(p);
  ++state.elementsHeld;
  if (element && ctxt->dictNames) ++state.Count(element->name);
  else state.counted = false;
  if (element && !state.traced.empty()) {
    bool traced = localname == state.tracedEntry;
    if (!traced && !state.tracedEntry && state.traced == reinterpret_cast<const char*>(localname)) {
      traced = true;
      if (ctxt->dictNames) state.tracedEntry = localname;  // the one entry of that name from here on
    }
    if (traced) TracePath(state.paths, element);
  }
}

void EndElement(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri) {
  auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
  auto& state = *static_cast<ParseState*>(ctxt->_private);
  if (!state.preserve.empty()) state.preserve.pop_back();
  xmlNodePtr element = ctxt->node;
  xmlSAX2EndElementNs(ctx, localname, prefix, uri);
  if (!state.dropName.empty() && element && IsDropPlace(element->parent) && IsPlainNamed(element, state.dropName))
    state.done.push_back(element);
}

// Character data, and the white space the parser may tell apart (both
// handlers are this one, so the parser tells none apart).
void Characters(void* ctx, const xmlChar* text, int len) {
  auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
  auto& state = *static_cast<ParseState*>(ctxt->_private);
  xmlNodePtr parent = ctxt->node;
  if (!parent || (!state.preserve.empty() && state.preserve.back())) return xmlSAX2Characters(ctx, text, len);
  xmlNodePtr last = parent->last;
  if (!state.blank.empty()) {
    if (state.blankParent == parent && state.blankAfter == last) {
      if (IsBlank(text, len)) {
        state.blank.append(reinterpret_cast<const char*>(text), static_cast<size_t>(len));
        return;
      }
      xmlSAX2Characters(ctx, reinterpret_cast<const xmlChar*>(state.blank.data()), static_cast<int>(state.blank.size()));
      state.blank.clear();
      return xmlSAX2Characters(ctx, text, len);
    }
    state.blank.clear();  // held before something other than text
  }
  // More of a text node already made, or the start of one.
  if ((last && last->type == XML_TEXT_NODE && last->name == xmlStringText) || !IsBlank(text, len))
    return xmlSAX2Characters(ctx, text, len);
  state.blank.assign(reinterpret_cast<const char*>(text), static_cast<size_t>(len));
  state.blankParent = parent;
  state.blankAfter = last;
}

// One node serialised in `encoding` (UTF-8 when empty), no declaration.
std::string SaveNode(xmlNodePtr node, const std::string& encoding) {
  xmlBufferPtr buffer = xmlBufferCreate();
  xmlSaveCtxtPtr save = xmlSaveToBuffer(buffer, encoding.empty() ? "UTF-8" : encoding.c_str(), XML_SAVE_NO_DECL);
  if (!save) {
    xmlBufferFree(buffer);
    _com_issue_errorex(E_FAIL, (L"不支持的编码: " + win::WideFromUtf8(encoding)).c_str());
  }
  xmlSaveTree(save, node);
  xmlSaveClose(save);
  std::string out(reinterpret_cast<const char*>(xmlBufferContent(buffer)), xmlBufferLength(buffer));
  xmlBufferFree(buffer);
  return out;
}

// Where serialised bytes go, as libxml2 hands them out.
struct Sink {
  IXMLDOMDocument::ByteSink put;
  void* context;
  bool ok = true;
  bool Put(const char* bytes, size_t size) {
    if (ok && size && !put(context, bytes, size)) ok = false;
    return ok;
  }
};
int SinkWrite(void* context, const char* bytes, int size) {
  return static_cast<Sink*>(context)->Put(bytes, static_cast<size_t>(size)) ? size : -1;
}

// The top-level nodes of the document in `encoding` (UTF-8 when empty),
// each followed by CR LF; false when the sink refused bytes.
bool SaveChildren(xmlDocPtr doc, const std::string& encoding, Sink& sink) {
  for (xmlNodePtr c = doc->children; c && sink.ok; c = c->next) {
    if (c->type == XML_DTD_NODE) continue;
    xmlSaveCtxtPtr save =
        xmlSaveToIO(SinkWrite, nullptr, &sink, encoding.empty() ? "UTF-8" : encoding.c_str(), XML_SAVE_NO_DECL);
    if (!save) _com_issue_errorex(E_FAIL, (L"不支持的编码: " + win::WideFromUtf8(encoding)).c_str());
    xmlSaveTree(save, c);
    xmlSaveClose(save);
    sink.Put("\r\n", 2);
  }
  return sink.ok;
}

bool AppendTo(void* context, const char* bytes, size_t size) {
  static_cast<std::string*>(context)->append(bytes, size);
  return true;
}

// Bytes gathered into large writes of a replacement file, which is opened
// with the first of them (so that nothing is made before the serialiser
// accepted the encoding).
struct FileSink {
  explicit FileSink(std::wstring p) : path(std::move(p)) {}
  std::wstring path;
  win::TSafeFile file;
  bool opened = false;
  std::string pending;
  static constexpr size_t kChunk = size_t{1} << 20;

  bool Flush() {
    if (!opened) {
      opened = true;
      if (!file.Open(path)) return false;
    }
    bool ok = file.Write(pending.data(), pending.size());
    pending.clear();
    return ok;
  }
  static bool Put(void* context, const char* bytes, size_t size) {
    auto* self = static_cast<FileSink*>(context);
    self->pending.append(bytes, size);
    return self->pending.size() < kChunk || self->Flush();
  }
  bool Commit() { return Flush() && file.Commit(); }
};

bool IsPlainName(std::string_view s) {
  if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
  for (char c : s)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.')) return false;
  return true;
}

// The paths the model file is read with ("Name", "./A/B", ".//A", ".//A//B"),
// parsed once per tree; anything else goes to the XPath engine.
bool ParseShortPath(const std::string& expr, detail::ShortPath& path) {
  std::string_view rest(expr);
  path.descendant = false;
  path.names.clear();
  if (rest.substr(0, 3) == ".//") {
    path.descendant = true;
    rest.remove_prefix(3);
  } else if (rest.substr(0, 2) == "./") {
    rest.remove_prefix(2);
  } else if (rest.empty() || rest[0] == '/' || rest[0] == '.') {
    return false;
  }
  for (;;) {
    size_t slash = rest.find('/');
    std::string_view name = rest.substr(0, slash);
    if (!IsPlainName(name)) return false;
    path.names.emplace_back(name);
    if (slash == std::string_view::npos) return true;
    rest.remove_prefix(slash + 1);
    if (path.descendant) {  // ".//A//B" only
      if (rest.substr(0, 1) != "/" || path.names.size() > 1) return false;
      rest.remove_prefix(1);
    } else if (!rest.empty() && rest[0] == '/') {
      return false;
    }
  }
}

// Walks a short path: elements without a namespace, in document order, as
// the XPath engine gives them. Names are compared as the tree's interned
// strings when it keeps a dictionary, else as texts (a parsed tree keeps
// none: its names are copied per node).
void InternShortPath(Tree& tree, detail::ShortPath& path) {
  for (const std::string& n : path.names) {
    const xmlChar* name = BAD_CAST n.c_str();
    if (tree.doc->dict) {
      name = xmlDictExists(tree.doc->dict, name, static_cast<int>(n.size()));
      if (!name) path.absent = true;
    }
    path.interned.push_back(name);
  }
}

// Paths kept parsed per tree: the builders' few hundred, not every Point_k.
constexpr size_t kCachedPaths = 4096;
// Parents with more element children than this are indexed on their first walk.
constexpr size_t kIndexedChildren = 64;

void WalkShortPath(Tree& tree, xmlNodePtr context, const detail::ShortPath& path, std::vector<void*>& out) {
  if (path.absent) return;
  const std::vector<const xmlChar*>& names = path.interned;
  bool interned = tree.doc->dict != nullptr;
  auto matches = [interned](xmlNodePtr n, const xmlChar* name) {
    return n->type == XML_ELEMENT_NODE && !n->ns && (interned ? n->name == name : xmlStrEqual(n->name, name));
  };
  if (context->type == XML_ATTRIBUTE_NODE) return;
  if (!path.descendant) {
    std::vector<xmlNodePtr> current{context}, next;
    for (const xmlChar* name : names) {
      next.clear();
      for (xmlNodePtr n : current) {
        auto indexed = tree.childIndex.find(n);
        if (indexed != tree.childIndex.end()) {
          auto hit = indexed->second.find(std::string_view(reinterpret_cast<const char*>(name)));
          if (hit != indexed->second.end()) next.insert(next.end(), hit->second.begin(), hit->second.end());
          continue;
        }
        size_t children = 0;
        for (xmlNodePtr c = n->children; c; c = c->next, ++children)
          if (matches(c, name)) next.push_back(c);
        if (children > kIndexedChildren) {
          auto& index = tree.childIndex[n];
          for (xmlNodePtr c = n->children; c; c = c->next)
            if (c->type == XML_ELEMENT_NODE && !c->ns) index[reinterpret_cast<const char*>(c->name)].push_back(c);
        }
      }
      current.swap(next);
    }
    out.assign(current.begin(), current.end());
    return;
  }
  // Depth-first; with two names, a B counts once an A below the context holds it.
  const xmlChar* first = names[0];
  const xmlChar* second = names.size() > 1 ? names[1] : nullptr;
  int inside = 0;  // A elements open on the walk
  std::vector<xmlNodePtr> open;
  xmlNodePtr n = context->children;
  while (n) {
    bool isFirst = matches(n, first);
    if (second ? (inside > 0 && matches(n, second)) : isFirst) out.push_back(n);
    if (n->type == XML_ELEMENT_NODE && n->children) {
      open.push_back(n);
      if (isFirst) ++inside;
      n = n->children;
      continue;
    }
    while (n && !n->next) {
      if (open.empty()) {
        n = nullptr;
        break;
      }
      n = open.back();
      open.pop_back();
      if (matches(n, first)) --inside;
    }
    if (n) n = n->next;
  }
}

std::vector<void*> Select(Tree& tree, xmlNodePtr context, const _bstr_t& expression) {
  auto known = tree.shortPaths.find(expression.str());
  detail::ShortPath once;  // past the cache's size: parsed for this call only
  const detail::ShortPath* path = nullptr;
  if (known != tree.shortPaths.end()) {
    path = &known->second;
  } else {
    once.usable = ParseShortPath(Utf8(expression), once);
    if (once.usable) InternShortPath(tree, once);
    if (tree.shortPaths.size() < kCachedPaths) {
      path = &tree.shortPaths.emplace(expression.str(), std::move(once)).first->second;
    } else {
      path = &once;
    }
  }
  if (path->usable) {
    std::vector<void*> nodes;
    WalkShortPath(tree, context, *path, nodes);
    return nodes;
  }
  InitLibrary();
  std::string expr = Utf8(expression);
  if (!tree.xpath) {
    tree.xpath = xmlXPathNewContext(tree.doc);
    if (!tree.xpath) _com_issue_error(E_OUTOFMEMORY);
  }
  auto it = tree.compiled.find(expr);
  if (it == tree.compiled.end()) {
    xmlXPathCompExprPtr comp = xmlXPathCtxtCompile(tree.xpath, BAD_CAST expr.c_str());
    if (!comp) _com_issue_errorex(E_FAIL, (L"XPath 表达式无效: " + expression.str()).c_str());
    it = tree.compiled.emplace(expr, comp).first;
  }
  tree.xpath->node = context;
  xmlXPathObjectPtr result = xmlXPathCompiledEval(it->second, tree.xpath);
  if (!result) _com_issue_errorex(E_FAIL, (L"XPath 表达式无法求值: " + expression.str()).c_str());
  if (result->type != XPATH_NODESET) {
    xmlXPathFreeObject(result);
    _com_issue_errorex(E_FAIL, (L"XPath 表达式的结果不是节点: " + expression.str()).c_str());
  }
  std::vector<void*> nodes;
  if (result->nodesetval) {
    nodes.reserve(result->nodesetval->nodeNr);
    for (int i = 0; i < result->nodesetval->nodeNr; ++i) {
      xmlNodePtr n = result->nodesetval->nodeTab[i];
      if (n && n->type != XML_NAMESPACE_DECL) nodes.push_back(n);
    }
  }
  xmlXPathFreeObject(result);
  return nodes;
}

template <class T>
HRESULT Give(T* self, void** object) {
  self->AddRef();
  *object = self;
  return S_OK;
}
}  // namespace

// ---- node ----

HRESULT IXMLDOMNode::QueryInterface(const IID& iid, void** object) {
  if (object && iid == IID_IXMLDOMNode) return Give(this, object);
  return IUnknown::QueryInterface(iid, object);
}

_bstr_t IXMLDOMNode::GetnodeName() {
  xmlNodePtr n = N(node_);
  switch (n->type) {
    case XML_ELEMENT_NODE:
    case XML_ATTRIBUTE_NODE:
      if (n->ns && n->ns->prefix) return _bstr_t(Wide(n->ns->prefix) + L":" + Wide(n->name));
      return _bstr_t(Wide(n->name));
    case XML_PI_NODE:
      return _bstr_t(Wide(n->name));
    case XML_TEXT_NODE:
      return L"#text";
    case XML_CDATA_SECTION_NODE:
      return L"#cdata-section";
    case XML_COMMENT_NODE:
      return L"#comment";
    case XML_DOCUMENT_NODE:
      return L"#document";
    default:
      return _bstr_t(Wide(n->name));
  }
}

DOMNodeType IXMLDOMNode::GetnodeType() {
  switch (N(node_)->type) {
    case XML_ELEMENT_NODE: return NODE_ELEMENT;
    case XML_ATTRIBUTE_NODE: return NODE_ATTRIBUTE;
    case XML_TEXT_NODE: return NODE_TEXT;
    case XML_CDATA_SECTION_NODE: return NODE_CDATA_SECTION;
    case XML_ENTITY_REF_NODE: return NODE_ENTITY_REFERENCE;
    case XML_PI_NODE: return NODE_PROCESSING_INSTRUCTION;
    case XML_COMMENT_NODE: return NODE_COMMENT;
    case XML_DOCUMENT_NODE: return NODE_DOCUMENT;
    case XML_DOCUMENT_FRAG_NODE: return NODE_DOCUMENT_FRAGMENT;
    default: return NODE_INVALID;
  }
}

_bstr_t IXMLDOMNode::Gettext() {
  xmlNodePtr n = N(node_);
  // The common case, an element holding one text node, without a copy.
  if (n->type == XML_ELEMENT_NODE && n->children && !n->children->next && n->children->type == XML_TEXT_NODE)
    return _bstr_t(Wide(n->children->content));
  if (n->type == XML_ELEMENT_NODE && !n->children) return _bstr_t();
  xmlChar* content = xmlNodeGetContent(n);
  std::wstring text = Wide(content);
  xmlFree(content);
  return _bstr_t(std::move(text));
}

namespace {
// Puttext of `value` (UTF-8) on node `n` of `tree`.
void PutText(Tree& tree, xmlNodePtr n, const std::string& value) {
  switch (n->type) {
    case XML_ATTRIBUTE_NODE:  // the value as it stands, no entity references
      if (!n->parent || !xmlSetNsProp(n->parent, n->ns, n->name, BAD_CAST value.c_str()))
        _com_issue_errorex(E_FAIL, L"此属性不能设置文本");
      return;
    case XML_ELEMENT_NODE: {
      if (n->children && !n->children->next && n->children->type == XML_TEXT_NODE && !value.empty()) {
        xmlNodeSetContent(n->children, BAD_CAST value.c_str());  // literal for a text node
        return;
      }
      tree.childIndex.erase(n);
      while (xmlNodePtr c = n->children) {
        if (c->type == XML_ELEMENT_NODE) tree.elementsUnlinked = true;
        xmlUnlinkNode(c);
        tree.orphans.push_back(c);
      }
      if (!value.empty()) {
        xmlNodePtr t = xmlNewDocText(tree.doc, BAD_CAST value.c_str());
        if (!t || !xmlAddChild(n, t)) _com_issue_error(E_OUTOFMEMORY);
      }
      return;
    }
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_COMMENT_NODE:
    case XML_PI_NODE:
      xmlNodeSetContent(n, BAD_CAST value.c_str());
      return;
    default:
      _com_issue_errorex(E_FAIL, L"此节点不能设置文本");
  }
}
}  // namespace

void IXMLDOMNode::Puttext(const _bstr_t& text) { PutText(*tree_, N(node_), Utf8(text)); }

_bstr_t IXMLDOMNode::Getxml() {
  InitLibrary();
  xmlNodePtr n = N(node_);
  if (n->type == XML_DOCUMENT_NODE) {
    std::string text = tree_->hasDeclaration ? "<?xml version=\"1.0\"?>\r\n" : "";
    Sink sink{AppendTo, &text};
    SaveChildren(tree_->doc, "", sink);
    return _bstr_t(win::WideFromUtf8(text));
  }
  return _bstr_t(win::WideFromUtf8(SaveNode(n, "")));
}

IXMLDOMNodeListPtr IXMLDOMNode::GetchildNodes() {
  std::vector<void*> nodes;
  xmlNodePtr n = N(node_);
  if (n->type == XML_ELEMENT_NODE || n->type == XML_DOCUMENT_NODE || n->type == XML_DOCUMENT_FRAG_NODE)
    for (xmlNodePtr c = n->children; c; c = c->next)
      if (c->type != XML_DTD_NODE) nodes.push_back(c);
  return Factory::List(tree_, std::move(nodes));
}

IXMLDOMNodePtr IXMLDOMNode::GetfirstChild() {
  xmlNodePtr n = N(node_);
  return n->type == XML_ATTRIBUTE_NODE ? nullptr : Factory::Node(tree_, n->children);
}
IXMLDOMNodePtr IXMLDOMNode::GetlastChild() {
  xmlNodePtr n = N(node_);
  return n->type == XML_ATTRIBUTE_NODE ? nullptr : Factory::Node(tree_, n->last);
}
IXMLDOMNodePtr IXMLDOMNode::GetnextSibling() {
  xmlNodePtr n = N(node_);
  return n->type == XML_ATTRIBUTE_NODE || n->type == XML_DOCUMENT_NODE ? nullptr : Factory::Node(tree_, n->next);
}
IXMLDOMNodePtr IXMLDOMNode::GetpreviousSibling() {
  xmlNodePtr n = N(node_);
  return n->type == XML_ATTRIBUTE_NODE || n->type == XML_DOCUMENT_NODE ? nullptr : Factory::Node(tree_, n->prev);
}
IXMLDOMNodePtr IXMLDOMNode::GetparentNode() {
  xmlNodePtr n = N(node_);
  return n->type == XML_ATTRIBUTE_NODE || n->type == XML_DOCUMENT_NODE ? nullptr : Factory::Node(tree_, n->parent);
}
VARIANT_BOOL IXMLDOMNode::hasChildNodes() {
  xmlNodePtr n = N(node_);
  return n->type != XML_ATTRIBUTE_NODE && n->children ? VARIANT_TRUE : VARIANT_FALSE;
}

IXMLDOMNodeListPtr IXMLDOMNode::selectNodes(const _bstr_t& expression) {
  return Factory::List(tree_, Select(*tree_, N(node_), expression));
}

IXMLDOMNodePtr IXMLDOMNode::selectSingleNode(const _bstr_t& expression) {
  std::vector<void*> nodes = Select(*tree_, N(node_), expression);
  return nodes.empty() ? nullptr : Factory::Node(tree_, N(nodes.front()));
}

// ---- direct views ----

bool XmlNodeView::IsElement() const { return N(node_)->type == XML_ELEMENT_NODE; }

std::string_view XmlNodeView::Name() const {
  xmlNodePtr n = N(node_);
  return n->type == XML_ELEMENT_NODE && n->name ? std::string_view(reinterpret_cast<const char*>(n->name))
                                                : std::string_view();
}

std::string_view XmlNodeView::Prefix() const {
  xmlNodePtr n = N(node_);
  return n->type == XML_ELEMENT_NODE && n->ns && n->ns->prefix
             ? std::string_view(reinterpret_cast<const char*>(n->ns->prefix))
             : std::string_view();
}

bool XmlNodeView::InNamespace() const { return N(node_)->type == XML_ELEMENT_NODE && N(node_)->ns; }

XmlNodeView XmlNodeView::FirstChild() const {
  xmlNodePtr n = N(node_);
  return XmlNodeView(tree_, n->type == XML_ATTRIBUTE_NODE ? nullptr : n->children);
}

XmlNodeView XmlNodeView::NextSibling() const {
  xmlNodePtr n = N(node_);
  return XmlNodeView(tree_, n->type == XML_ATTRIBUTE_NODE || n->type == XML_DOCUMENT_NODE ? nullptr : n->next);
}

namespace {
bool IsPlainElementNamed(xmlNodePtr n, std::string_view name) {
  if (n->type != XML_ELEMENT_NODE || n->ns || !n->name) return false;
  const char* own = reinterpret_cast<const char*>(n->name);
  // Byte by byte (the names are short), never past the own name's end: a
  // `name` holding a NUL is no element's.
  for (size_t i = 0; i < name.size(); ++i)
    if (own[i] != name[i] || own[i] == '\0') return false;
  return own[name.size()] == '\0';
}
}  // namespace

namespace {
// The element children of `parent` named `name` (no namespace) through the
// tree's index of them, for parents with many children (a room's thousands
// of Point_k); null when the parent is not indexed (after a look at no more
// than kIndexedChildren of its children).
const std::vector<xmlNodePtr>* IndexedChildren(Tree& tree, xmlNodePtr parent, std::string_view name, bool& indexed) {
  static const std::vector<xmlNodePtr> kNone;
  auto known = tree.childIndex.find(parent);
  if (known == tree.childIndex.end()) {
    size_t children = 0;
    for (xmlNodePtr c = parent->children; c && children <= kIndexedChildren; c = c->next) ++children;
    indexed = children > kIndexedChildren;
    if (!indexed) return nullptr;
    auto& index = tree.childIndex[parent];
    for (xmlNodePtr c = parent->children; c; c = c->next)
      if (c->type == XML_ELEMENT_NODE && !c->ns) index[reinterpret_cast<const char*>(c->name)].push_back(c);
    known = tree.childIndex.find(parent);
  }
  indexed = true;
  auto hit = known->second.find(name);
  return hit == known->second.end() ? &kNone : &hit->second;
}
}  // namespace

XmlNodeView XmlNodeView::FirstChildElement(std::string_view name) const {
  xmlNodePtr n = N(node_);
  if (n->type == XML_ATTRIBUTE_NODE) return XmlNodeView();
  bool indexed = false;
  if (const std::vector<xmlNodePtr>* named = IndexedChildren(*tree_, n, name, indexed))
    return XmlNodeView(tree_, named->empty() ? nullptr : named->front());
  xmlNodePtr c = n->children;
  while (c && !IsPlainElementNamed(c, name)) c = c->next;
  return XmlNodeView(tree_, c);
}

XmlNodeView XmlNodeView::NextElementNamed(std::string_view name) const {
  xmlNodePtr n = N(node_);
  if (n->parent) {
    auto known = tree_->childIndex.find(n->parent);
    if (known != tree_->childIndex.end()) {
      auto hit = known->second.find(name);
      if (hit == known->second.end()) return XmlNodeView();
      const std::vector<xmlNodePtr>& named = hit->second;
      for (size_t i = 0; i < named.size(); ++i)
        if (named[i] == n) return XmlNodeView(tree_, i + 1 < named.size() ? named[i + 1] : nullptr);
    }
  }
  xmlNodePtr c = n->next;
  while (c && !IsPlainElementNamed(c, name)) c = c->next;
  return XmlNodeView(tree_, c);
}

namespace {
// Children looked at one by one before a parent's index is asked: an
// element's fields are among its first few children.
constexpr size_t kScannedChildren = 32;
}  // namespace

XmlNodeView XmlNodeView::FindPath(std::string_view path) const {
  xmlNodePtr n = N(node_);
  if (path.empty() || n->type == XML_ATTRIBUTE_NODE) return XmlNodeView();
  size_t slash = 0;  // the names are short: looked for in line
  while (slash < path.size() && path[slash] != '/') ++slash;
  const std::string_view name = path.substr(0, slash);
  xmlNodePtr c = n->children;
  for (size_t seen = 0; c && !IsPlainElementNamed(c, name); c = c->next)
    if (++seen == kScannedChildren) {
      c = N(FirstChildElement(name).node_);
      break;
    }
  for (XmlNodeView found(tree_, c); found; found = found.NextElementNamed(name)) {
    if (slash == path.size()) return found;
    if (XmlNodeView below = found.FindPath(path.substr(slash + 1))) return below;  // a later namesake's children follow
  }
  return XmlNodeView();
}

std::string_view XmlNodeView::Text(std::string& scratch) const {
  xmlNodePtr n = N(node_);
  if (n->type == XML_ELEMENT_NODE && n->children && !n->children->next && n->children->type == XML_TEXT_NODE)
    return n->children->content ? std::string_view(reinterpret_cast<const char*>(n->children->content))
                                : std::string_view();
  if (n->type == XML_ELEMENT_NODE && !n->children) return std::string_view();
  xmlChar* content = xmlNodeGetContent(n);
  scratch.assign(content ? reinterpret_cast<const char*>(content) : "");
  xmlFree(content);
  return scratch;
}

bool XmlNodeView::Attribute(const char* name, std::string& value) const {
  xmlChar* own = xmlGetProp(N(node_), BAD_CAST name);
  if (!own) return false;
  value.assign(reinterpret_cast<const char*>(own));
  xmlFree(own);
  return true;
}

void XmlNodeView::SetText(std::string_view text) const { PutText(*tree_, N(node_), std::string(text)); }

void XmlNodeView::Prefetch(size_t bytes) const {
  const char* from = static_cast<const char*>(node_);
  if (!from) return;
  for (size_t at = 0; at < bytes; at += 64) __builtin_prefetch(from + at);
}

namespace {
xmlNodePtr ElementFrom(xmlNodePtr n) {
  while (n && n->type != XML_ELEMENT_NODE) n = n->next;
  return n;
}
}  // namespace

void WalkElements(const XmlNodeView& start, XmlElementWalk& walk) {
  xmlNodePtr root = N(start.node_);
  if (root->type == XML_ATTRIBUTE_NODE) return;
  xmlNodePtr n = ElementFrom(root->children);
  while (n) {
    const XmlElementName name{n->name ? std::string_view(reinterpret_cast<const char*>(n->name)) : std::string_view(),
                              n->ns && n->ns->prefix, n->ns != nullptr};
    if (walk.Enter(XmlNodeView(start.tree_, n), name)) {
      if (xmlNodePtr child = ElementFrom(n->children)) {
        n = child;
        continue;
      }
    }
    for (;;) {  // n and everything below it are done
      walk.Leave(XmlNodeView(start.tree_, n));
      if (xmlNodePtr next = ElementFrom(n->next)) {
        n = next;
        break;
      }
      n = n->parent;
      if (!n || n == root) {
        n = nullptr;
        break;
      }
    }
  }
}

void WalkElementsTo(const XmlNodeView& start, std::string_view name, XmlElementWalk& walk) {
  const detail::Tree& tree = *start.tree_;
  xmlNodePtr root = N(start.node_);
  if (tree.tracedName.empty() || tree.tracedName != name) return WalkElements(start, walk);
  if (root->type != XML_ELEMENT_NODE && root->type != XML_DOCUMENT_NODE) return;
  if (!root->_private) return;  // nothing of that name below
  const std::vector<PathNode>& paths = tree.paths;
  const uint32_t top = PathIndex(root);
  // The noted children of a node still in their place: an edit that
  // replaced a node's children left them out of the tree.
  auto from = [&](uint32_t i) {
    if (tree.elementsUnlinked)
      while (i != PathNode::kNoPath && paths[i].node->parent != paths[paths[i].parent].node) i = paths[i].next;
    return i;
  };
  uint32_t i = from(paths[top].first);
  while (i != PathNode::kNoPath) {
    if (walk.Enter(XmlNodeView(start.tree_, paths[i].node), paths[i].name)) {
      if (uint32_t child = from(paths[i].first); child != PathNode::kNoPath) {
        i = child;
        continue;
      }
    }
    for (;;) {  // i and everything below it are done
      walk.Leave(XmlNodeView(start.tree_, paths[i].node));
      if (uint32_t next = from(paths[i].next); next != PathNode::kNoPath) {
        i = next;
        break;
      }
      i = paths[i].parent;
      if (i == top) {
        i = PathNode::kNoPath;
        break;
      }
    }
  }
}

std::vector<XmlNodeView> FindElementChains(const XmlNodeView& start, const std::vector<std::string>& names) {
  std::vector<XmlNodeView> found;
  xmlNodePtr root = N(start.node_);
  if (names.empty() || root->type == XML_ATTRIBUTE_NODE) return found;
  // Whether n ends the chain: its ancestors named as the chain's first names.
  auto ends = [&](xmlNodePtr n) {
    for (size_t k = names.size(); k-- > 0; n = n->parent)
      if (!n || n == root || !IsPlainElementNamed(n, names[k])) return false;  // the chain starts below `start`
    return true;
  };
  // With one element of the first name parsed, the chains are its
  // grandchildren: no walk over the rest of the tree.
  const detail::Tree& tree = *start.tree_;
  if (!tree.parsedElements.empty() && tree.doc->dict) {
    const xmlChar* first = xmlDictExists(tree.doc->dict, BAD_CAST names[0].data(), static_cast<int>(names[0].size()));
    auto parsed = first ? tree.parsedElements.find(first) : tree.parsedElements.end();
    const size_t count = parsed == tree.parsedElements.end() ? 0 : parsed->second;
    if (count == 0) return found;
    if (count == 1 && names.size() <= 3) {
      xmlNodePtr top = nullptr;  // the one element of that name, if it is in the tree below `start`
      for (xmlNodePtr n = ElementFrom(root->children); n && !top;) {
        if (IsPlainElementNamed(n, names[0])) top = n;
        else if (xmlNodePtr child = ElementFrom(n->children)) n = child;
        else {
          while (n && !ElementFrom(n->next)) {
            n = n->parent;
            if (n == root) n = nullptr;
          }
          if (n) n = ElementFrom(n->next);
        }
      }
      if (!top) return found;
      if (names.size() == 1) {
        found.push_back(XmlNodeView(start.tree_, top));
        return found;
      }
      for (xmlNodePtr b = ElementFrom(top->children); b; b = ElementFrom(b->next)) {
        if (!IsPlainElementNamed(b, names[1])) continue;
        if (names.size() == 2) {
          found.push_back(XmlNodeView(start.tree_, b));
          continue;
        }
        for (xmlNodePtr c = ElementFrom(b->children); c; c = ElementFrom(c->next))
          if (IsPlainElementNamed(c, names[2])) found.push_back(XmlNodeView(start.tree_, c));
      }
      return found;
    }
  }
  const std::string& last = names.back();
  xmlNodePtr n = ElementFrom(root->children);
  while (n) {
    if (IsPlainElementNamed(n, last) && ends(n)) found.push_back(XmlNodeView(start.tree_, n));
    if (xmlNodePtr child = ElementFrom(n->children)) {
      n = child;
      continue;
    }
    while (n) {
      if (xmlNodePtr next = ElementFrom(n->next)) {
        n = next;
        break;
      }
      n = n->parent;
      if (n == root) n = nullptr;
    }
  }
  return found;
}

// ---- element ----

HRESULT IXMLDOMElement::QueryInterface(const IID& iid, void** object) {
  if (object && iid == IID_IXMLDOMElement) return Give(this, object);
  return IXMLDOMNode::QueryInterface(iid, object);
}

_variant_t IXMLDOMElement::getAttribute(const _bstr_t& name) {
  xmlChar* value = xmlGetProp(N(node_), BAD_CAST Utf8(name).c_str());
  if (!value) return _variant_t::Null();
  _variant_t v(Wide(value));
  xmlFree(value);
  return v;
}

void IXMLDOMElement::setAttribute(const _bstr_t& name, const _variant_t& value) {
  std::string n = Utf8(name);
  if (n.empty() || xmlValidateName(BAD_CAST n.c_str(), 0) != 0)
    _com_issue_errorex(E_FAIL, (L"无效的属性名: " + name.str()).c_str());
  // xmlSetProp takes the value literally (no entity references).
  if (!xmlSetProp(N(node_), BAD_CAST n.c_str(), BAD_CAST Utf8(value.ToString()).c_str()))
    _com_issue_error(E_OUTOFMEMORY);
}

void IXMLDOMElement::removeAttribute(const _bstr_t& name) {
  xmlAttrPtr attr = xmlHasProp(N(node_), BAD_CAST Utf8(name).c_str());
  if (attr) {
    xmlUnlinkNode(reinterpret_cast<xmlNodePtr>(attr));
    tree_->orphans.push_back(reinterpret_cast<xmlNodePtr>(attr));
  }
}

// ---- node list ----

HRESULT IXMLDOMNodeList::QueryInterface(const IID& iid, void** object) {
  if (object && iid == IID_IXMLDOMNodeList) return Give(this, object);
  return IUnknown::QueryInterface(iid, object);
}

IXMLDOMNodePtr IXMLDOMNodeList::Getitem(LONG index) {
  if (index < 0 || static_cast<size_t>(index) >= nodes_.size()) return nullptr;
  return Factory::Node(tree_, N(nodes_[index]));
}

IXMLDOMNodePtr IXMLDOMNodeList::nextNode() {
  if (cursor_ >= nodes_.size()) return nullptr;
  return Factory::Node(tree_, N(nodes_[cursor_++]));
}

HRESULT IXMLDOMParseError::QueryInterface(const IID& iid, void** object) {
  if (object && iid == IID_IXMLDOMParseError) return Give(this, object);
  return IUnknown::QueryInterface(iid, object);
}

// ---- document ----

IXMLDOMDocument::IXMLDOMDocument() : IXMLDOMNode(std::make_shared<Tree>(), nullptr) {
  node_ = tree_->doc;
}
IXMLDOMDocument::~IXMLDOMDocument() = default;

HRESULT IXMLDOMDocument::QueryInterface(const IID& iid, void** object) {
  if (object && iid == IID_IXMLDOMDocument) return Give(this, object);
  return IXMLDOMNode::QueryInterface(iid, object);
}

namespace {
// The most a document's text may hold (libxml2 counts in int).
constexpr size_t kMaxDocumentBytes = 0x7FFFFFFF;
}  // namespace

bool IXMLDOMDocument::Parse(const std::string& bytes, bool fromText, const std::wstring& url) {
  if (bytes.size() >= kMaxDocumentBytes) return TooLarge(url);
  // A UTF-8 byte-order mark decides the encoding over the declaration, as
  // it does for MSXML: a file saved as UTF-8 keeps its GB2312 declaration.
  const bool utf8Mark = !fromText && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0;
  // Handed to the parser a piece at a time, as it asks, rather than as one
  // block it would copy whole and then convert whole from the code page.
  struct Pieces {
    const char* at;
    size_t left;
    static int Read(void* context, char* out, int len) {
      auto* p = static_cast<Pieces*>(context);
      const size_t n = len > 0 ? std::min(p->left, static_cast<size_t>(len)) : 0;
      memcpy(out, p->at, n);
      p->at += n;
      p->left -= n;
      return static_cast<int>(n);
    }
  } pieces{bytes.data() + (utf8Mark ? 3 : 0), bytes.size() - (utf8Mark ? 3 : 0)};  // the parser keeps a forced UTF-8's mark
  return ParseFrom(Pieces::Read, &pieces, bytes, fromText, utf8Mark, url);
}

bool IXMLDOMNode::GetdroppedXml(std::string& text) {
  auto it = tree_->dropped.find(N(node_));
  if (it == tree_->dropped.end()) return false;
  text = it->second;
  return true;
}

bool IXMLDOMDocument::TooLarge(const std::wstring& url) {
  errorCode_ = static_cast<LONG>(E_OUTOFMEMORY);
  errorReason_ = L"文档过大。";
  errorUrl_ = url;
  errorLine_ = errorLinepos_ = 0;
  tree_ = std::make_shared<Tree>();
  node_ = tree_->doc;
  return false;
}

VARIANT_BOOL IXMLDOMDocument::loadXMLFrom(ByteSource source, void* context) {
  // The text's first bytes tell its declaration; its length is bounded as
  // a text given whole is.
  struct Counted {
    ByteSource source;
    void* context;
    std::string head;
    size_t total = 0;
    bool tooLarge = false;
    static int Read(void* self, char* out, int len) {
      auto* c = static_cast<Counted*>(self);
      const int n = c->source(c->context, out, len);
      if (n <= 0) return n;
      if (c->head.size() < 512) c->head.append(out, std::min<size_t>(static_cast<size_t>(n), 512 - c->head.size()));
      c->total += static_cast<size_t>(n);
      if (c->total >= kMaxDocumentBytes) {
        c->tooLarge = true;
        return -1;
      }
      return n;
    }
  } counted{source, context, {}};
  if (ParseFrom(Counted::Read, &counted, counted.head, true, false, L"")) return VARIANT_TRUE;
  if (counted.tooLarge) TooLarge(L"");
  return VARIANT_FALSE;
}

bool IXMLDOMDocument::ParseFrom(ByteSource read, void* context, const std::string& head, bool fromText, bool utf8Mark,
                                const std::wstring& url) {
  InitLibrary();
  errorCode_ = 0;
  errorReason_.clear();
  errorUrl_ = url;
  errorLine_ = errorLinepos_ = 0;

  auto fresh = std::make_shared<Tree>();
  xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
  if (!ctxt) _com_issue_error(E_OUTOFMEMORY);
  ParseState state;
  state.traced = tracedName_;
  if (tracedName_.empty() && !preserveWhiteSpace_) {  // the traced paths would name dropped nodes
    state.dropBudget = dropBudget_;
    state.dropName = dropName_;
    state.keepName = keepName_;
  }
  ctxt->_private = &state;
  ctxt->sax->internalSubset = RejectDtd;
  ctxt->sax->serror = NoteHugeText;
  if (!preserveWhiteSpace_) {
    ctxt->sax->startElementNs = StartElement;
    ctxt->sax->endElementNs = EndElement;
    ctxt->sax->characters = Characters;
    ctxt->sax->ignorableWhitespace = Characters;
  }
  // No network, no entity substitution, no DTD loading. Names are shared
  // through the parser's dictionary (the element counts go by its entries).
  int options = XML_PARSE_NONET | (fromText || utf8Mark ? XML_PARSE_IGNORE_ENC : 0);
  std::string urlBytes = win::Utf8FromWide(url);
  xmlDocPtr doc = xmlCtxtReadIO(ctxt, read, nullptr, context, urlBytes.empty() ? nullptr : urlBytes.c_str(),
                                fromText || utf8Mark ? "UTF-8" : nullptr, options);
  bool ok = doc && ctxt->wellFormed && !state.dtd;
  if (!ok) {
    FailedParse(ctxt, state.dtd, state.hugeText, errorCode_, errorReason_, errorLine_, errorLinepos_);
    if (doc) xmlFreeDoc(doc);
    xmlFreeParserCtxt(ctxt);
    tree_ = fresh;  // a failed load leaves an empty document
    node_ = tree_->doc;
    return false;
  }
  const xmlDictPtr names = ctxt->dict;
  xmlFreeParserCtxt(ctxt);
  auto tree = std::make_shared<Tree>(doc);
  if (state.counted && names && doc->dict == names) tree->parsedElements = std::move(state.elements);
  if (!state.dropped.empty()) tree->elementsUnlinked = true;
  for (auto& d : state.dropped) tree->dropped.emplace(d.first, std::move(d.second));
  if (!state.traced.empty() && !preserveWhiteSpace_) {
    tree->tracedName = tracedName_;
    tree->paths = std::move(state.paths);
  }
  ReadDeclaration(head, tree->hasDeclaration, tree->encoding);
  if (fromText && tree->encoding == "UTF-16") tree->encoding.clear();
  tree_ = tree;
  node_ = tree_->doc;
  return true;
}

VARIANT_BOOL IXMLDOMDocument::load(const _variant_t& source) {
  if (const std::string* bytes = source.GetBytes()) return Parse(*bytes, false, L"") ? VARIANT_TRUE : VARIANT_FALSE;
  std::wstring path = source.ToString().str();
  std::string bytes;
  std::wstring why;
  if (path.empty() || !win::ReadFileBytes(path, bytes, &why)) {
    tree_ = std::make_shared<Tree>();
    node_ = tree_->doc;
    errorCode_ = static_cast<LONG>(0x800C0005u);
    errorReason_ = why.empty() ? L"系统找不到指定的文件。" : why;
    errorUrl_ = path;
    errorLine_ = errorLinepos_ = 0;
    return VARIANT_FALSE;
  }
  return Parse(bytes, false, path) ? VARIANT_TRUE : VARIANT_FALSE;
}

VARIANT_BOOL IXMLDOMDocument::loadXML(const _bstr_t& text) {
  return Parse(win::Utf8FromWide(text.str()), true, L"") ? VARIANT_TRUE : VARIANT_FALSE;
}

HRESULT IXMLDOMDocument::save(const _variant_t& destination) {
  InitLibrary();
  std::wstring path = destination.ToString().str();
  if (path.empty()) _com_issue_errorex(E_INVALIDARG, L"未指定保存的文件");
  // Serialised straight into the replacement file, in large writes.
  FileSink file(path);
  Sink sink{FileSink::Put, &file};
  if (tree_->hasDeclaration) {
    std::string declaration = "<?xml version=\"1.0\"";
    if (!tree_->encoding.empty()) declaration += " encoding=\"" + tree_->encoding + "\"";
    declaration += "?>\r\n";
    sink.Put(declaration.data(), declaration.size());
  }
  if (!SaveChildren(tree_->doc, tree_->encoding, sink) || !file.Commit())
    _com_issue_errorex(E_ACCESSDENIED, (L"无法写入文件 " + path).c_str());
  return S_OK;
}

bool IXMLDOMDocument::WriteXml(ByteSink put, void* context) {
  InitLibrary();
  Sink sink{put, context};
  if (tree_->hasDeclaration) sink.Put("<?xml version=\"1.0\"?>\r\n", 23);
  return SaveChildren(tree_->doc, "", sink);
}

namespace {
// What the tree of a load would hold, noted without the tree: a document
// type declaration, and the length of the text node being read (white space
// alone makes no node, as the load drops it).
struct CheckState {
  bool dtd = false;
  bool hugeText = false;
  size_t run = 0;        // bytes of the text node being read
  bool runText = false;  // whether it holds more than white space
};
CheckState& Check(void* ctx) { return *static_cast<CheckState*>(static_cast<xmlParserCtxtPtr>(ctx)->_private); }
void CheckDtd(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
  Check(ctx).dtd = true;
  xmlStopParser(static_cast<xmlParserCtxtPtr>(ctx));
}
void EndText(void* ctx) {
  Check(ctx).run = 0;
  Check(ctx).runText = false;
}
void CheckStart(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*, int, const xmlChar**, int, int,
                const xmlChar**) {
  EndText(ctx);
}
void CheckEnd(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) { EndText(ctx); }
void CheckOther(void* ctx, const xmlChar*) { EndText(ctx); }
void CheckInstruction(void* ctx, const xmlChar*, const xmlChar*) { EndText(ctx); }
void CheckCdata(void* ctx, const xmlChar*, int) { EndText(ctx); }
void CheckText(void* ctx, const xmlChar* text, int len) {
  CheckState& state = Check(ctx);
  state.run += static_cast<size_t>(len);
  if (!state.runText && !IsBlank(text, len)) state.runText = true;
  if (state.runText && state.run > kMaxTextBytes) {
    state.hugeText = true;
    xmlStopParser(static_cast<xmlParserCtxtPtr>(ctx));
  }
}
}  // namespace

bool IsWellFormedText(ByteSource source, void* context, std::wstring* reason) {
  InitLibrary();
  if (reason) reason->clear();
  xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
  if (!ctxt) _com_issue_error(E_OUTOFMEMORY);
  CheckState state;
  ctxt->_private = &state;
  xmlSAXHandler* sax = ctxt->sax;
  sax->internalSubset = CheckDtd;
  sax->startElementNs = CheckStart;
  sax->endElementNs = CheckEnd;
  sax->characters = CheckText;
  sax->ignorableWhitespace = CheckText;
  sax->cdataBlock = CheckCdata;
  sax->comment = CheckOther;
  sax->reference = CheckOther;
  sax->processingInstruction = CheckInstruction;
  struct Reader {
    ByteSource source;
    void* context;
    bool failed = false;
    static int Read(void* r, char* out, int len) {
      auto* reader = static_cast<Reader*>(r);
      const int n = reader->source(reader->context, out, len);
      if (n < 0) reader->failed = true;
      return n;
    }
  } reader{source, context};
  xmlDocPtr doc = xmlCtxtReadIO(ctxt, Reader::Read, nullptr, &reader, nullptr, "UTF-8",
                                XML_PARSE_NONET | XML_PARSE_IGNORE_ENC);
  const bool ok = doc && ctxt->wellFormed && !state.dtd && !state.hugeText && !reader.failed;
  if (!ok && reason) {
    LONG code = 0, line = 0, linepos = 0;
    FailedParse(ctxt, state.dtd, state.hugeText, code, *reason, line, linepos);
  }
  if (doc) xmlFreeDoc(doc);
  xmlFreeParserCtxt(ctxt);
  return ok;
}

IXMLDOMElementPtr IXMLDOMDocument::GetdocumentElement() {
  xmlNodePtr root = xmlDocGetRootElement(tree_->doc);
  return root ? IXMLDOMElementPtr(Factory::Node(tree_, root)) : nullptr;
}

IXMLDOMParseErrorPtr IXMLDOMDocument::GetparseError() {
  return IXMLDOMParseErrorPtr(new IXMLDOMParseError(errorCode_, errorReason_, errorUrl_, errorLine_, errorLinepos_),
                              false);
}

HRESULT IXMLDOMDocument2::QueryInterface(const IID& iid, void** object) {
  if (object && iid == IID_IXMLDOMDocument2) return Give(this, object);
  return IXMLDOMDocument::QueryInterface(iid, object);
}

void IXMLDOMDocument2::setProperty(const _bstr_t& name, const _variant_t& value) {
  std::wstring v = value.ToString().str();
  if (name.str() == L"SelectionLanguage" && v == L"XPath") return;
  if (name.str() == L"ProhibitDTD" && value.vt == VT_BOOL && v == L"True") return;
  _com_issue_errorex(E_INVALIDARG, (L"不支持的属性: " + name.str()).c_str());
}

}  // namespace MSXML2

HRESULT CoCreateInstance(const CLSID& clsid, IUnknown* outer, DWORD, const IID& iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (clsid != CLSID_DOMDocument60) return REGDB_E_CLASSNOTREG;
  if (outer) return static_cast<HRESULT>(0x80040110L);  // no aggregation
  MSXML2::IXMLDOMDocument2* doc = MSXML2::detail::Factory::Document();
  HRESULT hr = doc->QueryInterface(iid, object);
  doc->Release();
  return hr;
}
