// Slabs, rooms and railings on a drawing in memory.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "entities_support.h"
#include "kernel/dbarch.h"
#include "kernel/dbrail.h"
#include "kernel/dbslab.h"
#include "kernel/selection.h"
#include "pkpm/pkpm_fillers.h"
#include "win/format.h"

namespace {
using namespace PKRECORD;
using qztest::Drawing;

// Each test builds entities in an in-memory drawing, hands their ids to the record fillers, and
// then finds the resulting rows in the shared export data by source id. The fixture loads two
// storeys beforehand, because the fillers take the elevation and the storey ids of the rows from
// them. Slab rows also refer to a separate type table, so the slab tests check that the two tables
// agree.
std::string U8(const CString& s) { return win::Utf8FromWide(s.str()); }

QZGePoly2D Square(double size) {
  QZGePoly2D p;
  p.AppendNode({0, 0, 0});
  p.AppendNode({size, 0, 0});
  p.AppendNode({size, size, 0});
  p.AppendNode({0, size, 0});
  // The first node is not repeated at the end. Closing the polygon supplies the fourth edge, which
  // is why the borders made from it count 4 curves and not 3.
  p.SetClosed();
  return p;
}

class PkpmSlabs : public ::testing::Test {
 protected:
  void SetUp() override {
    InitKernelClasses();
    int64_t id = 0;
    for (double e : {0.0, 3000.0}) {
      STStoreyRecord s;
      s.ID = id;
      // The increment falls between the uses of id. The first storey gets ID 0, Num "1" and
      // PBStdStoreyID 11; the second gets ID 1, Num "2", elevation 3000 and PBStdStoreyID 12.
      s.Num = win::Format(L"%d", static_cast<int>(++id));
      s.Elevation = e;
      s.PBStdStoreyID = 10 + id;
      data.m_storeys.Insert(s);
    }
  }
  template <class R>
  const R* Row(const TPkpmRecordSet<R>& set, const AcDbObjectId& id) {
    // A blank record with just its source id filled in produces the key, so the lookup works only
    // while the key of R depends on no other field.
    R key;
    key.SourceId = id;
    return set.Find(key.GetKey());
  }
  Drawing drawing;
  TPkpmExportData data;
};

TEST_F(PkpmSlabs, FlatAndVerticalSlabsWithTheirTypes) {
  auto* flat = new TDbSlab();
  flat->SetThickness(120);
  flat->SetOutline(Square(1000));
  const AcDbObjectId a = drawing.Add(flat);
  auto* same = new TDbSlab();
  same->SetThickness(120);
  same->SetOutline(Square(500));
  const AcDbObjectId b = drawing.Add(same);
  // This slab has a thickness but no outline. It must still get a row, with fallback storey
  // values.
  auto* empty = new TDbSlab();
  empty->SetThickness(100);
  const AcDbObjectId c = drawing.Add(empty);
  auto* vert = new TDbVertSlab();
  vert->SetThickness(200);
  vert->SetStartPoint({0, 0, 0});
  vert->SetEndPoint({100, 0, 0});
  const AcDbObjectId v = drawing.Add(vert);
  for (const AcDbObjectId& id : {a, b, c, v}) EXPECT_TRUE(AddSlabRecord(data, 1, TEntitySet(id)));
  EXPECT_FALSE(AddSlabRecord(data, 1, TEntitySet()));

  const STSlabRecord* ra = Row(data.m_slabs, a);
  ASSERT_NE(ra, nullptr);
  EXPECT_EQ(U8(ra->Name), "平板");
  EXPECT_EQ(ra->PBStoreyID, 1);
  EXPECT_EQ(ra->PBStdStoreyID, 12);
  EXPECT_EQ(ra->CurveBorderCount, 4);
  EXPECT_DOUBLE_EQ(ra->Direct.z, 120);
  // The outline was drawn at z 0; the 3000 is the elevation of the storey with ID 1.
  EXPECT_NE(U8(ra->CurveBorderText).find("StartPoint(0.000000,0.000000,3000.000000)"), std::string::npos);
  EXPECT_EQ(Row(data.m_slabs, b)->PBSlabTypeID, ra->PBSlabTypeID);  // same kind and thickness

  const STSlabRecord* rc = Row(data.m_slabs, c);
  EXPECT_EQ(rc->PBStoreyID, 0);  // no outline: no storey
  // 11 belongs to the storey with ID 0, matching the fallback PBStoreyID of 0.
  EXPECT_EQ(rc->PBStdStoreyID, 11);
  EXPECT_NE(rc->PBSlabTypeID, ra->PBSlabTypeID);

  const STSlabRecord* rv = Row(data.m_slabs, v);
  EXPECT_EQ(U8(rv->Name), "竖板");
  // Unlike the slab without an outline, a vertical slab gets 0 here, yet its border line still
  // lies at elevation 3000.
  EXPECT_EQ(rv->PBStdStoreyID, 0);
  EXPECT_EQ(rv->CurveBorderCount, 1);
  EXPECT_EQ(U8(rv->CurveBorderText),
            "{[Line:StartPoint(0.000000,0.000000,3000.000000);EndPoint(100.000000,0.000000,3000.000000)]}");
  // Four slabs give three types: flat 120 shared by two slabs, flat 100 and vertical 200.
  EXPECT_EQ(data.m_slabTypes.GetCount(), 3);
}

// Flat and vertical types live in one table: every type row has its own
// id, and each slab points at the row of its own kind and thickness.
TEST_F(PkpmSlabs, FlatAndVerticalTypesShareOneIdSequence) {
  struct Case {
    bool vertical;
    double thickness;
  };
  // 120 occurs as both flat and vertical, and the last two entries repeat earlier ones, so six
  // slabs must give four types.
  const Case cases[] = {{false, 120}, {true, 120}, {true, 200}, {false, 100}, {false, 120}, {true, 120}};
  std::vector<std::pair<AcDbObjectId, Case>> slabs;
  for (const Case& c : cases) {
    AcDbObjectId id;
    if (c.vertical) {
      auto* v = new TDbVertSlab();
      v->SetThickness(c.thickness);
      v->SetStartPoint({0, 0, 0});
      v->SetEndPoint({100, 0, 0});
      id = drawing.Add(v);
    } else {
      auto* f = new TDbSlab();
      f->SetThickness(c.thickness);
      f->SetOutline(Square(1000));
      id = drawing.Add(f);
    }
    ASSERT_TRUE(AddSlabRecord(data, 1, TEntitySet(id)));
    slabs.emplace_back(id, c);
  }
  std::map<int64_t, const STSlabTypeRecord*> byId;
  // A repeated id makes emplace return false. The map keeps addresses of the rows, so no slab may
  // be added after this point.
  data.m_slabTypes.ForEach([&](const STSlabTypeRecord& t) { EXPECT_TRUE(byId.emplace(t.ID, &t).second) << t.ID; });
  EXPECT_EQ(byId.size(), 4u);
  for (const auto& [id, c] : slabs) {
    const STSlabRecord* r = Row(data.m_slabs, id);
    ASSERT_NE(r, nullptr);
    // This check comes before the indexing below, which would insert a null pointer for an unknown
    // id.
    ASSERT_EQ(byId.count(r->PBSlabTypeID), 1u) << r->PBSlabTypeID;
    const STSlabTypeRecord* t = byId[r->PBSlabTypeID];
    EXPECT_EQ(U8(t->Name), c.vertical ? "竖板" : "平板");
    EXPECT_DOUBLE_EQ(t->Thickness, c.thickness);
  }
}

TEST_F(PkpmSlabs, RoomsAndRailings) {
  auto* room = new TDbSpace();
  room->SetName(L"卧室");
  room->SetAreaText(L"12.5");
  room->SetOutline(Square(3000), TADSGePoint3d(0, 0, 1));
  const AcDbObjectId r = drawing.Add(room);
  auto* rail = new TDbHandRail();
  rail->SetHeight(900);
  QZGePoly2D path;
  path.AppendNode({0, 0, 0});
  path.AppendNode({2000, 0, 0});
  rail->SetOutline(path, TADSGePoint3d(0, 0, 1));
  const AcDbObjectId h = drawing.Add(rail);
  EXPECT_TRUE(AddRoomRecord(data, 1, TEntitySet(r)));
  // Each filler must refuse the other's kind of entity and report that by returning false.
  EXPECT_FALSE(AddRoomRecord(data, 1, TEntitySet(h)));
  EXPECT_TRUE(AddRailingRecord(data, 1, TEntitySet(h)));
  EXPECT_FALSE(AddRailingRecord(data, 1, TEntitySet(r)));

  const STRoomRecord* rr = Row(data.m_rooms, r);
  ASSERT_NE(rr, nullptr);
  EXPECT_EQ(U8(rr->Name), "12.5-卧室");
  EXPECT_EQ(rr->CurveBorderCount, 4);
  EXPECT_EQ(rr->PBStdStoreyID, 12);
  const STRailingRecord* rh = Row(data.m_railings, h);
  ASSERT_NE(rh, nullptr);
  EXPECT_EQ(U8(rh->Name), "扶手");
  // An open path of two nodes has a single segment, with no closing edge.
  EXPECT_EQ(rh->CurveCount, 1);
  EXPECT_DOUBLE_EQ(rh->Height, 900);
  EXPECT_EQ(U8(rh->CurveText),
            "{[Line:StartPoint(0.000000,0.000000,3000.000000);EndPoint(2000.000000,0.000000,3000.000000)]}");
}
}  // namespace
