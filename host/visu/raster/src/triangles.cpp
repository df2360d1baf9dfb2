// Triangle pipeline: vertices are transformed in parallel, triangles are set up in fixed-size
// chunks and binned into horizontal bands, and bands are rasterised in parallel. Within a band the
// triangles keep their input order, so the image does not depend on the thread count.
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_reduce.h>
#include <tbb/parallel_sort.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <numeric>

#include "canvas_impl.h"

namespace nuv::raster {
namespace detail {
namespace {

// An edge function evaluated incrementally: its value at the first sample, the change per column
// and per row, and the bias that settles samples lying exactly on the edge. Integers keep the
// stepping exact.
struct Edge {
  std::int64_t step_x, step_y, bias, start;
};

// Builds the function for the edge from p to q, with its start value at (px, py). It is positive
// inside only when the corners are ordered for a positive area, which RasterTriangle arranges
// first.
Edge MakeEdge(const Corner& p, const Corner& q, std::int64_t px, std::int64_t py) {
  const std::int64_t dx = std::int64_t(q.x) - p.x, dy = std::int64_t(q.y) - p.y;
  // Top-left rule: a sample exactly on an edge belongs to the triangle whose interior lies to
  // its +x side, or below it for a horizontal edge.
  const bool top_left = dy < 0 || (dy == 0 && dx > 0);
  // A bias of -1 turns an exact 0 into a miss. Two triangles sharing an edge traverse it in
  // opposite directions, so just one of them has bias 0 and takes the sample, leaving no gap or
  // double hit. Moving one sample shifts px or py by kSub, hence the factor in the steps.
  return {-dy * kSub, dx * kSub, top_left ? 0 : -1, dx * (py - p.y) - dy * (px - p.x)};
}

}  // namespace

// Fills the part of a triangle within rows row0 to row1, both included, and touches no other row,
// which lets separate bands run at the same time. kInterp interpolates the corner colours, kClip
// tests the planes in plane_mask per sample, and kBlend mixes over the target without writing
// depth. The corners must already be snapped to kSub units.
template <bool kInterp, bool kClip, bool kBlend>
void RasterTriangle(const Target& t, const Corner* in, const FaceParams& f, int row0, int row1) {
  Corner c[3] = {in[0], in[1], in[2]};
  std::int64_t area = (std::int64_t(c[1].x) - c[0].x) * (std::int64_t(c[2].y) - c[0].y) -
                      (std::int64_t(c[1].y) - c[0].y) * (std::int64_t(c[2].x) - c[0].x);
  // Snapping can collapse a thin triangle to zero area, which would break the division by area
  // below.
  if (area == 0) return;
  if (area < 0) {
    // Either winding is drawn. Swapping whole corners keeps colours, depths and plane distances
    // with their positions.
    std::swap(c[1], c[2]);
    area = -area;
  }
  const std::int64_t xmin = std::min({c[0].x, c[1].x, c[2].x});
  const std::int64_t xmax = std::max({c[0].x, c[1].x, c[2].x});
  const std::int64_t ymin = std::min({c[0].y, c[1].y, c[2].y});
  const std::int64_t ymax = std::max({c[0].y, c[1].y, c[2].y});
  // The box is limited to the image and to the given rows, so no bounds check is needed per
  // sample.
  const int bx0 = int(std::max<std::int64_t>(0, FirstSample(xmin)));
  const int bx1 = int(std::min<std::int64_t>(t.w - 1, LastSample(xmax)));
  const int by0 = int(std::max<std::int64_t>(row0, FirstSample(ymin)));
  const int by1 = int(std::min<std::int64_t>(row1, LastSample(ymax)));
  if (bx0 > bx1 || by0 > by1) return;

  // Centre of the first sample in the box, in kSub units; the edge functions start from here.
  const std::int64_t px = std::int64_t(bx0) * kSub + kSub / 2;
  const std::int64_t py = std::int64_t(by0) * kSub + kSub / 2;
  const Edge e0 = MakeEdge(c[1], c[2], px, py);  // weight of corner 0
  const Edge e1 = MakeEdge(c[2], c[0], px, py);
  const Edge e2 = MakeEdge(c[0], c[1], px, py);

  const float inv_area = float(1.0 / double(area));
  const float z0 = c[0].z, dz1 = c[1].z - z0, dz2 = c[2].z - z0;
  // Pushes steep faces away from the viewer in proportion to their depth change per sample. The
  // offset is constant over the triangle.
  float zoff = 0;
  if (f.slope_factor > 0) {
    // One column changes the weights of corners 1 and 2 by step_x / area, so the depth slope
    // follows from the edge steps. Corner 0 drops out because the differences are taken from z0.
    const double dzdx = (double(e1.step_x) * dz1 + double(e2.step_x) * dz2) / double(area);
    const double dzdy = (double(e1.step_y) * dz1 + double(e2.step_y) * dz2) / double(area);
    zoff = float(f.slope_factor * std::max(std::abs(dzdx), std::abs(dzdy)));
  }
  const std::uint32_t flat_packed = Pack(f.flat[0], f.flat[1], f.flat[2], f.flat[3]);

  for (int y = by0; y <= by1; ++y) {
    const std::int64_t dy = y - by0;
    // Each row restarts from the integer start value, so no error builds up from row to row.
    std::int64_t w0 = e0.start + dy * e0.step_y;
    std::int64_t w1 = e1.start + dy * e1.step_y;
    std::int64_t w2 = e2.start + dy * e2.step_y;
    const std::size_t row = std::size_t(y) * std::size_t(t.w);
    for (int x = bx0; x <= bx1; ++x, w0 += e0.step_x, w1 += e1.step_x, w2 += e2.step_x) {
      // The OR has its sign bit set as soon as one term is negative, so a single comparison tests
      // three edges. A weight of 0 with bias -1 becomes -1 and rejects the sample.
      if (((w0 + e0.bias) | (w1 + e1.bias) | (w2 + e2.bias)) < 0) continue;
      const float l1 = float(w1) * inv_area, l2 = float(w2) * inv_area;
      const float z = z0 + l1 * dz1 + l2 * dz2 + zoff;
      const std::size_t idx = row + std::size_t(x);
      // The strict test lets the earlier triangle win at equal depth, which makes input order
      // matter. Written negated, it also rejects a NaN depth.
      if (!(z < t.depth[idx])) continue;
      [[maybe_unused]] float q0 = 0, q1 = 0, q2 = 0;
      if constexpr (kInterp || kClip) {
        // Screen weights scaled by 1/w give perspective-correct interpolation; the sum of the
        // three is the 1/w of the sample.
        q0 = (1.0f - l1 - l2) * c[0].invw;
        q1 = l1 * c[1].invw;
        q2 = l2 * c[2].invw;
      }
      if constexpr (kClip) {
        bool keep = true;
        // Clears the lowest set bit on each turn, so a mask of binary 101 visits planes 0 and 2
        // only.
        for (std::uint32_t m = f.plane_mask; m != 0; m &= m - 1) {
          const int k = std::countr_zero(m);
          // Only the sign counts, so the division by the summed weights is skipped.
          if (q0 * c[0].clip[k] + q1 * c[1].clip[k] + q2 * c[2].clip[k] < 0) {
            keep = false;
            break;
          }
        }
        if (!keep) continue;
      }
      if constexpr (kInterp) {
        const float s = 1.0f / (q0 + q1 + q2);
        float col[4];
        for (int i = 0; i < 4; ++i)
          col[i] = (q0 * c[0].rgba[i] + q1 * c[1].rgba[i] + q2 * c[2].rgba[i]) * s;
        // Shade applies to red, green and blue; alpha stays as interpolated.
        for (int i = 0; i < 3; ++i) col[i] *= f.shade;
        if constexpr (kBlend) {
          t.color[idx] = BlendOver(col, t.color[idx]);
        } else {
          t.color[idx] = Pack(col[0], col[1], col[2], col[3]);
          t.depth[idx] = z;
        }
      } else if constexpr (kBlend) {
        t.color[idx] = BlendOver(f.flat, t.color[idx]);
      } else {
        t.color[idx] = flat_packed;
        t.depth[idx] = z;
      }
    }
  }
}

namespace {

// Turns the three flags into one compiled variant per triangle, so the sample loop does not test
// them. Interpolation with blending, for instance, gives 4 | 1 = 5.
void Dispatch(bool interp, bool clip, bool blend, const Target& t, const Corner* c,
              const FaceParams& f, int row0, int row1) {
  const int key = (interp ? 4 : 0) | (clip ? 2 : 0) | (blend ? 1 : 0);
  switch (key) {
    case 0:
      return RasterTriangle<false, false, false>(t, c, f, row0, row1);
    case 1:
      return RasterTriangle<false, false, true>(t, c, f, row0, row1);
    case 2:
      return RasterTriangle<false, true, false>(t, c, f, row0, row1);
    case 3:
      return RasterTriangle<false, true, true>(t, c, f, row0, row1);
    case 4:
      return RasterTriangle<true, false, false>(t, c, f, row0, row1);
    case 5:
      return RasterTriangle<true, false, true>(t, c, f, row0, row1);
    case 6:
      return RasterTriangle<true, true, false>(t, c, f, row0, row1);
    default:
      return RasterTriangle<true, true, true>(t, c, f, row0, row1);
  }
}

// Signed distance to a clipping plane in clip space, zero or more inside. It is linear in the
// vertex, which is what lets ClipPolygon find crossings by Lerp.
double PlaneValue(const ClipVertex& v, int plane, double gx, double gy) {
  switch (plane) {
    case 0:
      return v.z;  // near: depth >= 0
    case 1:
      return gx * v.w - v.x;
    case 2:
      return gx * v.w + v.x;
    case 3:
      return gy * v.w - v.y;
    default:
      return gy * v.w + v.y;
  }
}

// Interpolates before the divide by w, where colours and plane distances vary linearly along an
// edge. Slots past clip_count are set to zero so that the result is fully initialised.
ClipVertex Lerp(const ClipVertex& a, const ClipVertex& b, double s, int clip_count) {
  ClipVertex r;
  r.x = a.x + (b.x - a.x) * s;
  r.y = a.y + (b.y - a.y) * s;
  r.z = a.z + (b.z - a.z) * s;
  r.w = a.w + (b.w - a.w) * s;
  const float fs = float(s);
  for (int i = 0; i < 4; ++i) r.rgba[i] = a.rgba[i] + (b.rgba[i] - a.rgba[i]) * fs;
  for (int i = 0; i < kMaxClipPlanes; ++i)
    r.clip[i] = i < clip_count ? a.clip[i] + (b.clip[i] - a.clip[i]) * fs : 0.0f;
  return r;
}

}  // namespace

// Cuts a convex polygon against one plane after another, swapping between two buffers. For a
// triangle the result is 0 or at least three corners; each plane adds at most one, so five planes
// give at most eight. The out array must have room for the result.
int ClipPolygon(const ClipVertex* in, int n, ClipVertex* out, int sample_w, int sample_h,
                int clip_count) {
  constexpr int kCap = 16;
  const double gx = 1 + 2 * kGuardSamples / sample_w, gy = 1 + 2 * kGuardSamples / sample_h;
  ClipVertex buf[2][kCap];
  n = std::min(n, kCap);
  std::copy(in, in + n, buf[0]);
  int cur = 0;
  for (int plane = 0; plane < 5; ++plane) {
    bool any_out = false;
    for (int i = 0; i < n; ++i) any_out |= PlaneValue(buf[cur][i], plane, gx, gy) < 0;
    if (!any_out) continue;
    int m = 0;
    // One turn can append two vertices, so the loop stops while there is still space for both.
    for (int i = 0; i < n && m < kCap - 1; ++i) {
      const ClipVertex& a = buf[cur][i];
      const ClipVertex& b = buf[cur][(i + 1) % n];
      const double da = PlaneValue(a, plane, gx, gy), db = PlaneValue(b, plane, gx, gy);
      // Keeps inside vertices in order and adds a new one wherever an edge crosses the plane. One
      // corner outside turns a triangle into four corners, two outside leave three.
      if (da >= 0) buf[1 - cur][m++] = a;
      // The crossing is at da / (da - db): 3 and -1 give 0.75. One value is negative and the other
      // is not, so the divisor cannot be zero.
      if ((da >= 0) != (db >= 0)) buf[1 - cur][m++] = Lerp(a, b, da / (da - db), clip_count);
    }
    cur = 1 - cur;
    n = m;
    if (n < 3) return 0;
  }
  std::copy(buf[cur], buf[cur] + n, out);
  return n;
}

}  // namespace detail

namespace {

using detail::Corner;
using detail::FaceParams;
using detail::ScreenVertex;
using detail::TriRecord;

// One bit per plane a vertex lies outside of, so that ORing and ANDing the codes of three vertices
// classifies a triangle. kBad marks a non-finite position.
enum Outcode : std::uint8_t {
  kNear = 1,
  kFar = 2,
  kGuardX0 = 4,
  kGuardX1 = 8,
  kGuardY0 = 16,
  kGuardY1 = 32,
  kBad = 64,
};
// kFar is left out: a triangle crossing the far plane is rasterised uncut, and the bit only helps
// to reject triangles that lie wholly beyond it.
constexpr std::uint8_t kNeedsClip = kNear | kGuardX0 | kGuardX1 | kGuardY0 | kGuardY1;

// Serves as the grain for vertex blocks and as the fixed number of triangles per chunk. Bin layout
// depends on it and not on the number of threads.
constexpr std::size_t kChunk = 16384;
constexpr std::size_t kSmall = 4096;
// Floats stored per translucent triangle: one distance per possible plane for each of three
// corners.
constexpr std::size_t kClipStride = 3 * kMaxClipPlanes;

float ToUnit(std::uint8_t v) {
  return float(v) * (1.0f / 255.0f);
}

// Runs body(begin, end) over [0, n) in blocks of kChunk, in parallel unless n is small.
template <class F>
void ForBlocks(std::size_t n, bool serial, const F& body) {
  if (serial) return body(std::size_t(0), n);
  tbb::parallel_for(tbb::blocked_range<std::size_t>(0, n, kChunk),
                    [&](const tbb::blocked_range<std::size_t>& r) { body(r.begin(), r.end()); });
}

}  // namespace

// Draws a mesh in stages that depend on one another: transform the vertices, sort triangles into
// band bins, raster the opaque bands, store translucent triangles for RasterTranslucent, and
// finally cut and handle those crossing the near plane or guard band. Input is checked before
// anything is changed, so a rejected mesh leaves the canvas as it was.
template <class T>
Status Canvas::Impl::DrawMesh(const BasicMeshView<T>& mesh, const FaceStyle& style) {
  if (mesh.positions.size() % 3 != 0)
    return Status::Error("triangle positions must be x y z triples (got " +
                         std::to_string(mesh.positions.size()) + " values)");
  const std::size_t nv = mesh.positions.size() / 3;
  if (nv > std::numeric_limits<std::uint32_t>::max())
    return Status::Error("too many vertices for 32-bit indices");
  if (!mesh.normals.empty() && mesh.normals.size() != mesh.positions.size())
    return Status::Error("triangle normals must match the positions (" +
                         std::to_string(mesh.normals.size()) + " values for " +
                         std::to_string(mesh.positions.size()) + ")");
  if (!mesh.colors.empty() && mesh.colors.size() != nv)
    return Status::Error("triangle colours must be one per vertex (" +
                         std::to_string(mesh.colors.size()) + " for " + std::to_string(nv) +
                         " vertices)");
  std::size_t nt;
  if (mesh.indices.empty()) {
    if (nv % 3 != 0) return Status::Error("unindexed triangles need a multiple of 3 vertices");
    nt = nv / 3;
  } else {
    if (mesh.indices.size() % 3 != 0)
      return Status::Error("triangle indices must come in threes (got " +
                           std::to_string(mesh.indices.size()) + ")");
    nt = mesh.indices.size() / 3;
    // Finds the largest index up front, so later stages can use indices without checking them.
    const std::uint32_t worst =
        mesh.indices.size() < kChunk
            ? *std::max_element(mesh.indices.begin(), mesh.indices.end())
            : tbb::parallel_reduce(
                  tbb::blocked_range<std::size_t>(0, mesh.indices.size(), kChunk), 0u,
                  [&](const tbb::blocked_range<std::size_t>& r, std::uint32_t m) {
                    for (std::size_t i = r.begin(); i < r.end(); ++i)
                      m = std::max(m, mesh.indices[i]);
                    return m;
                  },
                  [](std::uint32_t a, std::uint32_t b) { return std::max(a, b); });
    if (worst >= nv)
      return Status::Error("triangle index " + std::to_string(worst) + " is out of range (" +
                           std::to_string(nv) + " vertices)");
  }
  if (nt == 0) return Status::Ok();
  Touch();

  // A small mesh runs on the calling thread as one chunk and one band. This relies on kSmall not
  // exceeding kChunk, because do_chunk is then called for chunk 0 alone.
  const bool small = nt <= kSmall;
  const std::size_t np = planes.size();
  const bool use_normals = style.lighting && !mesh.normals.empty();
  // Colours vary across a triangle only with vertex colours or vertex lighting; otherwise one flat
  // colour per triangle is enough.
  const bool interp = use_normals || !mesh.colors.empty();
  const bool flat_light = style.lighting && mesh.normals.empty();
  // A non-finite ambient falls back to 0.3, other values are clamped to 0 to 1.
  const float ambient =
      std::isfinite(style.ambient) ? float(std::clamp(style.ambient, 0.0, 1.0)) : 0.3f;
  const bool ortho = camera.projection == Projection::kOrthographic;
  const Vec3 to_eye_ortho = -camera.Sight();
  const Vec3 eye = camera.eye;
  const float base[4] = {ToUnit(style.color.r), ToUnit(style.color.g), ToUnit(style.color.b),
                         ToUnit(style.color.a)};

  auto position = [&](std::size_t v) {
    return Vec3{double(mesh.positions[3 * v]), double(mesh.positions[3 * v + 1]),
                double(mesh.positions[3 * v + 2])};
  };
  // Without indices, vertices are taken in order, three per triangle: corner 1 of triangle 2 is
  // vertex 7.
  auto corner_index = [&](std::size_t tri, int k) -> std::uint32_t {
    return mesh.indices.empty() ? std::uint32_t(3 * tri + std::size_t(k))
                                : mesh.indices[3 * tri + std::size_t(k)];
  };
  // Light comes from the viewer, and the absolute cosine lights both sides alike. With ambient 0.3
  // and cosine 0.5 the result is 0.3 + 0.7 * 0.5 = 0.65. An unusable normal gives full brightness.
  auto lambert = [&](const Vec3& n_world, const Vec3& p_world) {
    const double len2 = Dot(n_world, n_world);
    if (!(len2 > 0) || !std::isfinite(len2)) return 1.0f;
    const Vec3 l = ortho ? to_eye_ortho : eye - p_world;
    const double cosine = std::abs(Dot(n_world, l)) / std::sqrt(len2 * (ortho ? 1 : Dot(l, l)));
    return ambient + (1 - ambient) * float(std::min(cosine, 1.0));
  };

  // Vertices.
  ScreenVertex* sv = screen_vertices.Get(nv);
  std::uint8_t* oc = outcodes.Get(nv);
  float* vclip = np > 0 ? vertex_clip.Get(nv * np) : nullptr;
  float* vrgba = interp ? vertex_rgba.Get(nv * 4) : nullptr;
  double* vworld = flat_light ? vertex_world.Get(nv * 3) : nullptr;
  const double gx = 1 + 2 * detail::kGuardSamples / sw, gy = 1 + 2 * detail::kGuardSamples / sh;
  ForBlocks(nv, small, [&](std::size_t begin, std::size_t end) {
    for (std::size_t v = begin; v < end; ++v) {
      const Vec3 p = position(v);
      if (!IsFinite(p)) {
        // The other arrays get no values for this vertex, so do_chunk must drop its triangles
        // before reading them.
        oc[v] = kBad;
        continue;
      }
      const Vec4 c = mvp * Vec4{p.x, p.y, p.z, 1};
      std::uint8_t code = 0;
      // Compared in clip space, before any divide, so that vertices behind the eye are classified
      // correctly too.
      if (c.z < 0) code |= kNear;
      if (c.z > c.w) code |= kFar;
      if (c.x > gx * c.w) code |= kGuardX1;
      if (c.x < -gx * c.w) code |= kGuardX0;
      if (c.y > gy * c.w) code |= kGuardY1;
      if (c.y < -gy * c.w) code |= kGuardY0;
      oc[v] = code;
      // Screen positions are stored only for vertices inside the near plane and guard band, which
      // also bounds the snapped integers. Triangles with another vertex take the clipping path and
      // do not read sv.
      if (!(code & kNeedsClip)) {
        const double iw = 1.0 / c.w;
        const double sx = (c.x * iw + 1) * 0.5 * sw, sy = (1 - c.y * iw) * 0.5 * sh;
        sv[v] = {std::int32_t(std::lround(sx * detail::kSub)),
                 std::int32_t(std::lround(sy * detail::kSub)), float(c.z * iw), float(iw)};
      }
      Vec3 world;
      if (np > 0 || use_normals || flat_light) world = model.TransformPoint(p);
      if (np > 0) PlaneDistances(world, vclip + v * np);
      if (flat_light) std::copy(&world.x, &world.x + 3, vworld + 3 * v);
      if (interp) {
        float* out = vrgba + v * 4;
        if (!mesh.colors.empty()) {
          const Rgba& vc = mesh.colors[v];
          out[0] = ToUnit(vc.r), out[1] = ToUnit(vc.g), out[2] = ToUnit(vc.b),
          out[3] = ToUnit(vc.a);
        } else {
          std::copy(base, base + 4, out);
        }
        if (use_normals) {
          const Vec3 n{double(mesh.normals[3 * v]), double(mesh.normals[3 * v + 1]),
                       double(mesh.normals[3 * v + 2])};
          // Vertex lighting is multiplied into the colour here, and the rasteriser then
          // interpolates the lit result. Alpha is left alone.
          const float s = lambert(normal_matrix.TransformVector(n), world);
          for (int i = 0; i < 3; ++i) out[i] *= s;
        }
      }
    }
  });

  // Gives one brightness per triangle from its geometric normal. It returns 1 when lighting is off
  // or already contained in the vertex colours, so callers can multiply by it unconditionally.
  auto face_shade = [&](const std::uint32_t* v) {
    if (!flat_light) return 1.0f;
    const double* a = vworld + 3 * std::size_t(v[0]);
    const double* b = vworld + 3 * std::size_t(v[1]);
    const double* c = vworld + 3 * std::size_t(v[2]);
    const Vec3 pa{a[0], a[1], a[2]}, pb{b[0], b[1], b[2]}, pc{c[0], c[1], c[2]};
    // Lit along the sight line, not from the eye to each triangle: the triangles of one flat
    // face then get one shade in perspective too.
    const Vec3 n = Cross(pb - pa, pc - pa);
    const double len2 = Dot(n, n);
    if (!(len2 > 0) || !std::isfinite(len2)) return 1.0f;
    const double cosine = std::abs(Dot(n, to_eye_ortho)) / std::sqrt(len2);
    return ambient + (1 - ambient) * float(std::min(cosine, 1.0));
  };
  // The vertex number is ignored when colours do not vary, so any value may be passed then.
  auto corner_rgba = [&](std::uint32_t v, float shade, float* out) {
    const float* src = interp ? vrgba + std::size_t(v) * 4 : base;
    for (int i = 0; i < 3; ++i) out[i] = src[i] * shade;
    out[3] = src[3];
  };
  // One corner with alpha below 1 sends the whole triangle down the translucent path.
  auto translucent_corner = [&](std::uint32_t v) {
    return interp ? vrgba[std::size_t(v) * 4 + 3] < 1 : style.color.a < 255;
  };

  // Triangle setup into per-chunk band bins.
  const int band_rows = small ? sh : detail::kBandRows;
  // Rounded up, so a last band with fewer rows is still counted.
  const std::size_t nbands = std::size_t((sh + band_rows - 1) / band_rows);
  const std::size_t nchunks = (nt + kChunk - 1) / kChunk;
  // The bins only grow and are cleared, not freed, so their memory is reused by later meshes.
  if (bins.size() < nchunks * nbands) bins.resize(nchunks * nbands);
  for (std::size_t i = 0; i < nchunks * nbands; ++i) bins[i].clear();
  // Each chunk has its own lists, so parallel chunks share no container, and reading them in chunk
  // order restores the input order.
  std::vector<std::vector<std::uint32_t>> clipped(nchunks), trans(nchunks);

  auto do_chunk = [&](std::size_t chunk) {
    const std::size_t begin = chunk * kChunk, end = std::min(nt, begin + kChunk);
    for (std::size_t tri = begin; tri < end; ++tri) {
      std::uint32_t v[3] = {corner_index(tri, 0), corner_index(tri, 1), corner_index(tri, 2)};
      const std::uint8_t o0 = oc[v[0]], o1 = oc[v[1]], o2 = oc[v[2]];
      // The AND is non-zero only if the three vertices are outside the same plane: codes 10, 2 and
      // 2 share kFar and are skipped, while 8, 2 and 2 share nothing and stay.
      if (((o0 | o1 | o2) & kBad) || (o0 & o1 & o2)) continue;
      std::uint32_t mask = 0;
      bool culled = false;
      for (std::size_t k = 0; k < np; ++k) {
        const float d0 = vclip[v[0] * np + k], d1 = vclip[v[1] * np + k], d2 = vclip[v[2] * np + k];
        // A triangle wholly behind one plane is dropped. One that is merely cut sets the plane's
        // bit in the mask and is tested per sample.
        culled |= d0 < 0 && d1 < 0 && d2 < 0;
        if (d0 < 0 || d1 < 0 || d2 < 0) mask |= 1u << k;
      }
      if (culled) continue;
      // Must come before the reads of sv, which holds nothing valid for vertices that need
      // clipping.
      if ((o0 | o1 | o2) & kNeedsClip) {
        clipped[chunk].push_back(std::uint32_t(tri));
        continue;
      }
      const ScreenVertex &a = sv[v[0]], &b = sv[v[1]], &c = sv[v[2]];
      const std::int64_t area = (std::int64_t(b.x) - a.x) * (std::int64_t(c.y) - a.y) -
                                (std::int64_t(b.y) - a.y) * (std::int64_t(c.x) - a.x);
      if (area == 0) continue;
      const std::int64_t r0 =
          std::max<std::int64_t>(0, detail::FirstSample(std::min({a.y, b.y, c.y})));
      const std::int64_t r1 =
          std::min<std::int64_t>(sh - 1, detail::LastSample(std::max({a.y, b.y, c.y})));
      const std::int64_t c0 =
          std::max<std::int64_t>(0, detail::FirstSample(std::min({a.x, b.x, c.x})));
      const std::int64_t c1 =
          std::min<std::int64_t>(sw - 1, detail::LastSample(std::max({a.x, b.x, c.x})));
      // Drops triangles off the image and slivers that fall between sample centres.
      if (r0 > r1 || c0 > c1) continue;
      if (translucent_corner(v[0]) || translucent_corner(v[1]) || translucent_corner(v[2])) {
        trans[chunk].push_back(std::uint32_t(tri));
        continue;
      }
      TriRecord rec{{v[0], v[1], v[2]}, mask, face_shade(v), {0, 0, 0, 1}};
      if (!interp) corner_rgba(0, rec.shade, rec.flat);
      // A triangle spanning several bands is recorded in each of them, and each band draws only
      // its own rows.
      for (std::int64_t band = r0 / band_rows; band <= r1 / band_rows; ++band)
        bins[chunk * nbands + std::size_t(band)].push_back(rec);
    }
  };
  if (small) {
    do_chunk(0);
  } else {
    tbb::parallel_for(std::size_t(0), nchunks, [&](std::size_t chunk) { do_chunk(chunk); });
  }

  const detail::Target tgt = target();
  const float slope = float(detail::kFaceSlopePixels * ss);
  auto make_corner = [&](std::uint32_t v) {
    const ScreenVertex& s = sv[v];
    return Corner{s.x,
                  s.y,
                  s.z,
                  s.invw,
                  interp ? vrgba + std::size_t(v) * 4 : nullptr,
                  np > 0 ? vclip + std::size_t(v) * np : nullptr};
  };
  // Visits chunks in ascending order, which keeps the input order within a band. The bins must be
  // complete before this runs, and bands write disjoint rows, so they need no locks.
  auto do_band = [&](std::size_t band) {
    const int row0 = int(band) * band_rows, row1 = std::min(sh - 1, row0 + band_rows - 1);
    for (std::size_t chunk = 0; chunk < nchunks; ++chunk) {
      for (const TriRecord& rec : bins[chunk * nbands + band]) {
        const Corner c[3] = {make_corner(rec.v[0]), make_corner(rec.v[1]), make_corner(rec.v[2])};
        const FaceParams f{
            {rec.flat[0], rec.flat[1], rec.flat[2], rec.flat[3]}, rec.shade, rec.plane_mask, slope};
        detail::Dispatch(interp, rec.plane_mask != 0, false, tgt, c, f, row0, row1);
      }
    }
  };
  if (small) {
    do_band(0);
  } else {
    tbb::parallel_for(std::size_t(0), nbands, [&](std::size_t band) { do_band(band); });
  }

  // Translucent triangles wait for the final blend, in draw order.
  std::vector<std::size_t> offsets(nchunks + 1, translucent.size());
  // Running sums give each chunk its own range of slots. With 10 triangles already stored and
  // chunk sizes 3, 0 and 2, the offsets are 10, 13, 13 and 15.
  for (std::size_t chunk = 0; chunk < nchunks; ++chunk)
    offsets[chunk + 1] = offsets[chunk] + trans[chunk].size();
  // Resized once before the parallel part, because growing the vector there would move entries
  // that other threads are writing.
  translucent.resize(offsets[nchunks]);
  if (np > 0) translucent_clip.resize(translucent.size() * kClipStride);
  // Copies colours and plane distances out of the arrays behind the corner pointers. Those are
  // scratch or local storage, while the record is read later by RasterTranslucent.
  auto keep_translucent = [&](std::size_t slot, const Corner* c, std::uint32_t mask) {
    detail::TransTri& t = translucent[slot];
    for (int k = 0; k < 3; ++k) {
      t.c[k] = {c[k].x, c[k].y, c[k].z, c[k].invw, {}};
      std::copy(c[k].rgba, c[k].rgba + 4, t.c[k].rgba);
    }
    t.plane_mask = mask;
    t.clip_at = detail::kNoClip;
    if (np > 0) {
      // The block position follows from the slot number, so translucent_clip has to be sized for
      // the slot before this call.
      t.clip_at = std::uint32_t(slot * kClipStride);
      for (int k = 0; k < 3; ++k)
        std::copy(c[k].clip, c[k].clip + np,
                  &translucent_clip[t.clip_at + std::size_t(k) * kMaxClipPlanes]);
    }
    // The mean corner depth decides the blending order of the whole triangle.
    t.key = (c[0].z + c[1].z + c[2].z) / 3;
  };
  auto do_translucent = [&](std::size_t chunk) {
    std::size_t slot = offsets[chunk];
    for (std::uint32_t tri : trans[chunk]) {
      const std::uint32_t v[3] = {corner_index(tri, 0), corner_index(tri, 1), corner_index(tri, 2)};
      const float shade = face_shade(v);
      float rgba[3][4];
      Corner c[3];
      std::uint32_t mask = 0;
      for (int k = 0; k < 3; ++k) {
        corner_rgba(v[k], shade, rgba[k]);
        c[k] = make_corner(v[k]);
        c[k].rgba = rgba[k];
        // The lists carry only triangle numbers, so the plane mask found in do_chunk is worked out
        // again.
        for (std::size_t p = 0; p < np; ++p)
          if (c[k].clip[p] < 0) mask |= 1u << p;
      }
      keep_translucent(slot++, c, mask);
    }
  };
  if (small) {
    do_translucent(0);
  } else {
    tbb::parallel_for(std::size_t(0), nchunks, [&](std::size_t chunk) { do_translucent(chunk); });
  }

  // Triangles crossing the near plane or the guard band are cut in clip space first.
  for (std::size_t chunk = 0; chunk < nchunks; ++chunk) {
    for (std::uint32_t tri : clipped[chunk]) {
      const std::uint32_t v[3] = {corner_index(tri, 0), corner_index(tri, 1), corner_index(tri, 2)};
      const float shade = face_shade(v);
      detail::ClipVertex in[3], out[16];
      bool opaque = true;
      for (int k = 0; k < 3; ++k) {
        const Vec3 p = position(v[k]);
        const Vec4 c = mvp * Vec4{p.x, p.y, p.z, 1};
        in[k].x = c.x, in[k].y = c.y, in[k].z = c.z, in[k].w = c.w;
        // Shade goes into the colours before the cut, which is why the faces below are drawn with
        // a shade of 1.
        corner_rgba(v[k], shade, in[k].rgba);
        opaque &= !translucent_corner(v[k]);
        for (std::size_t i = 0; i < std::size_t(kMaxClipPlanes); ++i)
          in[k].clip[i] = i < np ? vclip[std::size_t(v[k]) * np + i] : 0;
      }
      const int n = detail::ClipPolygon(in, 3, out, sw, sh, int(np));
      Corner c[16];
      std::uint32_t mask = 0;
      for (int i = 0; i < n; ++i) {
        const double iw = 1.0 / out[i].w;
        const double sx = (out[i].x * iw + 1) * 0.5 * sw, sy = (1 - out[i].y * iw) * 0.5 * sh;
        c[i] = Corner{std::int32_t(std::lround(sx * detail::kSub)),
                      std::int32_t(std::lround(sy * detail::kSub)),
                      float(out[i].z * iw),
                      float(iw),
                      out[i].rgba,
                      out[i].clip};
        // The mask covers the whole cut polygon, so its triangles share it; a bit that one of them
        // does not need costs only an extra test.
        for (std::size_t p = 0; p < np; ++p)
          if (out[i].clip[p] < 0) mask |= 1u << p;
      }
      // The cut polygon is convex, so a fan from corner 0 covers it: five corners give (0,1,2),
      // (0,2,3) and (0,3,4).
      for (int i = 1; i + 1 < n; ++i) {
        const Corner fan[3] = {c[0], c[i], c[i + 1]};
        if (!opaque) {
          translucent.emplace_back();
          // Extends the plane storage for the new slot first, as keep_translucent writes into it.
          if (np > 0) translucent_clip.resize(translucent.size() * kClipStride);
          keep_translucent(translucent.size() - 1, fan, mask);
          continue;
        }
        // The flat colour is used only without interpolation, and then the corners have equal
        // colours, so corner 0 can stand for the polygon.
        const FaceParams f{{out[0].rgba[0], out[0].rgba[1], out[0].rgba[2], 1}, 1, mask, slope};
        detail::Dispatch(interp, mask != 0, false, tgt, fan, f, 0, sh - 1);
      }
    }
  }
  return Status::Ok();
}

// The template body is in a source file, so the two supported coordinate types are instantiated
// here for callers elsewhere.
template Status Canvas::Impl::DrawMesh<double>(const BasicMeshView<double>&, const FaceStyle&);
template Status Canvas::Impl::DrawMesh<float>(const BasicMeshView<float>&, const FaceStyle&);

// Blends the stored translucent triangles into color_out, which must hold sw * sh samples. It
// sorts them by depth, bins them by band and draws the bands in parallel, reading depth written by
// opaque geometry.
void Canvas::Impl::RasterTranslucent(std::vector<std::uint32_t>& color_out) const {
  // Back to front; equal depths keep draw order. Keys are unique, so an unstable parallel sort
  // still gives one order.
  std::vector<std::uint64_t> order(translucent.size());
  tbb::parallel_for(std::size_t(0), order.size(), [&](std::size_t i) {
    // Bit patterns of floats sort like their values only when not negative, so the key is limited
    // to 0 to 1 first.
    const float key = std::clamp(translucent[i].key, 0.0f, 1.0f);
    // Complementing the bits reverses the order. Depth 1.0 gives 0xC07FFFFF and 0.5 gives
    // 0xC0FFFFFF, so the farther triangle sorts first.
    const std::uint32_t bits = ~std::bit_cast<std::uint32_t>(key);
    // The index in the low half makes equal depths sort by draw order and is read back from there
    // after the sort.
    order[i] = (std::uint64_t(bits) << 32) | std::uint64_t(i);
  });
  tbb::parallel_sort(order.begin(), order.end());
  const int nbands = (sh + detail::kBandRows - 1) / detail::kBandRows;
  std::vector<std::vector<std::uint32_t>> band_bins(static_cast<std::size_t>(nbands));
  // Filled on one thread in sorted order, so each bin is already back to front.
  for (std::uint64_t o : order) {
    const auto i = std::uint32_t(o & 0xffffffffu);
    const detail::TransTri& t = translucent[i];
    const std::int64_t r0 =
        std::max<std::int64_t>(0, detail::FirstSample(std::min({t.c[0].y, t.c[1].y, t.c[2].y})));
    const std::int64_t r1 = std::min<std::int64_t>(
        sh - 1, detail::LastSample(std::max({t.c[0].y, t.c[1].y, t.c[2].y})));
    // The r0 <= r1 test drops triangles that cover no row of the image.
    for (std::int64_t b = r0 / detail::kBandRows; b <= r1 / detail::kBandRows && r0 <= r1; ++b)
      band_bins[std::size_t(b)].push_back(i);
  }
  // The depth buffer is only read here: translucent faces neither hide nor write depth.
  const detail::Target tgt{color_out.data(), const_cast<float*>(depth.data()), sw, sh};
  const float slope = float(detail::kFaceSlopePixels * ss);
  tbb::parallel_for(0, nbands, [&](int band) {
    const int row0 = band * detail::kBandRows,
              row1 = std::min(sh - 1, row0 + detail::kBandRows - 1);
    for (std::uint32_t i : band_bins[std::size_t(band)]) {
      const detail::TransTri& t = translucent[i];
      Corner c[3];
      for (int k = 0; k < 3; ++k) {
        // No stored distances means the mesh had no clip planes; its mask is then 0 and the null
        // pointer is not read.
        const float* clip = t.clip_at == detail::kNoClip
                                ? nullptr
                                : &translucent_clip[t.clip_at + std::size_t(k) * kMaxClipPlanes];
        c[k] = Corner{t.c[k].x, t.c[k].y, t.c[k].z, t.c[k].invw, t.c[k].rgba, clip};
      }
      // Shade is already part of the stored corner colours, and the flat colour is unused because
      // interpolation is always on here.
      const FaceParams f{{0, 0, 0, 0}, 1, t.plane_mask, slope};
      detail::Dispatch(true, t.plane_mask != 0, true, tgt, c, f, row0, row1);
    }
  });
}

}  // namespace nuv::raster
