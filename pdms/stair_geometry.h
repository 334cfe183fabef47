#pragma once
// Stairs in the PDMS macro: one structure per stair holding its payload
// pieces and a BODY of polyhedra (steps, beams, landings, slabs).
#include <vector>

#include "host/acge.h"
#include "pdms/macro_writer.h"
#include "pdms/pdms_records.h"

// What a flight's rails would need: side bits (0 left, 5 right), the two
// rail flags (no writer sets them, so no rail is drawn), height, width,
// middle distance and distance from the side.
struct TPdmsStairRail {
  int sides = 0, flagA = 0, flagB = 0, height = 0, width = 0, middle = 0, fromSide = 0;
};

// Bottom loop then top loop, each closed by its first point again.
void WritePdmsPolyhedron(const std::vector<AcGePoint3d>& points, CStdioFile* file);
std::vector<AcGePoint3d> MakeBoxCorners(const AcGePoint3d& base, const AcGeVector3d& e1, const AcGeVector3d& e2,
                                        const AcGeVector3d& e3);
std::vector<AcGePoint3d> MakeTriangleLandingCorners(const AcGePoint3d& base, const AcGeVector3d& u,
                                                    const AcGeVector3d& w, const AcGeVector3d& lift, double a,
                                                    double b, double c, double turn);
// One straight flight of n steps of rise r and run g, width w, beam bits
// 0 (the side vector's start edge) and 5 (its far edge).
void WriteStairSteps(const AcGePoint3d& base, const AcGeVector3d& along, const AcGeVector3d& side, int n, double rise,
                     double run, double width, int beams, const TPdmsStairRail& rail, CStdioFile* file);

// One stair structure each; false (nothing written) when the record's
// place or direction is not a finite number.
bool WriteStairRecord(const TPdmsExportContext& context, const STPdmsLineStairRecord& r, CStdioFile* file);
bool WriteStairRecord(const TPdmsExportContext& context, const STPdmsArcStairRecord& r, CStdioFile* file);
bool WriteStairRecord(const TPdmsExportContext& context, const STPdmsRectStairRecord& r, CStdioFile* file);
bool WriteStairRecord(const TPdmsExportContext& context, const STPdmsParallelStairRecord& r, CStdioFile* file);
bool WriteStairRecord(const TPdmsExportContext& context, const STPdmsCornerStairRecord& r, CStdioFile* file);
bool WriteStairRecord(const TPdmsExportContext& context, const STPdmsDoubleMulStairRecord& r, CStdioFile* file);
bool WriteStairRecord(const TPdmsExportContext& context, const STPdmsScissorsStairRecord& r, CStdioFile* file);
bool WriteStairRecord(const TPdmsExportContext& context, const STPdmsCrossStairRecord& r, CStdioFile* file);
bool WriteStairRecord(const TPdmsExportContext& context, const STPdmsTriangleStairRecord& r, CStdioFile* file);
bool WriteStairRecord(const TPdmsExportContext& context, const STPdmsRectCornerStairRecord& r, CStdioFile* file);
bool WriteStairRecord(const TPdmsExportContext& context, const STPdmsMultiStairRecord& r, CStdioFile* file);
// The multi stair's landing slab along its (already raised) path points.
void WriteMultiStairSlab(const STPdmsMultiStairRecord& r, const std::vector<AcGePoint3d>& path, CStdioFile* file);
