// Section path signs, section results and test objects, placed as a user
// places them in the console host and read back from the saved drawing.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/dbsymtb.h"
#include "kernel/dbsection.h"
#include "support/host_run.h"
#include "win/wstr.h"

namespace {
// A run starts the host in its own process and loads the drawing it saved into `db`, so the tests
// check what reached the file rather than the host's memory. Entities handed out by All belong to
// `db` and stay open; their pointers hold only until the next Run, CloseAll or TearDown.
class SectionCommands : public ::testing::Test {
 protected:
  // Runs the script with ORTHOMODE 0 before it, then saves the drawing and
  // reads it into a new `db`.
  qztest::HostRun Run(const std::string& script) {
    // Entities still open belong to the old database, which the next line destroys, so they have
    // to be closed first.
    CloseAll();
    db = std::make_unique<AcDbDatabase>(false, true);
    auto run = qztest::RunCadhost(profile, "ORTHOMODE\n0\n" + script + "SAVEAS\nC:\\out.dxf\n", {"/trace"});
    // EXPECT and not ASSERT, because ASSERT returns without a value and this method must return
    // one.
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    std::wstring path = win::WideFromUtf8((profile.path() / "drives/c/out.dxf").string());
    EXPECT_EQ(db->readDwgFile(path.c_str()), Acad::eOk) << run.transcript;
    return run;
  }
  // Model-space entities of one class, open for read (closed by the fixture).
  template <class T>
  std::vector<T*> All() {
    std::vector<T*> out;
    AcDbBlockTableRecord* space = nullptr;
    if (acdbOpenObject(space, db->modelSpaceId(), AcDb::kForRead) != Acad::eOk) return out;
    // The ids are copied out so that model space can be closed before its entities are opened.
    std::vector<AcDbObjectId> ids = space->entityIds();
    space->close();
    for (AcDbObjectId id : ids) {
      AcDbEntity* e = nullptr;
      if (acdbOpenObject(e, id, AcDb::kForRead) != Acad::eOk) continue;
      // A match stays open and is noted once per opening, so a class asked for twice is also
      // closed twice. Entities of other classes are closed at once.
      if (T* t = T::cast(e)) {
        out.push_back(t);
        opened_.push_back(e);
      } else {
        e->close();
      }
    }
    return out;
  }
  size_t EntityCount() {
    AcDbBlockTableRecord* space = nullptr;
    if (acdbOpenObject(space, db->modelSpaceId(), AcDb::kForRead) != Acad::eOk) return 0;
    size_t n = space->entityIds().size();
    space->close();
    return n;
  }
  void CloseAll() {
    for (AcDbEntity* e : opened_) e->close();
    opened_.clear();
  }
  // Runs before the fixture's members are destroyed, so the entities are closed while `db` still
  // exists.
  void TearDown() override { CloseAll(); }

  qztest::TempProfile profile;
  std::unique_ptr<AcDbDatabase> db;

 private:
  std::vector<AcDbEntity*> opened_;
};

// ORTHOMODE went to 1 for the command and back to 0 after it.
void ExpectOrthoRestored(const std::string& transcript) {
  // The 0 is sought from this position on, because Run itself sets ORTHOMODE to 0 ahead of the
  // script. A failed ASSERT leaves this helper only, not the test that called it.
  const size_t on = transcript.find("[setvar ORTHOMODE 1]");
  ASSERT_NE(on, std::string::npos) << transcript;
  EXPECT_NE(transcript.find("[setvar ORTHOMODE 0]", on), std::string::npos) << transcript;
}

TEST_F(SectionCommands, PreSectionPlacesSignFromTwoPointsAndNumber) {
  struct Case {
    const char* number;  // answer to the number prompt
    const char* side;    // answer to the jig
    const wchar_t* text;
    double dy;
  } cases[] = {
      {"", "", L"1", 1.0},            // Enter keeps 1, Enter keeps the side
      {"12", "500,300", L"12", 1.0},  // a point on the side it looks to
      {"3", "500,-300", L"3", -1.0},  // a point behind turns it round
      {"<esc>", "", L"1", 1.0},       // a cancelled number keeps 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    // The answers go in the order first point, second point, number, side. Each pass is a new
    // process with a new drawing, so the count of signs stays at one.
    auto run = Run(std::string("TPreSection\n0,0\n1000,0\n") + c.number + "\n" + c.side + "\n");
    ExpectOrthoRestored(run.transcript);
    auto signs = All<TDbSectionPathSign>();
    ASSERT_EQ(signs.size(), 1u) << run.transcript;
    const TDbSectionPathSign* s = signs[0];
    EXPECT_TRUE(s->GetFirstPoint().isEqualTo(AcGePoint3d(0, 0, 0)));
    EXPECT_TRUE(s->GetSecondPoint().isEqualTo(AcGePoint3d(1000, 0, 0)));
    EXPECT_DOUBLE_EQ(s->GetSize(), 200.0);
    // A path along +X looks to +Y by default. The point 500,300 lies on that side and keeps dy at
    // 1; 500,-300 lies across the path and makes it -1.
    EXPECT_TRUE(s->GetDirection().isEqualTo(AcGeVector3d(0, c.dy, 0)));
    EXPECT_EQ(s->GetNumber().str(), c.text);
    EXPECT_FALSE(s->GetShowSide());
    EXPECT_TRUE(s->GetSections().empty());
  }
}

TEST_F(SectionCommands, PreSectionGivenUpLeavesNothingAndRestoresOrtho) {
  const char* scripts[] = {
      "TPreSection\n<esc>\n",                   // first point
      "TPreSection\n0,0\n<esc>\n",              // second point
      "TPreSection\n0,0\n1000,0\n2\n<esc>\n",   // the jig
      "TPreSection\n5,5\n5,5\n\n\n",            // a plane of no width
      "TSectionAll\n0,0\n1000,0\n\n<esc>\n",    // the jig of TSectionAll
  };
  for (const char* script : scripts) {
    SCOPED_TRACE(script);
    // A profile for each script, so that the file read below can only come from this run.
    qztest::TempProfile fresh;
    // ORTHOMODE with an empty answer is added after the script: its prompt shows the current value
    // in angle brackets and changes nothing.
    auto run = qztest::RunCadhost(fresh, std::string("ORTHOMODE\n0\n") + script + "ORTHOMODE\n\nSAVEAS\nC:\\out.dxf\n",
                                  {"/trace"});
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    // The prompt must show 0 after the switch to 1. If the switch is not in the transcript, the
    // inner find gives npos, the outer one then finds nothing, and the check fails too.
    EXPECT_NE(run.transcript.find("输入 ORTHOMODE 的新值 <0>:", run.transcript.find("ORTHOMODE 1")), std::string::npos)
        << run.transcript;
    const std::string saved = fresh.ReadFile("drives/c/out.dxf");
    // Group 5, the handle, follows the name only where an entity record starts. The bare name
    // could also stand in the CLASSES section, so it would prove nothing.
    EXPECT_EQ(saved.find("\nQRN_SECTIONPATHSIGN\r\n  5"), std::string::npos);
  }
}

TEST_F(SectionCommands, SectionAllLinksSignAndResult) {
  // After the two points come the number 12, Enter for the side, and the origin of the section.
  auto run = Run("TSectionAll\n0,5000\n0,8000\n12\n\n2000,3000\n");
  ExpectOrthoRestored(run.transcript);
  auto signs = All<TDbSectionPathSign>();
  auto sections = All<TDbSection>();
  ASSERT_EQ(signs.size(), 1u) << run.transcript;
  ASSERT_EQ(sections.size(), 1u) << run.transcript;
  const TDbSection* r = sections[0];
  EXPECT_FALSE(signs[0]->GetShowSide());
  // The link is kept at both ends: the sign lists the section's id, and the section holds the
  // sign's id as its path.
  EXPECT_EQ(signs[0]->GetSections(), std::vector<AcDbObjectId>{r->objectId()});
  EXPECT_EQ(r->GetPathID(), signs[0]->objectId());
  EXPECT_TRUE(r->m_ptOrigin.isEqualTo(AcGePoint3d(2000, 3000, 0)));
  EXPECT_TRUE(r->m_bHideBack);
  EXPECT_TRUE(r->m_bShowTitle);
  EXPECT_EQ(r->m_nStyle, 0x0100);
  EXPECT_EQ(r->GetUpdateCount(), 1);
  EXPECT_EQ(r->GetInfo().number.str(), L"12");
  EXPECT_TRUE(r->GetInfo().end.isEqualTo(AcGePoint3d(0, 8000, 0)));
  // Path along +Y: it looks to -X.
  EXPECT_TRUE(r->GetInfo().direction.isEqualTo(AcGeVector3d(-1, 0, 0)));
}

TEST_F(SectionCommands, SectionAllWithoutOriginKeepsTheSignAlone) {
  // The two empty lines accept the number and the side, so the escape reaches the origin prompt.
  // By then the sign is placed and stays, unlike an escape at the jig, which leaves none.
  auto run = Run("TSectionAll\n0,0\n1000,0\n\n\n<esc>\n");
  ExpectOrthoRestored(run.transcript);
  EXPECT_EQ(All<TDbSectionPathSign>().size(), 1u);
  EXPECT_TRUE(All<TDbSection>().empty());
}

TEST_F(SectionCommands, RealSectionDrawsFromAnExistingSign) {
  // ALL and the empty line after it make and end the selection; 9000,0 answers the origin prompt.
  auto run = Run("TPreSection\n0,0\n1000,0\n7\n\nTRealSection\nALL\n\n9000,0\n");
  auto signs = All<TDbSectionPathSign>();
  auto sections = All<TDbSection>();
  ASSERT_EQ(signs.size(), 1u);
  ASSERT_EQ(sections.size(), 1u) << run.transcript;
  EXPECT_EQ(signs[0]->GetSections(), std::vector<AcDbObjectId>{sections[0]->objectId()});
  EXPECT_EQ(sections[0]->GetPathID(), signs[0]->objectId());
  EXPECT_EQ(sections[0]->GetInfo().number.str(), L"7");
  EXPECT_TRUE(sections[0]->m_ptOrigin.isEqualTo(AcGePoint3d(9000, 0, 0)));
  // The search starts at the second command's name, because TPreSection in the same run does
  // switch ORTHOMODE to 1.
  EXPECT_EQ(run.transcript.find("[setvar ORTHOMODE 1]", run.transcript.find("TRealSection")), std::string::npos);
}

TEST_F(SectionCommands, RealSectionEndsWithoutASignOrOrigin) {
  const char* scripts[] = {
      "TSectionHx\n0,0\n100,0\n0\nTRealSection\nALL\n\n",      // only a test line: the filter admits none
      "TRealSection\n<esc>\n",                                  // cancelled selection
      "TPreSection\n0,0\n1000,0\n\n\nTRealSection\nALL\n\n<esc>\n",  // cancelled origin
  };
  for (const char* script : scripts) {
    SCOPED_TRACE(script);
    auto run = Run(script);
    EXPECT_TRUE(All<TDbSection>().empty()) << run.transcript;
    // Only the last script leaves a sign; cancelling the origin must not leave it linked to a
    // section that was never made.
    for (const TDbSectionPathSign* s : All<TDbSectionPathSign>()) EXPECT_TRUE(s->GetSections().empty());
  }
}

TEST_F(SectionCommands, UpdateRedrawsEverySection) {
  auto run = Run(
      "TSectionAll\n0,0\n1000,0\n1\n\n0,-5000\n"
      "TSectionAll\n0,2000\n1000,2000\n2\n\n0,-9000\n"
      "TSUpdate\nTSUpdate\n");
  auto sections = All<TDbSection>();
  ASSERT_EQ(sections.size(), 2u) << run.transcript;
  // Drawing a section counts as 1 and each of the two TSUpdate commands adds 1 to both sections,
  // which gives 3.
  for (const TDbSection* s : sections) EXPECT_EQ(s->GetUpdateCount(), 3);
}

TEST_F(SectionCommands, UpdateInDrawingWithoutSignsDoesNothing) {
  auto run = Run("TSUpdate\n");
  EXPECT_EQ(EntityCount(), 0u) << run.transcript;
}

TEST_F(SectionCommands, TestPlaneAndLineStandOnTheirHeights) {
  // The last two commands are cancelled at the height prompt and must add nothing, hence one line
  // and one plane below.
  auto run = Run(
      "TSectionHx\n0,0,5\n100,200,7\n3000\n"
      "TSectionHm\n10,20,1\n300,20,2\n2800\n"
      "TSectionHx\n0,0\n<esc>\n"
      "TSectionHm\n0,0\n10,0\n<esc>\n");
  auto lines = All<CTestSectionLine>();
  ASSERT_EQ(lines.size(), 1u) << run.transcript;
  // The height replaces the z of both picked points: 5 and 7 become 3000.
  EXPECT_TRUE(lines[0]->GetPoint(0).isEqualTo(AcGePoint3d(0, 0, 3000)));
  EXPECT_TRUE(lines[0]->GetPoint(1).isEqualTo(AcGePoint3d(100, 200, 3000)));
  auto planes = All<CTestSectionPlane>();
  ASSERT_EQ(planes.size(), 1u) << run.transcript;
  // Corners run along the top from first to second point, then back along the bottom. The top
  // takes the height 2800, while the bottom keeps the picked z values, 2 under the second point
  // and 1 under the first.
  const AcGePoint3d corners[] = {{10, 20, 2800}, {300, 20, 2800}, {300, 20, 2}, {10, 20, 1}};
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(planes[0]->GetCorner(i).isEqualTo(corners[i])) << i;
}

TEST_F(SectionCommands, LinksSurviveTheDrawingFile) {
  Run("TSectionAll\n0,0\n1000,0\n4\n\n0,-5000\n");
  const std::string first = (profile.path() / "drives/c/out.dxf").string();
  // The same profile is used again because the first drawing lies in it; /i hands that drawing to
  // a second process.
  auto run = qztest::RunCadhost(profile, "TSUpdate\nSAVEAS\nC:\\again.dxf\n", {"/i", first});
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  // The same order as in Run: close the entities, then replace the database they belong to.
  CloseAll();
  db = std::make_unique<AcDbDatabase>(false, true);
  std::wstring path = win::WideFromUtf8((profile.path() / "drives/c/again.dxf").string());
  ASSERT_EQ(db->readDwgFile(path.c_str()), Acad::eOk) << run.transcript;
  auto sections = All<TDbSection>();
  ASSERT_EQ(sections.size(), 1u) << run.transcript;
  // The count of 1 came through the first file, and TSUpdate in the second process made it 2.
  EXPECT_EQ(sections[0]->GetUpdateCount(), 2);
  EXPECT_EQ(sections[0]->GetInfo().number.str(), L"4");
}
}  // namespace
