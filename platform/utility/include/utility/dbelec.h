#pragma once
// The building-services library's cable trays and their fittings. Both are
// described entirely by their value map: the importer writes the keys and
// asks the entity to rebuild itself from them.
#include "kernel/dbplainentity.h"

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
  const wchar_t* GetDefaultLayerName() const override;
};

class TDbEFitting : public TDbFittingBase {
 public:
  ACRX_DECLARE_MEMBERS(TDbEFitting);
  const wchar_t* GetDefaultLayerName() const override;
};
