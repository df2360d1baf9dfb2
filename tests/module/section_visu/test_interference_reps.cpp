// A kept section drawn by its interferences: filled or as contours by viewer and display mode,
// and the same picture after the document is saved and opened again.
#include <gtest/gtest.h>

#include <string>

#include "NUV3DBagRep.h"
#include "NUV3DCustomRep.h"
#include "NUV3DFaceGP.h"
#include "NUV3DPrimitives.h"
#include "NUVDocumentServices.h"
#include "NUVISiInterference.h"
#include "NUVISiSectionPlaneFactory.h"
#include "NUVIVisu.h"
#include "NUVSceneTraversal.h"
#include "NUVViewerSnapshot.h"
#include "NUVVisManager.h"
#include "NUVVisProperties.h"
#include "nuv/raster/image.h"
#include "visu_fixture.h"

namespace nuv_visu_test {
namespace {

// Numbers of filled faces and of polylines found in one representation, enough to tell a filled
// drawing from a contour drawing.
struct Drawn {
  int planarFaces = 0, polylines = 0;
};

// Walks the whole scene below rep and sorts each primitive by its dynamic type; other kinds are
// ignored.
Drawn Count(NUVRep* rep) {
  Drawn d;
  NUVTraverseScene(rep, [&](const NUVSceneItem& item) {
    if (dynamic_cast<const NUV3DPlanarFaceGP*>(item.primitive)) ++d.planarFaces;
    if (dynamic_cast<const NUV3DPolylineGP*>(item.primitive)) ++d.polylines;
  });
  return d;
}

// Builds through the interface of the chosen viewer, the review one or the 3D one. An object that
// does not offer that interface gives null, which the callers check.
NUVVar<NUVRep> Build(NUVBaseUnknown* o, bool review) {
  if (!review) {
    NUVI3DGeoVisu_var v(o);
    return v ? NUVVar<NUVRep>::Adopt(v->BuildRep()) : nullptr;
  }
  NUVIZEBGeoVisu_var v(o);
  return v ? NUVVar<NUVRep>::Adopt(v->BuildRep()) : nullptr;
}

// Provides a kept section with two interferences, one per record: a plain red square, and a blue
// square with a hole. Creating them from the contours has to come after the records are set, since
// they are made from those records.
class InterferenceReps : public VisuTest {
 protected:
  void SetUp() override {
    VisuTest::SetUp();
    plane_ = NewPlane();
    ASSERT_TRUE(plane_);
    result_ = ResultOf(plane_);
    ASSERT_TRUE(result_);
    Place(plane_, NUVMathPoint(0, 0, 0), NUVMathVector(1, 0, 0), NUVMathVector(0, 1, 0));
    Record a, b;
    a.polylines = {Square(0, 0, 10)};
    a.red = 200, a.green = 0, a.blue = 0;
    // The hole spans 23 to 27 in x inside an outline from 20 to 30. This interference therefore
    // fills as one face but draws as two polylines.
    b.polylines = {Square(20, 0, 10), Square(23, 3, 4, 0, true)};
    b.red = 0, b.green = 0, b.blue = 200;
    SetRecords(result_, {a, b});
    ASSERT_EQ(result_->CreateInterferencesFromContours(), S_OK);
    // Interferences are numbered from 1 in the result, but from 0 in the vector that the tests
    // use.
    for (int k = 1; k <= 2; ++k) {
      NUVISiInterference_var i;
      ASSERT_EQ(result_->GetInterference(k, i), S_OK);
      interferences_.push_back(i);
    }
  }
  NUVISiSectionPlane_var plane_;
  NUVISiSectionResult_var result_;
  std::vector<NUVISiInterference_var> interferences_;
};

TEST_F(InterferenceReps, FilledOrContoursByViewerAndDisplayMode) {
  struct Case {
    const char* name;
    // In the 3D viewer a fill needs cut3D 1, style 1 and volume 0, whatever the fill mode; in the
    // review viewer the fill mode decides. The rows set the settings of the other viewer to the
    // opposite answer, so reading the wrong one fails. Row one, for example, has fill 0 and must
    // still be filled.
    int cut3D, style, volume, fill;
    int kindOfSecond;  // the second interference's kind in its result
    bool review;
    int faces[2];
  };
  const Case cases[] = {
      {"3D, cut on, plane, no volume cut: filled", 1, 1, 0, 0, 0, false, {1, 1}},
      {"3D, cut off: contours", 0, 1, 0, 1, 0, false, {0, 0}},
      {"3D, a slice: contours", 1, 2, 0, 1, 0, false, {0, 0}},
      {"3D, volume cut: contours", 1, 1, 1, 1, 0, false, {0, 0}},
      {"review, fill mode on: filled", 0, 1, 0, 1, 0, true, {1, 1}},
      {"review, fill mode off: contours", 1, 1, 0, 0, 0, true, {0, 0}},
      {"review, kind 2: contours though filled", 0, 1, 0, 1, 2, true, {1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    plane_->Set3DCutMode(c.cut3D);
    plane_->SetSectionStyle(c.style);
    plane_->SetVolumeCutMode(c.volume);
    result_->SetFillMode(c.fill);
    // One kind per interference, in their order. The first stays 0, so the last row shows that
    // kind 2 turns off the fill of its own interference and leaves the neighbour filled.
    NUVRawCollint kinds;
    kinds.Append(0);
    kinds.Append(c.kindOfSecond);
    result_->SetRepType(kinds);
    for (int k = 0; k < 2; ++k) {
      NUVVar<NUVRep> rep = Build(interferences_[std::size_t(k)].get(), c.review);
      ASSERT_TRUE(rep);
      const Drawn d = Count(rep.get());
      EXPECT_EQ(d.planarFaces, c.faces[k]) << "interference " << k;
      // Polylines are counted only for contour drawings: one for the plain square, two for the
      // square with the hole.
      if (c.faces[k] == 0) {
        EXPECT_EQ(d.polylines, k == 0 ? 1 : 2) << "interference " << k;
      }
    }
  }
}

TEST_F(InterferenceReps, SavedAndOpenedAgainDrawsTheSamePicture) {
  result_->SetFillMode(1);
  NUVSnapshotView view;
  // The review interface makes the picture depend on the fill mode set above, so that mode has to
  // survive the save too.
  view.visuInterface = &IID_NUVIZEBGeoVisu;
  view.width = 320;
  view.height = 200;
  view.sight = NUVMathVector(0, 0, -1);
  view.up = NUVMathVector(0, 1, 0);
  const std::string before = (root_ / "before.png").string();
  const std::string after = (root_ / "after.png").string();
  std::string why;
  ASSERT_EQ(NUVWriteSnapshot({result_.get()}, view, before, &why), S_OK) << why;

  const std::string file = (root_ / "kept.nuvdoc").string();
  ASSERT_EQ(NUVDocumentServices::SaveAs(doc_, file.c_str()), S_OK);
  // All handles into the document are dropped before it is removed. The second picture can then
  // come only from what the file holds, not from objects left in memory.
  interferences_.clear();
  result_ = nullptr;
  plane_ = nullptr;
  NUVDocumentServices::Remove(doc_);
  doc_ = nullptr;
  ASSERT_EQ(NUVDocumentServices::Open(file.c_str(), doc_), S_OK);
  NUVISiSectionPlaneFactory_var factory(static_cast<NUVBaseUnknown*>(doc_));
  ASSERT_TRUE(factory);
  NUVListValNUVBaseUnknown_var results;
  factory->ListSectionResults(results);
  ASSERT_EQ(results.Size(), 1);
  // The list counts from 1, so its single entry is at index 1.
  result_ = NUVISiSectionResult_var(results[1].get());
  ASSERT_TRUE(result_);
  ASSERT_EQ(result_->GetNbInterferences(), 2);
  ASSERT_EQ(result_->GetNbContours(), 0) << "drawn from the interferences alone";
  ASSERT_EQ(NUVWriteSnapshot({result_.get()}, view, after, &why), S_OK) << why;

  nuv::raster::Image a, b;
  ASSERT_TRUE(nuv::raster::ReadPNG(before, &a).ok());
  ASSERT_TRUE(nuv::raster::ReadPNG(after, &b).ok());
  // Equal sizes must be certain before the loop, which uses one index for both images.
  ASSERT_EQ(a.pixels.size(), b.pixels.size());
  // Two blank pictures would also agree. The exact fill colours are counted as well, to show that
  // both products were really drawn.
  int red = 0, blue = 0, differ = 0;
  for (std::size_t i = 0; i < a.pixels.size(); ++i) {
    const auto& p = a.pixels[i];
    red += p.r == 200 && p.g == 0 && p.b == 0 ? 1 : 0;
    blue += p.r == 0 && p.g == 0 && p.b == 200 ? 1 : 0;
    differ += p == b.pixels[i] ? 0 : 1;
  }
  EXPECT_GT(red, 1000) << "the first product's fill";
  EXPECT_GT(blue, 1000) << "the second product's fill";
  EXPECT_EQ(differ, 0);
}

}  // namespace
}  // namespace nuv_visu_test

namespace nuv_visu_test {
namespace {

TEST_F(InterferenceReps, AColourSetOnTheResultReachesEveryLineOfItsInterferences) {
  // With the 3D cut off the interferences are drawn as contours, which gives the test lines to
  // look at.
  plane_->Set3DCutMode(0);
  NUVIVisProperties_var vp(result_.get());
  ASSERT_TRUE(vp);
  NUVVisPropertiesValues green;
  // Neither record has any green in its colour, so a green of 180 can only come from the property
  // set here.
  green.SetColor(0, 180, 0);
  ASSERT_EQ(vp->SetPropertiesAtt(green, NUVPropertyColor, NUVGeomLine), S_OK);
  // The interferences' representations built from then on carry the result's colour.
  std::vector<NUVVar<NUVRep>> reps;
  for (const auto& i : interferences_) {
    NUVI3DGeoVisu_var visu(i.get());
    ASSERT_TRUE(visu);
    reps.emplace_back(visu->RebuildRep());
  }
  for (const auto& rep : reps) {
    int lines = 0;
    NUVTraverseScene(rep.get(), [&](const NUVSceneItem& item) {
      // Leaves this callback for primitives that are not lines; the traversal itself goes on.
      if (!dynamic_cast<const NUV3DPolylineGP*>(item.primitive)) return;
      ++lines;
      int r, g, b, a;
      item.attributes.GetColorRGBA(r, g, b, a);
      EXPECT_EQ(item.attributes.GetColor(), 255u);
      EXPECT_EQ(r, 0);
      EXPECT_EQ(g, 180);
    });
    // Without this check a scene with no lines would pass, because the colour checks above would
    // not run.
    EXPECT_GT(lines, 0);
  }
  // The interferences keep the colour in their own visual properties.
  for (const auto& i : interferences_) {
    NUVIVisProperties_var ivp(i.get());
    NUVVisPropertiesValues stored;
    ASSERT_EQ(ivp->GetPropertiesAtt(stored, NUVPropertyColor, NUVGeomLine), S_OK);
    int r = -1, g = -1, b = -1;
    ASSERT_EQ(stored.GetColor(r, g, b), S_OK);
    EXPECT_EQ(g, 180);
  }
}

TEST_F(InterferenceReps, AColourSetOnTheResultChangesTheShownRepresentationsInPlace) {
  plane_->Set3DCutMode(0);
  std::vector<NUVRep*> shown;
  for (const auto& i : interferences_) {
    // The manager builds these representations, and GiveRep is expected to hand back the same
    // ones. Their addresses are kept to notice a rebuild later.
    NUVRep* rep =
        NUVVisManager::GetVisManager()->BuildRep(NUVModelIdentificator(i.get()), IID_NUVI3DGeoVisu);
    ASSERT_NE(rep, nullptr);
    shown.push_back(rep);
  }
  NUVIVisProperties_var vp(result_.get());
  ASSERT_TRUE(vp);
  NUVVisPropertiesValues green;
  green.SetColor(0, 180, 0);
  ASSERT_EQ(vp->SetPropertiesAtt(green, NUVPropertyColor, NUVGeomLine), S_OK);
  for (const auto& i : interferences_) {
    NUVI3DGeoVisu_var visu(i.get());
    // The index comes from the element's address, which works because a vector is contiguous and i
    // is a reference. Taking i by value would break it.
    ASSERT_EQ(visu->GiveRep(), shown[std::size_t(&i - &interferences_[0])]) << "not rebuilt";
  }
  // These are the pointers taken before the colour was set, so the green must have been written
  // into the existing representations.
  for (NUVRep* rep : shown) {
    int lines = 0;
    NUVTraverseScene(rep, [&](const NUVSceneItem& item) {
      if (!dynamic_cast<const NUV3DPolylineGP*>(item.primitive)) return;
      ++lines;
      int r, g, b, a;
      item.attributes.GetColorRGBA(r, g, b, a);
      EXPECT_EQ(r, 0);
      EXPECT_EQ(g, 180);
    });
    EXPECT_GT(lines, 0);
  }
}

}  // namespace
}  // namespace nuv_visu_test
