// TTextManager through the console host: the standard file read into the
// grid and written back, the list of standards, styles of the drawing
// filling a row, the Windows-font switch and the failures.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/host_run.h"
#include "win/wstr.h"

namespace fs = std::filesystem;
using qztest::RunCadhost;
using qztest::TempProfile;

namespace {
class TextManager : public ::testing::Test {
 protected:
  fs::path Sys() const { return profile_.path() / "drives" / "c" / "Quorlen" / "sys"; }
  fs::path Standard() const { return Sys() / "TextStyleDef.DAT"; }
  void WriteStandard(const std::string& utf8) const {
    std::ofstream(Standard(), std::ios::binary) << win::GbkFromWide(win::WideFromUtf8(utf8));
  }
  std::string ReadStandard() const {
    std::ifstream in(Standard(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return win::Utf8FromWide(win::WideFromGbk(s.str()));
  }
  TempProfile profile_;
};

const char kTwoRows[] =
    "文字样式标准 GB\r\n"
    "轴号文字 _AXIS 否 HZTXT SIMPLEX 0.7 1 1 5 轴线编号\r\n"
    "房间名称 _SPACE 否 HZTXT TXT 0.70 1.20 1.50 3.50 房间名称";

TEST_F(TextManager, MissingStandardIsCreatedEmpty) {
  fs::remove(Standard());
  auto run = RunCadhost(profile_, "TTextManager\n@click 确定\n");
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_NE(run.transcript.find("1008 组合框: 当前标准() {"), std::string::npos) << run.transcript;
  EXPECT_EQ(ReadStandard(), "文字样式标准 \r\n");
}

TEST_F(TextManager, StandardReadAndWrittenBackWithTwoDecimals) {
  WriteStandard(kTwoRows);
  auto run = RunCadhost(profile_, "TTextManager\n@click 确定\n");
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_NE(run.transcript.find("{建筑制图 | 当前标准(GB)}"), std::string::npos) << run.transcript;
  EXPECT_NE(run.transcript.find("1 (轴号文字) | _AXIS | 否 | HZTXT | SIMPLEX | 0.70 | 1.00 | 1.00 | 5.00 | 轴线编号"),
            std::string::npos);
  EXPECT_EQ(ReadStandard(),
            "文字样式标准 GB\r\n"
            "轴号文字 _AXIS 否 HZTXT SIMPLEX 0.70 1.00 1.00 5.00 轴线编号\r\n"
            "房间名称 _SPACE 否 HZTXT TXT 0.70 1.20 1.50 3.50 房间名称");
}

// Fields are split at blanks: a remark with a blank is written as it is,
// and read back as two fields.
TEST_F(TextManager, BlankInARemarkSplitsItWhenReadAgain) {
  WriteStandard(kTwoRows);
  auto run = RunCadhost(profile_, "TTextManager\n@cell 1010 #1 备注\n@edit 1010 a b\n@click 确定\n"
                                  "TTextManager\n@click 取消\n");
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_NE(ReadStandard().find("轴号文字 _AXIS 否 HZTXT SIMPLEX 0.70 1.00 1.00 5.00 a b\r\n"), std::string::npos)
      << ReadStandard();
  EXPECT_NE(run.transcript.find("1 (轴号文字) | _AXIS | 否 | HZTXT | SIMPLEX | 0.70 | 1.00 | 1.00 | 5.00 | a\n"),
            std::string::npos)
      << run.transcript;
}

TEST_F(TextManager, CancelLeavesTheFile) {
  WriteStandard(kTwoRows);
  auto run = RunCadhost(profile_, "TTextManager\n@cell 1010 #1 备注\n@edit 1010 改过\n@click 取消\n");
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_NE(run.transcript.find("[改过]"), std::string::npos);
  EXPECT_EQ(ReadStandard(), win::Utf8FromWide(win::WideFromUtf8(kTwoRows)));
}

// OK applies the standard to the drawing (styles with their "_QRN" ratios);
// choosing such a style in a row then fills the row from the drawing.
TEST_F(TextManager, ChosenStyleFillsTheRowFromTheDrawing) {
  WriteStandard(kTwoRows);
  auto run = RunCadhost(profile_,
                        "TTextManager\n@click 确定\n"
                        "TTextManager\n"
                        "@cell 1010 轴号文字 样式名称\n@edit 1010 _SPACE\n"
                        "@cell 1010 房间名称 样式名称\n@edit 1010 Standard\n"
                        "@cell 1010 #1 西文字体\n@edit 1010 没有\n"
                        "@cell 1010 #1 样式名称\n@edit 1010 没有的样式\n"
                        "@click 取消\n");
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  const std::string& t = run.transcript;
  EXPECT_NE(t.find("下拉: {Standard | _AXIS | _SPACE}"), std::string::npos) << t;
  EXPECT_NE(t.find("1 (轴号文字) | [_SPACE] | 否 | HZTXT | TXT | 0.70 | 1.20 | 1.50 | 5.00 | 轴线编号"),
            std::string::npos)
      << t;
  // No "_QRN" data: ratios 1.00; no big font: an empty Chinese font.
  EXPECT_NE(t.find("2 (房间名称) | [Standard] | 否 |  | TXT | 1.00 | 1.00 | 1.00 | 3.50 | 房间名称"), std::string::npos)
      << t;
  // A drop-down that takes typed text; a style the drawing lacks changes nothing else.
  EXPECT_NE(t.find("[没有]"), std::string::npos);
  EXPECT_NE(t.find("1 (轴号文字) | [没有的样式] | 否 | HZTXT | 没有 | 0.70 | 1.20 | 1.50"), std::string::npos) << t;
}

TEST_F(TextManager, WindowsFontLocksTheWesternFont) {
  WriteStandard(kTwoRows);
  auto run = RunCadhost(profile_,
                        "TTextManager\n"
                        "@cell 1010 #1 Windows字体\n@edit 1010 是\n"
                        "@cell 1010 #1 西文字体\n@edit 1010 TXT\n"
                        "@cell 1010 #1 中文字体\n@edit 1010 #1\n"
                        "@cell 1010 #2 中文字体\n@edit 1010 #1\n"
                        "@cell 1010 #1 Windows字体\n@edit 1010 否\n"
                        "@cell 1010 #1 西文字体\n@edit 1010 TXT\n"
                        "@click 确定\n");
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  const std::string& t = run.transcript;
  EXPECT_NE(t.find("1 (轴号文字) | _AXIS | [是] | HZTXT | (SIMPLEX)"), std::string::npos) << t;
  EXPECT_NE(t.find("(单元格不可编辑，操作无效)"), std::string::npos);
  // TrueType faces (sorted, Marlett and other kinds left out) for a Windows font, big fonts otherwise.
  EXPECT_NE(t.find("下拉: {Arial | Times New Roman | 仿宋 | 宋体 | 楷体 | 黑体}"), std::string::npos) << t;
  EXPECT_NE(t.find("下拉: {GBCBIG | HZTXT}"), std::string::npos) << t;
  EXPECT_NE(t.find("下拉: {SIMPLEX | TSSDENG | TXT}"), std::string::npos) << t;
  EXPECT_NE(ReadStandard().find("轴号文字 _AXIS 否 Arial TXT 0.70"), std::string::npos) << ReadStandard();
}

TEST_F(TextManager, UnreadableStandardIsReported) {
  fs::remove(Standard());
  fs::create_directories(Standard());  // a folder opens for neither reading nor writing
  auto run = RunCadhost(profile_, "TTextManager\n@click 确定\nTTextManager\n@cell 1010 #1 #1\n");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.transcript.find("[MessageBox] 打开文件 \"C:\\Quorlen\\sys\\TextStyleDef.DAT\" 失败"),
            std::string::npos)
      << run.transcript;
  EXPECT_NE(run.transcript.find("[MessageBox] 无法保存，打开文件 \""), std::string::npos);
  EXPECT_NE(run.errors.find("has no cell"), std::string::npos) << run.errors;
}
}  // namespace
