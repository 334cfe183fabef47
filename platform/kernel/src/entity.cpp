// The kernel interface base, the element-text helpers and the host entity
// under every building class.
#include "kernel/entity.h"

#include "host/dbsymtb.h"
#include "host/aced.h"
#include "kernel/dbconfig.h"
#include "win/format.h"

// These casts rely on C++ run-time types and not on class descriptors; a null or unrelated object
// gives null.
TEntityBase* TEntityBase::Cast(AcDbObject* object) { return dynamic_cast<TEntityBase*>(object); }
const TEntityBase* TEntityBase::Cast(const AcDbObject* object) { return dynamic_cast<const TEntityBase*>(object); }
TDbEntity* TDbEntity::cast(AcDbObject* object) { return dynamic_cast<TDbEntity*>(object); }
const TDbEntity* TDbEntity::cast(const AcDbObject* object) { return dynamic_cast<const TDbEntity*>(object); }
TDbCurveEntity* TDbCurveEntity::cast(AcDbObject* object) { return dynamic_cast<TDbCurveEntity*>(object); }
const TDbCurveEntity* TDbCurveEntity::cast(const AcDbObject* object) {
  return dynamic_cast<const TDbCurveEntity*>(object);
}

// Fields whose value has no text form, such as groups and points, are left out because GetData
// fails for them.
void TDbEntity::GetObjInfo(TObjInfoList& list) const {
  for (const TEntityField& f : GetFields()) {
    CString value;
    if (f.GetData(value)) list.Append(new TObjInfoUnit{f.GetName(), value});
  }
}

AcRxClass* TDbQrnEntity::gpDesc = nullptr;
// The descriptor is made on the first call and reused after that. Asking AcDbEntity::desc() for
// the parent name makes sure the parent is there first.
AcRxClass* TDbQrnEntity::desc() {
  // No DXF name and no instances of its own: only its classes are filed.
  if (!gpDesc) gpDesc = newAcRxClass(L"TDbQrnEntity", AcDbEntity::desc()->name(), L"", nullptr);
  return gpDesc;
}

TDbQrnEntity::TDbQrnEntity() = default;

void TDbQrnEntity::SetLayoutRotation(double angle) { layoutRotation_ = angle; }

LONG TDbQrnEntity::OldObjectId() const { return objectId().asOldId(); }

// The order is fixed by dxfInFields: the subclass marker, then the rotation, then the extra fields
// up to the end of the section.
Acad::ErrorStatus TDbQrnEntity::dxfOutFields(AcDbDxfFiler* filer) const {
  AcDbEntity::dxfOutFields(filer);
  filer->writeString(100, L"TDbQrnEntity");
  filer->writeDouble(50, layoutRotation_);
  xdata_.Fields().dxfOut(filer);
  return Acad::eOk;
}

Acad::ErrorStatus TDbQrnEntity::dxfInFields(AcDbDxfFiler* filer) {
  AcDbEntity::dxfInFields(filer);
  if (!filer->atSubclassData(L"TDbQrnEntity")) return Acad::eBadDxfSequence;
  AcDbDxfGroup g;
  // The rotation may be missing. Another group is pushed back, because the field reader needs to
  // see it as its own first item.
  if (filer->readItem(g) == Acad::eOk) {
    if (g.code == 50) layoutRotation_ = g.real[0];
    else filer->pushBackItem();
  }
  if (!xdata_.Fields().dxfIn(filer)) return Acad::eBadDxfSequence;
  // Skip what a later version may have added to this section.
  while (filer->nextInSubclass(g)) {
  }
  return Acad::eOk;
}

// Adds the id, layer and colour as three children of root, each with a display name and a comment
// as attributes.
void TDbQrnEntity::WriteCommonXml(TXmlTree& tree, HTXMLITEM root) const {
  HTXMLITEM id = tree.Insert(L"Object_ID", root);
  tree.SetAttribute(id, L"name", L"对象编号");
  tree.SetAttribute(id, L"comment", L"当前对象的句柄");
  tree.SetItemText(id, win::Format(L"%ld", OldObjectId()).c_str());
  HTXMLITEM layerItem = tree.Insert(L"LAYER", root);
  tree.SetAttribute(layerItem, L"name", L"图层名");
  tree.SetAttribute(layerItem, L"comment", L"当前对象的图层");
  tree.SetItemText(layerItem, layer());
  int color = colorIndex();
  // Colour 256 means "by layer" and has no RGB value of its own, so the layer's colour index is
  // taken instead.
  if (color == 256) color = QrnExport::GetLayerColor(layerId());
  HTXMLITEM colorItem = tree.Insert(L"COLOR", root);
  tree.SetAttribute(colorItem, L"name", L"颜色");
  tree.SetAttribute(colorItem, L"comment", L"当前对象的颜色");
  // The RGB value is written as one decimal number, not as hex or as three parts.
  tree.SetItemText(colorItem, win::Format(L"%lu", static_cast<DWORD>(acedGetRGB(color))).c_str());
}
