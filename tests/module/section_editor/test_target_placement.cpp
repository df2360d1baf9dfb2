// The plane placed on a target: the selector laid on the products, the indicators, the frames of
// picked geometry, and clicks on real parts (a planar face, a cylinder checked against Open
// CASCADE's own surface, a box in two clicks).
#include <gtest/gtest.h>

#include <BRepAdaptor_Surface.hxx>
#include <BRepClass_FaceClassifier.hxx>
#include <BRepGProp_Face.hxx>
#include <BRepTools.hxx>
#include <BRep_Builder.hxx>
#include <STEPControl_Reader.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <gp_Cylinder.hxx>
#include <gp_Pln.hxx>

#include <cmath>
#include <string>

#include "NUV3DBagRep.h"
#include "NUV3DManipulator.h"
#include "NUV3DSimpleReps.h"
#include "NUVDlgControls.h"
#include "NUVDocumentServices.h"
#include "NUVIProduct.h"
#include "NUVKeybdEvent.h"
#include "NUVPointerEvents.h"
#include "NUVProductLoader.h"
#include "NUVVisManager.h"
#include "editor_window_fixture.h"

namespace {

using nuv_test::EditorWindowTest;

const std::string kOcc = "/usr/share/opencascade/data/";

struct Frame {
  NUVMathVector u, v, w;
  NUVMathPoint o;
};

Frame Of(const NUV4x4Matrix& m) {
  Frame f;
  m.GetComponents(f.u, f.v, f.w, f.o);
  return f;
}

// Unit, orthogonal and right-handed (U x V = W).
void ExpectSound(const Frame& f, const std::string& what) {
  EXPECT_NEAR(f.u.Norm(), 1, 1e-9) << what;
  EXPECT_NEAR(f.v.Norm(), 1, 1e-9) << what;
  EXPECT_NEAR(f.w.Norm(), 1, 1e-9) << what;
  EXPECT_NEAR(f.u.Dot(f.v), 0, 1e-9) << what;
  EXPECT_NEAR(f.u.Dot(f.w), 0, 1e-9) << what;
  EXPECT_TRUE(f.u.Cross(f.v).IsEqual(f.w, 1e-9)) << what << ": left-handed";
}

Frame PlaneFrame(NUVISiSectionPlane* plane) {
  std::unique_ptr<NUVMathAxis> a(plane->GetPosition());
  Frame f;
  if (a)
    f = {a->GetFirstDirection(), a->GetSecondDirection(), a->GetThirdDirection(), a->GetOrigin()};
  return f;
}

TEST(TargetFrame, SurfaceNormalsGiveTheTableFramesRightHanded) {
  const struct {
    NUVMathVector n, u, v;
  } rows[] = {
      {{0, 0, 1}, {-1, 0, 0}, {0, -1, 0}},         {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      {{0.6, 0.8, 0}, {0.8, -0.6, 0}, {0, 0, -1}}, {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
      {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},          {{0, 0.6, -0.8}, {-1, 0, 0}, {0, 0.8, 0.6}},
  };
  for (const auto& r : rows) {
    const Frame f = Of(NUVSiLaSectionEditor::SurfaceTargetFrame(r.n, NUVMathPoint(1, 2, 3)));
    const std::string what =
        std::to_string(r.n.x) + "," + std::to_string(r.n.y) + "," + std::to_string(r.n.z);
    EXPECT_TRUE(f.u.IsEqual(r.u, 1e-12)) << what;
    EXPECT_TRUE(f.v.IsEqual(r.v, 1e-12)) << what;
    EXPECT_TRUE(f.w.IsEqual(r.n, 1e-12)) << what;
    EXPECT_NEAR(f.u.z, 0, 1e-12) << what << ": U horizontal";
    EXPECT_TRUE(f.o.IsEqual(NUVMathPoint(1, 2, 3), 1e-12)) << what;
    ExpectSound(f, what);
  }
}

// A plane symbol under a rotated bag under a translated one: the frame composes from the top
// down and is right-handed (the plan representation's own rule gave V = U x W).
TEST(TargetFrame, PickedPlaneSymbolsAndAxesArePlacedFromTheTopDown) {
  auto top = NUVVar<NUV3DBagRep>::Adopt(new NUV3DBagRep());
  top->SetMatrix(NUV4x4Matrix::Translation(NUVMathVector(10, 0, 0)));
  auto turned = NUVVar<NUV3DBagRep>::Adopt(new NUV3DBagRep());
  turned->SetMatrix(NUV4x4Matrix::Rotation(M_PI / 2, NUVMathVector(0, 0, 1)));
  top->AddChild(turned.get());
  auto plan = NUVVar<NUV3DPlanRep>::Adopt(new NUV3DPlanRep(
      NUVMathPointf(1, 0, 0), NUVMathVectorf(1, 0, 0), NUVMathVectorf(0, 1, 0), 8));
  auto axis = NUVVar<NUV3DAxisRep>::Adopt(
      new NUV3DAxisRep(NUV4x4Matrix(NUVMathVector(0, 1, 0), NUVMathVector(0, 0, 1),
                                    NUVMathVector(1, 0, 0), NUVMathPoint(2, 0, 0)),
                       10, 2));
  turned->AddChild(plan.get());
  turned->AddChild(axis.get());
  for (NUVRep* leaf : {static_cast<NUVRep*>(plan.get()), static_cast<NUVRep*>(axis.get())}) {
    NUVPickPath pick;
    pick.AddRep(top.get()), pick.AddRep(turned.get()), pick.AddRep(leaf);
    NUV4x4Matrix m;
    ASSERT_TRUE(NUVSiLaSectionEditor::ComputeTargetFrame(&pick, NUVMathPoint(0, 0, 100), m));
    const Frame f = Of(m);
    ExpectSound(f, leaf->IsA());
    if (leaf == plan.get()) {
      // Origin (1, 0, 0) turned a quarter about z, then moved by 10 along x.
      EXPECT_TRUE(f.o.IsEqual(NUVMathPoint(10, 1, 0), 1e-12)) << f.o.x << "," << f.o.y;
      EXPECT_TRUE(f.w.IsEqual(NUVMathVector(0, 0, 1), 1e-12));
      EXPECT_TRUE(f.u.IsEqual(NUVMathVector(-1, 1, 0) / std::sqrt(2.0), 1e-12));
    } else {
      EXPECT_TRUE(f.o.IsEqual(NUVMathPoint(10, 2, 0), 1e-12));
      EXPECT_TRUE(f.w.IsEqual(NUVMathVector(0, 1, 0), 1e-12));
    }
  }
  NUV4x4Matrix unused;
  EXPECT_FALSE(NUVSiLaSectionEditor::ComputeTargetFrame(nullptr, NUVMathPoint(), unused));
}

// ---- the editor on real parts ---------------------------------------------------------------

struct FaceOf;

class TargetPlacement : public EditorWindowTest {
 protected:
  // The editor open on file's products, the eye 50 mm in front of its face index (read into
  // face), the target mode on.
  void TargetFaceOf(const std::string& file, int index, FaceOf& face);
  void Load(const std::string& file) {
    NUVProductLoadResult r = NUVLoadProducts(doc_, file);
    ASSERT_EQ(r.status, S_OK) << r.message;
    for (const auto& root : r.roots) {
      ASSERT_EQ(NUVVisManager::GetVisManager()->AttachTo(NUVPathElement(root.get()),
                                                         main_->GetMain3DViewpoint()),
                S_OK);
      roots_.push_back(root);
    }
  }
  void TearDown() override {
    CloseEditor();
    for (const auto& r : roots_)
      NUVVisManager::GetVisManager()->DetachFrom(r.get(), main_->GetMain3DViewpoint());
    roots_.clear();
    EditorWindowTest::TearDown();
  }
  // The eye at distance along the outward normal n of point p, looking at it.
  void LookAt(const NUVMathPoint& p, const NUVMathVector& n, double distance) {
    NUV3DViewpoint* vp = main_->GetMain3DViewpoint();
    NUVMathVector up = std::fabs(n.z) < 0.9 ? NUVMathVector(0, 0, 1) : NUVMathVector(0, 1, 0);
    up = up - n * up.Dot(n);
    up.Normalize();
    vp->BeginModification();
    vp->SetProjectionType(NUV3DViewpoint::kConic);
    vp->SetSightDirection(-n);
    vp->SetUpDirection(up);
    vp->SetOrigin(p + n * distance);
    vp->SetFocusDistance(distance);
    vp->EndModification(0);
  }
  NUVMathPoint2D ScreenOf(const NUVMathPoint& p) {
    const NUVViewerSupport* s = main_->GetSupport();
    NUVMathPoint2D out;
    main_->GetMain3DViewpoint()->ComputePixelFromModel(p, s->width, s->height, s->pixelSize,
                                                       s->ratio, out);
    return NUVMathPoint2D(out.x / s->pixelSize, out.y / s->pixelSize);
  }
  int Click(const NUVMathPoint& p, int modifiers = 0) {
    NUVEventScope event;
    NUVPointerMove(main_.get(), ScreenOf(p), modifiers);
    return NUVPointerClick(main_.get(), ScreenOf(p), modifiers);
  }
  int Hover(const NUVMathPoint& p, int modifiers = 0) {
    NUVEventScope event;
    return NUVPointerMove(main_.get(), ScreenOf(p), modifiers);
  }
  bool TargetOn() { return Control("PositionTarget")->IsChecked(); }
  std::vector<NUVBaseUnknown_var> roots_;
};

struct FaceOf {
  TopoDS_Face face;
  NUVMathPoint point;    // a point inside the face
  NUVMathVector normal;  // the material's outward normal there
};

bool ReadFace(const std::string& file, int index, FaceOf& out) {
  TopoDS_Shape shape;
  if (file.size() > 5 && file.substr(file.size() - 5) == ".brep") {
    BRep_Builder b;
    if (!BRepTools::Read(shape, file.c_str(), b)) return false;
  } else {
    STEPControl_Reader r;
    if (r.ReadFile(file.c_str()) != IFSelect_RetDone) return false;
    r.TransferRoots();
    shape = r.OneShape();
  }
  TopTools_IndexedMapOfShape faces;
  TopExp::MapShapes(shape, TopAbs_FACE, faces);
  if (index < 1 || index > faces.Extent()) return false;
  out.face = TopoDS::Face(faces(index));
  BRepAdaptor_Surface s(out.face);
  BRepGProp_Face props(out.face);
  // The parameters nearest the middle of the face's range that lie inside the face.
  const double u0 = s.FirstUParameter(), u1 = s.LastUParameter();
  const double v0 = s.FirstVParameter(), v1 = s.LastVParameter();
  for (int k = 0; k < 400; ++k) {
    const double u = u0 + (u1 - u0) * (0.5 + 0.45 * ((k % 20) - 10) / 10.0);
    const double v = v0 + (v1 - v0) * (0.5 + 0.45 * ((k / 20) - 10) / 10.0);
    BRepClass_FaceClassifier inside(out.face, gp_Pnt2d(u, v), 1e-7);
    if (inside.State() != TopAbs_IN) continue;
    gp_Pnt p;
    gp_Vec n;
    props.Normal(u, v, p, n);
    n.Normalize();
    out.point = NUVMathPoint(p.X(), p.Y(), p.Z());
    out.normal = NUVMathVector(n.X(), n.Y(), n.Z());
    return true;
  }
  return false;
}

TEST_F(TargetPlacement, AClickOnAPlanarFacePutsThePlaneOnItAndEndsTheMode) {
  const std::string file = kOcc + "occ/Pump_TopCover.brep";
  Load(file);
  Open(0);
  FaceOf face;
  int planar = 0;
  for (int i = 1; i < 1000; ++i)
    if (ReadFace(file, i, face) && BRepAdaptor_Surface(face.face).GetType() == GeomAbs_Plane) {
      planar = i;
      break;
    }
  ASSERT_GT(planar, 0);
  LookAt(face.point, face.normal, 50);
  Set("PositionTarget", true);
  EXPECT_EQ(editor_->GetProductPathCount(), 1);
  const int saved = editor_->GetSavedPositionCount();
  ASSERT_EQ(Click(face.point), 1);
  const Frame f = PlaneFrame(plane_.get());
  ExpectSound(f, "planar");
  // The face's normal, away from the eye; the origin on the face.
  EXPECT_TRUE(f.w.IsEqual(-face.normal, 1e-4)) << f.w.x << "," << f.w.y << "," << f.w.z;
  const gp_Pln pln = BRepAdaptor_Surface(face.face).Plane();
  EXPECT_LT(pln.Distance(gp_Pnt(f.o.x, f.o.y, f.o.z)), 1e-3);
  EXPECT_LT((f.o - face.point).Norm(), 1.0);
  EXPECT_FALSE(TargetOn());
  EXPECT_EQ(editor_->GetProductPathCount(), 0) << "the selector left the products";
  EXPECT_EQ(editor_->GetSavedPositionCount(), saved + 1);
}

TEST_F(TargetPlacement, TheSelectorLiesOnTheRootsOncePerAttachmentAndComesOffWhole) {
  Load(kOcc + "occ/Pump_TopCover.brep");
  Load(kOcc + "occ/Pump_Nut.brep");
  Open(0);
  NUVVisManager* vm = NUVVisManager::GetVisManager();
  const int laid = vm->GetManipulatorOnPathCount();
  const int roots = static_cast<int>(roots_.size());
  ASSERT_EQ(roots, 2);
  for (int round = 0; round < 2; ++round) {
    editor_->AttachProductSelectors(1);
    editor_->AttachProductSelectors(1);  // only routes the notifications again
    EXPECT_EQ(editor_->GetProductPathCount(), roots) << round;
    EXPECT_EQ(vm->GetManipulatorOnPathCount(), laid + roots) << round;
    editor_->AttachProductSelectors(0);
    EXPECT_EQ(editor_->GetProductPathCount(), 0) << round;
    EXPECT_EQ(vm->GetManipulatorOnPathCount(), laid) << round;
  }
  // A new attachment after a removal lays fresh paths the pointer reaches.
  Set("PositionTarget", true);
  FaceOf face;
  ASSERT_TRUE(ReadFace(kOcc + "occ/Pump_TopCover.brep", 6, face));
  LookAt(face.point, face.normal, 50);
  EXPECT_EQ(Hover(face.point), 1);
  EXPECT_EQ(editor_->IsIndicatorHidden("TargetIndicateur"), 0) << "the target shows on hover";
  EXPECT_EQ(editor_->IsIndicatorHidden("Generatrice"), 0) << "a cylinder shows its generatrix";
  Set("PositionTarget", false);
  EXPECT_EQ(editor_->IsIndicatorHidden("TargetIndicateur"), 1);
  EXPECT_EQ(editor_->IsIndicatorHidden("Generatrice"), 1);
  EXPECT_EQ(vm->GetManipulatorOnPathCount(), laid);
}

// A process document: its compound container carries the selector too, added to the list once
// however often the mode is entered.
TEST_F(TargetPlacement, AProcessDocumentsCompoundContainerIsAddedOnce) {
  NUVDocument* process = NUVDocument::Create("NUVProcess", "Process");
  ASSERT_NE(process, nullptr);
  auto frm = NUVVar<NUVFrmEditor>::Adopt(new NUVFrmEditor(process));
  NUVFrmEditor::SetCurrentEditor(frm.get());
  Open(0);
  for (int round = 0; round < 3; ++round) {
    editor_->AttachProductSelectors(1);
    EXPECT_EQ(editor_->GetProductPathCount(), 1) << round;
    editor_->AttachProductSelectors(0);
  }
  CloseEditor();
  NUVFrmEditor::SetCurrentEditor(frm_.get());
  NUVDocumentServices::Remove(process);
}

TEST_F(TargetPlacement, TheSharedPlaneSymbolOfTheIndicatorsIsReleasedOnce) {
  Open(0);
  NUV3DBagRep* arrows[] = {editor_->GetIndicatorBag("TargetIndicateur"),
                           editor_->GetIndicatorBag("TargetIndicateur 1"),
                           editor_->GetIndicatorBag("TargetIndicateur 2")};
  ASSERT_NE(editor_->GetIndicatorBag("Generatrice"), nullptr);
  EXPECT_EQ(editor_->GetIndicatorBag("Nowhere"), nullptr);
  NUVRep* plan = nullptr;
  for (NUV3DBagRep* bag : arrows) {
    ASSERT_NE(bag, nullptr);
    ASSERT_EQ(bag->GetChildren()->size(), 2u);
    NUVRep* own = (*bag->GetChildren())[1];
    ASSERT_NE(dynamic_cast<NUV3DPlanRep*>(own), nullptr);
    if (plan) {
      EXPECT_EQ(own, plan) << "one plane symbol for the three arrows";
    }
    plan = own;
    EXPECT_EQ(bag->GetPickMode(), 1) << "indicators are not picked";
  }
  plan->AddRef();
  CloseEditor();
  EXPECT_EQ(plan->Release(), 0u) << "the test held the last reference: released once each";
}

struct BoxCase {
  const char* name;
  const char* file;
  int first, second;  // planar faces, each clicked seen along its outward normal
  enum { kThickness, kHeight, kUnchanged } gives;
};

// Two clicks of a box: a parallel face in front of the first gives the thickness, a
// perpendicular one the height (twice its distance), a parallel face behind the first nothing
// (no negative thickness reaches the plane); the mode ends after the second click.
TEST_F(TargetPlacement, ABoxTakesItsSizeFromASecondFace) {
  const BoxCase rows[] = {
      {"parallel in front", "occ/wedge_ok.brep", 4, 3, BoxCase::kThickness},
      {"perpendicular", "occ/wedge_ok.brep", 4, 5, BoxCase::kHeight},
      {"parallel opposite", "occ/Pump_TopCover.brep", 4, 8, BoxCase::kThickness},
      {"parallel behind", "occ/CrankArm.brep", 6, 1, BoxCase::kUnchanged},
  };
  plane_->SetSectionStyle(3);
  for (const BoxCase& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string file = kOcc + row.file;
    FaceOf a, b;
    ASSERT_TRUE(ReadFace(file, row.first, a));
    ASSERT_TRUE(ReadFace(file, row.second, b));
    Load(file);
    plane_->SetThickness(7, 1);
    plane_->SetHeight(300, 1);
    Open(0);
    Set("PositionTarget", true);
    LookAt(a.point, a.normal, 1);
    ASSERT_EQ(Click(a.point), 1);
    EXPECT_EQ(editor_->GetActiveTargetArrow(), 2);
    EXPECT_TRUE(TargetOn()) << "the first face keeps the mode on";
    const Frame first = PlaneFrame(plane_.get());
    ExpectSound(first, "first face");
    EXPECT_TRUE(first.w.IsEqual(-a.normal, 1e-6));
    LookAt(b.point, b.normal, 1);
    ASSERT_EQ(Click(b.point), 1);
    const Frame after = PlaneFrame(plane_.get());
    ExpectSound(after, "second face");
    const double d = (b.point - a.point).Dot(-a.normal);
    if (row.gives == BoxCase::kThickness) {
      EXPECT_NEAR(plane_->GetThickness(), d, 1e-3);
      EXPECT_NEAR(editor_->GetCommittedThickness(), d, 1e-3) << "the recorded size follows";
    } else if (row.gives == BoxCase::kHeight) {
      EXPECT_NEAR(plane_->GetHeight(), 2 * std::fabs((b.point - a.point).Dot(-b.normal)), 1e-3);
      EXPECT_DOUBLE_EQ(plane_->GetThickness(), 7);
      // Across the first face, its first direction along the second face's normal.
      EXPECT_TRUE(after.w.IsEqual(-a.normal, 1e-6));
      EXPECT_TRUE(after.u.IsEqual(-b.normal, 1e-6));
      EXPECT_TRUE(after.o.IsEqual(first.o, 1e-6));
    } else {
      EXPECT_LT(d, 0);
      EXPECT_DOUBLE_EQ(plane_->GetThickness(), 7);
      EXPECT_DOUBLE_EQ(plane_->GetHeight(), 300);
    }
    EXPECT_EQ(editor_->GetActiveTargetArrow(), 1);
    EXPECT_FALSE(TargetOn());
    CloseEditor();
    for (const auto& r : roots_)
      NUVVisManager::GetVisManager()->DetachFrom(r.get(), main_->GetMain3DViewpoint());
    roots_.clear();
  }
}

void TargetPlacement::TargetFaceOf(const std::string& file, int index, FaceOf& face) {
  ASSERT_TRUE(ReadFace(file, index, face));
  Load(file);
  Open(0);
  LookAt(face.point, face.normal, 50);
  Set("PositionTarget", true);
}

// With the modifier the plane follows the pointer over the face it was first seen on; the
// saved positions get one entry when the modifier is let go, not one per move.
TEST_F(TargetPlacement, TheModifierMovesThePlaneLiveAndSavesOnce) {
  FaceOf face;
  ASSERT_NO_FATAL_FAILURE(TargetFaceOf(kOcc + "occ/Pump_TopCover.brep", 6, face));
  const int saved = editor_->GetSavedPositionCount();
  const NUVMathVector side = face.normal.Cross(NUVMathVector(0, 1, 0)).GetNormalized();
  for (int i = 0; i < 30; ++i)
    ASSERT_EQ(Hover(face.point + side * (0.02 * i), NUVDeviceEvent::kControl), 1) << i;
  const Frame live = PlaneFrame(plane_.get());
  ExpectSound(live, "live");
  EXPECT_EQ(editor_->GetSavedPositionCount(), saved) << "nothing saved while moving";
  ASSERT_EQ(Hover(face.point), 1);  // the modifier let go: ignored but for the save
  EXPECT_EQ(editor_->GetSavedPositionCount(), saved + 1);
  const NUV4x4Matrix* last = editor_->GetSavedPosition(saved);
  ASSERT_NE(last, nullptr);
  EXPECT_TRUE(Of(*last).o.IsEqual(live.o, 1e-9));
  EXPECT_TRUE(TargetOn()) << "moving live does not end the mode";
}

struct CylinderCase {
  const char* file;
  int face;
};

class TargetCylinder : public TargetPlacement, public testing::WithParamInterface<CylinderCase> {};

TEST_P(TargetCylinder, AClickOnACylinderPutsThePlaneAcrossItsAxis) {
  const std::string file = kOcc + GetParam().file;
  FaceOf face;
  ASSERT_TRUE(ReadFace(file, GetParam().face, face));
  BRepAdaptor_Surface surface(face.face);
  ASSERT_EQ(surface.GetType(), GeomAbs_Cylinder);
  const gp_Cylinder cyl = surface.Cylinder();
  Load(file);
  Open(0);
  // Seen from the empty side of the wall: inside a bore, outside a boss.
  LookAt(face.point, face.normal, 0.8 * cyl.Radius());
  Set("PositionTarget", true);
  ASSERT_EQ(Click(face.point), 1);
  const Frame f = PlaneFrame(plane_.get());
  ExpectSound(f, "cylinder");
  const gp_Dir d = cyl.Axis().Direction();
  const NUVMathVector axis(d.X(), d.Y(), d.Z());
  EXPECT_NEAR(std::fabs(f.w.Dot(axis)), 1, 1e-3) << "normal along the axis";
  // The origin on the axis, at the pick's height; U radial towards the pick.
  const gp_Lin line(cyl.Axis());
  EXPECT_LT(line.Distance(gp_Pnt(f.o.x, f.o.y, f.o.z)), 2e-3 * cyl.Radius());
  EXPECT_NEAR((face.point - f.o).Dot(axis), 0, 0.05 * cyl.Radius());
  EXPECT_NEAR((face.point - f.o).Norm(), cyl.Radius(), 0.02 * cyl.Radius());
  EXPECT_NEAR(std::fabs(f.u.Dot(axis)), 0, 1e-3);
  EXPECT_FALSE(TargetOn());
}

INSTANTIATE_TEST_SUITE_P(Parts, TargetCylinder,
                         testing::Values(CylinderCase{"occ/Pump_TopCover.brep", 6},
                                         CylinderCase{"step/linkrods.step", 11},
                                         CylinderCase{"step/linkrods.step", 12}),
                         [](const auto& p) {
                           std::string n = std::string(p.param.file).substr(4);
                           for (char& c : n)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return n + "_face" + std::to_string(p.param.face);
                         });

}  // namespace

namespace {

NUVVar<NUVKeybdEvent> Key(int key, int modifiers, int type) {
  return NUVVar<NUVKeybdEvent>::Adopt(new NUVKeybdEvent(key, modifiers, type));
}

// Letting Ctrl go in the 3D viewer ends the live move as the next plain pointer event would:
// one position saved, and the next plain event is a hover again. Other keys change nothing;
// out of target mode the editor hears no keys.
TEST_F(TargetPlacement, LettingCtrlGoInTheViewerEndsTheLiveMove) {
  NUVVar<NUVKeybdEvent> letGo =
      Key(NUVKeybdEvent::kNoKey, NUVKeybdEvent::kControl, NUVKeybdEvent::kRelease);
  EXPECT_EQ(main_->KeyboardEvent(letGo.get()), 0) << "keys heard before the target mode";
  FaceOf face;
  ASSERT_NO_FATAL_FAILURE(TargetFaceOf(kOcc + "occ/Pump_TopCover.brep", 6, face));
  ASSERT_EQ(editor_->IsHearingViewerKeys(), 1);
  const int saved = editor_->GetSavedPositionCount();
  const NUVMathVector side = face.normal.Cross(NUVMathVector(0, 1, 0)).GetNormalized();
  for (int i = 0; i < 5; ++i)
    ASSERT_EQ(Hover(face.point + side * (0.02 * i), NUVDeviceEvent::kControl), 1) << i;
  const Frame live = PlaneFrame(plane_.get());
  // Not the pattern: Ctrl going down, another key, Shift let go.
  for (auto other : {Key(NUVKeybdEvent::kNoKey, NUVKeybdEvent::kControl, NUVKeybdEvent::kPress),
                     Key('a', NUVKeybdEvent::kControl, NUVKeybdEvent::kRelease),
                     Key(NUVKeybdEvent::kNoKey, NUVKeybdEvent::kShift, NUVKeybdEvent::kRelease)}) {
    NUVEventScope event;
    EXPECT_EQ(main_->KeyboardEvent(other.get()), 1);
  }
  EXPECT_EQ(editor_->GetSavedPositionCount(), saved) << "a key that is not Ctrl let go saved";
  {
    NUVEventScope event;
    EXPECT_EQ(main_->KeyboardEvent(letGo.get()), 1);
  }
  EXPECT_EQ(editor_->GetSavedPositionCount(), saved + 1);
  const NUV4x4Matrix* last = editor_->GetSavedPosition(saved);
  ASSERT_NE(last, nullptr);
  EXPECT_TRUE(Of(*last).o.IsEqual(live.o, 1e-9));
  // The live move ended with the key: the next plain event saves no second position.
  ASSERT_EQ(Hover(face.point), 1);
  EXPECT_EQ(editor_->GetSavedPositionCount(), saved + 1);
  Set("PositionTarget", false);
  EXPECT_EQ(editor_->IsHearingViewerKeys(), 0);
  EXPECT_EQ(main_->KeyboardEvent(letGo.get()), 0);
}

}  // namespace
