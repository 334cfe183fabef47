/*
 * Builds an element tree in memory and serialises it as tab-indented XML text. Items are owned by
 * one flat list, while the top level and each item's children hold plain pointers into it, which
 * fix the output order. Callers hold handles that are positions in that list, so edits go through
 * a lookup that rejects null and out-of-range handles. Values are stored raw and escaped only when
 * written.
 */
#include "kernel/xmltree.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <string>
#include <utility>

struct TXmlTree::Item {
  std::wstring tag;
  std::vector<std::pair<std::wstring, std::wstring>> attributes;
  std::wstring text;
  std::vector<Item*> children;
};

namespace {
bool IsXmlChar(wchar_t ch) {
  uint32_t c = static_cast<uint32_t>(ch);
  if (c < 0x20) return c == 0x9 || c == 0xA || c == 0xD;
  if (c >= 0xD800 && c <= 0xDFFF) return false;
  return c != 0xFFFE && c != 0xFFFF && c <= 0x10FFFF;
}

void Escape(const wchar_t* text, bool attribute, std::wstring& out) {
  if (!text) return;
  for (const wchar_t* p = text; *p; ++p) {
    wchar_t ch = *p;
    switch (ch) {
      case L'&': out += L"&amp;"; break;
      case L'<': out += L"&lt;"; break;
      case L'>': out += L"&gt;"; break;
      // A parser turns a literal carriage return into a line feed, so it is written as a reference
      // in text and attributes alike.
      case L'\r': out += L"&#13;"; break;
      case L'"':
        if (attribute) out += L"&quot;";
        else out += ch;
        break;
      case L'\n':
        // Parsers normalise literal line feeds and tabs in attribute values to spaces; references
        // keep them intact.
        if (attribute) out += L"&#10;";
        else out += ch;
        break;
      case L'\t':
        if (attribute) out += L"&#9;";
        else out += ch;
        break;
      default:
        out += IsXmlChar(ch) ? ch : L'\xFFFD';
    }
  }
}

// Element and attribute names are the program's own; refuse what cannot be one.
bool IsName(const wchar_t* name) {
  if (!name || !*name || std::iswdigit(*name) || *name == L'-' || *name == L'.') return false;
  for (const wchar_t* p = name; *p; ++p)
    if (!IsXmlChar(*p) || std::wcschr(L" \t\r\n<>&\"'/=?!", *p)) return false;
  return true;
}
}  // namespace

TXmlTree::TXmlTree() = default;
TXmlTree::~TXmlTree() = default;

TXmlTree::Item* TXmlTree::Find(HTXMLITEM item) const {
  uintptr_t index = reinterpret_cast<uintptr_t>(item);
  // Handles count from 1 so that null can mean no item: handle 3 is items_[2].
  if (index == 0 || index > items_.size()) return nullptr;
  return items_[index - 1].get();
}

HTXMLITEM TXmlTree::Insert(const wchar_t* tag, HTXMLITEM parent, HTXMLITEM after) {
  if (!IsName(tag)) return nullptr;
  std::vector<Item*>* siblings = &top_;
  if (parent != TXI_ROOT) {
    Item* p = Find(parent);
    if (!p) return nullptr;
    siblings = &p->children;
  }
  auto item = std::make_unique<Item>();
  item->tag = tag;
  Item* raw = item.get();
  items_.push_back(std::move(item));
  Item* previous = Find(after);
  // An `after` that resolves to no item, or to one under another parent, leaves pos at the end, so
  // the new item is appended.
  auto pos = previous ? std::find(siblings->begin(), siblings->end(), previous) : siblings->end();
  // The end position must not be advanced. With siblings A, B and `after` = A, pos is 0 and the
  // item goes in at 1, between them.
  siblings->insert(pos == siblings->end() ? pos : pos + 1, raw);
  return reinterpret_cast<HTXMLITEM>(static_cast<uintptr_t>(items_.size()));
}

bool TXmlTree::SetAttribute(HTXMLITEM item, const wchar_t* name, const wchar_t* value) {
  Item* it = Find(item);
  if (!it || !IsName(name)) return false;
  std::wstring v = value ? value : L"";
  for (auto& a : it->attributes)
    if (a.first == name) {
      // Setting a name again replaces the value in place, so names stay unique and keep their
      // first position.
      a.second = std::move(v);
      return true;
    }
  it->attributes.emplace_back(name, std::move(v));
  return true;
}

bool TXmlTree::SetItemText(HTXMLITEM item, const wchar_t* text) {
  Item* it = Find(item);
  if (!it) return false;
  it->text = text ? text : L"";
  return true;
}

void TXmlTree::Write(const Item& item, int depth, std::wstring& out) const {
  out.append(depth, L'\t');
  out += L'<';
  out += item.tag;
  for (const auto& a : item.attributes) {
    out += L' ';
    out += a.first;
    out += L"=\"";
    Escape(a.second.c_str(), true, out);
    out += L'"';
  }
  out += L'>';
  Escape(item.text.c_str(), false, out);
  // A leaf closes on its own line; with children, the closing tag moves to a new line at the
  // element's depth.
  if (!item.children.empty()) {
    for (const Item* c : item.children) {
      out += L'\n';
      Write(*c, depth + 1, out);
    }
    out += L'\n';
    out.append(depth, L'\t');
  }
  out += L"</";
  out += item.tag;
  out += L'>';
}

CString TXmlTree::GetXml() const {
  std::wstring out;
  for (size_t i = 0; i < top_.size(); ++i) {
    if (i) out += L'\n';
    Write(*top_[i], 0, out);
  }
  return CString(std::move(out));
}

void TXmlTree::RemoveAll() {
  // Numbering restarts at 1 afterwards, so a handle kept from before may resolve to a new item.
  top_.clear();
  items_.clear();
}

CString TXmlTree::EscapeText(const wchar_t* text) {
  std::wstring out;
  Escape(text, false, out);
  return CString(std::move(out));
}

CString TXmlTree::EscapeAttribute(const wchar_t* text) {
  std::wstring out;
  Escape(text, true, out);
  return CString(std::move(out));
}

HTXMLITEM TXmlTree::InsertText(const wchar_t* tag, HTXMLITEM parent, const wchar_t* text) {
  HTXMLITEM item = Insert(tag, parent);
  if (item) SetItemText(item, text);
  return item;
}
