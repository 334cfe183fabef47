// TChDash and TPolyGlobleWidth_OLD through the console host.
#include <cmath>

#include "support/gcc_restrict.h"
#include "edit_tools_drawing.h"
#include "host/dbpoly2d.h"

namespace {
using qztest::CountOf;

// Plays the commands TChDash and TPolyGlobleWidth_OLD as scripts on drawings built in memory, then
// checks both the host's transcript and the drawing it saved. Entities go into `db` first, Run
// saves it and plays the script on the file, and the result lands in `saved`. The host edits the
// file and not `db`, so a second Run in the same test starts again from the drawing as built.
// Objects are followed by their pick strings, because handles survive the round trip and pointers
// do not; what Saved returns belongs to `saved` and is stale after the next Run.
class ChDash : public qztest::EditDrawing {
 protected:
  // Linetype and scale are set before Add, which closes the entity. Tests pass a scale other than
  // 1.0 where they must tell an untouched object from one the command turned to DASH, as that also
  // resets the scale to 1.0.
  std::string AddWithLinetype(const wchar_t* linetype, double scale, const wchar_t* layer = nullptr) {
    auto* line = new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0));
    line->setLinetype(linetype);
    line->setLinetypeScale(scale);
    return Add(line, layer);
  }
  // Works on `db`, so it has to run before Run saves the drawing. It returns void because
  // ASSERT_EQ leaves the function with a bare return.
  void DropDashLinetype() {
    AcDbLinetypeTable* table = nullptr;
    db->getLinetypeTable(table, AcDb::kForRead);
    AcDbLinetypeTableRecord* dash = nullptr;
    ASSERT_EQ(table->getAt(L"DASH", dash, AcDb::kForWrite), Acad::eOk);
    dash->erase();
    dash->close();
    table->close();
  }
  // Goes by way of the id so that a missing record gives null instead of a failed test. The record
  // belongs to `saved`, and the table is closed before it is fetched.
  AcDbLinetypeTableRecord* SavedLinetype(const wchar_t* name) const {
    AcDbLinetypeTable* table = nullptr;
    saved->getLinetypeTable(table);
    AcDbObjectId id;
    table->getAt(name, id);
    table->close();
    return id.isNull() ? nullptr : AcDbLinetypeTableRecord::cast(saved->objectAt(id.value()));
  }
};

// The second line is DASH in each case, so it would turn to ByLayer if objects decided for
// themselves. With Continuous first, both end as DASH at scale 1.0; with DASHED first, both end as
// ByLayer and keep their 0.5.
TEST_F(ChDash, TheFirstObjectDecidesTheToggle) {
  struct Case {
    const wchar_t* first;
    const wchar_t* expected;
    double scale;
  };
  // The test is a case-sensitive substring: DASHED holds DASH, dash does not.
  for (const Case& c : {Case{L"DASHED", L"ByLayer", 0.5}, Case{L"DASH", L"ByLayer", 0.5},
                        Case{L"dash", L"DASH", 1.0}, Case{L"Continuous", L"DASH", 1.0}}) {
    SCOPED_TRACE(win::Utf8FromWide(c.first));
    // A new database for each case, so that the lines of the case before are not saved along with
    // the two under test.
    db = std::make_unique<AcDbDatabase>(true, true);
    std::string a = AddWithLinetype(c.first, 0.5);
    std::string b = AddWithLinetype(L"DASH", 0.5);
    // Both picks answer the selection prompt on one line, and the empty line after it ends the
    // selection. Without that line the .QSAVE added by Run would be taken as another answer to the
    // prompt.
    auto run = Run("TChDash\n" + a + " " + b + "\n\n");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_NE(run.transcript.find("\n请选择要变换线型的对象<退出>:"), std::string::npos);
    for (const auto& pick : {a, b}) {
      auto* line = Saved<AcDbLine>(pick);
      ASSERT_NE(line, nullptr);
      EXPECT_STREQ(line->linetype(), c.expected);
      EXPECT_DOUBLE_EQ(line->linetypeScale(), c.scale);
    }
  }
}

// Two of the three objects are held by the lock, yet the message may come only once for the
// command. The free line still changes, so a locked object in the selection does not stop the
// rest.
TEST_F(ChDash, ObjectsOnLockedLayersAreLeftAndReportedOnce) {
  AddLayer(L"LOCKED", true);
  std::string free1 = AddWithLinetype(L"ByLayer", 2.0);
  std::string held1 = AddWithLinetype(L"ByLayer", 2.0, L"LOCKED");
  std::string held2 = AddWithLinetype(L"ByLayer", 2.0, L"LOCKED");
  auto run = Run("TChDash\n" + free1 + " " + held1 + " " + held2 + "\n\n");
  EXPECT_EQ(CountOf(run.transcript, "\n图元所在层已被锁定，请先解锁!"), 1u) << run.transcript;
  EXPECT_STREQ(Saved<AcDbLine>(free1)->linetype(), L"DASH");
  // One held line is checked for its linetype and the other for its scale: 2.0 would have become
  // 1.0 had the command gone through.
  EXPECT_STREQ(Saved<AcDbLine>(held1)->linetype(), L"ByLayer");
  EXPECT_DOUBLE_EQ(Saved<AcDbLine>(held2)->linetypeScale(), 2.0);
}

// The drawing is saved without DASH, so the definition found afterwards has to have been loaded
// while the command ran.
TEST_F(ChDash, DashIsLoadedFromTheLinetypeFileWhenMissing) {
  DropDashLinetype();
  std::string a = AddWithLinetype(L"ByLayer", 1.0);
  auto run = Run("TChDash\n" + a + "\n\n");
  EXPECT_EQ(run.transcript.find("失败"), std::string::npos) << run.transcript;
  EXPECT_STREQ(Saved<AcDbLine>(a)->linetype(), L"DASH");
  auto* dash = SavedLinetype(L"DASH");
  ASSERT_NE(dash, nullptr);
  // The pattern is one dash and one gap: a positive length is drawn, a negative one is left open,
  // so 0.5 and -0.25 repeat every 0.75 units.
  ASSERT_EQ(dash->numDashes(), 2);
  EXPECT_DOUBLE_EQ(dash->dashLengthAt(0), 0.5);
  EXPECT_DOUBLE_EQ(dash->dashLengthAt(1), -0.25);
}

TEST_F(ChDash, WithoutTheLinetypeNothingChanges) {
  DropDashLinetype();
  std::string a = AddWithLinetype(L"ByLayer", 3.0);
  // A linetype file without DASH, then none at all.
  const std::string lin = "drives/c/Quorlen/sys/qrn.lin";
  // The order matters: the first pass writes a file that defines only CENTER, the second removes
  // that same file. Both must end in the same single message.
  for (bool present : {true, false}) {
    SCOPED_TRACE(present);
    if (present) profile.WriteFile(lin, "*CENTER,Center\r\nA,1.25,-.25,.25,-.25\r\n");
    else std::filesystem::remove(profile.path() / lin);
    auto run = Run("TChDash\n" + a + "\n\n");
    EXPECT_EQ(CountOf(run.transcript, "\n加载qrn.lin失败!"), 1u) << run.transcript;
    EXPECT_STREQ(Saved<AcDbLine>(a)->linetype(), L"ByLayer");
    EXPECT_DOUBLE_EQ(Saved<AcDbLine>(a)->linetypeScale(), 3.0);
    // A failed load may not leave an empty DASH record behind either.
    EXPECT_EQ(SavedLinetype(L"DASH"), nullptr);
  }
}

// The first line feed ends the command name, the second is the empty answer to the selection
// prompt. The command must end there without an error code.
TEST_F(ChDash, NoSelectionEndsTheCommand) {
  std::string a = AddWithLinetype(L"ByLayer", 1.0);
  auto run = Run("TChDash\n\n");
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_STREQ(Saved<AcDbLine>(a)->linetype(), L"ByLayer");
}

// Window and crossing are boxes in the current user system: turned by 45°
// with the drawing, they hold what they held in the world.
TEST_F(ChDash, WindowsLieInTheUserSystem) {
  // Cosine and sine of the turn, both about 0.7071; (c, s) is the user system's X direction and
  // (-s, c) its Y direction.
  const double c = std::cos(M_PI / 4), s = std::sin(M_PI / 4);
  std::vector<std::string> lines;
  for (int i = 0; i < 6; ++i) {
    const double x = 10.0 * i;
    // In the user system this is the upright line from (x, 0) to (x, 5). For x = 20 the world ends
    // are about (14.14, 14.14) and (10.61, 17.68).
    lines.push_back(AddLine(x * c, x * s, x * c - 5 * s, x * s + 5 * c));
  }
  // The first box holds all six lines whole, with x from 0 to 50 and y from 0 to 5. The second
  // spans only y 1 to 4, so the lines stick out on both sides and only a crossing can find them.
  // Read in world coordinates, either box would miss the last line, which starts near (35.36,
  // 35.36).
  for (const char* window : {"W -1,-1 51,6", "C -1,1 51,4"}) {
    SCOPED_TRACE(window);
    // UCS takes the origin, a point on the X axis and a point on the Y side, here a turn of 45°.
    // It comes before TChDash in the same script so that the window is typed in the turned system.
    auto run = Run(std::string("UCS\n0,0\n1,1\n-1,1\nTChDash\n") + window + "\n\n");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_NE(run.transcript.find("找到 6 个"), std::string::npos) << run.transcript;
    for (const auto& line : lines) EXPECT_STREQ(Saved<AcDbLine>(line)->linetype(), L"DASH");
  }
}

class GlobalWidth : public qztest::EditDrawing {
 protected:
  // The bulge of vertex i shapes the segment that leaves it, towards vertex i + 1. Points may
  // differ by 1e-9 to allow for computed arc ends, bulges by 1e-12.
  static void ExpectVertex(const AcDbPolyline* pl, unsigned i, double x, double y, double bulge) {
    AcGePoint2d p;
    double b = 0;
    pl->getPointAt(i, p);
    pl->getBulgeAt(i, b);
    EXPECT_NEAR(p.x, x, 1e-9) << "vertex " << i;
    EXPECT_NEAR(p.y, y, 1e-9) << "vertex " << i;
    EXPECT_NEAR(b, bulge, 1e-12) << "vertex " << i;
  }
  // Starts at -1, which is no valid width, so a call that sets nothing cannot pass for the 0.0 of
  // an unwidened polyline.
  static double Width(const AcDbPolyline* pl) {
    double w = -1;
    pl->getConstantWidth(w);
    return w;
  }
};

// Lines, arcs and circles are replaced by new polylines, while a polyline is widened in place and
// keeps its handle. Layer and colour must carry over from the source to its replacement.
TEST_F(GlobalWidth, CurvesBecomeWidePolylinesOfTheDefaultWidth) {
  AddLayer(L"PIPE", false);
  auto* line = new AcDbLine(AcGePoint3d(1, 2, 0), AcGePoint3d(11, 2, 0));
  line->setColorIndex(3);
  std::string l = Add(line, L"PIPE");
  // The arc runs through 0°, so its end angle is smaller than its start angle. Taking the plain
  // difference of -340° would give a wrong bulge.
  std::string a = Add(new AcDbArc(AcGePoint3d(100, 0, 0), 10, 350 * M_PI / 180, 10 * M_PI / 180));
  std::string c = Add(new AcDbCircle(AcGePoint3d(0, 100, 0), AcGeVector3d::kZAxis, 5));
  auto* poly = new AcDbPolyline();
  poly->addVertexAt(0, AcGePoint2d(0, 0));
  poly->addVertexAt(1, AcGePoint2d(5, 5));
  std::string p = Add(poly);
  // Three line feeds follow the picks: the end of the pick line, the empty line that ends the
  // selection, and the empty answer that accepts the default width.
  auto run = Run("TPolyGlobleWidth_OLD\n" + l + " " + a + " " + c + " " + p + "\n\n\n");
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_NE(run.transcript.find("\n请指定加粗的线段<退出>:"), std::string::npos);
  EXPECT_NE(run.transcript.find("\n线段宽<50.00>:"), std::string::npos) << run.transcript;
  EXPECT_EQ(run.transcript.find("操作不成功"), std::string::npos) << run.transcript;
  EXPECT_EQ(Saved<AcDbLine>(l), nullptr);
  EXPECT_EQ(Saved<AcDbArc>(a), nullptr);
  EXPECT_EQ(Saved<AcDbCircle>(c), nullptr);
  auto polylines = SavedOfClass<AcDbPolyline>();
  ASSERT_EQ(polylines.size(), 4u);
  // The polyline itself first, then the new ones in the order of the picks.
  EXPECT_EQ(polylines[0], Saved<AcDbPolyline>(p));
  for (auto* pl : polylines) EXPECT_DOUBLE_EQ(Width(pl), 50.0);
  ASSERT_EQ(polylines[1]->numVerts(), 2u);
  ExpectVertex(polylines[1], 0, 1, 2, 0);
  ExpectVertex(polylines[1], 1, 11, 2, 0);
  EXPECT_STREQ(polylines[1]->layer(), L"PIPE");
  EXPECT_EQ(polylines[1]->colorIndex(), 3);
  // 350° to 10°: the end angle becomes 370°, the bulge tan(5°).
  ASSERT_EQ(polylines[2]->numVerts(), 2u);
  // A bulge is the tangent of a quarter of the arc's sweep: 370° - 350° = 20°, and a quarter of it
  // is 5°. The first vertex lies near (109.85, -1.74).
  ExpectVertex(polylines[2], 0, 100 + 10 * std::cos(350 * M_PI / 180), 10 * std::sin(350 * M_PI / 180),
               std::tan(5 * M_PI / 180));
  ExpectVertex(polylines[2], 1, 100 + 10 * std::cos(10 * M_PI / 180), 10 * std::sin(10 * M_PI / 180), 0);
  // One segment cannot hold a full circle, as its start and end would fall together. It is split
  // into two half circles, each with bulge tan(180° / 4) = 1, and the third vertex repeats the
  // first.
  ASSERT_EQ(polylines[3]->numVerts(), 3u);
  ExpectVertex(polylines[3], 0, 5, 100, 1);
  ExpectVertex(polylines[3], 1, -5, 100, 1);
  ExpectVertex(polylines[3], 2, 5, 100, 1);
}

// Both commands run in one script, so the width is carried from one to the next within a single
// host session. The second command gets only an empty answer and must still use 120.
TEST_F(GlobalWidth, TheEnteredWidthIsTheNextDefault) {
  std::string l1 = AddLine(0, 0, 10, 0);
  std::string l2 = AddLine(0, 10, 10, 10);
  // A negative width is refused by the input check and asked again.
  auto run = Run("TPolyGlobleWidth_OLD\n" + l1 + "\n\n-5\n120\nTPolyGlobleWidth_OLD\n" + l2 + "\n\n\n");
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  // The width is asked twice here, before and after the -5, yet the full prompt appears once: the
  // repeated question does not print it again.
  EXPECT_EQ(CountOf(run.transcript, "\n线段宽<50.00>:"), 1u) << run.transcript;
  EXPECT_EQ(CountOf(run.transcript, "\n线段宽<120.00>:"), 1u) << run.transcript;
  auto polylines = SavedOfClass<AcDbPolyline>();
  ASSERT_EQ(polylines.size(), 2u);
  EXPECT_DOUBLE_EQ(Width(polylines[0]), 120.0);
  EXPECT_DOUBLE_EQ(Width(polylines[1]), 120.0);
}

// Runs twice on a growing drawing. With text alone the command must stop before it asks for a
// width; with a line beside the text it goes on to the prompt, where Esc leaves the line a line.
TEST_F(GlobalWidth, OtherObjectsOnlyAreNamedAndEscAtTheWidthChangesNothing) {
  std::string t = Add(new AcDbText(AcGePoint3d(0, 0, 0), L"文字"));
  auto texts = Run("TPolyGlobleWidth_OLD\n" + t + "\n\n");
  EXPECT_EQ(CountOf(texts.transcript, "\n未选中符合条件的实体!"), 1u) << texts.transcript;
  EXPECT_EQ(texts.transcript.find("线段宽"), std::string::npos);

  std::string l = AddLine(0, 0, 10, 0);
  auto esc = Run("TPolyGlobleWidth_OLD\n" + l + " " + t + "\n\n<esc>\n");
  EXPECT_NE(esc.transcript.find("\n线段宽<50.00>:"), std::string::npos) << esc.transcript;
  EXPECT_NE(Saved<AcDbLine>(l), nullptr);
  EXPECT_TRUE(SavedOfClass<AcDbPolyline>().empty());
}

// Here the lock is reported per object, unlike in TChDash: the line and the polyline each give one
// message, and the free line picked after them is still converted.
TEST_F(GlobalWidth, ObjectsOnLockedLayersFailOneByOneAndStayAsTheyWere) {
  AddLayer(L"LOCKED", true);
  std::string held = AddLine(0, 0, 10, 0, L"LOCKED");
  auto* poly = new AcDbPolyline();
  poly->addVertexAt(0, AcGePoint2d(0, 0));
  poly->addVertexAt(1, AcGePoint2d(5, 5));
  std::string heldPoly = Add(poly, L"LOCKED");
  std::string free1 = AddLine(0, 10, 10, 10);
  auto run = Run("TPolyGlobleWidth_OLD\n" + held + " " + heldPoly + " " + free1 + "\n\n7\n");
  EXPECT_EQ(CountOf(run.transcript, "\n操作不成功!"), 2u) << run.transcript;
  EXPECT_NE(Saved<AcDbLine>(held), nullptr);
  EXPECT_EQ(Saved<AcDbLine>(free1), nullptr);
  auto polylines = SavedOfClass<AcDbPolyline>();
  ASSERT_EQ(polylines.size(), 2u);  // the locked one, unchanged, and the new one
  EXPECT_DOUBLE_EQ(Width(Saved<AcDbPolyline>(heldPoly)), 0.0);
  // Model space keeps the order of appending, so the locked polyline comes first and the converted
  // line second.
  EXPECT_DOUBLE_EQ(Width(polylines[1]), 7.0);
}
// The old and new objects differ in class but share the handle, so whatever refers to the
// polyline, such as the group here, still finds it. Closedness, elevation, colour and bulges must
// come across too.
TEST_F(GlobalWidth, A2dPolylineIsReplacedUnderItsOwnId) {
  AcGePoint3dArray points;
  points.push_back(AcGePoint3d(0, 0, 0));
  points.push_back(AcGePoint3d(10, 0, 0));
  points.push_back(AcGePoint3d(10, 10, 0));
  AcGeDoubleArray bulges;
  bulges.push_back(0);
  bulges.push_back(0.5);
  bulges.push_back(0);
  // Built with widths of 1.0, so the 25 read back cannot be left over from the source. The bulges
  // go one to a vertex, and only the segment from (10, 0) to (10, 10) is curved.
  auto* old = new AcDb2dPolyline(AcDb::k2dSimplePoly, points, 4.0, true, 1.0, 1.0, &bulges);
  old->setColorIndex(5);
  std::string p = Add(old);
  std::string other = AddLine(50, 50, 60, 50);
  AddGroup(L"G", {p, other});
  // A spline-fit one keeps its shape only as a 2-D polyline.
  std::string spline = Add(new AcDb2dPolyline(AcDb::k2dCubicSplinePoly, points));
  auto run = Run("TPolyGlobleWidth_OLD\n" + p + " " + spline + "\n\n25\n");
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(CountOf(run.transcript, "\n操作不成功!"), 1u) << run.transcript;
  // The cast gives null unless the object under the old handle is now an AcDbPolyline, so this one
  // check covers both the handle and the change of class.
  auto* pl = Saved<AcDbPolyline>(p);
  ASSERT_NE(pl, nullptr);
  EXPECT_DOUBLE_EQ(Width(pl), 25.0);
  EXPECT_TRUE(pl->isClosed());
  EXPECT_DOUBLE_EQ(pl->elevation(), 4.0);
  EXPECT_EQ(pl->colorIndex(), 5);
  ASSERT_EQ(pl->numVerts(), 3u);
  ExpectVertex(pl, 1, 10, 0, 0.5);
  ExpectVertex(pl, 2, 10, 10, 0);
  auto groups = SavedGroups();
  ASSERT_EQ(groups.size(), 1u);
  // The members must be the same picks in the same order; a replacement under a new handle would
  // drop out of the group or change its entry.
  EXPECT_EQ(groups[0].second, (std::vector<std::string>{p, other}));
  auto* kept = Saved<AcDb2dPolyline>(spline);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->polyType(), AcDb::k2dCubicSplinePoly);
  EXPECT_EQ(kept->numVerts(), 3);
}
}  // namespace

namespace {
// Widening keeps the plane of the source: each case's polyline must pass
// through the source's own points in the world, with its normal and, for
// the normal of the plan, its elevation.
class WidthPlane : public qztest::EditDrawing {
 protected:
  struct Shape {
    std::vector<AcGePoint3d> along;  // world points at the source's params
  };
  // Takes n + 1 points at equal steps of the parameter, both ends included; n must be above zero.
  // For the arc from 0.5 to 2.5 and n = 8 the step is 0.25. On a circle the first and last points
  // coincide.
  static Shape Sample(const AcDbCurve* c, int n) {
    Shape s;
    double a = 0, b = 0;
    c->getStartParam(a);
    c->getEndParam(b);
    for (int i = 0; i <= n; ++i) {
      AcGePoint3d p;
      c->getPointAtParam(a + (b - a) * i / n, p);
      s.along.push_back(p);
    }
    return s;
  }
  // As Add, but into the given block record, which lets a test fill paper space. The entity is
  // closed here, so its pointer must not be used afterwards.
  std::string AddIn(AcDbEntity* e, AcDbObjectId space) {
    AcDbBlockTableRecord* owner = nullptr;
    acdbOpenObject(owner, space, AcDb::kForWrite);
    AcDbObjectId id;
    owner->appendAcDbEntity(id, e);
    e->close();
    owner->close();
    QZ_RESTRICT_FALSE_POSITIVE_BEGIN
    return "#" + win::Utf8FromWide(id.handle().text());
    QZ_RESTRICT_FALSE_POSITIVE_END
  }
  std::vector<AcDbPolyline*> SavedPolylinesIn(AcDbObjectId space) const {
    std::vector<AcDbPolyline*> out;
    auto* owner = AcDbBlockTableRecord::cast(saved->objectAt(space.value()));
    for (const auto& id : owner->entityIds())
      if (auto* pl = AcDbPolyline::cast(saved->objectAt(id.value())))
        if (!pl->isErased()) out.push_back(pl);
    return out;
  }
};

TEST_F(WidthPlane, ThePolylineLiesWhereTheSourceLay) {
  // About (0, 0.7071, 0.7071). The line below runs along X with y + z = 0, so it lies in the plane
  // with this normal through the origin.
  const AcGeVector3d tilted = AcGeVector3d(0, 1, 1).normal();
  struct Case {
    const char* name;
    AcDbCurve* source;
    AcGeVector3d normal;
    double elevation;  // checked for normals along Z
  };
  auto* tiltedLine = new AcDbLine(AcGePoint3d(0, 3, -3), AcGePoint3d(10, 3, -3));
  tiltedLine->setNormal(tilted);
  std::vector<Case> cases = {
      {"line at 3000", new AcDbLine(AcGePoint3d(1, 2, 3000), AcGePoint3d(11, 2, 3000)), AcGeVector3d::kZAxis, 3000},
      {"circle at 3000", new AcDbCircle(AcGePoint3d(0, 100, 3000), AcGeVector3d::kZAxis, 5), AcGeVector3d::kZAxis,
       3000},
      {"upright circle", new AcDbCircle(AcGePoint3d(5, 10, 20), AcGeVector3d::kXAxis, 4), AcGeVector3d::kXAxis, 0},
      {"tilted arc", new AcDbArc(AcGePoint3d(7, 8, 9), tilted, 6, 350 * M_PI / 180, 100 * M_PI / 180), tilted, 0},
      {"arc facing down", new AcDbArc(AcGePoint3d(7, 8, -50), -AcGeVector3d::kZAxis, 6, 0.5, 2.5),
       -AcGeVector3d::kZAxis, 50},
      {"line in a tilted plane", tiltedLine, tilted, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    db = std::make_unique<AcDbDatabase>(true, true);
    // Sampled before Add, which hands the entity to the database and closes it.
    const Shape want = Sample(c.source, 8);
    std::string pick = Add(c.source);
    auto run = Run("TPolyGlobleWidth_OLD\n" + pick + "\n\n\n");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run.transcript.find("操作不成功"), std::string::npos) << run.transcript;
    auto polylines = SavedOfClass<AcDbPolyline>();
    ASSERT_EQ(polylines.size(), 1u);
    const AcDbPolyline* pl = polylines[0];
    EXPECT_TRUE(pl->normal().isEqualTo(c.normal)) << pl->normal().x << "," << pl->normal().y << "," << pl->normal().z;
    // Holds exactly for the normals up and down the Z axis; the tilted ones have z near 0.7071 and
    // the upright circle 0.
    if (std::fabs(c.normal.z) == 1) {
      EXPECT_NEAR(pl->elevation(), c.elevation, 1e-9);
    }
    // Every point of the source lies on the polyline, and the ends agree.
    for (size_t i = 0; i < want.along.size(); ++i) {
      AcGePoint3d on;
      pl->getClosestPointTo(want.along[i], on);
      EXPECT_LT(on.distanceTo(want.along[i]), 1e-6) << "point " << i;
    }
    // The closest-point check would also pass for a polyline that is too long or runs backwards.
    // Comparing start with start and end with end rules both out.
    AcGePoint3d s, e, ws = want.along.front(), we = want.along.back();
    pl->getStartPoint(s);
    pl->getEndPoint(e);
    EXPECT_LT(s.distanceTo(ws), 1e-6);
    EXPECT_LT(e.distanceTo(we), 1e-6);
  }
}

// One end is at z = 0 and the other at z = 5, and a polyline has a single elevation. The line is
// refused with one message and the flat one in the same selection is still widened.
TEST_F(WidthPlane, ALineLeavingItsPlaneIsLeftAlone) {
  std::string slope = Add(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 5)));
  std::string flat = AddLine(0, 10, 10, 10);
  auto run = Run("TPolyGlobleWidth_OLD\n" + slope + " " + flat + "\n\n\n");
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(CountOf(run.transcript, "\n操作不成功!"), 1u) << run.transcript;
  auto* kept = Saved<AcDbLine>(slope);
  ASSERT_NE(kept, nullptr);
  EXPECT_TRUE(kept->endPoint().isEqualTo(AcGePoint3d(10, 0, 5)));
  EXPECT_EQ(SavedOfClass<AcDbPolyline>().size(), 1u);
}

// One selection holds a line from each space. The start points tell the results apart: (0, 0, 0)
// must turn up in paper space and (0, 10, 0) in model space.
TEST_F(WidthPlane, TheResultStaysInTheSpaceOfItsSource) {
  std::string inPaper = AddIn(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0)), db->paperSpaceId());
  std::string inModel = AddLine(0, 10, 10, 10);
  auto run = Run("TPolyGlobleWidth_OLD\n" + inPaper + " " + inModel + "\n\n\n");
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(Saved<AcDbLine>(inPaper), nullptr);
  auto paper = SavedPolylinesIn(saved->paperSpaceId());
  ASSERT_EQ(paper.size(), 1u);
  AcGePoint3d s;
  paper[0]->getStartPoint(s);
  EXPECT_TRUE(s.isEqualTo(AcGePoint3d(0, 0, 0)));
  auto model = SavedOfClass<AcDbPolyline>();
  ASSERT_EQ(model.size(), 1u);
  model[0]->getStartPoint(s);
  EXPECT_TRUE(s.isEqualTo(AcGePoint3d(0, 10, 0)));
}
}  // namespace
