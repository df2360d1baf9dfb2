// section --exchange, import and plane export|import, as a user runs them on real files.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Drives the runtime through the shell and judges it by exit code, captured output and the files
// it leaves. The fixture gives each test an empty folder before its body starts, and Run changes
// into it, so a bare name such as a.vzxml means the same file in the arguments and in File. One
// run's output is the next run's input, so the order of calls inside a test matters.
const std::string kScrew = "/usr/share/opencascade/data/step/screw.step";
const std::string kBearing = "/usr/share/opencascade/data/stl/bearing.stl";

struct JobRun {
  int code = -1;
  std::string out, err;
};

// A missing file reads as an empty string, just like an empty one, so the tests look for content
// before they compare two files. Binary mode keeps the bytes as written.
std::string Slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

class ExchangeJobs : public testing::Test {
 protected:
  // Leftovers of an earlier run go first, or a check that a file was not written could fail on an
  // old one.
  void SetUp() override {
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::path(testing::TempDir()) / ("nuv_exchange_jobs_" + std::string(info->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "settings");
  }
  // Runs the runtime with args (already quoted) in the test's folder.
  JobRun Run(const std::string& args) {
    const std::string cmd = "cd " + dir_.string() +
                            " && NUV_SETTINGS_DIR=" + (dir_ / "settings").string() + " " +
                            NUV_RUNTIME + " " + args + " >stdout 2>stderr";
    JobRun r;
    const int status = std::system(cmd.c_str());
    // system returns a wait status, not the exit code, so it has to be unpacked. The shell reports
    // a runtime killed by a signal as 128 plus the signal number, which matches none of the codes
    // expected here.
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = Slurp(dir_ / "stdout");
    r.err = Slurp(dir_ / "stderr");
    return r;
  }
  std::string File(const std::string& name) { return Slurp(dir_ / name); }
  fs::path dir_;
};

// The product lines of a report, without their names (records read back carry none).
std::vector<std::string> ProductLines(const std::string& out) {
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string l; std::getline(in, l);) {
    // "X polylines 4" is kept as " polylines 4"; lines without the word are skipped. Order is
    // kept, so comparing two lists also compares count and sequence.
    const auto at = l.find(" polylines ");
    if (at != std::string::npos) lines.push_back(l.substr(at));
  }
  return lines;
}

TEST_F(ExchangeJobs, SectionImportRoundTripGivesTheSameFileAndSections) {
  struct Case {
    std::string file, options;
  };
  for (const Case& c :
       {Case{kScrew, "--style slice --thickness 3"}, Case{kBearing, "--plane 1,2,3,0.3,0.4,0.866"},
        Case{kBearing, "--style box --thickness 8"}}) {
    // The cases share one folder, so each round overwrites a.vzxml and b.vzxml; the exit codes are
    // asserted before either file is read.
    const JobRun section = Run("section " + c.file + " " + c.options + " --exchange a.vzxml");
    ASSERT_EQ(section.code, 0) << section.err;
    const std::string a = File("a.vzxml");
    ASSERT_NE(a.find("NUV_HXT_SECTION"), std::string::npos);
    const JobRun import = Run("import a.vzxml " + c.file + " --exchange b.vzxml");
    ASSERT_EQ(import.code, 0) << import.err;
    EXPECT_EQ(File("b.vzxml"), a) << c.options;
    EXPECT_NE(import.out.find("plane 1: "), std::string::npos) << import.out;
    const auto expected = ProductLines(section.out);
    // Two empty lists would compare equal, so the section must have reported something first.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(ProductLines(import.out), expected) << import.out;
    // The products are named, as section names them.
    EXPECT_EQ(import.out.find("record "), std::string::npos) << import.out;
  }
}

TEST_F(ExchangeJobs, PlaneDefinitionExportAndImport) {
  ASSERT_EQ(Run("section " + kScrew + " --style slice --thickness 3 --exchange a.vzxml").code, 0);
  const JobRun exported = Run("plane export a.vzxml p.xml " + kScrew);
  ASSERT_EQ(exported.code, 0) << exported.err;
  const std::string p = File("p.xml");
  EXPECT_NE(p.find("sec:SliceFiniteDimensionType"), std::string::npos) << p;
  const JobRun imported = Run("plane import p.xml " + kScrew + " --definition q.xml");
  ASSERT_EQ(imported.code, 0) << imported.err;
  EXPECT_NE(imported.out.find("slice"), std::string::npos) << imported.out;
  EXPECT_FALSE(ProductLines(imported.out).empty()) << imported.out;
  EXPECT_EQ(File("q.xml"), p);
  // import takes plane definitions too.
  const JobRun generic = Run("import p.xml " + kScrew);
  EXPECT_EQ(generic.code, 0) << generic.err;
  EXPECT_EQ(ProductLines(generic.out), ProductLines(imported.out));
  // plane import wants a definition, not an exchange file.
  EXPECT_EQ(Run("plane import a.vzxml " + kScrew).code, 1);
  // A plane the source does not hold.
  const JobRun missing = Run("plane export a.vzxml r.xml " + kScrew + " --plane 2");
  EXPECT_EQ(missing.code, 1);
  EXPECT_FALSE(fs::exists(dir_ / "r.xml"));
}

TEST_F(ExchangeJobs, DamagedFilesAndBadArguments) {
  ASSERT_EQ(Run("section " + kScrew + " --exchange a.vzxml").code, 0);
  const std::string a = File("a.vzxml");
  std::ofstream(dir_ / "cut.vzxml", std::ios::binary) << a.substr(0, a.size() / 3);
  std::string nan = a;
  // Starting at SS_SectionPlaneDim skips earlier matches; both strings must be in the file. The
  // matched text is 10 characters long, so at + 10 is the first character of the first value: "80
  // 60" becomes "nan 0 60".
  const auto at = nan.find("count=\"2\">", nan.find("SS_SectionPlaneDim"));
  nan.replace(at + 10, 1, "nan ");
  std::ofstream(dir_ / "nan.vzxml", std::ios::binary) << nan;
  for (const char* f : {"cut.vzxml", "nan.vzxml", "absent.vzxml"}) {
    const JobRun r = Run(std::string("import ") + f + " " + kScrew + " --exchange out.vzxml");
    EXPECT_EQ(r.code, 1) << f;
    EXPECT_NE(r.err.find(f), std::string::npos) << r.err;
    EXPECT_TRUE(ProductLines(r.out).empty()) << f << ": " << r.out;
    EXPECT_FALSE(fs::exists(dir_ / "out.vzxml")) << f;
  }
  // Exit 2 goes with a command line that is refused, exit 1 above with a job that could not be
  // done.
  EXPECT_EQ(Run("import").code, 2);
  EXPECT_EQ(Run("import a.vzxml --bogus").code, 2);
  EXPECT_EQ(Run("plane rotate a.vzxml").code, 2);
  EXPECT_EQ(Run("plane export a.vzxml").code, 2);
  EXPECT_EQ(Run("section " + kScrew + " --exchange").code, 2);
  // An exchange file that cannot be written fails the job.
  const JobRun r = Run("section " + kScrew + " --exchange " + (dir_ / "no" / "a.vzxml").string());
  EXPECT_EQ(r.code, 1);
  EXPECT_FALSE(r.err.empty());
}

}  // namespace
