// Loop counts and lengths against an independent slicer (CGAL's) on closed meshes.
#include <gtest/gtest.h>

#include <cmath>
#include <list>
#include <random>
#include <vector>

#include <CGAL/AABB_halfedge_graph_segment_primitive.h>
#include <CGAL/AABB_traits.h>
#include <CGAL/AABB_tree.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_slicer.h>
#include <CGAL/Surface_mesh.h>

#include "nuv/slicer/slice.h"
#include "test_meshes.h"

namespace nuv::slicer {
namespace {

using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using CgalMesh = CGAL::Surface_mesh<K::Point_3>;
using CgalTree =
    CGAL::AABB_tree<CGAL::AABB_traits<K, CGAL::AABB_halfedge_graph_segment_primitive<CgalMesh>>>;

// Slices one mesh with both slicers on the same random planes and compares loop count, then total
// length, so neither the order of loops nor their start points matter. A failed ASSERT returns
// from this helper only, so the test still goes on to its next mesh.
void CompareWithCgal(const testing::MeshData& m, int planes, std::uint64_t seed) {
  CgalMesh cm;
  // Vertices go in by position order, so CGAL's indices equal those in m.idx.
  for (std::size_t i = 0; i < m.pos.size(); i += 3)
    cm.add_vertex(K::Point_3(m.pos[i], m.pos[i + 1], m.pos[i + 2]));
  // add_face returns the null face when a triangle would make the surface non-manifold.
  for (std::size_t t = 0; t < m.idx.size(); t += 3)
    ASSERT_NE(cm.add_face(CgalMesh::Vertex_index(m.idx[t]), CgalMesh::Vertex_index(m.idx[t + 1]),
                          CgalMesh::Vertex_index(m.idx[t + 2])),
              CgalMesh::null_face());
  CgalTree tree(edges(cm).first, edges(cm).second, cm);
  CGAL::Polygon_mesh_slicer<CgalMesh, K> cgal(cm, tree);
  const auto accel = SliceAccel::Build(m.View());
  const Vec3 lo = accel->BoxMin(), hi = accel->BoxMax();

  std::mt19937_64 rng(seed);
  std::normal_distribution<double> g;
  // The point lies inside the box, yet a tilted plane may still miss the mesh; both slicers must
  // then give zero loops.
  std::uniform_real_distribution<double> u(0.05, 0.95);
  for (int i = 0; i < planes; ++i) {
    // Normalising three independent Gaussians gives directions spread evenly over the sphere.
    const Vec3 n = testing::Unit({g(rng), g(rng), g(rng)});
    const Vec3 p{lo.x + (hi.x - lo.x) * u(rng), lo.y + (hi.y - lo.y) * u(rng),
                 lo.z + (hi.z - lo.z) * u(rng)};
    const SliceResult ours = Slice(*accel, Mat4d::Identity(), CutFace::Plane(p, n));
    std::list<std::vector<K::Point_3>> theirs;
    cgal(K::Plane_3(n.x, n.y, n.z, -(n.x * p.x + n.y * p.y + n.z * p.z)),
         std::back_inserter(theirs));
    ASSERT_EQ(ours.polylines.size(), theirs.size()) << "plane " << i;
    double len = 0;
    // CGAL repeats the first point at the end of a closed loop, so this sum includes the closing
    // edge.
    for (const auto& l : theirs)
      for (std::size_t j = 0; j + 1 < l.size(); ++j)
        len += std::sqrt(CGAL::squared_distance(l[j], l[j + 1]));
    for (const Polyline& pl : ours.polylines) EXPECT_TRUE(pl.closed);
    // Absolute for short cuts, relative for long ones: a length of 9 allows 1e-8.
    EXPECT_NEAR(testing::TotalLength(ours), len, 1e-9 * (1 + len)) << "plane " << i;
  }
}

TEST(SlicerAgainstCgal, SameLoopsOnTorusAndSphere) {
  CompareWithCgal(testing::Torus(3, 1, 120, 60), 40, 1);
  CompareWithCgal(testing::Icosphere(2, 4), 40, 2);
}

}  // namespace
}  // namespace nuv::slicer
