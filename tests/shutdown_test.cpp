// The end of a session: the drawing is destroyed while the code of its
// objects' classes is loaded, then the modules get unload, then their
// libraries are closed.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "host/acdb.h"
#include "host/dbsymtb.h"
#include "host/session.h"
#include "support/host_run.h"
#include "win/path.h"

namespace {

using qztest::CountOf;
using qztest::RunCadhost;
using qztest::TempProfile;

bool Mapped(const char* path) {
  void* h = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
  if (h) dlclose(h);
  return h != nullptr;
}

size_t ModelSpaceCount(AcDbDatabase* db) {
  AcDbBlockTableRecord* ms = nullptr;
  if (acdbOpenObject(ms, db->modelSpaceId(), AcDb::kForRead) != Acad::eOk) return 0;
  size_t n = ms->entityIds().size();
  ms->close();
  return n;
}

TEST(Shutdown, TheDrawingGoesBeforeUnloadAndTheHostExitsCleanly) {
  TempProfile profile;
  auto run = RunCadhost(profile, "QZMARK\nQZMARK\n", {"/l", QZ_SHUTDOWN_MODULE});
  EXPECT_EQ(run.exitCode, 0) << run.errors << run.transcript;
  EXPECT_EQ(CountOf(run.transcript, "[mark destroyed]"), 2u) << run.transcript;
  size_t destroyed = run.transcript.rfind("[mark destroyed]"), unload = run.transcript.find("[unload]");
  ASSERT_NE(unload, std::string::npos) << run.transcript;
  EXPECT_LT(destroyed, unload) << run.transcript;
}

// The module's own objects outlive it in the drawing: its library stays
// loaded until the session ends, and the class goes with the library.
TEST(Shutdown, AModuleUnloadedWhileTheDrawingHoldsItsObjectsStaysLoadedUntilTheEnd) {
  TempProfile profile;
  win::SetProfileFolder(profile.path().string());
  std::string transcript;
  {
    host::Session session([&transcript](const std::string& s) { transcript += s; });
    std::string error;
    ASSERT_TRUE(session.LoadModule(QZ_SHUTDOWN_MODULE, &error)) << error;
    session.ExecuteLine(L"QZMARK");
    AcDbDatabase* db = session.CurrentDocument().database.get();
    ASSERT_EQ(ModelSpaceCount(db), 1u);
    ASSERT_NE(AcRxClass::find(L"TShutdownMark"), nullptr);

    session.UnloadModules();
    EXPECT_NE(transcript.find("[unload]"), std::string::npos) << transcript;
    EXPECT_TRUE(session.Apps().empty());
    EXPECT_TRUE(Mapped(QZ_SHUTDOWN_MODULE));
    // The drawing can still be written, which runs the mark's own code.
    EXPECT_NE(db->dxfText().find("QZ_SHUTDOWN_MARK"), std::string::npos);
    EXPECT_EQ(transcript.find("[mark destroyed]"), std::string::npos);
  }
  EXPECT_EQ(CountOf(transcript, "[mark destroyed]"), 1u) << transcript;
  EXPECT_EQ(AcRxClass::find(L"TShutdownMark"), nullptr);
}

}  // namespace
