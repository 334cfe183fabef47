// The PDMS catalogues: "pdmsspec.spc" (catalogue references) and
// "pdmsspec.ini" (opening families), one input carrying both (split at a
// "----" line), then catalogue references chosen for openings and columns.
#include "fuzz/fuzz_support.h"
#include "pdms/spec_catalogue.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qzfuzz::Init();
  std::string_view spc, ini;
  qzfuzz::SplitInput({reinterpret_cast<const char*>(data), size}, spc, ini);
  // Both files must be in place before the load below.
  qzfuzz::PutFile("drives/c/Quorlen/sys/pdmsspec.spc", spc);
  qzfuzz::PutFile("drives/c/Quorlen/sys/pdmsspec.ini", ini);
  PdmsSpecCatalogue& catalogue = GetPdmsSpecCatalogue();
  // Reset precedes the load so that entries from an earlier input do not carry over into this one.
  catalogue.Reset();
  LoadPdmsSpecCatalogue();
  static const wchar_t* const kNames[] = {L"M1", L"C1", L"门", L"窗", L""};
  // Windows are tried at 900 by 1500 and doors at 1200 by 2100, each with every name, including
  // the empty one.
  for (int door = 0; door < 2; ++door) {
    for (const wchar_t* name : kNames) {
      STPdmsOpeningRecord opening;
      opening.isDoor = door;
      opening.width = 900 + 300 * door;
      opening.height = 1500 + 600 * door;
      // wcsncpy pads the rest of the 127 characters with zeros, so these short names are
      // terminated.
      std::wcsncpy(opening.name, name, 127);
      AssignOpeningSpec(opening);
    }
  }
  STPdmsColumnRecord column;
  column.shapeCode = 4;
  column.size1 = column.size2 = 400;
  ChooseColumnSpec(column);
  // Measures every loaded entry, whether or not an opening or the column above selected it.
  for (int table = 0; table < PdmsSpecCatalogue::kTableCount; ++table) {
    auto t = static_cast<PdmsSpecCatalogue::Table>(table);
    for (int i = 0; i < catalogue.Count(t); ++i) {
      PdmsEntryWidth(catalogue.At(t, i));
      PdmsEntryHeight(catalogue.At(t, i));
    }
  }
  return 0;
}
