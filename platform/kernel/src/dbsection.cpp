/*
 * Links a section path sign to the section results drawn from it. The sign holds the path, a
 * viewing direction and the ids of its sections; updating it packs these path data into a
 * SectionInfo and pushes them into each section it can open, which keeps its own copy. The jig
 * lets the user turn the sign's direction by picking a side. Test entities made of a fixed number
 * of points share one template for transforming, extents and DXF.
 */
#include "kernel/dbsection.h"

#include "host/acedads.h"
#include "host/adsdef.h"
#include "host/dxf.h"

ACRX_DXF_DEFINE_MEMBERS(TDbSectionPathSign, TDbQrnEntity, L"QRN_SECTIONPATHSIGN")
ACRX_DXF_DEFINE_MEMBERS(TDbSection, TDbQrnEntity, L"QRN_SECTION")
ACRX_DXF_DEFINE_MEMBERS(CTestSectionPlane, AcDbEntity, L"QRN_TESTSECTIONPLANE")
ACRX_DXF_DEFINE_MEMBERS(CTestSectionLine, AcDbEntity, L"QRN_TESTSECTIONLINE")

namespace {
const wchar_t* const kSectionLayer = L"SECTION";

// Grows the box passed in without resetting it, so earlier points still count.
void Extents(AcDbExtents& extents, const AcGePoint3d* points, int count) {
  for (int i = 0; i < count; ++i) extents.addPoint(points[i]);
}
}  // namespace

// ---- section path sign

TDbSectionPathSign::TDbSectionPathSign(const AcGePoint3d& first, const AcGePoint3d& second,
                                       const AcGeVector3d& direction, double size, const wchar_t* number,
                                       bool showSide)
    : first_(first), second_(second), size_(size), number_(number ? number : L""), showSide_(showSide) {
  // Goes through the setter to get a unit vector; a zero vector leaves the member's initial
  // direction.
  SetDirection(direction);
}

// Keeps direction_ at unit length, which the extents rely on when they multiply it by size_. A
// zero vector is ignored and the old direction stays.
void TDbSectionPathSign::SetDirection(const AcGeVector3d& direction) {
  if (!direction.isZeroLength()) direction_ = direction.normal();
}

void TDbSectionPathSign::SetShowSide(bool show) { showSide_ = show; }

// Fails, leaving info untouched, when the two ends coincide within tolerance. With world false the
// path is given relative to its first point: (100,50,0) to (400,50,0) becomes (0,0,0) to
// (300,0,0).
bool TDbSectionPathSign::GetSectionInfo(SectionInfo& info, bool world) const {
  if (first_.distanceTo(second_) <= AcGeContext::gTol.equalPoint()) return false;
  const AcGeVector3d shift = world ? AcGeVector3d() : first_.asVector();
  info.start = first_ - shift;
  info.end = second_ - shift;
  info.direction = direction_;
  info.size = size_;
  info.number = number_;
  info.pathId = objectId();
  return true;
}

bool TDbSectionPathSign::RegisterSection(const AcDbObjectId& section) {
  if (section.isNull()) return false;
  // The list is about to change, so an object open only for read is upgraded first.
  if (!isWriteEnabled() && upgradeOpen() != Acad::eOk) return false;
  // A section already listed counts as success and is not added twice, so it is updated once per
  // pass.
  for (const AcDbObjectId& id : sections_)
    if (id == section) return true;
  sections_.push_back(section);
  return true;
}

// Returns how many sections took the new path, 0 when the path is degenerate.
int TDbSectionPathSign::UpdateSection() const {
  SectionInfo info;
  if (!GetSectionInfo(info, true)) return 0;
  int updated = 0;
  for (const AcDbObjectId& id : sections_) {
    TDbSection* section = nullptr;
    // A section that cannot be opened for write is skipped and not counted, and the rest still get
    // their update.
    if (acdbOpenObject(section, id, AcDb::kForWrite) != Acad::eOk) continue;
    if (section->UpdateSection(info)) ++updated;
    section->close();
  }
  return updated;
}

const wchar_t* TDbSectionPathSign::GetDefaultLayerName() const { return kSectionLayer; }

Acad::ErrorStatus TDbSectionPathSign::transformBy(const AcGeMatrix3d& m) {
  first_.transformBy(m);
  second_.transformBy(m);
  // transformBy changes the vector in place, so a copy is turned and SetDirection brings it back
  // to unit length after a scaling matrix.
  AcGeVector3d d = direction_;
  SetDirection(d.transformBy(m));
  // A size of 500 under a uniform scale of 2 becomes 1000.
  size_ *= m.scale();
  return Acad::eOk;
}

Acad::ErrorStatus TDbSectionPathSign::getGeomExtents(AcDbExtents& extents) const {
  // Besides the path's ends, the box takes in both ends shifted by size_ along the direction.
  const AcGePoint3d points[] = {first_, second_, first_ + direction_ * size_, second_ + direction_ * size_};
  Extents(extents, points, 4);
  return Acad::eOk;
}

// 10, 11 the path; 210 direction; 40 size; 1 number; 290 side shown;
// 90 count and 330 each linked section.
Acad::ErrorStatus TDbSectionPathSign::dxfOutFields(AcDbDxfFiler* filer) const {
  TDbQrnEntity::dxfOutFields(filer);
  filer->writeString(100, L"TDbSectionPathSign");
  filer->writePoint3d(10, first_);
  filer->writePoint3d(11, second_);
  filer->writeVector3d(210, direction_);
  filer->writeDouble(40, size_);
  filer->writeString(1, number_.str());
  filer->writeBool(290, showSide_);
  filer->writeInt32(90, static_cast<int32_t>(sections_.size()));
  for (const AcDbObjectId& id : sections_) filer->writeObjectId(330, id);
  return Acad::eOk;
}

Acad::ErrorStatus TDbSectionPathSign::dxfInFields(AcDbDxfFiler* filer) {
  Acad::ErrorStatus es = TDbQrnEntity::dxfInFields(filer);
  if (es != Acad::eOk) return es;
  if (!filer->atSubclassData(L"TDbSectionPathSign")) return Acad::eBadDxfSequence;
  // The links below are appended, so an object read a second time would otherwise hold them
  // double.
  sections_.clear();
  AcDbDxfGroup g;
  while (filer->nextInSubclass(g)) {
    switch (g.code) {
      case 10: first_ = g.point(); break;
      case 11: second_ = g.point(); break;
      // Normalised on the way in; a zero vector in the data leaves the current direction.
      case 210: SetDirection(AcGeVector3d(g.real[0], g.real[1], g.real[2])); break;
      case 40: size_ = g.real[0]; break;
      case 1: number_ = g.text.c_str(); break;
      case 290: showSide_ = g.integer != 0; break;
      // The list grows by one for each 330 group; the count in group 90 is not used.
      case 330: sections_.push_back(filer->objectId(g)); break;
      default: break;
    }
  }
  return Acad::eOk;
}

// ---- section result

bool TDbSection::UpdateSection(const SectionInfo& info) {
  if (info.start.distanceTo(info.end) <= AcGeContext::gTol.equalPoint()) return false;
  info_ = info;
  ++updates_;
  return true;
}

const wchar_t* TDbSection::GetDefaultLayerName() const { return kSectionLayer; }

Acad::ErrorStatus TDbSection::transformBy(const AcGeMatrix3d& m) {
  // Only the result's origin moves; info_ still describes the path it was drawn from.
  m_ptOrigin.transformBy(m);
  return Acad::eOk;
}

Acad::ErrorStatus TDbSection::getGeomExtents(AcDbExtents& extents) const {
  // The result spans the path's length from its origin.
  const double length = info_.start.distanceTo(info_.end);
  // A path from (0,0) to (3000,4000) is 5000 long, so the box runs from the origin to 5000 along
  // x, whatever the path's own direction.
  extents.addPoint(m_ptOrigin);
  extents.addPoint(m_ptOrigin + AcGeVector3d(length, 0, 0));
  return Acad::eOk;
}

// 10 origin; 290, 291 the flags; 70 style; 330 the sign; 90 times drawn;
// 11, 12, 211 (a point group, as 210 is), 40, 1 the path last drawn from.
Acad::ErrorStatus TDbSection::dxfOutFields(AcDbDxfFiler* filer) const {
  TDbQrnEntity::dxfOutFields(filer);
  filer->writeString(100, L"TDbSection");
  filer->writePoint3d(10, m_ptOrigin);
  filer->writeBool(290, m_bHideBack);
  filer->writeBool(291, m_bShowTitle);
  // The unsigned style survives the signed group: 40000 goes out as -25536 and the cast in
  // dxfInFields restores 40000.
  filer->writeInt16(70, static_cast<int16_t>(m_nStyle));
  filer->writeObjectId(330, pathId_);
  filer->writeInt32(90, updates_);
  filer->writePoint3d(11, info_.start);
  filer->writePoint3d(12, info_.end);
  filer->writeVector3d(211, info_.direction);
  filer->writeDouble(40, info_.size);
  filer->writeString(1, info_.number.str());
  return Acad::eOk;
}

Acad::ErrorStatus TDbSection::dxfInFields(AcDbDxfFiler* filer) {
  Acad::ErrorStatus es = TDbQrnEntity::dxfInFields(filer);
  if (es != Acad::eOk) return es;
  if (!filer->atSubclassData(L"TDbSection")) return Acad::eBadDxfSequence;
  AcDbDxfGroup g;
  while (filer->nextInSubclass(g)) {
    switch (g.code) {
      case 10: m_ptOrigin = g.point(); break;
      case 290: m_bHideBack = g.integer != 0; break;
      case 291: m_bShowTitle = g.integer != 0; break;
      case 70: m_nStyle = static_cast<uint16_t>(g.integer); break;
      case 330: pathId_ = filer->objectId(g); break;
      case 90: updates_ = static_cast<int>(g.integer); break;
      case 11: info_.start = g.point(); break;
      case 12: info_.end = g.point(); break;
      case 211: info_.direction = AcGeVector3d(g.real[0], g.real[1], g.real[2]); break;
      case 40: info_.size = g.real[0]; break;
      case 1: info_.number = g.text.c_str(); break;
      default: break;
    }
  }
  // The path id is stored once, as group 330, so the copy in info_ is filled after the loop,
  // whatever the group order.
  info_.pathId = pathId_;
  return Acad::eOk;
}

// ---- jig

bool TSectionPathJig::start() {
  if (!sign_) return false;
  ads_point picked;
  const int rc = acedGetPoint(nullptr, L"\n指定剖视方向<当前>:", picked);
  // Pressing Enter accepts the direction the sign already has.
  if (rc == RTNONE) return true;
  if (rc != RTNORM) return false;
  // The pick comes in the user's coordinate system, code 1, while the sign's points are compared
  // in the world system, code 0.
  resbuf ucs{}, wcs{};
  ucs.restype = RTSHORT;
  ucs.resval.rint = 1;
  wcs.restype = RTSHORT;
  wcs.resval.rint = 0;
  ads_point world;
  if (acedTrans(picked, &ucs, &wcs, 0, world) != RTNORM) return false;
  // The side of the path the point lies on, seen from above.
  const AcGePoint3d p1 = sign_->GetFirstPoint();
  const AcGeVector3d toPoint(world[0] - p1.x, world[1] - p1.y, 0.0);
  const AcGeVector3d d = sign_->GetDirection();
  // A negative dot product puts the point behind the path. With direction (0,1), first point (0,0)
  // and a pick at (50,-20) it is -20, so the direction turns to (0,-1); zero keeps it.
  if (toPoint.x * d.x + toPoint.y * d.y < 0.0) sign_->SetDirection(-d);
  return true;
}

// ---- test plane and line

template <int N>
Acad::ErrorStatus TPointsEntity<N>::transformBy(const AcGeMatrix3d& m) {
  for (AcGePoint3d& p : points_) p.transformBy(m);
  return Acad::eOk;
}

template <int N>
Acad::ErrorStatus TPointsEntity<N>::getGeomExtents(AcDbExtents& extents) const {
  Extents(extents, points_, N);
  return Acad::eOk;
}

template <int N>
Acad::ErrorStatus TPointsEntity<N>::dxfOutFields(AcDbDxfFiler* filer) const {
  AcDbEntity::dxfOutFields(filer);
  // The marker is the run-time class's name, so both derived classes share this code yet write
  // their own section.
  filer->writeString(100, isA()->name());
  // Point i uses code 10 + i, so four points take 10 to 13.
  for (int i = 0; i < N; ++i) filer->writePoint3d(10 + i, points_[i]);
  return Acad::eOk;
}

template <int N>
Acad::ErrorStatus TPointsEntity<N>::dxfInFields(AcDbDxfFiler* filer) {
  AcDbEntity::dxfInFields(filer);
  if (!filer->atSubclassData(isA()->name())) return Acad::eBadDxfSequence;
  AcDbDxfGroup g;
  // Only codes 10 to 10 + N - 1 are taken, which keeps the index within points_.
  while (filer->nextInSubclass(g))
    if (g.code >= 10 && g.code < 10 + N) points_[g.code - 10] = g.point();
  return Acad::eOk;
}

// The member bodies are defined in this source file, so each size used elsewhere must be
// instantiated here or linking fails.
template class TPointsEntity<2>;
template class TPointsEntity<4>;

CTestSectionPlane::~CTestSectionPlane() = default;
CTestSectionLine::~CTestSectionLine() = default;

namespace {
// Known before any drawing is read.
struct SectionClassesAtLoad {
  SectionClassesAtLoad() {
    TDbSectionPathSign::rxInit();
    TDbSection::rxInit();
    CTestSectionPlane::rxInit();
    CTestSectionLine::rxInit();
  }
} g_sectionClassesAtLoad;
}  // namespace
