/*
 * Checks the floor table of the open project and can put the project's floor drawings into the
 * current drawing for an export callback. The check runs its tests in a fixed order and stops at
 * the first fault, whose messages go to a .chk file named after the project file. A pass enables
 * button 1028 and stores the project's load serial, which ContinueModal compares later so that the
 * pass ends with a change of project. AssembleFloors takes its floors from the kernel's own floor
 * data, not from the check, and keeps one record per floor until the dialog is destroyed.
 */
#include "export/export_dialog.h"

#include <algorithm>
#include <map>
#include <set>

#include "common/file_name.h"
#include "host/acdb.h"
#include "kernel/qrnexport.h"
#include "kernel/qzge.h"
#include "win/file.h"
#include "win/format.h"
#include "win/path.h"

namespace {
const wchar_t kFloorGroup[] = L"楼层";
// Gaps listed at most; a floor table with more is plainly broken.
const int kMaxGapsListed = 1000;

// Items of other types fail the cast and are left out. The pointers still belong to the group, so
// they hold only while it does.
std::vector<const TProjectFloor*> FloorEntries(const TProjectGroup& group) {
  std::vector<const TProjectFloor*> out;
  for (int i = 0; i < group.GetCount(); ++i)
    if (const auto* f = dynamic_cast<const TProjectFloor*>(group.GetItem(i))) out.push_back(f);
  return out;
}

// Entries that do not read are skipped here without a message, and repeated numbers stay in the
// list. The duplicate check counts on the repeats.
std::vector<int> AllFloorNumbers(const std::vector<const TProjectFloor*>& entries) {
  std::vector<int> all, numbers;
  for (const auto* f : entries)
    if (f->GetLayerIndexList(numbers)) all.insert(all.end(), numbers.begin(), numbers.end());
  return all;
}

CString JoinNumbers(const std::vector<int>& numbers, const wchar_t* separator) {
  CString text;
  for (size_t i = 0; i < numbers.size(); ++i) {
    if (i) text += separator;
    text.AppendFormat(L"%d", numbers[i]);
  }
  return text;
}

// Each check gives true when it found a fault, with its text in `messages`.
bool CheckFloorFiles(const std::vector<const TProjectFloor*>& entries, CString& messages) {
  // The loop goes on after a fault, so one run lists all missing drawings. A directory of the
  // drawing's name counts as missing too.
  bool fault = false;
  for (const auto* f : entries) {
    CString full = g_project.GetDwgFullName(f->GetName()), found;
    if (QrnExport::FindFile(full, found) && !win::IsDirectory(found.str())) continue;
    messages += L"缺少层号" + f->GetLayerNo() + L"对应的标准层文件" + full + L"！\n";
    fault = true;
  }
  return fault;
}

// An entry whose number text does not read stands for no floor: its
// drawing would be dropped from the export without a word.
bool CheckFloorNumberTexts(const std::vector<const TProjectFloor*>& entries, CString& messages) {
  CString labels;
  std::vector<int> numbers;
  for (const auto* f : entries) {
    if (f->GetLayerIndexList(numbers)) continue;
    if (!labels.IsEmpty()) labels += L"，";
    labels += L"“" + f->GetLayerNo() + L"”";
  }
  if (labels.IsEmpty()) return false;
  messages = L"层号" + labels + L"无法识别！\n";
  return true;
}

bool CheckFloorNumberDuplicates(const std::vector<const TProjectFloor*>& entries, CString& messages) {
  // The map keeps its keys sorted, so repeated numbers are listed in ascending order. Entries that
  // read as {1,2,3} and {3,4} give counts[3] = 2: the first line names 3, and the loop below then
  // names the second entry. A number given twice inside one entry is reported the same way.
  std::map<int, int> counts;
  for (int n : AllFloorNumbers(entries)) ++counts[n];
  std::vector<int> twice;
  for (const auto& [n, count] : counts)
    if (count > 1) twice.push_back(n);
  if (twice.empty()) return false;
  messages = L"层号" + JoinNumbers(twice, L"，") + L"出现重复定义！\n";
  // The export keeps the first entry of a number: name each later one.
  std::set<int> seen;
  std::vector<int> numbers;
  for (const auto* f : entries) {
    if (!f->GetLayerIndexList(numbers)) continue;
    std::vector<int> again;
    for (int n : numbers)
      if (!seen.insert(n).second) again.push_back(n);
    if (!again.empty())
      messages += L"层号" + f->GetLayerNo() + L"（" + f->GetName() + L"）中的层号" + JoinNumbers(again, L"，") +
                  L"与前面的楼层重复！\n";
  }
  return true;
}

// Finds the numbers missing between the lowest and the highest floor. From {-2,1,4} the gaps are
// -1, 2 and 3. Zero is passed over because floor -1 is followed by floor 1.
bool CheckFloorNumberSequence(const std::vector<const TProjectFloor*>& entries, CString& messages) {
  std::vector<int> numbers = AllFloorNumbers(entries);
  if (numbers.empty()) {
    messages = L"无楼层信息！";
    return true;
  }
  // Neighbours are compared below and zero is looked up by binary search, so both need the list
  // sorted.
  std::sort(numbers.begin(), numbers.end());
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  std::vector<int> gaps;
  bool more = false;
  for (size_t i = 0; i + 1 < numbers.size() && !more; ++i) {
    for (long long n = static_cast<long long>(numbers[i]) + 1; n < numbers[i + 1]; ++n) {
      if (n == 0) continue;
      // Tested before the push, so exactly 1000 gaps are listed without an ellipsis; the 1001st
      // sets `more`, which ends the outer loop as well.
      if (static_cast<int>(gaps.size()) == kMaxGapsListed) {
        more = true;
        break;
      }
      gaps.push_back(static_cast<int>(n));
    }
  }
  bool zero = std::binary_search(numbers.begin(), numbers.end(), 0);
  if (!gaps.empty()) messages = L"楼层层号" + JoinNumbers(gaps, L",") + (more ? L",…" : L"") + L"遗漏！\n";
  // Appended, so that a table with both gaps and a floor 0 reports both.
  if (zero) messages += L"楼层层号0无效！\n";
  return !gaps.empty() || zero;
}

bool CheckFloorHeights(const std::vector<const TProjectFloor*>& entries, CString& messages) {
  CString labels;
  for (const auto* f : entries) {
    // Zero and negative heights count as missing, and so does a NaN, since its comparison is
    // false.
    if (f->GetHeight() >= 1e-6) continue;
    if (!labels.IsEmpty()) labels += L"，";
    labels += f->GetLayerNo();
  }
  if (labels.IsEmpty()) return false;
  messages = L"层号" + labels + L"遗漏层高定义！\n";
  return true;
}

// Reads a floor drawing into a side database; null when it does not read.
std::unique_ptr<AcDbDatabase> ReadFloorDrawing(const wchar_t* path) {
  // The first false leaves out the default drawing, as readDwgFile needs an empty database to
  // fill.
  auto side = std::make_unique<AcDbDatabase>(false, false);
  if (side->readDwgFile(path, 3 /* read, all share */, false, nullptr) != Acad::eOk) return nullptr;
  return side;
}

// Inserts the side database into the working one under `move`; true when
// that added at least one entity, which `entities` then holds.
bool InsertSideDatabase(AcDbDatabase& side, const AcGeMatrix3d& move, TPickEntSet& entities) {
  AcDbDatabase* working = acdbHostApplicationServices()->workingDatabase();
  if (!working) return false;
  entities.Free();
  entities.IncludeBegin();
  // The last false gives up the source database, so its objects may be moved instead of copied.
  // Both callers drop `side` right afterwards and must not read from it again.
  Acad::ErrorStatus es = working->insert(move, &side, false);
  // Ends the recording before the result is looked at, so that a failed insert does not leave it
  // open.
  entities.IncludeEnd();
  if (es != Acad::eOk) {
    entities.Free();
    return false;
  }
  return entities.Length() > 0;
}

bool InsertFloorDrawing(const wchar_t* path, const AcGePoint3d& at, TPickEntSet& entities) {
  if (!acdbHostApplicationServices()->workingDatabase()) return false;
  auto side = ReadFloorDrawing(path);
  if (!side) return false;
  // The drawing's own insertion base is the point that lands on `at`.
  return InsertSideDatabase(*side, TADSGePoint3d::GetMoveMatrix(side->insbase(), at), entities);
}

bool InsertFramedFloorDrawing(const wchar_t* path, const AcGePoint3d& base, const AcGePoint3d& corner1,
                              const AcGePoint3d& corner2, const AcGePoint3d& at, TPickEntSet& entities) {
  if (!acdbHostApplicationServices()->workingDatabase()) return false;
  auto side = ReadFloorDrawing(path);
  if (!side) return false;
  // Done in the side database before the insert, so what is erased does not enter the working
  // drawing. The move then starts from the caller's `base`, not from the drawing's insertion base.
  QrnExport::EraseEntityFromDatabase(side.get(), corner1, corner2);
  return InsertSideDatabase(*side, TADSGePoint3d::GetMoveMatrix(base, at), entities);
}
}  // namespace

IMPLEMENT_DYNAMIC(CQZExportDlg, CDialog)
BEGIN_MESSAGE_MAP(CQZExportDlg, CDialog)
ON_BN_CLICKED(1027, OnDataCheck)
ON_MESSAGE(WM_USER + 100, OnRefreshProject)
END_MESSAGE_MAP()

CQZExportDlg::CQZExportDlg(CWnd* parent) : CDialog(IDD, parent), m_strTitle(L"岚峤模型导出") {}

CQZExportDlg::~CQZExportDlg() {
  for (ExportFloorRecord* r : m_floorRecords) delete r;
  m_floorRecords.clear();
  // Another dialog may have registered itself since; its entry is left alone.
  if (g_project.GetCurrentDialog() == this) g_project.SetCurrentDialog(nullptr);
}

void CQZExportDlg::DoDataExchange(CDataExchange* pDX) { DDX_Control(pDX, 1026, m_cbProject); }

BOOL CQZExportDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowText(m_strTitle);
  RefreshProjectName();
  // ContinueModal switches the check button on once a project is loaded, and a passed check
  // switches on 1028.
  SetControlEnabled(1027, false);
  SetControlEnabled(1028, false);
  UpdateData(FALSE);
  g_project.SetCurrentDialog(this);
  return TRUE;
}

// The modal loop calls this again and again while the dialog is open, so the buttons follow the
// project without a message being sent.
BOOL CQZExportDlg::ContinueModal() {
  SetControlEnabled(1027, m_cbProject.m_bProjectLoaded);
  // A check holds for the project it ran on: another project (or a failed
  // load) needs its own check before it can be exported.
  if (m_nCheckedSerial && (!m_cbProject.m_bProjectLoaded || g_project.GetLoadSerial() != m_nCheckedSerial)) {
    m_nCheckedSerial = 0;
    SetControlEnabled(1028, false);
  }
  return CDialog::ContinueModal();
}

LRESULT CQZExportDlg::OnRefreshProject(WPARAM, LPARAM) {
  RefreshProjectName();
  return 1;
}

void CQZExportDlg::RefreshProjectName() {
  CString name, row = L"导出工程";
  bool open = g_project.GetProjectName(name);
  if (open) {
    // The row shows the name up to its first dot: "a.b.c" becomes "a". Without an open project it
    // shows the placeholder text.
    int dot = name.Find(L'.');
    row = dot < 0 ? name : name.Left(dot);
  }
  m_cbProject.m_bProjectLoaded = open;
  SendDlgItemMessage(1026, CB_RESETCONTENT);
  SendDlgItemMessage(1026, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.GetString()));
  SendDlgItemMessage(1026, CB_SETCURSEL, 0);
}

void CQZExportDlg::SetControlEnabled(int id, bool enable) {
  CWnd* control = GetDlgItem(id);
  // Acts on a change of state alone, since ContinueModal calls this repeatedly and needless calls
  // could make the button flicker.
  if (control && (control->IsWindowEnabled() != 0) != enable) control->EnableWindow(enable);
}

void CQZExportDlg::SetStatusText(const wchar_t* text) {
  if (CWnd* status = GetDlgItem(1029)) status->SetWindowText(text);
}

bool CQZExportDlg::CheckProjectFloors(CString& messages) {
  const TProjectGroup* group = g_project.GetGroup(kFloorGroup);
  if (!group) {
    messages = L"无法获取楼层信息！\n";
    return false;
  }
  auto entries = FloorEntries(*group);
  // The order matters: the later checks skip entries that do not read, so the number texts must
  // have passed first. A table without entries gets through the first three checks and is caught
  // by the sequence check.
  return !CheckFloorFiles(entries, messages) && !CheckFloorNumberTexts(entries, messages) &&
         !CheckFloorNumberDuplicates(entries, messages) &&
         !CheckFloorNumberSequence(entries, messages) && !CheckFloorHeights(entries, messages);
}

CString CQZExportDlg::MakeCheckReportPath() {
  CString path = g_project.GetFileFullName();
  // An empty path makes WriteCheckReport return without writing.
  if (path.IsEmpty()) return path;
  return WithFileExtension(path, L".chk");
}

void CQZExportDlg::WriteCheckReport(const wchar_t* path, const CString& messages) {
  if (!path || !*path) return;
  CStdioFile file;
  if (!file.Open(path, CFile::modeCreate | CFile::modeWrite | CFile::typeText)) return;
  file.WriteString(messages);
  file.Close();
}

void CQZExportDlg::OnDataCheck() {
  SetStatusText(L"正在进行数据检查…");
  CString messages;
  if (CheckProjectFloors(messages)) {
    SetControlEnabled(1028, true);
    // Ties the pass to this load of the project; loading again changes the serial and calls for a
    // new check.
    m_nCheckedSerial = g_project.GetLoadSerial();
    SetStatusText(L"数据正确！");
  } else {
    WriteCheckReport(MakeCheckReportPath(), messages);
    SetStatusText(L"工程楼层信息有错，请查看错误文件！");
  }
}

void CQZExportDlg::AssembleFloors() {
  if (!acdbHostApplicationServices()->workingDatabase()) return;
  TDPtrList<XFloorData> floors(true);
  if (GetFloorData(floors) != RTNORM || CheckFloorData(floors) != RTNORM) return;
  // Every floor goes to the bottom of the lowest basement.
  double bottom = 0.0;
  // Basements of 3000 and 3600 give a bottom of -6600; without basements it stays 0.
  for (const XFloorData* f : floors)
    if (f->nLayerNo < 0) bottom -= f->dHeight;
  const AcGePoint3d at(0.0, 0.0, bottom);
  TPickEntSet all(3);
  for (const XFloorData* f : floors) {
    auto* record = new ExportFloorRecord;
    record->floor = *f;
    record->insertedAt = at;
    // Stored before the insert, so a floor whose drawing fails still has a record, with no
    // entities, and the destructor frees it.
    m_floorRecords.push_back(record);
    bool inserted = f->bRegion ? InsertFramedFloorDrawing(f->strDwgFile, f->ptBase, f->ptCorner1, f->ptCorner2, at,
                                                          record->entities)
                               : InsertFloorDrawing(f->strDwgFile, at, record->entities);
    if (!inserted) continue;
    // Copied before the callback, which gets the floor's set by pointer and may change it; the
    // erase at the end still covers what was inserted.
    for (int i = 0; i < record->entities.Length(); ++i) all.Append(record->entities[i]);
    if (m_pfnOnFloorLoaded) m_pfnOnFloorLoaded(&record->entities, record);
  }
  // Earlier floors stay in the drawing until here. Afterwards the sets in the records refer to
  // erased entities, so a callback must take what it needs while it runs.
  all.Erase();
}
