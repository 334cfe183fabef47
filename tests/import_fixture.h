#pragma once
// In-process import tests: a fresh working drawing, a captured console,
// model files written into a private profile.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/acdb.h"
#include "support/host_run.h"
#include "win/console.h"
#include "win/cstring.h"
#include "win/msxml.h"

namespace importtest {

class Capture : public win::UserConsole {
 public:
  void Write(std::wstring_view text) override { out.append(text); }
  std::optional<std::wstring> ReadLine() override { return std::nullopt; }
  std::wstring out;
};

class ImportTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A Windows path below the profile's drive c, and the file written there:
  // as the export writes plain files (GBK, CR LF), or enciphered.
  static CString Win(const std::string& relative);
  CString WritePlain(const std::string& relative, const std::wstring& xml) const;
  CString WriteCipher(const std::string& relative, const std::wstring& xml) const;
  void WriteBytes(const std::string& relative, const std::string& bytes) const;

  // The model space's entities, in the order they were added.
  std::vector<AcDbObjectId> ModelSpace() const;
  std::vector<AcDbObjectId> ModelSpaceOf(const wchar_t* dxfName) const;
  std::string Out() const;

  qztest::TempProfile profile;
  Capture console;
  AcDbDatabase* db = nullptr;
  AcDbDatabase* previous = nullptr;
};

// An import test whose drawing library is the profile's C:\Quorlen\dwb\.
class LibraryImportTest : public ImportTest {
 protected:
  void SetUp() override;
  void TearDown() override;

 private:
  CString keptDwbPath_;
};

// Model file texts.
struct Index {
  int collection;
  const wchar_t* dispersion = nullptr;  // attribute text, none when null
};
// One Floor element; `height` null leaves Floor_Height out.
std::wstring FloorXml(int number, std::vector<Index> indexes, const wchar_t* height = L" 3000.000 ");
std::wstring CollectionXml(int index, const std::wstring& elements);
std::wstring DocumentXml(const std::wstring& floors, const std::wstring& collections);
// The document element of a text (the test fails when it does not parse).
IXMLDOMNodePtr ParseElement(const std::wstring& xml);
std::wstring WallXml(double x, double y, double z, int objectId, const std::wstring& extra = L"");

// A library drawing of one line in the profile's drawing library.
void PutLibraryDrawing(const qztest::TempProfile& profile, const std::string& name);
// Takes a drawing out of the profile's drawing library (the bundled one
// ships the import's default blocks).
void RemoveLibraryDrawing(const qztest::TempProfile& profile, const std::string& name);
// Reads a drawing the host saved below the profile into `db`; the ids of
// its model space (empty when it cannot be read).
std::vector<AcDbObjectId> ReadSavedModelSpace(AcDbDatabase& db, const qztest::TempProfile& profile,
                                              const std::string& relative);

}  // namespace importtest
