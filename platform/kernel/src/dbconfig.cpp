// The drawing's settings object, layers and text styles of the building
// entities, and appending to the drawing.
#include "kernel/dbconfig.h"

#include "host/dbsymtb.h"
#include "kernel/entity.h"

ACRX_DXF_DEFINE_MEMBERS(TDbConfig, AcDbObject, L"QRN_DWGCONFIG")

Acad::ErrorStatus TDbConfig::dxfOutFields(AcDbDxfFiler* filer) const {
  AcDbObject::dxfOutFields(filer);
  filer->writeString(100, L"TDbConfig");
  // The flag is stored as 1 or 0, and the reader takes any nonzero value as true.
  filer->writeInt16(70, unitFlag_ ? 1 : 0);
  // Goes out as a signed 32-bit group and is cast back on reading, so the bits survive: 0xFFFFFFFF
  // is written as -1 and returns as 4294967295.
  filer->writeInt32(90, static_cast<int32_t>(mode_));
  return Acad::eOk;
}

Acad::ErrorStatus TDbConfig::dxfInFields(AcDbDxfFiler* filer) {
  AcDbObject::dxfInFields(filer);
  filer->atSubclassData(L"TDbConfig");
  AcDbDxfGroup g;
  // Codes other than 70 and 90 are passed over, and a group that is absent leaves its field as it
  // was.
  while (filer->nextInSubclass(g)) {
    if (g.code == 70) unitFlag_ = g.integer != 0;
    else if (g.code == 90) mode_ = static_cast<unsigned int>(g.integer);
  }
  return Acad::eOk;
}

namespace {
// A null argument stands for the working database, which can itself be null, so callers still test
// the result.
AcDbDatabase* Db(AcDbDatabase* database) {
  return database ? database : acdbHostApplicationServices()->workingDatabase();
}
}  // namespace

// Returns the settings object open in the requested mode, and the caller must close it. When the
// drawing has none, kForRead yields null and leaves the drawing unchanged, while other modes
// create one first.
TDbConfig* GetDwgGlobal(AcDbDatabase* database, AcDb::OpenMode mode) {
  AcDbDatabase* db = Db(database);
  if (!db) return nullptr;
  AcDbDictionary* nod = nullptr;
  if (db->getNamedObjectsDictionary(nod, AcDb::kForRead) != Acad::eOk) return nullptr;
  AcDbObjectId id;
  const bool found = nod->getAt(kDwgGlobalKey, id) == Acad::eOk;
  // Closed before the branch below asks for the same dictionary again for write; an object still
  // open for read would refuse that.
  nod->close();
  if (!found && mode == AcDb::kForRead) return nullptr;
  if (!found) {
    if (db->getNamedObjectsDictionary(nod, AcDb::kForWrite) != Acad::eOk) return nullptr;
    auto* config = new TDbConfig();
    Acad::ErrorStatus es = nod->setAt(kDwgGlobalKey, config, id);
    nod->close();
    // Until setAt succeeds the new object belongs to this function, so it is deleted here;
    // afterwards the drawing owns it and it may only be closed.
    if (es != Acad::eOk) {
      delete config;
      return nullptr;
    }
    // A newly added object is still open for write. Closing it lets the new and the existing case
    // share the open call below.
    config->close();
  }
  TDbConfig* config = nullptr;
  if (acdbOpenObject(config, id, mode) != Acad::eOk) return nullptr;
  return config;
}

const wchar_t* LAY_WALL = L"WALL";
const wchar_t* LAY_CURTWALL = L"CURTWALL";
const wchar_t* LAY_3DGLASS = L"3D_GLASS";
const wchar_t* LAY_COLUMN = L"COLUMN";
const wchar_t* LAY_WIN = L"WINDOW";
const wchar_t* LAY_AXIS = L"AXIS";
const wchar_t* LAY_AXIS_TEXT = L"AXIS_TEXT";
const wchar_t* LAY_DIMAX = L"DIM_IDEN";
const wchar_t* LAY_DIM = L"DIM_LEAD";
const wchar_t* LAY_SPACE = L"SPACE";
const wchar_t* LAY_ROOF = L"ROOF";
const wchar_t* LAY_GROUND = L"GROUND";
const wchar_t* LAY_STAIR = L"STAIR";
const wchar_t* LAY_HANDRAIL = L"HANDRAIL";
const wchar_t* LAY_TEXT = L"PUB_TEXT";
const wchar_t* LAY_DOOR = L"DOOR";
const wchar_t* LAY_COLU = L"COLUMN";
const wchar_t* LAY_HATCH = L"HATCH";
const wchar_t* LAY_OTHER_DIM = L"DIM_OTHER";

namespace {
// Colours of the kernel's layers; others get white.
int KernelLayerColor(const wchar_t* name) {
  // Holds the address of the LAY_ variable, not its text, so a layer name reassigned at run time
  // is still matched with its colour.
  struct Entry {
    const wchar_t** name;
    int color;
  };
  static const Entry kColors[] = {
      {&LAY_WALL, 9},  {&LAY_CURTWALL, 4}, {&LAY_3DGLASS, 4}, {&LAY_COLUMN, 9}, {&LAY_WIN, 4},
      {&LAY_AXIS, 1},  {&LAY_AXIS_TEXT, 3}, {&LAY_DIMAX, 3},  {&LAY_DIM, 3},    {&LAY_SPACE, 7},
      {&LAY_ROOF, 7},  {&LAY_GROUND, 8},   {&LAY_STAIR, 2},  {&LAY_HANDRAIL, 2}, {&LAY_TEXT, 7},
  };
  // The match is exact and case-sensitive: "WALL" gives 9, "wall" falls through to 7. LAY_COLU has
  // no row but gets 9, since its text equals LAY_COLUMN's.
  for (const Entry& e : kColors)
    if (std::wstring_view(*e.name) == name) return e.color;
  return 7;
}
}  // namespace

// Finds or creates the layer and returns its id, or a null id on failure. A nonzero ready also
// thaws, switches on and unlocks a layer that already exists; its colour is left alone.
AcDbObjectId InitLayer(const wchar_t* name, int ready, AcDbDatabase* database) {
  AcDbDatabase* db = Db(database);
  if (!db || !name || !*name) return AcDbObjectId();
  AcDbLayerTable* table = nullptr;
  if (db->getLayerTable(table, AcDb::kForRead) != Acad::eOk) return AcDbObjectId();
  AcDbObjectId id;
  if (table->getAt(name, id) == Acad::eOk) {
    table->close();
    if (ready) {
      // Read first: most calls find the layer ready, and need not open it
      // for write.
      AcDbLayerTableRecord* layer = nullptr;
      bool isReady = false;
      if (acdbOpenObject(layer, id, AcDb::kForRead) == Acad::eOk) {
        isReady = !layer->isFrozen() && !layer->isOff() && !layer->isLocked();
        layer->close();
      }
      // A failed read leaves isReady false, so the write is tried then too. If that fails as well,
      // the id is still returned.
      if (!isReady && acdbOpenObject(layer, id, AcDb::kForWrite) == Acad::eOk) {
        layer->setIsFrozen(false);
        layer->setIsOff(false);
        layer->setIsLocked(false);
        layer->close();
      }
    }
    return id;
  }
  table->close();
  if (db->getLayerTable(table, AcDb::kForWrite) != Acad::eOk) return AcDbObjectId();
  auto* layer = new AcDbLayerTableRecord();
  layer->setName(name);
  layer->setColorIndex(KernelLayerColor(name));
  // A refused record is still ours to delete; an accepted one belongs to the table and is only
  // closed.
  if (table->add(id, layer) != Acad::eOk) {
    delete layer;
    id = AcDbObjectId();
  } else {
    layer->close();
  }
  table->close();
  return id;
}

// Kind 1 picks L"_AXIS", 7 picks L"_SPACE", and other values, negatives included, pick L"_TEXT".
// The string argument selects the overload taking a name, so this does not recurse.
AcDbObjectId InitTextStyle(int kind, AcDbDatabase* database) {
  return InitTextStyle(kind == 1 ? L"_AXIS" : kind == 7 ? L"_SPACE" : L"_TEXT", database);
}

namespace QrnExport {
// Colour 7 doubles as the answer for a null or unopenable id, so a caller cannot tell it from a
// layer that really is 7.
int GetLayerColor(const AcDbObjectId& layerId) {
  AcDbLayerTableRecord* layer = nullptr;
  if (acdbOpenObject(layer, layerId, AcDb::kForRead) != Acad::eOk) return 7;
  int color = layer->colorIndex();
  layer->close();
  return color;
}

int GetLayerColor(const wchar_t* layerName, AcDbDatabase* database) {
  AcDbDatabase* db = Db(database);
  AcDbLayerTable* table = nullptr;
  if (!db || db->getLayerTable(table, AcDb::kForRead) != Acad::eOk) return 7;
  AcDbObjectId id;
  const bool found = table->getAt(layerName, id) == Acad::eOk;
  table->close();
  return found ? GetLayerColor(id) : 7;
}

namespace {
// On success the drawing owns the entity, which is closed unless close is false; then the caller
// must close it. On failure the id is null and the caller keeps the entity unless deleteOnFail is
// set.
AcDbObjectId AppendTo(AcDbObjectId spaceId, AcDbEntity* entity, bool deleteOnFail, bool close = true) {
  AcDbBlockTableRecord* space = nullptr;
  AcDbObjectId id;
  if (acdbOpenObject(space, spaceId, AcDb::kForWrite) == Acad::eOk) {
    if (space->appendAcDbEntity(id, entity) == Acad::eOk) {
      if (close) entity->close();
    } else {
      id = AcDbObjectId();
    }
    space->close();
  }
  // A null id covers both failures, a space that will not open and a refused append.
  if (id.isNull() && deleteOnFail) delete entity;
  return id;
}
}  // namespace

// The close flag also decides ownership on failure: true hands the entity over for good, false
// leaves it with the caller, open if it was appended.
AcDbObjectId AddToCurrentSpace(AcDbEntity* entity, bool close, bool redraw) {
  AcDbDatabase* db = Db(nullptr);
  if (!db || !entity) {
    if (close) delete entity;
    return AcDbObjectId();
  }
  return AppendTo(db->currentSpaceId(), entity, close, close);
}

// Takes the entity over in every case: closed when appended, deleted otherwise.
AcDbObjectId AddToModelSpace(AcDbEntity* entity, AcDbDatabase* database) {
  AcDbDatabase* db = Db(database);
  if (!db || !entity) {
    delete entity;
    return AcDbObjectId();
  }
  return AppendTo(db->modelSpaceId(), entity, true);
}

// On success the entity is closed whatever deleteOnFail says, so the caller must reopen it by id
// to use it again.
AcDbObjectId AddToModelSpace(AcDbEntity* entity, bool deleteOnFail, bool redraw) {
  (void)redraw;  // nothing is drawn in the headless host
  AcDbDatabase* db = Db(nullptr);
  if (!db || !entity) {
    if (deleteOnFail) delete entity;
    return AcDbObjectId();
  }
  return AppendTo(db->modelSpaceId(), entity, deleteOnFail);
}
}  // namespace QrnExport
