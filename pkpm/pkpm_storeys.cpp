/*
 * Turns the project's floor list into storeys and standard storeys, and gives the element fillers
 * their ids and heights. The TPkpmExportData constructor fills the materials and the storey list
 * first, because later look-ups read them. AddStoreyRecords then stores the floors and works out
 * their elevations. AddStdStoreyRecords has to follow, since it reads those elevations and writes
 * its ids back into the storeys. The look-ups by storey id or floor number fall back to the first
 * storey when there is no match, and to 0 or an empty record when there are no storeys.
 */
#include "pkpm/pkpm_storeys.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <vector>

#include "common/support.h"
#include "utility/project.h"
#include "win/format.h"
#include "win/wstr.h"

using PKRECORD::STStoreyRecord;

namespace {
// A name's position here is its material id, so reordering or inserting names changes the ids
// exported. The first entry has id 0, which is also what FindMaterialId returns for an unknown
// name.
const wchar_t* const kMaterials[] = {L"无",   L"隔墙",     L"铝合金", L"钢筋混凝土", L"钢塑窗", L"金属",   L"砖",
                                     L"石材", L"玻璃门",   L"玻璃幕墙", L"木复合",   L"断桥铝", L"填充墙", L"塑形钢"};

const STStoreyRecord* FirstStorey(const TPkpmExportData& data) { return data.m_storeys.First(); }

const STStoreyRecord* StoreyById(const TPkpmExportData& data, int64_t storeyId) {
  const STStoreyRecord* found = data.m_storeys.FindById(storeyId);
  return found ? found : FirstStorey(data);
}

// Floors of one frame: the same base point and corners, compared exactly.
using FrameKey = std::array<double, 9>;
FrameKey KeyOf(const XFloorData& f) {
  const TADSGePoint3d b(f.ptBase), c2(f.ptCorner2), c1(f.ptCorner1);
  return {b.x, b.y, b.z, c2.x, c2.y, c2.z, c1.x, c1.y, c1.z};
}
// A NaN compares false with every number, which would break the ordering std::map needs, so such
// keys are kept out of the map.
bool Comparable(const FrameKey& key) {
  return std::none_of(key.begin(), key.end(), [](double v) { return std::isnan(v); });
}
}  // namespace

void AddMaterialTable(TPkpmExportData& data) {
  int64_t id = 0;
  for (const wchar_t* name : kMaterials) {
    PKRECORD::STMatrialRecord m;
    m.ID = id++;
    m.Name = name;
    data.m_materials.Insert(m);
  }
}

void AddStoreyList(TPkpmExportData& data) {
  PKRECORD::STStdStoreyList list;
  list.ID = 1;
  list.Name = L"建筑";
  list.Description = L"建筑图元";
  data.m_stdStoreyLists.Insert(list);
}

bool AddStoreyRecords(TPkpmExportData& data) {
  TDPtrList<XFloorData> floors(true);
  GetFloorData(floors);
  int64_t position = 0;
  for (const XFloorData* f : floors) {
    STStoreyRecord s;
    // The id is the place in the floor list, not the floor number: floors -1, 1, 2 get ids 0, 1,
    // 2.
    s.ID = position++;
    s.Num = win::Format(L"%d", f->nLayerNo);
    s.Name = s.Num;
    s.Height = f->dHeight;
    s.PBStoreyListID = GetFirstStoreyListId(data);
    data.m_storeys.Insert(s);
  }
  // Runs after the loop because an elevation depends on the heights of other storeys.
  CalcStoreyElevations(data);
  return !data.m_storeys.IsEmpty();
}

void CalcStoreyElevations(TPkpmExportData& data) {
  // Storeys go by floor number, ascending: a floor above ground stands on
  // the heights of floors 1 .. n-1, a basement n below the heights of
  // n .. -1. Sums run outward from the ground, once over the set.
  std::vector<STStoreyRecord*> below, above;
  data.m_storeys.ForEach([&](STStoreyRecord& s) {
    const int n = _wtoi(s.Num);
    if (n < 0) below.push_back(&s);
    else above.push_back(&s);
    s.Elevation = 0.0;
  });
  double sum = 0.0;
  // Subtracts before storing, as a basement's elevation is its own bottom: heights 3000 for -1 and
  // 4000 for -2 give -3000 and -7000.
  for (auto it = below.rbegin(); it != below.rend(); ++it) {  // -1, -2, ...
    sum -= (*it)->Height;
    (*it)->Elevation = sum;
  }
  sum = 0.0;
  // Stores before adding, so a floor stands on those below it. With heights 3000 and 3300, floor 1
  // is at 0, floor 2 at 3000 and floor 3 at 6300. Floor 0 adds nothing to the sum, nor does a
  // number missing from the list.
  for (STStoreyRecord* s : above) {  // 0, 1, 2, ...
    const int n = _wtoi(s->Num);
    s->Elevation = n > 0 ? sum : 0.0;
    if (n >= 1) sum += s->Height;
  }
}

void AddStdStoreyRecords(TPkpmExportData& data) {
  TDPtrList<XFloorData> floors(true);
  GetFloorData(floors);
  const int count = floors.GetCount();
  // The floors of each frame, in order: a frame starts a group once, since
  // its group reaches its last floor.
  // A frame with a point not a number is the same as none (as == has it).
  std::map<FrameKey, std::vector<int>> byFrame;
  for (int j = 0; j < count; ++j)
    if (Comparable(KeyOf(*floors[j]))) byFrame[KeyOf(*floors[j])].push_back(j);
  int i = 0;
  while (i < count) {
    const FrameKey key = KeyOf(*floors[i]);
    const std::vector<int> alone{i};
    const std::vector<int>& same = Comparable(key) ? byFrame[key] : alone;
    std::vector<const XFloorData*> group;
    // Takes the frame's floors from position i on. The binary search relies on the positions
    // having been added in ascending order.
    for (auto it = std::lower_bound(same.begin(), same.end(), i); it != same.end(); ++it) group.push_back(floors[*it]);
    const int last = same.back();
    // A floor alone in its frame gets no standard storey, and its storey row is left as it was.
    if (group.size() >= 2) {
      // Named by places in the list counted from 1: three floors at positions 2, 3, 4 give "3-5".
      // They share the name, but each gets its own row and id.
      const CString name = win::Format(L"%d-%d", i + 1, i + static_cast<int>(group.size()));
      for (const XFloorData* f : group) {
        PKRECORD::STStdStorey std;
        std.ID = g_pkpmCounters.nextStdStorey;
        std.Name = name;
        std.PBStoreyListID = GetFirstStoreyListId(data);
        std.Elevation = GetStoreyElevation(data, FindStoreyIdByFloorNumber(data, f->nLayerNo));
        std.Height = f->dHeight;
        std.Num = f->nLayerNo;
        SetStoreyStdStoreyId(data, f->nLayerNo, std.ID);
        data.m_stdStoreys.Insert(std);
        // Raised last, since the row and the storey that points to it must carry the same id.
        ++g_pkpmCounters.nextStdStorey;
      }
    }
    i = last + 1;
  }
}

void AddProjectInfoRecord(TPkpmExportData& data) {
  PKRECORD::STProjectInfoRecord info;
  info.ID = 1;
  info.SoftWare = ReadIniValue(L"Product", L"CName");
  CString name;
  if (g_project.GetProjectName(name)) info.ProjectName = name;
  info.BaseElevation = 0.0;
  data.m_projectInfos.Insert(info);
}

void AddBuildingRecord(TPkpmExportData& data) {
  PKRECORD::STBuildingRecord building;
  building.ID = 1;
  data.m_buildings.Insert(building);
}

int64_t GetStdStoreyIdOfStorey(const TPkpmExportData& data, int64_t storeyId) {
  const STStoreyRecord* s = StoreyById(data, storeyId);
  return s ? s->PBStdStoreyID : 0;
}

STStoreyRecord FindStoreyById(const TPkpmExportData& data, int64_t storeyId) {
  const STStoreyRecord* s = StoreyById(data, storeyId);
  return s ? *s : STStoreyRecord();
}

double GetStoreyElevation(const TPkpmExportData& data, int64_t storeyId) {
  const STStoreyRecord* s = StoreyById(data, storeyId);
  return s ? s->Elevation : 0.0;
}

double GetStoreyZ(const TPkpmExportData& data, int64_t storeyId, double z) {
  // With the storey at 3000 and the floor inserted at 6000, a z of 6900 is 900 above its floor and
  // becomes 3900.
  return GetStoreyElevation(data, storeyId) + (z - data.m_floorLevel);
}

void SetPointToStoreyElevation(const TPkpmExportData& data, TADSGePoint3d& point, int64_t storeyId) {
  point.z = GetStoreyZ(data, storeyId, point.z);
}

void SetOutlineElevation(const TPkpmExportData& data, QZGePoly2D& outline, int64_t storeyId) {
  if (outline.GetNodeNum() == 0) return;
  // Worked out before the loop, which overwrites the first node too; an outline without nodes has
  // no z to start from and returns above.
  const double z = GetStoreyZ(data, storeyId, outline.GetPoint(0).z);
  for (int i = 0; i < outline.GetNodeNum(); ++i) outline.GetNode(i).point.z = z;
}

int64_t FindStoreyIdByFloorNumber(const TPkpmExportData& data, int number) {
  const STStoreyRecord* found = data.m_storeys.FindByNumber(number);
  if (!found) found = FirstStorey(data);
  return found ? found->ID : 0;
}

void SetStoreyStdStoreyId(TPkpmExportData& data, int number, int64_t stdStoreyId) {
  // No fallback to the first storey here, unlike the look-ups: an unknown number must not
  // overwrite another storey's id.
  if (STStoreyRecord* s = data.m_storeys.FindByNumber(number)) s->PBStdStoreyID = stdStoreyId;
}

int64_t GetFirstStoreyListId(const TPkpmExportData& data) {
  int64_t id = 0;
  bool first = true;
  data.m_stdStoreyLists.ForEach([&](const PKRECORD::STStdStoreyList& l) {
    // ForEach visits the whole set, so the flag keeps the first id from being replaced by later
    // ones.
    if (first) id = l.ID;
    first = false;
  });
  return id;
}

int64_t FindMaterialId(const TPkpmExportData& data, const CString& name) {
  // Materials are searched by key, the name followed by "-", not by the bare name.
  const PKRECORD::STMatrialRecord* m = data.m_materials.Find(name + L"-");
  return m ? m->ID : 0;
}

CString ReadIniValue(const wchar_t* section, const wchar_t* key) {
  CString value;
  if (!ReadQrnIni(section, key, value)) value.Empty();
  return value;
}

TPkpmExportData::TPkpmExportData() {
  AddMaterialTable(*this);
  AddStoreyList(*this);
  m_nextProfileId = 1;
}
