// Loading large valid files in this process against loading them in the reader process (the
// default): Open CASCADE's STEP and BREP readers on real files of the occt-misc package, and its
// OBJ reader on a generated torus of about 0.5 million triangles, whose arrays cross the process
// boundary. Same file, same options, one thread on both sides; medians of the repetitions.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "nuv/import/Load.h"

namespace {

constexpr int kMajor = 700, kMinor = 360;  // 2 * 700 * 360 = 504,000 triangles

std::string TorusObj() {
  static const std::string path = [] {
    const std::string p = (std::filesystem::temp_directory_path() /
                           ("nuv_bench_torus_" + std::to_string(::getpid()) + ".obj"))
                              .string();
    std::ofstream out(p);
    for (int i = 0; i < kMajor; ++i)
      for (int j = 0; j < kMinor; ++j) {
        const double u = 2 * M_PI * i / kMajor, v = 2 * M_PI * j / kMinor;
        const double r = 100 + 30 * std::cos(v);
        out << "v " << r * std::cos(u) << ' ' << r * std::sin(u) << ' ' << 30 * std::sin(v) << '\n';
      }
    auto id = [](int i, int j) { return (i % kMajor) * kMinor + (j % kMinor) + 1; };
    for (int i = 0; i < kMajor; ++i)
      for (int j = 0; j < kMinor; ++j) {
        out << "f " << id(i, j) << ' ' << id(i + 1, j) << ' ' << id(i + 1, j + 1) << '\n';
        out << "f " << id(i, j) << ' ' << id(i + 1, j + 1) << ' ' << id(i, j + 1) << '\n';
      }
    return p;
  }();
  return path;
}

struct Cleanup {
  ~Cleanup() { std::remove(TorusObj().c_str()); }
} cleanup;

void Run(benchmark::State& state, const std::string& path, bool isolate) {
  nuv::import::LoadOptions options;
  options.isolate = isolate;
  options.threads = 1;
  std::size_t triangles = 0;
  for (auto _ : state) {
    const nuv::import::LoadResult r = nuv::import::Load(path, options);
    if (!r.Ok()) {
      state.SkipWithError(r.message.c_str());
      return;
    }
    triangles = 0;
    for (const auto& rep : r.assembly.reps) triangles += rep.Mesh().TriangleCount();
    benchmark::DoNotOptimize(triangles);
  }
  state.counters["triangles"] = double(triangles);
}

const std::string kStep = "/usr/share/opencascade/data/step/linkrods.step";
const std::string kBrep = "/usr/share/opencascade/data/occ/Bottom.brep";

void BM_StepInProcess(benchmark::State& s) {
  Run(s, kStep, false);
}
void BM_StepReaderProcess(benchmark::State& s) {
  Run(s, kStep, true);
}
void BM_BrepInProcess(benchmark::State& s) {
  Run(s, kBrep, false);
}
void BM_BrepReaderProcess(benchmark::State& s) {
  Run(s, kBrep, true);
}
void BM_ObjInProcess(benchmark::State& s) {
  Run(s, TorusObj(), false);
}
void BM_ObjReaderProcess(benchmark::State& s) {
  Run(s, TorusObj(), true);
}

#define NUV_LOAD_BENCH(fn)            \
  BENCHMARK(fn)                       \
      ->Unit(benchmark::kMillisecond) \
      ->Iterations(3)                 \
      ->Repetitions(5)                \
      ->ReportAggregatesOnly(true)
NUV_LOAD_BENCH(BM_StepInProcess);
NUV_LOAD_BENCH(BM_StepReaderProcess);
NUV_LOAD_BENCH(BM_BrepInProcess);
NUV_LOAD_BENCH(BM_BrepReaderProcess);
NUV_LOAD_BENCH(BM_ObjInProcess);
NUV_LOAD_BENCH(BM_ObjReaderProcess);

}  // namespace

// The runtime starts its reader host first thing; so does this program (NUV_NO_READER_HOST=1
// leaves it out, to time the reader program started for each load).
int main(int argc, char** argv) {
  const char* off = std::getenv("NUV_NO_READER_HOST");
  if (!(off && *off == '1')) nuv::import::StartReaderHost();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
