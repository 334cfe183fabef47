#include "pkpm/pkpm_dialog.h"

#include <algorithm>

#include "common/file_name.h"
#include "common/resource_scope.h"
#include "common/support.h"
#include "host/adsdef.h"
#include "kernel/selection.h"
#include "pkpm/commands.h"
#include "pkpm/pkpm_fillers.h"
#include "pkpm/pkpm_storeys.h"
#include "utility/project.h"
#include "win/filedialog.h"
#include "win/format.h"
#include "win/path.h"
#include "win/safewrite.h"
#include "win/wstr.h"

TPkpmExportData* g_pCurPkpmData = nullptr;
int32_t g_nPkpmFloorIndex = 0;

namespace {
using Filler = bool (*)(TPkpmExportData&, int64_t, const TEntitySet&);
// Tried in this order until one takes the entity.
const Filler kElementFillers[] = {AddWallRecord,    AddCurtainWallRecord, AddColumnRecord, AddRailingRecord,
                                  AddRoofRecord,    AddRoomRecord,        AddSlabRecord,   AddStairRecord};

// Clears the running export's globals on every path out of it.
struct TPkpmExportScope {
  explicit TPkpmExportScope(TPkpmExportData& data) {
    g_nPkpmFloorIndex = 0;
    g_pCurPkpmData = &data;
  }
  ~TPkpmExportScope() { g_pCurPkpmData = nullptr; }
};
}  // namespace

IMPLEMENT_DYNAMIC(QZ2PkpmDlg, CQZExportDlg)
BEGIN_MESSAGE_MAP(QZ2PkpmDlg, CQZExportDlg)
ON_BN_CLICKED(1028, OnExportPkpm)
END_MESSAGE_MAP()

QZ2PkpmDlg::QZ2PkpmDlg() : CQZExportDlg(nullptr) { m_strTitle = L"岚峤模型导出到PKPM"; }

QZ2PkpmDlg::~QZ2PkpmDlg() = default;

CString QZ2PkpmDlg::GetPkpmTemplatePath() {
  const CString path = GetSupportFolder() + L"QZ2PKPM.db";
  if (_waccess(path, 0) == 0 && !win::IsDirectory(path.str())) return path;
  AfxMessageBox(L"模板文件不存在！");
  return CString();
}

void QZ2PkpmDlg::OnExportPkpm() {
  const CString templatePath = GetPkpmTemplatePath();
  if (templatePath.IsEmpty()) return;
  const CString project = g_project.GetFileFullName();
  const CString folder = project.Left(std::max(LastPathSeparator(project), 0)) + L"\\";
  // No overwrite prompt from the file dialog: it would ask about the name
  // typed, and the file replaced is the .db of that name.
  CFileDialog file(FALSE, nullptr, nullptr, OFN_HIDEREADONLY, L"sqlite文件|*.db||", this, 0, FALSE);
  file.m_ofn.lpstrInitialDir = folder;
  if (file.DoModal() != IDOK) return;
  const CString chosen = file.GetPathName();
  const CString target = chosen.Left(std::max(LastPathSeparator(chosen), 0)) + L"\\" + file.GetFileTitle() + L".db";
  // The export reads the template, the project and its drawings: none of
  // them may be what it replaces.
  CString input = win::IsSameFile(target.str(), templatePath.str()) ? templatePath : g_project.FindInput(target);
  if (!input.IsEmpty()) {
    AfxMessageBox(win::Format(L"%s 是导出要读取的文件，不能作为导出目标。", input.GetString()).c_str());
    return;
  }
  if (_waccess(target, 0) == 0 &&
      AfxMessageBox(win::Format(L"%s 已存在。\n要替换它吗？", target.GetString()).c_str(), MB_YESNO) != IDYES)
    return;
  // The database is built from the template in memory and replaces the
  // target at the end; a folder that takes no file is found out now.
  {
    win::TSafeFile probe;
    if (!probe.Open(target.str())) {
      AfxMessageBox(L"拷贝模板文件失败！");
      return;
    }
  }
  {
    TPkpmExportScope running(m_data);
    // The fillers look up the storeys' elevations and standard storeys.
    AddStoreyRecords(m_data);
    AddStdStoreyRecords(m_data);
    AddProjectInfoRecord(m_data);
    AddBuildingRecord(m_data);
    m_pfnOnFloorLoaded = &QZ2PkpmDlg::ExportFloorEntities;
    const size_t before = m_floorRecords.size();
    AssembleFloors();
    // A floor passed over is missing from the database: say which.
    for (size_t i = before; i < m_floorRecords.size(); ++i)
      if (m_floorRecords[i]->entities.Length() == 0)
        acutPrintf(L"\n楼层 %d 的图纸 %s 无法读取或没有图元，未导出。", m_floorRecords[i]->floor.nLayerNo,
                   m_floorRecords[i]->floor.strDwgFile.GetString());
    WritePkpmDatabase(m_data, target, templatePath);
  }
  CDialog::OnOK();
}

void QZ2PkpmDlg::ExportFloorEntities(TPickEntSet* entities, ExportFloorRecord* floor) {
  TPkpmExportData* data = g_pCurPkpmData;
  if (!data || !entities) return;
  CollectAxisLabels(*data, *entities);
  // The storey of the floor's own number: a floor passed over before it
  // must not shift the floors after it onto the storey below.
  const int64_t storeyId = floor ? FindStoreyIdByFloorNumber(*data, floor->floor.nLayerNo) : g_nPkpmFloorIndex;
  // Every floor is inserted at one level: heights are taken from there.
  data->m_floorLevel = floor ? floor->insertedAt.z : 0.0;
  for (int i = 0; i < entities->Length(); ++i) {
    const TEntitySet entity = (*entities)[i];
    AddAxisRecords(*data, storeyId, entity);
    for (Filler filler : kElementFillers)
      if (filler(*data, storeyId, entity)) break;
  }
  // Openings refer to their host wall's row.
  for (int i = 0; i < entities->Length(); ++i) AddOpeningRecords(*data, storeyId, (*entities)[i]);
  ++g_nPkpmFloorIndex;
}

void qz2pkpm() {
  TModuleResourceScope resources;
  QZ2PkpmDlg dialog;
  dialog.DoModal();
}
