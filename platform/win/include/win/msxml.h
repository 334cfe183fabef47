#pragma once
// The XML document object model as the module reaches it through COM:
// documents, nodes, node lists and parse errors, with the wrapper methods
// (Getxxx/Putxxx for properties) that throw _com_error when an operation
// fails. Defaults as the document class has them: synchronous loading off
// until set, white-space-only text nodes dropped on load, no document type
// declarations (so no external or internal entities), XPath selections.
// A node keeps its document's tree alive for as long as it lives.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "win/comutil.h"

extern const CLSID CLSID_DOMDocument60;
extern const IID IID_IXMLDOMNode;
extern const IID IID_IXMLDOMElement;
extern const IID IID_IXMLDOMNodeList;
extern const IID IID_IXMLDOMDocument;
extern const IID IID_IXMLDOMDocument2;
extern const IID IID_IXMLDOMParseError;

namespace MSXML2 {

enum DOMNodeType {
  NODE_INVALID = 0,
  NODE_ELEMENT = 1,
  NODE_ATTRIBUTE = 2,
  NODE_TEXT = 3,
  NODE_CDATA_SECTION = 4,
  NODE_ENTITY_REFERENCE = 5,
  NODE_ENTITY = 6,
  NODE_PROCESSING_INSTRUCTION = 7,
  NODE_COMMENT = 8,
  NODE_DOCUMENT = 9,
  NODE_DOCUMENT_TYPE = 10,
  NODE_DOCUMENT_FRAGMENT = 11,
  NODE_NOTATION = 12
};

class IXMLDOMNode;
class IXMLDOMElement;
class IXMLDOMNodeList;
class IXMLDOMParseError;
class IXMLDOMDocument;
class IXMLDOMDocument2;
typedef _com_ptr_t<IXMLDOMNode> IXMLDOMNodePtr;
typedef _com_ptr_t<IXMLDOMElement> IXMLDOMElementPtr;
typedef _com_ptr_t<IXMLDOMNodeList> IXMLDOMNodeListPtr;
typedef _com_ptr_t<IXMLDOMParseError> IXMLDOMParseErrorPtr;
typedef _com_ptr_t<IXMLDOMDocument> IXMLDOMDocumentPtr;
typedef _com_ptr_t<IXMLDOMDocument2> IXMLDOMDocument2Ptr;

namespace detail {
struct Tree;
struct Factory;
}  // namespace detail
class XmlElementWalk;

// A node of a tree seen directly, for walks over whole documents: no object
// per node, names and texts as the tree holds them (UTF-8). It answers as
// the node object would (GetfirstChild, Gettext, Puttext, ...). A view is
// valid while a node, list or document of its tree lives and the document
// is not loaded anew; a text it gave, until that node's text is changed.
class XmlNodeView {
 public:
  XmlNodeView() = default;
  explicit operator bool() const { return node_ != nullptr; }
  bool operator==(const XmlNodeView& other) const { return node_ == other.node_; }
  bool IsElement() const;
  // An element's local name, and its namespace prefix (empty when it has
  // none): GetnodeName is "prefix:name" or "name". Empty for other nodes.
  std::string_view Name() const;
  std::string_view Prefix() const;
  // Whether the element's name is in a namespace (a default one included).
  bool InNamespace() const;
  // Whether the element's name as GetnodeName gives it is `name`.
  bool IsElementNamed(std::string_view name) const {
    return IsElement() && Prefix().empty() && Name() == name;
  }
  // Null views where the node object gives null.
  XmlNodeView FirstChild() const;
  XmlNodeView NextSibling() const;
  // The first element child with that name and no namespace, and the next
  // sibling element after this one with the same name and no namespace
  // (through the tree's index of a parent with many children, as the
  // selections use it).
  XmlNodeView FirstChildElement(std::string_view name) const;
  XmlNodeView NextElementNamed(std::string_view name) const;
  // The first element in document order at a path of plain names (no
  // namespace, parent first, between single slashes) below this node: what
  // XPath's "A/B/C" selects first.
  XmlNodeView FindPath(std::string_view path) const;
  // Gettext: the content of the element's one text node as it stands, else
  // (more than one node below it) the text gathered into `scratch`.
  std::string_view Text(std::string& scratch) const;
  // getAttribute: false when the element has no such attribute.
  bool Attribute(const char* name, std::string& value) const;
  // Puttext.
  void SetText(std::string_view text) const;
  // A hint that the node and what the parse made after it (its subtree, as
  // a parse lays it out: in document order from the node on) are read
  // soon: the memory from the node on, `bytes` of it, asked into the cache.
  void Prefetch(size_t bytes) const;

 private:
  friend class IXMLDOMNode;
  friend void WalkElements(const XmlNodeView& node, XmlElementWalk& walk);
  friend void WalkElementsTo(const XmlNodeView& node, std::string_view name, XmlElementWalk& walk);
  friend std::vector<XmlNodeView> FindElementChains(const XmlNodeView& node, const std::vector<std::string>& names);
  XmlNodeView(detail::Tree* tree, void* node) : tree_(tree), node_(node) {}
  detail::Tree* tree_ = nullptr;
  void* node_ = nullptr;
};

// An element's name as a walk gives it.
struct XmlElementName {
  std::string_view local;  // without its prefix
  bool prefixed;           // GetnodeName is "prefix:local"
  bool inNamespace;        // in a namespace, a default one included
  bool Is(std::string_view name) const { return !prefixed && local == name; }  // GetnodeName is `name`
  bool IsPlain(std::string_view name) const { return !inNamespace && local == name; }  // as XPath tests names
};

// What a walk over elements does at each of them.
class XmlElementWalk {
 public:
  virtual ~XmlElementWalk() = default;
  // On entering an element; false: its children are not visited.
  virtual bool Enter(const XmlNodeView& element, const XmlElementName& name) = 0;
  // After the element and everything below it.
  virtual void Leave(const XmlNodeView& element) {}
};
// Visits the elements below `node` (not itself) in document order. An
// element's children are looked up after Enter (which may change its
// text), its next sibling after Leave.
void WalkElements(const XmlNodeView& node, XmlElementWalk& walk);
// WalkElements for a walk that does something only at the elements below
// `node` named `name` (local name, any prefix) and on the way to them:
// those are visited as WalkElements visits them; other elements may be
// visited too (all of them, unless the document was loaded after
// TracePathsTo(name)).
void WalkElementsTo(const XmlNodeView& node, std::string_view name, XmlElementWalk& walk);
// The elements below `node` in document order that end a chain of
// elements named `names` (parent first) in no namespace: what XPath's
// "//A/B/C" selects below it.
std::vector<XmlNodeView> FindElementChains(const XmlNodeView& node, const std::vector<std::string>& names);

class IXMLDOMNode : public IUnknown {
 public:
  HRESULT QueryInterface(const IID& iid, void** object) override;

  _bstr_t GetnodeName();
  DOMNodeType GetnodeType();
  // All text below the node, in document order.
  _bstr_t Gettext();
  // Replaces the node's children by one text node.
  void Puttext(const _bstr_t& text);
  // The node serialised; for a document, a declaration without encoding.
  _bstr_t Getxml();
  IXMLDOMNodeListPtr GetchildNodes();
  IXMLDOMNodePtr GetfirstChild();
  IXMLDOMNodePtr GetlastChild();
  IXMLDOMNodePtr GetnextSibling();
  IXMLDOMNodePtr GetpreviousSibling();
  IXMLDOMNodePtr GetparentNode();
  VARIANT_BOOL hasChildNodes();
  // XPath selections relative to this node, in document order.
  IXMLDOMNodeListPtr selectNodes(const _bstr_t& expression);
  IXMLDOMNodePtr selectSingleNode(const _bstr_t& expression);
  // The node seen directly.
  XmlNodeView View() { return XmlNodeView(tree_.get(), node_); }
  // An element whose content its load dropped (DropContentPast): its whole
  // text as parsed (UTF-8). False for any other node.
  bool GetdroppedXml(std::string& text);

 protected:
  friend struct detail::Factory;
  IXMLDOMNode(std::shared_ptr<detail::Tree> tree, void* node) : tree_(std::move(tree)), node_(node) {}
  std::shared_ptr<detail::Tree> tree_;
  void* node_;
};

class IXMLDOMElement : public IXMLDOMNode {
 public:
  HRESULT QueryInterface(const IID& iid, void** object) override;
  _bstr_t GettagName() { return GetnodeName(); }
  // The attribute's value; a null variant when the element has none.
  _variant_t getAttribute(const _bstr_t& name);
  void setAttribute(const _bstr_t& name, const _variant_t& value);
  void removeAttribute(const _bstr_t& name);

 protected:
  friend struct detail::Factory;
  using IXMLDOMNode::IXMLDOMNode;
};

class IXMLDOMNodeList : public IUnknown {
 public:
  HRESULT QueryInterface(const IID& iid, void** object) override;
  LONG Getlength() { return static_cast<LONG>(nodes_.size()); }
  // Null for an index outside the list.
  IXMLDOMNodePtr Getitem(LONG index);
  IXMLDOMNodePtr nextNode();
  void reset() { cursor_ = 0; }

 private:
  friend struct detail::Factory;
  IXMLDOMNodeList(std::shared_ptr<detail::Tree> tree, std::vector<void*> nodes)
      : tree_(std::move(tree)), nodes_(std::move(nodes)) {}
  std::shared_ptr<detail::Tree> tree_;
  std::vector<void*> nodes_;
  size_t cursor_ = 0;
};

class IXMLDOMParseError : public IUnknown {
 public:
  HRESULT QueryInterface(const IID& iid, void** object) override;
  LONG GeterrorCode() { return code_; }
  _bstr_t Getreason() { return reason_; }
  _bstr_t Geturl() { return url_; }
  LONG Getline() { return line_; }
  LONG Getlinepos() { return linepos_; }

 private:
  friend class IXMLDOMDocument;
  IXMLDOMParseError(LONG code, std::wstring reason, std::wstring url, LONG line, LONG linepos)
      : code_(code), reason_(std::move(reason)), url_(std::move(url)), line_(line), linepos_(linepos) {}
  LONG code_;
  std::wstring reason_, url_;
  LONG line_, linepos_;
};

class IXMLDOMDocument : public IXMLDOMNode {
 public:
  HRESULT QueryInterface(const IID& iid, void** object) override;

  void Putasync(VARIANT_BOOL value) { async_ = value; }
  VARIANT_BOOL Getasync() { return async_; }
  void PutvalidateOnParse(VARIANT_BOOL value) { validateOnParse_ = value; }
  VARIANT_BOOL GetvalidateOnParse() { return validateOnParse_; }
  void PutpreserveWhiteSpace(VARIANT_BOOL value) { preserveWhiteSpace_ = value; }
  // The loads that follow note where the elements of this local name lie,
  // for WalkElementsTo; empty: none.
  void TracePathsTo(std::string name) { tracedName_ = std::move(name); }
  // The loads that follow hold memory down in documents of many elements:
  // once the tree holds more than `budget` elements, each element named
  // `name` below a child of the document element, when parsed whole, keeps
  // only its children named `keep`; the rest of it is kept as its text
  // (GetdroppedXml). Not with traced paths or white space preserved.
  void DropContentPast(size_t budget, std::string name, std::string keep) {
    dropBudget_ = budget;
    dropName_ = std::move(name);
    keepName_ = std::move(keep);
  }
  VARIANT_BOOL GetpreserveWhiteSpace() { return preserveWhiteSpace_; }

  // Loads a file (its declared encoding honoured; "GB2312" is read as the
  // Chinese ANSI code page). VARIANT_FALSE when it does not parse: the
  // document is then empty and the parse error tells why.
  VARIANT_BOOL load(const _variant_t& source);
  VARIANT_BOOL loadXML(const _bstr_t& text);
  // loadXML of a text given as its UTF-8 bytes a piece at a time (0 at the
  // end, -1 when reading failed, which fails the load): the text is never
  // held whole.
  using ByteSource = int (*)(void* context, char* out, int size);
  VARIANT_BOOL loadXMLFrom(ByteSource source, void* context);
  // Writes the document in the encoding its declaration names (UTF-8
  // without one). Throws when the file cannot be written.
  HRESULT save(const _variant_t& destination);
  IXMLDOMElementPtr GetdocumentElement();
  IXMLDOMParseErrorPtr GetparseError();
  // The text Getxml gives for the document, as UTF-8 bytes handed to
  // `sink` piece by piece, without the whole text held anywhere. A sink
  // returning false stops the writing; false then.
  using ByteSink = bool (*)(void* context, const char* bytes, size_t size);
  bool WriteXml(ByteSink sink, void* context);

 protected:
  friend struct detail::Factory;
  IXMLDOMDocument();
  ~IXMLDOMDocument() override;
  bool Parse(const std::string& bytes, bool fromText, const std::wstring& url);
  // `head`: the text's first bytes (its declaration), read by the time the
  // parse ends.
  bool ParseFrom(ByteSource read, void* context, const std::string& head, bool fromText, bool utf8Mark,
                 const std::wstring& url);
  bool TooLarge(const std::wstring& url);

  VARIANT_BOOL async_ = VARIANT_TRUE;
  VARIANT_BOOL validateOnParse_ = VARIANT_TRUE;
  VARIANT_BOOL preserveWhiteSpace_ = VARIANT_FALSE;
  std::string tracedName_;
  size_t dropBudget_ = SIZE_MAX;
  std::string dropName_, keepName_;
  LONG errorCode_ = 0;
  std::wstring errorReason_, errorUrl_;
  LONG errorLine_ = 0, errorLinepos_ = 0;
};

class IXMLDOMDocument2 : public IXMLDOMDocument {
 public:
  HRESULT QueryInterface(const IID& iid, void** object) override;
  // "SelectionLanguage" = "XPath" and "ProhibitDTD" = true are what the
  // document does anyway; other values fail with E_INVALIDARG.
  void setProperty(const _bstr_t& name, const _variant_t& value);

 protected:
  friend struct detail::Factory;
  IXMLDOMDocument2() = default;
};

// The parse error's code for a text node longer than the parser takes
// (10 MB); its reason says so.
constexpr LONG kTextTooLong = static_cast<LONG>(0xC00CE5FEu);

// What loadXML decides about a text, decided while the text is read: its
// UTF-8 bytes come from `source` a piece at a time (0 at the end, -1 when
// reading failed, which fails the check) and are parsed into no tree, so
// memory stays the parser's whatever the length. False, with the reason a
// load would give, when the text is not well-formed.
using ByteSource = int (*)(void* context, char* out, int size);
bool IsWellFormedText(ByteSource source, void* context, std::wstring* reason);

}  // namespace MSXML2

using MSXML2::IXMLDOMDocument2Ptr;
using MSXML2::IXMLDOMDocumentPtr;
using MSXML2::IXMLDOMElementPtr;
using MSXML2::IXMLDOMNodeListPtr;
using MSXML2::IXMLDOMNodePtr;
using MSXML2::IXMLDOMParseErrorPtr;
