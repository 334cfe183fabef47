/*
 * Holds the layer names of the pipe drawings, finds or creates a text style by name, and reads the
 * PScale setting as a positive number.
 */
#include <cwchar>

#include "kernel/dbconfig.h"
#include "host/dbsymtb.h"
#include "kernel/settings.h"

const wchar_t* LAY_PIPE_FEED = L"PIPE_FEED";
const wchar_t* LAY_PIPE_SPRINKLE = L"PIPE_SPRINKLE";
const wchar_t* LAY_PIPE_FIRE = L"PIPE_FIRE";
const wchar_t* LAY_PIPE_DIRT = L"PIPE_DIRT";
const wchar_t* LAY_PIPE_USELESS = L"PIPE_USELESS";
const wchar_t* LAY_PIPE_USED = L"PIPE_USED";
const wchar_t* LAY_PIPE_RAIN = L"PIPE_RAIN";
const wchar_t* LAY_PIPE_OTHER = L"PIPE_OTHER";
const wchar_t* LAY_EQ_SPRINKLE = L"EQ_SPRINKLE";
const wchar_t* LAY_WELL_OTHER = L"WELL_OTHER";
const wchar_t* LAY_TEXT_OTHER = L"TEXT_OTHER";
const wchar_t* LAY_CALC_TEXT = L"CALC_TEXT";

// Returns the id of an existing style untouched; only a missing one is created with the fonts and
// width factor below. A null id means failure.
AcDbObjectId InitTextStyle(const wchar_t* name, AcDbDatabase* database) {
  AcDbDatabase* db = database ? database : acdbHostApplicationServices()->workingDatabase();
  if (!db || !name || !*name) return AcDbObjectId();
  AcDbTextStyleTable* table = nullptr;
  if (db->getTextStyleTable(table, AcDb::kForRead) != Acad::eOk) return AcDbObjectId();
  AcDbObjectId id;
  const bool found = table->getAt(name, id) == Acad::eOk;
  // The read-only table is closed before it is opened again for writing, as the host refuses a
  // write while a reader is open.
  table->close();
  if (found) return id;
  if (db->getTextStyleTable(table, AcDb::kForWrite) != Acad::eOk) return AcDbObjectId();
  auto* style = new AcDbTextStyleTableRecord();
  style->setName(name);
  style->setFileName(L"simplex.shx");
  style->setBigFontFileName(L"hztxt.shx");
  style->setXScale(0.7);
  if (table->add(id, style) != Acad::eOk) {
    delete style;
    id = AcDbObjectId();
  } else {
    style->close();
  }
  table->close();
  return id;
}

double DocGetPScale() {
  const double scale = std::wcstod(kernel::Setting(L"Kernel", L"PScale", L"100").c_str(), nullptr);
  // Text that is not a number converts to 0, so it gives 100 just as zero or a negative value
  // does.
  return scale > 0.0 ? scale : 100.0;
}
