#pragma once
// Laid cables of a selection, read back from the marks that the electrical
// tools leave on them, and their QRN_CABLELAY elements.
#include <vector>

#include "host/acdb.h"
#include "win/cstring.h"

class TPickEntSet;

using CableIds = std::vector<AcDbObjectId>;

// The cables of the last export of a selection; each starts with the entity
// that started it.
extern std::vector<CableIds> g_cableGroups;

// Kinds of special entity of a cable.
enum CableElementKind { kCableStartEquipment = 0, kCableEndEquipment = 1, kCableStartLead = 2, kCableEndLead = 3 };

// Every entity of the selection whose id is valid, in selection order.
CableIds CollectSelectionIds(TPickEntSet& selection);
// Groups the ids into cables, into g_cableGroups.
void ReadCableLayData(const CableIds& ids);
// The special entity of that kind among `ids`; the null id when none.
AcDbObjectId FindCableElement(int kind, const CableIds& ids, const CString& name);
// The QRN_CABLELAY elements of the cables in the selection; empty text
// when there are none.
void GetCableLayXml(CString& text, TPickEntSet& selection);
// The QRN_CABLELAY element of one cable.
CString WriteCableLayXml(const CableIds& cable);
