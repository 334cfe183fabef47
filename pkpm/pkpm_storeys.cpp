#include "pkpm/pkpm_storeys.h"

#include "common/support.h"
#include "utility/project.h"
#include "win/format.h"
#include "win/wstr.h"

using PKRECORD::STStoreyRecord;

namespace {
const wchar_t* const kMaterials[] = {L"无",   L"隔墙",     L"铝合金", L"钢筋混凝土", L"钢塑窗", L"金属",   L"砖",
                                     L"石材", L"玻璃门",   L"玻璃幕墙", L"木复合",   L"断桥铝", L"填充墙", L"塑形钢"};

const STStoreyRecord* FirstStorey(const TPkpmExportData& data) {
  const STStoreyRecord* first = nullptr;
  data.m_storeys.ForEach([&](const STStoreyRecord& s) {
    if (!first) first = &s;
  });
  return first;
}

const STStoreyRecord* StoreyById(const TPkpmExportData& data, int64_t storeyId) {
  const STStoreyRecord* found = nullptr;
  data.m_storeys.ForEach([&](const STStoreyRecord& s) {
    if (!found && s.ID == storeyId) found = &s;
  });
  return found ? found : FirstStorey(data);
}

bool SameFrame(const XFloorData& a, const XFloorData& b) {
  return TADSGePoint3d(a.ptBase) == TADSGePoint3d(b.ptBase) &&
         TADSGePoint3d(a.ptCorner2) == TADSGePoint3d(b.ptCorner2) &&
         TADSGePoint3d(a.ptCorner1) == TADSGePoint3d(b.ptCorner1);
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
    s.ID = position++;
    s.Num = win::Format(L"%d", f->nLayerNo);
    s.Name = s.Num;
    s.Height = f->dHeight;
    s.PBStoreyListID = GetFirstStoreyListId(data);
    data.m_storeys.Insert(s);
  }
  CalcStoreyElevations(data);
  return !data.m_storeys.IsEmpty();
}

void CalcStoreyElevations(TPkpmExportData& data) {
  // Floor number -> height of the stored storeys, ascending.
  std::map<int, double> heights;
  data.m_storeys.ForEach([&](const STStoreyRecord& s) { heights[_wtoi(s.Num)] = s.Height; });
  data.m_storeys.ForEach([&](STStoreyRecord& s) {
    const int n = _wtoi(s.Num);
    double sum = 0.0;
    for (const auto& [number, height] : heights) {
      if (n > 0 && number >= 1 && number < n) sum += height;
      if (n < 0 && number >= n && number <= -1) sum -= height;
    }
    s.Elevation = sum;
  });
}

void AddStdStoreyRecords(TPkpmExportData& data) {
  TDPtrList<XFloorData> floors(true);
  GetFloorData(floors);
  const int count = floors.GetCount();
  int i = 0;
  while (i < count) {
    const XFloorData& start = *floors[i];
    std::vector<const XFloorData*> group{&start};
    int last = i;
    for (int j = i + 1; j < count; ++j)
      if (SameFrame(start, *floors[j])) {
        group.push_back(floors[j]);
        last = j;
      }
    if (group.size() >= 2) {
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

void SetPointToStoreyElevation(const TPkpmExportData& data, TADSGePoint3d& point, int64_t storeyId) {
  point.z = GetStoreyElevation(data, storeyId);
}

void SetOutlineElevation(const TPkpmExportData& data, QZGePoly2D& outline, int64_t storeyId) {
  if (outline.GetNodeNum() == 0) return;
  const double z = GetStoreyElevation(data, storeyId) + outline.GetPoint(0).z;
  for (int i = 0; i < outline.GetNodeNum(); ++i) outline.GetNode(i).point.z = z;
}

int64_t FindStoreyIdByFloorNumber(const TPkpmExportData& data, int number) {
  const STStoreyRecord* found = nullptr;
  data.m_storeys.ForEach([&](const STStoreyRecord& s) {
    if (!found && _wtoi(s.Num) == number) found = &s;
  });
  if (!found) found = FirstStorey(data);
  return found ? found->ID : 0;
}

void SetStoreyStdStoreyId(TPkpmExportData& data, int number, int64_t stdStoreyId) {
  bool done = false;
  data.m_storeys.ForEach([&](STStoreyRecord& s) {
    if (!done && _wtoi(s.Num) == number) {
      s.PBStdStoreyID = stdStoreyId;
      done = true;
    }
  });
}

int64_t GetFirstStoreyListId(const TPkpmExportData& data) {
  int64_t id = 0;
  bool first = true;
  data.m_stdStoreyLists.ForEach([&](const PKRECORD::STStdStoreyList& l) {
    if (first) id = l.ID;
    first = false;
  });
  return id;
}

int64_t FindMaterialId(const TPkpmExportData& data, const CString& name) {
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
