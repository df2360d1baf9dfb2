// The axis of a picked cylindrical face found from its tessellation, on synthetic strips and on
// the cylinders of real parts, checked against Open CASCADE's own surface.
#include <gtest/gtest.h>

#include <BRepAdaptor_Surface.hxx>
#include <BRepGProp_Face.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRepTools.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <Poly_Triangulation.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>
#include <gp_Cylinder.hxx>

#include <cmath>
#include <string>
#include <vector>

#include "NUV3DBagRep.h"
#include "NUV3DFaceGP.h"
#include "NUVPickPath.h"
#include "NUVSiLaSectionEditor.h"
#include "NUVSurfacicRep.h"

namespace {

constexpr double kDeg = M_PI / 180.0;

struct Mesh {
  std::vector<float> vertices, normals;
  std::vector<int> triangles, strips, stripSizes;
};

NUVSurfacicRep* NewRep(const Mesh& m) {
  auto* face = new NUV3DFaceGP(
      m.vertices.data(), int(m.vertices.size()), m.normals.empty() ? nullptr : m.normals.data(),
      int(m.normals.size()), m.triangles.empty() ? nullptr : m.triangles.data(),
      int(m.triangles.size() / 3), m.strips.empty() ? nullptr : m.strips.data(),
      int(m.stripSizes.size()), m.stripSizes.empty() ? nullptr : m.stripSizes.data(), nullptr, 0,
      nullptr);
  auto* rep = new NUVSurfacicRep();
  rep->AddGeomFace(face);
  face->Release();
  return rep;
}

// A pick path top bag(s) -> rep; each bag placed by its matrix; the hit in global coordinates.
struct Picked {
  NUVPickPath path;
  Picked(NUVSurfacicRep* rep, const std::vector<NUV4x4Matrix>& bags, const NUVMathPoint& point,
         const NUVMathVector& normal, int face = 0) {
    std::vector<NUV3DBagRep*> made;
    for (const auto& m : bags) {
      auto* bag = new NUV3DBagRep();
      bag->SetMatrix(m);
      if (!made.empty()) made.back()->AddChild(bag);
      made.push_back(bag);
    }
    if (!made.empty()) made.back()->AddChild(rep);
    for (auto* bag : made) path.AddRep(bag);
    path.AddRep(rep);
    for (auto* bag : made) bag->Release();
    path.SetHit(NUVPickPath::Hit::kFace, point, normal, 1.0, face, 0, nullptr);
  }
};

// Vertices on the cylinder of radius 10 about z: (angle in degrees, height).
Mesh CylinderStrip(const std::vector<std::pair<double, double>>& at) {
  Mesh m;
  for (const auto& [a, h] : at) {
    const double c = std::cos(a * kDeg), s = std::sin(a * kDeg);
    m.vertices.insert(m.vertices.end(), {float(10 * c), float(10 * s), float(h)});
    m.normals.insert(m.normals.end(), {float(c), float(s), 0.f});
    m.strips.push_back(3 * int(m.strips.size()));
  }
  m.stripSizes.push_back(int(at.size()));
  return m;
}

int Compute(NUVSurfacicRep* rep, const NUVMathPoint& p, const NUVMathVector& n,
            NUVMathPointf& point, NUVMathVectorf& dir, NUVMathVectorf& radial,
            const std::vector<NUV4x4Matrix>& bags = {}) {
  Picked picked(rep, bags, p, n);
  rep->Release();
  return NUVSiLaSectionEditor::ComputeCylinderAxis(&picked.path, point, dir, radial);
}

TEST(CylinderAxis, AStripOnACylinderGivesItsAxisRadialAndPoint) {
  NUVMathPointf point;
  NUVMathVectorf dir, radial;
  ASSERT_EQ(Compute(NewRep(CylinderStrip({{0, 0}, {10, 5}, {20, 0}, {30, 5}})),
                    NUVMathPoint(10, 0, 2.5), NUVMathVector(1, 0, 0), point, dir, radial),
            0);
  EXPECT_NEAR(dir.x, 0, 1e-5);
  EXPECT_NEAR(dir.y, 0, 1e-5);
  EXPECT_NEAR(dir.z, 1, 1e-5);
  EXPECT_NEAR(radial.x, std::cos(10 * kDeg), 1e-5);
  EXPECT_NEAR(radial.y, std::sin(10 * kDeg), 1e-5);
  EXPECT_NEAR(point.x, 0, 1e-4);
  EXPECT_NEAR(point.y, 0, 1e-4);
  EXPECT_NEAR(point.z, 2.5, 1e-4);
}

struct NotACylinder {
  const char* name;
  Mesh mesh;
  int expected;
};

Mesh Planar() {
  Mesh m;
  m.vertices = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
  m.normals = {0, 0, 1};
  m.triangles = {0, 3, 6, 0, 6, 9};
  return m;
}
Mesh SingleTriangleWithStrip() {
  Mesh m = CylinderStrip({{0, 0}, {10, 5}, {20, 0}, {30, 5}});
  m.triangles = {0, 3, 6};
  return m;
}
Mesh AllNormalsAlike() {
  return CylinderStrip({{0, 0}, {0.5, 5}, {0.8, 0}, {1, 5}});
}
// Vertices of a cone of half-angle 20 degrees about z (half way round) and of a sphere: their
// normals leave every plane, so no axis is perpendicular to them all.
Mesh ConeStrip() {
  Mesh m;
  const double tilt = 20 * kDeg;
  for (const auto& [a, h] :
       std::vector<std::pair<double, double>>{{0, 0}, {60, 5}, {120, 0}, {180, 5}}) {
    const double c = std::cos(a * kDeg), s = std::sin(a * kDeg), r = 10 - h * std::tan(tilt);
    m.vertices.insert(m.vertices.end(), {float(r * c), float(r * s), float(h)});
    m.normals.insert(m.normals.end(),
                     {float(std::cos(tilt) * c), float(std::cos(tilt) * s), float(std::sin(tilt))});
    m.strips.push_back(3 * int(m.strips.size()));
  }
  m.stripSizes.push_back(4);
  return m;
}
Mesh SphereStrip() {
  Mesh m;
  for (const auto& [a, b] :
       std::vector<std::pair<double, double>>{{0, 0}, {10, 10}, {20, 0}, {30, 10}}) {
    const NUVMathVector n(std::cos(b * kDeg) * std::cos(a * kDeg),
                          std::cos(b * kDeg) * std::sin(a * kDeg), std::sin(b * kDeg));
    m.vertices.insert(m.vertices.end(), {float(10 * n.x), float(10 * n.y), float(10 * n.z)});
    m.normals.insert(m.normals.end(), {float(n.x), float(n.y), float(n.z)});
    m.strips.push_back(3 * int(m.strips.size()));
  }
  m.stripSizes.push_back(4);
  return m;
}
// Normals of a cylinder on vertices of an ellipse: the vertices are off one radius.
Mesh OffTheRadius() {
  Mesh m = CylinderStrip({{0, 0}, {30, 5}, {60, 0}, {90, 5}});
  for (std::size_t v = 0; v < m.vertices.size(); v += 3) m.vertices[v] *= 1.5f;
  return m;
}
// An index one vertex past the arrays: the face is refused, nothing read beyond them.
Mesh IndexPastTheArrays() {
  Mesh m = CylinderStrip({{0, 0}, {10, 5}, {20, 0}, {30, 5}});
  m.strips[2] = 12;
  return m;
}

// Whatever rings the vertices come in, and in whatever order: the first on one ring (as in
// Open CASCADE's meshes), all on one ring, the rings' order reversed.
TEST(CylinderAxis, AnyOrderOfTheVerticesGivesTheAxis) {
  const std::vector<std::pair<const char*, Mesh>> cases = {
      {"first three on one ring", CylinderStrip({{0, 0}, {10, 0}, {20, 0}, {30, 5}})},
      {"all on one ring", CylinderStrip({{0, 0}, {10, 0}, {20, 0}, {30, 0}})},
      {"last first", CylinderStrip({{30, 5}, {20, 0}, {10, 0}, {0, 0}})},
  };
  for (const auto& [name, mesh] : cases) {
    NUVMathPointf point;
    NUVMathVectorf dir, radial;
    ASSERT_EQ(
        Compute(NewRep(mesh), NUVMathPoint(10, 0, 2.5), NUVMathVector(1, 0, 0), point, dir, radial),
        0)
        << name;
    EXPECT_NEAR(std::fabs(dir.z), 1, 1e-5) << name;
    EXPECT_NEAR(point.x, 0, 1e-4) << name;
    EXPECT_NEAR(point.y, 0, 1e-4) << name;
    EXPECT_NEAR(point.z, 2.5, 1e-4) << name;
  }
}

TEST(CylinderAxis, FacesThatAreNotCylindersGiveOne) {
  const std::vector<NotACylinder> cases = {
      {"planar", Planar(), 1},
      {"single triangle", SingleTriangleWithStrip(), 1},
      {"normals within the threshold", AllNormalsAlike(), 1},
      {"cone", ConeStrip(), 1},
      {"sphere", SphereStrip(), 1},
      {"vertices off one radius", OffTheRadius(), 1},
      {"index past the arrays", IndexPastTheArrays(), 1},
  };
  for (const auto& c : cases) {
    NUVMathPointf point;
    NUVMathVectorf dir, radial;
    EXPECT_EQ(Compute(NewRep(c.mesh), NUVMathPoint(10, 0, 2.5), NUVMathVector(1, 0, 0), point, dir,
                      radial),
              c.expected)
        << c.name;
  }
}

TEST(CylinderAxis, NoPickOrAFaceIndexOutOfRange) {
  NUVMathPointf point;
  NUVMathVectorf dir, radial;
  EXPECT_EQ(NUVSiLaSectionEditor::ComputeCylinderAxis(nullptr, point, dir, radial), 2);
  NUVSurfacicRep* rep = NewRep(CylinderStrip({{0, 0}, {10, 5}, {20, 0}}));
  Picked beyond(rep, {}, NUVMathPoint(10, 0, 2.5), NUVMathVector(1, 0, 0), 1);
  Picked negative(rep, {}, NUVMathPoint(10, 0, 2.5), NUVMathVector(1, 0, 0), -1);
  rep->Release();
  EXPECT_EQ(NUVSiLaSectionEditor::ComputeCylinderAxis(&beyond.path, point, dir, radial), 1);
  EXPECT_EQ(NUVSiLaSectionEditor::ComputeCylinderAxis(&negative.path, point, dir, radial), 2);
}

// A triangle list whose first vertices all share the picked normal: the differing normals come
// only after the first third of the indices.
TEST(CylinderAxis, TheWholeTriangleListIsRead) {
  Mesh m = CylinderStrip({{0, 0}, {0, 5}, {0, 10}, {0, 15}, {10, 3}, {20, 5}});
  m.strips.clear(), m.stripSizes.clear();
  m.triangles = {0, 3, 6, 3, 6, 9, 6, 9, 12, 9, 12, 15};
  NUVMathPointf point;
  NUVMathVectorf dir, radial;
  ASSERT_EQ(
      Compute(NewRep(m), NUVMathPoint(10, 0, 2.5), NUVMathVector(1, 0, 0), point, dir, radial), 0);
  EXPECT_NEAR(std::fabs(dir.z), 1, 1e-5);
  EXPECT_NEAR(std::hypot(point.x, point.y), 0, 1e-4);
}

TEST(PathMatrix, ARotatedProductUnderATranslatedOneComposesFromTheTop) {
  NUVSurfacicRep* rep = NewRep(CylinderStrip({{0, 0}, {10, 5}, {20, 0}}));
  const NUV4x4Matrix translated = NUV4x4Matrix::Translation(NUVMathVector(10, 0, 0));
  const NUV4x4Matrix rotated = NUV4x4Matrix::Rotation(M_PI / 2, NUVMathVector(0, 0, 1));
  Picked picked(rep, {translated, rotated}, NUVMathPoint(), NUVMathVector(1, 0, 0));
  rep->Release();
  NUV4x4Matrix m;
  NUVSiLaSectionEditor::ComputePathMatrix(m, &picked.path);
  const NUVMathPoint p = m * NUVMathPoint(1, 0, 0);
  EXPECT_NEAR(p.x, 10, 1e-12);
  EXPECT_NEAR(p.y, 1, 1e-12);
  EXPECT_NEAR(p.z, 0, 1e-12);

  NUVSurfacicRep* alone = NewRep(CylinderStrip({{0, 0}, {10, 5}, {20, 0}}));
  Picked single(alone, {}, NUVMathPoint(), NUVMathVector(1, 0, 0));
  alone->Release();
  EXPECT_TRUE(NUVSiLaSectionEditor::ComputePathMatrix(m, &single.path).IsIdentity());
}

// --- Real parts --------------------------------------------------------------------------------

struct RealCylinder {
  Mesh mesh;
  gp_Cylinder reference;
  NUVMathPoint pick;
  NUVMathVector pickNormal;
};

// The cylindrical faces of the file whose surface spans at least minSpan degrees about its
// axis, meshed, with the surface's own normals at the nodes and a pick at the centroid of each
// face's first triangle. order 1 lists the triangles backwards, 2 also turns each triangle's
// corners: the vertex lists then start elsewhere on the face.
std::vector<RealCylinder> ReadCylinders(const std::string& file, double minSpan, int order = 0) {
  std::vector<RealCylinder> found;
  TopoDS_Shape shape;
  BRep_Builder builder;
  if (!BRepTools::Read(shape, file.c_str(), builder)) return found;
  BRepMesh_IncrementalMesh mesher(shape, 0.05, false, 0.2);
  for (TopExp_Explorer ex(shape, TopAbs_FACE); ex.More(); ex.Next()) {
    const TopoDS_Face face = TopoDS::Face(ex.Current());
    BRepAdaptor_Surface surface(face);
    if (surface.GetType() != GeomAbs_Cylinder) continue;
    if (surface.LastUParameter() - surface.FirstUParameter() < minSpan * kDeg) continue;
    TopLoc_Location loc;
    const Handle(Poly_Triangulation) tri = BRep_Tool::Triangulation(face, loc);
    if (tri.IsNull() || !tri->HasUVNodes() || tri->NbTriangles() < 2) continue;
    RealCylinder out;
    BRepGProp_Face props(face);
    const gp_Trsf trsf = loc.Transformation();
    for (int i = 1; i <= tri->NbNodes(); ++i) {
      const gp_Pnt p = tri->Node(i).Transformed(trsf);
      const gp_Pnt2d uv = tri->UVNode(i);
      gp_Pnt sp;
      gp_Vec n;
      props.Normal(uv.X(), uv.Y(), sp, n);
      n.Normalize();
      out.mesh.vertices.insert(out.mesh.vertices.end(), {float(p.X()), float(p.Y()), float(p.Z())});
      out.mesh.normals.insert(out.mesh.normals.end(), {float(n.X()), float(n.Y()), float(n.Z())});
    }
    for (int k = 1; k <= tri->NbTriangles(); ++k) {
      const int t = order == 0 ? k : tri->NbTriangles() + 1 - k;
      int a, b, c;
      tri->Triangle(t).Get(a, b, c);
      if (order == 2) std::swap(a, c);
      out.mesh.triangles.insert(out.mesh.triangles.end(), {3 * (a - 1), 3 * (b - 1), 3 * (c - 1)});
    }
    int a, b, c;
    tri->Triangle(1).Get(a, b, c);
    const gp_Pnt2d uv = (tri->UVNode(a).XY() + tri->UVNode(b).XY() + tri->UVNode(c).XY()) / 3.0;
    gp_Pnt sp;
    gp_Vec n;
    props.Normal(uv.X(), uv.Y(), sp, n);
    n.Normalize();
    out.pick = NUVMathPoint(sp.X(), sp.Y(), sp.Z());
    out.pickNormal = NUVMathVector(n.X(), n.Y(), n.Z());
    out.reference = surface.Cylinder();
    found.push_back(out);
  }
  return found;
}

bool ReadCylinder(const std::string& file, int nth, RealCylinder& out) {
  const std::vector<RealCylinder> all = ReadCylinders(file, 0.0);
  if (nth < 0 || nth >= int(all.size())) return false;
  out = all[size_t(nth)];
  return true;
}

NUVMathVector InverseTransposed(const NUV4x4Matrix& m, const NUVMathVector& v) {
  const NUV4x4Matrix inv = m.GetInvertedMatrix();
  return NUVMathVector(inv.Get(0, 0) * v.x + inv.Get(1, 0) * v.y + inv.Get(2, 0) * v.z,
                       inv.Get(0, 1) * v.x + inv.Get(1, 1) * v.y + inv.Get(2, 1) * v.z,
                       inv.Get(0, 2) * v.x + inv.Get(1, 2) * v.y + inv.Get(2, 2) * v.z)
      .GetNormalized();
}

struct PlacedCase {
  const char* name;
  std::vector<NUV4x4Matrix> bags;
};

NUV4x4Matrix Scale(double sx, double sy, double sz) {
  NUV4x4Matrix m;
  m.Set(0, 0, sx), m.Set(1, 1, sy), m.Set(2, 2, sz);
  return m;
}

// The axis found for cyl placed by m matches the surface: unit direction along its axis, the
// pick's foot on the axis at the radius, a unit radial direction across the axis.
void ExpectAxisOf(const RealCylinder& cyl, const NUV4x4Matrix& m, const NUVMathPointf& point,
                  const NUVMathVectorf& dir, const NUVMathVectorf& radial,
                  const std::string& name) {
  const gp_Ax1 axis = cyl.reference.Axis();
  const NUVMathPoint axisOrigin(axis.Location().X(), axis.Location().Y(), axis.Location().Z());
  const NUVMathVector axisDir(axis.Direction().X(), axis.Direction().Y(), axis.Direction().Z());
  const double radius = cyl.reference.Radius();
  const NUVMathVector expectedDir = (m * axisDir).GetNormalized();
  EXPECT_NEAR(std::fabs(NUVMathVector(dir) * expectedDir), 1.0, 1e-4) << name;
  EXPECT_NEAR(NUVMathVector(dir).Norm(), 1.0, 1e-5) << name;
  // The point is the pick's foot on the axis, in the part's coordinates.
  const NUVMathPoint local = m.GetInvertedMatrix() * NUVMathPoint(point);
  const NUVMathVector fromAxis = local - axisOrigin;
  const NUVMathVector off = fromAxis - (fromAxis * axisDir) * axisDir;
  EXPECT_LT(off.Norm(), 1e-3 * radius) << name;
  EXPECT_NEAR((cyl.pick - local).Norm(), radius, 1e-3 * radius) << name;
  EXPECT_NEAR((cyl.pick - local) * axisDir, 0.0, 1e-3 * radius) << name;
  // The radial direction is a normal of the placed surface.
  EXPECT_NEAR(NUVMathVector(radial).Norm(), 1.0, 1e-5) << name;
  EXPECT_NEAR(NUVMathVector(radial) * expectedDir, 0.0, 1e-4) << name;
}

class RealPartCylinder : public testing::TestWithParam<const char*> {};

TEST_P(RealPartCylinder, AxisMatchesTheSurfaceUnderRigidAndNonRigidPlacements) {
  RealCylinder cyl;
  ASSERT_TRUE(ReadCylinder(std::string("/usr/share/opencascade/data/occ/") + GetParam(), 0, cyl));
  const std::vector<PlacedCase> cases = {
      {"identity", {}},
      {"translated over rotated",
       {NUV4x4Matrix::Translation(NUVMathVector(100, -20, 5)),
        NUV4x4Matrix::Rotation(0.7, NUVMathVector(1, 2, 3))}},
      {"scaled unevenly, sheared by a rotation",
       {Scale(3, 1, 0.5), NUV4x4Matrix::Rotation(0.4, NUVMathVector(0, 1, 1))}},
      {"uniform scale", {Scale(0.1, 0.1, 0.1)}},
  };
  for (const auto& c : cases) {
    NUV4x4Matrix m;
    for (const auto& b : c.bags) m = m * b;
    const NUVMathPoint pick = m * cyl.pick;
    const NUVMathVector normal = InverseTransposed(m, cyl.pickNormal);
    NUVMathPointf point;
    NUVMathVectorf dir, radial;
    ASSERT_EQ(Compute(NewRep(cyl.mesh), pick, normal, point, dir, radial, c.bags), 0) << c.name;
    ExpectAxisOf(cyl, m, point, dir, radial, c.name);
  }
}

INSTANTIATE_TEST_SUITE_P(Files, RealPartCylinder,
                         testing::Values("Axis_of_bearing.brep", "Pump_TopCover.brep"));

// Every cylindrical face of a real part spanning 10 degrees or more, its triangles in the
// mesher's order, backwards, and with turned corners: the axis of Open CASCADE's surface each
// time.
struct FileFaces {
  const char* file;
  int faces;  // cylindrical faces of 10 degrees or more
};

void PrintTo(const FileFaces& f, std::ostream* os) {
  *os << f.file;
}

class EveryRealCylinder : public testing::TestWithParam<FileFaces> {};

TEST_P(EveryRealCylinder, GivesTheSurfaceAxisInAnyVertexOrder) {
  const std::string file = std::string("/usr/share/opencascade/data/occ/") + GetParam().file;
  for (int order : {0, 1, 2}) {
    const std::vector<RealCylinder> cylinders = ReadCylinders(file, 10.0, order);
    ASSERT_EQ(int(cylinders.size()), GetParam().faces) << "order " << order;
    for (std::size_t k = 0; k < cylinders.size(); ++k) {
      const std::string name = "order " + std::to_string(order) + ", face " + std::to_string(k);
      NUVMathPointf point;
      NUVMathVectorf dir, radial;
      ASSERT_EQ(Compute(NewRep(cylinders[k].mesh), cylinders[k].pick, cylinders[k].pickNormal,
                        point, dir, radial),
                0)
          << name;
      ExpectAxisOf(cylinders[k], NUV4x4Matrix(), point, dir, radial, name);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Files, EveryRealCylinder,
                         testing::Values(FileFaces{"Pump_TopCover.brep", 2},
                                         FileFaces{"Axis_of_bearing.brep", 19},
                                         FileFaces{"CrankArm.brep", 11},
                                         FileFaces{"Pump_Nut.brep", 1}));

}  // namespace
