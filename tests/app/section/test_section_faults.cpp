// The section job on bad files, bad arguments and interrupted saves: a clear error, the right
// exit code, and DIR and the summary either whole or untouched.
#include <gtest/gtest.h>
#include <unistd.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// The one-byte OBJ file "#" makes Open CASCADE's OBJ reader read past its buffer: harmless in a
// plain build (no shape), an abort of the reader process where the address sanitizer watches.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

struct JobRun {
  int code = -1;
  bool killed = false;
  std::string out, err;
};

std::string Slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// A scratch folder of the running test, empty; named by process as well, because the suites of
// other checkouts may run beside this one.
fs::path Scratch() {
  const fs::path dir = fs::path(testing::TempDir()) /
                       (std::string("nuv_faults_") + std::to_string(::getpid()) + "_" +
                        testing::UnitTest::GetInstance()->current_test_info()->name());
  fs::remove_all(dir);
  fs::create_directories(dir / "settings");
  return dir;
}

// Runs the section job (or another command) with args (already quoted) and environment
// assignments env.
JobRun Job(const fs::path& scratch, const std::string& args, const std::string& env = "",
           const std::string& command = "section") {
  const std::string out = (scratch / "stdout").string(), err = (scratch / "stderr").string();
  const std::string cmd = "NUV_SETTINGS_DIR=" + (scratch / "settings").string() + " " + env + " " +
                          NUV_RUNTIME + " " + command + " " + args + " >" + out + " 2>" + err;
  JobRun r;
  const int status = std::system(cmd.c_str());
  // The shell reports a child killed by a signal as 128 + the signal.
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.killed = r.code == 128 + 9;
  r.out = Slurp(out);
  r.err = Slurp(err);
  return r;
}

// Entries of folder whose name starts with prefix.
int CountStartingWith(const fs::path& folder, const std::string& prefix) {
  int n = 0;
  for (const auto& e : fs::directory_iterator(folder))
    n += e.path().filename().string().rfind(prefix, 0) == 0;
  return n;
}

const std::string kData = std::string(NUV_SOURCE_DIR) + "/tests/host/product/import/data/";

TEST(SectionFaults, DamagedFilesOfEveryFormatExitOneAndLeaveNothing) {
  const fs::path scratch = Scratch();
  // A reader that never finishes would take the default budget of a minute; a user may set less.
  // The other cases keep a wide budget: a sanitized reader's crash report alone takes seconds.
  const fs::path settings = scratch / "settings" / "SectioningRepository.toml";
  struct Case {
    const char* file;
    const char* says;
    const char* env = "";
  };
  const Case cases[] = {
      {"unknown_entity.step", "the file is damaged"},
      {"node_own_child.gltf", "its own child"},
      {"bad_base64.gltf", "bad base64"},
      {"huge_index_count.gltf", "2000000000 elements"},
      {"hash_only.obj", kSanitized ? "the file is damaged" : "holds no shape"},
      {"huge_surface_count.brep", "999999999"},
      // Spins for ever or stops on a missing key, by what the reader finds in memory.
      {"truncated_hangs.brep", "cannot "},
      {"../../../../../data/sample_assembly.step", "took longer than 3 s",
       "NUV_INJECT_FAULT=reader-hang"},
      {"truncated_binary.stl", "truncated_binary.stl"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const bool mayHang = *c.env || std::string(c.file) == "truncated_hangs.brep";
    std::ofstream(settings) << "ImportTimeLimit = " << (mayHang ? 3 : 120) << "\n";
    const fs::path out = scratch / "out";
    const fs::path summary = scratch / "summary.json";
    const JobRun r =
        Job(scratch, kData + c.file + " --out " + out.string() + " --summary " + summary.string(),
            c.env);
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_NE(r.err.find(kData + c.file), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
    EXPECT_FALSE(fs::exists(out));
    EXPECT_FALSE(fs::exists(summary));
    EXPECT_EQ(CountStartingWith(scratch, "out.tmp"), 0);
  }
}

TEST(SectionFaults, OutOfRangeArgumentsExitTwoNamingTheValue) {
  const fs::path scratch = Scratch();
  struct Case {
    std::string args;
    const char* says;
  };
  const Case cases[] = {
      {"--plane 0,0,0,1e-200,0,0", "the normal 1e-200,0,0 is out of range"},
      {"--plane 0,0,0,0,1e-12,0", "the normal 0,1e-12,0 is out of range"},
      {"--plane 3.4e38,0,0,0,0,1", "3.4e38 is out of range"},
      {"--plane 0,0,-1e300,0,0,1", "-1e300 is out of range"},
      {"--size 1e308,10", "--size: 1e308 is out of range"},
      {"--size 10,1e10", "--size: 1e10 is out of range"},
      {"--thickness 1e308 --style slice", "--thickness: 1e308 is out of range"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const fs::path out = scratch / "out";
    const JobRun r = Job(scratch, c.args + " --out " + out.string());
    EXPECT_EQ(r.code, 2) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(out));
  }
  // Values just inside the range still run.
  const JobRun inside = Job(scratch, "--plane 0,0,0,0,0,1e-6 --thickness 1e9 --style slice");
  EXPECT_EQ(inside.code, 0) << inside.err;
}

TEST(SectionFaults, SaveReplacesTheWholeFolderOrRefusesForeignContent) {
  const fs::path scratch = Scratch();
  // A folder where a picture goes (left by anything) is replaced with the rest.
  const fs::path out = scratch / "out";
  fs::create_directories(out / "section_3d.png" / "inner");
  JobRun r = Job(scratch, "--out " + out.string());
  ASSERT_EQ(r.code, 0) << r.err;
  for (const char* f : {"section.nuvdoc", "section_3d.png", "section_face.png"})
    EXPECT_TRUE(fs::is_regular_file(out / f)) << f;
  EXPECT_EQ(CountStartingWith(scratch, "out.tmp"), 0);
  // A folder holding something else is not the job's to replace.
  const fs::path mine = scratch / "mine";
  fs::create_directories(mine);
  std::ofstream(mine / "notes.txt") << "keep";
  r = Job(scratch, "--out " + mine.string());
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("notes.txt"), std::string::npos) << r.err;
  EXPECT_EQ(Slurp(mine / "notes.txt"), "keep");
  EXPECT_FALSE(fs::exists(mine / "section.nuvdoc"));
  // A save that fails removes the parent folders it made.
  const fs::path summaryIsAFolder = scratch / "taken";
  fs::create_directories(summaryIsAFolder / "x");
  r = Job(scratch, "--out " + (scratch / "a" / "b" / "out").string() + " --summary " +
                       summaryIsAFolder.string());
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("taken"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(scratch / "a"));
  EXPECT_TRUE(fs::is_directory(summaryIsAFolder / "x"));
}

// A kill at each step of the commit leaves DIR wholly old or wholly new, and the next run
// removes what the killed one left beside it.
TEST(SectionFaults, KillAtEachRenameLeavesTheOldOrTheNewFolderWhole) {
  const fs::path scratch = Scratch();
  const fs::path out = scratch / "out";
  const JobRun first = Job(scratch, "--plane 0,0,5,0,0,1 --out " + out.string());
  ASSERT_EQ(first.code, 0) << first.err.substr(first.err.rfind('\r') + 1);
  const std::string oldDoc = Slurp(out / "section.nuvdoc");
  const fs::path fresh = scratch / "fresh";
  ASSERT_EQ(Job(scratch, "--plane 0,0,10,0,0,1 --out " + fresh.string()).code, 0);
  const std::string newDoc = Slurp(fresh / "section.nuvdoc");
  ASSERT_NE(oldDoc, newDoc);
  struct Case {
    const char* step;
    bool newContent;
  };
  for (const Case& c : {Case{"swap", false}, Case{"summary", true}, Case{"cleanup", true}}) {
    SCOPED_TRACE(c.step);
    const JobRun r = Job(scratch, "--plane 0,0,10,0,0,1 --out " + out.string(),
                         std::string("NUV_INJECT_FAULT=") + c.step);
    EXPECT_TRUE(r.killed) << r.code << " " << r.err;
    EXPECT_EQ(Slurp(out / "section.nuvdoc"), c.newContent ? newDoc : oldDoc);
    for (const char* f : {"section_3d.png", "section_face.png"})
      EXPECT_TRUE(fs::is_regular_file(out / f)) << f;
    EXPECT_EQ(CountStartingWith(scratch, "out.tmp"), 1);
    // The next run cleans up after the killed one.
    const JobRun again = Job(scratch, "--plane 0,0,5,0,0,1 --out " + out.string());
    ASSERT_EQ(again.code, 0) << again.err.substr(again.err.rfind('\r') + 1);
    EXPECT_EQ(CountStartingWith(scratch, "out.tmp"), 0);
    EXPECT_EQ(Slurp(out / "section.nuvdoc"), oldDoc);
  }
}

TEST(SectionFaults, SummaryIsCommittedWithTheFolderAndNeverOntoAnInput) {
  const fs::path scratch = Scratch();
  fs::copy_file(std::string(NUV_SOURCE_DIR) + "/data/sample_assembly.step", scratch / "input.step");
  const std::string before = Slurp(scratch / "input.step");
  JobRun r = Job(scratch, (scratch / "input.step").string() + " --summary " +
                              (scratch / "." / "input.step").string());
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("one of the input files"), std::string::npos) << r.err;
  EXPECT_EQ(Slurp(scratch / "input.step"), before);
  // Into a folder that cannot hold it: the system's reason, and no DIR either.
  std::ofstream(scratch / "plain") << "x";
  r = Job(scratch, "--out " + (scratch / "out").string() + " --summary " +
                       (scratch / "plain" / "s.json").string());
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("Not a directory"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(scratch / "out"));
  // A failed save leaves no summary.
  r = Job(scratch,
          "--out " + (scratch / "plain").string() + " --summary " + (scratch / "s.json").string());
  EXPECT_EQ(r.code, 1);
  EXPECT_FALSE(fs::exists(scratch / "s.json"));
  EXPECT_EQ(CountStartingWith(scratch, ".s.json.tmp"), 0);
  // Inside DIR, it travels with the folder.
  r = Job(scratch, "--out " + (scratch / "out").string() + " --summary " +
                       (scratch / "out" / "s.json").string());
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(Slurp(scratch / "out" / "s.json").find("\"products\""), std::string::npos);
  // Beside it, both are there after the run.
  r = Job(scratch,
          "--out " + (scratch / "out2").string() + " --summary " + (scratch / "s2.json").string());
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(fs::exists(scratch / "out2" / "section.nuvdoc"));
  EXPECT_NE(Slurp(scratch / "s2.json").find("\"products\""), std::string::npos);
  EXPECT_EQ(CountStartingWith(scratch, ".s2.json.tmp"), 0);
}

// The exchange file is part of the same commit: written before DIR is swapped in, renamed with
// the summary; when its rename fails, DIR and the summary are what they were.
TEST(SectionFaults, ExchangeFileIsCommittedWithTheFolderAndTheSummary) {
  const fs::path scratch = Scratch();
  const fs::path out = scratch / "out", summary = scratch / "s.json", xml = scratch / "x.xml";
  const std::string args = "--out " + out.string() + " --summary " + summary.string();
  JobRun r = Job(scratch, args + " --exchange " + xml.string());
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(Slurp(xml).find("Section"), std::string::npos);
  const std::string oldDoc = Slurp(out / "section.nuvdoc"), oldSummary = Slurp(summary),
                    oldXml = Slurp(xml);

  // An exchange file that cannot be written stops the job before anything is replaced.
  std::ofstream(scratch / "plain") << "x";
  r = Job(scratch,
          "--plane 0,0,5,0,0,1 " + args + " --exchange " + (scratch / "plain" / "x.xml").string());
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(Slurp(out / "section.nuvdoc"), oldDoc);
  EXPECT_EQ(Slurp(summary), oldSummary);

  // Its rename fails (a folder holds its name) after the summary's: the summary gets its old
  // content back and DIR is swapped back.
  const fs::path blocked = scratch / "blocked";
  fs::create_directories(blocked / "inside");
  r = Job(scratch, "--plane 0,0,5,0,0,1 " + args + " --exchange " + blocked.string());
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find(blocked.string()), std::string::npos) << r.err;
  EXPECT_EQ(Slurp(out / "section.nuvdoc"), oldDoc);
  EXPECT_EQ(Slurp(summary), oldSummary);
  EXPECT_TRUE(fs::is_directory(blocked / "inside"));
  EXPECT_EQ(CountStartingWith(scratch, ".s.json."), 0);
  EXPECT_EQ(CountStartingWith(scratch, ".blocked."), 0);
  EXPECT_EQ(CountStartingWith(scratch, "out.tmp"), 0);

  // A run that ends well replaces all three.
  r = Job(scratch, "--plane 0,0,5,0,0,1 " + args + " --exchange " + xml.string());
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(Slurp(out / "section.nuvdoc"), oldDoc);
  EXPECT_NE(Slurp(summary), oldSummary);
  EXPECT_NE(Slurp(xml), oldXml);
  EXPECT_EQ(CountStartingWith(scratch, ".x.xml."), 0);
}

// Runs older and newer (two planes) into DIR, summary and exchange file: the contents of each.
struct ThreeOutputs {
  fs::path out, summary, xml;
  std::string older, newer;
  std::string oldDoc, oldSummary, oldXml, newDoc, newSummary, newXml;
};

ThreeOutputs MakeThreeOutputs(const fs::path& scratch) {
  ThreeOutputs t;
  t.out = scratch / "out";
  t.summary = scratch / "s.json";
  t.xml = scratch / "x.xml";
  const std::string args = " --out " + t.out.string() + " --summary " + t.summary.string() +
                           " --exchange " + t.xml.string();
  t.older = "--plane 0,0,5,0,0,1" + args;
  t.newer = "--plane 0,0,10,0,0,1" + args;
  EXPECT_EQ(Job(scratch, t.newer).code, 0);
  t.newDoc = Slurp(t.out / "section.nuvdoc");
  t.newSummary = Slurp(t.summary);
  t.newXml = Slurp(t.xml);
  EXPECT_EQ(Job(scratch, t.older).code, 0);
  t.oldDoc = Slurp(t.out / "section.nuvdoc");
  t.oldSummary = Slurp(t.summary);
  t.oldXml = Slurp(t.xml);
  EXPECT_NE(t.oldDoc, t.newDoc);
  EXPECT_NE(t.oldSummary, t.newSummary);
  EXPECT_NE(t.oldXml, t.newXml);
  return t;
}

// A kill between the names a commit replaces (DIR, then the summary, then the exchange file)
// leaves a journal; a load from DIR finishes that commit, so that the three are all new. A kill
// before DIR is swapped is undone: all three stay old.
TEST(SectionFaults, KillBetweenTheRenamesIsFinishedByTheNextLoad) {
  const fs::path scratch = Scratch();
  const ThreeOutputs t = MakeThreeOutputs(scratch);
  struct Case {
    const char* step;
    bool finished;
  };
  for (const Case& c : {Case{"summary", true}, Case{"swap", false}, Case{"files", true}}) {
    SCOPED_TRACE(c.step);
    JobRun r = Job(scratch, t.newer, std::string("NUV_INJECT_FAULT=") + c.step);
    EXPECT_TRUE(r.killed) << r.code << " " << r.err;
    EXPECT_EQ(CountStartingWith(scratch, ".out.commit-"), 1);
    r = Job(scratch, "--open " + (t.out / "section.nuvdoc").string() + " --out " +
                         (scratch / "pics").string());
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Slurp(t.out / "section.nuvdoc"), c.finished ? t.newDoc : t.oldDoc);
    EXPECT_EQ(Slurp(t.summary), c.finished ? t.newSummary : t.oldSummary);
    EXPECT_EQ(Slurp(t.xml), c.finished ? t.newXml : t.oldXml);
    EXPECT_EQ(CountStartingWith(scratch, ".out.commit-"), 0);
    EXPECT_EQ(CountStartingWith(scratch, "out.tmp"), 0);
    // Back to the old three (a case that was undone left them so).
    if (c.finished) {
      ASSERT_EQ(Job(scratch, t.older).code, 0);
    }
  }
}

// The next run into DIR finishes the killed commit too, also when it writes DIR alone.
TEST(SectionFaults, KillBetweenTheRenamesIsFinishedByTheNextRun) {
  const fs::path scratch = Scratch();
  const ThreeOutputs t = MakeThreeOutputs(scratch);
  JobRun r = Job(scratch, t.newer, "NUV_INJECT_FAULT=files");
  EXPECT_TRUE(r.killed) << r.code << " " << r.err;
  r = Job(scratch, "--plane 0,0,5,0,0,1 --out " + t.out.string());
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(Slurp(t.out / "section.nuvdoc"), t.oldDoc);
  EXPECT_EQ(Slurp(t.summary), t.newSummary);
  EXPECT_EQ(Slurp(t.xml), t.newXml);
  EXPECT_EQ(CountStartingWith(scratch, ".out.commit-"), 0);
  EXPECT_EQ(CountStartingWith(scratch, ".s.json."), 0);
  EXPECT_EQ(CountStartingWith(scratch, ".x.xml."), 0);
}

// A commit killed before DIR is swapped in is undone, and with it go the parent folders it made
// for DIR and the summary; folders that were there before, or that hold something new, stay.
TEST(SectionFaults, UndoneKilledCommitRemovesTheFoldersItMade) {
  const fs::path scratch = Scratch();
  const fs::path keep = scratch / "keep";
  fs::create_directories(keep);
  const fs::path out = keep / "a" / "b" / "out", summary = scratch / "c" / "d" / "s.json";
  const std::string args = "--plane 0,0,5,0,0,1 --out " + out.string() + " --summary " +
                           summary.string() + " --exchange " + (scratch / "x.xml").string();
  auto killAtSwap = [&] {
    const JobRun r = Job(scratch, args, "NUV_INJECT_FAULT=swap");
    EXPECT_TRUE(r.killed) << r.code << " " << r.err;
    EXPECT_EQ(CountStartingWith(keep / "a" / "b", ".out.commit-"), 1);
    EXPECT_TRUE(fs::is_directory(scratch / "c" / "d"));
  };

  // Undone by a load from DIR: there is no document to load then.
  killAtSwap();
  std::ofstream(scratch / "c" / "mine") << "x";
  JobRun r = Job(scratch, "--open " + (out / "section.nuvdoc").string() + " --out " +
                              (scratch / "pics").string());
  EXPECT_EQ(r.code, 1) << r.err;
  EXPECT_TRUE(fs::is_directory(keep));
  EXPECT_FALSE(fs::exists(keep / "a"));
  EXPECT_FALSE(fs::exists(scratch / "c" / "d"));
  EXPECT_EQ(Slurp(scratch / "c" / "mine"), "x");
  EXPECT_FALSE(fs::exists(scratch / "x.xml"));
  fs::remove_all(scratch / "c");

  // Undone by the next run into DIR, which writes no summary and makes DIR's folders anew.
  killAtSwap();
  r = Job(scratch, "--plane 0,0,5,0,0,1 --out " + out.string());
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(fs::is_regular_file(out / "section.nuvdoc"));
  EXPECT_FALSE(fs::exists(scratch / "c"));
  EXPECT_EQ(CountStartingWith(keep / "a" / "b", ".out.commit-"), 0);
  EXPECT_EQ(CountStartingWith(keep / "a" / "b", "out.tmp"), 0);
}

// The clash job commits its folder the same way.
TEST(SectionFaults, ClashSaveIsWholeOrRefused) {
  const fs::path scratch = Scratch();
  const std::string sample = std::string(NUV_SOURCE_DIR) + "/data/sample_assembly.step";
  const fs::path mine = scratch / "mine";
  fs::create_directories(mine);
  std::ofstream(mine / "notes.txt") << "keep";
  JobRun r = Job(scratch, sample + " --out " + mine.string(), "", "clash");
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("notes.txt"), std::string::npos) << r.err;
  EXPECT_EQ(Slurp(mine / "notes.txt"), "keep");
  EXPECT_FALSE(fs::exists(mine / "clash.nuvdoc"));
  const fs::path out = scratch / "out";
  r = Job(scratch, sample + " --out " + out.string(), "NUV_INJECT_FAULT=swap", "clash");
  EXPECT_TRUE(r.killed) << r.code << " " << r.err;
  EXPECT_FALSE(fs::exists(out));
  r = Job(scratch, sample + " --out " + out.string(), "", "clash");
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(fs::is_regular_file(out / "clash.nuvdoc"));
  EXPECT_TRUE(fs::is_regular_file(out / "clash_3d.png"));
  EXPECT_EQ(CountStartingWith(scratch, "out.tmp"), 0);
}

}  // namespace
