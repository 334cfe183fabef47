// Placing and updating building sections: section path signs, the section
// results drawn from them, and test planes and lines.
#include "common/push_acad_var.h"
#include "common/ucs.h"
#include "host/aced.h"
#include "host/acedads.h"
#include "host/adsdef.h"
#include "kernel/dbconfig.h"
#include "kernel/dbsection.h"
#include "kernel/selection.h"
#include "tools/commands.h"
#include "win/format.h"

namespace {
const wchar_t* const kSignName = L"QRN_SECTIONPATHSIGN";

resbuf SignFilter() {
  resbuf filter{};
  filter.restype = 0;
  filter.resval.rstring = const_cast<wchar_t*>(kSignName);
  return filter;
}

AcGePoint3d ToWorld(const ads_point p) { return UcsToWcs(AcGePoint3d(p[0], p[1], p[2]), 0); }

// Two points, the second asked from the first; false unless both given.
bool GetTwoPoints(const wchar_t* first, const wchar_t* next, AcGePoint3d& a, AcGePoint3d& b) {
  ads_point p1, p2;
  if (acedGetPoint(nullptr, first, p1) != RTNORM) return false;
  if (acedGetPoint(p1, next, p2) != RTNORM) return false;
  a = ToWorld(p1);
  b = ToWorld(p2);
  return true;
}

// Asks for the projection plane and the number and lets the user place the
// sign. The sign, appended and open for write, or null when the user gave
// up (nothing is left in the drawing then).
TDbSectionPathSign* PlaceSign() {
  AcGePoint3d p1, p2;
  if (!GetTwoPoints(L"\n请输入投影面的第一个点:", L"\n请输入投影面的第二个点:", p1, p2)) return nullptr;
  int number = 1;
  acedGetInt(L"\n请输入剖面的序号<1>:", &number);
  // A plane of no width has no side to look to.
  const AcGeVector3d along = p2 - p1;
  if (along.isZeroLength()) return nullptr;
  const double size = 0.2 * p1.distanceTo(p2);
  const AcGeVector3d unit = along.normal();
  const AcGeVector3d direction(-unit.y, unit.x, unit.z);  // +90 degrees about world Z
  auto* sign = new TDbSectionPathSign(p1, p2, direction, size, win::Format(L"%d", number).c_str(), true);
  TSectionPathJig jig(sign);
  if (!jig.start()) {
    delete sign;
    return nullptr;
  }
  if (QrnExport::AddToCurrentSpace(sign, false, false).isNull()) {
    delete sign;
    return nullptr;
  }
  sign->SetShowSide(false);
  return sign;
}

// Draws a new section of the sign at an origin the user gives.
void MakeSection(TDbSectionPathSign* sign) {
  SectionInfo info;
  if (!sign->GetSectionInfo(info, true)) return;
  ads_point picked;
  if (acedGetPoint(nullptr, L"\n输入投影结果的显示原点:", picked) != RTNORM) return;
  auto* section = new TDbSection();
  section->m_bHideBack = true;
  section->m_bShowTitle = true;
  section->m_nStyle = 0x0100;
  section->m_ptOrigin = ToWorld(picked);
  section->UpdateSection(info);
  section->SetPathID(sign->objectId());
  const AcDbObjectId id = QrnExport::AddToCurrentSpace(section, true, false);
  if (!id.isNull()) sign->RegisterSection(id);
}
}  // namespace

void TPreSection() {
  TPushAcadVar<int, 0> ortho(L"ORTHOMODE", 1);
  if (TDbSectionPathSign* sign = PlaceSign()) sign->close();
}

void TRealSection() {
  TPickEntSet set;
  resbuf filter = SignFilter();
  if (SelectEntities(L"\n请选择一个投影面<退出>", set, &filter) != RTNORM || set.Length() < 1) return;
  TAcDbObjectPtr<TDbSectionPathSign> sign(set[0].GetObjectId(), AcDb::kForRead);
  if (!sign) return;
  MakeSection(sign);
}

void TSUpdate() {
  TPickEntSet set;
  resbuf filter = SignFilter();
  if (set.Get(L"X", nullptr, nullptr, &filter) != RTNORM) return;
  for (int i = 0; i < set.Length(); ++i) {
    TAcDbObjectPtr<TDbSectionPathSign> sign(set[i].GetObjectId(), AcDb::kForRead);
    if (sign) sign->UpdateSection();
  }
}

void TSectionAll() {
  TPushAcadVar<int, 0> ortho(L"ORTHOMODE", 1);
  TDbSectionPathSign* sign = PlaceSign();
  if (!sign) return;
  MakeSection(sign);
  sign->close();
}

void TSectionHm() {
  AcGePoint3d a, b;
  if (!GetTwoPoints(L"\n输入测试面的第一个点:", L"\n输入测试面的下一个点:", a, b)) return;
  double h = 0.0;
  if (acedGetReal(L"\n请输入测试面的高:", &h) != RTNORM) return;
  QrnExport::AddToCurrentSpace(
      new CTestSectionPlane(AcGePoint3d(a.x, a.y, h), AcGePoint3d(b.x, b.y, h), b, a), true, false);
}

void TSectionHx() {
  AcGePoint3d a, b;
  if (!GetTwoPoints(L"\n输入测试线的第一个点:", L"\n输入测试线的下一个点:", a, b)) return;
  double e = 0.0;
  if (acedGetReal(L"\n请输入测试线的标高:", &e) != RTNORM) return;
  QrnExport::AddToCurrentSpace(new CTestSectionLine(AcGePoint3d(a.x, a.y, e), AcGePoint3d(b.x, b.y, e)), true,
                               false);
}
