// The visualisation manager: representations of model objects, attachments kept in step with
// model events, and the decoding of picks into object paths.
#include <gtest/gtest.h>

#include "NUV3DBagRep.h"
#include "NUVSiMuModelEvents.h"
#include "NUVViewer.h"
#include "NUVViewerSnapshot.h"
#include "NUVVisManager.h"
#include "nuv/raster/image.h"

#include <filesystem>
#include "viewer_fixture.h"

namespace {

// A model object that is its own visual extension: a red square in a bag, optionally with a
// sub-object standing for the square itself.
class Model : public NUVExtIVisu {
 public:
  explicit Model(double x0, NUVBaseUnknown* part = nullptr) : x0_(x0), part_(part) {}
  // Public counters: the tests read them to tell a rebuilt representation from a kept one, and to
  // see how often picks are decoded.
  int builds = 0;
  int decodes = 0;
  // Makes a new bag on every call and leaves its reference to the caller. Reusing the kept one is
  // the work of the code around it, which is why builds stays at 1 when the manager is asked
  // twice.
  NUVRep* BuildRep() override {
    ++builds;
    auto* bag = new NUV3DBagRep();
    NUV3DCustomRep* face = NewSquareFace(x0_, 0, 20, 0, 0, Colored(255, 0, 0));
    // Makes the square stand for the part, so a pick on it can be decoded to the part below this
    // model.
    if (part_) face->SetControllerId(part_.get());
    bag->AddChild(face);
    face->Release();
    return bag;
  }
  // Adds this object first and then lets the manager decode the rest of the pick, which gives a
  // path from the object down to its sub-object. Without the second call the path would end at the
  // model.
  HRESULT DecodeGraphic(const NUVPickPath& pick, NUVPathElement& element) override {
    ++decodes;
    element.AddChildElement(GetImpl());
    return NUVVisManager::GetVisManager()->DecodeNextGraphicElement(pick, element);
  }

 private:
  double x0_;
  NUVBaseUnknown_var part_;
};

// Has no visual extension of its own: it serves as a sub-object in picks and as an object for
// which nothing can be built.
struct Part : NUVBaseUnknown {};

TEST(VisManager, BuildsTheKeptRepresentationOfAnObject) {
  auto* model = new Model(0);
  NUVVisManager* vm = NUVVisManager::GetVisManager();
  NUVRep* rep = vm->BuildRep(NUVModelIdentificator(model));
  ASSERT_NE(rep, nullptr);
  EXPECT_EQ(rep->GetControllerId(), model);
  // The second call returns the same pointer. The test does not release it, since the extension
  // holds the representation.
  EXPECT_EQ(vm->BuildRep(NUVModelIdentificator(model)), rep) << "kept by the extension";
  EXPECT_EQ(model->builds, 1);
  auto* part = new Part();
  EXPECT_EQ(vm->BuildRep(NUVModelIdentificator(part)), nullptr);
  EXPECT_EQ(vm->BuildRep(NUVModelIdentificator()), nullptr);
  part->Release();
  model->Release();
}

TEST(VisManager, AttachedObjectsFollowTheirModelEvents) {
  auto* viewer = new NUV3DViewer("vm", 100, 100);
  auto* model = new Model(0);
  NUVVisManager* vm = NUVVisManager::GetVisManager();
  // The manager is shared by all tests in the process, so the count is compared with its value on
  // entry.
  const int before = vm->GetAttachmentCount();
  ASSERT_EQ(vm->AttachTo(NUVPathElement(model), viewer->GetMain3DViewpoint()), S_OK);
  // S_FALSE reports that the object is already attached there; the viewpoint still shows a single
  // representation.
  EXPECT_EQ(vm->AttachTo(NUVPathElement(model), viewer->GetMain3DViewpoint()), S_FALSE);
  ASSERT_EQ(viewer->GetMain3DViewpoint()->GetReps().size(), 1u);
  // Kept only to compare addresses. It must not be dereferenced after the event below, which
  // replaces the representation.
  NUVRep* first = viewer->GetMain3DViewpoint()->GetReps()[0];

  NUVSiMuModify3DRepEvent(model);
  EXPECT_EQ(model->builds, 2);
  ASSERT_EQ(viewer->GetMain3DViewpoint()->GetReps().size(), 1u);
  EXPECT_NE(viewer->GetMain3DViewpoint()->GetReps()[0], first);
  EXPECT_EQ(viewer->GetMain3DViewpoint()->GetReps()[0], model->GiveRep());

  // Ends the attachment but not the C++ object, on which the test still holds a reference, so the
  // model can be attached again below.
  NUVSiMuDeleteModelEvent(model, nullptr);
  EXPECT_TRUE(viewer->GetMain3DViewpoint()->GetReps().empty());
  EXPECT_EQ(vm->GetAttachmentCount(), before);

  vm->AttachTo(NUVPathElement(model), viewer->GetMain3DViewpoint());
  EXPECT_EQ(vm->GetAttachmentCount(), before + 1);
  viewer->Release();
  EXPECT_EQ(vm->GetAttachmentCount(), before) << "a dying viewpoint is forgotten";
  NUVSiMuModify3DRepEvent(model);  // nothing left to update
  model->Release();
}

TEST(VisManager, ViewpointsShowingAnObjectThroughOneInterfaceShareOneRebuild) {
  auto* one = new NUV3DViewer("vm1", 100, 100);
  auto* two = new NUV3DViewer("vm2", 100, 100);
  auto* model = new Model(0);
  NUVVisManager* vm = NUVVisManager::GetVisManager();
  ASSERT_EQ(vm->AttachTo(NUVPathElement(model), one->GetMain3DViewpoint()), S_OK);
  ASSERT_EQ(vm->AttachTo(NUVPathElement(model), two->GetMain3DViewpoint()), S_OK);
  // Taken after both attachments, so the check counts only what the event causes.
  const int builds = model->builds;
  NUVSiMuModify3DRepEvent(model);
  EXPECT_EQ(model->builds, builds + 1) << "one build for both viewpoints";
  for (NUV3DViewer* v : {one, two}) {
    ASSERT_EQ(v->GetMain3DViewpoint()->GetReps().size(), 1u);
    EXPECT_EQ(v->GetMain3DViewpoint()->GetReps()[0], model->GiveRep())
        << "each shows the extension's current representation";
  }
  one->Release();
  two->Release();
  model->Release();
}

TEST(VisManager, APlacementEventMovesTheKeptRepresentationInPlace) {
  auto* model = new Model(0);
  NUVVisManager* vm = NUVVisManager::GetVisManager();
  auto* bag = dynamic_cast<NUV3DBagRep*>(vm->BuildRep(NUVModelIdentificator(model)));
  ASSERT_NE(bag, nullptr);
  // Turned a quarter about z and lifted by 2: the same bag, placed by the event's matrix.
  const double moved[12] = {0, 1, 0, -1, 0, 0, 0, 0, 1, 5, 6, 2};
  NUVSiMuModifyMatrixModelEvent(model, moved);
  EXPECT_EQ(model->GiveRep(), bag);
  EXPECT_EQ(model->builds, 1) << "moved, not rebuilt";
  ASSERT_NE(bag->GetMatrix(), nullptr);
  const NUV4x4Matrix& m = *bag->GetMatrix();
  // The event's twelve numbers are the three turned axes followed by the translation, and each
  // triple becomes a column here: (0, 1, 0) is column 0, (-1, 0, 0) is column 1 and (5, 6, 2) is
  // column 3.
  const double want[3][4] = {{0, -1, 0, 5}, {1, 0, 0, 6}, {0, 0, 1, 2}};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(m.Get(r, c), want[r][c]) << r << "," << c;
  // A null placement leaves the representation where it was.
  NUVSiMuModifyMatrixModelEvent(model, nullptr);
  ASSERT_NE(bag->GetMatrix(), nullptr);
  EXPECT_EQ(bag->GetMatrix()->Get(2, 3), 2);
  model->Release();
}

TEST(VisManager, DecodesAPickIntoTheObjectsOnItsPath) {
  auto* viewer = new NUV3DViewer("vm", 200, 200);
  // The first square covers x 0 to 20 and the second x 30 to 50, both with y 0 to 20. The picks at
  // (10, 10) and (40, 10) hit their centres.
  LookDown(*viewer, 20, 10, 60);
  auto* part = new Part();
  auto* a = new Model(0, part);
  auto* b = new Model(30);
  NUVVisManager* vm = NUVVisManager::GetVisManager();
  vm->AttachTo(NUVPathElement(a), viewer->GetMain3DViewpoint());
  vm->AttachTo(NUVPathElement(b), viewer->GetMain3DViewpoint());

  auto pick = viewer->PickAt(ScreenOf(*viewer, NUVMathPoint(10, 10, 0)));
  ASSERT_TRUE(pick);
  NUVPathElement element;
  ASSERT_EQ(vm->DecodePick(*pick, element), S_OK);
  ASSERT_EQ(element.GetSize(), 2);
  EXPECT_EQ(element.GetElement(0), a);
  EXPECT_EQ(element.GetElement(1), part) << "a representation standing for a sub-object";
  EXPECT_EQ(a->decodes, 1);

  pick = viewer->PickAt(ScreenOf(*viewer, NUVMathPoint(40, 10, 0)));
  ASSERT_TRUE(pick);
  // A new path for the second pick, because DecodeGraphic appends to the element it is given.
  NUVPathElement second;
  vm->DecodePick(*pick, second);
  // This model was made without a part, so its path holds the model alone.
  ASSERT_EQ(second.GetSize(), 1);
  EXPECT_EQ(second.GetLeafElement(), b);

  viewer->Release();
  a->Release(), b->Release(), part->Release();
}

TEST(VisManager, SnapshotFramesTheObjects) {
  auto* a = new Model(0);
  // The squares cover x 0 to 20 and x 100 to 120. A view framing both puts one in each half of the
  // image, while a view framing a single object would fail one of the counts.
  auto* b = new Model(100);
  NUVSnapshotView view;
  view.sight = NUVMathVector(0, 0, -1);
  view.up = NUVMathVector(0, 1, 0);
  view.width = 240, view.height = 60;
  view.supersample = 1;
  const std::string path =
      (std::filesystem::temp_directory_path() / "nuv_snapshot_test.png").string();
  std::string why;
  ASSERT_EQ(NUVWriteSnapshot({a, b}, view, path, &why), S_OK) << why;
  nuv::raster::Image image;
  ASSERT_TRUE(nuv::raster::ReadPNG(path, &image));
  std::filesystem::remove(path);
  // Both squares show: red pixels in the left and in the right part of the image.
  int left = 0, right = 0;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      const auto p = image.At(x, y);
      // The conditional yields the counter itself, so the increment goes to the half the pixel is
      // in. Only pure red counts, which leaves out blended edge pixels.
      if (p.r == 255 && p.g == 0 && p.b == 0) (x < image.width / 2 ? left : right)++;
    }
  EXPECT_GT(left, 100);
  EXPECT_GT(right, 100);
  // Compared with 0, not with a value taken on entry, so tests that run earlier must leave no
  // attachments behind.
  EXPECT_EQ(NUVVisManager::GetVisManager()->GetAttachmentCount(), 0);
  auto* part = new Part();
  // An object without a representation leaves nothing to draw, and the call must fail with a
  // reason in why.
  EXPECT_EQ(NUVWriteSnapshot({part}, view, path, &why), E_FAIL);
  EXPECT_FALSE(why.empty());
  part->Release();
  a->Release(), b->Release();
}

}  // namespace
