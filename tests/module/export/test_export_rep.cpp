// A result's 3D representation into a part: wires on fitted curves, points, colours, failures.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "../section_model/section_fixture.h"
#include "NUV3DBagRep.h"
#include "NUV3DCustomRep.h"
#include "NUV3DPrimitives.h"
#include "NUV3DSimpleReps.h"
#include "NUVISiInterference.h"
#include "NUVISiInterferenceFactory.h"
#include "NUVPartModeler.h"
#include "NUVSiLaExportRepToPart.h"

namespace {

using namespace nuv_test;

// A bag with a custom rep (one circle polyline of radius 40, one polyline of points closer than
// 0.01 to each other) in colour rgb, and a point rep.
NUV3DBagRep* Bag(unsigned r, unsigned g, unsigned b, std::vector<float>& circle) {
  // The bag comes back with the reference made by new still held, so each test ends with Destroy
  // on it; the children's own references are released here once a parent has taken them.
  auto* bag = new NUV3DBagRep();
  // 33 points for 32 steps: i = 0 gives (40, 0, 7), i = 8 gives (0, 40, 7) and i = 32 comes back
  // to the start, which closes the polyline. Values are appended, so circle must be empty on entry
  // for point i to lie at index 3 * i.
  for (int i = 0; i <= 32; ++i) {
    const double a = 2 * M_PI * i / 32;
    circle.insert(circle.end(), {float(40 * std::cos(a)), float(40 * std::sin(a)), 7.0f});
  }
  NUVGraphicAttributeSet attribute;
  attribute.SetColorRGBA(r, g, b, 255);
  NUVGraphicPrimitive* poly = new NUV3DPolylineGP(circle.data(), 33);
  auto* custom = new NUV3DCustomRep(poly, attribute);
  poly->Release();  // the rep holds it
  // Steps of 0.005 and 0.004, 0.009 from end to end, so no two of the three points are 0.01 apart.
  const float tiny[9] = {0, 0, 0, 0.005f, 0, 0, 0.009f, 0, 0};
  NUVGraphicPrimitive* dense = new NUV3DPolylineGP(tiny, 3);
  custom->AddGP(dense, attribute);
  dense->Release();
  bag->AddChild(custom);
  custom->Release();
  auto* point = new NUV3DPointRep(NUVMathPointf(1, 2, 3));
  bag->AddChild(point);
  point->Release();
  return bag;
}

TEST_F(SectionTest, RepresentationBecomesWiresOnFittedCurvesAndPoints) {
  std::vector<float> circle;
  NUV3DBagRep* bag = Bag(0, 0, 0, circle);
  NUVDocument* doc = nullptr;
  // doc is null on entry, so the export makes a document and hands it back; the 3 turns up in its
  // name.
  ASSERT_EQ(ExportResultToPart(bag, 3, doc), S_OK);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(std::string(doc->GetDocId()->GetName().CastToCharPtr()), "SectionResult3.NUVPart");
  NUVPrtPart* part = NUVPartModeler::GetPart(doc);
  ASSERT_EQ(part->sets.size(), 1u);
  const NUVPrtSet& set = part->sets[0];
  ASSERT_EQ(set.points.size(), 1u);
  // Exact comparison works because 1, 2 and 3 have no rounding error as floats.
  EXPECT_EQ(set.points[0], (std::array<double, 3>{1, 2, 3}));
  ASSERT_EQ(set.wireFeatures.size(), 1u);
  // The dense polyline gives no wire; black becomes white.
  ASSERT_EQ(set.wireFeatures[0].wires.size(), 1u);
  EXPECT_EQ(set.wireFeatures[0].rgb, (std::array<int, 3>{255, 255, 255}));
  // The circle has no corners: one curve.
  ASSERT_EQ(set.wireFeatures[0].wires[0].edges.size(), 1u);
  const NUVBSplineCurve& c = set.wireFeatures[0].wires[0].edges[0];
  // Knot i is paired with source point i, so the curve must pass through the points it was fitted
  // on: at i = 8 the expected value is (0, 40). Floats near 40 lie about 4e-6 apart, so 1e-5
  // leaves only a few steps of rounding.
  for (std::size_t i = 0; i < c.knots.size(); ++i) {
    const auto p = c.Evaluate(c.knots[i]);
    EXPECT_NEAR(p[0], circle[3 * i], 1e-5);
    EXPECT_NEAR(p[1], circle[3 * i + 1], 1e-5);
  }
  // A second export into the same part adds a set.
  ASSERT_EQ(ExportResultToPart(bag, 4, doc), S_OK);
  // The part pointer taken before the second export still shows the change, since a non-null doc
  // is filled further and not replaced.
  EXPECT_EQ(part->sets.size(), 2u);
  // The name was fixed by the first export; the index 4 does not rename the document.
  EXPECT_EQ(std::string(doc->GetDocId()->GetName().CastToCharPtr()), "SectionResult3.NUVPart");
  NUVDocumentServices::Remove(doc);
  bag->Destroy();
}

TEST_F(SectionTest, ColouredRepresentationKeepsItsColourAndEmptyBagsFail) {
  std::vector<float> circle;
  NUV3DBagRep* bag = Bag(10, 200, 30, circle);
  NUVDocument* doc = nullptr;
  ASSERT_EQ(ExportResultToPart(bag, 1, doc), S_OK);
  // The three channels have different values, so a swapped channel would show.
  EXPECT_EQ(NUVPartModeler::GetPart(doc)->sets[0].wireFeatures[0].rgb,
            (std::array<int, 3>{10, 200, 30}));
  NUVDocumentServices::Remove(doc);
  bag->Destroy();

  // Listed after the first document is removed, so the two sizes differ only if a failing export
  // leaves a document open.
  NUVListPtr<NUVDocument> before, after;
  NUVDocumentServices::ListOpenDocuments(before);
  auto* empty = new NUV3DBagRep();
  NUVDocument* none = nullptr;
  EXPECT_EQ(ExportResultToPart(empty, 1, none), E_FAIL);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(ExportResultToPart(nullptr, 1, none), E_FAIL);
  NUVDocumentServices::ListOpenDocuments(after);
  EXPECT_EQ(after.Size(), before.Size());
  empty->Destroy();
}

// The given representation is exported and the result's display states come back.
TEST_F(SectionTest, ExportRepToPartRestoresFillAndCut) {
  NUVISiSectionPlane_var plane = NewPlane("R");
  NUVISiSectionResult_var r = NewResult(plane);
  // Cut and fill mode are set before the export so that there is a state to bring back.
  ASSERT_EQ(plane->Set3DCutMode(1), S_OK);
  r->SetFillMode(1);
  std::vector<float> circle;
  NUV3DBagRep* bag = Bag(1, 2, 3, circle);
  NUVDocument* doc = nullptr;
  ASSERT_EQ(r->ExportRepToPart(doc, bag), S_OK);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(std::string(doc->GetDocId()->GetName().CastToCharPtr()), "SectionResult1.NUVPart");
  EXPECT_EQ(plane->Get3DCutMode(), 1);
  EXPECT_EQ(r->GetFillMode(), 1);
  NUVDocumentServices::Remove(doc);
  bag->Destroy();
}

// Interferences get back the state each had (not 13 for all); state 14 stays untouched.
TEST_F(SectionTest, ExportRepToPartGivesEachInterferenceItsOwnStateBack) {
  NUVISiSectionPlane_var plane = NewPlane("S");
  NUVISiSectionResult_var r = NewResult(plane);
  NUVISiInterferenceFactory_var factory(r.get());
  ASSERT_TRUE(factory);
  const int states[3] = {5, 14, 13};
  std::vector<NUVISiInterference_var> list;
  for (int state : states) {
    std::vector<double> c{0, 0, 0, 1, 0, 0, 1, 1, 0};
    // One polyline of 3 points needs 9 coordinates; counts holds the number of doubles, not of
    // points.
    std::vector<int> ppp{3};
    int zero = 0;
    double* coords[1] = {c.data()};
    int counts[1] = {int(c.size())};
    int* polylines[1] = {ppp.data()};
    int polylineCounts[1] = {1};
    NUVISpecObject_var f =
        factory->CreateInterference("", 1, nullptr, nullptr, 1, &zero, coords, counts, polylines,
                                    polylineCounts, nullptr, nullptr, nullptr, 1, 2, 3, nullptr);
    NUVISiInterference_var i(f.get());
    ASSERT_TRUE(i);
    ASSERT_EQ(r->AddObject(NUVBaseUnknown_var(f.get()), 0), S_OK);
    ASSERT_EQ(i->SetState(state), S_OK);
    list.push_back(i);
  }
  NUVListValNUVISpecObject_var held;
  int count = 0;
  // All three must be held by the result; states of interferences outside it would prove nothing
  // about the export.
  ASSERT_EQ(r->GetInterferences(held, count), S_OK);
  ASSERT_EQ(count, 3);
  r->SetFillMode(1);
  std::vector<float> circle;
  NUV3DBagRep* bag = Bag(1, 2, 3, circle);
  NUVDocument* doc = nullptr;
  ASSERT_EQ(r->ExportRepToPart(doc, bag), S_OK);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(list[std::size_t(k)]->GetState(), states[k]) << k;
  EXPECT_EQ(r->GetFillMode(), 1);
  NUVDocumentServices::Remove(doc);
  bag->Destroy();
}

}  // namespace
