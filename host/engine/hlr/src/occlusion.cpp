// Visibility of feature segments: every segment is clipped exactly against the triangles that a
// bounding-volume tree over the image finds along it; the union of the hidden intervals is cleaned
// of pieces below the minimum length and complemented.
#include <algorithm>
#include <cmath>
#include <limits>

#include <tbb/enumerable_thread_specific.h>
#include <tbb/parallel_sort.h>

#include "mesh_data.h"
#include "parallel.h"
#include "scene.h"

namespace nuv::hlr::detail {
namespace {

constexpr std::size_t kLeaf = 8;
constexpr std::size_t kFan = 4;

struct Node {
  double x0, x1, y0, y1;
  double dmax;  // nearest depth of the triangles below: a segment in front of it is never hidden
};

std::uint32_t Spread(std::uint32_t x) {
  x &= 0xffffu;
  x = (x | (x << 8)) & 0x00ff00ffu;
  x = (x | (x << 4)) & 0x0f0f0f0fu;
  x = (x | (x << 2)) & 0x33333333u;
  x = (x | (x << 1)) & 0x55555555u;
  return x;
}

// An implicit tree over the occluders in Morton order of their centroids: leaves of kLeaf
// consecutive triangles, kFan children per inner node, one array of nodes per level.
class Tree {
 public:
  Tree(const std::vector<Occluder>& occluders, const double* vertices) : vertices_(vertices) {
    const std::size_t n = occluders.size();
    if (n == 0) return;
    std::vector<double> centroids(2 * n);
    const std::size_t chunks = (n + kChunk - 1) / kChunk;
    std::vector<Node> bounds(chunks, Empty());
    ForChunks(n, kChunk, [&](std::size_t b, std::size_t e, std::size_t c) {
      for (std::size_t i = b; i < e; ++i) {
        double x = 0.0, y = 0.0;
        for (int k = 0; k < 3; ++k) {
          x += V(occluders[i].v[k])[0];
          y += V(occluders[i].v[k])[1];
        }
        centroids[2 * i] = x / 3.0;
        centroids[2 * i + 1] = y / 3.0;
        Grow(bounds[c], centroids[2 * i], centroids[2 * i + 1], 0.0);
      }
    });
    Node all = Empty();
    for (const Node& b : bounds) Merge(all, b);
    const double sx = all.x1 > all.x0 ? 65535.0 / (all.x1 - all.x0) : 0.0;
    const double sy = all.y1 > all.y0 ? 65535.0 / (all.y1 - all.y0) : 0.0;
    std::vector<std::uint64_t> keys(n);
    ForEach(n, [&](std::size_t i) {
      const auto qx = static_cast<std::uint32_t>((centroids[2 * i] - all.x0) * sx);
      const auto qy = static_cast<std::uint32_t>((centroids[2 * i + 1] - all.y0) * sy);
      keys[i] = (std::uint64_t{Spread(qx) | (Spread(qy) << 1)} << 32) | i;
    });
    std::vector<double>().swap(centroids);
    tbb::parallel_sort(keys.begin(), keys.end());
    items_.resize(n);
    ForEach(n, [&](std::size_t i) { items_[i] = occluders[keys[i] & 0xffffffffu]; });

    levels_.emplace_back((n + kLeaf - 1) / kLeaf);
    ForEach(levels_[0].size(), [&](std::size_t l) {
      Node node = Empty();
      for (std::size_t i = l * kLeaf; i < std::min(n, (l + 1) * kLeaf); ++i) {
        for (int k = 0; k < 3; ++k) {
          const double* p = V(items_[i].v[k]);
          Grow(node, p[0], p[1], p[2]);
        }
      }
      levels_[0][l] = node;
    });
    while (levels_.back().size() > 1) {
      const std::vector<Node>& below = levels_.back();
      std::vector<Node> above((below.size() + kFan - 1) / kFan);
      ForEach(above.size(), [&](std::size_t j) {
        Node node = Empty();
        for (std::size_t c = j * kFan; c < std::min(below.size(), (j + 1) * kFan); ++c) {
          Merge(node, below[c]);
        }
        above[j] = node;
      });
      levels_.push_back(std::move(above));
    }
  }

  // Calls f(occluder) for every occluder whose leaf the segment, grown by eps, may meet and whose
  // leaf is not entirely behind the segment. f returns false to stop.
  template <class F>
  void Visit(const Segment& s, double eps, F&& f) const {
    if (levels_.empty()) return;
    const double x0 = std::min(s.a[0], s.b[0]) - eps, x1 = std::max(s.a[0], s.b[0]) + eps;
    const double y0 = std::min(s.a[1], s.b[1]) - eps, y1 = std::max(s.a[1], s.b[1]) + eps;
    const double dmin = std::min(s.a[2], s.b[2]);
    // The segment's line as a separating axis for boxes beside a long diagonal segment.
    double nx = s.a[1] - s.b[1], ny = s.b[0] - s.a[0];
    const double len = std::hypot(nx, ny);
    nx /= len;
    ny /= len;
    const double c = nx * s.a[0] + ny * s.a[1];
    struct Entry {
      std::uint32_t level;
      std::uint32_t index;
    };
    Entry stack[64 * kFan];
    std::size_t top = 0;
    stack[top++] = {static_cast<std::uint32_t>(levels_.size() - 1), 0};
    while (top > 0) {
      const Entry e = stack[--top];
      const Node& node = levels_[e.level][e.index];
      if (dmin >= node.dmax) continue;
      if (node.x1 < x0 || node.x0 > x1 || node.y1 < y0 || node.y0 > y1) continue;
      const double cx = 0.5 * (node.x0 + node.x1), cy = 0.5 * (node.y0 + node.y1);
      const double reach =
          0.5 * (std::fabs(nx) * (node.x1 - node.x0) + std::fabs(ny) * (node.y1 - node.y0));
      if (std::fabs(nx * cx + ny * cy - c) > reach + eps) continue;
      if (e.level == 0) {
        const std::size_t end = std::min(items_.size(), (e.index + 1) * kLeaf);
        for (std::size_t i = e.index * kLeaf; i < end; ++i) {
          if (!f(items_[i])) return;
        }
        continue;
      }
      const std::size_t below = levels_[e.level - 1].size();
      const std::size_t first = std::size_t{e.index} * kFan;
      for (std::size_t k = std::min(below, first + kFan); k-- > first;) {
        stack[top++] = {e.level - 1, static_cast<std::uint32_t>(k)};
      }
    }
  }

  const double* V(std::uint32_t v) const { return vertices_ + 3 * std::size_t{v}; }

 private:
  static Node Empty() {
    const double big = std::numeric_limits<double>::max();
    return {big, -big, big, -big, -big};
  }
  static void Grow(Node& n, double x, double y, double d) {
    n.x0 = std::min(n.x0, x);
    n.x1 = std::max(n.x1, x);
    n.y0 = std::min(n.y0, y);
    n.y1 = std::max(n.y1, y);
    n.dmax = std::max(n.dmax, d);
  }
  static void Merge(Node& n, const Node& o) {
    n.x0 = std::min(n.x0, o.x0);
    n.x1 = std::max(n.x1, o.x1);
    n.y0 = std::min(n.y0, o.y0);
    n.y1 = std::max(n.y1, o.y1);
    n.dmax = std::max(n.dmax, o.dmax);
  }

  const double* vertices_;
  std::vector<Occluder> items_;
  std::vector<std::vector<Node>> levels_;
};

// Keeps the part of [lo, hi] where the linear function with values h0 at t = 0 and h1 at t = 1 is
// not negative; false when nothing is left.
inline bool Clip(double h0, double h1, double& lo, double& hi) {
  if (h0 >= 0.0 && h1 >= 0.0) return true;
  if (h0 < 0.0 && h1 < 0.0) return false;
  const double t = h0 / (h0 - h1);
  if (h0 < 0.0) {
    lo = std::max(lo, t);
  } else {
    hi = std::min(hi, t);
  }
  return lo < hi;
}

// The parameter interval of the segment hidden by the triangle: inside its image grown by
// tol.image and farther than tol.depth behind its plane.
bool Hidden(const Segment& s, const double* q0, const double* q1, const double* q2,
            const Tolerances& tol, double& lo, double& hi) {
  const double u[3] = {q1[0] - q0[0], q1[1] - q0[1], q1[2] - q0[2]};
  const double w[3] = {q2[0] - q0[0], q2[1] - q0[1], q2[2] - q0[2]};
  double n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
  // Counter-clockwise in the image means a normal toward the viewer.
  const double orient = n[2] >= 0.0 ? 1.0 : -1.0;
  const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]) * orient;
  for (double& c : n) c /= len;
  lo = 0.0;
  hi = 1.0;
  const double fa = n[0] * (s.a[0] - q0[0]) + n[1] * (s.a[1] - q0[1]) + n[2] * (s.a[2] - q0[2]);
  const double fb = n[0] * (s.b[0] - q0[0]) + n[1] * (s.b[1] - q0[1]) + n[2] * (s.b[2] - q0[2]);
  if (!Clip(-fa - tol.depth, -fb - tol.depth, lo, hi)) return false;
  const double* q[3] = {q0, q1, q2};
  for (int k = 0; k < 3; ++k) {
    const double* p = q[k];
    const double* r = q[(k + 1) % 3];
    const double ex = r[0] - p[0];
    const double ey = r[1] - p[1];
    const double el = std::sqrt(ex * ex + ey * ey) * orient;
    const double ga = (ex * (s.a[1] - p[1]) - ey * (s.a[0] - p[0])) / el + tol.image;
    const double gb = (ex * (s.b[1] - p[1]) - ey * (s.b[0] - p[0])) / el + tol.image;
    if (!Clip(ga, gb, lo, hi)) return false;
  }
  return true;
}

// Cleans the hidden intervals of one segment (gaps and pieces shorter than tMin go, pieces near
// an end reach it) and appends their complement to visible.
void Complement(std::vector<Interval>& hidden, double tMin, std::vector<Interval>& visible) {
  std::sort(hidden.begin(), hidden.end(), [](const Interval& a, const Interval& b) {
    return a.t0 < b.t0 || (a.t0 == b.t0 && a.t1 < b.t1);
  });
  std::size_t m = 0;
  for (const Interval& h : hidden) {
    if (m > 0 && h.t0 <= hidden[m - 1].t1 + tMin) {
      hidden[m - 1].t1 = std::max(hidden[m - 1].t1, h.t1);
    } else {
      hidden[m++] = h;
    }
  }
  hidden.resize(m);
  double at = 0.0;
  for (Interval h : hidden) {
    if (h.t1 - h.t0 < tMin) continue;
    if (h.t0 < tMin) h.t0 = 0.0;
    if (h.t1 > 1.0 - tMin) h.t1 = 1.0;
    if (h.t0 > at) visible.push_back({at, h.t0});
    at = std::max(at, h.t1);
  }
  if (at < 1.0) visible.push_back({at, 1.0});
}

}  // namespace

Visibility ComputeVisibility(const std::vector<Segment>& segments,
                             const std::vector<Occluder>& occluders, const double* vertices,
                             const Tolerances& tol) {
  const Tree tree(occluders, vertices);
  tbb::enumerable_thread_specific<std::vector<Interval>> scratch;

  constexpr std::size_t kSegChunk = 256;
  const std::size_t n = segments.size();
  const std::size_t chunks = (n + kSegChunk - 1) / kSegChunk;
  std::vector<std::vector<Interval>> parts(chunks);
  std::vector<std::uint32_t> counts(n, 0);
  ForChunks(n, kSegChunk, [&](std::size_t b, std::size_t e, std::size_t c) {
    std::vector<Interval>& hidden = scratch.local();
    for (std::size_t i = b; i < e; ++i) {
      const Segment& s = segments[i];
      if (s.point) continue;
      const std::size_t before = parts[c].size();
      const double length = std::hypot(s.b[0] - s.a[0], s.b[1] - s.a[1]);
      const double tMin = std::min(tol.minLength / length, 0.25);
      const double dmin = std::min(s.a[2], s.b[2]);
      const double sx0 = std::min(s.a[0], s.b[0]) - tol.image;
      const double sx1 = std::max(s.a[0], s.b[0]) + tol.image;
      const double sy0 = std::min(s.a[1], s.b[1]) - tol.image;
      const double sy1 = std::max(s.a[1], s.b[1]) + tol.image;
      hidden.clear();
      bool whole = false;
      tree.Visit(s, tol.image, [&](const Occluder& o) {
        if (o.triangle == s.ta || o.triangle == s.tb) return true;
        const double* q0 = tree.V(o.v[0]);
        const double* q1 = tree.V(o.v[1]);
        const double* q2 = tree.V(o.v[2]);
        if (dmin >= std::max({q0[2], q1[2], q2[2]})) return true;
        if (std::max({q0[0], q1[0], q2[0]}) < sx0 || std::min({q0[0], q1[0], q2[0]}) > sx1 ||
            std::max({q0[1], q1[1], q2[1]}) < sy0 || std::min({q0[1], q1[1], q2[1]}) > sy1) {
          return true;
        }
        double lo, hi;
        if (!Hidden(s, q0, q1, q2, tol, lo, hi)) return true;
        hidden.push_back({lo, hi});
        whole = lo <= 0.0 && hi >= 1.0;
        return !whole;
      });
      if (whole) continue;
      Complement(hidden, tMin, parts[c]);
      counts[i] = static_cast<std::uint32_t>(parts[c].size() - before);
    }
  });

  Visibility out;
  out.first.resize(n + 1, 0);
  for (std::size_t i = 0; i < n; ++i) out.first[i + 1] = out.first[i] + counts[i];
  out.visible.reserve(out.first[n]);
  for (auto& p : parts) out.visible.insert(out.visible.end(), p.begin(), p.end());
  return out;
}

}  // namespace nuv::hlr::detail
