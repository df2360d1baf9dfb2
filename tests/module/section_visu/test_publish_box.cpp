// The export file name proposal and the publish box.
#include <cstdio>
#include <string>

#include "NUVIFmuDialogBox.h"
#include "NUVINavigateObject.h"
#include "NUVSiLaSectionVisuServices.h"
#include "visu_fixture.h"

using namespace nuv_visu_test;

namespace {

// Gives results an alias the test chooses while no alias extension is registered for them.
std::string g_alias;
class TestAlias : public NUVIAlias {
 public:
  static NUVMetaClass* MetaObject() {
    // Built on the first call and shared from then on, so the class is registered once.
    static NUVMetaClass* m =
        fct_RetrieveMetaObject("TestResultAlias", TransientExtension, NUVIAlias::MetaObject(),
                               "SECTION_RESULT", "Test", sizeof(TestAlias));
    return m;
  }
  NUVMetaClass* GetMetaObject() const override { return MetaObject(); }
  static NUVBaseUnknown* CreateItself() { return new TestAlias(); }
  void SetAlias(const NUVUnicodeString&) override {}
  NUVUnicodeString GetAlias() override { return NUVUnicodeString(g_alias); }
};
// Creation function given to the dictionary: it wraps a TestAlias around the object that is asked
// for its alias.
IUnknown* CreateTestAlias(NUVBaseUnknown* o, NUVBaseUnknown*) {
  return ToCreateBOA(o, TestAlias::MetaObject(), IID_NUVIAlias, &TestAlias::CreateItself);
}
// Registers the test alias at most once per process, as the static is initialised by a single run
// of the lambda. If results already have an alias of their own, nothing is registered and the
// answer stays false, so that the callers skip.
bool HasTestAlias() {
  static const bool registered = [] {
    if (NUVFindDictionaryRow("SECTION_RESULT", IID_NUVIAlias)) return false;
    NUVFillDictionary(TestAlias::MetaObject(), NUVIAlias::MetaObject(), &CreateTestAlias, nullptr,
                      1);
    return true;
  }();
  return registered;
}

// The test program's environment keeps an application frame (the main window) alive.
using PublishTest = VisuTest;

}  // namespace

TEST_F(PublishTest, BoxOffersTheEightTypesInOrderWithItsTitle) {
  NUVIFmuDialogBox* box = NUVSiLaSectionVisuServices::OnCreatePublishBox();
  ASSERT_NE(box, nullptr);
  const char* names[] = {"NUVPart", "NUVDrawing", "dxf", "dwg", "igs", "model", "stp", "wrl"};
  ASSERT_EQ(box->GetFileTypeCount(), 8);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(box->GetFileTypeName(i), names[i]);
    EXPECT_EQ(box->GetFileTypeFilter(i), std::string("*.") + names[i]);
  }
  // The first type in the list is also the one selected at the start.
  EXPECT_EQ(box->GetCurrentFilter(), "*.NUVPart");
  EXPECT_EQ(box->GetDialogName(), "PublishPanel");
  EXPECT_EQ(box->GetStyle(), 0x1801200);
  EXPECT_EQ(box->GetVisibility(), 4);
  EXPECT_EQ(box->GetTitle(), "Save Section As");
  // The box comes as a raw pointer, and the test that asked for it releases it.
  box->Release();
}

// "Section_<h>_<m>_<s>", plain numbers in range.
bool IsClockName(const std::string& name) {
  int h = -1, m = -1, sec = -1;
  if (std::sscanf(name.c_str(), "Section_%d_%d_%d", &h, &m, &sec) != 3) return false;
  // sscanf alone is too lenient: it also takes "Section_09_5_7" or trailing text. Rebuilding the
  // name from the three numbers and comparing rejects both, since 09 comes back as 9. A second of
  // 60 is allowed for a leap second.
  return h >= 0 && h < 24 && m >= 0 && m < 60 && sec >= 0 && sec < 61 &&
         name ==
             "Section_" + std::to_string(h) + "_" + std::to_string(m) + "_" + std::to_string(sec);
}

// An alias and the file name it should lead to.
struct NameCase {
  const char* alias;
  const char* proposed;  // null: a clock name
};

class DefaultNameTable : public PublishTest, public testing::WithParamInterface<NameCase> {};

TEST_P(DefaultNameTable, AliasOrClock) {
  if (!HasTestAlias()) GTEST_SKIP() << "results answer their own alias";
  // Must be set before the name is generated, because GetAlias reads the global at the time of the
  // call.
  g_alias = GetParam().alias;
  NUVISiSectionResult_var result = NewResult();
  NUVIFmuDialogBox* box = NUVSiLaSectionVisuServices::OnCreatePublishBox();
  ASSERT_NE(box, nullptr);
  NUVSiLaSectionVisuServices::GenerateDefaultName(result, box);
  const std::string name = box->GetDefaultFileName().str();
  if (GetParam().proposed)
    EXPECT_EQ(name, GetParam().proposed);
  else
    EXPECT_TRUE(IsClockName(name)) << name;
  box->Release();
}

// Every dot becomes an underscore, so "Section.Result.2" gives "Section_Result_2". A slash, an
// empty alias or a leading dash is not repaired: the whole alias gives way to the clock name.
INSTANTIATE_TEST_SUITE_P(Names, DefaultNameTable,
                         testing::Values(NameCase{"Cut.1", "Cut_1"},
                                         NameCase{"Section.Result.2", "Section_Result_2"},
                                         NameCase{"a/b", nullptr}, NameCase{"", nullptr},
                                         NameCase{"-x", nullptr}));

TEST_F(PublishTest, NoBoxNoName) {
  NUVIFmuDialogBox* box = nullptr;
  // A null box must be accepted and stay null; no box is created on the way.
  NUVSiLaSectionVisuServices::GenerateDefaultName(NewResult(), box);
  EXPECT_EQ(box, nullptr);
}
