#pragma once
// The building-services library's heating and ventilation entities: ducts,
// duct fittings and air outlets, described entirely by their value map and
// rebuilt from it, and radiators, set up through their setters. Each keeps
// the plan geometry it draws (closed outlines), which the drawing files
// after the map.
#include <vector>

#include "kernel/twcstring.h"
#include "utility/dbelec.h"

// Layers of radiators and of their labels.
extern const wchar_t* const LAYER_HEAT_RADIATOR;
extern const wchar_t* const LAYER_HEAT_PIPE_S_BRANCH;

// Largest size (mm) a duct, fitting, outlet or radiator is drawn with.
constexpr double kHvacMaxSize = 1.0e6;
// Whether `v` is a size that can be drawn: finite, above 0, at most the largest.
bool IsHvacSize(double v);

// Closed plan outlines in world coordinates.
class THvacOutlines {
 public:
  using Ring = std::vector<AcGePoint3d>;
  const std::vector<Ring>& Rings() const { return rings_; }
  void Clear() { rings_.clear(); }
  void Add(Ring ring) { rings_.push_back(std::move(ring)); }
  bool IsEmpty() const { return rings_.empty(); }
  // After the map, in the class's own section: 90 ring count, per ring 91
  // its point count and its points as 10.
  void dxfOut(AcDbDxfFiler* filer) const;
  // Takes one group of them; false when it is none.
  bool dxfIn(const AcDbDxfGroup& group);
  void TransformBy(const AcGeMatrix3d& m);
  bool AddExtents(AcDbExtents& extents) const;

 private:
  std::vector<Ring> rings_;
};

// What the four classes share: their outlines, filed and moved with them.
// Points and vectors of the map move too (by the map's own types), and the
// entity is rebuilt after a move.
template <class Base>
class THvacShaped : public Base {
 public:
  const THvacOutlines& Outlines() const { return outlines_; }
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
  Acad::ErrorStatus transformBy(const AcGeMatrix3d& m) override;
  Acad::ErrorStatus getGeomExtents(AcDbExtents& extents) const override;

 protected:
  virtual const wchar_t* SectionName() const = 0;
  // What a class keeps outside the map follows a move here.
  virtual void Moved(const AcGeMatrix3d&) {}
  // Rebuilds the outlines after a move.
  virtual void Reshape() = 0;
  THvacOutlines outlines_;
};

// An item of equipment on a run.
class TDbEquipmentBase : public TDbInterfacesObj {
 public:
  // Rebuilds the item from its map; 0 when the map lacks what it needs.
  virtual int ReCreateByXDataMap();
};

class TDbHvacDuct : public THvacShaped<TDbPipeBase> {
 public:
  ACRX_DECLARE_MEMBERS(TDbHvacDuct);
  // Its two sides along the axis (an arc when "R23", the bulge, is not 0);
  // a duct whose ends share their plan position is drawn as its section.
  // 0 (outlines emptied) when an end, the normal or a size ("R2", "R3") is
  // missing or out of range, or the ends coincide.
  int ReCreateByXDataMap() override;
  void SetCenterLayer(AcDbObjectId layerId);
  const wchar_t* GetDefaultLayerName() const override;
  // QRN_DBHVACDUCT as the import reads it.
  CString GetXmlText(const AcGeMatrix3d& transform) const override;

 protected:
  const wchar_t* SectionName() const override { return L"TDbHvacDuct"; }
  void Reshape() override { ReCreateByXDataMap(); }
};

class TDbHvacFitting : public THvacShaped<TDbFittingBase> {
 public:
  ACRX_DECLARE_MEMBERS(TDbHvacFitting);
  // By "Runtime": a rectangle per branch from its port to the fitting's
  // hub (tee, cross), per leg of an elbow, a trapezoid for a reducer, a
  // collar for a flange. 0 when a port or size is missing or out of range
  // or the kind is unknown.
  int ReCreateByXDataMap() override;
  const wchar_t* GetDefaultLayerName() const override;
  // QRN_DBHFITTING as the import reads it: the kind's word in the
  // attribute name.
  CString GetXmlText(const AcGeMatrix3d& transform) const override;

 protected:
  const wchar_t* SectionName() const override { return L"TDbHvacFitting"; }
  void Reshape() override { ReCreateByXDataMap(); }
};

class TDbHvacEquipment : public THvacShaped<TDbEquipmentBase> {
 public:
  ACRX_DECLARE_MEMBERS(TDbHvacEquipment);
  // An air outlet's box ("R28" by "R2") about "Pt0" along "Vt5"; the
  // reference texts of its blocks ("Id3", "Id4", "Id5") kept beside them
  // while the ids are fresh. 0 when a size is out of range.
  int ReCreateByXDataMap() override;
  const wchar_t* GetDefaultLayerName() const override;
  // QRN_DBHEQUIPMENT as the import reads it.
  CString GetXmlText(const AcGeMatrix3d& transform) const override;

 protected:
  const wchar_t* SectionName() const override { return L"TDbHvacEquipment"; }
  void Reshape() override { ReCreateByXDataMap(); }
};

class TDbRadiator : public THvacShaped<TDbInterfacesObj> {
 public:
  ACRX_DECLARE_MEMBERS(TDbRadiator);
  // Sizes by index: 0 length, 1 width, 2 height.
  void SetSize(int index, double value);
  double GetSize(int index) const;
  void SetValve(int valve);
  void SetDrawMode(int mode);
  void SetLocation(const AcGePoint3d& p);
  AcGePoint3d GetLocation() const;
  void SetMNum(double n);
  void SetNum(int n);
  // Radians.
  void SetRotation(double angle);
  double GetRotation() const;
  void SetLabelLayer(AcDbObjectId layerId);
  void SetWeight(double weight);
  void SetFactory(const TWCString& factory);
  // Its outline: length by width about the location, turned by the
  // rotation; empty while a size is out of range.
  void Reshape() override;
  const wchar_t* GetDefaultLayerName() const override;
  // QRN_RADIATOR as the import reads it; "无" as the factory when none was set.
  CString GetXmlText(const AcGeMatrix3d& transform) const override;

 protected:
  const wchar_t* SectionName() const override { return L"TDbRadiator"; }
  void Moved(const AcGeMatrix3d& m) override;
};
