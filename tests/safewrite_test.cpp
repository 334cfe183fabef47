// Files are replaced whole or not at all: a write that fails (as on a full
// disk) or a process killed in the middle leaves the old file as it was and
// no temporary file beside it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>

#include "host/dbents.h"
#include "host/dbsymtb.h"
#include "support/host_run.h"
#include "win/file.h"
#include "win/path.h"
#include "win/profile.h"
#include "win/safewrite.h"
#include "win/wstr.h"

namespace {
namespace fs = std::filesystem;
using qztest::CountOf;
using qztest::HostRun;

std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
void Put(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

// Names in a folder, to see that nothing was left behind.
std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// QZ_WRITE_FAULT for the scope of a test.
class Fault {
 public:
  explicit Fault(const std::string& value) { setenv("QZ_WRITE_FAULT", value.c_str(), 1); }
  ~Fault() { unsetenv("QZ_WRITE_FAULT"); }
};

std::wstring W(const fs::path& p) { return win::WideFromUtf8(p.string()); }

class SafeWrite : public ::testing::Test {
 protected:
  void SetUp() override {
    win::SetProfileFolder(profile_.path().string());
    folder_ = profile_.path() / "out";
    fs::create_directories(folder_);
    target_ = folder_ / "target.txt";
    Put(target_, "old content\r\n");
    fs::permissions(target_, fs::perms(0640));
    Put(folder_ / "source.bin", std::string(300000, 'x'));
  }
  qztest::TempProfile profile_;
  fs::path folder_, target_;
};

// Every way the platform writes a file, each writing 300 000 bytes.
struct Writer {
  const char* name;
  std::function<bool(const std::wstring& target, const std::wstring& source)> write;
};
const Writer kWriters[] = {
    {"ReplaceFileBytes",
     [](const std::wstring& t, const std::wstring&) { return win::ReplaceFileBytes(t, std::string(300000, 'n')); }},
    {"WriteFileBytes",
     [](const std::wstring& t, const std::wstring&) { return win::WriteFileBytes(t, std::string(300000, 'n')); }},
    {"CStdioFile",
     [](const std::wstring& t, const std::wstring&) {
       CStdioFile file;
       if (!file.Open(t.c_str(), CFile::modeCreate | CFile::modeWrite | CFile::typeText)) return false;
       for (int i = 0; i < 30000; ++i) file.WriteString(L"新内容 ab\n");
       file.Close();
       return file.Good();
     }},
    {"CopyFileW", [](const std::wstring& t, const std::wstring& s) { return CopyFileW(s.c_str(), t.c_str(), FALSE) != 0; }},
    {"WritePrivateProfileString",
     [](const std::wstring& t, const std::wstring&) {
       return WritePrivateProfileStringW(L"S", L"K", std::wstring(300000, L'v').c_str(), t.c_str()) != 0;
     }},
};

TEST_F(SafeWrite, EveryWriterReplacesWholeOrNotAtAll) {
  const std::vector<std::string> before = Names(folder_);
  for (const Writer& w : kWriters) {
    SCOPED_TRACE(w.name);
    // Failing at the first byte, within the first buffer, and late.
    for (const char* fault : {"fail:0", "fail:10", "fail:250000", "fail:0:target.txt"}) {
      Fault f(fault);
      EXPECT_FALSE(w.write(W(target_), W(folder_ / "source.bin"))) << fault;
      EXPECT_EQ(Read(target_), "old content\r\n") << fault;
      EXPECT_EQ(Names(folder_), before) << fault;
    }
    {
      Fault other("fail:0:other.txt");  // a fault for another file leaves this one alone
      ASSERT_TRUE(w.write(W(target_), W(folder_ / "source.bin")));
    }
    EXPECT_GT(fs::file_size(target_), 200000u);
    EXPECT_EQ(fs::status(target_).permissions() & fs::perms::all, fs::perms(0640)) << "kept its permissions";
    EXPECT_EQ(Names(folder_), before);
    Put(target_, "old content\r\n");
  }
}

TEST_F(SafeWrite, TargetsThatCannotBeReplacedStayAsTheyWere) {
  fs::create_directories(folder_ / "a folder");
  Put(folder_ / "a folder" / "inside", "kept");
  struct Case {
    const char* name;
    std::wstring target;
  } cases[] = {
      {"a folder", W(folder_ / "a folder")},
      {"a missing folder", W(folder_ / "missing" / "x.txt")},
      {"a trailing separator", W(folder_) + L"/"},
      {"nothing", L""},
  };
  const std::vector<std::string> before = Names(folder_);
  for (const Case& c : cases) {
    EXPECT_FALSE(win::ReplaceFileBytes(c.target, "new")) << c.name;
    CStdioFile file;
    EXPECT_FALSE(file.Open(c.target.c_str(), CFile::modeCreate | CFile::modeWrite)) << c.name;
    EXPECT_EQ(Names(folder_), before) << c.name;
  }
  EXPECT_EQ(Read(folder_ / "a folder" / "inside"), "kept");
  // A copy onto its own source would read what it replaces.
  EXPECT_FALSE(CopyFileW(W(target_).c_str(), W(target_).c_str(), FALSE));
  EXPECT_FALSE(CopyFileW(W(target_).c_str(), (W(folder_) + L"/./target.txt").c_str(), FALSE));
  EXPECT_EQ(Read(target_), "old content\r\n");
  EXPECT_FALSE(CopyFileW(W(folder_ / "source.bin").c_str(), W(target_).c_str(), TRUE)) << "exists";
  EXPECT_EQ(Read(target_), "old content\r\n");
}

TEST_F(SafeWrite, ALinkIsFollowedAndStaysALink) {
  fs::create_symlink("target.txt", folder_ / "link.txt");
  ASSERT_TRUE(win::ReplaceFileBytes(W(folder_ / "link.txt"), "through the link"));
  EXPECT_TRUE(fs::is_symlink(folder_ / "link.txt"));
  EXPECT_EQ(Read(target_), "through the link");
}

TEST_F(SafeWrite, AWriterLeftByAnExceptionKeepsTheOldFile) {
  try {
    CStdioFile file;
    ASSERT_TRUE(file.Open(W(target_).c_str(), CFile::modeCreate | CFile::modeWrite | CFile::typeText));
    file.WriteString(L"half");
    throw std::runtime_error("writer failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(Read(target_), "old content\r\n");
  EXPECT_EQ(Names(folder_), (std::vector<std::string>{"source.bin", "target.txt"}));
}

// A process killed while writing: the file as it was, nothing beside it.
TEST_F(SafeWrite, KilledInTheMiddleOfAWrite) {
  const std::vector<std::string> before = Names(folder_);
  for (const Writer& w : kWriters) {
    SCOPED_TRACE(w.name);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      setenv("QZ_WRITE_FAULT", "kill:100000", 1);
      w.write(W(target_), W(folder_ / "source.bin"));
      _exit(0);  // not reached: the write kills the process
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_EQ(Read(target_), "old content\r\n");
    EXPECT_EQ(Names(folder_), before);
  }
}

// ---- through the console host ----

class HostWrites : public ::testing::Test {
 protected:
  void SetUp() override {
    win::SetProfileFolder(profile_.path().string());
    sample_ = qztest::CopySampleProject(profile_);
  }
  HostRun Run(const std::string& script, const std::vector<std::string>& args = {}) const {
    return qztest::RunCadhost(profile_, script, args);
  }
  fs::path File(const std::string& name) const { return sample_ / name; }

  // A drawing of 20 000 lines, some megabytes of text.
  void MakeLargeDrawing(const fs::path& path) const {
    AcDbDatabase db(true, true);
    AcDbBlockTableRecord* ms = nullptr;
    ASSERT_EQ(acdbOpenObject(ms, db.modelSpaceId(), AcDb::kForWrite), Acad::eOk);
    for (int i = 0; i < 20000; ++i) {
      auto* line = new AcDbLine(AcGePoint3d(i, 0, 0), AcGePoint3d(i, 1000 + i, 0));
      ms->appendAcDbEntity(line);
      line->close();
    }
    ms->close();
    ASSERT_EQ(db.saveAs(W(path).c_str()), Acad::eOk);
  }

  qztest::TempProfile profile_;
  fs::path sample_;
};

// Kill: the host dies by its own signal in the middle of the write. Fail:
// the write fails as on a full disk and the host says so.
struct WriteCase {
  const char* what;
  const char* script;
  bool openLarge;       // the run opens the large drawing
  const char* target;   // in D:\Sample
  const char* fault;    // byte at which QZ_WRITE_FAULT strikes the target
  const char* message;  // said when the write failed
};
const char kPkpm[] = "qz2pkpm\n@click 1026\n@menu 打开工程...\nD:\\Sample\\Tower.zpr\n@click 数据检查\n@click 导出\ntower\ny\n";
const WriteCase kWriteCases[] = {
    {"QSAVE of a large drawing", ".QSAVE\n", true, "big.dwg", "500000", "无法保存图形"},
    {"SAVEAS over another drawing", "SAVEAS\nD:\\Sample\\other.dwg\n", true, "other.dwg", "500000",
     "无法保存图形 D:\\Sample\\other.dwg"},
    {"model file", "(IExportXml \"D:/Sample/Tower.zpr\" \"D:/Sample/Tower.qzl\")\n", false, "Tower.qzl", "1000",
     "XML文件创建失败"},
    {"PKPM database", kPkpm, false, "tower.db", "4096", "数据库写入失败，未写入任何数据。"},
    {"PDMS macro", "qz2pdms\n@click 102\n@click 1\n@select 100 #1\n@click 106\nD:\\Sample\\B1.dwg\n@click 1\n"
     "D:\\Sample\\tower.pms\ny\n", false, "tower.pms", "20000", "无法写入文件 D:\\Sample\\tower.pms, PDMS文件未导出!"},
};

void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.what; }

class KilledOrFailedWrite : public HostWrites, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(KilledOrFailedWrite, LeavesTheFileAsItWasAndNothingBesideIt) {
  const WriteCase& c = GetParam();
  MakeLargeDrawing(File("big.dwg"));
  ASSERT_GT(fs::file_size(File("big.dwg")), 1000000u);
  Put(File("other.dwg"), Read(File("F1.dwg")));
  Put(File("Tower.qzl"), "<earlier model/>");
  Put(File("tower.db"), "the user's tables");
  Put(File("tower.pms"), "$* the user's macro");
  std::vector<std::string> args;
  if (c.openLarge) args = {"/i", File("big.dwg").string()};
  const std::string original = Read(File(c.target));
  const auto inode = [&] {
    struct stat st {};
    return ::stat(File(c.target).c_str(), &st) == 0 ? st.st_ino : ino_t{0};
  };
  const ino_t originalInode = inode();
  const std::vector<std::string> before = Names(sample_);
  {
    Fault kill(std::string("kill:") + c.fault + ":" + c.target);
    HostRun run = Run(c.script, args);
    EXPECT_EQ(run.exitCode, 128 + SIGKILL) << run.transcript << run.errors;
  }
  EXPECT_EQ(Read(File(c.target)), original);
  EXPECT_EQ(Names(sample_), before);
  {
    Fault fail(std::string("fail:") + c.fault + ":" + c.target);
    HostRun run = Run(c.script, args);
    EXPECT_NE(run.transcript.find(c.message), std::string::npos) << run.transcript;
    EXPECT_EQ(CountOf(run.transcript, "成功"), 0u) << run.transcript;
    EXPECT_EQ(CountOf(run.transcript, "导出完成"), 0u) << run.transcript;
  }
  EXPECT_EQ(Read(File(c.target)), original);
  EXPECT_EQ(Names(sample_), before);
  EXPECT_EQ(inode(), originalInode);
  // Without a fault the same run replaces the file (a drawing saved as it
  // was read may have the same bytes, but it is a new file).
  HostRun run = Run(c.script, args);
  EXPECT_EQ(run.exitCode, 0) << run.transcript << run.errors;
  EXPECT_NE(inode(), originalInode);
  if (!c.openLarge) { EXPECT_NE(Read(File(c.target)), original); }
  EXPECT_EQ(Names(sample_), before);
}

INSTANTIATE_TEST_SUITE_P(Writers, KilledOrFailedWrite, ::testing::ValuesIn(kWriteCases),
                         [](const ::testing::TestParamInfo<WriteCase>& info) {
                           return std::string(info.param.target).substr(0, std::string(info.param.target).find('.')) +
                                  "_" + std::to_string(info.index);
                         });

// A model file is post-processed and enciphered before it replaces the
// earlier file: killed or failing at any point, the earlier file is whole.
TEST_F(HostWrites, AModelFileKilledOrFailingWhileEncipheredLeavesTheEarlierFile) {
  const std::string script = "(IExportXml \"D:/Sample/Tower.zpr\" \"D:/Sample/Tower.qzl\")\n";
  ASSERT_EQ(Run(script).exitCode, 0);
  const std::string cipher = Read(File("Tower.qzl"));
  ASSERT_GT(cipher.size(), 1000u);
  ASSERT_NE(cipher.front(), '<');
  Put(File("Tower.qzl"), "<earlier model/>");
  const std::vector<std::string> before = Names(sample_);
  // Early, in the middle, and at the last byte of the cipher.
  for (size_t at : {size_t{1}, cipher.size() / 2, cipher.size() - 1}) {
    for (const char* kind : {"kill", "fail"}) {
      Fault fault(std::string(kind) + ":" + std::to_string(at) + ":Tower.qzl");
      HostRun run = Run(script);
      if (std::string(kind) == "kill") EXPECT_EQ(run.exitCode, 128 + SIGKILL) << at;
      else EXPECT_EQ(CountOf(run.transcript, "成功"), 0u) << run.transcript;
      EXPECT_EQ(Read(File("Tower.qzl")), "<earlier model/>") << kind << " at " << at;
      EXPECT_EQ(Names(sample_), before) << kind << " at " << at;
    }
  }
  ASSERT_EQ(Run(script).exitCode, 0);
  EXPECT_EQ(Read(File("Tower.qzl")), cipher);
}

// A model file is never written over one of the export's inputs.
TEST_F(HostWrites, AnExportRefusesItsOwnInputsAsOutput) {
  const auto lisp = [](const std::string& output) {
    return "(IExportXml \"D:/Sample/Tower.zpr\" \"" + output + "\")\n";
  };
  struct Case {
    std::string script;
    const char* input;  // named in the message
  } cases[] = {
      {lisp("D:/Sample/Tower.zpr"), "Tower.zpr"},
      {lisp("d:/sample/TOWER.ZPR"), "Tower.zpr"},
      {lisp("D:/Sample/F1.dwg"), "F1.dwg"},
      {lisp("D:/Sample/./B1.dwg"), "B1.dwg"},
      // The whole open drawing exported onto itself, onto its project (none
      // open: the project names the drawing), also through a link.
      {"TGetXml\nA\n\nD:\\Sample\\Top.dwg\n", "Top.dwg"},
      {"TGetXml\nA\n\nD:\\Sample\\Tower.zpr\n", "Tower.zpr"},
      {"TGetXml\nA\n\nD:\\Sample\\link.qzl\n", "link.qzl"},
  };
  fs::create_symlink("Tower.zpr", File("link.qzl"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    const std::string project = Read(File("Tower.zpr")), drawing = Read(File(c.input));
    const std::vector<std::string> before = Names(sample_);
    HostRun run = Run(c.script, {"/i", File("Top.dwg").string()});
    EXPECT_NE(run.transcript.find(std::string(c.input) + " 是导出要读取的文件，不能作为导出目标。"), std::string::npos)
        << run.transcript;
    EXPECT_EQ(CountOf(run.transcript, "成功"), 0u) << run.transcript;
    EXPECT_EQ(CountOf(run.transcript, "ShellExecute"), 0u) << run.transcript;
    EXPECT_EQ(Read(File("Tower.zpr")), project);
    EXPECT_EQ(Read(File(c.input)), drawing);
    EXPECT_EQ(Names(sample_), before);
  }
}

// The selection export replaces a model file unasked; any other file (a
// drawing of the project when none is open, a text) only when the user says
// so.
TEST_F(HostWrites, ASelectionExportAsksBeforeReplacingWhatIsNoModelFile) {
  Put(File("model.qzl"), "<?xml version=\"1.0\" encoding=\"GB2312\"?>\n<Quorlen_obj_data name=\"m\"></Quorlen_obj_data>");
  Put(File("note.txt"), "a note\n");
  const struct {
    const char* target;
    const char* answer;  // to the question, none when not asked
    bool replaced;
  } cases[] = {
      {"B1.dwg", "N\n", false},
      {"note.txt", "N\n", false},
      {"note.txt", "Y\n@click 退出\n", true},
      {"model.qzl", "@click 退出\n", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.target) + " " + c.answer);
    const std::string before = Read(File(c.target));
    HostRun run = Run(std::string("TGetXml\nA\n\nD:\\Sample\\") + c.target + "\n" + c.answer,
                      {"/i", File("F1.dwg").string()});
    EXPECT_EQ(run.exitCode, 0) << run.transcript;
    EXPECT_EQ(run.transcript.find("不是模型文件。") != std::string::npos, c.answer[0] != '@') << run.transcript;
    EXPECT_EQ(Read(File(c.target)) != before, c.replaced);
    if (!c.replaced) EXPECT_NE(run.transcript.find("未被替换, 模型未导出。"), std::string::npos) << run.transcript;
    else EXPECT_GT(Read(File(c.target)).size(), 1000u);  // the model
  }
}

}  // namespace
