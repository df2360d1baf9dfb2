// The one-shot cut by a scan gives what the cut through a built structure gives, bit for bit:
// closed, open, clipped, touching and non-manifold cuts, welded meshes and soups.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "test_meshes.h"

namespace nuv::slicer {
namespace {

using testing::MeshData;

// Stricter than comparing values: -0 differs from +0, and the order of the polylines and the
// starting point of each must match too.
bool SameBits(const SliceResult& a, const SliceResult& b) {
  if (a.status != b.status || a.polylines.size() != b.polylines.size() ||
      a.points.size() != b.points.size())
    return false;
  for (std::size_t j = 0; j < a.polylines.size(); ++j) {
    const auto& p = a.polylines[j];
    const auto& q = b.polylines[j];
    if (p.closed != q.closed || p.points.size() != q.points.size()) return false;
    if (std::memcmp(p.points.data(), q.points.data(), p.points.size() * sizeof(Vec3)) != 0)
      return false;
  }
  return a.points.empty() ||
         std::memcmp(a.points.data(), b.points.data(), a.points.size() * sizeof(Vec3)) == 0;
}

// Gives each triangle corner a vertex of its own, so neighbours share positions but no indices: 12
// triangles become 36 vertices.
MeshData Soup(const MeshData& m) {
  MeshData s;
  for (std::uint32_t i : m.idx) s.Add(m.pos[3 * i], m.pos[3 * i + 1], m.pos[3 * i + 2]);
  for (std::uint32_t i = 0; i < m.idx.size(); i += 3) s.Tri(i, i + 1, i + 2);
  return s;
}

Mat4d Placement() {
  Mat4d m;
  const double c = std::cos(0.3), s = std::sin(0.3);
  m(0, 0) = c, m(0, 1) = -s, m(1, 0) = s, m(1, 1) = c;
  m(0, 3) = 1.5, m(1, 3) = -2.0, m(2, 3) = 0.25;
  return m;
}

// The generator comes by reference and moves on, so each mesh meets different random faces. Points
// are drawn around the placement's origin to make hits likely.
std::vector<CutFace> Faces(std::mt19937_64& rng, const Mat4d& m) {
  std::uniform_real_distribution<double> u(-1, 1);
  std::vector<CutFace> faces;
  for (int i = 0; i < 16; ++i) {
    Vec3 n{u(rng), u(rng), u(rng)};
    const double l = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    n = {n.x / l, n.y / l, n.z / l};
    const Vec3 p{m(0, 3) + 2 * u(rng), m(1, 3) + 2 * u(rng), m(2, 3) + 0.5 * u(rng)};
    // Every fourth face is bounded. Both side vectors are perpendicular to n and to each other: n
    // = (0.6, 0, 0.8) gives (0, -1.8, 0) and (0.48, 0, -0.36), of lengths 1.8 and 0.6.
    if (i % 4 == 0)
      faces.push_back(CutFace::Rectangle(p, {3 * n.y, -3 * n.x, 0},
                                         {n.x * n.z, n.y * n.z, -(n.x * n.x + n.y * n.y)}));
    else
      faces.push_back(CutFace::Plane(p, n));
  }
  // Through the placed mesh frame's origin plane: vertex rings and faces lying in the plane.
  faces.push_back(CutFace::Plane({m(0, 3), m(1, 3), m(2, 3)}, {0, 0, 1}));
  faces.push_back(CutFace::Plane({0, 0, 100}, {0, 0, 1}));  // misses
  return faces;
}

struct Case {
  const char* name;
  MeshData mesh;
  // Passed to the scan as the mesh's welded flag; the structure is built from a view on which it
  // is not set.
  bool welded;
};

TEST(SlicerScan, SameBitsAsTheStructure) {
  std::vector<Case> cases;
  cases.push_back({"torus", testing::Torus(3, 1, 96, 48), true});
  cases.push_back({"torus soup", Soup(testing::Torus(3, 1, 96, 48)), false});
  cases.push_back({"box soup", testing::Box({-1, -1, -1}, {1, 1, 1}, 6), false});
  cases.push_back({"open box", testing::Box({-1, -1, -1}, {1, 1, 1}, 4, true), false});
  cases.push_back({"sphere", testing::Icosphere(1.5, 3), true});
  cases.push_back({"sheet", testing::Sheet(2, 12), true});
  // Random triangles over few vertices: non-manifold edges everywhere, mixed windings.
  {
    std::mt19937_64 rng(3);
    std::uniform_real_distribution<double> u(-1, 1);
    std::uniform_int_distribution<std::uint32_t> pick(0, 39);
    MeshData t;
    for (int i = 0; i < 40; ++i) t.Add(u(rng), u(rng), u(rng));
    while (t.idx.size() < 3 * 300) {
      const std::uint32_t a = pick(rng), b = pick(rng), c = pick(rng);
      // A draw that repeats a corner is thrown away and drawn again, so exactly 300 triangles
      // result.
      if (a != b && b != c && a != c) t.Tri(a, b, c);
    }
    cases.push_back({"tangle", t, true});
  }
  const Mat4d m = Placement();
  std::mt19937_64 rng(17);
  std::size_t lines = 0;
  for (const Case& c : cases) {
    Mesh mesh = c.mesh.View();
    mesh.welded = c.welded;
    const auto accel = SliceAccel::Build(c.mesh.View());
    for (const CutFace& f : Faces(rng, m)) {
      const SliceResult want = Slice(*accel, m, f);
      ASSERT_EQ(want.status, Status::kOk) << c.name;
      EXPECT_TRUE(SameBits(want, SliceScan(mesh, m, f, {}, 1))) << c.name;
      // The last argument is the thread count, with 0 for all cores. How the work is divided must
      // not change a single bit or the order of the output.
      EXPECT_TRUE(SameBits(want, SliceScan(mesh, m, f, {}, 0))) << c.name << ", all cores";
      lines += want.polylines.size();
    }
  }
  // Two empty results also compare equal, so this makes sure that the 126 cuts (7 meshes, 18 faces
  // each) really produced lines.
  EXPECT_GT(lines, 50u);
}

TEST(SlicerScan, TouchPointsAndBadInputAsTheStructureGivesThem) {
  // A tetrahedron standing on a vertex at the origin, cut by the plane through that vertex.
  MeshData t;
  t.Add(0, 0, 0);
  t.Add(1, 0, 1);
  t.Add(-0.5, 0.8, 1);
  t.Add(-0.5, -0.8, 1);
  t.Tri(0, 2, 1);
  t.Tri(0, 3, 2);
  t.Tri(0, 1, 3);
  t.Tri(1, 2, 3);
  // Bad triangles: an index past the end and a non-finite corner.
  t.Add(std::nan(""), 0, 0);
  // The vertices are numbered 0 to 4, so index 9 has no vertex, and 4 is the one with the NaN.
  t.Tri(0, 1, 9);
  t.Tri(4, 1, 2);
  const auto accel = SliceAccel::Build(t.View());
  const CutFace f = CutFace::Plane({0, 0, 0}, {0, 0, 1});
  const SliceResult want = Slice(*accel, Mat4d::Identity(), f);
  // The other three corners lie at z = 1, so the plane meets the solid in one point. The bad
  // triangles must add nothing to it.
  ASSERT_EQ(want.points.size(), 1u);
  EXPECT_TRUE(SameBits(want, SliceScan(t.View(), Mat4d::Identity(), f)));
  Mat4d bad;
  // A non-zero entry in the bottom row makes the matrix projective instead of affine, which must
  // be refused.
  bad(3, 0) = 1;
  EXPECT_EQ(SliceScan(t.View(), bad, f).status, Status::kInvalidInput);
  // Two numbers do not make up a whole vertex of three coordinates.
  const std::vector<double> odd{1, 2};
  EXPECT_EQ(SliceScan({odd, {}}, Mat4d::Identity(), f).status, Status::kInvalidInput);
}

}  // namespace
}  // namespace nuv::slicer
