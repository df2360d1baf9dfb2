// The host's hidden-line computer on real representations: visible outlines of a box.
#include <gtest/gtest.h>

#include <cmath>

#include "NUV3DBagRep.h"
#include "NUVHLRComputer.h"
#include "rep_meshes.h"

namespace {

// Runs the hidden-line computer on boxes and checks the lengths and positions of the edges it
// returns. A case adds a body, sets the view, computes and selects the body in the result browser,
// in that order, before edges can be read. Measure then sums the selected body's edges into a
// Walk. The last case sends refused input and an empty body through one computer, so its steps
// build on each other.
struct Walk {
  double length = 0.0;
  int segments = 0;
  double maxPlaneDistance = 0.0;
};

// An edge of s segments has s + 1 points of three doubles each, so the distance loop includes k =
// s while the length loop stops before it. The caller selects the body first.
Walk Measure(NUVHLRResultBrowser& b, const NUVMathPlane& plane) {
  Walk w;
  for (int e = 0; e < b.GetEdgeCount(); ++e) {
    const double* p = b.GetEdgePoints(e);
    const int s = b.GetSegmentCount(e);
    for (int k = 0; k <= s; ++k)
      w.maxPlaneDistance = std::max(
          w.maxPlaneDistance, plane.DistanceTo(NUVMathPoint(p[3 * k], p[3 * k + 1], p[3 * k + 2])));
    for (int k = 0; k < s; ++k) {
      const double* a = p + 3 * k;
      const double* c = p + 3 * k + 3;
      w.length += std::sqrt((c[0] - a[0]) * (c[0] - a[0]) + (c[1] - a[1]) * (c[1] - a[1]) +
                            (c[2] - a[2]) * (c[2] - a[2]));
    }
    w.segments += s;
  }
  return w;
}

TEST(HLRHost, BoxSeenFromAboveShowsItsSquareOutline) {
  auto cube =
      NUVVar<NUVSurfacicRep>::Adopt(nuvtest::MakeRep(nuvtest::Box({-1, -1, -1}, {1, 1, 1})));
  NUVHLRComputer hlr;
  // Placed 5 mm along x: the outline follows the placement.
  const int id = hlr.AddBody(cube.get(), NUVMathTransformation(NUVMathVector(5, 0, 0)), 0);
  ASSERT_EQ(id, 0);
  // The eye stands on +z above the target, so edges parallel to x and y keep their full length: 4
  // * 2 = 8 for the top square.
  ASSERT_EQ(hlr.SetViewParameters(NUVMathPoint(0, 0, 10), NUVMathPoint(0, 0, 0), 0), S_OK);
  hlr.SetSag(NUVGet3DFixedAccuracy());
  hlr.UnsetVisuMode();
  ASSERT_EQ(hlr.SetHaloMode(0), S_OK);
  ASSERT_EQ(hlr.Compute(), S_OK) << hlr.GetLastError();
  NUVHLRResultBrowser* b = hlr.GetResult();
  ASSERT_NE(b, nullptr);
  const NUVMathPlane plane(NUVMathPoint(0, 0, 0), NUVMathVector(0, 0, 1));
  b->SetProjectionDatas(plane);
  ASSERT_EQ(b->SetBody(id), S_OK);
  const Walk w = Measure(*b, plane);
  // The top square; the bottom edges lie exactly behind it, the vertical ones project to points.
  EXPECT_NEAR(w.length, 8.0, 1e-9);
  EXPECT_LT(w.maxPlaneDistance, 1e-12);
  for (int e = 0; e < b->GetEdgeCount(); ++e) {
    const double* p = b->GetEdgePoints(e);
    for (int k = 0; k <= b->GetSegmentCount(e); ++k) {
      // With the placement, x runs from 4 to 6; without it this bound would fail.
      EXPECT_LE(std::abs(p[3 * k] - 5.0), 1.0 + 1e-9);
      EXPECT_LE(std::abs(p[3 * k + 1]), 1.0 + 1e-9);
    }
  }
  // Body 0 is the only one, and the failed selection must not leave its edges readable.
  EXPECT_EQ(b->SetBody(1), E_FAIL);
  EXPECT_EQ(b->GetEdgeCount(), 0);
}

TEST(HLRHost, CornerViewHidesTheThreeBackEdges) {
  auto cube =
      NUVVar<NUVSurfacicRep>::Adopt(nuvtest::MakeRep(nuvtest::Box({-1, -1, -1}, {1, 1, 1})));
  auto bag = NUVVar<NUV3DBagRep>::Adopt(new NUV3DBagRep());
  bag->AddChild(cube.get());
  NUVHLRComputer hlr;
  const int id = hlr.AddBody(bag.get(), NUVMathTransformation(), 0);
  ASSERT_EQ(hlr.SetViewParameters(NUVMathPoint(10, 10, 10), NUVMathPoint(0, 0, 0), 0), S_OK);
  ASSERT_EQ(hlr.Compute(), S_OK);
  NUVHLRResultBrowser* b = hlr.GetResult();
  ASSERT_EQ(b->SetBody(id), S_OK);
  // Nine of the twelve edges are seen, each of length 2 foreshortened by sqrt(2 / 3).
  const Walk w = Measure(*b, NUVMathPlane(NUVMathPoint(0, 0, 0), NUVMathVector(1, 1, 1)));
  // An edge makes an angle of cosine 1 / sqrt(3) with the view, hence the factor sqrt(1 - 1 / 3);
  // the sum is about 14.70. The three hidden edges meet at (-1, -1, -1).
  EXPECT_NEAR(w.length, 9 * 2 * std::sqrt(2.0 / 3.0), 1e-9);
}

TEST(HLRHost, ErrorsAreCodesNotCrashes) {
  NUVHLRComputer hlr;
  auto* notARep = new NUVBaseUnknown();
  EXPECT_EQ(hlr.AddBody(notARep, NUVMathTransformation(), 0), -1);
  notARep->Release();
  auto cube = NUVVar<NUVSurfacicRep>::Adopt(nuvtest::MakeRep(nuvtest::Box({0, 0, 0}, {1, 1, 1})));
  const double flat[12] = {1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
  // The matrix is singular, so it flattens the box and is refused.
  EXPECT_EQ(hlr.AddBody(cube.get(), NUVMathTransformation(flat), 0), -1);
  EXPECT_EQ(hlr.Compute(), E_FAIL);  // no view
  EXPECT_FALSE(hlr.GetLastError().empty());
  EXPECT_EQ(hlr.GetResult(), nullptr);
  // Eye and target coincide, which leaves no direction to look along.
  EXPECT_EQ(hlr.SetViewParameters(NUVMathPoint(1, 1, 1), NUVMathPoint(1, 1, 1), 0), E_INVALIDARG);
  EXPECT_EQ(hlr.SetHaloMode(1), E_NOTIMPL);
  // An empty representation is a body without edges.
  auto empty = NUVVar<NUVSurfacicRep>::Adopt(new NUVSurfacicRep());
  const int id = hlr.AddBody(empty.get(), NUVMathTransformation(), 0);
  // Id 0 shows that the two refused bodies took no number.
  ASSERT_EQ(id, 0);
  ASSERT_EQ(hlr.SetViewParameters(NUVMathPoint(0, 0, 1), NUVMathPoint(0, 0, 0), 0), S_OK);
  ASSERT_EQ(hlr.Compute(), S_OK);
  ASSERT_EQ(hlr.GetResult()->SetBody(id), S_OK);
  EXPECT_EQ(hlr.GetResult()->GetEdgeCount(), 0);
  hlr.Reset();
  EXPECT_EQ(hlr.GetBodyCount(), 0);
  EXPECT_EQ(hlr.GetResult(), nullptr);
}

}  // namespace
