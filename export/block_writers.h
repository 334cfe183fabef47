#pragma once
// Element writers for block references that are not external references:
// lights, switches and sockets marked by extended data, and the
// three-dimensional blocks that the configuration lists.
#include "export/entity_writers.h"

class AcDbDatabase;
class AcDbObject;
class AcDbBlockReference;

void WriteBlockReferenceXml(TXmlExportContext& dialog, AcDbDatabase* database, const AcDbBlockReference* reference,
                            const AcGeMatrix3d& transform, TContentCategories& buffers, double floorHeight);
CString WriteLightBlockXml(const AcDbBlockReference* reference, const AcGeMatrix3d& transform,
                           const CString& blockName, double floorHeight);
CString WriteSwitchBlockXml(const AcDbBlockReference* reference, const AcGeMatrix3d& transform,
                            const CString& blockName);
CString WriteSocketBlockXml(const AcDbBlockReference* reference, const AcGeMatrix3d& transform,
                            const CString& blockName);
CString Write3dBlockXml(TXmlExportContext& dialog, const AcDbBlockReference* reference, const AcGeMatrix3d& transform,
                        const CString& key, const CString& blockName);
// The 16 entries row by row, each as %g followed by one blank.
CString FormatMatrixText(const AcGeMatrix3d& matrix);
// The text of the reference's first attribute tagged exactly `tag`.
CString GetBlockAttributeText(const AcDbBlockReference* reference, const wchar_t* tag);
// The name of the block that the reference uses; empty when not found.
CString GetBlockNameOfReference(AcDbDatabase* database, const AcDbBlockReference* reference);
