// Entities other than curves: the common entity, points, texts,
// attributes, multiline texts, block references and proxies.
#include <cstdlib>
#include <cwchar>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_set>

#include "db_internal.h"
#include "host/dbents.h"
#include "host/dbsymtb.h"
#include "win/wstr.h"

// Stores and transforms the drawing's non-curve entities and carries them to and from DXF groups.
// The derived writers and readers run the common entity's part first and then handle their own
// group codes, so the common groups have left the filer before a derived reader sees it. Layers,
// linetypes, text styles and blocks are written by name; ids are resolved through the tables of
// the entity's database. Values equal to their default are mostly left out on output, and a reader
// leaves the matching member as it was. A block reference combines position, scale, rotation and
// normal into one matrix, through which its extents, explosion and transformation all go.
ACRX_DXF_DEFINE_MEMBERS(AcDbEntity, AcDbObject, L"")
ACRX_DXF_DEFINE_MEMBERS(AcDbPoint, AcDbEntity, L"POINT")
ACRX_DXF_DEFINE_MEMBERS(AcDbText, AcDbEntity, L"TEXT")
ACRX_DXF_DEFINE_MEMBERS(AcDbAttributeDefinition, AcDbText, L"ATTDEF")
ACRX_DXF_DEFINE_MEMBERS(AcDbAttribute, AcDbText, L"ATTRIB")
ACRX_DXF_DEFINE_MEMBERS(AcDbMText, AcDbEntity, L"MTEXT")
ACRX_DXF_DEFINE_MEMBERS(AcDbBlockReference, AcDbEntity, L"INSERT")
ACRX_DXF_DEFINE_MEMBERS(AcDbProxyEntity, AcDbEntity, L"ACAD_PROXY_ENTITY")

// ---- extents -------------------------------------------------------------------

AcDbExtents::AcDbExtents() = default;

// The first point sets both corners, since the corners of an empty box mean nothing and must not
// take part in min and max.
void AcDbExtents::addPoint(const AcGePoint3d& p) {
  if (empty_) {
    min_ = max_ = p;
    empty_ = false;
    return;
  }
  min_.set(std::min(min_.x, p.x), std::min(min_.y, p.y), std::min(min_.z, p.z));
  max_.set(std::max(max_.x, p.x), std::max(max_.y, p.y), std::max(max_.z, p.z));
}

// An empty box is skipped; adding its unset corners would stretch this one to a place where
// nothing lies.
void AcDbExtents::addExt(const AcDbExtents& e) {
  if (e.empty_) return;
  addPoint(e.min_);
  addPoint(e.max_);
}

// Gives the axis-aligned box around the eight transformed corners, which may be larger than the
// tight box of the contents: a 1 by 1 square turned by 45 degrees becomes about 1.414 by 1.414. An
// empty box stays empty and reports eInvalidExtents.
Acad::ErrorStatus AcDbExtents::transformBy(const AcGeMatrix3d& m) {
  if (empty_) return Acad::eInvalidExtents;
  AcDbExtents out;
  // The three low bits of i choose min or max for x, y and z: i = 5 is binary 101 and gives max x,
  // min y, max z. All eight are needed because a rotation can make any corner the extreme one.
  for (int i = 0; i < 8; ++i)
    out.addPoint(m * AcGePoint3d(i & 1 ? max_.x : min_.x, i & 2 ? max_.y : min_.y, i & 4 ? max_.z : min_.z));
  *this = out;
  return Acad::eOk;
}

// ---- names of entities -------------------------------------------------------------

namespace host {
namespace {
// The is_transparent tag, together with std::equal_to<>, lets the set be searched with a string
// view, so a lookup builds no temporary string.
struct NameHash {
  using is_transparent = void;
  size_t operator()(std::wstring_view s) const { return std::hash<std::wstring_view>{}(s); }
};
// One pool serves all threads. Strings are only added, so a pointer to one stays valid after the
// lock is released; erasing a name would leave dangling pointers in the SharedName objects and in
// the per-thread shortcut of assign.
struct NamePool {
  std::mutex lock;
  // Nodes: their strings stay where they are.
  std::unordered_set<std::wstring, NameHash, std::equal_to<>> names;
};
NamePool& Pool() {
  static NamePool* pool = new NamePool;  // entities of static databases outlive any order of destruction
  return *pool;
}
}  // namespace

// Allocated once and not freed, so the reference can still be used while other static objects are
// being destroyed.
const std::wstring& SharedName::Empty() {
  static const std::wstring* empty = new std::wstring;
  return *empty;
}

// A pooled name is copied as a bare pointer. A privately owned one is duplicated, so that each
// object frees its own string.
SharedName& SharedName::operator=(const SharedName& o) {
  if (this == &o) return *this;
  shared_ = o.shared_;
  own_ = o.own_ ? std::make_unique<std::wstring>(*o.own_) : nullptr;
  return *this;
}

// Tries three places in turn: the name this thread used last, the shared pool, and a private copy.
// Afterwards either shared_ or own_ is set, not both.
void SharedName::assign(std::wstring_view s) {
  // Entities read one after another mostly share their names.
  thread_local const std::wstring* last = nullptr;
  own_.reset();
  // Comparing with the last name needs no lock, because pooled strings are neither changed nor
  // removed. A run of entities on one layer thus takes the mutex only for the first of them.
  if (last && *last == s) {
    shared_ = last;
    return;
  }
  shared_ = nullptr;
  // Names longer than kPooledLength skip the pool and the lock, and are owned by this object
  // alone.
  if (s.size() <= kPooledLength) {
    NamePool& pool = Pool();
    std::lock_guard<std::mutex> hold(pool.lock);
    auto it = pool.names.find(s);
    // A full pool takes no new names, which bounds its memory, but names already in it are still
    // found and shared.
    if (it == pool.names.end() && pool.names.size() < kPooled) it = pool.names.emplace(s).first;
    if (it != pool.names.end()) shared_ = last = &*it;
  }
  // Reached with shared_ still null when the name was too long or the pool was full.
  if (!shared_) own_ = std::make_unique<std::wstring>(s);
}
}  // namespace host

const host::SharedName& AcDbEntity::DefaultLayer() {
  static const host::SharedName name(L"0");
  return name;
}

// setDatabaseDefaults copies this ready-made name, which avoids a lookup in the pool each time.
const host::SharedName& AcDbEntity::DefaultLinetype() {
  static const host::SharedName name(L"ByLayer");
  return name;
}

// ---- common entity -----------------------------------------------------------------

AcDbObjectId AcDbEntity::layerId() const {
  // An entity in no drawing is resolved against the working database. With no database at all, or
  // if the layer table can't be opened, the id returned is null.
  AcDbDatabase* db = database() ? database() : acdbHostApplicationServices()->workingDatabase();
  AcDbLayerTable* t = nullptr;
  AcDbObjectId id;
  if (db && db->getLayerTable(t) == Acad::eOk) {
    t->getAt(layer_.c_str(), id);
    t->close();
  }
  return id;
}

// The name is checked against the layer table only when the entity is in a database; outside one
// it is stored as given. A layer table that can't be opened counts as an unknown layer and gives
// eKeyNotFound.
Acad::ErrorStatus AcDbEntity::setLayer(const wchar_t* name) {
  if (!name || !*name) return Acad::eInvalidInput;
  AcDbDatabase* db = database();
  if (db) {
    AcDbLayerTable* t = nullptr;
    bool known = false;
    if (db->getLayerTable(t) == Acad::eOk) {
      known = t->has(name);
      t->close();
    }
    if (!known) return Acad::eKeyNotFound;
  }
  layer_ = name;
  return Acad::eOk;
}

// Resolves the id to its record and keeps the record's name, not the id. An id that leads to no
// layer record changes nothing.
Acad::ErrorStatus AcDbEntity::setLayer(AcDbObjectId id) {
  auto* r = id.isValid() ? AcDbLayerTableRecord::cast(id.database()->objectAt(id.value())) : nullptr;
  if (!r) return Acad::eInvalidInput;
  layer_ = r->getName();
  return Acad::eOk;
}

// Accepts 0 to 257. 256 is the default set by setDatabaseDefaults and the one value dxfOutFields
// does not write.
Acad::ErrorStatus AcDbEntity::setColorIndex(int c) {
  if (c < 0 || c > 257) return Acad::eInvalidInput;
  color_ = c;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbEntity::setLinetype(const wchar_t* name) {
  if (!name || !*name) return Acad::eInvalidInput;
  linetype_ = name;
  return Acad::eOk;
}

// Copies only the display properties. The paper space flag and the extra DXF groups stay as they
// are in this entity.
Acad::ErrorStatus AcDbEntity::setPropertiesFrom(const AcDbEntity* o) {
  if (!o) return Acad::eNullObjectPointer;
  layer_ = o->layer_;
  color_ = o->color_;
  linetype_ = o->linetype_;
  ltscale_ = o->ltscale_;
  lineWeight_ = o->lineWeight_;
  visible_ = o->visible_;
  return Acad::eOk;
}

void AcDbEntity::setDatabaseDefaults(AcDbDatabase* db) {
  // A null argument means the entity's own database, then the working one. If there is neither,
  // the layer falls back to 0.
  if (!db) db = database() ? database() : acdbHostApplicationServices()->workingDatabase();
  layer_ = db ? db->clayerName() : L"0";
  color_ = 256;
  linetype_ = DefaultLinetype();
  ltscale_ = 1.0;
  lineWeight_ = -1;
}

// Entities that can't be transformed inherit this refusal. getTransformedCopy passes it on, and
// exploding a block then leaves such entities out.
Acad::ErrorStatus AcDbEntity::transformBy(const AcGeMatrix3d&) { return Acad::eNotApplicable; }

// Transforms a clone and leaves this entity untouched. On success the caller owns the copy; on
// failure the clone is deleted and copy is null, so there is nothing to release.
Acad::ErrorStatus AcDbEntity::getTransformedCopy(const AcGeMatrix3d& m, AcDbEntity*& copy) const {
  copy = AcDbEntity::cast(clone());
  if (!copy) return Acad::eNotApplicable;
  Acad::ErrorStatus es = copy->transformBy(m);
  if (es != Acad::eOk) {
    delete copy;
    copy = nullptr;
  }
  return es;
}

// Reports that there are no extents, which makes a block reference skip the entity when it adds up
// its box.
Acad::ErrorStatus AcDbEntity::getGeomExtents(AcDbExtents&) const { return Acad::eInvalidExtents; }

// Succeeds without adding a point, so an entity with no grips is not an error for the caller.
Acad::ErrorStatus AcDbEntity::getGripPoints(AcGePoint3dArray& points, AcDbIntArray&, AcDbIntArray&) const {
  (void)points;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbEntity::getGripPoints(AcGePoint3dArray& points) const {
  AcDbIntArray a, b;
  return getGripPoints(points, a, b);
}

// Stretch points are the grip points unless a class says otherwise, so overriding the
// three-argument getGripPoints changes both.
Acad::ErrorStatus AcDbEntity::getStretchPoints(AcGePoint3dArray& points) const { return getGripPoints(points); }

Acad::ErrorStatus AcDbEntity::moveStretchPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) {
  // Without finer knowledge, moving every stretch point moves the entity.
  AcGePoint3dArray pts;
  getStretchPoints(pts);
  // Only a full set of points can be handled as a translation. For a justified text with two
  // points, two indices move it, one gives eNotApplicable, and an empty list is accepted with
  // nothing done.
  if (static_cast<int>(indices.size()) != pts.length()) return indices.empty() ? Acad::eOk : Acad::eNotApplicable;
  return transformBy(AcGeMatrix3d::translation(offset));
}

Acad::ErrorStatus AcDbEntity::explode(AcDbVoidPtrArray&) const { return Acad::eNotApplicable; }

// Groups holding a default are omitted: colour 256, line weight -1, linetype scale 1, linetype
// ByLayer, visible, model space. The layer is always written. Groups that were not understood on
// reading go out last, in the order they came.
Acad::ErrorStatus AcDbEntity::dxfOutFields(AcDbDxfFiler* filer) const {
  AcDbObject::dxfOutFields(filer);
  filer->writeString(100, L"AcDbEntity");
  if (paperSpace_) filer->writeInt16(67, 1);
  filer->writeString(8, layer_);
  if (win::CompareNoCase(linetype_, L"ByLayer") != 0) filer->writeString(6, linetype_);
  if (color_ != 256) filer->writeInt16(62, static_cast<int16_t>(color_));
  if (lineWeight_ != -1) filer->writeInt16(370, static_cast<int16_t>(lineWeight_));
  if (ltscale_ != 1.0) filer->writeDouble(48, ltscale_);
  if (!visible_) filer->writeInt16(60, 1);
  for (const auto& g : extra_) filer->writeItem(g);
  return Acad::eOk;
}

// Takes the common groups and leaves the rest for the derived class. Properties whose group is
// absent keep their present value; extra_ is emptied first, so reading twice doesn't double it.
Acad::ErrorStatus AcDbEntity::dxfInFields(AcDbDxfFiler* filer) {
  AcDbObject::dxfInFields(filer);
  bool marked = filer->atSubclassData(L"AcDbEntity");
  extra_.clear();
  AcDbDxfGroup g;
  while (filer->nextInSubclass(g)) {
    // Without the marker (older files) only the common codes are the entity's.
    if (!marked && g.code != 67 && g.code != 8 && g.code != 6 && g.code != 62 && g.code != 370 && g.code != 48 &&
        g.code != 60) {
      // The group just read belongs to the derived class, so it goes back to the filer. Without
      // this the derived reader would lose its first group, such as the position.
      filer->pushBackItem();
      break;
    }
    switch (g.code) {
      case 67: paperSpace_ = g.integer == 1; break;
      case 8: layer_ = g.text; break;
      case 6: linetype_ = g.text; break;
      case 62: color_ = static_cast<int>(g.integer); break;
      case 370: lineWeight_ = static_cast<int>(g.integer); break;
      case 48: ltscale_ = g.real[0]; break;
      // The flag is inverted in DXF: 60 with value 1 means hidden, 0 means visible.
      case 60: visible_ = g.integer == 0; break;
      default:
        // Ids among them follow the object into another database.
        if (g.kind() == DxfKind::kHandle) g.integer = static_cast<int64_t>(filer->objectId(g).value());
        extra_.push_back(g);
        break;
    }
  }
  return Acad::eOk;
}

Acad::ErrorStatus acdbOpenAcDbEntity(AcDbEntity*& entity, AcDbObjectId id, AcDb::OpenMode mode, bool openErased) {
  return acdbOpenObject(entity, id, mode, openErased);
}

// ---- point -------------------------------------------------------------------------

Acad::ErrorStatus AcDbPoint::transformBy(const AcGeMatrix3d& m) {
  pos_.transformBy(m);
  // Scaling changes the length of the normal, so it is brought back to a unit vector.
  normal_.transformBy(m).normalize();
  return Acad::eOk;
}

// A point has a box of zero size that isn't empty, so it still counts when boxes are added up.
Acad::ErrorStatus AcDbPoint::getGeomExtents(AcDbExtents& ext) const {
  ext = AcDbExtents(pos_, pos_);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPoint::getGripPoints(AcGePoint3dArray& points, AcDbIntArray&, AcDbIntArray&) const {
  points.append(pos_);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPoint::dxfOutFields(AcDbDxfFiler* filer) const {
  AcDbEntity::dxfOutFields(filer);
  filer->writeString(100, L"AcDbPoint");
  filer->writePoint3d(10, pos_);
  // The normal is written only when it differs from the Z axis.
  if (normal_ != AcGeVector3d::kZAxis) filer->writeVector3d(210, normal_);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPoint::dxfInFields(AcDbDxfFiler* filer) {
  AcDbEntity::dxfInFields(filer);
  filer->atSubclassData(L"AcDbPoint");
  AcDbDxfGroup g;
  while (filer->readItem(g) == Acad::eOk) {
    if (g.code == 10) pos_ = g.point();
    else if (g.code == 210) normal_ = g.point().asVector();
  }
  return Acad::eOk;
}

// ---- text ----------------------------------------------------------------------------

AcDbText::AcDbText(const AcGePoint3d& position, const wchar_t* text, AcDbObjectId style, double height, double rotation)
    : pos_(position), text_(text ? text : L""), height_(height > 0 ? height : 2.5), rotation_(rotation) {
  // The status is not passed on: an id that leads to no style record leaves the default style name
  // in place.
  if (!style.isNull()) setTextStyle(style);
}

// Returns a new buffer that the caller must release with acutDelString.
wchar_t* AcDbText::textString() const { return acutNewString(text_.c_str()); }

namespace {
// Texts keep their style by name; ids are looked up in the text's drawing
// (or the working one for a text in none).
AcDbObjectId TextStyleIdByName(const AcDbObject* text, const std::wstring& name) {
  AcDbDatabase* db = text->database() ? text->database() : acdbHostApplicationServices()->workingDatabase();
  AcDbTextStyleTable* t = nullptr;
  AcDbObjectId id;
  if (db && db->getTextStyleTable(t) == Acad::eOk) {
    t->getAt(name.c_str(), id);
    t->close();
  }
  return id;
}

// The name is written only on success, so a failed setTextStyle keeps the style the text had.
Acad::ErrorStatus TextStyleNameOfId(AcDbObjectId id, std::wstring& name) {
  auto* r = id.isValid() ? AcDbTextStyleTableRecord::cast(id.database()->objectAt(id.value())) : nullptr;
  if (!r) return Acad::eInvalidInput;
  name = r->getName();
  return Acad::eOk;
}
}  // namespace

AcDbObjectId AcDbText::textStyle() const { return TextStyleIdByName(this, style_); }

Acad::ErrorStatus AcDbText::setTextStyle(AcDbObjectId id) { return TextStyleNameOfId(id, style_); }

// Sends the unit vectors along and across the text through the matrix and reads the new sizes from
// their lengths. With x scaled by 3 and y by 2, an unrotated text of height 2.5 and width factor 1
// gets height 5 and width factor 3 / 2 = 1.5.
Acad::ErrorStatus AcDbText::transformBy(const AcGeMatrix3d& m) {
  AcGeVector3d dir(std::cos(rotation_), std::sin(rotation_), 0);
  AcGeVector3d up(-std::sin(rotation_), std::cos(rotation_), 0);
  dir.transformBy(m);
  up.transformBy(m);
  pos_.transformBy(m);
  align_.transformBy(m);
  normal_.transformBy(m).normalize();
  double s = up.length();
  // A matrix that flattens the upward direction gives length 0; height and width factor then keep
  // their values, which avoids a zero height and a division by zero.
  if (s > 0) height_ *= s;
  if (s > 0 && dir.length() > 0) width_ *= dir.length() / s;
  rotation_ = std::atan2(dir.y, dir.x);
  // atan2 returns -pi to pi, and negative angles are moved up a full turn: -pi/2 is stored as
  // 3pi/2.
  if (rotation_ < 0) rotation_ += 2 * M_PI;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbText::getGeomExtents(AcDbExtents& ext) const {
  // An estimate that uses no font data: each character counts as one text height times the width
  // factor. Four characters of height 2.5 and factor 1 make 10 units.
  double w = height_ * width_ * static_cast<double>(text_.size());
  AcGePoint3d base = isDefaultAlignment() ? pos_ : pos_;
  AcGeVector3d dir(std::cos(rotation_), std::sin(rotation_), 0), up(-std::sin(rotation_), std::cos(rotation_), 0);
  ext = AcDbExtents();
  // All four corners are added because a rotated text can have its extremes at any of them.
  ext.addPoint(base);
  ext.addPoint(base + dir * w);
  ext.addPoint(base + up * height_);
  ext.addPoint(base + dir * w + up * height_);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbText::getGripPoints(AcGePoint3dArray& points, AcDbIntArray&, AcDbIntArray&) const {
  points.append(pos_);
  // The alignment point is a grip only for justified text, the same condition under which it is
  // written to DXF.
  if (!isDefaultAlignment()) points.append(align_);
  return Acad::eOk;
}

// Writes the groups that texts and attributes share. The vertical mode is left to the callers,
// because a text writes it as 73 and an attribute as 74.
void AcDbText::outTextFields(AcDbDxfFiler* filer, bool withVertMode) const {
  if (thickness_ != 0) filer->writeDouble(39, thickness_);
  filer->writePoint3d(10, pos_);
  filer->writeDouble(40, height_);
  filer->writeString(1, text_);
  // The stored angle is in radians and DXF has degrees. The degrees last read are handed over
  // beside the current angle.
  if (rotation_ != 0) filer->writeDouble(50, host::DxfDegrees(rotation_, rotationRead_));
  if (width_ != 1) filer->writeDouble(41, width_);
  if (oblique_ != 0) filer->writeDouble(51, host::DxfDegrees(oblique_, obliqueRead_));
  filer->writeString(7, style_);
  if (generation_) filer->writeInt16(71, static_cast<int16_t>(generation_));
  if (hmode_ != AcDb::kTextLeft) filer->writeInt16(72, static_cast<int16_t>(hmode_));
  if (!isDefaultAlignment()) filer->writePoint3d(11, align_);
  if (normal_ != AcGeVector3d::kZAxis) filer->writeVector3d(210, normal_);
  (void)withVertMode;
}

// Takes one group and returns false if the code is not a text field. Callers with their own
// meaning for a code must test it before they come here.
bool AcDbText::inTextField(const AcDbDxfGroup& g) {
  switch (g.code) {
    case 39: thickness_ = g.real[0]; break;
    case 10: pos_ = g.point(); break;
    case 40: height_ = g.real[0]; break;
    case 1: text_ = g.text; break;
    // Keeps the number of degrees exactly as read in rotationRead_, next to the converted radians
    // that the geometry uses.
    case 50: rotation_ = host::DxfRadians(rotationRead_ = g.real[0]); break;
    case 41: width_ = g.real[0]; break;
    case 51: oblique_ = host::DxfRadians(obliqueRead_ = g.real[0]); break;
    case 7: style_ = g.text; break;
    case 71: generation_ = static_cast<int>(g.integer); break;
    // A justification outside the enumeration is no justification: default.
    case 72:
      hmode_ = g.integer >= AcDb::kTextLeft && g.integer <= AcDb::kTextFit ? static_cast<AcDb::TextHorzMode>(g.integer)
                                                                           : AcDb::kTextLeft;
      break;
    // Both codes lead to the vertical mode, since texts use 73 and attributes 74. The attribute
    // readers catch their own 73, the field length, beforehand.
    case 73:
    case 74:
      vmode_ = g.integer >= AcDb::kTextBase && g.integer <= AcDb::kTextTop ? static_cast<AcDb::TextVertMode>(g.integer)
                                                                           : AcDb::kTextBase;
      break;
    case 11: align_ = g.point(); break;
    case 210: normal_ = g.point().asVector(); break;
    default: return false;
  }
  return true;
}

Acad::ErrorStatus AcDbText::dxfOutFields(AcDbDxfFiler* filer) const {
  AcDbEntity::dxfOutFields(filer);
  filer->writeString(100, L"AcDbText");
  outTextFields(filer, true);
  // TEXT carries this marker twice, with the vertical mode after the second one.
  filer->writeString(100, L"AcDbText");
  if (vmode_ != AcDb::kTextBase) filer->writeInt16(73, static_cast<int16_t>(vmode_));
  return Acad::eOk;
}

Acad::ErrorStatus AcDbText::dxfInFields(AcDbDxfFiler* filer) {
  AcDbEntity::dxfInFields(filer);
  AcDbDxfGroup g;
  // Reads to the end of the object and steps over the subclass markers, so the fields before and
  // after the second marker are treated alike.
  while (filer->readItem(g) == Acad::eOk)
    if (g.code != 100) inTextField(g);
  return Acad::eOk;
}

AcDbAttributeDefinition::AcDbAttributeDefinition(const AcGePoint3d& position, const wchar_t* text, const wchar_t* tag,
                                                 const wchar_t* prompt, AcDbObjectId style)
    : AcDbText(position, text, style), tag_(tag ? tag : L""), prompt_(prompt ? prompt : L"") {}

// Calls the entity's writer and outTextFields, not the text's dxfOutFields, which would add a
// second text marker and write the vertical mode as 73, the code used here for the field length.
Acad::ErrorStatus AcDbAttributeDefinition::dxfOutFields(AcDbDxfFiler* filer) const {
  AcDbEntity::dxfOutFields(filer);
  filer->writeString(100, L"AcDbText");
  outTextFields(filer, false);
  filer->writeString(100, L"AcDbAttributeDefinition");
  filer->writeString(3, prompt_);
  filer->writeString(2, tag_);
  filer->writeInt16(70, static_cast<int16_t>(flags_));
  if (fieldLength_) filer->writeInt16(73, static_cast<int16_t>(fieldLength_));
  if (vmode_ != AcDb::kTextBase) filer->writeInt16(74, static_cast<int16_t>(vmode_));
  if (attributeType_) filer->writeInt16(71, static_cast<int16_t>(attributeType_));
  return Acad::eOk;
}

Acad::ErrorStatus AcDbAttributeDefinition::dxfInFields(AcDbDxfFiler* filer) {
  AcDbEntity::dxfInFields(filer);
  AcDbDxfGroup g;
  bool own = false;
  while (filer->readItem(g) == Acad::eOk) {
    // Each marker switches the meaning of the codes that follow. A 71 before the attribute's
    // marker is the text generation, after it the attribute type. Codes without a meaning of their
    // own here, such as 74, go to inTextField in either part.
    if (g.code == 100) { own = g.text == L"AcDbAttributeDefinition"; continue; }
    if (own && g.code == 3) prompt_ = g.text;
    else if (own && g.code == 2) tag_ = g.text;
    else if (own && g.code == 70) flags_ = static_cast<int>(g.integer);
    // In the attribute's own data 73 is the field length and 71 the
    // attribute's type, not the text's alignment and generation.
    else if (own && g.code == 73) fieldLength_ = static_cast<uint16_t>(g.integer);
    else if (own && g.code == 71) attributeType_ = static_cast<int>(g.integer);
    else inTextField(g);
  }
  return Acad::eOk;
}

AcDbAttribute::AcDbAttribute(const AcGePoint3d& position, const wchar_t* text, const wchar_t* tag, AcDbObjectId style)
    : AcDbText(position, text, style), tag_(tag ? tag : L"") {}

// Fills the attribute from its definition and then moves it by xf, normally the block transform of
// the reference. The definition lies in block coordinates, so the transformation has to come last,
// when position, height and rotation have been copied.
Acad::ErrorStatus AcDbAttribute::setAttributeFromBlock(const AcDbAttributeDefinition* def, const AcGeMatrix3d& xf) {
  if (!def) return Acad::eNullObjectPointer;
  pos_ = def->position();
  align_ = def->alignmentPoint();
  text_ = def->textStringConst();
  height_ = def->height();
  rotation_ = def->rotation();
  width_ = def->widthFactor();
  oblique_ = def->oblique();
  style_ = def->textStyleName();
  hmode_ = def->horizontalMode();
  vmode_ = def->verticalMode();
  tag_ = def->tagConst();
  // Only the invisible bit is taken over from the definition's flags.
  flags_ = def->isInvisible() ? 1 : 0;
  fieldLength_ = def->fieldLength();
  setPropertiesFrom(def);
  return transformBy(xf);
}

// Same layout as an attribute definition, with its own marker and without the prompt.
Acad::ErrorStatus AcDbAttribute::dxfOutFields(AcDbDxfFiler* filer) const {
  AcDbEntity::dxfOutFields(filer);
  filer->writeString(100, L"AcDbText");
  outTextFields(filer, false);
  filer->writeString(100, L"AcDbAttribute");
  filer->writeString(2, tag_);
  filer->writeInt16(70, static_cast<int16_t>(flags_));
  if (fieldLength_) filer->writeInt16(73, static_cast<int16_t>(fieldLength_));
  if (vmode_ != AcDb::kTextBase) filer->writeInt16(74, static_cast<int16_t>(vmode_));
  if (attributeType_) filer->writeInt16(71, static_cast<int16_t>(attributeType_));
  return Acad::eOk;
}

Acad::ErrorStatus AcDbAttribute::dxfInFields(AcDbDxfFiler* filer) {
  AcDbEntity::dxfInFields(filer);
  AcDbDxfGroup g;
  bool own = false;
  while (filer->readItem(g) == Acad::eOk) {
    if (g.code == 100) { own = g.text == L"AcDbAttribute"; continue; }
    if (own && g.code == 2) tag_ = g.text;
    else if (own && g.code == 70) flags_ = static_cast<int>(g.integer);
    // In the attribute's own data 73 is the field length and 71 the
    // attribute's type, not the text's alignment and generation.
    else if (own && g.code == 73) fieldLength_ = static_cast<uint16_t>(g.integer);
    else if (own && g.code == 71) attributeType_ = static_cast<int>(g.integer);
    else inTextField(g);
  }
  return Acad::eOk;
}

// ---- multiline text ---------------------------------------------------------------------

std::wstring AcDbMText::text() const {
  // Drops formatting codes (\P paragraph -> line feed, \X;, {}).
  std::wstring out;
  // Walks the contents once, jumping over codes as it meets them: {\H2;Hi}\PYou gives Hi, a line
  // feed and You. A backslash that starts no known code, or stands last, is kept as text.
  for (size_t i = 0; i < text_.size(); ++i) {
    wchar_t c = text_[i];
    if (c == L'{' || c == L'}') continue;
    if (c == L'\\' && i + 1 < text_.size()) {
      wchar_t n = text_[i + 1];
      if (n == L'P') { out += L'\n'; ++i; continue; }
      // An escaped backslash or brace is a literal character. It is consumed together with its
      // backslash, so the brace test above doesn't drop it.
      if (n == L'\\' || n == L'{' || n == L'}') { out += n; ++i; continue; }
      if (wcschr(L"LlOoKk", n)) { ++i; continue; }
      size_t semi = text_.find(L';', i);
      // These codes have an argument that runs to the semicolon, and the whole stretch is skipped.
      // If no semicolon follows, the code stays in the text, as there is no telling where it ends.
      if (semi != std::wstring::npos && wcschr(L"ACFfHQTWp", n)) { i = semi; continue; }
    }
    out += c;
  }
  return out;
}

double AcDbMText::rotation() const { return std::atan2(dir_.y, dir_.x); }

// The rotation is not stored by itself. It sets the direction vector, from which rotation()
// computes it again.
Acad::ErrorStatus AcDbMText::setRotation(double r) {
  dir_ = AcGeVector3d(std::cos(r), std::sin(r), 0);
  return Acad::eOk;
}

AcDbObjectId AcDbMText::textStyle() const { return TextStyleIdByName(this, style_); }

Acad::ErrorStatus AcDbMText::setTextStyle(AcDbObjectId id) { return TextStyleNameOfId(id, style_); }

Acad::ErrorStatus AcDbMText::transformBy(const AcGeMatrix3d& m) {
  // The upward direction has to be taken before normal_ and dir_ change, as it is derived from
  // both.
  AcGeVector3d up = normal_.crossProduct(dir_);
  loc_.transformBy(m);
  dir_.transformBy(m);
  up.transformBy(m);
  normal_.transformBy(m).normalize();
  double s = up.length();
  if (s > 0) {
    height_ *= s;
    // dir_ still has its transformed length here, which is the scale along the line; normalizing
    // it earlier would lose that. Uniform scaling by 2 turns height 2.5 into 5 and width 40 into
    // 80.
    width_ *= dir_.length();
  }
  dir_.normalize();
  return Acad::eOk;
}

// Estimates the box without font data from the plain text, so formatting codes add no length. The
// defined width is used when there is one; otherwise the longest line counts one text height per
// character.
Acad::ErrorStatus AcDbMText::getGeomExtents(AcDbExtents& ext) const {
  size_t lines = 1, longest = 0, cur = 0;
  for (wchar_t c : text()) {
    if (c == L'\n') { ++lines; cur = 0; continue; }
    longest = std::max(longest, ++cur);
  }
  double w = width_ > 0 ? width_ : height_ * static_cast<double>(longest);
  double h = height_ * (1.0 + 0.667 * static_cast<double>(lines - 1));
  AcGeVector3d up = normal_.crossProduct(dir_).normal();
  // Splits the attachment, counted from 1 row by row, into column and row. Attachment 6 gives 5 %
  // 3 = 2 and 5 / 3 = 1, right column and middle row, so the top left corner lies a full width to
  // the left and half the height above the location.
  int col = (static_cast<int>(attach_) - 1) % 3, row = (static_cast<int>(attach_) - 1) / 3;
  AcGePoint3d topLeft = loc_ - dir_ * (w * col / 2.0) + up * (h * row / 2.0);
  ext = AcDbExtents();
  ext.addPoint(topLeft);
  ext.addPoint(topLeft + dir_ * w);
  ext.addPoint(topLeft - up * h);
  ext.addPoint(topLeft + dir_ * w - up * h);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbMText::getGripPoints(AcGePoint3dArray& points, AcDbIntArray&, AcDbIntArray&) const {
  points.append(loc_);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbMText::dxfOutFields(AcDbDxfFiler* filer) const {
  AcDbEntity::dxfOutFields(filer);
  filer->writeString(100, L"AcDbMText");
  filer->writePoint3d(10, loc_);
  filer->writeDouble(40, height_);
  filer->writeDouble(41, width_);
  filer->writeInt16(71, static_cast<int16_t>(attach_));
  filer->writeInt16(72, 1);
  // Long contents go in chunks of 250 characters (3 groups, then 1).
  std::wstring rest = text_;
  // 600 characters give two groups 3 of 250 and a group 1 of 100. Exactly 250 characters fit into
  // group 1 alone.
  while (rest.size() > 250) {
    filer->writeString(3, rest.substr(0, 250));
    rest.erase(0, 250);
  }
  // Written even for an empty text, because the reader sets the contents only when group 1
  // arrives.
  filer->writeString(1, rest);
  filer->writeString(7, style_);
  if (normal_ != AcGeVector3d::kZAxis) filer->writeVector3d(210, normal_);
  filer->writeVector3d(11, dir_);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbMText::dxfInFields(AcDbDxfFiler* filer) {
  AcDbEntity::dxfInFields(filer);
  filer->atSubclassData(L"AcDbMText");
  AcDbDxfGroup g;
  std::wstring chunks;
  bool haveDir = false;
  while (filer->readItem(g) == Acad::eOk) {
    switch (g.code) {
      case 10: loc_ = g.point(); break;
      case 40: height_ = g.real[0]; break;
      case 41: width_ = g.real[0]; break;
      case 71: attach_ = static_cast<AttachmentPoint>(g.integer); break;
      case 3: chunks += g.text; break;
      // Group 1 ends the contents: the chunks gathered so far come before it, and the buffer is
      // emptied.
      case 1: text_ = chunks + g.text; chunks.clear(); break;
      case 7: style_ = g.text; break;
      case 210: normal_ = g.point().asVector(); break;
      case 11: dir_ = g.point().asVector().normal(); haveDir = true; break;
      // A direction vector in group 11 wins over an angle in group 50, whichever comes first: a
      // later 11 overwrites the angle, and a later 50 is ignored.
      case 50: if (!haveDir) setRotation(g.real[0] * M_PI / 180.0); break;
      default: break;
    }
  }
  // The integer was cast to the enumeration unchecked. Values out of range are replaced here
  // because getGeomExtents computes row and column from it.
  if (attach_ < kTopLeft || attach_ > kBottomRight) attach_ = kTopLeft;
  return Acad::eOk;
}

// ---- block references ------------------------------------------------------------------

AcDbBlockReference::~AcDbBlockReference() {
  // Pending attributes belong to the reference. The entries of attributes_ are handles of objects
  // in the database and are not deleted here.
  for (AcDbAttribute* a : pendingAttributes_) delete a;
}

AcDbObjectId AcDbBlockReference::blockTableRecord() const { return block_; }

Acad::ErrorStatus AcDbBlockReference::setBlockTableRecord(AcDbObjectId id) {
  // A reference in a database can only point to a block of the same database. One that is in none
  // yet accepts an id from elsewhere.
  if (database() && id.database() != database()) return Acad::eWrongDatabase;
  block_ = id;
  return Acad::eOk;
}

// Maps block coordinates to those of the reference. With block origin (2,0,0), scale 3, rotation
// 90 degrees and position (10,10,0), the block point (3,0,0) becomes (1,0,0), then (3,0,0), then
// (0,3,0), and ends at (10,13,0).
AcGeMatrix3d AcDbBlockReference::blockTransform() const {
  AcGePoint3d origin;
  if (block_.isValid())
    if (auto* b = AcDbBlockTableRecord::cast(block_.database()->objectAt(block_.value()))) origin = b->origin();
  AcGeVector3d x, y;
  AcGeVector3d n = normal_.normal();
  // Derives the x axis from the normal alone, by the arbitrary axis rule of DXF. Near the Z axis
  // it crosses with Y, as a cross product with Z would be close to zero. setBlockTransform must
  // use the same rule and limit, or rotation_ would be measured from another axis.
  x = (std::fabs(n.x) < 1.0 / 64 && std::fabs(n.y) < 1.0 / 64) ? AcGeVector3d::kYAxis.crossProduct(n).normal()
                                                              : AcGeVector3d::kZAxis.crossProduct(n).normal();
  y = n.crossProduct(x).normal();
  AcGeMatrix3d plane;
  plane.setCoordSystem(AcGePoint3d::kOrigin, x, y, n);
  // plane * rotation * scale * (move the block's origin to 0), then to the position.
  AcGeMatrix3d t = plane * AcGeMatrix3d::rotation(rotation_, AcGeVector3d::kZAxis) * AcGeMatrix3d().setToScaling(scale_) *
                   AcGeMatrix3d::translation(-origin.asVector());
  // The position is added to the translation, not assigned, because the column already holds the
  // offset from the block's origin.
  for (int r = 0; r < 3; ++r) t.entry[r][3] += pos_[r];
  return t;
}

// The inverse of blockTransform: takes the matrix apart into normal, rotation, scale and position.
// The columns are the images of the block's axes, and their lengths are the scale factors.
Acad::ErrorStatus AcDbBlockReference::setBlockTransform(const AcGeMatrix3d& m) {
  AcGePoint3d origin;
  if (block_.isValid())
    if (auto* b = AcDbBlockTableRecord::cast(block_.database()->objectAt(block_.value()))) origin = b->origin();
  AcGeVector3d x(m.entry[0][0], m.entry[1][0], m.entry[2][0]);
  AcGeVector3d y(m.entry[0][1], m.entry[1][1], m.entry[2][1]);
  AcGeVector3d z(m.entry[0][2], m.entry[1][2], m.entry[2][2]);
  double sx = x.length(), sy = y.length(), sz = z.length();
  // A collapsed axis leaves no direction to compute from. This is tested before any member is set,
  // so a refused matrix leaves the reference as it was.
  if (sx == 0 || sy == 0 || sz == 0) return Acad::eDegenerateGeometry;
  AcGeVector3d n = x.crossProduct(y).normal();
  // A mirrored matrix shows up as a z axis opposite to x cross y, and the mirroring is kept in the
  // sign of the z scale. Mirroring x gives normal (0,0,-1), rotation 0 and scale (1,1,-1).
  if (n.dotProduct(z) < 0) sz = -sz;
  normal_ = n;
  AcGeVector3d ax = (std::fabs(n.x) < 1.0 / 64 && std::fabs(n.y) < 1.0 / 64) ? AcGeVector3d::kYAxis.crossProduct(n).normal()
                                                                           : AcGeVector3d::kZAxis.crossProduct(n).normal();
  rotation_ = ax.angleTo(x, n);
  scale_ = AcGeScale3d(sx, sy, sz);
  // The position is where the block's origin lands, which matches blockTransform moving that
  // origin to 0 first.
  AcGePoint3d p = m * origin;
  pos_ = p;
  return Acad::eOk;
}

// Outside a database the reference takes ownership, keeps the attribute as pending and returns a
// null id with eOk. Inside one it must be open for write; the attribute is added to the database,
// and its handle is recorded only if that succeeded.
Acad::ErrorStatus AcDbBlockReference::appendAttribute(AcDbObjectId& id, AcDbAttribute* attribute) {
  id = AcDbObjectId();
  if (!attribute) return Acad::eNullObjectPointer;
  if (attribute->database()) return Acad::eAlreadyInDb;
  if (!database()) {
    pendingAttributes_.push_back(attribute);
    return Acad::eOk;
  }
  if (!isWriteEnabled()) return Acad::eNotOpenForWrite;
  Acad::ErrorStatus es = database()->addAcDbObject(id, attribute);
  if (es != Acad::eOk) return es;
  attribute->setOwnerId(objectId());
  attributes_.push_back(id.value());
  return Acad::eOk;
}

// Resolves the stored handles, leaving out missing and erased attributes. Without a database the
// list is empty, so pending attributes don't appear in it.
std::vector<AcDbObjectId> AcDbBlockReference::attributeIds() const {
  std::vector<AcDbObjectId> out;
  for (uint64_t h : attributes_) {
    AcDbObject* o = database() ? database()->objectAt(h) : nullptr;
    if (o && !o->isErased()) out.push_back(o->objectId());
  }
  return out;
}

// The caller owns the iterator and deletes it. It works on a list made now, so attributes appended
// later are not in it.
AcDbObjectIterator* AcDbBlockReference::attributeIterator() const { return new AcDbObjectIterator(attributeIds()); }

Acad::ErrorStatus AcDbBlockReference::transformBy(const AcGeMatrix3d& m) {
  // The new matrix is applied after the existing one, hence its place on the left. If the result
  // can't be taken apart, the attributes are not moved either.
  Acad::ErrorStatus es = setBlockTransform(m * blockTransform());
  if (es != Acad::eOk) return es;
  // Attributes hold their own positions outside the block and don't follow the reference by
  // themselves, so both stored and pending ones are moved here.
  for (uint64_t h : attributes_)
    if (auto* a = AcDbAttribute::cast(database() ? database()->objectAt(h) : nullptr)) a->transformBy(m);
  for (AcDbAttribute* a : pendingAttributes_) a->transformBy(m);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbBlockReference::getGeomExtents(AcDbExtents& ext) const {
  ext = AcDbExtents();
  if (!block_.isValid()) return Acad::eInvalidExtents;
  auto* b = AcDbBlockTableRecord::cast(block_.database()->objectAt(block_.value()));
  if (!b) return Acad::eInvalidExtents;
  AcGeMatrix3d xf = blockTransform();
  for (const auto& id : b->entityIds()) {
    auto* e = AcDbEntity::cast(block_.database()->objectAt(id.value()));
    // Attribute definitions are only templates in the block; what the reference shows are its own
    // attributes, added further down.
    if (!e || AcDbAttributeDefinition::cast(e)) continue;
    AcDbExtents part;
    if (e->getGeomExtents(part) != Acad::eOk) continue;
    if (auto* nested = AcDbBlockReference::cast(e)) (void)nested;  // its own extents are already in block coordinates
    part.transformBy(xf);
    ext.addExt(part);
  }
  // Attributes are already in the coordinates of the reference and must not go through xf again.
  // The loop body can use database() unchecked, because the list is empty without one.
  for (const auto& id : attributeIds()) {
    AcDbExtents part;
    if (auto* a = AcDbAttribute::cast(database()->objectAt(id.value())))
      if (!a->isInvisible() && a->getGeomExtents(part) == Acad::eOk) ext.addExt(part);
  }
  return ext.isEmpty() ? Acad::eInvalidExtents : Acad::eOk;
}

Acad::ErrorStatus AcDbBlockReference::getGripPoints(AcGePoint3dArray& points, AcDbIntArray&, AcDbIntArray&) const {
  points.append(pos_);
  return Acad::eOk;
}

// Appends transformed copies that the caller then owns. It goes one level deep, so a nested
// reference comes out as a reference. Entities that can't be copied or transformed are left out,
// and the result is still eOk.
Acad::ErrorStatus AcDbBlockReference::explode(AcDbVoidPtrArray& entities) const {
  if (!block_.isValid()) return Acad::eInvalidInput;
  auto* b = AcDbBlockTableRecord::cast(block_.database()->objectAt(block_.value()));
  if (!b) return Acad::eInvalidInput;
  AcGeMatrix3d xf = blockTransform();
  for (const auto& id : b->entityIds()) {
    auto* e = AcDbEntity::cast(block_.database()->objectAt(id.value()));
    if (!e || AcDbAttributeDefinition::cast(e)) continue;
    AcDbEntity* copy = nullptr;
    if (e->getTransformedCopy(xf, copy) == Acad::eOk) entities.append(copy);
  }
  return Acad::eOk;
}

Acad::ErrorStatus AcDbBlockReference::dxfOutFields(AcDbDxfFiler* filer) const {
  AcDbEntity::dxfOutFields(filer);
  filer->writeString(100, L"AcDbBlockReference");
  // Group 66 announces attributes after the reference, so it counts only live ones, not handles of
  // erased attributes.
  if (!attributeIds().empty()) filer->writeInt16(66, 1);
  std::wstring name;
  if (block_.isValid())
    if (auto* b = AcDbBlockTableRecord::cast(block_.database()->objectAt(block_.value()))) name = b->getName();
  filer->writeString(2, name);
  filer->writePoint3d(10, pos_);
  if (scale_.sx != 1) filer->writeDouble(41, scale_.sx);
  if (scale_.sy != 1) filer->writeDouble(42, scale_.sy);
  if (scale_.sz != 1) filer->writeDouble(43, scale_.sz);
  if (rotation_ != 0) filer->writeDouble(50, host::DxfDegrees(rotation_, rotationRead_));
  if (normal_ != AcGeVector3d::kZAxis) filer->writeVector3d(210, normal_);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbBlockReference::dxfInFields(AcDbDxfFiler* filer) {
  AcDbEntity::dxfInFields(filer);
  filer->atSubclassData(L"AcDbBlockReference");
  AcDbDxfGroup g;
  while (filer->readItem(g) == Acad::eOk) {
    switch (g.code) {
      case 2: {
        // The name is looked up in the filer's database, so the block must be in its table before
        // the reference is read. An unknown name leaves the id null, and extents and explosion
        // then report an error.
        block_ = AcDbObjectId();
        AcDbBlockTable* t = nullptr;
        AcDbDatabase* db = filer->database();
        if (db) {
          auto* bt = AcDbBlockTable::cast(db->objectAt(db->blockTableId().value()));
          AcDbObjectId id;
          if (bt && bt->getAt(g.text.c_str(), id) == Acad::eOk) block_ = id;
        }
        (void)t;
        break;
      }
      case 10: pos_ = g.point(); break;
      case 41: scale_.sx = g.real[0]; break;
      case 42: scale_.sy = g.real[0]; break;
      case 43: scale_.sz = g.real[0]; break;
      case 50: rotation_ = host::DxfRadians(rotationRead_ = g.real[0]); break;
      case 210: normal_ = g.point().asVector(); break;
      default: break;
    }
  }
  return Acad::eOk;
}

// ---- proxy entity ------------------------------------------------------------------------

Acad::ErrorStatus AcDbProxyEntity::dxfOutFields(AcDbDxfFiler* filer) const {
  AcDbEntity::dxfOutFields(filer);
  // The groups go out in the order they were read, without being interpreted.
  for (const auto& g : groups_) filer->writeItem(g);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbProxyEntity::dxfInFields(AcDbDxfFiler* filer) {
  AcDbEntity::dxfInFields(filer);
  // Whatever the common entity didn't take is kept whole, markers included. Emptying the list
  // first keeps a second reading from adding to the first.
  groups_.clear();
  AcDbDxfGroup g;
  while (filer->readItem(g) == Acad::eOk) groups_.push_back(g);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbProxyEntity::copyFrom(const AcRxObject* other) {
  Acad::ErrorStatus es = AcDbEntity::copyFrom(other);
  if (es != Acad::eOk) return es;
  // The cast is unchecked, so other has to be a proxy entity.
  auto* src = static_cast<const AcDbProxyEntity*>(other);
  dxfName_ = src->dxfName_;
  records_ = src->records_;
  for (Record& r : records_) r.handle = 0;  // the copy's records get their own
  seqend_ = 0;
  return Acad::eOk;
}

// Tells whether further records follow the entity. Records already held or the name POLYLINE
// settle it; otherwise the first group 66 decides, with 0 meaning no, and no such group also
// meaning no.
bool AcDbProxyEntity::hasSequence() const {
  if (!records_.empty() || dxfName_ == L"POLYLINE") return true;
  for (const auto& g : groups_)
    if (g.code == 66) return g.integer != 0;
  return false;
}
