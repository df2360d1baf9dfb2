// Bad input of every kind gives a status and a message, and never a partly filled assembly.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "mesh_checks.h"
#include "nuv/import/Load.h"

namespace nuv::import {
namespace {

// Runs Load on damaged, empty, missing and mislabelled input and expects a status, a message and
// an untouched assembly, then watches the progress callback through a full and a cancelled load. A
// row of bad input either points at a data file or carries bytes written to a scratch directory,
// so both kinds reach Load as a plain path. The sample STEP file serves twice: cut in half as bad
// input, and whole for the progress tests.
const std::string kSample = std::string(NUV_SOURCE_DIR) + "/data/sample_assembly.step";

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The standard fixes the output of mt19937, so a seed gives the same bytes on every platform and a
// failing row can be repeated.
std::string Noise(std::size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(gen() & 0xff);
  return s;
}

struct BadInput {
  const char* file;  // written into the scratch directory unless it starts with '@' (data/)
  std::string bytes;
  LoadStatus status;
};

TEST(LoadErrors, EveryBadInputGivesStatusAndMessage) {
  test::TempDir dir;
  const std::string sample = ReadAll(kSample);
  // An unreadable sample comes back from ReadAll as an empty string; half.step would then be an
  // empty file and test the wrong status.
  ASSERT_GT(sample.size(), 1000u);
  const std::string text = "this is not what the extension says\n";
  const BadInput cases[] = {
      {"@truncated_binary.stl", "", LoadStatus::Malformed},
      {"@broken.step", "", LoadStatus::Malformed},
      {"missing.step", "", LoadStatus::NotFound},
      {"empty.stl", "", LoadStatus::Empty},
      {"empty.step", "", LoadStatus::Empty},
      {"text.step", text, LoadStatus::Malformed},
      {"noise.step", Noise(4000, 1), LoadStatus::Malformed},
      {"half.step", sample.substr(0, sample.size() / 2), LoadStatus::Malformed},
      {"text.iges", text, LoadStatus::Malformed},
      {"noise.brep", Noise(3000, 2), LoadStatus::Malformed},
      {"noise.glb", Noise(3000, 3), LoadStatus::Malformed},
      {"noise.gltf", "{ \"asset\": { \"version\": \"2.0\" }, \"meshes\": [ {",
       LoadStatus::Malformed},
      {"text.obj", text, LoadStatus::Empty},
      {"part.xyz", text, LoadStatus::Unsupported},
  };
  for (const BadInput& c : cases) {
    SCOPED_TRACE(c.file);
    std::string path;
    if (c.file[0] == '@') {
      path = test::DataPath(c.file + 1);
    } else {
      path = dir.Path(c.file);
      // The NotFound row must leave its path absent. Rows with no bytes are still written, since a
      // file of zero length is what Empty stands for.
      if (c.status != LoadStatus::NotFound) test::WriteFile(path, c.bytes);
    }
    const LoadResult r = Load(path);
    EXPECT_EQ(r.status, c.status) << StatusName(r.status) << ": " << r.message;
    EXPECT_FALSE(r.message.empty());
    EXPECT_NE(r.message.find(path), std::string::npos) << r.message;
    EXPECT_TRUE(r.assembly.nodes.empty());
    EXPECT_TRUE(r.assembly.reps.empty());
    EXPECT_EQ(r.assembly.root, -1);
  }
}

TEST(LoadErrors, DirectoryIsUnreadable) {
  test::TempDir dir;
  // The directory carries a .step name, so the extension alone gives no reason to refuse it.
  std::filesystem::create_directory(dir.Path("parts.step"));
  const LoadResult r = Load(dir.Path("parts.step"));
  EXPECT_EQ(r.status, LoadStatus::Unreadable);
  EXPECT_TRUE(r.assembly.nodes.empty());
}

TEST(LoadProgress, ReportsEveryPhaseInOrderAndEndsAtOne) {
  std::vector<std::pair<double, std::string>> calls;
  LoadOptions options;
  options.progress = [&](double f, const std::string& phase) {
    calls.emplace_back(f, phase);
    return true;
  };
  const LoadResult r = Load(kSample, options);
  ASSERT_TRUE(r.Ok()) << r.message;
  ASSERT_FALSE(calls.empty());
  for (std::size_t i = 1; i < calls.size(); ++i) {
    // Equal neighbours are allowed: a phase may report the same fraction twice, but may not go
    // back.
    EXPECT_GE(calls[i].first, calls[i - 1].first);
  }
  EXPECT_GE(calls.front().first, 0.0);
  EXPECT_DOUBLE_EQ(calls.back().first, 1.0);
  for (const char* phase : {"read", "transfer", "mesh"}) {
    EXPECT_TRUE(std::any_of(calls.begin(), calls.end(), [&](auto& c) { return c.second == phase; }))
        << phase;
  }
}

TEST(LoadProgress, CancelStopsWithAnEmptyAssembly) {
  for (const char* phase : {"read", "transfer", "mesh"}) {
    SCOPED_TRACE(phase);
    LoadOptions options;
    // Returning false asks Load to stop, here at the first report of the named phase, so each
    // phase gets its turn as the point of cancellation.
    options.progress = [&](double, const std::string& p) { return p != phase; };
    const LoadResult r = Load(kSample, options);
    EXPECT_EQ(r.status, LoadStatus::Cancelled);
    EXPECT_TRUE(r.assembly.nodes.empty() && r.assembly.reps.empty());
  }
}

}  // namespace
}  // namespace nuv::import
