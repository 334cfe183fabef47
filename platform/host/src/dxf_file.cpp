// Drawing files as ASCII DXF (2000 format, text in the drawing's ANSI code
// page with \U+ escapes for characters outside it; 2007 and later files are
// UTF-8).
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <deque>
#include <map>
#include <set>
#include <unordered_map>

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include "host/dbpoly2d.h"
#include "db_internal.h"
#include "host/dbents.h"
#include "host/adsdef.h"
#include "host/dbsymtb.h"
#include "win/format.h"
#include "win/path.h"
#include "win/safewrite.h"
#include "win/wstr.h"

namespace {

// The shortest text that reads back as `v`, with ".0" where it would look
// like an integer; returns the end of it (64 bytes are room enough).
char* FormatReal(char* buf, double v) {
  char* end = std::to_chars(buf, buf + 64, v).ptr;
  for (const char* p = buf; p < end; ++p)
    if (*p == '.' || *p == 'e' || *p == 'E' || *p == 'n') return end;
  *end++ = '.';
  *end++ = '0';
  return end;
}

// Whether the code page (0: UTF-8) keeps the ASCII characters texts are
// made of as they are, written and read: those texts skip the conversion.
bool AsciiKept(unsigned codePage) {
  thread_local std::map<unsigned, bool> known;
  auto it = known.find(codePage);
  if (it != known.end()) return it->second;
  std::string bytes;
  for (int c = 1; c < 0x80; ++c) bytes += static_cast<char>(c);
  std::wstring wide(bytes.begin(), bytes.end());
  bool kept = true;
  if (codePage) {
    std::wstring written = L"\t";  // and the printable ones: others are escaped
    for (wchar_t c = 0x20; c < 0x80; ++c) written += c;
    const std::string out = win::AnsiFromWide(written, codePage);
    kept = out.size() == written.size() && std::equal(out.begin(), out.end(), written.begin(),
                                                      [](char b, wchar_t w) { return static_cast<unsigned char>(b) == w; });
    kept = kept && win::WideFromAnsi(bytes, codePage) == wide;
  }
  known.emplace(codePage, kept);
  return kept;
}

// Text of a wide string in the file's code page (0: UTF-8).
std::string EncodeText(std::wstring_view text, unsigned codePage) {
  // A line break inside a value would end it and shift every group after
  // it: control characters other than tab go as \U+XXXX as well.
  auto control = [](wchar_t c) { return static_cast<uint32_t>(c) < 0x20 && c != L'\t'; };
  if (std::any_of(text.begin(), text.end(), control)) {
    std::wstring kept;
    for (wchar_t c : text) {
      if (control(c)) kept += win::Format(L"\\U+%04X", static_cast<unsigned>(c));
      else kept += c;
    }
    return EncodeText(kept, codePage);
  }
  if (!codePage) return win::Utf8FromWide(text);
  std::string out = win::AnsiFromWide(text, codePage);
  bool lossy = false;
  if (out.find('?') != std::string::npos) {
    size_t q = 0;
    for (wchar_t c : text) q += c == L'?';
    size_t oq = 0;
    for (char c : out) oq += c == '?';
    lossy = oq != q;
  }
  if (!lossy) return out;
  // Characters outside the code page are written as \U+XXXX, as the host does.
  out.clear();
  for (wchar_t c : text) {
    std::string one = win::AnsiFromWide(std::wstring_view(&c, 1), codePage);
    if (one == "?" && c != L'?') {
      uint32_t cp = static_cast<uint32_t>(c);
      if (cp > 0x10FFFF) cp = 0xFFFD;
      if (cp > 0xFFFF) {  // outside the BMP: two escapes, as UTF-16
        cp -= 0x10000;
        out += win::Utf8FromWide(win::Format(L"\\U+%04X\\U+%04X", 0xD800 + (cp >> 10), 0xDC00 + (cp & 0x3FF)));
      } else {
        out += win::Utf8FromWide(win::Format(L"\\U+%04X", cp));
      }
    } else {
      out += one;
    }
  }
  return out;
}

std::wstring DecodeEscapes(std::wstring s) {
  if (s.find(L"\\U+") == std::wstring::npos) return s;
  std::wstring out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == L'\\' && i + 6 < s.size() + 0 && s.compare(i, 3, L"\\U+") == 0 && i + 7 <= s.size()) {
      std::wstring hex = s.substr(i + 3, 4);
      bool ok = hex.size() == 4;
      for (wchar_t c : hex) ok = ok && std::iswxdigit(c);
      if (ok) {
        uint32_t cp = static_cast<uint32_t>(std::wcstoul(hex.c_str(), nullptr, 16));
        if (cp >= 0xD800 && cp < 0xDC00 && i + 14 <= s.size() && s.compare(i + 7, 3, L"\\U+") == 0) {
          uint32_t lo = static_cast<uint32_t>(std::wcstoul(s.substr(i + 10, 4).c_str(), nullptr, 16));
          if (lo >= 0xDC00 && lo < 0xE000) {
            out += static_cast<wchar_t>(0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00));
            i += 13;
            continue;
          }
        }
        out += static_cast<wchar_t>(cp);
        i += 6;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

}  // namespace

// ---- writer ----------------------------------------------------------------------

class DxfWriter : public AcDbDxfFiler {
 public:
  explicit DxfWriter(const AcDbDatabase* db) : db_(const_cast<AcDbDatabase*>(db)) {}
  AcDbDatabase* database() const override { return db_; }
  Acad::ErrorStatus readItem(AcDbDxfGroup&) override { return Acad::eEndOfFile; }
  void pushBackItem() override {}
  AcDbObjectId idOfHandle(uint64_t h) const override { return AcDbObjectId(db_, h); }

  Acad::ErrorStatus writeItem(const AcDbDxfGroup& g) override {
    switch (g.kind()) {
      case DxfKind::kString:
      case DxfKind::kBinary: text(g.code, g.text); break;
      case DxfKind::kHandle: handle(g.code, static_cast<uint64_t>(g.integer)); break;
      case DxfKind::kReal:
        Check(g.real[0]);
        real(g.code, g.real[0]);
        break;
      case DxfKind::kPoint:
        for (int i = 0; i < (g.flat ? 2 : 3); ++i) Check(g.real[i]);
        real(g.code, g.real[0]);
        real(g.code + 10, g.real[1]);
        if (!g.flat) real(g.code + 20, g.real[2]);
        break;
      default: integer(g.code, g.integer); break;
    }
    return Acad::eOk;
  }

  // The typed writes go straight to the text; a code of another type takes
  // the way of the group, as it would have.
  Acad::ErrorStatus writeString(int code, std::wstring_view value) override {
    DxfKind k = DxfKindOf(code);
    if (k != DxfKind::kString && k != DxfKind::kBinary) return AcDbDxfFiler::writeString(code, value);
    text(code, value);
    return Acad::eOk;
  }
  Acad::ErrorStatus writeDouble(int code, double value) override {
    if (DxfKindOf(code) != DxfKind::kReal) return AcDbDxfFiler::writeDouble(code, value);
    Check(value);
    real(code, value);
    return Acad::eOk;
  }
  Acad::ErrorStatus writeInt16(int code, int16_t value) override {
    if (!IsInteger(code)) return AcDbDxfFiler::writeInt16(code, value);
    integer(code, value);
    return Acad::eOk;
  }
  Acad::ErrorStatus writeInt32(int code, int32_t value) override {
    if (!IsInteger(code)) return AcDbDxfFiler::writeInt32(code, value);
    integer(code, value);
    return Acad::eOk;
  }
  Acad::ErrorStatus writeInt64(int code, int64_t value) override {
    if (!IsInteger(code)) return AcDbDxfFiler::writeInt64(code, value);
    integer(code, value);
    return Acad::eOk;
  }
  Acad::ErrorStatus writeBool(int code, bool value) override {
    if (!IsInteger(code)) return AcDbDxfFiler::writeBool(code, value);
    integer(code, value ? 1 : 0);
    return Acad::eOk;
  }
  Acad::ErrorStatus writePoint3d(int code, const AcGePoint3d& p) override {
    if (DxfKindOf(code) != DxfKind::kPoint) return AcDbDxfFiler::writePoint3d(code, p);
    Check(p.x);
    Check(p.y);
    Check(p.z);
    real(code, p.x);
    real(code + 10, p.y);
    real(code + 20, p.z);
    return Acad::eOk;
  }
  Acad::ErrorStatus writePoint2d(int code, const AcGePoint2d& p) override {
    if (DxfKindOf(code) != DxfKind::kPoint) return AcDbDxfFiler::writePoint2d(code, p);
    Check(p.x);
    Check(p.y);
    real(code, p.x);
    real(code + 10, p.y);
    return Acad::eOk;
  }
  Acad::ErrorStatus writeObjectId(int code, const AcDbObjectId& id) override {
    if (DxfKindOf(code) != DxfKind::kHandle) return AcDbDxfFiler::writeObjectId(code, id);
    handle(code, id.value());
    return Acad::eOk;
  }

  // Handles of the records holding a number that is not finite: a file
  // with one would not read back.
  const std::vector<uint64_t>& notFinite() const { return notFinite_; }

  // The file's text: the header, then the sections after it.
  struct Text {
    std::string header, body;
  };

  Text run() {
    const AcDbDatabase& d = *db_;
    // Writing adds no object: the objects are walked (and looked up) in a
    // list of them rather than in the map.
    all_.reserve(d.objects_.size());
    for (const auto& [h, o] : d.objects_) all_.emplace_back(h, o.get());
    out_.reserve(256 + all_.size() * 160);
    // The header comes last: writing the sections gives handles to block
    // ends, vertices and sequence ends, and $HANDSEED lies above them all.
    classes();
    section("TABLES");
    for (uint64_t t : d.otherTables_) table(t);
    for (uint64_t t : {d.linetypeTable_, d.layerTable_, d.styleTable_, d.regAppTable_, d.dimStyleTable_, d.blockTable_})
      table(t);
    endsec();
    section("BLOCKS");
    if (auto* bt = AcDbSymbolTable::cast(d.objectAt(d.blockTable_)))
      for (const auto& id : bt->recordIds()) block(AcDbBlockTableRecord::cast(d.objectAt(id.value())));
    endsec();
    section("ENTITIES");
    if (auto* ms = AcDbBlockTableRecord::cast(d.objectAt(d.modelSpace_))) entities(ms);
    endsec();
    section("OBJECTS");
    if (d.nod_) object(d.objectAt(d.nod_));
    for (const auto& [h, o] : all_) {
      if (h == d.nod_ || o->isErased() || AcDbEntity::cast(o) || AcDbSymbolTable::cast(o) || AcDbSymbolTableRecord::cast(o))
        continue;
      object(o);
    }
    endsec();
    raw(0, "EOF");
    Text text;
    text.body = std::move(out_);
    out_.clear();
    header();
    text.header = std::move(out_);
    return text;
  }

 private:
  static bool IsInteger(int code) {
    DxfKind k = DxfKindOf(code);
    return k == DxfKind::kInt16 || k == DxfKind::kInt32 || k == DxfKind::kInt64 || k == DxfKind::kBool;
  }

  // The code line of a group: right-aligned in three columns.
  void groupCode(int code) {
    char buf[16];
    char* p = buf;
    if (code >= 0 && code < 10) {
      *p++ = ' ';
      *p++ = ' ';
    } else if (code >= 0 && code < 100) {
      *p++ = ' ';
    }
    p = std::to_chars(p, buf + 12, code).ptr;
    *p++ = '\r';
    *p++ = '\n';
    out_.append(buf, static_cast<size_t>(p - buf));
  }
  void line(int code, std::string_view value) {
    groupCode(code);
    out_.append(value);
    out_.append("\r\n", 2);
  }
  void real(int code, double v) {
    char buf[72];
    char* end = FormatReal(buf, v);
    *end++ = '\r';
    *end++ = '\n';
    groupCode(code);
    out_.append(buf, static_cast<size_t>(end - buf));
  }
  void integer(int code, int64_t v) {
    char buf[24];
    char* end = std::to_chars(buf, buf + 21, v).ptr;
    *end++ = '\r';
    *end++ = '\n';
    groupCode(code);
    out_.append(buf, static_cast<size_t>(end - buf));
  }
  void handle(int code, uint64_t h) {
    if (code == 5 || code == 105) {
      topHandle_ = std::max(topHandle_, h);
      current_ = h;
    }
    char buf[24];
    char* end = std::to_chars(buf, buf + 20, h, 16).ptr;
    for (char* p = buf; p < end; ++p)
      if (*p >= 'a') *p = static_cast<char>(*p - 'a' + 'A');
    *end++ = '\r';
    *end++ = '\n';
    groupCode(code);
    out_.append(buf, static_cast<size_t>(end - buf));
  }
  // Texts of printable ASCII are the same bytes in every page the host
  // writes; others go through the code page, the same ones once.
  void text(int code, std::wstring_view value) {
    const unsigned page = db_->codePage_;
    if (asciiKept_ < 0) asciiKept_ = AsciiKept(page) ? 1 : 0;
    bool plain = asciiKept_ == 1;
    for (size_t i = 0; plain && i < value.size(); ++i) plain = (value[i] >= 0x20 && value[i] < 0x80) || value[i] == L'\t';
    groupCode(code);
    if (plain) {
      const size_t start = out_.size();
      out_.resize(start + value.size());
      char* p = out_.data() + start;
      for (wchar_t c : value) *p++ = static_cast<char>(c);
    } else if (value.size() <= kEncodedTextMax) {
      auto it = encoded_.find(value);
      if (it == encoded_.end()) {
        std::string bytes = EncodeText(value, page);
        if (encoded_.size() >= kEncodedKept) {
          out_.append(bytes);
          out_.append("\r\n", 2);
          return;
        }
        encodedKeys_.emplace_back(value);
        it = encoded_.emplace(encodedKeys_.back(), std::move(bytes)).first;
      }
      out_.append(it->second);
    } else {
      out_.append(EncodeText(value, page));
    }
    out_.append("\r\n", 2);
  }
  void raw(int code, const char* v) { line(code, v); }
  void section(const char* name) { raw(0, "SECTION"); raw(2, name); }
  void endsec() { raw(0, "ENDSEC"); }

  // The object of a handle. The entities of a block mostly follow each
  // other in handle order: looked up from the last one found.
  AcDbObject* at(uint64_t h) {
    for (size_t k = hint_, end = std::min(all_.size(), hint_ + 4); k < end && all_[k].first <= h; ++k)
      if (all_[k].first == h) {
        hint_ = k;
        return all_[k].second;
      }
    auto it = std::lower_bound(all_.begin(), all_.end(), h, [](const auto& e, uint64_t v) { return e.first < v; });
    if (it == all_.end() || it->first != h) return db_->objectAt(h);
    hint_ = static_cast<size_t>(it - all_.begin());
    return it->second;
  }

  bool hasAttributeDefinitions(const AcDbBlockTableRecord* b) {
    for (uint64_t h : b->entities_) {
      AcDbObject* o = at(h);
      if (o && !o->isErased() && AcDbAttributeDefinition::cast(o)) return true;
    }
    return false;
  }

  // The record name of an object, that of its class once per class.
  const std::wstring& dxfName(const AcDbObject* o) {
    AcRxClass* c = o->isA();
    for (const auto& [cls, name] : names_)
      if (cls == c) return name;
    std::wstring name = host::DxfNameOf(o);
    if (AcDbProxyEntity::cast(o) || AcDbProxyObject::cast(o) || AcDbProxySymbolTableRecord::cast(o)) {
      proxyName_ = std::move(name);  // the name it came with
      return proxyName_;
    }
    names_.emplace_back(c, std::move(name));
    return names_.back().second;
  }

  void entities(const AcDbBlockTableRecord* b) {
    // By index: writing an entity adds none, but would not spoil the walk.
    for (size_t k = 0; k < b->entities_.size(); ++k) entity(b->entities_[k]);
  }

  void header() {
    const AcDbDatabase& d = *db_;
    section("HEADER");
    raw(9, "$ACADVER");
    raw(1, "AC1015");
    raw(9, "$DWGCODEPAGE");
    raw(3, ("ANSI_" + std::to_string(d.codePage_)).c_str());
    raw(9, "$INSBASE");
    writePoint3d(10, d.insbase_);
    raw(9, "$CLAYER");
    writeString(8, d.clayer_);
    db_->handseed_ = std::max(d.handseed_, topHandle_ + 1);
    raw(9, "$HANDSEED");
    line(5, win::Utf8FromWide(AcDbHandle(d.handseed_).text()));
    for (const auto& g : d.extraHeader_) writeItem(g);
    endsec();
  }

  void classes() {
    section("CLASSES");
    std::set<std::wstring> seen;  // record names
    // The records the drawing was read with, then those of classes new to it.
    for (const DxfGroups& record : db_->classRecords_) {
      for (const auto& g : record)
        if (g.code == 1) seen.insert(g.text);
      raw(0, "CLASS");
      for (const auto& g : record) writeItem(g);
    }
    for (const auto& [h, o] : all_) {
      if (o->isErased()) continue;
      AcRxClass* c = o->isA();
      if (c->isBuiltIn() || !*c->dxfName() || !seen.insert(c->dxfName()).second) continue;
      raw(0, "CLASS");
      writeString(1, c->dxfName());
      writeString(2, c->name());
      writeString(3, *c->appName() ? c->appName() : L"ObjectDBX Classes");
      writeInt32(90, c->proxyFlags());
      writeInt16(280, 0);
      writeInt16(281, AcDbEntity::cast(o) ? 1 : 0);
    }
    endsec();
  }

  void table(uint64_t h) {
    auto* t = AcDbSymbolTable::cast(db_->objectAt(h));
    if (!t) return;
    raw(0, "TABLE");
    writeString(2, t->tableName());
    writeObjectId(5, t->objectId());
    writeObjectId(330, AcDbObjectId());
    t->dxfOutFields(this);
    writeXData(t);
    bool dim = win::CompareNoCase(t->tableName(), L"DIMSTYLE") == 0;
    for (const auto& id : t->recordIds()) object(db_->objectAt(id.value()), dim ? 105 : 5);
    raw(0, "ENDTAB");
  }

  void block(AcDbBlockTableRecord* b) {
    if (!b) return;
    if (!b->beginHandle_) b->beginHandle_ = db_->allocateHandle();
    if (!b->endHandle_) b->endHandle_ = db_->allocateHandle();
    raw(0, "BLOCK");
    writeObjectId(5, AcDbObjectId(db_, b->beginHandle_));
    writeObjectId(330, b->objectId());
    writeString(100, L"AcDbEntity");
    writeString(8, L"0");
    writeString(100, L"AcDbBlockBegin");
    writeString(2, b->getName());
    int flags = b->flags() & ~(4 | 8 | 32);
    if (b->isAnonymous()) flags |= 1;
    if (hasAttributeDefinitions(b)) flags |= 2;
    if (b->isFromExternalReference()) {
      flags |= 4;
      if (b->isOverlaid()) flags |= 8;
      if (b->xrefStatus() == AcDb::kXrfResolved) flags |= 32;
    }
    writeInt16(70, static_cast<int16_t>(flags));
    writePoint3d(10, b->origin());
    writeString(3, b->getName());
    writeString(1, b->pathName());
    if (!std::wstring(b->comments()).empty()) writeString(4, b->comments());
    for (const auto& g : b->beginExtra_) writeItem(g);
    if (b->isFromExternalReference() && b->xrefStatus() == AcDb::kXrfUnloaded) {
      // The host's own mark of a reference the user unloaded.
      writeString(1001, L"QZHOST_XREF");
      writeInt16(1070, AcDb::kXrfUnloaded);
    }
    // An external reference's entities come from its file.
    if (win::CompareNoCase(b->getName(), ACDB_MODEL_SPACE) != 0 && !b->isFromExternalReference()) entities(b);
    raw(0, "ENDBLK");
    writeObjectId(5, AcDbObjectId(db_, b->endHandle_));
    writeObjectId(330, b->objectId());
    writeString(100, L"AcDbEntity");
    writeString(8, L"0");
    writeString(100, L"AcDbBlockEnd");
  }

  void entity(uint64_t h) {
    AcDbObject* o = at(h);
    if (!o || o->isErased()) return;
    object(o);
    if (auto* poly = AcDb2dPolyline::cast(o)) {
      vertices(poly);
      return;
    }
    if (auto* proxy = AcDbProxyEntity::cast(o); proxy && proxy->hasSequence()) {
      for (auto& r : proxy->records_) {
        if (!r.handle) r.handle = db_->allocateHandle();
        writeString(0, r.type);
        writeObjectId(5, AcDbObjectId(db_, r.handle));
        writeObjectId(330, proxy->objectId());
        for (const auto& g : r.groups) writeItem(g);
      }
      seqend(proxy, proxy->seqend_);
      return;
    }
    if (auto* ref = AcDbBlockReference::cast(o)) {
      auto attrs = ref->attributeIds();
      if (attrs.empty()) return;
      for (const auto& a : attrs) object(db_->objectAt(a.value()));
      seqend(ref, ref->seqend_);
    }
  }

  // The VERTEX records and the SEQEND of a 2-D polyline.
  void vertices(AcDb2dPolyline* poly) {
    for (auto& v : poly->verts_) {
      if (!v.handle) v.handle = db_->allocateHandle();
      raw(0, "VERTEX");
      writeObjectId(5, AcDbObjectId(db_, v.handle));
      writeObjectId(330, poly->objectId());
      writeString(100, L"AcDbEntity");
      writeString(8, poly->layer());
      writeString(100, L"AcDbVertex");
      writeString(100, L"AcDb2dVertex");
      writePoint3d(10, AcGePoint3d(v.position.x, v.position.y, 0));
      if (v.startWidth != poly->defStart_) writeDouble(40, v.startWidth);
      if (v.endWidth != poly->defEnd_) writeDouble(41, v.endWidth);
      if (v.bulge != 0) writeDouble(42, v.bulge);
      writeInt16(70, static_cast<int16_t>(v.flags));
    }
    seqend(poly, poly->seqend_);
  }

  // The end of the records an entity owns in the file (attributes, vertices).
  void seqend(const AcDbEntity* owner, uint64_t& handle) {
    if (!handle) handle = db_->allocateHandle();
    raw(0, "SEQEND");
    writeObjectId(5, AcDbObjectId(db_, handle));
    writeObjectId(330, owner->objectId());
    writeString(100, L"AcDbEntity");
    writeString(8, owner->layer());
  }

  void object(AcDbObject* o, int handleCode = 5) {
    if (!o || o->isErased()) return;
    writeString(0, dxfName(o));
    writeObjectId(handleCode, o->objectId());
    auto reactors = o->getPersistentReactors();
    std::vector<AcDbObjectId> live;
    for (const auto& r : reactors)
      if (r.isValid() && !r.isErased()) live.push_back(r);
    if (!live.empty()) {
      writeString(102, L"{ACAD_REACTORS");
      for (const auto& r : live) writeObjectId(330, r);
      writeString(102, L"}");
    }
    AcDbObjectId x = o->extensionDictionary();
    if (!x.isNull() && !x.isErased()) {
      writeString(102, L"{ACAD_XDICTIONARY");
      writeObjectId(360, x);
      writeString(102, L"}");
    }
    writeObjectId(330, o->ownerId());
    o->dxfOutFields(this);
    writeXData(o);
  }

  void writeXData(const AcDbObject* o) {
    for (const auto& g : DbAccess::xdata(o)) writeItem(g);
  }

  AcDbDatabase* db_;
  std::string out_;
  std::vector<std::pair<uint64_t, AcDbObject*>> all_;  // in handle order
  size_t hint_ = 0;
  std::deque<std::pair<AcRxClass*, std::wstring>> names_;
  std::wstring proxyName_;
  int asciiKept_ = -1;  // not yet known
  // Texts the code page converts, by their wide text (bounded).
  static constexpr size_t kEncodedTextMax = 256, kEncodedKept = 4096;
  std::deque<std::wstring> encodedKeys_;
  std::unordered_map<std::wstring_view, std::string> encoded_;
  uint64_t topHandle_ = 0;  // of the records written
  uint64_t current_ = 0;    // the record being written
  std::vector<uint64_t> notFinite_;

  void Check(double v) {
    if (!std::isfinite(v) && (notFinite_.empty() || notFinite_.back() != current_)) notFinite_.push_back(current_);
  }
};

std::string AcDbDatabase::dxfText() const {
  DxfWriter::Text text = DxfWriter(this).run();
  text.header.reserve(text.header.size() + text.body.size());
  text.header += text.body;
  return std::move(text.header);
}

Acad::ErrorStatus AcDbDatabase::saveAs(const wchar_t* fileName) {
  if (!fileName || !*fileName) return Acad::eInvalidInput;
  // Registered so that the unloaded mark can be read back by other readers.
  AcDbRegAppTable* apps = nullptr;
  bool needMark = false;
  if (auto* bt = AcDbSymbolTable::cast(objectAt(blockTable_)))
    for (const auto& id : bt->recordIds())
      if (auto* b = AcDbBlockTableRecord::cast(objectAt(id.value())))
        needMark = needMark || b->xrefStatus() == AcDb::kXrfUnloaded;
  if (needMark && (apps = AcDbRegAppTable::cast(objectAt(regAppTable_))) && !apps->has(L"QZHOST_XREF")) {
    auto* r = new AcDbRegAppTableRecord();
    r->setName(L"QZHOST_XREF");
    bool w = DbAccess::isWriter(apps);
    DbAccess::setWriter(apps, true);
    if (apps->add(r) == Acad::eOk) r->close();
    else delete r;
    DbAccess::setWriter(apps, w);
  }
  DxfWriter writer(this);
  DxfWriter::Text text = writer.run();
  if (!writer.notFinite().empty()) {
    // Saved, the drawing would not open again: the file on disk stays.
    for (uint64_t h : writer.notFinite())
      acutPrintf(L"\n对象 %s 的数值无效(不是有限数)，图形未保存。", AcDbHandle(h).text().c_str());
    return Acad::eInvalidInput;
  }
  // The header and the rest in one replacement, without joining them first.
  win::TSafeFile file;
  if (!file.Open(fileName) || !file.Write(text.header.data(), text.header.size()) ||
      !file.Write(text.body.data(), text.body.size()) || !file.Commit())
    return Acad::eFileAccessErr;
  filename_ = fileName;
  return Acad::eOk;
}

// ---- reader ----------------------------------------------------------------------

class DxfReader {
 public:
  explicit DxfReader(AcDbDatabase* db) : db_(db) {}
  ~DxfReader() {
    // Objects still without a handle when reading stopped belong to nobody.
    for (AcDbObject* o : pendingHandle_) delete o;
  }
  DxfReader(const DxfReader&) = delete;
  DxfReader& operator=(const DxfReader&) = delete;
  // The drawing `db` read anew from `bytes`; the default drawing when they
  // do not read. With `dropTextRead`, the text read is given back to the
  // system as the reading passes it (zeroed): for a text that is the
  // reader's alone.
  static Acad::ErrorStatus Read(AcDbDatabase* db, const std::string& bytes, bool dropTextRead) {
    db->clear();
    DxfReader reader(db);
    reader.drop_ = dropTextRead;
    const Acad::ErrorStatus es = reader.run(bytes);
    if (es != Acad::eOk) {
      db->clear();
      db->buildDefault();
    }
    db->damagedLine_ = reader.damagedLine_;
    db->handleOverLimit_ = es != Acad::eOk && reader.handleTooHigh_;
    return es;
  }

  Acad::ErrorStatus run(const std::string& bytes) {
    Acad::ErrorStatus es = prepare(bytes);
    if (es != Acad::eOk) return es;
    if (!has(0)) return damaged();
    db_->handseed_ = top_ + 1;
    while (has(i_)) {
      const auto& g = groups_[i_ - base_];
      if (g.code == 0 && g.text == L"EOF") break;
      if (g.code == 0 && g.text == L"SECTION" && has(i_ + 1) && group(i_ + 1).code == 2) {
        std::wstring name = group(i_ + 1).text;
        i_ += 2;
        if (name == L"HEADER") header();
        else if (name == L"TABLES") tables();
        else if (name == L"BLOCKS") blocks();
        else if (name == L"ENTITIES") entities(db_->modelSpace_);
        else if (name == L"OBJECTS") objects();
        else if (name == L"CLASSES") classRecords();
        else skipSection();
        // A section that does not end is a damaged (cut off) file.
        if (!has(i_ - 1) || group(i_ - 1).code != 0 || group(i_ - 1).text != L"ENDSEC") return damaged();
        continue;
      }
      return damaged();
    }
    // Every group must read, those after the end as well.
    while (!bad_ && parseNext()) groups_.pop_back(), lines_.pop_back();
    if (bad_ || handleTooHigh_) return damaged();
    finish();
    return Acad::eOk;
  }

 private:
  // The line where the file stops reading: that of the group that does not
  // read, of the current group when it is out of place, or the one after
  // the last when the file is cut off.
  Acad::ErrorStatus damaged() {
    if (bad_) damagedLine_ = groupLine_;
    else if (has(i_)) damagedLine_ = lines_[i_ - base_];
    else damagedLine_ = line_ + 1;
    return Acad::eBadDwgHeader;
  }

  // The file's encoding and its highest handle; the groups themselves are
  // read as the records ask for them, a few at a time.
  Acad::ErrorStatus prepare(const std::string& bytes) {
    if (bytes.compare(0, 18, "AutoCAD Binary DXF") == 0) return Acad::eInvalidDwgVersion;
    // A DWG file starts with its version ("AC1015"); no DXF text does.
    if (bytes.size() >= 6 && bytes.compare(0, 2, "AC") == 0 &&
        std::all_of(bytes.begin() + 2, bytes.begin() + 6, [](char ch) { return ch >= '0' && ch <= '9'; }))
      return Acad::eInvalidDwgVersion;
    bool utf8 = true;
    size_t v = bytes.find("$ACADVER");
    if (v != std::string::npos) {
      size_t a = bytes.find("AC", v + 8);
      if (a != std::string::npos && a + 6 <= bytes.size()) utf8 = bytes.compare(a, 6, "AC1021") >= 0;
    }
    // Texts of the 2000 format are in the declared ANSI code page (GBK when
    // it names none the host knows), and are saved in it again. Those of
    // later formats are UTF-8: saved as new drawings are.
    size_t cpAt = utf8 ? std::string::npos : bytes.find("$DWGCODEPAGE");
    if (cpAt != std::string::npos) {
      size_t a = bytes.find("ANSI_", cpAt);
      unsigned page = 0;
      if (a != std::string::npos && a < cpAt + 40) std::from_chars(bytes.data() + a + 5, bytes.data() + bytes.size(), page);
      if (win::IsAnsiCodePage(page)) db_->codePage_ = page;
    }
    utf8_ = utf8;
    asciiKept_ = utf8 || AsciiKept(db_->codePage_);
    bytes_ = &bytes;
    pos_ = 0;
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) pos_ = 3;
    // Objects made while reading (missing tables, blocks) take handles above
    // every handle of the file: the handles are looked for first, line by
    // line (a point's coordinates are groups of their own here, which
    // changes neither which groups are handles nor the code before them).
    std::string_view c, val;
    int before = -1;
    for (size_t at = pos_;;) {
      size_t afterCode = nextLine(at, c);
      if (afterCode == std::string::npos) break;
      size_t afterValue = nextLine(afterCode, val);
      if (afterValue == std::string::npos) break;  // a code without its value
      at = afterValue;
      // Only handles and the code before them matter here: a code that
      // does not read fails the reading of the groups.
      const int code = QuickCode(c);
      if ((code == 5 || code == 105) && before != 9) top_ = std::max(top_, Handle(val));
      before = code;
    }
    // Handles at the counter's limit would leave no room for the objects
    // the drawing makes: the counter would wrap round to handles in use.
    if (top_ >= AcDbDatabase::kHandleLimit) {
      handleTooHigh_ = true;
      return Acad::eBadDwgHeader;
    }
    return Acad::eOk;
  }

  // A group code of up to three digits as from_chars reads it after the
  // blanks (leading zeros too); -1 for any other, which the first pass
  // does not ask for, or a code that does not read.
  static int QuickCode(std::string_view l) {
    size_t b = 0;
    while (b < l.size() && l[b] == ' ') ++b;
    bool digit = false;
    for (; b < l.size() && l[b] == '0'; ++b) digit = true;
    int code = 0, significant = 0;
    for (; b < l.size() && l[b] >= '0' && l[b] <= '9'; ++b, ++significant) {
      if (significant == 3) return -1;
      code = code * 10 + (l[b] - '0');
    }
    return digit || significant ? code : -1;
  }

  // Lines end at LF; a CR before it is no part of them. The line at `at`
  // and where the one after it starts (npos at the end).
  [[gnu::always_inline]] size_t nextLine(size_t at, std::string_view& l) const {
    const std::string& bytes = *bytes_;
    if (at >= bytes.size()) return std::string::npos;
    const void* nl = std::memchr(bytes.data() + at, '\n', bytes.size() - at);
    size_t e = nl ? static_cast<size_t>(static_cast<const char*>(nl) - bytes.data()) : bytes.size();
    l = std::string_view(bytes.data() + at, e - at);
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    return e + 1;
  }

  // The whole pages of the text before `at`, which nothing reads again.
  void dropBefore(size_t at) {
    static const uintptr_t page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    const uintptr_t base = reinterpret_cast<uintptr_t>(bytes_->data());
    const uintptr_t from = (base + dropped_ + page - 1) / page * page, to = (base + at) / page * page;
    if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
    dropped_ = at;
  }

  // Whether group `k` is there, read if need be; false at the end of the
  // file and at a group that does not read (bad_).
  bool has(size_t k) { return k < base_ + groups_.size() ? k >= base_ : readUpTo(k); }
  bool readUpTo(size_t k) {
    // Groups behind the one before the current are read no more: dropped
    // once there are some (the few after them move to the front).
    const size_t dead = i_ > base_ + 1 ? std::min(i_ - 1 - base_, groups_.size()) : 0;
    if (dead >= kDeadGroups) {
      groups_.erase(groups_.begin(), groups_.begin() + static_cast<std::ptrdiff_t>(dead));
      lines_.erase(lines_.begin(), lines_.begin() + static_cast<std::ptrdiff_t>(dead));
      base_ += dead;
    }
    while (base_ + groups_.size() <= k) {
      if (bad_ || !parseNext()) return false;
    }
    return k >= base_;
  }
  AcDbDxfGroup& group(size_t k) { return groups_[k - base_]; }

  // The next group, appended; false at the end or when it does not read.
  bool parseNext() {
    // The text before this group is read no more.
    if (drop_ && pos_ - dropped_ >= kDropStep) dropBefore(pos_);
    std::string_view c, val, c2, val2;
    size_t afterCode = nextLine(pos_, c);
    if (afterCode == std::string::npos) return false;
    size_t afterValue = nextLine(afterCode, val);
    if (afterValue == std::string::npos) return false;  // a code without its value
    pos_ = afterValue;
    groupLine_ = line_ + 1;
    line_ += 2;
    bad_ = true;  // until the group is read whole
    size_t b = c.find_first_not_of(' ');
    if (b == std::string_view::npos) return false;
    int code = 0;
    auto r = std::from_chars(c.data() + b, c.data() + c.size(), code);
    if (r.ec != std::errc()) return false;
    AcDbDxfGroup& g = groups_.emplace_back();
    lines_.push_back(groupLine_);
    g.code = code;
    DxfKind kind = DxfKindOf(code);
    // A point arrives as x, then y (+10) and z (+20).
    auto coordinate = [&](int want, double& out) {
      size_t a1 = nextLine(pos_, c2), a2 = a1 == std::string::npos ? a1 : nextLine(a1, val2);
      if (a2 == std::string::npos || Code(c2) != want) return 0;
      if (!Real(val2, out)) return -1;
      pos_ = a2;
      line_ += 2;
      return 1;
    };
    if (kind == DxfKind::kPoint) {
      if (!Real(val, g.real[0])) return false;
      int y = coordinate(code + 10, g.real[1]);
      if (y < 0) return false;
      if (y > 0 && coordinate(code + 20, g.real[2]) < 0) return false;
    } else if (kind == DxfKind::kReal) {
      if (!Real(val, g.real[0])) return false;
    } else if (kind == DxfKind::kHandle) {
      g.integer = static_cast<int64_t>(Handle(val));
    } else if (kind == DxfKind::kString || kind == DxfKind::kBinary) {
      g.text = decode(val);
    } else if (!Integer(val, g.integer)) {
      return false;
    }
    bad_ = false;
    return true;
  }

  // Numbers as strtod reads them, the whole value (but blanks and tabs
  // around it): "nan" and "inf" are no coordinates, the file is damaged.
  // The plain spellings are read without a copy; the rest (a sign, hex, a
  // NUL, other white space) the slow way.
  static bool Real(std::string_view v, double& out) {
    std::string_view t = Trim(v);
    if (t.empty()) return false;
    double d = 0;
    auto r = std::from_chars(t.data(), t.data() + t.size(), d);
    if (r.ec == std::errc() && r.ptr == t.data() + t.size()) {
      out = d;
      return std::isfinite(d);
    }
    if (!IsNumber(t)) return false;
    out = std::strtod(std::string(v).c_str(), nullptr);
    return true;
  }
  // Integers: a number (as above), as strtoll reads it.
  static bool Integer(std::string_view v, int64_t& out) {
    std::string_view t = Trim(v);
    int64_t n = 0;
    auto r = std::from_chars(t.data(), t.data() + t.size(), n);
    if (!t.empty() && r.ec == std::errc() && r.ptr == t.data() + t.size()) {
      out = n;
      return true;
    }
    if (!IsNumber(t)) return false;
    out = std::strtoll(std::string(t).c_str(), nullptr, 10);
    return true;
  }
  static bool IsNumber(std::string_view trimmed) {
    std::string t(trimmed);
    if (t.empty()) return false;
    char* end = nullptr;
    double d = std::strtod(t.c_str(), &end);
    return end && *end == 0 && std::isfinite(d);
  }
  // A handle's hex digits; 0 for anything else.
  static uint64_t Handle(std::string_view v) {
    std::string_view t = Trim(v);
    uint64_t h = 0;
    for (char ch : t) {
      int d;
      if (ch >= '0' && ch <= '9') d = ch - '0';
      else if (ch >= 'a' && ch <= 'f') d = ch - 'a' + 10;
      else if (ch >= 'A' && ch <= 'F') d = ch - 'A' + 10;
      else if (ch == 0) break;  // the end, as for a C string
      else if (static_cast<unsigned char>(ch) >= 0x80) return AcDbHandle(win::WideFromUtf8(t).c_str()).value();
      else return 0;
      if (h >> 60) return 0;
      h = h * 16 + static_cast<uint64_t>(d);
    }
    return h;
  }
  static int Code(std::string_view l) {
    size_t b = l.find_first_not_of(' ');
    if (b == std::string_view::npos) return -9999;
    int c = -9999;
    std::from_chars(l.data() + b, l.data() + l.size(), c);
    return c;
  }
  static std::string_view Trim(std::string_view s) {
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string_view::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
  }
  // Texts of ASCII (but NUL) are the same characters in every page the host
  // reads; others go through the code page, the same ones once.
  std::wstring decode(std::string_view s) {
    if (asciiKept_) {
      bool plain = true;
      for (char ch : s) plain = plain && ch > 0;  // char is signed: bytes 1..0x7F
      if (plain) {
        std::wstring w(s.begin(), s.end());
        return utf8_ ? w : DecodeEscapes(std::move(w));
      }
    }
    if (s.size() > kDecodedTextMax) return convert(s);
    auto it = decoded_.find(s);
    if (it != decoded_.end()) return it->second;
    std::wstring w = convert(s);
    if (decoded_.size() < kDecodedKept) {
      decodedKeys_.emplace_back(s);
      decoded_.emplace(decodedKeys_.back(), w);
    }
    return w;
  }
  std::wstring convert(std::string_view s) const {
    if (utf8_) return win::WideFromUtf8(s);
    return DecodeEscapes(win::WideFromAnsi(s, db_->codePage_));
  }

  bool atZero() { return !has(i_) || group(i_).code == 0; }
  bool at(const wchar_t* name) { return has(i_) && group(i_).code == 0 && group(i_).text == name; }
  void skipSection() {
    while (has(i_) && !at(L"ENDSEC")) ++i_;
    ++i_;
  }

  void header() {
    DxfGroups variable;  // the name and its values
    while (has(i_) && !at(L"ENDSEC")) {
      if (group(i_).code != 9) { ++i_; continue; }
      variable.clear();
      variable.push_back(std::move(group(i_++)));
      while (has(i_) && group(i_).code != 9 && group(i_).code != 0) variable.push_back(std::move(group(i_++)));
      const std::wstring& var = variable[0].text;
      if (var == L"$INSBASE" && variable.size() > 1) db_->insbase_ = variable[1].point();
      else if (var == L"$CLAYER" && variable.size() > 1) db_->clayer_ = variable[1].text;
      else if (var == L"$HANDSEED" && variable.size() > 1) {
        seed_ = static_cast<uint64_t>(variable[1].integer);
        handleTooHigh_ = handleTooHigh_ || seed_ >= AcDbDatabase::kHandleLimit;
      }
      else if (var != L"$ACADVER" && var != L"$DWGCODEPAGE")
        for (auto& g : variable) db_->extraHeader_.push_back(std::move(g));
    }
    ++i_;
  }

  // One object's groups: handle, reactors, extension dictionary, owner,
  // fields, extended data.
  struct Raw {
    std::wstring type;
    uint64_t handle = 0, owner = 0, xdict = 0;
    std::vector<uint64_t> reactors;
    DxfGroups fields, xdata;
  };

  // The groups are moved out: nothing reads a record's groups again.
  Raw take() {
    Raw r;
    r.type = std::move(group(i_++).text);
    bool ownerSeen = false;
    bool inXdata = false;
    while (!atZero()) {
      auto& g = group(i_++);
      if (inXdata || g.code == 1001) {
        inXdata = true;
        r.xdata.push_back(std::move(g));
        continue;
      }
      if ((g.code == 5 || g.code == 105) && !r.handle) {
        r.handle = static_cast<uint64_t>(g.integer);
        // (also those the first pass did not take for handles)
        handleTooHigh_ = handleTooHigh_ || r.handle >= AcDbDatabase::kHandleLimit;
        continue;
      }
      if (g.code == 102 && g.text == L"{ACAD_REACTORS") {
        while (!atZero() && !(group(i_).code == 102)) {
          if (group(i_).code == 330) r.reactors.push_back(static_cast<uint64_t>(group(i_).integer));
          ++i_;
        }
        if (!atZero()) ++i_;
        continue;
      }
      if (g.code == 102 && g.text == L"{ACAD_XDICTIONARY") {
        while (!atZero() && !(group(i_).code == 102)) {
          if (group(i_).code == 360) r.xdict = static_cast<uint64_t>(group(i_).integer);
          ++i_;
        }
        if (!atZero()) ++i_;
        continue;
      }
      if (g.code == 330 && !ownerSeen && r.fields.empty()) {
        ownerSeen = true;
        r.owner = static_cast<uint64_t>(g.integer);
        continue;
      }
      r.fields.push_back(std::move(g));
    }
    return r;
  }

  // The class of a record name, looked up once per name.
  AcRxClass* classOf(const std::wstring& type) {
    for (const auto& [name, cls] : classes_)
      if (name == type) return cls;
    AcRxClass* cls = AcRxClass::findByDxfName(type.c_str());
    if (classes_.size() < 64) classes_.emplace_back(type, cls);
    return cls;
  }

  // Records of the entity sections are entities, also those of files that
  // mark no subclasses.
  // The record's reactors, extended data and fields go to the object.
  AcDbObject* make(Raw& r, AcRxClass* fallback = nullptr, bool entity = false) {
    AcRxClass* cls = classOf(r.type);
    // 3-D polylines and meshes share the name; they are kept as they came.
    if (cls == AcDb2dPolyline::desc())
      for (const auto& g : r.fields)
        if (g.code == 70 && (g.integer & (8 | 16 | 64))) cls = nullptr;
    AcDbObject* o = nullptr;
    if (cls && cls != AcDbProxyObject::desc() && cls != AcDbProxyEntity::desc())
      o = dynamic_cast<AcDbObject*>(cls->create());
    if (!o && fallback) o = dynamic_cast<AcDbObject*>(fallback->create());
    if (!o) {
      // Entities and objects of unknown classes are kept as they came.
      for (const auto& g : r.fields)
        if (g.code == 100 && g.text == L"AcDbEntity") entity = true;
      if (entity) {
        auto* p = new AcDbProxyEntity();
        p->setOriginalDxfName(r.type);
        o = p;
      } else {
        auto* p = new AcDbProxyObject();
        p->setOriginalDxfName(r.type);
        o = p;
      }
    }
    if (auto* p = AcDbProxySymbolTableRecord::cast(o)) p->setOriginalDxfName(r.type);
    uint64_t h = r.handle;
    // Handles mostly come in ascending order: those go in at the map's end.
    auto& objects = db_->objects_;
    const bool last = objects.empty() || objects.rbegin()->first < h;
    if (!h || (!last && objects.count(h))) h = 0;  // assigned at the end
    DbAccess::attach(o, db_, h);
    DbAccess::setOwner(o, r.owner);
    DbAccess::setXdict(o, r.xdict);
    DbAccess::setReactors(o, std::move(r.reactors));
    DbAccess::setXdata(o, std::move(r.xdata));
    AcDbMemoryDxfFiler filer(db_, std::move(r.fields));
    o->dxfInFields(&filer);
    if (h && last) objects.emplace_hint(objects.end(), h, o);
    else if (h) objects[h].reset(o);
    else pendingHandle_.emplace_back(o);
    return o;
  }

  void tables() {
    while (has(i_) && !at(L"ENDSEC")) {
      if (!at(L"TABLE")) { ++i_; continue; }
      Raw tr = take();
      std::wstring name;
      for (const auto& g : tr.fields)
        if (g.code == 2) { name = g.text; break; }
      DxfGroups rest;
      bool nameSkipped = false;
      for (const auto& g : tr.fields) {
        if (g.code == 2 && !nameSkipped) { nameSkipped = true; continue; }
        // The owner after the name (the writer puts it there) is no field:
        // kept as one, it came back once more with every save.
        if (g.code == 330 && rest.empty() && !tr.owner) continue;
        rest.push_back(g);
      }
      tr.fields = rest;
      AcRxClass* tcls = AcDbSymbolTable::desc();
      uint64_t* slot = nullptr;
      if (name == L"BLOCK_RECORD") { tcls = AcDbBlockTable::desc(); slot = &db_->blockTable_; }
      else if (name == L"LAYER") { tcls = AcDbLayerTable::desc(); slot = &db_->layerTable_; }
      else if (name == L"LTYPE") { tcls = AcDbLinetypeTable::desc(); slot = &db_->linetypeTable_; }
      else if (name == L"STYLE") { tcls = AcDbTextStyleTable::desc(); slot = &db_->styleTable_; }
      else if (name == L"DIMSTYLE") { tcls = AcDbDimStyleTable::desc(); slot = &db_->dimStyleTable_; }
      else if (name == L"APPID") { tcls = AcDbRegAppTable::desc(); slot = &db_->regAppTable_; }
      tr.type = L"";  // made from the table kind, not the group name
      auto* table = AcDbSymbolTable::cast(make(tr, tcls));
      table->setTableName(name);
      if (slot) *slot = table->getHandle().value();
      else if (table->getHandle().value()) db_->otherTables_.push_back(table->getHandle().value());
      while (has(i_) && !at(L"ENDTAB") && !at(L"ENDSEC")) {
        if (!atZero()) { ++i_; continue; }
        Raw rr = take();
        AcRxClass* rc = classOf(rr.type);
        if (!rc || !rc->isDerivedFrom(AcDbSymbolTableRecord::desc())) rr.type = L"";
        AcDbObject* rec = make(rr, rr.type.empty() ? AcDbProxySymbolTableRecord::desc() : nullptr);
        if (auto* p = AcDbProxySymbolTableRecord::cast(rec)) p->setOriginalDxfName(name);
        DbAccess::setOwner(rec, table->getHandle().value());
        pendingRecords_.emplace_back(table, rec);
      }
      if (at(L"ENDTAB")) ++i_;
    }
    ++i_;
  }

  void blocks() {
    flushRecords();
    if (!db_->blockTable_) ensureDefaults();  // files of the 12 format have no block records
    while (has(i_) && !at(L"ENDSEC")) {
      if (!at(L"BLOCK")) { ++i_; continue; }
      Raw br = take();
      std::wstring name, path, comments;
      int flags = 0;
      AcGePoint3d origin;
      DxfGroups extra;
      bool inBegin = false;
      for (const auto& g : br.fields) {
        if (g.code == 100) { inBegin = g.text == L"AcDbBlockBegin"; continue; }
        if (g.code == 8 && !inBegin) continue;
        switch (g.code) {
          case 2: name = g.text; break;
          case 3: break;
          case 70: flags = static_cast<int>(g.integer); break;
          case 10: origin = g.point(); break;
          case 1: path = g.text; break;
          case 4: comments = g.text; break;
          default: if (inBegin) extra.push_back(g);
        }
      }
      AcDbBlockTableRecord* btr = findBlock(br.owner, name);
      if (!btr) {
        btr = new AcDbBlockTableRecord();
        btr->setName(name.c_str());
        AcDbObjectId id;
        auto* bt = AcDbBlockTable::cast(db_->objectAt(db_->blockTable_));
        if (bt) {
          DbAccess::setWriter(bt, true);
          Acad::ErrorStatus added = bt->add(id, btr);
          bt->close();
          if (added == Acad::eOk) {
            btr->close();
          } else {  // no name, or a name taken: the block is dropped
            delete btr;
            btr = nullptr;
          }
        } else {
          delete btr;
          btr = nullptr;
        }
      }
      uint64_t target = btr ? btr->getHandle().value() : 0;
      if (btr) {
        btr->beginHandle_ = br.handle;
        btr->setOrigin(origin);
        btr->setComments(comments.c_str());
        btr->setPathName(path.c_str());
        btr->beginExtra_ = extra;
        btr->setFlags(flags & ~(1 | 2 | 4 | 8 | 32 | 64));
        if (flags & 4) {
          btr->setIsOverlaid((flags & 8) != 0);
          bool unloaded = false;
          for (size_t k = 0; k + 1 < br.xdata.size(); ++k)
            if (br.xdata[k].code == 1001 && br.xdata[k].text == L"QZHOST_XREF" && br.xdata[k + 1].integer == AcDb::kXrfUnloaded)
              unloaded = true;
          btr->setXrefStatus(unloaded ? AcDb::kXrfUnloaded : (flags & 32) ? AcDb::kXrfResolved : AcDb::kXrfUnresolved);
        }
      }
      entities(target, true);
      if (at(L"ENDBLK")) {
        Raw er = take();
        if (btr) btr->endHandle_ = er.handle;
      }
    }
    ++i_;
  }

  AcDbBlockTableRecord* findBlock(uint64_t owner, const std::wstring& name) {
    if (auto* b = AcDbBlockTableRecord::cast(db_->objectAt(owner))) return b;
    for (auto& pr : pendingRecords_)
      if (auto* b = AcDbBlockTableRecord::cast(pr.second))
        if (win::CompareNoCase(b->getName(), name) == 0) return b;
    auto* bt = AcDbBlockTable::cast(db_->objectAt(db_->blockTable_));
    AcDbObjectId id;
    if (bt && bt->getAt(name.c_str(), id) == Acad::eOk) return AcDbBlockTableRecord::cast(db_->objectAt(id.value()));
    // Files of the 12 format name the spaces $MODEL_SPACE / $PAPER_SPACE.
    if (win::CompareNoCase(name, L"$MODEL_SPACE") == 0) return findBlock(0, ACDB_MODEL_SPACE);
    if (win::CompareNoCase(name, L"$PAPER_SPACE") == 0) return findBlock(0, ACDB_PAPER_SPACE);
    return nullptr;
  }

  void entities(uint64_t defaultOwner, bool inBlock = false) {
    flushRecords();
    if (!inBlock && !db_->modelSpace_) {
      ensureDefaults();
      defaultOwner = db_->modelSpace_;
    }
    AcDbBlockReference* lastInsert = nullptr;
    AcDb2dPolyline* lastPoly = nullptr;
    AcDbProxyEntity* lastProxy = nullptr;  // whose vertices or attributes follow
    uint64_t knownOwner = 0;
    bool knownIsBlock = AcDbBlockTableRecord::cast(db_->objectAt(0)) != nullptr;
    while (has(i_) && !at(L"ENDSEC") && !(inBlock && (at(L"ENDBLK") || at(L"BLOCK")))) {
      if (!atZero()) { ++i_; continue; }
      if (at(L"SEQEND")) {
        Raw s = take();
        if (lastInsert) lastInsert->seqend_ = s.handle;
        if (lastPoly) lastPoly->seqend_ = s.handle;
        if (lastProxy) lastProxy->seqend_ = s.handle;
        lastInsert = nullptr;
        lastPoly = nullptr;
        lastProxy = nullptr;
        continue;
      }
      if (lastProxy && (at(L"VERTEX") || at(L"ATTRIB"))) {
        Raw v = take();
        AcDbProxyEntity::Record rec{v.type, v.handle, v.fields};
        rec.groups.insert(rec.groups.end(), v.xdata.begin(), v.xdata.end());
        lastProxy->records_.push_back(std::move(rec));
        continue;
      }
      if (lastPoly && at(L"VERTEX")) {
        addVertex(lastPoly, take());
        continue;
      }
      Raw r = take();
      bool paper = false;
      for (const auto& g : r.fields)
        if (g.code == 67 && g.integer == 1) paper = true;
      AcDbObject* o = make(r, nullptr, true);
      auto* ent = AcDbEntity::cast(o);
      if (!ent) continue;
      if (auto* att = AcDbAttribute::cast(o); att && lastInsert) {
        DbAccess::setOwner(att, lastInsert->getHandle().value());
        pendingAttrs_.emplace_back(lastInsert, att);
        continue;
      }
      lastInsert = AcDbBlockReference::cast(o);
      lastPoly = AcDb2dPolyline::cast(o);
      lastProxy = AcDbProxyEntity::cast(o);
      if (lastProxy && !lastProxy->hasSequence()) lastProxy = nullptr;
      uint64_t owner = r.owner;
      if (!inBlock) {
        // The section adds no blocks: whether a handle is one is asked once.
        if (owner != knownOwner) {
          knownOwner = owner;
          knownIsBlock = AcDbBlockTableRecord::cast(db_->objectAt(owner)) != nullptr;
        }
        if (!knownIsBlock) owner = paper ? db_->paperSpace_ : defaultOwner;
      } else {
        owner = defaultOwner;
      }
      DbAccess::setOwner(ent, owner);
      pendingEntities_.emplace_back(owner, ent);
    }
    if (!inBlock) ++i_;
  }

  void addVertex(AcDb2dPolyline* poly, const Raw& r) {
    AcDb2dPolyline::Vertex v;
    v.handle = r.handle;
    seed_ = std::max(seed_, r.handle + 1);
    v.startWidth = poly->defStart_;
    v.endWidth = poly->defEnd_;
    for (const auto& g : r.fields) {
      switch (g.code) {
        case 10: v.position = AcGePoint3d(g.real[0], g.real[1], poly->elevation_); break;
        case 20: v.position.y = g.real[0]; break;
        case 40: v.startWidth = g.real[0]; break;
        case 41: v.endWidth = g.real[0]; break;
        case 42: v.bulge = g.real[0]; break;
        case 70: v.flags = static_cast<int>(g.integer); break;
        default: break;
      }
    }
    poly->verts_.push_back(v);
  }

  // CLASS records, kept to be written back: the first of each record name,
  // a bounded number of them, only the groups a record is made of.
  void classRecords() {
    static constexpr size_t kClassRecordsKept = 4096;
    std::set<std::wstring> seen;
    while (has(i_) && !at(L"ENDSEC")) {
      if (!at(L"CLASS")) { ++i_; continue; }
      ++i_;
      DxfGroups record;
      std::wstring name;
      while (!atZero()) {
        auto& g = group(i_++);
        if (g.code == 1) name = g.text;
        if (g.code == 1 || g.code == 2 || g.code == 3 || g.code == 90 || g.code == 280 || g.code == 281)
          record.push_back(std::move(g));
      }
      if (name.empty() || db_->classRecords_.size() >= kClassRecordsKept || !seen.insert(name).second) continue;
      db_->classRecords_.push_back(std::move(record));
    }
    ++i_;
  }

  void objects() {
    bool first = true;
    while (has(i_) && !at(L"ENDSEC")) {
      if (!atZero()) { ++i_; continue; }
      Raw r = take();
      AcDbObject* o = make(r);
      if (first && AcDbDictionary::cast(o)) db_->nod_ = o->getHandle().value();
      first = false;
    }
    ++i_;
  }

  void flushRecords() {
    std::vector<std::pair<AcDbSymbolTable*, AcDbObject*>> later;
    for (auto& pr : pendingRecords_) {
      uint64_t h = pr.second->getHandle().value();
      if (!h) {
        later.push_back(pr);
        continue;
      }
      pr.first->adoptRecord(h);
      if (auto* b = AcDbBlockTableRecord::cast(pr.second)) {
        if (win::CompareNoCase(b->getName(), ACDB_MODEL_SPACE) == 0) db_->modelSpace_ = h;
        else if (win::CompareNoCase(b->getName(), ACDB_PAPER_SPACE) == 0) db_->paperSpace_ = h;
      }
    }
    pendingRecords_ = later;
  }

  void finish() {
    const uint64_t maxHandle = db_->objects_.empty() ? 0 : db_->objects_.rbegin()->first;
    db_->handseed_ = std::max({seed_, maxHandle + 1, top_ + 1});
    for (auto& p : pendingHandle_) {
      uint64_t h = db_->allocateHandle();
      DbAccess::attach(p, db_, h);
      db_->objects_[h].reset(p);
    }
    pendingHandle_.clear();
    flushRecords();
    ensureDefaults();
    uint64_t lastOwner = 0;
    AcDbBlockTableRecord* lastBlock = nullptr;  // of lastOwner: entities come in runs of one owner
    for (auto& pe : pendingEntities_) {
      uint64_t owner = pe.first ? pe.first : db_->modelSpace_;
      DbAccess::setOwner(pe.second, owner);
      if (owner != lastOwner || !lastBlock) {
        lastOwner = owner;
        lastBlock = AcDbBlockTableRecord::cast(db_->objectAt(owner));
      }
      if (lastBlock) lastBlock->entities_.push_back(pe.second->getHandle().value());
    }
    for (auto& pa : pendingAttrs_) pa.first->attributes_.push_back(pa.second->getHandle().value());
    if (auto* nod = AcDbDictionary::cast(db_->objectAt(db_->nod_))) {
      AcDbObjectId gid;
      if (nod->getAt(L"ACAD_GROUP", gid) == Acad::eOk) db_->groupDict_ = gid.value();
      // Groups take their names from the dictionary.
      if (auto* gd = AcDbDictionary::cast(db_->objectAt(db_->groupDict_)))
        for (const auto& e : gd->entries_)
          if (auto* g = AcDbGroup::cast(db_->objectAt(e.second))) {
            g->name_ = e.first;
            g->anonymous_ = g->anonymous_ || (!e.first.empty() && e.first[0] == L'*');
            // Members know their groups (other writers may leave that out).
            for (uint64_t m : g->members_)
              if (AcDbObject* member = db_->objectAt(m)) member->addPersistentReactor(g->objectId());
          }
    }
    if (!db_->groupDict_) {
      auto* nod = AcDbDictionary::cast(db_->objectAt(db_->nod_));
      auto* gd = new AcDbDictionary();
      AcDbObjectId id;
      DbAccess::setWriter(nod, true);
      nod->setAt(L"ACAD_GROUP", gd, id);
      nod->close();
      gd->close();
      db_->groupDict_ = id.value();
    }
    for (const auto& kv : db_->objects_) DbAccess::resetOpenState(kv.second.get());
  }

  // Files that lack the basic tables or spaces get them.
  void ensureDefaults() {
    if (db_->blockTable_ && db_->layerTable_ && db_->modelSpace_ && db_->nod_) return;
    AcDbDatabase fresh(true, true);
    auto need = [&](uint64_t& slot, uint64_t freshSlot) {
      if (slot) return;
      std::vector<uint64_t> roots{freshSlot};
      auto map = db_->copyObjects(&fresh, roots, AcDbObjectId(), nullptr, false);
      for (const auto& m : map)
        if (m.first == freshSlot) slot = m.second;
      // Records of a copied table come along.
      auto* src = AcDbSymbolTable::cast(fresh.objectAt(freshSlot));
      auto* dst = AcDbSymbolTable::cast(db_->objectAt(slot));
      if (src && dst)
        for (const auto& rid : src->recordIds()) {
          auto* rec = fresh.objectAt(rid.value());
          auto* copy = static_cast<AcDbSymbolTableRecord*>(rec->clone());
          DbAccess::setWriter(dst, true);
          if (dst->add(copy) == Acad::eOk) copy->close();
          else delete copy;
          dst->close();
        }
    };
    need(db_->nod_, fresh.nod_);
    need(db_->blockTable_, fresh.blockTable_);
    need(db_->layerTable_, fresh.layerTable_);
    need(db_->linetypeTable_, fresh.linetypeTable_);
    need(db_->styleTable_, fresh.styleTable_);
    need(db_->dimStyleTable_, fresh.dimStyleTable_);
    need(db_->regAppTable_, fresh.regAppTable_);
    auto* bt = AcDbBlockTable::cast(db_->objectAt(db_->blockTable_));
    for (auto [slot, name] : {std::pair<uint64_t*, const wchar_t*>{&db_->modelSpace_, ACDB_MODEL_SPACE},
                              {&db_->paperSpace_, ACDB_PAPER_SPACE}}) {
      AcDbObjectId id;
      if (bt->getAt(name, id) == Acad::eOk) {
        *slot = id.value();
        continue;
      }
      auto* b = new AcDbBlockTableRecord();
      b->setName(name);
      DbAccess::setWriter(bt, true);
      bt->add(id, b);
      bt->close();
      b->close();
      *slot = id.value();
    }
  }

  AcDbDatabase* db_;
  // The file's text and the groups read from it: from group base_ on,
  // those the records being read may still look at.
  const std::string* bytes_ = nullptr;
  size_t pos_ = 0;
  bool drop_ = false;
  static constexpr size_t kDropStep = size_t{1} << 18;  // given back in steps of this many bytes
  size_t dropped_ = 0;  // the text before is given back
  // References to groups hold only until the next has(): reading one may
  // move them.
  std::vector<AcDbDxfGroup> groups_;
  std::vector<size_t> lines_;  // the line of each group's code, beside groups_
  size_t line_ = 0;            // lines read
  size_t groupLine_ = 0;       // of the group read last
  size_t damagedLine_ = 0;
  static constexpr size_t kDeadGroups = 64;
  size_t base_ = 0;
  bool bad_ = false;
  size_t i_ = 0;
  bool utf8_ = true;
  bool asciiKept_ = false;  // ASCII texts are read as they are
  std::vector<std::pair<std::wstring, AcRxClass*>> classes_;  // by record name
  // Texts the code page converts, by their bytes (bounded).
  static constexpr size_t kDecodedTextMax = 256, kDecodedKept = 4096;
  std::deque<std::string> decodedKeys_;
  std::unordered_map<std::string_view, std::wstring> decoded_;
  uint64_t top_ = 0;  // the highest handle in the file
  bool handleTooHigh_ = false;  // a handle or the seed at the limit: the file is refused
  uint64_t seed_ = 0;
  std::vector<std::pair<AcDbSymbolTable*, AcDbObject*>> pendingRecords_;
  std::vector<std::pair<uint64_t, AcDbEntity*>> pendingEntities_;
  std::vector<std::pair<AcDbBlockReference*, AcDbAttribute*>> pendingAttrs_;
  std::vector<AcDbObject*> pendingHandle_;
};

Acad::ErrorStatus AcDbDatabase::readDxfText(const std::string& bytes) { return DxfReader::Read(this, bytes, false); }

Acad::ErrorStatus AcDbDatabase::readDwgFile(const wchar_t* fileName, int shareMode, bool allowCPConversion,
                                            const wchar_t* password) {
  (void)shareMode;  // files are read whole; nothing stays locked
  (void)allowCPConversion;
  (void)password;
  if (!fileName || !*fileName) return Acad::eInvalidInput;
  damagedLine_ = 0;
  if (!win::FileExists(fileName) || win::IsDirectory(fileName)) return Acad::eFileNotFound;
  // The heap freed by drawings read before (and closed) is given back
  // first: this one's text and objects would otherwise come on top of it
  // where they do not fit in its gaps.
  ::malloc_trim(0);
  std::string bytes;
  if (!win::ReadFileBytes(fileName, bytes)) return Acad::eCantOpenFile;
  // The file's text given back as it is read: the drawing does not hold
  // its file's size on top of its own while it is read.
  Acad::ErrorStatus es = DxfReader::Read(this, bytes, true);
  if (es == Acad::eOk) filename_ = fileName;
  return es;
}
