// Offscreen z-buffered canvas: triangles with depth and headlight shading, lines, point markers
// and text, honouring up to six clipping planes, written to PNG.
//
// Drawing state (camera, model matrix, clipping planes) applies to the calls made after it is
// set, as in a graphics pipeline. Opaque primitives are drawn at once. Translucent triangles
// (alpha < 255) are kept and blended, back to front, over everything opaque when the image is
// read; text is composited on top of everything last. Reading the image (Pixel, Snapshot,
// WritePNG) never changes what later draw calls do.
//
// Line widths, marker sizes and text sizes are in image pixels. A Canvas is not thread-safe; it
// uses several threads internally and gives the same image, bit for bit, whatever their number.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "nuv/raster/camera.h"
#include "nuv/raster/image.h"
#include "nuv/raster/types.h"

namespace nuv::raster {

// Keeps the half-space n·p + d >= 0 (model coordinates after the model matrix).
struct ClipPlane {
  Vec3 normal{0, 0, 1};
  double d = 0;
};

inline constexpr int kMaxClipPlanes = 6;

// Triangles to draw. Spans are views: the caller keeps the arrays alive during the call.
template <class T>
struct BasicMeshView {
  std::span<const T> positions;            // x y z per vertex
  std::span<const T> normals;              // empty, or x y z per vertex (need not be unit length)
  std::span<const std::uint32_t> indices;  // 0-based, three per triangle; empty: 0 1 2, 3 4 5, ...
  std::span<const Rgba> colors;            // empty, or one per vertex (replaces FaceStyle::color)
};
using MeshView = BasicMeshView<double>;
using MeshViewF = BasicMeshView<float>;

struct FaceStyle {
  Rgba color{200, 200, 200, 255};
  // Headlight Lambert shading, two-sided: ambient + (1 - ambient)·|cos(normal, view)|. Without
  // vertex normals each triangle is shaded flat with its own normal, lit along the sight line, so
  // that a flat face made of several triangles has one shade.
  bool lighting = true;
  double ambient = 0.3;
};

struct LineStyle {
  Rgba color{0, 0, 0, 255};
  double width = 1;  // pixels
  // Depth-tested lines are pulled slightly towards the eye, and faces pushed back by their depth
  // slope over two pixels, so that lines (up to 4 pixels wide) lying on faces show.
  // Overlay lines (false) are drawn over everything drawn before and stay in front.
  bool depth_test = true;
  bool closed = false;  // polyline: join the last point to the first
  // Alternating on/off lengths in pixels, measured along the projected polyline; empty: solid.
  std::vector<double> dash;
};

enum class Marker { kDot, kCross, kPlus, kSquare };

struct PointStyle {
  Rgba color{0, 0, 0, 255};
  double size = 5;    // pixels across
  double stroke = 1;  // pixels, line width of cross and plus
  Marker shape = Marker::kDot;
  bool depth_test = true;
};

enum class HAlign { kLeft, kCenter, kRight };
enum class VAlign { kBaseline, kTop, kMiddle, kBottom };

struct TextStyle {
  Rgba color{0, 0, 0, 255};
  double size = 12;  // pixels (font em size)
  HAlign h_align = HAlign::kLeft;
  VAlign v_align = VAlign::kBaseline;
  double offset_x = 0;  // pixels added to the anchor's position (y downwards)
  double offset_y = 0;
  bool bold = false;
  std::string family = "sans-serif";  // fontconfig family name; empty reads as sans-serif
};

struct CanvasOptions {
  // Antialiasing by supersampling: each pixel is the mean of factor × factor samples, in [1, 4].
  int supersample = 1;
};

class Canvas {
 public:
  // Sizes are clamped to [1, 8192]; the supersampling factor to [1, 4], and lowered (not below 1)
  // while the sample buffers would exceed 2^25 samples. width()/height()/supersample() give what is
  // used.
  Canvas(int width, int height, Rgba background, CanvasOptions options = {});
  ~Canvas();
  Canvas(Canvas&&) noexcept;
  Canvas& operator=(Canvas&&) noexcept;
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  int width() const;
  int height() const;
  int supersample() const;
  Rgba background() const;

  // Erases everything drawn (keeps camera, model matrix and clipping planes).
  void Clear();

  // The camera's viewport size is replaced by the canvas size. An invalid camera is refused
  // (the previous one stays). The initial camera is Camera{} at the canvas size.
  Status SetCamera(const Camera& camera);
  const Camera& camera() const;
  // Placement of the geometry drawn next in the model; identity at first.
  Status SetModelMatrix(const Mat4& matrix);
  // At most kMaxClipPlanes planes with finite, non-zero normals; an empty span removes them all.
  Status SetClipPlanes(std::span<const ClipPlane> planes);

  // Triangles with a non-finite or repeated corner, or of zero area, draw nothing. Errors: sizes
  // that are not multiples of three, indices out of range, normals or colours of the wrong count.
  Status DrawTriangles(const MeshView& mesh, const FaceStyle& style = {});
  Status DrawTriangles(const MeshViewF& mesh, const FaceStyle& style = {});

  // Caps of closed bodies opened by the clipping planes. The triangles of one closed body (any
  // winding) handed to AddCapTriangles, with the model matrix in force, count per sample how
  // often the line of sight crosses the body behind the point where it enters the part that the
  // clipping planes keep. FlushCaps draws that entry point wherever the count is odd (the point
  // lies inside the body), opaque in color, lit as the clipping plane it lies on, depth tested;
  // then the next body starts. Bodies handed together must not overlap. Without clipping planes
  // nothing is counted; changing the camera or the planes drops what was counted.
  Status AddCapTriangles(const MeshView& mesh);
  void FlushCaps(Rgba color);

  // Polyline through the points (x y z per point, at least two points to draw anything).
  Status DrawLines(std::span<const double> points, const LineStyle& style = {});
  // Separate segments: points 0-1, 2-3, ... (the closed flag is ignored).
  Status DrawSegments(std::span<const double> points, const LineStyle& style = {});
  // One marker per point (x y z per point).
  Status DrawPoints(std::span<const double> points, const PointStyle& style = {});

  // UTF-8 text at a model point: hidden if the point is clipped away by a clipping plane or is
  // behind the eye. Text always shows in front of the scene.
  Status DrawText(const Vec3& anchor, std::string_view utf8, const TextStyle& style = {});
  // UTF-8 text at a pixel position of the image.
  Status DrawTextAt(double x, double y, std::string_view utf8, const TextStyle& style = {});

  // Final pixel (after translucency, downsampling and text); transparent black outside.
  Rgba Pixel(int x, int y) const;
  Image Snapshot() const;
  // Atomic write (see nuv::raster::WritePNG).
  Status WritePNG(const std::string& path) const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// Frees the font caches that cairo and fontconfig keep for the whole process. Only for the very
// end of a program run under a leak checker, when no thread draws text any more.
void ReleaseTextCaches();

}  // namespace nuv::raster
