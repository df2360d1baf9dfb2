// The big test mesh of the benchmarks: a rippled tube around a (2, 3) torus knot, closed, genus
// one, knotted, so that most planes cut several loops. along x around quads, twice as many
// triangles; band > 0 leaves out the triangles of that many quads around every 50th ring (an
// open mesh).
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace nuv_bench {

inline void KnotTube(int along, int around, int band, std::vector<double>& pos,
                     std::vector<std::uint32_t>& idx) {
  const double big = 40, amp = 15, tube = 8;
  const auto curve = [&](double t) {
    const double r = big + amp * std::cos(3 * t);
    return std::array<double, 3>{r * std::cos(2 * t), r * std::sin(2 * t), amp * std::sin(3 * t)};
  };
  pos.clear();
  idx.clear();
  pos.reserve(3 * std::size_t(along) * std::size_t(around));
  for (int i = 0; i < along; ++i) {
    const double t = 2 * std::numbers::pi * i / along, h = 1e-5;
    const auto c = curve(t), c1 = curve(t + h), c0 = curve(t - h);
    double tan[3] = {c1[0] - c0[0], c1[1] - c0[1], c1[2] - c0[2]};
    double l = std::sqrt(tan[0] * tan[0] + tan[1] * tan[1] + tan[2] * tan[2]);
    for (double& x : tan) x /= l;
    // From the core circle to the curve, made normal to the tangent: smooth and periodic.
    double w[3] = {c[0] - big * std::cos(2 * t), c[1] - big * std::sin(2 * t), c[2]};
    const double d = w[0] * tan[0] + w[1] * tan[1] + w[2] * tan[2];
    for (int k = 0; k < 3; ++k) w[k] -= d * tan[k];
    l = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
    for (double& x : w) x /= l;
    const double b[3] = {tan[1] * w[2] - tan[2] * w[1], tan[2] * w[0] - tan[0] * w[2],
                         tan[0] * w[1] - tan[1] * w[0]};
    for (int j = 0; j < around; ++j) {
      const double a = 2 * std::numbers::pi * j / around;
      const double r = tube * (1 + 0.1 * std::sin(5 * a) * std::sin(37 * t));
      for (int k = 0; k < 3; ++k)
        pos.push_back(c[k] + r * (std::cos(a) * w[k] + std::sin(a) * b[k]));
    }
  }
  const auto at = [&](int i, int j) {
    return static_cast<std::uint32_t>((i % along) * around + (j % around));
  };
  for (int i = 0; i < along; ++i)
    for (int j = 0; j < around; ++j) {
      if (band > 0 && i % 50 == 0 && j < band) continue;
      idx.insert(idx.end(), {at(i, j), at(i + 1, j), at(i + 1, j + 1)});
      idx.insert(idx.end(), {at(i, j), at(i + 1, j + 1), at(i, j + 1)});
    }
}

}  // namespace nuv_bench
