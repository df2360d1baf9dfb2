// The sample assembly of data/ loads with its names, colours, placements and shared parts, and
// every part's mesh is a closed, outward-oriented surface enclosing the B-rep's volume.

#include <gtest/gtest.h>
#include <BRepAdaptor_Surface.hxx>
#include <BRepGProp.hxx>
#include <GProp_GProps.hxx>
#include <TopoDS.hxx>

#include <cmath>
#include <map>

#include "mesh_checks.h"
#include "nuv/import/Load.h"
#include "nuv/import/OcctShape.h"

namespace nuv::import {
namespace {

using test::CountEdges;

const std::string kSample = std::string(NUV_SOURCE_DIR) + "/data/sample_assembly.step";

// The file is loaded once for the whole suite and the tests only read the result. Each test first
// asserts Ok(), because the checks after it index straight into the assembly.
class SampleAssembly : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { result_ = new LoadResult(Load(kSample)); }
  static void TearDownTestSuite() {
    delete result_;
    result_ = nullptr;
  }
  static const Assembly& A() { return result_->assembly; }
  static LoadResult* result_;
};
LoadResult* SampleAssembly::result_ = nullptr;

// One row per child of the root. Rows are matched by position, not looked up by name, so their
// order must be the order of the root's children.
struct Expected {
  const char* name;
  const char* product;
  Colour colour;
  double x, y, z;
  double degreesAboutZ;
};

const Expected kInstances[] = {
    {"BasePlate.1", "BasePlate", {70, 110, 180, true}, 0, 0, 0, 0},
    {"FlangedBushing.1", "FlangedBushing", {230, 140, 30, true}, 0, 0, 10, 0},
    {"PocketBlock.1", "PocketBlock", {60, 170, 90, true}, 120, 0, 0, 0},
    {"PocketBlock.2", "PocketBlock", {60, 170, 90, true}, -120, 0, 0, 180},
    {"Pin.1", "Pin", {200, 40, 40, true}, 80, 40, 0, 0},
};

TEST_F(SampleAssembly, TreeHasNamesColoursAndPlacementsAsWritten) {
  ASSERT_TRUE(result_->Ok()) << result_->message;
  // The streamed front() is evaluated only when the expectation fails, which is when the list has
  // an element.
  EXPECT_TRUE(result_->warnings.empty()) << result_->warnings.front();
  const Assembly& a = A();
  EXPECT_EQ(a.sourcePath, kSample);
  // This is an ASSERT because the index is used on the next line; a negative root must end the
  // test here.
  ASSERT_GE(a.root, 0);
  const Node& root = a.nodes.at(a.root);
  EXPECT_EQ(root.productName, "SampleAssembly");
  EXPECT_EQ(root.rep, -1);
  ASSERT_EQ(root.children.size(), std::size(kInstances));
  for (std::size_t i = 0; i < std::size(kInstances); ++i) {
    const Expected& e = kInstances[i];
    const Node& n = a.nodes.at(root.children[i]);
    SCOPED_TRACE(e.name);
    EXPECT_EQ(n.name, e.name);
    EXPECT_EQ(n.productName, e.product);
    EXPECT_EQ(n.colour, e.colour);
    EXPECT_EQ(n.parent, a.root);
    ASSERT_GE(n.rep, 0);
    EXPECT_EQ(a.reps.at(n.rep).name, e.product);
    // The expected matrix is a turn about z with the offset in the last column. For 180 degrees
    // the cosine is -1 but the computed sine is about 1e-16 rather than 0, so the entries are
    // compared within 1e-12.
    const double c = std::cos(e.degreesAboutZ * M_PI / 180),
                 s = std::sin(e.degreesAboutZ * M_PI / 180);
    const double expected[4][4] = {{c, -s, 0, e.x}, {s, c, 0, e.y}, {0, 0, 1, e.z}, {0, 0, 0, 1}};
    for (int r = 0; r < 4; ++r) {
      for (int col = 0; col < 4; ++col) EXPECT_NEAR(n.placement(r, col), expected[r][col], 1e-12);
    }
  }
}

TEST_F(SampleAssembly, RepeatedPartIsOneRepresentation) {
  ASSERT_TRUE(result_->Ok()) << result_->message;
  const Assembly& a = A();
  EXPECT_EQ(a.reps.size(), 4u);
  const Node& root = a.nodes.at(a.root);
  // Children 2 and 3 are the two PocketBlock rows of kInstances. Sharing one rep index is what
  // brings five instances down to four representations.
  EXPECT_EQ(a.nodes[root.children[2]].rep, a.nodes[root.children[3]].rep);
}

TEST_F(SampleAssembly, MeshesAreClosedAndEncloseTheBrepVolume) {
  ASSERT_TRUE(result_->Ok()) << result_->message;
  for (const Representation& rep : A().reps) {
    SCOPED_TRACE(rep.name);
    const ShapeData* shape = rep.Shape();
    ASSERT_NE(shape, nullptr);
    const MeshData& mesh = shape->mesh;
    const auto edges = CountEdges(mesh);
    EXPECT_TRUE(edges.Closed()) << "boundary " << edges.boundary << " non-manifold "
                                << edges.nonManifold << " misoriented " << edges.misoriented;
    // Without a density set, Mass() is the plain volume after VolumeProperties and the plain area
    // after SurfaceProperties.
    GProp_GProps vprops, sprops;
    BRepGProp::VolumeProperties(OcctShape(shape->shape), vprops);
    BRepGProp::SurfaceProperties(OcctShape(shape->shape), sprops);
    // The deflection scales the volume tolerance below; at zero that tolerance would vanish and
    // curved parts could not pass.
    ASSERT_GT(shape->deflection, 0);
    // Chords lie within the deflection of the surface, so the enclosed volume differs by at most
    // about deflection x area.
    EXPECT_NEAR(test::SignedVolume(mesh), vprops.Mass(), shape->deflection * sprops.Mass());
    EXPECT_NEAR(test::Area(mesh), sprops.Mass(), 0.02 * sprops.Mass());
    ASSERT_EQ(mesh.faceIds.size(), mesh.TriangleCount());
    // Nine floats per triangle: three corners with x, y and z each. Normals belong to corners, not
    // to welded vertices, so they are indexed by triangle.
    ASSERT_EQ(mesh.cornerNormals.size(), 9 * mesh.TriangleCount());
  }
}

TEST_F(SampleAssembly, BrepIsTheOneWritten) {
  ASSERT_TRUE(result_->Ok()) << result_->message;
  // Exact volumes from the dimensions. BasePlate is a 200 x 120 x 20 box of 480000 less four
  // cylinders of radius 6 (about 9047.8) and one of radius 16 (about 16085.0), giving about
  // 454867.3.
  std::map<std::string, double> analytic = {
      {"BasePlate", 200.0 * 120 * 20 - 4 * M_PI * 36 * 20 - M_PI * 256 * 20},
      {"Pin", M_PI * 25 * 50},
      {"PocketBlock", 40.0 * 60 * 50 - 20.0 * 30 * 35 - M_PI * 25 * 50},
  };
  for (const Representation& rep : A().reps) {
    // FlangedBushing has no entry. Without this test, operator[] would insert a zero for it and
    // the comparison below would fail.
    if (!analytic.count(rep.name)) continue;
    GProp_GProps props;
    BRepGProp::VolumeProperties(OcctShape(rep.Shape()->shape), props);
    EXPECT_NEAR(props.Mass(), analytic[rep.name], 1e-6 * analytic[rep.name]) << rep.name;
  }
}

TEST_F(SampleAssembly, FaceColoursKeepTheBoreColour) {
  ASSERT_TRUE(result_->Ok()) << result_->message;
  const Representation* bushing = nullptr;
  for (const auto& rep : A().reps) {
    if (rep.name == "FlangedBushing") bushing = &rep;
  }
  ASSERT_NE(bushing, nullptr);
  const ShapeData& s = *bushing->Shape();
  const Colour bore{250, 220, 120, true}, body{230, 140, 30, true};
  const auto bodies = s.BodyFaceColours();
  ASSERT_EQ(bodies.size(), 1u);
  // The colours run parallel to bodyFaces[0], so index i below names the same face in both lists.
  ASSERT_EQ(bodies[0].size(), s.bodyFaces[0].size());
  int boreFaces = 0;
  for (std::size_t i = 0; i < s.bodyFaces[0].size(); ++i) {
    const std::uint32_t id = s.bodyFaces[0][i];
    BRepAdaptor_Surface surface(TopoDS::Face(OcctFace(s.shape, id)));
    // The bore is recognised from the exact surface, not from the mesh. The type test must come
    // first, since Cylinder() is valid only for a cylindrical surface.
    const bool isBore =
        surface.GetType() == GeomAbs_Cylinder && std::abs(surface.Cylinder().Radius() - 9) < 1e-6;
    boreFaces += isBore;
    EXPECT_EQ(bodies[0][i], isBore ? bore : body) << "face " << id;
  }
  // Without this, a file whose bore was not found would pass the loop with every face in the body
  // colour.
  EXPECT_GE(boreFaces, 1);
  // Every face is meshed, and triangles carry their face's id.
  std::vector<int> perFace(s.mesh.faceColours.size(), 0);
  // at() throws if a triangle carries an id with no face colour entry, so a bad id cannot write
  // outside the counters.
  for (std::uint32_t id : s.mesh.faceIds) ++perFace.at(id);
  for (std::size_t f = 0; f < perFace.size(); ++f) EXPECT_GT(perFace[f], 0) << "face " << f;
}

TEST_F(SampleAssembly, CornerNormalsPointOutOfTheMaterial) {
  ASSERT_TRUE(result_->Ok()) << result_->message;
  for (const Representation& rep : A().reps) {
    const MeshData& m = rep.Mesh();
    std::size_t against = 0;
    for (std::size_t t = 0; t < m.TriangleCount(); ++t) {
      const auto a = test::Vertex(m, m.triangles[3 * t]),
                 b = test::Vertex(m, m.triangles[3 * t + 1]),
                 c = test::Vertex(m, m.triangles[3 * t + 2]);
      const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
      const double w[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
      // The cross product follows the winding and is left unnormalised, as only the sign of its
      // dot product with the corner normals is used.
      const double n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2],
                           u[0] * w[1] - u[1] * w[0]};
      for (int k = 0; k < 3; ++k) {
        const float* cn = &m.cornerNormals[9 * t + 3 * k];
        EXPECT_NEAR(std::sqrt(cn[0] * cn[0] + cn[1] * cn[1] + cn[2] * cn[2]), 1.0, 1e-5);
        // The comparison binds tighter than +=, so this adds 0 or 1. A dot product of exactly zero
        // counts as against, which also catches a triangle without area.
        against += cn[0] * n[0] + cn[1] * n[1] + cn[2] * n[2] <= 0;
      }
    }
    EXPECT_EQ(against, 0u) << rep.name;
  }
}

TEST_F(SampleAssembly, MidPlaneCutsEveryInstance) {
  ASSERT_TRUE(result_->Ok()) << result_->message;
  const Assembly& a = A();
  const Box world = a.WorldBox();
  EXPECT_NEAR(world.min[2], -30, 1e-9);
  EXPECT_NEAR(world.max[2], 25, 1e-9);
  // With the bounds above this is 0.5 * (-30 + 25) = -2.5.
  const double mid = 0.5 * (world.min[2] + world.max[2]);
  for (std::size_t i = 0; i < a.nodes.size(); ++i) {
    // Nodes without a representation, such as the root, have no mesh to measure.
    if (a.nodes[i].rep < 0) continue;
    const Matrix4 m = a.WorldPlacement(static_cast<int>(i));
    const MeshData& mesh = a.reps[a.nodes[i].rep].Mesh();
    // The first vertex replaces both start values. A mesh without vertices keeps lo at 1e300 and
    // fails the check below.
    double lo = 1e300, hi = -1e300;
    for (std::uint32_t v = 0; v < mesh.VertexCount(); ++v) {
      const double z = m.Apply(test::Vertex(mesh, v))[2];
      lo = std::min(lo, z);
      hi = std::max(hi, z);
    }
    EXPECT_LT(lo, mid) << a.nodes[i].name;
    EXPECT_GT(hi, mid) << a.nodes[i].name;
  }
}

TEST_F(SampleAssembly, LoadIsDeterministic) {
  ASSERT_TRUE(result_->Ok()) << result_->message;
  LoadOptions single;
  // The shared result was loaded with default options. Exact equality with a one-thread load means
  // that neither vertex order nor triangle order may depend on scheduling.
  single.threads = 1;
  const LoadResult again = Load(kSample, single);
  ASSERT_TRUE(again.Ok()) << again.message;
  ASSERT_EQ(again.assembly.reps.size(), A().reps.size());
  for (std::size_t i = 0; i < A().reps.size(); ++i) {
    EXPECT_EQ(again.assembly.reps[i].Mesh().positions, A().reps[i].Mesh().positions);
    EXPECT_EQ(again.assembly.reps[i].Mesh().triangles, A().reps[i].Mesh().triangles);
  }
}

}  // namespace
}  // namespace nuv::import
