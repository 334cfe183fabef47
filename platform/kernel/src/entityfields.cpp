// Typed entity fields, their lists and the named value map.
#include "kernel/entityfields.h"

#include <cmath>
#include <cwchar>

#include "host/acdb.h"
#include "win/format.h"
#include "win/wstr.h"

namespace {
// Tells which types keep their value in int_. The range test depends on the enum order from
// kBoolean to kUInt32; a new integer type outside it has to be listed here, or it is neither read
// nor compared as an integer.
bool IsIntegerType(int type) {
  return (type >= TEntityField::kBoolean && type <= TEntityField::kUInt32) || type == TEntityField::kAcDbHardPointerId ||
         type == TEntityField::kAcDbSoftPointerId || type == TEntityField::kAcDbHandle ||
         type == TEntityField::kAcDbHardOwnershipId;
}
// Also bound to the enum order: the types from kAcGePoint2d to kAcGeScale3d share the three slots
// of real_.
bool IsTripleType(int type) { return type >= TEntityField::kAcGePoint2d && type <= TEntityField::kAcGeScale3d; }
}  // namespace

// A scale starts at 1, 1, 1, the neutral value, since a zero scale would collapse whatever it is
// applied to.
TEntityField::TEntityField(const CString& name, int type) : name_(name), type_(type) {
  if (type == kAcGeScale3d) real_[0] = real_[1] = real_[2] = 1.0;
}
TEntityField::TEntityField(const TEntityField& other) { *this = other; }
TEntityField::~TEntityField() = default;

// Copies deeply: a group gets its own clone of the sub-list, level by level, so changing a copy
// never touches the source.
TEntityField& TEntityField::operator=(const TEntityField& other) {
  if (this == &other) return *this;
  name_ = other.name_;
  type_ = other.type_;
  int_ = other.int_;
  for (int i = 0; i < 3; ++i) real_[i] = other.real_[i];
  text_ = other.text_;
  group_ = other.group_ ? std::make_unique<TEntityFields>(*other.group_) : nullptr;
  return *this;
}

// The setters do not look at type_; each one just fills its own slot. The getters pick the slot by
// type, so SetData(int64_t) on a kDouble field would change nothing that GetData returns.
void TEntityField::SetData(bool value) { int_ = value ? 1 : 0; }
void TEntityField::SetData(int64_t value) { int_ = value; }
void TEntityField::SetData(double value) { real_[0] = value; }
void TEntityField::SetData(const CString& value) { text_ = value; }
void TEntityField::SetData(double x, double y, double z) {
  real_[0] = x, real_[1] = y, real_[2] = z;
}

bool TEntityField::GetData(bool& value) const {
  if (!IsIntegerType(type_)) return false;
  value = int_ != 0;
  return true;
}
// Doubles are cut toward zero, so 2.9 gives 2 and -2.9 gives -2, and a string without leading
// digits gives 0. For groups and triples the call fails and value keeps what it had.
bool TEntityField::GetData(int64_t& value) const {
  if (IsIntegerType(type_)) value = int_;
  else if (type_ == kDouble) value = static_cast<int64_t>(real_[0]);
  else if (type_ == kString) value = _wtoi(text_);
  else return false;
  return true;
}
bool TEntityField::GetData(int& value) const {
  int64_t v = 0;
  if (!GetData(v)) return false;
  value = static_cast<int>(v);
  return true;
}
// A triple yields its first coordinate only; the xyz overload returns all three.
bool TEntityField::GetData(double& value) const {
  if (type_ == kDouble || IsTripleType(type_)) value = real_[0];
  else if (IsIntegerType(type_)) value = static_cast<double>(int_);
  else if (type_ == kString) value = _wtof(text_);
  else return false;
  return true;
}
bool TEntityField::GetData(CString& value) const {
  if (type_ == kString) value = text_;
  else if (type_ == kDouble) value = win::Format(L"%.13lg", real_[0]).c_str();
  else if (IsIntegerType(type_)) value = win::Format(L"%lld", static_cast<long long>(int_)).c_str();
  else return false;
  return true;
}
bool TEntityField::GetData(double xyz[3]) const {
  if (!IsTripleType(type_)) return false;
  for (int i = 0; i < 3; ++i) xyz[i] = real_[i];
  return true;
}
// The sub-list is created on first request. It stays owned by this field, so the pointer is valid
// only until the field is destroyed or assigned to.
bool TEntityField::GetData(TEntityFields*& fields) {
  if (type_ != kGroup) return false;
  if (!group_) group_ = std::make_unique<TEntityFields>();
  fields = group_.get();
  return true;
}

bool TEntityField::operator==(const TEntityField& o) const {
  if (name_ != o.name_ || type_ != o.type_) return false;
  if (type_ == kGroup) {
    // A group that was never opened has no list, yet counts as equal to one with an empty list.
    TEntityFields none;
    return (group_ ? *group_ : none) == (o.group_ ? *o.group_ : none);
  }
  if (type_ == kString) return text_ == o.text_;
  if (IsIntegerType(type_)) return int_ == o.int_;
  // Exact comparison without a tolerance, so values that went through arithmetic may differ here.
  return real_[0] == o.real_[0] && real_[1] == o.real_[1] && real_[2] == o.real_[2];
}

// Duplicate names are not refused; Find and Remove act on the first match.
TEntityField& TEntityFields::Add(const TEntityField& field) { return items_.emplace_back(field); }

TEntityField* TEntityFields::Find(const wchar_t* name) {
  for (TEntityField& f : items_)
    if (f.GetName() == name) return &f;
  return nullptr;
}
const TEntityField* TEntityFields::Find(const wchar_t* name) const {
  return const_cast<TEntityFields*>(this)->Find(name);
}
bool TEntityFields::Remove(const wchar_t* name) {
  for (auto it = items_.begin(); it != items_.end(); ++it)
    if (it->GetName() == name) {
      items_.erase(it);
      return true;
    }
  return false;
}

namespace {
// Keeping the tail makes each append a constant-time step; head is set by the first item only.
resbuf* Append(resbuf*& head, resbuf*& tail, short type) {
  resbuf* rb = acutNewRb(type);
  if (tail) tail->rbnext = rb;
  else head = rb;
  tail = rb;
  return rb;
}
void AppendText(resbuf*& head, resbuf*& tail, short type, const wchar_t* text) {
  // The text is copied, so the chain does not depend on the lifetime of the field it came from.
  Append(head, tail, type)->resval.rstring = acutNewString(text);
}

// Each field becomes a name (1000), a type (1070) and a value whose code follows from the type. A
// kDouble field L"W" of 2.5 gives 1000 L"W", 1070 with the type number and 1040 with 2.5. A group
// puts its fields between 1002 braces. ReadFields expects exactly this layout.
void WriteFields(const TEntityFields& fields, resbuf*& head, resbuf*& tail) {
  for (const TEntityField& f : fields) {
    AppendText(head, tail, 1000, f.GetName());
    Append(head, tail, 1070)->resval.rint = static_cast<short>(f.GetDataType());
    int type = f.GetDataType();
    if (type == TEntityField::kGroup) {
      AppendText(head, tail, 1002, L"{");
      if (f.GetFields()) WriteFields(*f.GetFields(), head, tail);
      AppendText(head, tail, 1002, L"}");
    } else if (type == TEntityField::kString) {
      CString s;
      f.GetData(s);
      AppendText(head, tail, 1003, s);
    } else if (IsTripleType(type)) {
      double xyz[3];
      f.GetData(xyz);
      resbuf* rb = Append(head, tail, 1010);
      for (int i = 0; i < 3; ++i) rb->resval.rpoint[i] = xyz[i];
    } else if (type == TEntityField::kDouble) {
      double v = 0;
      f.GetData(v);
      Append(head, tail, 1040)->resval.rreal = v;
    } else {
      int64_t v = 0;
      f.GetData(v);
      Append(head, tail, 160)->resval.mnLong = v;
    }
  }
}

// Reads fields up to the end of the chain or a closing "}".
bool ReadFields(const resbuf*& rb, TEntityFields& fields, bool nested) {
  // The position is passed by reference, so a nested call leaves it just behind its closing brace
  // and the outer loop goes on from there.
  while (rb) {
    if (rb->restype == 1002 && rb->resval.rstring && wcscmp(rb->resval.rstring, L"}") == 0) {
      // A closing brace at the top level has no opening partner, so the chain is malformed.
      if (!nested) return false;
      rb = rb->rbnext;
      return true;
    }
    // The type must directly follow the name, because it decides which value code is acceptable
    // next.
    if (rb->restype != 1000 || !rb->rbnext || rb->rbnext->restype != 1070) return false;
    TEntityField field(rb->resval.rstring, rb->rbnext->resval.rint);
    rb = rb->rbnext->rbnext;
    const int type = field.GetDataType();
    if (type == TEntityField::kGroup) {
      if (!rb || rb->restype != 1002 || wcscmp(rb->resval.rstring, L"{") != 0) return false;
      rb = rb->rbnext;
      TEntityFields* sub = nullptr;
      field.GetData(sub);
      if (!ReadFields(rb, *sub, true)) return false;
    } else {
      if (!rb) return false;
      // The value code has to agree with the declared type; any mismatch rejects the whole chain
      // instead of skipping one field.
      if (type == TEntityField::kString && rb->restype == 1003) field.SetData(CString(rb->resval.rstring));
      else if (IsTripleType(type) && rb->restype == 1010)
        field.SetData(rb->resval.rpoint[0], rb->resval.rpoint[1], rb->resval.rpoint[2]);
      else if (type == TEntityField::kDouble && rb->restype == 1040) field.SetData(rb->resval.rreal);
      else if (IsIntegerType(type) && rb->restype == 160) field.SetData(static_cast<int64_t>(rb->resval.mnLong));
      else return false;
      rb = rb->rbnext;
    }
    fields.Add(field);
  }
  // Running out of items is a proper end only at the top level. Inside a group it means that the
  // closing brace is missing.
  return !nested;
}
}  // namespace

// The caller receives the new chain and has to release it. An empty list gives null.
resbuf* TEntityFields::Write() const {
  resbuf* head = nullptr;
  resbuf* tail = nullptr;
  WriteFields(*this, head, tail);
  return head;
}

// All or nothing: a failure clears the fields read so far. A null chain reads as an empty list and
// succeeds.
bool TEntityFields::Read(const resbuf* chain) {
  Clear();
  if (ReadFields(chain, *this, false)) return true;
  Clear();
  return false;
}

// Returns the field to overwrite. When the key holds another type, the field is removed and added
// anew: a kInt32 L"W" that is set to 2.5 becomes a kDouble field at the end of the list.
TEntityField& TDbXDataMap::Slot(const wchar_t* key, int type) {
  TEntityField* f = fields_.Find(key);
  if (f && f->GetDataType() == type) return *f;
  if (f) fields_.Remove(key);
  return fields_.Add(TEntityField(key, type));
}

namespace {
bool Usable(const wchar_t* key) { return key && *key; }
}  // namespace

int TDbXDataMap::SetAt(const wchar_t* key, const CString& text) {
  if (!Usable(key)) return 0;
  Slot(key, TEntityField::kString).SetData(text);
  return 1;
}
int TDbXDataMap::SetAt(const wchar_t* key, int value) {
  if (!Usable(key)) return 0;
  Slot(key, TEntityField::kInt32).SetData(value);
  return 1;
}
int TDbXDataMap::SetAt(const wchar_t* key, double value) {
  // NaN and infinity are refused before Slot runs, so the old value stays as it was.
  if (!Usable(key) || !std::isfinite(value)) return 0;
  Slot(key, TEntityField::kDouble).SetData(value);
  return 1;
}
int TDbXDataMap::SetAt(const wchar_t* key, double x, double y, double z) {
  return SetAt(key, AcGePoint3d(x, y, z), 0);
}
// The unnamed int is ignored here and only needs to be passed to fit the signature.
int TDbXDataMap::SetAt(const wchar_t* key, const AcGePoint3d& p, int) {
  if (!Usable(key) || !std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return 0;
  Slot(key, TEntityField::kAcGePoint3d).SetData(p.x, p.y, p.z);
  return 1;
}
int TDbXDataMap::SetAt(const wchar_t* key, const AcGeVector3d& v, int) {
  if (!Usable(key) || !std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) return 0;
  Slot(key, TEntityField::kAcGeVector3d).SetData(v.x, v.y, v.z);
  return 1;
}
// The id is kept as a number and hard picks the field type, so storing the same key with the other
// kind replaces the field.
int TDbXDataMap::SetAt(const wchar_t* key, const AcDbObjectId& id, int hard) {
  if (!Usable(key)) return 0;
  Slot(key, hard ? TEntityField::kAcDbHardPointerId : TEntityField::kAcDbSoftPointerId)
      .SetData(static_cast<int64_t>(id.value()));
  return 1;
}
bool TDbXDataMap::GetAt(const wchar_t* key, CString& text) const {
  const TEntityField* f = fields_.Find(key);
  return f && f->GetData(text);
}
// The conversions of TEntityField apply, so a value stored as a double or as text can also be read
// as an int.
bool TDbXDataMap::GetAt(const wchar_t* key, int& value) const {
  const TEntityField* f = fields_.Find(key);
  return f && f->GetData(value);
}
bool TDbXDataMap::GetAt(const wchar_t* key, double& value) const {
  const TEntityField* f = fields_.Find(key);
  return f && f->GetData(value);
}
bool TDbXDataMap::GetAt(const wchar_t* key, double xyz[3]) const {
  const TEntityField* f = fields_.Find(key);
  return f && f->GetData(xyz);
}

namespace {
// The DXF counterpart of WriteFields, in the same order but with other codes: 300 name, 70 type,
// 301 string, 302 braces, 10 triple, 40 double and 160 integers. InFields has to change together
// with it.
void OutFields(const TEntityFields& fields, AcDbDxfFiler* filer) {
  for (const TEntityField& f : fields) {
    filer->writeString(300, f.GetName().str());
    filer->writeInt16(70, static_cast<int16_t>(f.GetDataType()));
    const int type = f.GetDataType();
    if (type == TEntityField::kGroup) {
      filer->writeString(302, L"{");
      if (f.GetFields()) OutFields(*f.GetFields(), filer);
      filer->writeString(302, L"}");
    } else if (type == TEntityField::kString) {
      CString s;
      f.GetData(s);
      filer->writeString(301, s.str());
    } else if (IsTripleType(type)) {
      double xyz[3];
      f.GetData(xyz);
      filer->writePoint3d(10, AcGePoint3d(xyz[0], xyz[1], xyz[2]));
    } else if (type == TEntityField::kDouble) {
      double v = 0;
      f.GetData(v);
      filer->writeDouble(40, v);
    } else {
      int64_t v = 0;
      f.GetData(v);
      filer->writeInt64(160, v);
    }
  }
}

bool InFields(AcDbDxfFiler* filer, TEntityFields& fields, bool nested) {
  AcDbDxfGroup g;
  while (filer->readItem(g) == Acad::eOk) {
    // At the top level a closing brace is not taken here; it falls through to the next test and
    // ends the list like other foreign groups.
    if (g.code == 302 && g.text == L"}" && nested) return true;
    if (g.code != 300) {
      // The group belongs to whoever reads next, so it is given back. For the top level this is
      // the normal end; within a group it means an unclosed brace.
      filer->pushBackItem();
      return !nested;
    }
    AcDbDxfGroup type, value;
    if (filer->readItem(type) != Acad::eOk || type.code != 70) return false;
    TEntityField field(g.text, static_cast<int>(type.integer));
    if (field.IsGroup()) {
      if (filer->readItem(value) != Acad::eOk || value.code != 302 || value.text != L"{") return false;
      TEntityFields* sub = nullptr;
      field.GetData(sub);
      if (!InFields(filer, *sub, true)) return false;
    } else {
      if (filer->readItem(value) != Acad::eOk) return false;
      const int t = field.GetDataType();
      if (t == TEntityField::kString && value.code == 301) field.SetData(CString(value.text));
      else if (IsTripleType(t) && value.code == 10) field.SetData(value.real[0], value.real[1], value.real[2]);
      else if (t == TEntityField::kDouble && value.code == 40) field.SetData(value.real[0]);
      else if (IsIntegerType(t) && value.code == 160) field.SetData(static_cast<int64_t>(value.integer));
      else return false;
    }
    // Added only once its value is complete; a group is copied together with its sub-list.
    fields.Add(field);
  }
  return !nested;
}
}  // namespace

void TEntityFields::dxfOut(AcDbDxfFiler* filer) const { OutFields(*this, filer); }

// On failure the list is emptied, but the groups already taken from the filer are not given back.
bool TEntityFields::dxfIn(AcDbDxfFiler* filer) {
  Clear();
  if (InFields(filer, *this, false)) return true;
  Clear();
  return false;
}
