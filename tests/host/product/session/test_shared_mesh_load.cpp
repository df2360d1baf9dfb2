// A loaded product's surfacic representation holds the reader's own arrays: nothing is copied
// between the file and the engines.
#include <gtest/gtest.h>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "NUVDocument.h"
#include "NUVDocumentServices.h"
#include "NUVProductLoader.h"
#include "NUVProductSession.h"
#include "NUVRepGeometry.h"
#include "NUVRepPath.h"
#include "NUVSurfacicRep.h"
#include "nuv/import/OcctShape.h"

namespace {

// Owns the document of one test. A failed ASSERT returns from the test body, and the destructor
// still removes the document. The tests declare it before the load result, so the result is
// destroyed first.
struct Doc {
  NUVDocument* doc = NUVDocument::Create("NUVProduct", "shared_mesh_test");
  ~Doc() { NUVDocumentServices::Remove(doc); }
};

// Walks from each leaf to its representation path and collects the surfaces placed under the
// path's leaf representation. The path is freed at the end of each round, while the returned
// pointers are plain and own nothing: use them while the document and the load result are alive.
std::vector<NUVSurfacicRep*> Surfaces(const NUVProductLoadResult& r) {
  std::vector<NUVSurfacicRep*> out;
  for (const auto& leaf : r.leaves) {
    int a = 0, made = 0;
    std::unique_ptr<NUVRepPath> path(GetRepPathFromSpecObject(leaf.get(), a, made));
    if (!path) {
      // A fatal assertion cannot be used in a function that returns a value, so the failure is
      // recorded and the other leaves are still collected.
      ADD_FAILURE() << "a leaf without a representation path";
      continue;
    }
    std::vector<NUVPlacedSurface> surfaces;
    NUVCollectPlacedGeometry(path->GetLeafRep(), path->GetPlacement(), surfaces);
    for (const auto& s : surfaces) out.push_back(s.rep);
  }
  return out;
}

// The brep flag chooses the expected face count: several faces for a B-rep, one for a plain mesh.
struct Case {
  const char* file;
  bool brep;
};

class SharedMeshLoad : public testing::TestWithParam<Case> {};

TEST_P(SharedMeshLoad, TheRepresentationHoldsTheReadersArrays) {
  const std::string path = GetParam().file;
  nuv::import::LoadResult read = nuv::import::Load(path);
  ASSERT_TRUE(read.Ok()) << read.message;
  // Index 0 is used below without another check, so one representation must be there.
  ASSERT_EQ(read.assembly.reps.size(), 1u);
  const nuv::import::MeshData& m = read.assembly.reps[0].Mesh();
  // Addresses are noted before the assembly is handed over. Comparing them later proves that the
  // buffers are the same; comparing contents would also pass for a copy.
  const double* positions = m.positions.data();
  const std::uint32_t* triangles = m.triangles.data();
  const std::size_t nt = m.TriangleCount();
  const std::size_t faceColours = m.faceColours.size();
  // With an empty mesh the later comparisons could hold without proving anything.
  ASSERT_GT(nt, 0u);
  Doc d;
  // The first representation of this assembly is read again below, so the call must leave it and
  // its face colours in place while it shares the mesh.
  const NUVProductLoadResult r = NUVAddProducts(d.doc, std::move(read.assembly));
  ASSERT_EQ(r.status, S_OK) << r.message;
  EXPECT_EQ(r.triangles, nt);
  const auto surfaces = Surfaces(r);
  ASSERT_EQ(surfaces.size(), 1u);
  const auto& shared = surfaces[0]->GetSharedMesh();
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(shared->Data().positions.data(), positions) << "positions were copied";
  EXPECT_EQ(shared->Data().triangles.data(), triangles) << "triangles were copied";
  // The B-rep's face colours stay readable in the assembly for the part.
  EXPECT_EQ(read.assembly.reps[0].Mesh().faceColours.size(), faceColours);
  // The faces, made on demand, hold every triangle of the mesh once.
  std::size_t faceTriangles = 0;
  for (int f = 0; f < surfaces[0]->GeomNumberOfFaces(); ++f)
    faceTriangles += surfaces[0]->GeomFace(f)->GetTriangleVertices().size();
  EXPECT_EQ(faceTriangles, nt);
  if (GetParam().brep) {
    EXPECT_GT(surfaces[0]->GeomNumberOfFaces(), 1);
  } else {
    EXPECT_EQ(surfaces[0]->GeomNumberOfFaces(), 1);
  }
}

// A section job never picks, so loading must not read the B-rep back from the reader's encoding
// to make the wire frame: that waits for the first pick.
TEST(SharedMeshLoad, TheWireframeReadsTheBRepOnlyWhenFirstAskedFor) {
  nuv::import::LoadResult read = nuv::import::Load("/usr/share/opencascade/data/occ/CrankArm.brep");
  ASSERT_TRUE(read.Ok()) << read.message;
  ASSERT_EQ(read.assembly.reps.size(), 1u);
  // get_if gives null when the variant holds another alternative, such as a plain mesh.
  auto* data = std::get_if<nuv::import::ShapeData>(&read.assembly.reps[0].data);
  ASSERT_NE(data, nullptr);
  // The shape is read here, before the counter is put in, so this read is not counted.
  const TopoDS_Shape shape = nuv::import::OcctShape(data->shape);
  ASSERT_FALSE(shape.IsNull());
  // The lambda keeps its own copy of this pointer, so the test and the handle see the same count.
  auto reads = std::make_shared<std::atomic<int>>(0);
  // The handle is replaced by one whose read function counts its calls and returns the shape
  // already at hand.
  data->shape = nuv::import::ShapeHandle(
      std::make_shared<const nuv::import::ShapeHandle::Impl>([shape, reads] {
        ++*reads;
        return shape;
      }));
  Doc d;
  const NUVProductLoadResult r = NUVAddProducts(d.doc, std::move(read.assembly));
  ASSERT_EQ(r.status, S_OK) << r.message;
  const auto surfaces = Surfaces(r);
  ASSERT_EQ(surfaces.size(), 1u);
  EXPECT_EQ(*reads, 0) << "loading read the B-rep back";
  const auto wire = surfaces[0]->GetWireframe();
  ASSERT_NE(wire, nullptr);
  EXPECT_EQ(*reads, 1);
  // An indexed map holds a shape once, so an edge shared by two faces counts as one edge, as the
  // wire frame must have it.
  TopTools_IndexedMapOfShape vertices, edges;
  TopExp::MapShapes(shape, TopAbs_VERTEX, vertices);
  TopExp::MapShapes(shape, TopAbs_EDGE, edges);
  EXPECT_EQ(wire->vertices.size(), std::size_t(vertices.Extent()));
  EXPECT_EQ(wire->edges.size(), std::size_t(edges.Extent()));
  // The same pointer and an unchanged count show that the first result is kept.
  EXPECT_EQ(surfaces[0]->GetWireframe(), wire) << "made again";
  EXPECT_EQ(*reads, 1);
}

INSTANTIATE_TEST_SUITE_P(RealFiles, SharedMeshLoad,
                         testing::Values(Case{"/usr/share/opencascade/data/stl/bearing.stl", false},
                                         Case{"/usr/share/opencascade/data/occ/CrankArm.brep",
                                              true}));

}  // namespace
