// A loaded product's surfacic representation holds the reader's own arrays: nothing is copied
// between the file and the engines.
#include <gtest/gtest.h>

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

namespace {

struct Doc {
  NUVDocument* doc = NUVDocument::Create("NUVProduct", "shared_mesh_test");
  ~Doc() { NUVDocumentServices::Remove(doc); }
};

std::vector<NUVSurfacicRep*> Surfaces(const NUVProductLoadResult& r) {
  std::vector<NUVSurfacicRep*> out;
  for (const auto& leaf : r.leaves) {
    int a = 0, made = 0;
    std::unique_ptr<NUVRepPath> path(GetRepPathFromSpecObject(leaf.get(), a, made));
    if (!path) {
      ADD_FAILURE() << "a leaf without a representation path";
      continue;
    }
    std::vector<NUVPlacedSurface> surfaces;
    NUVCollectPlacedGeometry(path->GetLeafRep(), path->GetPlacement(), surfaces);
    for (const auto& s : surfaces) out.push_back(s.rep);
  }
  return out;
}

struct Case {
  const char* file;
  bool brep;
};

class SharedMeshLoad : public testing::TestWithParam<Case> {};

TEST_P(SharedMeshLoad, TheRepresentationHoldsTheReadersArrays) {
  const std::string path = GetParam().file;
  nuv::import::LoadResult read = nuv::import::Load(path);
  ASSERT_TRUE(read.Ok()) << read.message;
  ASSERT_EQ(read.assembly.reps.size(), 1u);
  const nuv::import::MeshData& m = read.assembly.reps[0].Mesh();
  const double* positions = m.positions.data();
  const std::uint32_t* triangles = m.triangles.data();
  const std::size_t nt = m.TriangleCount();
  const std::size_t faceColours = m.faceColours.size();
  ASSERT_GT(nt, 0u);
  Doc d;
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

INSTANTIATE_TEST_SUITE_P(RealFiles, SharedMeshLoad,
                         testing::Values(Case{"/usr/share/opencascade/data/stl/bearing.stl", false},
                                         Case{"/usr/share/opencascade/data/occ/CrankArm.brep",
                                              true}));

}  // namespace
