// Each format loads into the model: XDE assemblies with shared parts and nested placements,
// BREP, OBJ and glTF, and the Open CASCADE sample files.

#include <gtest/gtest.h>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepFilletAPI_MakeFillet.hxx>
#include <BRepGProp.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepTools.hxx>
#include <BRep_Tool.hxx>
#include <GProp_GProps.hxx>
#include <Geom_Curve.hxx>
#include <Quantity_Color.hxx>
#include <RWGltf_CafWriter.hxx>
#include <RWStl.hxx>
#include <STEPCAFControl_Writer.hxx>
#include <TColStd_IndexedDataMapOfStringString.hxx>
#include <TDataStd_Name.hxx>
#include <TDocStd_Document.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <XCAFDoc_ColorTool.hxx>
#include <XCAFDoc_DocumentTool.hxx>
#include <XCAFDoc_ShapeTool.hxx>
#include <gp_Ax2.hxx>

#include <cmath>
#include <filesystem>

#include "mesh_checks.h"
#include "nuv/import/Load.h"
#include "nuv/import/OcctShape.h"

namespace nuv::import {
namespace {

// Builds small models with known dimensions, writes them as STEP, BREP, OBJ or glTF, loads them
// back and compares the resulting tree, placements, colours and meshes with values worked out by
// hand or by Open CASCADE. The assembly and glTF tests make their input through an XDE document;
// the BREP and OBJ tests write theirs directly. The last tests read the sample files installed
// with Open CASCADE and need that directory to exist.
const std::string kOcctData = "/usr/share/opencascade/data";

// An XDE document for building test input: add shapes and components through the two tools, then
// write it out. The tests keep it in an inner scope, so the document is gone before Load runs and
// the result can come from the file alone.
struct Xde {
  Handle(TDocStd_Document) doc = new TDocStd_Document("BinXCAF");
  Handle(XCAFDoc_ShapeTool) shapes;
  Handle(XCAFDoc_ColorTool) colours;
  Xde() {
    XCAFDoc_DocumentTool::Set(doc->Main(), Standard_False);
    // The unit is given in metres, so 0.001 makes every length in the document a millimetre.
    XCAFDoc_DocumentTool::SetLengthUnit(doc, 0.001);
    shapes = XCAFDoc_DocumentTool::ShapeTool(doc->Main());
    colours = XCAFDoc_DocumentTool::ColorTool(doc->Main());
  }
  // Clears the whole label tree, children included, while the document is still alive.
  ~Xde() { doc->Main().Root().ForgetAllAttributes(Standard_True); }
  // Hands the label back so that a call which creates one can be wrapped and named in a single
  // expression.
  TDF_Label Named(const TDF_Label& l, const char* name) {
    TDataStd_Name::Set(l, name);
    return l;
  }
  void WriteStep(const std::string& path) {
    // Adding components does not rebuild the assembly's own compound shape; this call does, and
    // has to come before the transfer.
    shapes->UpdateAssemblies();
    STEPCAFControl_Writer w;
    ASSERT_TRUE(w.Transfer(doc, STEPControl_AsIs));
    ASSERT_EQ(w.Write(path.c_str()), IFSelect_RetDone);
  }
};

TopLoc_Location Moved(double x, double y, double z, double degreesAboutZ = 0) {
  gp_Trsf r, t;
  r.SetRotation(gp_Ax1(gp::Origin(), gp::DZ()), degreesAboutZ * M_PI / 180);
  t.SetTranslation(gp_Vec(x, y, z));
  // The right-hand factor acts first: the point is turned about the z axis through the origin and
  // then shifted. The other order would turn the shift as well.
  return TopLoc_Location(t * r);
}

// Places a point with Open CASCADE's own arithmetic, which gives the expected value for the
// model's WorldPlacement.
std::array<double, 3> Apply(const TopLoc_Location& loc, std::array<double, 3> p) {
  gp_Pnt q(p[0], p[1], p[2]);
  q.Transform(loc.Transformation());
  return {q.X(), q.Y(), q.Z()};
}

void ExpectNear(const std::array<double, 3>& a, const std::array<double, 3>& b) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(a[i], b[i], 1e-9) << "coordinate " << i;
}

TEST(XdeAssembly, TwoInstancesShareOneMeshedRepresentation) {
  test::TempDir dir;
  const std::string path = dir.Path("two.step");
  const TopLoc_Location first = Moved(0, 0, 0), second = Moved(50, -20, 5, 90);
  {
    Xde x;
    const TDF_Label root = x.Named(x.shapes->NewShape(), "Pair");
    const TDF_Label box =
        x.Named(x.shapes->AddShape(BRepPrimAPI_MakeBox(10, 20, 30).Shape(), Standard_False), "Box");
    // Both components refer to the same box label, which is why a single representation is
    // expected below.
    x.Named(x.shapes->AddComponent(root, box, first), "Box.1");
    x.Named(x.shapes->AddComponent(root, box, second), "Box.2");
    x.WriteStep(path);
  }
  const LoadResult r = Load(path);
  ASSERT_TRUE(r.Ok()) << r.message;
  const Assembly& a = r.assembly;
  ASSERT_EQ(a.reps.size(), 1u);
  const Node& root = a.nodes.at(a.root);
  EXPECT_EQ(root.productName, "Pair");
  ASSERT_EQ(root.children.size(), 2u);
  const Node& n1 = a.nodes[root.children[0]];
  const Node& n2 = a.nodes[root.children[1]];
  EXPECT_EQ(n1.rep, 0);
  EXPECT_EQ(n2.rep, 0);
  EXPECT_EQ(n1.name, "Box.1");
  EXPECT_EQ(n2.name, "Box.2");
  const std::array<double, 3> corner{10, 20, 30};
  ExpectNear(a.WorldPlacement(root.children[0]).Apply(corner), Apply(first, corner));
  // The second placement turns (10, 20, 30) by 90 degrees to (-20, 10, 30) and shifts it to (30,
  // -10, 35).
  ExpectNear(a.WorldPlacement(root.children[1]).Apply(corner), Apply(second, corner));
  // The faces are flat, so the mesh has the exact volume, 10 * 20 * 30 = 6000, and needs no
  // allowance for deflection.
  EXPECT_NEAR(test::SignedVolume(a.reps[0].Mesh()), 6000, 1e-6);
}

// The order of the product shows in the numbers. The inner placement takes (4, 2, 1) to (8, 4, 1)
// and outerA takes that to (108, 4, 1); multiplied the other way round, the point would land at
// (8, 104, 1).
TEST(XdeAssembly, NestedPlacementsComposeParentTimesChild) {
  test::TempDir dir;
  const std::string path = dir.Path("nested.step");
  const TopLoc_Location inner = Moved(10, 0, 0, 90);
  const TopLoc_Location outerA = Moved(100, 0, 0), outerB = Moved(0, 100, 0, 45);
  {
    Xde x;
    const TDF_Label top = x.Named(x.shapes->NewShape(), "Top");
    const TDF_Label sub = x.Named(x.shapes->NewShape(), "Sub");
    const TDF_Label part =
        x.Named(x.shapes->AddShape(BRepPrimAPI_MakeBox(4, 2, 1).Shape(), Standard_False), "Brick");
    x.colours->SetColor(part, Quantity_Color(1, 0, 0, Quantity_TOC_sRGB), XCAFDoc_ColorSurf);
    x.shapes->AddComponent(sub, part, inner);
    x.shapes->AddComponent(top, sub, outerA);
    const TDF_Label b = x.shapes->AddComponent(top, sub, outerB);
    // This colour goes on the second occurrence of Sub, not on Sub itself, so the first occurrence
    // must stay free of it.
    x.colours->SetColor(b, Quantity_Color(0, 0, 1, Quantity_TOC_sRGB), XCAFDoc_ColorSurf);
    x.WriteStep(path);
  }
  const LoadResult r = Load(path);
  ASSERT_TRUE(r.Ok()) << r.message;
  const Assembly& a = r.assembly;
  EXPECT_EQ(a.reps.size(), 1u);
  const Node& top = a.nodes.at(a.root);
  ASSERT_EQ(top.children.size(), 2u);
  const std::array<double, 3> p{4, 2, 1};
  const TopLoc_Location outer[2] = {outerA, outerB};
  for (int i = 0; i < 2; ++i) {
    const Node& sub = a.nodes[top.children[i]];
    EXPECT_EQ(sub.productName, "Sub");
    // A subassembly only groups its children; -1 marks a node with no geometry of its own.
    EXPECT_EQ(sub.rep, -1);
    ASSERT_EQ(sub.children.size(), 1u);
    const int leaf = sub.children[0];
    EXPECT_EQ(a.nodes[leaf].parent, top.children[i]);
    EXPECT_EQ(a.nodes[leaf].rep, 0);
    ExpectNear(a.WorldPlacement(leaf).Apply(p), Apply(outer[i] * inner, p));
  }
  // Red was set on the shared part and is found on the leaf, while blue is found on the Sub node
  // that was coloured.
  EXPECT_EQ(a.nodes[a.nodes[top.children[0]].children[0]].colour, (Colour{255, 0, 0, true}));
  EXPECT_EQ(a.nodes[top.children[1]].colour, (Colour{0, 0, 255, true}));
}

TEST(Brep, LoadsOnePartNamedAfterTheFile) {
  test::TempDir dir;
  const std::string path = dir.Path("holed_block.brep");
  // The cylinder runs from z = -1 to z = 21 and so sticks out of the 20 mm block at both ends; the
  // cut never has to deal with coinciding end faces.
  const TopoDS_Shape shape =
      BRepAlgoAPI_Cut(BRepPrimAPI_MakeBox(40, 30, 20).Shape(),
                      BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(20, 15, -1), gp::DZ()), 8, 22).Shape())
          .Shape();
  ASSERT_TRUE(BRepTools::Write(shape, path.c_str()));
  LoadOptions options;
  options.linearDeflection = 0.05;
  const LoadResult r = Load(path, options);
  ASSERT_TRUE(r.Ok()) << r.message;
  ASSERT_EQ(r.assembly.nodes.size(), 1u);
  EXPECT_EQ(r.assembly.nodes[0].name, "holed_block");
  const ShapeData* s = r.assembly.reps.at(0).Shape();
  ASSERT_NE(s, nullptr);
  EXPECT_DOUBLE_EQ(s->deflection, 0.05);
  EXPECT_TRUE(test::CountEdges(s->mesh).Closed());
  GProp_GProps v, a;
  BRepGProp::VolumeProperties(OcctShape(s->shape), v);
  BRepGProp::SurfaceProperties(OcctShape(s->shape), a);
  // The exact volume is 24000 - 4021.24 = 19978.76, which checks the shape itself before the mesh
  // is measured against it.
  EXPECT_NEAR(v.Mass(), 40 * 30 * 20 - M_PI * 64 * 20, 1e-6 * v.Mass());
  // A mesh that stays within the deflection of the surface can be off in volume by about
  // deflection times area, so the tolerance follows from those two.
  EXPECT_NEAR(test::SignedVolume(s->mesh), v.Mass(), s->deflection * a.Mass());
  EXPECT_EQ(s->bodyFaces.size(), 1u);
  for (const Colour& c : s->mesh.faceColours) EXPECT_FALSE(c.set);
}

// The creases a drawing shows: every B-rep edge that is not tangent between its faces.
TEST(Brep, FeatureEdgesAreTheEdgesThatAreNotTangent) {
  struct Case {
    const char* name;
    TopoDS_Shape shape;
    double length;  // of the non-tangent edges
  };
  // A block with a hole: twelve block edges and the two rims; the hole's seam is left out.
  const TopoDS_Shape holed =
      BRepAlgoAPI_Cut(BRepPrimAPI_MakeBox(40, 30, 20).Shape(),
                      BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(20, 15, -1), gp::DZ()), 8, 22).Shape())
          .Shape();
  // A block with one 40 mm edge rounded by 5 mm: the rounding's two tangent edges are left out,
  // its end arcs stay, and the four edges beside it are 5 mm shorter.
  const TopoDS_Shape block = BRepPrimAPI_MakeBox(40, 30, 20).Shape();
  // The fillet needs an edge of this very block, so the edge is searched for by its end points
  // rather than by an index that depends on how the box is built.
  BRepFilletAPI_MakeFillet fillet(block);
  for (TopExp_Explorer e(block, TopAbs_EDGE); e.More(); e.Next()) {
    Standard_Real first, last;
    const Handle(Geom_Curve) c = BRep_Tool::Curve(TopoDS::Edge(e.Current()), first, last);
    const gp_Pnt a = c->Value(first), b = c->Value(last);
    // The edge along x at y = 30, z = 20.
    if (std::abs(a.Y() - 30) < 1e-9 && std::abs(b.Y() - 30) < 1e-9 && std::abs(a.Z() - 20) < 1e-9 &&
        std::abs(b.Z() - 20) < 1e-9) {
      fillet.Add(5.0, TopoDS::Edge(e.Current()));
      // The explorer meets an edge once for each face it bounds, twice on a box; stopping here
      // adds it only once.
      break;
    }
  }
  const TopoDS_Shape rounded = fillet.Shape();
  // The expected lengths are 360 + 100.53 = 460.53 mm for the holed block and 360 - 40 - 20 +
  // 15.71 = 315.71 mm for the rounded one, whose two end arcs are quarter circles of radius 5.
  const Case cases[] = {
      {"holed", holed, 4 * (40 + 30 + 20) + 2 * 2 * M_PI * 8},
      {"rounded", rounded, 4 * (40 + 30 + 20) - 40 - 4 * 5 + 2 * (M_PI * 5 / 2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    const std::string path = dir.Path(std::string(c.name) + ".brep");
    ASSERT_TRUE(BRepTools::Write(c.shape, path.c_str()));
    LoadOptions options;
    options.linearDeflection = 0.01;
    const LoadResult r = Load(path, options);
    ASSERT_TRUE(r.Ok()) << r.message;
    const MeshData& m = r.assembly.reps.at(0).Mesh();
    ASSERT_FALSE(m.featureEdges.empty());
    // The list is flat, two vertex indices to a segment, so an odd size would make the loop below
    // read past its end.
    ASSERT_EQ(m.featureEdges.size() % 2, 0u);
    double length = 0;
    for (std::size_t i = 0; i < m.featureEdges.size(); i += 2) {
      // These checks stop the test, because the indices are used to address the positions right
      // after.
      ASSERT_LT(m.featureEdges[i], m.VertexCount());
      ASSERT_LT(m.featureEdges[i + 1], m.VertexCount());
      const double* a = &m.positions[3 * std::size_t(m.featureEdges[i])];
      const double* b = &m.positions[3 * std::size_t(m.featureEdges[i + 1])];
      length += std::hypot(b[0] - a[0], b[1] - a[1], b[2] - a[2]);
    }
    // Chords of the arcs fall short of them by at most the deflection's share.
    EXPECT_NEAR(length, c.length, 2e-3 * c.length);
  }
}

TEST(Obj, CubeWithMaterialIsClosedAndColoured) {
  test::TempDir dir;
  test::WriteFile(dir.Path("cube.mtl"), "newmtl red\nKd 0.8 0.2 0.4\n");
  // The material library is named without a folder, so it has to lie beside the OBJ file.
  test::WriteFile(dir.Path("cube.obj"),
                  "mtllib cube.mtl\no Cube\n"
                  "v 0 0 0\nv 2 0 0\nv 2 2 0\nv 0 2 0\nv 0 0 2\nv 2 0 2\nv 2 2 2\nv 0 2 2\n"
                  "usemtl red\n"
                  "f 1 4 3 2\nf 5 6 7 8\nf 1 2 6 5\nf 2 3 7 6\nf 3 4 8 7\nf 4 1 5 8\n");
  const LoadResult r = Load(dir.Path("cube.obj"));
  ASSERT_TRUE(r.Ok()) << r.message;
  ASSERT_EQ(r.assembly.reps.size(), 1u);
  const Representation& rep = r.assembly.reps[0];
  EXPECT_FALSE(rep.IsShape());
  const MeshData& m = rep.Mesh();
  EXPECT_EQ(m.VertexCount(), 8u);
  EXPECT_EQ(m.TriangleCount(), 12u);
  EXPECT_TRUE(test::CountEdges(m).Closed());
  // The volume is signed, so 8 rather than -8 also shows that the triangles kept their outward
  // winding.
  EXPECT_NEAR(test::SignedVolume(m), 8, 1e-12);
  // The diffuse colour scales to bytes: 0.8 * 255 = 204, 0.2 * 255 = 51 and 0.4 * 255 = 102.
  for (const Colour& c : m.faceColours) EXPECT_EQ(c, (Colour{204, 51, 102, true}));
  // Without this, an empty colour list would pass the loop above unnoticed.
  EXPECT_FALSE(m.faceColours.empty());
}

// glTF is in metres with Y up, so the writer converts on the way out and Load has to undo both the
// scale and the turn. The box has three different sides and sits off the origin, so swapped axes
// or a lost sign would show.
TEST(Gltf, WrittenBoxComesBackInMillimetresZUp) {
  test::TempDir dir;
  const std::string path = dir.Path("box.glb");
  {
    Xde x;
    const TopoDS_Shape box = BRepPrimAPI_MakeBox(gp_Pnt(1, 2, 3), gp_Pnt(11, 22, 33)).Shape();
    // glTF holds triangles only and the writer takes them from the shape, so the box must be
    // meshed before it is written.
    BRepMesh_IncrementalMesh mesher(box, 0.1);
    const TDF_Label l = x.Named(x.shapes->AddShape(box, Standard_False), "Box");
    x.colours->SetColor(l, Quantity_Color(0, 1, 0, Quantity_TOC_sRGB), XCAFDoc_ColorSurf);
    RWGltf_CafWriter writer(path.c_str(), Standard_True);
    // The converter has to be told what the document holds, millimetres with Z up, before Perform
    // runs.
    writer.ChangeCoordinateSystemConverter().SetInputLengthUnit(0.001);
    writer.ChangeCoordinateSystemConverter().SetInputCoordinateSystem(RWMesh_CoordinateSystem_Zup);
    ASSERT_TRUE(
        writer.Perform(x.doc, TColStd_IndexedDataMapOfStringString(), Message_ProgressRange()));
  }
  const LoadResult r = Load(path);
  ASSERT_TRUE(r.Ok()) << r.message;
  ASSERT_EQ(r.assembly.reps.size(), 1u);
  const Box b = r.assembly.WorldBox();
  for (int i = 0; i < 3; ++i) {
    // The corners expected are (1, 2, 3) and (11, 22, 33). The tolerance is wider than in the STEP
    // tests because glTF stores positions in single precision.
    EXPECT_NEAR(b.min[i], 1.0 + i, 1e-4);
    EXPECT_NEAR(b.max[i], 11.0 + 11 * i, 1e-4);
  }
  const MeshData& m = r.assembly.reps[0].Mesh();
  EXPECT_TRUE(test::CountEdges(m).Closed());
  EXPECT_NEAR(test::SignedVolume(m), 10 * 20 * 30, 1e-2);
}

TEST(SampleFiles, OpenCascadeDataLoads) {
  std::vector<std::string> files = {kOcctData + "/step/screw.step",
                                    kOcctData + "/iges/bearing.iges"};
  // The iterator throws when the directory is missing, which fails the test. Its order is
  // unspecified, hence the sort below.
  for (const auto& e : std::filesystem::directory_iterator(kOcctData + "/stl")) {
    files.push_back(e.path().string());
  }
  std::sort(files.begin(), files.end());
  for (const std::string& f : files) {
    SCOPED_TRACE(f);
    const LoadResult r = Load(f);
    ASSERT_TRUE(r.Ok()) << r.message;
    std::size_t triangles = 0;
    for (const auto& rep : r.assembly.reps) {
      const MeshData& m = rep.Mesh();
      triangles += m.TriangleCount();
      // An index past the last vertex would make later users of the mesh read outside the
      // positions.
      for (std::uint32_t v : m.triangles) ASSERT_LT(v, m.VertexCount());
    }
    EXPECT_GT(triangles, 0u);
    EXPECT_FALSE(r.assembly.WorldBox().IsEmpty());
    if (f.ends_with(".stl")) {
      // Same soup as Open CASCADE's reader, welded the same way (exact coordinates).
      const Handle(Poly_Triangulation) ref = RWStl::ReadFile(f.c_str());
      ASSERT_FALSE(ref.IsNull());
      const MeshData& m = r.assembly.reps.at(0).Mesh();
      EXPECT_EQ(m.VertexCount(), static_cast<std::size_t>(ref->NbNodes()));
      EXPECT_EQ(m.TriangleCount(), static_cast<std::size_t>(ref->NbTriangles()));
    }
  }
}

TEST(SampleFiles, ScrewIsClosedSolid) {
  const LoadResult r = Load(kOcctData + "/step/screw.step");
  ASSERT_TRUE(r.Ok()) << r.message;
  for (const auto& rep : r.assembly.reps) {
    const ShapeData* s = rep.Shape();
    ASSERT_NE(s, nullptr);
    GProp_GProps v, a;
    BRepGProp::VolumeProperties(OcctShape(s->shape), v);
    BRepGProp::SurfaceProperties(OcctShape(s->shape), a);
    const auto edges = test::CountEdges(s->mesh);
    EXPECT_TRUE(edges.Closed()) << rep.name << ": boundary " << edges.boundary << " non-manifold "
                                << edges.nonManifold;
    // The reference volume comes from the loaded B-rep, so this checks that mesh and shape agree,
    // not that the screw has a particular size.
    EXPECT_NEAR(test::SignedVolume(s->mesh), v.Mass(), s->deflection * a.Mass()) << rep.name;
  }
}

}  // namespace
}  // namespace nuv::import
