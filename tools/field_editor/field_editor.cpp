/*
 * Shows the fields of one picked building entity as an editable tree and, on OK, rebuilds the
 * entity's field list from the rows. EDITFIELD picks the entity and runs the dialog, which fills
 * its grid through FillFieldGrid; ShowFieldRows and ShowField call each other to descend into
 * groups, and a field's row keeps a copy of the field. StoreGridFields then clears the list and
 * lets AddRow walk the tree: an untouched row puts its copy back, an edited one is parsed from its
 * texts.
 */
#include "tools/field_editor/field_editor.h"

#include <cmath>
#include <cstdint>
#include <cwchar>

#include "common/resource_scope.h"
#include "frame/commands.h"
#include "host/dbsymtb.h"
#include "kernel/entity.h"
#include "kernel/entityfields.h"
#include "kernel/textstyles.h"
#include "win/format.h"
#include "win/wstr.h"

namespace {
enum { kColName = 0, kColValue = 1, kColType = 2 };
const wchar_t kYes[] = L"是";
const wchar_t kNo[] = L"否";
const wchar_t kGroupText[] = L"kGroup";

// The type names offered, by list index, with their data type codes.
struct Kind {
  const wchar_t* name;
  int code;
};
// The order is part of the code: the cell editors and OnFieldCellButton test list indexes, not
// codes. Index 0 gets the yes/no list and 10 to 17, kAcGePoint2d to kAcDbHandle, get the value
// button, so an entry put in before them shifts those tests.
const Kind kKinds[] = {
    {L"kBoolean", 0},          {L"kChar", 1},          {L"kInt8", 2},
    {L"kUInt8", 3},            {L"kInt16", 4},         {L"kUInt16", 5},
    {L"kInt32", 6},            {L"kUInt32", 7},        {L"kString", 101},
    {L"kDouble", 200},         {L"kAcGePoint2d", 201}, {L"kAcGePoint3d", 202},
    {L"kAcGeVector2d", 203},   {L"kAcGeVector3d", 204}, {L"kAcGeScale3d", 205},
    {L"kAcDbHardPointerId", 208}, {L"kAcDbSoftPointerId", 209}, {L"kAcDbHandle", 210},
};
const int kKindCount = static_cast<int>(sizeof(kKinds) / sizeof(kKinds[0]));

int IndexOfCode(int code) {
  for (int i = 0; i < kKindCount; ++i)
    if (kKinds[i].code == code) return i;
  return -1;
}

AcDbDatabase* WorkingDb() { return acdbHostApplicationServices()->workingDatabase(); }

// The shortest text that reads back as the same double, so that a value
// shown and stored again stays what it was. Below 15 digits %g trims the
// zeros itself and keeps plain numbers plain (120, not 1.2e+02).
CString Real(double v) {
  wchar_t buffer[40] = {};
  // 0.1 comes back at 15 digits and shows as 0.1; the sum 0.1 + 0.2 fails at 15 and 16, where it
  // reads 0.3, and is shown with 17 digits as 0.30000000000000004.
  for (int digits = 15; digits <= 17; ++digits) {
    std::swprintf(buffer, 40, L"%.*g", digits, v);
    if (std::wcstod(buffer, nullptr) == v) break;
  }
  return buffer;
}

// A row shown from a field: the field as it was and the texts it was shown
// with, so that a row left as it was stores the field as it was.
class TFieldRow : public WDGridTreeRow {
 public:
  using WDGridTreeRow::WDGridTreeRow;
  TEntityField original;
  CString shownValue, shownType;
};

// Category prefix of a symbol table record; empty for other objects.
CString CategoryOf(const AcDbObject* object) {
  // These texts have to equal the ones in kNamedCategories, since a shown 图层:0 is looked up again
  // by LookupNamedObject.
  if (dynamic_cast<const AcDbLayerTableRecord*>(object)) return L"图层";
  if (dynamic_cast<const AcDbLinetypeTableRecord*>(object)) return L"线型";
  if (dynamic_cast<const AcDbTextStyleTableRecord*>(object)) return L"文字样式";
  if (dynamic_cast<const AcDbDimStyleTableRecord*>(object)) return L"尺寸样式";
  if (dynamic_cast<const AcDbBlockTableRecord*>(object)) return L"块";
  return CString();
}

// The value and type texts of a field; false when the field shows neither.
bool FieldTexts(const TEntityField& field, CString& value, CString& type) {
  const int code = field.GetDataType();
  const int index = IndexOfCode(code);
  type = index >= 0 ? kKinds[index].name : (code == TEntityField::kAcDbHardOwnershipId ? L"kAcDbHardOwnershipId" : L"");
  int64_t integer = 0;
  double xyz[3] = {0, 0, 0};
  switch (code) {
    case 0: {
      bool b = false;
      field.GetData(b);
      value = b ? kYes : kNo;
      return true;
    }
    case 1: case 2: case 3: case 4: case 5: case 6: case 7: {
      int n = 0;
      field.GetData(n);
      value.Format(L"%d", n);
      return true;
    }
    case TEntityField::kString:
      field.GetData(value);
      return true;
    case TEntityField::kDouble: {
      double d = 0;
      field.GetData(d);
      value = Real(d);
      return true;
    }
    case 201: case 203:
      field.GetData(xyz);
      value = PointText(xyz, false);
      return true;
    case 202: case 204: case 205:
      field.GetData(xyz);
      value = PointText(xyz, true);
      return true;
    case TEntityField::kAcDbHardPointerId:
    case TEntityField::kAcDbSoftPointerId: {
      field.GetData(integer);
      AcDbObject* object = nullptr;
      if (acdbOpenObject(object, AcDbObjectId(WorkingDb(), static_cast<uint64_t>(integer)), AcDb::kForRead) !=
          Acad::eOk) {
        // A pointer that cannot be opened shows two blank cells. ShowField records the blanks as
        // the shown texts, so an untouched row still stores the original pointer.
        value.Empty();
        type.Empty();
        return false;
      }
      if (code == TEntityField::kAcDbSoftPointerId) {
        AcDbHandle handle;
        object->getAcDbHandle(handle);
        value = HandleText(handle);
      } else {
        CString category = CategoryOf(object);
        // The cast holds only for the record classes CategoryOf knows; a hard pointer to another
        // object shows a blank value beside its type.
        value = category.IsEmpty() ? CString()
                                   : category + L":" + static_cast<AcDbSymbolTableRecord*>(object)->getName();
      }
      object->close();
      return true;
    }
    case TEntityField::kAcDbHandle:
    case TEntityField::kAcDbHardOwnershipId:
      field.GetData(integer);
      value = HandleText(AcDbHandle(static_cast<uint64_t>(integer)));
      return true;
    default:
      value.Empty();
      type.Empty();
      return false;
  }
}

void ShowField(TEntFieldGrid& grid, const TEntityField& field, TFieldRow* row) {
  row->SetCellText(kColName, field.GetName());
  row->original = field;
  if (!field.IsGroup()) {
    CString value, type;
    FieldTexts(field, value, type);
    row->SetCellText(kColValue, value);
    row->SetCellText(kColType, type);
    row->shownValue = value;
    row->shownType = type;
    return;
  }
  const TEntityFields* sub = field.GetFields();
  if (!sub || sub->IsEmpty()) {
    // AddRow tells a group by its child count, so an empty group needs one child. This row has no
    // name, AddFieldRow skips it for that, and the group is stored empty again.
    row->AppendChild(new WDGridTreeRow(&grid));  // keeps the row a group
    return;
  }
  ShowFieldRows(grid, *sub, row);
}

// Sets a field's value from a value text by the rule of `code`; false when
// the text gives no value.
bool SetFieldFromText(TEntityField& field, int code, const CString& text) {
  double xyz[3] = {0, 0, 0};
  switch (code) {
    case 0: field.SetData(text == kYes); return true;
    // Numbers out of range wrap to the width of the type and are not refused: 200 as kInt8 becomes
    // -56, 300 as kUInt8 becomes 44 and -1 as kUInt32 becomes 4294967295.
    case 1:
    case 2: field.SetData(static_cast<int64_t>(static_cast<int8_t>(_wtoi(text)))); return true;
    case 3: field.SetData(static_cast<int64_t>(static_cast<uint8_t>(_wtoi(text)))); return true;
    case 4: field.SetData(static_cast<int64_t>(static_cast<int16_t>(_wtoi(text)))); return true;
    case 5: field.SetData(static_cast<int64_t>(static_cast<uint16_t>(_wtoi(text)))); return true;
    case 6: field.SetData(_wtoi(text)); return true;
    case 7: field.SetData(static_cast<int64_t>(static_cast<uint32_t>(_wtoi(text)))); return true;
    case TEntityField::kString: field.SetData(text); return true;
    case TEntityField::kDouble: {
      const double d = _wtof(text);
      if (!std::isfinite(d)) return false;
      field.SetData(d);
      return true;
    }
    case 201: case 202: case 203: case 204:
      if (!ParsePoint3dText(text, xyz)) return false;
      field.SetData(xyz[0], xyz[1], xyz[2]);
      return true;
    case 205:
      xyz[0] = xyz[1] = xyz[2] = 1.0;
      if (!ParsePoint3dText(text, xyz)) return false;
      field.SetData(xyz[0], xyz[1], xyz[2]);
      return true;
    case TEntityField::kAcDbHardPointerId: {
      CString category, name;
      // Text without a colon is refused, but a category or name that is not found counts as a
      // value and stores the empty id.
      if (!SplitCategoryName(text, category, name)) return false;
      field.SetData(static_cast<int64_t>(LookupNamedObject(category, name).value()));
      return true;
    }
    case TEntityField::kAcDbSoftPointerId: {
      AcDbObjectId id;
      AcDbDatabase* db = WorkingDb();
      if (!db || db->getAcDbObjectId(id, false, AcDbHandle(text.GetString())) != Acad::eOk) id = AcDbObjectId();
      field.SetData(static_cast<int64_t>(id.value()));
      return true;
    }
    case TEntityField::kAcDbHandle:
      field.SetData(static_cast<int64_t>(AcDbHandle(text.GetString()).value()));
      return true;
    default:
      return false;
  }
}

// Kinds that can be rebuilt from cell texts, and groups, which are rebuilt from their rows. Fields
// of other kinds, such as kAcDbHardOwnershipId, survive only as copies.
bool Storable(int code) { return IndexOfCode(code) >= 0 || code == TEntityField::kGroup; }

void AddRow(TEntFieldGrid& grid, TEntityFields& list, WDGridRow* row);

// Stores a row without children. A row whose name is already in the list adds no second field: it
// sets the value of the one found, by that field's type, so of two rows called A the lower one
// decides the value.
void AddFieldRow(TEntityFields& list, WDGridRow* row) {
  auto* shown = dynamic_cast<TFieldRow*>(row);
  // A field the grid cannot store goes back as it was, in its place.
  if (shown && !shown->original.IsGroup() && !Storable(shown->original.GetDataType())) {
    if (!list.Find(shown->original.GetName())) list.Add(shown->original);
    return;
  }
  CString name = row->GetCellText(kColName);
  if (name.IsEmpty()) return;
  CString value = row->GetCellText(kColValue);
  // The name is left out of the comparison, so a renamed row keeps its exact data under the new
  // name. This also saves values whose text cannot be read back, such as a pointer shown blank.
  const bool unchanged = shown && !shown->original.IsGroup() && value == shown->shownValue &&
                         row->GetCellText(kColType) == shown->shownType;
  if (TEntityField* existing = list.Find(name)) {
    if (unchanged && existing->GetDataType() == shown->original.GetDataType()) {
      *existing = shown->original;
      existing->SetName(name);
    } else {
      SetFieldFromText(*existing, existing->GetDataType(), value);
    }
    return;
  }
  if (unchanged) {
    TEntityField field = shown->original;
    field.SetName(name);
    list.Add(field);
    return;
  }
  int index = KindIndexFromName(row->GetCellText(kColType));
  // A type text outside kKinds drops the row, for instance the kGroup text that
  // OnBeforeInsertChild leaves in a row whose children were all removed again.
  if (index < 0) return;
  TEntityField field(name, kKinds[index].code);
  int code = kKinds[index].code;
  // Other kinds are added even when the text gives no value; a hard pointer without a colon in its
  // text is not.
  if (!SetFieldFromText(field, code, value) && code == TEntityField::kAcDbHardPointerId) return;
  list.Add(field);
}

// The group goes into the list before its children, because sub has to point into the stored field
// and not into a temporary. A group without a name is dropped with everything below it.
void AddGroupRow(TEntFieldGrid& grid, TEntityFields& list, WDGridTreeRow* row) {
  CString name = row->GetCellText(kColName);
  if (name.IsEmpty()) return;
  TEntityField& group = list.Add(TEntityField(name, TEntityField::kGroup));
  TEntityFields* sub = nullptr;
  group.GetData(sub);
  for (int i = 0; i < row->GetChildCount(); ++i) AddRow(grid, *sub, row->GetChild(i));
}

void AddRow(TEntFieldGrid& grid, TEntityFields& list, WDGridRow* row) {
  if (row->GetChildCount() > 0) AddGroupRow(grid, list, static_cast<WDGridTreeRow*>(row));
  else AddFieldRow(list, row);
}
}  // namespace

int KindIndexFromName(const CString& name) {
  for (int i = 0; i < kKindCount; ++i)
    if (name.CompareNoCase(kKinds[i].name) == 0) return i;
  return -1;
}

// Two blanks in a row give an empty piece, a blank at the end does not: "1  2" gives 1, an empty
// piece and 2, so a point read from it has y = 0 and z = 2.
bool SplitAtBlanks(const CString& text, std::vector<CString>& pieces) {
  pieces.clear();
  const std::wstring& s = text.str();
  size_t start = 0;
  for (size_t blank = s.find(L' '); blank != std::wstring::npos; blank = s.find(L' ', start)) {
    pieces.emplace_back(s.substr(start, blank - start));
    start = blank + 1;
  }
  if (start < s.size()) pieces.emplace_back(s.substr(start));
  return !pieces.empty();
}

// Skips characters that cannot belong to a number at their place, so labels and units need no
// parsing of their own: X=-1.5 keeps -1.5 and 12mm keeps 12. Text without digits gives 0.
double ParseNumberText(const CString& text) {
  std::wstring kept;
  const std::wstring& s = text.str();
  auto digit = [](wchar_t c) { return c >= L'0' && c <= L'9'; };
  for (size_t i = 0; i < s.size(); ++i) {
    wchar_t c = s[i];
    if (digit(c)) kept += c;
    else if ((c == L'+' || c == L'-') && kept.empty()) kept += c;
    else if (c == L'.' && !kept.empty() && i > 0 && (s[i - 1] == L'.' || s[i - 1] == L'/' || digit(s[i - 1])))
      kept += c;
    else if ((c == L'e' || c == L'E') && i > 0 && digit(s[i - 1]) && kept.find(L'e') == std::wstring::npos) {
      // An exponent, as the shown numbers carry it for very large or small values.
      size_t j = i + 1;
      // In X=1e+20, i is 3 at the e and j moves on to 5, the first exponent digit. The sign is
      // copied here because the sign branch accepts none once kept has content; i becomes 4 and
      // the loop goes on with the digits.
      if (j < s.size() && (s[j] == L'+' || s[j] == L'-')) ++j;
      if (j < s.size() && digit(s[j])) {
        kept += L'e';
        kept.append(s, i + 1, j - i - 1);
        i = j - 1;
      }
    }
  }
  return _wtof(kept.c_str());
}

bool ParsePoint3dText(const CString& text, double xyz[3]) {
  std::vector<CString> pieces;
  // Pieces count by position and their letters are ignored: X=1 Y=2 gives 1, 2, 0, and one piece
  // alone is refused.
  if (!SplitAtBlanks(text, pieces) || pieces.size() < 2) return false;
  xyz[0] = ParseNumberText(pieces[0]);
  xyz[1] = ParseNumberText(pieces[1]);
  xyz[2] = pieces.size() > 2 ? ParseNumberText(pieces[2]) : 0.0;
  return std::isfinite(xyz[0]) && std::isfinite(xyz[1]) && std::isfinite(xyz[2]);
}

bool ParsePoint2dText(const CString& text, double xyz[3]) { return ParsePoint3dText(text, xyz); }

bool SplitCategoryName(const CString& text, CString& category, CString& name) {
  // The first colon splits, so a name may hold further ones: 块:a:b gives 块 and a:b. Without a
  // colon both results stay untouched.
  int colon = text.Find(L':');
  if (colon < 0) return false;
  category = text.Left(colon);
  name = text.Mid(colon + 1);
  return true;
}

const NamedCategory kNamedCategories[5] = {
    {L"图层", L"0", L"Layer"},        {L"线型", L"1", L"Ltype"}, {L"文字样式", L"2", L"Style"},
    {L"尺寸样式", L"3", L"DimStyle"}, {L"块", L"4", L"Block"},
};

AcDbObjectId LookupNamedObject(const CString& category, const CString& name) {
  AcDbObjectId id;
  for (const auto& c : kNamedCategories) {
    if (category.CompareNoCase(c.text) != 0) continue;
    AcDbSymbolTable* table = OpenSymbolTable(c.table);
    if (!table) break;
    if (table->getAt(name, id) != Acad::eOk) id = AcDbObjectId();
    table->close();
    break;
  }
  return id;
}

CString PointText(const double xyz[3], bool withZ) {
  CString text = L"X=" + Real(xyz[0]) + L" Y=" + Real(xyz[1]);
  if (withZ) text += L" Z=" + Real(xyz[2]);
  return text;
}

CString HandleText(const AcDbHandle& handle) {
  wchar_t buffer[20] = {};
  handle.getIntoAsciiBuffer(buffer, 20);
  return buffer;
}

bool TEntFieldGrid::OnBeforeEdit(WDGridCell* cell) {
  // A group row has only a name to edit, since its value is the rows below it.
  return cell->GetRow()->GetChildCount() == 0 || cell->GetCol() == kColName;
}

WCellCtrl* TEntFieldGrid::OnGetCellEdit(WDGridCell* cell) {
  int k = KindIndexFromName(cell->GetRow()->GetCellText(kColType));
  if (cell->GetCol() == kColValue && k >= 10 && k <= 17) return new WCellButtonEdit;
  if (cell->GetCol() == kColValue && k == 0) return new WCellCombo(0);
  return WDGrid::OnGetCellEdit(cell);
}

void TEntFieldGrid::OnCellComboInit(WDGridCell* cell, CComboBox* combo) {
  auto add = [combo](const wchar_t* text) { combo->SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)); };
  if (cell->GetCol() == kColType) {
    for (const auto& kind : kKinds) add(kind.name);
  } else if (cell->GetCol() == kColValue) {
    add(kYes);
    add(kNo);
  }
}

bool TEntFieldGrid::OnCellButtonClick(WDGridCell* cell, CString& text) {
  if (cell->GetCol() != kColValue) return false;
  // SendMessage returns only after the dialog has handled the click, so the address of text stays
  // valid and a picked value is in text on return; a posted message would arrive too late for
  // both.
  if (CWnd* dialog = GetParent())
    dialog->SendMessage(WM_FIELD_CELL_BUTTON, reinterpret_cast<WPARAM>(&text), reinterpret_cast<LPARAM>(cell));
  return true;
}

bool TEntFieldGrid::OnEndEdit(WDGridCell* cell, const CString& newText) { return newText != cell->GetText(); }

bool TEntFieldGrid::OnBeforeInsertChild(WDGridTreeRow* row) {
  // The row is about to become a group: its own value goes, and AddGroupRow will store only its
  // name and children.
  row->SetCellText(kColValue, L"");
  row->SetCellText(kColType, kGroupText);
  return true;
}

void TEntFieldGrid::OnInsertRow(WDGridRow*) { OnDataChanged(); }

IMPLEMENT_DYNAMIC(CEditEntFieldDlg, CModelessDialog)
BEGIN_MESSAGE_MAP(CEditEntFieldDlg, CModelessDialog)
ON_WM_SIZE()
ON_MESSAGE(WM_FIELD_CELL_BUTTON, OnFieldCellButton)
END_MESSAGE_MAP()

CEditEntFieldDlg::CEditEntFieldDlg(const TEntitySet& entity, CWnd* parent)
    : CModelessDialog(131, parent), m_entity(entity), m_grid(entity) {}

void CEditEntFieldDlg::DoDataExchange(CDataExchange* pDX) { CAcUiDialog::DoDataExchange(pDX); }

BOOL CEditEntFieldDlg::OnInitDialog() {
  CModelessDialog::OnInitDialog();
  FillFieldGrid(*this);
  UpdateData(FALSE);
  return TRUE;
}

void CEditEntFieldDlg::OnSize(UINT type, int cx, int cy) {
  Default();
  // Sizing messages can arrive before FillFieldGrid has created the grid window.
  if (type == 1 || !m_grid.m_hWnd) return;
  m_grid.MoveWindow(0, 0, cx, cy);
  m_grid.RecalcLayout(1);
  m_grid.FitLastCol();
  RECT client;
  GetClientRect(&client);
  // The buttons keep their left edge and size and move to 10 pixels above the bottom: with a
  // client height of 300 and a button height of 24 the top lands at 266.
  for (int id : {IDOK, IDCANCEL}) {
    CWnd* button = GetDlgItem(id);
    if (!button) continue;
    RECT r;
    button->GetWindowRect(&r);
    ScreenToClient(&r);
    const LONG height = r.bottom - r.top;
    button->MoveWindow(r.left, client.bottom - 10 - height, r.right - r.left, height);
  }
}

void FillFieldGrid(CEditEntFieldDlg& dialog) {
  TEntFieldGrid& grid = dialog.m_grid;
  grid.m_bFilled = true;
  grid.Clear();
  // From the last column down, so that deleting one does not shift the indexes still to come.
  for (int c = grid.GetColumnCount() - 1; c >= 0; --c) grid.DeleteColumn(c);
  grid.SetTreeLine(1);
  grid.ModifyGridStyle(0, 0xA4);
  // Appended in the order of kColName, kColValue and kColType, which serve as the column numbers.
  grid.AppendColumn(L"名称\\项", 220);
  grid.AppendColumn(L"值", 100);
  grid.AppendColumn(L"类型", 80);
  grid.SetColumnFlags(kColType, WDGRID_COL_DROPLIST);
  if (!grid.m_hWnd) grid.Create(&dialog, 1005, 0x56810000);
  grid.FitLastCol();
  TAcDbObjectPtr<AcDbEntity> entity(dialog.m_entity.GetObjectId(), AcDb::kForRead);
  if (entity.openStatus() != Acad::eOk) return;
  grid.m_entityId = entity->objectId();
  if (const TEntityBase* base = TEntityBase::Cast(entity.object())) ShowFieldRows(grid, base->GetFields(), nullptr);
}

void ShowFieldRows(TEntFieldGrid& grid, const TEntityFields& fields, WDGridTreeRow* parent) {
  for (const TEntityField& field : fields) {
    auto* row = new TFieldRow(&grid);
    if (parent ? !parent->AppendChild(row) : grid.AppendRow(row) < 0) continue;
    ShowField(grid, field, row);
  }
}

void StoreGridFields(TEntFieldGrid& grid) {
  TAcDbObjectPtr<AcDbEntity> entity(grid.m_entity.GetObjectId(), AcDb::kForWrite);
  if (entity.openStatus() != Acad::eOk) return;
  TEntityBase* base = TEntityBase::Cast(entity.object());
  if (!base) return;
  TEntityFields& list = base->Fields();
  // Taken before Clear. These copies bring back fields the grid cannot store when their row was
  // deleted; only fields at the top level are covered.
  std::vector<TEntityField> kept;
  for (const TEntityField& f : list)
    if (!Storable(f.GetDataType())) kept.push_back(f);
  list.Clear();
  for (int r = 0; r < grid.GetRowCount(); ++r) {
    WDGridRow* row = grid.GetRow(r);
    // Child rows are stored by AddGroupRow under their group; taking them here too would add them
    // to the top level as well.
    if (!row->GetParentRow()) AddRow(grid, list, row);
  }
  for (const TEntityField& f : kept)
    if (!list.Find(f.GetName())) list.Add(f);
}

void EDITFIELD() {
  TEntitySet entity;
  if (SelectEntity(L"\n请选择岚峤对象图元:", entity) != RTNORM) return;
  if (!entity.Is(L"QRN_*")) return;  // the pick filter: building entities only
  TModuleResourceScope resources;
  CEditEntFieldDlg dialog(entity, nullptr);
  if (dialog.DoModal() == IDOK) StoreGridFields(dialog.m_grid);
}
