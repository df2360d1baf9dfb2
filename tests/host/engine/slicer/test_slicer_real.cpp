// Loops and areas on real meshes with cracks and non-manifold edges, against CGAL's slicer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <list>
#include <string>
#include <vector>

#include <CGAL/AABB_halfedge_graph_segment_primitive.h>
#include <CGAL/AABB_traits.h>
#include <CGAL/AABB_tree.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/orient_polygon_soup.h>
#include <CGAL/Polygon_mesh_processing/polygon_soup_to_polygon_mesh.h>
#include <CGAL/Polygon_mesh_processing/repair_polygon_soup.h>
#include <CGAL/Polygon_mesh_slicer.h>
#include <CGAL/Surface_mesh.h>

#include "nuv/import/Load.h"
#include "nuv/slicer/slice.h"

namespace nuv::slicer {
namespace {

namespace PMP = CGAL::Polygon_mesh_processing;
using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using CgalMesh = CGAL::Surface_mesh<K::Point_3>;
using CgalTree =
    CGAL::AABB_tree<CGAL::AABB_traits<K, CGAL::AABB_halfedge_graph_segment_primitive<CgalMesh>>>;

const std::string kData = "/usr/share/opencascade/data/";

// A closed loop taken from CGAL is stored without its repeated first point. AbsArea and Inside
// supply the closing edge themselves by wrapping the index.
struct Loop {
  std::vector<Vec3> points;
  bool closed = false;
};

double Dist(const Vec3& a, const Vec3& b) {
  return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z);
}

Vec3 Scale(const Vec3& a, double s) {
  return {a.x * s, a.y * s, a.z * s};
}

double Coord(const Vec3& p, int axis) {
  return axis == 0 ? p.x : axis == 1 ? p.y : p.z;
}

// Loops lie in planes normal to a coordinate axis; they are measured in the other two.
int g_axis = 2;
// The remaining axes follow in cyclic order: with g_axis 2, U is x and V is y; with g_axis 0, U is
// y and V is z. The test must set g_axis before it measures a loop.
double U(const Vec3& p) {
  return Coord(p, (g_axis + 1) % 3);
}
double V(const Vec3& p) {
  return Coord(p, (g_axis + 2) % 3);
}

// Shoelace sum, which counts twice the area: a unit square sums to 2 or -2 and gives 1. The
// absolute value drops the winding, so both slicers may run their loops either way round.
double AbsArea(const Loop& l) {
  double a = 0;
  const std::size_t n = l.points.size();
  for (std::size_t i = 0; i < n; ++i) {
    const Vec3& p = l.points[i];
    const Vec3& q = l.points[(i + 1) % n];
    a += U(p) * V(q) - U(q) * V(p);
  }
  return std::abs(a) / 2;
}

// Casts a ray towards larger U and flips the answer at each edge it crosses.
bool Inside(const Loop& l, double x, double y) {
  bool in = false;
  const std::size_t n = l.points.size();
  for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
    const double ax = U(l.points[i]), ay = V(l.points[i]);
    const double bx = U(l.points[j]), by = V(l.points[j]);
    // One end counts as above only when strictly above, so a vertex on the ray is not counted for
    // both its edges. Level edges fail the first test, which keeps the division from meeting by ==
    // ay.
    if ((ay > y) != (by > y) && x < (bx - ax) * (y - ay) / (by - ay) + ax) in = !in;
  }
  return in;
}

// Even-odd area of disjoint closed loops: a loop inside an odd number of others is a hole.
double EvenOddArea(const std::vector<Loop>& loops) {
  double area = 0;
  for (std::size_t i = 0; i < loops.size(); ++i) {
    if (!loops[i].closed || loops[i].points.size() < 3) continue;
    int depth = 0;
    // One vertex stands for the whole loop, because disjoint loops lie wholly inside or outside
    // each other. Requiring a larger area also stops two equal loops from nesting in one another.
    const Vec3& p = loops[i].points[0];
    for (std::size_t j = 0; j < loops.size(); ++j)
      if (j != i && loops[j].closed && loops[j].points.size() >= 3 &&
          AbsArea(loops[j]) > AbsArea(loops[i]) && Inside(loops[j], U(p), V(p)))
        ++depth;
    // A 10 by 10 outline with a 4 by 4 hole gives 100 - 16 = 84. A unit island in that hole has
    // depth 2 and adds 1 again.
    area += (depth % 2 ? -1 : 1) * AbsArea(loops[i]);
  }
  return area;
}

// The reference's own chaining: CGAL's polylines joined end to end where ends lie within tol.
std::vector<Loop> ChainEnds(std::vector<Loop> open, double tol) {
  std::vector<Loop> out;
  while (!open.empty()) {
    Loop cur = std::move(open.back());
    open.pop_back();
    bool grew = true;
    while (!cur.closed && grew) {
      grew = false;
      // Closure is tried before growth in every round, so a finished loop does not swallow a
      // neighbour whose end is also near. The last point goes because it repeats the first within
      // tol.
      if (Dist(cur.points.front(), cur.points.back()) <= tol && cur.points.size() > 2) {
        cur.points.pop_back();
        cur.closed = true;
        break;
      }
      // Takes the first piece that fits, not the nearest. The four branches cover each pairing of
      // ends, and each drops one copy of the shared point.
      for (std::size_t i = 0; i < open.size() && !grew; ++i) {
        Loop& o = open[i];
        const Vec3 e = cur.points.back();
        if (Dist(e, o.points.front()) <= tol) {
          cur.points.insert(cur.points.end(), o.points.begin() + 1, o.points.end());
        } else if (Dist(e, o.points.back()) <= tol) {
          cur.points.insert(cur.points.end(), o.points.rbegin() + 1, o.points.rend());
        } else if (Dist(cur.points.front(), o.points.back()) <= tol) {
          // Here the other piece comes first, so cur is appended to it and the result moves back
          // into cur.
          o.points.insert(o.points.end(), cur.points.begin() + 1, cur.points.end());
          cur.points = std::move(o.points);
        } else if (Dist(cur.points.front(), o.points.front()) <= tol) {
          // Both pieces start at the shared point. Reversing cur turns its front into its back,
          // where the other piece can be appended.
          std::reverse(cur.points.begin(), cur.points.end());
          cur.points.insert(cur.points.end(), o.points.begin() + 1, o.points.end());
        } else {
          continue;
        }
        // The erase invalidates o and shifts the later pieces. Setting grew ends the scan, and the
        // next round starts again from index 0.
        open.erase(open.begin() + static_cast<std::ptrdiff_t>(i));
        grew = true;
      }
    }
    // A chain that finds no partner is kept as open, so it still counts in the comparison of loop
    // numbers.
    out.push_back(std::move(cur));
  }
  return out;
}

// World-space triangle soup: pos holds x, y, z per vertex and idx three vertex numbers per
// triangle.
struct RealMesh {
  std::vector<double> pos;
  std::vector<std::uint32_t> idx;
  double diagonal = 0;
  double lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
};

RealMesh LoadMesh(const std::string& file) {
  RealMesh m;
  const import::LoadResult r = import::Load(kData + file);
  // A fatal assertion cannot be used in a function that returns a value. A failed load therefore
  // returns an empty mesh, and the test stops at its check of idx.
  EXPECT_TRUE(r.Ok()) << r.message;
  if (!r.Ok()) return m;
  // Every node with geometry, placed in the world.
  for (std::size_t n = 0; n < r.assembly.nodes.size(); ++n) {
    const import::Node& node = r.assembly.nodes[n];
    if (node.rep < 0) continue;
    const import::MeshData& md = r.assembly.reps[std::size_t(node.rep)].Mesh();
    const import::Matrix4 w = r.assembly.WorldPlacement(int(n));
    // Indices in a mesh count from its own first vertex. With 24 doubles already stored, base is 8
    // and local index 2 becomes 10. A mesh used by several nodes is added once per node, each time
    // with that node's placement.
    const auto base = std::uint32_t(m.pos.size() / 3);
    for (std::size_t i = 0; i < md.positions.size(); i += 3) {
      const auto p = w.Apply({md.positions[i], md.positions[i + 1], md.positions[i + 2]});
      m.pos.insert(m.pos.end(), p.begin(), p.end());
    }
    for (std::uint32_t i : md.triangles) m.idx.push_back(base + i);
  }
  const import::Box b = r.assembly.WorldBox();
  m.diagonal = std::hypot(b.max[0] - b.min[0], b.max[1] - b.min[1], b.max[2] - b.min[2]);
  for (int k = 0; k < 3; ++k) {
    m.lo[k] = b.min[k];
    m.hi[k] = b.max[k];
  }
  return m;
}

struct Case {
  const char* file;
  int planes;  // evenly spread through the height
};

// GoogleTest finds this by argument-dependent lookup and uses it to show the parameter in its
// messages.
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.file;
}

class SlicerOnRealFiles : public testing::TestWithParam<Case> {};

TEST_P(SlicerOnRealFiles, LoopsAndAreasAgreeWithCgal) {
  const RealMesh m = LoadMesh(GetParam().file);
  ASSERT_FALSE(m.idx.empty());
  // The slicer under test gets the mesh as loaded, cracks included; the repairs below apply only
  // to CGAL's copy.
  const auto accel = SliceAccel::Build({m.pos, m.idx});

  std::vector<K::Point_3> points;
  for (std::size_t i = 0; i < m.pos.size(); i += 3)
    points.emplace_back(m.pos[i], m.pos[i + 1], m.pos[i + 2]);
  std::vector<std::vector<std::size_t>> polygons;
  for (std::size_t t = 0; t < m.idx.size(); t += 3)
    polygons.push_back({m.idx[t], m.idx[t + 1], m.idx[t + 2]});
  PMP::repair_polygon_soup(points, polygons);
  // Orientation may split vertices where edges are non-manifold, which the halfedge mesh needs
  // before it can be built. The cuts CGAL makes there can come out as open pieces, hence
  // ChainEnds.
  PMP::orient_polygon_soup(points, polygons);
  CgalMesh cm;
  PMP::polygon_soup_to_polygon_mesh(points, polygons, cm);
  CgalTree tree(edges(cm).first, edges(cm).second, cm);
  CGAL::Polygon_mesh_slicer<CgalMesh, K> cgal(cm, tree);

  const double tol = 1e-3 * m.diagonal;
  const int planes = GetParam().planes;
  for (int i = 0; i < 3 * planes; ++i) {
    g_axis = i % 3;
    // Cuts sit in the middle of equal slabs, so none falls on the bounding box's ends. With 9
    // planes, i = 4 means axis 1 at (1 + 0.5) / 9, a sixth of the way up.
    const double z = m.lo[g_axis] + (m.hi[g_axis] - m.lo[g_axis]) * (i / 3 + 0.5) / planes;
    const Vec3 n{g_axis == 0 ? 1.0 : 0.0, g_axis == 1 ? 1.0 : 0.0, g_axis == 2 ? 1.0 : 0.0};
    const SliceResult ours = Slice(*accel, Mat4d::Identity(), CutFace::Plane(Scale(n, z), n));
    ASSERT_EQ(ours.status, Status::kOk);
    std::vector<Loop> mine;
    for (const Polyline& pl : ours.polylines) mine.push_back({pl.points, pl.closed});

    std::list<std::vector<K::Point_3>> theirs;
    // CGAL's plane is ax + by + cz + d = 0, so the offset z enters with its sign changed.
    cgal(K::Plane_3(n.x, n.y, n.z, -z), std::back_inserter(theirs));
    std::vector<Loop> open, ref;
    for (const auto& l : theirs) {
      Loop loop;
      for (const auto& p : l) loop.points.push_back({p.x(), p.y(), p.z()});
      // CGAL closes a polyline by repeating its first point exactly, so a triangle has 4 points.
      // Single points, where the plane only touches, are dropped; mine holds polylines only.
      if (loop.points.size() > 3 && Dist(loop.points.front(), loop.points.back()) == 0) {
        loop.points.pop_back();
        loop.closed = true;
        ref.push_back(std::move(loop));
      } else if (loop.points.size() >= 2) {
        open.push_back(std::move(loop));
      }
    }
    for (Loop& l : ChainEnds(std::move(open), tol)) ref.push_back(std::move(l));

    const auto closedCount = [](const std::vector<Loop>& v) {
      return std::count_if(v.begin(), v.end(), [](const Loop& l) { return l.closed; });
    };
    const double a_ref = EvenOddArea(ref), a_ours = EvenOddArea(mine);
    EXPECT_EQ(closedCount(mine), closedCount(ref))
        << GetParam().file << " axis " << g_axis << " at " << z;
    EXPECT_EQ(mine.size(), ref.size()) << GetParam().file << " axis " << g_axis << " at " << z;
    // The bound is relative for large areas and absolute near zero: an area of 1000 allows about
    // 0.001, an area of 0 allows 0.000001.
    EXPECT_NEAR(a_ours, a_ref, 1e-6 * (1 + a_ref))
        << GetParam().file << " axis " << g_axis << " at " << z;
  }
}

INSTANTIATE_TEST_SUITE_P(
    OcctMisc, SlicerOnRealFiles,
    testing::Values(Case{"stl/bearing.stl", 9}, Case{"stl/head.stl", 9}, Case{"occ/wing.brep", 9}),
    [](const testing::TestParamInfo<Case>& p) {
      std::string n = std::filesystem::path(p.param.file).stem().string();
      // Test names may hold only letters, digits and underscores, so "stl/bearing.stl" becomes
      // "bearing".
      n.erase(std::remove_if(n.begin(), n.end(), [](char c) { return !std::isalnum(c); }), n.end());
      return n;
    });

}  // namespace
}  // namespace nuv::slicer
