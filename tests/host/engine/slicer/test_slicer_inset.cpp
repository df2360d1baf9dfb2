#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

#include "accel_data.h"
#include "nuv/slicer/slice.h"
#include "test_meshes.h"

namespace nuv::slicer {
namespace {

using testing::MeshData;
using testing::Unit;

// Many small closed bipyramids (three faces round each apex) at random places: a plane just past
// an apex cuts a loop of three triangles, lost if any test rules out all three wrongly. Leaves
// then hold parts of two shapes, so insets inside the leaf box occur; an odd count leaves the
// last leaf short.
MeshData Bipyramids(int count, double size, const Vec3& offset, std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> at(0, 10), jitter(-0.2, 0.2);
  MeshData m;
  for (int s = 0; s < count; ++s) {
    const Vec3 c{offset.x + at(rng), offset.y + at(rng), offset.z + at(rng)};
    const auto add = [&](double x, double y, double z) {
      return m.Add(c.x + size * (x + jitter(rng)), c.y + size * (y + jitter(rng)),
                   c.z + size * (z + jitter(rng)));
    };
    const std::uint32_t top = add(0, 0, 1), bottom = add(0, 0, -1);
    std::uint32_t ring[3];
    for (int k = 0; k < 3; ++k) {
      const double a = 2 * std::numbers::pi * k / 3;
      ring[k] = add(std::cos(a), std::sin(a), 0);
    }
    for (int k = 0; k < 3; ++k) {
      m.Tri(ring[k], ring[(k + 1) % 3], top);
      m.Tri(ring[(k + 1) % 3], ring[k], bottom);
    }
  }
  return m;
}

struct InsetCase {
  const char* name;
  MeshData mesh;
};

std::vector<InsetCase> InsetCases() {
  std::vector<InsetCase> v;
  v.push_back({"bipyramids", Bipyramids(2999, 0.05, {0, 0, 0}, 5)});
  v.push_back({"far from the origin", Bipyramids(2999, 0.02, {2e5, -3e5, 1e5}, 6)});
  v.push_back({"flat sheet", testing::Sheet(3, 60)});
  v.push_back({"torus", testing::Torus(5, 1.5, 90, 40)});
  return v;
}

// The box each triangle's inset gives, against the leaf box that the triangle's node holds: it
// contains the triangle (up to the rounding of this very check) and is tight, one step more on
// any side would cut into the triangle.
TEST(SlicerInsets, BoxOfEveryTriangleHoldsItAndIsTight) {
  for (const InsetCase& c : InsetCases()) {
    SCOPED_TRACE(c.name);
    const auto accel = SliceAccel::Build(c.mesh.View());
    ASSERT_EQ(accel->Report().status, Status::kOk);
    const SliceAccel::Data& d = accel->Internals();
    std::vector<int> seen(d.tris.size(), 0);
    std::size_t inside_box = 0;
    for (const detail::WideNode& n : d.nodes)
      for (int k = 0; k < 4; ++k) {
        if (n.child[k] == detail::WideNode::kEmpty || !(n.child[k] & detail::WideNode::kLeafBit))
          continue;
        const std::size_t first = (n.child[k] & ~detail::WideNode::kLeafBit) * detail::kLeafSize;
        const std::size_t last = std::min(d.tris.size(), first + detail::kLeafSize);
        ASSERT_LT(first, last);
        for (std::size_t t = first; t < last; ++t) {
          ++seen[t];
          const detail::TriRecord& rec = d.tris[t];
          for (int a = 0; a < 3; ++a) {
            const double lo = n.box[4 * a + k], hi = n.box[4 * (a + 3) + k];
            const double step = (hi - lo) / detail::kInsetSteps;
            const std::uint32_t up =
                (d.insets[t] >> (detail::kInsetBits * a)) & detail::kInsetSteps;
            const std::uint32_t down =
                (d.insets[t] >> (detail::kInsetBits * (a + 3))) & detail::kInsetSteps;
            double tri_lo = std::numeric_limits<double>::infinity(), tri_hi = -tri_lo;
            for (const std::uint32_t v : rec.v) {
              const Vec3& p = d.vertices[v];
              const double x = a == 0 ? p.x : (a == 1 ? p.y : p.z);
              tri_lo = std::min(tri_lo, x);
              tri_hi = std::max(tri_hi, x);
            }
            const double round = 4 * std::numeric_limits<double>::epsilon() *
                                 std::max({std::abs(lo), std::abs(hi), 1e-300});
            ASSERT_LE(lo + up * step, tri_lo + round) << "triangle " << t << " axis " << a;
            ASSERT_GE(hi - down * step, tri_hi - round) << "triangle " << t << " axis " << a;
            // A flat leaf (no extent along the axis) has no steps to be tight in.
            if (step > 0 && up < detail::kInsetSteps) {
              ASSERT_GT(lo + (up + 1) * step, tri_lo - 1e-5 * step);
            }
            if (step > 0 && down < detail::kInsetSteps) {
              ASSERT_LT(hi - (down + 1) * step, tri_hi + 1e-5 * step);
            }
            inside_box += up > 0 || down > 0;
          }
        }
      }
    for (std::size_t t = 0; t < seen.size(); ++t) ASSERT_EQ(seen[t], 1) << "triangle " << t;
    // Most triangles leave room in their leaf box along some axis: else the insets would
    // reject nothing.
    EXPECT_GT(inside_box, seen.size());
  }
}

// Planes a hair past an apex of each shape, in random directions: every shape whose corners lie
// on both sides gives one closed loop, however small.
TEST(SlicerInsets, PlanesJustPastAnApexCutEveryShapeTheyCross) {
  for (const Vec3 offset : {Vec3{0, 0, 0}, Vec3{2e3, -3e3, 1e3}}) {
    SCOPED_TRACE(offset.x);
    const MeshData m = Bipyramids(2999, 0.05, offset, 11);
    const auto accel = SliceAccel::Build(m.View());
    ASSERT_EQ(accel->Report().status, Status::kOk);
    ASSERT_TRUE(accel->IsClosed());
    std::mt19937_64 rng(3);
    std::normal_distribution<double> g;
    std::uniform_int_distribution<std::size_t> pick(0, m.pos.size() / 3 - 1);
    const double hair = 1e-7 * (1 + std::abs(offset.x) + std::abs(offset.y) + std::abs(offset.z));
    for (int i = 0; i < 120; ++i) {
      const Vec3 n = i % 4 == 0 ? Vec3{0, 0, 1} : Unit({g(rng), g(rng), g(rng)});
      const std::size_t apex = pick(rng);
      const Vec3 p{m.pos[3 * apex], m.pos[3 * apex + 1], m.pos[3 * apex + 2]};
      // Past the apex on either side: a loop round it when it is the shape's extreme corner.
      const double shift = i % 2 == 0 ? hair : -hair;
      const Vec3 o{p.x + shift * n.x, p.y + shift * n.y, p.z + shift * n.z};
      const double c = n.x * o.x + n.y * o.y + n.z * o.z;
      // Loops by brute force: crossed triangles joined across crossed edges, per shape.
      std::size_t expected = 0;
      for (std::size_t s = 0; s < m.idx.size() / 18; ++s) {
        const auto side = [&](std::uint32_t v) {
          const double f = n.x * m.pos[3 * v] + n.y * m.pos[3 * v + 1] + n.z * m.pos[3 * v + 2] - c;
          EXPECT_GT(std::abs(f), hair * 1e-4) << "a corner too near the plane to classify";
          return f < 0;
        };
        int group[6];
        for (int t = 0; t < 6; ++t) group[t] = t;
        const auto root = [&](int t) {
          while (group[t] != t) t = group[t];
          return t;
        };
        bool crossed[6];
        for (int t = 0; t < 6; ++t) {
          const std::uint32_t* tri = &m.idx[18 * s + 3 * t];
          crossed[t] = side(tri[0]) != side(tri[1]) || side(tri[1]) != side(tri[2]);
          for (int u = 0; u < t; ++u)
            for (int e = 0; e < 3; ++e)
              for (int f = 0; f < 3; ++f) {
                const std::uint32_t* other = &m.idx[18 * s + 3 * u];
                const std::uint32_t a0 = tri[e], a1 = tri[(e + 1) % 3];
                const std::uint32_t b0 = other[f], b1 = other[(f + 1) % 3];
                if (a0 == b1 && a1 == b0 && side(a0) != side(a1)) group[root(t)] = root(u);
              }
        }
        for (int t = 0; t < 6; ++t) expected += crossed[t] && root(t) == t;
      }
      const SliceResult r = Slice(*accel, Mat4d::Identity(), CutFace::Plane(o, n));
      ASSERT_EQ(r.status, Status::kOk);
      ASSERT_EQ(r.polylines.size(), expected) << "plane " << i;
      for (const Polyline& pl : r.polylines) ASSERT_TRUE(pl.closed);
      EXPECT_TRUE(r.points.empty());
    }
  }
}

}  // namespace
}  // namespace nuv::slicer
