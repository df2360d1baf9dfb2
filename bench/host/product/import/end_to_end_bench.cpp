// The whole section job against Open CASCADE's STL reader alone, on the same large file in the
// same run: a tube around a (2, 3) torus knot, tessellated finely (6.9 million triangles by
// default, NUV_BENCH_KNOT_TRIANGLES to change), written once as binary STL into the temp folder.
//
// - BM_RWStlRead: RWStl::ReadFile (reads and merges coincident nodes), in this process.
// - BM_SectionJob/C: `nuvreview section FILE --quiet` as a child process on C cores (0: every
//   core; 1: the child is pinned to one core): read, weld, one shared mesh, the cut by a scan,
//   the report. Counters: peak resident memory of the child (bytes, and bytes per triangle).
// Medians over repetitions; RWStl::ReadFile always runs on one thread.
// The runtime is found next to this program (../bin/nuvreview) or in $NUV_RUNTIME.
#include <benchmark/benchmark.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <RWStl.hxx>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct V {
  double x, y, z;
};
V Sub(V a, V b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
V Cross(V a, V b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
V Unit(V a) {
  const double l = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
  return {a.x / l, a.y / l, a.z / l};
}

V Knot(double t) {
  const double R = 40, r = 15;
  return {(R + r * std::cos(3 * t)) * std::cos(2 * t), (R + r * std::cos(3 * t)) * std::sin(2 * t),
          r * std::sin(3 * t)};
}

std::size_t Triangles() {
  if (const char* e = std::getenv("NUV_BENCH_KNOT_TRIANGLES"))
    if (long n = std::atol(e); n > 1000) return std::size_t(n);
  return 6900000;
}

// Writes the closed tube (2 * along * around triangles, outward winding) as binary STL.
std::string KnotFile() {
  static const std::string path = [] {
    const std::size_t want = Triangles();
    const int around = int(std::sqrt(double(want) / 2.0 / 2.6));
    const int along = int(double(want) / 2.0 / around);
    const fs::path p = fs::temp_directory_path() /
                       ("nuv_bench_knot_" + std::to_string(2ull * along * around) + ".stl");
    if (fs::exists(p)) return p.string();
    const fs::path tmp = p.string() + ".part" + std::to_string(getpid());
    std::ofstream out(tmp, std::ios::binary);
    char header[80] = "nuv bench torus knot tube";
    out.write(header, 80);
    const auto n = std::uint32_t(2ull * along * around);
    out.write(reinterpret_cast<const char*>(&n), 4);
    std::vector<float> ring0, ring1;
    const double tube = 4.0;
    auto ring = [&](int i, std::vector<float>& pts) {
      const double t = 2 * std::numbers::pi * i / along;
      const V c = Knot(t), d = Unit(Sub(Knot(t + 1e-4), Knot(t - 1e-4)));
      const V nrm = Unit(Cross(d, {0, 0, 1})), bin = Cross(d, nrm);
      pts.resize(3 * std::size_t(around));
      for (int j = 0; j < around; ++j) {
        const double a = 2 * std::numbers::pi * j / around;
        pts[3 * j] = float(c.x + tube * (std::cos(a) * nrm.x + std::sin(a) * bin.x));
        pts[3 * j + 1] = float(c.y + tube * (std::cos(a) * nrm.y + std::sin(a) * bin.y));
        pts[3 * j + 2] = float(c.z + tube * (std::cos(a) * nrm.z + std::sin(a) * bin.z));
      }
    };
    auto tri = [&](const float* a, const float* b, const float* c) {
      char rec[50] = {};
      std::memcpy(rec + 12, a, 12);
      std::memcpy(rec + 24, b, 12);
      std::memcpy(rec + 36, c, 12);
      out.write(rec, 50);
    };
    ring(0, ring0);
    const std::vector<float> first = ring0;
    for (int i = 0; i < along; ++i) {
      if (i + 1 < along)
        ring(i + 1, ring1);
      else
        ring1 = first;  // the same floats: the tube closes exactly
      for (int j = 0; j < around; ++j) {
        const int k = (j + 1) % around;
        tri(&ring0[3 * j], &ring1[3 * j], &ring1[3 * k]);
        tri(&ring0[3 * j], &ring1[3 * k], &ring0[3 * k]);
      }
      std::swap(ring0, ring1);
    }
    out.close();
    fs::rename(tmp, p);
    return p.string();
  }();
  return path;
}

std::string Runtime() {
  if (const char* e = std::getenv("NUV_RUNTIME")) return e;
  return (fs::canonical("/proc/self/exe").parent_path() / "nuvreview").string();
}

void BM_RWStlRead(benchmark::State& state) {
  const std::string file = KnotFile();
  for (auto _ : state) {
    const Handle(Poly_Triangulation) t = RWStl::ReadFile(file.c_str());
    if (t.IsNull()) {
      state.SkipWithError("RWStl::ReadFile failed");
      break;
    }
    state.counters["triangles"] = t->NbTriangles();
  }
}

void BM_SectionJob(benchmark::State& state) {
  const std::string file = KnotFile();
  const std::string runtime = Runtime();
  for (auto _ : state) {
    const pid_t pid = fork();
    if (pid == 0) {
      if (state.range(0) == 1) {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(0, &one);
        sched_setaffinity(0, sizeof one, &one);
      }
      std::freopen("/dev/null", "w", stdout);
      execl(runtime.c_str(), runtime.c_str(), "section", file.c_str(), "--quiet",
            static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    rusage use{};
    wait4(pid, &status, 0, &use);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("the section job failed");
      break;
    }
    state.counters["peak_bytes"] = double(use.ru_maxrss) * 1024.0;
    state.counters["bytes_per_triangle"] = double(use.ru_maxrss) * 1024.0 / double(Triangles());
  }
}

}  // namespace

BENCHMARK(BM_RWStlRead)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_SectionJob)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
