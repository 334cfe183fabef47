#pragma once
// The fillers that the per-floor callback hands every entity of a floor
// to. Each takes only entities of its own classes and answers whether it
// took the entity; the storey id is the floor's PBStoreyID.
#include "pkpm/pkpm_records.h"

class TPickEntSet;
class TEntitySet;

bool AddWallRecord(TPkpmExportData& data, int64_t storeyId, const TEntitySet& entity);
bool AddCurtainWallRecord(TPkpmExportData& data, int64_t storeyId, const TEntitySet& entity);
bool AddColumnRecord(TPkpmExportData& data, int64_t storeyId, const TEntitySet& entity);
bool AddRailingRecord(TPkpmExportData& data, int64_t storeyId, const TEntitySet& entity);
bool AddRoofRecord(TPkpmExportData& data, int64_t storeyId, const TEntitySet& entity);
bool AddRoomRecord(TPkpmExportData& data, int64_t storeyId, const TEntitySet& entity);
bool AddSlabRecord(TPkpmExportData& data, int64_t storeyId, const TEntitySet& entity);
bool AddStairRecord(TPkpmExportData& data, int64_t storeyId, const TEntitySet& entity);
// Openings, in a second pass once every wall of the floor has its row.
bool AddOpeningRecords(TPkpmExportData& data, int64_t storeyId, const TEntitySet& entity);
// Axes: the floor's label points first, then every entity on an axis layer.
void CollectAxisLabels(TPkpmExportData& data, const TPickEntSet& floorEntities);
void AddAxisRecords(TPkpmExportData& data, int64_t storeyId, const TEntitySet& entity);
