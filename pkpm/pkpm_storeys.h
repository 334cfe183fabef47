#pragma once
// The records that do not come from entities: storeys and standard
// storeys from the project's floors, the materials table, the storey
// list, the project information and the building; and the look-ups the
// element fillers use.
#include "pkpm/pkpm_records.h"

class QZGePoly2D;

void AddMaterialTable(TPkpmExportData& data);
void AddStoreyList(TPkpmExportData& data);
// One storey per floor number of the project's floor list; true when any
// was stored.
bool AddStoreyRecords(TPkpmExportData& data);
// Floor number n > 0 sits on the stored floors 1 .. n-1; n < 0 hangs
// below 0 by the floors n .. -1; floor 0 at 0.
void CalcStoreyElevations(TPkpmExportData& data);
// Floors that share base point and frame become standard storeys.
void AddStdStoreyRecords(TPkpmExportData& data);
void AddProjectInfoRecord(TPkpmExportData& data);
void AddBuildingRecord(TPkpmExportData& data);

int64_t GetStdStoreyIdOfStorey(const TPkpmExportData& data, int64_t storeyId);
// The storey of that id; else the first; else an empty record.
PKRECORD::STStoreyRecord FindStoreyById(const TPkpmExportData& data, int64_t storeyId);
double GetStoreyElevation(const TPkpmExportData& data, int64_t storeyId);
// A z of the floor being filled as the database holds it: the storey's
// elevation plus the height above the level its floor was inserted at
// (`m_floorLevel`), so that every floor's entities stand on their own
// storey however the floors were assembled.
double GetStoreyZ(const TPkpmExportData& data, int64_t storeyId, double z);
// The point's z becomes its z in the storey (GetStoreyZ).
void SetPointToStoreyElevation(const TPkpmExportData& data, TADSGePoint3d& point, int64_t storeyId);
// The outline's z becomes its first node's z in the storey (GetStoreyZ).
void SetOutlineElevation(const TPkpmExportData& data, QZGePoly2D& outline, int64_t storeyId);
int64_t FindStoreyIdByFloorNumber(const TPkpmExportData& data, int number);
void SetStoreyStdStoreyId(TPkpmExportData& data, int number, int64_t stdStoreyId);
int64_t GetFirstStoreyListId(const TPkpmExportData& data);
// The material's id; 0 (that of "无") for a name outside the table.
int64_t FindMaterialId(const TPkpmExportData& data, const CString& name);
// `key` of `section` in qrn.ini; empty when the file or the key is missing.
CString ReadIniValue(const wchar_t* section, const wchar_t* key);
