#pragma once
// The building-services library's cable trays and their fittings. Both are
// described entirely by their value map: the importer writes the keys and
// asks the entity to rebuild itself from them.
#include <initializer_list>

#include "kernel/dbplainentity.h"
#include "kernel/xmltree.h"

// One child of an element written from an entity's value map: the key's
// value under `path` ("Tag" or "Group/Tag"); a point is moved and a vector
// turned by the export's transform (three numbers of kXyz stay as they
// are). Keys the map lacks are left out.
struct TMapXmlField {
  enum Kind { kText, kInt, kReal, kPoint, kVector, kXyz };
  const wchar_t* path;
  const wchar_t* key;
  Kind kind;
};
void WriteMapXml(TXmlTree& tree, HTXMLITEM root, const TDbXDataMap& map, std::initializer_list<TMapXmlField> fields,
                 const AcGeMatrix3d& transform);

// What every building-services entity offers.
class TDbInterfacesObj : public TDbPlainQrnEntity {
 public:
  // Puts the entity (with its sub-entities when `subEntities`) on the layer.
  Acad::ErrorStatus setLayer(AcDbObjectId layerId, bool subEntities);
  using AcDbEntity::setLayer;

  // Points and directions of the map move with the entity.
  Acad::ErrorStatus transformBy(const AcGeMatrix3d& m) override;
  Acad::ErrorStatus getGeomExtents(AcDbExtents& extents) const override;
};

// A run of pipe, duct or tray.
class TDbPipeBase : public TDbInterfacesObj {
 public:
  // Rebuilds the run from its map; 0 when the map lacks what the run needs.
  virtual int ReCreateByXDataMap();
};

// A fitting between runs.
class TDbFittingBase : public TDbInterfacesObj {
 public:
  // Rebuilds the fitting from its map; 0 when the map lacks what the
  // fitting's kind (`Runtime`) needs or the kind is unknown.
  virtual int ReCreateByXDataMap();
};

class TDbECabletry : public TDbPipeBase {
 public:
  ACRX_DECLARE_MEMBERS(TDbECabletry);
  // QRN_CABLETRY as the import reads it: the tray's keys.
  CString GetXmlText(const AcGeMatrix3d& transform) const override;
  const wchar_t* GetDefaultLayerName() const override;
};

class TDbEFitting : public TDbFittingBase {
 public:
  ACRX_DECLARE_MEMBERS(TDbEFitting);
  // QRN_EFITTING as the import reads it: the kind (its Runtime key) in the
  // attribute name, the fitting's keys as children.
  CString GetXmlText(const AcGeMatrix3d& transform) const override;
  const wchar_t* GetDefaultLayerName() const override;
};
