#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "nuv/raster/canvas.h"

namespace nuv::raster::testing {

inline constexpr Rgba kWhite{255, 255, 255, 255};
inline constexpr Rgba kRed{255, 0, 0, 255};
inline constexpr Rgba kBlue{0, 0, 255, 255};
inline constexpr Rgba kBlack{0, 0, 0, 255};

// Unlit flat colour, so pixel values are exact.
inline FaceStyle Flat(Rgba c) {
  return FaceStyle{c, false, 0.0};
}

struct Mesh {
  std::vector<double> positions;
  std::vector<std::uint32_t> indices;

  MeshView View() const { return MeshView{positions, {}, indices, {}}; }
  std::uint32_t Add(double x, double y, double z) {
    positions.insert(positions.end(), {x, y, z});
    return std::uint32_t(positions.size() / 3 - 1);
  }
  void Tri(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    indices.insert(indices.end(), {a, b, c});
  }
};

// Rectangle [x0, x1] × [y0, y1] at height z, two triangles.
inline Mesh Rect(double x0, double y0, double x1, double y1, double z = 0) {
  Mesh m;
  const auto a = m.Add(x0, y0, z), b = m.Add(x1, y0, z), c = m.Add(x1, y1, z), d = m.Add(x0, y1, z);
  m.Tri(a, b, c);
  m.Tri(a, c, d);
  return m;
}

// Orthographic view of the XY plane: 64 × 64 pixels showing [-2, 2]², 16 pixels per unit, so
// model x maps to pixel column 16·(x + 2).
inline Camera TopView(int size = 64) {
  return Camera::Planar(Frame{}, 4.0, size, size, 1.0);
}

inline int Count(const Image& img, const std::function<bool(Rgba)>& pred) {
  int n = 0;
  for (const Rgba& p : img.pixels) n += pred(p) ? 1 : 0;
  return n;
}

inline int CountColor(const Image& img, Rgba c) {
  return Count(img, [c](Rgba p) { return p == c; });
}

}  // namespace nuv::raster::testing
