// The Windows layer: formatting rules, conversions, files, paths, registry
// and ini files.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <utility>

#include <sys/stat.h>

#include "support/host_run.h"
#include "win/afx.h"
#include "win/file.h"
#include "win/format.h"
#include "win/number_formats.h"
#include "win/path.h"
#include "win/profile.h"
#include "win/registry.h"
#include "win/wstr.h"

namespace {

// Each row pairs a Windows wide format with the one handed to the C library. There %s means a wide
// string and %hs a narrow one, the reverse of standard wprintf, so %s becomes %ls and %hs becomes
// %s. The l of %ld, %lu and %lx is dropped because a Windows long has 32 bits. Flags, width and
// precision pass through, and in %%s the s is plain text after an escaped percent sign, so it must
// stay.
TEST(WinFormat, FollowsWindowsWideRules) {
  struct Case {
    const wchar_t* format;
    const wchar_t* translated;
  } cases[] = {
      {L"%s", L"%ls"},        {L"%hs", L"%s"},       {L"%ls", L"%ls"},     {L"%S", L"%s"},
      {L"%c", L"%lc"},        {L"%ld", L"%d"},       {L"%lu", L"%u"},      {L"%lx", L"%x"},
      {L"%I64d", L"%lld"},    {L"%-10.3f", L"%-10.3f"}, {L"%%s", L"%%s"},  {L"%05ld", L"%05d"},
  };
  for (const auto& c : cases) EXPECT_EQ(win::TranslateFormat(c.format), c.translated) << c.format;

  EXPECT_EQ(win::Format(L"\n外部参照%s绑定成功!", L"甲"), L"\n外部参照甲绑定成功!");
  // The arguments are a plain int and unsigned, the widths %ld and %lu stand for after
  // translation. A 64-bit long passed here would no longer match the format.
  EXPECT_EQ(win::Format(L"%ld|%lu|%c|%hs", -5, 7u, L'楼', "ab"), L"-5|7|楼|ab");
  EXPECT_EQ(win::Format(L"%d", INT_MIN), L"-2147483648");
  CString s;
  s.Format(L"%s-%d", L"层", 3);
  EXPECT_EQ(s, L"层-3");
}

// The bytes each written file spells its reals with: a change here changes
// files that other programs read.
TEST(WinNumberFormats, EachFileKeepsItsSpelling) {
  // The file label only appears in failure messages; the spelling selects the format. Signed zero,
  // rounding (2.0 / 3 as 0.666667, 0.667 or 0.67) and the switch to an exponent are part of the
  // expected text.
  struct Case {
    const char* file;
    win::RealSpelling spelling;
    double value;
    const wchar_t* text;
  } cases[] = {
      {"model file element", win::kModelFileElement, 1234.5, L"1234.500000"},
      {"model file element", win::kModelFileElement, -0.0, L"-0.000000"},
      {"model file element", win::kModelFileElement, 2.0 / 3, L"0.666667"},
      {"model file element", win::kModelFileElement, 1e21, L"1000000000000000000000.000000"},
      {"entity info list", win::kEntityInfoList, 3000.0, L"3000.000000"},
      {"PKPM column", win::kPkpmColumn, -0.125, L"-0.125000"},
      {"PKPM curve", win::kPkpmCurve, 1.0 / 3, L"0.333333"},
      {"model file block value", win::kModelFileBlockValue, 2.0 / 3, L"0.667"},
      {"model file block value", win::kModelFileBlockValue, -1234.5, L"-1234.500"},
      {"PDMS macro", win::kPdmsMacroCoordinate, 90.0, L"90.000"},
      {"text style standard", win::kTextStyleStandard, 0.7, L"0.70"},
      {"well radius", win::kWellRadiusXData, 2.0 / 3, L"0.67"},
      {"model file matrix", win::kModelFileMatrix, 1.0, L"1"},
      {"model file matrix", win::kModelFileMatrix, -0.0, L"-0"},
      {"model file matrix", win::kModelFileMatrix, 1e-5, L"1e-05"},
      {"PKPM centred curve", win::kPkpmCentredCurve, 123456789.0, L"1.23457e+08"},
      {"PKPM centred curve", win::kPkpmCentredCurve, 2.0 / 3, L"0.666667"},
      {"entity element text", win::kEntityElementText, 0.1, L"0.10000000000000001"},
      {"entity element text", win::kEntityElementText, 3000.0, L"3000"},
      {"entity element text", win::kEntityElementText, -1.0 / 3, L"-0.33333333333333331"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(win::RealText(c.value, c.spelling), c.text) << c.file << " " << c.value;
    // Appending must keep what the string already holds and add the same characters RealText
    // returns, so the two ways of writing a number cannot drift apart.
    std::wstring appended = L"x=";
    win::AppendRealText(appended, c.value, c.spelling);
    EXPECT_EQ(appended, std::wstring(L"x=") + c.text) << c.file;
  }
  EXPECT_EQ(win::PointText(1.0, -2.5, 0.0, win::kModelFileElement), L"1.000000,-2.500000,0.000000");
  struct {
    double x, y, z;
  } point{0.5, 2.0 / 3, -1.0};
  // This form takes a point object; a local struct with x, y and z members is enough.
  EXPECT_EQ(win::PointText(point, win::kModelFileBlockValue), L"0.500,0.667,-1.000");

  // The six-decimal spelling goes straight to characters; it writes what
  // "%f" writes, over the whole range of magnitudes.
  for (int e = -12; e <= 40; ++e)
    for (double mantissa : {1.0, -1.2345678901234, 9.99999949, 5.0000005}) {
      // The mantissas sit near rounding limits. With e = -1, 9.99999949 gives 0.999999949, which
      // must carry over to 1.000000; with e = 0 it stays 9.999999. Small negative values must keep
      // their sign as -0.000000, and the largest ones are far beyond a 64-bit integer.
      const double v = mantissa * std::pow(10.0, e);
      EXPECT_EQ(win::RealText(v, win::RealSpelling::Fixed6), win::Format(L"%f", v)) << v;
    }
}

// Keys that hold a string beside other values order by the text, however
// the strings were made.
TEST(WinText, PairsOfStringsOrderByTheirText) {
  std::map<std::pair<CString, int>, int> keys;
  const std::wstring wall = L"PBWall";
  keys[{CString(wall), 1}] = 7;
  // The key is built anew from a literal, while the stored one came from a std::wstring. The
  // lookup succeeds only if the pair compares characters; comparing buffer addresses would miss
  // it.
  EXPECT_EQ(keys.count({CString(L"PBWall"), 1}), 1u);
  EXPECT_EQ(keys.count({CString(L"PBWall"), 2}), 0u);
  // The text decides first: b sorts before c although 9 is greater than 0. The number counts only
  // between equal texts.
  EXPECT_LT(std::make_pair(CString(L"b"), 9), std::make_pair(CString(std::wstring(L"c")), 0));
}

// Leading blanks and a sign are accepted, reading stops at the first character that is no digit,
// and text without leading digits gives 0. One past the limit, 2147483648, gives INT_MAX instead
// of wrapping round to INT_MIN. The twenty-digit case does not fit in 64 bits either, so clamping
// a 64-bit result afterwards is not enough.
TEST(WinRuntime, IntegerConversionsSaturateAt32Bits) {
  struct Case {
    const wchar_t* text;
    int value;
  } cases[] = {
      {L"42", 42}, {L"  -17abc", -17}, {L"+8", 8}, {L"", 0}, {L"x1", 0},
      {L"2147483647", INT_MAX}, {L"2147483648", INT_MAX}, {L"99999999999999999999", INT_MAX},
      {L"-2147483648", INT_MIN}, {L"-2147483649", INT_MIN},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(_wtoi(c.text), c.value) << c.text;
    // _wtol has the same limits as _wtoi, since long is 32 bits wide on Windows.
    EXPECT_EQ(_wtol(c.text), c.value) << c.text;
  }
  EXPECT_EQ(_wtoi(nullptr), 0);
  EXPECT_DOUBLE_EQ(_wtof(L"7.5x"), 7.5);
}

TEST(WinText, CodePagesRoundTrip) {
  std::wstring text = L"楼层 Floor-1\t窗\r\n";
  EXPECT_EQ(win::WideFromGbk(win::GbkFromWide(text)), text);
  EXPECT_EQ(win::GbkFromWide(L"楼"), "\xC2\xA5");
  // A character outside GBK becomes a single question mark, even though it takes two units in
  // UTF-16.
  EXPECT_EQ(win::GbkFromWide(L"a\U0001F600b"), "a?b");  // not in GBK
  EXPECT_EQ(win::WideFromUtf16le(win::Utf16leFromWide(L"x\U0001F600楼")), L"x\U0001F600楼");
  // The length is given because the second byte is zero and would end a C string. A is 41 00 and
  // U+697C is 7C 69, low byte first, with no byte order mark in front.
  EXPECT_EQ(win::Utf16leFromWide(L"A楼"), std::string("A\0\x7C\x69", 4));
  EXPECT_EQ(win::WideFromUtf8(win::Utf8FromWide(L"层号0无效！")), L"层号0无效！");
}

TEST(WinFile, TextModeWritesGbkWithCrLfAndReadsBack) {
  qztest::TempProfile profile;
  // The folder is shared by the whole process and drive paths are resolved below it, so each test
  // that touches files sets its own before the first open.
  win::SetProfileFolder(profile.path().string());
  CStdioFile f;
  // modeCreate makes a file but no folders: the path passes through out, which does not exist yet,
  // even though the .. leaves it again.
  ASSERT_TRUE(f.Open(L"C:\\out\\..\\a.txt", CFile::modeCreate | CFile::modeWrite | CFile::typeText) == FALSE);
  std::filesystem::create_directories(profile.path() / "drives/c/out");
  ASSERT_TRUE(f.Open(L"C:\\out\\a.txt", CFile::modeCreate | CFile::modeWrite | CFile::typeText));
  f.WriteString(L"第一行\n二\n");
  // The content has to be complete on disk after Close, since the next line reads the raw bytes.
  // Each \n written in text mode arrives there as CR LF.
  f.Close();
  EXPECT_EQ(profile.ReadFile("drives/c/out/a.txt"), "\xB5\xDA\xD2\xBB\xD0\xD0\r\n\xB6\xFE\r\n");
  ASSERT_TRUE(f.Open(L"c:/OUT/A.TXT", CFile::modeRead | CFile::typeText));  // case does not matter
  CString line;
  ASSERT_TRUE(f.ReadString(line));
  EXPECT_EQ(line, L"第一行");
  ASSERT_TRUE(f.ReadString(line));
  EXPECT_EQ(line, L"二");
  // The line break that ends the last line does not start another, empty one.
  EXPECT_FALSE(f.ReadString(line));
}

TEST(WinFile, ReadsOnlyRegularFilesUpToTheLimit) {
  qztest::TempProfile profile;
  win::SetProfileFolder(profile.path().string());
  namespace fs = std::filesystem;
  const fs::path d = profile.path() / "drives/c/r";
  fs::create_directories(d / "folder");
  // The limit is inclusive: 1 MB is 1 << 20 = 1048576 bytes, so this file is still read and the
  // one with a single byte more is refused.
  profile.WriteFile("drives/c/r/exact", std::string(1 << 20, 'x'));
  profile.WriteFile("drives/c/r/over", std::string((1 << 20) + 1, 'x'));
  profile.WriteFile("drives/c/r/empty", "");
  // An endless device reports no useful size, so a size check alone would not stop the read; the
  // kind of file has to be checked as well.
  fs::create_symlink("/dev/zero", d / "zero");
  fs::create_symlink("exact", d / "link");
  ASSERT_EQ(::mkfifo((d / "fifo").c_str(), 0600), 0);
  struct Case {
    const char* name;
    const char* settings;  // the [Kernel] lines of settings.ini; null: none
    bool read;
    size_t size;
    const wchar_t* why;  // what the refusal says, in part
  } cases[] = {
      {"exact", "MaxFileMB=1", true, 1 << 20, L""},
      {"link", "MaxFileMB=1", true, 1 << 20, L""},  // a link to a regular file
      {"over", "MaxFileMB=1", false, 0, L"超过 1 MB 的读取上限(settings.ini [Kernel] MaxFileMB)"},
      {"over", "MaxFileMB=2", true, (1 << 20) + 1, L""},
      {"over", nullptr, true, (1 << 20) + 1, L""},  // 2048 MB by default
      {"over", "MaxFileMB=0", true, (1 << 20) + 1, L""},
      {"over", "MaxFileMB=many", true, (1 << 20) + 1, L""},
      {"empty", "MaxFileMB=1", true, 0, L""},
      {"zero", nullptr, false, 0, L"不是普通文件"},
      {"fifo", nullptr, false, 0, L"不是普通文件"},  // no writer: must not wait
      {"folder", nullptr, false, 0, L"不是普通文件"},
      {"missing", nullptr, false, 0, L""},
  };
  // Every case starts again from this text, so the MaxFileMB line of one case does not carry over
  // into the next.
  const std::string kept = profile.ReadFile("settings.ini");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + (c.settings ? c.settings : "-"));
    std::string settings = kept;
    // The 9 is the length of "[Kernel]\n". The section must be present in the profile's
    // settings.ini, because replace throws when find returns npos.
    if (c.settings) settings.replace(settings.find("[Kernel]\n"), 9, std::string("[Kernel]\n") + c.settings + "\n");
    profile.WriteFile("settings.ini", settings);
    // Both outputs start with a marker. A refused read must leave bytes untouched, while why is
    // always overwritten: with the reason, or with an empty text on success and for a missing
    // file.
    std::string bytes = "kept";
    std::wstring why = L"x";
    const std::wstring path = L"C:\\r\\" + win::WideFromUtf8(c.name);
    EXPECT_EQ(win::ReadFileBytes(path, bytes, &why), c.read);
    if (c.read) { EXPECT_EQ(bytes.size(), c.size); }
    if (!c.read) { EXPECT_EQ(bytes, "kept"); }
    if (*c.why) { EXPECT_NE(why.find(c.why), std::wstring::npos) << win::Utf8FromWide(why); }
    if (!*c.why) { EXPECT_EQ(why, L""); }
    // So does reading a file's first bytes.
    std::string head = "kept";
    // The limit applies to the whole file, not to the bytes asked for: with MaxFileMB=1 the file
    // over the limit is refused although only 10 bytes are wanted.
    EXPECT_EQ(win::ReadFileHead(path, 10, head), c.read);
    if (c.read) { EXPECT_EQ(head, std::string(std::min<size_t>(c.size, 10), 'x')); }
    // Files opened for reading line by line follow the same rules.
    CStdioFile f;
    EXPECT_EQ(f.Open(path.c_str(), CFile::modeRead | CFile::typeText) != FALSE, c.read);
  }
}

// The results are compared as text, so /prof need not exist. A drive letter becomes a lower-case
// folder under drives, and a leading backslash without a drive means drive C. A leading forward
// slash marks a native path that stays as it is, and a relative path only has its separators
// turned. Doubled separators shrink to one, but a trailing one is kept.
TEST(WinPath, MapsWindowsPathsIntoTheProfile) {
  win::SetProfileFolder("/prof");
  EXPECT_EQ(win::MapPath(L"D:\\proj\\a.zpr"), "/prof/drives/d/proj/a.zpr");
  EXPECT_EQ(win::MapPath(L"\\sys\\qrn.ini"), "/prof/drives/c/sys/qrn.ini");
  EXPECT_EQ(win::MapPath(L"/tmp/x/y.dwg"), "/tmp/x/y.dwg");
  EXPECT_EQ(win::MapPath(L"rel\\b.xml"), "rel/b.xml");
  EXPECT_EQ(win::MapPath(L"C:\\Quorlen\\sys\\"), "/prof/drives/c/Quorlen/sys/");
  EXPECT_EQ(win::MapPath(L"c:\\a\\\\b"), "/prof/drives/c/a/b");
}

TEST(WinRegistry, KeepsOrderAndPersists) {
  qztest::TempProfile profile;
  win::SetProfileFolder(profile.path().string());
  win::ReloadRegistry();
  HKEY key;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\T\\P", 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // The names are deliberately out of order: sorted they would be 2014, 7.0, 9.0, so the
  // enumeration below can tell creation order from sorting.
  for (const wchar_t* name : {L"9.0", L"2014", L"7.0"}) {
    HKEY sub;
    RegCreateKeyExW(key, name, 0, nullptr, 0, KEY_WRITE, nullptr, &sub, nullptr);
    // The backslashes and quotes in the value must survive being written to the registry file and
    // read back.
    std::wstring loc = std::wstring(L"C:\\Apps\\\"") + name + L"\"";
    // The size is in bytes and counts the terminating null.
    RegSetValueExW(sub, L"Location", 0, REG_SZ, reinterpret_cast<const BYTE*>(loc.c_str()),
                   static_cast<DWORD>((loc.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(sub);
  }
  RegCloseKey(key);

  win::ReloadRegistry();  // read back from the file
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"software\\t\\p", 0, KEY_READ, &key), ERROR_SUCCESS);
  DWORD count = 0, maxLen = 0;
  RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &count, &maxLen, nullptr, nullptr, nullptr, nullptr, nullptr,
                   nullptr);
  EXPECT_EQ(count, 3u);
  // The longest subkey name is counted in characters without the terminator: 4 for 2014.
  EXPECT_EQ(maxLen, 4u);
  std::vector<std::wstring> names;
  wchar_t buf[16];
  for (DWORD i = 0;; ++i) {
    // The call takes the buffer size and overwrites it with the length of the name, so it must be
    // set again on every pass.
    DWORD len = 16;
    if (RegEnumKeyExW(key, i, buf, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    names.push_back(buf);
  }
  EXPECT_EQ(names, (std::vector<std::wstring>{L"9.0", L"2014", L"7.0"}));
  HKEY sub;
  ASSERT_EQ(RegOpenKeyExW(key, L"2014", 0, KEY_READ, &sub), ERROR_SUCCESS);
  wchar_t value[64];
  DWORD size = sizeof value, type = 0;
  ASSERT_EQ(RegQueryValueExW(sub, L"location", nullptr, &type, reinterpret_cast<LPBYTE>(value), &size), ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  EXPECT_STREQ(value, L"C:\\Apps\\\"2014\"");
  // Four bytes cannot hold the value, which must be reported as ERROR_MORE_DATA and not as a
  // shortened success.
  DWORD small = 4;
  EXPECT_EQ(RegQueryValueExW(sub, L"Location", nullptr, nullptr, reinterpret_cast<LPBYTE>(value), &small),
            ERROR_MORE_DATA);
  EXPECT_EQ(RegQueryValueExW(sub, L"Missing", nullptr, nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND);
  RegCloseKey(sub);
  RegCloseKey(key);
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Nope", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
}

TEST(WinIni, ReadsSectionsWithoutRegardToCase) {
  qztest::TempProfile profile;
  win::SetProfileFolder(profile.path().string());
  // The file is stored in GBK. The blanks around XML and its value, and the quotes around the
  // second value, must not reach the caller.
  profile.WriteFile("drives/c/t.ini", win::GbkFromWide(L"; 注释\r\n[BIM]\r\n XML = 1 \r\n[NoProductPrompt]\r\nNoZFESK=\"请安装\"\r\n"));
  wchar_t out[64];
  GetPrivateProfileStringW(L"bim", L"xml", L"d", out, 64, L"C:\\t.ini");
  EXPECT_STREQ(out, L"1");
  GetPrivateProfileStringW(L"NoProductPrompt", L"NoZFESK", L"", out, 64, L"C:\\t.ini");
  EXPECT_STREQ(out, L"请安装");
  GetPrivateProfileStringW(L"BIM", L"Other", L"默认", out, 64, L"C:\\t.ini");
  EXPECT_STREQ(out, L"默认");
  // A missing file is no error: the caller gets its default, just as for a missing key.
  EXPECT_EQ(GetPrivateProfileIntW(L"BIM", L"XML", 5, L"C:\\missing.ini"), 5u);
}

}  // namespace
