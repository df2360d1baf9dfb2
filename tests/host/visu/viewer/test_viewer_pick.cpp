// Picking: the ray through a screen position finds the representation, the point and the normal.
#include <gtest/gtest.h>

#include <numbers>

#include "NUV3DBagRep.h"
#include "NUVPickPath.h"
#include "NUVViewer.h"
#include "viewer_fixture.h"

namespace {

struct PickScene {
  NUV3DViewer* viewer = new NUV3DViewer("pick", 200, 200);
  PickScene() { LookDown(*viewer, 50, 50, 100); }
  ~PickScene() { viewer->Release(); }
  std::unique_ptr<NUVPickPath> At(double x, double y, double z = 0) {
    return viewer->PickAt(ScreenOf(*viewer, NUVMathPoint(x, y, z)));
  }
};

TEST(ViewerPick, FindsTheFaceThePointAndTheNormal) {
  PickScene s;
  auto* bag = new NUV3DBagRep();
  bag->SetMatrix(NUV4x4Matrix::Translation(NUVMathVector(0, 0, 7)));
  auto* face = NewSquareFace(10, 10, 80, 0, 30, Colored(255, 0, 0));
  bag->AddChild(face);
  s.viewer->AddRep(bag);

  auto p = s.At(20, 60, 7);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->GetHitKind(), NUVPickPath::Hit::kFace);
  ASSERT_EQ(p->GetSize(), 2);
  EXPECT_EQ(p->GetRep(0), bag);
  EXPECT_EQ(p->GetLeafRep(), face);
  NUVMathPoint q;
  NUVMathVector n;
  ASSERT_TRUE(p->GetGlobalIntersection(q));
  ASSERT_TRUE(p->GetGlobalNormal(n));
  EXPECT_NEAR(q.x, 20, 1e-9);
  EXPECT_NEAR(q.y, 60, 1e-9);
  EXPECT_NEAR(q.z, 7, 1e-9) << "world coordinates: the bag's matrix applies";
  EXPECT_NEAR(n.z, 1, 1e-12) << "the side facing the eye";
  EXPECT_EQ(p->GetCurrentSubElement(), 0);
  ASSERT_NE(s.viewer->GetCurrentPath(), nullptr);
  EXPECT_EQ(s.viewer->GetCurrentPath()->GetLeafRep(), face);

  EXPECT_FALSE(s.At(50, 50)) << "in the hole";
  EXPECT_FALSE(s.At(5, 5)) << "outside";
  face->Release();
  bag->Release();
}

TEST(ViewerPick, CursorWalksThePath) {
  PickScene s;
  auto* top = new NUV3DBagRep();
  auto* mid = new NUV3DBagRep();
  auto* face = NewSquareFace(0, 0, 100, 0, 0, Colored(1, 1, 1));
  mid->AddChild(face);
  top->AddChild(mid);
  s.viewer->AddRep(top);
  auto p = s.At(50, 50);
  ASSERT_NE(p, nullptr);
  p->InitToTopRep();
  EXPECT_EQ(p->NextChildRep(), top);
  EXPECT_EQ(p->NextChildRep(), mid);
  EXPECT_EQ(p->NextChildRep(), face);
  EXPECT_EQ(p->NextChildRep(), nullptr);
  p->InitToLeafRep();
  EXPECT_EQ(p->NextFatherRep(), face);
  EXPECT_EQ(p->NextFatherRep(), mid);
  face->Release(), mid->Release(), top->Release();
}

TEST(ViewerPick, PolylineWithinThePickWindowWinsOverTheFaceBelow) {
  PickScene s;
  auto* face = NewSquareFace(0, 0, 100, 0, 0, Colored(255, 0, 0));
  auto* line = NewPolyline({0, 40, 0, 50, 40, 0, 100, 40, 0}, Colored(0, 255, 0));
  s.viewer->AddRep(face);
  s.viewer->AddRep(line);
  auto p = s.At(70, 41);  // 2 pixels off the line, within the 5-pixel window
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->GetLeafRep(), line);
  EXPECT_EQ(p->GetHitKind(), NUVPickPath::Hit::kLine);
  EXPECT_EQ(p->GetCurrentSubElement(), 0);
  EXPECT_EQ(p->GetHitElement(), 1) << "second segment of the polyline";
  NUVMathPoint q;
  p->GetGlobalIntersection(q);
  EXPECT_NEAR(q.y, 40, 1e-9);
  p = s.At(70, 46);  // 12 pixels off: the face
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->GetLeafRep(), face);

  NUVPickPathList all;
  EXPECT_EQ(s.viewer->Pick(ScreenOf(*s.viewer, NUVMathPoint(70, 41, 0)), 5, 5, 5, nullptr, 3, all),
            2);
  EXPECT_EQ(all.Get(1)->GetLeafRep(), line);
  EXPECT_EQ(all.Get(2)->GetLeafRep(), face);
  face->Release(), line->Release();
}

TEST(ViewerPick, NearestFaceFirstAndClippedPartsAreNotPicked) {
  PickScene s;
  auto* low = NewSquareFace(0, 0, 100, 0, 0, Colored(255, 0, 0));
  auto* high = NewSquareFace(0, 0, 100, 10, 0, Colored(0, 0, 255));
  s.viewer->AddRep(low);
  s.viewer->AddRep(high);
  auto p = s.At(30, 30);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->GetLeafRep(), high);
  const float pt[3] = {0, 0, 5}, n[3] = {0, 0, -1};  // keeps z <= 5
  ASSERT_EQ(s.viewer->AddClippingPlane(1, pt, n, 1), S_OK);
  p = s.At(30, 30);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->GetLeafRep(), low);
  low->Release(), high->Release();
}

TEST(ViewerPick, UnpickableRepresentationsAreSkipped) {
  PickScene s;
  auto* face = NewSquareFace(0, 0, 100, 0, 0, Colored(255, 0, 0));
  face->SetPickMode(1);
  s.viewer->AddRep(face);
  EXPECT_FALSE(s.At(50, 50));
  face->Release();
}

TEST(ViewerPick, ConicViewPicksThroughThePerspective) {
  PickScene s;
  NUV3DViewpoint* vp = s.viewer->GetMain3DViewpoint();
  vp->SetProjectionType(NUV3DViewpoint::kConic);
  vp->SetOrigin(NUVMathPoint(-100, -80, 120));
  vp->SetTarget(NUVMathPoint(50, 50, 0));
  auto* face = NewSquareFace(0, 0, 100, 0, 0, Colored(255, 0, 0));
  s.viewer->AddRep(face);
  auto p = s.At(70, 20);
  ASSERT_NE(p, nullptr);
  NUVMathPoint q;
  p->GetGlobalIntersection(q);
  EXPECT_NEAR(q.x, 70, 1e-6);
  EXPECT_NEAR(q.y, 20, 1e-6);
  face->Release();
}

}  // namespace
