// Shared fixture of the feature-modeler tests: a test start-up catalog, a scratch folder, and
// small helpers to make documents and features.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "LifeCycleObject.h"
#include "NUVDocument.h"
#include "NUVDocumentServices.h"
#include "NUVISpecAttrAccess.h"
#include "NUVISpecObject.h"
#include "NUVOsmSUHandler.h"
#include "NUVSpecCatalog.h"

// The name the text below is loaded under; lookups must pass the same one to find its start-ups.
inline constexpr const char* kTestCatalog = "NUVTestStUp.feat";

// One start-up per need: every value type, a late type with a registered build, one with a
// registered initialisation.
inline constexpr const char* kTestCatalogText = R"(
startup ALLTYPES
  autoname "Sample"
  int I = 7
  int IUnset
  double D = 0.5
  string S = "défaut"
  link L
  int[] IL = 1 2 3
  double[] DL = 1.5 -2.5 0x1p-3
  string[] SL = "a" "b"
  link[] LL
end
startup TESTBUILD
  int Count = 0
  link Other
end
startup TESTINIT
  int Inits = 0
end
)";

// Base for tests that need the catalog loaded, a scratch folder and no documents left over from
// the test before.
class SpecTest : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite, so Make and Key can already find the start-ups.
  static void SetUpTestSuite() {
    ASSERT_EQ(NUVSpecCatalog::LoadText(kTestCatalog, kTestCatalogText), S_OK)
        << NUVSpecCatalog::GetLastError().str();
  }
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("nuv_spec_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an interrupted run with the same process id and test name may have left.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    // The documents are gathered first and removed afterwards, so removal does not disturb the
    // list being walked. This includes documents that a failed test left open.
    NUVListPtr<NUVDocument> open;
    NUVDocumentServices::ListOpenDocuments(open);
    for (NUVDocument* d : open) NUVDocumentServices::Remove(d);
    std::filesystem::remove_all(dir_);
  }
  std::string Path(const char* name) const { return (dir_ / name).string(); }

  // Only the handle is returned, not the result code, so a test has to check that handle before
  // using it.
  static NUVISpecObject_var Make(NUVBaseUnknown* container, const char* startUp,
                                 const char* name = "", const char* catalog = kTestCatalog) {
    NUVISpecObject_var out;
    NUVOsmSUHandler(startUp, "", catalog).Instanciate(out, container, name);
    return out;
  }
  static const NUVSpecAttrKey* Key(const char* startUp, const char* attribute) {
    return NUVSpecCatalog::FindKey(kTestCatalog, startUp, attribute);
  }
  // Counts the open documents of the whole process, not just those a test made.
  static int OpenDocumentCount() {
    NUVListPtr<NUVDocument> open;
    NUVDocumentServices::ListOpenDocuments(open);
    return open.Size();
  }

  std::filesystem::path dir_;
};
