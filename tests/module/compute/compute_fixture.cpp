/*
 * Provides what section computation tests need: generated meshes, a document to hold them as
 * products, section planes that cut them, and results unpacked into plain vectors. World owns the
 * document and one explicit product list; loading or adding products appends their leaves to that
 * list, MakePlane creates planes over it, and Build triggers the update. Records then copies the
 * contours out, and Closed and AreaVector judge their polylines. UseSettings and ScopedEnv work on
 * the environment of the whole process.
 */
#include "compute_fixture.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>

#include "NUVDocumentServices.h"
#include "NUVISiSectionPlaneFactory.h"
#include "NUVProductLoader.h"
#include "NUVSiLaSectionPlane_SpecObject.h"

namespace compute_test {

void UseSettings(const std::string& text) {
  // The initialiser runs once per process, so the directory is created and the variable set on the
  // first call; later calls just rewrite the file.
  static const std::string dir = [] {
    std::string d = testing::TempDir() + "nuv_compute_settings_" + std::to_string(getpid());
    std::filesystem::create_directories(d);
    setenv("NUV_SETTINGS_DIR", d.c_str(), 1);
    return d;
  }();
  // The temporary stream closes at the end of the statement, so the text is written out before the
  // function returns.
  std::ofstream(dir + "/SectioningRepository.toml", std::ios::trunc) << text;
}

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
  // The old value is copied because setenv may invalidate the pointer from getenv. had_ tells a
  // variable that was empty from one that was not set, so the destructor can restore either state.
  if (const char* v = std::getenv(name)) had_ = true, old_ = v;
  if (value)
    setenv(name, value, 1);
  else
    unsetenv(name);
}
ScopedEnv::~ScopedEnv() {
  if (had_)
    setenv(name_.c_str(), old_.c_str(), 1);
  else
    unsetenv(name_.c_str());
}

std::uint32_t Mesh::Add(double x, double y, double z) {
  pos.insert(pos.end(), {x, y, z});
  return std::uint32_t(pos.size() / 3 - 1);
}

// Joins stacks - 1 rings of vertices to two poles, with triangles turning counter-clockwise seen
// from outside. It needs at least 2 stacks and 3 slices. With 8 slices and 4 stacks that is 3 * 8
// + 2 = 26 vertices and 8 + 32 + 8 = 48 triangles.
Mesh Sphere(double r, int slices, int stacks, bool openTop) {
  Mesh m;
  const double pi = std::numbers::pi;
  const auto north = m.Add(0, 0, r);
  std::vector<std::vector<std::uint32_t>> rings;
  // Starts at 1 and stops before stacks, because at either end the ring would shrink to a pole,
  // which is a single vertex.
  for (int i = 1; i < stacks; ++i) {
    const double th = pi * i / stacks;
    auto& ring = rings.emplace_back();
    for (int j = 0; j < slices; ++j) {
      const double ph = 2 * pi * j / slices;
      ring.push_back(m.Add(r * std::sin(th) * std::cos(ph), r * std::sin(th) * std::sin(ph),
                           r * std::cos(th)));
    }
  }
  const auto south = m.Add(0, 0, -r);
  for (int j = 0; j < slices; ++j) {
    // The last slice joins back to the first, which closes the surface without doubled vertices
    // along a seam.
    const int j1 = (j + 1) % slices;
    // An open top drops one triangle per slice, leaving the first ring as a boundary; the north
    // vertex stays in the mesh unused.
    if (!openTop) m.Tri(north, rings[0][j], rings[0][j1]);
    for (std::size_t i = 0; i + 1 < rings.size(); ++i) {
      m.Tri(rings[i][j], rings[i + 1][j], rings[i + 1][j1]);
      m.Tri(rings[i][j], rings[i + 1][j1], rings[i][j1]);
    }
    m.Tri(rings.back()[j], south, rings.back()[j1]);
  }
  return m;
}

Mesh Box(const std::array<double, 3>& lo, const std::array<double, 3>& hi) {
  Mesh m;
  // Bits 0, 1 and 2 of k choose hi for x, y and z: k = 6 is (lo, hi, hi).
  for (int k = 0; k < 8; ++k)
    m.Add(k & 1 ? hi[0] : lo[0], k & 2 ? hi[1] : lo[1], k & 4 ? hi[2] : lo[2]);
  // Corners are listed counter-clockwise seen from outside, and each quad is split along its first
  // and third corner, giving 12 outward triangles.
  const std::uint32_t q[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                 {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  for (const auto& f : q) {
    m.Tri(f[0], f[1], f[2]);
    m.Tri(f[0], f[2], f[3]);
  }
  return m;
}

std::vector<Record> Records(NUVISiSectionResult& result) {
  std::vector<Record> out;
  for (int r = 0; r < result.GetNbContours(); ++r) {
    Record rec;
    double* coords = nullptr;
    double* points = nullptr;
    int* counts = nullptr;
    int count = 0, polylines = 0, nPoints = 0;
    // A contour that cannot be read is skipped, so positions in the returned vector may be lower
    // than the contour's index in the result.
    if (FAILED(result.GetContour(r, rec.identifier, rec.path, coords, count, counts, polylines,
                                 rec.red, rec.green, rec.blue, rec.kind, nPoints, points)))
      continue;
    int at = 0;
    // The polylines lie end to end in coords, so at runs on across them: with counts 3 and 2 the
    // second one starts at point 3, which is coords[9].
    for (int k = 0; counts && k < polylines; ++k) {
      auto& pl = rec.polylines.emplace_back();
      for (int j = 0; j < counts[k]; ++j, ++at)
        pl.emplace_back(coords[3 * at], coords[3 * at + 1], coords[3 * at + 2]);
    }
    // count is a number of doubles, not of points: five points make 15.
    EXPECT_EQ(3 * at, count);
    for (int j = 0; points && j < nPoints; ++j)
      rec.points.emplace_back(points[3 * j], points[3 * j + 1], points[3 * j + 2]);
    out.push_back(std::move(rec));
  }
  return out;
}

// Four is the smallest closed loop, a triangle with its first point repeated at the end.
bool Closed(const std::vector<NUVMathPoint>& p) {
  return p.size() >= 4 && p.front() == p.back();
}

// Sums a fan of triangles from the first point, so the length is the area of a flat loop and the
// direction follows its turn. A closed unit square turning counter-clockwise in xy gives (1 + 1 +
// 0) / 2 = 1 along +z. Fewer than three points give zero.
NUVMathVector AreaVector(const std::vector<NUVMathPoint>& p) {
  NUVMathVector a(0, 0, 0);
  for (std::size_t k = 1; k + 1 < p.size(); ++k) a += (p[k] - p[0]).Cross(p[k + 1] - p[0]);
  return a * 0.5;
}

World::World() : doc_(NUVDocument::Create("NUVProduct", "compute")) {
  NUVISiListFactory_var lists(static_cast<NUVBaseUnknown*>(doc_));
  list_ = lists->CreateList("products", NUVSiListExplicitType, 0);
  NUVISiListExplicit_var(list_.get())->SetExplicit(1);
}

World::~World() {
  // The list was created in the document, so the handle lets go of it before the document is
  // removed.
  list_ = nullptr;
  NUVDocumentServices::Remove(doc_);
}

void World::Load(const std::string& path) {
  // On failure the ASSERT returns from this method only, leaving the list as it was; the calling
  // test continues.
  const NUVProductLoadResult r = NUVLoadProducts(doc_, path);
  ASSERT_EQ(r.status, S_OK) << r.message;
  for (const auto& l : r.leaves) {
    leaves_.Append(l);
    NUVISiListExplicit_var(list_.get())->AddObject(l.get());
  }
}

void World::Add(const nuv::import::Assembly& assembly) {
  const NUVProductLoadResult r = NUVAddProducts(doc_, assembly);
  ASSERT_EQ(r.status, S_OK) << r.message;
  for (const auto& l : r.leaves) {
    leaves_.Append(l);
    NUVISiListExplicit_var(list_.get())->AddObject(l.get());
  }
}

// Wraps the mesh as an assembly of one root node with one representation and passes it to Add.
// Without bodies the representation is the bare mesh; otherwise it is a shape that also carries
// the face groups of its bodies.
void World::AddMesh(const std::string& name, const Mesh& mesh, const nuv::import::Colour& instance,
                    const std::vector<nuv::import::Colour>& faceColours,
                    const std::vector<std::uint32_t>& faceIds,
                    const std::vector<std::vector<std::uint32_t>>& bodies) {
  nuv::import::Assembly a;
  a.nodes.resize(1);
  a.root = 0;
  a.nodes[0].name = name;
  a.nodes[0].productName = name;
  a.nodes[0].colour = instance;
  a.nodes[0].rep = 0;
  nuv::import::MeshData data;
  data.positions = mesh.pos;
  data.triangles = mesh.tri;
  data.faceIds = faceIds;
  data.faceColours = faceColours;
  nuv::import::Representation rep;
  rep.name = name;
  if (bodies.empty()) {
    rep.data = data;
  } else {
    nuv::import::ShapeData shape;
    shape.mesh = data;
    shape.bodyFaces = bodies;
    rep.data = shape;
  }
  a.reps.push_back(rep);
  Add(a);
}

NUVISiSectionPlane_var World::MakePlane(int style, const NUVMathAxis& position, double height,
                                        double width, double thickness, int cut3D) {
  NUVISiSectionPlaneFactory_var factory(static_cast<NUVBaseUnknown*>(doc_));
  const int modes[4] = {0, cut3D, 0, style};
  NUVISpecObject_var feature = factory->CreateSectionPlane(
      "plane", nullptr, NUVBaseUnknown_var(list_.get()), modes, nullptr);
  NUVISiSectionPlane_var plane(feature.get());
  EXPECT_TRUE(plane);
  // The failed expectation does not stop the test, so callers have to be ready for a null plane.
  if (!plane) return nullptr;
  plane->SetHeight(height, 0);
  plane->SetWidth(width, 0);
  plane->SetThickness(thickness, 0);
  plane->SetPosition(position, 0);
  return plane;
}

void World::Build(NUVISiSectionPlane* plane) {
  NUVISpecObject_var spec(plane);
  ASSERT_TRUE(spec);
  spec->Update();
}

// Gives null when the plane is of another class. The pointer carries no reference, as spec lets go
// on return, so the caller must keep the plane alive while using it.
NUVSiLaSectionPlane_SpecObject* World::SpecObject(NUVISiSectionPlane* plane) {
  NUVISpecObject_var spec(plane);
  return dynamic_cast<NUVSiLaSectionPlane_SpecObject*>(spec.get());
}

NUVMathAxis Horizontal(double z) {
  return NUVMathAxis(NUVMathPoint(0, 0, z), NUVMathVector(1, 0, 0), NUVMathVector(0, 1, 0),
                     NUVMathVector(0, 0, 1));
}

}  // namespace compute_test
