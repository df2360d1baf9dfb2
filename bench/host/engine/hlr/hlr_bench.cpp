// Hidden-line projection of a ~1.7M triangle product: a tray with a rounded-rectangle footprint
// (filleted vertical corners, sharp top and bottom rims) whose top is a finely tessellated bumpy
// surface, plus a second body of small boxes standing on the bumps.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "nuv/hlr/hlr.h"

namespace {

using namespace nuv::hlr;

// Flat coordinates and index triples, the two arrays that Mesh::Build takes. Add does not look for
// an equal point, so triangles share a point only when the caller uses its index again. The first
// point added gets index 0.
struct TriMesh {
  std::vector<double> xyz;
  std::vector<std::uint32_t> tris;
  std::uint32_t Add(double x, double y, double z) {
    xyz.insert(xyz.end(), {x, y, z});
    return static_cast<std::uint32_t>(xyz.size() / 3 - 1);
  }
  void Tri(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    tris.insert(tris.end(), {a, b, c});
  }
};

// The footprint is 200 by 120 with corner radius 15, and the walls are 30 high before the bumps
// are added.
constexpr double kHalfX = 100.0, kHalfY = 60.0, kCorner = 15.0, kHeight = 30.0;

// The first term repeats every 20 units in x and y and reaches 2 at (5, 5); the second is a slower
// diagonal wave. Together they stay within 2.5 of zero, far less than the wall height, and give 0
// at the origin.
double Bump(double x, double y) {
  const double k = 2.0 * std::numbers::pi / 20.0;
  return 2.0 * std::sin(k * x) * std::sin(k * y) + 0.5 * std::sin(0.37 * k * (x + y));
}

// Point at arc length s on the rounded rectangle, counter-clockwise from (kHalfX, 0).
void Footprint(double s, double& x, double& y) {
  // With these sizes a is 85, b is 45 and q about 23.56. The nine legs add up to about 614.25, the
  // perimeter that Tray computes; there are nine because the right side is split into its upper
  // and lower half.
  const double a = kHalfX - kCorner, b = kHalfY - kCorner, q = 0.5 * std::numbers::pi * kCorner;
  const double legs[9] = {b, q, 2 * a, q, 2 * b, q, 2 * a, q, b};
  // Straight legs and quarter arcs, starting halfway up the right side.
  const double cx[4] = {a, -a, -a, a}, cy[4] = {b, b, -b, -b};
  double at = 0.0;
  for (int k = 0; k < 9; ++k) {
    // The last leg takes whatever is left, so an s that rounding pushed past the perimeter still
    // gets a point.
    if (s <= at + legs[k] || k == 8) {
      const double t = s - at;
      switch (k) {
        case 0:
          x = kHalfX;
          y = t;
          return;
        case 2:
          x = a - t;
          y = kHalfY;
          return;
        case 4:
          x = -kHalfX;
          y = b - t;
          return;
        case 6:
          x = -a + t;
          y = -kHalfY;
          return;
        case 8:
          x = kHalfX;
          y = -b + t;
          return;
        default: {
          // The odd legs 1, 3, 5 and 7 give corners 0 to 3, each starting a quarter turn after the
          // one before. Leg 1 runs from (100, 45) at t = 0 to (85, 60) at t = q, where leg 2
          // begins.
          const int c = k / 2;
          const double phi = 0.5 * std::numbers::pi * c + t / kCorner;
          x = cx[c] + kCorner * std::cos(phi);
          y = cy[c] + kCorner * std::sin(phi);
          return;
        }
      }
    }
    at += legs[k];
  }
}

// Builds the bumpy top and the flat bottom as discs, then joins their rims with a wall. Both discs
// end in a ring of around points at the same x and y, so the wall can connect them index by index
// and the mesh is closed.
TriMesh Tray(int around, int rings, int wallLevels, int bottomRings) {
  TriMesh m;
  const double perimeter =
      4 * (kHalfX - kCorner) + 4 * (kHalfY - kCorner) + 2 * std::numbers::pi * kCorner;
  std::vector<double> bx(around), by(around);
  for (int i = 0; i < around; ++i) Footprint(perimeter * i / around, bx[i], by[i]);
  // A star-shaped disc: rings scaled toward the centre, with half as many points each time the
  // scale halves so that triangles keep their shape. around must be a power of two.
  auto disc = [&](int count, bool top) {
    // The rings run counter-clockwise seen from above, so the bottom swaps two corners to face
    // downwards.
    auto tri = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c) {
      if (top) {
        m.Tri(a, b, c);
      } else {
        m.Tri(a, c, b);
      }
    };
    auto pointsOn = [&](int j) {
      int n = around;
      // Halves the point count for each halving of the ring number, but not below 16. With around
      // 2048 and count 600, rings 301 to 600 keep 2048 points, ring 300 has 1024 and ring 1 has
      // 16.
      for (int r = count; r >= 2 * j && n > 16; r /= 2) n /= 2;
      return n;
    };
    const std::uint32_t centre = m.Add(0, 0, top ? kHeight + Bump(0, 0) : 0.0);
    std::vector<std::uint32_t> inner, outer;
    for (int j = 1; j <= count; ++j) {
      const double r = static_cast<double>(j) / count;
      const int n = pointsOn(j);
      outer.clear();
      for (int i = 0; i < n; ++i) {
        // The step around / n picks evenly spaced footprint points, so the points of a coarser
        // ring line up with every second point of the next finer one.
        const double x = r * bx[i * (around / n)], y = r * by[i * (around / n)];
        outer.push_back(m.Add(x, y, top ? kHeight + Bump(x, y) : 0.0));
      }
      // The inner ring has either as many points as the outer one or half as many; the branches
      // below handle just these two cases and the centre fan.
      const int k = static_cast<int>(inner.size());
      for (int i = 0; i < n; ++i) {
        if (j == 1) {
          tri(centre, outer[i], outer[(i + 1) % n]);
        } else if (k == n) {
          tri(inner[i], outer[i], outer[(i + 1) % n]);
          tri(inner[i], outer[(i + 1) % n], inner[(i + 1) % n]);
        } else if (i % 2 == 0) {
          // One inner segment faces two outer ones, filled with three triangles; odd i are skipped
          // because the even step covers them. For i = 6, inner points 3 and 4 join outer points
          // 6, 7 and 8.
          const int a = i / 2;
          tri(inner[a], outer[i], outer[i + 1]);
          tri(inner[a], outer[i + 1], inner[(a + 1) % k]);
          tri(inner[(a + 1) % k], outer[i + 1], outer[(i + 2) % n]);
        }
      }
      std::swap(inner, outer);
    }
    // After the last swap inner holds the outermost ring, which has the full around points in
    // footprint order.
    return inner;
  };
  const std::vector<std::uint32_t> topRim = disc(rings, true);
  const std::vector<std::uint32_t> bottomRim = disc(bottomRings, false);
  // One row of indices per level. The lowest and highest rows reuse the rim points of the discs,
  // so only the levels between them add points.
  std::vector<std::uint32_t> wall(static_cast<std::size_t>(around) * (wallLevels + 1));
  for (int i = 0; i < around; ++i) {
    wall[i] = bottomRim[i];
    wall[static_cast<std::size_t>(wallLevels) * around + i] = topRim[i];
    const double ztop = kHeight + Bump(bx[i], by[i]);
    for (int k = 1; k < wallLevels; ++k) {
      wall[static_cast<std::size_t>(k) * around + i] = m.Add(bx[i], by[i], ztop * k / wallLevels);
    }
  }
  // The wrap of i joins the last column to the first.
  auto w = [&](int k, int i) { return wall[static_cast<std::size_t>(k) * around + (i % around)]; };
  for (int k = 0; k < wallLevels; ++k) {
    for (int i = 0; i < around; ++i) {
      m.Tri(w(k, i), w(k, i + 1), w(k + 1, i + 1));
      m.Tri(w(k, i), w(k + 1, i + 1), w(k + 1, i));
    }
  }
  return m;
}

TriMesh Blocks(int nx, int ny) {
  TriMesh m;
  for (int j = 0; j < ny; ++j) {
    for (int i = 0; i < nx; ++i) {
      // Centres sit in the middle of equal cells: with nx = 16 they are 10 apart, from -75 to 75.
      // The base lies 1 below the surface height at the centre, so the box is sunk into the bump
      // there, and the heights run from 4 to 8.
      const double x = -80.0 + 160.0 * (i + 0.5) / nx, y = -45.0 + 90.0 * (j + 0.5) / ny;
      const double z = kHeight + Bump(x, y) - 1.0;
      const double lo[3] = {x - 2, y - 2, z}, hi[3] = {x + 2, y + 2, z + 4 + (i + j) % 5};
      std::uint32_t v[8];
      for (int c = 0; c < 8; ++c) {
        // The bits of c choose the corner: bit 0 for x, bit 1 for y, bit 2 for z. Corner 5 has
        // high x, low y and high z.
        v[c] = m.Add(c & 1 ? hi[0] : lo[0], c & 2 ? hi[1] : lo[1], c & 4 ? hi[2] : lo[2]);
      }
      // Each face lists its corners counter-clockwise seen from outside, so both triangles cut
      // from it face outwards.
      const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                               {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
      for (const auto& f : faces) {
        m.Tri(v[f[0]], v[f[1]], v[f[2]]);
        m.Tri(v[f[0]], v[f[2]], v[f[3]]);
      }
    }
  }
  return m;
}

// Members are initialized in the order they are declared, so the triangle arrays have to stay
// above the meshes built from them.
struct Scene {
  TriMesh tray = Tray(2048, 600, 8, 4);
  TriMesh blocks = Blocks(16, 10);
  Mesh trayMesh = Mesh::Build(tray.xyz, tray.tris);
  Mesh blockMesh = Mesh::Build(blocks.xyz, blocks.tris);
  std::size_t triangles() const { return (tray.tris.size() + blocks.tris.size()) / 3; }
};

// Built on the first call and then shared. The benchmarks call this before their timed loops, so
// the construction is not measured.
const Scene& TheScene() {
  static const Scene scene;
  return scene;
}

Projection View(int which) {
  const double el = 25.0 * std::numbers::pi / 180.0, az = 30.0 * std::numbers::pi / 180.0;
  const Vec3 oblique{std::cos(el) * std::cos(az), std::cos(el) * std::sin(az), std::sin(el)};
  // At right angles to the oblique direction and horizontal. The perspective view uses the same
  // two directions plus a point 400 units out along the oblique one.
  const Vec3 side{-std::sin(az), std::cos(az), 0.0};  // keeps z up in the image
  switch (which) {
    case 0:
      return Projection::Parallel({0, 0, 0}, oblique, side);
    case 1:
      return Projection::Parallel({0, 0, 0}, {0, 0, 1}, {1, 0, 0});
    default:
      return Projection::Perspective({0, 0, 0}, oblique,
                                     {400 * oblique.x, 400 * oblique.y, 400 * oblique.z}, side);
  }
}
// In the order of the cases in View, since the same benchmark argument indexes both.
const char* kViewNames[] = {"oblique", "top", "perspective"};

void Counters(benchmark::State& state, const Result& r) {
  std::size_t kinds[kEdgeKindCount] = {};
  std::size_t visible = 0, polylines = 0;
  for (const BodyResult& b : r.bodies) {
    for (std::size_t k = 0; k < kEdgeKindCount; ++k) kinds[k] += b.featureEdges[k];
    visible += b.visibleSegments;
    polylines += b.visible.size();
  }
  state.counters["triangles"] = static_cast<double>(TheScene().triangles());
  state.counters["occluders"] = static_cast<double>(r.occluderCount);
  state.counters["boundary"] = static_cast<double>(kinds[0]);
  // The names rely on the order of the edge kinds in featureEdges, which is summed over the bodies
  // above.
  state.counters["nonmanifold"] = static_cast<double>(kinds[1]);
  state.counters["sharp"] = static_cast<double>(kinds[2]);
  state.counters["silhouette"] = static_cast<double>(kinds[3]);
  state.counters["visible_segs"] = static_cast<double>(visible);
  state.counters["polylines"] = static_cast<double>(polylines);
}

// Preparation: welding, adjacency, sharp edges (once per representation).
void BM_Prepare(benchmark::State& state) {
  const Scene& s = TheScene();
  MeshOptions o;
  o.threads = static_cast<unsigned>(state.range(0));
  for (auto _ : state) {
    Mesh m = Mesh::Build(s.tray.xyz, s.tray.tris, o);
    // Keeps the compiler from dropping a build whose result is not used otherwise.
    benchmark::DoNotOptimize(m);
  }
  state.counters["triangles"] = static_cast<double>(s.tray.tris.size() / 3);
}
BENCHMARK(BM_Prepare)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// Preparation of an indexed, welded mesh (as a read product's shared mesh is), on the 1.7 M
// triangle tray (size 0) or one of 6.6 M triangles (size 1): copied (0) or used in place (1).
void BM_PrepareWelded(benchmark::State& state) {
  static const auto big = std::make_shared<const TriMesh>(Tray(4096, 1200, 8, 4));
  const auto tray =
      state.range(0) == 0 ? std::shared_ptr<const TriMesh>(big, &TheScene().tray) : big;
  MeshOptions o;
  o.welded = true;
  o.threads = static_cast<unsigned>(state.range(1));
  const bool inPlace = state.range(2) != 0;
  for (auto _ : state) {
    Mesh m = inPlace ? Mesh::Build(tray, tray->xyz, tray->tris, o)
                     : Mesh::Build(tray->xyz, tray->tris, o);
    benchmark::DoNotOptimize(m);
  }
  state.counters["triangles"] = static_cast<double>(tray->tris.size() / 3);
}
// Eight runs: the arguments are size, threads and in place, in that order.
BENCHMARK(BM_PrepareWelded)
    ->ArgsProduct({{0, 1}, {1, 0}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// One projection of the prepared product: silhouettes, occlusion, chains.
void BM_Project(benchmark::State& state) {
  const Scene& s = TheScene();
  Computer c;
  // The bodies are added once, before the loop, so that only Compute is timed.
  c.AddBody(s.trayMesh, IdentityMatrix());
  c.AddBody(s.blockMesh, IdentityMatrix());
  const Projection p = View(static_cast<int>(state.range(0)));
  ComputeOptions o;
  o.threads = static_cast<unsigned>(state.range(1));
  Result r;
  for (auto _ : state) {
    r = c.Compute(p, o);
    benchmark::DoNotOptimize(r);
  }
  state.SetLabel(kViewNames[state.range(0)]);
  Counters(state, r);
}
// The three views run with a thread setting of 0, and the oblique one once more with 1 for
// comparison.
BENCHMARK(BM_Project)
    ->ArgsProduct({{0, 1, 2}, {0}})
    ->Args({0, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The oblique projection of the same product with the tessellation's deflection known, so that
// rims tessellated apart at several depths are drawn once (against BM_Project/0/0).
void BM_ProjectWithDeflection(benchmark::State& state) {
  const Scene& s = TheScene();
  MeshOptions o;
  o.deflection = 0.05;
  Computer c;
  c.AddBody(Mesh::Build(s.tray.xyz, s.tray.tris, o), IdentityMatrix());
  c.AddBody(Mesh::Build(s.blocks.xyz, s.blocks.tris, o), IdentityMatrix());
  const Projection p = View(0);
  Result r;
  for (auto _ : state) {
    r = c.Compute(p);
    benchmark::DoNotOptimize(r);
  }
  state.SetLabel(kViewNames[0]);
  Counters(state, r);
}
BENCHMARK(BM_ProjectWithDeflection)->Unit(benchmark::kMillisecond)->UseRealTime();

// From raw arrays to the visible polylines: preparation and projection together.
void BM_PrepareAndProject(benchmark::State& state) {
  const Scene& s = TheScene();
  const Projection p = View(0);
  Result r;
  for (auto _ : state) {
    // A new Computer in each round, with both meshes built again, so that no preparation carries
    // over from the round before.
    Computer c;
    c.AddBody(Mesh::Build(s.tray.xyz, s.tray.tris), IdentityMatrix());
    c.AddBody(Mesh::Build(s.blocks.xyz, s.blocks.tris), IdentityMatrix());
    r = c.Compute(p);
    benchmark::DoNotOptimize(r);
  }
  Counters(state, r);
}
BENCHMARK(BM_PrepareAndProject)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
