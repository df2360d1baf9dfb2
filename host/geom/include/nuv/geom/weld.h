// Small pieces that welders share: the exact key of a coordinate and disjoint sets of vertices.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <vector>

namespace nuv::geom {

// The bits of a coordinate for exact welding: equal keys for equal values, -0 the same as +0.
inline std::uint64_t PositionBits(double v) {
  if (v == 0.0) v = 0.0;
  std::uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}
inline std::uint32_t PositionBits(float v) {
  if (v == 0.0f) v = 0.0f;
  std::uint32_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

// Disjoint sets of 0 .. n-1. The smaller index becomes the root, so every set is named by its
// lowest member whatever the order of the unions.
class UnionFind {
 public:
  explicit UnionFind(std::size_t n) : parent_(n) {
    std::iota(parent_.begin(), parent_.end(), std::uint32_t{0});
  }
  std::uint32_t Find(std::uint32_t a) {
    while (parent_[a] != a) {
      parent_[a] = parent_[parent_[a]];
      a = parent_[a];
    }
    return a;
  }
  void Unite(std::uint32_t a, std::uint32_t b) {
    a = Find(a);
    b = Find(b);
    if (a == b) return;
    if (a < b) {
      parent_[b] = a;
    } else {
      parent_[a] = b;
    }
  }

 private:
  std::vector<std::uint32_t> parent_;
};

}  // namespace nuv::geom
