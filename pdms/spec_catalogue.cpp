/*
 * Finds catalogue references for doors, windows and columns by comparing record sizes with the
 * sizes written in the reference texts. One shared catalogue starts with the built-in lists, and
 * LoadPdmsSpecCatalogue writes the lines of pdmsspec.spc over them, so it has to run before the
 * choosers for the file's entries to count. AssignOpeningSpec first tries the name rule of
 * ChooseOpeningSpec and otherwise walks the size-ordered table. ChooseColumnSpec looks for the
 * size as text. The choosers copy the reference into the record's spec field.
 */
#include "pdms/spec_catalogue.h"

#include <cmath>
#include <cwchar>
#include <cwctype>
#include <string>
#include <vector>

#include "kernel/qrnexport.h"
#include "win/file.h"
#include "win/format.h"
#include "win/profile.h"
#include "win/wstr.h"

namespace {

// Order matters: AssignOpeningSpec's walk expects ascending widths and, within one width,
// ascending heights. A new size has to go in at its sorted place, also across families, as
// 1200x1350 follows 1200x1200 here.
const wchar_t* const kBuiltInWindows[] = {
    L"/Window-Spec/ST-SP/630x450",    L"/Window-Spec/ST-SP/630x600",    L"/Window-Spec/ST-SP/630x750",
    L"/Window-Spec/ST-SP/630x900",    L"/Window-Spec/ST-SP/630x1050",   L"/Window-Spec/ST-SP/630x1200",
    L"/Window-Spec/ST-SP/915x450",    L"/Window-Spec/ST-SP/915x600",    L"/Window-Spec/ST-SP/915x750",
    L"/Window-Spec/ST-SP/915x900",    L"/Window-Spec/ST-SP/915x1050",   L"/Window-Spec/ST-SP/915x1200",
    L"/Window-Spec/ST-SP/1200x450",   L"/Window-Spec/ST-SP/1200x600",   L"/Window-Spec/ST-SP/1200x750",
    L"/Window-Spec/ST-SP/1200x900",   L"/Window-Spec/ST-SP/1200x1050",  L"/Window-Spec/ST-SP/1200x1200",
    L"/Window-Spec/STT-DH/1200x1350", L"/Window-Spec/STT-DH/1200x1500", L"/Window-Spec/STL-DV/1770x450",
    L"/Window-Spec/STL-DV/1770x600",  L"/Window-Spec/STL-DV/1770x750",  L"/Window-Spec/STL-DV/1770x900",
    L"/Window-Spec/STL-DV/1770x1050", L"/Window-Spec/STL-DV/1770x1200"};
const wchar_t* const kBuiltInDoors[] = {L"/Doors-Spec/IS-SLO-NS/900x2045", L"/Doors-Spec/ES-DOO-NS/1710x2045"};
const wchar_t* const kBuiltInColumns[] = {
    L"/Concrete_Beams/600x600_Column", L"/Concrete_Beams/700x700_Column",   L"/Concrete_Beams/750x750_Column",
    L"/Concrete_Beams/800x800_Column", L"/Concrete_Beams/900x900_Column",   L"/Concrete_Beams/1000x1000_Column",
    L"/Concrete_Beams/1200x1200_Column"};
const wchar_t* const kBuiltInBeams[] = {
    L"/Concrete_Beams/600x400_Beam",  L"/Concrete_Beams/600x500_Beam",   L"/Concrete_Beams/700x500_Beam",
    L"/Concrete_Beams/700x600_Beam",  L"/Concrete_Beams/800x600_Beam",   L"/Concrete_Beams/900x600_Beam",
    L"/Concrete_Beams/900x700_Beam",  L"/Concrete_Beams/950x600_Beam",   L"/Concrete_Beams/1000x600_Beam",
    L"/Concrete_Beams/1000x750_Beam", L"/Concrete_Beams/1000x800_Beam",  L"/Concrete_Beams/1200x600_Beam",
    L"/Concrete_Beams/1200x800_Beam", L"/Concrete_Beams/1600x800_Beam"};

// The record's spec field holds 511 characters and the terminator.
void CopySpec(wchar_t (&spec)[512], const wchar_t* text) {
  // The text must not be null. Longer references are cut to 511 characters, so the terminator
  // always fits.
  size_t n = std::wcslen(text);
  if (n > 511) n = 511;
  std::wmemcpy(spec, text, n);
  spec[n] = L'\0';
}

// Reading stops at the first character that is no digit, so "600_Column" gives 600; text without
// leading digits gives 0.
int LeadingInt(const wchar_t* text) { return static_cast<int>(std::wcstol(text, nullptr, 10)); }

// The window or door table an opening draws from.
PdmsSpecCatalogue::Table OpeningTable(const STPdmsOpeningRecord& record) {
  return record.isDoor ? PdmsSpecCatalogue::kDoor : PdmsSpecCatalogue::kWindow;
}

}  // namespace

// Reads the digits between the last slash and the last lower-case x: "/Window-Spec/ST-SP/630x450"
// gives 630. An x that stands before the last slash belongs to a folder name and gives 0.
int PdmsEntryWidth(const wchar_t* entry) {
  std::wstring_view text(entry ? entry : L"");
  size_t slash = text.rfind(L'/');
  size_t x = text.rfind(L'x');
  size_t from = slash == std::wstring_view::npos ? 0 : slash + 1;
  if (x == std::wstring_view::npos || x < from) return 0;
  return LeadingInt(std::wstring(text.substr(from, x - from)).c_str());
}

int PdmsEntryHeight(const wchar_t* entry) {
  std::wstring_view text(entry ? entry : L"");
  size_t x = text.rfind(L'x');
  if (x == std::wstring_view::npos) return 0;
  return LeadingInt(std::wstring(text.substr(x + 1)).c_str());
}

PdmsSpecCatalogue::PdmsSpecCatalogue() { Reset(); }

void PdmsSpecCatalogue::Reset() {
  auto fill = [](std::vector<std::wstring>& slots, const auto& builtIn) {
    // Clearing all slots first drops whatever a loaded file had left beyond the built-in entries.
    slots.assign(kSlots, std::wstring());
    size_t i = 0;
    for (const wchar_t* entry : builtIn) slots[i++] = entry;
  };
  fill(slots_[kWindow], kBuiltInWindows);
  fill(slots_[kDoor], kBuiltInDoors);
  fill(slots_[kColumn], kBuiltInColumns);
  fill(slots_[kBeam], kBuiltInBeams);
}

// The pointer leads into the stored string, so it holds only until LoadFile or Reset changes that
// slot.
const wchar_t* PdmsSpecCatalogue::At(Table table, int slot) const {
  if (slot < 0 || slot >= kSlots || slots_[table][slot].empty()) return nullptr;
  return slots_[table][slot].c_str();
}

int PdmsSpecCatalogue::Count(Table table) const {
  int n = 0;
  while (n < kSlots && !slots_[table][n].empty()) ++n;
  return n;
}

// Lines overwrite each table from slot 0 up, and slots past the last stored line keep their
// contents. An unreadable file changes nothing.
bool PdmsSpecCatalogue::LoadFile(const wchar_t* path) {
  CStdioFile file;
  if (!path || !file.Open(path, CFile::modeRead | CFile::typeText)) return false;
  // A file saved as UTF-8 with its byte order mark: the mark is no part of
  // the first reference.
  unsigned char head[3] = {0, 0, 0};
  // A file shorter than three bytes or without the mark is read again from its start, so that its
  // first characters are not lost.
  if (file.Read(head, 3) != 3 || head[0] != 0xEF || head[1] != 0xBB || head[2] != 0xBF) file.SeekToBegin();
  int cursor[kTableCount] = {0, 0, 0, 0};
  auto store = [&](Table table, const CString& line) {
    // Lines beyond a table's 300 slots have nowhere to go and are dropped.
    if (cursor[table] >= kSlots) return;
    slots_[table][cursor[table]++] = static_cast<const wchar_t*>(line);
  };
  CString line;
  while (file.ReadString(line)) {
    // Only the copy is lowered for the keyword tests; the reference is stored with its own case,
    // which the later family search respects.
    std::wstring lower(static_cast<const wchar_t*>(line));
    for (auto& ch : lower) ch = static_cast<wchar_t>(std::towlower(ch));
    if (lower.find(L"window") != std::wstring::npos) store(kWindow, line);
    if (lower.find(L"doors") != std::wstring::npos) store(kDoor, line);
    // Column is tested before beam because column references such as
    // "/Concrete_Beams/600x600_Column" contain both words and would otherwise land in the beam
    // table.
    if (lower.find(L"column") != std::wstring::npos)
      store(kColumn, line);
    else if (lower.find(L"beam") != std::wstring::npos)
      store(kBeam, line);
  }
  file.Close();
  return true;
}

PdmsSpecCatalogue& GetPdmsSpecCatalogue() {
  static PdmsSpecCatalogue catalogue;
  return catalogue;
}

void LoadPdmsSpecCatalogue() {
  wchar_t path[256] = {};
  if (!QrnExport::FindFile(L"pdmsspec.spc", path, 256)) return;
  GetPdmsSpecCatalogue().LoadFile(path);
}

// The ini file maps the opening's name to a family text, and only entries containing that text
// compete. The nearest width wins first, then the nearest height within that width. With family
// "ST-SP" and an opening of 1000x1000, width 915 is 85 away against 200 for 1200, and height 1050
// beats 900, giving 915x1050. False leaves the record untouched.
bool ChooseOpeningSpec(STPdmsOpeningRecord& record) {
  wchar_t iniPath[256] = {};
  if (!QrnExport::FindFile(L"pdmsspec.ini", iniPath, 256)) return false;
  wchar_t family[260] = {};
  GetPrivateProfileStringW(L"门窗", record.name, L"", family, 260, iniPath);
  if (!family[0]) return false;
  const PdmsSpecCatalogue& catalogue = GetPdmsSpecCatalogue();
  PdmsSpecCatalogue::Table table = OpeningTable(record);
  std::vector<const wchar_t*> candidates;
  for (int slot = 0; slot < PdmsSpecCatalogue::kSlots; ++slot) {
    const wchar_t* entry = catalogue.At(table, slot);
    if (entry && std::wcsstr(entry, family)) candidates.push_back(entry);
  }
  if (candidates.empty()) return false;
  auto bestBy = [](const std::vector<const wchar_t*>& list, double target, int (*size)(const wchar_t*)) {
    const wchar_t* best = nullptr;
    int bestDistance = 9999999;
    for (const wchar_t* entry : list) {
      // The distance is cut to whole units and compared strictly, so on a tie the earlier entry
      // stays.
      int d = PdmsTrunc(std::fabs(target - size(entry)));
      if (d < bestDistance) {
        bestDistance = d;
        best = entry;
      }
    }
    return best;
  };
  const wchar_t* byWidth = bestBy(candidates, record.width, PdmsEntryWidth);
  // No entry wins when all distances reach the starting limit; the first candidate then stands in,
  // so sameWidth below holds at least one entry.
  if (!byWidth) byWidth = candidates.front();
  int widthWon = PdmsEntryWidth(byWidth);
  std::vector<const wchar_t*> sameWidth;
  for (const wchar_t* entry : candidates)
    if (PdmsEntryWidth(entry) == widthWon) sameWidth.push_back(entry);
  const wchar_t* chosen = bestBy(sameWidth, record.height, PdmsEntryHeight);
  CopySpec(record.spec, chosen ? chosen : sameWidth.front());
  return true;
}

// Returns 1 when a reference was assigned and 0 for a hole, an empty table or a first entry
// without a size. The walk takes the first width not below the opening's, then the nearer height
// in that run: 1000x1000 reaches the 1200 run, stops at height 1050, and takes 1200x1050 because
// 50 is less than the 100 to 900.
int AssignOpeningSpec(STPdmsOpeningRecord& record) {
  if (record.isHole) return 0;
  if (ChooseOpeningSpec(record)) return 1;
  const PdmsSpecCatalogue& catalogue = GetPdmsSpecCatalogue();
  PdmsSpecCatalogue::Table table = OpeningTable(record);
  int count = catalogue.Count(table);
  if (count == 0) return 0;
  auto entry = [&](int i) { return catalogue.At(table, i); };
  int w = PdmsTrunc(record.width + 0.5);
  int h = PdmsTrunc(record.height + 0.5);
  int chosen = -1;
  int first = 0;
  while (first < count && PdmsEntryWidth(entry(first)) < w) ++first;
  // Wider than every entry: the last one is taken whatever the height, so a 2000 wide window gets
  // 1770x1200.
  if (first == count) {
    chosen = count - 1;
  } else {
    int runWidth = PdmsEntryWidth(entry(first));
    int k = first;
    for (; k < count; ++k) {
      // The run ended with all its heights below h, so its last entry is used: a 900x2000 window
      // gets 915x1200.
      if (PdmsEntryWidth(entry(k)) > runWidth) {
        chosen = k - 1;
        break;
      }
      if (PdmsEntryHeight(entry(k)) >= h) break;
    }
    if (chosen < 0 && k == count) {
      chosen = count - 1;
    } else if (chosen < 0) {
      if (k == 0) {
        chosen = -1;  // below the smallest entry: fall back
      } else if (PdmsEntryWidth(entry(k - 1)) != PdmsEntryWidth(entry(k))) {
        // The run's first entry is already high enough, and the entry before it has another width,
        // so there is no lower neighbour to weigh.
        chosen = k;
      } else {
        int below = std::abs(h - PdmsEntryHeight(entry(k - 1)));
        int above = std::abs(PdmsEntryHeight(entry(k)) - h);
        // Equal distances go to the higher entry.
        chosen = below < above ? k - 1 : k;
      }
    }
  }
  if (chosen >= 0) {
    CopySpec(record.spec, entry(chosen));
    return 1;
  }
  // This path alone changes the opening's size: the record takes the first entry's width and
  // height, so that it agrees with the reference. A door of 800x2000 becomes 900x2045 with the
  // built-in list.
  CopySpec(record.spec, entry(0));
  record.width = PdmsEntryWidth(entry(0));
  record.height = PdmsEntryHeight(entry(0));
  return record.width != 0 && record.height != 0 ? 1 : 0;
}

// Only shape code 4 with equal sides after rounding is matched. Sides of 599.6 and 600.3 both
// round to 600, and the first entry containing "600x600" is taken. On 0 the spec is left as it
// was.
int ChooseColumnSpec(STPdmsColumnRecord& record) {
  if (record.shapeCode != 4) return 0;
  int n = PdmsTrunc(record.size1 + 0.5);
  if (n != PdmsTrunc(record.size2 + 0.5)) return 0;
  std::wstring size = win::Format(L"%dx%d", n, n);
  const PdmsSpecCatalogue& catalogue = GetPdmsSpecCatalogue();
  int count = catalogue.Count(PdmsSpecCatalogue::kColumn);
  for (int i = 0; i < count; ++i) {
    const wchar_t* entry = catalogue.At(PdmsSpecCatalogue::kColumn, i);
    if (std::wcsstr(entry, size.c_str())) {
      CopySpec(record.spec, entry);
      return 1;
    }
  }
  return 0;
}
