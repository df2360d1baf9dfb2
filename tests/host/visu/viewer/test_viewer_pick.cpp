// Picking: the ray through a screen position finds the representation, the point and the normal.
#include <gtest/gtest.h>

#include <memory>
#include <numbers>

#include "NUV3DBagRep.h"
#include "NUVPickPath.h"
#include "NUVSurfacicRep.h"
#include "NUVViewer.h"
#include "viewer_fixture.h"

namespace {

// A 200 by 200 viewer looking straight down, two pixels to a model unit. At projects a model point
// to the screen and picks there, so tests name the spot in model coordinates. The destructor
// releases the viewer, so tests release only the representations they create.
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

  // z = 7 because the bag lifts the face by 7; the projected point is then the spot expected back.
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
  // The viewer also keeps the latest pick as its current path, separate from the one the caller
  // owns.
  ASSERT_NE(s.viewer->GetCurrentPath(), nullptr);
  EXPECT_EQ(s.viewer->GetCurrentPath()->GetLeafRep(), face);

  EXPECT_FALSE(s.At(50, 50)) << "in the hole";
  EXPECT_FALSE(s.At(5, 5)) << "outside";
  // These drop the test's own references, still held after AddChild and AddRep.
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
  // The cursor starts before the top, so the first step returns the top itself, and a step past
  // the leaf returns null. From the leaf end the walk mirrors this.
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
  // Three points make two segments that meet at x = 50, so a pick at x = 70 falls on the second
  // one, index 1.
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
  // The list counts from 1, unlike GetRep, which counts from 0. The line comes first although line
  // and face both lie at z = 0.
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
  // The plane passes through z = 5, so the upper face at z = 10 is cut away and the same ray must
  // go on to the lower one.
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
  // At projects (70, 20, 0) through the same perspective, so the pick has to undo it to return the
  // point. The tolerance is wider than in the straight-down tests.
  auto p = s.At(70, 20);
  ASSERT_NE(p, nullptr);
  NUVMathPoint q;
  p->GetGlobalIntersection(q);
  EXPECT_NEAR(q.x, 70, 1e-6);
  EXPECT_NEAR(q.y, 20, 1e-6);
  face->Release();
}

// A box's B-rep wire frame kept with its faces: its eight corners (corner k: bit 0 x, bit 1 y,
// bit 2 the top at z = 0), a ninth vertex inside the box, and the twelve edges of the box.
std::shared_ptr<NUVRepWireframe> BoxWireframe(double x1, double y1, double z0) {
  auto wire = std::make_shared<NUVRepWireframe>();
  // Corner 5 has bits 0 and 2 set and is (x1, 0, 0); corner 7 is (x1, y1, 0) and corner 4 the
  // origin, the two indices the pick test expects.
  auto corner = [&](int k) { return NUVMathPoint(k & 1 ? x1 : 0, k & 2 ? y1 : 0, k & 4 ? 0 : z0); };
  for (int k = 0; k < 8; ++k) wire->vertices.push_back(corner(k));
  wire->vertices.push_back(NUVMathPoint(x1 / 2, y1 / 2, z0 / 2));
  // Joining each corner only to those with one more bit set gives each edge once: 8 corners times
  // 3 directions, halved, is 12.
  for (int a = 0; a < 8; ++a)
    for (int bit : {1, 2, 4})
      if (!(a & bit)) wire->edges.push_back({corner(a), corner(a | bit)});
  return wire;
}

// Picks on a placed box with a wire frame: near a corner the vertex, near an edge the edge, in a
// face nothing more; the inner vertex and the lower edges and corners, hidden by the top face,
// are never taken although they lie under the cursor. Local points are in the box's frame.
TEST(ViewerPick, FacePicksComeNearTheVerticesAndEdgesTheEyeSees) {
  PickScene s;
  auto* bag = new NUV3DBagRep();
  bag->SetMatrix(NUV4x4Matrix::Translation(NUVMathVector(0, 0, 7)));
  NUVSurfacicRep* box = NewBox(0, 0, -20, 100, 100, 0, Colored(255, 0, 0));
  const auto wire = BoxWireframe(100, 100, -20);
  box->SetWireframe(wire);
  bag->AddChild(box);
  s.viewer->AddRep(bag);
  using K = NUVPickFeature::Kind;
  // The index is searched for, so the test does not depend on the order in which the edges were
  // built. Exact comparison works because the ends are copies of the corner coordinates.
  int topEdgeAtY100 = -1;
  for (std::size_t e = 0; e < wire->edges.size(); ++e)
    if (wire->edges[e][0].y == 100 && wire->edges[e][1].y == 100 && wire->edges[e][0].z == 0 &&
        wire->edges[e][1].z == 0)
      topEdgeAtY100 = int(e);
  ASSERT_GE(topEdgeAtY100, 0);
  struct Row {
    const char* name;
    double x, y;
    K kind;
    int index;
    NUVMathPoint local;
  };
  // At two pixels a unit the first two rows are less than a pixel from their corner along each
  // axis, and the third is 0.8 pixels from its edge. The last row is right above the inner vertex,
  // yet must find nothing.
  const Row rows[] = {
      {"top corner", 99.6, 99.7, K::kBRepVertex, 7, {100, 100, 0}},
      {"corner at the origin", 0.4, 0.5, K::kBRepVertex, 4, {0, 0, 0}},
      {"top edge", 50, 99.6, K::kBRepEdge, topEdgeAtY100, {50, 100, 0}},
      {"inside the face", 30, 60, K::kNone, -1, {30, 60, 0}},
      {"above the hidden inner vertex", 50, 50, K::kNone, -1, {50, 50, 0}},
  };
  for (const Row& r : rows) {
    auto p = s.At(r.x, r.y, 7);
    ASSERT_NE(p, nullptr) << r.name;
    EXPECT_EQ(p->GetHitKind(), NUVPickPath::Hit::kFace) << r.name;
    EXPECT_EQ(p->GetLeafRep(), box) << r.name;
    const NUVPickFeature& f = p->GetFeature();
    EXPECT_EQ(f.kind, r.kind) << r.name;
    EXPECT_EQ(f.index, r.index) << r.name;
    NUVMathPoint local;
    // Without a feature there is no snapped point, so the plain intersection is compared. It must
    // equal the cursor position, which shows that the pick was not pulled aside.
    if (r.kind == K::kNone) {
      ASSERT_TRUE(p->GetLocalIntersection(local)) << r.name;
    } else {
      local = f.local;
      // The feature carries two points: local z is 0 on the top face, and the bag's shift makes it
      // 7 in the world.
      EXPECT_NEAR(f.point.z, 7, 1e-9) << r.name << ": world point";
    }
    EXPECT_NEAR(local.x, r.local.x, 1e-6) << r.name;
    EXPECT_NEAR(local.y, r.local.y, 1e-6) << r.name;
    EXPECT_NEAR(local.z, r.local.z, 1e-6) << r.name;
  }
  box->Release();
  bag->Release();
}

// Without a wire frame (a mesh) a pick near a corner of the triangle hit gives that corner.
TEST(ViewerPick, MeshPicksComeNearTheCornersOfTheTriangleHit) {
  PickScene s;
  NUVSurfacicRep* box = NewBox(0, 0, -20, 100, 100, 0, Colored(255, 0, 0));
  s.viewer->AddRep(box);
  // One pixel from the corner (100, 0) in x and 1.2 pixels in y, so the feature must give the
  // exact corner and not the spot under the cursor.
  auto p = s.At(99.5, 0.6);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->GetFeature().kind, NUVPickFeature::Kind::kMeshVertex);
  EXPECT_NEAR(p->GetFeature().local.x, 100, 1e-9);
  EXPECT_NEAR(p->GetFeature().local.y, 0, 1e-9);
  EXPECT_NEAR(p->GetFeature().local.z, 0, 1e-9);
  // Far from all corners of the top face, the feature is empty and the intersection stays where
  // the cursor points.
  p = s.At(40, 45);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->GetFeature().kind, NUVPickFeature::Kind::kNone);
  NUVMathPoint local;
  ASSERT_TRUE(p->GetLocalIntersection(local));
  EXPECT_NEAR(local.x, 40, 1e-6);
  EXPECT_NEAR(local.y, 45, 1e-6);
  box->Release();
}

}  // namespace
