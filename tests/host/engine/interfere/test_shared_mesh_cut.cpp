// Representations over a shared welded mesh: the cutter reads the mesh in place and keeps its
// structure with the mesh, with the same sections as a face-by-face representation; the deferred
// face gives the mesh's own triangles when drawing asks for them.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "NUVSectionCutter.h"
#include "rep_meshes.h"

namespace {

NUVRepChain Face(std::vector<NUVVar<NUVSurfacicRep>>& keep, double z, double half) {
  keep.push_back(NUVVar<NUVSurfacicRep>::Adopt(
      nuvtest::MakeFaceRep(NUVMathPoint(-half, -half, z), NUVMathVector(2 * half, 0, 0),
                           NUVMathVector(0, 2 * half, 0))));
  return {keep.back().get()};
}

TEST(SharedMeshCut, SameSectionsAsTheFacesAndTheStructureLivesWithTheMesh) {
  const nuvtest::Mesh sphere = nuvtest::Sphere(40.0, 64, 32);
  std::weak_ptr<const nuv::geom::SharedMesh> watch;
  std::vector<NUVVar<NUVSurfacicRep>> faces;
  NUVCutClearCache();
  {
    auto mesh = nuvtest::Share(sphere);
    watch = mesh;
    auto shared = NUVVar<NUVSurfacicRep>::Adopt(nuvtest::MakeSharedRep(std::move(mesh)));
    auto plain = NUVVar<NUVSurfacicRep>::Adopt(nuvtest::MakeRep(sphere));
    for (double z : {0.0, 17.25, -39.0}) {
      NUVCutReport rs, rp;
      const auto a = NUVCutSection({{shared.get()}}, {Face(faces, z, 100)}, {}, &rs);
      const auto b = NUVCutSection({{plain.get()}}, {Face(faces, z, 100)}, {}, &rp);
      ASSERT_EQ(a.size(), 1u);
      ASSERT_EQ(b.size(), 1u);
      ASSERT_EQ(a[0].polylines.size(), b[0].polylines.size());
      for (std::size_t i = 0; i < a[0].polylines.size(); ++i) {
        const auto& pa = a[0].polylines[i];
        const auto& pb = b[0].polylines[i];
        EXPECT_TRUE(pa.closed);
        EXPECT_EQ(pa.closed, pb.closed);
        const double area = nuvtest::AreaVector(pa.points).Norm();
        EXPECT_NEAR(area, nuvtest::AreaVector(pb.points).Norm(), 1e-9 * area);
        EXPECT_NEAR(nuvtest::Length(pa.points), nuvtest::Length(pb.points), 1e-9);
      }
    }
    EXPECT_EQ(watch.lock()->DerivedCount(), 1u) << "one structure, kept with the mesh";
    EXPECT_EQ(NUVCutCachedStructures(), 1u) << "only the face-by-face rep is in the cache";
    // The structure is reused by the next cut.
    NUVCutReport again;
    NUVCutSection({{shared.get()}}, {Face(faces, 5.0, 100)}, {}, &again);
    EXPECT_EQ(again.structuresBuilt, 0u);
  }
  EXPECT_TRUE(watch.expired()) << "mesh and structure outlive the representation";
}

bool SameBits(const std::vector<NUVCutProduct>& a, const std::vector<NUVCutProduct>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].polylines.size() != b[i].polylines.size() ||
        a[i].points.size() != b[i].points.size() || a[i].faceMask != b[i].faceMask ||
        a[i].mode != b[i].mode)
      return false;
    for (std::size_t j = 0; j < a[i].points.size(); ++j)
      if (!(a[i].points[j] == b[i].points[j])) return false;
    for (std::size_t j = 0; j < a[i].polylines.size(); ++j) {
      const auto& p = a[i].polylines[j].points;
      const auto& q = b[i].polylines[j].points;
      if (p.size() != q.size() || a[i].polylines[j].closed != b[i].polylines[j].closed)
        return false;
      for (std::size_t k = 0; k < p.size(); ++k)
        if (p[k].x != q[k].x || p[k].y != q[k].y || p[k].z != q[k].z) return false;
    }
  }
  return true;
}

TEST(SharedMeshCut, OneShotScanGivesTheSameBitsAndBuildsNothing) {
  std::vector<NUVVar<NUVSurfacicRep>> keep;
  // A sphere over a shared mesh, and an open sphere made face by face, placed apart.
  const nuvtest::Mesh sphere = nuvtest::Sphere(30.0, 48, 24, true);
  auto mesh = nuvtest::Share(nuvtest::Sphere(20.0, 40, 20));
  auto shared = NUVVar<NUVSurfacicRep>::Adopt(nuvtest::MakeSharedRep(mesh));
  auto plain = NUVVar<NUVSurfacicRep>::Adopt(nuvtest::MakeRep(sphere));
  auto bag = NUVVar<NUV3DBagRep>::Adopt(new NUV3DBagRep());
  NUV4x4Matrix shift;
  shift.SetTranslation(NUVMathVector(70, 0, 3));
  bag->SetMatrix(shift);
  bag->AddChild(plain.get());
  const std::vector<NUVRepChain> products{{shared.get()}, {bag.get()}};
  // A face through vertex rings, one ending inside the first sphere, one beside everything.
  const std::vector<NUVRepChain> faces{Face(keep, 0.0, 200), Face(keep, 7.5, 15),
                                       Face(keep, 500.0, 10)};
  NUVCutSettings scan;
  scan.scan = true;
  scan.points = true;
  NUVCutSettings build = scan;
  build.scan = false;
  NUVCutClearCache();
  NUVCutReport rs, rb;
  const auto once = NUVCutSection(products, faces, scan, &rs);
  EXPECT_EQ(rs.structuresBuilt, 0u);
  EXPECT_EQ(mesh->DerivedCount(), 0u);
  EXPECT_EQ(NUVCutCachedStructures(), 0u);
  const auto kept = NUVCutSection(products, faces, build, &rb);
  EXPECT_EQ(rb.structuresBuilt, 2u);
  ASSERT_EQ(once.size(), 2u);
  EXPECT_TRUE(SameBits(once, kept));
  EXPECT_EQ(once[0].mode, kNUVCutOpen) << "the small face gives open pieces";
  // The process policy does the same for every call; a kept structure is still used.
  NUVCutSetStructurePolicy(kNUVStructureScan);
  NUVCutReport rp;
  EXPECT_TRUE(SameBits(NUVCutSection(products, faces, build, &rp), kept));
  NUVCutSetStructurePolicy(kNUVStructureBuild);
  EXPECT_EQ(rp.structuresBuilt, 0u);
}

TEST(SharedMeshCut, DeferredFaceGivesTheMeshTrianglesAndAveragedNormals) {
  nuv::geom::MeshData d;
  // Two triangles of a square folded along its diagonal, and one triangle of another face.
  d.positions = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 1, 5, 5, 5};
  d.triangles = {0, 1, 2, 0, 2, 3, 2, 1, 4};
  d.cornerNormals = {0, 0, 1,  0, 0, 1, 0, 0, 1, 0, -1, 0, 0, -1,
                     0, 0, -1, 0, 1, 0, 0, 1, 0, 0, 1,  0, 0};
  auto mesh = nuv::geom::SharedMesh::Make(std::move(d));
  EXPECT_EQ(mesh->Data().box.max[0], 5.0) << "box filled by the holder";
  auto face = NUVVar<NUVMeshFaceGP>::Adopt(new NUVMeshFaceGP(mesh, 0, 2));
  ASSERT_TRUE(face->IsValid()) << face->GetReason();
  ASSERT_EQ(face->GetNbVertices(), 4);
  const auto tris = face->GetTriangleVertices();
  ASSERT_EQ(tris.size(), 2u);
  const std::uint32_t* mt = mesh->Data().triangles.data();
  for (std::size_t t = 0; t < 2; ++t)
    for (int k = 0; k < 3; ++k) {
      const NUVMathPoint p = face->GetVertex(tris[t][std::size_t(k)]);
      const double* q = &mesh->Data().positions[3 * mt[3 * t + std::size_t(k)]];
      EXPECT_EQ(p.x, q[0]);
      EXPECT_EQ(p.y, q[1]);
      EXPECT_EQ(p.z, q[2]);
    }
  // Vertex 0 is shared by both triangles: the mean of (0, 0, 1) and (0, -1, 0), unit length.
  const NUVFaceData fd = face->Get();
  ASSERT_EQ(fd.nbNormalFloats, 12);
  EXPECT_NEAR(fd.normals[0], 0.0f, 1e-6f);
  EXPECT_NEAR(fd.normals[1], -std::sqrt(0.5f), 1e-6f);
  EXPECT_NEAR(fd.normals[2], std::sqrt(0.5f), 1e-6f);
  // A listed face takes the triangles it names, past-the-end ids left out.
  auto listed = NUVVar<NUVMeshFaceGP>::Adopt(new NUVMeshFaceGP(mesh, 0, 0, {2, 7}));
  EXPECT_EQ(listed->GetTriangleVertices().size(), 1u);
  EXPECT_EQ(listed->GetNbVertices(), 3);
}

}  // namespace
