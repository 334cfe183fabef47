// Drawing files no writer of ours made, found by fuzzing the DXF reader:
// each is read without a memory fault or leak (the sanitizer build checks
// that), and what cannot be kept is dropped.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host/dbents.h"
#include "host/dbsymtb.h"

namespace {

std::string Blocks(const std::string& blocks) {
  return "0\nSECTION\n2\nBLOCKS\n" + blocks + "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nENDSEC\n0\nEOF\n";
}

// A block definition whose name the table refuses (none, or empty).
TEST(DrawingHostile, BlocksTheTableRefusesAreDropped) {
  const std::string kept = "0\nBLOCK\n5\nA0\n8\n0\n2\nKEPT\n70\n0\n10\n0\n20\n0\n30\n0\n3\nKEPT\n0\nLINE\n5\nA1\n8\n0\n"
                           "10\n0\n20\n0\n30\n0\n11\n1\n21\n1\n31\n0\n0\nENDBLK\n5\nA2\n8\n0\n";
  const struct {
    const char* name;
    std::string block;
  } cases[] = {
      {"no name", "0\nBLOCK\n5\nB0\n8\n0\n70\n0\n10\n0\n20\n0\n30\n0\n0\nENDBLK\n5\nB1\n8\n0\n"},
      {"empty name", "0\nBLOCK\n5\nB0\n8\n0\n2\n\n70\n0\n10\n0\n20\n0\n30\n0\n0\nLINE\n5\nB2\n8\n0\n10\n0\n20\n0\n"
                     "30\n0\n11\n1\n21\n1\n31\n0\n0\nENDBLK\n5\nB1\n8\n0\n"},
  };
  for (const auto& c : cases) {
    AcDbDatabase db(false, true);
    ASSERT_EQ(db.readDxfText(Blocks(c.block + kept)), Acad::eOk) << c.name;
    AcDbBlockTable* table = nullptr;
    ASSERT_EQ(db.getBlockTable(table, AcDb::kForRead), Acad::eOk) << c.name;
    EXPECT_TRUE(table->has(L"KEPT")) << c.name;
    EXPECT_FALSE(table->has(L"")) << c.name;
    table->close();
    AcDbDatabase back(false, true);
    EXPECT_EQ(back.readDxfText(db.dxfText()), Acad::eOk) << c.name;
  }
}

// Justifications beyond the enumeration read as the default ones, and the
// drawing is saved without them.
TEST(DrawingHostile, TextJustificationsOutOfRangeAreDefault) {
  const struct {
    const char* name;
    const char* groups;  // after the insertion point
    AcDb::TextHorzMode horizontal;
    AcDb::TextVertMode vertical;
  } cases[] = {
      {"horizontal 65", "72\n65\n", AcDb::kTextLeft, AcDb::kTextBase},
      {"horizontal -1, vertical 9", "72\n-1\n73\n9\n", AcDb::kTextLeft, AcDb::kTextBase},
      {"in range", "72\n4\n73\n2\n", AcDb::kTextMid, AcDb::kTextVertMid},
  };
  for (const auto& c : cases) {
    AcDbDatabase db(false, true);
    const std::string text = std::string("0\nSECTION\n2\nENTITIES\n0\nTEXT\n5\n1F\n8\n0\n10\n1\n20\n2\n30\n0\n40\n2.5\n1\nabc\n") +
                             c.groups + "11\n1\n21\n2\n31\n0\n0\nENDSEC\n0\nEOF\n";
    ASSERT_EQ(db.readDxfText(text), Acad::eOk) << c.name;
    for (AcDbDatabase* read : {&db, static_cast<AcDbDatabase*>(nullptr)}) {
      AcDbDatabase back(false, true);
      if (!read) {
        ASSERT_EQ(back.readDxfText(db.dxfText()), Acad::eOk) << c.name;
        read = &back;
      }
      AcDbBlockTableRecord* space = nullptr;
      ASSERT_EQ(acdbOpenObject(space, read->modelSpaceId(), AcDb::kForRead), Acad::eOk);
      std::vector<AcDbObjectId> ids = space->entityIds();
      space->close();
      ASSERT_EQ(ids.size(), 1u) << c.name;
      AcDbText* t = nullptr;
      ASSERT_EQ(acdbOpenObject(t, ids[0], AcDb::kForRead), Acad::eOk) << c.name;
      EXPECT_EQ(t->horizontalMode(), c.horizontal) << c.name;
      EXPECT_EQ(t->verticalMode(), c.vertical) << c.name;
      t->close();
    }
  }
}

std::string Line(unsigned handle, bool afterName = false) {
  char h[32];
  std::snprintf(h, sizeof h, "%X", handle);
  // A handle after a variable name is one the reader's first look for the
  // highest handle passes over.
  return std::string("0\nLINE\n") + (afterName ? "9\nX\n" : "") + "5\n" + h +
         "\n8\n0\n10\n0\n20\n0\n30\n0\n11\n1\n21\n1\n31\n0\n";
}

size_t BlockEntities(AcDbDatabase& db, const wchar_t* name) {
  AcDbBlockTable* table = nullptr;
  if (db.getBlockTable(table, AcDb::kForRead) != Acad::eOk) return 0;
  AcDbObjectId id;
  const bool found = table->getAt(name, id) == Acad::eOk;
  table->close();
  AcDbBlockTableRecord* block = nullptr;
  if (!found || acdbOpenObject(block, id, AcDb::kForRead) != Acad::eOk) return 0;
  const size_t n = block->entityIds().size();
  block->close();
  return n;
}

// Handles at the limit of the handle counter would make it wrap round to
// handles in use, and a new object took the place of a live one: such files
// are refused, leaving the default drawing.
TEST(DrawingHostile, HandlesAtTheCountersLimitAreRefused) {
  const std::string line = "8\n0\n10\n0\n20\n0\n30\n0\n11\n1\n21\n1\n31\n0\n";
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"a handle 16 below the top", "0\nSECTION\n2\nENTITIES\n0\nLINE\n5\nFFFFFFFFFFFFFFF0\n0\nENDSEC\n0\nEOF\n"},
      {"the top handle, and one twice",
       "0\nSECTION\n2\nENTITIES\n0\nLINE\n5\n1A\n" + line + "0\nLINE\n5\n1A\n" + line +
           "0\nLINE\n5\nFFFFFFFFFFFFFFFF\n" + line + "0\nENDSEC\n0\nEOF\n"},
      {"the first handle at the limit", "0\nSECTION\n2\nENTITIES\n0\nLINE\n5\n1000000000000000\n" + line +
                                            "0\nENDSEC\n0\nEOF\n"},
      {"a seed at the top", "0\nSECTION\n2\nHEADER\n9\n$HANDSEED\n5\nFFFFFFFFFFFFFFFF\n0\nENDSEC\n"
                            "0\nSECTION\n2\nENTITIES\n0\nLINE\n5\n1A\n" + line + "0\nENDSEC\n0\nEOF\n"},
      {"a handle after a name", "0\nSECTION\n2\nENTITIES\n0\nLINE\n9\nX\n5\nFFFFFFFFFFFFFFF0\n" + line +
                                    "0\nENDSEC\n0\nEOF\n"},
  };
  for (const auto& c : cases) {
    AcDbDatabase db(false, true);
    EXPECT_NE(db.readDxfText(c.text), Acad::eOk) << c.name;
    EXPECT_TRUE(db.handleOverLimit()) << c.name;  // so the host can say why
    EXPECT_EQ(BlockEntities(db, ACDB_MODEL_SPACE), 0u) << c.name;
    AcDbDatabase back(false, true);
    EXPECT_EQ(back.readDxfText(db.dxfText()), Acad::eOk) << c.name;
  }
  AcDbDatabase below(false, true);
  EXPECT_EQ(below.readDxfText("0\nSECTION\n2\nENTITIES\n" + Line(0x0FFFFFFF) + "0\nENDSEC\n0\nEOF\n"), Acad::eOk);
  EXPECT_EQ(BlockEntities(below, ACDB_MODEL_SPACE), 1u);
  EXPECT_FALSE(below.handleOverLimit());
}

// Objects the reader makes (the block table a file lacks, a block it names
// only in its BLOCKS section) take handles no object of the file holds, also
// those the first look for the highest handle passed over: nothing read is
// replaced.
TEST(DrawingHostile, NewObjectsTakeNoHandleOfTheFile) {
  std::string text = "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n5\n10\n8\n0\n2\nONE\n70\n0\n10\n0\n20\n0\n30\n0\n3\nONE\n";
  for (unsigned h = 0x11; h < 0x80; ++h) text += Line(h, true);
  text += "0\nENDBLK\n5\nF\n8\n0\n0\nBLOCK\n5\nE\n8\n0\n2\nTWO\n70\n0\n10\n0\n20\n0\n30\n0\n3\nTWO\n" + Line(0xD) +
          "0\nENDBLK\n5\nC\n8\n0\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n" + Line(0xB) + "0\nENDSEC\n0\nEOF\n";
  AcDbDatabase db(false, true);
  ASSERT_EQ(db.readDxfText(text), Acad::eOk);
  for (AcDbDatabase* read : {&db, static_cast<AcDbDatabase*>(nullptr)}) {
    AcDbDatabase back(false, true);
    if (!read) {
      ASSERT_EQ(back.readDxfText(db.dxfText()), Acad::eOk);
      read = &back;
    }
    EXPECT_EQ(BlockEntities(*read, L"ONE"), 0x80u - 0x11u);
    EXPECT_EQ(BlockEntities(*read, L"TWO"), 1u);
    EXPECT_EQ(BlockEntities(*read, ACDB_MODEL_SPACE), 1u);
  }
}

}  // namespace
