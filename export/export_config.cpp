// The export configuration and the content category texts.
#include "export/export_config.h"

#include <cwchar>

#include "common/support.h"
#include "host/adsdef.h"
#include "modelfile/model_names.h"
#include "win/afx.h"
#include "win/format.h"
#include "win/path.h"
#include "win/profile.h"
#include "win/wstr.h"

// Turns the configuration text into sections of key and value entries, finds the section that
// lists a given name, and collects element texts under such category names. Lookups run in stored
// order, so the first match wins. For the texts, InitContentCategories comes first and sets the
// order and opening tags; StreamFirst may follow, then Append for each element.
// TakeContentCategories or AppendContentCategories finally closes the filled categories and hands
// them on in that order. Only the first category can leave in parts before then, as nothing has to
// precede it.
void TGetXmlConfig::Parse(const CString& text) {
  Section* current = nullptr;
  int start = 0;
  const int length = text.GetLength();
  // The bound includes length so that a last line without a newline is read too: for "a b", end
  // becomes 3 and start 4, which ends the loop.
  while (start <= length) {
    int end = text.Find(L'\n', start);
    if (end < 0) end = length;
    CString line = text.Mid(start, end - start);
    start = end + 1;
    line.Trim();
    if (line.IsEmpty() || line[0] == L';') continue;
    if (line.Find(L'[') >= 0) {
      line.TrimLeft(L"[");
      line.TrimRight(L"]");
      current = nullptr;
      for (Section& s : sections_)
        if (s.name == line) current = &s;
      // A section met again is emptied and refilled in its old place, so parsing the same text
      // twice does not double its entries.
      if (current) current->entries.clear();
      else current = &sections_.emplace_back(Section{line, {}});
      continue;
    }
    if (!current) continue;  // an entry before any section belongs nowhere
    // "3 ABC" gives key "3" and value "ABC"; a line without a blank is all value, with an empty
    // key. Keys are unique within a section: a later entry replaces the earlier value, and this
    // holds for the empty key too.
    int blank = line.FindOneOf(L" \t");
    CString key = blank < 0 ? CString() : line.Left(blank);
    CString value = blank < 0 ? line : line.Mid(blank + 1);
    value.Trim();
    bool replaced = false;
    for (auto& e : current->entries)
      if (e.first == key) {
        e.second = value;
        replaced = true;
      }
    if (!replaced) current->entries.emplace_back(key, value);
  }
}

// The search goes by value, ignoring case, not by key. Output pointers may be null, and on a miss
// none of them is written.
bool TGetXmlConfig::Find(const CString& name, CString* section, CString* key, CString* value) const {
  for (const Section& s : sections_)
    for (const auto& e : s.entries)
      if (e.second.CompareNoCase(name) == 0) {
        if (section) *section = s.name;
        if (key) *key = e.first;
        if (value) *value = e.second;
        return true;
      }
  return false;
}

// When the file cannot be read, the user is told and config keeps what it held.
bool LoadGetXmlConfig(TGetXmlConfig& config) {
  std::string bytes;
  if (!win::ReadFileBytes((GetSupportFolder() + L"getxmlcfg.ini").str(), bytes)) {
    AfxMessageBox(L"没有发现sys\\getxmlcfg.ini!");
    return false;
  }
  config.Parse(CString(win::DecodeTextFile(bytes)));
  return true;
}

// name is both input and output: the listed value goes in, its section's name comes out. On a miss
// it is unchanged.
bool FindConfigCategory(const TGetXmlConfig& config, CString& name) {
  CString section;
  if (!config.Find(name, &section, nullptr, nullptr)) return false;
  name = section;
  return true;
}

bool Find3dBlockConfig(const TGetXmlConfig& config, const CString& blockName, CString& key, CString& value,
                       CString& section) {
  return config.Find(blockName, &section, &key, &value);
}

namespace {
CString Upper(const CString& s) { return CString(win::ToUpper(s.str())); }
}  // namespace

CString TContentCategories::Get(const CString& name) const {
  auto it = texts_.find(Upper(name));
  return it == texts_.end() ? CString() : it->second.second;
}

// Moving the text out avoids a second copy of a large category. The slot is then set to empty
// explicitly, because a moved-from string has no guaranteed content.
CString TContentCategories::Take(const CString& name) {
  auto it = texts_.find(Upper(name));
  if (it == texts_.end()) return CString();
  CString text = std::move(it->second.second);
  it->second.second = CString();
  return text;
}

// The map key is upper case, so spellings that differ in case share one slot; the slot keeps the
// first spelling.
void TContentCategories::Set(const CString& name, const CString& text) {
  auto& slot = texts_[Upper(name)];
  if (slot.first.IsEmpty()) slot.first = name;
  slot.second = text;
}

namespace {
bool Delimits(wchar_t c) { return c == L'>' || c == L'<' || c == L',' || c == L' ' || c == L'\t' || c == L'\n'; }
}  // namespace

bool HoldsNonFiniteNumber(const CString& text) {
  // As printf spells the values: "nan", "-nan", "inf", "-inf", alone
  // between the delimiters of an element's text or a list of numbers.
  const wchar_t* s = text.GetString();
  const size_t n = static_cast<size_t>(text.GetLength());
  for (size_t i = 0; i + 3 <= n; ++i) {
    if (wcsncmp(s + i, L"nan", 3) != 0 && wcsncmp(s + i, L"inf", 3) != 0) continue;
    size_t b = i;
    // A sign belongs to the number, so the delimiter is sought before it: ">-nan<" is found, while
    // "banana" is not, as an "a" stands before its "nan".
    if (b > 0 && s[b - 1] == L'-') --b;
    if ((b == 0 || Delimits(s[b - 1])) && (i + 3 == n || Delimits(s[i + 3]))) return true;
  }
  return false;
}

void TContentCategories::Append(const CString& name, const CString& text, bool notFinite) {
  if (notFinite) {  // no number that is not finite goes into a model file
    // Named by its element (a category holds many kinds).
    const int open = text.Find(L'<');
    // "<ABC>1" yields "ABC". Without any "<", open is -1, the loop does not run and the category's
    // name is reported.
    int end = open + 1;
    while (open >= 0 && end < text.GetLength() && !Delimits(text[end]) && text[end] != L'/') ++end;
    const CString element = open >= 0 ? text.Mid(open + 1, end - open - 1) : name;
    acutPrintf(L"\n%s 对象的数值无效，未导出。", element.GetString());
    return;
  }
  const CString key = Upper(name);
  auto& slot = texts_[key];
  if (slot.first.IsEmpty()) slot.first = name;
  slot.second += text;
  // The length is tested after a whole text has been added, so parts break between Append calls
  // and not inside an element.
  if (put_ && slot.second.GetLength() >= chunk_ && key == streamKey_) {
    CString part = std::move(slot.second);
    slot.second = CString();
    streamed_ = true;
    put_(part);
  }
}

// This needs the order to be filled already, and InitContentCategories clears the callback, so it
// has to be called after that function.
void TContentCategories::StreamFirst(std::function<void(CString&)> put, int chunk) {
  if (order_.empty()) return;
  put_ = std::move(put);
  chunk_ = chunk;
  streamKey_ = Upper(order_.front());
  streamed_ = false;
}

bool TContentCategories::Streamed(const CString& name) const { return streamed_ && Upper(name) == streamKey_; }

void TContentCategories::Clear() {
  texts_.clear();
  order_.clear();
  put_ = nullptr;
  streamKey_.Empty();
  streamed_ = false;
}

void InitContentCategories(TContentCategories& categories) {
  categories.Clear();
  for (const wchar_t* name : kContentCategories) {
    categories.Order().push_back(name);
    categories.Set(name, win::Format(L"<Content name=\"%s\">\n", name).c_str());
  }
}

// The header is the opening tag up to its newline. Right after InitContentCategories nothing
// follows that newline, so the category counts as empty.
bool IsContentFilled(const CString& text) {
  int header = text.Find(L'\n');
  return header >= 0 && header + 1 < text.GetLength();
}

void AppendContentCategories(CString& document, const TContentCategories& categories, CString* axisGrid) {
  for (const CString& name : categories.Order()) {
    CString text = categories.Get(name);
    if (!IsContentFilled(text)) continue;
    CString& target = axisGrid && name.CompareNoCase(kCategoryAxisGrid) == 0 ? *axisGrid : document;
    target += text;
    target += L"</Content>\n";
  }
}

void TakeContentCategories(TContentCategories& categories, const std::function<void(CString&)>& put,
                           CString* axisGrid) {
  for (const CString& name : categories.Order()) {
    CString text = categories.Take(name);
    // Once parts have been streamed, the opening tag is already out, so the closing tag must
    // follow even if the remaining text is empty.
    if (!categories.Streamed(name) && !IsContentFilled(text)) continue;
    text += L"</Content>\n";
    // The axis grid is diverted when the caller asks for it, which lets the project export gather
    // all floors' axes in one collection.
    if (axisGrid && name.CompareNoCase(kCategoryAxisGrid) == 0) *axisGrid += text;
    else put(text);
  }
}
