// Files that crash, hang or exhaust the third-party readers: each gives a failed load naming the
// file, within the budget, and the process that asked goes on.

#include <gtest/gtest.h>
#include <unistd.h>

#include <BRepGProp.hxx>
#include <GProp_GProps.hxx>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include "mesh_checks.h"
#include "nuv/import/Load.h"
#include "nuv/import/OcctShape.h"

namespace nuv::import {
namespace {

// The one-byte OBJ file "#" makes Open CASCADE's OBJ reader read past its buffer: harmless in a
// plain build (no shape), an abort of the reader process where the address sanitizer watches.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

struct Reproducer {
  const char* file;  // in data/, or written into the scratch folder when bytes is set
  std::string bytes;
  LoadStatus status;
  const char* says;  // part of the message
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

std::string Nested(const std::string& open, const std::string& close, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += open;
  for (int i = 0; i < n; ++i) s += close;
  return s;
}

// Each case runs with the reader program started for each load and with readers forked by the
// reader host, as the runtime reads. With the host the reader program is out of reach, so that a
// load falling back to it fails the case.
class ReaderIsolation : public testing::TestWithParam<bool> {
 protected:
  void StartReaders() {
    if (!GetParam()) return;
    ::setenv("NUV_IMPORT_WORKER", "/nonexistent/nuv-import-worker", 1);
    ASSERT_TRUE(StartReaderHost());
  }
  void TearDown() override { ::unsetenv("NUV_IMPORT_WORKER"); }
};

INSTANTIATE_TEST_SUITE_P(Readers, ReaderIsolation, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& p) {
                           return p.param ? "ReaderHost" : "ReaderProgram";
                         });

TEST_P(ReaderIsolation, DamagedFilesFailWithAClearMessage) {
  StartReaders();
  test::TempDir dir;
  const std::string deepStep =
      "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION((''),'2;1');\nFILE_NAME('','',(''),(''),'','','');"
      "\nFILE_SCHEMA(('AUTOMOTIVE_DESIGN'));\nENDSEC;\nDATA;\n#1=CARTESIAN_POINT(''," +
      Nested("(", ")", 100000) + ");\nENDSEC;\nEND-ISO-10303-21;\n";
  // Ten bytes taken out of a real IGES file, in the middle of a parameter line.
  std::string iges = ReadFile("/usr/share/opencascade/data/iges/bearing.iges");
  ASSERT_GT(iges.size(), 962883u);
  iges.erase(962873, 10);
  const Reproducer cases[] = {
      // One changed byte (an unknown entity name) kills the STEP reader.
      {"unknown_entity.step", "", LoadStatus::Malformed, "the file is damaged"},
      {"deep.step", deepStep, LoadStatus::Malformed, "the file is damaged"},
      {"ten_bytes_less.iges", iges, LoadStatus::Malformed, "the file is damaged"},
      {"node_own_child.gltf", "", LoadStatus::Malformed, "node 0 is its own child"},
      {"bad_base64.gltf", "", LoadStatus::Malformed, "bad base64"},
      {"huge_index_count.gltf", "", LoadStatus::Malformed, "2000000000 elements"},
      {"deep.gltf", "{\"asset\":{\"version\":\"2.0\"},\"extras\":" + Nested("[", "]", 100000) + "}",
       LoadStatus::Malformed, "nested deeper than 64"},
      {"cycle.gltf",
       R"({"asset":{"version":"2.0"},"nodes":[{"children":[1]},{"children":[2]},{"children":[0]}]})",
       LoadStatus::Malformed, "its own ancestor"},
      {"hash_only.obj", "", kSanitized ? LoadStatus::Malformed : LoadStatus::Empty,
       kSanitized ? "the file is damaged" : "holds no shape"},
      {"huge_surface_count.brep", "", LoadStatus::Malformed, "\"Surfaces\" declares 999999999"},
      // Truncated inside its shapes: the BREP reader spins for ever or stops on a missing key,
      // depending on what it finds in memory; either way a failure naming the file.
      {"truncated_hangs.brep", "", LoadStatus::Malformed, ""},
  };
  for (const Reproducer& c : cases) {
    SCOPED_TRACE(c.file);
    std::string path = test::DataPath(c.file);
    if (!c.bytes.empty()) {
      path = dir.Path(c.file);
      test::WriteFile(path, c.bytes);
    }
    LoadOptions options;
    options.timeLimit = 3;
    if (std::string(c.file) != "truncated_hangs.brep")
      options.timeLimit = 120;  // a sanitized reader's crash report alone can take seconds
    const auto start = std::chrono::steady_clock::now();
    const LoadResult r = Load(path, options);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(r.status, c.status) << StatusName(r.status) << ": " << r.message;
    EXPECT_NE(r.message.find(path), std::string::npos) << r.message;
    EXPECT_NE(r.message.find(c.says), std::string::npos) << r.message;
    EXPECT_TRUE(r.assembly.nodes.empty());
    EXPECT_TRUE(r.assembly.reps.empty());
    EXPECT_LT(seconds, 120.0);
  }
}

TEST_P(ReaderIsolation, AReaderThatNeverFinishesIsStoppedAtTheTimeBudget) {
  // Before the host is forked: it reads its environment once.
  ::setenv("NUV_INJECT_FAULT", "reader-hang", 1);
  StartReaders();
  LoadOptions options;
  options.timeLimit = 2;
  const std::string path = "/usr/share/opencascade/data/step/linkrods.step";
  const auto start = std::chrono::steady_clock::now();
  const LoadResult r = Load(path, options);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ::unsetenv("NUV_INJECT_FAULT");
  EXPECT_EQ(r.status, LoadStatus::Malformed) << StatusName(r.status) << ": " << r.message;
  EXPECT_NE(r.message.find(path), std::string::npos) << r.message;
  EXPECT_NE(r.message.find("took longer than 2 s"), std::string::npos) << r.message;
  EXPECT_TRUE(r.assembly.reps.empty());
  EXPECT_GE(seconds, 2.0);
  EXPECT_LT(seconds, 30.0);
}

TEST_P(ReaderIsolation, MemoryBudgetStopsTheReader) {
  StartReaders();
  LoadOptions options;
  options.memoryLimit = std::size_t(16) << 20;
  const std::string path = "/usr/share/opencascade/data/step/linkrods.step";
  const LoadResult r = Load(path, options);
  EXPECT_EQ(r.status, LoadStatus::Malformed) << r.message;
  EXPECT_NE(r.message.find(path), std::string::npos) << r.message;
  EXPECT_NE(r.message.find("ImportMemoryLimit"), std::string::npos) << r.message;
  EXPECT_TRUE(r.assembly.reps.empty());
}

// An allocation beyond the budget fails at once in the reader, however briefly it would have
// been held; the load fails with the budget's message.
TEST_P(ReaderIsolation, AnAllocationBeyondTheBudgetFailsAtOnce) {
  if (kSanitized) GTEST_SKIP() << "the address sanitizer's shadow cannot run under a data limit";
  // Before the host is forked: it reads its environment once.
  ::setenv("NUV_INJECT_FAULT", "reader-burst", 1);
  StartReaders();
  LoadOptions options;
  options.memoryLimit = std::size_t(256) << 20;
  const std::string path = "/usr/share/opencascade/data/occ/wedge_ok.brep";
  const LoadResult r = Load(path, options);
  ::unsetenv("NUV_INJECT_FAULT");
  EXPECT_EQ(r.status, LoadStatus::Malformed) << r.message;
  EXPECT_EQ(r.message, "cannot read '" + path +
                           "': reading needed more than 256 MB of memory (the setting "
                           "\"ImportMemoryLimit\")");
  EXPECT_TRUE(r.assembly.reps.empty());
}

// The reader may exit before the loading thread has read its last lines (the result's): they
// are still read. The injected fault makes the loading thread wait for the exit first.
TEST_P(ReaderIsolation, AResultWrittenJustBeforeTheReaderExitsIsRead) {
  ::setenv("NUV_INJECT_FAULT", "reader-reaped-late", 1);
  StartReaders();
  const std::string path = "/usr/share/opencascade/data/step/linkrods.step";
  const LoadResult r = Load(path, LoadOptions());
  ::unsetenv("NUV_INJECT_FAULT");
  ASSERT_TRUE(r.Ok()) << r.message;
  ASSERT_FALSE(r.assembly.reps.empty());
  EXPECT_GT(r.assembly.reps.front().Mesh().TriangleCount(), 0u);
}

// A reader started ahead of its load is the one the load takes: its budget counts from its
// start, so that a reader that never finishes fails the load as soon as it is asked for.
TEST_P(ReaderIsolation, ALoadTakesTheReaderStartedAheadOfIt) {
  // Before the host is forked: it reads its environment once.
  ::setenv("NUV_INJECT_FAULT", "reader-hang", 1);
  StartReaders();
  LoadOptions options;
  options.timeLimit = 1;
  const std::string path = "/usr/share/opencascade/data/step/linkrods.step";
  Prefetch(path, options);
  ::unsetenv("NUV_INJECT_FAULT");
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  const auto start = std::chrono::steady_clock::now();
  const LoadResult r = Load(path, options);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(r.status, LoadStatus::Malformed) << r.message;
  EXPECT_NE(r.message.find("took longer than 1 s"), std::string::npos) << r.message;
  EXPECT_LT(seconds, 0.9);
}

// A reader started ahead is not taken by a load that asks for something else, or once the file
// has changed: each load reads what it asks for.
TEST_P(ReaderIsolation, AReaderStartedAheadIsNotTakenForAnotherRead) {
  StartReaders();
  const std::string data = "/usr/share/opencascade/data/occ/";
  const std::string path = testing::TempDir() + "nuv_ahead_" + std::to_string(::getpid()) + ".brep";
  auto place = [&](const char* file) {
    std::ofstream(path + ".new", std::ios::binary) << ReadFile(data + file);
    std::filesystem::rename(path + ".new", path);
  };
  auto triangles = [](const LoadResult& r) {
    std::size_t n = 0;
    for (const auto& rep : r.assembly.reps) n += rep.Mesh().TriangleCount();
    return n;
  };
  LoadOptions here;
  here.isolate = false;
  const std::size_t wedge = triangles(Load(data + "wedge_ok.brep", here));
  const std::size_t cooker = triangles(Load(data + "MODERN_MVCooker_1.brep", here));
  here.linearDeflection = 0.5;
  const std::size_t coarse = triangles(Load(data + "MODERN_MVCooker_1.brep", here));
  ASSERT_NE(wedge, cooker);
  ASSERT_NE(coarse, cooker);

  place("wedge_ok.brep");
  Prefetch(path);
  place("MODERN_MVCooker_1.brep");
  LoadResult r = Load(path);
  ASSERT_TRUE(r.Ok()) << r.message;
  EXPECT_EQ(triangles(r), cooker);

  Prefetch(path);
  LoadOptions other;
  other.linearDeflection = 0.5;
  r = Load(path, other);
  ASSERT_TRUE(r.Ok()) << r.message;
  EXPECT_EQ(triangles(r), coarse);
  // The same file with the same options: the reader started ahead.
  r = Load(path);
  ASSERT_TRUE(r.Ok()) << r.message;
  EXPECT_EQ(triangles(r), cooker);
  std::filesystem::remove(path);
}

// What comes back from the reader process is what the reader made: meshes bit for bit, shapes
// with the same faces, volume and area.
TEST_P(ReaderIsolation, ResultCrossesTheProcessBoundaryUnchanged) {
  StartReaders();
  for (const char* path : {"/usr/share/opencascade/data/step/screw.step",
                           "/usr/share/opencascade/data/occ/MODERN_MVCooker_1.brep"}) {
    SCOPED_TRACE(path);
    LoadOptions here;
    here.isolate = false;
    here.threads = 1;
    LoadOptions apart = here;
    apart.isolate = true;
    const LoadResult a = Load(path, here), b = Load(path, apart);
    ASSERT_TRUE(a.Ok()) << a.message;
    ASSERT_TRUE(b.Ok()) << b.message;
    EXPECT_EQ(a.assembly.sourcePath, b.assembly.sourcePath);
    ASSERT_EQ(a.assembly.nodes.size(), b.assembly.nodes.size());
    for (std::size_t i = 0; i < a.assembly.nodes.size(); ++i) {
      EXPECT_EQ(a.assembly.nodes[i].name, b.assembly.nodes[i].name);
      EXPECT_EQ(a.assembly.nodes[i].children, b.assembly.nodes[i].children);
      EXPECT_EQ(a.assembly.nodes[i].placement.m, b.assembly.nodes[i].placement.m);
      EXPECT_EQ(a.assembly.nodes[i].colour, b.assembly.nodes[i].colour);
    }
    ASSERT_EQ(a.assembly.reps.size(), b.assembly.reps.size());
    for (std::size_t i = 0; i < a.assembly.reps.size(); ++i) {
      const MeshData &ma = a.assembly.reps[i].Mesh(), &mb = b.assembly.reps[i].Mesh();
      EXPECT_GT(ma.TriangleCount(), 0u);
      EXPECT_EQ(ma.positions, mb.positions);
      EXPECT_EQ(ma.triangles, mb.triangles);
      EXPECT_EQ(ma.cornerNormals, mb.cornerNormals);
      EXPECT_EQ(ma.faceIds, mb.faceIds);
      EXPECT_EQ(ma.faceColours, mb.faceColours);
      EXPECT_EQ(ma.featureEdges, mb.featureEdges);
      ASSERT_TRUE(b.assembly.reps[i].IsShape());
      const ShapeData &sa = *a.assembly.reps[i].Shape(), &sb = *b.assembly.reps[i].Shape();
      EXPECT_EQ(sa.bodyFaces, sb.bodyFaces);
      EXPECT_EQ(sa.shape.Get()->Faces().Extent(), sb.shape.Get()->Faces().Extent());
      GProp_GProps va, vb;
      BRepGProp::VolumeProperties(OcctShape(sa.shape), va);
      BRepGProp::VolumeProperties(OcctShape(sb.shape), vb);
      EXPECT_NEAR(va.Mass(), vb.Mass(), 1e-9 * std::abs(va.Mass()));
      EXPECT_GT(std::abs(vb.Mass()), 0.0);
    }
  }
}

// A fork of a process running other threads could inherit their locks held for ever.
TEST(ReaderHost, IsNotStartedOnceOtherThreadsRun) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::mutex m;
        std::condition_variable cv;
        bool done = false;
        std::thread other([&] {
          std::unique_lock<std::mutex> lock(m);
          cv.wait(lock, [&] { return done; });
        });
        const bool started = StartReaderHost();
        {
          std::lock_guard<std::mutex> lock(m);
          done = true;
        }
        cv.notify_one();
        other.join();
        std::_Exit(started ? 1 : 0);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace nuv::import
