// Rendering a procedural mesh of about a million triangles at 1024 × 768.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <vector>

#include "nuv/raster/canvas.h"

namespace nuv::raster {
namespace {

// Wavy torus: (n × m) quads, 2·n·m triangles, with vertex normals.
struct Torus {
  // Flat x, y, z triples, with normals[k] belonging to positions[k]; indices holds three vertex
  // numbers per triangle.
  std::vector<double> positions, normals;
  std::vector<std::uint32_t> indices;
  Box3 box;
};

// Builds the mesh once, on the first call, and keeps it until exit, so the views that the
// benchmarks take of its vectors stay valid.
const Torus& MakeTorus() {
  static const Torus t = [] {
    Torus r;
    const int n = 1000, m = 500;  // 1,000,000 triangles
    const double R = 100, a = 35;
    // Both loops include their end value, so the seam points are stored twice and the index code
    // needs no wrap-around: 1001 * 501 = 501,501 vertices.
    for (int i = 0; i <= n; ++i) {
      const double u = 2 * std::numbers::pi * i / n;
      for (int j = 0; j <= m; ++j) {
        const double v = 2 * std::numbers::pi * j / m;
        // The ripple changes the tube radius by at most 5 percent, from 33.25 to 36.75. The
        // factors 12 and 7 are whole numbers, so the surface closes at the seams.
        const double rr = a * (1 + 0.05 * std::sin(12 * u) * std::sin(7 * v));
        const Vec3 p{(R + rr * std::cos(v)) * std::cos(u), (R + rr * std::cos(v)) * std::sin(u),
                     rr * std::sin(v)};
        // The unit normal of the plain torus, without the ripple.
        const Vec3 nn{std::cos(v) * std::cos(u), std::cos(v) * std::sin(u), std::sin(v)};
        r.positions.insert(r.positions.end(), {p.x, p.y, p.z});
        r.normals.insert(r.normals.end(), {nn.x, nn.y, nn.z});
        r.box.Add(p);
      }
    }
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < m; ++j) {
        // A row holds m + 1 = 501 vertices, so cell i = 1, j = 0 has a0 = 501, a1 = 502, b0 = 1002
        // and b1 = 1003. Both triangles run counter-clockwise seen from outside, in agreement with
        // the normals.
        const auto a0 = std::uint32_t(i * (m + 1) + j), a1 = a0 + 1, b0 = a0 + std::uint32_t(m + 1),
                   b1 = b0 + 1;
        r.indices.insert(r.indices.end(), {a0, b0, b1, a0, b1, a1});
      }
    return r;
  }();
  return t;
}

// Travels as the first benchmark argument and is cast back in BM_Torus, so reports show it as a
// number from 0 for kFlat to 3 for kTranslucent.
enum Variant { kFlat, kSmooth, kClipped, kTranslucent };

void BM_Torus(benchmark::State& state) {
  const Torus& t = MakeTorus();
  const auto variant = Variant(state.range(0));
  const auto projection = state.range(1) ? Projection::kPerspective : Projection::kOrthographic;
  const int ss = int(state.range(2));
  Camera cam;
  cam.projection = projection;
  cam.up = {0, 0, 1};
  cam.width = 1024;
  cam.height = 768;
  cam.LookAtBox(t.box, {-1, -0.6, -0.8});
  const ClipPlane cut{{1, 0.2, 0}, -10};
  // An empty normals span is what sets kFlat apart from the other variants.
  MeshView mesh{
      t.positions, variant == kFlat ? std::span<const double>{} : t.normals, t.indices, {}};
  FaceStyle style;
  style.color = Rgba{90, 150, 210, std::uint8_t(variant == kTranslucent ? 128 : 255)};
  for (auto _ : state) {
    // The canvas is created inside the loop, so its set-up and release are timed too;
    // BM_TorusRedraw keeps one canvas instead.
    Canvas canvas(1024, 768, Rgba{255, 255, 255, 255}, CanvasOptions{ss});
    canvas.SetCamera(cam);
    if (variant == kClipped) canvas.SetClipPlanes(std::span(&cut, 1));
    canvas.DrawTriangles(mesh, style);
    // Reading the centre pixel uses the image, so the compiler can't drop the drawing as dead
    // work.
    benchmark::DoNotOptimize(canvas.Pixel(512, 384));
  }
  state.counters["triangles"] = double(t.indices.size() / 3);
  // One item is one triangle, so the report shows triangles per second.
  state.SetItemsProcessed(state.iterations() * std::int64_t(t.indices.size() / 3));
}

BENCHMARK(BM_Torus)
    ->ArgNames({"variant", "persp", "ss"})
    ->Args({kFlat, 0, 1})
    ->Args({kSmooth, 0, 1})
    ->Args({kSmooth, 1, 1})
    ->Args({kClipped, 1, 1})
    ->Args({kTranslucent, 1, 1})
    ->Args({kSmooth, 1, 2})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The same scene redrawn on one canvas (a viewer refreshing its image): buffers stay allocated.
void BM_TorusRedraw(benchmark::State& state) {
  const Torus& t = MakeTorus();
  Camera cam;
  cam.up = {0, 0, 1};
  cam.width = 1024;
  cam.height = 768;
  cam.LookAtBox(t.box, {-1, -0.6, -0.8});
  Canvas canvas(1024, 768, Rgba{255, 255, 255, 255});
  canvas.SetCamera(cam);
  const MeshView mesh{t.positions, t.normals, t.indices, {}};
  for (auto _ : state) {
    // Each pass has to start from an empty image, or it would draw over the result of the one
    // before.
    canvas.Clear();
    canvas.DrawTriangles(mesh);
    benchmark::DoNotOptimize(canvas.Pixel(512, 384));
  }
  state.SetItemsProcessed(state.iterations() * std::int64_t(t.indices.size() / 3));
}

BENCHMARK(BM_TorusRedraw)->Unit(benchmark::kMillisecond)->UseRealTime();

// A section outline: many short line segments plus labels, written to PNG.
void BM_Outline(benchmark::State& state) {
  const int n = int(state.range(0));
  std::vector<double> pts;
  for (int i = 0; i < n; ++i) {
    const double a = 2 * std::numbers::pi * i / n;
    // The radius swings between 260 and 340 in 37 lobes.
    const double r = 300 + 40 * std::sin(37 * a);
    pts.insert(pts.end(), {r * std::cos(a), r * std::sin(a), 0});
  }
  const Camera cam = Camera::Planar(Frame{}, 800, 1024, 768);
  LineStyle ls;
  ls.width = 2;
  // The point loop stops at n - 1 without repeating the first point, so this supplies the last
  // segment and makes n segments in all.
  ls.closed = true;
  for (auto _ : state) {
    Canvas canvas(1024, 768, Rgba{255, 255, 255, 255});
    canvas.SetCamera(cam);
    canvas.DrawLines(pts, ls);
    // Twenty labels from x = 50 to x = 810, timed together with the outline.
    for (int k = 0; k < 20; ++k) canvas.DrawTextAt(50 + 40 * k, 40, "A-A");
    benchmark::DoNotOptimize(canvas.Pixel(512, 384));
  }
  state.SetItemsProcessed(state.iterations() * n);
}

BENCHMARK(BM_Outline)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WritePNG(benchmark::State& state) {
  const Torus& t = MakeTorus();
  Camera cam;
  cam.up = {0, 0, 1};
  cam.LookAtBox(t.box, {-1, -0.6, -0.8});
  Canvas canvas(1024, 768, Rgba{255, 255, 255, 255});
  canvas.SetCamera(cam);
  // Drawn once before the loop, so only WritePNG is timed. Each pass writes to the same path,
  // which is removed at the end.
  canvas.DrawTriangles(MeshView{t.positions, t.normals, t.indices, {}});
  const std::string path = "/tmp/nuv_bench_raster.png";
  for (auto _ : state) {
    if (!canvas.WritePNG(path)) state.SkipWithError("PNG write failed");
  }
  std::remove(path.c_str());
}

BENCHMARK(BM_WritePNG)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace nuv::raster

BENCHMARK_MAIN();
