// External reference commands through the console host: TFINDREF re-attaches
// unloaded references where they were used, TBINDREF binds or inserts.
#include <gtest/gtest.h>

#include <filesystem>

#include "host/acedxref.h"
#include "host/dbents.h"
#include "host/dbsymtb.h"
#include "support/host_run.h"
#include "win/path.h"

namespace fs = std::filesystem;
using qztest::CountOf;
using qztest::RunCadhost;

namespace {

// One use of the reference in the host drawing: what MakeHost attaches with and what the tests
// expect to read back.
struct Placement {
  AcGePoint3d at;
  AcGeScale3d scale;
  double rotation;
};
// Position, scale and rotation differ in each row, so a reference put back at another's place is
// noticed. MakeHost indexes this table, so it can take at most three uses.
const Placement kPlaces[] = {{{100, 0, 0}, AcGeScale3d(1), 0.0},
                             {{0, 200, 0}, AcGeScale3d(2, 2, 1), M_PI / 2},
                             {{-50, -50, 5}, AcGeScale3d(0.5, 0.5, 0.5), 1.25}};

// Drawings are built in this process, changed by a host run on the same profile, then read back
// here. C:\proj in the calls and drives/c/proj under the profile are the same folder.
class XrefCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    win::SetProfileFolder(profile.path().string());
    folder = profile.path() / "drives" / "c" / "proj";
    fs::create_directories(folder);
    // The referenced drawing: a line on its own layer and a circle.
    AcDbDatabase grid(true, true);
    AcDbLayerTable* lt = nullptr;
    grid.getLayerTable(lt, AcDb::kForWrite);
    auto* layer = new AcDbLayerTableRecord();
    layer->setName(L"AXIS");
    lt->add(layer);
    layer->close();
    lt->close();
    AcDbBlockTableRecord* ms = nullptr;
    acdbOpenObject(ms, grid.modelSpaceId(), AcDb::kForWrite);
    auto* line = new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0));
    line->setLayer(L"AXIS");
    // The line goes in before the circle: the bind test takes the block's first entity to be the
    // one on layer AXIS.
    ms->appendAcDbEntity(line);
    line->close();
    auto* circle = new AcDbCircle(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, 1);
    ms->appendAcDbEntity(circle);
    circle->close();
    ms->close();
    ASSERT_EQ(grid.saveAs(L"C:\\proj\\grid.dwg"), Acad::eOk);
  }

  // The host drawing with the reference "grid" used `uses` times.
  void MakeHost(int uses, bool unload) {
    AcDbDatabase host(true, true);
    // Named before anything is attached, because the references give grid.dwg without a folder.
    host.setFilename(L"C:\\proj\\host.dwg");
    for (int i = 0; i < uses; ++i)
      ASSERT_EQ(acedXrefAttach(L"grid.dwg", L"grid", nullptr, nullptr, &kPlaces[i].at, &kPlaces[i].scale,
                               &kPlaces[i].rotation, true, &host),
                Acad::eOk);
    // One call is enough for all uses, since they share one block record.
    if (unload) {
      ASSERT_EQ(acedXrefUnload(L"grid", true, &host), Acad::eOk);
    }
    ASSERT_EQ(host.saveAs(L"C:\\proj\\host.dwg"), Acad::eOk);
  }

  // The run works on the file, so a test sees its changes through Saved only if the script ends
  // with a save.
  qztest::HostRun Run(const std::string& script) {
    return RunCadhost(profile, script, {"/i", (folder / "host.dwg").string()});
  }

  // The saved host drawing, read back.
  std::unique_ptr<AcDbDatabase> Saved() {
    auto db = std::make_unique<AcDbDatabase>(false, true);
    // EXPECT and not ASSERT, because ASSERT can only be used in a function returning void.
    EXPECT_EQ(db->readDwgFile(L"C:\\proj\\host.dwg"), Acad::eOk);
    return db;
  }

  // Block references of the model space in drawing order, so that the i-th can be compared with
  // kPlaces[i]. The pointers belong to db and are valid only while it lives.
  static std::vector<AcDbBlockReference*> References(AcDbDatabase* db) {
    std::vector<AcDbBlockReference*> out;
    auto* ms = AcDbBlockTableRecord::cast(db->objectAt(db->modelSpaceId().value()));
    for (const auto& id : ms->entityIds())
      if (auto* r = AcDbBlockReference::cast(db->objectAt(id.value()))) out.push_back(r);
    return out;
  }

  // Null if the table has no block of that name: the id then stays null. The record belongs to db.
  static AcDbBlockTableRecord* Block(AcDbDatabase* db, const wchar_t* name) {
    AcDbBlockTable* bt = nullptr;
    db->getBlockTable(bt);
    AcDbObjectId id;
    bt->getAt(name, id);
    bt->close();
    return id.isNull() ? nullptr : AcDbBlockTableRecord::cast(db->objectAt(id.value()));
  }

  qztest::TempProfile profile;
  fs::path folder;
};

TEST_F(XrefCommands, UnloadedReferenceUsedThreeTimesIsReattachedAtEachPlace) {
  MakeHost(3, true);
  auto run = Run("TFINDREF\n.QSAVE\n");
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  // The message comes once per use, not once per reference.
  EXPECT_EQ(CountOf(run.transcript, "\n外部参照grid重新加载!"), 3u) << run.transcript;
  auto db = Saved();
  AcDbBlockTableRecord* grid = Block(db.get(), L"grid");
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->xrefStatus(), AcDb::kXrfResolved);
  EXPECT_STREQ(grid->pathName(), L"grid.dwg");
  auto refs = References(db.get());
  // Must stop the test on failure, as the loop below indexes three entries.
  ASSERT_EQ(refs.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(refs[i]->blockTableRecord(), grid->objectId());
    EXPECT_TRUE(refs[i]->position().isEqualTo(kPlaces[i].at));
    EXPECT_TRUE(refs[i]->scaleFactors().isEqualTo(kPlaces[i].scale));
    EXPECT_NEAR(refs[i]->rotation(), kPlaces[i].rotation, 1e-12);
  }
}

// The new attachment comes first: a reference whose file is gone keeps its
// record and references, and the command says which it could not re-attach.
TEST_F(XrefCommands, UnloadedReferenceWhoseFileIsGoneIsKept) {
  MakeHost(3, true);
  // Removed only after the host drawing is saved, so the record still names a file that is no
  // longer there.
  fs::remove(folder / "grid.dwg");
  auto run = Run("TFINDREF\n.QSAVE\n");
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(CountOf(run.transcript, "重新加载!"), 0u) << run.transcript;
  // Failure is said once for the reference, although it is used three times.
  EXPECT_EQ(CountOf(run.transcript, "\n外部参照grid无法重新加载: grid.dwg"), 1u) << run.transcript;
  auto db = Saved();
  AcDbBlockTableRecord* grid = Block(db.get(), L"grid");
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->xrefStatus(), AcDb::kXrfUnloaded);
  // All uses must survive the failed attempt, so nothing may be erased before the new attachment
  // has succeeded.
  EXPECT_EQ(References(db.get()).size(), 3u);
}

TEST_F(XrefCommands, LoadedReferencesAreReloadedQuietlyAndUnusedOnesLeftAlone) {
  MakeHost(1, false);
  auto run = Run("TFINDREF\n.QSAVE\n");
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(CountOf(run.transcript, "外部参照"), 0u) << run.transcript;
  auto db = Saved();
  EXPECT_EQ(Block(db.get(), L"grid")->xrefStatus(), AcDb::kXrfResolved);
  EXPECT_EQ(References(db.get()).size(), 1u);
}

TEST_F(XrefCommands, DrawingWithoutReferencesGivesNoOutput) {
  AcDbDatabase empty(true, true);
  ASSERT_EQ(empty.saveAs(L"C:\\proj\\host.dwg"), Acad::eOk);
  auto run = Run("TFINDREF\nTBINDREF\nB\n");
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(CountOf(run.transcript, "外部参照"), 0u) << run.transcript;
  // TBINDREF puts its question even when there is nothing to bind; the B at the end is the
  // script's answer echoed after the prompt.
  EXPECT_EQ(CountOf(run.transcript, "\n请选择绑定方式[绑定(B)/插入(I)<退出>: B"), 1u) << run.transcript;
}

TEST_F(XrefCommands, BindOrInsertInEitherCase) {
  struct Case {
    const char* answer;
    const wchar_t* layer;
  } cases[] = {{"B", L"grid$0$AXIS"}, {"b", L"grid$0$AXIS"}, {"I", L"AXIS"}, {"i", L"AXIS"}};
  // Binding puts the reference name and $0$ before its layers, inserting takes them under their
  // plain names.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    // The host drawing is made anew for each answer, as the round before saved it with the
    // reference already bound. Only "b" starts from an unloaded one.
    MakeHost(2, c.answer[0] == 'b');  // an unloaded reference binds too
    auto run = Run(std::string("TBINDREF\n") + c.answer + "\n.QSAVE\n");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(CountOf(run.transcript, "\n外部参照grid绑定成功!"), 1u) << run.transcript;
    auto db = Saved();
    AcDbBlockTableRecord* grid = Block(db.get(), L"grid");
    ASSERT_NE(grid, nullptr);
    EXPECT_FALSE(grid->isFromExternalReference());
    auto ids = grid->entityIds();
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_STREQ(AcDbEntity::cast(db->objectAt(ids[0].value()))->layer(), c.layer);
    AcDbLayerTable* lt = nullptr;
    db->getLayerTable(lt);
    EXPECT_TRUE(lt->has(c.layer));
    // The name with a bar belongs to a layer still dependent on a reference, so none may be left
    // after the bind.
    EXPECT_FALSE(lt->has(L"grid|AXIS"));
    lt->close();
    EXPECT_EQ(References(db.get()).size(), 2u);
  }
}

TEST_F(XrefCommands, OtherAnswersEndTheBind) {
  // Made once for all three answers: none of them changes the reference, so each run finds it as
  // before.
  MakeHost(1, false);
  for (const char* answer : {"", "X", "<esc>"}) {
    auto run = Run(std::string("TBINDREF\n") + answer + "\n.QSAVE\n");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(CountOf(run.transcript, "绑定成功"), 0u) << run.transcript;
    // The temporary database lives to the end of the full expression, so the record that Block
    // returns is still valid when asked.
    EXPECT_TRUE(Block(Saved().get(), L"grid")->isFromExternalReference());
  }
}

TEST_F(XrefCommands, OpeningAMissingOrBadDrawingFails) {
  auto run = RunCadhost(profile, "TFINDREF\n", {"/i", (folder / "nothing.dwg").string()});
  EXPECT_EQ(run.exitCode, 2) << run.errors;
  EXPECT_NE(run.errors.find("nothing.dwg: no such file"), std::string::npos) << run.errors;
  // Damaged files (a bad number, a section cut off) are not opened, so that
  // saving cannot lose what the reader did not see; the reason is said.
  const struct {
    std::string text;
    const char* says;
  } cases[] = {
      {"0\nSECTION\n2\nENTITIES\n0\nLINE\n10\nnot a number\n0\nENDSEC\n0\nEOF\n", "damaged at line 7"},
      {"0\nSECTION\n2\nENTITIES\n0\nLINE\n10\n1\n20\n2\n30\nz\n0\nENDSEC\n0\nEOF\n", "damaged at line 7"},
      {"0\nSECTION\n2\nENTITIES\n0\nLINE\n10\n1\n20\ny\n0\nENDSEC\n0\nEOF\n", "damaged at line 7"},
      {"0\nSECTION\n2\nENTITIES\n0\nLINE\n10\n1\n20\n2\n", "damaged at line 11"},
      {"0\nSECTION\n2\nENTITIES\n0\nENDSEC\n0\nSECTION\n5\nx\n0\nENDSEC\n0\nEOF\n", "damaged at line 7"},
      {"<?xml version=\"1.0\"?>\n<drawing/>\n", "not a DXF file"},
      {"", "not a DXF file"},
      {"0\nLINE\n8\n0\n", "not a DXF file"},
      {std::string("AutoCAD Binary DXF\r\n\x1a\0", 22) + "\x00\x00", "a binary DXF or DWG file"},
      {std::string("AC1015\0\0\0\0\0\x0f", 12), "a binary DXF or DWG file"},
      {"0\nSECTION\n2\nENTITIES\n0\nLINE\n5\nFFFFFFFFFFFFFFF0\n0\nENDSEC\n0\nEOF\n", "it names a handle beyond"},
  };
  for (const auto& c : cases) {
    profile.WriteFile("drives/c/proj/bad.dwg", c.text);
    run = RunCadhost(profile, "TFINDREF\n", {"/i", (folder / "bad.dwg").string()});
    EXPECT_EQ(run.exitCode, 2);
    // The whole message is matched, path included, so the reason must follow directly on the name
    // of the file.
    EXPECT_NE(run.errors.find("cannot open drawing " + (folder / "bad.dwg").string() + ": " + c.says),
              std::string::npos)
        << c.says << ": " << run.errors;
  }
}

// Saving at the command line says so when the file cannot be written.
TEST_F(XrefCommands, FailedSaveIsSaid) {
  MakeHost(1, false);
  // A regular file where the path needs a folder, so the first SAVEAS cannot succeed.
  profile.WriteFile("drives/c/proj/afile", "x");
  auto run = Run("SAVEAS\nC:\\proj\\afile\\x.dwg\nSAVEAS\nC:\\proj\\copy.dwg\n");
  // A failed save does not end the script or change the exit code; the second SAVEAS still runs
  // and writes its copy.
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_NE(run.transcript.find("无法保存图形 C:\\proj\\afile\\x.dwg。"), std::string::npos) << run.transcript;
  EXPECT_TRUE(fs::exists(folder / "copy.dwg"));
  EXPECT_EQ(run.transcript.find("无法保存图形 C:\\proj\\copy.dwg"), std::string::npos) << run.transcript;
}

}  // namespace

TEST_F(XrefCommands, AReferenceThatIsNoRegularFileIsNotRead) {
  MakeHost(1, false);
  fs::remove(folder / "grid.dwg");
  // The device never comes to an end, so reading it as a drawing would not finish. The link keeps
  // the name grid.dwg that the host drawing refers to, and the file had to be removed first to
  // free that name.
  fs::create_symlink("/dev/zero", folder / "grid.dwg");
  auto run = Run("TFINDREF\n");
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_NE(run.transcript.find("grid.dwg 不是普通文件，未读取。"), std::string::npos) << run.transcript;
}
