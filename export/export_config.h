#pragma once
// The export configuration ("getxmlcfg.ini" of the support folder): which
// entities the model file holds and in which content category each lands;
// and the category texts of the collection being written.
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "win/cstring.h"

class TGetXmlConfig {
 public:
  struct Section {
    CString name;
    std::vector<std::pair<CString, CString>> entries;  // key, value
  };

  // Adds the lines of a configuration text: "[section]" headers (any
  // number of brackets), "key value" entries, ';' comments. A section met
  // again starts empty; a key met again in a section replaces its value.
  void Parse(const CString& text);
  // The first entry (sections in the order first met, entries in order)
  // whose value equals `name` without regard to case.
  bool Find(const CString& name, CString* section, CString* key, CString* value) const;
  const std::vector<Section>& Sections() const { return sections_; }
  bool IsEmpty() const { return sections_.empty(); }

 private:
  std::vector<Section> sections_;
};

// Reads the support folder's getxmlcfg.ini into `config` (adding to what
// is there); when it cannot be read, says so in a message box and returns
// false.
bool LoadGetXmlConfig(TGetXmlConfig& config);
// Replaces `name` (a DXF name) by the section that lists it.
bool FindConfigCategory(const TGetXmlConfig& config, CString& name);
// The entry that lists a block name: its key, value and section.
bool Find3dBlockConfig(const TGetXmlConfig& config, const CString& blockName, CString& key, CString& value,
                       CString& section);

// One text per content category of the collection being written, each
// starting with its "<Content name=...>" header; names compare without
// regard to case.
class TContentCategories {
 public:
  // The text under `name`, empty when there is none.
  CString Get(const CString& name) const;
  void Set(const CString& name, const CString& text);
  // Appends to the text under `name` (made empty when absent); a text
  // made of a value that is not finite (`notFinite`, told by the writer
  // from the values it spelt) is not appended, and said.
  void Append(const CString& name, const CString& text, bool notFinite = false);
  // The text under `name`, moved out; it is left empty.
  CString Take(const CString& name);
  // From here on, the text of the first category in Order() is handed to
  // `put` whenever it grows past `chunk` characters (its header with the
  // first part), so that the bulk of a floor is not held whole. Get then
  // gives only what is held; TakeContentCategories ends it.
  void StreamFirst(std::function<void(CString&)> put, int chunk = 65536);
  // Whether any of the text under `name` went to StreamFirst's `put`.
  bool Streamed(const CString& name) const;
  const std::vector<CString>& Order() const { return order_; }
  std::vector<CString>& Order() { return order_; }
  void Clear();

 private:
  std::map<CString, std::pair<CString, CString>> texts_;  // upper-case name -> (name, text)
  std::vector<CString> order_;
  std::function<void(CString&)> put_;
  int chunk_ = 0;
  CString streamKey_;  // upper-case name of the streamed category
  bool streamed_ = false;
};

// Whether an element text holds a number as printf writes infinity or
// not-a-number.
bool HoldsNonFiniteNumber(const CString& text);

// The six categories, in writing order, each holding its header.
void InitContentCategories(TContentCategories& categories);
// Whether a category text holds more than its header.
bool IsContentFilled(const CString& text);
// Appends every filled category, in order, with its end tag. With
// `axisGrid`, the axis-grid category goes there instead of the document.
void AppendContentCategories(CString& document, const TContentCategories& categories, CString* axisGrid = nullptr);
// The same texts handed one by one to `put` (each with its end tag) and
// taken out of `categories`, so that the collection is never one text.
void TakeContentCategories(TContentCategories& categories, const std::function<void(CString&)>& put,
                           CString* axisGrid = nullptr);
