// Stairs in the PDMS macro: the payload text of each kind item by item,
// its pieces and their tags.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "pdms/macro_writer.h"
#include "pdms/stair_payload.h"
#include "support/host_run.h"
#include "win/path.h"
#include "win/wstr.h"

namespace {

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
    EXPECT_NE(end, std::wstring::npos) << "unterminated item in " << win::Utf8FromWide(payload);
    if (end == std::wstring::npos) break;
    std::wstring item = payload.substr(at, end - at);
    Item parsed;
    size_t colon = item.find(L':');
    parsed.tag = item.substr(0, colon);
    while (colon != std::wstring::npos) {
      size_t next = item.find(L':', colon + 1);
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
  R r{};
  int v = 101;
  for (int R::*f : fields) r.*f = v++;
  r.flag20 = 1, r.flag21 = 0, r.outRail = 1, r.autoOutRail = 0, r.autoOutRail2 = 1, r.autoRail = 0;
  r.angle = 4.71238898038469;
  r.location = {-1.9, 2000.9, -0.9};
  std::vector<Item> items = Parse(StairPayload(r));
  ASSERT_EQ(items.size(), fields.size() + 8) << kind;
  size_t i = 0;
  for (v = 101; i < fields.size(); ++i, ++v) {
    EXPECT_EQ(items[i].tag, L"int") << kind << " item " << i;
    EXPECT_EQ(items[i].values, std::vector<std::wstring>{std::to_wstring(v)}) << kind << " item " << i;
  }
  for (int flag : {1, 0, 1, 0, 1, 0}) {
    EXPECT_EQ(items[i].tag, L"BOOL") << kind;
    EXPECT_EQ(items[i++].values[0], std::to_wstring(flag)) << kind;
  }
  EXPECT_EQ(items[i].tag, L"double") << kind;
  EXPECT_EQ(items[i++].values[0], L"4.71239") << kind;
  EXPECT_EQ(items[i].tag, L"pt") << kind;
  EXPECT_EQ(items[i].values, (std::vector<std::wstring>{L"-1", L"2000", L"0"})) << kind;
}

TEST(PdmsStairPayload, FlightKindsCarryTheirFieldsInOrder) {
  using Rect = STPdmsRectStairRecord;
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
  ExpectFlightPayload<Cro>({&Cro::stepNum, &Cro::stepHeight, &Cro::stepWidth, &Cro::spaceWidth, &Cro::stairWidth,
                            &Cro::slabSize, &Cro::wellWidth, &Cro::reserved1, &Cro::startSide, &Cro::railHeight,
                            &Cro::railWidth, &Cro::reserved2, &Cro::railDist, &Cro::railDistToSide, &Cro::beamHeight,
                            &Cro::beamThick, &Cro::slabThick},
                           "CROSSSTAIR");
  using Tri = STPdmsTriangleStairRecord;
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
  EXPECT_EQ(StairPayload(scissors), StairPayload(static_cast<const STPdmsRectStairRecord&>(scissors)));
  EXPECT_STREQ(StairKindName(scissors), L"SCISSORSTAIR");
}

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
  EXPECT_NE(StairPayload(arc).find(L"double:0;double:3;"), std::wstring::npos);

  STPdmsMultiStairRecord multi{};
  multi.stepHeight = 150, multi.stepWidth = 280, multi.param0 = 1200, multi.stepCount = 20, multi.sideFlag = 1;
  multi.pointCount = 3;
  multi.points[0] = {0, 0, 0}, multi.points[1] = {4000, 0, 0}, multi.points[2] = {4000, 4000, 0};
  multi.points[3] = {9, 9, 9};  // beyond the count: not carried
  multi.param4 = 4, multi.param5 = 5, multi.param6 = 6, multi.param8 = 8, multi.param9 = 9, multi.param7 = 7;
  multi.flag20 = 1, multi.flag15 = 1, multi.flag15b = 1;
  EXPECT_EQ(StairPayload(multi),
            L"int:150;int:280;int:1200;int:20;int:1;int:3;pt:0:0:0;pt:4000:0:0;pt:4000:4000:0;"
            L"int:4;int:5;int:6;int:8;int:9;int:7;BOOL:1;BOOL:0;BOOL:0;BOOL:1;BOOL:1;BOOL:0;");
  multi.pointCount = 150;  // never more than the record holds
  EXPECT_EQ(Parse(StairPayload(multi)).size(), 6u + 100u + 12u);
}

TEST(PdmsStairPayload, PiecesOfEightyCharacters) {
  const struct {
    size_t length;
    std::vector<size_t> pieces;
  } cases[] = {{0, {}}, {1, {1}}, {80, {80}}, {81, {80, 1}}, {170, {80, 80, 10}}};
  for (const auto& c : cases) {
    std::wstring text;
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

std::string WriteDesc(const qztest::TempProfile& profile, const AcDbObjectId& id, const wchar_t* kind,
                      const std::wstring& payload) {
  std::string path = (profile.path() / "desc.pms").string();
  {
    CStdioFile file;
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
  for (int i = 0; i < 40; ++i) multi.points[i] = {-1234.5 * i, 98765.4 + i, 3000};
  std::wstring payload = StairPayload(multi);
  ASSERT_GT(payload.size(), 160u);
  std::string text = WriteDesc(profile, multi.id, StairKindName(multi), payload);
  std::wstring joined;
  size_t at = 0;
  int index = 0;
  const std::string head = "NEW SUBSTRUCTURE\r\nBUIL false\r\nSHOP false\r\nDESC '_QZSTAIR_;-1;";
  while ((at = text.find(head, at)) != std::string::npos) {
    at += head.size();
    std::string tag = std::to_string(index++) + ";MULTISTAIR;";
    ASSERT_EQ(text.compare(at, tag.size(), tag), 0) << text.substr(at, 40);
    at += tag.size();
    size_t end = text.find("'\r\n\r\nEND\r\n", at);
    ASSERT_NE(end, std::string::npos);
    EXPECT_LE(end - at, 80u);
    joined += win::WideFromUtf8(text.substr(at, end - at));
    at = end;
  }
  EXPECT_EQ(index, static_cast<int>((payload.size() + 79) / 80));
  EXPECT_EQ(joined, payload);
  STPdmsDoubleMulStairRecord dbl{};
  dbl.id = AcDbObjectId(&db, 42);
  EXPECT_NE(WriteDesc(profile, dbl.id, StairKindName(dbl), StairPayload(dbl)).find("DESC '_QZSTAIR_;42;0;DBLmULSTAIR;int:0;"),
            std::string::npos);
  EXPECT_EQ(WriteDesc(profile, dbl.id, L"X", L""), "");
}

}  // namespace
