// The build step of section planes on real documents: records, areas, styles, freeze, the
// computation mode, colours and the ownership of paths and arrays.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <numbers>

#include "NUVIProductInSession.h"
#include "NUVIPrtPart.h"
#include "NUVISpecAttrAccess.h"
#include "NUVKeySetNUVSiMuStUpDocument.h"
#include "NUVProductPaths.h"
#include "NUVSiLaSectionPlane_SpecObject.h"
#include "compute_fixture.h"

using namespace compute_test;

namespace {

const std::string kSample = std::string(NUV_SOURCE_DIR) + "/data/sample_assembly.step";

// GoogleTest calls SetUp once before the first test, so a test that never calls UseSettings runs
// with empty settings. A test that changes them puts the empty text back at its end, because the
// settings outlive the test.
class Settings : public testing::Environment {
 public:
  void SetUp() override { UseSettings(""); }
};
// The call runs while globals are initialised, before the tests start. GoogleTest takes ownership
// of the object and deletes it, so nothing here may do so.
const auto* const kSettings = testing::AddGlobalTestEnvironment(new Settings);

// Turns a record's path into the instance name of the product at its leaf. The element made from
// the path is owned here and freed on return. A null path, a missing element or a leaf that is no
// product gives an empty name, so the comparison fails instead of the test crashing.
std::string NameOf(NUVRepPath* path) {
  std::unique_ptr<NUVPathElement> e(path ? GetPathElemFromPathRep(*path) : nullptr);
  NUVIProductInSession_var p(e ? e->GetLeafElement() : nullptr);
  return p ? p->GetInstanceName().str() : "";
}

TEST(BuildStep, SampleAssemblyGivesClosedLoopsInEachPartsColour) {
  World w;
  w.Load(kSample);
  // The first build makes the result and links it under the plane.
  NUVISiSectionPlane_var plane = w.MakePlane(1, Horizontal(-2.5), 400, 400, 10);
  EXPECT_FALSE(plane->GetSectionResult());
  w.Build(plane);
  NUVISiSectionResult_var result = plane->GetSectionResult();
  ASSERT_TRUE(result);
  EXPECT_TRUE(NUVIsSameObject(result->GetFather().get(), plane.get()));
  const auto records = Records(*result);
  ASSERT_EQ(records.size(), 5u);
  struct Expected {
    const char* name;
    int r, g, b;
  };
  // The rows stand in the order the records must come out, since the loop below compares them by
  // index. The size check above has to be an ASSERT: a sixth record would read past this table.
  const Expected expected[] = {{"BasePlate.1", 70, 110, 180},
                               {"FlangedBushing.1", 230, 140, 30},
                               {"PocketBlock.1", 60, 170, 90},
                               {"PocketBlock.2", 60, 170, 90},
                               {"Pin.1", 200, 40, 40}};
  for (std::size_t i = 0; i < records.size(); ++i) {
    const Record& r = records[i];
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(NameOf(r.path), expected[i].name);
    EXPECT_EQ(r.identifier, 1);
    EXPECT_EQ(r.kind, 0);
    EXPECT_EQ(r.red, expected[i].r);
    EXPECT_EQ(r.green, expected[i].g);
    EXPECT_EQ(r.blue, expected[i].b);
    ASSERT_FALSE(r.polylines.empty());
    // The z components are added with their sign, which gives the net area. An outer loop of 100
    // with a hole of 16 adds up to 84; a positive sum therefore also shows that outer loops run
    // counterclockwise seen from +z.
    double area = 0;
    for (const auto& pl : r.polylines) {
      EXPECT_TRUE(Closed(pl));
      for (const auto& p : pl) EXPECT_NEAR(p.z, -2.5, 1e-9);
      area += AreaVector(pl).z;  // holes turn the other way
    }
    EXPECT_GT(area, 0.0);
  }
  // The pin is a cylinder of radius 5: its section is the inscribed polygon of that circle.
  const double pin = AreaVector(records[4].polylines[0]).z;
  EXPECT_LT(pin, std::numbers::pi * 25);
  // A regular polygon of n sides fills sin(2 pi/n) / (2 pi/n) of its circle. The limits are about
  // 76.97 and 78.54, so 19 sides or more pass and 18 just fail.
  EXPECT_GT(pin, 0.98 * std::numbers::pi * 25);
  NUVRawCollint colours;
  result->GetPartColorFor2DFill(colours);
  // Three components for each of the five records, stored flat.
  EXPECT_EQ(colours.Size(), 15);
  std::unique_ptr<int[]> modes(plane->GetInterfMode());
  ASSERT_EQ(plane->GetInterfModeCount(), 5);
  // Mode 1 goes with closed loops. The tests below expect 2 for an open chain and 3 for a record
  // that has only a point.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(modes[i], 1);
  NUVMathPoint lo, hi;
  result->GetBoundingBox(lo, hi);
  EXPECT_NEAR(lo.z, -2.5, 1e-9);
  EXPECT_NEAR(hi.z, -2.5, 1e-9);
  EXPECT_LT(lo.x, -100.0);
}

TEST(BuildStep, SphereSectionAreaIsTheCircleWithinTheTessellation) {
  World w;
  const double r = 40.0;
  const int slices = 128;
  w.AddMesh("ball", Sphere(r, slices, 64));
  NUVISiSectionPlane_var plane = w.MakePlane(1, Horizontal(11.0), 200, 200, 10);
  w.Build(plane);
  const auto records = Records(*plane->GetSectionResult());
  ASSERT_EQ(records.size(), 1u);
  ASSERT_EQ(records[0].polylines.size(), 1u);
  const auto& loop = records[0].polylines[0];
  ASSERT_TRUE(Closed(loop));
  const double rho = std::sqrt(r * r - 11.0 * 11.0);
  const double exact = std::numbers::pi * rho * rho;
  // The angle is that of a whole slice, not half of it, so this is about four times the gap
  // between a slice's chord and its arc. The slack covers the facets between stacks too. With r =
  // 40 and 128 slices it is about 0.048.
  const double sagitta = r * (1 - std::cos(2 * std::numbers::pi / slices));
  const double area = AreaVector(loop).z;
  EXPECT_LT(area, exact);
  // The polygon may lose at most a ring of width sagitta along the circle. Here rho is about 38.46
  // and the exact area about 4646.4, so the section must lie between about 4634.8 and 4646.4.
  EXPECT_GT(area, exact - 2 * std::numbers::pi * rho * sagitta);
}

TEST(BuildStep, OpenMeshGivesOpenChains) {
  World w;
  w.AddMesh("cup", Sphere(10.0, 32, 16, /*openTop=*/true));
  // The last vector is the normal, so this is the plane y = 0. It runs through the sphere's centre
  // and the opening at the top, where the chain has its two loose ends.
  const NUVMathAxis vertical(NUVMathPoint(0, 0, 0), NUVMathVector(0, 0, 1), NUVMathVector(1, 0, 0),
                             NUVMathVector(0, 1, 0));
  NUVISiSectionPlane_var plane = w.MakePlane(1, vertical, 100, 100, 10);
  w.Build(plane);
  const auto records = Records(*plane->GetSectionResult());
  ASSERT_EQ(records.size(), 1u);
  ASSERT_EQ(records[0].polylines.size(), 1u);
  EXPECT_FALSE(Closed(records[0].polylines[0]));
  std::unique_ptr<int[]> modes(plane->GetInterfMode());
  EXPECT_EQ(modes[0], 2);
}

TEST(BuildStep, SliceAndBoxStylesAndTheThreeDCutIdentifier) {
  // Style 1 gives one loop and keeps identifier 1 even with a 3D cut. Styles 2 and 3 give two
  // loops, and their identifier becomes -1 when cut3D is not zero, for 1 as well as for 2.
  struct Case {
    int style, cut3D;
    std::size_t loops;
    int identifier;
  };
  // A 20 mm cube centred at the origin; faces from z = -5 up by the thickness 8.
  const Case cases[] = {
      {1, 0, 1, 1}, {1, 1, 1, 1}, {2, 0, 2, 1}, {2, 1, 2, -1}, {3, 0, 2, 1}, {3, 2, 2, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "style " << c.style << " cut " << c.cut3D);
    World w;
    w.AddMesh("cube", Box({-10, -10, -10}, {10, 10, 10}));
    NUVISiSectionPlane_var plane = w.MakePlane(c.style, Horizontal(-5), 100, 100, 8, c.cut3D);
    w.Build(plane);
    const auto records = Records(*plane->GetSectionResult());
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].identifier, c.identifier);
    ASSERT_EQ(records[0].polylines.size(), c.loops);
    for (std::size_t k = 0; k < c.loops; ++k) {
      EXPECT_TRUE(Closed(records[0].polylines[k]));
      // Both loops must have area +20 x 20, so the far face's loop turns the same way as the near
      // one and is not reversed like the opposite side of a solid.
      EXPECT_NEAR(AreaVector(records[0].polylines[k]).z, 400.0, 1e-9);
      // The order of the loops is fixed: the plane's own face at z = -5 first, then the far face
      // at -5 + 8 = 3. The box's side faces at +-50 pass outside the cube and add nothing.
      EXPECT_NEAR(records[0].polylines[k][0].z, k == 0 ? -5.0 : 3.0, 1e-12);
    }
  }
  // A box smaller than the cube's section: its side faces cut the cube's inside and the cut
  // closes around the box's walls: two rectangles in x = +-10 of 10 x 8.
  World w;
  w.AddMesh("cube", Box({-10, -10, -10}, {10, 10, 10}));
  // Height runs along x and width along y, so this box spans x = +-20, y = +-5 and z = -5 to 3.
  // Its ends at x = +-20 miss the cube; the pieces cut by the other four faces join up where they
  // meet the cube's sides.
  NUVISiSectionPlane_var plane = w.MakePlane(3, Horizontal(-5), 40, 10, 8);
  w.Build(plane);
  const auto records = Records(*plane->GetSectionResult());
  ASSERT_EQ(records.size(), 1u);
  ASSERT_EQ(records[0].polylines.size(), 2u);
  for (const auto& pl : records[0].polylines) {
    EXPECT_TRUE(Closed(pl));
    // The sign is dropped because only the size of the two loops matters here, not which way each
    // one turns.
    EXPECT_NEAR(std::abs(AreaVector(pl).x), 80.0, 1e-9);
  }
}

TEST(BuildStep, SlicesAndBoxesRefuseAThicknessThatIsNoDepth) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    int style;
    double thickness;
    bool kept;
  };
  // Style 1 accepts zero and negative values but still needs a finite number. Styles 2 and 3 place
  // a second face at this distance, so they need a finite value above zero.
  const Case cases[] = {
      {1, 0.0, true},  {1, -5.0, true},  {1, nan, false}, {1, inf, false},
      {2, 0.0, false}, {2, -1.0, false}, {2, nan, false}, {2, inf, false},
      {3, 0.0, false}, {3, -inf, false}, {3, nan, false}, {2, 0.5, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "style " << c.style << " thickness " << c.thickness);
    World w;
    NUVISiSectionPlane_var plane = w.MakePlane(c.style, Horizontal(0), 100, 100, 8);
    ASSERT_EQ(plane->GetThickness(), 8.0);
    EXPECT_EQ(plane->SetThickness(c.thickness, 0), c.kept ? S_OK : E_INVALIDARG);
    if (c.kept) {
      EXPECT_EQ(plane->GetThickness(), c.thickness);
    } else {
      // A refused value must leave the old one in place, not a partly written or clamped one.
      EXPECT_EQ(plane->GetThickness(), 8.0);
    }
  }

  // A slice that a document stored without depth is not cut into two identical loops.
  World w;
  w.AddMesh("cube", Box({-10, -10, -10}, {10, 10, 10}));
  NUVISiSectionPlane_var plane = w.MakePlane(2, Horizontal(-5), 100, 100, 8);
  w.Build(plane);
  ASSERT_EQ(Records(*plane->GetSectionResult())[0].polylines.size(), 2u);
  for (double stored : {0.0, nan}) {
    // SetThickness would refuse both values for style 2, so the attribute is written directly, as
    // if it had been read from a document. The build then has to check the depth itself.
    NUVISpecAttrAccess_var(plane->GetImpl())
        ->SetDouble(NUVKeySetNUVSiMuStUpDocument::GetKeySECTIONPLANESectionPlaneThickness(),
                    stored);
    w.Build(plane);
    const auto records = Records(*plane->GetSectionResult());
    ASSERT_EQ(records.size(), 1u);
    ASSERT_EQ(records[0].polylines.size(), 2u);
    EXPECT_NEAR(records[0].polylines[1][0].z, 3.0, 1e-12) << "the last sound cut stays";
  }
}

TEST(BuildStep, FrozenResultIsLeftAlone) {
  World w;
  w.AddMesh("cube", Box({-10, -10, -10}, {10, 10, 10}));
  NUVISiSectionPlane_var plane = w.MakePlane(1, Horizontal(0), 100, 100, 10);
  w.Build(plane);
  NUVISiSectionResult_var result = plane->GetSectionResult();
  ASSERT_EQ(result->GetNbContours(), 1);
  ASSERT_EQ(result->SetFreezeMode(1), S_OK);
  // The cube ends at z = 10, so a build that ignored the freeze would come back without contours.
  // A record still at z = 0 shows that the old result was kept.
  plane->SetPosition(Horizontal(500), 0);
  w.Build(plane);
  const auto records = Records(*result);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].polylines[0][0].z, 0.0);
  // Unfrozen, the next build follows the plane (which now cuts nothing).
  ASSERT_EQ(result->SetFreezeMode(0), S_OK);
  w.Build(plane);
  EXPECT_EQ(result->GetNbContours(), 0);
}

TEST(BuildStep, WireframeSettingChoosesWhetherSeparatePointsComeBack) {
  // A tetrahedron standing on its apex touches the plane z = 0 in one point only.
  Mesh t;
  const auto apex = t.Add(0, 0, 0);
  const auto a = t.Add(5, 0, 5), b = t.Add(-2.5, 4, 5), d = t.Add(-2.5, -4, 5);
  // The four triangles walk each edge once in each direction, so the mesh is closed and evenly
  // oriented. All corners but the apex lie at z = 5, out of the plane's reach.
  t.Tri(apex, b, a);
  t.Tri(apex, d, b);
  t.Tri(apex, a, d);
  t.Tri(a, b, d);
  struct Case {
    const char* settings;
    const char* env;
    std::size_t records;
  };
  const Case cases[] = {
      {"", nullptr, 1},                 // "Wireframe" missing counts as 1
      {"Wireframe = 1\n", nullptr, 1},  // polylines and points
      {"Wireframe = 0\n", nullptr, 0},  // polylines only: a touch is no cut
      {"Wireframe = 0\n", "0", 1},      // the variable set to anything asks for points
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.settings);
    UseSettings(c.settings);
    // The variable and the settings have to be in place before the build below. A null value
    // unsets the variable for this case, so a value from the caller's shell can't decide the
    // outcome.
    ScopedEnv env("ZEB_SECTION_WIREFRAME", c.env);
    World w;
    w.AddMesh("tetra", t);
    NUVISiSectionPlane_var plane = w.MakePlane(1, Horizontal(0), 50, 50, 10);
    w.Build(plane);
    const auto records = Records(*plane->GetSectionResult());
    ASSERT_EQ(records.size(), c.records);
    if (c.records) {
      EXPECT_TRUE(records[0].polylines.empty());
      ASSERT_EQ(records[0].points.size(), 1u);
      EXPECT_EQ(records[0].points[0].x, 0.0);
      std::unique_ptr<int[]> modes(plane->GetInterfMode());
      EXPECT_EQ(modes[0], 3);
    }
  }
  UseSettings("");
}

TEST(BuildStep, ColourRules) {
  using nuv::import::Colour;
  // The last member marks a colour as given. Without it the entry stands for no colour, which is
  // not the same as black.
  const Colour none{}, instance{10, 20, 30, true}, face0{200, 0, 0, true}, face1{0, 0, 200, true};
  struct Case {
    const char* what;
    Colour instance;
    std::vector<Colour> faces;
    const char* firstSolid;
    int r, g, b;
  };
  // Two faces (ids 0 and 1); the part's only body lists face 1 first.
  const Case cases[] = {
      {"path colour", instance, {face0, face1}, nullptr, 10, 20, 30},
      {"path colour wins over the part rule", instance, {face0, face1}, "1", 10, 20, 30},
      {"leaf rule: first face", none, {face0, face1}, nullptr, 200, 0, 0},
      {"leaf rule for any other value", none, {face0, face1}, "01", 200, 0, 0},
      {"part rule: first face of the first body", none, {face0, face1}, "1", 0, 0, 200},
      // A product the file gives no colour gets the host's first default colour, not white.
      {"part rule without colours: default colour", none, {none, none}, "1", 70, 130, 180},
      {"no colour at all: default colour", none, {}, nullptr, 70, 130, 180},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedEnv env("ZEB_APPLY_FIRST_SOLID_COLOR", c.firstSolid);
    World w;
    Mesh m = Box({-1, -1, -1}, {1, 1, 1});
    // One face id per triangle: the first two triangles belong to face 0, the others to face 1.
    std::vector<std::uint32_t> ids(m.tri.size() / 3, 1);
    ids[0] = ids[1] = 0;
    // The body lists face 1 before face 0, which tells the two rules apart: the part rule gives
    // face 1's (0, 0, 200), the leaf rule face 0's (200, 0, 0). Without face colours no ids are
    // passed either.
    w.AddMesh("part", m, c.instance, c.faces, c.faces.empty() ? std::vector<std::uint32_t>{} : ids,
              {{1, 0}});
    NUVISiSectionPlane_var plane = w.MakePlane(1, Horizontal(0.25), 10, 10, 1);
    w.Build(plane);
    const auto records = Records(*plane->GetSectionResult());
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].red, c.r);
    EXPECT_EQ(records[0].green, c.g);
    EXPECT_EQ(records[0].blue, c.b);
  }
}

TEST(BuildStep, RepeatedBuildsKeepTheProductsRepresentationsAndFreeTheirArrays) {
  World w;
  w.Load(kSample);
  NUVBaseUnknown_var part;
  ASSERT_EQ(NUVIProductInSession_var(w.Leaves()[1].get())->GetShapeOfProduct(part), S_OK);
  NUVRep* rep = NUVIPrtPart_var(part.get())->GetPartRep();
  // Counted before the plane exists, so the builds' references are not in it and the later counts
  // can be compared exactly.
  const auto refsBefore = rep->RefCount();
  NUVISiSectionPlane_var plane = w.MakePlane(3, Horizontal(-2.5), 400, 400, 5);
  for (const char* settings : {"Wireframe = 1\n", "Wireframe = 0\n"}) {
    UseSettings(settings);
    // Each build must replace the records of the one before. If builds appended, the count checked
    // below would be 25 after the first five instead of 5. Both settings are run because they take
    // different computation modes.
    for (int i = 0; i < 5; ++i) w.Build(plane);
    EXPECT_EQ(plane->GetSectionResult()->GetNbContours(), 5);
  }
  UseSettings("");
  // The records hold their own paths; once they go, every reference the builds took is back.
  plane->GetSectionResult()->ClearContours();
  EXPECT_EQ(rep->RefCount(), refsBefore);
  // The path operations hand out what they make; deleting it leaves the host's paths alone.
  NUVSiLaSectionPlane_SpecObject* spec = w.SpecObject(plane);
  ASSERT_NE(spec, nullptr);
  int count = 0;
  // The caller owns both levels of this output: each path is deleted first, then the array that
  // holds the pointers.
  NUVRepPath** paths = nullptr;
  ASSERT_EQ(spec->GetProductRepPaths(count, paths), S_OK);
  ASSERT_EQ(count, 5);
  for (int i = 0; i < count; ++i) {
    ASSERT_NE(paths[i], nullptr);
    EXPECT_EQ(paths[i]->GetLeafRep()->IsA3DRep(), 1);
    delete paths[i];
  }
  delete[] paths;
  EXPECT_EQ(rep->RefCount(), refsBefore);
}

TEST(BuildStep, PlaneWithoutProductsStillGetsAnEmptyResult) {
  World w;
  NUVISiSectionPlane_var plane = w.MakePlane(1, Horizontal(0), 10, 10, 1);
  w.Build(plane);
  NUVISiSectionResult_var result = plane->GetSectionResult();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->GetNbContours(), 0);
  NUVSiLaSectionPlane_SpecObject* spec = w.SpecObject(plane);
  int count = -1;
  // Both outputs start with values the call must overwrite. The pointer is never followed; it only
  // shows that an empty list is reported as null and not left untouched.
  NUVRepPath** paths = reinterpret_cast<NUVRepPath**>(1);
  EXPECT_EQ(spec->GetProductRepPaths(count, paths), S_OK);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(paths, nullptr);
}

}  // namespace
