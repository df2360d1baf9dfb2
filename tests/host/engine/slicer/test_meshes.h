// Small procedural meshes and polyline measures for the slicer tests.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <numbers>
#include <vector>

#include "nuv/slicer/slice.h"

namespace nuv::slicer::testing {

// Builds indexed triangle meshes of simple solids and sheets, whose sections are known or easily
// bounded, and measures the polylines a cut gives back. A mesh is a flat coordinate list plus
// three vertex indices per triangle, and the builders fill it through the same few calls, vertices
// before the triangles that name them. Tests pass the result on through View() and compare the
// length and signed area of the polylines with analytic values. Winding matters throughout,
// because the sign of a section's area depends on it.
struct MeshData {
  std::vector<double> pos;
  std::vector<std::uint32_t> idx;

  Mesh View() const { return {pos, idx}; }
  // Equal positions are not merged: each call gives a new index, so the third vertex gets 9 / 3 -
  // 1 = 2.
  std::uint32_t Add(double x, double y, double z) {
    pos.insert(pos.end(), {x, y, z});
    return static_cast<std::uint32_t>(pos.size() / 3 - 1);
  }
  void Tri(std::uint32_t a, std::uint32_t b, std::uint32_t c) { idx.insert(idx.end(), {a, b, c}); }
  void Append(const MeshData& o) {
    // Must be read before the insert below, while it still counts only the old vertices. Appending
    // to an 81-vertex sheet turns the other mesh's index 0 into 81.
    const auto base = static_cast<std::uint32_t>(pos.size() / 3);
    pos.insert(pos.end(), o.pos.begin(), o.pos.end());
    for (std::uint32_t i : o.idx) idx.push_back(base + i);
  }
};

// Axis box [lo, hi] with every face an n × n grid, as triangle soup (each face its own
// vertices), wound outwards. Grid coordinates come from one formula so shared edges weld exactly.
inline MeshData Box(const Vec3& lo, const Vec3& hi, int n, bool skip_top = false) {
  MeshData m;
  const double l[3] = {lo.x, lo.y, lo.z}, h[3] = {hi.x, hi.y, hi.z};
  // Multiplying before dividing lets the last step land on the far side: for an extent of 4 and n
  // = 3, 4 * 3 / 3 is exactly 4, the value the neighbouring face uses as its fixed coordinate.
  const auto coord = [&](int axis, int i) { return l[axis] + (h[axis] - l[axis]) * i / n; };
  for (int axis = 0; axis < 3; ++axis)
    for (int side = 0; side < 2; ++side) {
      // Leaves out the face at z = hi.z, which opens a rim of 4n boundary edges, 12 for n = 3.
      if (skip_top && axis == 2 && side == 1) continue;
      const int a1 = (axis + 1) % 3, a2 = (axis + 2) % 3;
      std::vector<std::uint32_t> ids;
      for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= n; ++j) {
          double p[3];
          p[axis] = side ? h[axis] : l[axis];
          p[a1] = coord(a1, i);
          p[a2] = coord(a2, j);
          ids.push_back(m.Add(p[0], p[1], p[2]));
        }
      const auto at = [&](int i, int j) { return ids[static_cast<std::size_t>(i * (n + 1) + j)]; };
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
          // (a1, a2, axis) is right-handed: counter-clockwise in (i, j) faces +axis.
          if (side) {
            m.Tri(at(i, j), at(i + 1, j), at(i + 1, j + 1));
            m.Tri(at(i, j), at(i + 1, j + 1), at(i, j + 1));
          } else {
            // The last two corners are swapped against the branch above, so the same diagonal is
            // kept but the triangle faces -axis.
            m.Tri(at(i, j), at(i + 1, j + 1), at(i + 1, j));
            m.Tri(at(i, j), at(i, j + 1), at(i + 1, j + 1));
          }
        }
    }
  return m;
}

// Starts from an icosahedron and splits each triangle into four per level, giving 20 * 4^levels
// triangles (1280 for 3). Vertices lie on the sphere up to rounding, so the flat faces cut inside
// it.
inline MeshData Icosphere(double r, int levels) {
  MeshData m;
  const double t = (1 + std::sqrt(5.0)) / 2;
  const double base[12][3] = {{-1, t, 0}, {1, t, 0}, {-1, -t, 0}, {1, -t, 0},
                              {0, -1, t}, {0, 1, t}, {0, -1, -t}, {0, 1, -t},
                              {t, 0, -1}, {t, 0, 1}, {-t, 0, -1}, {-t, 0, 1}};
  std::vector<std::array<double, 3>> v;
  for (const auto& p : base) {
    const double l = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    v.push_back({p[0] / l, p[1] / l, p[2] / l});
  }
  std::vector<std::array<std::uint32_t, 3>> f = {
      {0, 11, 5},  {0, 5, 1},  {0, 1, 7},  {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
      {11, 10, 2}, {10, 7, 6}, {7, 1, 8},  {3, 9, 4},  {3, 4, 2},   {3, 2, 6}, {3, 6, 8},
      {3, 8, 9},   {4, 9, 5},  {2, 4, 11}, {6, 2, 10}, {8, 6, 7},   {9, 8, 1}};
  for (int l = 0; l < levels; ++l) {
    // Neighbouring triangles look up their common edge here and get one midpoint index, which
    // keeps the surface closed without welding.
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> mid;
    const auto midpoint = [&](std::uint32_t a, std::uint32_t b) {
      // Neighbours run along an edge in opposite directions; ordering the ends gives both the same
      // key.
      const auto key = std::minmax(a, b);
      auto it = mid.find(key);
      if (it != mid.end()) return it->second;
      std::array<double, 3> p;
      for (int k = 0; k < 3; ++k) p[k] = (v[a][k] + v[b][k]) / 2;
      const double len = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
      for (double& c : p) c /= len;
      v.push_back(p);
      return mid[key] = static_cast<std::uint32_t>(v.size() - 1);
    };
    std::vector<std::array<std::uint32_t, 3>> g;
    for (const auto& tri : f) {
      const std::uint32_t a = midpoint(tri[0], tri[1]), b = midpoint(tri[1], tri[2]),
                          c = midpoint(tri[2], tri[0]);
      // The corner triangles and the middle one keep the parent's winding.
      g.push_back({tri[0], a, c});
      g.push_back({tri[1], b, a});
      g.push_back({tri[2], c, b});
      g.push_back({a, b, c});
    }
    f = std::move(g);
  }
  for (const auto& p : v) m.Add(r * p[0], r * p[1], r * p[2]);
  for (const auto& tri : f) m.Tri(tri[0], tri[1], tri[2]);
  return m;
}

// Torus around z: major radius big, minor small, wound outwards.
inline MeshData Torus(double big, double small, int nu, int nv) {
  MeshData m;
  for (int i = 0; i < nu; ++i)
    for (int j = 0; j < nv; ++j) {
      const double u = 2 * std::numbers::pi * i / nu, v = 2 * std::numbers::pi * j / nv;
      const double rr = big + small * std::cos(v);
      m.Add(rr * std::cos(u), rr * std::sin(u), small * std::sin(v));
    }
  const auto at = [&](int i, int j) {
    // The modulo joins the last ring and the last tube step to the first, so no seam vertices are
    // doubled: at(nu, j) is at(0, j).
    return static_cast<std::uint32_t>((i % nu) * nv + (j % nv));
  };
  for (int i = 0; i < nu; ++i)
    for (int j = 0; j < nv; ++j) {
      m.Tri(at(i, j), at(i + 1, j), at(i + 1, j + 1));
      m.Tri(at(i, j), at(i + 1, j + 1), at(i, j + 1));
    }
  return m;
}

// Square sheet [-h, h]² in z = 0, n × n quads, facing +z.
inline MeshData Sheet(double h, int n) {
  MeshData m;
  for (int i = 0; i <= n; ++i)
    for (int j = 0; j <= n; ++j) m.Add(-h + 2 * h * i / n, -h + 2 * h * j / n, 0);
  // Matches the order of the loop above: i steps along x and j along y, with n + 1 vertices per
  // row.
  const auto at = [&](int i, int j) { return static_cast<std::uint32_t>(i * (n + 1) + j); };
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      m.Tri(at(i, j), at(i + 1, j), at(i + 1, j + 1));
      m.Tri(at(i, j), at(i + 1, j + 1), at(i, j + 1));
    }
  return m;
}

inline double Dist(const Vec3& a, const Vec3& b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) +
                   (a.z - b.z) * (a.z - b.z));
}

inline double Length(const Polyline& p) {
  double s = 0;
  // Writing i + 1 < size, not i < size - 1, keeps an empty polyline from wrapping the unsigned
  // size.
  for (std::size_t i = 0; i + 1 < p.points.size(); ++i) s += Dist(p.points[i], p.points[i + 1]);
  // A closed polyline does not repeat its first point, so the closing segment is added here.
  if (p.closed && p.points.size() > 1) s += Dist(p.points.back(), p.points.front());
  return s;
}

// Signed area about the unit normal n (positive when counter-clockwise about n).
inline double Area(const Polyline& p, const Vec3& n) {
  // Sums the cross products of successive points; a counter-clockwise unit square in z = 0 gives
  // a.z = 2, hence area 1. The modulo closes the outline even if the polyline is open.
  Vec3 a{0, 0, 0};
  const std::size_t k = p.points.size();
  for (std::size_t i = 0; i < k; ++i) {
    const Vec3& u = p.points[i];
    const Vec3& v = p.points[(i + 1) % k];
    a.x += u.y * v.z - u.z * v.y;
    a.y += u.z * v.x - u.x * v.z;
    a.z += u.x * v.y - u.y * v.x;
  }
  return 0.5 * (a.x * n.x + a.y * n.y + a.z * n.z);
}

inline double TotalLength(const SliceResult& r) {
  double s = 0;
  for (const Polyline& p : r.polylines) s += Length(p);
  return s;
}

inline Vec3 Unit(const Vec3& v) {
  // The vector must not be zero, or the division yields NaN components.
  const double l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return {v.x / l, v.y / l, v.z / l};
}

}  // namespace nuv::slicer::testing
