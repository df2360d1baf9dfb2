// The result's 3D and section-viewer representations: their form, a pick on a section curve
// naming its product, and the drawn image.
#include <cmath>
#include <filesystem>
#include <memory>

#include "NUV3DBagRep.h"
#include "NUV3DFaceGP.h"
#include "NUV3DPrimitives.h"
#include "NUVIGraphicDisplay.h"
#include "NUVIVisu.h"
#include "NUVModelForSection.h"
#include "NUVPathElement.h"
#include "NUVSceneTraversal.h"
#include "NUVSiLaSectionVisuServices.h"
#include "NUVViewer.h"
#include "NUVVisManager.h"
#include "nuv/raster/canvas.h"
#include "visu_fixture.h"

namespace nuv_visu_test {
namespace {

// Frees the text caches of the raster library once, after the last test of the program has run.
class TextCacheEnvironment : public ::testing::Environment {
 public:
  void TearDown() override { nuv::raster::ReleaseTextCaches(); }
};
// Registered during static initialisation, so it is in place before the tests start. GoogleTest
// takes ownership and deletes the object, hence no delete here.
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new TextCacheEnvironment);

// The comparison adds 1 for each planar face and 0 for other primitives.
int CountFaces(NUVRep* rep) {
  int n = 0;
  NUVTraverseScene(rep, [&](const NUVSceneItem& item) {
    n += dynamic_cast<NUV3DPlanarFaceGP*>(item.primitive) != nullptr;
  });
  return n;
}

int CountPolylines(NUVRep* rep) {
  int n = 0;
  NUVTraverseScene(rep, [&](const NUVSceneItem& item) {
    n += dynamic_cast<NUV3DPolylineGP*>(item.primitive) != nullptr;
  });
  return n;
}

// Gives a plane at z = 0 and a result with three products side by side, which the tests tell apart
// by colour, position and name. The x ranges are 0 to 40, 50 to 60 and 70 to 90.
class ResultVisu : public VisuTest {
 protected:
  using Poly = std::vector<double>;
  struct Color {
    int r, g, b;
  };
  // Puts lists of polylines one after another; the pieces themselves stay separate, as chaining
  // them is left to the code under test.
  static std::vector<Poly> Join(std::initializer_list<std::vector<Poly>> parts) {
    std::vector<Poly> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  }
  void SetUp() override {
    VisuTest::SetUp();
    plane_ = NewPlane();
    ASSERT_TRUE(plane_);
    result_ = ResultOf(plane_);
    ASSERT_TRUE(result_);
    Place(plane_, NUVMathPoint(0, 0, 0), NUVMathVector(1, 0, 0), NUVMathVector(0, 1, 0));
    // Three products: a bracket with a hole (red), a pin (green), a plate (blue).
    const char* names[3] = {"Bracket", "Pin", "Plate"};
    const Color colours[3] = {{220, 0, 0}, {0, 200, 0}, {0, 0, 230}};
    std::vector<Record> records(3);
    // The outline is cut into four pieces and the hole, 10 to 30 both ways, is whole. That makes
    // five polylines for this record, against one for the pin and three for the plate.
    records[0].polylines = Join({Pieces(Square(0, 0, 40), 4, 1), {Square(10, 10, 20, 0, true)}});
    records[1].polylines = {Square(50, 0, 10)};
    records[2].polylines = Pieces(Square(70, 0, 20), 3, 5);
    for (int k = 0; k < 3; ++k) {
      // The record takes a bare pointer, while the array holds a reference that keeps the product
      // for later comparison with what a pick returns.
      products_[k] = NewProduct(names[k]);
      records[k].product = products_[k].get();
      records[k].red = colours[k].r, records[k].green = colours[k].g,
      records[k].blue = colours[k].b;
    }
    SetRecords(result_, records);
  }
  // Forces a new representation, so that modes changed since the last call take effect. Returns
  // null when the result has nothing for this interface. The queried interface is released here,
  // the representation is not.
  NUVRep* Rebuilt(const IID& iid) {
    NUVIVisu* visu = NUVQueryVisu(result_.get(), iid);
    if (!visu) return nullptr;
    NUVRep* rep = visu->RebuildRep();
    visu->Release();
    return rep;
  }
  NUVISiSectionPlane_var plane_;
  NUVISiSectionResult_var result_;
  NUVBaseUnknown_var products_[3];
};

TEST_F(ResultVisu, InThe3DSceneFilledOnlyForAPlaneCutting3D) {
  plane_->SetSectionStyle(1);
  plane_->SetVolumeCutMode(0);
  plane_->Set3DCutMode(1);
  NUVRep* rep = Rebuilt(IID_NUVI3DGeoVisu);
  ASSERT_NE(rep, nullptr);
  // One face per product: the pieces of an outline are chained first, and the hole belongs to the
  // bracket's face instead of adding one.
  EXPECT_EQ(CountFaces(rep), 3);
  plane_->SetSectionStyle(2);
  rep = Rebuilt(IID_NUVI3DGeoVisu);
  ASSERT_NE(rep, nullptr);
  EXPECT_EQ(CountFaces(rep), 0) << "a slice is drawn as polylines";
  // Nothing is chained when curves are drawn, so each input polyline appears: four pieces and the
  // hole, the pin, and three pieces, 9 in all.
  EXPECT_EQ(CountPolylines(rep), 4 + 1 + 1 + 3);
}

TEST_F(ResultVisu, InTheSectionViewerAsTheFillModeSays) {
  result_->SetFillMode(1);
  NUVRep* rep = Rebuilt(IID_NUVIZEBGeoVisu);
  ASSERT_NE(rep, nullptr);
  EXPECT_EQ(CountFaces(rep), 3);
  // The same result is built again after a change of fill mode alone, with the plane's settings
  // left as they were.
  result_->SetFillMode(0);
  rep = Rebuilt(IID_NUVIZEBGeoVisu);
  EXPECT_EQ(CountFaces(rep), 0);
  EXPECT_EQ(CountPolylines(rep), 4 + 1 + 1 + 3);
}

// A section window on one result, with a fixed camera so that the tests can name points in model
// units. It owns its viewer and releases it at the end.
struct Window {
  NUVViewer* viewer;
  explicit Window(NUVBaseUnknown* result) : viewer(new NUVViewer("section", 240, 120)) {
    viewer->SetBackgroundColor(0, 0, 0);
    NUV3DViewpoint* vp = viewer->GetMain3DViewpoint();
    NUVVisManager::GetVisManager()->AttachTo(NUVPathElement(result), vp, IID_NUVIZEBGeoVisu);
    vp->SetSightDirection(NUVMathVector(0, 0, -1));
    vp->SetUpDirection(NUVMathVector(0, 1, 0));
    // The field angle times pi / 360 is half the angle in radians. Half of 60 divided by its
    // tangent is the distance from which 60 model units fill the view.
    vp->SetFocusDistance(60 / 2 / std::tan(vp->GetFieldAngle() * M_PI / 360));
    // Placed at the focus distance above z = 0 and looking down, so the section plane is in focus.
    vp->SetOrigin(NUVMathPoint(45, 10, vp->GetFocusDistance()));
  }
  ~Window() { viewer->Release(); }
  // Turns a point of the section plane, z = 0, into window pixels. The projection answers in
  // support units, hence the division by the pixel size.
  NUVMathPoint2D Screen(double x, double y) {
    NUVMathPoint2D s;
    const NUVViewerSupport* sup = viewer->GetSupport();
    viewer->GetMain3DViewpoint()->ComputePixelFromModel(NUVMathPoint(x, y, 0), sup->width,
                                                        sup->height, sup->pixelSize, sup->ratio, s);
    return NUVMathPoint2D(s.x / sup->pixelSize, s.y / sup->pixelSize);
  }
};

TEST_F(ResultVisu, PickedCurveNamesItsProduct) {
  result_->SetFillMode(1);
  Window w(result_.get());
  // On the outline of the plate (third record), 80 model units right of the origin.
  auto pick = w.viewer->PickAt(w.Screen(90, 10));
  ASSERT_TRUE(pick);
  NUVPathElement element;
  ASSERT_EQ(NUVVisManager::GetVisManager()->DecodePick(*pick, element), S_OK);
  // The path leads from the result to a wrapper made for the curve's product, so it needs at least
  // two elements.
  ASSERT_GE(element.GetSize(), 2);
  EXPECT_TRUE(NUVIsSameObject(element.GetElement(0), result_.get()));
  auto* wrapper = dynamic_cast<NUVModelForSection*>(element.GetElement(1));
  ASSERT_NE(wrapper, nullptr);
  EXPECT_TRUE(NUVIsSameObject(wrapper->GetProduct(), products_[2].get()));
  // The wrapper answers the display text itself, with the name that SetUp gave to the product.
  NUVIGraphicDisplay_var display(static_cast<NUVBaseUnknown*>(wrapper));
  ASSERT_TRUE(display);
  NUVUnicodeString text;
  display->GetDisplayText(text);
  EXPECT_STREQ(text.CastToCharPtr(), "Plate");

  // Inside the bracket's fill (not on a curve): the first product.
  pick = w.viewer->PickAt(w.Screen(5, 20));
  ASSERT_TRUE(pick);
  NUVPathElement second;
  NUVVisManager::GetVisManager()->DecodePick(*pick, second);
  ASSERT_GE(second.GetSize(), 2);
  auto* first = dynamic_cast<NUVModelForSection*>(second.GetElement(1));
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(NUVIsSameObject(first->GetProduct(), products_[0].get()));
}

TEST_F(ResultVisu, ThreeDPickWrapsCurvesOnlyDuringAMeasure) {
  plane_->SetSectionStyle(2);  // polylines
  auto* viewer = new NUV3DViewer("3d", 240, 120);
  NUV3DViewpoint* vp = viewer->GetMain3DViewpoint();
  NUVVisManager::GetVisManager()->AttachTo(NUVPathElement(result_.get()), vp, IID_NUVI3DGeoVisu);
  vp->SetSightDirection(NUVMathVector(0, 0, -1));
  // Reframing moves the viewpoint, so it has to come before the projection below; otherwise the
  // pixel would belong to the old view.
  viewer->Reframe();
  NUVMathPoint2D s;
  const NUVViewerSupport* sup = viewer->GetSupport();
  // x = 50 is the left edge of the pin, so the pick lands on a curve and not on empty space.
  vp->ComputePixelFromModel(NUVMathPoint(50, 5, 0), sup->width, sup->height, 1, 1, s);
  auto pick = viewer->PickAt(s);
  ASSERT_TRUE(pick);
  NUVPathElement element;
  NUVVisManager::GetVisManager()->DecodePick(*pick, element);
  // The section viewer adds the product's wrapper at this place; here the path must end at the
  // result.
  ASSERT_EQ(element.GetSize(), 1) << "no measure command: the result alone";
  EXPECT_TRUE(NUVIsSameObject(element.GetElement(0), result_.get()));
  viewer->Release();
}

TEST_F(ResultVisu, SectionWindowImageShowsFillsAndHoles) {
  result_->SetFillMode(1);
  Window w(result_.get());
  const std::string path = (std::filesystem::path(root_) / "section.png").string();
  std::string why;
  ASSERT_EQ(w.viewer->WritePNG(path, &why, 1), S_OK) << why;
  nuv::raster::Image image;
  ASSERT_TRUE(nuv::raster::ReadPNG(path, &image));
  auto at = [&](double x, double y) {
    const NUVMathPoint2D p = w.Screen(x, y);
    // Window y grows upwards while image rows count from the top, so y is turned over.
    return image.At(int(p.x), int(image.height - p.y));
  };
  using nuv::raster::Rgba;
  EXPECT_EQ(at(5, 20), (Rgba{220, 0, 0, 255})) << "the bracket's material";
  // The point lies in the hole, which must show the black background and not the red around it.
  EXPECT_EQ(at(20, 20), (Rgba{0, 0, 0, 255})) << "the bracket's hole";
  EXPECT_EQ(at(55, 5), (Rgba{0, 200, 0, 255}));
  EXPECT_EQ(at(80, 10), (Rgba{0, 0, 230, 255}));
  EXPECT_EQ(at(45, 15), (Rgba{0, 0, 0, 255})) << "between the products";
}

TEST_F(ResultVisu, KeptSectionStillShowsAndPicks) {
  // Every section kept with a document is stored as interferences: the result then holds no
  // records, yet it draws, overlays and names its products as before.
  ASSERT_EQ(result_->CreateInterferencesFromContours(), S_OK);
  ASSERT_EQ(result_->GetNbContours(), 0);
  ASSERT_EQ(result_->GetNbInterferences(), 3);
  result_->SetFillMode(1);
  result_->SetFillStyle(1);
  NUVRep* rep = Rebuilt(IID_NUVIZEBGeoVisu);
  ASSERT_NE(rep, nullptr);
  // The fill style adds a single face for the whole section, not one per product.
  EXPECT_EQ(CountFaces(rep), 3 + 1) << "three fills and the overlay";
  // Switched off again before the window is opened, so that the overlay takes no part in the picks
  // below.
  result_->SetFillStyle(0);

  Window w(result_.get());
  auto pick = w.viewer->PickAt(w.Screen(90, 10));
  ASSERT_TRUE(pick);
  NUVPathElement element;
  NUVVisManager::GetVisManager()->DecodePick(*pick, element);
  NUVModelForSection* wrapper = nullptr;
  // The wrapper is searched along the path, so the test does not depend on how many elements come
  // before it when interferences are drawn.
  for (int i = 0; i < element.GetSize() && !wrapper; ++i)
    wrapper = dynamic_cast<NUVModelForSection*>(element.GetElement(i));
  ASSERT_NE(wrapper, nullptr);
  EXPECT_TRUE(NUVIsSameObject(wrapper->GetProduct(), products_[2].get()));

  // The contour at a point, from the interferences.
  int count = -1;
  double* pts = nullptr;
  // Just 0.1 above the lower edge of the pin, whose closed square comes back as five points.
  const float p[3] = {55, 0.1f, 0};
  result_->PickContour(p, count, pts);
  EXPECT_EQ(count, 5);
  delete[] pts;
  EXPECT_EQ(result_->GetNbContours(), 0) << "records rebuilt for the pick are released";
}

}  // namespace
}  // namespace nuv_visu_test
