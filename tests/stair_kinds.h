/*
 * Builds a list of stair objects with fixed, workable dimensions, so that different tests can run
 * over the same set. Flights fills in what the kinds based on TDbFlightStair share, and
 * StairOfEachKind then adds the step counts and sizes particular to each. The line, arc and multi
 * stairs do not go through Flights and set their own values. The caller owns the stairs through
 * the returned pointers.
 */
#pragma once
// One plausible stair of each kind, at a location and turned by a
// rotation, for the kernel, PDMS and benchmark tests.
#include <memory>
#include <vector>

#include "kernel/dbstair.h"

namespace qztest {

// Sets none of the step counts or flight and slab widths, so a stair is complete only once its own
// setters have run as well.
inline void Flights(TDbFlightStair& s, const TADSGePoint3d& at, double rotation) {
  s.SetLocation(at);
  s.SetRotation(rotation);
  s.SetStepHeight(150);
  s.SetStepWidth(280);
  s.SetSlabThick(100);
  s.SetRailHeight(900), s.SetRailWidth(50), s.SetRailDist(60), s.SetRailDistToSide(40), s.SetRailDistMid(100);
  s.SetBeamHeight(300), s.SetBeamThick(120);
  s.SetRails(true, false, true);
  s.SetFlag(20, true);
}

// The kinds in the order of the PDMS tables after the line and arc stairs.
inline std::vector<std::unique_ptr<TDbStair>> StairOfEachKind(const TADSGePoint3d& at = {}, double rotation = 0.0) {
  std::vector<std::unique_ptr<TDbStair>> out;
  auto line = std::make_unique<TDbLineStair>();
  // Each stair is filled in before it is moved into the list, since the local pointer is null
  // afterwards.
  line->SetLocation(at), line->SetRotation(rotation), line->SetStairWidth(1200), line->SetStepWidth(280);
  line->SetStepNum(10), line->SetStepHeight(150), line->SetSideBeam(1, 1);
  out.push_back(std::move(line));
  auto arc = std::make_unique<TDbArcStair>();
  // An arc stair is placed by its centre and turned by its start angle. The radii 1000 and 2500
  // make it 1500 wide.
  arc->SetCenter(at), arc->SetRadiusIn(1000), arc->SetRadiusOut(2500), arc->SetStartAngle(rotation);
  // The sweep is in radians, a quarter turn. Eight steps of 150 rise 1200.
  arc->SetSweepAngle(1.5707963267948966), arc->SetStepNum(8), arc->SetStepHeight(150);
  arc->SetSideBeam(0, 1), arc->SetSideBeam(1, 1);
  out.push_back(std::move(arc));
  auto rect = std::make_unique<TDbRectStair>();
  Flights(*rect, at, rotation);
  // Two flights of 1200 take 2400 of the 2600 space width and leave 200. The 20 steps of 150 rise
  // 3000.
  rect->SetStepNums(10, 10), rect->SetStairWidth(1200), rect->SetSpaceWidth(2600), rect->SetSlabSize(1400);
  out.push_back(std::move(rect));
  auto parallel = std::make_unique<TDbParallelStair>();
  Flights(*parallel, at, rotation);
  // Twice 1100 plus 1600 is 3800, which again leaves 200 of the 4000 space width set below.
  parallel->SetStepNums(10, 10), parallel->SetStairWidth(1100), parallel->SetMStairWidth(1600);
  parallel->SetSpaceWidth(4000), parallel->SetSlabSize(1600);
  out.push_back(std::move(parallel));
  auto corner = std::make_unique<TDbCornerStair>();
  Flights(*corner, at, rotation);
  corner->SetStepNums(8, 10), corner->SetStairWidth(1200), corner->SetMStairWidth(1500);
  corner->SetSlabSize(1500), corner->SetSlabLength(1500);
  out.push_back(std::move(corner));
  auto dbl = std::make_unique<TDbDoubleMulStair>();
  Flights(*dbl, at, rotation);
  dbl->SetStepNums(8, 8, 4), dbl->SetStairWidth(1200), dbl->SetMStairWidth(1500), dbl->SetStairWidth2(1200);
  dbl->SetSlabWidth(1500), dbl->SetSlabSize(1300), dbl->SetSlabWidthM(1500), dbl->SetSlabSizeM(1300);
  dbl->SetSpaceWidth(5500), dbl->SetRailDistSide(30);
  out.push_back(std::move(dbl));
  auto scissors = std::make_unique<TDbScissorsStair>();
  Flights(*scissors, at, rotation);
  scissors->SetStepNums(9, 9), scissors->SetStairWidth(1200), scissors->SetSpaceWidth(2600), scissors->SetSlabSize(1400);
  out.push_back(std::move(scissors));
  auto cross = std::make_unique<TDbCrossStair>();
  Flights(*cross, at, rotation);
  cross->SetStepNum(12), cross->SetStairWidth(1200), cross->SetSpaceWidth(2600), cross->SetSlabSize(1400);
  out.push_back(std::move(cross));
  auto triangle = std::make_unique<TDbTriangleStair>();
  Flights(*triangle, at, rotation);
  triangle->SetStepNum(6), triangle->SetStairWidth(1200), triangle->SetSlabSize(1200), triangle->SetSpaceWidth(800);
  out.push_back(std::move(triangle));
  auto rc = std::make_unique<TDbRectCornerStair>();
  Flights(*rc, at, rotation);
  rc->SetStepNums(5, 5, 5, 5), rc->SetStairNum(4);
  // The sizes are set by key, so one loop can give the same 1100 to the widths and slab sizes of
  // this kind.
  for (auto k : {TDbFlightStair::kStairWidth, TDbFlightStair::kStairWidth2, TDbFlightStair::kStairWidth3,
                 TDbFlightStair::kStairWidth4, TDbFlightStair::kSlabSize, TDbFlightStair::kSlabSize2,
                 TDbFlightStair::kSlabSize3, TDbFlightStair::kSlabLength, TDbFlightStair::kSlabLength2,
                 TDbFlightStair::kSlabLength3})
    rc->SetSize(k, 1100);
  out.push_back(std::move(rc));
  auto multi = std::make_unique<TDbMultiStair>();
  // These values go straight into the parameter array by index, so they depend on the order of its
  // entries.
  multi->m_params[0] = 1200, multi->m_params[1] = 3000, multi->m_params[2] = 280, multi->m_params[3] = 150;
  multi->m_params[7] = 100;
  // The place comes from the path points instead of a location: from `at` 4000 along X, then 4000
  // along Y. With `at` at 100,0 the path is 100,0 to 4100,0 to 4100,4000, whatever the rotation.
  multi->AppendPoint(at);
  multi->AppendPoint(TADSGePoint3d(at.x + 4000, at.y, at.z));
  multi->AppendPoint(TADSGePoint3d(at.x + 4000, at.y + 4000, at.z));
  multi->SetFlag(20, true);
  out.push_back(std::move(multi));
  return out;
}

}  // namespace qztest
