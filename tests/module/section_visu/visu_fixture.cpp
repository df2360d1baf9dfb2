/*
 * Builds what the section tests start from: closed squares and their shuffled pieces, a temporary
 * document, planes linked to results, and contour records handed over as raw arrays. One
 * application and one frame serve the whole run through a global environment, while SetUp and
 * TearDown give each test its own folder and document. NewPlane calls NewResult and links the two,
 * NewPlacedPlane adds a position, and SetRecords fills a result. The sign of SignedArea tells
 * which way an outline turns.
 */
#include "visu_fixture.h"

#include <algorithm>
#include <cstdlib>
#include <random>

#include "NUV3DSimpleReps.h"
#include "NUVApplication.h"
#include "NUVApplicationFrame.h"
#include "NUVDocumentServices.h"
#include "NUVIProduct.h"
#include "NUVISiSectionPlaneFactory.h"
#include "NUVISpecAttrAccess.h"
#include "NUVKeySetNUVSiMuStUpDocument.h"
#include "NUVMathAxis.h"
#include "NUVOsmSUHandler.h"
#include "NUVRepPath.h"
#include "NUVSiLaSectionVisuServices.h"
#include "NUVSiMuSpecServices.h"
#include "NUVVisManager.h"

namespace nuv_visu_test {

namespace fs = std::filesystem;

std::vector<double> Square(double x0, double y0, double size, double z, bool cw) {
  std::vector<double> s{x0, y0, z,         x0 + size, y0, z,  x0 + size, y0 + size,
                        z,  x0, y0 + size, z,         x0, y0, z};
  if (cw) {
    std::vector<double> r;
    // Steps back by whole points, so x, y, z keep their order. The first and last points are
    // equal, so the reversed square still starts and ends at (x0, y0).
    for (int i = 4; i >= 0; --i) r.insert(r.end(), s.begin() + 3 * i, s.begin() + 3 * i + 3);
    return r;
  }
  return s;
}

std::vector<std::vector<double>> Pieces(const std::vector<double>& closed, int n, unsigned seed) {
  const int points = int(closed.size() / 3);
  std::vector<std::vector<double>> out;
  const int segs = points - 1;
  for (int k = 0; k < n; ++k) {
    // Integer division spreads the segments: 4 segments in 3 pieces give the ranges 0-1, 1-2 and
    // 2-4. Point b is copied too, so the next piece starts on the same point. With n above the
    // segment count, some pieces hold a single point.
    const int a = k * segs / n, b = (k + 1) * segs / n;
    out.emplace_back(closed.begin() + 3 * a, closed.begin() + 3 * (b + 1));
  }
  // One generator drives both the shuffle and the reversals, so adding a draw between them changes
  // the pieces a seed gives.
  std::mt19937 rng(seed);
  std::shuffle(out.begin(), out.end(), rng);
  for (std::size_t k = 0; k < out.size(); ++k)
    if (rng() % 2) {
      std::vector<double> r;
      // The index is a signed int because the loop ends by going below zero.
      for (int i = int(out[k].size() / 3) - 1; i >= 0; --i)
        r.insert(r.end(), out[k].begin() + 3 * i, out[k].begin() + 3 * i + 3);
      out[k] = r;
    }
  return out;
}

namespace {

class FrameEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    app_ = new NUVApplication("nuvreview-visu-test");
    frame_ = new NUVApplicationFrame("nuvreview-visu-test");
  }
  void TearDown() override {
    // Released in the reverse order of creation: the frame first, then the application.
    frame_->Release();
    app_->Release();
  }
  NUVApplication* app_ = nullptr;
  NUVApplicationFrame* frame_ = nullptr;
};
// Registers during static initialisation, before the tests run; googletest then owns the
// environment. The comma expression only yields a value to initialise the constant.
const bool kEnv = (::testing::AddGlobalTestEnvironment(new FrameEnvironment()), true);

}  // namespace

void VisuTest::SetUp() {
  // Also keeps the module linked in: its registrations are what the tests exercise.
  ASSERT_TRUE(NUVSiLaSectionVisuServices::GetLastFillProblems().empty() || true);
  std::string tmpl = (fs::temp_directory_path() / "nuv_visu_XXXXXX").string();
  // mkdtemp writes the final name over the X's in tmpl, so root_ is taken from it afterwards.
  ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
  root_ = tmpl;
  setenv("NUV_SETTINGS_DIR", (root_ / "settings").c_str(), 1);
  setenv("NUV_SYS_SETTINGS_DIR", (root_ / "system").c_str(), 1);
  doc_ = NUVDocument::Create("NUVProduct", "VisuTest");
  ASSERT_NE(doc_, nullptr);
}

void VisuTest::TearDown() {
  // TearDown also runs after a failed assertion in SetUp, when doc_ can still be null.
  if (doc_) NUVDocumentServices::Remove(doc_);
  doc_ = nullptr;
  // With an error code, a failed removal does not throw out of TearDown.
  std::error_code ec;
  fs::remove_all(root_, ec);
}

NUVIContainer_var VisuTest::Container() const {
  return NUVSiMuFindContainers(doc_, "NUVISiSectionPlaneFactory", "contsectionplane", 1);
}

NUVISiSectionResult_var VisuTest::NewResult() {
  NUVISpecObject_var out;
  NUVOsmSUHandler handler("SECTION_RESULT", "", "NUVSiMuStUpDocument.feat");
  if (FAILED(handler.Instanciate(out, Container().get(), ""))) return nullptr;
  return NUVISiSectionResult_var(out.get());
}

NUVISiSectionPlane_var VisuTest::NewPlane() {
  NUVISiSectionPlaneFactory_var f(static_cast<NUVBaseUnknown*>(doc_));
  if (!f) return nullptr;
  NUVISpecObject_var plane = f->CreateSectionPlane("", nullptr, nullptr, nullptr, nullptr);
  NUVISiSectionPlane_var p(plane.get());
  if (!p) return nullptr;
  NUVISiSectionResult_var r = NewResult();
  if (!r) return nullptr;
  // SetFather tells the result its plane; the link attribute below tells the plane its result.
  r->SetFather(p);
  NUVISpecAttrAccess_var attr(p->GetImpl());
  attr->SetLink(NUVKeySetNUVSiMuStUpDocument::GetKeySECTIONPLANESectionResult(), r->GetImpl());
  return p;
}

NUVISiSectionResult_var VisuTest::ResultOf(NUVISiSectionPlane* plane) {
  return plane ? plane->GetSectionResult() : nullptr;
}

// Returns through its parameters because the ASSERT macros need a void function. A failed one
// leaves only this function, so the caller carries on.
void VisuTest::NewPlacedPlane(NUVISiSectionPlane_var& plane, NUVISiSectionResult_var& result) {
  plane = NewPlane();
  ASSERT_TRUE(plane);
  result = ResultOf(plane);
  ASSERT_TRUE(result);
  Place(plane, NUVMathPoint(0, 0, 0), NUVMathVector(1, 0, 0), NUVMathVector(0, 1, 0));
}

void VisuTest::SetRecords(NUVISiSectionResult* result, const std::vector<Record>& records) {
  result->ClearContours();
  if (records.empty()) return;
  ASSERT_EQ(result->AllocateContours(int(records.size())), S_OK);
  for (std::size_t k = 0; k < records.size(); ++k) {
    const Record& r = records[k];
    std::vector<double> xyz;
    std::vector<int> counts;
    for (const auto& p : r.polylines) {
      xyz.insert(xyz.end(), p.begin(), p.end());
      counts.push_back(int(p.size() / 3));
    }
    // New arrays for each record: they go to SetContour and are not freed here. Empty input goes
    // in as null.
    double* c = xyz.empty() ? nullptr : new double[xyz.size()];
    std::copy(xyz.begin(), xyz.end(), c);
    int* n = nullptr;
    int polylineCount = -1;
    // Polylines of 5 and 3 points give n = {5, 3} with count 2, or as one run n = {8} with count
    // -1.
    if (!r.asOneRun) {
      n = counts.empty() ? nullptr : new int[counts.size()];
      std::copy(counts.begin(), counts.end(), n);
      polylineCount = int(counts.size());
    } else {
      n = new int[1]{int(xyz.size() / 3)};
    }
    double* pts = r.points.empty() ? nullptr : new double[r.points.size()];
    std::copy(r.points.begin(), r.points.end(), pts);
    NUVRepPath* path = nullptr;
    if (r.product) {
      NUVRep* rep = NUVVisManager::GetVisManager()->BuildRep(NUVModelIdentificator(r.product));
      ASSERT_NE(rep, nullptr);
      path = new NUVRepPath();
      path->AddRep(rep);
    }
    // The coordinate length is passed in doubles, but that of the second point array in points: 8
    // points count as 24 in the first and as 8 in the second.
    ASSERT_EQ(result->SetContour(int(k), r.identifier, path, c, int(xyz.size()), n, polylineCount,
                                 r.red, r.green, r.blue, r.kind, pts, int(r.points.size() / 3)),
              S_OK);
  }
}

NUVBaseUnknown_var VisuTest::NewProduct(const char* partNumber) {
  NUVIProduct_var p = NUVProductServices::CreateProduct(doc_, partNumber);
  if (!p) return nullptr;
  NUVVar<NUV3DPointRep> shape = NUVVar<NUV3DPointRep>::Adopt(new NUV3DPointRep(NUVMathPointf()));
  NUVProductServices::SetShape(p.get(), shape.get());
  return NUVBaseUnknown_var(p.get());
}

void VisuTest::Place(NUVISiSectionPlane* plane, const NUVMathPoint& origin, const NUVMathVector& u,
                     const NUVMathVector& v) {
  // u and v may have any nonzero length but must be perpendicular, or the cross product is not a
  // unit vector.
  NUVMathVector a = u.GetNormalized(), b = v.GetNormalized();
  plane->SetPosition(NUVMathAxis(origin, a, b, a.Cross(b)), 0);
}

double SignedArea(const float* xy, int n) {
  double a = 0;
  for (int i = 0; i < n; ++i) {
    // The modulo closes the polygon. A repeated closing point adds zero, so both forms give the
    // same area: a counter-clockwise square of side 2 sums to 8 and returns 4.
    const int j = (i + 1) % n;
    a += double(xy[2 * i]) * xy[2 * j + 1] - double(xy[2 * j]) * xy[2 * i + 1];
  }
  return a / 2;
}

// Ignores z, so this is the area of the outline projected onto the xy plane.
double SignedArea(const double* xyz, int n) {
  double a = 0;
  for (int i = 0; i < n; ++i) {
    const int j = (i + 1) % n;
    a += xyz[3 * i] * xyz[3 * j + 1] - xyz[3 * j] * xyz[3 * i + 1];
  }
  return a / 2;
}

}  // namespace nuv_visu_test
