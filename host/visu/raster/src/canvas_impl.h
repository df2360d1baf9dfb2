// Private state of a Canvas and the pieces shared by its drawing files.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "nuv/raster/canvas.h"

namespace nuv::raster {
namespace detail {

// Sample positions are snapped to 1/256 sample so that edge tests are exact integers: a pixel on
// an edge shared by two triangles is drawn by exactly one of them.
constexpr int kSubBits = 8;
constexpr int kSub = 1 << kSubBits;
// Vertices farther than this (in samples) outside the viewport go through polygon clipping, which
// keeps the fixed-point edge functions far from overflow.
constexpr double kGuardSamples = 8192;
constexpr int kBandRows = 32;
// Depth offsets, so that lines up to four pixels wide lying on faces win the depth test: faces
// recede by their depth slope over two image pixels (which covers faces seen almost edge-on),
// lines and markers come nearer by a small part of their eye distance.
constexpr int kFaceSlopePixels = 2;
constexpr double kLineRelativeBias = 1.0 / 4096;  // of the eye distance (perspective)
constexpr float kLineOrthoBias = 1.0f / 32768;    // of the depth range (orthographic)
constexpr float kLineMinBias = 2.5e-7f;           // a few float steps below depth 1

// Colour buffer entries: straight RGBA bytes, r in the low byte.
inline std::uint32_t Pack(float r, float g, float b, float a) {
  auto q = [](float v) {
    v = v < 0 ? 0 : (v > 1 ? 1 : v);
    return std::uint32_t(v * 255.0f + 0.5f);
  };
  return q(r) | (q(g) << 8) | (q(b) << 16) | (q(a) << 24);
}
inline std::uint32_t Pack(Rgba c) {
  return std::uint32_t(c.r) | (std::uint32_t(c.g) << 8) | (std::uint32_t(c.b) << 16) |
         (std::uint32_t(c.a) << 24);
}
inline void Unpack(std::uint32_t p, float out[4]) {
  constexpr float k = 1.0f / 255.0f;
  out[0] = float(p & 0xff) * k;
  out[1] = float((p >> 8) & 0xff) * k;
  out[2] = float((p >> 16) & 0xff) * k;
  out[3] = float(p >> 24) * k;
}

// Straight-alpha "over".
inline std::uint32_t BlendOver(const float src[4], std::uint32_t dst_packed) {
  float dst[4];
  Unpack(dst_packed, dst);
  const float sa = src[3], da = dst[3] * (1 - sa), oa = sa + da;
  if (!(oa > 0)) return 0;
  const float inv = 1 / oa;
  return Pack((src[0] * sa + dst[0] * da) * inv, (src[1] * sa + dst[1] * da) * inv,
              (src[2] * sa + dst[2] * da) * inv, oa);
}

struct Target {
  std::uint32_t* color;
  float* depth;
  int w, h;
};

// One corner of a triangle in sample space: fixed-point position, depth in [0, 1], 1/w, and
// optional attributes (straight RGBA in [0, 1], clipping-plane distances).
struct Corner {
  std::int32_t x, y;
  float z, invw;
  const float* rgba;
  const float* clip;
};

struct FaceParams {
  float flat[4];  // colour when not interpolating
  float shade;    // multiplies interpolated colours
  std::uint32_t plane_mask;
  float slope_factor;  // samples per image pixel
};

inline std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}
inline std::int64_t CeilDiv(std::int64_t a, std::int64_t b) {
  return -FloorDiv(-a, b);
}
// First and last sample row/column whose centre lies in [lo, hi] (fixed-point coordinates).
inline std::int64_t FirstSample(std::int64_t lo) {
  return CeilDiv(lo - kSub / 2, kSub);
}
inline std::int64_t LastSample(std::int64_t hi) {
  return FloorDiv(hi - kSub / 2, kSub);
}

// Rasterises one triangle into rows [row0, row1] of the target (either orientation).
template <bool kInterp, bool kClip, bool kBlend>
void RasterTriangle(const Target& t, const Corner* in, const FaceParams& f, int row0, int row1);

// A polygon vertex in clip space with its attributes, for clipping.
struct ClipVertex {
  double x, y, z, w;
  float rgba[4];
  float clip[kMaxClipPlanes];
};

// Clips a convex polygon against the near plane and the guard band; returns the vertex count.
int ClipPolygon(const ClipVertex* in, int n, ClipVertex* out, int sample_w, int sample_h,
                int clip_count);

// Screen-space corner of a translucent triangle kept for the final blend.
struct TransCorner {
  std::int32_t x, y;
  float z, invw;
  float rgba[4];
};

inline constexpr std::uint32_t kNoClip = 0xffffffffu;

struct TransTri {
  TransCorner c[3];
  std::uint32_t clip_at;  // 3 × kMaxClipPlanes distances in Impl::translucent_clip, or kNoClip
  std::uint32_t plane_mask;
  float key;  // depth used to sort back to front
};

// Vertex after projection; only valid for vertices that need no polygon clipping.
struct ScreenVertex {
  std::int32_t x, y;
  float z, invw;
};

// One triangle ready for a band: corner indices (oriented), colour data and the planes that cut
// it.
struct TriRecord {
  std::uint32_t v[3];
  std::uint32_t plane_mask;
  float shade;
  float flat[4];
};

// Grow-only buffer of trivially constructible values, left uninitialised so that the threads
// that fill it are the first to touch its pages.
template <class T>
class Scratch {
 public:
  T* Get(std::size_t n) {
    if (n > cap_) {
      data_ = std::make_unique_for_overwrite<T[]>(n);
      cap_ = n;
    }
    return data_.get();
  }

 private:
  std::unique_ptr<T[]> data_;
  std::size_t cap_ = 0;
};

struct TextItem {
  double x, y;  // image pixels
  std::string text;
  TextStyle style;
};

}  // namespace detail

struct Canvas::Impl {
  int width = 1, height = 1, ss = 1;
  int sw = 1, sh = 1;  // sample buffer size
  Rgba background;
  std::vector<std::uint32_t> color;
  std::vector<float> depth;

  Camera camera;
  Mat4 model;
  Mat4 view_projection;
  Mat4 mvp;
  Mat4 normal_matrix;
  std::vector<ClipPlane> planes;

  // Kept in draw order, which breaks ties between equal depths.
  std::vector<detail::TransTri> translucent;
  std::vector<float> translucent_clip;
  std::vector<detail::TextItem> texts;

  // Per-draw working memory, kept between draws.
  detail::Scratch<detail::ScreenVertex> screen_vertices;
  detail::Scratch<std::uint8_t> outcodes;
  detail::Scratch<float> vertex_clip, vertex_rgba;
  detail::Scratch<double> vertex_world;
  std::vector<std::vector<detail::TriRecord>> bins;

  // Caps: per sample the depth where the line of sight enters the kept part (1 when it does
  // not, or without planes) and the plane it enters through; the parity of the body in hand
  // and the sample rows and columns it touched.
  std::vector<float> cap_depth;
  std::vector<std::int8_t> cap_plane;
  std::vector<std::uint8_t> cap_parity;
  bool caps_ready = false;
  int cap_x0 = 0, cap_y0 = 0, cap_x1 = -1, cap_y1 = -1;
  void PrepareCaps();
  void DropCaps();

  mutable bool dirty = true;
  mutable Image resolved;

  detail::Target target() { return {color.data(), depth.data(), sw, sh}; }
  void Touch() { dirty = true; }
  void UpdateMatrices();
  // Depth offset for a line or marker fragment at depth z.
  float LineBias(float z) const {
    if (camera.projection == Projection::kOrthographic) return detail::kLineOrthoBias;
    // Depth is f/(f-n)·(1 - n/d): pulling the eye distance d in by a fraction e lowers it by
    // about e·(f/(f-n) - z).
    return std::max(float(detail::kLineRelativeBias * (depth_at_infinity - z)),
                    detail::kLineMinBias);
  }
  double depth_at_infinity = 1;  // f/(f-n), set with the camera
  // Distance of a model point (already placed by the model matrix) to each clipping plane.
  void PlaneDistances(const Vec3& world, float* out) const;
  void Resolve() const;
  void RasterTranslucent(std::vector<std::uint32_t>& color_out) const;
  void CompositeText(std::vector<std::uint32_t>& argb) const;  // cairo ARGB32, premultiplied

  template <class T>
  Status DrawMesh(const BasicMeshView<T>& mesh, const FaceStyle& style);
  Status DrawPolyline(std::span<const double> points, const LineStyle& style, bool segments);
};

}  // namespace nuv::raster
