#pragma once
// Walkers over what one collection of the model file is made of: a floor
// drawing's model space, the part of it inside a floor rectangle, or a
// pick set of the current drawing; they descend into external references
// and gather the axis labels.
#include <vector>

#include "export/entity_writers.h"

class AcDbDatabase;
class AcDbBlockTableRecord;
class AcDbObjectId;
class AcGePoint3d;
class TPickEntSet;

// Composite: identity x m0 x m1 x ...
using TTransformStack = std::vector<AcGeMatrix3d>;
AcGeMatrix3d ComposeTransforms(const TTransformStack& stack);

void WriteModelSpaceXml(TXmlExportContext& dialog, AcDbDatabase* database, const TTransformStack& stack,
                        const CString& folder, TContentCategories& buffers, const CString& fileName,
                        double floorHeight);
void WriteModelSpaceRegionXml(TXmlExportContext& dialog, AcDbDatabase* database, const TTransformStack& stack,
                              const CString& folder, const AcGePoint3d& corner1, const AcGePoint3d& corner2,
                              TContentCategories& buffers, const CString& fileName, double floorHeight);
void WriteSelectionXml(TXmlExportContext& dialog, const TPickEntSet& picks, TContentCategories& buffers,
                       const AcGePoint3d& alignment);
// Read the drawing at `path` into a side database and walk its model
// space; an unreadable drawing, or one already being walked, is named on
// the command line and skipped. False when it was not walked.
bool ReadXrefAndWrite(TXmlExportContext& dialog, const CString& path, const TTransformStack& stack,
                      TContentCategories& buffers, double floorHeight);
bool ReadXrefRegionAndWrite(TXmlExportContext& dialog, const CString& path, const TTransformStack& stack,
                            const AcGePoint3d& corner1, const AcGePoint3d& corner2, TContentCategories& buffers,
                            double floorHeight);
void CollectAxisLabelsInBlock(TXmlExportContext& dialog, const AcDbBlockTableRecord* block,
                              const TTransformStack& stack);
bool IsXrefBlock(TXmlExportContext& dialog, AcDbDatabase* database, const AcDbObjectId& recordId);
bool GetXrefPath(TXmlExportContext& dialog, const AcDbObjectId& recordId, CString& path);
bool GetBlockNameById(TXmlExportContext& dialog, CString& name, AcDbDatabase* database,
                      const AcDbObjectId& recordId);
