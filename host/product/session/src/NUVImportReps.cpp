// Imported meshes as surfacic representations.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "NUV3DFaceGP.h"
#include "NUVGraphicAttributeSet.h"
#include "NUVProductLoader.h"
#include "NUVSurfacicRep.h"

namespace {

using nuv::import::MeshData;

// Triangles grouped by source face, faces in id order; triangles with a bad index are dropped.
std::vector<std::vector<std::uint32_t>> GroupByFace(const MeshData& m) {
  const std::size_t nt = m.TriangleCount(), nv = m.VertexCount();
  const bool byFace = m.faceIds.size() == nt;
  std::uint32_t groups = 1;
  if (byFace)
    for (std::uint32_t id : m.faceIds) groups = std::max(groups, id + 1);
  std::vector<std::vector<std::uint32_t>> out(groups);
  for (std::size_t t = 0; t < nt; ++t) {
    const std::uint32_t* v = &m.triangles[3 * t];
    if (v[0] >= nv || v[1] >= nv || v[2] >= nv) continue;
    out[byFace ? m.faceIds[t] : 0].push_back(std::uint32_t(t));
  }
  return out;
}

NUVGraphicAttributeSet FaceAttribute(const MeshData& m, std::uint32_t faceId) {
  NUVGraphicAttributeSet a;
  if (faceId < m.faceColours.size() && m.faceColours[faceId].set) {
    const auto& c = m.faceColours[faceId];
    a.SetColor(NUVGraphicAttributeSet::kOwnColor);
    a.SetColorRGBA(c.r, c.g, c.b, 255);
  }
  return a;
}

}  // namespace

NUVSurfacicRep* NUVMakeSurfacicRep(const nuv::import::Representation& representation) {
  const MeshData& m = representation.Mesh();
  auto* rep = new NUVSurfacicRep();
  const std::size_t nv = m.VertexCount();
  const bool normals = m.cornerNormals.size() == 9 * m.TriangleCount();
  std::vector<std::int32_t> local(nv, -1);
  std::vector<std::uint32_t> used;
  std::vector<double> model;
  std::vector<float> xyz, nxyz;
  std::vector<int> indices;
  const auto groups = GroupByFace(m);
  for (std::size_t g = 0; g < groups.size(); ++g) {
    if (groups[g].empty()) continue;
    used.clear();
    indices.clear();
    for (std::uint32_t t : groups[g])
      for (int k = 0; k < 3; ++k) {
        const std::uint32_t v = m.triangles[3 * t + std::size_t(k)];
        if (local[v] < 0) {
          local[v] = std::int32_t(used.size());
          used.push_back(v);
        }
        indices.push_back(3 * local[v]);
      }
    model.resize(3 * used.size());
    xyz.resize(3 * used.size());
    for (std::size_t i = 0; i < used.size(); ++i)
      for (int k = 0; k < 3; ++k) {
        model[3 * i + std::size_t(k)] = m.positions[3 * std::size_t(used[i]) + std::size_t(k)];
        xyz[3 * i + std::size_t(k)] = float(model[3 * i + std::size_t(k)]);
      }
    // One normal per vertex: the mean of the normals its triangles give it in this face.
    nxyz.assign(normals ? 3 * used.size() : 0, 0.0f);
    if (normals) {
      std::size_t c = 0;
      for (std::uint32_t t : groups[g])
        for (int k = 0; k < 3; ++k, ++c) {
          const float* n = &m.cornerNormals[9 * std::size_t(t) + 3 * std::size_t(k)];
          const auto at = std::size_t(indices[c]);
          nxyz[at] += n[0], nxyz[at + 1] += n[1], nxyz[at + 2] += n[2];
        }
      for (std::size_t i = 0; i < used.size(); ++i) {
        float* n = &nxyz[3 * i];
        const float l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        if (l > 0.0f && std::isfinite(l)) {
          n[0] /= l, n[1] /= l, n[2] /= l;
        } else {
          n[0] = 0.0f, n[1] = 0.0f, n[2] = 1.0f;
        }
      }
    }
    for (std::uint32_t v : used) local[v] = -1;
    auto* face = new NUV3DFaceGP(xyz.data(), int(xyz.size()), normals ? nxyz.data() : nullptr,
                                 int(nxyz.size()), indices.data(), int(indices.size() / 3), nullptr,
                                 0, nullptr, nullptr, 0, nullptr);
    face->SetModelPositions(model.data(), int(model.size()));
    rep->AddGeomFace(face, FaceAttribute(m, std::uint32_t(g)));
    face->Release();
  }
  return rep;
}
