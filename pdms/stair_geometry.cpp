/*
 * Turns stair records into PDMS macro text, a structure per stair holding the serialised record
 * and a BODY of polyhedra. A WriteStairRecord overload places flights and landings corner by
 * corner inside WriteFrame, which opens and closes the structure around them. Flights made of
 * straight steps go through WriteStairSteps, landings mostly through the corner builders, and the
 * solids end in WritePdmsPolyhedron, which expects two closed outlines of equal length in one
 * list. Text goes straight to the file, so the order of calls is the nesting of the macro.
 */
#include "pdms/stair_geometry.h"

#include <algorithm>
#include <cmath>

#include "kernel/qzge.h"
#include "pdms/stair_payload.h"
#include "win/format.h"

namespace {

using P = AcGePoint3d;
using V = AcGeVector3d;
const V kZ(0, 0, 1);
// A flight never has more steps than this, whatever a record holds.
constexpr int kMaxSteps = 1000;

V Turned(const V& v, double a) {
  return V(v.x * std::cos(a) - v.y * std::sin(a), v.x * std::sin(a) + v.y * std::cos(a), 0.0);
}
V Unit(const V& v) {
  // A zero-length vector comes back as zero, so coincident points do not lead to a division by
  // zero.
  double l = std::hypot(v.x, v.y, v.z);
  return l > 0 ? v / l : V(0, 0, 0);
}
// A quarter turn clockwise in plan: (0, 1) gives (1, 0).
V Right(const V& v) { return Unit(V(v.y, -v.x, 0.0)); }

// The stair's frame: A its rising direction, R to the right of A.
struct Frame {
  // R is computed from A, so A must stay declared first.
  V A, R;
  explicit Frame(double angle) : A(Unit(V(std::cos(angle), std::sin(angle), 0))), R(Right(A)) {}
};

bool Finite(const P& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// Beam rules: which of bits 0 and 5 a flight gets from the two flags.
enum class Beams { kDirect, kExchanged, kBothOn21, kNearOnEither, kFarOnEither };
// Bit 0 puts a beam on the edge where the flight's base lies, bit 5 (32) on the opposite edge.
// With flag20 set and flag21 clear, kDirect and kNearOnEither give 1, kExchanged and kFarOnEither
// 32, and kBothOn21 0.
int BeamBits(Beams rule, int flag20, int flag21) {
  bool b0 = false, b5 = false;
  switch (rule) {
    case Beams::kDirect: b0 = flag20, b5 = flag21; break;
    case Beams::kExchanged: b0 = flag21, b5 = flag20; break;
    case Beams::kBothOn21: b0 = b5 = flag21; break;
    case Beams::kNearOnEither: b0 = flag20 || flag21, b5 = flag21; break;
    case Beams::kFarOnEither: b0 = flag21, b5 = flag20 || flag21; break;
  }
  return (b0 ? 1 : 0) | (b5 ? 32 : 0);
}

template <class R>
TPdmsStairRail RailOf(const R& r) {
  TPdmsStairRail rail;
  rail.sides = (r.outRail ? 1 : 0) | (r.autoRail ? 32 : 0);
  rail.height = r.railHeight;
  rail.width = r.railWidth;
  rail.fromSide = r.railDist;
  return rail;
}

// Flights of one record share rise, run and flags.
template <class R>
struct Writer {
  // Keep this declared before rail, whose initialiser reads it.
  const R& r;
  CStdioFile* file;
  Frame f;
  TPdmsStairRail rail = RailOf(r);
  Writer(const R& record, CStdioFile* out) : r(record), file(out), f(record.angle) {}
  // The base is the low corner on the near edge; the width extends from it towards side. Passing
  // the opposite side measures a flight from its other edge.
  void Flight(int n, double width, const V& along, const V& side, Beams rule, const P& base) const {
    WriteStairSteps(base, along, side, n, r.stepHeight, r.stepWidth, width, BeamBits(rule, r.flag20, r.flag21), rail,
                    file);
  }
  void Box(const P& b, const V& e1, const V& e2, const V& e3) const {
    WritePdmsPolyhedron(MakeBoxCorners(b, e1, e2, e3), file);
  }
};

void Lines(CStdioFile* file, std::initializer_list<const wchar_t*> texts) {
  for (const wchar_t* text : texts) WritePdmsLine(file, text);
}

// The frame every stair is written in: structure, payload, BODY.
template <class R, class Body>
bool WriteFrame(const TPdmsExportContext& context, const R& r, const P& place, CStdioFile* file, Body body) {
  // Tested before the first line goes out, so a refused stair leaves no half-open structure.
  if (!Finite(place)) return false;
  WritePdmsLine(file, win::Format(L"NEW STRUCTURE /STAIR_%d_%d\n", PdmsStairNumber(r.id), context.floorNumber));
  Lines(file, {L"BUIL false\n", L"\n"});
  SerializeStairRecord(r, file);
  Lines(file, {L"NEW SUBSTRUCTURE\n", L"BUIL false\n", L"SHOP false\n", L"DESC 'BODY'\n", L"\n"});
  body();
  Lines(file, {L"\n", L"END\n", L"END\n"});
  return true;
}

}  // namespace

// The second outline starts at index m, and both repeat their first point at the end. That closing
// point supplies the last side face: a box has m = 5 and yields bottom, four sides and top. One
// non-finite coordinate drops the whole solid before anything is written.
void WritePdmsPolyhedron(const std::vector<AcGePoint3d>& points, CStdioFile* file) {
  size_t m = points.size() / 2;
  if (m < 2) return;
  for (const P& p : points)
    if (!Finite(p)) return;  // nothing unreadable reaches the macro
  auto point = [&](const P& p) {
    WritePdmsLine(file, L"NEW POINT\n");
    WritePdmsLine(file, FormatPdmsPosition(p));
    Lines(file, {L"END\n", L"\n"});
  };
  auto face = [&](std::initializer_list<size_t> indices) {
    Lines(file, {L"NEW POGON\n", L"LEVE 5 7\n", L"\n"});
    for (size_t i : indices) point(points[i]);
    WritePdmsLine(file, L"END\n");
  };
  Lines(file, {L"NEW POHEDRON\n", L"LEVE 5 7\n", L"OBST 0\n", L"\n"});
  Lines(file, {L"NEW POGON\n", L"LEVE 5 7\n", L"\n"});
  for (size_t i = 0; i < m; ++i) point(points[i]);
  WritePdmsLine(file, L"END\n");
  for (size_t j = 0; j + 2 <= m; ++j) face({j, j + 1, m + j + 1, m + j});
  Lines(file, {L"NEW POGON\n", L"LEVE 5 7\n", L"\n"});
  for (size_t i = m; i < 2 * m; ++i) point(points[i]);
  WritePdmsLine(file, L"END\n");
  WritePdmsLine(file, L"END\n");
}

std::vector<AcGePoint3d> MakeBoxCorners(const AcGePoint3d& b, const AcGeVector3d& e1, const AcGeVector3d& e2,
                                        const AcGeVector3d& e3) {
  // The edges may point backwards or down from b; callers use this to build a landing behind or
  // below a corner.
  std::vector<P> bottom = {b, b + e1, b + e1 + e2, b + e2, b};
  std::vector<P> out = bottom;
  for (const P& p : bottom) out.push_back(p + e3);
  return out;
}

// Outlines a six-cornered landing between flights 120 degrees apart. The arriving flight meets
// edge q0-q5 and the next one starts on q3-q4, both bw long; a is the landing's depth at either
// flight and c the gap between them. With s = -1 the turns are mirrored. The triangle stair reads
// q2 and q3 by index, so the corner order must stay.
std::vector<AcGePoint3d> MakeTriangleLandingCorners(const AcGePoint3d& b, const AcGeVector3d& u,
                                                    const AcGeVector3d& w, const AcGeVector3d& lift, double a,
                                                    double bw, double c, double s) {
  constexpr double k60 = 3.141592653589793 / 3, k30 = 3.141592653589793 / 6;
  P q0 = b, q1 = b + u * a, q5 = b + w * bw;
  P q4 = q5 + Turned(u, -s * k60) * c;
  P q3 = q4 + Turned(u, -s * k30) * bw;
  P q2 = q3 + Turned(u, s * k60) * a;
  std::vector<P> bottom = {q0, q1, q2, q3, q4, q5, q0};
  std::vector<P> out = bottom;
  for (const P& p : bottom) out.push_back(p + lift);
  return out;
}

// In profile a step's top lies g above b, while its underside climbs by r over the run g; the
// profile is then swept across the width. The next step starts g further and r higher. A count of
// zero or less draws no steps.
void WriteStairSteps(const AcGePoint3d& b0, const AcGeVector3d& along, const AcGeVector3d& side, int n, double r,
                     double g, double width, int beams, const TPdmsStairRail&, CStdioFile* file) {
  n = std::min(n, kMaxSteps);
  double wb = width;
  P b = b0;
  // A beam takes 120 off the steps, and the near one also shifts them inwards: 1200 with both
  // beams leaves steps 960 wide, starting 120 in.
  if (beams & 1) wb -= 120, b = b0 + side * 120;
  if (beams & 32) wb -= 120;
  for (int i = 0; i < n; ++i) {
    std::vector<P> bottom = {b, b + kZ * g, b + kZ * g + along * g, b + kZ * r + along * g, b};
    std::vector<P> pts = bottom;
    for (const P& p : bottom) pts.push_back(p + side * wb);
    WritePdmsPolyhedron(pts, file);
    b = b + along * g + kZ * r;
  }
  // Beams run from the first step to the last (back one step when none).
  V rise = along * ((n - 1) * g) + kZ * ((n - 1) * r);
  // The upright end face, g high and 120 wide, is swept along the slope, so the beam's ends stay
  // vertical.
  auto beam = [&](const P& at) {
    std::vector<P> bottom = {at, at + kZ * g, at + kZ * g + side * 120, at + side * 120, at};
    std::vector<P> pts = bottom;
    for (const P& p : bottom) pts.push_back(p + rise);
    WritePdmsPolyhedron(pts, file);
  };
  if (beams & 1) beam(b0);
  if (beams & 32) beam(b0 + side * (width - 120));
  // No rails: no writer sets the rail flags that would draw them.
}

bool WriteStairRecord(const TPdmsExportContext& context, const STPdmsLineStairRecord& r, CStdioFile* file) {
  return WriteFrame(context, r, r.location, file, [&] {
    Frame f(r.angle);
    int beams = 1 | (r.sideBeam4 ? 32 : 0);
    WriteStairSteps(r.location, f.A, f.R, r.stepNum, r.stepHeight, r.stepWidth, r.stairWidth, beams, {}, file);
  });
}

// Two flights turn back at a half landing: flight 1 climbs along A to it and flight 2 leaves along
// -A. startSide decides which side of the well flight 1 takes. The landing reaches back from its
// lower front corner p by slabSize.
bool WriteStairRecord(const TPdmsExportContext& context, const STPdmsRectStairRecord& r, CStdioFile* file) {
  const P& L = r.location;
  return WriteFrame(context, r, L, file, [&] {
    Writer<STPdmsRectStairRecord> w(r, file);
    const V &A = w.f.A, &R = w.f.R;
    double k1 = r.stepNum1, k2 = r.stepNum2, g = r.stepWidth, rr = r.stepHeight;
    double n = r.startSide == 0 ? k1 : k2;
    P p(L.x, L.y, n * rr + L.z - r.slabThick);
    w.Box(p, A * -r.slabSize, R * r.spaceWidth, kZ * r.slabThick);
    double e = 0.0;
    if (r.startSide == 0) {
      if (k1 < k2) {
        // A longer second flight sets the first one back by half the difference, and a strip of
        // landing fills the gap: 8 and 12 steps of 300 give e = 600.
        e = (k2 - k1) * 0.5 * g;
        w.Box(p - A * r.slabSize, A * -e, R * r.stairWidth, kZ * r.slabThick);
      }
      // The last step reaches one run into the landing, with its top level with p. For 10 steps of
      // 150 by 300 the base lies 1650 below p, and the last top is 9 * 150 + 300 = 1650 above the
      // base.
      w.Flight(r.stepNum1, r.stairWidth, A, R, Beams::kDirect,
               p - A * (r.slabSize + e - g + k1 * g) - kZ * (k1 * rr + g - rr));
      w.Flight(r.stepNum2, r.stairWidth, -A, R, Beams::kDirect,
               p - A * (r.slabSize - g) + R * (r.wellWidth + r.stairWidth));
    } else {
      P q = p + R * (r.wellWidth + r.stairWidth);
      if (k1 < k2) {
        w.Box(q - A * r.slabSize, A * -((k2 - k1 + 1) * 0.5 * g), R * r.stairWidth, kZ * r.slabThick);
        e = (k2 - k1) * 0.5 * g;
      }
      w.Flight(r.stepNum1, r.stairWidth, A, R, Beams::kExchanged,
               q - A * (r.slabSize + e - g + k1 * g) - kZ * (k1 * rr + g - rr));
      w.Flight(r.stepNum2, r.stairWidth, -A, R, Beams::kDirect, p - A * (r.slabSize - g));
    }
  });
}

// A middle flight and two outer ones share a landing. With startSide 0 the middle flight arrives
// and the outer two leave; otherwise it is the reverse. The landing's height follows the arriving
// flight's step count.
bool WriteStairRecord(const TPdmsExportContext& context, const STPdmsParallelStairRecord& r, CStdioFile* file) {
  const P& L = r.location;
  return WriteFrame(context, r, L, file, [&] {
    Writer<STPdmsParallelStairRecord> w(r, file);
    const V &A = w.f.A, &R = w.f.R;
    double k1 = r.stepNum1, k2 = r.stepNum2, g = r.stepWidth, rr = r.stepHeight;
    double h = (r.startSide == 0 ? k2 : k1) * rr + L.z - r.slabThick;
    P p(L.x, L.y, h);
    // Offset of the second outer flight: widths 1200 and 1800 with wells of 100 give 1200 + 200 +
    // 1800 = 3200.
    double d = static_cast<double>(r.stairWidth) + 2.0 * r.wellWidth + r.mStairWidth;
    w.Box(p, A * -r.slabSize, R * r.spaceWidth, kZ * r.slabThick);
    if (r.startSide == 0) {
      w.Flight(r.stepNum2, r.mStairWidth, A, R, Beams::kBothOn21,
               p - A * (r.slabSize - g + k2 * g) + R * (r.wellWidth + r.stairWidth) - kZ * (k2 * rr));
      w.Flight(r.stepNum1, r.stairWidth, -A, R, Beams::kDirect, p - A * r.slabSize);
      // This flight's base lies on its well side, so the flags are exchanged to keep flag20 on the
      // outer edge.
      w.Flight(r.stepNum1, r.stairWidth, -A, R, Beams::kExchanged, p - A * r.slabSize + R * d);
    } else {
      P base = p - A * (r.slabSize - g + k1 * g) - kZ * (k1 * rr);
      w.Flight(r.stepNum1, r.stairWidth, A, R, Beams::kDirect, base);
      w.Flight(r.stepNum1, r.stairWidth, A, R, Beams::kExchanged, base + R * d);
      w.Flight(r.stepNum2, r.mStairWidth, -A, R, Beams::kBothOn21,
               p - A * r.slabSize + R * (r.wellWidth + r.stairWidth));
    }
  });
}

// A middle flight along A and two side flights across it share a landing. The side flights take k1
// runs to either side, so the landing starts at q: 10 steps of 300 put it 3000 to the right of p.
bool WriteStairRecord(const TPdmsExportContext& context, const STPdmsCornerStairRecord& r, CStdioFile* file) {
  const P& L = r.location;
  return WriteFrame(context, r, L, file, [&] {
    Writer<STPdmsCornerStairRecord> w(r, file);
    const V &A = w.f.A, &R = w.f.R;
    double k1 = r.stepNum1, k2 = r.stepNum2, g = r.stepWidth, rr = r.stepHeight;
    P p(L.x, L.y, (r.startSide == 0 ? k2 : k1) * rr + L.z - r.slabThick);
    P q = p + R * (k1 * g);
    w.Box(q, A * -r.slabSize, R * r.slabLength, kZ * r.slabThick);
    if (r.startSide == 0) {
      w.Flight(r.stepNum2, r.mStairWidth, A, R, Beams::kDirect,
               q - A * (r.slabSize - g + k2 * g) - kZ * (k2 * rr));
      w.Flight(r.stepNum1, r.stairWidth, -R, -A, Beams::kExchanged, q);
      w.Flight(r.stepNum1, r.stairWidth, R, -A, Beams::kExchanged, q + R * r.slabLength);
    } else {
      // The side flights climb towards each other, set one run inwards so that the last step
      // overlaps the landing. With 10 steps of 300 and a slabLength of 2400 they start 300 and
      // 8100 to the right of p.
      w.Flight(r.stepNum1, r.stairWidth, R, -A, Beams::kExchanged, p + R * g - kZ * (k1 * rr));
      w.Flight(r.stepNum1, r.stairWidth, -R, -A, Beams::kExchanged,
               p + R * (2 * k1 * g + r.slabLength - g) - kZ * (k1 * rr));
      w.Flight(r.stepNum2, r.mStairWidth, -A, R, Beams::kFarOnEither, q - A * r.slabSize);
    }
  });
}

// Two outer landings at one height are joined to a middle landing m by flights of k3 steps. With
// startSide 0 the climb runs k2, k3, k1 from the middle outwards; otherwise k1, k3, k2 from the
// outside in.
bool WriteStairRecord(const TPdmsExportContext& context, const STPdmsDoubleMulStairRecord& r, CStdioFile* file) {
  const P& L = r.location;
  return WriteFrame(context, r, L, file, [&] {
    Writer<STPdmsDoubleMulStairRecord> w(r, file);
    const V &A = w.f.A, &R = w.f.R;
    double k1 = r.stepNum1, k2 = r.stepNum2, k3 = r.stepNum3, g = r.stepWidth, rr = r.stepHeight;
    double e = k3 * g + r.slabWidthM + r.slabWidth;
    double t = r.slabThick;
    if (r.startSide == 0) {
      P p(L.x, L.y, (k3 + k2) * rr + L.z - t);
      // The k2 flight alone has to reach m, so m lies k3 rises below p. With k2 = 10, k3 = 4 and a
      // rise of 150, p is at 2100 and m at 1500, both less the slab thickness.
      P m = p - A * r.slabSize + R * ((k3 - 1) * g + r.slabWidth) - kZ * (k3 * rr);
      w.Box(p, A * -r.slabSize, R * r.slabWidth, kZ * t);
      w.Flight(r.stepNum1, r.stairWidth, -A, R, Beams::kDirect, p - A * r.slabSize);
      w.Box(p - A * r.slabSize + R * e, A * r.slabSize, R * r.slabWidth, kZ * t);
      w.Flight(r.stepNum1, r.stairWidth, -A, R, Beams::kExchanged,
               p - A * r.slabSize + R * (e + r.slabWidth - r.stairWidth));
      w.Flight(r.stepNum3, r.stairWidth2, -R, A, Beams::kExchanged, m);
      w.Box(m, A * r.slabSizeM, R * r.slabWidthM, kZ * t);
      w.Flight(r.stepNum3, r.stairWidth2, R, A, Beams::kExchanged, m + R * r.slabWidthM);
      w.Flight(r.stepNum2, r.mStairWidth, A, R, Beams::kNearOnEither,
               m + R * ((r.slabWidthM - r.mStairWidth) * 0.5) - A * ((k2 - 1) * g) - kZ * (k2 * rr));
    } else {
      P p(L.x, L.y, k1 * rr + L.z - t);
      P m = p - A * r.slabSize + R * (r.slabWidth + (k3 - 1) * g) + kZ * (k3 * rr);
      w.Box(p, A * -r.slabSize, R * r.slabWidth, kZ * t);
      w.Flight(r.stepNum1, r.stairWidth, A, R, Beams::kDirect, p - A * (r.slabSize + (k1 - 1) * g) - kZ * (k1 * rr));
      w.Box(p - A * r.slabSize + R * e, A * r.slabSize, R * r.slabWidth, kZ * t);
      w.Flight(r.stepNum1, r.stairWidth, A, R, Beams::kExchanged,
               p - A * (r.slabSize + (k1 - 1) * g) + R * (e + r.slabWidth - r.stairWidth) - kZ * (k1 * rr));
      w.Flight(r.stepNum3, r.stairWidth2, R, A, Beams::kExchanged, p - A * r.slabSize + R * r.slabWidth);
      w.Box(m, A * r.slabSizeM, R * r.slabWidthM, kZ * t);
      w.Flight(r.stepNum3, r.stairWidth2, -R, A, Beams::kExchanged,
               p - A * r.slabSize + R * (r.slabWidth + 2 * (k3 - 1) * g + r.slabWidthM));
      w.Flight(r.stepNum2, r.mStairWidth, -A, R, Beams::kNearOnEither, m + R * ((r.slabWidthM - r.mStairWidth) * 0.5));
    }
  });
}

// Two stairs climb in opposite directions past one landing, which is centred on the location along
// A. Each has stepNum1 steps below the landing and stepNum2 above it; startSide swaps the
// directions.
bool WriteStairRecord(const TPdmsExportContext& context, const STPdmsScissorsStairRecord& r, CStdioFile* file) {
  const P& L = r.location;
  return WriteFrame(context, r, L, file, [&] {
    Writer<STPdmsRectStairRecord> w(r, file);
    const V &A = w.f.A, &R = w.f.R;
    double k1 = r.stepNum1, g = r.stepWidth, rr = r.stepHeight, s = r.slabSize, sw = r.spaceWidth;
    P p(L.x, L.y, k1 * rr + L.z - r.slabThick);
    P gp = p - A * (s * 0.5);
    w.Box(gp, A * s, R * sw, kZ * r.slabThick);
    double wd = r.stairWidth;
    if (r.startSide == 0) {
      w.Flight(r.stepNum1, wd, A, R, Beams::kDirect, gp - A * ((k1 - 1) * g) - kZ * (k1 * rr));
      w.Flight(r.stepNum2, wd, A, R, Beams::kDirect, gp + A * s);
      // The second stair is measured inwards from the landing's far edge, which keeps flag20's
      // beam on the outside.
      w.Flight(r.stepNum1, wd, -A, -R, Beams::kDirect, p + A * (s * 0.5 + (k1 - 1) * g) + R * sw - kZ * (k1 * rr));
      w.Flight(r.stepNum2, wd, -A, -R, Beams::kDirect, gp + R * sw);
    } else {
      w.Flight(r.stepNum2, wd, -A, R, Beams::kDirect, gp);
      w.Flight(r.stepNum1, wd, -A, R, Beams::kDirect, p + A * (s * 0.5 + (k1 - 1) * g) - kZ * (k1 * rr));
      w.Flight(r.stepNum2, wd, A, -R, Beams::kDirect, gp + A * s + R * sw);
      w.Flight(r.stepNum1, wd, A, -R, Beams::kDirect, gp - A * ((k1 - 1) * g) + R * sw - kZ * (k1 * rr));
    }
  });
}

// Two landings at the same level stand k - 1 runs apart, and from each a flight climbs towards the
// other. With k = 11, runs of 300 and slabs of 1200, the second landing covers 4200 to 5400 behind
// L.
bool WriteStairRecord(const TPdmsExportContext& context, const STPdmsCrossStairRecord& r, CStdioFile* file) {
  const P& L = r.location;
  return WriteFrame(context, r, L, file, [&] {
    Writer<STPdmsCrossStairRecord> w(r, file);
    const V &A = w.f.A, &R = w.f.R;
    double k = r.stepNum, g = r.stepWidth, s = r.slabSize, sw = r.spaceWidth, t = r.slabThick;
    w.Box(L, A * -s, R * sw, kZ * -t);
    w.Box(L - A * ((k - 1) * g + 2 * s), A * s, R * sw, kZ * -t);
    if (r.startSide == 0) {
      w.Flight(r.stepNum, r.stairWidth, A, R, Beams::kDirect, L - A * ((k - 1) * g + s) - kZ * t);
      w.Flight(r.stepNum, r.stairWidth, -A, -R, Beams::kDirect, L - A * s + R * sw - kZ * t);
    } else {
      w.Flight(r.stepNum, r.stairWidth, -A, R, Beams::kDirect, L - A * s - kZ * t);
      w.Flight(r.stepNum, r.stairWidth, A, -R, Beams::kDirect, L - A * ((k - 1) * g + s) + R * sw - kZ * t);
    }
  });
}

// Three equal flights run round a triangle with a landing after each, turning right for startSide
// 0 and left otherwise.
bool WriteStairRecord(const TPdmsExportContext& context, const STPdmsTriangleStairRecord& r, CStdioFile* file) {
  const P& L = r.location;
  return WriteFrame(context, r, L, file, [&] {
    Writer<STPdmsTriangleStairRecord> w(r, file);
    const V &A = w.f.A, &R = w.f.R;
    double k = r.stepNum, g = r.stepWidth, rr = r.stepHeight;
    constexpr double k30 = 3.141592653589793 / 6;
    double s = r.startSide == 0 ? 1.0 : -1.0;
    V u, side;
    P base;
    if (r.startSide == 0) {
      u = A, side = R, base = L;
    } else {
      V r30 = Turned(R, -k30), r60 = Turned(R, -2 * k30);
      u = Unit(Turned(R, k30)), side = -r60;
      base = L + R * r.stairWidth + r30 * r.spaceWidth + r60 * r.stairWidth;
    }
    for (int i = 0; i < 3; ++i) {
      w.Flight(r.stepNum, r.stairWidth, u, side, Beams::kDirect, base);
      // The landing starts after k - 1 runs but k rises: 6 steps of 150 by 300 put it 1500 along
      // and 900 up.
      P b = base + u * ((k - 1) * g) + kZ * (k * rr);
      std::vector<P> q = MakeTriangleLandingCorners(b, u, side, kZ * r.slabThick, r.slabSize, r.stairWidth,
                                                    r.spaceWidth, s);
      WritePdmsPolyhedron(q, file);
      // The next flight leaves corner q3 in the direction from q2 to q3, 120 degrees on from the
      // present one. Its base keeps q3's height, so the three climbs add up.
      u = Unit(q[3] - q[2]);
      side = r.startSide == 0 ? Right(u) : -Right(u);
      base = q[3];
    }
  });
}

// Two to four flights run round a rectangle. startSide 0 begins along A and turns right; otherwise
// the stair begins along R and turns left. A flight starts at a corner of the landing before it,
// so a change to one piece moves all that follow.
bool WriteStairRecord(const TPdmsExportContext& context, const STPdmsRectCornerStairRecord& r, CStdioFile* file) {
  const P& L = r.location;
  return WriteFrame(context, r, L, file, [&] {
    Writer<STPdmsRectCornerStairRecord> w(r, file);
    const V &A = w.f.A, &R = w.f.R;
    double g = r.stepWidth, rr = r.stepHeight, t = r.slabThick;
    double k1 = r.stepNum1, k2 = r.stepNum2, k3 = r.stepNum3, k4 = r.stepNum4;
    bool third = r.stairNum > 2, fourth = r.stairNum > 3;
    if (r.startSide == 0) {
      P f1 = L - A * (r.slabSize1 + (k1 - 1) * g);
      w.Flight(r.stepNum1, r.stairWidth1, A, R, Beams::kDirect, f1);
      P b1 = L + kZ * (k1 * rr);
      w.Box(b1, A * -r.slabSize1, R * r.slabLength1, kZ * -t);
      P f2 = b1 + R * r.slabLength1;
      w.Flight(r.stepNum2, r.stairWidth2, R, -A, Beams::kDirect, f2);
      P b2 = f2 + R * ((k2 - 1) * g) + kZ * (k2 * rr);
      w.Box(b2, R * r.slabSize2, A * -r.slabLength2, kZ * -t);
      // This leaves the lambda alone; WriteFrame still writes the closing lines, so a stair of two
      // flights ends properly.
      if (!third) return;
      P f3 = b2 + R * r.slabSize2 - A * r.slabLength2;
      w.Flight(r.stepNum3, r.stairWidth3, -A, -R, Beams::kDirect, f3);
      P b3 = f3 - A * ((k3 - 1) * g) + kZ * (k3 * rr);
      w.Box(b3, A * -r.slabSize3, R * -r.slabLength3, kZ * -t);
      if (!fourth) return;
      P f4 = b3 - A * r.slabSize3 - R * r.slabLength3;
      w.Flight(r.stepNum4, r.stairWidth4, -R, A, Beams::kDirect, f4);
      w.Box(f4 - R * ((k4 - 1) * g) + kZ * (k4 * rr), R * -r.slabSize3, A * r.slabLength3, kZ * -t);
    } else {
      // The start is worked back from L using the fourth flight and the third landing, whatever
      // stairNum says.
      P s = L - A * ((k4 - 1) * g + r.slabSize3 + r.slabSize1) + R * r.slabLength3;
      w.Flight(r.stepNum1, r.stairWidth1, R, A, Beams::kDirect, s);
      P b1 = s + R * ((k1 - 1) * g) + kZ * (k1 * rr);
      w.Box(b1, R * r.slabSize1, A * r.slabLength1, kZ * t);
      P f2 = b1 + R * r.slabSize1 + A * r.slabLength1;
      w.Flight(r.stepNum2, r.stairWidth2, A, -R, Beams::kDirect, f2);
      P b2 = f2 + A * ((k2 - 1) * g) + kZ * (k2 * rr);
      w.Box(b2, A * r.slabSize2, R * -r.slabLength2, kZ * t);
      if (!third) return;
      P f3 = b2 + A * r.slabSize2 - R * r.slabLength2;
      w.Flight(r.stepNum3, r.stairWidth3, -R, -A, Beams::kDirect, f3);
      P b3 = f3 - R * ((k3 - 1) * g) + kZ * (k3 * rr);
      w.Box(b3, R * -r.slabSize3, A * -r.slabLength3, kZ * t);
      if (!fourth) return;
      P f4 = b3 - R * r.slabSize3 - A * r.slabLength3;
      w.Flight(r.stepNum4, r.stairWidth4, -A, R, Beams::kDirect, f4);
      w.Box(f4 - A * ((k4 - 1) * g) + kZ * (k4 * rr), A * -r.slabSize3, R * r.slabLength3, kZ * t);
    }
  });
}

// Cuts the sweep into k equal steps, each a straight-edged piece of the ring. The angles are
// tested here because WriteFrame tests the centre alone.
bool WriteStairRecord(const TPdmsExportContext& context, const STPdmsArcStairRecord& r, CStdioFile* file) {
  const P& c = r.center;
  if (!std::isfinite(r.startAngle) || !std::isfinite(r.sweepAngle)) return false;
  return WriteFrame(context, r, c, file, [&] {
    int k = std::min(r.stepNum, kMaxSteps);
    // Guards the division by k; the stair is still written, with an empty body.
    if (k <= 0) return;
    double delta = r.sweepAngle / k, rise = r.stepHeight;
    double bIn = r.sideBeam2 ? 120 : 0, bOut = r.sideBeam4 ? 120 : 0;
    // The steps fill what the beams leave: radii 1000 and 2200 with both beams give a width of 960
    // from radius 1120.
    double width = static_cast<double>(r.radiusOut) - r.radiusIn - bIn - bOut, rho = r.radiusIn + bIn;
    auto dir = [&](int i) { return Unit(V(std::cos(r.startAngle + i * delta), std::sin(r.startAngle + i * delta), 0)); };
    // A piece of the ring between radius `from` and `from + depth`.
    auto piece = [&](const P& ci, const V& u0, const V& u1, double from, double depth, double h, double low) {
      std::vector<P> bottom = {ci + u0 * from, ci + u0 * from + kZ * h, ci + u1 * from + kZ * h,
                               ci + u1 * from + kZ * low, ci + u0 * from};
      std::vector<P> pts = bottom;
      // Corners move out along their own rays, so the piece widens outwards and meets its
      // neighbour on a common ray.
      pts.push_back(bottom[0] + u0 * depth), pts.push_back(bottom[1] + u0 * depth);
      pts.push_back(bottom[2] + u1 * depth), pts.push_back(bottom[3] + u1 * depth);
      pts.push_back(bottom[4] + u0 * depth);
      WritePdmsPolyhedron(pts, file);
    };
    for (int i = 0; i < k; ++i) {
      P ci = c + kZ * (i * rise);
      V u0 = dir(i), u1 = dir(i + 1);
      double h = i == 0 ? rise + 120 : rise;
      // The underside climbs to h - 120 at the far ray; the beam pieces pass 0 and stay level
      // below.
      piece(ci, u0, u1, rho, width, h, h - 120);
      if (r.sideBeam2) piece(ci, u0, u1, r.radiusIn, 120, rise + 120, 0);
      if (r.sideBeam4) piece(ci, u0, u1, rho + width, 120, rise + 120, 0);
    }
  });
}

// Lays the landing between the flights. The path leaves out the last point, the far end of the
// second flight, so a record of two points has one node here and gets no slab.
void WriteMultiStairSlab(const STPdmsMultiStairRecord& r, const std::vector<AcGePoint3d>& q, CStdioFile* file) {
  size_t n = q.size();
  if (n < 2) return;
  QZGePoly2D path;
  for (size_t i = 0; i + 1 < n; ++i) path.AppendNode(TADSGePoint3d(q[i].x, q[i].y, q[i].z));
  QZGePoly2D offset;
  // The slab lies on the side the flights extend to: right of the path,
  // left when the side flag is set.
  double w = r.param0;
  if (path.GetNodeNum() < 2 || !path.Offset(r.sideFlag == 1 ? w : -w, offset)) return;
  std::vector<P> bottom(q.begin(), q.end() - 1);
  // Adding the offset points backwards lets the outline go out along the path and return along the
  // offset.
  for (int i = offset.GetNodeNum() - 1; i >= 0; --i)
    bottom.push_back(P(offset.GetPoint(i).x, offset.GetPoint(i).y, q[0].z));
  bottom.push_back(q[0]);
  std::vector<P> pts = bottom;
  for (const P& p : bottom) pts.push_back(p + kZ * r.param7);
  WritePdmsPolyhedron(pts, file);
}

// The first and last segments of the point path carry flights, and the slab covers what lies
// between. The points are tested here because WriteFrame sees just the first; the count is held to
// the array's 100.
bool WriteStairRecord(const TPdmsExportContext& context, const STPdmsMultiStairRecord& r, CStdioFile* file) {
  int n = std::clamp(r.pointCount, 0, 100);
  for (int i = 0; i < n; ++i)
    if (!Finite(r.points[i])) return false;
  return WriteFrame(context, r, n > 0 ? r.points[0] : P(), file, [&] {
    if (n < 2) return;
    std::vector<P> q(r.points, r.points + n);
    double g = r.stepWidth, rise = r.stepHeight, w = r.param0;
    auto steps = [&](double x) { return g > 0 ? PdmsTrunc(x + 0.5) : 0; };
    V d1 = Unit(q[1] - q[0]);
    V s1 = r.sideFlag == 1 ? -Right(d1) : Right(d1);
    double len1 = q[0].distanceTo(q[1]);
    // Without a side flag the flight stops w short of the corner: length 3900, w 1200 and runs of
    // 300 give 2700 / 300 = 9 steps. With the flag it stops one run short, 13 - 1 = 12.
    int m1 = g <= 0 ? 0 : r.sideFlag ? steps(len1 / g) - 1 : steps((len1 - w) / g);
    WriteStairSteps(q[0], d1, s1, m1, rise, g, w, BeamBits(Beams::kDirect, r.flag20, r.flag21), {}, file);
    // The landing begins where the first flight ends: nine steps of 150 by 300 move q[0] 2700
    // along, and the path then rises 1350. A segment shorter than w can make m1 negative, hence
    // the max.
    q[0] = q[0] + d1 * (std::max(m1, 0) * g);
    // The whole path rises with the first flight.
    for (P& p : q) p.z += std::max(m1, 0) * rise;
    if (n >= 3) {
      V d2 = Unit(q[n - 1] - q[n - 2]);
      V s2 = r.sideFlag == 1 ? -Right(d2) : Right(d2);
      double len2 = q[n - 2].distanceTo(q[n - 1]);
      // The second flight gets at most half of stepCount, however long its segment is.
      int m2 = g > 0 ? std::min(steps(r.sideFlag == 1 ? (len2 - w) / g : len2 / g), r.stepCount / 2) : 0;
      P base = r.sideFlag == 1 ? q[n - 2] + d2 * w : q[n - 2];
      WriteStairSteps(base, d2, s2, m2, rise, g, w, BeamBits(Beams::kDirect, r.flag20, r.flag21), {}, file);
      // Shifts the corner across the flight's width for the slab alone; base was copied from it
      // beforehand.
      if (r.sideFlag == 0) q[n - 2] = q[n - 2] + s2 * w;
    }
    WriteMultiStairSlab(r, q, file);
  });
}
