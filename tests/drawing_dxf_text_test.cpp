// The DXF text the host writes, byte by byte where other readers depend on
// it (points, sequences, code pages, the handle seed), and the symbol
// tables' name lookup.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <string>

#include "golden_sha256.h"
#include "host/dbents.h"
#include "host/dbpoly2d.h"
#include "host/dbsymtb.h"
#include "win/format.h"
#include "win/wstr.h"

namespace {

// The file's (code, value) pairs.
std::vector<std::pair<std::string, std::string>> Groups(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t pos = 0; pos < text.size();) {
    size_t e = text.find('\n', pos);
    if (e == std::string::npos) e = text.size();
    std::string l = text.substr(pos, e - pos);
    if (!l.empty() && l.back() == '\r') l.pop_back();
    lines.push_back(l);
    pos = e + 1;
  }
  std::vector<std::pair<std::string, std::string>> out;
  for (size_t i = 0; i + 1 < lines.size(); i += 2) {
    size_t b = lines[i].find_first_not_of(' ');
    out.emplace_back(b == std::string::npos ? "" : lines[i].substr(b), lines[i + 1]);
  }
  return out;
}

// The groups of the first record named `type` (0 group up to the next one).
std::vector<std::pair<std::string, std::string>> Record(const std::string& text, const std::string& type,
                                                        size_t* nextRecordIndex = nullptr) {
  auto g = Groups(text);
  for (size_t i = 0; i < g.size(); ++i) {
    if (g[i].first != "0" || g[i].second != type) continue;
    size_t e = i + 1;
    while (e < g.size() && g[e].first != "0") ++e;
    if (nextRecordIndex) *nextRecordIndex = e;
    return {g.begin() + static_cast<long>(i), g.begin() + static_cast<long>(e)};
  }
  return {};
}

std::string Drawing(const std::string& header, const std::string& entities, const char* version = "AC1015") {
  return "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\n" + std::string(version) + "\n" + header + "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n" + entities +
         "0\nENDSEC\n0\nEOF\n";
}

// The model space's entities.
std::vector<AcDbObjectId> Space(AcDbDatabase& db) {
  AcDbBlockTableRecord* space = nullptr;
  if (acdbOpenObject(space, db.modelSpaceId(), AcDb::kForRead) != Acad::eOk) return {};
  std::vector<AcDbObjectId> ids = space->entityIds();
  space->close();
  return ids;
}

std::wstring FirstText(AcDbDatabase& db) {
  AcDbBlockTableRecord* ms = nullptr;
  acdbOpenObject(ms, db.modelSpaceId(), AcDb::kForRead);
  auto ids = ms->entityIds();
  ms->close();
  for (const auto& id : ids) {
    AcDbText* t = nullptr;
    if (acdbOpenObject(t, id, AcDb::kForRead) == Acad::eOk) {
      std::wstring s = t->textStringConst();
      t->close();
      return s;
    }
  }
  return L"<none>";
}

// Texts read in the declared code page (bytes above 0x7F are characters of
// that page), written back in it, characters beyond it as \U+XXXX.
TEST(DxfText, TextsKeepTheDeclaredCodePage) {
  struct Case {
    const char* version;
    const char* page;        // declared
    std::string bytes;       // the text as stored
    const wchar_t* text;     // as read
    const char* written;     // $DWGCODEPAGE written back
    std::string savedBytes;  // the text as saved
  };
  const Case cases[] = {
      {"AC1015", "ANSI_1252", "caf\xE9 \xDF", L"café ß", "ANSI_1252", "caf\xE9 \xDF"},
      {"AC1015", "ANSI_1251", "\xCF\xF0\xE8 caf\xE9", L"При caf\x0439", "ANSI_1251", "\xCF\xF0\xE8 caf\xE9"},
      {"AC1015", "ANSI_1252", "x\\U+4E2Dy", L"x中y", "ANSI_1252", "x\\U+4E2Dy"},
      {"AC1015", "ANSI_1252", "x\\U+4e2dy", L"x中y", "ANSI_1252", "x\\U+4E2Dy"},
      {"AC1015", "ANSI_936", "\xD6\xD0 \xA6\xB8", L"中 Ω", "ANSI_936", "\xD6\xD0 \xA6\xB8"},
      {"AC1015", "ANSI_936", "\\U+00E9\\U+0401", L"éЁ", "ANSI_936", "\xA8\xA6\xA7\xA7"},
      {"AC1015", "ANSI_99", "\xD6\xD0", L"中", "ANSI_936", "\xD6\xD0"},  // a page the host does not know: GBK
      // A later format is UTF-8 whatever it declares: saved as new drawings are.
      {"AC1032", "ANSI_1252", "\xE4\xB8\xAD caf\xC3\xA9", L"中 café", "ANSI_936", "\xD6\xD0 caf\xA8\xA6"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page + std::string(" ") + win::Utf8FromWide(c.text));
    AcDbDatabase db(false, true);
    std::string file = Drawing(std::string("9\n$DWGCODEPAGE\n3\n") + c.page + "\n",
                               "0\nTEXT\n5\n20\n8\n0\n10\n1\n20\n2\n30\n3\n40\n2.5\n1\n" + c.bytes + "\n", c.version);
    ASSERT_EQ(db.readDxfText(file), Acad::eOk);
    EXPECT_EQ(FirstText(db), c.text);
    std::string saved = db.dxfText();
    auto header = Record(saved, "SECTION");
    EXPECT_NE(saved.find(std::string("$DWGCODEPAGE\r\n  3\r\n") + c.written + "\r\n"), std::string::npos);
    auto text = Record(saved, "TEXT");
    bool found = false;
    for (const auto& g : text) found = found || (g.first == "1" && g.second == c.savedBytes);
    EXPECT_TRUE(found) << saved.substr(saved.find("TEXT"), 300);
  }
}

// A spline's counts of knots, control and fit points are its true counts,
// also past what a 16-bit integer holds.
TEST(DxfText, SplineCountsAreTheirTrueNumbers) {
  AcDbDatabase db(true, true);
  AcGePoint3dArray fit;
  for (int i = 0; i < 40000; ++i) fit.append(AcGePoint3d(10.0 * i, std::sin(i / 5.0), 0));
  AcDbBlockTableRecord* ms = nullptr;
  acdbOpenObject(ms, db.modelSpaceId(), AcDb::kForWrite);
  auto* sp = new AcDbSpline(fit);
  ms->appendAcDbEntity(sp);
  sp->close();
  ms->close();
  const auto rec = Record(db.dxfText(), "SPLINE");
  std::map<std::string, size_t> counted;
  for (const auto& g : rec) ++counted[g.first];
  std::map<std::string, std::string> values(rec.begin(), rec.end());
  EXPECT_EQ(values["72"], std::to_string(counted["40"]));
  EXPECT_EQ(values["73"], std::to_string(counted["10"]));
  EXPECT_EQ(values["74"], "40000");
  EXPECT_EQ(counted["11"], 40000u);
}

// A 2-D vertex is one point group (10, 20), not a 3-D point followed by a
// stray 20.
TEST(DxfText, LightweightVerticesAreWholePoints) {
  AcDbDatabase db(true, true);
  auto* pl = new AcDbPolyline();
  pl->addVertexAt(0, AcGePoint2d(0, 0));
  pl->addVertexAt(1, AcGePoint2d(1000, 500), 0.5, 1, 2);
  pl->addVertexAt(2, AcGePoint2d(2000, 1500));
  AcDbBlockTableRecord* ms = nullptr;
  acdbOpenObject(ms, db.modelSpaceId(), AcDb::kForWrite);
  ms->appendAcDbEntity(pl);
  pl->close();
  ms->close();
  auto rec = Record(db.dxfText(), "LWPOLYLINE");
  std::vector<std::string> points;
  for (size_t i = 0; i < rec.size(); ++i) {
    EXPECT_NE(rec[i].first, "30") << "a 2-D vertex has no z";
    if (rec[i].first == "10") {
      ASSERT_LT(i + 1, rec.size());
      EXPECT_EQ(rec[i + 1].first, "20");
      points.push_back(rec[i].second + "," + rec[i + 1].second);
    }
  }
  EXPECT_EQ(points, (std::vector<std::string>{"0.0,0.0", "1000.0,500.0", "2000.0,1500.0"}));
}

// Entities that own records in the file end with SEQEND, whether the host
// models them or keeps them as they came (3-D polylines, meshes).
TEST(DxfText, OwnedRecordsEndWithSequenceEnd) {
  const std::string vertex = "0\nVERTEX\n5\n31\n8\n0\n100\nAcDbVertex\n100\nAcDb3dPolylineVertex\n10\n1\n20\n2\n30\n3\n70\n32\n";
  struct Case {
    const char* what;
    std::string entities;
    const char* owner;
    size_t records;  // VERTEX or ATTRIB records before the SEQEND
  };
  const Case cases[] = {
      {"3-D polyline", "0\nPOLYLINE\n5\n30\n100\nAcDbEntity\n8\n0\n100\nAcDb3dPolyline\n66\n1\n10\n0\n20\n0\n30\n0\n70\n8\n" + vertex +
                           "0\nVERTEX\n5\n32\n8\n0\n10\n4\n20\n5\n30\n6\n70\n32\n0\nSEQEND\n5\n33\n8\n0\n",
       "POLYLINE", 2},
      // A file that marks no subclasses: still an entity of the model space.
      {"mesh", "0\nPOLYLINE\n5\n30\n8\n0\n66\n1\n10\n0\n20\n0\n30\n0\n70\n16\n71\n1\n72\n1\n" + vertex + "0\nSEQEND\n5\n33\n8\n0\n",
       "POLYLINE", 1},
      {"3-D polyline cut before its SEQEND", "0\nPOLYLINE\n5\n30\n8\n0\n66\n1\n10\n0\n20\n0\n30\n0\n70\n8\n" + vertex,
       "POLYLINE", 1},
      {"2-D polyline", "0\nPOLYLINE\n5\n30\n8\n0\n66\n1\n10\n0\n20\n0\n30\n0\n70\n0\n0\nVERTEX\n5\n31\n8\n0\n10\n1\n20\n2\n"
                       "30\n0\n0\nSEQEND\n5\n33\n8\n0\n",
       "POLYLINE", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    AcDbDatabase db(false, true);
    ASSERT_EQ(db.readDxfText(Drawing("", c.entities)), Acad::eOk);
    // Twice: what the host wrote it reads back the same.
    std::string saved = db.dxfText();
    AcDbDatabase again(false, true);
    ASSERT_EQ(again.readDxfText(saved), Acad::eOk);
    EXPECT_EQ(again.dxfText(), saved);
    auto g = Groups(saved);
    size_t at = 0;
    while (at < g.size() && !(g[at].first == "0" && g[at].second == c.owner)) ++at;
    ASSERT_LT(at, g.size());
    std::vector<std::string> next;
    for (size_t i = at + 1; i < g.size() && next.size() < c.records + 1; ++i)
      if (g[i].first == "0") next.push_back(g[i].second);
    std::vector<std::string> expected(c.records, "VERTEX");
    expected.push_back("SEQEND");
    EXPECT_EQ(next, expected);
  }
}

// $HANDSEED lies above every handle the file holds, also those the writer
// gives to block ends, vertices and sequence ends on the way.
TEST(DxfText, HandleSeedIsAboveEveryHandle) {
  AcDbDatabase db(true, true);
  AcDbBlockTable* bt = nullptr;
  db.getBlockTable(bt, AcDb::kForWrite);
  auto* b = new AcDbBlockTableRecord();
  b->setName(L"B");
  AcDbObjectId bid;
  bt->add(bid, b);
  b->appendAcDbEntity(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 1, 0)));
  b->close();
  bt->close();
  AcDbBlockTableRecord* ms = nullptr;
  acdbOpenObject(ms, db.modelSpaceId(), AcDb::kForWrite);
  auto* ref = new AcDbBlockReference(AcGePoint3d(1, 2, 3), bid);
  ref->appendAttribute(new AcDbAttribute(AcGePoint3d(1, 2, 3), L"v", L"T"));
  ms->appendAcDbEntity(ref);
  ref->close();
  AcGePoint3dArray pts;
  pts.append(AcGePoint3d(0, 0, 0));
  pts.append(AcGePoint3d(1, 0, 0));
  auto* p2 = new AcDb2dPolyline(AcDb::k2dSimplePoly, pts);
  ms->appendAcDbEntity(p2);
  p2->close();
  ms->close();
  // From a file as well: its SEQEND handle is above its $HANDSEED.
  AcDbDatabase read(false, true);
  ASSERT_EQ(read.readDxfText(Drawing("9\n$HANDSEED\n5\n21\n",
                                     "0\nPOLYLINE\n5\n20\n8\n0\n66\n1\n10\n0\n20\n0\n30\n0\n70\n8\n0\nVERTEX\n5\n22\n8\n0\n"
                                     "10\n1\n20\n2\n30\n3\n70\n32\n0\nSEQEND\n5\nFF\n8\n0\n")),
            Acad::eOk);
  for (AcDbDatabase* d : {&db, &read}) {
    auto g = Groups(d->dxfText());
    uint64_t seed = 0, top = 0;
    for (size_t i = 0; i < g.size(); ++i) {
      if (g[i].first == "9" && g[i].second == "$HANDSEED") seed = std::stoull(g[++i].second, nullptr, 16);
      else if (g[i].first == "5" || g[i].first == "105") top = std::max<uint64_t>(top, std::stoull(g[i].second, nullptr, 16));
    }
    EXPECT_GT(seed, top);
  }
}

// Coordinates that are no numbers make the file damaged.
TEST(DxfText, NonFiniteNumbersAreNotRead) {
  for (const char* v : {"nan", "inf", "-inf", "1e999", "NAN"}) {
    AcDbDatabase db(false, true);
    EXPECT_NE(db.readDxfText(Drawing("", std::string("0\nLINE\n8\n0\n10\n") + v + "\n20\n0\n30\n0\n11\n1\n21\n1\n31\n0\n")),
              Acad::eOk)
        << v;
  }
}

// A group that does not read makes the whole file damaged wherever it is,
// also after the entities before it were read and after the end: nothing
// of the file is kept.
TEST(DxfText, DamagedGroupsAnywhereLeaveNothingRead) {
  const std::string lines = "0\nLINE\n5\n30\n8\n0\n10\n0\n20\n0\n30\n0\n11\n1\n21\n1\n31\n0\n"
                            "0\nLINE\n5\n31\n8\n0\n10\n2\n20\n0\n30\n0\n11\n3\n21\n1\n31\n0\n";
  const std::string good = Drawing("", lines);
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"a number after the end", good + "40\nx\n"},
      {"a code after the end", good + "code\n1\n"},
      {"a number after the entities", Drawing("", lines + "0\nCIRCLE\n8\n0\n10\n1\n20\n1\n30\n0\n40\none\n")},
      {"a code after the entities", Drawing("", lines + "0\nCIRCLE\n8\n0\n\n1\n")},
  };
  AcDbDatabase read(false, true);
  ASSERT_EQ(read.readDxfText(good), Acad::eOk);
  EXPECT_EQ(Space(read).size(), 2u);
  for (const auto& c : cases) {
    AcDbDatabase db(false, true);
    EXPECT_EQ(db.readDxfText(c.text), Acad::eBadDwgHeader) << c.name;
    EXPECT_TRUE(Space(db).empty()) << c.name;
  }
}

// A drawing holding a number that is not finite is not saved (it would not
// open again): the file on disk stays as it was.
TEST(DxfText, DrawingsWithNumbersNotFiniteAreNotSaved) {
  const std::string folder = ::testing::TempDir() + "dxf-not-finite";
  std::filesystem::create_directories(folder);
  const std::wstring file = win::WideFromUtf8(folder + "/kept.dwg");
  for (double v : {std::nan(""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
    {
      AcDbDatabase good(true, true);
      ASSERT_EQ(good.saveAs(file.c_str()), Acad::eOk);
    }
    std::ifstream in0(win::Utf8FromWide(file), std::ios::binary);
    const std::string before((std::istreambuf_iterator<char>(in0)), {});
    AcDbDatabase db(true, true);
    AcDbBlockTableRecord* ms = nullptr;
    acdbOpenObject(ms, db.modelSpaceId(), AcDb::kForWrite);
    auto* line = new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, v, 0));
    ms->appendAcDbEntity(line);
    line->close();
    ms->close();
    EXPECT_NE(db.saveAs(file.c_str()), Acad::eOk) << v;
    std::ifstream in(win::Utf8FromWide(file), std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), before) << v;
  }
}

// Numbers, handles and texts are spelled the same by every save: reals as
// the shortest text that reads back to the same number (with ".0" when it
// would look like an integer), integers plainly, handles in upper-case hex,
// texts with what the code page lacks (and control characters) as \U+XXXX.
TEST(DxfText, ValuesKeepTheirSpelling) {
  const double tiny = std::numeric_limits<double>::denorm_min();
  const std::pair<double, const char*> reals[] = {
      {0, "0.0"}, {-0.0, "-0.0"}, {1, "1.0"}, {-1.5, "-1.5"}, {0.1, "0.1"}, {1.0 / 3, "0.3333333333333333"},
      {0.1 + 0.2, "0.30000000000000004"}, {100, "100.0"}, {1e-5, "1e-05"}, {2.5e-7, "2.5e-07"},
      {1e15 + 0.25, "1000000000000000.2"}, {1e16, "1e+16"}, {123456789012345678.0, "123456789012345680.0"},
      {1e21, "1e+21"}, {-9.87654321e300, "-9.87654321e+300"}, {tiny, "5e-324"}, {9007199254740993.0, "9007199254740992.0"},
  };
  // Texts of the default page (GBK) as given through the objects.
  const std::pair<const wchar_t*, std::string> texts[] = {
      {L"plain", "plain"},
      {L"墙体 wall", "\xC7\xBD\xCC\xE5 wall"},
      {L"tab\there", "tab\there"},
      {L"a\x01z", "a\\U+0001z"},
      {L"q?中", "q?\xD6\xD0"},
      {L"x\U0001F600y", "x\\U+D83D\\U+DE00y"},
      {L"\x0e3f?", "\\U+0E3F?"},
  };
  AcDbDatabase db(true, true);
  AcDbBlockTableRecord* ms = nullptr;
  acdbOpenObject(ms, db.modelSpaceId(), AcDb::kForWrite);
  for (const auto& r : reals) {
    auto* line = new AcDbLine(AcGePoint3d(r.first, 0, 0), AcGePoint3d(0, 0, 0));
    ms->appendAcDbEntity(line);
    line->close();
  }
  for (const auto& t : texts) {
    auto* text = new AcDbText(AcGePoint3d(0, 0, 0), t.first);
    ms->appendAcDbEntity(text);
    text->close();
  }
  ms->close();
  const std::string saved = db.dxfText();
  std::vector<std::string> starts, strings, handles;
  const size_t entities = saved.find("\r\nENTITIES\r\n");
  ASSERT_NE(entities, std::string::npos);
  for (const auto& g : Groups(saved.substr(entities + 12))) {
    if (g.first == "10") starts.push_back(g.second);
    if (g.first == "1") strings.push_back(g.second);
    if (g.first == "5") handles.push_back(g.second);
  }
  ASSERT_EQ(starts.size(), std::size(reals) + std::size(texts));
  for (size_t i = 0; i < std::size(reals); ++i) EXPECT_EQ(starts[i], reals[i].second) << reals[i].first;
  ASSERT_EQ(strings.size(), std::size(texts));
  for (size_t i = 0; i < std::size(texts); ++i) EXPECT_EQ(strings[i], texts[i].second) << win::Utf8FromWide(texts[i].first);
  for (const auto& h : handles) EXPECT_EQ(h.find_first_not_of("0123456789ABCDEF"), std::string::npos) << h;

  // Spellings other writers use read as the numbers they name.
  const std::pair<const char*, const char*> read[] = {
      {" +1.5 ", "1.5"}, {"1.", "1.0"}, {".5", "0.5"}, {"1E3", "1000.0"}, {"0x10", "16.0"},
      {"-0", "-0.0"}, {"\t3.25", "3.25"}, {"2.500000000000000000001", "2.5"}, {"1e-320", "1e-320"},
  };
  for (const auto& r : read) {
    AcDbDatabase back(false, true);
    ASSERT_EQ(back.readDxfText(Drawing("", std::string("0\nLINE\n5\n2a\n8\n0\n62\n+5\n370\n007\n10\n") + r.first +
                                                "\n20\n0\n30\n0\n11\n1\n21\n1\n31\n0\n")),
              Acad::eOk)
        << r.first;
    auto line = Record(back.dxfText(), "LINE");
    std::map<std::string, std::string> values(line.begin(), line.end());
    EXPECT_EQ(values["10"], r.second) << r.first;
    EXPECT_EQ(values["5"], "2A");
    EXPECT_EQ(values["62"], "5");
    EXPECT_EQ(values["370"], "7");
  }
}

// Drawings read and saved again give the same bytes as they always did:
// one written by ezdxf and floors of the sample project. The floors' walls
// and spaces are written by their classes where the module's library is
// loaded into the test, else kept as they came (proxies); the CLASS
// records they were read with are kept, so both give the same bytes.
TEST(DxfText, SavedDrawingsKeepEveryByte) {
  struct Case {
    const char* file;
    const char* asProxies;
    const char* byClasses;
  };
  const Case cases[] = {
      {"tests/fixtures/drawing/ezdxf_r2000.dxf", "1537069bb6125c26a46ec2e2c069e136d90f2c0b27bab3320c524ce76000d880",
       "1537069bb6125c26a46ec2e2c069e136d90f2c0b27bab3320c524ce76000d880"},
      {"samples/project/B1.dwg", "eef1e6334f7a9b3e31e974cccfc61ea3e0af3f916948ca1517a9c8181d12c5e4",
       "eef1e6334f7a9b3e31e974cccfc61ea3e0af3f916948ca1517a9c8181d12c5e4"},
      {"samples/project/F1.dwg", "8cebd6725713ff6788af4880838cb3a61696594996a65eeb008cf523182d895e",
       "8cebd6725713ff6788af4880838cb3a61696594996a65eeb008cf523182d895e"},
  };
  const bool byClasses = AcRxClass::findByDxfName(L"QRN_WALL") != nullptr;
  for (const auto& c : cases) {
    std::ifstream in(std::string(QZ_SOURCE_DIR) + "/" + c.file, std::ios::binary);
    ASSERT_TRUE(in) << c.file;
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    AcDbDatabase db(false, true);
    ASSERT_EQ(db.readDxfText(bytes), Acad::eOk) << c.file;
    EXPECT_EQ(goldentest::Sha256Hex(db.dxfText()), byClasses ? c.byClasses : c.asProxies) << c.file;
  }
}

// A drawing file of some megabytes, whose text the reader gives back as it
// goes, reads whole: saved again it is the same file.
TEST(DxfText, LargeDrawingFilesReadWhole) {
  const std::string folder = ::testing::TempDir() + "dxf-large";
  std::filesystem::create_directories(folder);
  const std::wstring file = win::WideFromUtf8(folder + "/large.dwg"), again = win::WideFromUtf8(folder + "/again.dwg");
  AcDbDatabase db(true, true);
  AcDbBlockTableRecord* ms = nullptr;
  ASSERT_EQ(acdbOpenObject(ms, db.modelSpaceId(), AcDb::kForWrite), Acad::eOk);
  for (int i = 0; i < 20000; ++i) {
    AcDbEntity* e = i % 2 ? static_cast<AcDbEntity*>(new AcDbLine(AcGePoint3d(i, 0.125, 0), AcGePoint3d(i, 10, 0)))
                          : static_cast<AcDbEntity*>(new AcDbText(AcGePoint3d(i, 20, 0), win::Format(L"墙 %d", i).c_str()));
    ms->appendAcDbEntity(e);
    e->close();
  }
  ms->close();
  ASSERT_EQ(db.saveAs(file.c_str()), Acad::eOk);
  const std::string saved = db.dxfText();
  ASSERT_GT(saved.size(), size_t{2} << 20);
  AcDbDatabase back(false, true);
  ASSERT_EQ(back.readDwgFile(file.c_str(), 0, false, nullptr), Acad::eOk);
  EXPECT_EQ(Space(back).size(), 20000u);
  EXPECT_TRUE(back.dxfText() == saved);
  std::filesystem::remove_all(folder);
}

// Names are found through the table's index: whatever renamed, erased or
// added records since, the lookup answers as a walk over the records would.
TEST(SymbolTableNames, LookupFollowsEveryChange) {
  AcDbDatabase db(true, true);
  AcDbLayerTable* lt = nullptr;
  ASSERT_EQ(db.getLayerTable(lt, AcDb::kForWrite), Acad::eOk);
  std::map<std::wstring, AcDbObjectId> ids;
  for (const wchar_t* n : {L"Wall", L"窗", L"Axis"}) {
    auto* r = new AcDbLayerTableRecord();
    r->setName(n);
    ASSERT_EQ(lt->add(ids[n], r), Acad::eOk);
    r->close();
  }
  auto find = [&](const wchar_t* name, bool erased = false) {
    AcDbObjectId id;
    return lt->getAt(name, id, erased) == Acad::eOk ? id : AcDbObjectId();
  };
  EXPECT_EQ(find(L"WALL"), ids[L"Wall"]);  // without regard to case
  EXPECT_EQ(find(L"窗"), ids[L"窗"]);
  EXPECT_TRUE(find(L"Wal").isNull());
  auto* dup = new AcDbLayerTableRecord();
  dup->setName(L"axis");
  EXPECT_EQ(lt->add(dup), Acad::eDuplicateRecordName);
  delete dup;

  // Renamed: the old name is free, the new one found.
  AcDbLayerTableRecord* r = nullptr;
  ASSERT_EQ(acdbOpenObject(r, ids[L"Wall"], AcDb::kForWrite), Acad::eOk);
  EXPECT_EQ(r->setName(L"AXIS"), Acad::eDuplicateRecordName);
  EXPECT_EQ(r->setName(L"Wall2"), Acad::eOk);
  r->close();
  EXPECT_TRUE(find(L"Wall").isNull());
  EXPECT_EQ(find(L"wall2"), ids[L"Wall"]);

  // Erased: found only when asked for; a new record of the name is the one found.
  ASSERT_EQ(acdbOpenObject(r, ids[L"Axis"], AcDb::kForWrite), Acad::eOk);
  r->erase();
  r->close();
  EXPECT_TRUE(find(L"Axis").isNull());
  EXPECT_EQ(find(L"Axis", true), ids[L"Axis"]);
  auto* again = new AcDbLayerTableRecord();
  again->setName(L"Axis");
  AcDbObjectId againId;
  ASSERT_EQ(lt->add(againId, again), Acad::eOk);
  again->close();
  EXPECT_EQ(find(L"axis"), againId);
  EXPECT_EQ(find(L"axis", true), againId);
  lt->close();

  // Records read from a file, and blocks named "*U" numbered past those in use.
  AcDbDatabase back(false, true);
  ASSERT_EQ(back.readDxfText(db.dxfText()), Acad::eOk);
  AcDbLayerTable* bl = nullptr;
  ASSERT_EQ(back.getLayerTable(bl), Acad::eOk);
  EXPECT_TRUE(bl->has(L"WALL2"));
  EXPECT_TRUE(bl->has(L"窗"));
  EXPECT_FALSE(bl->has(L"Wall"));
  bl->close();
  AcDbBlockTable* bt = nullptr;
  ASSERT_EQ(back.getBlockTable(bt, AcDb::kForWrite), Acad::eOk);
  for (const wchar_t* expected : {L"*U0", L"*U1"}) {
    auto* b = new AcDbBlockTableRecord();
    b->setName(L"*U");
    ASSERT_EQ(bt->add(b), Acad::eOk);
    EXPECT_STREQ(b->getName(), expected);
    b->close();
  }
  EXPECT_TRUE(bt->has(L"*u1"));
  bt->close();
}

}  // namespace
