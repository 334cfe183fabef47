// Post-processing of a written model file: renumbered object ids, remapped
// links, the .qzl cipher.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "modelfile/post_process.h"

#include "common/support.h"
#include "host/adsdef.h"
#include "modelfile/model_document.h"
#include "modelfile/qzl_cipher.h"
#include "win/path.h"
#include "win/safewrite.h"
#include "win/wstr.h"

void ReportPostProcessFailure(const CString& path, const wchar_t* reason) {
  acutPrintf(L"\n模型文件 %s 后处理失败: %s", path.GetString(), reason);
}

bool PlainXmlRequested() {
  CString value;
  return ReadQrnIni(L"BIM", L"XML", value) && _wtoi(value) != 0;
}

void RemapLinkIds(const IXMLDOMNodePtr& content, const wchar_t* expression, ObjectIdMap& ids) {
  IXMLDOMNodeListPtr children = content->GetchildNodes();
  for (LONG i = 0, n = children->Getlength(); i < n; ++i) {
    IXMLDOMNodeListPtr links = children->Getitem(i)->selectNodes(expression);
    for (LONG k = 0, m = links->Getlength(); k < m; ++k) {
      IXMLDOMNodePtr link = links->Getitem(k);
      auto found = ids.emplace(link->Gettext().str(), std::wstring()).first;
      link->Puttext(found->second);
    }
  }
}

namespace {
using MSXML2::XmlNodeView;
constexpr const char* kLinkId = "Link_ID";

// Old id text -> new id (0: none, written as an empty text) of one
// collection. Texts of plain decimal numbers are kept as their numbers;
// a text and its number name the same id only when the text is the
// number's own spelling.
class IdNumbers {
 public:
  // The new id of `text`, entered as `fresh` when the text has none yet.
  long long Enter(std::string_view text, long long fresh) {
    uint64_t number = 0;
    if (AsNumber(text, number)) return numbers_.Enter(number, fresh);
    return texts_.emplace(text, fresh).first->second;
  }
  void Clear() {
    numbers_.Clear();
    texts_.clear();
  }

 private:
  // 1 to 18 digits without a leading zero (or "0"): the value is the text.
  static bool AsNumber(std::string_view text, uint64_t& number) {
    if (text.empty() || text.size() > 18 || (text[0] == '0' && text.size() > 1)) return false;
    for (char c : text) {
      if (c < '0' || c > '9') return false;
      number = number * 10 + static_cast<uint64_t>(c - '0');
    }
    return true;
  }
  // Numbers -> ids in one open-addressed table: a collection's tens of
  // thousands of ids looked up once per link stay in few cache lines.
  class NumberTable {
   public:
    long long Enter(uint64_t number, long long fresh) {
      if ((used_ + 1) * 2 > slots_.size()) Grow();
      Slot& slot = Find(slots_, number);
      if (!slot.key) {
        slot = {number + 1, fresh};
        ++used_;
      }
      return slot.id;
    }
    void Clear() {
      std::fill(slots_.begin(), slots_.end(), Slot{});
      used_ = 0;
    }

   private:
    struct Slot {
      uint64_t key = 0;  // the number + 1; 0: free
      long long id = 0;
    };
    static Slot& Find(std::vector<Slot>& slots, uint64_t number) {
      const size_t mask = slots.size() - 1;
      size_t at = static_cast<size_t>((number * 0x9E3779B97F4A7C15ull) >> 20) & mask;
      while (slots[at].key && slots[at].key != number + 1) at = (at + 1) & mask;
      return slots[at];
    }
    void Grow() {
      std::vector<Slot> bigger(std::max<size_t>(1024, slots_.size() * 2));
      for (const Slot& slot : slots_)
        if (slot.key) Find(bigger, slot.key - 1) = slot;
      slots_ = std::move(bigger);
    }
    std::vector<Slot> slots_;
    size_t used_ = 0;
  };
  NumberTable numbers_;
  std::unordered_map<std::string, long long> texts_;
};

std::string IdText(long long id) { return id ? std::to_string(id) : std::string(); }

// Remaps the Link_ID elements below an object in one walk (which need visit
// only them and the elements above them). `depth` counts
// the link groups (windows and doors, walls, columns) open on the walk; a
// Link_ID held by several groups is remapped once for each of them, as
// selecting each group's links in turn would.
class LinkRemap : public MSXML2::XmlElementWalk {
 public:
  explicit LinkRemap(IdNumbers& ids) : ids_(ids) {}
  bool Enter(const XmlNodeView& element, const MSXML2::XmlElementName& name) override {
    static constexpr std::string_view kGroups[3] = {"Link_WinDoor", "Link_WALL", "Link_Column"};
    if (name.Is(kLinkId)) {
      const int times = (depth_[0] > 0) + (depth_[1] > 0) + (depth_[2] > 0);
      if (times) {
        std::string text(element.Text(scratch_));
        for (int t = 0; t < times; ++t) text = IdText(ids_.Enter(text, 0));  // an unknown text is entered as none
        element.SetText(text);  // a remapped Link_ID holds nothing more
      }
    }
    int group = -1;
    for (int g = 0; g < 3 && !name.prefixed; ++g)
      if (name.local == kGroups[g]) group = g;
    if (group >= 0) ++depth_[group];
    open_.push_back(static_cast<signed char>(group));
    return true;
  }
  void Leave(const XmlNodeView&) override {
    if (open_.back() >= 0) --depth_[open_.back()];
    open_.pop_back();
  }

 private:
  IdNumbers& ids_;
  int depth_[3] = {0, 0, 0};
  std::vector<signed char> open_;  // the group of each element open on the walk, -1 for none
  std::string scratch_;
};

}  // namespace

void TraceLinks(const IXMLDOMDocument2Ptr& doc) { doc->TracePathsTo(kLinkId); }

void RenumberCollections(const XmlNodeView& document, long long& counter) {
  static const std::vector<std::string> kCollections = {"Quorlen_obj_data", "Entity_Table", "Entity_Collection"};
  IdNumbers ids;
  std::string scratch;
  for (const XmlNodeView& collection : MSXML2::FindElementChains(document, kCollections)) {
    for (XmlNodeView content = collection.FirstChild(); content; content = content.NextSibling()) {
      if (!content.IsElementNamed("Content")) continue;
      for (XmlNodeView object = content.FirstChild(); object; object = object.NextSibling()) {
        XmlNodeView id = object.FirstChild();
        while (id && !id.IsElementNamed("Object_ID")) id = id.NextSibling();
        if (!id) continue;
        const long long fresh = ++counter * 1000;
        ids.Enter(id.Text(scratch), fresh);  // the first occurrence keeps its number
        id.SetText(std::to_string(fresh));
      }
      LinkRemap remap(ids);
      for (XmlNodeView object = content.FirstChild(); object; object = object.NextSibling())
        MSXML2::WalkElementsTo(object, kLinkId, remap);
    }
    ids.Clear();
  }
}

namespace {

// Enciphers the UTF-8 text handed to it piece by piece into a file: the
// characters as the wide text of the same bytes would hold them (an
// ill-formed sequence one U+FFFD), each enciphered as its UTF-16 units,
// straight from the bytes through the cipher's table of code units.
class CipherSink {
 public:
  CipherSink(const QZRSAEncrypt& cipher, win::TSafeFile& file) : table_(cipher.UnitBytes()), file_(file) {}
  static bool Put(void* self, const char* bytes, size_t size) {
    auto* sink = static_cast<CipherSink*>(self);
    sink->pending_.append(bytes, size);
    return sink->pending_.size() < kChunk || sink->Encipher(false);
  }
  // The rest, an unfinished sequence at the end included.
  bool Finish() { return Encipher(true); }

 private:
  static constexpr size_t kChunk = size_t{1} << 18;

  // Enciphers pending_ as win::WideFromUtf8 decodes a whole text; a
  // sequence the bytes end within waits for the next piece unless `last`.
  bool Encipher(bool last) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(pending_.data());
    const size_t size = pending_.size();
    if (units_.size() < size * 4) units_.resize(size * 4);  // at most one unit a byte, or two for four
    auto* out = reinterpret_cast<uint8_t*>(units_.data());
    const uint8_t* table = table_;
    auto unit = [&](uint32_t u) {
      std::memcpy(out, table + size_t{4} * u, 4);
      out += 4;
    };
    auto character = [&](uint32_t cp) {
      if (cp <= 0xFFFF) {
        unit(cp);
      } else if (cp <= 0x10FFFF) {
        unit(0xD800 + ((cp - 0x10000) >> 10));
        unit(0xDC00 + ((cp - 0x10000) & 0x3FF));
      } else {
        unit(0xFFFD);  // no such character
      }
    };
    size_t i = 0;
    while (i < size) {
      const uint8_t b = bytes[i];
      if (b < 0x80) {
        unit(b);
        ++i;
        continue;
      }
      char32_t cp;
      size_t len;
      if ((b & 0xE0) == 0xC0) { cp = b & 0x1F; len = 2; }
      else if ((b & 0xF0) == 0xE0) { cp = b & 0x0F; len = 3; }
      else if ((b & 0xF8) == 0xF0) { cp = b & 0x07; len = 4; }
      else { unit(0xFFFD); ++i; continue; }
      if (i + len > size) {
        if (!last) break;  // waits for the rest of its bytes
        unit(0xFFFD);
        i = size;
        break;
      }
      bool ok = true;
      for (size_t k = 1; k < len; ++k) {
        const uint8_t c = bytes[i + k];
        if ((c & 0xC0) != 0x80) { ok = false; break; }
        cp = (cp << 6) | (c & 0x3F);
      }
      if (!ok) { unit(0xFFFD); ++i; continue; }
      character(cp);
      i += len;
    }
    pending_.erase(0, i);
    const size_t written = static_cast<size_t>(out - reinterpret_cast<uint8_t*>(units_.data()));
    return written == 0 || file_.Write(units_.data(), written);
  }

  const uint8_t* table_;
  win::TSafeFile& file_;
  std::string pending_;  // UTF-8 not yet enciphered
  std::string units_;    // the cipher of one piece (its size the room made)
};
}  // namespace

namespace {
// Renumbers the document loaded from `source` and writes it to `path`, plain
// or enciphered. `plain` (the bytes of the document as written, when it was
// not written to `path`) is what `path` gets when post-processing fails, so
// that the file is there as the failure message says.
ModelFileResult PostProcess(const CString& path, const _variant_t& source, bool encipher, const std::string* plain) {
  auto fail = [&](const wchar_t* reason) {
    ReportPostProcessFailure(path, reason);
    if (plain && !win::ReplaceFileBytes(path.str(), *plain)) return ModelFileResult::NotWritten;
    return ModelFileResult::NotProcessed;
  };
  CoInitialize(nullptr);
  IXMLDOMDocument2Ptr doc;
  if (FAILED(doc.CreateInstance(CLSID_DOMDocument60))) return fail(L"无法创建XML文档对象，文件保持为未加密的XML");
  try {
    doc->Putasync(VARIANT_FALSE);
    doc->PutvalidateOnParse(VARIANT_TRUE);
    TraceLinks(doc);
    if (doc->load(source) != VARIANT_TRUE) {
      CString reason = L"文件不是格式正确的XML (";
      reason += doc->GetparseError()->Getreason();
      reason += L")，文件保持为未加密的XML";
      return fail(reason);
    }
    long long counter = 0;
    RenumberCollections(doc->View(), counter);
    if (!encipher) {
      doc->save(_variant_t(path.GetString()));
      return ModelFileResult::Written;
    }
  } catch (const _com_error& e) {
    return fail(e.ErrorMessage());
  }
  QZRSAEncrypt cipher(QzlCipherKey());
  if (!cipher.IsValid()) {
    // The renumbered document is kept, as the message says, unenciphered.
    ReportPostProcessFailure(path, L"settings.ini [Cipher] Key 不是有效的密钥，文件保持为未加密的XML");
    try {
      doc->save(_variant_t(path.GetString()));
    } catch (const _com_error& e) {
      ReportPostProcessFailure(path, e.ErrorMessage());
      return plain ? ModelFileResult::NotWritten : ModelFileResult::NotProcessed;
    }
    return ModelFileResult::NotProcessed;
  }
  // The document's text enciphered as it is serialised, straight into the
  // replacement file: no copy of the whole text, plain or wide.
  win::TSafeFile file;
  bool written = file.Open(path.str());
  if (written) {
    CipherSink sink(cipher, file);
    try {
      written = doc->WriteXml(CipherSink::Put, &sink) && sink.Finish();
    } catch (const _com_error& e) {
      file.Abort();
      return fail(e.ErrorMessage());
    }
  }
  doc = nullptr;
  if (!written || !file.Commit()) {
    ReportPostProcessFailure(path, plain ? L"无法写入文件" : L"无法改写文件");
    return plain ? ModelFileResult::NotWritten : ModelFileResult::NotProcessed;
  }
  return ModelFileResult::Written;
}
}  // namespace

bool PostProcessQzl(const CString& path, bool encipher) {
  if (PlainXmlRequested()) return true;  // stays as written
  return PostProcess(path, _variant_t(path.GetString()), encipher, nullptr) == ModelFileResult::Written;
}

ModelFileResult WriteModelFile(const CString& path, CString& document, bool encipher) {
  std::string plain = ModelFileBytes(document);
  document = CString();  // the bytes hold it now; post-processing needs the memory
  return WriteModelFileBytes(path, std::move(plain), encipher);
}

ModelFileResult WriteModelFileBytes(const CString& path, std::string plain, bool encipher) {
  if (PlainXmlRequested())
    return win::ReplaceFileBytes(path.str(), plain) ? ModelFileResult::Written : ModelFileResult::NotWritten;
  // Processed from memory: the file is replaced once, by the finished
  // document, so an earlier file stays whole until then.
  // The document's bytes are held once: by the variant the document loads
  // from, which is also what the file gets when post-processing fails.
  const _variant_t source = _variant_t::Bytes(std::move(plain));
  return PostProcess(path, source, encipher, source.GetBytes());
}
