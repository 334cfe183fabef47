// Walkers over model space, a floor rectangle of it, or a pick set; they
// descend into external references and gather axis labels.
#include "export/drawing_walkers.h"

#include <algorithm>
#include <filesystem>
#include <memory>

#include "common/file_name.h"
#include "export/block_writers.h"
#include "host/aced.h"
#include "host/acedads.h"
#include "host/dbents.h"
#include "host/dbsymtb.h"
#include "kernel/dbarch.h"
#include "kernel/selection.h"
#include "win/path.h"
#include "win/wstr.h"

namespace {
// A rectangle in the coordinates of the walk's result, not of a nested drawing. corner1 must hold
// the smaller x and y and corner2 the larger, since the test does not sort them; z is ignored.
struct Region {
  AcGePoint3d corner1, corner2;
};

// The same drawing, however its path was written.
CString DrawingKey(const CString& path) {
  // weakly_canonical also accepts a path whose last parts do not exist. If it fails, the mapped
  // path itself serves as the key.
  std::error_code ec;
  std::filesystem::path p = std::filesystem::weakly_canonical(win::MapPath(path.str()), ec);
  if (ec) p = win::MapPath(path.str());
  return CString(win::WideFromUtf8(p.string()));
}

bool BeingWalked(const TXmlExportContext& dialog, const CString& key) {
  return std::find(dialog.m_walkStack.begin(), dialog.m_walkStack.end(), key) != dialog.m_walkStack.end();
}

// Keeps a drawing on the stack of drawings being walked for the scope.
class WalkScope {
 public:
  // An empty path, as for a drawing without a file name, pushes nothing. pushed_ records that, so
  // the destructor removes only the entry this scope added.
  WalkScope(TXmlExportContext& dialog, const CString& path) : dialog_(dialog) {
    if (!path.IsEmpty()) {
      dialog_.m_walkStack.push_back(DrawingKey(path));
      pushed_ = true;
    }
  }
  ~WalkScope() {
    if (pushed_) dialog_.m_walkStack.pop_back();
  }
  // A copy would pop the stack a second time and drop the entry of an outer drawing.
  WalkScope(const WalkScope&) = delete;
  WalkScope& operator=(const WalkScope&) = delete;

 private:
  TXmlExportContext& dialog_;
  bool pushed_ = false;
};

// The entity's whole box, moved by the composite, must lie in the rectangle, with 1e-6 of slack at
// the edges. An entity that crosses an edge is left out, and so is one without extents.
bool InsideRegion(const AcDbEntity* entity, const AcGeMatrix3d& composite, const Region& r) {
  AcDbExtents e;
  if (entity->getGeomExtents(e) != Acad::eOk || e.isEmpty()) return false;
  e.transformBy(composite);
  return e.minPoint().x > r.corner1.x - 1e-6 && e.minPoint().y > r.corner1.y - 1e-6 &&
         e.maxPoint().x < r.corner2.x + 1e-6 && e.maxPoint().y < r.corner2.y + 1e-6;
}

bool ReadXref(TXmlExportContext& dialog, const CString& path, const TTransformStack& stack, const Region* region,
              TContentCategories& buffers, double floorHeight);

void WalkModelSpace(TXmlExportContext& dialog, AcDbDatabase* database, const TTransformStack& stack,
                    const CString& folder, const Region* region, TContentCategories& buffers,
                    const CString& fileName, double floorHeight) {
  if (!database) return;
  // Every return below leaves through this scope, so the drawing is taken off the stack however
  // the walk ends.
  WalkScope scope(dialog, fileName.IsEmpty() ? CString() : folder + fileName);
  AcDbBlockTableRecord* modelSpace = nullptr;
  {
    AcDbBlockTable* table = nullptr;
    if (database->getBlockTable(table, AcDb::kForRead) != Acad::eOk) return;
    Acad::ErrorStatus es = table->getAt(ACDB_MODEL_SPACE, modelSpace, AcDb::kForRead);
    table->close();
    if (es != Acad::eOk) return;
  }
  // Labels must be gathered before the entities are written, because the axis writers look them up
  // in m_axisLabels. They are taken from the whole model space, even when a region is set.
  CollectAxisLabelsInBlock(dialog, modelSpace, stack);
  // The ids are copied so that model space can be closed before its entities are opened and other
  // drawings are walked.
  const std::vector<AcDbObjectId> ids = modelSpace->entityIds();
  modelSpace->close();
  const AcGeMatrix3d composite = ComposeTransforms(stack);

  for (const AcDbObjectId& id : ids) {
    AcDbEntity* entity = nullptr;
    if (acdbOpenObject(entity, id, AcDb::kForRead) != Acad::eOk) continue;
    AcDbBlockReference* reference = AcDbBlockReference::cast(entity);
    // External references are followed without testing their own box against the region; the
    // entities inside them are tested one by one instead.
    if (reference && IsXrefBlock(dialog, database, reference->blockTableRecord())) {
      // The reference's transform goes last on a copy of the stack, so it applies to the nested
      // drawing first and the next entity of this drawing still sees the old stack.
      TTransformStack nested = stack;
      nested.push_back(reference->blockTransform());
      CString name;
      // The nested file is looked for by block name in this drawing's folder; the path saved in
      // the record is not used here.
      GetBlockNameById(dialog, name, database, reference->blockTableRecord());
      entity->close();
      ReadXref(dialog, folder + name + L".dwg", nested, region, buffers, floorHeight);
      continue;
    }
    if (!region || InsideRegion(entity, composite, *region)) {
      if (reference) WriteBlockReferenceXml(dialog, database, reference, composite, buffers, floorHeight);
      else WriteEntityXml(dialog, entity, composite, buffers, floorHeight);
    }
    entity->close();
  }
}

bool ReadXref(TXmlExportContext& dialog, const CString& path, const TTransformStack& stack, const Region* region,
              TContentCategories& buffers, double floorHeight) {
  // A reference back to a drawing on the way here would be walked again
  // and again.
  if (BeingWalked(dialog, DrawingKey(path))) {
    acutPrintf(L"\n外部参照 %s 引用了正在导出的图形, 已跳过。", path.GetString());
    return false;
  }
  // The side database has no default contents, as readDwgFile requires, and belongs to no
  // document. It is freed on return, so nothing may keep a pointer to its objects; the buffers
  // receive text.
  auto side = std::make_unique<AcDbDatabase>(false, true);
  if (side->readDwgFile(path, _SH_DENYNO, false, nullptr) != Acad::eOk) {
    acutPrintf(L"\n外部参照 %s 无法读取, 其中的对象未导出。", path.GetString());
    return false;
  }
  const int cut = LastPathSeparator(path);
  const CString folder = path.Left(cut + 1);
  const CString fileName = path.Mid(cut + 1);
  WalkModelSpace(dialog, side.get(), stack, folder, region, buffers, fileName, floorHeight);
  return true;
}
}  // namespace

// The last matrix acts on a point first. With a shift of -1000 in x followed by an insertion at x
// 5000 with scale 2, a point at x 10 goes to 5020 and then to 4020. An empty stack gives the
// identity.
AcGeMatrix3d ComposeTransforms(const TTransformStack& stack) {
  AcGeMatrix3d composite;
  for (const AcGeMatrix3d& m : stack) composite = composite * m;
  return composite;
}

void WriteModelSpaceXml(TXmlExportContext& dialog, AcDbDatabase* database, const TTransformStack& stack,
                        const CString& folder, TContentCategories& buffers, const CString& fileName,
                        double floorHeight) {
  WalkModelSpace(dialog, database, stack, folder, nullptr, buffers, fileName, floorHeight);
}

void WriteModelSpaceRegionXml(TXmlExportContext& dialog, AcDbDatabase* database, const TTransformStack& stack,
                              const CString& folder, const AcGePoint3d& corner1, const AcGePoint3d& corner2,
                              TContentCategories& buffers, const CString& fileName, double floorHeight) {
  // The walk gets a pointer to this local, which is enough because the walk is over before the
  // function returns.
  const Region region{corner1, corner2};
  WalkModelSpace(dialog, database, stack, folder, &region, buffers, fileName, floorHeight);
}

bool ReadXrefAndWrite(TXmlExportContext& dialog, const CString& path, const TTransformStack& stack,
                      TContentCategories& buffers, double floorHeight) {
  return ReadXref(dialog, path, stack, nullptr, buffers, floorHeight);
}

bool ReadXrefRegionAndWrite(TXmlExportContext& dialog, const CString& path, const TTransformStack& stack,
                            const AcGePoint3d& corner1, const AcGePoint3d& corner2, TContentCategories& buffers,
                            double floorHeight) {
  const Region region{corner1, corner2};
  return ReadXref(dialog, path, stack, &region, buffers, floorHeight);
}

// Adds to m_axisLabels without clearing it, so labels of nested drawings join those of the outer
// one. Positions are stored transformed, to be comparable with the transformed axis curves.
void CollectAxisLabelsInBlock(TXmlExportContext& dialog, const AcDbBlockTableRecord* block,
                              const TTransformStack& stack) {
  const AcGeMatrix3d composite = ComposeTransforms(stack);
  for (const AcDbObjectId& id : block->entityIds()) {
    TDbAxisLabelSet* labels = nullptr;
    // Opening through a label-set pointer fails for objects of other classes, which filters the
    // block down to its label sets.
    if (acdbOpenObject(labels, id, AcDb::kForRead) != Acad::eOk) continue;
    for (int i = 0; i < labels->GetAxisNum(); ++i) {
      TADSGePoint3d p = labels->GetAxis(i).GetStartPoint();
      p.TransformBy(composite);
      dialog.m_axisLabels.push_back({{p.x, p.y, p.z}, labels->GetText(i)});
    }
    labels->close();
  }
}

bool IsXrefBlock(TXmlExportContext& dialog, AcDbDatabase* database, const AcDbObjectId& recordId) {
  AcDbBlockTable* table = nullptr;
  if (!database || database->getBlockTable(table, AcDb::kForRead) != Acad::eOk) return false;
  // A record id that is not in this database's block table is refused before it is opened.
  const bool known = table->has(recordId);
  table->close();
  if (!known) return false;
  AcDbBlockTableRecord* record = nullptr;
  if (acdbOpenObject(record, recordId, AcDb::kForRead) != Acad::eOk) return false;
  const bool xref = record->isFromExternalReference();
  record->close();
  return xref;
}

// False means either that the record could not be opened or that it is no external reference; path
// is unchanged in both cases.
bool GetXrefPath(TXmlExportContext& dialog, const AcDbObjectId& recordId, CString& path) {
  AcDbBlockTableRecord* record = nullptr;
  if (acdbOpenObject(record, recordId, AcDb::kForRead) != Acad::eOk) return false;
  const bool xref = record->isFromExternalReference();
  if (xref) path = record->pathName();
  record->close();
  return xref;
}

// name keeps its old value when the result is false.
bool GetBlockNameById(TXmlExportContext& dialog, CString& name, AcDbDatabase* database,
                      const AcDbObjectId& recordId) {
  AcDbBlockTable* table = nullptr;
  if (!database || database->getBlockTable(table, AcDb::kForRead) != Acad::eOk) return false;
  bool found = false;
  for (const AcDbObjectId& id : table->recordIds()) {
    if (id != recordId) continue;
    AcDbBlockTableRecord* record = nullptr;
    if (acdbOpenObject(record, id, AcDb::kForRead) == Acad::eOk) {
      name = record->getName();
      record->close();
      found = true;
    }
    break;
  }
  table->close();
  return found;
}

void WriteSelectionXml(TXmlExportContext& dialog, const TPickEntSet& picks, TContentCategories& buffers,
                       const AcGePoint3d& alignment) {
  // Moves the alignment point to x 0, y 0 and leaves heights alone: with alignment (1000, 2000,
  // 50), the point (1500, 2000, 0) becomes (500, 0, 0).
  const AcGeMatrix3d align = AcGeMatrix3d::translation(AcGeVector3d(-alignment.x, -alignment.y, 0.0));
  const int count = picks.Length();
  // Labels get a pass of their own, since a label may be picked after the axis line it belongs to.
  for (int i = 0; i < count; ++i) {
    if (!picks[i].Is(L"QRN_AXIS_LABEL")) continue;
    TAcDbObjectPtr<TDbAxisLabelSet> labels(picks[i].GetObjectId());
    if (!labels) continue;
    for (int k = 0; k < labels->GetAxisNum(); ++k) {
      TADSGePoint3d p = labels->GetAxis(k).GetStartPoint();
      p.TransformBy(align);
      dialog.m_axisLabels.push_back({{p.x, p.y, p.z}, labels->GetText(k)});
    }
  }

  AcDbDatabase* database = acdbHostApplicationServices()->workingDatabase();
  CString current;
  if (database) {
    const wchar_t* name = nullptr;
    database->getFilename(name);
    current = name ? name : L"";
  }
  const CString folder = current.Left(LastPathSeparator(current) + 1);
  WalkScope scope(dialog, current);

  acedSetStatusBarProgressMeter(L"正在导出...", 0, count - 1);
  for (int i = 0; i < count; ++i) {
    acedSetStatusBarProgressMeterPos(i + 1);
    TAcDbObjectPtr<AcDbEntity> entity(picks[i].GetObjectId());
    if (!entity) continue;
    const AcDbBlockReference* reference = AcDbBlockReference::cast(entity.object());
    CString savedPath;
    if (!reference) {
      WriteEntityXml(dialog, entity, align, buffers, 3000.0);
    } else if (!GetXrefPath(dialog, reference->blockTableRecord(), savedPath)) {
      WriteBlockReferenceXml(dialog, database, reference, align, buffers, 3000.0);
    } else {
      TTransformStack stack{align, reference->blockTransform()};
      const int cut = LastPathSeparator(savedPath);
      // Only the file name of the saved path is kept and looked up beside the current drawing, so
      // ..\Refs\B.dwg becomes B.dwg in that folder.
      const CString path = folder + (cut < 0 ? savedPath : savedPath.Mid(cut + 1));
      // The transform and the path have been copied, so the reference can be closed before the
      // other drawing is walked; reference must not be used after this.
      entity.close();
      ReadXrefAndWrite(dialog, path, stack, buffers, 3000.0);
    }
  }
  acedRestoreStatusBar();
}
