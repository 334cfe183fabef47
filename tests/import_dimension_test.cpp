// Dimensions rebuilt from their measured points; those that cannot be
// measured build nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>

#include "import/entity_builder.h"
#include "import_fixture.h"
#include "kernel/dbconfig.h"
#include "kernel/dbdimension.h"
#include "support/host_run.h"
#include "win/format.h"
#include "win/wstr.h"

using namespace importtest;

namespace {
// Writes QRN_DIMENSION2 elements as text, has them built into TDbDimension2 entities and checks
// what is derived from the measured points: segments, rotation, radius and the place of the
// dimension line. Dimension puts extra ahead of the points and numbers these from Point_1.
// Dim::Build calls the builder directly and keeps the result in list_, so a returned pointer is
// good until the next Build. Elements with nothing to measure, or of another type, must leave that
// list empty. The last test goes through the console host, reads the saved DXF back and has the
// Python library ezdxf audit it.
std::wstring Dimension(const wchar_t* type, const std::vector<const wchar_t*>& points, const std::wstring& extra = L"") {
  std::wstring xml = L"<QRN_DIMENSION2><DimParameter><DimType>" + std::wstring(type) + L"</DimType>" + extra;
  for (size_t i = 0; i < points.size(); ++i)
    xml += win::Format(L"<Point_%d>%s</Point_%d>", static_cast<int>(i + 1), points[i], static_cast<int>(i + 1));
  return xml + L"</DimParameter></QRN_DIMENSION2>";
}

class Dim : public ImportTest {
 protected:
  // The entity belongs to list_, not to the caller. A second Build replaces the list, so an
  // earlier pointer may be used after it only if the list was moved away first, as
  // ElementTextsBuildTheSameDimension does.
  TDbDimension2* Build(const std::wstring& xml, double z = 0.0) {
    std::vector<int> related;
    list_ = BuildArchEntities(builder_, L"QRN_DIMENSION2", ParseElement(xml), related, z);
    EXPECT_LE(list_.size(), 1u);
    return list_.empty() ? nullptr : TDbDimension2::cast(list_[0].get());
  }
  void TearDown() override {
    // Members are destroyed with the fixture object, which is after TearDown. Without this line
    // the entities would outlive what ImportTest::TearDown takes down.
    list_.clear();
    ImportTest::TearDown();
  }
  CXmlEntityBuilder builder_;
  XmlEntityList list_;
};

TEST_F(Dim, LinearChainsAlongTheirPoints) {
  const std::wstring up = L"<DimDirection>0,1,0</DimDirection><DimLeadLen>600</DimLeadLen>";
  TDbDimension2* dim = Build(Dimension(L"直线标注", {L"0,0,0", L"1000,0,0", L"2500,0,0"}, up), 500.0);
  ASSERT_TRUE(dim);
  // Points at x 0, 1000 and 2500 give 1000 - 0 and 2500 - 1000.
  EXPECT_EQ(dim->GetSegments(), (std::vector<double>{1000.0, 1500.0}));
  EXPECT_DOUBLE_EQ(dim->GetRotation(), 0.0);
  // The distance is asked of the entity, not taken to be DimLeadLen's 600. The location then has
  // to lie that far from the first point along the direction 0,1,0.
  const double d = dim->GetDist2DimLine(0);
  EXPECT_TRUE(dim->GetLocation() == TADSGePoint3d(0, d, 0));  // z not applied
  EXPECT_TRUE(dim->GetFixLinePos() == TADSGePoint3d(0, d, 0));
  EXPECT_TRUE(dim->GetDimLinePos() == TADSGePoint3d(0, 0, 0));
  EXPECT_STREQ(dim->layer(), LAY_DIM);
  EXPECT_EQ(dim->GetStyleName(), L"QRN_DIM_LINE");
  EXPECT_FALSE(dim->IsArcDimension());

  // The points now run along Y and the rotation follows them. The direction 0,1,0 is parallel to
  // the points here, and that does not stop the build.
  dim = Build(Dimension(L"直线标注", {L"0,0,0", L"0,1000,0"}, up));
  ASSERT_TRUE(dim);
  EXPECT_DOUBLE_EQ(dim->GetRotation(), M_PI / 2);
  // A middle point above another keeps a segment of no length.
  dim = Build(Dimension(L"直线标注", {L"0,0,0", L"0,0,3000", L"1000,0,0"}, up));
  ASSERT_TRUE(dim);
  // Lengths are taken in plan: the middle point is 3000 above the first, yet the segment between
  // them is 0.
  EXPECT_EQ(dim->GetSegments(), (std::vector<double>{0.0, 1000.0}));
}

TEST_F(Dim, ArcAndAngularDimensions) {
  // A quarter circle of radius 1000 about the origin, from the X axis to the Y axis.
  const std::vector<const wchar_t*> quarter = {L"1000,0,0", L"0,1000,0"};
  const std::wstring about = L"<DimCenter>0,0,0</DimCenter><DimDirection>1</DimDirection>";
  // The offsets grow with the plot scale, so the expected values are worked out from it instead of
  // being fixed numbers.
  const double scale = DocGetPScale();
  // 弧长标注 and 弧线标注 come to the same thing, an arc length dimension; 角度标注 gives an angular one. The
  // two flags exclude each other.
  struct Case {
    const wchar_t* type;
    int angular, arcLength;
  } cases[] = {{L"角度标注", 1, 0}, {L"弧长标注", 0, 1}, {L"弧线标注", 0, 1}};
  for (const Case& c : cases) {
    TDbDimension2* dim = Build(Dimension(c.type, quarter, about), 500.0);
    ASSERT_TRUE(dim) << win::Utf8FromWide(c.type);
    EXPECT_EQ(dim->IsAngular(), c.angular);
    EXPECT_EQ(dim->IsDimArcLen(), c.arcLength);
    EXPECT_NEAR(dim->GetObjRadius(), 1000.0, 1e-9);
    // Not moved: the kernel's radius, the plot scale's 8 beyond the arc.
    EXPECT_NEAR(dim->GetDimRadius(), 1000.0 + scale * 8.0, 1e-9);
    ASSERT_EQ(dim->GetSegments().size(), 1u);
    // The segment is the arc along the dimension line, not along the measured points. For a scale
    // of 100 that is pi/2 × 1800, about 2827.4, where the measured arc would give about 1570.8.
    EXPECT_NEAR(dim->GetSegments()[0], M_PI / 2 * (1000.0 + scale * 8.0), 1e-6);
    EXPECT_NEAR(dim->GetRotation(), M_PI / 2, 1e-12);
    // The location's x is just 2 × scale beyond the measured radius, short of the dimension line
    // at 8 × scale: 1200 against 1800 for a scale of 100.
    EXPECT_NEAR(dim->GetLocation().x, 1000.0 + scale * 2.0, 1e-9);
    EXPECT_DOUBLE_EQ(dim->GetLocation().z, 0.0);
    EXPECT_EQ(dim->GetStyleName(), L"QRN_DIM_ARC");
  }
  // Moved inward by the dimension line's grip: to r - min(8 s, r / 3).
  TDbDimension2* dim = Build(Dimension(L"弧长标注", quarter, L"<DimCenter>0,0,0</DimCenter>"));
  ASSERT_TRUE(dim);
  // The element has no DimDirection, and the line lands on the inner side. For a scale of 100, 8 s
  // is 800 but r / 3 is 333.3, so the smaller one wins and the radius is 666.7. Below a scale of
  // about 41.7 it is 8 s that counts.
  EXPECT_NEAR(dim->GetDimRadius(), 1000.0 - std::min(scale * 8.0, 1000.0 / 3.0), 1e-6);
}

TEST_F(Dim, WhatCannotBeMeasuredBuildsNothing) {
  const std::wstring up = L"<DimDirection>0,1,0</DimDirection><DimLeadLen>600</DimLeadLen>";
  const std::wstring about = L"<DimCenter>0,0,0</DimCenter>";
  // Linear points are judged in plan, so 0,0,0 and 0,0,3000 coincide. For arcs, 1000,0,0 and
  // 2000,0,0 lie on one ray from the centre and enclose no angle. The type must match exactly: the
  // last case differs from a good one by a trailing space.
  struct Case {
    std::wstring xml;
    const char* why;
  } cases[] = {
      {Dimension(L"直线标注", {L"0,0,0"}, up), "one point"},
      {Dimension(L"直线标注", {}, up), "no point"},
      {Dimension(L"直线标注", {L"0,0,0", L"0,0,3000"}, up), "the ends share their plan position"},
      {Dimension(L"直线标注", {L"5,5,0", L"5,5,0", L"5,5,0"}, up), "coincident points"},
      {Dimension(L"直线标注", {L"0,0,0", L"1000,0,0"}, L"<DimDirection>0,0,0</DimDirection>"), "no direction"},
      {Dimension(L"直线标注", {L"0,0,0", L"1000,0,0"}), "direction missing"},
      {Dimension(L"角度标注", {L"1000,0,0"}, about), "one point"},
      {Dimension(L"角度标注", {L"0,0,0", L"0,1000,0"}, about), "a point on the centre"},
      {Dimension(L"弧长标注", {L"1000,0,0", L"1000,0,0"}, about), "no angle"},
      {Dimension(L"弧长标注", {L"1000,0,0", L"2000,0,0"}, about), "no angle"},
      {Dimension(L"半径标注", {L"1000,0,0", L"0,1000,0"}, about), "another type"},
      {Dimension(L"直线标注 ", {L"0,0,0", L"1000,0,0"}, up), "another type"},
  };
  for (const Case& c : cases) EXPECT_EQ(Build(c.xml), nullptr) << c.why;
}

// What a dimension writes for the export builds the same dimension again.
TEST_F(Dim, ElementTextsBuildTheSameDimension) {
  // The second has no DimLeadLen, and the last has a middle point at 45 degrees, 1000 × cos 45° =
  // 707.1067..., so that a chain along an arc is covered too.
  const std::wstring xmls[] = {
      Dimension(L"直线标注", {L"0,0,0", L"1000,0,0", L"2500,0,0"},
                L"<DimDirection>0,1,0</DimDirection><DimLeadLen>600</DimLeadLen>"),
      Dimension(L"直线标注", {L"0,0,0", L"0,1000,0"}, L"<DimDirection>-1,0,0</DimDirection>"),
      Dimension(L"角度标注", {L"1000,0,0", L"0,1000,0"}, L"<DimCenter>0,0,0</DimCenter><DimDirection>1</DimDirection>"),
      Dimension(L"弧长标注", {L"1000,0,0", L"707.10678118654755,707.10678118654755,0", L"0,1000,0"},
                L"<DimCenter>0,0,0</DimCenter><DimDirection>1</DimDirection>"),
  };
  for (const std::wstring& xml : xmls) {
    TDbDimension2* first = Build(xml);
    ASSERT_TRUE(first) << win::Utf8FromWide(xml);
    // A default matrix is the identity, so the text keeps the drawing's own coordinates and can go
    // straight back into Build.
    const CString text = first->GetXmlText(AcGeMatrix3d());
    // Build is about to replace list_. Moving it into kept keeps first alive for the comparisons
    // that follow.
    XmlEntityList kept = std::move(list_);
    TDbDimension2* second = Build(text.GetString());
    ASSERT_TRUE(second) << win::Utf8FromWide(text.GetString());
    // Written, built and written again, the text must not change. It is not compared with the
    // input, which may be worded differently.
    EXPECT_EQ(win::Utf8FromWide(second->GetXmlText(AcGeMatrix3d()).GetString()), win::Utf8FromWide(text.GetString()));
    // The loop below indexes both vectors by the size of the first, so the sizes have to agree
    // before it runs.
    ASSERT_EQ(first->GetSegments().size(), second->GetSegments().size());
    for (size_t i = 0; i < first->GetSegments().size(); ++i)
      EXPECT_NEAR(first->GetSegments()[i], second->GetSegments()[i], 1e-6);
  }
}
}  // namespace

// Through the console host, saved as DXF and read back; the reader we did
// not write audits the drawing clean.
TEST(DimensionImport, ThroughTheHostAndBackFromDxf) {
  qztest::TempProfile profile;
  const std::wstring elements =
      Dimension(L"直线标注", {L"0,0,0", L"1000,0,0", L"2500,0,0"},
                L"<DimDirection>0,1,0</DimDirection><DimLeadLen>600</DimLeadLen>") +
      Dimension(L"角度标注", {L"1000,0,0", L"0,1000,0"}, L"<DimCenter>0,0,0</DimCenter>") +
      Dimension(L"直线标注", {L"0,0,0"}, L"<DimDirection>0,1,0</DimDirection>");  // not rebuilt
  profile.WriteFile("drives/c/in/d.xml", win::GbkFromWide(DocumentXml(FloorXml(1, {{1}}), CollectionXml(1, elements))));
  auto run = qztest::RunCadhost(profile, "TImportXml\nC:\\in\\d.xml\nSAVEAS\nC:\\in\\d.dxf\n");
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  // The element with a single point is the one counted here; the other two must come back from the
  // file.
  EXPECT_NE(run.transcript.find("未重建的对象 1 个：未生成实体 1 个。"), std::string::npos) << run.transcript;
  AcDbDatabase db(false, true);
  int chains = 0, angular = 0;
  // Entities that are not dimensions are passed over, and the counters after the loop make sure
  // that both kinds were met.
  for (AcDbObjectId id : ReadSavedModelSpace(db, profile, "drives/c/in/d.dxf")) {
    AcDbEntity* e = nullptr;
    ASSERT_EQ(acdbOpenObject(e, id, AcDb::kForRead), Acad::eOk);
    if (auto* dim = TDbDimension2::cast(e)) {
      EXPECT_STREQ(e->layer(), LAY_DIM);
      if (dim->IsAngular()) {
        ++angular;
        EXPECT_NEAR(dim->GetObjRadius(), 1000.0, 1e-9);
      } else {
        ++chains;
        EXPECT_EQ(dim->GetSegments(), (std::vector<double>{1000.0, 1500.0}));
      }
    }
    e->close();
  }
  EXPECT_EQ(chains, 1);
  EXPECT_EQ(angular, 1);

  // Takes the first interpreter that can import ezdxf, which need not be the first one found. If
  // neither can, the test fails instead of being skipped.
  std::string python;
  for (const char* candidate : {"python3", "/usr/bin/python3"})
    if (python.empty() && std::system((std::string(candidate) + " -c 'import ezdxf' >/dev/null 2>&1").c_str()) == 0)
      python = candidate;
  ASSERT_FALSE(python.empty()) << "python3 with ezdxf is needed";
  const auto script = profile.path() / "check.py";
  // The stream is a temporary and closes at the end of this statement, so the script is complete
  // on disk before Python opens it. It prints one line for each audit error, each repair and each
  // dimension, then the names of the dimension styles.
  std::ofstream(script) << "import sys, math, ezdxf\n"
                           "doc = ezdxf.readfile(sys.argv[1])\n"
                           "auditor = doc.audit()\n"
                           "for e in auditor.errors: print('ERROR', e.message)\n"
                           "for e in auditor.fixes: print('FIXED', e.message)\n"
                           "for e in doc.modelspace().query('QRN_DIMENSION2'):\n"
                           "    values = [t.value for t in e.xtags.subclasses[-1] if t.code in (40, 41, 42, 43, 50)]\n"
                           "    print('DIM', all(math.isfinite(v) for v in values), len(values))\n"
                           "print('STYLES', ' '.join(sorted(s.dxf.name for s in doc.dimstyles)))\n";
  // Standard error is joined to the output, as that is where Python writes the traceback searched
  // for below.
  const std::string command =
      python + " '" + script.string() + "' '" + (profile.path() / "drives/c/in/d.dxf").string() + "' 2>&1";
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    pclose(p);
  }
  EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;
  EXPECT_EQ(out.find("FIXED"), std::string::npos) << out;
  EXPECT_EQ(out.find("Traceback"), std::string::npos) << out;
  // An empty output would pass the three checks above. This count and the style names are what
  // prove that the script ran and saw both dimensions.
  EXPECT_EQ(qztest::CountOf(out, "DIM True"), 2u) << out;
  EXPECT_NE(out.find("QRN_DIM_ARC"), std::string::npos) << out;
  EXPECT_NE(out.find("QRN_DIM_LINE"), std::string::npos) << out;
}
