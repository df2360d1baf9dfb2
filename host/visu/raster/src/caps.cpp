// Caps of clipped closed bodies by ray parity: a sample's line of sight enters the kept part of
// the clipping planes (a convex region) at one point; that point lies inside a closed body when
// the body's surface crosses the line an odd number of times behind it.
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

#include "canvas_impl.h"

namespace nuv::raster {

// Leaves an empty rectangle and makes the next AddCapTriangles refill the buffers; parity counted
// but not yet flushed is lost.
void Canvas::Impl::DropCaps() {
  caps_ready = false;
  cap_x0 = cap_y0 = 0;
  cap_x1 = cap_y1 = -1;
}

// Clips each sample's line of sight against the planes, keeping the stretch from enter to leave.
// The result serves body after body until DropCaps. Without planes the buffers are still filled,
// so that their size matches the sample count.
void Canvas::Impl::PrepareCaps() {
  if (caps_ready) return;
  const std::size_t n = std::size_t(sw) * std::size_t(sh);
  cap_depth.assign(n, 1.0f);
  cap_plane.assign(n, -1);
  cap_parity.assign(n, 0);
  caps_ready = true;
  if (planes.empty()) return;
  tbb::parallel_for(0, sh, [&](int y) {
    for (int x = 0; x < sw; ++x) {
      const auto ray = camera.PixelToRay((x + 0.5) / ss, (y + 0.5) / ss);
      if (!ray) continue;
      double enter = 0, leave = std::numeric_limits<double>::infinity();
      int through = -1;
      bool miss = false;
      for (std::size_t k = 0; k < planes.size() && !miss; ++k) {
        const double nd = Dot(planes[k].normal, ray->direction);
        const double value = Dot(planes[k].normal, ray->origin) + planes[k].d;
        if (nd == 0) {
          miss = value < 0;
        } else if (nd > 0) {
          // The line runs toward the kept side, where value >= 0. With the eye at the origin
          // looking along x, normal (1, 0, 0) and d = -2 give t = 2; d = 5 gives t = -5, so the
          // eye is already inside and enter stays 0. The furthest entry counts, since before it
          // some plane still cuts the line.
          const double t = -value / nd;
          if (t > enter) enter = t, through = int(k);
        } else {
          leave = std::min(leave, -value / nd);
        }
      }
      // No plane in front of the eye opens the view here, or the line misses the kept part.
      if (miss || through < 0 || enter > leave) continue;
      // Rays and planes are in world space, so this takes view_projection and not mvp, which would
      // apply the model matrix.
      const Vec3 e = ray->origin + ray->direction * enter;
      const Vec4 c = view_projection * Vec4{e.x, e.y, e.z, 1};
      if (!(c.w > 0)) continue;
      const double z = c.z / c.w;
      if (!(z >= 0 && z <= 1)) continue;
      const std::size_t idx = std::size_t(y) * std::size_t(sw) + std::size_t(x);
      cap_depth[idx] = float(z);
      cap_plane[idx] = std::int8_t(through);
    }
  });
}

// Flips a sample's parity for each triangle crossed behind the entry depth. Pass one closed body,
// in one or more calls, then call FlushCaps before the next: parity is shared, so two overlapping
// bodies would cancel to even. Bad input is refused before any buffer changes.
Status Canvas::AddCapTriangles(const MeshView& mesh) {
  if (!impl_) return Status::Error("canvas was moved from");
  Impl& m = *impl_;
  if (m.planes.empty()) return Status::Ok();
  if (mesh.positions.size() % 3 != 0) return Status::Error("positions are not x y z triples");
  const std::size_t nv = mesh.positions.size() / 3;
  if (mesh.indices.size() % 3 != 0) return Status::Error("indices are not triples");
  const std::size_t nt = mesh.indices.empty() ? nv / 3 : mesh.indices.size() / 3;
  for (std::uint32_t i : mesh.indices)
    if (i >= nv) return Status::Error("triangle index out of range");
  m.PrepareCaps();
  const int sw = m.sw, sh = m.sh;
  std::vector<Vec3> screen(nv);
  std::vector<std::uint8_t> ok(nv, 0);
  for (std::size_t v = 0; v < nv; ++v) {
    const Vec3 p{mesh.positions[3 * v], mesh.positions[3 * v + 1], mesh.positions[3 * v + 2]};
    if (!IsFinite(p)) continue;
    const Vec4 c = m.mvp * Vec4{p.x, p.y, p.z, 1};
    // Corners behind the near plane leave their triangle out (it cannot be placed on screen).
    if (!(c.w > 0) || c.z < 0) continue;
    screen[v] = {(c.x / c.w + 1) * 0.5 * sw, (1 - c.y / c.w) * 0.5 * sh, c.z / c.w};
    ok[v] = std::abs(screen[v].x) < 1e7 && std::abs(screen[v].y) < 1e7;
  }
  // Continues the rectangle left by earlier calls for the same body. An empty one starts at sw and
  // sh, so that the first touched triangle sets the minimum.
  std::atomic<int> x0{m.cap_x1 < 0 ? sw : m.cap_x0}, y0{m.cap_y1 < 0 ? sh : m.cap_y0};
  std::atomic<int> x1{m.cap_x1}, y1{m.cap_y1};
  auto atomicMin = [](std::atomic<int>& a, int v) {
    for (int cur = a.load(); v < cur && !a.compare_exchange_weak(cur, v);) {
    }
  };
  auto atomicMax = [](std::atomic<int>& a, int v) {
    for (int cur = a.load(); v > cur && !a.compare_exchange_weak(cur, v);) {
    }
  };
  auto corner = [&](std::size_t tri, int k) -> std::uint32_t {
    return mesh.indices.empty() ? std::uint32_t(3 * tri + std::size_t(k))
                                : mesh.indices[3 * tri + std::size_t(k)];
  };
  // Samples on a shared edge belong to exactly one of its triangles (the top-left rule of the
  // triangle pipeline, in the same fixed-point positions), so that crossings are never counted
  // twice.
  tbb::parallel_for(tbb::blocked_range<std::size_t>(0, nt, 4096), [&](const auto& r) {
    for (std::size_t tri = r.begin(); tri < r.end(); ++tri) {
      const std::uint32_t iv[3] = {corner(tri, 0), corner(tri, 1), corner(tri, 2)};
      if (!ok[iv[0]] || !ok[iv[1]] || !ok[iv[2]]) continue;
      std::int64_t px[3], py[3];
      float pz[3];
      for (int k = 0; k < 3; ++k) {
        px[k] = std::llround(screen[iv[k]].x * detail::kSub);
        py[k] = std::llround(screen[iv[k]].y * detail::kSub);
        pz[k] = float(screen[iv[k]].z);
      }
      std::int64_t area = (px[1] - px[0]) * (py[2] - py[0]) - (py[1] - py[0]) * (px[2] - px[0]);
      if (area == 0) continue;
      // Front and back faces both count as crossings, so either orientation is turned to positive
      // area, which the inside test needs. Depths must swap with their corners.
      if (area < 0) {
        std::swap(px[1], px[2]), std::swap(py[1], py[2]), std::swap(pz[1], pz[2]);
        area = -area;
      }
      const int bx0 =
          int(std::max<std::int64_t>(0, detail::FirstSample(std::min({px[0], px[1], px[2]}))));
      const int bx1 =
          int(std::min<std::int64_t>(sw - 1, detail::LastSample(std::max({px[0], px[1], px[2]}))));
      const int by0 =
          int(std::max<std::int64_t>(0, detail::FirstSample(std::min({py[0], py[1], py[2]}))));
      const int by1 =
          int(std::min<std::int64_t>(sh - 1, detail::LastSample(std::max({py[0], py[1], py[2]}))));
      if (bx0 > bx1 || by0 > by1) continue;
      // Edge functions: weight of corner k from the edge opposite to it.
      struct E {
        std::int64_t ax, ay, dx, dy;
        bool topLeft;
      } e[3];
      for (int k = 0; k < 3; ++k) {
        const int a = (k + 1) % 3, b = (k + 2) % 3;
        const std::int64_t dx = px[b] - px[a], dy = py[b] - py[a];
        // With positive area and y pointing down, dy < 0 runs up a left edge, and dy == 0 with dx
        // > 0 runs along a top edge.
        e[k] = {px[a], py[a], dx, dy, dy < 0 || (dy == 0 && dx > 0)};
      }
      const double inv = 1.0 / double(area);
      bool touched = false;
      for (int y = by0; y <= by1; ++y) {
        const std::int64_t sy = std::int64_t(y) * detail::kSub + detail::kSub / 2;
        for (int x = bx0; x <= bx1; ++x) {
          const std::int64_t sx = std::int64_t(x) * detail::kSub + detail::kSub / 2;
          std::int64_t w[3];
          bool inside = true;
          for (int k = 0; k < 3 && inside; ++k) {
            w[k] = e[k].dx * (sy - e[k].ay) - e[k].dy * (sx - e[k].ax);
            inside = w[k] > 0 || (w[k] == 0 && e[k].topLeft);
          }
          if (!inside) continue;
          const std::size_t idx = std::size_t(y) * std::size_t(sw) + std::size_t(x);
          if (m.cap_plane[idx] < 0) continue;
          // The weights add up to area, hence inv. Depth after the division by w is linear on
          // screen, so no perspective correction is needed.
          const float z =
              float((double(w[0]) * pz[0] + double(w[1]) * pz[1] + double(w[2]) * pz[2]) * inv);
          // Surface in front of the entry is cut away and must not count. For a box with faces at
          // depths 0.4 and 0.9, entry at 0.6 leaves one crossing and a cap; entry at 0.3 leaves
          // two and none.
          if (!(z > m.cap_depth[idx])) continue;
          // Triangles in other tasks may hit the same sample. The order of flips does not matter,
          // so relaxed is enough; parallel_for finishes before the parity is read.
          std::atomic_ref<std::uint8_t>(m.cap_parity[idx]).fetch_xor(1, std::memory_order_relaxed);
          touched = true;
        }
      }
      if (touched) {
        atomicMin(x0, bx0), atomicMin(y0, by0), atomicMax(x1, bx1), atomicMax(y1, by1);
      }
    }
  });
  m.cap_x0 = x0.load(), m.cap_y0 = y0.load(), m.cap_x1 = x1.load(), m.cap_y1 = y1.load();
  return Status::Ok();
}

// Paints the body in hand where parity is odd, then resets parity and rectangle for the next one.
// Caps are written opaque: the alpha of color is not used.
void Canvas::FlushCaps(Rgba color) {
  if (!impl_) return;
  Impl& m = *impl_;
  if (!m.caps_ready || m.cap_x1 < m.cap_x0 || m.cap_y1 < m.cap_y0) {
    m.cap_x0 = m.cap_y0 = 0, m.cap_x1 = m.cap_y1 = -1;
    return;
  }
  // Each plane lit as a face facing the eye at its angle (headlight, ambient 0.3).
  float shade[kMaxClipPlanes] = {};
  const Vec3 sight = m.camera.Sight();
  for (std::size_t k = 0; k < m.planes.size(); ++k) {
    const double n = std::sqrt(Dot(m.planes[k].normal, m.planes[k].normal));
    // Dividing by n is needed because normals are stored unscaled. With a unit sight vector, a
    // plane whose normal is 60 degrees off it gets 0.3 + 0.7 · 0.5 = 0.65, and one seen edge-on
    // gets 0.3.
    const double c = n > 0 ? std::abs(Dot(m.planes[k].normal, sight)) / n : 1.0;
    shade[k] = 0.3f + 0.7f * float(std::min(c, 1.0));
  }
  const float base[3] = {color.r / 255.0f, color.g / 255.0f, color.b / 255.0f};
  for (int y = m.cap_y0; y <= m.cap_y1; ++y)
    for (int x = m.cap_x0; x <= m.cap_x1; ++x) {
      const std::size_t idx = std::size_t(y) * std::size_t(m.sw) + std::size_t(x);
      if (!m.cap_parity[idx]) continue;
      // Reset before the depth test, since a hidden sample must also start the next body at 0.
      m.cap_parity[idx] = 0;
      const int k = m.cap_plane[idx];
      // A cap shows only if strictly nearer than what is drawn; storing its depth lets it hide
      // later draws.
      if (k < 0 || !(m.cap_depth[idx] < m.depth[idx])) continue;
      m.depth[idx] = m.cap_depth[idx];
      m.color[idx] = detail::Pack(base[0] * shade[k], base[1] * shade[k], base[2] * shade[k], 1);
    }
  m.cap_x0 = m.cap_y0 = 0, m.cap_x1 = m.cap_y1 = -1;
  m.Touch();
}

}  // namespace nuv::raster
