#pragma once
// Element writers for the entities that a drawing walker meets (block
// references aside): axis lines and arcs, walls raised to the floor
// height, rooms with a shrunken outline and the kernel's own element
// texts, each into its content category.
#include <array>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/axis_label.h"
#include "export/export_config.h"
#include "win/cstring.h"

class AcDbEntity;
class AcDbLine;
class AcDbArc;
class AcDbCurve;
class AcGeMatrix3d;

// What the writers and walkers keep on the export dialog: the
// configuration, whether the export has a single floor, the axis labels
// gathered so far and the drawings being walked.
class TXmlExportContext {
 public:
  virtual ~TXmlExportContext() = default;
  TGetXmlConfig m_config;
  // Off only in an export of several floors; walls are raised then.
  bool m_bSingleFloor = true;
  // Filled by the walkers, searched in the order of filling; kept for
  // the life of the dialog.
  std::vector<AxisLabelRecord> m_axisLabels;
  // Drawings whose model space is being walked, outermost first
  // (normalised paths); an external reference to one of them is skipped.
  std::vector<CString> m_walkStack;
  // Set by the project export, which gathers every floor's axes into one
  // collection: an axis identical to one gathered before (the same curve
  // and label within the length tolerance) is written once.
  bool m_axesOnce = false;
  // The axes written so far: kind and label, and the curve's six numbers
  // in steps of the tolerance (an arc's angles as lengths along it).
  std::set<std::pair<std::wstring, std::array<long long, 6>>> m_axesWritten;
};

void WriteEntityXml(TXmlExportContext& dialog, const AcDbEntity* entity, const AcGeMatrix3d& transform,
                    TContentCategories& buffers, double floorHeight);
// The QRN_AXIS_CURVE element of a line or arc already moved into the
// exported frame; its Object_ID is the copy's (0).
void WriteAxisLineXml(TXmlExportContext& dialog, const AcDbLine* line, CString& text);
void WriteAxisArcXml(TXmlExportContext& dialog, const AcDbArc* arc, CString& text);
// The text of the first label lying closer than 0.001 to the curve's
// start or end point.
bool FindAxisLabel(const TXmlExportContext& dialog, const AcDbCurve* curve, CString& text);
// In an export of several floors, a wall of catalogue 1 lower than the
// floor (by 0.001 or more) is written as a copy of floor height; true then.
bool WriteRaisedWallXml(TXmlExportContext& dialog, const AcDbEntity* entity, CString& categoryText,
                        const AcGeMatrix3d& transform, double floorHeight);
// Replaces the copy's ">0</Object_ID>" by the exported entity's own id.
void PutOwnObjectId(CString& text, const AcDbEntity* entity);
