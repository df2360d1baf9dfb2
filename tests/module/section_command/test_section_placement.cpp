// Placement of the section plane by picked geometry and the geometry acquisition filter.
#include <gtest/gtest.h>

#include <BRepAdaptor_Surface.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepTools.hxx>
#include <BRep_Builder.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <gp_Ax2.hxx>
#include <gp_Cylinder.hxx>
#include <gp_Pln.hxx>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "NUV3DBagRep.h"
#include "NUV3DSimpleReps.h"
#include "NUVDlgControls.h"
#include "NUVDlgDialog.h"
#include "NUVDlgDriver.h"
#include "NUVFrmLayout.h"
#include "NUVIMeasurable.h"
#include "NUVIMovable.h"
#include "NUVMathLine.h"
#include "NUVMeasureShapes.h"
#include "NUVMsgCatalog.h"
#include "NUVOrvSectioningGlobals.h"
#include "NUVProductPaths.h"
#include "NUVSiLaSectionCommand.h"
#include "NUVSiLaSectionEditor.h"
#include "NUVSiLaSectionGeomFilter.h"
#include "NUVSiLaSectionVisuServices.h"
#include "NUVStateCommand.h"
#include "NUVViewer.h"
#include "nuv/import/OcctShape.h"
#include "section_fixture.h"

namespace {

using nuv_test::SectionTest;
using Kind = NUVMeasureGeometry::Kind;

// Only kind and origin are set here; the other fields keep whatever defaults NUVMeasureGeometry
// gives them, so a consumer must look at kind before it reads anything else.
NUVMeasureGeometry Point(double x, double y, double z) {
  NUVMeasureGeometry g;
  g.kind = Kind::kPoint;
  g.origin = NUVMathPoint(x, y, z);
  return g;
}
// The direction is scaled to unit length, so d must not be zero. Unit length matters to the
// expected values further down: a line stands for its origin and the point one unit along it, so
// {10, 0, 0} and {1, 0, 0} describe the same pick. The length is kept apart and matters to the
// preview.
NUVMeasureGeometry Line(NUVMathPoint o, NUVMathVector d, double length = 10.0) {
  NUVMeasureGeometry g;
  g.kind = Kind::kLine;
  g.origin = o;
  g.direction = d / d.Norm();
  g.length = length;
  return g;
}
// Shared by the circle, cylinder, cone and sphere rows. A radius of -1 stands for one that was not
// measured, and it is passed through untouched so that the filter has to deal with it.
NUVMeasureGeometry Axial(Kind kind, NUVMathPoint o, NUVMathVector d, double radius) {
  NUVMeasureGeometry g;
  g.kind = kind;
  g.origin = o;
  g.direction = d / d.Norm();
  g.radius = radius;
  return g;
}
// The normal is first x second, so swapping u and v turns the face over. Both are scaled to unit
// length but not made square to each other: callers must pass perpendicular vectors, or direction
// comes out shorter than 1.
NUVMeasureGeometry PlaneFace(NUVMathPoint o, NUVMathVector u, NUVMathVector v) {
  NUVMeasureGeometry g;
  g.kind = Kind::kPlane;
  g.origin = o;
  g.first = u / u.Norm();
  g.second = v / v.Norm();
  g.direction = g.first.Cross(g.second);
  return g;
}
// A plane along the world's x and y with its kind replaced, so the third direction comes out as
// +z.
NUVMeasureGeometry AxisSys(NUVMathPoint o) {
  NUVMeasureGeometry g = PlaneFace(o, {1, 0, 0}, {0, 1, 0});
  g.kind = Kind::kAxisSystem;
  return g;
}
// For kinds whose handling needs no measured values: origin, directions and sizes stay at their
// defaults.
NUVMeasureGeometry Bare(Kind kind) {
  NUVMeasureGeometry g;
  g.kind = kind;
  return g;
}

// The plane's frame: right-handed and orthonormal.
void ExpectSoundFrame(const NUVMathAxis& a) {
  // References into a, which outlives them because the caller's axis lives through the call.
  const NUVMathVector &u = a.GetFirstDirection(), &v = a.GetSecondDirection(),
                      &w = a.GetThirdDirection();
  EXPECT_NEAR(u.Norm(), 1.0, 1e-9);
  EXPECT_NEAR(v.Norm(), 1.0, 1e-9);
  EXPECT_NEAR(w.Norm(), 1.0, 1e-9);
  EXPECT_NEAR(u.Dot(v), 0.0, 1e-9);
  EXPECT_NEAR(u.Dot(w), 0.0, 1e-9);
  // The triple product is +1 for a right-handed frame and -1 for a left-handed one, so this
  // catches a flipped third direction that the length and angle checks would let through. It also
  // covers v against w: with u and v already square, a unit w can reach 1 only by lying along u x
  // v.
  EXPECT_NEAR(u.Cross(v).Dot(w), 1.0, 1e-9);
}

// Gives each test a current layout, an editor on the document of the base fixture, and a window
// with a viewer, then drives the section command through its dialog and its selection agent. The
// usual path is StartPlacement, then Pick for each geometry, then State and PlaneAxis to see what
// came of it. Commands are global while they run, so TearDown has to end them before the objects
// they work on go away.
class PlacementTest : public SectionTest {
 protected:
  void SetUp() override {
    // The base comes first because the editor below is built on its doc_.
    SectionTest::SetUp();
    // Adopt takes over the reference that new created. Building a NUVVar from a raw pointer adds
    // one of its own instead, which is why other places in these tests pair it with a Release.
    layout_ = NUVVar<NUVFrmLayout>::Adopt(new NUVFrmLayout());
    layout_->SetCurrent();
    editor_ = NUVVar<NUVFrmEditor>::Adopt(new NUVFrmEditor(doc_));
    NUVFrmEditor::SetCurrentEditor(editor_.get());
    viewer_ = NUVVar<NUV3DViewer>::Adopt(new NUV3DViewer("Main3D", 400, 300));
    window_ = NUVVar<NUVFrmNavigGraphicWindow>::Adopt(
        new NUVFrmNavigGraphicWindow("MainWindow", editor_.get()));
    window_->SetViewer(viewer_.get());
    layout_->AddWindow(window_.get());
    // Shown messages are kept globally, so warnings left by an earlier test would otherwise be
    // read as this one's.
    NUVDlgNotify::ClearShownMessages();
  }
  void TearDown() override {
    // Each request has to take the command out of GetRunning, or this loop would not end. The
    // empty event scope after it gives the delayed destructions an event to finish in, while
    // editor, viewer and window still exist.
    while (NUVSiLaSectionCommand* c = NUVSiLaSectionCommand::GetRunning())
      c->RequestDelayedDestruction();
    { NUVEventScope end; }
    // These are the test's own references to the commands; they go before the editor and the
    // viewer do.
    watched_.clear();
    NUVFrmEditor::SetCurrentEditor(nullptr);
    // The current plane and result are globals. Clearing them keeps one test's section from
    // reaching into the next and lets go of it before the document is torn down.
    CurrentSectionPlane = nullptr;
    CurrentSectionResult = nullptr;
    // Released in the reverse order of SetUp: the window was built on the editor and holds the
    // viewer, and the layout lists the window.
    window_ = nullptr;
    viewer_ = nullptr;
    editor_ = nullptr;
    layout_ = nullptr;
    SectionTest::TearDown();
  }
  // Creates the command by name, as the application would, and returns null after a recorded
  // failure if the name gives something else.
  NUVSiLaSectionCommand* Run() {
    NUVBaseUnknown* made = NUVCreateCommandByName("NUVSiLaSectionCommand", nullptr);
    auto* cmd = dynamic_cast<NUVSiLaSectionCommand*>(made);
    EXPECT_NE(cmd, nullptr);
    if (!cmd) return nullptr;
    // Held before Start, so that the pointer handed to the test stays valid even when the command
    // ends itself. The Cancel test relies on this when it asks an ended command for IsEnded.
    watched_.emplace_back(cmd);
    cmd->Start();
    return cmd;
  }
  // Starts a new section and switches "Position3Points" on.
  NUVSiLaSectionCommand* StartPlacement() {
    // A null return covers a command that could not be made as well as one that opened no editor,
    // so callers assert on the pointer before using it.
    NUVSiLaSectionCommand* cmd = Run();
    if (!cmd || !cmd->GetEditor()) return nullptr;
    EXPECT_EQ(
        NUVDlgDriver::SetValue(NUVDlgDriver::Find(cmd->GetEditor(), "Position3Points"), "on", 1),
        S_OK)
        << NUVDlgDriver::GetLastError();
    EXPECT_NE(cmd->GetFirstSelectionAgent(), nullptr);
    return cmd;
  }
  static NUVIMeasurableInContext_var Element(const NUVMeasureGeometry& g,
                                             NUVBaseUnknown* product = nullptr) {
    // The path element is owned here and freed on return, so it serves only to build the element.
    // Without a product the path is null and the geometry is taken in world coordinates.
    std::unique_ptr<NUVPathElement> path(product ? GetPathElemFromProduct(product) : nullptr);
    return NUVMakeMeasurableElement(g, path.get());
  }
  // Returns what the agent answers, which is not whether the placement accepted the geometry: a
  // pick refused with a warning still returns true. Tests tell the two apart by the shown messages
  // and the state.
  static bool Pick(NUVSiLaSectionCommand* cmd, const NUVMeasureGeometry& g,
                   NUVBaseUnknown* product = nullptr) {
    NUVIMeasurableInContext_var e = Element(g, product);
    EXPECT_TRUE(e);
    // The pick runs inside its own event, which closes when the function returns. The caller
    // therefore reads state, marks and messages after the event is over.
    NUVEventScope event;
    return cmd->GetFirstSelectionAgent()->Pick(e.get());
  }
  static std::string LastWarning() {
    // Empty when nothing was shown, so comparing it with an expected warning also fails when the
    // warning did not appear at all.
    const auto& shown = NUVDlgNotify::GetShownMessages();
    return shown.empty() ? "" : shown.back().text;
  }
  // The text a warning of key shows.
  static std::string Warning(const char* key) {
    NUVMsgCatalog c("NUVSiLaSectionEditor");
    // Falls back to the key when the catalog has no such message, so the comparison still has a
    // readable text to work with.
    return c.HasMsg(key) ? c.GetCatalogMsg(key).str() : key;
  }
  // A command without a marker bag counts as 0 just like one with an empty bag. Tests that care
  // about the difference check GetPickMarkers itself.
  static std::size_t Marks(NUVSiLaSectionCommand* cmd) {
    NUV3DBagRep* bag = cmd->GetPickMarkers();
    return bag && bag->GetChildren() ? bag->GetChildren()->size() : 0u;
  }
  static std::string State(NUVSiLaSectionCommand* cmd) {
    return cmd->GetCurrentState() ? cmd->GetCurrentState()->GetName().str() : "";
  }
  // The plane's frame now.
  static NUVMathAxis PlaneAxis(NUVSiLaSectionCommand* cmd) {
    // GetPosition hands over an allocated axis, so it is owned here and returned by value. If
    // there is none, the result is a default axis.
    std::unique_ptr<NUVMathAxis> a(cmd->GetPlane()->GetPosition());
    return a ? *a : NUVMathAxis();
  }
  // A product placed by t under father (null: a root).
  NUVIProduct_var Placed(const char* name, NUVIProduct* father, const NUVMathTransformation& t) {
    // The position t is relative to the father. The product gets an empty bag as its shape,
    // because these tests need its place in the tree and not its geometry: what is picked comes
    // from the elements.
    NUVIProduct_var p = NUVProductServices::CreateProduct(doc_, name, father);
    EXPECT_TRUE(p);
    if (!p) return p;
    auto bag = NUVVar<NUV3DBagRep>::Adopt(new NUV3DBagRep());
    NUVProductServices::SetShape(p.get(), bag.get());
    NUVIMovable_var move(p.get());
    EXPECT_TRUE(move);
    if (move) {
      EXPECT_EQ(move->SetPosition(t), S_OK);
    }
    return p;
  }

  NUVVar<NUVFrmLayout> layout_;
  NUVVar<NUVFrmEditor> editor_;
  NUVVar<NUV3DViewer> viewer_;
  NUVVar<NUVFrmNavigGraphicWindow> window_;
  // References to the commands started by Run, kept until TearDown.
  std::vector<NUVVar<NUVSiLaSectionCommand>> watched_;
};

// ---- The filter, by the picked element's kind ------------------------------------------------

struct FilterCase {
  const char* name;
  NUVMeasureGeometry geometry;
  // What Test must return. Refusal does not mean the default cursor: the curve row is refused and
  // still expects the curve's own cursor.
  bool accepted;
  const char* previewClass;  // null: no preview
  double previewLength;      // line previews: the segment's length
  // The name looked up through CursorFor, checked for accepted and refused rows alike.
  const char* cursorType;
};

// Each row runs as a test of its own with a fresh SetUp, so previews and cursors do not carry over
// from one row to the next.
class FilterTable : public PlacementTest, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(FilterTable, AcceptsByKindWithItsCursorAndPreview) {
  const FilterCase& c = GetParam();
  auto filter = NUVVar<NUVSiLaSectionGeomFilter>::Adopt(new NUVSiLaSectionGeomFilter());
  auto agent = NUVVar<NUVPathElementAgent>::Adopt(new NUVPathElementAgent("FirstSelection"));
  NUVIMeasurableInContext_var e = Element(c.geometry);
  ASSERT_TRUE(e) << c.name;
  // Compared as a difference, so the check holds whatever the viewpoint already contains.
  const std::size_t before = viewer_->GetMain3DViewpoint()->GetReps().size();
  EXPECT_EQ(filter->Test(agent.get(), e.get()), c.accepted) << c.name;
  EXPECT_EQ(agent->GetPreselectionCursor(), NUVSiLaSectionGeomFilter::CursorFor(c.cursorType))
      << c.name;
  // The cursor is a text of 32 rows with 32 characters each, 32 * 32 = 1024, without line ends.
  EXPECT_EQ(agent->GetPreselectionCursor().size(), 1024u);
  NUVRep* preview = filter->GetPreviewRep();
  // Without a preview, nothing may be left in the viewpoint either. This covers refused rows and
  // also surfaces and volumes, which are accepted but show nothing.
  if (!c.previewClass) {
    EXPECT_EQ(preview, nullptr) << c.name;
    EXPECT_EQ(viewer_->GetMain3DViewpoint()->GetReps().size(), before) << c.name;
    return;
  }
  ASSERT_NE(preview, nullptr) << c.name;
  EXPECT_STREQ(preview->IsA(), c.previewClass) << c.name;
  EXPECT_EQ(preview->GetGraphicAttributeSet().GetWord(0), 0xFD040401u);
  EXPECT_EQ(viewer_->GetMain3DViewpoint()->GetReps().size(), before + 1) << c.name;
  if (auto* line = dynamic_cast<NUV3DLineRep*>(preview)) {
    // The line rep gives its ends as single-precision points, so the length is compared to 1e-4
    // and not to the 1e-9 used for placements.
    NUVMathPointf a, b;
    line->GetPoints(a, b);
    const NUVMathVector d(b.x - a.x, b.y - a.y, b.z - a.z);
    EXPECT_NEAR(d.Norm(), c.previewLength, 1e-4) << c.name;
    EXPECT_TRUE(std::isfinite(d.Norm()));
  }
  filter->RemovePreview();
  EXPECT_EQ(viewer_->GetMain3DViewpoint()->GetReps().size(), before);
  EXPECT_EQ(filter->GetPreviewRep(), preview);  // the command may still take it
}

// The line of length 10 and the circle of radius 10 both show a segment of 30, three times their
// size. The cylinder of radius 3 and the cone without a measured radius both show 400, so that
// length does not follow the radius, and a radius of -1 refuses a circle but not a cone.
const FilterCase kFilterCases[] = {
    {"point", Point(1, 2, 3), true, "NUV3DPointRep", 0, "NUVIMeasurablePoint"},
    {"line", Line({0, 0, 0}, {1, 0, 0}, 10), true, "NUV3DLineRep", 30, "NUVIMeasurableLine"},
    {"circle", Axial(Kind::kCircle, {0, 0, 0}, {0, 0, 1}, 10), true, "NUV3DLineRep", 30,
     "NUVIMeasurableCircle"},
    // A circle whose radius was not measured shows no made-up axis: refused.
    {"circle without radius", Axial(Kind::kCircle, {0, 0, 0}, {0, 0, 1}, -1), false, nullptr, 0,
     "NUVIMeasurableCircle"},
    {"cylinder", Axial(Kind::kCylinder, {5, 5, 0}, {0, 1, 0}, 3), true, "NUV3DLineRep", 400,
     "NUVIMeasurableCylinder"},
    {"cone", Axial(Kind::kCone, {5, 5, 0}, {0, 1, 0}, -1), true, "NUV3DLineRep", 400,
     "NUVIMeasurableCone"},
    {"sphere", Axial(Kind::kSphere, {5, 5, 0}, {0, 0, 1}, 2), true, "NUV3DPointRep", 0,
     "NUVIMeasurableSphere"},
    {"plane", PlaneFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0}), true, "NUV3DPlanRep", 0,
     "NUVIMeasurablePlane"},
    {"axis system", AxisSys({0, 0, 0}), true, "NUV3DAxisRep", 0, "NUVIMeasurableAxisSystem"},
    {"surface", Bare(Kind::kSurface), true, nullptr, 0, "NUVIMeasurableSurface"},
    {"volume", Bare(Kind::kVolume), true, nullptr, 0, "NUVIMeasurableVolume"},
    // The curve cursor is shown, but a curve cannot place a plane.
    {"curve", Bare(Kind::kCurve), false, nullptr, 0, "NUVIMeasurableCurve"},
};
INSTANTIATE_TEST_SUITE_P(Kinds, FilterTable, ::testing::ValuesIn(kFilterCases));

TEST_F(PlacementTest, FilterPreviewsBelongToTheLastCandidateOnly) {
  auto filter = NUVVar<NUVSiLaSectionGeomFilter>::Adopt(new NUVSiLaSectionGeomFilter());
  auto agent = NUVVar<NUVPathElementAgent>::Adopt(new NUVPathElementAgent("FirstSelection"));
  NUVIMeasurableInContext_var point = Element(Point(1, 2, 3));
  NUVIMeasurableInContext_var surface = Element(Bare(Kind::kSurface));
  ASSERT_TRUE(filter->Test(agent.get(), point.get()));
  NUVVar<NUVRep> kept(filter->GetPreviewRep());  // a command keeping the mark
  ASSERT_TRUE(kept);
  // Taken while the filter still shows the point, so the count includes kept, the filter's own
  // reference and the one from the bag in the viewer. The last two must be gone after the next
  // candidate, which is the drop of 2 checked below.
  const uint32_t held = kept->RefCount();
  ASSERT_TRUE(filter->Test(agent.get(), surface.get()));
  // The surface has no preview: the point's is not handed out for it.
  EXPECT_EQ(filter->GetPreviewRep(), nullptr);
  EXPECT_FALSE(filter->IsPreviewShown());
  // The kept preview outlived the filter's bag.
  EXPECT_EQ(kept->RefCount(), held - 2);
  EXPECT_STREQ(kept->IsA(), "NUV3DPointRep");
  // Not an element at all.
  NUVVar<NUVBaseUnknown> other(new NUVBaseUnknown());
  // The variable took its own reference, so the one from new is given back here and other is the
  // sole owner.
  other->Release();
  EXPECT_FALSE(filter->Test(agent.get(), other.get()));
}

// An element whose cylinder answers an axis of no direction (two equal axis points).
class DegenerateCylinder : public NUVIMeasurableCylinder {
 public:
  HRESULT GetAxis(double a[3], double b[3], double c[3]) override {
    // All three points become (1, 1, 1), so any difference between them is the zero vector and
    // scaling it to unit length would divide by zero. The call still reports S_OK: the return code
    // gives the filter no hint.
    for (int i = 0; i < 3; ++i) a[i] = b[i] = c[i] = 1.0;
    return S_OK;
  }
  HRESULT GetRadius(double& r) override {
    // A usable radius, so the missing direction is the one thing left to refuse.
    r = 2.0;
    return S_OK;
  }
};
// Claims to be a cylinder and hands out the degenerate one. The context axis is ignored, because
// no position can give a direction to a zero vector. The using declaration brings back the base
// class's other GetGeometryInContext overloads, which the override would hide.
class DegenerateElement : public NUVIMeasurableInContext {
 public:
  NUVString GetMeasurableType() override { return "NUVIMeasurableCylinder"; }
  void SetContextAxis(const NUVMathAxis&) override {}
  NUVMathAxis GetContextAxis() override { return NUVMathAxis(); }
  HRESULT GetGeometryInContext(const NUVMathAxis&, NUVIMeasurable_var& out) override {
    auto* c = new DegenerateCylinder();
    out = NUVIMeasurable_var(static_cast<NUVBaseUnknown*>(c));
    // out holds its own reference by now, so giving back the one from new leaves the caller as the
    // owner.
    c->Release();
    return S_OK;
  }
  using NUVIMeasurableInContext::GetGeometryInContext;
};

// A cylinder without axis direction shows no line through NaN points: it is refused.
TEST_F(PlacementTest, FilterRefusesACylinderWithoutDirection) {
  auto filter = NUVVar<NUVSiLaSectionGeomFilter>::Adopt(new NUVSiLaSectionGeomFilter());
  auto agent = NUVVar<NUVPathElementAgent>::Adopt(new NUVPathElementAgent("FirstSelection"));
  auto e = NUVVar<DegenerateElement>::Adopt(new DegenerateElement());
  EXPECT_FALSE(filter->Test(agent.get(), e.get()));
  EXPECT_EQ(filter->GetPreviewRep(), nullptr);
  EXPECT_FALSE(filter->IsPreviewShown());
}

// The point cursor as drawn for the users: the arrow, then a cross at the lower right.
TEST(GeomFilterCursor, PointCursorRows) {
  const std::string& c = NUVSiLaSectionGeomFilter::CursorFor("NUVIMeasurablePoint");
  ASSERT_EQ(c.size(), 1024u);
  // Rows count from 1: row(1) starts at character 0 and row(18) at 32 * 17 = 544.
  auto row = [&c](int n) { return c.substr(std::size_t(32 * (n - 1)), 32); };
  EXPECT_EQ(row(1), "**                              ");
  EXPECT_EQ(row(11), "*......*****                    ");
  EXPECT_EQ(row(17), "      *..*                      ");
  EXPECT_EQ(row(18), "       *..*   *     *           ");
  EXPECT_EQ(row(21), "               *...*            ");
  EXPECT_EQ(row(24), "              *     *           ");
  EXPECT_EQ(row(32), std::string(32, ' '));
  // Every other kind draws its own symbol beside the same arrow; unknown names the question mark.
  const std::string& unknown = NUVSiLaSectionGeomFilter::CursorFor("NUVIMeasurableNothing");
  // The first 17 rows, 544 characters, hold the arrow and have to match exactly; the symbols may
  // differ from row 18 on. Both cursors are held by reference at the same time, so each name needs
  // a string of its own: one reused buffer would make the inequality below fail.
  EXPECT_EQ(unknown.substr(0, 17 * 32), c.substr(0, 17 * 32));
  EXPECT_NE(unknown, c);
  EXPECT_NE(NUVSiLaSectionGeomFilter::CursorFor("NUVIMeasurableLine"), c);
}

// ---- Placement tables ------------------------------------------------------------------------

struct PickStep {
  // Not explicit, so that a table row can write {Point(0, 0, 0)} for a pick that is taken and add
  // a key for one that is refused.
  PickStep(const NUVMeasureGeometry& g, const char* r = nullptr) : geometry(g), refusal(r) {}
  NUVMeasureGeometry geometry;
  const char* refusal;  // the warning's key, or null when the pick is taken
};

// For a case that does not end in a placement the origin and normal are left at their defaults and
// are not looked at.
struct PlacementCase {
  PlacementCase(const char* n, std::vector<PickStep> p, bool done, NUVMathPoint o = {},
                NUVMathVector w = {})
      : name(n), picks(std::move(p)), placed(done), origin(o), normal(w) {}
  const char* name;
  std::vector<PickStep> picks;
  // After the last pick: placed (the plane's axis below), or still waiting for picks.
  bool placed;
  // The mean of the three points that span the plane. For the point (0, 0, 5) followed by the x
  // axis these are (0, 0, 5), (0, 0, 0) and (1, 0, 0), which gives (1/3, 0, 5/3).
  NUVMathPoint origin;
  // With the spanning points P1, P2, P3 in order, the sign follows (P3 - P1) x (P2 - P1). For (0,
  // 0, 0), (10, 0, 0), (0, 10, 0) that is (0, 10, 0) x (10, 0, 0), pointing along -z. A planar
  // face is different: it keeps its own first x second.
  NUVMathVector normal;  // unit, sign included
};

class PlacementTable : public PlacementTest, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(PlacementTable, PicksPlaceThePlaneOnTheirPlane) {
  const PlacementCase& c = GetParam();
  NUVSiLaSectionCommand* cmd = StartPlacement();
  ASSERT_NE(cmd, nullptr);
  ASSERT_EQ(State(cmd), "position3PointState1");
  for (const PickStep& p : c.picks) {
    // Cleared before each pick, so that a warning found afterwards belongs to this pick and an
    // empty list means it was taken quietly.
    NUVDlgNotify::ClearShownMessages();
    const std::string before = State(cmd);
    // True for refused picks as well: the agent delivers the element and the refusal happens in
    // the command behind it.
    EXPECT_TRUE(Pick(cmd, p.geometry)) << c.name;
    if (p.refusal) {
      EXPECT_EQ(LastWarning(), Warning(p.refusal)) << c.name;
      EXPECT_EQ(State(cmd), before) << c.name;  // a refused pick changes nothing
    } else {
      EXPECT_TRUE(NUVDlgNotify::GetShownMessages().empty()) << c.name << ": " << LastWarning();
    }
  }
  if (!c.placed) {
    // Covers cases that stop early and cases whose last pick was refused: in both the command must
    // still be in one of its position states.
    EXPECT_NE(State(cmd), "state0") << c.name;
    return;
  }
  ASSERT_EQ(State(cmd), "state0") << c.name;
  const NUVMathAxis axis = PlaneAxis(cmd);
  ExpectSoundFrame(axis);
  // The third direction is the plane's normal, compared by component so that a turned normal
  // fails.
  const NUVMathVector n = axis.GetThirdDirection();
  EXPECT_NEAR(n.x, c.normal.x, 1e-9) << c.name;
  EXPECT_NEAR(n.y, c.normal.y, 1e-9) << c.name;
  EXPECT_NEAR(n.z, c.normal.z, 1e-9) << c.name;
  // Grows with the distance from the world's origin, because rounding does too. The huge
  // triangle's centre is about 471,405 away, giving about 4.7e-4, while the tiny one stays at the
  // floor of 1e-9.
  const double tol = 1e-9 * std::max(1.0, NUVMathVector(c.origin.x, c.origin.y, c.origin.z).Norm());
  EXPECT_NEAR(axis.GetOrigin().x, c.origin.x, tol) << c.name;
  EXPECT_NEAR(axis.GetOrigin().y, c.origin.y, tol) << c.name;
  EXPECT_NEAR(axis.GetOrigin().z, c.origin.z, tol) << c.name;
  // The placement ends the mode: no pick kept, the marks gone, the button off.
  EXPECT_EQ(cmd->GetPickType(1), -1);
  EXPECT_EQ(cmd->GetPickMarkers(), nullptr);
  auto* check = dynamic_cast<NUVDlgStateControl*>(cmd->GetEditor()->FindDialog("Position3Points"));
  ASSERT_NE(check, nullptr);
  EXPECT_FALSE(check->IsChecked());
}

// The mean of 0, 10 and 0, the coordinate of the first case's centre in both x and y.
const double kThird = 10.0 / 3.0;
// A line counts as two points, its origin and the point one unit along it. As a second line it
// adds one point that is off the first: for the line from (5, 0, 0) along y this is (5, 1, 0), so
// the centre is (0 + 1 + 5) / 3 = 2 in x and 1/3 in y. From (3, -1, 0) along y the unit point (3,
// 0, 0) lies on the first line, so the origin is used and the centre is (4/3, -1/3, 0). A refused
// pick keeps its place open, so its case ends unplaced.
const PlacementCase kPlacementCases[] = {
    {"three points",
     {{Point(0, 0, 0)}, {Point(10, 0, 0)}, {Point(0, 10, 0)}},
     true,
     {kThird, kThird, 0},
     {0, 0, -1}},
    {"points 1e-6 apart", {{Point(0, 0, 0)}, {Point(1e-6, 0, 0), "ErreurPointSame"}}, false},
    {"points 1e-4 apart", {{Point(0, 0, 0)}, {Point(1e-4, 0, 0)}}, false},
    {"three collinear points",
     {{Point(0, 0, 0)}, {Point(10, 0, 0)}, {Point(20, 0, 0), "ErreurPointLineaire"}},
     false},
    {"point on the line picked first",
     {{Line({0, 0, 0}, {1, 0, 0})}, {Point(5, 0, 0), "ErreurPointLineaire"}},
     false},
    {"line through the point picked first",
     {{Point(3, 0, 0)}, {Line({0, 0, 0}, {1, 0, 0}), "ErreurLignePointLineaire"}},
     false},
    {"point then line",
     {{Point(0, 0, 5)}, {Line({0, 0, 0}, {1, 0, 0})}},
     true,
     {1.0 / 3.0, 0, 5.0 / 3.0},
     {0, 1, 0}},
    {"parallel lines 1e-6 apart",
     {{Line({0, 0, 0}, {1, 0, 0})}, {Line({0, 1e-6, 0}, {1, 0, 0}), "ErreurVectIdentical"}},
     false},
    {"parallel lines 1 mm apart",
     {{Line({0, 0, 0}, {1, 0, 0})}, {Line({0, 1, 0}, {1, 0, 0})}},
     true,
     {1.0 / 3.0, 1.0 / 3.0, 0},
     {0, 0, -1}},
    // Lines that cross are coplanar.
    {"crossing lines",
     {{Line({0, 0, 0}, {1, 0, 0})}, {Line({5, 0, 0}, {0, 1, 0})}},
     true,
     {2.0, 1.0 / 3.0, 0},
     {0, 0, -1}},
    {"crossing lines from the crossing",
     {{Line({0, 0, 0}, {1, 0, 0})}, {Line({0, 0, 0}, {0, 0, 1})}},
     true,
     {1.0 / 3.0, 0, 1.0 / 3.0},
     {0, 1, 0}},
    // The second line's second point lies on the first line: the lines still cross.
    {"crossing lines, the second pointing at the first",
     {{Line({0, 0, 0}, {1, 0, 0})}, {Line({3, -1, 0}, {0, 1, 0})}},
     true,
     {4.0 / 3.0, -1.0 / 3.0, 0},
     {0, 0, 1}},
    {"skew lines",
     {{Line({0, 0, 0}, {1, 0, 0})}, {Line({0, 0, 1}, {0, 1, 0}), "ErreurVectNonCopl"}},
     false},
    {"point, point, line",
     {{Point(0, 0, 0)}, {Point(10, 0, 0)}, {Line({0, 0, 7}, {1, 0, 0})}},
     true,
     {10.0 / 3.0, 0, 7.0 / 3.0},
     {0, 1, 0}},
    // Sizes far from the millimetre: the checks scale with the picks.
    {"tiny triangle",
     {{Point(0, 0, 0)}, {Point(1e-3, 0, 0)}, {Point(0, 1e-3, 0)}},
     true,
     {1e-3 / 3, 1e-3 / 3, 0},
     {0, 0, -1}},
    {"huge triangle",
     {{Point(1e6, 0, 0)}, {Point(0, 0, 0)}, {Point(0, 1e6, 0)}},
     true,
     {1e6 / 3, 1e6 / 3, 0},
     {0, 0, 1}},
    {"planar face",
     {{PlaneFace({1, 2, 3}, {0, 1, 0}, {0, 0, 1})}},
     true,
     {1, 2 + 1.0 / 3.0, 3 + 1.0 / 3.0},
     {1, 0, 0}},
    {"cylinder axis and a point",
     {{Axial(Kind::kCylinder, {0, 0, 0}, {0, 0, 1}, 4)}, {Point(0, 6, 0)}},
     true,
     {0, 2, 1.0 / 3.0},
     {1, 0, 0}},
};
INSTANTIATE_TEST_SUITE_P(Picks, PlacementTable, ::testing::ValuesIn(kPlacementCases));

// ---- Context: nested products ----------------------------------------------------------------

// A product turned a quarter about z under one moved 100 along x: its points reach the world as
// M_parent * M_child * p, for the preview and the placement alike.
TEST_F(PlacementTest, NestedProductsPlaceByTheComposedPosition) {
  // The order of the two positions shows in the numbers: (10, 0, 0) turned and then moved gives
  // (100, 10, 0), while moved and then turned would give (0, 110, 0).
  NUVIProduct_var parent =
      Placed("Moved", nullptr, NUVMathTransformation(NUVMathVector(100, 0, 0)));
  NUVIProduct_var child =
      Placed("Turned", parent.get(),
             NUVMathTransformation(std::acos(-1.0) / 2,
                                   NUVMathLine(NUVMathPoint(0, 0, 0), NUVMathVector(0, 0, 1))));
  ASSERT_TRUE(parent && child);
  NUVSiLaSectionCommand* cmd = StartPlacement();
  ASSERT_NE(cmd, nullptr);
  ASSERT_NE(cmd->GetGeometryFilter(), nullptr);

  // The preview of a pick sits where the pick is placed.
  NUVIMeasurableInContext_var e = Element(Point(10, 0, 0), child.get());
  // Calls the running command's own filter directly, as hovering would, so that the preview can be
  // read without making a pick.
  ASSERT_TRUE(cmd->GetGeometryFilter()->Test(cmd->GetFirstSelectionAgent(), e.get()));
  auto* mark = dynamic_cast<NUV3DPointRep*>(cmd->GetGeometryFilter()->GetPreviewRep());
  ASSERT_NE(mark, nullptr);
  EXPECT_NEAR(mark->GetPoint().x, 100.0, 1e-4);
  EXPECT_NEAR(mark->GetPoint().y, 10.0, 1e-4);
  EXPECT_NEAR(mark->GetPoint().z, 0.0, 1e-4);
  // The variable takes its own reference to the point, because the temporary that PickedGeometry
  // returns is gone at the end of the statement.
  NUVIMeasurablePoint_var placed(NUVSiLaSectionGeomFilter::PickedGeometry(e.get()).get());
  ASSERT_TRUE(placed);
  double p[3];
  ASSERT_EQ(placed->GetPoint(p), S_OK);
  EXPECT_NEAR(p[0], 100.0, 1e-9);
  EXPECT_NEAR(p[1], 10.0, 1e-9);
  EXPECT_NEAR(p[2], 0.0, 1e-9);
  // Taken off the viewer before the real picks, so that this trial preview does not mix with their
  // marks.
  cmd->GetGeometryFilter()->RemovePreview();

  EXPECT_TRUE(Pick(cmd, Point(0, 0, 0), child.get()));
  EXPECT_TRUE(Pick(cmd, Point(10, 0, 0), child.get()));
  // The kept picks are marked in red in the viewer.
  ASSERT_NE(cmd->GetPickMarkers(), nullptr);
  // Counted after the second pick because the third completes the placement and drops the marks.
  EXPECT_EQ(Marks(cmd), 2u);
  EXPECT_TRUE(Pick(cmd, Point(0, 0, 10), child.get()));
  ASSERT_EQ(State(cmd), "state0");
  const NUVMathAxis axis = PlaneAxis(cmd);
  ExpectSoundFrame(axis);
  // In the world the picks are (100, 0, 0), (100, 10, 0) and (100, 0, 10). All have x = 100, and
  // (0, 0, 10) x (0, 10, 0) points along -x; y and z of the centre are each 10 / 3.
  EXPECT_NEAR(axis.GetThirdDirection().x, -1.0, 1e-9);
  EXPECT_NEAR(axis.GetOrigin().x, 100.0, 1e-9);
  EXPECT_NEAR(axis.GetOrigin().y, 10.0 / 3.0, 1e-9);
  EXPECT_NEAR(axis.GetOrigin().z, 10.0 / 3.0, 1e-9);
}

// Switching the mode off after one pick forgets it and its mark and shows the plane again; a
// pick with the modifier 0x1 is taken without preview (and so without mark).
TEST_F(PlacementTest, SwitchingOffClearsPicksAndMarks) {
  NUVSiLaSectionCommand* cmd = StartPlacement();
  ASSERT_NE(cmd, nullptr);
  NUVIMeasurableInContext_var e = Element(Point(1, 2, 3));
  {
    NUVEventScope event;
    // Picks through the agent because the Pick helper passes no modifier.
    ASSERT_TRUE(cmd->GetFirstSelectionAgent()->Pick(e.get(), 0x1));
  }
  // The pick counts although it leaves no mark: the state advances while the bag exists and stays
  // empty.
  EXPECT_EQ(State(cmd), "position3PointState2");
  ASSERT_NE(cmd->GetPickMarkers(), nullptr);
  EXPECT_EQ(Marks(cmd), 0u);
  EXPECT_TRUE(Pick(cmd, Point(5, 5, 5)));
  // One mark for two kept picks, because the first was made without a preview. Marks therefore
  // cannot be used to count picks.
  EXPECT_EQ(Marks(cmd), 1u);
  EXPECT_EQ(State(cmd), "position3PointState3");
  ASSERT_EQ(
      NUVDlgDriver::SetValue(NUVDlgDriver::Find(cmd->GetEditor(), "Position3Points"), "off", 1),
      S_OK);
  EXPECT_EQ(State(cmd), "state0");
  EXPECT_EQ(cmd->GetPickType(1), -1);
  EXPECT_EQ(cmd->GetPickMarkers(), nullptr);
  // Starts at a value the check below rejects, so a call that leaves mode alone fails the test.
  NUVSiLaPlaneVisuMode mode = -1;
  NUVSiLaSectionVisuServices::GetPlaneVisualizationMode(NUVISiSectionPlane_var(cmd->GetPlane()),
                                                        mode);
  EXPECT_EQ(mode, 0);
  // Cancel in a position state ends the command after the same clean-up.
  ASSERT_EQ(
      NUVDlgDriver::SetValue(NUVDlgDriver::Find(cmd->GetEditor(), "Position3Points"), "on", 1),
      S_OK);
  // One pick is left standing on purpose, so that Cancel has a pick and a mark to clean up.
  EXPECT_TRUE(Pick(cmd, Point(5, 5, 5)));
  ASSERT_NE(cmd->GetPickMarkers(), nullptr);
  ASSERT_EQ(NUVDlgDriver::Press("NUVSiLaSectionEditor/Cancel"), S_OK)
      << NUVDlgDriver::GetLastError();
  // The command has ended, but the reference in watched_ keeps it alive for these two questions.
  EXPECT_TRUE(cmd->IsEnded());
  EXPECT_EQ(cmd->GetPickMarkers(), nullptr);
}

// ---- Real geometry: faces of a part read by Open CASCADE -----------------------------------

TopoDS_Shape ReadBrep(const char* name) {
  // Stays null if the file cannot be read, so callers check IsNull before using the shape.
  TopoDS_Shape shape;
  BRep_Builder builder;
  const std::string path = std::string("/usr/share/opencascade/data/occ/") + name;
  BRepTools::Read(shape, path.c_str(), builder);
  return shape;
}

// Every planar face of a real part, picked in a product turned and moved, places the plane on
// the face: its normal is Open CASCADE's outward normal of the face (the surface's derivatives
// crossed, turned for a reversed face) carried by the product's position, and the face's point
// lies on the plane. A cylinder's axis with a point off it gives a plane holding the axis.
TEST_F(PlacementTest, RealFacesPlaceThePlaneOnTheirSurfaces) {
  const TopoDS_Shape shape = ReadBrep("Pump_Nut.brep");
  ASSERT_FALSE(shape.IsNull());
  const nuv::import::ShapeHandle handle = nuv::import::MakeShapeHandle(shape);
  const NUVMathTransformation moved(NUVMathVector(-20, 35, 7));
  const NUVMathTransformation turned(0.7,
                                     NUVMathLine(NUVMathPoint(1, 2, 3), NUVMathVector(1, 1, 0)));
  NUVIProduct_var parent = Placed("Assembly", nullptr, moved);
  NUVIProduct_var part = Placed("Nut", parent.get(), turned);
  // The parent's position stands on the left, so a point is first turned within the assembly and
  // then moved with it.
  const NUVMathTransformation world = moved * turned;
  TopTools_IndexedMapOfShape faces;
  // The map holds a shared face once and counts from 1.
  TopExp::MapShapes(shape, TopAbs_FACE, faces);
  // The same index i is used below for Open CASCADE's face and for NUVMeasureSubShape, so both
  // sides have to number the faces alike. Equal counts are the first condition for that.
  ASSERT_EQ(NUVCountSubShapes(handle, NUVSubShapeKind::kFace), faces.Extent());
  int planes = 0, cylinders = 0;
  for (int i = 1; i <= faces.Extent(); ++i) {
    const TopoDS_Face face = TopoDS::Face(faces(i));
    BRepAdaptor_Surface surface(face);
    // Measured in the part's own coordinates. The product's position comes in later, through the
    // element that Pick builds.
    const NUVMeasureGeometry g = NUVMeasureSubShape(handle, NUVSubShapeKind::kFace, i);
    if (surface.GetType() == GeomAbs_Plane) {
      ASSERT_EQ(g.kind, Kind::kPlane) << i;
      double u0, u1, v0, v1;
      // The face's own parameter range, because the plane beneath it has no bounds. The middle of
      // that range may fall into a hole of the face, but it is still a point of the plane, and
      // that is enough here.
      BRepTools::UVBounds(face, u0, u1, v0, v1);
      gp_Pnt p;
      gp_Vec du, dv;
      surface.D1(0.5 * (u0 + u1), 0.5 * (v0 + v1), p, du, dv);
      gp_Vec n = du.Crossed(dv).Normalized();
      // The crossed derivatives follow the surface; a reversed face has its outside on the other
      // side.
      if (face.Orientation() == TopAbs_REVERSED) n.Reverse();
      // A vector is turned but not moved by the position, while the point on the next line gets
      // both.
      const NUVMathVector expected = world * NUVMathVector(n.X(), n.Y(), n.Z());
      const NUVMathPoint onFace = world * NUVMathPoint(p.X(), p.Y(), p.Z());
      // Each face gets a new command, and OK ends it at the end of the branch, so no placement
      // builds on the one before.
      NUVSiLaSectionCommand* cmd = StartPlacement();
      ASSERT_NE(cmd, nullptr);
      EXPECT_TRUE(Pick(cmd, g, part.get()));
      ASSERT_EQ(State(cmd), "state0") << i << " " << LastWarning();
      const NUVMathAxis axis = PlaneAxis(cmd);
      ExpectSoundFrame(axis);
      // For unit vectors a dot product of 1 means the same direction, sign included: a normal
      // turned inward would give -1.
      EXPECT_NEAR(axis.GetThirdDirection().Dot(expected), 1.0, 1e-9) << "face " << i;
      // The distance of the face's point from the plane, measured along the normal. Together with
      // the direction this fixes the plane, whatever point of it the axis has as its origin.
      EXPECT_NEAR((onFace - axis.GetOrigin()).Dot(expected), 0.0, 1e-7) << "face " << i;
      ASSERT_EQ(NUVDlgDriver::Press("NUVSiLaSectionEditor/OK"), S_OK);
      ++planes;
    } else if (surface.GetType() == GeomAbs_Cylinder && cylinders < 3) {
      // The first three cylinders are tried, and further ones are skipped. The kind is asserted
      // because the radius and the two-pick placement below depend on it.
      ASSERT_EQ(g.kind, Kind::kCylinder) << i;
      const gp_Cylinder c = surface.Cylinder();
      EXPECT_NEAR(g.radius, c.Radius(), 1e-12);
      const gp_Ax1 a = c.Axis();
      const NUVMathPoint on =
          world * NUVMathPoint(a.Location().X(), a.Location().Y(), a.Location().Z());
      const NUVMathVector dir =
          world * NUVMathVector(a.Direction().X(), a.Direction().Y(), a.Direction().Z());
      // A point off the axis, along a direction across it.
      gp_Dir across = a.Direction().Crossed(gp_Dir(1, 0, 0));
      if (a.Direction().IsParallel(gp_Dir(1, 0, 0), 1e-3))
        across = a.Direction().Crossed(gp_Dir(0, 1, 0));
      // across has unit length, so the point lies 25 away from the axis and forms a proper
      // triangle with the two points the axis supplies.
      const gp_Pnt off = a.Location().Translated(gp_Vec(across) * 25.0);
      NUVSiLaSectionCommand* cmd = StartPlacement();
      ASSERT_NE(cmd, nullptr);
      EXPECT_TRUE(Pick(cmd, g, part.get()));
      EXPECT_TRUE(Pick(cmd, Point(off.X(), off.Y(), off.Z()), part.get()));
      ASSERT_EQ(State(cmd), "state0") << i << " " << LastWarning();
      const NUVMathAxis axis = PlaneAxis(cmd);
      ExpectSoundFrame(axis);
      // A normal square to the axis makes the plane parallel to it, and the next check puts a
      // point of the axis on the plane; together they mean the plane holds the whole axis. The
      // sign of the normal is left open.
      EXPECT_NEAR(axis.GetThirdDirection().Dot(dir), 0.0, 1e-9) << "face " << i;
      EXPECT_NEAR((on - axis.GetOrigin()).Dot(axis.GetThirdDirection()), 0.0, 1e-7) << i;
      ASSERT_EQ(NUVDlgDriver::Press("NUVSiLaSectionEditor/OK"), S_OK);
      ++cylinders;
    }
  }
  // Both branches depend on what the file contains, so these counts keep the test from passing
  // without having placed anything.
  EXPECT_GT(planes, 2);
  EXPECT_GT(cylinders, 0);
}

// Surface-axis mode (modifier 0x4) stands the axis on the surface under the pick, whatever the
// face's kind: a pick a little off a face of a real part, in a turned and moved product, gives
// the axis at the surface point Open CASCADE evaluates there, its third direction along the
// face's normal (the surface's derivatives crossed), turned away from the eye.
TEST_F(PlacementTest, SurfaceAxisModeStandsOnTheFaceUnderThePick) {
  // A file and the surface kind to look for in it; the first face of that kind is used.
  struct Row {
    const char* file;
    GeomAbs_SurfaceType type;
  };
  const Row rows[] = {
      {"Pump_Nut.brep", GeomAbs_Cylinder}, {"Pump_Nut.brep", GeomAbs_Cone},
      {"Pump_Nut.brep", GeomAbs_Torus},    {"Ball.brep", GeomAbs_Sphere},
      {"Ball.brep", GeomAbs_Torus},        {"Pump_TopCover.brep", GeomAbs_BSplineSurface},
      {"Pump_Nut.brep", GeomAbs_Plane},
  };
  const NUVMathTransformation moved(NUVMathVector(-20, 35, 7));
  const NUVMathTransformation turned(0.7,
                                     NUVMathLine(NUVMathPoint(1, 2, 3), NUVMathVector(1, 1, 0)));
  NUVIProduct_var parent = Placed("Assembly", nullptr, moved);
  NUVIProduct_var part = Placed("Part", parent.get(), turned);
  const NUVMathTransformation world = moved * turned;
  // Read from the viewer of the current layout, which SetUp provides. The expected direction at
  // each pick depends on which side of the face this point is.
  NUVMathPoint eye;
  if (NUVFrmLayout* layout = NUVFrmLayout::GetCurrentLayout())
    if (NUVFrmWindow* window = layout->GetCurrentWindow())
      if (NUVViewer* viewer = window->GetViewer()) eye = viewer->GetMain3DViewpoint()->GetOrigin();
  for (const Row& row : rows) {
    const TopoDS_Shape shape = ReadBrep(row.file);
    ASSERT_FALSE(shape.IsNull()) << row.file;
    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(shape, TopAbs_FACE, faces);
    // 0 means not found, which works because the faces count from 1. It also stops the loop at the
    // first match.
    int index = 0;
    for (int i = 1; i <= faces.Extent() && !index; ++i)
      if (BRepAdaptor_Surface(TopoDS::Face(faces(i))).GetType() == row.type) index = i;
    ASSERT_GT(index, 0) << row.file << " has no face of kind " << int(row.type);
    const TopoDS_Face face = TopoDS::Face(faces(index));
    BRepAdaptor_Surface surface(face);
    double u0, u1, v0, v1;
    BRepTools::UVBounds(face, u0, u1, v0, v1);
    gp_Pnt p;
    gp_Vec du, dv;
    // Away from the middle of the range, so that an axis put at the face's centre would not pass.
    // For ranges from 0 to 10 this is u = 7 and v = 4.
    surface.D1(0.3 * u0 + 0.7 * u1, 0.6 * v0 + 0.4 * v1, p, du, dv);
    gp_Vec n = du.Crossed(dv).Normalized();
    if (face.Orientation() == TopAbs_REVERSED) n.Reverse();
    // Where a tessellation's triangle lies: a little off the surface.
    const NUVMathPoint near(p.X() + 0.05 * n.X(), p.Y() + 0.05 * n.Y(), p.Z() + 0.05 * n.Z());
    // Hands over the point lying 0.05 off the face. The axis has to come out within 1e-6 of p
    // below, so the pick must be brought back onto the surface and not used as it is.
    const NUVMeasureGeometry g =
        NUVMeasurePickedFace(nuv::import::MakeShapeHandle(shape), index, near);
    ASSERT_TRUE(g.picked) << row.file << " face " << index;
    NUVIMeasurableInContext_var e = Element(g, part.get());
    // A filter and an agent per row, so that no axis from the previous face can be mistaken for
    // this one. No section command runs in this test.
    auto filter = NUVVar<NUVSiLaSectionGeomFilter>::Adopt(new NUVSiLaSectionGeomFilter());
    auto agent = NUVVar<NUVPathElementAgent>::Adopt(new NUVPathElementAgent("FirstSelection"));
    // Done before Test because the filter gets the agent along with the element, and the agent has
    // to know the modifier 0x4 by then.
    agent->Pick(e.get(), 0x4);
    ASSERT_TRUE(filter->Test(agent.get(), e.get())) << row.file << " face " << index;
    EXPECT_EQ(filter->GetSurfaceAxisMode(), 1);
    // A reference into the filter, valid here because the filter lives to the end of the row.
    const NUVMathAxis& axis = filter->GetSurfaceAxis();
    ExpectSoundFrame(axis);
    const NUVMathPoint at = world * NUVMathPoint(p.X(), p.Y(), p.Z());
    NUVMathVector expected = world * NUVMathVector(n.X(), n.Y(), n.Z());
    // A positive product means the normal faces the eye, so it is turned. With the eye 100 above a
    // face whose normal is +z the product is 100, and -z is expected.
    if ((eye - at).Dot(expected) > 0) expected = -expected;
    EXPECT_LT(at.DistanceTo(axis.GetOrigin()), 1e-6) << row.file << " face " << index;
    EXPECT_NEAR(axis.GetThirdDirection().Dot(expected), 1.0, 1e-9) << row.file << " face " << index;
    if (row.type == GeomAbs_Cylinder) {
      const gp_Ax1 a = surface.Cylinder().Axis();
      const NUVMathLine line(
          world * NUVMathPoint(a.Location().X(), a.Location().Y(), a.Location().Z()),
          world * NUVMathVector(a.Direction().X(), a.Direction().Y(), a.Direction().Z()));
      // A second check that does not use p: a point on a cylinder is one radius away from its
      // axis, with the axis carried into the world in the same way.
      EXPECT_NEAR(line.DistanceTo(axis.GetOrigin()), surface.Cylinder().Radius(), 1e-6);
    }
  }
}

}  // namespace
