#pragma once
// The pipe library's water pipes and sprinkler heads. Like the electrical
// entities they keep their settings in their value map, which is what the
// drawing files.
#include "kernel/qzge.h"
#include "utility/dbelec.h"

class TDbPipe : public TDbPipeBase {
 public:
  ACRX_DECLARE_MEMBERS(TDbPipe);
  const wchar_t* GetDefaultLayerName() const override;
  // QRN_PIPE as the import reads it: the ends, the diameter and the system
  // that the pipe's layer stands for.
  CString GetXmlText(const AcGeMatrix3d& transform) const override;

  // `fix` and `link` are the library's end flags, kept beside the point.
  void SetStartPoint(const TADSGePoint3d& p, int fix, int link);
  void SetEndPoint(const TADSGePoint3d& p, int fix, int link);
  TADSGePoint3d GetStartPoint() const;
  TADSGePoint3d GetEndPoint() const;
  void SetDnDiameter(double dn);
  void SetModelType(int type);
  // Vertical: both ends at one plan position.
  bool IsVertical() const;
  void SetRadius(double r);
  void SetRadiusIn(double r);
  void EnableDrawLabel(int draw);
  void SetLabel(const CString& text);
  void SetLabelLocation(const TADSGePoint3d& p);
  void SetPipeDnDimType(unsigned short type);
  void SetPipeGradientDimType(unsigned short type);
  void SetPipeLenDimType(unsigned short type);
  void SetPipeLableDrawType(unsigned short type);
  void SetPipeDimLableType(unsigned short type);
  // Kept by the style's name, which survives the drawing file.
  void SetTextStyle(const AcDbObjectId& style);

  Acad::ErrorStatus transformBy(const AcGeMatrix3d& m) override;
};

class TDbEquipment : public TDbInterfacesObj {
 public:
  ACRX_DECLARE_MEMBERS(TDbEquipment);
  const wchar_t* GetDefaultLayerName() const override;
  // QRN_EQUIPMENTKVB as the import reads a sprinkler head.
  CString GetXmlText(const AcGeMatrix3d& transform) const override;

  void SetLocation(const TADSGePoint3d& p);
  TADSGePoint3d GetLocation() const;
  void SetPipeLength(double length);
  // Blocks are kept by their library reference text ("$A$B").
  void SetBlock2d(const AcDbObjectId& block);
  void SetBlock3d(const AcDbObjectId& block);
  void SetScale(double scale);
  void SetHidePipe(int hide);

  Acad::ErrorStatus transformBy(const AcGeMatrix3d& m) override;
  Acad::ErrorStatus getGeomExtents(AcDbExtents& extents) const override;
};

// Moves the point kept under `key` of a value map, when it is there.
void TransformMapPoint(TDbXDataMap& map, const wchar_t* key, const AcGeMatrix3d& m);
// The name of a symbol table record; empty when it cannot be opened.
CString SymbolRecordName(const AcDbObjectId& id);
