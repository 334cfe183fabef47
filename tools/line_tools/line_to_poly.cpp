// TLineToPoly: picked lines, arcs and polylines joined into polylines by the
// host's PEDIT, grouped by layer, linetype or colour as the dialog says.
#include <cmath>
#include <memory>

#include "common/push_acad_var.h"
#include "common/resource_scope.h"
#include "host/aced.h"
#include "host/acedads.h"
#include "tools/commands.h"
#include "tools/line_tools/line_to_poly_dlg.h"
#include "tools/line_tools/line_tool.h"
#include "win/format.h"
#include "win/wstr.h"

// Joins picked lines, arcs and polylines by driving the host's PEDIT, with a modeless dialog open
// during the pick. TLineToPoly loads the remembered options into the dialog, runs the selection
// and stores what the dialog held at the end. LinesToPolylines splits the picked entities into
// groups that share the chosen properties and hands each group to JoinToPolylinesByPedit. That
// makes one pass at zero distance and a second at the user's precision.
IMPLEMENT_DYNAMIC(TLineToPolyDlg, CModelessDialog)
BEGIN_MESSAGE_MAP(TLineToPolyDlg, CModelessDialog)
ON_BN_CLICKED(1001, OnDeleteExisting)
ON_BN_CLICKED(1002, OnSameLayer)
ON_BN_CLICKED(1003, OnSameColour)
ON_BN_CLICKED(1004, OnSameLinetype)
END_MESSAGE_MAP()

TLineToPolyDlg::TLineToPolyDlg(CWnd* parent) : CModelessDialog(IDD, parent) {}

// No control is tied to a member here, so OnInitDialog fills the controls by hand.
void TLineToPolyDlg::DoDataExchange(CDataExchange* pDX) { CAcUiDialog::DoDataExchange(pDX); }

// Runs inside Create, so the option members must be set before the window is created.
BOOL TLineToPolyDlg::OnInitDialog() {
  CModelessDialog::OnInitDialog();
  SendDlgItemMessage(1001, BM_SETCHECK, m_deleteExisting ? BST_CHECKED : BST_UNCHECKED);
  SendDlgItemMessage(1003, BM_SETCHECK, m_sameColour ? BST_CHECKED : BST_UNCHECKED);
  SendDlgItemMessage(1002, BM_SETCHECK, m_sameLayer ? BST_CHECKED : BST_UNCHECKED);
  SendDlgItemMessage(1004, BM_SETCHECK, m_sameLinetype ? BST_CHECKED : BST_UNCHECKED);
  SetDlgItemText(1000, m_precision);
  UpdateData(FALSE);
  return TRUE;
}

namespace {
// Options remembered from one run to the next, for every document.
struct RememberedOptions {
  int deleteExisting = 1;
  int sameLayer = 0;
  int sameLinetype = 0;
  int sameColour = 0;
  std::unique_ptr<CString> precision;  // made on first use
};
RememberedOptions& Remembered() {
  static RememberedOptions options;
  return options;
}

// A host selection set of the ids; freed by the caller with acedSSFree.
bool MakeSelectionSet(const AcDbObjectIdArray& ids, ads_name ss) {
  // Two null arguments ask for a new empty set. Ids without an entity name are skipped later, so
  // the set can hold fewer entities than `ids`.
  if (acedSSAdd(nullptr, nullptr, ss) != RTNORM) return false;
  for (const AcDbObjectId& id : ids) {
    ads_name e;
    if (acdbGetAdsName(e, id) == Acad::eOk) acedSSAdd(e, ss, ss);
  }
  return true;
}

CString DxfNameOf(const AcDbObjectId& id) { return TEntitySet(id).GetDxfName(); }

bool IsPolylineName(const CString& name) {
  return !name.IsEmpty() && (_wcsicmp(name, L"POLYLINE") == 0 || _wcsicmp(name, L"LWPOLYLINE") == 0);
}

// The layer of an entity from its group list.
bool LayerOf(const AcDbObjectId& id, wchar_t* buffer) {
  ads_name name;
  if (acdbGetAdsName(name, id) != Acad::eOk) return false;
  resbuf* groups = acdbEntGet(name);
  bool found = false;
  for (resbuf* rb = groups; rb && !found; rb = rb->rbnext)
    if (rb->restype == 8 && rb->resval.rstring) {
      // The buffer must hold 256 characters: wcsncpy writes no terminator when the name fills all
      // 255. The text belongs to the group list, so it is copied before the list is released.
      wcsncpy(buffer, rb->resval.rstring, 255);
      buffer[255] = 0;
      found = true;
    }
  acutRelRb(groups);
  return found;
}
}  // namespace

// The -4 entries bracket the type names in an OR, so an entity passes by matching any one of them;
// without the brackets it would have to match them all.
resbuf* LineToolFilter(bool cutters) {
  std::vector<std::pair<int, const wchar_t*>> items = {{-4, L"<OR"}, {0, L"LINE"}, {0, L"ARC"}, {0, L"LWPOLYLINE"},
                                                       {0, L"POLYLINE"}};
  if (cutters) {
    items.emplace_back(0, L"CIRCLE");
    items.emplace_back(0, L"ELLIPSE");
  }
  items.emplace_back(-4, L"OR>");
  resbuf* head = nullptr;
  resbuf* tail = nullptr;
  for (const auto& [code, text] : items) {
    resbuf* rb = acutNewRb(RTSTR);
    rb->restype = static_cast<short>(code);
    // The text is a host allocation because acutRelRb frees it together with its node.
    rb->resval.rstring = acutNewString(text);
    if (tail) tail->rbnext = rb;
    else head = rb;
    tail = rb;
  }
  return head;
}

// Codes 6 and 8 write only `name`, which needs room for 256 characters, and 62 writes only
// `colour`; the other pointer may be null. False means the entity did not open or the code is a
// different one.
bool GetEntityProperty(const AcDbObjectId& id, int code, wchar_t* name, int* colour) {
  AcDbEntity* entity = nullptr;
  if (acdbOpenObject(entity, id, AcDb::kForRead) != Acad::eOk) return false;
  bool ok = true;
  switch (code) {
    case 6:
    case 8:
      wcsncpy(name, code == 6 ? entity->linetype() : entity->layer(), 255);
      name[255] = 0;
      break;
    case 62: *colour = entity->colorIndex(); break;
    default: ok = false;
  }
  entity->close();
  return ok;
}

// Filters the group in place and keeps its order. With colours 1, 3, 1, code 62 and colour 1, the
// first and third stay; with removeWhenEqual only the second would. Names are compared
// case-sensitively.
bool KeepMatchingEntities(AcDbObjectIdArray& group, int code, const wchar_t* name, int colour, bool removeWhenEqual) {
  AcDbObjectIdArray kept;
  for (const AcDbObjectId& id : group) {
    wchar_t text[256] = L"";
    int value = 0;
    bool equal = false;
    if (GetEntityProperty(id, code, text, &value))
      equal = code == 62 ? value == colour : wcscmp(text, name ? name : L"") == 0;
    // An unreadable property counts as different.
    bool different = !equal;
    if (removeWhenEqual ? equal : different) continue;
    kept.append(id);
  }
  group = kept;
  return true;
}

void CopyPickedCurvesToModelSpace(TLineTool& tool, const AcDbObjectIdArray& group) {
  for (const AcDbObjectId& id : group) {
    AcDbEntity* entity = nullptr;
    if (acdbOpenObject(entity, id, AcDb::kForRead) != Acad::eOk) continue;
    auto* copy = static_cast<AcDbEntity*>(entity->clone());
    entity->close();
    if (!copy) continue;
    AcDbObjectId copyId;
    AppendToModelSpace(tool, copyId, copy, AcDbObjectId());
    // Until it is appended, the clone belongs to this function; afterwards the database owns it
    // and it only has to be closed.
    if (copyId.isNull()) delete copy;
    else copy->close();
  }
}

// False only for an empty group; true does not promise that anything was joined.
bool JoinToPolylinesByPedit(TLineTool& tool, const AcDbObjectIdArray& group) {
  const int n = group.length();
  if (n < 1) return false;
  bool mixed = false;
  for (const AcDbObjectId& id : group)
    if (!IsPolylineName(DxfNameOf(id))) {
      mixed = true;
      break;
    }
  TPushAcadVar<int, 0> echo(L"CMDECHO", 0);
  if (n == 1 && !mixed) return true;  // a single polyline has nothing to join
  // The copies must be made before PEDIT runs, since it consumes the originals.
  if (!tool.m_deleteExisting) CopyPickedCurvesToModelSpace(tool, group);
  ads_name ss;
  if (!MakeSelectionSet(group, ss)) return true;
  if (n == 1) {
    // A single entity that gets here is not a polyline, so Y accepts PEDIT's offer to turn it into
    // one and the empty answer ends the command.
    acedCommandS(RTSTR, L"PEDIT", RTPICKS, ss, RTSTR, L"Y", RTSTR, L"", RTNONE);
    acedSSFree(ss);
    return true;
  }
  TPickEntSet collected(TPickEntSet::kAny);
  collected.IncludeBegin();
  // PEDIT asks whether to convert only when the set holds something other than polylines. The
  // extra Y answers that; sent without the question, it would shift every later answer. J, J, E
  // choose Join, its join type and Extend, and the number is the fuzz distance.
  if (mixed)
    acedCommandS(RTSTR, L"PEDIT", RTSTR, L"M", RTPICKS, ss, RTSTR, L"", RTSTR, L"Y", RTSTR, L"J", RTSTR, L"J",
                 RTSTR, L"E", RTREAL, 0.0, RTSTR, L"", RTNONE);
  else
    acedCommandS(RTSTR, L"PEDIT", RTSTR, L"M", RTPICKS, ss, RTSTR, L"", RTSTR, L"J", RTSTR, L"J", RTSTR, L"E",
                 RTREAL, 0.0, RTSTR, L"", RTNONE);
  collected.IncludeEnd();
  acedSSFree(ss);
  // What the first pass made, and what it left of the group.
  AcDbObjectIdArray second;
  for (int i = 0; i < collected.Length(); ++i) second.append(collected[i].GetObjectId());
  for (const AcDbObjectId& id : group) second.append(id);
  AcDbObjectIdArray live;
  for (const AcDbObjectId& id : second) {
    AcDbEntity* entity = nullptr;
    // Entities consumed by the first pass no longer open and drop out here, as do ids present in
    // both lists.
    if (live.contains(id) || acdbOpenObject(entity, id, AcDb::kForRead) != Acad::eOk) continue;
    entity->close();
    live.append(id);
  }
  if (live.length() >= 2 && MakeSelectionSet(live, ss)) {
    // Closes the gaps left by the exact pass: with a precision of 0.5, ends 0.3 apart can meet
    // only now.
    acedCommandS(RTSTR, L"PEDIT", RTSTR, L"M", RTPICKS, ss, RTSTR, L"", RTSTR, L"J", RTSTR, L"J", RTSTR, L"E",
                 RTREAL, tool.m_precision, RTSTR, L"", RTNONE);
    acedSSFree(ss);
  }
  return true;
}

int TLineTool::LinesToPolylines(TLineToPolyDlg& dlg) {
  resbuf* filter = LineToolFilter(false);
  const wchar_t* prompts[2] = {L"请选择要合并的线：", L"取消选中"};
  ads_name ss;
  int rc = acedSSGet(L":$", prompts, nullptr, filter, ss);
  acutRelRb(filter);
  // The dialog's values are taken whether or not the user picked anything.
  CString precision;
  // Read after the selection, so changes made in the dialog while picking still count. Text that
  // is not a number gives 0.
  dlg.GetDlgItemText(1000, precision);
  m_precision = _wtof(precision);
  m_deleteExisting = dlg.m_deleteExisting;
  m_sameLayer = dlg.m_sameLayer;
  m_sameLinetype = dlg.m_sameLinetype;
  m_sameColour = dlg.m_sameColour;
  if (rc != RTNORM) return 0;
  AcDbObjectIdArray pending;
  int32_t length = 0;
  acedSSLength(ss, &length);
  for (int32_t i = 0; i < length; ++i) {
    ads_name e;
    AcDbObjectId id;
    if (acedSSName(ss, i, e) == RTNORM && acdbGetObjectId(id, e) == Acad::eOk && !pending.contains(id)) pending.append(id);
  }
  acedSSFree(ss);
  // Each pass takes the first pending entity and those that match it. With layers A, B, A and only
  // the layer option on, the first pass joins entities 1 and 3, the second handles 2. With no
  // option on, one pass takes everything.
  while (!pending.isEmpty()) {
    AcDbObjectIdArray group = pending;
    const AcDbObjectId first = group.first();
    wchar_t name[256] = L"";
    int colour = 0;
    // The enabled tests narrow the same group in turn, so members must agree with the first entity
    // on all of them.
    if (m_sameLayer) {
      if (!LayerOf(first, name)) name[0] = 0;
      KeepMatchingEntities(group, 8, name, 0, false);
    }
    if (m_sameLinetype) {
      if (!GetEntityProperty(first, 6, name, nullptr)) name[0] = 0;
      KeepMatchingEntities(group, 6, name, 0, false);
    }
    if (m_sameColour) {
      if (!GetEntityProperty(first, 62, nullptr, &colour)) colour = -1;
      KeepMatchingEntities(group, 62, nullptr, colour, false);
    }
    JoinToPolylinesByPedit(*this, group);
    // The first entity leaves in its own pass, so the loop ends.
    if (!group.contains(first)) group.append(first);
    AcDbObjectIdArray rest;
    for (const AcDbObjectId& id : pending)
      if (!group.contains(id)) rest.append(id);
    pending = rest;
  }
  return 0;
}

void TLineToPoly() {
  TModuleResourceScope resources;
  RememberedOptions& options = Remembered();
  if (!options.precision) options.precision = std::make_unique<CString>(L"0.000");
  auto* dlg = new TLineToPolyDlg(nullptr);
  dlg->m_deleteExisting = options.deleteExisting;
  dlg->m_sameLayer = options.sameLayer;
  dlg->m_sameLinetype = options.sameLinetype;
  dlg->m_sameColour = options.sameColour;
  dlg->m_precision = *options.precision;
  dlg->CAdUiBaseDialog::Create(TLineToPolyDlg::IDD, acedGetAcadFrame());
  // Gives the keyboard back to the host's main window for the selection prompt.
  acedGetAcadFrame()->SetFocus();
  dlg->ShowWindow(SW_SHOW);
  {
    TLineTool tool;
    tool.LinesToPolylines(*dlg);
    // Stored even when the selection was cancelled, because the tool takes the dialog's values
    // before it checks the result.
    options.deleteExisting = tool.m_deleteExisting;
    options.sameLayer = tool.m_sameLayer;
    options.sameLinetype = tool.m_sameLinetype;
    options.sameColour = tool.m_sameColour;
    // Kept to three decimals: 0.12345 is used in full for this run but comes back as 0.123 in the
    // next.
    options.precision->Format(L"%.3lf", tool.m_precision);
  }
  dlg->DestroyWindow();
  delete dlg;
}
