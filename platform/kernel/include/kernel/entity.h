#pragma once
// Foundation of the kernel's building entities: the kernel interface base
// (named value map, field list, default layer, layout rotation, outline),
// the entity and curve interfaces with their element texts, and the host
// entity that every building class derives from.
#include "kernel/entityfields.h"
#include "kernel/qzge.h"
#include "kernel/tlist.h"
#include "kernel/twcstring.h"
#include "host/dbents.h"

#include "kernel/xmltree.h"

// One entry of an entity's property list: a display name and its value.
struct TObjInfoUnit {
  CString name;
  CString value;
};
using TObjInfoList = TDPtrList<TObjInfoUnit>;

// Base of the data objects that hold an entity's geometry and values.
class TEntityData {
 public:
  virtual ~TEntityData() = default;
};

// What every kernel entity offers, whatever its host class.
class TEntityBase {
 public:
  virtual ~TEntityBase() = default;
  // The kernel interface of a host object, or null.
  static TEntityBase* Cast(AcDbObject* object);
  static const TEntityBase* Cast(const AcDbObject* object);

  // Layer a new entity of the class goes on.
  virtual const wchar_t* GetDefaultLayerName() const = 0;
  // The entity's data object (a wall's TWallData, ...); null for classes
  // that keep their values in the entity itself.
  virtual TEntityData* GetData() { return nullptr; }
  const TEntityData* GetData() const { return const_cast<TEntityBase*>(this)->GetData(); }
  // The named value map; its fields are the entity's field list.
  virtual TDbXDataMap& GetXDataMap() = 0;
  virtual const TDbXDataMap& GetXDataMap() const = 0;
  TEntityFields& Fields() { return GetXDataMap().Fields(); }
  TEntityFields& GetFields() { return Fields(); }
  const TEntityFields& GetFields() const { return GetXDataMap().Fields(); }
  // Rotation of the entity's texts on the sheet (radians, world).
  virtual double GetLayoutRotation() const = 0;
  virtual void SetLayoutRotation(double angle) = 0;
  // The entity's outline, for classes that have one; false otherwise.
  virtual bool GetOutline(QZGePoly2D& outline) const { return false; }
  virtual bool SetOutline(const QZGePoly2D& outline, const TADSGePoint3d& normal) { return false; }
};

// The kernel interface of a building entity: its element text.
class TDbEntity : public TEntityBase {
 public:
  static TDbEntity* cast(AcDbObject* object);
  static const TDbEntity* cast(const AcDbObject* object);
  // The element named after the DXF name, coordinates moved by `transform`;
  // its direct child Object_ID holds the entity's id (0 when not in a
  // database). No final line feed.
  virtual CString GetXmlText(const AcGeMatrix3d& transform) const = 0;
  // Display names and values of the entity's properties.
  virtual void GetObjInfo(TObjInfoList& list) const;
};

// The kernel interface of an entity that is also a curve: its curve
// element text.
class TDbCurveEntity {
 public:
  virtual ~TDbCurveEntity() = default;
  static TDbCurveEntity* cast(AcDbObject* object);
  static const TDbCurveEntity* cast(const AcDbObject* object);
  virtual CString GetCurveXmlText(const AcGeMatrix3d& transform) const = 0;
};

// The host entity under every building class: holds the value map and
// the layout rotation and files them; a class files its own data after.
class TDbQrnEntity : public AcDbEntity, public TDbEntity {
 public:
  ACRX_DECLARE_MEMBERS(TDbQrnEntity);
  TDbQrnEntity();

  TDbXDataMap& GetXDataMap() override { return xdata_; }
  const TDbXDataMap& GetXDataMap() const override { return xdata_; }
  double GetLayoutRotation() const override { return layoutRotation_; }
  void SetLayoutRotation(double angle) override;

  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;

 protected:
  // Children every element carries: Object_ID, LAYER and COLOR.
  void WriteCommonXml(TXmlTree& tree, HTXMLITEM root) const;
  LONG OldObjectId() const;

 private:
  TDbXDataMap xdata_;
  double layoutRotation_ = 0.0;
};

// Registers the kernel's classes with the host (once; the host's class
// system may ask again).
void InitKernelClasses();
