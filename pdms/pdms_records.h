#pragma once
// Plain records of the building elements a PDMS macro carries, one global
// table per kind, filled per floor from the drawing's entities.
#include "host/acarray.h"
#include "host/acdb.h"
#include "host/acge.h"

class AcDbEntity;

struct STPdmsWallRecord {
  AcDbObjectId id;
  AcGePoint3d startPoint, endPoint;
  AcGePoint3d center;  // arc walls only
  AcGePoint3d midPoint;
  double bulge = 0.0;
  double width = 0.0;
  double height = 0.0;
  AcDbObjectId startColumnId, endColumnId;
  AcDbObjectId openingIds[100];
};

struct STPdmsOpeningRecord {
  AcDbObjectId id;
  int isDoor = 0;
  AcGePoint3d position;
  double width = 0.0, height = 0.0, thickness = 0.0;
  double elevation = 0.0;
  AcDbObjectId wallId;
  double arcAngle = 0.0;
  wchar_t spec[512] = {};
  wchar_t name[128] = {};
  unsigned char isHole = 0;
  unsigned char isCircular = 0;
};

struct STPdmsColumnRecord {
  AcDbObjectId id;
  AcGePoint3d location;
  int shapeCode = 0;
  double size1 = 0.0, size2 = 0.0;
  double height = 0.0;
  wchar_t spec[512] = {};
  double rotationDeg = 0.0;
};

struct STPdmsAxisLineRecord {
  AcGePoint3d startPoint, endPoint;
};

extern AcArray<STPdmsWallRecord> g_pdmsWalls;
extern AcArray<STPdmsOpeningRecord> g_pdmsOpenings;
extern AcArray<STPdmsColumnRecord> g_pdmsColumns;
extern AcArray<STPdmsAxisLineRecord> g_pdmsAxisLines;

// Empties every table (at the start of each floor).
void ClearPdmsRecordTables();

// Builders: false when the entity is null or of another class.
bool BuildPdmsWallRecord(const AcDbEntity* entity, STPdmsWallRecord& record);
bool BuildPdmsOpeningRecord(const AcDbEntity* entity, STPdmsOpeningRecord& record);

// Appends at most one record for an entity of the floor, open for read;
// other entities are ignored.
void ExportPdmsEntity(const AcDbEntity* entity);
