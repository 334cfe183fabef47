// Linetype files loaded into a drawing's linetype table.
#include <gtest/gtest.h>

#include <filesystem>

#include "host/dbsymtb.h"
#include "support/host_run.h"
#include "win/path.h"

namespace {

// Loads linetypes from a file in a temporary profile into a drawing, and checks the dash lengths
// that arrive and the status when a load cannot be done. Dashes reads one record back as a list,
// empty when the table has no such name. The test goes from successful loads to failing ones on
// the same drawing, so the order of its steps matters.
std::vector<double> Dashes(AcDbDatabase& db, const wchar_t* name) {
  AcDbLinetypeTable* table = nullptr;
  db.getLinetypeTable(table);
  AcDbLinetypeTableRecord* record = nullptr;
  std::vector<double> out;
  if (table->getAt(name, record, AcDb::kForRead) == Acad::eOk) {
    for (int i = 0; i < record->numDashes(); ++i) out.push_back(record->dashLengthAt(i));
    record->close();
  }
  table->close();
  return out;
}

TEST(LinetypeFile, LoadsMatchingLinetypesOnceAndSaysWhyNot) {
  qztest::TempProfile profile;
  // Has to come before the loads: the path on C: is looked up below drives/c of this folder.
  win::SetProfileFolder(profile.path().string());
  profile.WriteFile("drives/c/lt/a.lin",
                    ";; comment\r\n*FENCE,Fence ---0---\r\nA,.25,-.1,[CIRC1,ltypeshp.shx,x=-.1,s=.1],-.1,1\r\n"
                    "*BORDER,Border __ __ . __\r\nA,.5,-.25,.5,-.25,0,-.25\r\n*BORDER2,Border (.5x)\r\nA,.25,-.125\r\n");
  AcDbDatabase db(true, true);
  const wchar_t* file = L"C:\\lt\\a.lin";
  EXPECT_EQ(acdbLoadLineTypeFile(L"FENCE", file, &db), Acad::eOk);
  EXPECT_EQ(Dashes(db, L"FENCE"), (std::vector<double>{0.25, -0.1, -0.1, 1}));  // the shape left out
  // Matches without regard to case, and the star brings in both BORDER and BORDER2.
  EXPECT_EQ(acdbLoadLineTypeFile(L"border*", file, &db), Acad::eOk);
  EXPECT_EQ(Dashes(db, L"BORDER"), (std::vector<double>{0.5, -0.25, 0.5, -0.25, 0, -0.25}));
  EXPECT_EQ(Dashes(db, L"BORDER2"), (std::vector<double>{0.25, -0.125}));
  // FENCE is in the table since the first load, so it is refused this time.
  EXPECT_EQ(acdbLoadLineTypeFile(L"FENCE", file, &db), Acad::eDuplicateRecordName);
  EXPECT_EQ(acdbLoadLineTypeFile(L"ZIGZAG", file, &db), Acad::eUndefinedLineType);
  EXPECT_EQ(acdbLoadLineTypeFile(L"FENCE", L"C:\\lt\\missing.lin", &db), Acad::eFileNotFound);
}
}  // namespace
