#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <numbers>
#include <random>
#include <utility>
#include <vector>

#include "nuv/hlr/hlr.h"

namespace nuv::hlr {
namespace {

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

// An axis-aligned box as six separate quads (24 vertices), wound outward; the computer welds it.
// jitter moves each copy of a corner by a different tiny amount.
TriMesh Box(Vec3 lo, Vec3 hi, double jitter = 0.0) {
  TriMesh m;
  const double c[2][3] = {{lo.x, lo.y, lo.z}, {hi.x, hi.y, hi.z}};
  int copy = 0;
  for (int axis = 0; axis < 3; ++axis) {
    for (int side = 0; side < 2; ++side) {
      const int a1 = (axis + 1) % 3, a2 = (axis + 2) % 3;
      std::uint32_t q[4];
      const int corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
      for (int k = 0; k < 4; ++k) {
        double p[3];
        p[axis] = c[side][axis];
        p[a1] = c[corners[k][0]][a1];
        p[a2] = c[corners[k][1]][a2];
        const double d = jitter * ++copy;
        q[k] = m.Add(p[0] + d, p[1] - d, p[2] + d);
      }
      // (a1, a2, axis) is right-handed, so this order faces +axis.
      if (side == 1) {
        m.Tri(q[0], q[1], q[2]);
        m.Tri(q[0], q[2], q[3]);
      } else {
        m.Tri(q[0], q[2], q[1]);
        m.Tri(q[0], q[3], q[2]);
      }
    }
  }
  return m;
}

TriMesh Sphere(Vec3 c, double r, int slices, int stacks) {
  TriMesh m;
  const double pi = std::numbers::pi;
  const std::uint32_t south = m.Add(c.x, c.y, c.z - r);
  for (int j = 1; j < stacks; ++j) {
    const double phi = -pi / 2 + pi * j / stacks;
    for (int i = 0; i < slices; ++i) {
      const double th = 2 * pi * i / slices;
      m.Add(c.x + r * std::cos(phi) * std::cos(th), c.y + r * std::cos(phi) * std::sin(th),
            c.z + r * std::sin(phi));
    }
  }
  const std::uint32_t north = m.Add(c.x, c.y, c.z + r);
  auto ring = [&](int j, int i) {
    return static_cast<std::uint32_t>(1 + (j - 1) * slices + (i % slices));
  };
  for (int i = 0; i < slices; ++i) {
    m.Tri(south, ring(1, i + 1), ring(1, i));
    m.Tri(north, ring(stacks - 1, i), ring(stacks - 1, i + 1));
    for (int j = 1; j + 1 < stacks; ++j) {
      m.Tri(ring(j, i), ring(j, i + 1), ring(j + 1, i + 1));
      m.Tri(ring(j, i), ring(j + 1, i + 1), ring(j + 1, i));
    }
  }
  return m;
}

// A gently waved sheet over [0, sx] x [0, sy], n by n quads.
TriMesh Sheet(double sx, double sy, int n) {
  TriMesh m;
  for (int j = 0; j <= n; ++j) {
    for (int i = 0; i <= n; ++i) {
      const double x = sx * i / n, y = sy * j / n;
      m.Add(x, y, 0.05 * std::sin(x) * std::cos(y));
    }
  }
  auto id = [&](int i, int j) { return static_cast<std::uint32_t>(j * (n + 1) + i); };
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < n; ++i) {
      m.Tri(id(i, j), id(i + 1, j), id(i + 1, j + 1));
      m.Tri(id(i, j), id(i + 1, j + 1), id(i, j + 1));
    }
  }
  return m;
}

Vec3 Unit(Vec3 a) {
  const double l = std::hypot(a.x, a.y, a.z);
  return {a.x / l, a.y / l, a.z / l};
}
double Dot(Vec3 a, Vec3 b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec3 Sub(Vec3 a, Vec3 b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}

Vec2 ToPlane(const Projection& p, Vec3 q) {
  const Vec3 d = Sub(q, p.origin);
  return {Dot(d, p.u), Dot(d, p.v)};
}

double Length(const Polyline& l) {
  double s = 0;
  for (std::size_t i = 1; i < l.uv.size(); ++i) {
    s += std::hypot(l.uv[i].u - l.uv[i - 1].u, l.uv[i].v - l.uv[i - 1].v);
  }
  return s;
}
double Length(const std::vector<Polyline>& ls) {
  double s = 0;
  for (const Polyline& l : ls) s += Length(l);
  return s;
}
bool Closed(const Polyline& l) {
  return l.uv.size() > 2 && l.uv.front().u == l.uv.back().u && l.uv.front().v == l.uv.back().v;
}
double SignedArea(const Polyline& l) {
  double a = 0;
  for (std::size_t i = 1; i < l.uv.size(); ++i) {
    a += l.uv[i - 1].u * l.uv[i].v - l.uv[i].u * l.uv[i - 1].v;
  }
  return a / 2;
}

double DistanceToSegment(Vec2 p, Vec2 a, Vec2 b) {
  const double dx = b.u - a.u, dy = b.v - a.v;
  const double l2 = dx * dx + dy * dy;
  double t = l2 > 0 ? ((p.u - a.u) * dx + (p.v - a.v) * dy) / l2 : 0.0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(p.u - (a.u + t * dx), p.v - (a.v + t * dy));
}
double Distance(Vec2 p, const std::vector<Polyline>& ls) {
  double best = std::numeric_limits<double>::infinity();
  for (const Polyline& l : ls) {
    for (std::size_t i = 1; i < l.uv.size(); ++i) {
      best = std::min(best, DistanceToSegment(p, l.uv[i - 1], l.uv[i]));
    }
  }
  return best;
}

// Every output point is finite and its 3D form lies on the plane at its plane coordinates.
// Bit-identical results, body by body.
void ExpectSameResult(const Result& a, const Result& b) {
  ASSERT_EQ(a.status, b.status);
  ASSERT_EQ(a.bodies.size(), b.bodies.size());
  for (std::size_t k = 0; k < a.bodies.size(); ++k) {
    const BodyResult& x = a.bodies[k];
    const BodyResult& y = b.bodies[k];
    EXPECT_EQ(x.featureEdges, y.featureEdges);
    EXPECT_EQ(x.visibleSegments, y.visibleSegments);
    EXPECT_EQ(x.hiddenSegments, y.hiddenSegments);
    for (const auto& [p, q] :
         {std::pair{&x.visible, &y.visible}, std::pair{&x.hidden, &y.hidden}}) {
      ASSERT_EQ(p->size(), q->size());
      for (std::size_t i = 0; i < p->size(); ++i) {
        ASSERT_EQ((*p)[i].uv.size(), (*q)[i].uv.size());
        EXPECT_EQ((*p)[i].kind, (*q)[i].kind);
        EXPECT_EQ(
            0, std::memcmp((*p)[i].uv.data(), (*q)[i].uv.data(), (*p)[i].uv.size() * sizeof(Vec2)));
      }
    }
  }
}

void ExpectOnPlane(const Projection& p, const Result& r, double tol) {
  for (const BodyResult& b : r.bodies) {
    for (const auto* set : {&b.visible, &b.hidden}) {
      for (const Polyline& l : *set) {
        ASSERT_EQ(l.uv.size(), l.points.size());
        ASSERT_GE(l.uv.size(), 2u);
        for (std::size_t i = 0; i < l.uv.size(); ++i) {
          ASSERT_TRUE(std::isfinite(l.uv[i].u) && std::isfinite(l.uv[i].v));
          const Vec2 back = ToPlane(p, l.points[i]);
          EXPECT_NEAR(back.u, l.uv[i].u, tol);
          EXPECT_NEAR(back.v, l.uv[i].v, tol);
          EXPECT_NEAR(Dot(Sub(l.points[i], p.origin), p.w), 0.0, tol);
        }
      }
    }
  }
}

Result Project(const std::vector<std::pair<TriMesh, Matrix4>>& bodies, const Projection& p,
               ComputeOptions options = {}) {
  Computer c;
  for (const auto& [m, matrix] : bodies) {
    const Mesh mesh = Mesh::Build(m.xyz, m.tris);
    EXPECT_EQ(mesh.status(), Status::kOk) << mesh.reason();
    EXPECT_GE(c.AddBody(mesh, matrix), 0);
  }
  Result r = c.Compute(p, options);
  EXPECT_EQ(r.status, Status::kOk) << r.reason;
  return r;
}

TEST(HlrMesh, WeldsSplitFacesIntoAClosedBox) {
  struct Case {
    double jitter;
    double weld;
    std::size_t vertices;
    bool closed;
    std::size_t sharp;
    std::size_t boundary;
  };
  const Case cases[] = {
      {0.0, 0.0, 8, true, 12, 0},      // exact duplicates
      {1e-12, 1e-9, 8, true, 12, 0},   // within the tolerance
      {1e-12, 0.0, 24, false, 0, 24},  // exact welding keeps the faces apart
      {1e-3, 1e-9, 24, false, 0, 24},  // far beyond the tolerance
  };
  for (const Case& k : cases) {
    const TriMesh m = Box({0, 0, 0}, {2, 1, 3}, k.jitter);
    MeshOptions o;
    o.weldTolerance = k.weld;
    const Mesh mesh = Mesh::Build(m.xyz, m.tris, o);
    ASSERT_EQ(mesh.status(), Status::kOk);
    EXPECT_EQ(mesh.vertexCount(), k.vertices) << k.jitter << " " << k.weld;
    EXPECT_EQ(mesh.closed(), k.closed);
    EXPECT_EQ(mesh.edgeCount(EdgeKind::kSharp), k.sharp);
    EXPECT_EQ(mesh.edgeCount(EdgeKind::kBoundary), k.boundary);
    EXPECT_EQ(mesh.triangleCount(), 12u);
  }
}

TEST(HlrMesh, SharpAngleThresholdDecidesCreases) {
  // Two triangles folded by 40 degrees along the x axis.
  const double a = 40.0 * std::numbers::pi / 180.0;
  const std::vector<double> xyz = {0, 0, 0, 1, 0, 0, 0.5, 1, 0, 0.5, -std::cos(a), std::sin(a)};
  const std::vector<std::uint32_t> tris = {0, 1, 2, 1, 0, 3};
  for (double threshold : {30.0, 50.0}) {
    MeshOptions o;
    o.sharpAngleDegrees = threshold;
    const Mesh mesh = Mesh::Build(xyz, tris, o);
    EXPECT_EQ(mesh.edgeCount(EdgeKind::kSharp), threshold < 40.0 ? 1u : 0u) << threshold;
    EXPECT_EQ(mesh.edgeCount(EdgeKind::kBoundary), 4u);
  }
}

TEST(HlrMesh, GivenFeaturesReplaceTheAngleRule) {
  // Three triangles: folded by 10 degrees along 0-1 (a crease the source knows) and by 40
  // degrees along 1-2 (a crease by angle only).
  const double a = 10.0 * std::numbers::pi / 180.0, b = 40.0 * std::numbers::pi / 180.0;
  const double px = 1.0 / std::sqrt(1.25), py = 0.5 / std::sqrt(1.25);
  const std::vector<double> xyz = {0,
                                   0,
                                   0,
                                   1,
                                   0,
                                   0,
                                   0.5,
                                   1,
                                   0,
                                   0.5,
                                   -std::cos(a),
                                   std::sin(a),
                                   0.75 + std::cos(b) * px,
                                   0.5 + std::cos(b) * py,
                                   std::sin(b)};
  const std::vector<std::uint32_t> tris = {0, 1, 2, 1, 0, 3, 2, 1, 4};
  const Mesh angle = Mesh::Build(xyz, tris);
  ASSERT_EQ(angle.status(), Status::kOk);
  EXPECT_EQ(angle.edgeCount(EdgeKind::kSharp), 1u);
  EXPECT_EQ(angle.edgeCount(EdgeKind::kBoundary), 5u);

  MeshOptions o;
  o.givenFeatures = true;
  const Mesh none = Mesh::Build(xyz, tris, o);
  EXPECT_EQ(none.edgeCount(EdgeKind::kSharp), 0u) << "the 40 degree fold is not given";
  EXPECT_EQ(none.edgeCount(EdgeKind::kBoundary), 5u);
  const std::vector<std::uint32_t> fold = {1, 0};
  o.featureEdges = fold;
  EXPECT_EQ(Mesh::Build(xyz, tris, o).edgeCount(EdgeKind::kSharp), 1u);
  // Indices out of range, a lone index and a pair on a boundary edge name no crease.
  const std::vector<std::uint32_t> strays = {0, 7, 9, 1, 0, 2, 3};
  o.featureEdges = strays;
  EXPECT_EQ(Mesh::Build(xyz, tris, o).edgeCount(EdgeKind::kSharp), 0u);
}

// A prism seen along its axis: its sides are edge-on, and their silhouettes lie on the rims.
TEST(HlrProjection, EdgeOnSurfaceIsDrawnByItsRimOnce) {
  TriMesh m;
  const int n = 48;
  const double r = 10.0, h = 20.0;
  const double pi = std::numbers::pi;
  for (int i = 0; i < n; ++i) {
    const double t = 2 * pi * i / n;
    // The lower rim wobbles by 1e-7 of the radius: the sides tilt either way by rounding-size
    // angles, as a tessellated cylinder's do.
    const double rb = r * (1.0 + (i % 2 ? 1e-7 : -1e-7));
    m.Add(rb * std::cos(t), rb * std::sin(t), 0.0);
    m.Add(r * std::cos(t), r * std::sin(t), h);
  }
  const std::uint32_t top = m.Add(0, 0, h), bottom = m.Add(0, 0, 0);
  for (int i = 0; i < n; ++i) {
    const auto b0 = std::uint32_t(2 * i), t0 = b0 + 1;
    const auto b1 = std::uint32_t(2 * ((i + 1) % n)), t1 = b1 + 1;
    m.Tri(b0, b1, t1);
    m.Tri(b0, t1, t0);
    m.Tri(t0, t1, top);
    m.Tri(b1, b0, bottom);
  }
  const Projection p = Projection::Parallel({0, 0, 0}, {0, 0, 1}, {1, 0, 0});
  const Result res = Project({{m, IdentityMatrix()}}, p);
  const double rim = n * 2 * r * std::sin(pi / n);
  EXPECT_NEAR(Length(res.bodies[0].visible), rim, 1e-5 * rim);
  for (const Polyline& l : res.bodies[0].visible)
    for (const Vec2& q : l.uv) {
      EXPECT_LE(std::hypot(q.u, q.v), r * (1 + 2e-7));
      EXPECT_GE(std::hypot(q.u, q.v), r * std::cos(pi / n) * (1 - 2e-7));
    }
}

// A boss on a plate seen from above: the boss's top rim and the plate's rim round its foot are one
// circle of the view, tessellated with their nodes half a step apart. The plate's polygon comes out
// beyond the top's by up to the chordal deflection and is drawn there again unless the mesh says
// how far its tessellation may stray.
TEST(HlrProjection, RimsOfOneCircleTessellatedApartAreDrawnOnce) {
  const int n = 32;
  const double r = 10.0, big = 20.0, h = 5.0, pi = std::numbers::pi;
  const double sag = r * (1.0 - std::cos(pi / n));
  TriMesh m;
  const std::uint32_t centre = m.Add(0, 0, h);
  std::uint32_t top[n], foot[n], inner[n], outer[n];
  for (int i = 0; i < n; ++i) {
    const double a = 2 * pi * i / n, b = 2 * pi * (i + 0.5) / n;
    top[i] = m.Add(r * std::cos(a), r * std::sin(a), h);
    foot[i] = m.Add(r * std::cos(a), r * std::sin(a), 0);
    inner[i] = m.Add(r * std::cos(b), r * std::sin(b), 0);
    outer[i] = m.Add(big * std::cos(b), big * std::sin(b), 0);
  }
  for (int i = 0, j = 1; i < n; ++i, j = (i + 1) % n) {
    m.Tri(centre, top[i], top[j]);
    m.Tri(foot[i], foot[j], top[j]);
    m.Tri(foot[i], top[j], top[i]);
    m.Tri(inner[i], outer[i], outer[j]);
    m.Tri(inner[i], outer[j], inner[j]);
  }
  const double outline = 2 * n * (r + big) * std::sin(pi / n);
  for (const double deflection : {0.0, 1.01 * sag}) {
    MeshOptions o;
    o.sharpAngleDegrees = 60.0;  // the boss's wall is smooth, its rims are creases
    o.deflection = deflection;
    Computer c;
    ASSERT_EQ(c.AddBody(Mesh::Build(m.xyz, m.tris, o), IdentityMatrix()), 0);
    const Result res = c.Compute(Projection::Parallel({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
    ASSERT_EQ(res.status, Status::kOk);
    const double drawn = Length(res.bodies[0].visible);
    if (deflection > 0.0) {
      EXPECT_NEAR(drawn, outline, 1e-6 * outline);
    } else {
      // Without it the plate's rim shows round each of its nodes.
      EXPECT_GT(drawn, outline + n * std::sqrt(sag * r));
    }
  }
}

// Two tessellations of one crease in the same place (an unwelded seam) draw it once.
TEST(HlrProjection, CoincidentCreasesAreDrawnOnce) {
  // Two boxes side by side along x, 1e-12 apart and not welded: the rim of their touching faces
  // is two creases in one place.
  TriMesh two = Box({0, 0, 0}, {1, 1, 1});
  const TriMesh other = Box({1 + 1e-12, 0, 0}, {2, 1, 1});
  const auto base = std::uint32_t(two.xyz.size() / 3);
  two.xyz.insert(two.xyz.end(), other.xyz.begin(), other.xyz.end());
  for (std::uint32_t v : other.tris) two.tris.push_back(base + v);
  MeshOptions o;
  o.weldTolerance = 0.0;
  const Mesh mesh = Mesh::Build(two.xyz, two.tris, o);
  ASSERT_EQ(mesh.status(), Status::kOk);
  Computer c;
  ASSERT_EQ(c.AddBody(mesh, IdentityMatrix()), 0);
  // Seen from above: the outline 2 x 1 and the middle line x = 1 once, not twice; the hidden
  // pieces still show both.
  ComputeOptions co;
  co.collectHidden = true;
  const Result res = c.Compute(Projection::Parallel({0, 0, 0}, {0, 0, 1}, {1, 0, 0}), co);
  ASSERT_EQ(res.status, Status::kOk);
  EXPECT_NEAR(Length(res.bodies[0].visible), 2 + 2 + 1 + 1 + 1, 1e-9);
}

TEST(HlrMesh, EdgeOfThreeSheetsIsNonManifoldAndDrawn) {
  // Three fins on the z axis edge from (0, 0, 0) to (0, 0, 1).
  const std::vector<double> xyz = {0, 0, 0, 0, 0, 1, 1, 0, 0.5, -1, 0.2, 0.5, 0.1, -1, 0.5};
  const std::vector<std::uint32_t> tris = {0, 1, 2, 1, 0, 3, 0, 1, 4};
  const Mesh mesh = Mesh::Build(xyz, tris);
  EXPECT_EQ(mesh.edgeCount(EdgeKind::kNonManifold), 1u);
  EXPECT_EQ(mesh.edgeCount(EdgeKind::kBoundary), 6u);
  EXPECT_FALSE(mesh.closed());
  Computer c;
  ASSERT_EQ(c.AddBody(mesh, IdentityMatrix()), 0);
  const Projection p = Projection::Parallel({0, 0, 0}, {0, -1, 0}, {1, 0, 0});
  const Result r = c.Compute(p);
  std::size_t spine = 0;
  for (const Polyline& l : r.bodies[0].visible) {
    if (l.kind == EdgeKind::kNonManifold) spine += l.uv.size() - 1;
  }
  EXPECT_EQ(spine, 1u);
  EXPECT_LT(Distance({0, 0.5}, r.bodies[0].visible), 1e-12);
}

TEST(HlrProjection, BoxAlongAnAxisGivesItsRectangle) {
  // The body matrix turns the 2 x 1 x 3 box a quarter about z and moves it.
  const Matrix4 turn = MatrixFromAxes({0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {5, -2, 1});
  const struct {
    Matrix4 m;
    double u0, u1, v0, v1;
  } cases[] = {{IdentityMatrix(), 0, 2, 0, 1}, {turn, 4, 5, -2, 0}};
  for (const auto& k : cases) {
    const Projection p = Projection::Parallel({0, 0, 10}, {0, 0, 1}, {1, 0, 0});
    const Result r = Project({{Box({0, 0, 0}, {2, 1, 3}), k.m}}, p, {.collectHidden = true});
    ASSERT_EQ(r.bodies.size(), 1u);
    const BodyResult& b = r.bodies[0];
    EXPECT_EQ(b.featureEdges[static_cast<std::size_t>(EdgeKind::kSharp)], 12u);
    EXPECT_EQ(b.featureEdges[static_cast<std::size_t>(EdgeKind::kSilhouette)], 0u);
    ASSERT_EQ(b.visible.size(), 1u);
    const Polyline& l = b.visible[0];
    EXPECT_TRUE(Closed(l));
    EXPECT_EQ(l.uv.size(), 5u);
    EXPECT_NEAR(Length(l), 6.0, 1e-9);
    EXPECT_NEAR(std::fabs(SignedArea(l)), 2.0, 1e-9);
    for (const Vec2& q : l.uv) {
      EXPECT_TRUE(std::fabs(q.u - k.u0) < 1e-9 || std::fabs(q.u - k.u1) < 1e-9);
      EXPECT_TRUE(std::fabs(q.v - k.v0) < 1e-9 || std::fabs(q.v - k.v1) < 1e-9);
    }
    // The far rectangle lies exactly behind the near one: hidden, and not repeated as visible.
    EXPECT_NEAR(Length(b.hidden), 6.0, 1e-9);
    ExpectOnPlane(p, r, 1e-9);
  }
}

TEST(HlrProjection, ObliqueBoxShowsNineEdgesAndHidesThree) {
  const Vec3 lo{0, 0, 0}, hi{2, 1, 3};
  const Vec3 n = Unit({1, 0.8, 0.6});
  const double lx = 2 * std::sqrt(1 - n.x * n.x), ly = std::sqrt(1 - n.y * n.y),
               lz = 3 * std::sqrt(1 - n.z * n.z);
  const Matrix4 mirror = MatrixFromAxes({-1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {2, 0, 0});
  // A mirrored body winds its faces inward in the world: the same box must come out.
  for (const Matrix4& m : {IdentityMatrix(), mirror}) {
    const Projection p = Projection::Parallel({1, 1, 1}, n);
    const Result r = Project({{Box(lo, hi), m}}, p, {.collectHidden = true});
    const BodyResult& b = r.bodies[0];
    EXPECT_NEAR(Length(b.visible), 3 * (lx + ly + lz), 1e-9);
    EXPECT_NEAR(Length(b.hidden), lx + ly + lz, 1e-9);
    // Midpoints of a visible inner edge, an outline edge, and the three hidden edges.
    for (Vec3 q : {Vec3{1, 1, 3}, Vec3{2, 0.5, 3}, Vec3{0, 1, 1.5}}) {
      EXPECT_LT(Distance(ToPlane(p, q), b.visible), 1e-9);
    }
    for (Vec3 q : {Vec3{1, 0, 0}, Vec3{0, 0.5, 0}, Vec3{0, 0, 1.5}}) {
      EXPECT_GT(Distance(ToPlane(p, q), b.visible), 0.05);
      EXPECT_LT(Distance(ToPlane(p, q), b.hidden), 1e-9);
    }
    ExpectOnPlane(p, r, 1e-9);
  }
}

TEST(HlrProjection, BoxBehindABoxLosesItsHiddenPart) {
  const Projection p = Projection::Parallel({0, 0, 0}, {0, 0, 1}, {1, 0, 0});
  const Result r = Project({{Box({0, 0, 2}, {1, 1, 3}), IdentityMatrix()},
                            {Box({0.5, 0.25, 0}, {1.5, 0.75, 1}), IdentityMatrix()}},
                           p, {.collectHidden = true});
  ASSERT_EQ(r.bodies.size(), 2u);
  EXPECT_NEAR(Length(r.bodies[0].visible), 4.0, 1e-9);
  const BodyResult& far = r.bodies[1];
  // Of the far front rectangle only the part beyond x = 1 is visible.
  EXPECT_NEAR(Length(far.visible), 1.5, 1e-9);
  EXPECT_LT(Distance({1.25, 0.25}, far.visible), 1e-9);
  EXPECT_LT(Distance({1.5, 0.5}, far.visible), 1e-9);
  EXPECT_GT(Distance({0.75, 0.25}, far.visible), 0.1);
  EXPECT_GT(Distance({0.5, 0.5}, far.visible), 0.1);
  EXPECT_LT(Distance({0.75, 0.25}, far.hidden), 1e-9);
  for (const Polyline& l : far.visible) {
    for (const Vec2& q : l.uv) EXPECT_GE(q.u, 1.0 - 1e-9);
  }
}

TEST(HlrProjection, PerspectiveCubeShowsOnlyItsNearFace) {
  // From above the centre, the top face (z = 1, distance 4 from the eye, 5 to the plane) shows
  // 5/4 enlarged; sides and bottom are hidden.
  const Projection p = Projection::Perspective({0, 0, 0}, {0, 0, 1}, {0.5, 0.5, 5}, {1, 0, 0});
  const Result r =
      Project({{Box({0, 0, 0}, {1, 1, 1}), IdentityMatrix()}}, p, {.collectHidden = true});
  const BodyResult& b = r.bodies[0];
  EXPECT_NEAR(Length(b.visible), 5.0, 1e-9);
  for (const Polyline& l : b.visible) {
    for (const Vec2& q : l.uv) {
      const double edge = std::min(std::fabs(std::fabs(q.u - 0.5) - 0.625),
                                   std::fabs(std::fabs(q.v - 0.5) - 0.625));
      EXPECT_LT(edge, 1e-9);
    }
  }
  EXPECT_LT(Distance({-0.125, 0.5}, b.visible), 1e-9);
  EXPECT_NEAR(Length(b.hidden), 4.0 + 4 * 0.125 * std::sqrt(2.0), 1e-9);
  EXPECT_GT(Distance({0.0, 0.5}, b.visible), 0.1);
  ExpectOnPlane(p, r, 1e-9);
}

TEST(HlrProjection, PerspectiveClipsGeometryBehindTheEye) {
  // The eye sits inside a long box, a small box floats behind it. Seen from inside, the long box
  // shows its far end (a square 5/4 enlarged) and its long edges running out of the image; what
  // lies behind the eye would come out mirrored around the centre and must not.
  const Projection p = Projection::Perspective({0, 0, 0}, {0, 0, 1}, {0.5, 0.5, 5}, {1, 0, 0});
  const Result r = Project({{Box({0, 0, 1}, {1, 1, 8}), IdentityMatrix()},
                            {Box({0.4, 0.4, 10}, {0.6, 0.6, 11}), IdentityMatrix()}},
                           p);
  ExpectOnPlane(p, r, 1e-6);
  EXPECT_TRUE(r.bodies[1].visible.empty());
  EXPECT_EQ(r.bodies[1].featureEdges[static_cast<std::size_t>(EdgeKind::kSharp)], 12u);
  double nearSquare = 0.0;
  for (const Polyline& l : r.bodies[0].visible) {
    for (std::size_t i = 0; i < l.uv.size(); ++i) {
      EXPECT_GT(std::hypot(l.uv[i].u - 0.5, l.uv[i].v - 0.5), 0.625 - 1e-9);
      if (i > 0 && std::max(std::fabs(l.uv[i].u - 0.5), std::fabs(l.uv[i].v - 0.5)) < 0.7 &&
          std::max(std::fabs(l.uv[i - 1].u - 0.5), std::fabs(l.uv[i - 1].v - 0.5)) < 0.7) {
        nearSquare += std::hypot(l.uv[i].u - l.uv[i - 1].u, l.uv[i].v - l.uv[i - 1].v);
      }
    }
  }
  EXPECT_NEAR(nearSquare, 5.0, 1e-9);
}

TEST(HlrProjection, SphereGivesItsSilhouetteCircle) {
  const Vec3 c{1, 2, 3};
  const double radius = 2.0;
  const int slices = 64, stacks = 32;
  const Projection p = Projection::Parallel({0, 0, 0}, Unit({0.3, -0.5, 0.8}));
  // With every third triangle wound the other way the facing of those flips, the silhouette not.
  for (bool flip : {false, true}) {
    TriMesh sphere = Sphere(c, radius, slices, stacks);
    if (flip) {
      for (std::size_t t = 0; t < sphere.tris.size(); t += 9) {
        std::swap(sphere.tris[t + 1], sphere.tris[t + 2]);
      }
    }
    const Result r = Project({{sphere, IdentityMatrix()}}, p, {.collectHidden = true});
    const BodyResult& b = r.bodies[0];
    EXPECT_EQ(b.featureEdges[static_cast<std::size_t>(EdgeKind::kSharp)], 0u);
    ASSERT_EQ(b.visible.size(), 1u) << flip;
    const Polyline& l = b.visible[0];
    EXPECT_EQ(l.kind, EdgeKind::kSilhouette);
    EXPECT_TRUE(Closed(l));
    const Vec2 centre = ToPlane(p, c);
    // Tessellation error: vertices are on the sphere, at most one stack or slice off the rim.
    const double sag = 1.0 - std::cos(std::numbers::pi / stacks);
    for (const Vec2& q : l.uv) {
      const double d = std::hypot(q.u - centre.u, q.v - centre.v);
      EXPECT_LE(d, radius * (1 + 1e-12));
      EXPECT_GE(d, radius * (1 - 2 * sag));
    }
    EXPECT_NEAR(Length(l), 2 * std::numbers::pi * radius, 2 * std::numbers::pi * radius * 0.02);
    EXPECT_NEAR(std::fabs(SignedArea(l)), std::numbers::pi * radius * radius,
                std::numbers::pi * radius * radius * 4 * sag);
    // A convex body's silhouette is its outline: nothing of it is hidden.
    EXPECT_EQ(Length(b.hidden), 0.0);
  }
}

TEST(HlrProjection, OpenSheetGivesItsBoundaryFromEitherSide) {
  const int n = 20;
  for (double side : {1.0, -1.0}) {
    const Projection p = Projection::Parallel({0, 0, side * 5}, {0, 0, side}, {1, 0, 0});
    const Result r = Project({{Sheet(4, 3, n), IdentityMatrix()}}, p, {.collectHidden = true});
    const BodyResult& b = r.bodies[0];
    EXPECT_EQ(b.featureEdges[static_cast<std::size_t>(EdgeKind::kBoundary)], 4u * n);
    EXPECT_EQ(b.featureEdges[static_cast<std::size_t>(EdgeKind::kSilhouette)], 0u);
    ASSERT_EQ(b.visible.size(), 1u) << side;
    EXPECT_EQ(b.visible[0].kind, EdgeKind::kBoundary);
    EXPECT_TRUE(Closed(b.visible[0]));
    EXPECT_NEAR(Length(b.visible), 14.0, 1e-9);
    EXPECT_NEAR(std::fabs(SignedArea(b.visible[0])), 12.0, 1e-9);
    EXPECT_EQ(Length(b.hidden), 0.0);
  }
}

TEST(HlrProjection, SheetHidesTheBoxUnderIt) {
  // Seen from above, an open sheet covers part of a box; seen from below the box covers the
  // sheet's boundary.
  const Projection top = Projection::Parallel({0, 0, 5}, {0, 0, 1}, {1, 0, 0});
  const Result r =
      Project({{Sheet(4, 3, 8), MatrixFromAxes({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 1})},
               {Box({2, 1, -1}, {6, 2, 0}), IdentityMatrix()}},
              top);
  const BodyResult& box = r.bodies[1];
  EXPECT_NEAR(Length(box.visible), 2.0 + 2.0 + 1.0, 1e-6);
  EXPECT_GT(Distance({3, 1}, box.visible), 0.1);
  EXPECT_LT(Distance({5, 1}, box.visible), 1e-9);
}

TEST(HlrProjection, SameResultForAnyThreadCount) {
  // A bumpy sheet of fine triangles and a ball give many silhouettes and partial occlusions.
  TriMesh m = Sheet(6, 6, 120);
  for (std::size_t i = 2; i < m.xyz.size(); i += 3) {
    const double x = m.xyz[i - 2], y = m.xyz[i - 1];
    m.xyz[i] = 0.4 * std::sin(3 * x) * std::cos(2 * y);
  }
  const TriMesh ball = Sphere({3, 3, 1}, 0.8, 48, 24);
  const Projection p = Projection::Parallel({0, 0, 0}, Unit({0.2, 0.9, 0.45}));
  Result results[3];
  const unsigned threads[3] = {1, 4, 0};
  for (int k = 0; k < 3; ++k) {
    MeshOptions mo;
    mo.threads = threads[k];
    Computer c;
    ASSERT_EQ(c.AddBody(Mesh::Build(m.xyz, m.tris, mo), IdentityMatrix()), 0);
    ASSERT_EQ(c.AddBody(Mesh::Build(ball.xyz, ball.tris, mo), IdentityMatrix()), 1);
    results[k] = c.Compute(p, {.collectHidden = true, .threads = threads[k]});
    ASSERT_EQ(results[k].status, Status::kOk);
  }
  const BodyResult& sheet = results[0].bodies[0];
  EXPECT_GT(sheet.featureEdges[static_cast<std::size_t>(EdgeKind::kSilhouette)], 100u);
  EXPECT_GT(sheet.hiddenSegments, 100u);
  for (int k = 1; k < 3; ++k) ExpectSameResult(results[0], results[k]);
}

// Arrays held by shared pointer, as a caller that keeps its mesh for the preparation would.
std::shared_ptr<const TriMesh> Held(TriMesh m) {
  return std::make_shared<const TriMesh>(std::move(m));
}

Result ProjectBall(const Mesh& mesh) {
  Computer c;
  EXPECT_EQ(c.AddBody(mesh, IdentityMatrix()), 0);
  return c.Compute(Projection::Parallel({0, 0, 0}, Unit({0.2, 0.9, 0.45})),
                   {.collectHidden = true});
}

TEST(HlrInPlace, WeldedArraysAreUsedInPlaceAndHeldByTheMesh) {
  const TriMesh ball = Sphere({3, 3, 1}, 0.8, 48, 24);
  MeshOptions welded;
  welded.welded = true;
  const Result copied = ProjectBall(Mesh::Build(ball.xyz, ball.tris, welded));
  ASSERT_EQ(copied.status, Status::kOk);
  ASSERT_GT(copied.bodies[0].visibleSegments, 40u);

  auto arrays = Held(ball);
  const std::weak_ptr<const TriMesh> watch = arrays;
  Mesh mesh = Mesh::Build(arrays, arrays->xyz, arrays->tris, welded);
  ASSERT_EQ(mesh.status(), Status::kOk);
  EXPECT_TRUE(mesh.usesCallerArrays());
  EXPECT_EQ(mesh.vertexCount(), ball.xyz.size() / 3);
  EXPECT_EQ(mesh.triangleCount(), ball.tris.size() / 3);
  EXPECT_EQ(arrays.use_count(), 2) << "the mesh holds the arrays it reads";
  arrays.reset();
  ASSERT_FALSE(watch.expired());
  // Read after the caller let go: the sanitizer build sees any access to freed arrays.
  ExpectSameResult(copied, ProjectBall(mesh));
  mesh = Mesh();
  EXPECT_TRUE(watch.expired()) << "the arrays outlive every copy of their mesh";
}

// Where the preparation drops or renumbers, it copies and does not hold the caller's arrays; the
// result is that of the plain preparation either way.
TEST(HlrInPlace, ArraysNeedingChangeAreCopied) {
  struct Case {
    const char* name;
    bool welded;
    int extra;  // 0 nothing, 1 an unused vertex, 2 a degenerate triangle
  };
  const Case cases[] = {{"not promised welded", false, 0},
                        {"unused vertex", true, 1},
                        {"degenerate triangle", true, 2}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TriMesh ball = Sphere({3, 3, 1}, 0.8, 48, 24);
    if (k.extra == 1) ball.Add(9, 9, 9);
    if (k.extra == 2) ball.Tri(0, 1, 0);
    MeshOptions o;
    o.welded = k.welded;
    const Result copied = ProjectBall(Mesh::Build(ball.xyz, ball.tris, o));
    ASSERT_EQ(copied.status, Status::kOk);
    auto arrays = Held(ball);
    const Mesh mesh = Mesh::Build(arrays, arrays->xyz, arrays->tris, o);
    ASSERT_EQ(mesh.status(), Status::kOk);
    EXPECT_FALSE(mesh.usesCallerArrays());
    EXPECT_EQ(arrays.use_count(), 1);
    EXPECT_EQ(mesh.skippedTriangleCount(), k.extra == 2 ? 1u : 0u);
    arrays.reset();
    ExpectSameResult(copied, ProjectBall(mesh));
  }
}

// A mesh kept by the holder of its arrays is handed out through HeldBy: the copies keep the
// holder, and with it the arrays, alive.
TEST(HlrInPlace, HeldByKeepsTheHolderAlive) {
  struct Holder {
    TriMesh arrays;
    std::shared_ptr<const Mesh> prepared;
  };
  auto holder = std::make_shared<Holder>();
  holder->arrays = Sphere({3, 3, 1}, 0.8, 48, 24);
  MeshOptions welded;
  welded.welded = true;
  const std::shared_ptr<const void> ownsNothing(std::shared_ptr<const void>(), &holder->arrays);
  holder->prepared = std::make_shared<const Mesh>(
      Mesh::Build(ownsNothing, holder->arrays.xyz, holder->arrays.tris, welded));
  ASSERT_TRUE(holder->prepared->usesCallerArrays());
  const Result direct = ProjectBall(*holder->prepared);
  ASSERT_EQ(direct.status, Status::kOk);
  Mesh handed = holder->prepared->HeldBy(holder);
  const std::weak_ptr<Holder> watch = holder;
  holder.reset();
  ASSERT_FALSE(watch.expired());
  EXPECT_EQ(handed.triangleCount(), std::size_t{48 * 2 * 23});
  ExpectSameResult(direct, ProjectBall(handed));
  handed = Mesh();
  EXPECT_TRUE(watch.expired());
}

// Brute-force reference: along every edge of random interpenetrating boxes, sample points and
// cast a ray from each toward the viewer through every triangle of the scene.
TEST(HlrReference, RandomBoxesAgreeWithRayCasting) {
  std::mt19937 rng(20261227);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  auto randomRotation = [&] {
    // A uniformly random unit quaternion.
    const double u1 = unit(rng), u2 = 2 * std::numbers::pi * unit(rng),
                 u3 = 2 * std::numbers::pi * unit(rng);
    const double a = std::sqrt(1 - u1) * std::sin(u2), b = std::sqrt(1 - u1) * std::cos(u2),
                 c = std::sqrt(u1) * std::sin(u3), d = std::sqrt(u1) * std::cos(u3);
    return std::array<Vec3, 3>{
        Vec3{1 - 2 * (c * c + d * d), 2 * (b * c + a * d), 2 * (b * d - a * c)},
        Vec3{2 * (b * c - a * d), 1 - 2 * (b * b + d * d), 2 * (c * d + a * b)},
        Vec3{2 * (b * d + a * c), 2 * (c * d - a * b), 1 - 2 * (b * b + c * c)}};
  };
  struct Placed {
    TriMesh local;
    Matrix4 m;
    std::vector<Vec3> world;  // vertices placed
  };
  for (int scene = 0; scene < 3; ++scene) {
    SCOPED_TRACE(testing::Message() << "scene " << scene);
    std::vector<Placed> boxes;
    for (int k = 0; k < 7; ++k) {
      const Vec3 size{2 + 4 * unit(rng), 2 + 4 * unit(rng), 2 + 4 * unit(rng)};
      const auto r = randomRotation();
      const Vec3 o{6 * unit(rng), 6 * unit(rng), 6 * unit(rng)};
      Placed b{Box({-size.x / 2, -size.y / 2, -size.z / 2}, {size.x / 2, size.y / 2, size.z / 2}),
               MatrixFromAxes(r[0], r[1], r[2], o),
               {}};
      for (std::size_t i = 0; i < b.local.xyz.size(); i += 3) {
        const double* q = &b.local.xyz[i];
        b.world.push_back({o.x + r[0].x * q[0] + r[1].x * q[1] + r[2].x * q[2],
                           o.y + r[0].y * q[0] + r[1].y * q[1] + r[2].y * q[2],
                           o.z + r[0].z * q[0] + r[1].z * q[1] + r[2].z * q[2]});
      }
      boxes.push_back(std::move(b));
    }
    const Vec3 view = Unit({unit(rng) - 0.5, unit(rng) - 0.5, unit(rng) - 0.5});
    const Projection p = Projection::Parallel({3, 3, 3}, view);
    std::vector<std::pair<TriMesh, Matrix4>> bodies;
    for (const Placed& b : boxes) bodies.push_back({b.local, b.m});
    ComputeOptions options;
    options.collectHidden = true;
    const Result r = Project(bodies, p, options);
    ASSERT_EQ(r.bodies.size(), boxes.size());

    // A point is hidden when a triangle lies in front of it along the view.
    auto hidden = [&](const Vec3& x) {
      for (const Placed& b : boxes)
        for (std::size_t t = 0; t < b.local.tris.size(); t += 3) {
          const Vec3 &a = b.world[b.local.tris[t]], &c = b.world[b.local.tris[t + 1]],
                     &d = b.world[b.local.tris[t + 2]];
          const Vec3 e1 = Sub(c, a), e2 = Sub(d, a);
          const Vec3 pv{p.w.y * e2.z - p.w.z * e2.y, p.w.z * e2.x - p.w.x * e2.z,
                        p.w.x * e2.y - p.w.y * e2.x};
          const double det = Dot(e1, pv);
          if (std::fabs(det) < 1e-14) continue;
          const Vec3 s = Sub(x, a);
          const double u = Dot(s, pv) / det;
          if (u < 0 || u > 1) continue;
          const Vec3 qv{s.y * e1.z - s.z * e1.y, s.z * e1.x - s.x * e1.z, s.x * e1.y - s.y * e1.x};
          const double v = Dot(p.w, qv) / det;
          if (v < 0 || u + v > 1) continue;
          if (Dot(e2, qv) / det > 1e-9) return true;
        }
      return false;
    };
    constexpr int kSamples = 400;
    for (std::size_t bi = 0; bi < boxes.size(); ++bi) {
      const Placed& b = boxes[bi];
      double projected = 0, visible = 0, bound = 0;
      // The twelve edges of the box: pairs of its welded corners, taken from its quads.
      std::vector<std::pair<Vec3, Vec3>> edges;
      for (std::size_t q = 0; q < b.world.size(); q += 4)
        for (int k = 0; k < 4; ++k) {
          const Vec3 e0 = b.world[q + std::size_t(k)], e1 = b.world[q + std::size_t((k + 1) % 4)];
          bool seen = false;
          for (const auto& [x, y] : edges) {
            auto same = [](Vec3 m, Vec3 n) {
              return std::hypot(m.x - n.x, m.y - n.y, m.z - n.z) < 1e-9;
            };
            seen = seen || (same(x, e0) && same(y, e1)) || (same(x, e1) && same(y, e0));
          }
          if (!seen) edges.push_back({e0, e1});
        }
      ASSERT_EQ(edges.size(), 12u);
      for (const auto& [e0, e1] : edges) {
        const Vec2 a = ToPlane(p, e0), c = ToPlane(p, e1);
        const double length = std::hypot(c.u - a.u, c.v - a.v);
        int shown = 0, changes = 0;
        bool last = false;
        for (int k = 0; k < kSamples; ++k) {
          const double t = (k + 0.5) / kSamples;
          const bool h = hidden(
              {e0.x + t * (e1.x - e0.x), e0.y + t * (e1.y - e0.y), e0.z + t * (e1.z - e0.z)});
          shown += h ? 0 : 1;
          if (k > 0 && h != last) ++changes;
          last = h;
        }
        projected += length;
        visible += length * shown / kSamples;
        // Each change of visibility lies within one sample step of where the samples put it.
        bound += length * (changes + 1) / kSamples;
      }
      const BodyResult& out = r.bodies[bi];
      EXPECT_NEAR(Length(out.visible), visible, bound) << "box " << bi;
      EXPECT_NEAR(Length(out.visible) + Length(out.hidden), projected, 1e-9 * projected)
          << "box " << bi;
    }
  }
}

TEST(HlrRobustness, DegenerateAndNonFiniteTrianglesAreSkipped) {
  TriMesh m = Box({0, 0, 0}, {2, 1, 3});
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const std::uint32_t a = m.Add(nan, 0, 0), b = m.Add(0, inf, 0), c = m.Add(1, 1, 1),
                      d = m.Add(2, 2, 2), e = m.Add(3, 3, 3);
  m.Tri(a, c, d);                   // NaN vertex
  m.Tri(b, c, d);                   // infinite vertex
  m.Tri(c, d, e);                   // collinear
  m.Tri(c, c, d);                   // repeated index
  m.Tri(c, d, 9999);                // missing vertex
  m.Tri(0, 8, 1);                   // corners 0 and 8 coincide: repeated after welding
  m.Tri(c, d, m.Add(1e200, 0, 0));  // too large to compute with
  const Mesh mesh = Mesh::Build(m.xyz, m.tris);
  ASSERT_EQ(mesh.status(), Status::kOk);
  EXPECT_EQ(mesh.skippedTriangleCount(), 7u);
  EXPECT_TRUE(mesh.closed());
  Computer comp;
  ASSERT_EQ(comp.AddBody(mesh, IdentityMatrix()), 0);
  const Projection p = Projection::Parallel({0, 0, 10}, {0, 0, 1}, {1, 0, 0});
  const Result r = comp.Compute(p);
  ASSERT_EQ(r.status, Status::kOk);
  EXPECT_NEAR(Length(r.bodies[0].visible), 6.0, 1e-9);
  ExpectOnPlane(p, r, 1e-9);

  // Only garbage: nothing kept, nothing drawn, no failure.
  const std::vector<double> junk = {nan, 0, 0, 1, inf, 0, 0, 0, 0, 0, 0, 0};
  const std::vector<std::uint32_t> junkTris = {0, 1, 2, 2, 3, 3, 1, 2, 3, 7, 8, 9};
  const Mesh bad = Mesh::Build(junk, junkTris);
  ASSERT_EQ(bad.status(), Status::kOk);
  EXPECT_EQ(bad.triangleCount(), 0u);
  Computer only;
  ASSERT_EQ(only.AddBody(bad, IdentityMatrix()), 0);
  const Result empty = only.Compute(p);
  ASSERT_EQ(empty.status, Status::kOk);
  EXPECT_TRUE(empty.bodies[0].visible.empty());
}

TEST(HlrRobustness, BadInputIsReported) {
  const TriMesh box = Box({0, 0, 0}, {1, 1, 1});
  const std::vector<double> partial(box.xyz.begin(), box.xyz.end() - 1);
  EXPECT_EQ(Mesh::Build(partial, box.tris).status(), Status::kInvalidInput);
  const std::vector<std::uint32_t> tris(box.tris.begin(), box.tris.end() - 1);
  const Mesh broken = Mesh::Build(box.xyz, tris);
  EXPECT_EQ(broken.status(), Status::kInvalidInput);
  EXPECT_FALSE(broken.reason().empty());

  Computer c;
  EXPECT_EQ(c.AddBody(broken, IdentityMatrix()), -1);
  const Mesh mesh = Mesh::Build(box.xyz, box.tris);
  Matrix4 flat = IdentityMatrix();
  flat[10] = 0.0;
  EXPECT_EQ(c.AddBody(mesh, flat), -1);
  Matrix4 nan = IdentityMatrix();
  nan[12] = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(c.AddBody(mesh, nan), -1);
  Matrix4 projective = IdentityMatrix();
  projective[3] = 0.5;
  EXPECT_EQ(c.AddBody(mesh, projective), -1);
  EXPECT_EQ(c.AddBody(mesh, IdentityMatrix()), 0);
  EXPECT_EQ(c.bodyCount(), 1u);

  // Placed beyond what can be computed with: refused, not turned into infinities.
  Computer far;
  const double big = 1e100;
  ASSERT_EQ(far.AddBody(Mesh::Build(Box({0, 0, 0}, {1e60, 1e60, 1e60}).xyz, box.tris),
                        MatrixFromAxes({big, 0, 0}, {0, big, 0}, {0, 0, big}, {})),
            0);
  EXPECT_EQ(far.Compute(Projection::Parallel({0, 0, 0}, {0, 0, 1})).status, Status::kInvalidInput);

  Projection skew = Projection::Parallel({0, 0, 0}, {0, 0, 1});
  skew.u = {1, 0.1, 0};
  Projection left = Projection::Parallel({0, 0, 0}, {0, 0, 1});
  left.v = {0, -1, 0};
  const Projection none = Projection::Parallel({0, 0, 0}, {0, 0, 0});
  const Projection behind = Projection::Perspective({0, 0, 0}, {0, 0, 1}, {0, 0, -3});
  for (const Projection& p : {skew, left, none, behind}) {
    const Result r = c.Compute(p);
    EXPECT_EQ(r.status, Status::kInvalidProjection);
    EXPECT_FALSE(r.reason.empty());
  }
  EXPECT_EQ(c.Compute(Projection::Parallel({0, 0, 0}, {0, 0, 1}), {.minimumLength = -1}).status,
            Status::kInvalidInput);
}

}  // namespace
}  // namespace nuv::hlr
