// Printing at a known scale, read back with poppler's tools (an independent PDF reader).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "NUV3DBagRep.h"
#include "NUV3DCustomRep.h"
#include "NUV3DPrimitives.h"
#include "NUVPrint.h"
#include "NUVViewer.h"
#include "NUVViewpoint.h"
#include "nuv/raster/image.h"

namespace fs = std::filesystem;

namespace {

// Returns what the command writes to standard output. Error output and the exit status are not
// passed on, and an empty string also results when the pipe cannot be opened.
std::string Shell(const std::string& command) {
  std::string out;
  std::unique_ptr<FILE, int (*)(FILE*)> p(popen(command.c_str(), "r"), pclose);
  if (!p) return out;
  char buf[512];
  while (fgets(buf, sizeof buf, p.get())) out += buf;
  // On return the deleter calls pclose, which waits for the command to end, so files it writes are
  // complete when the caller goes on.
  return out;
}

// A viewer looking down -z at a black 100 mm horizontal line on white.
NUVVar<NUVViewer> LineViewer() {
  auto viewer = NUVVar<NUVViewer>::Adopt(new NUVViewer("Print", 400, 300));
  viewer->SetBackgroundColor(1, 1, 1);
  viewer->SetDefaultLineColor(0, 0, 0);
  const float xyz[] = {-50, 0, 0, 50, 0, 0};
  auto* gp = new NUV3DLineGP(xyz, 2);
  auto* rep = new NUV3DCustomRep();
  rep->AddGP(gp);
  rep->SetThickness(3);
  gp->Release();
  // The viewer holds the rep from here on, so the local reference can be released, as was done for
  // the primitive.
  viewer->AddRep(rep);
  rep->Release();
  return viewer;
}

TEST(Print, PdfPageAndAKnownFeatureHaveTheirSizeOnPaper) {
  auto viewer = LineViewer();
  auto vp2d = NUVVar<NUV2DViewpoint>::Adopt(new NUV2DViewpoint(NUVMathPoint2D(0, 0), 1.0));
  // A 200 x 150 mm rectangle printed at 1:2: a page of 100 x 75 mm.
  auto image = NUVVar<NUVPrintViewerImage>::Adopt(new NUVPrintViewerImage(
      viewer.get(), vp2d.get(), NUVMathPoint2D(-100, 75), NUVMathPoint2D(100, -75)));
  // The process number keeps test runs in parallel from sharing a directory.
  const fs::path dir = fs::temp_directory_path() / ("nuv_print_" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string pdf = (dir / "page.pdf").string();
  std::string why;
  NUV3DViewpoint* vp = viewer->GetMain3DViewpoint();
  // Taken by value before printing, so that the comparison afterwards shows whether the live
  // viewpoint was put back.
  const NUVMathPoint eye = vp->GetOrigin();
  const double focus = vp->GetFocusDistance();
  ASSERT_EQ(NUVPrinter::PrintPDF(image.get(), pdf, 0.5, 300, &why), S_OK) << why;
  // The live view is as it was.
  EXPECT_EQ(vp->GetOrigin(), eye);
  EXPECT_EQ(vp->GetFocusDistance(), focus);
  int w = 0, h = 0;
  viewer->GetGraphicSize(w, h);
  EXPECT_EQ(w, 400);

  const std::string info = Shell("pdfinfo " + pdf);
  double ptW = 0, ptH = 0;
  const auto at = info.find("Page size:");
  ASSERT_NE(at, std::string::npos) << info;
  ASSERT_EQ(std::sscanf(info.c_str() + at, "Page size: %lf x %lf", &ptW, &ptH), 2);
  // PDF lengths are in points of 1/72 inch: 100 mm is about 283.46 points, and the tolerance of
  // 0.05 mm is about 0.14 points.
  EXPECT_NEAR(ptW * 25.4 / 72, 100.0, 0.05);
  EXPECT_NEAR(ptH * 25.4 / 72, 75.0, 0.05);

  // At 254 dpi one pixel is 0.1 mm of paper: the 100 mm line printed at 1:2 spans 500 pixels.
  Shell("pdftoppm -r 254 -png -singlefile " + pdf + " " + (dir / "page").string());
  nuv::raster::Image img;
  ASSERT_TRUE(nuv::raster::ReadPNG((dir / "page.png").string(), &img).ok());
  int first = -1, last = -1;
  // The line lies at y = 0, halfway up the printed rectangle, so it falls on the middle row.
  // Looking four rows to either side absorbs rounding.
  const int row = img.height / 2;
  for (int x = 0; x < img.width; ++x) {
    bool dark = false;
    // Red alone is enough to tell black from white.
    for (int dy = -4; dy <= 4; ++dy) dark |= img.At(x, row + dy).r < 128;
    if (dark) {
      if (first < 0) first = x;
      last = x;
    }
  }
  ASSERT_GE(first, 0) << "no line on the page";
  // Both end columns count, hence the + 1. The tolerance of 0.6 mm allows six pixels in 500.
  EXPECT_NEAR((last - first + 1) * 0.1, 50.0, 0.6);
  fs::remove_all(dir);
}

TEST(Print, RefusesBadScalesAndEmptyAreasWithoutDrawing) {
  auto viewer = LineViewer();
  // Both corners have x = 0, so the area has height but no width.
  auto empty = NUVVar<NUVPrintViewerImage>::Adopt(
      new NUVPrintViewerImage(viewer.get(), nullptr, NUVMathPoint2D(0, 0), NUVMathPoint2D(0, 10)));
  auto ok = NUVVar<NUVPrintViewerImage>::Adopt(
      new NUVPrintViewerImage(viewer.get(), nullptr, NUVMathPoint2D(0, 0), NUVMathPoint2D(10, 10)));
  const std::string path = (fs::temp_directory_path() / "nuv_never.pdf").string();
  std::string why;
  EXPECT_EQ(NUVPrinter::PrintPDF(ok.get(), path, 0.0, 300, &why), E_INVALIDARG);
  EXPECT_EQ(NUVPrinter::PrintPDF(ok.get(), path, -1.0, 300, &why), E_INVALIDARG);
  // NaN compares false with everything, so a plain test for scale <= 0 would let it through.
  EXPECT_EQ(NUVPrinter::PrintPDF(ok.get(), path, std::nan(""), 300, &why), E_INVALIDARG);
  EXPECT_EQ(NUVPrinter::PrintPDF(empty.get(), path, 1.0, 300, &why), E_INVALIDARG);
  EXPECT_EQ(NUVPrinter::PrintPNG(nullptr, path, 1.0, 300, &why), E_INVALIDARG);
  // The refusal has to come before the output is opened, since opening it for writing would
  // already create the file.
  EXPECT_FALSE(fs::exists(path));
}

}  // namespace
