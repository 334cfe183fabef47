#pragma once
// The builder of every kind the import rebuilds, one function each, named
// in the table of import/entity_builder.cpp. A new kind is a row there and
// a function here, defined in its family's file.
#include "import/entity_builder.h"

// Architecture (arch_*.cpp). The builders add the collection's offset to
// the heights they set, or move what they make by it.
void BuildWall(XmlElementBuild& build);  // a wall starting above 1000.0 is not built
void BuildOpening(XmlElementBuild& build);
void BuildColumn(XmlElementBuild& build);
// Also hands the ids of the walls the window belongs to back in `relatedIds`.
void BuildCornerWindow(XmlElementBuild& build);
void BuildCurtainWall(XmlElementBuild& build);
void BuildAxisCurve(XmlElementBuild& build);  // the file's coordinates
void BuildAxisMultiSegmentCurve(XmlElementBuild& build);  // the file's coordinates
void BuildSlopeRoof(XmlElementBuild& build);
void BuildSpace(XmlElementBuild& build);
void BuildLineStair(XmlElementBuild& build);
void BuildArcStair(XmlElementBuild& build);
void BuildHandRail(XmlElementBuild& build);
void BuildSlab(XmlElementBuild& build);
void BuildAscent(XmlElementBuild& build);
void BuildWallSweep(XmlElementBuild& build);
void BuildRevitBlock2d(XmlElementBuild& build);
// Draws the boundary curves of the element's Block_3d faces into the
// current space as they stand in the file; nothing in `result`.
void ReadBlock3dGeometry(XmlElementBuild& build);
void BuildVertSlab(XmlElementBuild& build);  // the file's coordinates
void BuildPlainLine(XmlElementBuild& build);
void BuildPlainArc(XmlElementBuild& build);
void BuildPlainCircle(XmlElementBuild& build);
// A dimension at the drawing's plot scale (arch_dimension.cpp).
void BuildDimensionElement(XmlElementBuild& build);

// Water supply and drainage (water_builder.cpp): pipes and sprinklers are
// moved by the offset, wells stay where the file puts them.
void BuildPipe(XmlElementBuild& build);
void BuildSprinkler(XmlElementBuild& build);
void BuildWell(XmlElementBuild& build);

// Electrical (elec_builder.cpp): the file's coordinates.
void BuildCabletray(XmlElementBuild& build);
// A tee, cross, elbow or reducer by the element's "name" attribute.
void BuildFitting(XmlElementBuild& build);
// A light, socket or switch: the block, layer and mark of its kind.
void BuildEquipment(XmlElementBuild& build);

// Heating and ventilation (hvac_builder.cpp): the file's coordinates.
void BuildDuctElement(XmlElementBuild& build);
// A tee, cross, elbow, reducer or flange by the element's "name" attribute.
void BuildDuctFittingElement(XmlElementBuild& build);
void BuildAirOutletElement(XmlElementBuild& build);
void BuildRadiatorElement(XmlElementBuild& build);
