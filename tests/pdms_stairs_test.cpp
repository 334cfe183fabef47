// Stairs in the PDMS macro: the payload text of each kind item by item,
// its pieces and their tags.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include <cstdio>
#include <sstream>

#include "entities_support.h"
#include "kernel/dbstair.h"
#include "pdms/floor_writer.h"
#include "pdms/macro_writer.h"
#include "pdms/pdms_records.h"
#include "pdms/stair_geometry.h"
#include "pdms/stair_payload.h"
#include "stair_kinds.h"
#include "support/host_run.h"
#include "win/path.h"
#include "win/wstr.h"

namespace {

// An item with no colon keeps its whole text as the tag and has no values; "pt:-1:2000:0" gives
// tag "pt" and three values. Values stay text, so the tests also see how numbers are printed.
struct Item {
  std::wstring tag;
  std::vector<std::wstring> values;
};

// The items of a payload: "tag:value[:value...];" one after the other.
std::vector<Item> Parse(const std::wstring& payload) {
  std::vector<Item> items;
  size_t at = 0;
  while (at < payload.size()) {
    size_t end = payload.find(L';', at);
    // EXPECT_NE records the failure but goes on, so the break below has to end the loop: npos + 1
    // wraps to 0, and the scan would start again at the front and never finish.
    EXPECT_NE(end, std::wstring::npos) << "unterminated item in " << win::Utf8FromWide(payload);
    if (end == std::wstring::npos) break;
    std::wstring item = payload.substr(at, end - at);
    Item parsed;
    size_t colon = item.find(L':');
    // With no colon the length is npos, so substr takes the whole item and the value loop below is
    // skipped.
    parsed.tag = item.substr(0, colon);
    while (colon != std::wstring::npos) {
      size_t next = item.find(L':', colon + 1);
      // For "pt:-1:2000:0" the first pass has colon 2 and next 5, so the value is 5 - 2 - 1 = 2
      // characters, "-1". The last value has no colon after it and takes the rest of the item.
      parsed.values.push_back(item.substr(colon + 1, next == std::wstring::npos ? std::wstring::npos : next - colon - 1));
      colon = next;
    }
    items.push_back(parsed);
    at = end + 1;
  }
  return items;
}

// Fills the listed int fields with 101, 102, ... and checks that the
// payload carries them in that order as int items, then the six flags
// (set to 1, 0, 1, 0, 1, 0), the angle and the location.
template <class R>
void ExpectFlightPayload(std::initializer_list<int R::*> fields, const char* kind) {
  // Value-initialised, so a field of the record that is not set below stays zero.
  R r{};
  // Every listed field gets a number of its own, so two fields swapped in the payload show up as
  // wrong values, and the failing index tells where the order breaks.
  int v = 101;
  for (int R::*f : fields) r.*f = v++;
  r.flag20 = 1, r.flag21 = 0, r.outRail = 1, r.autoOutRail = 0, r.autoOutRail2 = 1, r.autoRail = 0;
  // Printed with six significant digits, this has to come out as 4.71239.
  r.angle = 4.71238898038469;
  // The fractions show that coordinates are cut towards zero, not rounded or floored: -1.9 becomes
  // -1 and 2000.9 becomes 2000. -0.9 becomes plain 0, with no minus sign left over.
  r.location = {-1.9, 2000.9, -0.9};
  std::vector<Item> items = Parse(StairPayload(r));
  // The 8 are six flags, one angle and one location. This must be an ASSERT because the code below
  // indexes items without further bounds checks; it leaves this helper, and the calling test
  // continues with its next kind.
  ASSERT_EQ(items.size(), fields.size() + 8) << kind;
  size_t i = 0;
  for (v = 101; i < fields.size(); ++i, ++v) {
    EXPECT_EQ(items[i].tag, L"int") << kind << " item " << i;
    EXPECT_EQ(items[i].values, std::vector<std::wstring>{std::to_wstring(v)}) << kind << " item " << i;
  }
  for (int flag : {1, 0, 1, 0, 1, 0}) {
    EXPECT_EQ(items[i].tag, L"BOOL") << kind;
    // The index moves on in the second check of each pair, so the tag and the value are read from
    // the same item.
    EXPECT_EQ(items[i++].values[0], std::to_wstring(flag)) << kind;
  }
  EXPECT_EQ(items[i].tag, L"double") << kind;
  EXPECT_EQ(items[i++].values[0], L"4.71239") << kind;
  EXPECT_EQ(items[i].tag, L"pt") << kind;
  EXPECT_EQ(items[i].values, (std::vector<std::wstring>{L"-1", L"2000", L"0"})) << kind;
}

TEST(PdmsStairPayload, FlightKindsCarryTheirFieldsInOrder) {
  using Rect = STPdmsRectStairRecord;
  // The braces list the fields in the order the payload must have, which need not be their order
  // in the record. The string at the end is used just to label failures; it is not compared with
  // the kind name.
  ExpectFlightPayload<Rect>({&Rect::stepNum1, &Rect::stepNum2, &Rect::stepHeight, &Rect::stepWidth, &Rect::spaceWidth,
                             &Rect::stairWidth, &Rect::wellWidth, &Rect::slabSize, &Rect::alignment, &Rect::startSide,
                             &Rect::railHeight, &Rect::railWidth, &Rect::railDistMid, &Rect::railDist,
                             &Rect::railDistToSide, &Rect::beamHeight, &Rect::beamThick, &Rect::slabThick},
                            "RECTSTAIR");
  using Par = STPdmsParallelStairRecord;
  ExpectFlightPayload<Par>({&Par::stepNum1, &Par::stepNum2, &Par::stepHeight, &Par::stepWidth, &Par::spaceWidth,
                            &Par::stairWidth, &Par::mStairWidth, &Par::wellWidth, &Par::slabSize, &Par::alignment,
                            &Par::startSide, &Par::railHeight, &Par::railWidth, &Par::railDistMid, &Par::railDist,
                            &Par::railDistToSide, &Par::beamHeight, &Par::beamThick, &Par::slabThick},
                           "PARALSTAIR");
  using Cor = STPdmsCornerStairRecord;
  ExpectFlightPayload<Cor>({&Cor::stepNum1, &Cor::stepNum2, &Cor::stepHeight, &Cor::stepWidth, &Cor::stairWidth,
                            &Cor::mStairWidth, &Cor::slabSize, &Cor::slabLength, &Cor::startSide, &Cor::railHeight,
                            &Cor::railWidth, &Cor::railDistMid, &Cor::railDist, &Cor::railDistToSide,
                            &Cor::beamHeight, &Cor::beamThick, &Cor::slabThick},
                           "CORNERSTAIR");
  using Dbl = STPdmsDoubleMulStairRecord;
  ExpectFlightPayload<Dbl>({&Dbl::stepNum1, &Dbl::stepNum2, &Dbl::stepNum3, &Dbl::stepHeight, &Dbl::stepWidth,
                            &Dbl::stairWidth, &Dbl::mStairWidth, &Dbl::stairWidth2, &Dbl::spaceWidth, &Dbl::slabWidth,
                            &Dbl::slabSize, &Dbl::slabWidthM, &Dbl::slabSizeM, &Dbl::startSide, &Dbl::railHeight,
                            &Dbl::railWidth, &Dbl::railDist, &Dbl::railDistSide, &Dbl::railDistToSide,
                            &Dbl::beamHeight, &Dbl::beamThick, &Dbl::slabThick},
                           "DBLmULSTAIR");
  using Cro = STPdmsCrossStairRecord;
  // The reserved fields are items like the others. Leaving one out would shift every later item by
  // one place for a reader that goes by position.
  ExpectFlightPayload<Cro>({&Cro::stepNum, &Cro::stepHeight, &Cro::stepWidth, &Cro::spaceWidth, &Cro::stairWidth,
                            &Cro::slabSize, &Cro::wellWidth, &Cro::reserved1, &Cro::startSide, &Cro::railHeight,
                            &Cro::railWidth, &Cro::reserved2, &Cro::railDist, &Cro::railDistToSide, &Cro::beamHeight,
                            &Cro::beamThick, &Cro::slabThick},
                           "CROSSSTAIR");
  using Tri = STPdmsTriangleStairRecord;
  // In this kind railDistToSide comes before railDist, the reverse of the other flight kinds here,
  // and slabThick stands in the middle instead of at the end.
  ExpectFlightPayload<Tri>({&Tri::stepNum, &Tri::stepHeight, &Tri::stepWidth, &Tri::stairWidth, &Tri::slabSize,
                            &Tri::spaceWidth, &Tri::slabThick, &Tri::startSide, &Tri::railHeight, &Tri::railWidth,
                            &Tri::reserved2, &Tri::railDistToSide, &Tri::railDist, &Tri::beamHeight, &Tri::beamThick},
                           "TRIANGLESTAIR");
  using RC = STPdmsRectCornerStairRecord;
  ExpectFlightPayload<RC>({&RC::stepHeight, &RC::stepWidth, &RC::stairWidth1, &RC::stairWidth2, &RC::stairWidth3,
                           &RC::stairWidth4, &RC::slabSize1, &RC::slabSize2, &RC::slabSize3, &RC::slabLength1,
                           &RC::slabLength2, &RC::slabLength3, &RC::stepNum1, &RC::stepNum2, &RC::stepNum3,
                           &RC::stepNum4, &RC::startSide, &RC::stairNum, &RC::railHeight, &RC::railWidth,
                           &RC::reserved2, &RC::railDist, &RC::railDistToSide, &RC::beamHeight, &RC::beamThick,
                           &RC::slabThick},
                          "RCCORNERSTAIR");
  // The scissors stair has the rectangular stair's fields and items.
  STPdmsScissorsStairRecord scissors{};
  scissors.stepNum1 = 7, scissors.slabThick = 120;
  // The cast makes the second call see a plain rectangular record, so the two texts are compared
  // for the same data. As they are equal, the kind name checked next is what tells the two stairs
  // apart.
  EXPECT_EQ(StairPayload(scissors), StairPayload(static_cast<const STPdmsRectStairRecord&>(scissors)));
  EXPECT_STREQ(StairKindName(scissors), L"SCISSORSTAIR");
}

// These kinds have layouts of their own, so whole strings are compared. The line and arc stairs
// put the point before the angles, whereas the flight kinds end with the angle and then the
// location.
TEST(PdmsStairPayload, LineArcAndMultiStairs) {
  STPdmsLineStairRecord line{};
  line.stepHeight = 150, line.stepWidth = 280, line.stepNum = 20, line.stairWidth = 1200;
  line.sideBeam2 = 0, line.sideBeam4 = 1;
  line.location = {1000.6, 2000.2, 3000};
  line.angle = 1.5707963267948966;
  EXPECT_EQ(StairPayload(line), L"int:150;int:280;int:20;int:1200;BOOL:0;BOOL:1;pt:1000:2000:3000;double:1.5708;");

  STPdmsArcStairRecord arc{};
  arc.stepHeight = 150, arc.stepNum = 8, arc.radiusIn = 1000, arc.radiusOut = 2500, arc.sideBeam2 = 1;
  arc.center = {1234.9, -10.7, 3000};
  arc.startAngle = 0, arc.sweepAngle = 3.14159265;
  EXPECT_EQ(StairPayload(arc), L"int:150;int:8;int:1000;int:2500;BOOL:1;BOOL:0;pt:1234:-10:3000;double:0;"
                               L"double:3.14159;");
  arc.startAngle = std::nan(""), arc.sweepAngle = 3;  // nothing unreadable reaches PDMS
  // The NaN start angle is written as 0 and the sweep next to it keeps its value, so one bad
  // number does not spoil the items around it.
  EXPECT_NE(StairPayload(arc).find(L"double:0;double:3;"), std::wstring::npos);

  STPdmsMultiStairRecord multi{};
  multi.stepHeight = 150, multi.stepWidth = 280, multi.param0 = 1200, multi.stepCount = 20, multi.sideFlag = 1;
  // The count is the sixth item, straight before the points, which lets a reader know how many
  // "pt" items follow.
  multi.pointCount = 3;
  multi.points[0] = {0, 0, 0}, multi.points[1] = {4000, 0, 0}, multi.points[2] = {4000, 4000, 0};
  multi.points[3] = {9, 9, 9};  // beyond the count: not carried
  // The assignments follow the order of the payload, where param8 and param9 come before param7;
  // the expected text below has 4, 5, 6, 8, 9, 7.
  multi.param4 = 4, multi.param5 = 5, multi.param6 = 6, multi.param8 = 8, multi.param9 = 9, multi.param7 = 7;
  multi.flag20 = 1, multi.flag15 = 1, multi.flag15b = 1;
  EXPECT_EQ(StairPayload(multi),
            L"int:150;int:280;int:1200;int:20;int:1;int:3;pt:0:0:0;pt:4000:0:0;pt:4000:4000:0;"
            L"int:4;int:5;int:6;int:8;int:9;int:7;BOOL:1;BOOL:0;BOOL:0;BOOL:1;BOOL:1;BOOL:0;");
  multi.pointCount = 150;  // never more than the record holds
  // Six int items lead, then the points, then six params and six flags. A count of 150 is cut to
  // 100 points, so 118 items are expected; the sixth item is not checked here.
  EXPECT_EQ(Parse(StairPayload(multi)).size(), 6u + 100u + 12u);
}

TEST(PdmsStairPayload, PiecesOfEightyCharacters) {
  // The lengths sit around the limit: exactly 80 must give one piece with no empty piece after it,
  // 81 spills a single character, and an empty text gives no pieces at all.
  const struct {
    size_t length;
    std::vector<size_t> pieces;
  } cases[] = {{0, {}}, {1, {1}}, {80, {80}}, {81, {80, 1}}, {170, {80, 80, 10}}};
  for (const auto& c : cases) {
    std::wstring text;
    // The letters repeat every 26 characters, which does not divide 80, so pieces start with
    // different letters ('a', 'c', 'e' at 0, 80 and 160). A lost, doubled or swapped piece
    // therefore changes the joined text.
    for (size_t i = 0; i < c.length; ++i) text += static_cast<wchar_t>(L'a' + i % 26);
    std::vector<std::wstring> pieces;
    SplitTextIntoChunks(text, pieces, 80);
    std::vector<size_t> sizes;
    std::wstring joined;
    for (const auto& p : pieces) sizes.push_back(p.size()), joined += p;
    EXPECT_EQ(sizes, c.pieces) << c.length;
    EXPECT_EQ(joined, text) << c.length;
  }
}

// Writes the pieces of one stair to a file and returns its raw bytes, line ends included. The same
// file name is used for each call; modeCreate empties it, so a second call does not see the text
// of the first.
std::string WriteDesc(const qztest::TempProfile& profile, const AcDbObjectId& id, const wchar_t* kind,
                      const std::wstring& payload) {
  std::string path = (profile.path() / "desc.pms").string();
  {
    // The file lives in a block of its own so that it is closed, and its buffer written out,
    // before the bytes are read back below.
    CStdioFile file;
    // EXPECT rather than ASSERT, since gtest's fatal checks return without a value and cannot be
    // used in a function that returns a string.
    EXPECT_TRUE(file.Open(win::WideFromUtf8(path).c_str(), CFile::modeCreate | CFile::modeWrite | CFile::typeText));
    WriteStairDescChunks(id, kind, payload, &file);
  }
  std::string text;
  win::ReadFileBytes(win::WideFromUtf8(path), text);
  return text;
}

// A payload longer than one piece comes back whole when the pieces of one
// stair are joined by index, whatever item a cut falls in.
TEST(PdmsStairPayload, TaggedPiecesJoinBackToThePayload) {
  qztest::TempProfile profile;
  AcDbDatabase db;
  STPdmsMultiStairRecord multi{};
  multi.id = AcDbObjectId(&db, 0x1FFFFFFFFLL);  // the low 32 bits: -1
  multi.stepHeight = 150, multi.pointCount = 40;
  // Forty points of roughly twenty characters each make about ten pieces, with cuts at changing
  // places inside the items, even within a number.
  for (int i = 0; i < 40; ++i) multi.points[i] = {-1234.5 * i, 98765.4 + i, 3000};
  std::wstring payload = StairPayload(multi);
  // More than 160 characters means at least three pieces, so the loop below meets first, middle
  // and last ones.
  ASSERT_GT(payload.size(), 160u);
  std::string text = WriteDesc(profile, multi.id, StairKindName(multi), payload);
  std::wstring joined;
  size_t at = 0;
  int index = 0;
  const std::string head = "NEW SUBSTRUCTURE\r\nBUIL false\r\nSHOP false\r\nDESC '_QZSTAIR_;-1;";
  while ((at = text.find(head, at)) != std::string::npos) {
    at += head.size();
    // The index starts at 0 and must rise by one from piece to piece, in file order; the kind name
    // is repeated in each piece.
    std::string tag = std::to_string(index++) + ";MULTISTAIR;";
    ASSERT_EQ(text.compare(at, tag.size(), tag), 0) << text.substr(at, 40);
    at += tag.size();
    size_t end = text.find("'\r\n\r\nEND\r\n", at);
    ASSERT_NE(end, std::string::npos);
    // The limit counts the payload text alone; the tag, id, index and kind name in front of it
    // come on top of the 80.
    EXPECT_LE(end - at, 80u);
    joined += win::WideFromUtf8(text.substr(at, end - at));
    at = end;
  }
  // Adding 79 rounds the division up: 160 characters give 2 pieces, 161 give 3. Without this check
  // a loop that stopped early would be noticed just through the joined text.
  EXPECT_EQ(index, static_cast<int>((payload.size() + 79) / 80));
  EXPECT_EQ(joined, payload);
  STPdmsDoubleMulStairRecord dbl{};
  dbl.id = AcDbObjectId(&db, 42);
  // The mixed case of the kind name is part of the expected output, so it must not be tidied up.
  EXPECT_NE(WriteDesc(profile, dbl.id, StairKindName(dbl), StairPayload(dbl)).find("DESC '_QZSTAIR_;42;0;DBLmULSTAIR;int:0;"),
            std::string::npos);
  // An empty payload writes nothing, not even a substructure with an empty description.
  EXPECT_EQ(WriteDesc(profile, dbl.id, L"X", L""), "");
}

// ---- geometry ----

std::string WriteFloorText(const qztest::TempProfile& profile, double elevation) {
  // Writes whatever the global record tables hold at that moment, so tests clear them, fill them
  // and then call this. The 3 is the floor number, which ends up in the structure names, as in
  // "/STAIR_79_3".
  std::string path = (profile.path() / "floor.pms").string();
  TPdmsExportContext context;
  context.SetFloor(3, elevation);
  {
    CStdioFile file;
    EXPECT_TRUE(file.Open(win::WideFromUtf8(path).c_str(), CFile::modeCreate | CFile::modeWrite | CFile::typeText));
    WritePdmsFloor(context, &file);
  }
  std::string text;
  win::ReadFileBytes(win::WideFromUtf8(path), text);
  return text;
}

// The name is kept with its slash, such as "/STAIR_79_3". The bodies stand in the order of the
// text, and the tests rely on that to pick out a landing, a step or a beam by index.
struct Stair {
  std::string name;
  std::vector<std::vector<AcGePoint3d>> bodies;  // the points of each polyhedron
};

// The stair structures of a macro with the positions of their polyhedra.
std::vector<Stair> ParseStairs(const std::string& text) {
  std::vector<Stair> stairs;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    // getline removes the line feed but leaves the carriage return, which would make the exact
    // comparison with "NEW POHEDRON" below fail.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("NEW STRUCTURE /STAIR_", 0) == 0) {
      // "NEW STRUCTURE " is 14 characters long, so the name begins at the slash.
      stairs.push_back({line.substr(14), {}});
    } else if (line == "NEW POHEDRON" && !stairs.empty()) {
      // The spelling is that of the macro. A polyhedron ahead of the first stair belongs to
      // something else on the floor and is passed over; likewise a POS line counts only once the
      // current stair has a polyhedron.
      stairs.back().bodies.emplace_back();
    } else if (line.rfind("POS ", 0) == 0 && !stairs.empty() && !stairs.back().bodies.empty()) {
      char ex, ny, uz;
      double x, y, z;
      EXPECT_EQ(std::sscanf(line.c_str(), "POS %c %lf %c %lf %c %lf", &ex, &x, &ny, &y, &uz, &z), 6) << line;
      // The macro writes a direction letter and a number, so W, S and D turn the sign: "POS W
      // 5.000 S 3.000 U 1.000" becomes (-5, -3, 1).
      stairs.back().bodies.back().push_back({ex == 'W' ? -x : x, ny == 'S' ? -y : y, uz == 'D' ? -z : z});
    }
  }
  return stairs;
}

// Plan extent of a stair in its own frame: along its rising direction and
// across to its right, measured from its location.
struct Footprint {
  // Negative along values lie behind the location, against the rising direction. Four zeros mean
  // that no footprint is known for the kind.
  double along0, along1, across0, across1;
};

// Works out the bounds from the entity's own parameters, independently of the macro writer, so the
// two can be held against each other. Kinds without a branch here, the arc stair among them, fall
// through to the zeros at the end.
Footprint FootprintOf(const TDbStair& s) {
  if (auto* r = TDbRectStair::cast(&s)) {
    // The longer flight decides the depth, and one more step width is added: with 10 and 10 steps
    // of 280 the flights take 10 * 280 + 280 = 3080 behind the location, plus the landing.
    double k = std::max(r->GetStepNum1(), r->GetStepNum2()), g = r->GetStepWidth();
    return {-(r->GetSlabSize() + k * g + g), 0, 0, r->GetSpaceWidth()};
  }
  if (auto* p = TDbParallelStair::cast(&s)) {
    double k = std::max(p->GetStepNum1(), p->GetStepNum2()), g = p->GetStepWidth();
    return {-(p->GetSlabSize() + k * g), 0, 0, p->GetSpaceWidth()};
  }
  if (auto* c = TDbScissorsStair::cast(&s)) {
    // The landing is centred on the location, hence half its size each way; one flight runs back
    // from it and the other forward, so along1 is positive here.
    double g = c->GetStepWidth(), h = c->GetSlabSize() / 2;
    return {-(h + c->GetStepNum1() * g), h + c->GetStepNum2() * g, 0, c->GetSpaceWidth()};
  }
  if (auto* c = TDbCrossStair::cast(&s)) {
    double g = c->GetStepWidth();
    // A flight of n steps counts n - 1 widths here, and there is a landing at both ends.
    return {-((c->GetStepNum() - 1) * g + 2 * c->GetSlabSize()), 0, 0, c->GetSpaceWidth()};
  }
  if (auto* c = TDbCornerStair::cast(&s)) {
    double g = c->GetStepWidth();
    // The one other kind that reaches in front of its location, by the stair width. Across it
    // spans two runs of stepNum1 steps with the landing length between them.
    return {-(c->GetSlabSize() + c->GetStepNum2() * g), c->GetStairWidth(), 0,
            2 * c->GetStepNum1() * g + c->GetSlabLength()};
  }
  if (auto* m = TDbDoubleMulStair::cast(&s)) {
    double g = m->GetStepWidth(), k = std::max(m->GetStepNum1(), m->GetStepNum2());
    // Across, the third flight adds its full run, so this width depends on a step count, not just
    // on fixed sizes.
    return {-(m->GetSlabSize() + k * g), 0, 0, m->GetStepNum3() * g + m->GetSlabWidthM() + 2 * m->GetSlabWidth()};
  }
  if (auto* c = TDbRectCornerStair::cast(&s)) {
    double g = c->GetStepWidth();
    return {-(c->GetSlabSize1() + c->GetSlabSize3() + (c->GetStepNum1() - 1) * g), 0, 0,
            c->GetSlabLength1() + c->GetSlabSize2() + (c->GetStepNum2() - 1) * g};
  }
  return {0, 0, 0, 0};
}

// Every point of every polyhedron of the flight-and-landing stairs lies on
// the stair's footprint, whichever side it starts from and however it is
// turned; an arc stair's points lie on its ring.
TEST(PdmsStairGeometry, BoxCornersLieOnTheStairsFootprint) {
  qztest::TempProfile profile;
  // 9.0 is more than a full turn and -2.5 is negative, so angles outside 0 to 2 pi are covered
  // too.
  for (double rotation : {0.0, 0.7, -2.5, 9.0}) {
    for (int side : {0, 1}) {
      // Exporting adds to the global tables. Without clearing, the stairs of the previous side and
      // rotation would be written again and the count check below would fail.
      ClearPdmsRecordTables();
      const TADSGePoint3d at(5000, -3000, 0);
      auto kinds = qztest::StairOfEachKind(at, rotation);
      for (auto& k : kinds) {
        // The cast gives null for kinds that are not flight stairs; they have no start side to set
        // and are exported as they are.
        if (auto* f = dynamic_cast<TDbFlightStair*>(k.get())) f->SetStartSide(side);
        ExportPdmsEntity(k.get());
      }
      std::vector<Stair> stairs = ParseStairs(WriteFloorText(profile, 0));
      // The loop below pairs stairs[i] with kinds[i], which needs one written stair per entity, in
      // the same order.
      ASSERT_EQ(stairs.size(), kinds.size());
      const double angle = rotation + 3.141592653589793 / 2;
      // At rotation 0 the angle is 90 degrees, so the stair rises along +Y, a = (0, 1), and its
      // right is +X, r = (1, 0). Both are unit vectors, so the dot products below are plain
      // distances.
      const AcGeVector3d a(std::cos(angle), std::sin(angle), 0), r(std::sin(angle), -std::cos(angle), 0);
      for (size_t i = 0; i < kinds.size(); ++i) {
        Footprint fp = FootprintOf(*kinds[i]);
        bool arc = TDbArcStair::cast(kinds[i].get()) != nullptr;
        // Kinds with no known footprint are skipped. The arc stair has none either, but goes on to
        // be checked by radius.
        if (fp.along0 == fp.along1 && !arc) continue;
        ASSERT_FALSE(stairs[i].bodies.empty()) << i;
        for (const auto& body : stairs[i].bodies)
          for (const AcGePoint3d& p : body) {
            // The point's own height is used for the origin, which takes z out of the difference
            // and leaves a distance in plan.
            AcGeVector3d d = p - AcGePoint3d(at.x, at.y, p.z);
            if (arc) {
              double radius = std::hypot(d.x, d.y);
              // 1000 and 2500 are the inner and outer radius expected of the sample arc stair; the
              // 0.01 allows for coordinates rounded in the text.
              EXPECT_TRUE(radius > 1000 - 0.01 && radius < 2500 + 0.01) << radius;
              continue;
            }
            double along = d.dotProduct(a), across = d.dotProduct(r);
            EXPECT_TRUE(along > fp.along0 - 0.01 && along < fp.along1 + 0.01 && across > fp.across0 - 0.01 &&
                        across < fp.across1 + 0.01)
                << stairs[i].name << " side " << side << " rotation " << rotation << ": along " << along
                << " across " << across;
          }
      }
    }
  }
  ClearPdmsRecordTables();
}

// The rectangular stair of 10 and 10 steps: its landing's underside, the
// starts of its flights; step and beam counts; the stair stands on its
// floor's level.
TEST(PdmsStairGeometry, RectangularStairNumbersAndLevels) {
  qztest::TempProfile profile;
  ClearPdmsRecordTables();
  // The height of 777 differs from the floor's 0, so a stair that kept its own height would be
  // noticed.
  auto kinds = qztest::StairOfEachKind({0, 0, 777}, 0.0);
  ExportPdmsEntity(kinds[0].get());  // line: 10 steps, both beams
  ExportPdmsEntity(kinds[2].get());  // rect
  std::string text = WriteFloorText(profile, 0);
  // The stair structure must open after two closing ENDs and before the first polyhedron. If it
  // were missing, find would give npos, the largest value, and the comparison would fail as well.
  EXPECT_LT(text.find("\r\nEND\r\nEND\r\nNEW STRUCTURE /STAIR_"), text.find("NEW POHEDRON"));
  std::vector<Stair> stairs = ParseStairs(text);
  ASSERT_EQ(stairs.size(), 2u);
  EXPECT_EQ(stairs[0].bodies.size(), 12u);
  for (const auto& body : stairs[0].bodies) EXPECT_GE(body.front().z, 0.0);  // raised to the floor, not 777
  EXPECT_EQ(stairs[0].bodies[0].front().z, 0.0);
  // landing (no extension), then each flight's 10 steps and its one beam
  // (flag20 set, flag21 clear)
  ASSERT_EQ(stairs[1].bodies.size(), 1u + 11u + 11u);
  EXPECT_EQ(stairs[1].bodies[0][0].z, 1400.0);
  EXPECT_EQ(stairs[1].bodies[1][0].z, -230.0);
  // Body 0 is the landing and 1 to 11 are the first flight's ten steps and beam, so 12 is the
  // first step of the second flight. It starts at the same 1400 as the landing's underside.
  EXPECT_EQ(stairs[1].bodies[12][0].z, 1400.0);
  // The step's section: its top g above its base, the next r higher.
  EXPECT_EQ(stairs[1].bodies[1][1].z, -230.0 + 280.0);
  // The second step is the first one moved up by a whole step height, 150, giving -80.
  EXPECT_EQ(stairs[1].bodies[2][0].z, -230.0 + 150.0);
  ClearPdmsRecordTables();
}

TEST(PdmsStairGeometry, BeamRulesRailsAndCounts) {
  qztest::TempProfile profile;
  ClearPdmsRecordTables();
  STPdmsParallelStairRecord par{};
  par.stepNum1 = 3, par.stepNum2 = 4, par.stepHeight = 150, par.stepWidth = 280, par.stairWidth = 1000;
  par.mStairWidth = 1500, par.spaceWidth = 3700, par.wellWidth = 100, par.slabSize = 1500, par.slabThick = 100;
  par.flag20 = 1, par.flag21 = 0;
  g_pdmsParallelStairs.append(par);
  par.flag21 = 1;
  // The same record is changed and added again; the different body counts expected below hold only
  // if the table keeps its own copy.
  g_pdmsParallelStairs.append(par);
  STPdmsRectCornerStairRecord rc{};
  rc.stepNum1 = rc.stepNum2 = rc.stepNum3 = rc.stepNum4 = 2, rc.stepWidth = 280, rc.stepHeight = 150;
  // 9 is more flights than the kind has. It is treated as 4, which is why the last two expected
  // counts are the same.
  for (int n : {2, 3, 4, 9}) {
    rc.stairNum = n;
    g_pdmsRectCornerStairs.append(rc);
  }
  STPdmsArcStairRecord arc{};
  arc.stepNum = 3, arc.stepHeight = 150, arc.radiusIn = 1000, arc.radiusOut = 2500, arc.sweepAngle = 1.5;
  g_pdmsArcStairs.append(arc);
  std::vector<Stair> stairs = ParseStairs(WriteFloorText(profile, 0));
  ASSERT_EQ(stairs.size(), 7u);
  // arc: one solid per step, no beams; the first step 120 higher
  ASSERT_EQ(stairs[0].bodies.size(), 3u);
  // Added last but written first: the output goes by kind, not by the order of adding. The first
  // step's point is at 150 + 120 = 270, the second's at 2 * 150 = 300 without the extra.
  EXPECT_EQ(stairs[0].bodies[0][1].z, 270.0);
  EXPECT_EQ(stairs[0].bodies[1][1].z, 300.0);
  // parallel: the middle flight's beams follow flag21 only
  EXPECT_EQ(stairs[1].bodies.size(), 1u + 4u + 3u + 3u + 2u);
  // Setting flag21 as well gives the middle flight two beams and each side flight a second one, so
  // the total goes from 13 to 17.
  EXPECT_EQ(stairs[2].bodies.size(), 1u + (4u + 2u) + 3u + 3u + 4u);
  // rectangular corner: 2, 3, 4 and 4 flights, each with its landing
  const size_t counts[] = {6, 9, 12, 12};
  // With no beam flags set, each flight counts two steps and one landing, three bodies: 2 flights
  // give 6, 3 give 9, 4 give 12.
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(stairs[3 + i].bodies.size(), counts[i]) << i;
  ClearPdmsRecordTables();
}

// A multi stair with three path points: the path rises with the first
// flight, the last flight has at most half the steps, the slab follows.
TEST(PdmsStairGeometry, MultiStairRaisesItsWholePath) {
  qztest::TempProfile profile;
  ClearPdmsRecordTables();
  STPdmsMultiStairRecord m{};
  m.stepHeight = 150, m.stepWidth = 280, m.param0 = 1200, m.stepCount = 10, m.param7 = 100, m.pointCount = 3;
  m.points[0] = {0, 0, 0}, m.points[1] = {4000, 0, 0}, m.points[2] = {4000, 4000, 0};
  g_pdmsMultiStairs.append(m);
  m.pointCount = 2;  // no slab: its path has a single vertex
  g_pdmsMultiStairs.append(m);
  m.stepWidth = 0;  // no run: no steps rather than a division by zero
  // The record still has a step width of 0 from the line above; going back to three points brings
  // the slab back, so the result shows that the steps alone are dropped.
  m.pointCount = 3;
  g_pdmsMultiStairs.append(m);
  std::vector<Stair> stairs = ParseStairs(WriteFloorText(profile, 500));
  ASSERT_EQ(stairs.size(), 3u);
  // The first leg of 4000 is shortened by param0, 1200, and the remaining 2800 is divided by the
  // step width and rounded to the nearest whole number.
  int m1 = static_cast<int>((4000 - 1200) / 280.0 + 0.5);  // 10
  // Ten steps in the first flight, five in the last (half of stepCount 10) and one slab make 16
  // bodies.
  ASSERT_EQ(stairs[0].bodies.size(), static_cast<size_t>(m1 + 5 + 1));
  const auto& last = stairs[0].bodies[m1];
  // Index m1 is the first step of the last flight. It stands at the floor's 500 plus ten steps of
  // 150, that is 2000, although the path points have z = 0.
  EXPECT_EQ(last[0].z, 500 + m1 * 150.0);  // its direction does not climb
  // The slab's bottom face: the two path points, the two of the offset and
  // the first again, all at the raised level.
  const auto& slab = stairs[0].bodies.back();
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(slab[i].z, 500 + m1 * 150.0) << i;
  // The face is written as a closed loop, so its fifth point repeats the first.
  EXPECT_EQ(slab[4], slab[0]);
  EXPECT_EQ(stairs[1].bodies.size(), static_cast<size_t>(m1));
  EXPECT_EQ(stairs[2].bodies.size(), 1u);  // the slab only
  ClearPdmsRecordTables();
}

// One small stair of each family written as the macro has it: a single
// flight, an arc, flights with a landing box, flights with six-sided
// landings, flights along a path with a slab. QZ_UPDATE_GOLDEN=1 rewrites
// the file (check the difference by eye).
TEST(PdmsStairGeometry, GoldenMacroOfEachFamily) {
  qztest::TempProfile profile;
  AcDbDatabase db;
  STPdmsLineStairRecord line{};
  line.id = AcDbObjectId(&db, 11);
  line.stepHeight = 150, line.stepWidth = 280, line.stepNum = 2, line.stairWidth = 1200, line.sideBeam4 = 1;
  line.location = {1000, 2000, 3000}, line.angle = 1.5707963267948966;
  STPdmsArcStairRecord arc{};
  arc.id = AcDbObjectId(&db, 12);
  arc.stepHeight = 150, arc.stepNum = 2, arc.radiusIn = 1000, arc.radiusOut = 2500, arc.sideBeam2 = 1;
  arc.center = {0, 0, 3000}, arc.startAngle = 0, arc.sweepAngle = 1.5707963267948966;
  STPdmsRectStairRecord rect{};
  rect.id = AcDbObjectId(&db, 13);
  rect.stepNum1 = 1, rect.stepNum2 = 2, rect.stepHeight = 150, rect.stepWidth = 280, rect.spaceWidth = 2600;
  rect.stairWidth = 1200, rect.wellWidth = 200, rect.slabSize = 1400, rect.slabThick = 100, rect.flag21 = 1;
  rect.location = {0, 0, 3000};
  STPdmsTriangleStairRecord tri{};
  tri.id = AcDbObjectId(&db, 14);
  tri.stepNum = 1, tri.stepHeight = 150, tri.stepWidth = 280, tri.stairWidth = 1200, tri.slabSize = 1200;
  tri.spaceWidth = 800, tri.slabThick = 100, tri.location = {0, 0, 3000};
  STPdmsMultiStairRecord multi{};
  multi.id = AcDbObjectId(&db, 15);
  multi.stepHeight = 150, multi.stepWidth = 280, multi.param0 = 1200, multi.stepCount = 4, multi.param7 = 100;
  multi.pointCount = 3, multi.points[0] = {0, 0, 3000}, multi.points[1] = {1800, 0, 3000};
  multi.points[2] = {1800, 1000, 3000};
  std::string path = (profile.path() / "stairs.pms").string();
  TPdmsExportContext context;
  context.SetFloor(2, 3000);
  {
    CStdioFile file;
    ASSERT_TRUE(file.Open(win::WideFromUtf8(path).c_str(), CFile::modeCreate | CFile::modeWrite | CFile::typeText));
    // The records go straight to the writer instead of through the global tables, so nothing has
    // to be cleared and the file has the order of these calls.
    EXPECT_TRUE(WriteStairRecord(context, line, &file));
    EXPECT_TRUE(WriteStairRecord(context, arc, &file));
    EXPECT_TRUE(WriteStairRecord(context, rect, &file));
    EXPECT_TRUE(WriteStairRecord(context, tri, &file));
    EXPECT_TRUE(WriteStairRecord(context, multi, &file));
  }
  std::string text, golden;
  win::ReadFileBytes(win::WideFromUtf8(path), text);
  const std::wstring goldenPath = win::WideFromUtf8(QZ_PDMS_GOLDEN_DIR "/stairs.pms");
  if (std::getenv("QZ_UPDATE_GOLDEN")) {
    // Binary mode keeps the carriage returns as they are; text mode could double them and the file
    // would no longer match byte for byte.
    FILE* f = std::fopen(QZ_PDMS_GOLDEN_DIR "/stairs.pms", "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
  // Read after the optional rewrite, so an update run compares the text with the file it has just
  // written. A missing golden file fails the test here.
  ASSERT_TRUE(win::ReadFileBytes(goldenPath, golden));
  EXPECT_EQ(text, golden);
  // Hand-checked points: the line stair's first step starts 120 to the
  // right of its location (its left beam), its second one 150 up and 280 on.
  EXPECT_NE(text.find("DESC '_QZSTAIR_;11;0;LINESTAIR;int:150;int:280;int:2;int:1200;BOOL:0;BOOL:1;"
                      "pt:1000:2000:3000;double:1.5708;'"),
            std::string::npos);
  // An angle of pi / 2 rises to the north, so the right-hand side is east and the 120 is added to
  // E: 1000 + 120 = 1120. One step on, N grows to 2280 and U to 3150.
  EXPECT_NE(text.find("NEW POINT\r\nPOS E 1120.000 N 2000.000 U 3000.000\r\n"), std::string::npos);
  EXPECT_NE(text.find("NEW POINT\r\nPOS E 1120.000 N 2280.000 U 3150.000\r\n"), std::string::npos);
  // The name is made of the stair's id, 15, and the floor number, 2.
  EXPECT_NE(text.find("NEW STRUCTURE /STAIR_15_2\r\nBUIL false\r\n\r\nNEW SUBSTRUCTURE\r\n"), std::string::npos);
}

// A stair whose place or direction is no number is left out and named;
// the others of the floor are written.
TEST(PdmsStairGeometry, StairsWithoutAFinitePlaceAreNamedAndLeftOut) {
  qztest::TempProfile profile;
  // Must exist before the floor is written, since the messages about the stairs left out come
  // during the writing.
  qztest::CapturedConsole console;
  ClearPdmsRecordTables();
  AcDbDatabase db;
  STPdmsRectStairRecord bad{};
  bad.id = AcDbObjectId(&db, 77);
  bad.location = {std::nan(""), 0, 0};
  g_pdmsRectStairs.append(bad);
  STPdmsArcStairRecord arc{};
  arc.id = AcDbObjectId(&db, 78);
  // The centre is finite here; the infinite sweep alone must be enough to leave the stair out.
  arc.stepNum = 2, arc.radiusOut = 1000, arc.sweepAngle = std::numeric_limits<double>::infinity();
  g_pdmsArcStairs.append(arc);
  STPdmsLineStairRecord line{};
  line.id = AcDbObjectId(&db, 79);
  line.stepNum = 1, line.stepWidth = 280, line.stairWidth = 1000;
  g_pdmsLineStairs.append(line);
  std::string text = WriteFloorText(profile, 0);
  EXPECT_EQ(qztest::CountOf(text, "NEW STRUCTURE /STAIR_"), 1u);
  EXPECT_NE(text.find("/STAIR_79_3"), std::string::npos);
  // A bad number must not reach the macro in any place, including a description written for a
  // stair that is then dropped.
  EXPECT_EQ(text.find("nan"), std::string::npos);
  // The message gives both the id and the kind name, so the user can find the stair in the
  // drawing.
  EXPECT_NE(console.Text().find(L"楼梯 77 (RECTSTAIR)"), std::wstring::npos) << win::Utf8FromWide(console.Text());
  EXPECT_NE(console.Text().find(L"楼梯 78 (ARCSTAIR)"), std::wstring::npos);
  // The tables outlive the test, so the bad records are removed before another test writes a
  // floor.
  ClearPdmsRecordTables();
}

}  // namespace
