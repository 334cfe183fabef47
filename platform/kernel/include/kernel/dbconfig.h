#pragma once
// The drawing's global settings object and the kernel's layer and text
// style set-up.
#include "host/dbents.h"
#include "kernel/twcstring.h"

// One per drawing, kept in the named objects dictionary.
class TDbConfig : public AcDbObject {
 public:
  ACRX_DECLARE_MEMBERS(TDbConfig);
  // Unit flag set: the drawing is in metres (lengths 1/1000 of the default).
  bool GetUnitFlag() const { return unitFlag_; }
  void SetUnitFlag(bool metres) { unitFlag_ = metres; }
  unsigned int GetModeWord() const { return mode_; }
  void SetModeWord(unsigned int mode) { mode_ = mode; }

  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;

 private:
  bool unitFlag_ = false;
  unsigned int mode_ = 0;
};

// Key of the settings object in the named objects dictionary.
inline constexpr const wchar_t* kDwgGlobalKey = L"QRN_DWGCONFIG";

// The drawing's settings object opened in `mode` (the working database
// when none is given); opened for write, one with the defaults is added
// when the drawing has none. Null when there is none (for read) or it
// cannot be had; the caller closes it.
TDbConfig* GetDwgGlobal(AcDbDatabase* database = nullptr, AcDb::OpenMode mode = AcDb::kForRead);

// Layer names of the building entities.
extern const wchar_t* LAY_WALL;
extern const wchar_t* LAY_CURTWALL;
extern const wchar_t* LAY_3DGLASS;
extern const wchar_t* LAY_COLUMN;
extern const wchar_t* LAY_WIN;
extern const wchar_t* LAY_AXIS;
extern const wchar_t* LAY_AXIS_TEXT;
extern const wchar_t* LAY_DIMAX;
extern const wchar_t* LAY_DIM;
extern const wchar_t* LAY_SPACE;
extern const wchar_t* LAY_ROOF;
extern const wchar_t* LAY_GROUND;
extern const wchar_t* LAY_STAIR;
extern const wchar_t* LAY_HANDRAIL;
extern const wchar_t* LAY_TEXT;
// Doors; columns as the model database import puts them (the column layer);
// the 2-D fill of sections; the arrows and marks of stairs.
extern const wchar_t* LAY_DOOR;
extern const wchar_t* LAY_COLU;
extern const wchar_t* LAY_HATCH;
extern const wchar_t* LAY_OTHER_DIM;
// Electrical equipment: lights and switches, sockets.
extern const wchar_t* LAY_EQUIP_ILLUME;
extern const wchar_t* LAY_EQUIP_SOCKET;

// The layer of that name in the working database, added with the kernel's
// colour for it when missing; with `ready` nonzero it is also thawed,
// switched on and unlocked. Null id when it cannot be had.
AcDbObjectId InitLayer(const wchar_t* name, int ready = 1, AcDbDatabase* database = nullptr);
// The kernel's text style of a kind (1 axis labels, 7 room names, others
// the general text style), added when missing.
AcDbObjectId InitTextStyle(int kind, AcDbDatabase* database = nullptr);

namespace QrnExport {
// Colour index of a layer (7 when it cannot be opened).
int GetLayerColor(const AcDbObjectId& layerId);
int GetLayerColor(const wchar_t* layerName, AcDbDatabase* database = nullptr);
// Appends to the current space (or model space) of the working database;
// the database owns the entity then. With `close` the entity is closed,
// or deleted on failure (null id); without, it stays open for write for
// the caller, who closes it, or deletes it when the id is null.
AcDbObjectId AddToCurrentSpace(AcDbEntity* entity, bool close = true, bool redraw = false);
AcDbObjectId AddToModelSpace(AcDbEntity* entity, AcDbDatabase* database = nullptr);
// Appends to the model space of the working database (as AddToCurrentSpace).
AcDbObjectId AddToModelSpace(AcDbEntity* entity, bool deleteOnFail, bool redraw);
}  // namespace QrnExport

// Water supply and drainage: pipes by system, sprinkler heads, wells and
// their labels, and the text style of pipe labels.
extern const wchar_t* LAY_PIPE_FEED;
extern const wchar_t* LAY_PIPE_SPRINKLE;
extern const wchar_t* LAY_PIPE_FIRE;
extern const wchar_t* LAY_PIPE_DIRT;
extern const wchar_t* LAY_PIPE_USELESS;
extern const wchar_t* LAY_PIPE_USED;
extern const wchar_t* LAY_PIPE_RAIN;
extern const wchar_t* LAY_PIPE_OTHER;
extern const wchar_t* LAY_EQ_SPRINKLE;
extern const wchar_t* LAY_WELL_OTHER;
extern const wchar_t* LAY_TEXT_OTHER;
extern const wchar_t* LAY_CALC_TEXT;

// The text style of that name in the working database (or `database`),
// added with the kernel's fonts when missing; null id when it cannot be had.
AcDbObjectId InitTextStyle(const wchar_t* name, AcDbDatabase* database = nullptr);
// The drawing's plot scale factor: [Kernel] PScale of settings.ini, 100
// by default; never zero or negative.
double DocGetPScale();
