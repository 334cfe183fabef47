#pragma once
// The line tools: joining curves into polylines (TLineToPoly), breaking
// curves at their crossings inside a region (TLineBk) and connecting two
// lines (TMakeLinesMerge). Each command runs one TLineTool.
#include "host/acdb.h"
#include "host/dbents.h"
#include "kernel/qzge.h"
#include "kernel/selection.h"
#include "kernel/tlist.h"

class TLineToPolyDlg;

class TLineTool {
 public:
  TLineTool() = default;

  int LinesToPolylines(TLineToPolyDlg& dlg);
  int BreakInRegion();
  int MergeTwoLines();
  int PickTwoLinesAndJoin();
  bool IsPointOnSegment(const AcGePoint3d& a, const AcGePoint3d& p, const AcGePoint3d& b) const;

  int m_deleteExisting = 1;
  int m_sameLayer = 0;
  int m_sameLinetype = 0;
  int m_sameColour = 0;
  double m_precision = 0.0;
  AcDbPolyline m_regionOutline;
  QZGePoly2D m_regionPolygon;
  AcGePoint3d m_firstPick;
  AcGePoint3d m_secondPick;
};

// ---- joining ----
bool KeepMatchingEntities(AcDbObjectIdArray& group, int code, const wchar_t* name, int colour, bool removeWhenEqual);
bool GetEntityProperty(const AcDbObjectId& entity, int code, wchar_t* name, int* colour);
bool JoinToPolylinesByPedit(TLineTool& tool, const AcDbObjectIdArray& group);
void CopyPickedCurvesToModelSpace(TLineTool& tool, const AcDbObjectIdArray& group);

// ---- breaking ----
struct PlPtInfo {
  AcGePoint3d point;
  TArray<int> indices;
  TArray<double> distances;
  bool operator==(const PlPtInfo& o) const;
};

bool PickBreakRegion(TLineTool& tool, AcDbObjectIdArray& ids);
void SplitSelfCrossingPolylines(TLineTool& tool, AcDbObjectIdArray& ids);
bool FindSelfCrossingParams(TLineTool& tool, AcDbEntity* curve, TArray<double>& params);
void CollectSelfCrossingParams(TLineTool& tool, AcDbPolyline* polyline, const AcDbVoidPtrArray& pieces,
                               TArray<PlPtInfo>& records, TArray<double>& params);
void MergeCoincidentCrossings(TLineTool& tool, TArray<PlPtInfo>& records);
double DistanceAlongPolyline(TLineTool& tool, AcDbPolyline* polyline, int pieceIndex, const AcGePoint3d& point,
                             const AcDbVoidPtrArray& pieces);
int PointInRegion(const AcGePoint3d& point, const QZGePoly2D& region);
bool BreakMutualCrossings(TLineTool& tool, AcDbObjectIdArray& ids);
bool BreakPairAtCrossing(TLineTool& tool, AcDbObjectId& first, AcDbObjectId& second, AcDbObjectIdArray& ids);
// A 2-D polyline is first replaced by its lightweight twin: `curve` then
// points to it and `replaced` is 1.
bool BreakCurveAtPoint(TLineTool& tool, const AcGePoint3d& point, AcDbEntity*& curve, AcDbObjectIdArray& newIds,
                       int& replaced);
// Appends to the space (or block) `space`, model space when null; the id
// stays null when that fails.
void AppendToModelSpace(TLineTool& tool, AcDbObjectId& id, AcDbEntity* entity, const AcDbObjectId& space);

// ---- merging ----
void JoinLines(TLineTool& tool, AcDbLine* first, AcDbLine* second);
void BridgeParallelLines(TLineTool& tool, AcDbLine* first, AcDbLine* second);
double DirectionAngle(TLineTool& tool, const AcGePoint3d& from, const AcGePoint3d& to);
void MidPoint3d(TLineTool& tool, AcGePoint3d& out, const AcGePoint3d& a, const AcGePoint3d& b);

// The filter of the line tools: lines, arcs and both kinds of polyline
// (with circles and ellipses too when `cutters`); freed with acutRelRb.
resbuf* LineToolFilter(bool cutters);
