// The module's entry point: commands, demand loading, the LISP function
// dispatcher and the system-variable scope.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/push_acad_var.h"
#include "host/aced.h"
#include "host/session.h"
#include "support/host_run.h"
#include "win/path.h"
#include "win/registry.h"
#include "win/wstr.h"

namespace {

using qztest::CountOf;
using qztest::RunCadhost;
using qztest::TempProfile;

// A session in this process with the module loaded.
struct LoadedModule {
  // Points the session at the given profile and loads the module, so each test starts from that
  // profile's settings. A constructor cannot use the ASSERT macros, so a failed load is only
  // recorded here; the tests must check loaded before they touch the app or its commands.
  explicit LoadedModule(const TempProfile& profile)
      : session([this](const std::string& s) { transcript += s; }) {
    // The folder must be set and the registry reloaded before LoadModule, because loading reads
    // the profile's settings and writes the keys the tests look for.
    win::SetProfileFolder(profile.path().string());
    win::ReloadRegistry();
    std::string error;
    loaded = session.LoadModule(QZ_MODULE, &error);
    EXPECT_TRUE(loaded) << error;
  }
  // Valid only after a successful load: front() on an empty list is undefined.
  host::App& app() { return *session.Apps().front(); }
  // Declared before session, whose output callback appends to it: members are destroyed in reverse
  // order, so the string outlives the session.
  std::string transcript;
  host::Session session;
  bool loaded = false;
};

// Any failure to open the key counts as absent, not just a missing key.
bool RegistryKeyExists(const wchar_t* path) {
  HKEY key;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// The order matters: entry i is compared with the i-th registered command, and the expected flags
// depend on the index.
const wchar_t* const kCommands[] = {
    L"OpenFesk_",   L"OpenNarv_",   L"pkpm2qz",     L"qz2pkpm",     L"pdms2qz",         L"qz2pdms",
    L"EDITFIELD",   L"TLineToPoly", L"TLineBk",     L"TMakeLinesMerge", L"TFINDREF",    L"TBINDREF",
    L"TPolyGlobleWidth_OLD", L"TChDash", L"TGroupEdit", L"TTextManager", L"TGetXml",    L"TToRevit",
    L"TFloor",      L"TGetPrjXml",  L"TQzDownLoad", L"TRealSection", L"TSectionHm",     L"TPreSection",
    L"TSectionHx",  L"TSUpdate",    L"TSectionAll", L"TImportXml",  L"__DecryptQZL",    L"TTonavis",
    L"Tnvon",       L"Tnvoff",
};

TEST(ModuleEntry, RegistersTheCommandTableAndDemandLoadEntries) {
  TempProfile profile;
  LoadedModule m(profile);
  ASSERT_TRUE(m.loaded);
  auto commands = acedRegCmds->commandsOfGroup(L"QRN_TOOLCMD");
  ASSERT_EQ(commands.size(), 32u);
  for (size_t i = 0; i < 32; ++i) {
    EXPECT_EQ(commands[i].globalName, kCommands[i]);
    // Index 20 is TQzDownLoad, the last command with flags 2; from TRealSection at 21 on they are
    // 3.
    EXPECT_EQ(commands[i].flags, i <= 20 ? 2 : 3) << i;
  }
  EXPECT_FALSE(m.app().locked);
  EXPECT_TRUE(m.app().mdiAware);
  EXPECT_TRUE(RegistryKeyExists(L"Software\\CadHost\\Applications\\QRN_TOOLCMD"));
  EXPECT_TRUE(RegistryKeyExists(L"Software\\CadHost\\Applications\\QRN_TOOLCMD\\Commands"));
  // The function is stored under its upper-case name, though scripts call it as IExportXml.
  EXPECT_EQ(m.session.CurrentDocument().functions.count(L"IEXPORTXML"), 1u);

  // Unknown messages change nothing and succeed.
  for (auto msg : {AcRx::kNullMsg, AcRx::kUnloadDwgMsg, AcRx::kCfgMsg, AcRx::kSaveMsg})
    EXPECT_EQ(m.session.SendAppMessage(m.app(), msg), AcRx::kRetOK);
  EXPECT_EQ(acedRegCmds->commandsOfGroup(L"QRN_TOOLCMD").size(), 32u);
  // Covers the load as well as the messages, since nothing has cleared the transcript.
  EXPECT_TRUE(m.transcript.empty()) << m.transcript;

  m.session.UnloadModules();
  EXPECT_TRUE(acedRegCmds->commandsOfGroup(L"QRN_TOOLCMD").empty());
}

TEST(ModuleEntry, CustomisationFlagEightWritesNoDemandLoadEntries) {
  TempProfile profile;
  // 9 is 8 + 1, so flag eight is set along with another bit. The file must exist before the module
  // loads.
  profile.WriteFile("settings.ini", "[Kernel]\r\nDwbPath=C:\\Quorlen\\dwb\\\r\nCustomFlag=9\r\n");
  LoadedModule m(profile);
  ASSERT_TRUE(m.loaded);
  EXPECT_EQ(acedRegCmds->commandsOfGroup(L"QRN_TOOLCMD").size(), 32u);
  EXPECT_FALSE(RegistryKeyExists(L"Software\\CadHost\\Applications\\QRN_TOOLCMD"));
}

TEST(ModuleEntry, FunctionCodeOutsideTheTableCallsNothing) {
  TempProfile profile;
  LoadedModule m(profile);
  ASSERT_TRUE(m.loaded);
  // Switched on after loading, so only the variables set by the calls below are traced.
  m.session.SetTraceSysVars(true);
  for (int code : {-1, 1, 7}) {
    m.transcript.clear();
    m.session.InvokeFunctionCode(m.app(), code);
    // The variables are set and restored even for a code without a function. BLIPMODE was already
    // 0, so its restore repeats the same line, while CMDECHO returns to 1.
    EXPECT_EQ(m.transcript,
              "\n[setvar CMDECHO 0]\n[setvar BLIPMODE 0]\n[setvar BLIPMODE 0]\n[setvar CMDECHO 1]")
        << code;  // no handler output, no value returned
  }
}

TEST(ModuleEntry, ExportFunctionRunsWithEchoAndBlipsOffThenRestoresThem) {
  TempProfile profile;
  // BLIPMODE is first set to 1, since with its usual 0 the restore would look like the set. The
  // last CMDECHO, answered with an empty line, shows the value left behind.
  auto run = RunCadhost(profile, "CMDECHO\n1\nBLIPMODE\n1\n(IExportXml \"a.zpr\" \"b.qzl\")\nCMDECHO\n\n", {"/trace"});
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  size_t call = run.transcript.find("(IExportXml");
  ASSERT_NE(call, std::string::npos);
  std::string after = run.transcript.substr(call);
  size_t e0 = after.find("[setvar CMDECHO 0]"), b0 = after.find("[setvar BLIPMODE 0]");
  size_t b1 = after.find("[setvar BLIPMODE 1]"), e1 = after.find("[setvar CMDECHO 1]");
  // Checking e1 is enough: npos is the largest size_t, so the chain e0 < b0 < b1 < e1 fails if
  // another one is missing.
  ASSERT_NE(e1, std::string::npos) << after;
  EXPECT_LT(e0, b0);
  EXPECT_LT(b0, b1);  // BLIPMODE is restored first
  EXPECT_LT(b1, e1);
  // The project cannot be opened, and that message marks when the handler ran, between the sets
  // and the restores.
  size_t handler = after.find("无法打开工程文件 a.zpr!");
  EXPECT_GT(handler, b0);
  EXPECT_LT(handler, b1);
  EXPECT_NE(after.find("输入 CMDECHO 的新值 <1>: "), std::string::npos);
}

// A line that names no command makes the script malformed: it is named and
// nothing after it runs.
TEST(ModuleEntry, DoNothingCommandIsSilentAndUnknownCommandsEndTheScript) {
  TempProfile profile;
  auto run = RunCadhost(profile, "TQzDownLoad\ntqzdownload\n; a comment\nNOSUCHCMD\nCMDECHO\n0\n");
  EXPECT_EQ(run.exitCode, 1) << run.errors;
  EXPECT_EQ(run.transcript, "\n命令: TQzDownLoad\n命令: tqzdownload\n命令: NOSUCHCMD\n未知命令“NOSUCHCMD”。\n");
  EXPECT_EQ(run.errors, "cadhost: script line 4: \"NOSUCHCMD\" names no command\n");
}

TEST(ModuleEntry, EveryCommandIsReachable) {
  // One run per command, each ending with the script: whatever the command
  // asks for is cancelled, and its dialogs are closed.
  for (const wchar_t* c : kCommands) {
    // A new profile for each command, so files or settings left by one cannot affect the next.
    TempProfile profile;
    // A drawing of the profile's own, for the commands that write beside it.
    std::string script = "SAVEAS\n" + (profile.path() / "plan.dwg").string() + "\n" + win::Utf8FromWide(c) + "\n";
    auto run = RunCadhost(profile, script);
    EXPECT_EQ(run.exitCode, 0) << win::Utf8FromWide(c) << "\n" << run.errors;
    EXPECT_EQ(CountOf(run.transcript, "未知命令"), 0u) << run.transcript;
  }
}

TEST(ConsoleHost, MalformedScriptFailsAndMissingAnswersCancel) {
  TempProfile profile;
  auto bad = RunCadhost(profile, "(IExportXml \"a.zpr\"\nTQzDownLoad\n");
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_NE(bad.errors.find("script line 1"), std::string::npos) << bad.errors;
  EXPECT_EQ(bad.transcript.find("TQzDownLoad"), std::string::npos);

  auto commented = RunCadhost(profile, "(IExportXml) ; no arguments\n(IExportXml) x\n");
  EXPECT_EQ(commented.exitCode, 1);
  EXPECT_NE(commented.errors.find("script line 2"), std::string::npos) << commented.errors;

  // The script ends at the prompt: that cancels the command and is not an error.
  auto cancelled = RunCadhost(profile, "BLIPMODE\n");
  EXPECT_EQ(cancelled.exitCode, 0);
  EXPECT_NE(cancelled.transcript.find("输入 BLIPMODE 的新值 <0>: *取消*"), std::string::npos) << cancelled.transcript;
}

TEST(PushAcadVar, RestoresShortsAndLeavesOtherTypesAlone) {
  TempProfile profile;
  win::SetProfileFolder(profile.path().string());
  host::Session session([](const std::string&) {});
  host::SysVar real;
  real.type = RTREAL;
  real.realValue = 2.5;
  session.DefineSysVar(L"TESTREAL", real);
  {
    TPushAcadVar<int, 0> ortho(L"ORTHOMODE", 1);
    EXPECT_EQ(session.FindSysVar(L"ORTHOMODE")->intValue, 1);
    // The new value does reach the real variable, replacing 2.5 with 0.0; only the write-back at
    // the end of the scope is left out.
    TPushAcadVar<int, 0> other(L"TESTREAL", 0);
    EXPECT_EQ(session.FindSysVar(L"TESTREAL")->realValue, 0.0);
    TPushAcadVar<int, 0> missing(L"NOSUCHVAR", 3);
  }
  EXPECT_EQ(session.FindSysVar(L"ORTHOMODE")->intValue, 0);
  // Not a short: nothing is written back (no stray 80).
  EXPECT_EQ(session.FindSysVar(L"TESTREAL")->realValue, 0.0);
  // Neither setting nor restoring an unknown variable creates it.
  EXPECT_EQ(session.FindSysVar(L"NOSUCHVAR"), nullptr);
}

}  // namespace
