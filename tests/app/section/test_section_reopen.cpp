// A saved section document records where its products came from: reopened, it reads them
// again (or says which are missing), and an update never drops a kept section for want of
// geometry.
#include <gtest/gtest.h>

#include <unistd.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "NUVDocument.h"
#include "NUVDocumentServices.h"
#include "NUVISiSectionPlane.h"
#include "NUVISiSectionPlaneFactory.h"
#include "NUVISiSectionResult.h"
#include "NUVISpecObject.h"
#include "NUVProductSources.h"
#include "NUVSession.h"

namespace fs = std::filesystem;

namespace {

// Each test starts from a document saved by a separate runtime process, then opens it in the test
// process, where the module is loaded once for the suite. Nothing but the file carries over from
// the job, so what a test finds in the document was really saved.
class SectionReopen : public testing::Test {
 protected:
  void SetUp() override {
    // Other builds of the project run the same tests on the machine: a folder of its own.
    scratch_ = fs::path(testing::TempDir()) /
               (std::string("nuv_reopen_") + std::to_string(getpid()) + "_" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(scratch_);
    fs::create_directories(scratch_ / "settings");
    fs::create_directories(scratch_ / "work" / "in");
    // The tests delete, rename and rewrite their input, so they work on a copy and leave the
    // source tree alone.
    fs::copy_file(std::string(NUV_SOURCE_DIR) + "/data/sample_assembly.step",
                  scratch_ / "work" / "in" / "sample.step");
    const std::string cmd = "NUV_SETTINGS_DIR=" + (scratch_ / "settings").string() + " " +
                            NUV_RUNTIME + " section " +
                            (scratch_ / "work" / "in" / "sample.step").string() + " --out " +
                            (scratch_ / "work" / "out").string() + " >/dev/null";
    // A failure here keeps the test body from running. Only standard output is discarded, so the
    // job's messages on standard error still show in the test log.
    ASSERT_EQ(std::system(cmd.c_str()), 0);
  }
  // The module is loaded once: its registrations stay for the process.
  static void SetUpTestSuite() {
    std::string error;
    ASSERT_TRUE(NUVSession::Get().LoadModule(NUV_MODULE, error)) << error;
  }
  static void TearDownTestSuite() { NUVSession::Get().UnloadAll(); }
  // The pointers into the document are let go before the document is removed; the other way round
  // they would release into a closed one. This also runs after a failed assertion, hence the check
  // for a document that was never opened.
  void TearDown() override {
    result_ = nullptr;
    plane_ = nullptr;
    if (doc_) NUVDocumentServices::Remove(doc_);
  }
  void Open(const fs::path& file) {
    ASSERT_EQ(NUVDocumentServices::Open(file.c_str(), doc_), S_OK)
        << NUVDocumentServices::GetLastError().str();
    NUVISiSectionPlaneFactory_var factory(static_cast<NUVBaseUnknown*>(doc_));
    ASSERT_TRUE(factory);
    NUVListValNUVBaseUnknown_var planes, results;
    factory->ListSectionPlanes(planes);
    factory->ListSectionResults(results);
    ASSERT_EQ(planes.Size(), 1);
    ASSERT_EQ(results.Size(), 1);
    // These lists count from 1, so planes[1] is the first and only plane.
    plane_ = NUVISiSectionPlane_var(planes[1].get());
    result_ = NUVISiSectionResult_var(results[1].get());
    ASSERT_TRUE(plane_ && result_);
  }
  void Update() {
    NUVISpecObject_var spec(plane_.get());
    ASSERT_TRUE(spec);
    spec->Update();
  }

  fs::path scratch_;
  NUVDocument* doc_ = nullptr;
  NUVISiSectionPlane_var plane_;
  NUVISiSectionResult_var result_;
};

TEST_F(SectionReopen, DocumentRecordsItsSourceAndReloadsIt) {
  Open(scratch_ / "work" / "out" / "section.nuvdoc");
  const auto sources = NUVListProductSources(doc_);
  ASSERT_EQ(sources.size(), 1u);
  EXPECT_EQ(sources[0].sourcePath, (scratch_ / "work" / "in" / "sample.step").string());
  // The relative path starts at the folder of the saved document, work/out: one step up to work,
  // then in/sample.step.
  EXPECT_EQ(sources[0].relativePath, "../in/sample.step");
  EXPECT_EQ(sources[0].contentHash,
            NUVProductFileHash((scratch_ / "work" / "in" / "sample.step").string()));
  // rfind from position 0 can match only at the very start, so this is a prefix test.
  EXPECT_EQ(sources[0].contentHash.rfind("xxh3:", 0), 0u);
  // The five interferences come from the saved document, before any product has been read again.
  ASSERT_EQ(result_->GetNbInterferences(), 5);
  const NUVProductReloadResult r = NUVReloadProducts(doc_);
  EXPECT_EQ(r.status, S_OK);
  EXPECT_TRUE(r.missing.empty());
  EXPECT_TRUE(r.warnings.empty());
  EXPECT_EQ(r.files, 1u);
  EXPECT_EQ(r.leaves.Size(), 5);
  // With their geometry back, the plane cuts the products again.
  Update();
  EXPECT_EQ(result_->GetNbContours(), 5);
}

// Moved with its files, the folder still opens: the relative path finds them.
TEST_F(SectionReopen, MovedFolderFindsItsFilesByRelativePath) {
  // Renaming the common parent makes the recorded absolute path stale but keeps in and out side by
  // side, so ../in/sample.step still leads from moved/out to the file.
  fs::rename(scratch_ / "work", scratch_ / "moved");
  Open(scratch_ / "moved" / "out" / "section.nuvdoc");
  const NUVProductReloadResult r = NUVReloadProducts(doc_);
  EXPECT_EQ(r.status, S_OK) << (r.missing.empty() ? "" : r.missing[0]);
  EXPECT_EQ(r.leaves.Size(), 5);
  Update();
  EXPECT_EQ(result_->GetNbContours(), 5);
}

TEST_F(SectionReopen, MissingFileIsNamedAndTheKeptSectionSurvivesAnUpdate) {
  fs::remove(scratch_ / "work" / "in" / "sample.step");
  Open(scratch_ / "work" / "out" / "section.nuvdoc");
  const NUVProductReloadResult r = NUVReloadProducts(doc_);
  // S_FALSE is a success code by COM convention, so a caller that only looks for failure codes
  // would not notice the missing file; it has to compare with S_OK or look at missing.
  EXPECT_EQ(r.status, S_FALSE);
  ASSERT_EQ(r.missing.size(), 1u);
  EXPECT_NE(r.missing[0].find("sample.step: not found"), std::string::npos) << r.missing[0];
  EXPECT_EQ(r.leaves.Size(), 0);
  ASSERT_EQ(result_->GetNbInterferences(), 5);
  // No leaves were loaded, so this update has no geometry to cut; the five interferences must be
  // the ones kept from the file.
  Update();
  EXPECT_EQ(result_->GetNbInterferences(), 5);
}

TEST_F(SectionReopen, ChangedFileIsReloadedWithAWarningOrRefusedWhenItNoLongerMatches) {
  const fs::path input = scratch_ / "work" / "in" / "sample.step";
  {
    // A comment changes the bytes, not the products.
    std::string text;
    std::ifstream in(input);
    // With a null character as delimiter, getline takes the whole text, line breaks included,
    // since a STEP file holds no such character. The input is closed before the same path is
    // opened for writing, which empties it.
    std::getline(in, text, '\0');
    in.close();
    std::ofstream(input) << text << "/* touched */\n";
  }
  Open(scratch_ / "work" / "out" / "section.nuvdoc");
  NUVProductReloadResult r = NUVReloadProducts(doc_);
  EXPECT_EQ(r.status, S_OK);
  ASSERT_EQ(r.warnings.size(), 1u);
  EXPECT_NE(r.warnings[0].find("changed since"), std::string::npos) << r.warnings[0];
  // Another assembly in its place is not taken for it.
  fs::copy_file("/usr/share/opencascade/data/step/screw.step", input,
                fs::copy_options::overwrite_existing);
  // The second reload runs on the same open document. A refused file is listed in missing although
  // it exists on disk, whereas the merely touched one above gave S_OK and a warning.
  r = NUVReloadProducts(doc_);
  EXPECT_EQ(r.status, S_FALSE);
  ASSERT_EQ(r.missing.size(), 1u);
  EXPECT_NE(r.missing[0].find("no longer matches"), std::string::npos) << r.missing[0];
}

}  // namespace
