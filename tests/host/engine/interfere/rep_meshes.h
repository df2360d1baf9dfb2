// Small procedural meshes turned into kernel representations, and polyline measures.
#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "NUV3DBagRep.h"
#include "NUV3DFaceGP.h"
#include "NUVMathPoint.h"
#include "NUVMeshFaceGP.h"
#include "NUVSurfacicRep.h"
#include "nuv/geom/mesh.h"

namespace nuvtest {

struct Mesh {
  std::vector<double> pos;
  std::vector<int> tri;  // vertex numbers, three per triangle

  int Add(double x, double y, double z) {
    pos.insert(pos.end(), {x, y, z});
    return int(pos.size() / 3) - 1;
  }
  void Tri(int a, int b, int c) { tri.insert(tri.end(), {a, b, c}); }
};

// UV sphere of radius r around the origin, outward winding; poles on the z axis.
inline Mesh Sphere(double r, int slices, int stacks, bool openTop = false) {
  Mesh m;
  const double pi = std::numbers::pi;
  const int north = m.Add(0, 0, r);
  std::vector<std::vector<int>> rings;
  for (int i = 1; i < stacks; ++i) {
    const double th = pi * i / stacks;
    std::vector<int> ring;
    for (int j = 0; j < slices; ++j) {
      const double ph = 2 * pi * j / slices;
      ring.push_back(m.Add(r * std::sin(th) * std::cos(ph), r * std::sin(th) * std::sin(ph),
                           r * std::cos(th)));
    }
    rings.push_back(ring);
  }
  const int south = m.Add(0, 0, -r);
  for (int j = 0; j < slices; ++j) {
    const int j1 = (j + 1) % slices;
    if (!openTop) m.Tri(north, rings[0][j], rings[0][j1]);
    for (std::size_t i = 0; i + 1 < rings.size(); ++i) {
      m.Tri(rings[i][j], rings[i + 1][j], rings[i + 1][j1]);
      m.Tri(rings[i][j], rings[i + 1][j1], rings[i][j1]);
    }
    m.Tri(rings.back()[j], south, rings.back()[j1]);
  }
  return m;
}

// Axis box [lo, hi], twelve triangles, outward winding.
inline Mesh Box(const NUVMathPoint& lo, const NUVMathPoint& hi) {
  Mesh m;
  for (int k = 0; k < 8; ++k) m.Add(k & 1 ? hi.x : lo.x, k & 2 ? hi.y : lo.y, k & 4 ? hi.z : lo.z);
  const int q[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                       {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  for (const auto& f : q) {
    m.Tri(f[0], f[1], f[2]);
    m.Tri(f[0], f[2], f[3]);
  }
  return m;
}

// One face primitive holding the whole mesh (model positions kept in double).
inline NUVSurfacicRep* MakeRep(const Mesh& m) {
  std::vector<float> f(m.pos.begin(), m.pos.end());
  std::vector<int> idx;
  for (int v : m.tri) idx.push_back(3 * v);
  auto* face = new NUV3DFaceGP(f.data(), int(f.size()), nullptr, 0, idx.data(), int(idx.size() / 3),
                               nullptr, 0, nullptr, nullptr, 0, nullptr);
  face->SetModelPositions(m.pos.data(), int(m.pos.size()));
  auto* rep = new NUVSurfacicRep();
  rep->AddGeomFace(face);
  face->Release();
  return rep;
}

// The mesh as a shared welded mesh.
inline std::shared_ptr<const nuv::geom::SharedMesh> Share(const Mesh& m) {
  nuv::geom::MeshData d;
  d.positions = m.pos;
  for (int v : m.tri) d.triangles.push_back(std::uint32_t(v));
  return nuv::geom::SharedMesh::Make(std::move(d));
}

// A representation read from a file: one deferred face over the whole shared mesh.
inline NUVSurfacicRep* MakeSharedRep(std::shared_ptr<const nuv::geom::SharedMesh> mesh) {
  auto* face = new NUVMeshFaceGP(mesh, 0, mesh->TriangleCount());
  auto* rep = new NUVSurfacicRep();
  rep->AddGeomFace(face);
  face->Release();
  rep->SetSharedMesh(std::move(mesh));
  return rep;
}

// A rectangle face rep of the cutting kind: corners c0 + s u + t v, a strip of two triangles.
inline NUVSurfacicRep* MakeFaceRep(const NUVMathPoint& c0, const NUVMathVector& u,
                                   const NUVMathVector& v) {
  const NUVMathPoint c[4] = {c0, c0 + u, c0 + v, c0 + u + v};
  float xyz[12];
  for (int k = 0; k < 4; ++k) {
    xyz[3 * k] = float(c[k].x);
    xyz[3 * k + 1] = float(c[k].y);
    xyz[3 * k + 2] = float(c[k].z);
  }
  const NUVMathVector n = u.Cross(v).GetNormalized();
  const float nf[3] = {float(n.x), float(n.y), float(n.z)};
  const int strip[4] = {0, 3, 6, 9}, sizes[1] = {4};
  auto* face = new NUV3DPlanarFaceGP(xyz, 12, nf, nullptr, 0, strip, 1, sizes, nullptr, 0, nullptr);
  double model[12];
  for (int k = 0; k < 4; ++k) c[k].GetCoord(model + 3 * k);
  face->SetModelPositions(model, 12);
  auto* rep = new NUVSurfacicRep();
  rep->AddGeomFace(face);
  face->Release();
  return rep;
}

inline double Length(const std::vector<NUVMathPoint>& p) {
  double l = 0;
  for (std::size_t k = 1; k < p.size(); ++k) l += (p[k] - p[k - 1]).Norm();
  return l;
}

// Area vector of a closed polyline (the last point repeats the first).
inline NUVMathVector AreaVector(const std::vector<NUVMathPoint>& p) {
  NUVMathVector a(0, 0, 0);
  for (std::size_t k = 1; k < p.size(); ++k)
    a += NUVMathVector(p[k - 1].x, p[k - 1].y, p[k - 1].z)
             .Cross(NUVMathVector(p[k].x, p[k].y, p[k].z));
  return a * 0.5;
}

}  // namespace nuvtest
