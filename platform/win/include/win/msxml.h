#pragma once
// The XML document object model as the module reaches it through COM:
// documents, nodes, node lists and parse errors, with the wrapper methods
// (Getxxx/Putxxx for properties) that throw _com_error when an operation
// fails. Defaults as the document class has them: synchronous loading off
// until set, white-space-only text nodes dropped on load, no document type
// declarations (so no external or internal entities), XPath selections.
// A node keeps its document's tree alive for as long as it lives.
#include <memory>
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
  VARIANT_BOOL GetpreserveWhiteSpace() { return preserveWhiteSpace_; }

  // Loads a file (its declared encoding honoured; "GB2312" is read as the
  // Chinese ANSI code page). VARIANT_FALSE when it does not parse: the
  // document is then empty and the parse error tells why.
  VARIANT_BOOL load(const _variant_t& source);
  VARIANT_BOOL loadXML(const _bstr_t& text);
  // Writes the document in the encoding its declaration names (UTF-8
  // without one). Throws when the file cannot be written.
  HRESULT save(const _variant_t& destination);
  IXMLDOMElementPtr GetdocumentElement();
  IXMLDOMParseErrorPtr GetparseError();

 protected:
  friend struct detail::Factory;
  IXMLDOMDocument();
  ~IXMLDOMDocument() override;
  bool Parse(const std::string& bytes, bool fromText, const std::wstring& url);

  VARIANT_BOOL async_ = VARIANT_TRUE;
  VARIANT_BOOL validateOnParse_ = VARIANT_TRUE;
  VARIANT_BOOL preserveWhiteSpace_ = VARIANT_FALSE;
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

}  // namespace MSXML2

using MSXML2::IXMLDOMDocument2Ptr;
using MSXML2::IXMLDOMDocumentPtr;
using MSXML2::IXMLDOMElementPtr;
using MSXML2::IXMLDOMNodeListPtr;
using MSXML2::IXMLDOMNodePtr;
using MSXML2::IXMLDOMParseErrorPtr;
