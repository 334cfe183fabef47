// Element writers for block references: lights, switches, sockets and
// configured three-dimensional blocks.
#include "export/block_writers.h"

#include "common/xdata.h"
#include "export/own_elements.h"
#include "host/dbents.h"
#include "host/dbsymtb.h"
#include "kernel/qzge.h"
#include "modelfile/model_names.h"
#include "win/format.h"

namespace {
// The values every block element shares, from the reference.
BlockValues ValuesOf(const AcDbBlockReference* reference, const AcGeMatrix3d& transform, const CString& blockName) {
  // Position and matrix are given in the exported frame, while rotation and scale stay as the
  // reference itself holds them.
  BlockValues v;
  v.blockName = blockName;
  TADSGePoint3d at(reference->position());
  at.TransformBy(transform);
  v.insertion[0] = at.x, v.insertion[1] = at.y, v.insertion[2] = at.z;
  v.rotation = reference->rotation();
  const AcGeScale3d s = reference->scaleFactors();
  v.scale[0] = s.sx, v.scale[1] = s.sy, v.scale[2] = s.sz;
  v.objectId = reference->objectId().asOldId();
  v.layer = reference->layer();
  // The block's own placement applies first and the export transform second; swapping the factors
  // would move the block wrongly whenever one of them rotates or scales.
  const AcGeMatrix3d m = transform * reference->blockTransform();
  // Stored row by row, so the x translation, at row 0 and column 3, lands in v.matrix[3].
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) v.matrix[r * 4 + c] = m(r, c);
  return v;
}

CString ElectricBlockXml(ElectricBlockKind kind, const AcDbBlockReference* reference, const AcGeMatrix3d& transform,
                         const CString& blockName, double floorHeight) {
  // Lights, switches and sockets share this path. They differ from configured blocks in that the
  // text of their attribute "A" is added to the common values.
  BlockValues v = ValuesOf(reference, transform, blockName);
  v.typeText = GetBlockAttributeText(reference, L"A");
  return BuildElectricBlockXml(kind, v, floorHeight);
}
}  // namespace

CString FormatMatrixText(const AcGeMatrix3d& matrix) {
  double values[16];
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) values[r * 4 + c] = matrix(r, c);
  return FormatMatrixValues(values);
}

// Tags are compared with regard to case, and an attribute that cannot be opened is passed over. An
// empty result can mean either no such tag or a tag with empty text.
CString GetBlockAttributeText(const AcDbBlockReference* reference, const wchar_t* tag) {
  for (const AcDbObjectId& id : reference->attributeIds()) {
    AcDbAttribute* attribute = nullptr;
    if (acdbOpenObject(attribute, id, AcDb::kForRead) != Acad::eOk) continue;
    const bool match = wcscmp(attribute->tagConst(), tag) == 0;
    // Taken before the attribute is closed, and the close comes before the return, so no attribute
    // stays open on a match.
    CString text = attribute->textStringConst();
    attribute->close();
    if (match) return text;
  }
  return CString();
}

// Looks for the reference's record id among those of the given database's block table. A record
// that belongs to another database is therefore not found and gives an empty name.
CString GetBlockNameOfReference(AcDbDatabase* database, const AcDbBlockReference* reference) {
  AcDbBlockTable* table = nullptr;
  if (!database || database->getBlockTable(table, AcDb::kForRead) != Acad::eOk) return CString();
  const AcDbObjectId wanted = reference->blockTableRecord();
  CString name;
  for (const AcDbObjectId& id : table->recordIds()) {
    if (id != wanted) continue;
    AcDbBlockTableRecord* record = nullptr;
    if (acdbOpenObject(record, id, AcDb::kForRead) == Acad::eOk) {
      name = record->getName();
      record->close();
    }
    // Ids are unique, so the search ends here even when the record could not be opened; the table
    // is still closed below.
    break;
  }
  table->close();
  return name;
}

CString WriteLightBlockXml(const AcDbBlockReference* reference, const AcGeMatrix3d& transform,
                           const CString& blockName, double floorHeight) {
  // Lights are the only kind that passes the floor height on; switches and sockets give 0.0.
  return ElectricBlockXml(ElectricBlockKind::Light, reference, transform, blockName, floorHeight);
}

CString WriteSwitchBlockXml(const AcDbBlockReference* reference, const AcGeMatrix3d& transform,
                            const CString& blockName) {
  return ElectricBlockXml(ElectricBlockKind::Switch, reference, transform, blockName, 0.0);
}

CString WriteSocketBlockXml(const AcDbBlockReference* reference, const AcGeMatrix3d& transform,
                            const CString& blockName) {
  return ElectricBlockXml(ElectricBlockKind::Socket, reference, transform, blockName, 0.0);
}

CString Write3dBlockXml(TXmlExportContext& dialog, const AcDbBlockReference* reference, const AcGeMatrix3d& transform,
                        const CString& key, const CString& blockName) {
  // Uses the common values alone, without reading attributes, and passes the configuration key
  // along with the block's name.
  return Build3dBlockXml(key, ValuesOf(reference, transform, blockName));
}

void WriteBlockReferenceXml(TXmlExportContext& dialog, AcDbDatabase* database, const AcDbBlockReference* reference,
                            const AcGeMatrix3d& transform, TContentCategories& buffers, double floorHeight) {
  const unsigned long long spelt = win::NonFiniteSpelled();
  const CString blockName = GetBlockNameOfReference(database, reference);
  CString name = blockName;
  CString text;
  bool marked = false;
  // Of several marks, the last one tested decides.
  if (GetXDataString(reference, L"light").CompareNoCase(L"T") == 0) {
    text = WriteLightBlockXml(reference, transform, blockName, floorHeight);
    name = kDxfBlockLight;
    marked = true;
  }
  if (GetXDataString(reference, L"switch").CompareNoCase(L"T") == 0) {
    text = WriteSwitchBlockXml(reference, transform, blockName);
    name = kDxfBlockSwitch;
    marked = true;
  }
  if (GetXDataString(reference, L"socket").CompareNoCase(L"T") == 0) {
    text = WriteSocketBlockXml(reference, transform, blockName);
    name = kDxfBlockSocket;
    marked = true;
  }
  CString key, value, section;
  if (!Find3dBlockConfig(dialog.m_config, name, key, value, section)) return;
  if (!marked) text = Write3dBlockXml(dialog, reference, transform, key, blockName);
  buffers.Append(section, text + L"\n", win::NonFiniteSpelled() != spelt);
}
