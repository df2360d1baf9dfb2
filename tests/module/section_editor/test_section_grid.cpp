// Size and placement of the section window's grid from the result's contours or the plane.
#include <gtest/gtest.h>

#include <memory>

#include "NUVMathAxis.h"
#include "NUVSiLaSectionEditor.h"
#include "section_fixture.h"

namespace {

// Checks the two lengths and the matrix that ComputeSectionGrid returns for a result. MakeSection
// builds a plane and its result, with or without a polyline, and each test then asks for the grid
// with automatic resizing on or off. The plane's origin lies off the polyline's centre, so the
// matrix shows which of the two placed the grid.
class SectionGrid : public nuv_test::SectionTest {
 protected:
  // A plane at origin with directions (1, 0, 0) and (0, 1, 0), height 30 and width 40, and its
  // result holding one polyline through the given points.
  void MakeSection(std::initializer_list<double> xyz) {
    plane_ = NewPlane();
    ASSERT_TRUE(plane_);
    plane_->SetPosition(NUVMathAxis(NUVMathPoint(5, 6, 7), NUVMathVector(1, 0, 0),
                                    NUVMathVector(0, 1, 0), NUVMathVector(0, 0, 1)),
                        0);
    plane_->SetHeight(30, 0);
    plane_->SetWidth(40, 0);
    result_ = NewResult(plane_.get());
    ASSERT_TRUE(result_);
    if (xyz.size() == 0) return;
    auto* coords = new double[xyz.size()];
    std::copy(xyz.begin(), xyz.end(), coords);
    // The count is in points, not doubles: six coordinates make 2 points, while SetContour is also
    // given the 6.
    auto* counts = new int[1]{int(xyz.size() / 3)};
    ASSERT_EQ(result_->AllocateContours(1), S_OK);
    ASSERT_EQ(result_->SetContour(0, 1, nullptr, coords, int(xyz.size()), counts, 1, 0, 0, 0, 0,
                                  nullptr, 0),
              S_OK);
    // Comes after SetContour, since a box computed earlier could not cover these points.
    result_->ComputeContoursBoundingBox();
  }
  NUVISiSectionPlane_var plane_;
  NUVISiSectionResult_var result_;
};

TEST_F(SectionGrid, AutoResizeFitsTheContoursWithAMargin) {
  MakeSection({0, 0, 0, 200, 100, 0});
  float first = 0, second = 0;
  NUV4x4Matrix m;
  ASSERT_EQ(NUVSiLaSectionEditor::ComputeSectionGrid(result_.get(), 1, first, second, m), 1);
  // Each extent of the box grows by a fifth: 200 * 1.2 = 240 and 100 * 1.2 = 120, centred on the
  // box's middle (100, 50, 0).
  EXPECT_FLOAT_EQ(first, 240);
  EXPECT_FLOAT_EQ(second, 120);
  const NUVMathPoint centre = m * NUVMathPoint();
  EXPECT_TRUE(centre.IsEqual(NUVMathPoint(100, 50, 0), 1e-9));
}

struct PlaneSizeCase {
  const char* name;
  bool contours;
  int autoResize;
};

TEST_F(SectionGrid, WithoutAutoResizeOrContoursTheGridTakesThePlane) {
  // Either condition alone is enough to fall back on the plane: contours with resizing off, or
  // resizing on with no contours.
  const PlaneSizeCase cases[] = {{"auto resize off", true, 0}, {"empty box", false, 1}};
  for (const auto& c : cases) {
    if (c.contours)
      MakeSection({0, 0, 0, 200, 100, 0});
    else
      MakeSection({});
    float first = 0, second = 0;
    NUV4x4Matrix m;
    ASSERT_EQ(
        NUVSiLaSectionEditor::ComputeSectionGrid(result_.get(), c.autoResize, first, second, m), 1)
        << c.name;
    // The first length is the plane's height and the second its width, so swapping them would fail
    // here.
    EXPECT_FLOAT_EQ(first, 30) << c.name;
    EXPECT_FLOAT_EQ(second, 40) << c.name;
    EXPECT_TRUE((m * NUVMathPoint()).IsEqual(NUVMathPoint(5, 6, 7), 1e-9)) << c.name;
  }
}

TEST_F(SectionGrid, NoResultOrNoFatherPlaneGivesNoGrid) {
  float first = 0, second = 0;
  NUV4x4Matrix m;
  EXPECT_EQ(NUVSiLaSectionEditor::ComputeSectionGrid(nullptr, 1, first, second, m), 0);
  // This result exists but was made without a plane, which must give 0 just as a null result does.
  NUVISiSectionResult_var orphan = NewResult(nullptr);
  ASSERT_TRUE(orphan);
  EXPECT_EQ(NUVSiLaSectionEditor::ComputeSectionGrid(orphan.get(), 1, first, second, m), 0);
}

}  // namespace
