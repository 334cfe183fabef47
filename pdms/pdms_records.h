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

// Stair records: the kernel's lengths truncated to int, flags 0 or 1,
// `angle` the stair's rising direction in [0, 2 pi).
struct STPdmsLineStairRecord {
  AcDbObjectId id;
  int stairWidth, stepHeight, stepWidth, stepNum, sideBeam2, sideBeam4;
  AcGePoint3d location;
  double angle;
};

struct STPdmsArcStairRecord {
  AcDbObjectId id;
  int stepHeight, stepNum, radiusIn, radiusOut;
  AcGePoint3d center;
  double startAngle, sweepAngle;
  int sideBeam2, sideBeam4;
};

// The six flags that close every flight stair's fields.
#define QZ_PDMS_STAIR_FLAGS int flag20, flag21, outRail, autoOutRail, autoOutRail2, autoRail

struct STPdmsRectStairRecord {
  AcDbObjectId id;
  int stepNum1, stepNum2, stepHeight, stepWidth, spaceWidth, stairWidth, wellWidth, slabSize, alignment, startSide,
      railHeight, railWidth, railDistMid, railDist, railDistToSide, beamHeight, beamThick, slabThick;
  QZ_PDMS_STAIR_FLAGS;
  double angle;
  AcGePoint3d location;
};
struct STPdmsScissorsStairRecord : STPdmsRectStairRecord {};

struct STPdmsParallelStairRecord {
  AcDbObjectId id;
  int stepNum1, stepNum2, stepHeight, stepWidth, spaceWidth, stairWidth, mStairWidth, wellWidth, slabSize,
      alignment, startSide, railHeight, railWidth, railDistMid, railDist, railDistToSide, beamHeight, beamThick,
      slabThick;
  QZ_PDMS_STAIR_FLAGS;
  double angle;
  AcGePoint3d location;
};

struct STPdmsCornerStairRecord {
  AcDbObjectId id;
  int stepNum1, stepNum2, stepHeight, stepWidth, stairWidth, mStairWidth, slabSize, slabLength, startSide,
      railHeight, railWidth, railDistMid, railDist, railDistToSide, beamHeight, beamThick, slabThick;
  QZ_PDMS_STAIR_FLAGS;
  double angle;
  AcGePoint3d location;
};

struct STPdmsDoubleMulStairRecord {
  AcDbObjectId id;
  int stepNum1, stepNum2, stepNum3, stepHeight, stepWidth, stairWidth, mStairWidth, stairWidth2, spaceWidth,
      slabWidth, slabSize, slabWidthM, slabSizeM, startSide, railHeight, railWidth, railDist, railDistSide,
      railDistToSide, beamHeight, beamThick, slabThick;
  QZ_PDMS_STAIR_FLAGS;
  double angle;
  AcGePoint3d location;
};

struct STPdmsCrossStairRecord {
  AcDbObjectId id;
  int stepNum, stepHeight, stepWidth, spaceWidth, stairWidth, slabSize, wellWidth, reserved1, startSide,
      railHeight, railWidth, reserved2, railDist, railDistToSide, beamHeight, beamThick, slabThick;
  QZ_PDMS_STAIR_FLAGS;
  double angle;
  AcGePoint3d location;
};

struct STPdmsTriangleStairRecord {
  AcDbObjectId id;
  int stepNum, stepHeight, stepWidth, stairWidth, slabSize, spaceWidth, slabThick, startSide, railHeight,
      railWidth, reserved2, railDistToSide, railDist, beamHeight, beamThick;
  QZ_PDMS_STAIR_FLAGS;
  double angle;
  AcGePoint3d location;
};

struct STPdmsRectCornerStairRecord {
  AcDbObjectId id;
  int stepHeight, stepWidth, stairWidth1, stairWidth2, stairWidth3, stairWidth4, slabSize1, slabSize2, slabSize3,
      slabLength1, slabLength2, slabLength3, stepNum1, stepNum2, stepNum3, stepNum4, startSide, stairNum,
      railHeight, railWidth, reserved2, railDist, railDistToSide, beamHeight, beamThick, slabThick;
  QZ_PDMS_STAIR_FLAGS;
  double angle;
  AcGePoint3d location;
};
#undef QZ_PDMS_STAIR_FLAGS

struct STPdmsMultiStairRecord {
  AcDbObjectId id;
  int stepHeight, stepWidth, param0, stepCount, sideFlag, pointCount;
  AcGePoint3d points[100];
  int param4, param5, param6, param8, param9, param7;
  int flag20, flag21, flag13, flag15, flag15b, flag4;
};

struct STPdmsAxisLineRecord {
  AcGePoint3d startPoint, endPoint;
};

extern AcArray<STPdmsWallRecord> g_pdmsWalls;
extern AcArray<STPdmsOpeningRecord> g_pdmsOpenings;
extern AcArray<STPdmsColumnRecord> g_pdmsColumns;
extern AcArray<STPdmsLineStairRecord> g_pdmsLineStairs;
extern AcArray<STPdmsArcStairRecord> g_pdmsArcStairs;
extern AcArray<STPdmsRectStairRecord> g_pdmsRectStairs;
extern AcArray<STPdmsParallelStairRecord> g_pdmsParallelStairs;
extern AcArray<STPdmsCornerStairRecord> g_pdmsCornerStairs;
extern AcArray<STPdmsDoubleMulStairRecord> g_pdmsDoubleMulStairs;
extern AcArray<STPdmsScissorsStairRecord> g_pdmsScissorsStairs;
extern AcArray<STPdmsCrossStairRecord> g_pdmsCrossStairs;
extern AcArray<STPdmsTriangleStairRecord> g_pdmsTriangleStairs;
extern AcArray<STPdmsRectCornerStairRecord> g_pdmsRectCornerStairs;
extern AcArray<STPdmsMultiStairRecord> g_pdmsMultiStairs;
extern AcArray<STPdmsAxisLineRecord> g_pdmsAxisLines;

// A length, count or parameter as an int field: truncated toward zero; a
// NaN gives 0 and a value beyond the int range its nearest end.
int PdmsTrunc(double v);

// Empties every table (at the start of each floor).
void ClearPdmsRecordTables();

// Builders: false when the entity is null or of another class.
bool BuildPdmsWallRecord(const AcDbEntity* entity, STPdmsWallRecord& record);
bool BuildPdmsOpeningRecord(const AcDbEntity* entity, STPdmsOpeningRecord& record);
bool BuildPdmsColumnRecord(const AcDbEntity* entity, STPdmsColumnRecord& record);
bool BuildPdmsStairRecord(const AcDbEntity* entity, STPdmsLineStairRecord& record);
bool BuildPdmsStairRecord(const AcDbEntity* entity, STPdmsArcStairRecord& record);
bool BuildPdmsStairRecord(const AcDbEntity* entity, STPdmsRectStairRecord& record);
bool BuildPdmsStairRecord(const AcDbEntity* entity, STPdmsParallelStairRecord& record);
bool BuildPdmsStairRecord(const AcDbEntity* entity, STPdmsCornerStairRecord& record);
bool BuildPdmsStairRecord(const AcDbEntity* entity, STPdmsDoubleMulStairRecord& record);
bool BuildPdmsStairRecord(const AcDbEntity* entity, STPdmsScissorsStairRecord& record);
bool BuildPdmsStairRecord(const AcDbEntity* entity, STPdmsCrossStairRecord& record);
bool BuildPdmsStairRecord(const AcDbEntity* entity, STPdmsTriangleStairRecord& record);
bool BuildPdmsStairRecord(const AcDbEntity* entity, STPdmsRectCornerStairRecord& record);
bool BuildPdmsStairRecord(const AcDbEntity* entity, STPdmsMultiStairRecord& record);

// Gives each wall record the ids of its first 100 openings and of the
// columns standing on its ends, once the floor's records are collected
// (the kernel's walls keep neither list).
void LinkPdmsWallRecords();

// Appends at most one record for an entity of the floor, open for read;
// other entities are ignored.
void ExportPdmsEntity(const AcDbEntity* entity);
