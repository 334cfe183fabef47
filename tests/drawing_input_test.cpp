// Picks, points and selections answered from the script, entity names and
// groups, coordinate systems and the host's PEDIT, in a host session.
#include <gtest/gtest.h>

#include "host/aced.h"
#include "host/acedads.h"
#include "host/acdocman.h"
#include "host/dbents.h"
#include "host/dbsymtb.h"
#include "host/session.h"

namespace {

// Each test draws entities with Add, queues the answers with Script, then calls the input
// functions directly; these read the queued lines in place of a user, and what the session prints
// gathers in transcript.
class Input : public ::testing::Test {
 protected:
  Input() : session([this](const std::string& s) { transcript += s; }) {}
  // Fetched here and not in the constructor's initialisers, because the session has to exist
  // first. The pointer is only borrowed.
  void SetUp() override { db = acdbHostApplicationServices()->workingDatabase(); }

  // Adds an entity to the model space and hands back its id. Once appended, the entity belongs to
  // the database, and both it and the model space are closed here, so tests can open them again in
  // whatever mode they need.
  AcDbObjectId Add(AcDbEntity* e, const wchar_t* layer = L"0") {
    AcDbBlockTableRecord* ms = nullptr;
    acdbOpenObject(ms, db->modelSpaceId(), AcDb::kForWrite);
    if (std::wstring(layer) != L"0") {
      AcDbLayerTable* lt = nullptr;
      db->getLayerTable(lt, AcDb::kForWrite);
      // Several entities may share a layer, as the two on WALL do; only the first of them makes
      // the record.
      if (!lt->has(layer)) {
        auto* r = new AcDbLayerTableRecord();
        r->setName(layer);
        lt->add(r);
        r->close();
      }
      lt->close();
    }
    e->setLayer(layer);
    AcDbObjectId id;
    ms->appendAcDbEntity(id, e);
    e->close();
    ms->close();
    return id;
  }

  void Script(std::vector<std::wstring> lines) { session.SetScript(lines); }

  // Ids come out in the order of the set, so comparing with a vector checks the order of selection
  // as well as the content. n starts at 0, so a failed length query yields an empty list.
  std::vector<AcDbObjectId> Members(const ads_name ss) {
    int32_t n = 0;
    acedSSLength(ss, &n);
    std::vector<AcDbObjectId> out;
    for (int32_t i = 0; i < n; ++i) {
      ads_name e;
      AcDbObjectId id;
      acedSSName(ss, i, e);
      acdbGetObjectId(id, e);
      out.push_back(id);
    }
    return out;
  }

  // The form in which a script line names an entity directly, without a pick point.
  std::wstring Handle(AcDbObjectId id) { return L"#" + id.handle().text(); }

  // Declared before session so that it is built first and destroyed last: the session's output
  // callback appends to it.
  std::string transcript;
  host::Session session;
  AcDbDatabase* db = nullptr;
};

// A custom entity class named like the package's building entities.
class QrnThing : public AcDbCircle {
  ACRX_DECLARE_MEMBERS(QrnThing);
};
// QRN_THING is the DXF name, which group 0 filters are matched against, not the class name.
ACRX_DXF_DEFINE_MEMBERS(QrnThing, AcDbCircle, L"QRN_THING")

TEST_F(Input, SelectionByWindowCrossingHandlesAndAll) {
  AcDbObjectId inside = Add(new AcDbLine(AcGePoint3d(1, 1, 0), AcGePoint3d(4, 4, 0)));
  // Starts inside the 0,0 to 5,5 box and ends at x = 20, so a window leaves it out and a crossing
  // takes it.
  AcDbObjectId crossing = Add(new AcDbLine(AcGePoint3d(4, 4, 0), AcGePoint3d(20, 4, 0)));
  AcDbObjectId outside = Add(new AcDbCircle(AcGePoint3d(50, 50, 0), AcGeVector3d::kZAxis, 1));
  // An arc whose box meets the window but whose curve does not.
  AcDbObjectId arcNear = Add(new AcDbArc(AcGePoint3d(10, 10, 0), 4.5, M_PI * 0.1, M_PI * 0.4));
  struct Case {
    std::wstring answer;
    std::vector<AcDbObjectId> want;
  } cases[] = {
      {L"W 0,0 5,5", {inside}},
      {L"w 5,5 0,0", {inside}},
      {L"C 0,0 5,5", {inside, crossing}},
      {L"ALL", {inside, crossing, outside, arcNear}},
      {Handle(outside) + L" " + Handle(inside), {outside, inside}},
      {L"50,51", {outside}},  // a pick point within PICKBOX of the circle
  };
  // Expected lists follow the order of selection: the row with two handles names outside first and
  // wants it first. The point 50,51 lies on the circle itself, whose centre is 50,50 and radius 1.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.answer.begin(), c.answer.end()));
    // The empty line is Enter, which ends the rounds of selection.
    Script({c.answer, L""});
    ads_name ss;
    ASSERT_EQ(acedSSGet(nullptr, nullptr, nullptr, nullptr, ss), RTNORM);
    EXPECT_EQ(Members(ss), c.want);
    acedSSFree(ss);
  }
  // Several rounds add up, each object once; Esc cancels; nothing is an error.
  Script({L"W 0,0 5,5", L"C 0,0 5,5", L""});
  ads_name ss;
  ASSERT_EQ(acedSSGet(nullptr, nullptr, nullptr, nullptr, ss), RTNORM);
  EXPECT_EQ(Members(ss), (std::vector<AcDbObjectId>{inside, crossing}));
  acedSSFree(ss);
  // Esc gives up the whole selection, including the object the first round had already found.
  Script({L"W 0,0 5,5", L"<esc>"});
  EXPECT_EQ(acedSSGet(nullptr, nullptr, nullptr, nullptr, ss), RTCAN);
  Script({L"W 100,100 200,200", L""});
  // Finding nothing returns RTERROR and leaves no set, so there is nothing to free here.
  EXPECT_EQ(acedSSGet(nullptr, nullptr, nullptr, nullptr, ss), RTERROR);
  Script({L"nonsense", L""});
  EXPECT_EQ(acedSSGet(nullptr, nullptr, nullptr, nullptr, ss), RTERROR);
  // The bad answer is reported and the prompt goes on; it is the Enter after it that ends the
  // selection empty.
  EXPECT_NE(transcript.find("*无效选择*"), std::string::npos);
}

TEST_F(Input, FiltersOnDxfNamesLayersAndLogic) {
  // The class has to be registered before an object of it is made; the end of the test undoes
  // this.
  QrnThing::rxInit();
  AcDbObjectId wall = Add(new QrnThing(), L"WALL");
  AcDbObjectId line = Add(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0)), L"WALL");
  AcDbObjectId circle = Add(new AcDbCircle(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, 1));
  // Builds a linked list of result buffers in the order given, which matters for the <OR and <NOT
  // brackets. The caller releases it with acutRelRb.
  auto filter = [](std::vector<std::pair<int, std::wstring>> items) {
    resbuf* head = nullptr;
    resbuf* tail = nullptr;
    for (auto& [code, text] : items) {
      resbuf* rb = acutNewRb(code);
      // The text is copied to the heap because acutRelRb frees the string along with its buffer.
      rb->resval.rstring = acutNewString(text.c_str());
      (tail ? tail->rbnext : head) = rb;
      tail = rb;
    }
    return head;
  };
  struct Case {
    std::vector<std::pair<int, std::wstring>> filter;
    std::vector<AcDbObjectId> want;
  } cases[] = {
      {{{0, L"QRN_*"}}, {wall}},
      {{{0, L"LINE,CIRCLE"}}, {line, circle}},
      {{{8, L"wall"}}, {wall, line}},
      {{{0, L"~QRN_*"}, {8, L"WALL"}}, {line}},
      {{{-4, L"<OR"}, {0, L"QRN_THING"}, {0, L"CIRCLE"}, {-4, L"OR>"}}, {wall, circle}},
      {{{-4, L"<NOT"}, {8, L"WALL"}, {-4, L"NOT>"}}, {circle}},
  };
  // Groups side by side must all match: "~QRN_*" leaves the line and the circle, and layer WALL
  // then drops the circle, which is on layer 0. Layer names match in either case, as "wall" shows,
  // and a comma separates alternatives.
  for (const auto& c : cases) {
    resbuf* f = filter(c.filter);
    ads_name ss;
    // "X" searches the whole drawing without asking, so no script is set.
    int rc = acedSSGet(L"X", nullptr, nullptr, f, ss);
    // Released before the assertion, which would otherwise leave the test with the list still
    // allocated.
    acutRelRb(f);
    ASSERT_EQ(rc, RTNORM);
    EXPECT_EQ(Members(ss), c.want);
    acedSSFree(ss);
  }
  resbuf* none = filter({{0, L"QRN_NOTHING"}});
  ads_name ss;
  EXPECT_EQ(acedSSGet(L"X", nullptr, nullptr, none, ss), RTERROR);
  acutRelRb(none);
  // Window mode with points given by the caller.
  ads_point a = {-2, -2, 0}, b = {2, 2, 0};
  // Both corners are passed in, so nothing is read from the script.
  ASSERT_EQ(acedSSGet(L"W", a, b, nullptr, ss), RTNORM);
  EXPECT_EQ(Members(ss), (std::vector<AcDbObjectId>{wall, line, circle}));
  acedSSFree(ss);
  deleteAcRxClass(QrnThing::desc());
  // The static pointer would otherwise still refer to the class descriptor just deleted.
  QrnThing::gpDesc = nullptr;
}

TEST_F(Input, KeywordsPromptsAndSinglePicks) {
  AcDbObjectId line = Add(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0)));
  Add(new AcDbLine(AcGePoint3d(0, 5, 0), AcGePoint3d(10, 5, 0)));
  // With ":$" the first prompt is for adding objects and the second for removing them.
  const wchar_t* prompts[] = {L"\n请选取要导出的实体[全部(A)]<退出>:", L""};
  // Keywords hold for the next input call only, so this has to come just before it.
  acedInitGet(0, L"A");
  Script({L"a"});
  ads_name ss;
  EXPECT_EQ(acedSSGet(L":$", prompts, nullptr, nullptr, ss), RTKWORD);
  wchar_t kw[32];
  acedGetInput(kw, 32);
  // The keyword comes back as spelled in the list, "A", though the script typed "a".
  EXPECT_STREQ(kw, L"A");
  EXPECT_NE(transcript.find("请选取要导出的实体[全部(A)]<退出>:a"), std::string::npos) << transcript;
  // ":S" takes one answer.
  Script({Handle(line), L"ALL"});
  // The ALL line is still queued but must not be read: if it were, the second line would be in the
  // set too.
  ASSERT_EQ(acedSSGet(L":S", nullptr, nullptr, nullptr, ss), RTNORM);
  EXPECT_EQ(Members(ss), std::vector<AcDbObjectId>{line});
  acedSSFree(ss);
  // Previous selection and pick-first.
  ASSERT_EQ(acedSSGet(L"P", nullptr, nullptr, nullptr, ss), RTNORM);
  // "P" gives back what the ":S" call selected, although that set has been freed.
  EXPECT_EQ(Members(ss), std::vector<AcDbObjectId>{line});
  acedSSSetFirst(ss, nullptr);
  acedSSFree(ss);
  // ss was freed after being made the pick-first set, so the host has to keep the entities on its
  // own for "I" to find them.
  ASSERT_EQ(acedSSGet(L"I", nullptr, nullptr, nullptr, ss), RTNORM);
  EXPECT_EQ(Members(ss), std::vector<AcDbObjectId>{line});
  acedSSFree(ss);
  EXPECT_EQ(acedSSFree(ss), RTERROR);  // already freed
}

TEST_F(Input, EntityPicksAndPoints) {
  AcDbObjectId line = Add(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0)));
  AcDbObjectId top = Add(new AcDbCircle(AcGePoint3d(5, 0, 0), AcGeVector3d::kZAxis, 0.5));
  ads_name e;
  ads_point p;
  AcDbObjectId id;
  // Half a unit above the line, which is near enough to pick it.
  Script({L"1,0.5"});
  ASSERT_EQ(acedEntSel(L"\n请选择编组<退出>:", e, p), RTNORM);
  acdbGetObjectId(id, e);
  EXPECT_EQ(id, line);
  EXPECT_EQ(p[0], 1);
  Script({L"5,0"});  // the last drawn wins where both are near
  // The point lies exactly on the line and 0.5 from the circle's curve, yet the circle is
  // returned: drawing order counts, not distance.
  ASSERT_EQ(acedEntSel(nullptr, e, p), RTNORM);
  acdbGetObjectId(id, e);
  EXPECT_EQ(id, top);
  Script({L"100,100", Handle(line)});  // a miss asks again
  ASSERT_EQ(acedEntSel(nullptr, e, p), RTNORM);
  acdbGetObjectId(id, e);
  EXPECT_EQ(id, line);
  EXPECT_NE(transcript.find("未选择对象"), std::string::npos);
  Script({L"<esc>"});
  EXPECT_EQ(acedEntSel(nullptr, e, p), RTCAN);
  Script({L""});
  // Enter at an entity pick is RTERROR, while at a point prompt below it is RTNONE.
  EXPECT_EQ(acedEntSel(nullptr, e, p), RTERROR);

  struct PointCase {
    std::wstring answer;
    int rc;
    double x, y, z;
  } points[] = {{L"1,2", RTNORM, 1, 2, 0}, {L"1.5, -2, 3e2", RTNORM, 1.5, -2, 300}, {L"", RTNONE, 0, 0, 0},
                {L"<esc>", RTCAN, 0, 0, 0}, {L"x", RTKWORD, 0, 0, 0}};
  // In these rows a missing z reads as 0, and blanks after commas and exponents are accepted. The
  // keyword list is set anew each round because one input call uses it up.
  for (const auto& c : points) {
    acedInitGet(0, L"X");
    Script({c.answer});
    // Zeroed so that the rows without a point can check that r was left alone.
    ads_point r = {0, 0, 0};
    EXPECT_EQ(acedGetPoint(nullptr, L"\n点: ", r), c.rc);
    EXPECT_EQ(r[0], c.x);
    EXPECT_EQ(r[1], c.y);
    EXPECT_EQ(r[2], c.z);
  }
  // No keyword is set now, so "abc" is neither a point nor a keyword: it is reported and the next
  // line is read.
  Script({L"abc", L"3,4"});
  ads_point r;
  EXPECT_EQ(acedGetPoint(nullptr, L"\n点: ", r), RTNORM);
  EXPECT_NE(transcript.find("点无效"), std::string::npos);
}

TEST_F(Input, FileNamesThroughTheDialog) {
  resbuf rb{};
  Script({L"d:\\out\\模型"});
  ASSERT_EQ(acedGetFileD(L"请指定导出文件目录及名称:", L"d:\\导出模型.qzl", L"qzl", 33, &rb), RTNORM);
  // The answer had no extension, so the one passed to the call was added.
  EXPECT_STREQ(rb.resval.rstring, L"d:\\out\\模型.qzl");
  // The name is allocated for the caller; it must be freed before the next call overwrites the
  // pointer.
  free(rb.resval.rstring);
  Script({L""});  // Enter takes the default
  ASSERT_EQ(acedGetFileD(L"t", L"d:\\导出模型.qzl", L"qzl", 33, &rb), RTNORM);
  EXPECT_STREQ(rb.resval.rstring, L"d:\\导出模型.qzl");
  free(rb.resval.rstring);
  Script({L"<esc>"});
  EXPECT_EQ(acedGetFileD(L"t", L"", L"qzl", 33, &rb), RTCAN);
}

TEST_F(Input, TransformsBetweenUserAndWorldSystems) {
  auto& doc = session.CurrentDocument();
  // A user system turned a quarter round Z: its X runs along world Y and its Y along world -X.
  doc.ucsOrigin = AcGePoint3d(100, 0, 0);
  doc.ucsX = AcGeVector3d(0, 1, 0);
  doc.ucsY = AcGeVector3d(-1, 0, 0);
  resbuf ucs{}, wcs{};
  ucs.restype = RTSHORT;
  // As a short, 1 stands for the current user system and 0 for the world system.
  ucs.resval.rint = 1;
  wcs.restype = RTSHORT;
  wcs.resval.rint = 0;
  ads_point p = {1, 2, 3}, out;
  // 1,2,3 becomes the origin 100,0,0 plus 1 along world Y and 2 along world -X: 98,1,3.
  ASSERT_EQ(acedTrans(p, &ucs, &wcs, 0, out), RTNORM);
  EXPECT_NEAR(out[0], 98, 1e-12);
  EXPECT_NEAR(out[1], 1, 1e-12);
  EXPECT_NEAR(out[2], 3, 1e-12);
  ASSERT_EQ(acedTrans(p, &ucs, &wcs, 1, out), RTNORM);  // as a displacement: no origin
  EXPECT_NEAR(out[0], -2, 1e-12);
  ads_point back;
  // Turning the displacement -2,1,3 back gives 1,2,3 again; its y is the product with the user Y
  // axis, -2 times -1.
  acedTrans(out, &wcs, &ucs, 1, back);
  EXPECT_NEAR(back[1], 2, 1e-12);
  // Into an entity system given by its normal.
  resbuf ecs{};
  ecs.restype = RT3DPOINT;
  ecs.resval.rpoint[0] = 0;
  ecs.resval.rpoint[1] = 0;
  ecs.resval.rpoint[2] = -1;
  ads_point w = {1, 2, 3};
  // A point as system is taken as a normal. For 0,0,-1 the X axis is world Y crossed with the
  // normal, which is -1,0,0, so x = 1 becomes -1 and z = 3 becomes -3.
  ASSERT_EQ(acedTrans(w, &wcs, &ecs, 0, out), RTNORM);
  EXPECT_NEAR(out[0], -1, 1e-12);  // the arbitrary axis of -Z is -X
  EXPECT_NEAR(out[2], -3, 1e-12);
  ads_point o = {0, 0, 0}, q = {0, -1, 0};
  // Angles run from 0 to a full turn, so straight down is 1.5 pi and not -pi/2.
  EXPECT_NEAR(acutAngle(o, q), 1.5 * M_PI, 1e-12);
  ads_point polar;
  acutPolar(o, M_PI / 2, 2, polar);
  EXPECT_NEAR(polar[1], 2, 1e-12);
}

TEST_F(Input, EntityGroupsAndNames) {
  AcDbObjectId line = Add(new AcDbLine(AcGePoint3d(1, 2, 3), AcGePoint3d(4, 5, 6)), L"L1");
  ads_name e;
  ASSERT_EQ(acdbGetAdsName(e, line), Acad::eOk);
  resbuf* rb = acdbEntGet(e);
  ASSERT_NE(rb, nullptr);
  bool sawType = false, sawLayer = false, sawStart = false;
  // The group code decides which member of the value union may be read: text for 0 and 8, a point
  // for 10.
  for (resbuf* p = rb; p; p = p->rbnext) {
    if (p->restype == 0) sawType = std::wstring(p->resval.rstring) == L"LINE";
    if (p->restype == 8) sawLayer = std::wstring(p->resval.rstring) == L"L1";
    if (p->restype == 10) sawStart = p->resval.rpoint[2] == 3;
  }
  EXPECT_TRUE(sawType && sawLayer && sawStart);
  acutRelRb(rb);
  // A named and an anonymous group; members carry their groups.
  AcDbDictionary* groups = nullptr;
  ASSERT_EQ(db->getGroupDictionary(groups, AcDb::kForWrite), Acad::eOk);
  auto* named = new AcDbGroup(L"");
  auto* anon = new AcDbGroup(L"");
  AcDbObjectId nid, aid;
  // The groups enter the dictionary before they get members, so that they have ids for the members
  // to carry as reactors.
  groups->setAt(L"DOORS", named, nid);
  groups->setAt(L"*A", anon, aid);
  groups->close();
  // "*A" asks for an anonymous group, and the dictionary completes the name with a number.
  EXPECT_STREQ(anon->name(), L"*A1");
  EXPECT_TRUE(anon->isAnonymous());
  EXPECT_FALSE(named->isAnonymous());
  named->append(line);
  anon->append(line);
  named->close();
  anon->close();
  AcDbEntity* ent = nullptr;
  acdbOpenAcDbEntity(ent, line, AcDb::kForRead);
  // Reactors are listed in the order in which the groups took the line in, named first.
  EXPECT_EQ(ent->getPersistentReactors(), (AcDbObjectIdArray{nid, aid}));
  ent->close();
  AcDbGroup* g = nullptr;
  ASSERT_EQ(acdbOpenObject(g, aid, AcDb::kForWrite), Acad::eOk);
  EXPECT_EQ(g->remove(line), Acad::eOk);
  EXPECT_EQ(g->remove(line), Acad::eNotInGroup);
  g->close();
  ASSERT_EQ(acdbOpenObject(g, nid, AcDb::kForWrite), Acad::eOk);
  g->erase();  // dissolving leaves the members
  g->close();
  acdbOpenAcDbEntity(ent, line, AcDb::kForRead);
  // Both links are gone by different ways: the anonymous group removed the line, and the named one
  // was erased.
  EXPECT_TRUE(ent->getPersistentReactors().isEmpty());
  EXPECT_FALSE(ent->isErased());
  ent->close();
  // The document manager hands out the same drawing and counts its locks.
  AcApDocument* doc = acDocManager->curDocument();
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->database(), db);
  EXPECT_EQ(acDocManager->lockDocument(doc), Acad::eOk);
  EXPECT_EQ(doc->lockMode(), AcAp::kWrite);
  EXPECT_EQ(acDocManager->unlockDocument(doc), Acad::eOk);
  // One lock allows one unlock; the second has nothing left to release.
  EXPECT_EQ(acDocManager->unlockDocument(doc), Acad::eNotApplicable);
}

// A gap within the fuzz distance closes without bending a segment: the
// lines are extended to their corner, also where the polyline closes.
TEST_F(Input, PeditClosesGapsAtTheCornersOfTheLines) {
  // Each row is x1, y1, x2, y2. The gaps are about 0.64, 0.5, 0.3 and 0.1, all below the fuzz
  // distance of 1.0 given to PEDIT.
  const double ends[][4] = {{0, 0.4, 100, 0.4}, {100.5, 0, 100.5, 100}, {100, 100, 0, 100}, {0, 100.3, 0, 0.5}};
  ads_name ss;
  // Must loop by reference: the address of e is compared with the first row to tell when to start
  // a new set, which a null set name does.
  for (const auto& e : ends) {
    ads_name name;
    acdbGetAdsName(name, Add(new AcDbLine(AcGePoint3d(e[0], e[1], 0), AcGePoint3d(e[2], e[3], 0))));
    acedSSAdd(name, &e == &ends[0] ? nullptr : ss, ss);
  }
  // The answers in turn: several objects, the set, Enter to end picking, Y to turn the lines into
  // polylines, join, join type, extend, the fuzz distance, and Enter to leave. RTNONE ends the
  // argument list.
  EXPECT_EQ(acedCommandS(RTSTR, L"PEDIT", RTSTR, L"M", RTPICKS, ss, RTSTR, L"", RTSTR, L"Y", RTSTR, L"J", RTSTR, L"J",
                         RTSTR, L"E", RTREAL, 1.0, RTSTR, L"", RTNONE),
            RTNORM);
  acedSSFree(ss);
  ads_name all;
  ASSERT_EQ(acedSSGet(L"X", nullptr, nullptr, nullptr, all), RTNORM);
  auto ids = Members(all);
  acedSSFree(all);
  // One entity left means the four lines were replaced, not just copied into a polyline.
  ASSERT_EQ(ids.size(), 1u);
  AcDbPolyline* joined = nullptr;
  ASSERT_EQ(acdbOpenObject(joined, ids[0], AcDb::kForRead), Acad::eOk);
  EXPECT_TRUE(joined->isClosed());
  ASSERT_EQ(joined->numVerts(), 4u);
  // The corners where the lines meet, in some order and direction.
  const AcGePoint2d corners[] = {{0, 0.4}, {100.5, 0.4}, {100.5, 100}, {0, 100}};
  for (const auto& c : corners) {
    bool found = false;
    for (unsigned i = 0; i < joined->numVerts(); ++i) {
      AcGePoint2d p;
      joined->getPointAt(i, p);
      found = found || p.distanceTo(c) < 1e-9;
    }
    EXPECT_TRUE(found) << c.x << "," << c.y;
  }
  joined->close();
}

TEST_F(Input, PeditJoinsLinesArcsAndPolylines) {
  // A square from two lines, an arc and a polyline, given out of order.
  AcDbObjectId a = Add(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0)));
  // Runs from the top down, against the direction of the chain, so joining has to turn it round.
  AcDbObjectId b = Add(new AcDbLine(AcGePoint3d(10, 10, 0), AcGePoint3d(10, 0, 0)));
  // The upper half circle from 10,10 to 0,10.
  AcDbObjectId c = Add(new AcDbArc(AcGePoint3d(5, 10, 0), 5, 0, M_PI));
  auto* pl = new AcDbPolyline();
  pl->addVertexAt(0, AcGePoint2d(0, 10.0005));  // within the fuzz distance of the arc's end
  pl->addVertexAt(1, AcGePoint2d(0, 0));
  AcDbObjectId d = Add(pl);
  ads_name ss;
  ads_name ea, eb, ec, ed;
  acdbGetAdsName(ea, a);
  acdbGetAdsName(eb, b);
  acdbGetAdsName(ec, c);
  acdbGetAdsName(ed, d);
  // A null set name makes a new set; the calls after it add to that same set.
  acedSSAdd(ea, nullptr, ss);
  acedSSAdd(eb, ss, ss);
  acedSSAdd(ec, ss, ss);
  acedSSAdd(ed, ss, ss);
  EXPECT_EQ(acedCommandS(RTSTR, L"PEDIT", RTSTR, L"M", RTPICKS, ss, RTSTR, L"", RTSTR, L"Y", RTSTR, L"J", RTSTR, L"J",
                         RTSTR, L"E", RTREAL, 0.001, RTSTR, L"", RTNONE),
            RTNORM);
  acedSSFree(ss);
  ads_name all;
  ASSERT_EQ(acedSSGet(L"X", nullptr, nullptr, nullptr, all), RTNORM);
  auto ids = Members(all);
  acedSSFree(all);
  ASSERT_EQ(ids.size(), 1u);
  AcDbPolyline* joined = nullptr;
  ASSERT_EQ(acdbOpenObject(joined, ids[0], AcDb::kForRead), Acad::eOk);
  EXPECT_TRUE(joined->isClosed());
  // The arc adds no vertices of its own; it becomes the bulge of one segment.
  EXPECT_EQ(joined->numVerts(), 4u);
  double len = 0, end;
  joined->getEndParam(end);
  joined->getDistAtParam(end, len);
  // Three sides of 10 and a half circle of radius 5. The tolerance leaves room for the 0.0005 the
  // polyline's end was off.
  EXPECT_NEAR(len, 30 + 5 * M_PI, 1e-3);
  double area;
  joined->getArea(area);
  // The square of 100 plus half a disc, 25 pi / 2.
  EXPECT_NEAR(area, 100 + 12.5 * M_PI, 1e-2);
  joined->close();
  EXPECT_EQ(acedCommandS(RTSTR, L"NOSUCH", RTNONE), RTERROR);
}

}  // namespace
