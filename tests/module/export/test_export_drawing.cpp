// Section results into a drawing: views, scale and placement, closed polylines, failures.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "../section_model/section_fixture.h"
#include "NUVDrawingModeler.h"
#include "NUVMathAxis.h"
#include "NUVSiLaExportToDrawing.h"

namespace {

using namespace nuv_test;

class ExportDrawingTest : public SectionTest {
 protected:
  // A result whose one record is a closed square of side `side` at (cx, 0) in the plane.
  NUVISiSectionResult_var Result(double side, double cx) {
    NUVISiSectionPlane_var plane = NewPlane("D");
    std::unique_ptr<NUVMathAxis> axis(plane->GetPosition());
    double a[12];
    axis->GetValues(a);
    const double uv[5][2] = {{0, 0}, {side, 0}, {side, side}, {0, side}, {0, 0}};
    double* xyz = new double[15];
    for (int i = 0; i < 5; ++i)
      for (int c = 0; c < 3; ++c)
        xyz[3 * i + c] = a[9 + c] + (uv[i][0] + cx) * a[c] + uv[i][1] * a[3 + c];
    NUVISiSectionResult_var r = NewResult(plane);
    EXPECT_EQ(r->AllocateContours(1), S_OK);
    EXPECT_EQ(r->SetContour(0, 1, nullptr, xyz, 15, new int[1]{5}, 1, 1, 2, 3, 0, nullptr, 0),
              S_OK);
    return r;
  }
};

TEST_F(ExportDrawingTest, TwoResultsGiveTwoViewsScaledAndCentred) {
  NUVListValNUVISiSectionResult_var list;
  list.Append(Result(100, 0));
  // 2.5 sheet heights: scale 1/3.
  list.Append(Result(2.5 * 841.0, 0));
  NUVDocument* d = ExportResultsToDrawing(list, 4);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(std::string(d->GetDocId()->GetName().CastToCharPtr()), "Section4.NUVDrawing");
  NUVDrwDrawing* drawing = NUVDrawingModeler::GetDrawing(d);
  ASSERT_NE(drawing, nullptr);
  const NUVDrwSheet& sheet = drawing->sheets.at(0);
  ASSERT_EQ(sheet.views.size(), 2u);
  EXPECT_EQ(sheet.activeView, 1);
  EXPECT_DOUBLE_EQ(sheet.views[0].scale, 1.0);
  EXPECT_DOUBLE_EQ(sheet.views[1].scale, 1.0 / 3.0);
  // The view of the small square is centred on the box of the square and the origin.
  EXPECT_NEAR(sheet.views[0].x, sheet.width / 2 - 50, 1e-9);
  EXPECT_NEAR(sheet.views[0].y, sheet.height / 2 - 50, 1e-9);
  // The closed chain of five points is a closed polyline of its four corners.
  const NUVDrwPolyline& p = sheet.views[0].polylines.at(0);
  EXPECT_EQ(p.closed, 1);
  EXPECT_EQ(p.xy.size(), 8u);
  EXPECT_EQ(p.rgb, (std::array<int, 3>{1, 2, 3}));
  const std::string path = (root_ / "d.NUVDrawing").string();
  ASSERT_EQ(NUVDocumentServices::SaveAs(d, path.c_str(), "NUVDrawing"), S_OK);
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), NUVDrawingModeler::ToXml(*drawing));
  NUVDocumentServices::Remove(d);
}

TEST_F(ExportDrawingTest, ContoursFarFromTheOriginStillCountTheOrigin) {
  NUVListValNUVISiSectionResult_var list;
  list.Append(Result(10, 500));
  NUVDocument* d = ExportResultsToDrawing(list, 1);
  ASSERT_NE(d, nullptr);
  const NUVDrwView& v = NUVDrawingModeler::GetDrawing(d)->sheets[0].views[0];
  EXPECT_NEAR(v.x, 1189.0 / 2 - 255, 1e-9);
  NUVDocumentServices::Remove(d);
}

TEST_F(ExportDrawingTest, NothingDrawnGivesNoDocument) {
  NUVListPtr<NUVDocument> before, after;
  NUVDocumentServices::ListOpenDocuments(before);
  NUVListValNUVISiSectionResult_var list;
  list.Append(NewResult(NewPlane("E")));
  EXPECT_EQ(ExportResultsToDrawing(list, 1), nullptr);
  NUVDocument* doc = nullptr;
  EXPECT_EQ(list[1]->ExportToDrawing(doc), E_FAIL);
  EXPECT_EQ(doc, nullptr);
  NUVDocumentServices::ListOpenDocuments(after);
  EXPECT_EQ(after.Size(), before.Size());
}

}  // namespace
