#pragma once
// Catalogue references (SPRE) for windows, doors, columns and beams,
// built in and replaced at start-up from "pdmsspec.spc".
#include "pdms/pdms_records.h"

class PdmsSpecCatalogue {
 public:
  enum Table { kWindow, kDoor, kColumn, kBeam, kTableCount };
  static constexpr int kSlots = 300;

  PdmsSpecCatalogue();
  // Null for an empty slot.
  const wchar_t* At(Table table, int slot) const;
  // Entries are the slots up to the first empty one.
  int Count(Table table) const;
  // Replaces entries from the file's lines; false when it cannot be read.
  bool LoadFile(const wchar_t* path);
  void Reset();

 private:
  std::vector<std::wstring> slots_[kTableCount];
};

PdmsSpecCatalogue& GetPdmsSpecCatalogue();

void LoadPdmsSpecCatalogue();
bool ChooseOpeningSpec(STPdmsOpeningRecord& record);
int AssignOpeningSpec(STPdmsOpeningRecord& record);
int ChooseColumnSpec(STPdmsColumnRecord& record);

// Width and height of a "…/WxH" entry (0 where no digits stand).
int PdmsEntryWidth(const wchar_t* entry);
int PdmsEntryHeight(const wchar_t* entry);
