#pragma once
// After the reader: axis grids shared with floors that have none, the
// floors laid side by side along +X, each in a named floor frame.
#include <vector>

#include "host/acdb.h"
#include "host/acge.h"
#include "import/xml_dom_file.h"
#include "win/cstring.h"

void PropagateFloorAxes(std::vector<FloorRecord>& records);
void LayoutImportedFloors(std::vector<FloorRecord>& records);
// `basePoint`: where the file's origin of the floor stands (the frame's
// base point, from which TFloor exports the floor again).
void CreateFloorFrame(const AcGePoint3d& center, double width, double height, const FloorRecord& record,
                      const AcGePoint3d& basePoint = AcGePoint3d());
// "3层", "地下2层", "地下2-地下1层", "1-3层".
CString FloorFrameName(const std::set<int>& floorNumbers);
// Empties `destination`, then fills it with clones of the source's
// entities added to the current space.
void CopyEntitiesToCurrentSpace(const TPickEntSet& source, TPickEntSet& destination);
// Empty when the entity cannot be opened for reading.
CString GetEntityLayerName(AcDbObjectId id);
