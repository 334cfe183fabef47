#pragma once
// Marks that the electrical tools leave on laid cables, as the export
// reads them: named value maps kept in the entity's extension dictionary
// (one extended record per map name), object ids inside such maps, and the
// layers of cable leads.
#include "host/acdb.h"
#include "kernel/entityfields.h"

// Layers of cable leads and telephone lead wires.
extern const wchar_t* LAY_CABLELAY_LEAD;
extern const wchar_t* LAY_TEL_LWIRE;

// Map `name` of the entity into `map`; false (map emptied) when the entity
// cannot be opened or has no such map.
bool ReadCableMap(AcDbObjectId id, const wchar_t* name, TDbXDataMap& map);
// Stores `map` as map `name` of the entity (replacing one of that name).
bool WriteCableMap(AcDbObjectId id, const wchar_t* name, const TDbXDataMap& map);

// Object ids in a map: kept as the object's handle.
void SetMapObjectId(TDbXDataMap& map, const wchar_t* key, const AcDbObjectId& value);
// The id under `key` in `db`; the null id when the key is missing.
AcDbObjectId GetMapObjectId(const TDbXDataMap& map, const wchar_t* key, AcDbDatabase* db);
