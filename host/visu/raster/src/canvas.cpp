/*
 * Holds the canvas state, checks what callers set, and turns the sample buffers into a finished
 * image. Setters validate first and store afterwards, then refresh or drop whatever was derived
 * from the old value; draw calls pass to the implementation. Translucent triangles and texts wait
 * in lists until Resolve blends them into copies of the samples. Pixel, Snapshot and WritePNG call
 * Resolve first, which returns at once if nothing was marked as changed since its last run. A
 * moved-from canvas has no state and answers with errors or default values.
 */
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>

#include "canvas_impl.h"

namespace nuv::raster {
namespace {

constexpr int kMaxSide = 8192;
constexpr std::int64_t kMaxSamples = std::int64_t(1) << 25;

}  // namespace

// Must run after each change of camera or model, because the products are cached here. With near 1
// and far 101, depth_at_infinity is 101 / 100 = 1.01.
void Canvas::Impl::UpdateMatrices() {
  view_projection = camera.ViewProjection();
  mvp = view_projection * model;
  normal_matrix = model.NormalMatrix();
  depth_at_infinity = camera.far_distance / (camera.far_distance - camera.near_distance);
}

// Writes one float per plane, so out needs room for planes.size() values, at most kMaxClipPlanes.
// Zero and above is the kept side; normals are stored as given, so the value is a true distance
// only for unit normals.
void Canvas::Impl::PlaneDistances(const Vec3& world, float* out) const {
  for (std::size_t k = 0; k < planes.size(); ++k)
    out[k] = float(Dot(planes[k].normal, world) + planes[k].d);
}

Canvas::Canvas(int width, int height, Rgba background, CanvasOptions options)
    : impl_(std::make_unique<Impl>()) {
  Impl& m = *impl_;
  m.width = std::clamp(width, 1, kMaxSide);
  m.height = std::clamp(height, 1, kMaxSide);
  // The factor, held to 1 to 4, drops until the samples fit kMaxSamples. 1920 × 1080 at 4 makes
  // 33,177,600 and stays; 4000 × 3000 falls from 4 to 1, since even 2 makes 48,000,000. Factor 1
  // is accepted whatever the size.
  m.ss = std::clamp(options.supersample, 1, 4);
  while (m.ss > 1 && std::int64_t(m.width) * m.height * m.ss * m.ss > kMaxSamples) --m.ss;
  m.sw = m.width * m.ss;
  m.sh = m.height * m.ss;
  m.background = background;
  m.camera.width = m.width;
  m.camera.height = m.height;
  m.UpdateMatrices();
  Clear();
}

Canvas::~Canvas() = default;
Canvas::Canvas(Canvas&&) noexcept = default;
Canvas& Canvas::operator=(Canvas&&) noexcept = default;

int Canvas::width() const {
  return impl_ ? impl_->width : 0;
}
int Canvas::height() const {
  return impl_ ? impl_->height : 0;
}
int Canvas::supersample() const {
  return impl_ ? impl_->ss : 0;
}
Rgba Canvas::background() const {
  return impl_ ? impl_->background : Rgba{0, 0, 0, 0};
}

void Canvas::Clear() {
  if (!impl_) return;
  Impl& m = *impl_;
  const std::size_t n = std::size_t(m.sw) * std::size_t(m.sh);
  m.color.assign(n, detail::Pack(m.background));
  m.depth.assign(n, 1.0f);
  m.translucent.clear();
  m.texts.clear();
  m.translucent_clip.clear();
  m.Touch();
}

Status Canvas::SetCamera(const Camera& camera) {
  if (!impl_) return Status::Error("canvas was moved from");
  // Works on a copy so that a camera refused by Validate leaves the old one in place. The caller's
  // width and height give way to the canvas size.
  Camera c = camera;
  c.width = impl_->width;
  c.height = impl_->height;
  if (Status s = c.Validate(); !s) return s;
  impl_->camera = c;
  impl_->UpdateMatrices();
  impl_->DropCaps();
  return Status::Ok();
}

const Camera& Canvas::camera() const {
  static const Camera kNone{};
  return impl_ ? impl_->camera : kNone;
}

Status Canvas::SetModelMatrix(const Mat4& matrix) {
  if (!impl_) return Status::Error("canvas was moved from");
  if (!matrix.IsFinite()) return Status::Error("model matrix has non-finite values");
  // Caps stay valid, since their entry depths depend on the camera and planes but not on the
  // model.
  impl_->model = matrix;
  impl_->UpdateMatrices();
  return Status::Ok();
}

Status Canvas::SetClipPlanes(std::span<const ClipPlane> planes) {
  if (!impl_) return Status::Error("canvas was moved from");
  if (planes.size() > std::size_t(kMaxClipPlanes))
    return Status::Error("at most 6 clipping planes are supported");
  // All planes are checked before the first is stored, so a bad one leaves the previous set whole.
  for (const ClipPlane& p : planes) {
    if (!IsFinite(p.normal) || !std::isfinite(p.d))
      return Status::Error("clipping plane has non-finite values");
    if (Normalized(p.normal) == Vec3{0, 0, 0})
      return Status::Error("clipping plane has a zero normal");
  }
  impl_->planes.assign(planes.begin(), planes.end());
  impl_->DropCaps();
  return Status::Ok();
}

Status Canvas::DrawTriangles(const MeshView& mesh, const FaceStyle& style) {
  if (!impl_) return Status::Error("canvas was moved from");
  return impl_->DrawMesh(mesh, style);
}

Status Canvas::DrawTriangles(const MeshViewF& mesh, const FaceStyle& style) {
  if (!impl_) return Status::Error("canvas was moved from");
  return impl_->DrawMesh(mesh, style);
}

Status Canvas::DrawLines(std::span<const double> points, const LineStyle& style) {
  if (!impl_) return Status::Error("canvas was moved from");
  return impl_->DrawPolyline(points, style, false);
}

Status Canvas::DrawSegments(std::span<const double> points, const LineStyle& style) {
  if (!impl_) return Status::Error("canvas was moved from");
  return impl_->DrawPolyline(points, style, true);
}

void Canvas::Impl::Resolve() const {
  if (!dirty) return;
  std::vector<std::uint32_t> samples;
  const std::uint32_t* src = color.data();
  if (!translucent.empty()) {
    // Blends into a copy, so the colour buffer stays free of the stored triangles and a later draw
    // can still lie behind them.
    samples = color;
    RasterTranslucent(samples);
    src = samples.data();
  }
  const std::size_t npix = std::size_t(width) * std::size_t(height);
  resolved.width = width;
  resolved.height = height;
  resolved.pixels.resize(npix);
  // Premultiplied cairo ARGB32 of the sample block behind pixel (x, y). Averaging premultiplied
  // values keeps a translucent background from bleeding its colour into edges.
  const int n = ss * ss;
  // With ss 2, one opaque red sample and three clear ones give a = 255 and A = 257 / 4 = 64; r =
  // 65025 and d = 1020 give R = 64. straight then returns red 255 at alpha 64, not a darkened red.
  // At most 16 samples reach 16 · 255 · 255 = 1,040,400, well within 32 bits.
  auto argb_at = [&](int x, int y) {
    std::uint32_t r = 0, g = 0, b = 0, a = 0;
    for (int j = 0; j < ss; ++j) {
      const std::uint32_t* row = src + std::size_t(y * ss + j) * std::size_t(sw);
      for (int i = 0; i < ss; ++i) {
        const std::uint32_t p = row[x * ss + i];
        const std::uint32_t pa = p >> 24;
        r += (p & 0xff) * pa;
        g += ((p >> 8) & 0xff) * pa;
        b += ((p >> 16) & 0xff) * pa;
        a += pa;
      }
    }
    const std::uint32_t d = std::uint32_t(n) * 255;
    const std::uint32_t A = (a + std::uint32_t(n) / 2) / std::uint32_t(n);
    const std::uint32_t R = (r + d / 2) / d, G = (g + d / 2) / d, B = (b + d / 2) / d;
    return (A << 24) | (std::min(R, A) << 16) | (std::min(G, A) << 8) | std::min(B, A);
  };
  auto straight = [](std::uint32_t p) {
    const std::uint32_t a = p >> 24;
    if (a == 255) return Rgba{std::uint8_t(p >> 16), std::uint8_t(p >> 8), std::uint8_t(p), 255};
    auto un = [a](std::uint32_t c) {
      return std::uint8_t(a == 0 ? 0 : std::min<std::uint32_t>(255, (c * 255 + a / 2) / a));
    };
    return Rgba{un((p >> 16) & 0xff), un((p >> 8) & 0xff), un(p & 0xff), std::uint8_t(a)};
  };
  auto rows = [&](const auto& body) {
    tbb::parallel_for(tbb::blocked_range<int>(0, height, 16),
                      [&](const tbb::blocked_range<int>& r) {
                        for (int y = r.begin(); y < r.end(); ++y) body(y);
                      });
  };
  Rgba* out = resolved.pixels.data();
  // One sample per pixel and no text: the bytes are copied unchanged, which avoids the rounding of
  // a trip through premultiplied values.
  if (texts.empty() && ss == 1) {
    rows([&](int y) {
      const std::uint32_t* row = src + std::size_t(y) * std::size_t(sw);
      for (int x = 0; x < width; ++x) {
        const std::uint32_t p = row[x];
        out[std::size_t(y) * std::size_t(width) + std::size_t(x)] = Rgba{
            std::uint8_t(p), std::uint8_t(p >> 8), std::uint8_t(p >> 16), std::uint8_t(p >> 24)};
      }
    });
  } else if (texts.empty()) {
    rows([&](int y) {
      for (int x = 0; x < width; ++x)
        out[std::size_t(y) * std::size_t(width) + std::size_t(x)] = straight(argb_at(x, y));
    });
  } else {
    // Text goes over the whole premultiplied image, so averaging must finish before it and the
    // return to straight alpha must wait until after it.
    std::vector<std::uint32_t> argb(npix);
    rows([&](int y) {
      for (int x = 0; x < width; ++x)
        argb[std::size_t(y) * std::size_t(width) + std::size_t(x)] = argb_at(x, y);
    });
    CompositeText(argb);
    rows([&](int y) {
      for (int x = 0; x < width; ++x) {
        const std::size_t i = std::size_t(y) * std::size_t(width) + std::size_t(x);
        out[i] = straight(argb[i]);
      }
    });
  }
  dirty = false;
}

Rgba Canvas::Pixel(int x, int y) const {
  if (!impl_) return Rgba{0, 0, 0, 0};
  impl_->Resolve();
  return impl_->resolved.At(x, y);
}

Image Canvas::Snapshot() const {
  if (!impl_) return Image{};
  impl_->Resolve();
  return impl_->resolved;
}

Status Canvas::WritePNG(const std::string& path) const {
  if (!impl_) return Status::Error("canvas was moved from");
  impl_->Resolve();
  return nuv::raster::WritePNG(impl_->resolved, path);
}

}  // namespace nuv::raster
