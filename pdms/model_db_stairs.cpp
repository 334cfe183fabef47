/*
 * Turns one stair row of the model database into a stair object in the current drawing's model
 * space. CreateDbStair splits the row's payload text into tokens and picks a record type from the
 * row's kind. ReadStairRecord fills that record strictly by token position, Sane checks its step
 * counts and lengths, and the Build overload for the record creates the kernel object and hands it
 * to AddStair. A row that fails at one of these stages is entered in the skip tally and leaves
 * nothing in the drawing. The order of the fields in each reader is therefore the payload format
 * itself.
 */
#include "pdms/model_db_stairs.h"

#include <cmath>
#include <initializer_list>

#include "common/ucs.h"
#include "host/acedads.h"
#include "host/adsdef.h"
#include "kernel/dbconfig.h"
#include "kernel/dbrail.h"
#include "kernel/dbstair.h"
#include "pdms/stair_payload.h"

namespace {
constexpr double kTwoPi = 6.283185307179586;

// The payload's values by position: an int, flag or real item is a tag
// token and a value token, a point item a tag and x, y, z.
class PayloadReader {
 public:
  // Keeps a reference to the token list, not a copy, so the list has to outlive the reader.
  explicit PayloadReader(const std::vector<CString>& tokens) : tokens_(tokens) {}
  double Real() {
    ++at_;  // the tag
    // The tag is stepped over without being compared with anything; only the position tells which
    // value this is.
    return Value();
  }
  // The fraction is cut off, not rounded: 149.9 reads as 149 and -0.5 as 0.
  int Int() { return static_cast<int>(std::trunc(Real())); }
  // Fills the fields in the order they are listed, two tokens each, so swapping two entries swaps
  // their values without any error.
  void Ints(std::initializer_list<int*> fields) {
    for (int* f : fields) *f = Int();
  }
  AcGePoint3d Point() {
    ++at_;
    // Declaring the three in turn fixes the reading order. Calls to Value() written as constructor
    // arguments could be evaluated in any order and mix up the coordinates.
    const double x = Value(), y = Value(), z = Value();
    return AcGePoint3d(x, y, z);
  }
  bool ok() const { return ok_; }

 private:
  // Takes one token and moves on. Past the end, or on a token that is not a number, it clears ok_,
  // which nothing sets back; readers can thus run through a whole record without checks and ask
  // ok() once at the end.
  double Value() {
    if (at_ >= tokens_.size()) {
      ok_ = false;
      ++at_;
      return 0.0;
    }
    double v = 0.0;
    // The token is wrapped in a one-cell row so that DbRowReal can parse it. An empty token is
    // refused here in any case; at_ has already moved on by then, hence the - 1.
    if (!DbRowReal({{L"v", tokens_[at_++]}}, L"v", v) || tokens_[at_ - 1].IsEmpty()) ok_ = false;
    return v;
  }
  const std::vector<CString>& tokens_;
  size_t at_ = 0;
  bool ok_ = true;
};

// Works on any record with these six field names; they stand in this order in the payload of every
// flight kind.
template <class R>
void SixFlags(PayloadReader& in, R& r) {
  in.Ints({&r.flag20, &r.flag21, &r.outRail, &r.autoOutRail, &r.autoOutRail2, &r.autoRail});
}

template <class R>
bool Finish(const PayloadReader& in, R& r) {
  // A failed read leaves a cleared record, so the caller never sees one that is half filled.
  if (!in.ok()) r = R{};
  return in.ok();
}

// The stair's rotation from its rising direction (the export writes
// rotation + pi/2).
double RotationOf(double angle) {
  // fmod keeps the sign of its first operand, so the result can be negative and is lifted by a
  // full turn into 0 to 2 pi. An angle of pi gives pi/2; an angle of 0 gives -pi/2 and then 3
  // pi/2.
  double a = std::fmod(angle - kTwoPi / 4, kTwoPi);
  if (a < 0) a += kTwoPi;
  return a;
}

// The payload's point in the current user system, standing at the
// stair's own elevation there, back in the world system.
TADSGePoint3d PlacedByUcs(const AcGePoint3d& p, double elevation) {
  resbuf world{}, user{};
  // For acedTrans a short of 0 means the world system and 1 the current user system; the 0 passed
  // as its fourth argument marks the input as a point rather than a displacement.
  world.restype = RTSHORT, world.resval.rint = 0;
  user.restype = RTSHORT, user.resval.rint = 1;
  ads_point in = {p.x, p.y, p.z}, out = {p.x, p.y, p.z};
  acedTrans(in, &world, &user, 0, out);
  // The z from the transformation is dropped and the elevation takes its place, measured in the
  // user system. With that system raised by 3000, an elevation of 0 ends up at world z 3000.
  return TADSGePoint3d(UcsToWcs(AcGePoint3d(out[0], out[1], elevation), 0));
}

// What every flight stair's record carries and the kernel keeps; each kind
// then sets its own sizes.
template <class R>
void SetFlightCommon(TDbFlightStair& s, const R& r) {
  s.SetStepHeight(r.stepHeight);
  s.SetStepWidth(r.stepWidth);
  s.SetStartSide(r.startSide);
  s.SetRailHeight(r.railHeight);
  s.SetRailWidth(r.railWidth);
  s.SetRailDist(r.railDist);
  s.SetRailDistToSide(r.railDistToSide);
  s.SetBeamHeight(r.beamHeight);
  s.SetBeamThick(r.beamThick);
  s.SetSlabThick(r.slabThick);
  s.SetFlag(20, r.flag20 != 0);
  s.SetFlag(21, r.flag21 != 0);
  s.SetRails(r.outRail != 0, r.autoOutRail != 0, r.autoRail != 0);
  // The rotation the stair went out with (the payload's world direction).
  s.SetRotation(RotationOf(r.angle));
  // Reads the elevation the stair has at this moment, so a kind that needs another one has to set
  // it before calling this function.
  s.SetLocation(PlacedByUcs(r.location, s.GetElevation()));
  s.SetLayerHand3d(InitLayer(LAY_HANDRAIL, 1));
  s.SetLayerRail3d(InitLayer(LAY_RAIL, 1));
  s.SetLayerText(InitLayer(LAY_TEXT, 1));
  s.SetTextStyle(InitTextStyle(4, nullptr));
  s.SetLayerArrow(InitLayer(LAY_OTHER_DIM, 1));
}

// A straight or arc flight: drawn in plan and 3-D, on the ground, its slab
// slanting, without the ascent arrow.
void SetFlightShow(TDbStair& s) {
  s.Set2DFlag(1);
  s.Set3DFlag(1);
  s.SetElevation(0.0);
  s.SetOnGround(1);
  s.SetAscent(0);
  s.SetSlant(1);
}

// Laid out turned with the user system's X axis (the kinds that keep a
// layout rotation), or not at all.
enum class Layout { Fixed, ByUcs };

// The last step of every Build: the stair must be completely set up by now, as no Build touches it
// afterwards.
void AddStair(TDbStair* stair, Layout layout) {
  stair->setLayer(InitLayer(LAY_STAIR, 1));
  stair->SetLayoutRotation(layout == Layout::ByUcs ? TransAngleByUcs(0.0) : 0.0);
  QrnExport::AddToModelSpace(stair, true, false);
}

// This record carries no rails or beams, so the stair is set up here directly instead of through
// SetFlightCommon.
void Build(const STPdmsLineStairRecord& r) {
  auto* s = new TDbLineStair();
  s->SetStairWidth(r.stairWidth);
  s->SetStepWidth(r.stepWidth);
  s->SetStepHeight(r.stepHeight);
  s->SetStepNum(r.stepNum);
  s->SetSideBeam(0, r.sideBeam2);
  s->SetSideBeam(1, r.sideBeam4);
  // Has to come before SetLocation below, which uses the elevation set in here.
  SetFlightShow(*s);
  // The payload of this kind has no slab thickness, so a fixed one is used.
  s->SetSlabThick(170.0);
  s->GetXDataMap().SetAt(L"Q77d1", r.stairWidth);
  s->SetRotation(RotationOf(r.angle));
  s->SetLocation(PlacedByUcs(r.location, s->GetElevation()));
  AddStair(s, Layout::Fixed);
}

void Build(const STPdmsArcStairRecord& r) {
  auto* s = new TDbArcStair();
  s->SetStepNum(r.stepNum);
  s->SetStepHeight(r.stepHeight);
  // Centre and angles go in just as the payload gives them, without the quarter turn and the user
  // system step that a straight flight gets.
  s->SetCenter(TADSGePoint3d(r.center));
  s->SetSweepAngle(r.sweepAngle);
  s->SetStartAngle(r.startAngle);
  s->SetRadiusIn(r.radiusIn);
  s->SetRadiusOut(r.radiusOut);
  s->SetSideBeam(0, r.sideBeam2);
  s->SetSideBeam(1, r.sideBeam4);
  SetFlightShow(*s);
  AddStair(s, Layout::Fixed);
}

// Shared by the rectangular and the scissors stair, which have the same fields. The object comes
// back not yet added to the drawing, so that the caller can finish it and must then pass it to
// AddStair.
template <class Kind>
Kind* BuildRectLike(const STPdmsRectStairRecord& r) {
  auto* s = new Kind();
  SetFlightCommon(*s, r);
  s->SetStepNums(r.stepNum1, r.stepNum2);
  s->SetSpaceWidth(r.spaceWidth);
  s->SetStairWidth(r.stairWidth);
  s->SetSlabSize(r.slabSize);
  s->SetAlignment(r.alignment);
  s->SetRailDistMid(r.railDistMid);
  return s;
}

void Build(const STPdmsRectStairRecord& r) {
  TDbRectStair* s = BuildRectLike<TDbRectStair>(r);
  // Marked as rebuilt from the model database, once its rotation is set.
  s->SetFlag(18, true);
  AddStair(s, Layout::Fixed);
}
// Differs from the rectangular stair in its class, in a layout that follows the user system, and
// in flag 18 not being set.
void Build(const STPdmsScissorsStairRecord& r) { AddStair(BuildRectLike<TDbScissorsStair>(r), Layout::ByUcs); }

void Build(const STPdmsParallelStairRecord& r) {
  auto* s = new TDbParallelStair();
  SetFlightCommon(*s, r);
  s->SetStepNums(r.stepNum1, r.stepNum2);
  s->SetSpaceWidth(r.spaceWidth);
  s->SetStairWidth(r.stairWidth);
  s->SetMStairWidth(r.mStairWidth);
  s->SetSlabSize(r.slabSize);
  s->SetAlignment(r.alignment);
  s->SetRailDistMid(r.railDistMid);
  AddStair(s, Layout::ByUcs);
}

void Build(const STPdmsCornerStairRecord& r) {
  auto* s = new TDbCornerStair();
  SetFlightCommon(*s, r);
  s->SetStepNums(r.stepNum1, r.stepNum2);
  s->SetStairWidth(r.stairWidth);
  s->SetMStairWidth(r.mStairWidth);
  s->SetSlabSize(r.slabSize);
  s->SetSlabLength(r.slabLength);
  s->SetRailDistMid(r.railDistMid);
  AddStair(s, Layout::ByUcs);
}

void Build(const STPdmsDoubleMulStairRecord& r) {
  auto* s = new TDbDoubleMulStair();
  SetFlightCommon(*s, r);
  // This kind has three flights, so it passes three step counts where the parallel and corner
  // stairs pass two.
  s->SetStepNums(r.stepNum1, r.stepNum2, r.stepNum3);
  s->SetStairWidth(r.stairWidth);
  s->SetMStairWidth(r.mStairWidth);
  s->SetStairWidth2(r.stairWidth2);
  s->SetSpaceWidth(r.spaceWidth);
  s->SetSlabWidth(r.slabWidth);
  s->SetSlabSize(r.slabSize);
  s->SetSlabWidthM(r.slabWidthM);
  s->SetSlabSizeM(r.slabSizeM);
  s->SetRailDistSide(r.railDistSide);
  AddStair(s, Layout::ByUcs);
}

void Build(const STPdmsCrossStairRecord& r) {
  auto* s = new TDbCrossStair();
  SetFlightCommon(*s, r);
  s->SetStepNum(r.stepNum);
  s->SetSpaceWidth(r.spaceWidth);
  s->SetStairWidth(r.stairWidth);
  s->SetSlabSize(r.slabSize);
  AddStair(s, Layout::ByUcs);
}

void Build(const STPdmsTriangleStairRecord& r) {
  auto* s = new TDbTriangleStair();
  SetFlightCommon(*s, r);
  s->SetStepNum(r.stepNum);
  s->SetStairWidth(r.stairWidth);
  s->SetSlabSize(r.slabSize);
  s->SetSpaceWidth(r.spaceWidth);
  AddStair(s, Layout::ByUcs);
}

void Build(const STPdmsRectCornerStairRecord& r) {
  auto* s = new TDbRectCornerStair();
  SetFlightCommon(*s, r);
  s->SetStairWidth1(r.stairWidth1);
  s->SetStairWidth2(r.stairWidth2);
  s->SetStairWidth3(r.stairWidth3);
  s->SetStairWidth4(r.stairWidth4);
  s->SetSlabSize1(r.slabSize1);
  s->SetSlabSize2(r.slabSize2);
  s->SetSlabSize3(r.slabSize3);
  s->SetSlabLength1(r.slabLength1);
  s->SetSlabLength2(r.slabLength2);
  s->SetSlabLength3(r.slabLength3);
  s->SetStepNums(r.stepNum1, r.stepNum2, r.stepNum3, r.stepNum4);
  s->SetStairNum(r.stairNum);
  AddStair(s, Layout::ByUcs);
}

// Has no location or rotation of its own: the points place it, so SetFlightCommon is not used.
void Build(const STPdmsMultiStairRecord& r) {
  auto* s = new TDbMultiStair();
  s->m_params[0] = r.param0;
  // The total rise: 18 steps of 150 give 2700.
  s->m_params[1] = static_cast<double>(r.stepCount) * r.stepHeight;
  s->m_params[2] = r.stepWidth;
  s->m_params[3] = r.stepHeight;
  s->m_params[4] = r.param4, s->m_params[5] = r.param5, s->m_params[6] = r.param6;
  s->m_params[7] = r.param7, s->m_params[8] = r.param8, s->m_params[9] = r.param9;
  s->m_side = static_cast<unsigned char>(r.sideFlag);
  // Points are appended in payload order and as read, without a change of coordinate system.
  for (int k = 0; k < r.pointCount; ++k) s->AppendPoint(TADSGePoint3d(r.points[k]));
  s->SetFlag(20, r.flag20 != 0), s->SetFlag(21, r.flag21 != 0), s->SetFlag(13, r.flag13 != 0);
  // Flag 15 is set when either of two payload values is non-zero.
  s->SetFlag(15, r.flag15 != 0 || r.flag15b != 0), s->SetFlag(4, r.flag4 != 0);
  s->SetLayerHand3d(InitLayer(LAY_HANDRAIL, 1));
  s->SetLayerRail3d(InitLayer(LAY_RAIL, 1));
  AddStair(s, Layout::ByUcs);
}

// Beyond these a payload describes no stair: a flight of more steps than
// the kernel counts, a length (mm) over 100 m; nothing is negative.
constexpr int kMaxSteps = 255;
constexpr int kMaxLength = 100000;

// Both ends are allowed: 0 and 255 pass, 256 and -1 do not.
bool Counts(std::initializer_list<int> counts) {
  for (int n : counts)
    if (n < 0 || n > kMaxSteps) return false;
  return true;
}
// Both ends are allowed here too: 0 and 100000 pass, 100001 does not.
bool Lengths(std::initializer_list<int> lengths) {
  for (int v : lengths)
    if (v < 0 || v > kMaxLength) return false;
  return true;
}
// The lengths that every flight record shares; each Sane overload adds those of its own kind.
template <class R>
bool FlightLengths(const R& r) {
  return Lengths({r.stepHeight, r.stepWidth, r.railHeight, r.railWidth, r.beamHeight, r.beamThick, r.slabThick});
}

bool Sane(const STPdmsLineStairRecord& r) {
  return Counts({r.stepNum}) && Lengths({r.stepHeight, r.stepWidth, r.stairWidth});
}
bool Sane(const STPdmsArcStairRecord& r) {
  return Counts({r.stepNum}) && Lengths({r.stepHeight, r.radiusIn, r.radiusOut});
}
bool Sane(const STPdmsRectStairRecord& r) {
  return Counts({r.stepNum1, r.stepNum2}) && FlightLengths(r) && Lengths({r.spaceWidth, r.stairWidth, r.slabSize});
}
bool Sane(const STPdmsParallelStairRecord& r) {
  return Counts({r.stepNum1, r.stepNum2}) && FlightLengths(r) &&
         Lengths({r.spaceWidth, r.stairWidth, r.mStairWidth, r.slabSize});
}
bool Sane(const STPdmsCornerStairRecord& r) {
  return Counts({r.stepNum1, r.stepNum2}) && FlightLengths(r) &&
         Lengths({r.stairWidth, r.mStairWidth, r.slabSize, r.slabLength});
}
bool Sane(const STPdmsDoubleMulStairRecord& r) {
  return Counts({r.stepNum1, r.stepNum2, r.stepNum3}) && FlightLengths(r) &&
         Lengths({r.stairWidth, r.mStairWidth, r.stairWidth2, r.spaceWidth, r.slabWidth, r.slabSize, r.slabWidthM,
                  r.slabSizeM});
}
bool Sane(const STPdmsCrossStairRecord& r) {
  return Counts({r.stepNum}) && FlightLengths(r) && Lengths({r.spaceWidth, r.stairWidth, r.slabSize});
}
bool Sane(const STPdmsTriangleStairRecord& r) {
  return Counts({r.stepNum}) && FlightLengths(r) && Lengths({r.stairWidth, r.slabSize, r.spaceWidth});
}
bool Sane(const STPdmsRectCornerStairRecord& r) {
  return Counts({r.stepNum1, r.stepNum2, r.stepNum3, r.stepNum4}) && FlightLengths(r) &&
         Lengths({r.stairWidth1, r.stairWidth2, r.stairWidth3, r.stairWidth4, r.slabSize1, r.slabSize2, r.slabSize3,
                  r.slabLength1, r.slabLength2, r.slabLength3});
}
// The number of points needs no test here, since ReadStairRecord has already refused one outside 0
// to 100.
bool Sane(const STPdmsMultiStairRecord& r) {
  return Counts({r.stepCount}) && Lengths({r.stepHeight, r.stepWidth, r.param0, r.param7});
}

// The object is created only after both checks have passed, so a refused row leaves nothing to
// free. The overloads of ReadStairRecord, Sane and Build are chosen by R, so a new kind needs all
// three.
template <class R>
void ReadAndBuild(const std::vector<CString>& tokens, DbSkipTally& skips) {
  R record{};
  if (!ReadStairRecord(tokens, record)) {
    skips.Add(L"Stair", L"（载荷值缺少或不是数）");
    return;
  }
  if (!Sane(record)) {
    skips.Add(L"Stair", L"（尺寸无效）");
    return;
  }
  Build(record);
}
}  // namespace

// Both separators end a token, and tags and values are not told apart. Text after the last
// separator is not stored: "a:1;b:2;" gives a, 1, b, 2, but "a:1;b:2" only a, 1, b, and a reader
// then runs out of tokens. Two separators in a row give an empty token. The list is added to, not
// cleared first.
void SplitPayloadTokens(const CString& text, std::vector<CString>& tokens) {
  CString piece;
  for (const wchar_t* c = text.GetString(); *c; ++c) {
    if (*c == L':' || *c == L';') {
      tokens.push_back(piece);
      piece.Empty();
    } else {
      piece += *c;
    }
  }
}

// Uses 18 tokens: six integers take 12, the point 4 and the angle 2. Further tokens are ignored.
bool ReadStairRecord(const std::vector<CString>& tokens, STPdmsLineStairRecord& r) {
  PayloadReader in(tokens);
  r = {};
  in.Ints({&r.stepHeight, &r.stepWidth, &r.stepNum, &r.stairWidth, &r.sideBeam2, &r.sideBeam4});
  // The point comes before the angle here; the flight kinds have them the other way round, see
  // FinishFlight.
  r.location = in.Point();
  r.angle = in.Real();
  return Finish(in, r);
}

bool ReadStairRecord(const std::vector<CString>& tokens, STPdmsArcStairRecord& r) {
  PayloadReader in(tokens);
  r = {};
  in.Ints({&r.stepHeight, &r.stepNum, &r.radiusIn, &r.radiusOut, &r.sideBeam2, &r.sideBeam4});
  r.center = in.Point();
  r.startAngle = in.Real();
  r.sweepAngle = in.Real();
  return Finish(in, r);
}

namespace {
// The common end of every flight payload, 18 tokens: six flags, then the angle, then the point.
// The reader must stand just behind the kind's own integers when this is called.
template <class R>
bool FinishFlight(PayloadReader& in, R& r) {
  SixFlags(in, r);
  r.angle = in.Real();
  r.location = in.Point();
  return Finish(in, r);
}
}  // namespace

bool ReadStairRecord(const std::vector<CString>& tokens, STPdmsRectStairRecord& r) {
  PayloadReader in(tokens);
  r = {};
  // 18 integers take 36 tokens, which with the 18 of FinishFlight makes 54 for a complete payload.
  in.Ints({&r.stepNum1, &r.stepNum2, &r.stepHeight, &r.stepWidth, &r.spaceWidth, &r.stairWidth, &r.wellWidth,
           &r.slabSize, &r.alignment, &r.startSide, &r.railHeight, &r.railWidth, &r.railDistMid, &r.railDist,
           &r.railDistToSide, &r.beamHeight, &r.beamThick, &r.slabThick});
  return FinishFlight(in, r);
}

bool ReadStairRecord(const std::vector<CString>& tokens, STPdmsParallelStairRecord& r) {
  PayloadReader in(tokens);
  r = {};
  in.Ints({&r.stepNum1, &r.stepNum2, &r.stepHeight, &r.stepWidth, &r.spaceWidth, &r.stairWidth, &r.mStairWidth,
           &r.wellWidth, &r.slabSize, &r.alignment, &r.startSide, &r.railHeight, &r.railWidth, &r.railDistMid,
           &r.railDist, &r.railDistToSide, &r.beamHeight, &r.beamThick, &r.slabThick});
  return FinishFlight(in, r);
}

bool ReadStairRecord(const std::vector<CString>& tokens, STPdmsCornerStairRecord& r) {
  PayloadReader in(tokens);
  r = {};
  in.Ints({&r.stepNum1, &r.stepNum2, &r.stepHeight, &r.stepWidth, &r.stairWidth, &r.mStairWidth, &r.slabSize,
           &r.slabLength, &r.startSide, &r.railHeight, &r.railWidth, &r.railDistMid, &r.railDist,
           &r.railDistToSide, &r.beamHeight, &r.beamThick, &r.slabThick});
  return FinishFlight(in, r);
}

bool ReadStairRecord(const std::vector<CString>& tokens, STPdmsDoubleMulStairRecord& r) {
  PayloadReader in(tokens);
  r = {};
  in.Ints({&r.stepNum1, &r.stepNum2, &r.stepNum3, &r.stepHeight, &r.stepWidth, &r.stairWidth, &r.mStairWidth,
           &r.stairWidth2, &r.spaceWidth, &r.slabWidth, &r.slabSize, &r.slabWidthM, &r.slabSizeM, &r.startSide,
           &r.railHeight, &r.railWidth, &r.railDist, &r.railDistSide, &r.railDistToSide, &r.beamHeight,
           &r.beamThick, &r.slabThick});
  return FinishFlight(in, r);
}

bool ReadStairRecord(const std::vector<CString>& tokens, STPdmsCrossStairRecord& r) {
  PayloadReader in(tokens);
  r = {};
  // The reserved fields hold the place of values in the payload; leaving one out would shift every
  // value behind it.
  in.Ints({&r.stepNum, &r.stepHeight, &r.stepWidth, &r.spaceWidth, &r.stairWidth, &r.slabSize, &r.wellWidth,
           &r.reserved1, &r.startSide, &r.railHeight, &r.railWidth, &r.reserved2, &r.railDist, &r.railDistToSide,
           &r.beamHeight, &r.beamThick, &r.slabThick});
  return FinishFlight(in, r);
}

bool ReadStairRecord(const std::vector<CString>& tokens, STPdmsTriangleStairRecord& r) {
  PayloadReader in(tokens);
  r = {};
  // The order is particular to this kind: the slab thickness comes early, and railDistToSide
  // stands before railDist. Bringing it into line with the other readers would mix up the values.
  in.Ints({&r.stepNum, &r.stepHeight, &r.stepWidth, &r.stairWidth, &r.slabSize, &r.spaceWidth, &r.slabThick,
           &r.startSide, &r.railHeight, &r.railWidth, &r.reserved2, &r.railDistToSide, &r.railDist, &r.beamHeight,
           &r.beamThick});
  return FinishFlight(in, r);
}

bool ReadStairRecord(const std::vector<CString>& tokens, STPdmsRectCornerStairRecord& r) {
  PayloadReader in(tokens);
  r = {};
  in.Ints({&r.stepHeight, &r.stepWidth, &r.stairWidth1, &r.stairWidth2, &r.stairWidth3, &r.stairWidth4,
           &r.slabSize1, &r.slabSize2, &r.slabSize3, &r.slabLength1, &r.slabLength2, &r.slabLength3, &r.stepNum1,
           &r.stepNum2, &r.stepNum3, &r.stepNum4, &r.startSide, &r.stairNum, &r.railHeight, &r.railWidth,
           &r.reserved2, &r.railDist, &r.railDistToSide, &r.beamHeight, &r.beamThick, &r.slabThick});
  return FinishFlight(in, r);
}

bool ReadStairRecord(const std::vector<CString>& tokens, STPdmsMultiStairRecord& r) {
  PayloadReader in(tokens);
  r = {};
  in.Ints({&r.stepHeight, &r.stepWidth, &r.param0, &r.stepCount, &r.sideFlag});
  // The count has to be known before the points, as it decides where the values behind them begin.
  // With n points the payload takes 36 + 4n tokens, so 44 for two. If the count itself cannot be
  // read it is 0, and Finish reports the failure.
  const int count = in.Int();
  // The record holds 100 points, as the export writes at most.
  if (count < 0 || count > 100) {
    r = {};
    return false;
  }
  // pointCount grows with each point and the loop ends at the first bad one, so the array is never
  // overrun.
  for (int k = 0; k < count && in.ok(); ++k) r.points[r.pointCount++] = in.Point();
  // param7 comes last in the payload, after param9.
  in.Ints({&r.param4, &r.param5, &r.param6, &r.param8, &r.param9, &r.param7});
  in.Ints({&r.flag20, &r.flag21, &r.flag13, &r.flag15, &r.flag15b, &r.flag4});
  return Finish(in, r);
}

// Each row ends either in one call of Build or in one entry in the tally, with the reason:
// unreadable values, sizes out of range, or an unknown kind. The kind is compared exactly,
// including case.
void CreateDbStair(const DbRow& row, DbSkipTally& skips) {
  std::vector<CString> tokens;
  SplitPayloadTokens(DbRowText(row, L"Pref"), tokens);
  const CString kind = DbRowText(row, L"type");
  if (kind == kPdmsLineStairKind)
    ReadAndBuild<STPdmsLineStairRecord>(tokens, skips);
  else if (kind == kPdmsArcStairKind)
    ReadAndBuild<STPdmsArcStairRecord>(tokens, skips);
  else if (kind == kPdmsRectStairKind)
    ReadAndBuild<STPdmsRectStairRecord>(tokens, skips);
  else if (kind == kPdmsParallelStairKind)
    ReadAndBuild<STPdmsParallelStairRecord>(tokens, skips);
  else if (kind == kPdmsCornerStairKind)
    ReadAndBuild<STPdmsCornerStairRecord>(tokens, skips);
  // Our export's tag spells it with a lower-case m; the PDMS side may
  // carry either spelling.
  else if (kind == kPdmsDoubleMulStairKind || kind == L"DBLMULSTAIR")
    ReadAndBuild<STPdmsDoubleMulStairRecord>(tokens, skips);
  else if (kind == kPdmsScissorsStairKind) {
    // The rectangular reader fills the base part of this record, and Sane also takes it as a
    // rectangular one. Build has its own overload for the derived type, and that is what makes it
    // a scissors stair.
    STPdmsScissorsStairRecord record{};
    if (!ReadStairRecord(tokens, static_cast<STPdmsRectStairRecord&>(record)))
      skips.Add(L"Stair", L"（载荷值缺少或不是数）");
    else if (!Sane(record))
      skips.Add(L"Stair", L"（尺寸无效）");
    else
      Build(record);
  } else if (kind == kPdmsCrossStairKind)
    ReadAndBuild<STPdmsCrossStairRecord>(tokens, skips);
  else if (kind == kPdmsTriangleStairKind)
    ReadAndBuild<STPdmsTriangleStairRecord>(tokens, skips);
  else if (kind == kPdmsRectCornerStairKind)
    ReadAndBuild<STPdmsRectCornerStairRecord>(tokens, skips);
  else if (kind == kPdmsMultiStairKind)
    ReadAndBuild<STPdmsMultiStairRecord>(tokens, skips);
  else
    skips.Add(L"Stair", L"（类型未知）");
}
