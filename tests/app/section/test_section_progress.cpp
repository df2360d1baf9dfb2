// The section job's progress on standard error: every phase from the read to the save, in order,
// a bounded number of lines, nothing with --quiet, and never on standard output.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// code stays -1 unless the shell exits normally, so a job that could not be run cannot pass for a
// success.
struct JobRun {
  int code = -1;
  std::string out, err;
};

std::string Slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The path is the same for each call within one test and process, so a second call wipes what the
// first left there. The process id keeps parallel runs apart.
fs::path Scratch() {
  const fs::path dir = fs::path(testing::TempDir()) /
                       (std::string("nuv_progress_") +
                        testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
                        std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "settings");
  return dir;
}

JobRun Job(const fs::path& dir, const std::string& args) {
  const std::string out = (dir / "stdout").string(), err = (dir / "stderr").string();
  // The shell splits args into words and sends the two streams to separate files, so a test can
  // tell on which one a line came.
  const std::string cmd = "NUV_SETTINGS_DIR=" + (dir / "settings").string() + " " + NUV_RUNTIME +
                          " section " + args + " >" + out + " 2>" + err;
  JobRun r;
  const int status = std::system(cmd.c_str());
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // The files are complete here because std::system waits for the shell, and the next job in the
  // same folder overwrites them.
  r.out = Slurp(out);
  r.err = Slurp(err);
  return r;
}

// The phases of the progress lines ("nuvreview: 0.12 s cut ..."), in order.
std::vector<std::string> Phases(const std::string& err) {
  std::vector<std::string> phases;
  std::istringstream in(err);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string who, seconds, unit, phase;
    // "nuvreview: 0.12 s cut ..." splits into who, seconds, unit and phase; warnings and other
    // lines fail the test and are skipped.
    if (!(words >> who >> seconds >> unit >> phase) || who != "nuvreview:" || unit != "s") continue;
    // Only neighbouring repeats merge: read, read, cut, cut gives read, cut, but a phase that
    // returns after another is listed again.
    if (phases.empty() || phases.back() != phase) phases.push_back(phase);
  }
  return phases;
}

std::size_t IndexOf(const std::vector<std::string>& v, const std::string& s) {
  for (std::size_t i = 0; i < v.size(); ++i)
    if (v[i] == s) return i;
  // The size stands for "not found", which the caller checks before using the index.
  return v.size();
}

TEST(SectionProgress, EveryPhaseFromReadToSaveThenQuietWhenAsked) {
  struct Case {
    std::string file;
    std::vector<std::string> phases;  // in this order, others may come between
  };
  const Case cases[] = {
      {"/usr/share/opencascade/data/stl/bearing.stl", {"read", "weld", "cut", "save", "pictures"}},
      {"/usr/share/opencascade/data/occ/CrankArm.brep",
       {"read", "mesh", "cut", "save", "pictures", "fill"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const fs::path dir = Scratch();
    const JobRun r = Job(dir, c.file + " --out " + (dir / "out").string());
    ASSERT_EQ(r.code, 0) << r.err;
    const std::vector<std::string> got = Phases(r.err);
    std::size_t at = 0;
    for (const std::string& p : c.phases) {
      const std::size_t i = IndexOf(got, p);
      ASSERT_LT(i, got.size()) << p << " missing in:\n" << r.err;
      // With read, weld, mesh, cut, the wanted read, weld, cut sit at 0, 1 and 3, so the extra
      // mesh does no harm.
      EXPECT_GE(i, at) << p << " out of order in:\n" << r.err;
      at = i;
    }
    // Throttled: a short job gives a line or two per phase, not one per report.
    std::size_t lines = 0;
    for (char ch : r.err) lines += ch == '\n';
    // The bound grows with the phases seen: five of them allow 3 * 5 + 4 = 19 lines.
    EXPECT_LE(lines, 3 * got.size() + 4) << r.err;
    EXPECT_EQ(r.out.find("nuvreview:"), std::string::npos) << "progress on standard output";

    const JobRun q = Job(dir, c.file + " --quiet --out " + (dir / "quiet").string());
    ASSERT_EQ(q.code, 0) << q.err;
    EXPECT_TRUE(Phases(q.err).empty()) << q.err;
    // The report itself must be identical, so it may depend neither on --quiet nor on the output
    // folder, which differs between the two runs.
    EXPECT_EQ(q.out, r.out);
  }
}

}  // namespace
