// The value buttons of the field editor: the value taken from the drawing
// (points, vectors, scales, entities) or from the named-object chooser.
#include "common/ucs.h"
#include "host/acedads.h"
#include "host/aced.h"
#include "tools/field_editor/field_editor.h"

namespace {
// Picks come in the user system; fields hold world values.
CString PickedPointText(const ads_point p, bool withZ) {
  const AcGePoint3d w = UcsToWcs(AcGePoint3d(p[0], p[1], p[2]), 0);
  const double xyz[3] = {w.x, w.y, w.z};
  return PointText(xyz, withZ);
}

CString VectorText(const ads_point a, const ads_point b, bool withZ) {
  // A vector is the difference of two picks, so it is converted with 1 as the last argument where
  // a point passes 0. Picks at (1,2,0) and (4,6,0) give (3,4,0) before the conversion.
  const AcGePoint3d w = UcsToWcs(AcGePoint3d(b[0] - a[0], b[1] - a[1], b[2] - a[2]), 1);
  const double xyz[3] = {w.x, w.y, w.z};
  return PointText(xyz, withZ);
}

// Picks an entity and writes its handle; the entity the text names is
// highlighted meanwhile.
void PickHandle(CString& text, const AcDbObjectId& edited) {
  AcDbEntity* shown = nullptr;
  if (!text.IsEmpty()) {
    AcDbObjectId id;
    AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
    // The entity stays open for reading during the whole pick, and shown stays null when the text
    // leads to nothing. The end of the function therefore closes it whether the pick succeeded or
    // was cancelled.
    if (db && db->getAcDbObjectId(id, false, AcDbHandle(text.GetString())) == Acad::eOk &&
        acdbOpenObject(shown, id, AcDb::kForRead) == Acad::eOk)
      shown->highlight();
  }
  ads_name name;
  ads_point point;
  if (acedEntSel(L"选择一个实体", name, point) == RTNORM) {
    AcDbObjectId picked;
    // The edited entity itself is not accepted; the text then stays as it was, as after a
    // cancelled pick.
    if (acdbGetObjectId(picked, name) == Acad::eOk && picked != edited) {
      AcDbHandle handle;
      AcDbObject* object = nullptr;
      if (acdbOpenObject(object, picked, AcDb::kForRead) == Acad::eOk) {
        object->getAcDbHandle(handle);
        object->close();
      }
      text = HandleText(handle);
    }
  }
  if (shown) {
    shown->unhighlight();
    shown->close();
  }
}
}  // namespace

LRESULT CEditEntFieldDlg::OnFieldCellButton(WPARAM textParam, LPARAM cellParam) {
  auto* text = reinterpret_cast<CString*>(textParam);
  auto* cell = reinterpret_cast<WDGridCell*>(cellParam);
  if (!text || !cell) return 0;
  // Paired with CompleteEditorCommand at the end. The branches below all fall through to it, so a
  // new one must not return early.
  BeginEditorCommand();
  const int k = KindIndexFromName(cell->GetRow()->GetCellText(2));
  ads_point p1 = {0, 0, 0}, p2 = {0, 0, 0};
  if (k == 10 || k == 11) {
    if (acedGetPoint(nullptr, L"拾取点", p1) == RTNORM) {
      *text = PickedPointText(p1, k == 11);
      m_grid.AutoCloseCell(1);
    }
  } else if (k == 12 || k == 13) {
    // The second prompt runs only after a successful first pick and takes p1 as its base point;
    // cancelling either leaves the text alone.
    if (acedGetPoint(nullptr, L"拾取起点", p1) == RTNORM && acedGetPoint(p1, L"拾取终点", p2) == RTNORM) {
      *text = VectorText(p1, p2, k == 13);
      m_grid.AutoCloseCell(1);
    }
  } else if (k == 14) {
    // Scale factors are typed, not picked, and go in without conversion to world coordinates.
    double xyz[3] = {0, 0, 0};
    if (acedGetReal(L"输入X", &xyz[0]) == RTNORM && acedGetReal(L"输入Y", &xyz[1]) == RTNORM &&
        acedGetReal(L"输入Z", &xyz[2]) == RTNORM) {
      *text = PointText(xyz, true);
      m_grid.AutoCloseCell(1);
    }
  } else if (k == 15) {
    CHardPointIdInfoDlg chooser(nullptr);
    CString category, name;
    // The chooser starts from the current value when the text has a colon; otherwise its category
    // and name stay empty.
    if (!text->IsEmpty() && SplitCategoryName(*text, category, name)) {
      chooser.m_strCategory = category;
      chooser.m_strName = name;
    }
    if (chooser.DoModal() == IDOK) {
      *text = chooser.m_strCategory + L":" + chooser.m_strName;
      m_grid.AutoCloseCell(1);
    }
  } else if (k == 16 || k == 17) {
    PickHandle(*text, m_grid.m_entityId);
  }
  CompleteEditorCommand(TRUE);
  return 0;
}
