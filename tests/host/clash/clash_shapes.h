// Closed triangle meshes of known shapes for the clash tests.
#pragma once

#include <cmath>
#include <numbers>
#include <vector>

#include "NUVClashGeometry.h"

namespace clash_shapes {

// Appends the axis-aligned box lo..hi (12 triangles, outward).
inline void AddBox(NUVClashMesh& m, double x0, double y0, double z0, double x1, double y1,
                   double z1) {
  const int b = m.GetNbVertices();
  for (int i = 0; i < 8; ++i) m.AddVertex(i & 1 ? x1 : x0, i & 2 ? y1 : y0, i & 4 ? z1 : z0);
  const int q[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                       {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  for (const auto& f : q) {
    m.AddTriangle(b + f[0], b + f[1], b + f[2]);
    m.AddTriangle(b + f[0], b + f[2], b + f[3]);
  }
}

inline NUVClashMesh Box(double x0, double y0, double z0, double x1, double y1, double z1) {
  NUVClashMesh m;
  AddBox(m, x0, y0, z0, x1, y1, z1);
  return m;
}

// A ring (thick tube) around the z axis through (cx, cy): radii inner < outer, z0..z1, n sides.
inline NUVClashMesh Ring(double cx, double cy, double inner, double outer, double z0, double z1,
                         int n) {
  NUVClashMesh m;
  for (int i = 0; i < n; ++i) {
    const double a = 2 * std::numbers::pi * i / n, c = std::cos(a), s = std::sin(a);
    m.AddVertex(cx + outer * c, cy + outer * s, z0);  // 4i
    m.AddVertex(cx + outer * c, cy + outer * s, z1);  // 4i + 1
    m.AddVertex(cx + inner * c, cy + inner * s, z0);  // 4i + 2
    m.AddVertex(cx + inner * c, cy + inner * s, z1);  // 4i + 3
  }
  for (int i = 0; i < n; ++i) {
    const int a = 4 * i, b = 4 * ((i + 1) % n);
    m.AddTriangle(a, b, b + 1), m.AddTriangle(a, b + 1, a + 1);              // outer
    m.AddTriangle(a + 2, b + 3, b + 2), m.AddTriangle(a + 2, a + 3, b + 3);  // inner
    m.AddTriangle(a + 1, b + 1, b + 3), m.AddTriangle(a + 1, b + 3, a + 3);  // top
    m.AddTriangle(a, b + 2, b), m.AddTriangle(a, a + 2, b + 2);              // bottom
  }
  return m;
}

}  // namespace clash_shapes
