/*
 * Writes one floor of the macro as NEW ... END statement blocks from the global record tables,
 * which must be filled beforehand. WritePdmsFloor first prepares openings, columns and walls for
 * the whole floor, then writes the level's heading, the columns, the walls and finally the stairs.
 * A wall's writer scans the opening table for records carrying that wall's id, so openings come
 * out inside their wall's text. Columns and stairs are changed in their tables while being
 * written: their z values are overwritten on the way.
 */
#include "pdms/floor_writer.h"

#include <cmath>
#include <initializer_list>

#include "host/dbents.h"
#include "host/adsdef.h"
#include "pdms/pdms_records.h"
#include "pdms/spec_catalogue.h"
#include "pdms/stair_geometry.h"
#include "pdms/stair_payload.h"
#include "win/format.h"

namespace {

int Trunc(double v) { return PdmsTrunc(v); }

void Lines(CStdioFile* file, std::initializer_list<const wchar_t*> texts) {
  for (const wchar_t* text : texts) WritePdmsLine(file, text);
}

// The record is used up by writing: location.z becomes the column's height once the start clause
// is out, so a second call with the same record would start at the top. Height is taken as the
// end's level itself, not added to the start's z.
void WriteColumn(CStdioFile* file, STPdmsColumnRecord& column) {
  bool rect = column.shapeCode == 4;
  bool hasSpec = column.spec[0] != L'\0';
  WritePdmsLine(file, L"NEW SCTN\n");
  if (rect) {
    WritePdmsLine(file, hasSpec ? L"GTYP BOX\n" : L"GTYP RECT\n");
    // The second size goes first: size1 400 and size2 600 give "DESP 600 400". With a spec no DESP
    // is written.
    if (!hasSpec) WritePdmsLine(file, win::Format(L"DESP %d %d\n", Trunc(column.size2), Trunc(column.size1)));
  } else {
    WritePdmsLine(file, L"GTYP RBAR\n");
    // size1 already holds the diameter.
    WritePdmsLine(file, win::Format(L"DESP %d\n", Trunc(column.size1)));
  }
  Lines(file, {L"BUIL false\n", L"SHOP false\n"});
  // The section is turned back a quarter: a rotation of 90 gives BANG 0, a rotation of 0 gives
  // BANG -90. A round section needs no turn.
  if (rect) WritePdmsLine(file, win::Format(L"BANG %g\n", column.rotationDeg - 90));
  WritePdmsLine(file, FormatPdmsStartEnd(column.location, false));
  column.location.z = column.height;
  WritePdmsLine(file, FormatPdmsStartEnd(column.location, true));
  Lines(file, {L"JLIN NA\n", L"JUSL CBOW\n", L"GRADE 0\n", L"FIRE 0\n"});
  // The round case is tested first, so a spec held by a round column is not used.
  if (!rect)
    WritePdmsLine(file, L"SPRE /Grade30_Circular_Profile\n");
  else if (hasSpec)
    WritePdmsLine(file, win::Format(L"SPRE %s\n", column.spec));
  else
    WritePdmsLine(file, L"SPRE /CONCRETE-BEAMS-SPEC/Rectangular_Profile\n");
  Lines(file, {L"MEML NA\n", L"END\n", L"\n"});
}

void WriteFitting(CStdioFile* file, const STPdmsWallRecord& wall, const STPdmsOpeningRecord& o) {
  // Straight-line distance from the wall's start to the opening, which the three kinds below use
  // differently.
  double d = o.position.distanceTo(wall.startPoint);
  WritePdmsLine(file, L"NEW FITTING\n");
  if (o.isHole) {
    WritePdmsLine(file, win::Format(L"ZDIS %d\n", Trunc(d)));
    WritePdmsLine(file, o.isCircular ? win::Format(L"DESP %d\n", Trunc(o.width))
                                     : win::Format(L"DESP %d %d 0 0\n", Trunc(o.height), Trunc(o.width)));
  } else if (o.isDoor) {
    // A door is set by its near edge, not its middle: 900 wide and 2000 from the start gives ZDIS
    // 1550.
    WritePdmsLine(file, win::Format(L"ZDIS %d\n", Trunc(d - o.width * 0.5)));
    WritePdmsLine(file, L"DESP 25 45\n");
  } else {
    WritePdmsLine(file, win::Format(L"ZDIS %d\n", Trunc(d)));
    WritePdmsLine(file, L"DESP 0 0\n");
  }
  Lines(file, {L"BUIL false\n", L"SHOP false\n", L"POSL OBOW\n"});
  // A hole is placed by the middle of its height: 600 high at elevation 900 gives W 1200. Other
  // openings give their elevation alone, and a door gets no DELP line.
  if (o.isHole)
    WritePdmsLine(file, win::Format(L"DELP W %d N 0 U 0\n", Trunc(o.height * 0.5 + o.elevation)));
  else if (!o.isDoor)
    WritePdmsLine(file, win::Format(L"DELP W %d N 0 U 0\n", Trunc(o.elevation)));
  Lines(file, {L"GRADE 0\n", L"FIRE 0\n"});
  if (o.isHole) {
    WritePdmsLine(file, o.isCircular ? L"SPRE /Openings-Spec/Circular/1\n" : L"SPRE /Openings-Spec/Rectangular/1\n");
  } else {
    WritePdmsLine(file, win::Format(L"SPRE %s\n", o.spec));
    if (o.isDoor) WritePdmsLine(file, L"\n");
  }
  WritePdmsLine(file, L"END\n");
}

void WriteStraightWall(CStdioFile* file, const STPdmsWallRecord& wall) {
  Lines(file, {L"NEW STWALL\n", L"GTYP WALL\n"});
  // Width comes before height here, the reverse of WriteCurvedWall: 200 by 3000 gives "DESP 200
  // 3000".
  WritePdmsLine(file, win::Format(L"DESP %d %d\n", Trunc(wall.width), Trunc(wall.height)));
  Lines(file, {L"BUIL false\n", L"SHOP false\n"});
  auto directions = FormatPdmsEndDirections(wall.startPoint, wall.endPoint);
  auto ends = FormatPdmsWallEnds(wall.startPoint, wall.endPoint);
  for (const std::wstring* text : {&directions.first, &directions.second, &ends.first, &ends.second})
    WritePdmsLine(file, *text);
  Lines(file, {L"JLIN NA\n", L"JUSL CBOW\n", L"GRADE 0\n", L"FIRE 0\n",
               L"SPRE SPCOMPONENT 3 of SELEC 1 of SPECIFICATION /Concrete_Wall-SPEC\n", L"MEML NA\n", L"\n"});
  // Fittings must come before the wall's END to belong to it.
  for (const STPdmsOpeningRecord& o : g_pdmsOpenings)
    if (o.wallId == wall.id) WriteFitting(file, wall, o);
  Lines(file, {L"END\n", L"\n"});
}

// Describes the wall in a frame of its own: origin at the circle's centre, x axis towards the
// start point, y axis a quarter turn counter-clockwise from it. With the start straight above the
// centre, x is (0,1,0) and y is (-1,0,0). The start must differ from the centre, or there is no
// direction to build on.
void WriteCurvedWall(CStdioFile* file, const STPdmsWallRecord& wall) {
  const AcGePoint3d& c = wall.center;
  AcGeVector3d xAxis = (wall.startPoint - c).normal();
  AcGeVector3d yAxis = AcGeVector3d(-xAxis.y, xAxis.x, 0.0).normal();
  Lines(file, {L"\n", L"NEW WALL\n", L"FUNC 'RING'\n", L"GTYP WALL\n"});
  WritePdmsLine(file, win::Format(L"DESP %d %d\n", Trunc(wall.height), Trunc(wall.width)));
  Lines(file, {L"BUIL false\n", L"SHOP false\n", L"JLNS NA\n", L"JLNE NA\n", L"JUSL NA\n", L"GRADE 0\n", L"FIRE 0\n",
               L"SPRE SPCOMPONENT 2 of SELEC 1 of SPECIFICATION /Concrete_Wall-SPEC\n", L"MEML NA\n"});
  WritePdmsLine(file, FormatPdmsPosition(c));
  WritePdmsLine(file, FormatPdmsOrientation(wall.startPoint - c));
  Lines(file, {L"\n", L"NEW SPINE\n", L"\n", L"NEW POINSP\n"});
  // The start lies on the local x axis, so its distance from the centre is its whole position.
  WritePdmsLine(file, win::Format(L"POS E %g N 0.0 U 0.0\n", wall.startPoint.distanceTo(c)));
  Lines(file, {L"END\n", L"\n", L"NEW CURVE\n"});
  // ToLocalPlanPoint changes the point it is given, hence the copies of the middle and end points.
  AcGePoint3d mid = wall.midPoint;
  ToLocalPlanPoint(mid, c, xAxis, yAxis);
  WritePdmsLine(file, FormatPdmsPosition(mid));
  WritePdmsLine(file, win::Format(L"RADI %g\n", wall.endPoint.distanceTo(c)));
  Lines(file, {L"CURTYP THRU\n", L"END\n", L"\n", L"NEW POINSP\n"});
  AcGePoint3d end = wall.endPoint;
  ToLocalPlanPoint(end, c, xAxis, yAxis);
  WritePdmsLine(file, FormatPdmsPosition(end));
  WritePdmsLine(file, L"END\n");
  for (const STPdmsOpeningRecord& o : g_pdmsOpenings) {
    // Written as a negated comparison so that an arcAngle that is not a number is skipped too.
    if (o.wallId != wall.id || !(o.arcAngle > 0.000001)) continue;
    // The arc is made anew for each opening and deleted at the end of the loop body; an exit added
    // in between must delete it as well.
    AcDbArc* arc = FindArcPieceThroughPoint(wall);
    if (!arc) continue;
    double along = 0.0;
    AcGePoint3d closest;
    // The distance can only be asked for a point on the curve, so the position is first moved to
    // the nearest one, without extending the arc. A quarter turn from the arc's start at radius
    // 5000 gives about 7854; if either call fails, 0 is written.
    if (arc->getClosestPointTo(o.position, closest, false) != Acad::eOk ||
        arc->getDistAtPoint(closest, along) != Acad::eOk)
      along = 0.0;
    Lines(file, {L"\n", L"NEW JLDATUM\n"});
    WritePdmsLine(file, win::Format(L"ZDIS %g\n", along));
    Lines(file, {L"NEW PLDATUM\n", L"POSL OBOW\n", L"NEW FIXING\n"});
    WritePdmsLine(file, win::Format(L"POS W %g N 0 U 0\n", o.elevation));
    WritePdmsLine(file, L"ORI Y is N and Z is U\n");
    WritePdmsLine(file, win::Format(L"DESP %g %g 0 0\n", 0.0, 0.0));
    Lines(file, {L"BUIL false\n", L"SHOP false\n", L"FIRE 0\n"});
    WritePdmsLine(file, win::Format(L"SPRE %s\n", o.spec));
    Lines(file, {L"END\n", L"END\n", L"END\n"});
    delete arc;
  }
  Lines(file, {L"END\n", L"\n"});
}

// Each record of a stair table, raised to the floor's level, to its
// writer; a stair that cannot be written is named.
template <class Record, class Raise>
void WriteStairs(const TPdmsExportContext& context, AcArray<Record>& table, CStdioFile* file, Raise raise) {
  // Taken by reference, so the table's own record is raised before it is written. A refused stair
  // does not stop those after it.
  for (Record& r : table) {
    raise(r);
    if (!WriteStairRecord(context, r, file))
      acutPrintf(L"\n楼梯 %d (%s) 的位置或方向不是有效数值，未写出。", PdmsStairNumber(r.id), StairKindName(r));
  }
}

void WriteFloorStairs(const TPdmsExportContext& context, CStdioFile* file) {
  const double e = context.floorElevation;
  // The level is assigned, not added, so repeating it for the same floor changes nothing. Arc and
  // multi stairs keep their points in other fields and bring their own lambda.
  auto atLevel = [e](auto& r) { r.location.z = e; };
  // Line stairs stand on their floor like the other kinds.
  WriteStairs(context, g_pdmsLineStairs, file, atLevel);
  WriteStairs(context, g_pdmsArcStairs, file, [e](STPdmsArcStairRecord& r) { r.center.z = e; });
  WriteStairs(context, g_pdmsRectStairs, file, atLevel);
  WriteStairs(context, g_pdmsParallelStairs, file, atLevel);
  WriteStairs(context, g_pdmsCornerStairs, file, atLevel);
  WriteStairs(context, g_pdmsDoubleMulStairs, file, atLevel);
  WriteStairs(context, g_pdmsScissorsStairs, file, atLevel);
  WriteStairs(context, g_pdmsCrossStairs, file, atLevel);
  WriteStairs(context, g_pdmsTriangleStairs, file, atLevel);
  WriteStairs(context, g_pdmsRectCornerStairs, file, atLevel);
  WriteStairs(context, g_pdmsMultiStairs, file, [e](STPdmsMultiStairRecord& r) {
    // Index 99 is the last one touched, even if pointCount is larger.
    for (int i = 0; i < r.pointCount && i < 100; ++i) r.points[i].z = e;
  });
}

}  // namespace

void WritePdmsFloor(TPdmsExportContext& context, CStdioFile* file) {
  // Specs are settled before the first line is written, because the column and fitting writers
  // read them.
  for (STPdmsOpeningRecord& o : g_pdmsOpenings) AssignOpeningSpec(o);
  for (STPdmsColumnRecord& c : g_pdmsColumns) ChooseColumnSpec(c);
  LinkPdmsWallRecords();
  // Taken once, so that the structure and its framework carry the same stamp even if the second
  // changes meanwhile. Floor 3 gives names ending in _LEVEL_3 and _LEVEL_3_FLOORS_3.
  std::wstring t = PdmsTimeText();
  int n = context.floorNumber;
  WritePdmsLine(file, win::Format(L"NEW STRUCTURE /Building_%s_01_LEVEL_%d\n", t.c_str(), n));
  WritePdmsLine(file, L"PURP LEVL\n");
  WritePdmsLine(file, win::Format(L"POS E 0 N 0 U %d\n", Trunc(context.floorElevation)));
  Lines(file, {L"BUIL false\n", L"DUNION 2\n", L"\n"});
  WritePdmsLine(file, win::Format(L"NEW FRMWORK /Building_%s_01_LEVEL_%d_FLOORS_%d\n", t.c_str(), n, n));
  Lines(file, {L"PURP FLOO\n", L"BUIL false\n", L"SHOP false\n", L"GRADE 0\n", L"FIRE 0\n", L"DUNION 2\n",
               L"PTSP unset\n", L"INSC unset\n", L"\n"});
  // A floor without columns gets no empty SBFRAMEWORK.
  if (!g_pdmsColumns.isEmpty()) {
    Lines(file, {L"NEW SBFRAMEWORK\n", L"PURP STRU\n", L"BUIL false\n", L"SHOP false\n", L"GRADE 0\n", L"FIRE 0\n",
                 L"PTSP unset\n", L"INSC unset\n", L"\n"});
    for (STPdmsColumnRecord& c : g_pdmsColumns) WriteColumn(file, c);
    Lines(file, {L"END\n", L"\n"});
  }
  for (const STPdmsWallRecord& wall : g_pdmsWalls) {
    // The sign of the bulge does not matter: 0 is straight, while 0.5 and -0.5 are both curved.
    if (std::fabs(wall.bulge) <= 0.000001)
      WriteStraightWall(file, wall);
    else
      WriteCurvedWall(file, wall);
  }
  Lines(file, {L"END\n", L"END\n"});
  WriteFloorStairs(context, file);
}
