// What the hidden-line computer keeps of a representation lives no longer than the
// representation: prepared shared meshes go with their mesh, cached face-by-face preparations are
// dropped once their representation is released.
#include <gtest/gtest.h>

#include <memory>

#include "NUVHLRComputer.h"
#include "nuv/hlr/hlr.h"
#include "rep_meshes.h"

namespace {

double VisibleLength(NUVHLRComputer& hlr, int body) {
  NUVHLRResultBrowser* b = hlr.GetResult();
  if (!b || b->SetBody(body) != S_OK) return -1.0;
  double l = 0.0;
  for (int e = 0; e < b->GetEdgeCount(); ++e) {
    const double* p = b->GetEdgePoints(e);
    for (int k = 0; k < b->GetSegmentCount(e); ++k)
      l += std::hypot(p[3 * k + 3] - p[3 * k], p[3 * k + 4] - p[3 * k + 1],
                      p[3 * k + 5] - p[3 * k + 2]);
  }
  return l;
}

TEST(HLRMeshLifetime, ReleasedRepresentationsLeaveTheCache) {
  NUVSurfacicRep* cube = nuvtest::MakeRep(nuvtest::Box({-1, -1, -1}, {1, 1, 1}));
  {
    NUVHLRComputer hlr;
    ASSERT_EQ(hlr.AddBody(cube, NUVMathTransformation(), 0), 0);
  }
  // Kept after its computer is gone, for the next one (released test reps were pruned too).
  const std::size_t withCube = NUVHLRCachedMeshes();
  EXPECT_GE(withCube, 1u);
  // Made before the cube goes, so that it cannot take the cube's address.
  NUVSurfacicRep* other = nuvtest::MakeRep(nuvtest::Box({0, 0, 0}, {2, 1, 1}));
  cube->Release();
  // The next preparation drops what was kept for the released cube.
  {
    NUVHLRComputer hlr;
    ASSERT_EQ(hlr.AddBody(other, NUVMathTransformation(), 0), 0);
  }
  EXPECT_EQ(NUVHLRCachedMeshes(), withCube);
  other->Release();
}

TEST(HLRMeshLifetime, SharedMeshIsPreparedOnceAndGoesWithTheRepresentation) {
  std::weak_ptr<const nuv::geom::SharedMesh> watch;
  {
    auto mesh = nuvtest::Share(nuvtest::Box({-1, -1, -1}, {1, 1, 1}));
    watch = mesh;
    auto rep = NUVVar<NUVSurfacicRep>::Adopt(nuvtest::MakeSharedRep(mesh));
    mesh.reset();
    NUVHLRComputer a, b;
    ASSERT_EQ(a.AddBody(rep.get(), NUVMathTransformation(), 0), 0);
    ASSERT_EQ(b.AddBody(rep.get(), NUVMathTransformation(), 0), 0);
    EXPECT_EQ(watch.lock()->DerivedCount(), 1u) << "one preparation for both computers";
    // No representation made face by face is alive: the cache is empty after the pruning.
    EXPECT_EQ(NUVHLRCachedMeshes(), 0u) << "nothing kept outside the mesh";
    ASSERT_EQ(a.SetViewParameters(NUVMathPoint(0, 0, 10), NUVMathPoint(0, 0, 0), 0), S_OK);
    ASSERT_EQ(a.Compute(), S_OK) << a.GetLastError();
    // The top square of the cube, as with a face-by-face representation.
    EXPECT_NEAR(VisibleLength(a, 0), 8.0, 1e-9);
  }
  EXPECT_TRUE(watch.expired()) << "the mesh and its preparation outlive their representation";
}

// The preparation reads the shared mesh's arrays in place, so a body added from it keeps the mesh
// alive after its representation is gone, and lets it go with the computer.
TEST(HLRMeshLifetime, BodiesHoldTheSharedMeshTheyReadInPlace) {
  std::weak_ptr<const nuv::geom::SharedMesh> watch;
  NUVHLRComputer hlr;
  {
    auto mesh = nuvtest::Share(nuvtest::Box({-1, -1, -1}, {1, 1, 1}));
    watch = mesh;
    auto rep = NUVVar<NUVSurfacicRep>::Adopt(nuvtest::MakeSharedRep(mesh));
    ASSERT_EQ(hlr.AddBody(rep.get(), NUVMathTransformation(), 0), 0);
    const auto prepared = mesh->Find<nuv::hlr::Mesh>(0.0);
    ASSERT_TRUE(prepared);
    EXPECT_TRUE(prepared->usesCallerArrays());
    EXPECT_EQ(prepared->vertexCount(), 8u);
  }
  ASSERT_FALSE(watch.expired()) << "the body reads the mesh's arrays";
  ASSERT_EQ(hlr.SetViewParameters(NUVMathPoint(0, 0, 10), NUVMathPoint(0, 0, 0), 0), S_OK);
  ASSERT_EQ(hlr.Compute(), S_OK) << hlr.GetLastError();
  EXPECT_NEAR(VisibleLength(hlr, 0), 8.0, 1e-9);
  hlr.Reset();
  EXPECT_TRUE(watch.expired()) << "no cycle between the mesh and its preparation";
}

}  // namespace
