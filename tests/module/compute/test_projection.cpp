// The projection route: visible edges of the products projected onto the plane.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "NUV4x4Matrix.h"
#include "NUVOrvSectionServices.h"
#include "NUVSiLaSectionPlane_SpecObject.h"
#include "compute_fixture.h"

using namespace compute_test;

namespace {

double Length(const std::vector<NUVMathPoint>& p) {
  double l = 0;
  for (std::size_t k = 1; k < p.size(); ++k) l += (p[k] - p[k - 1]).Norm();
  return l;
}

TEST(Projection, BoxOutlineOnThePlaneAndNoRecordForAProductWithoutEdges) {
  ScopedEnv projection("ZEB_SECTION_PROJECTION", "1");
  World w;
  // A product with no geometry first: it must not wipe out the others.
  w.AddMesh("nothing", Mesh());
  w.AddMesh("cube", Box({-1, -1, -1}, {1, 1, 1}));
  // Seen from above a plane 0.5 mm up, along its normal: the cube's top outline, 4 x 2 mm.
  NUVISiSectionPlane_var plane = w.MakePlane(1, Horizontal(0.5), 100, 100, 10);
  const int before[2] = {7, 7};
  plane->SetInterfMode(before, 2);
  w.Build(plane);
  const auto records = Records(*plane->GetSectionResult());
  ASSERT_EQ(records.size(), 1u);
  double total = 0;
  for (const auto& segment : records[0].polylines) {
    ASSERT_EQ(segment.size(), 2u);
    for (const auto& p : segment) {
      EXPECT_DOUBLE_EQ(p.z, 0.5);  // on the plane, in double
      EXPECT_LE(std::abs(p.x), 1.0 + 1e-12);
      EXPECT_LE(std::abs(p.y), 1.0 + 1e-12);
    }
    total += Length(segment);
  }
  EXPECT_NEAR(total, 8.0, 1e-9);
  EXPECT_TRUE(records[0].points.empty());
  // The projection route leaves the interference modes as they were.
  ASSERT_EQ(plane->GetInterfModeCount(), 2);
  std::unique_ptr<int[]> modes(plane->GetInterfMode());
  EXPECT_EQ(modes[0], 7);
}

TEST(Projection, ServicesOutputAndTheirErrors) {
  World w;
  w.AddMesh("cube", Box({-1, -1, -1}, {1, 1, 1}));
  double** coords = nullptr;
  int** counts = nullptr;
  int* segments = nullptr;
  // Without an axis nothing is computed and the outputs stay null.
  EXPECT_EQ(NUVOrvSectionServices::ComputeProjectionFor3DCom(0, nullptr, nullptr, &coords, &counts,
                                                             &segments),
            E_FAIL);
  EXPECT_EQ(coords, nullptr);
  // A plane through the cube's side, normal +x: the view is along -x, the outline a square in
  // x = 0.
  NUVMathAxis side(NUVMathPoint(0, 0, 0), NUVMathVector(0, 1, 0), NUVMathVector(0, 0, 1),
                   NUVMathVector(1, 0, 0));
  NUVISiSectionPlane_var plane = w.MakePlane(1, side, 10, 10, 1);
  int count = 0;
  NUVRepPath** paths = nullptr;
  w.SpecObject(plane)->GetProductRepPaths(count, paths);
  ASSERT_EQ(count, 1);
  NUVRepPath* withMissing[2] = {nullptr, paths[0]};
  ASSERT_EQ(NUVOrvSectionServices::ComputeProjectionFor3DCom(2, withMissing, &side, &coords,
                                                             &counts, &segments),
            S_OK);
  EXPECT_EQ(segments[0], 0);
  EXPECT_EQ(coords[0], nullptr);
  ASSERT_GT(segments[1], 0);
  EXPECT_EQ(counts[1][segments[1]], 0);
  for (int s = 0; s < segments[1]; ++s) {
    EXPECT_EQ(counts[1][s], 2);
    EXPECT_EQ(coords[1][6 * s], 0.0);
    EXPECT_EQ(coords[1][6 * s + 3], 0.0);
  }
  for (int i = 0; i < 2; ++i) {
    delete[] coords[i];
    delete[] counts[i];
  }
  delete[] coords;
  delete[] counts;
  delete[] segments;
  delete paths[0];
  delete[] paths;
}

TEST(Projection, PointsMoveOntoThePlaneInDouble) {
  const double p[6] = {1, 2, 3, 1e9 + 0.125, -7.5, 4};
  std::unique_ptr<double[]> q(
      NUVOrvSectionServices::Get3DProjectedPoints(p, 2, NUV4x4Matrix::Identity()));
  EXPECT_EQ(q[0], 1.0);
  EXPECT_EQ(q[1], 2.0);
  EXPECT_EQ(q[2], 0.0);
  EXPECT_EQ(q[3], 1e9 + 0.125);  // a float would lose the fraction
  // The plane of a frame placed at z = 10.
  const NUV4x4Matrix m = NUV4x4Matrix::Translation(NUVMathVector(0, 0, 10));
  std::unique_ptr<double[]> r(NUVOrvSectionServices::Get3DProjectedPoints(p, 1, m));
  EXPECT_EQ(r[2], 10.0);
  EXPECT_EQ(NUVOrvSectionServices::Get3DProjectedPoints(nullptr, 3, m), nullptr);
}

}  // namespace
