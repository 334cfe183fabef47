// Pieces cut from a curve stay in the space (or block) that held it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "host/dbents.h"
#include "host/dbsymtb.h"
#include "tools/line_tools/line_tool.h"

namespace {
class Pieces : public ::testing::Test {
 protected:
  // Builds a default drawing with one empty block named B, so that the test has a third owner
  // besides model and paper space. The record is named before it is added, and adding it fills in
  // blockId_.
  void SetUp() override {
    db_ = std::make_unique<AcDbDatabase>(true, true);
    acdbHostApplicationServices()->setWorkingDatabase(db_.get());
    AcDbBlockTable* table = nullptr;
    db_->getBlockTable(table, AcDb::kForWrite);
    auto* block = new AcDbBlockTableRecord();
    block->setName(L"B");
    table->add(blockId_, block);
    block->close();
    table->close();
  }
  // The working database is cleared while db_ still exists; the fixture destroys it later, and the
  // host services would be left with a dangling pointer.
  void TearDown() override { acdbHostApplicationServices()->setWorkingDatabase(nullptr); }

  // Appending hands the entity over to the database. It is closed on return, so the caller has to
  // open it again by its id.
  AcDbObjectId AddTo(AcDbObjectId space, AcDbEntity* e) {
    AcDbBlockTableRecord* owner = nullptr;
    EXPECT_EQ(acdbOpenObject(owner, space, AcDb::kForWrite), Acad::eOk);
    AcDbObjectId id;
    owner->appendAcDbEntity(id, e);
    e->close();
    owner->close();
    return id;
  }

  std::unique_ptr<AcDbDatabase> db_;
  AcDbObjectId blockId_;
};

TEST_F(Pieces, StayInTheSpaceOfTheirCurve) {
  struct Space {
    const char* name;
    AcDbObjectId id;
  } spaces[] = {{"model", db_->modelSpaceId()}, {"paper", db_->paperSpaceId()}, {"block", blockId_}};
  for (const auto& space : spaces) {
    auto* pl = new AcDbPolyline();
    pl->addVertexAt(0, AcGePoint2d(0, 10));
    pl->addVertexAt(1, AcGePoint2d(100, 10));
    AcDbEntity* curves[] = {new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(100, 0, 0)),
                            new AcDbArc(AcGePoint3d(50, 0, 0), 50, 0, M_PI), pl};
    // Each point lies on the curve of the same index, halfway along it. The arc has centre (50, 0)
    // and radius 50 and runs from 0 to pi, so its top is at (50, 50).
    const AcGePoint3d at[] = {{50, 0, 0}, {50, 50, 0}, {50, 10, 0}};
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE(std::string(space.name) + " " + std::to_string(i));
      AcDbObjectId id = AddTo(space.id, curves[i]);
      AcDbEntity* curve = nullptr;
      ASSERT_EQ(acdbOpenObject(curve, id, AcDb::kForWrite), Acad::eOk);
      TLineTool tool;
      AcDbObjectIdArray pieces;
      int replaced = 0;
      // The curve is open for write during the call and is still closed here, by the caller.
      EXPECT_TRUE(BreakCurveAtPoint(tool, at[i], curve, pieces, replaced));
      curve->close();
      ASSERT_EQ(pieces.length(), 2);
      for (const AcDbObjectId& piece : pieces) {
        AcDbEntity* e = nullptr;
        ASSERT_EQ(acdbOpenObject(e, piece, AcDb::kForRead), Acad::eOk);
        EXPECT_EQ(e->blockId(), space.id);
        e->close();
      }
    }
  }
}
}  // namespace
