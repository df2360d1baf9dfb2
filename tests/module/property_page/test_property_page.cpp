// The property page of section planes: its factory, its selection filter, the fields in the
// user's length unit and the commit of what was changed.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "NUVCkeUnitFrame.h"
#include "NUVDlgDriver.h"
#include "NUVEditProperties.h"
#include "NUVISiSecPlAttributEditorFactory.h"
#include "NUVPathElement.h"
#include "NUVSiSecPlAttributEditor.h"
#include "section_fixture.h"

namespace {

using nuv_test::SectionTest;

class PropertyPageTest : public SectionTest {
 protected:
  void SetUp() override {
    SectionTest::SetUp();
    plane_ = NewPlane();
    ASSERT_TRUE(plane_);
    result_ = NewResult(plane_.get());
    ASSERT_TRUE(result_);
    plane_->SetWidth(500, 0);
    plane_->SetHeight(300, 0);
    plane_->SetSectionStyle(2);
    plane_->SetThickness(20, 0);
  }
  void TearDown() override {
    if (dialog_) dialog_->RequestDelayedDestruction();
    { NUVEventScope end; }
    result_ = nullptr;
    plane_ = nullptr;
    SectionTest::TearDown();
  }
  static NUVIEditorFactory_var Factory() {
    NUVISiSecPlAttributEditorFactory_var f(static_cast<NUVBaseUnknown*>(NUVEditorManager::Get()));
    return f ? NUVIEditorFactory_var(static_cast<NUVIEditorFactory*>(f.get())) : nullptr;
  }
  NUVPathElementList Selection() const {
    NUVPathElementList s;
    s.emplace_back(static_cast<NUVBaseUnknown*>(result_.get()));
    return s;
  }
  // Opens the page on the result; its frame.
  NUVSiSecPlAttributFrame* Open() {
    dialog_ = new NUVPropertyDialog();
    NUVIEditorFactory_var f = Factory();
    EXPECT_TRUE(f);
    if (!f || FAILED(dialog_->Open(f.get(), "NUVSiSecPlAttributEditor", Selection())))
      return nullptr;
    auto* editor = dynamic_cast<NUVSiSecPlAttributEditor*>(dialog_->GetEditor());
    return editor ? editor->GetFrame() : nullptr;
  }
  void Type(NUVSiSecPlAttributFrame* frame, const char* field, const char* text) {
    ASSERT_EQ(NUVDlgDriver::SetValue(frame->GetField(field), text, 1), S_OK)
        << NUVDlgDriver::GetLastError();
  }
  NUVISiSectionPlane_var plane_;
  NUVISiSectionResult_var result_;
  NUVPropertyDialog* dialog_ = nullptr;
};

TEST_F(PropertyPageTest, FactorySupportsItsEditorOnly) {
  NUVIEditorFactory_var f = Factory();
  ASSERT_TRUE(f);
  EXPECT_TRUE(f->Support("NUVSiSecPlAttributEditor"));
  EXPECT_FALSE(f->Support("NUVSiSecPlAttributEditor2"));
  EXPECT_FALSE(f->Support(nullptr));
  EXPECT_EQ(f->Create("Other"), nullptr);
  NUVBaseUnknown* made = f->Create("NUVSiSecPlAttributEditor");
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(NUVIEditProperties_var(made));
  made->Release();
}

TEST_F(PropertyPageTest, PageEditsOnlySectionResults) {
  dialog_ = new NUVPropertyDialog();
  NUVPathElementList mixed;
  mixed.emplace_back(static_cast<NUVBaseUnknown*>(plane_.get()));
  mixed.emplace_back(static_cast<NUVBaseUnknown*>(result_.get()));
  NUVPathElementList planes(1, NUVPathElement(static_cast<NUVBaseUnknown*>(plane_.get())));
  EXPECT_EQ(dialog_->Open(Factory().get(), "NUVSiSecPlAttributEditor", planes), E_FAIL);
  ASSERT_EQ(dialog_->Open(Factory().get(), "NUVSiSecPlAttributEditor", mixed), S_OK);
  ASSERT_EQ(dialog_->GetFiltered().size(), 1u);
  EXPECT_TRUE(NUVIsSameObject(dialog_->GetFiltered()[0].GetLeafElement(), result_.get()));
  EXPECT_EQ(dialog_->GetPageTitle().str(), "Section Dimensions");
}

struct UnitCase {
  const char* unit;
  const char* widthShown;  // 500 mm
  const char* typed;       // a new width in the user's unit
  double writtenWidth;     // millimetres
};

class PropertyPageUnits : public PropertyPageTest,
                          public ::testing::WithParamInterface<UnitCase> {};

// The fields show the plane in the user's unit; what is typed there is written in millimetres,
// only the changed value, once.
TEST_P(PropertyPageUnits, TypedValuesAreWrittenInMillimetresOnce) {
  const UnitCase& c = GetParam();
  WriteSettings("Units", std::string("LENGTH = \"") + c.unit + "\"\n");
  NUVSiSecPlAttributFrame* frame = Open();
  ASSERT_NE(frame, nullptr);
  EXPECT_DOUBLE_EQ(frame->GetWidth(), 0.5);
  EXPECT_EQ(frame->GetField("WidthEd")->GetText().str(), c.widthShown);
  Type(frame, "WidthEd", c.typed);
  // Changed behind the page: a value not edited is not written back.
  plane_->SetHeight(111, 0);
  ASSERT_EQ(dialog_->Apply(), S_OK);
  EXPECT_NEAR(plane_->GetWidth(), c.writtenWidth, 1e-9);
  EXPECT_NEAR(plane_->GetHeight(), 111, 1e-12);
  EXPECT_NEAR(plane_->GetThickness(), 20, 1e-12);
  // Applied once: a second apply without edits writes nothing.
  plane_->SetWidth(777, 0);
  ASSERT_EQ(dialog_->Apply(), S_OK);
  EXPECT_NEAR(plane_->GetWidth(), 777, 1e-12);
  // A value with its own unit, whatever the user's.
  Type(frame, "ThicknessEd", "2in");
  ASSERT_EQ(dialog_->Apply(), S_OK);
  EXPECT_NEAR(plane_->GetThickness(), 50.8, 1e-9);
  // Text that reads as no length changes nothing.
  Type(frame, "HeightEd", "tall");
  ASSERT_EQ(dialog_->Apply(), S_OK);
  EXPECT_NEAR(plane_->GetHeight(), 111, 1e-12);
}

const UnitCase kUnitCases[] = {
    {"mm", "500mm", "60", 60.0},
    {"cm", "50cm", "60", 600.0},
    {"in", "19.685in", "10", 254.0},
};
INSTANTIATE_TEST_SUITE_P(Units, PropertyPageUnits, ::testing::ValuesIn(kUnitCases));

// Without a length magnitude the fields work in millimetres: a typed 250 writes 250 mm, not a
// kilometre.
TEST_F(PropertyPageTest, WithoutLengthMagnitudeFieldsAreMillimetres) {
  dialog_ = new NUVPropertyDialog();
  auto* frame = new NUVSiSecPlAttributFrame(dialog_, "Frame SectionPlane", "NO_SUCH_MAGNITUDE");
  frame->SetPlane(plane_.get());
  EXPECT_EQ(frame->GetField("WidthEd")->GetText().str(), "500mm");
  Type(frame, "WidthEd", "250");
  EXPECT_DOUBLE_EQ(frame->GetWidth(), 0.25);
  EXPECT_EQ(frame->Commit(), 1);
  EXPECT_NEAR(plane_->GetWidth(), 250, 1e-9);
  EXPECT_EQ(frame->Commit(), 0);
}

// A single plane has no thickness to edit; a slice has.
TEST_F(PropertyPageTest, ThicknessFieldFollowsTheStyle) {
  NUVSiSecPlAttributFrame* frame = Open();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->GetField("ThicknessEd")->GetSensitivity(), NUVDlgEnable);
  plane_->SetSectionStyle(1);
  frame->SetPlane(plane_.get());
  EXPECT_EQ(frame->GetField("ThicknessEd")->GetSensitivity(), NUVDlgDisable);
}

}  // namespace
