#pragma once
// Building sections: the section path sign (the projection plane of a
// section), the section result drawn from it, the jig that places a sign,
// and the test plane and test line that sections are tried against.
#include <vector>

#include "kernel/dbplainentity.h"

// What a sign hands to the sections drawn from it.
struct SectionInfo {
  AcGePoint3d start;
  AcGePoint3d end;
  AcGeVector3d direction;  // the side the section looks to
  double size = 0.0;
  CString number;
  AcDbObjectId pathId;
};

class TDbSectionPathSign : public TDbPlainQrnEntity {
 public:
  ACRX_DECLARE_MEMBERS(TDbSectionPathSign);
  TDbSectionPathSign() = default;
  TDbSectionPathSign(const AcGePoint3d& first, const AcGePoint3d& second, const AcGeVector3d& direction,
                     double size, const wchar_t* number, bool showSide);

  const AcGePoint3d& GetFirstPoint() const { return first_; }
  const AcGePoint3d& GetSecondPoint() const { return second_; }
  const AcGeVector3d& GetDirection() const { return direction_; }
  void SetDirection(const AcGeVector3d& direction);
  double GetSize() const { return size_; }
  const CString& GetNumber() const { return number_; }
  bool GetShowSide() const { return showSide_; }
  void SetShowSide(bool show);

  // The path for a section: in world coordinates, or with false relative
  // to the sign's first point. False when the path has no length.
  bool GetSectionInfo(SectionInfo& info, bool world) const;
  // Links a section drawn from this sign (opened for read is enough: the
  // sign opens itself for write). False when it could not.
  bool RegisterSection(const AcDbObjectId& section);
  const std::vector<AcDbObjectId>& GetSections() const { return sections_; }
  // Redraws every linked section that is still in the drawing; how many.
  int UpdateSection() const;

  const wchar_t* GetDefaultLayerName() const override;
  Acad::ErrorStatus transformBy(const AcGeMatrix3d& m) override;
  Acad::ErrorStatus getGeomExtents(AcDbExtents& extents) const override;
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;

 private:
  AcGePoint3d first_;
  AcGePoint3d second_;
  AcGeVector3d direction_{0, 1, 0};
  double size_ = 0.0;
  CString number_;
  bool showSide_ = true;
  std::vector<AcDbObjectId> sections_;
};

class TDbSection : public TDbPlainQrnEntity {
 public:
  ACRX_DECLARE_MEMBERS(TDbSection);
  TDbSection() = default;

  // Where the result is drawn.
  AcGePoint3d m_ptOrigin;
  // Hidden lines left out; the title drawn under the result.
  bool m_bHideBack = false;
  bool m_bShowTitle = false;
  // Drawing style: high byte the scale class, low byte the line scheme.
  uint16_t m_nStyle = 0;

  // Takes the path of a sign and redraws; false when the path is empty.
  bool UpdateSection(const SectionInfo& info);
  void SetPathID(const AcDbObjectId& sign) { pathId_ = sign; }
  const AcDbObjectId& GetPathID() const { return pathId_; }
  // The path last drawn from, and how often the result was drawn.
  const SectionInfo& GetInfo() const { return info_; }
  int GetUpdateCount() const { return updates_; }

  const wchar_t* GetDefaultLayerName() const override;
  Acad::ErrorStatus transformBy(const AcGeMatrix3d& m) override;
  Acad::ErrorStatus getGeomExtents(AcDbExtents& extents) const override;
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;

 private:
  SectionInfo info_;
  AcDbObjectId pathId_;
  int updates_ = 0;
};

// Lets the user place a sign: a point picks the side the section looks to
// (the direction turns round when the point lies behind the path), Enter
// keeps the side it has.
class TSectionPathJig {
 public:
  explicit TSectionPathJig(TDbSectionPathSign* sign) : sign_(sign) {}
  // False when the user cancels.
  bool start();

 private:
  TDbSectionPathSign* sign_;
};

// An entity of N points, filed in the subclass named after its class.
template <int N>
class TPointsEntity : public AcDbEntity {
 public:
  Acad::ErrorStatus transformBy(const AcGeMatrix3d& m) override;
  Acad::ErrorStatus getGeomExtents(AcDbExtents& extents) const override;
  // Codes 10 to 10 + N - 1 hold the points.
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;

 protected:
  AcGePoint3d points_[N];
};
// Built in the kernel, so that entities outlive the module that made them.
extern template class TPointsEntity<2>;
extern template class TPointsEntity<4>;

// A vertical test plane of four corners.
class CTestSectionPlane : public TPointsEntity<4> {
 public:
  ACRX_DECLARE_MEMBERS(CTestSectionPlane);
  CTestSectionPlane() = default;
  ~CTestSectionPlane() override;
  CTestSectionPlane(const AcGePoint3d& p1, const AcGePoint3d& p2, const AcGePoint3d& p3, const AcGePoint3d& p4) {
    points_[0] = p1;
    points_[1] = p2;
    points_[2] = p3;
    points_[3] = p4;
  }
  const AcGePoint3d& GetCorner(int i) const { return points_[i & 3]; }
};

// A test line.
class CTestSectionLine : public TPointsEntity<2> {
 public:
  ACRX_DECLARE_MEMBERS(CTestSectionLine);
  CTestSectionLine() = default;
  ~CTestSectionLine() override;
  CTestSectionLine(const AcGePoint3d& p1, const AcGePoint3d& p2) {
    points_[0] = p1;
    points_[1] = p2;
  }
  const AcGePoint3d& GetPoint(int i) const { return points_[i ? 1 : 0]; }
};
