#pragma once
// The kernel's XML tree builder: elements inserted under a parent after a
// given sibling, attributes and text set, the whole tree read as text.
// Every value is escaped, so no name or text can make the XML ill-formed.
#include <memory>
#include <vector>

#include "win/cstring.h"

typedef struct _TXMLITEM* HTXMLITEM;

// The tree's top level, as a parent.
#define TXI_ROOT ((HTXMLITEM)0)
// As the previous sibling: at the end of the parent's children.
#define TXI_LAST ((HTXMLITEM)0)

class TXmlTree {
 public:
  TXmlTree();
  ~TXmlTree();
  TXmlTree(const TXmlTree&) = delete;
  TXmlTree& operator=(const TXmlTree&) = delete;

  // A new element `tag` under `parent` (TXI_ROOT: the top level), right
  // after `after`, or last when `after` is TXI_LAST or not a child of
  // `parent`. Null when the parent is not an item of this tree.
  HTXMLITEM Insert(const wchar_t* tag, HTXMLITEM parent = TXI_ROOT, HTXMLITEM after = TXI_LAST);
  bool SetAttribute(HTXMLITEM item, const wchar_t* name, const wchar_t* value);
  bool SetItemText(HTXMLITEM item, const wchar_t* text);
  // A new last child `tag` of `parent` holding `text`.
  HTXMLITEM InsertText(const wchar_t* tag, HTXMLITEM parent, const wchar_t* text);
  // One element per line, children indented by a tab; an element's text
  // stands directly between its tags. No line feed after the last element.
  CString GetXml() const;
  void RemoveAll();

  // Character data and attribute values escaped for XML (&, <, > and, in
  // attributes, the quote, tab, CR and LF; CR in text too). Characters XML
  // cannot hold at all become U+FFFD.
  static CString EscapeText(const wchar_t* text);
  static CString EscapeAttribute(const wchar_t* text);

 private:
  struct Item;
  Item* Find(HTXMLITEM item) const;
  void Write(const Item& item, int depth, std::wstring& out) const;
  std::vector<std::unique_ptr<Item>> items_;  // owner; handles are index + 1
  std::vector<Item*> top_;
};
