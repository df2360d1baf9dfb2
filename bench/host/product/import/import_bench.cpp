// Loading a large STL (about 1.7 million triangles, a finely tessellated torus written to a temp
// file) with our reader against Open CASCADE's RWStl::ReadFile and a plain read of the file.
// Figures from the RelWithDebInfo build are kept in README.md beside this file.

#include <benchmark/benchmark.h>
#include <unistd.h>
#include <Poly_Triangulation.hxx>
#include <RWStl.hxx>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "nuv/import/Load.h"

namespace {

// Along the tube ring i takes kMajor steps and around the tube j takes kMinor, so the grid has
// 1300 * 654 = 850,200 points, each shared by six triangles.
constexpr int kMajor = 1300, kMinor = 654;  // 2 * 1300 * 654 = 1,700,400 triangles

// Owns the two temp files: the constructor writes both and the destructor removes both. The
// process id in the names keeps two runs at the same time from overwriting each other's input.
struct TorusFiles {
  std::string binary, ascii;
  TorusFiles() {
    const auto dir = std::filesystem::temp_directory_path();
    const std::string tag = std::to_string(::getpid());
    binary = (dir / ("nuv_bench_torus_" + tag + ".stl")).string();
    ascii = (dir / ("nuv_bench_torus_ascii_" + tag + ".stl")).string();
    Write();
  }
  ~TorusFiles() {
    std::remove(binary.c_str());
    std::remove(ascii.c_str());
  }

  // Writes the same triangles to both files in one pass. The streams are locals, so they are
  // flushed and closed on return, before a benchmark can open either path.
  void Write() const {
    auto at = [](int i, int j, float* p) {
      // The modulo makes i = kMajor give exactly the floats of i = 0, and likewise for j. Without
      // it the sine of a rounded 2 * pi would differ slightly from 0, and the seam points would no
      // longer be bit-identical.
      const double u = 2 * M_PI * (i % kMajor) / kMajor, v = 2 * M_PI * (j % kMinor) / kMinor;
      const double r = 100 + 30 * std::cos(v);
      p[0] = static_cast<float>(r * std::cos(u));
      p[1] = static_cast<float>(r * std::sin(u));
      p[2] = static_cast<float>(30 * std::sin(v));
    };
    std::ofstream bin(binary, std::ios::binary);
    std::ofstream asc(ascii);
    char header[80] = "nuv bench torus";
    // Must equal the number of emit calls below, two per grid cell, because a binary STL reader
    // takes the triangle count from these four bytes after the 80-byte header.
    const std::uint32_t n = 2u * kMajor * kMinor;
    bin.write(header, 80);
    bin.write(reinterpret_cast<const char*>(&n), 4);
    asc << "solid torus\n";
    char line[160];
    auto emit = [&](const float* a, const float* b, const float* c) {
      // One binary STL record: a 12-byte normal, three 12-byte vertices at offsets 12, 24 and 36,
      // and a 2-byte attribute count. Zero filling leaves the normal and the attribute count at 0.
      // The whole file is 84 + 50 * 1,700,400 = 85,020,084 bytes.
      char rec[50] = {};
      std::memcpy(rec + 12, a, 12);
      std::memcpy(rec + 24, b, 12);
      std::memcpy(rec + 36, c, 12);
      bin.write(rec, 50);
      asc << " facet normal 0 0 0\n  outer loop\n";
      for (const float* p : {a, b, c}) {
        // Nine significant digits are enough to restore a float exactly, so the ASCII file
        // describes the same coordinates as the binary one.
        std::snprintf(line, sizeof line, "   vertex %.9g %.9g %.9g\n", p[0], p[1], p[2]);
        asc << line;
      }
      asc << "  endloop\n endfacet\n";
    };
    for (int i = 0; i < kMajor; ++i) {
      for (int j = 0; j < kMinor; ++j) {
        float p00[3], p10[3], p01[3], p11[3];
        at(i, j, p00);
        at(i + 1, j, p10);
        at(i, j + 1, p01);
        at(i + 1, j + 1, p11);
        emit(p00, p10, p11);
        emit(p00, p11, p01);
      }
    }
    asc << "endsolid torus\n";
  }
};

// The files are written on the first call and removed at program exit. The BM_ functions call this
// before their timing loop starts, so writing is not measured.
const TorusFiles& Files() {
  static const TorusFiles files;
  return files;
}

void RawRead(benchmark::State& state, const std::string& path) {
  for (auto _ : state) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    // Plain new char[] leaves the buffer uninitialised; std::make_unique would first zero some 85
    // MB inside the timed loop.
    std::unique_ptr<char[]> buf(new char[static_cast<std::size_t>(size)]);
    const std::size_t got = std::fread(buf.get(), 1, static_cast<std::size_t>(size), f);
    std::fclose(f);
    benchmark::DoNotOptimize(buf.get());
    if (got != static_cast<std::size_t>(size)) state.SkipWithError("short read");
    state.counters["MB"] = static_cast<double>(size) / 1e6;
  }
}

void OurLoader(benchmark::State& state, const std::string& path) {
  nuv::import::LoadOptions options;
  options.threads = static_cast<unsigned>(state.range(0));
  for (auto _ : state) {
    const nuv::import::LoadResult r = nuv::import::Load(path, options);
    if (!r.Ok()) {
      state.SkipWithError(r.message.c_str());
      // SkipWithError only marks the run as failed; the break is what leaves the loop before the
      // result is used.
      break;
    }
    const auto& mesh = r.assembly.reps[0].Mesh();
    state.counters["triangles"] = static_cast<double>(mesh.TriangleCount());
    state.counters["vertices"] = static_cast<double>(mesh.VertexCount());
  }
}

void OcctReader(benchmark::State& state, const std::string& path) {
  for (auto _ : state) {
    // The handle is released at the end of each pass, so freeing the mesh is part of the measured
    // time, as it is for the LoadResult in OurLoader.
    const Handle(Poly_Triangulation) t = RWStl::ReadFile(path.c_str());
    if (t.IsNull()) {
      state.SkipWithError("RWStl::ReadFile failed");
      break;
    }
    state.counters["triangles"] = t->NbTriangles();
    state.counters["vertices"] = t->NbNodes();
  }
}

void BM_RawReadBinary(benchmark::State& s) {
  RawRead(s, Files().binary);
}
void BM_LoadBinary(benchmark::State& s) {
  OurLoader(s, Files().binary);
}
void BM_RWStlBinary(benchmark::State& s) {
  OcctReader(s, Files().binary);
}
void BM_RawReadAscii(benchmark::State& s) {
  RawRead(s, Files().ascii);
}
void BM_LoadAscii(benchmark::State& s) {
  OurLoader(s, Files().ascii);
}
void BM_RWStlAscii(benchmark::State& s) {
  OcctReader(s, Files().ascii);
}

void BM_LoadSampleStep(benchmark::State& state) {
  const std::string path = std::string(NUV_SOURCE_DIR) + "/data/sample_assembly.step";
  for (auto _ : state) {
    const nuv::import::LoadResult r = nuv::import::Load(path);
    if (!r.Ok()) state.SkipWithError(r.message.c_str());
  }
}

BENCHMARK(BM_RawReadBinary)->Unit(benchmark::kMillisecond)->UseRealTime();
// The Arg values become options.threads in OurLoader. Real time is used because the default CPU
// time covers only the main thread and would miss work done on others.
BENCHMARK(BM_LoadBinary)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RWStlBinary)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawReadAscii)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadAscii)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
// A fixed count of two passes replaces the library's own choice of iterations.
BENCHMARK(BM_RWStlAscii)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_LoadSampleStep)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
