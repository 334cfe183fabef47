// Command qz2pdms: the floor table of a building and its export as one
// PDMS command macro.
#include <cwctype>
#include <memory>
#include <vector>

#include "common/file_name.h"
#include "common/resource_scope.h"
#include "pdms/commands.h"
#include "host/acdb.h"
#include "host/aced.h"
#include "host/acedads.h"
#include "host/acdocman.h"
#include "host/dbents.h"
#include "host/dbsymtb.h"
#include "win/wstr.h"
#include "pdms/floor_writer.h"
#include "pdms/macro_writer.h"
#include "pdms/pdms_records.h"
#include "win/afx.h"
#include "win/controls.h"
#include "win/dialog.h"
#include "win/file.h"
#include "win/filedialog.h"
#include "win/format.h"
#include "win/safewrite.h"

// Reads a number from the elevation text of a floor row without regard to the locale. Digits go to
// the integer part, the fraction or the exponent depending on the state reached so far. A minus
// sign counts only as the first character, and empty text gives 0.
double ParseWideDouble(const wchar_t* text) {
  enum { kInteger, kFraction, kExponent } state = kInteger;
  bool negative = false, negativeExponent = false;
  double ip = 0, fp = 0, scale = 1.0;
  int e = 0;
  const wchar_t* p = text;
  if (*p == L'-') { negative = true; ++p; }
  for (; *p; ++p) {
    const wchar_t c = *p;
    if (c >= L'0' && c <= L'9') {
      const int d = c - L'0';
      // The fraction is gathered as a whole number, with the power of ten to divide it by kept in
      // scale. "3000.25" ends with ip 3000, fp 25 and scale 100, which makes 3000.25.
      if (state == kInteger) ip = ip * 10 + d;
      else if (state == kFraction) { scale *= 10; fp = fp * 10 + d; }
      else e = e * 10 + d;
    } else if (c == L'e' || c == L'E') {
      if (!p[1]) break;
      if (p[1] == L'-') negativeExponent = true;
      ++p;
      if (!p[1]) break;
      if (state == kFraction) state = kExponent;
    } else if (state == kInteger) {
      // The first other character after the integer digits starts the fraction, so a point and a
      // comma both work as the decimal sign.
      state = kFraction;
    } else {
      break;
    }
  }
  double value = ip + fp / scale;
  for (int i = 0; i < e; ++i) value = negativeExponent ? value / 10 : value * 10;
  return negative ? -value : value;
}

// Asks for one new floor. OnNewFloor replaces the elevation before showing the dialog and reads
// both values back after IDOK.
class CFloorDlg : public CDialog {
 public:
  CFloorDlg() : CDialog(141) {}
  double m_elevation = 3000.0;
  double m_height = 3000.0;

 protected:
  void DoDataExchange(CDataExchange* pDX) override {
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, 109, m_elevation);
    DDX_Text(pDX, 108, m_height);
  }
};

class CCopyFloorsDlg : public CDialog {
 public:
  CCopyFloorsDlg() : CDialog(140) {}
  int m_nCopies = 2;

 protected:
  void DoDataExchange(CDataExchange* pDX) override {
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, 109, m_nCopies);
  }
  // Replaces the base handler so that the count is checked while the dialog is still open. Text
  // that is no number fails in UpdateData, and 0 or less brings up the message; in both cases the
  // user can correct the entry.
  void OnOK() override {
    if (!UpdateData(TRUE)) return;
    if (m_nCopies < 1) {
      AfxMessageBox(L"复制层数不能小于1!");
      return;
    }
    EndDialog(IDOK);
  }
};

// The list control itself is the floor table: no other copy of the rows exists, and ExportPdms
// parses the cell texts back. Column 0 is the row number, 1 the storey height, 2 the elevation and
// 3 the content, which is either a drawing path or entity ids joined by ";".
class CQZ2PDMSDlg : public CDialog {
 public:
  CQZ2PDMSDlg() : CDialog(142) {}
  CString m_strSiteName = L"Quorlen";
  CListCtrl m_list;
  int m_bNoSite = 0;

 protected:
  void DoDataExchange(CDataExchange* pDX) override {
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, 107, m_strSiteName);
    DDX_Control(pDX, 100, m_list);
    DDX_Check(pDX, 110, m_bNoSite);
  }
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    // The time text is added after the base call has already filled the controls, so a second
    // UpdateData(FALSE) is needed to show the full name. The base call also attaches m_list, which
    // must happen before columns can be inserted.
    m_strSiteName += PdmsTimeText().c_str();
    UpdateData(FALSE);
    m_list.SetExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    m_list.InsertColumn(0, L"序号", LVCFMT_LEFT, 80);
    m_list.InsertColumn(1, L"层之间高度", LVCFMT_LEFT, 100);
    m_list.InsertColumn(2, L"本楼层标高", LVCFMT_LEFT, 100);
    m_list.InsertColumn(3, L"实体或文件", LVCFMT_LEFT, 200);
    return TRUE;
  }

  int SelectedRow() const {
    POSITION pos = m_list.GetFirstSelectedItemPosition();
    return pos ? m_list.GetNextSelectedItem(pos) : -1;
  }
  // Keeps column 0 equal to the row index plus one. The messages of ExportPdms name floors by that
  // number, so each insertion or deletion inside the table has to end with this call.
  void Renumber() {
    for (int i = 0; i < m_list.GetItemCount(); ++i) m_list.SetItemText(i, 0, win::Format(L"%d", i + 1).c_str());
  }
  void OnNewFloor() {
    CFloorDlg floor;
    // Proposes an elevation from the number of rows already present, at 3000 a storey: with two
    // rows in the table the third floor is offered 6000.
    floor.m_elevation = m_list.GetItemCount() * 3000.0;
    if (floor.DoModal() != IDOK) return;
    const int row = m_list.GetItemCount();
    m_list.InsertItem(row, win::Format(L"%d", row + 1).c_str(), 0);
    // Height and elevation are stored as whole numbers, so 3000.9 becomes "3000" and the export
    // later sees 3000.
    m_list.SetItemText(row, 1, win::Format(L"%d", PdmsTrunc(floor.m_height)).c_str());
    m_list.SetItemText(row, 2, win::Format(L"%d", PdmsTrunc(floor.m_elevation)).c_str());
    m_list.SetItemText(row, 3, L"");
    m_list.SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
  }
  void OnCopyFloors() {
    const int s = SelectedRow();
    if (s < 0) return;
    CCopyFloorsDlg copies;
    if (copies.DoModal() != IDOK) return;
    // The texts are read before any row is inserted. The copies go directly below the source: two
    // copies of row index 1 land at 2 and 3, and the former row 2 moves to 4.
    const CString height = m_list.GetItemText(s, 1), elevation = m_list.GetItemText(s, 2),
                  content = m_list.GetItemText(s, 3);
    for (int i = 1; i <= copies.m_nCopies; ++i) {
      m_list.InsertItem(s + i, L"", 0);
      m_list.SetItemText(s + i, 1, height);
      m_list.SetItemText(s + i, 2, elevation);
      m_list.SetItemText(s + i, 3, content);
    }
    Renumber();
  }
  void OnDeleteFloor() {
    const int s = SelectedRow();
    if (s < 0) return;
    if (AfxMessageBox(L"删除为永久性删除!确实要删除吗?", MB_YESNO) != IDYES) return;
    m_list.DeleteItem(s);
    Renumber();
  }
  void OnPickDrawing() {
    const int s = SelectedRow();
    if (s < 0) {
      AfxMessageBox(L"请选择楼层列表中某一层,然后选择文件!");
      return;
    }
    CFileDialog dialog(TRUE, L"dwg", nullptr, OFN_HIDEREADONLY | OFN_EXPLORER, L"dwg文件 (*.dwg;)|*.dwg|");
    dialog.m_ofn.lpstrTitle = L"选择楼层图纸的DWG文件";
    if (dialog.DoModal() != IDOK) return;
    m_list.SetItemText(s, 3, dialog.GetPathName());
  }
  // Fills the content cell of the selected row with the ids of entities picked in the current
  // drawing. The document stays locked while picking, so each way out after the lock has to unlock
  // it.
  void OnPickEntities() {
    const int s = SelectedRow();
    if (s < 0) {
      AfxMessageBox(L"请选择楼层列表中某一层,然后选择实体!");
      return;
    }
    AcApDocument* doc = curDoc();
    if (doc) acDocManager->lockDocument(doc, AcAp::kWrite, nullptr, nullptr, true);
    const wchar_t* prompts[2] = {L"\n请选取要导出的实体[全部(A)]<退出>:", L""};
    ads_name ss;
    // Makes the keyword A acceptable to the next input call. acedSSGet then returns RTKWORD
    // instead of a selection, and the second call selects everything.
    acedInitGet(0, L"A");
    int rc = acedSSGet(L":$", prompts, nullptr, nullptr, ss);
    if (rc == RTKWORD) rc = acedSSGet(L"A", nullptr, nullptr, nullptr, ss);
    if (rc != RTNORM) {
      if (doc) acDocManager->unlockDocument(doc);
      return;
    }
    CString ids;
    int32_t length = 0;
    acedSSLength(ss, &length);
    for (int32_t i = 0; i < length; ++i) {
      ads_name name;
      AcDbObjectId id;
      if (acedSSName(ss, i, name) != RTNORM || acdbGetObjectId(id, name) != Acad::eOk) continue;
      if (!ids.IsEmpty()) ids += L";";
      // Ids are written in decimal with ";" between them, such as "100;101". The text must never
      // contain a ".", because ExportPdms takes that as the mark of a drawing path.
      ids += win::Format(L"%lld", static_cast<long long>(id.value())).c_str();
    }
    acedSSFree(ss);
    if (doc) acDocManager->unlockDocument(doc);
    m_list.SetItemText(s, 3, ids);
  }
  void OnPickEntitiesNotify(NMHDR*, LRESULT* result) {
    OnPickEntities();
    *result = 1;
  }
  void OnPickDrawingNotify(NMHDR*, LRESULT* result) {
    OnPickDrawing();
    *result = 1;
  }
  // The base OnOK is not called, since it would close the dialog. ExportPdms ends the dialog
  // itself, which lets it stay open after a bad name or a cancelled file choice.
  void OnOK() override { ExportPdms(); }
  void ExportPdms();
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CQZ2PDMSDlg, CDialog)
ON_BN_CLICKED(102, OnNewFloor)
ON_BN_CLICKED(105, OnCopyFloors)
ON_BN_CLICKED(103, OnDeleteFloor)
ON_BN_CLICKED(106, OnPickDrawing)
ON_BN_CLICKED(104, OnPickEntities)
ON_NOTIFY(NM_DBLCLK, 100, OnPickEntitiesNotify)
ON_NOTIFY(NM_RDBLCLK, 100, OnPickDrawingNotify)
END_MESSAGE_MAP()

namespace {
// PDMS names take letters, digits, '_' and '-'; anything else would end the
// name early or run as macro text. An empty name stands for the time text.
bool IsPdmsName(const CString& name) {
  // The ranges are ASCII only, so a space, a Chinese character or a full-width letter is refused.
  // An empty name passes the loop and is accepted.
  for (int i = 0; i < name.GetLength(); ++i) {
    const wchar_t c = name[i];
    const bool ok = (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'_' ||
                    c == L'-';
    if (!ok) return false;
  }
  return true;
}

bool IsWallClass(const AcDbEntity* entity) {
  const wchar_t* name = entity->isA()->name();
  return _wcsicmp(name, L"TDbWall") == 0 || _wcsicmp(name, L"AecWall") == 0;
}

// Walls first, so that the openings find their walls.
void ExportInOrder(const std::vector<AcDbObjectId>& ids) {
  // The first pass only sorts by class and closes each entity again; the second exports. Order
  // inside each group is kept: door, wall A, stair, wall B becomes wall A, wall B, door, stair.
  // Entities that cannot be opened are left out without a message.
  std::vector<AcDbObjectId> walls, others;
  for (const AcDbObjectId& id : ids) {
    AcDbEntity* entity = nullptr;
    if (acdbOpenObject(entity, id, AcDb::kForRead) != Acad::eOk) continue;
    (IsWallClass(entity) ? walls : others).push_back(id);
    entity->close();
  }
  walls.insert(walls.end(), others.begin(), others.end());
  for (const AcDbObjectId& id : walls) {
    AcDbEntity* entity = nullptr;
    if (acdbOpenObject(entity, id, AcDb::kForRead) != Acad::eOk) continue;
    ExportPdmsEntity(entity);
    entity->close();
  }
}
}  // namespace

void CQZ2PDMSDlg::ExportPdms() {
  UpdateData(TRUE);
  if (!IsPdmsName(m_strSiteName)) {
    AfxMessageBox(L"SITE名称只能由英文字母、数字、下划线(_)和减号(-)组成!");
    return;  // the dialog stays open for a better name
  }
  CString defaultName = L"kelvarin";
  if (AcApDocument* doc = curDoc(); doc && doc->fileName() && *doc->fileName()) {
    // The drawing's own name: another case may name another file.
    defaultName = WithFileExtension(doc->fileName(), L".pms");
  }
  CFileDialog save(FALSE, L"pms", defaultName.GetString(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                   L"Kelvarin 文件 (*.pms)|*.pms;*.pms||");
  if (save.DoModal() != IDOK) return;  // the floor table stays for another try
  // The macro must not replace a drawing the export reads.
  CString input;
  if (AcApDocument* doc = curDoc(); doc && doc->fileName() && win::IsSameFile(save.GetPathName().str(), doc->fileName()))
    input = doc->fileName();
  // The search stops at the first match. Cells without a "." hold ids and cannot name a file, so
  // they are not compared.
  for (int r = 0; r < m_list.GetItemCount() && input.IsEmpty(); ++r) {
    const CString content = m_list.GetItemText(r, 3);
    if (content.Find(L'.') >= 0 && win::IsSameFile(save.GetPathName().str(), content.str())) input = content;
  }
  if (!input.IsEmpty()) {
    acutPrintf(L"\n%s 是导出要读取的文件，不能作为导出目标。", input.GetString());
    EndDialog(IDOK);
    return;
  }
  CStdioFile file;
  if (!file.Open(save.GetPathName(), CFile::modeCreate | CFile::modeWrite | CFile::typeText)) {
    acutPrintf(L"\n无法创建文件 %s, PDMS文件未导出!", save.GetPathName().GetString());
    EndDialog(IDOK);
    return;
  }
  TPdmsExportContext context;
  context.SetSiteName(m_strSiteName.GetString());
  // The header and the last WritePdmsEnd depend on the same flag; changing one without the other
  // would leave them unpaired.
  if (!m_bNoSite) WritePdmsHeader(context, &file);
  WritePdmsZone(context, &file, nullptr);
  CString skipped;  // row numbers of floors left out
  // Collects row numbers for the closing message: rows 2 and 5 give "2，5".
  auto skip = [&skipped](int row) { skipped += win::Format(skipped.IsEmpty() ? L"%d" : L"，%d", row).c_str(); };
  for (int r = 0; r < m_list.GetItemCount(); ++r) {
    const CString elevationText = m_list.GetItemText(r, 2);
    CString content = m_list.GetItemText(r, 3);
    // The record tables are global and only appended to, so without this a floor would repeat the
    // entities of the floors before it.
    ClearPdmsRecordTables();
    const double elevation = ParseWideDouble(elevationText.GetString());
    if (content.Find(L'.') >= 0) {
      auto unreadable = [&] {
        acutPrintf(L"\n第%d层的图纸 %s 无法读取, 该楼层未导出。", r + 1, content.GetString());
        skip(r + 1);
      };
      // Created without default contents, as readDwgFile expects an empty database. It lives to
      // the end of this pass, so it still exists while WritePdmsFloor works on records that hold
      // ids from it.
      auto side = std::make_unique<AcDbDatabase>(false, true);
      if (side->readDwgFile(content, _SH_DENYNO, false, nullptr) != Acad::eOk) {
        unreadable();
        continue;
      }
      AcDbBlockTable* table = nullptr;
      if (side->getBlockTable(table, AcDb::kForRead) != Acad::eOk) {
        unreadable();
        continue;
      }
      AcDbBlockTableRecord* modelSpace = nullptr;
      const Acad::ErrorStatus es = table->getAt(ACDB_MODEL_SPACE, modelSpace, AcDb::kForRead);
      // Closed before the result is tested, so that the failing path does not leave the table
      // open.
      table->close();
      if (es != Acad::eOk) {
        unreadable();
        continue;
      }
      const std::vector<AcDbObjectId> ids = modelSpace->entityIds();
      modelSpace->close();
      ExportInOrder(ids);
      // The floor number is the row number even when earlier rows were skipped: if row 2 fails,
      // rows 1 and 3 are still floors 1 and 3.
      context.SetFloor(r + 1, elevation);
      WritePdmsFloor(context, &file);
    } else {
      content.TrimRight();
      if (content.IsEmpty()) {
        acutPrintf(L"\n第%d层没有指定实体或图纸, 该楼层未导出。", r + 1);
        skip(r + 1);
        continue;
      }
      std::vector<AcDbObjectId> ids;
      int start = 0;
      // Cuts the text at each ";" and passes over empty pieces. For "100;101" the pieces are "100"
      // and "101"; start then becomes 8, past the length of 7, and the loop ends.
      while (start < content.GetLength()) {
        int end = content.Find(L';', start);
        if (end < 0) end = content.GetLength();
        const CString piece = content.Mid(start, end - start);
        if (!piece.IsEmpty()) {
          ids.emplace_back(acdbHostApplicationServices()->workingDatabase(),
                           static_cast<uint64_t>(wcstoll(piece.GetString(), nullptr, 10)));
        }
        start = end + 1;
      }
      ExportInOrder(ids);
      context.SetFloor(r + 1, elevation);
      WritePdmsFloor(context, &file);
    }
  }
  WritePdmsEnd(context, &file);
  if (!g_pdmsAxisLines.isEmpty()) {
    WritePdmsZone(context, &file, L"GRIDLINE/AREA_STAB");
    WritePdmsGrid(context, &file);
    WritePdmsEnd(context, &file);
  }
  if (!m_bNoSite) WritePdmsEnd(context, &file);
  WritePdmsTrailer(context, &file);
  file.Close();
  // A failed write keeps the earlier file: nothing was exported.
  if (!file.Good())
    acutPrintf(L"\n无法写入文件 %s, PDMS文件未导出!", save.GetPathName().GetString());
  else if (skipped.IsEmpty())
    acutPrintf(L"\nPDMS文件 %s 导出完成!", save.GetPathName().GetString());
  else
    acutPrintf(L"\nPDMS文件 %s 不完整: 第%s层未导出!", save.GetPathName().GetString(), skipped.GetString());
  EndDialog(IDOK);
}

void qz2pdms() {
  // Declared before the dialog, so it is destroyed after it and covers the dialog's whole life.
  TModuleResourceScope resources;
  CQZ2PDMSDlg dialog;
  dialog.DoModal();
}
