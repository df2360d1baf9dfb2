/*
 * Turns representation graphs into plain geometry that the engines can cut. NUVExtractTriangles
 * flattens one representation's faces into a single vertex and index list, while the walk goes
 * down a graph with the placement gathered so far and appends the surfaces and segments it meets
 * to the caller's vectors. The signature code records which face primitives the triangles came
 * from and holds them, which lets NUVRepCache tell whether a stored value still fits.
 */
#include "NUVRepGeometry.h"

#include "NUV3DCustomRep.h"
#include "NUV3DPrimitives.h"

NUVRepTriangles NUVExtractTriangles(const NUVSurfacicRep& rep) {
  NUVRepTriangles out;
  std::size_t vertices = 0, triangles = 0;
  for (int f = 0; f < rep.GeomNumberOfFaces(); ++f)
    if (const NUV3DFaceGP* face = rep.GeomFace(f)) vertices += std::size_t(face->GetNbVertices());
  out.positions.reserve(3 * vertices);
  for (int f = 0; f < rep.GeomNumberOfFaces(); ++f) {
    const NUV3DFaceGP* face = rep.GeomFace(f);
    if (!face) continue;
    const int n = face->GetNbVertices();
    if (n <= 0) continue;
    // Indices count from 0 in each face, so they are shifted by the vertices already in the list:
    // after a first face of 4 vertices, index 2 of the next face becomes 6. Taken before this
    // face's own vertices are appended.
    const auto base = std::uint32_t(out.positions.size() / 3);
    if (const double* model = face->GetModelPositions()) {
      out.positions.insert(out.positions.end(), model, model + 3 * std::size_t(n));
    } else {
      const NUVFaceData d = face->Get();
      for (int i = 0; i < 3 * n; ++i) out.positions.push_back(double(d.vertices[i]));
    }
    const auto tris = face->GetTriangleVertices();
    triangles += tris.size();
    out.indices.reserve(3 * triangles);
    for (const auto& t : tris)
      for (int k = 0; k < 3; ++k) out.indices.push_back(base + std::uint32_t(t[std::size_t(k)]));
  }
  return out;
}

namespace {

void AddSegment(const NUV4x4Matrix& m, const NUVMathPointf& a, const NUVMathPointf& b,
                std::vector<NUVPlacedSegment>& out) {
  out.push_back({m.Apply(NUVMathPoint(a)), m.Apply(NUVMathPoint(b))});
}

void CollectLines(const NUV3DCustomRep& rep, const NUV4x4Matrix& m,
                  std::vector<NUVPlacedSegment>& out) {
  for (int i = 0; i < rep.GetGPSize(); ++i) {
    NUVGraphicPrimitive* gp = rep.GetGP(i);
    if (auto* poly = dynamic_cast<NUV3DPolylineGP*>(gp)) {
      for (int k = 0; k + 1 < poly->GetNbPoints(); ++k)
        AddSegment(m, poly->GetPoint(k), poly->GetPoint(k + 1), out);
    } else if (auto* line = dynamic_cast<NUV3DLineGP*>(gp)) {
      for (int k = 0; k < line->GetNbSegments(); ++k)
        AddSegment(m, line->GetPoint(2 * k), line->GetPoint(2 * k + 1), out);
    }
  }
}

void Walk(NUVRep* rep, const NUV4x4Matrix& placement, int depth,
          std::vector<NUVPlacedSurface>& surfaces, std::vector<NUVPlacedSegment>* segments) {
  // The root is at depth 0, so depth 64 is still visited and 65 is not; the limit also ends the
  // walk of a graph that contains itself.
  if (!rep || depth > 64) return;
  if (auto* surf = dynamic_cast<NUVSurfacicRep*>(rep)) surfaces.push_back({surf, placement});
  if (segments)
    if (auto* custom = dynamic_cast<NUV3DCustomRep*>(rep))
      CollectLines(*custom, placement, *segments);
  const int n = rep->GetSubRepCount();
  if (n <= 0) return;
  const NUV4x4Matrix* local = rep->GetSubRepPlacement();
  // The local placement applies to the children only, so rep itself was recorded with placement
  // alone. With column vectors the child's matrix stands on the right and acts first.
  const NUV4x4Matrix below = local ? placement * *local : placement;
  for (int i = 0; i < n; ++i) Walk(rep->GetSubRep(i), below, depth + 1, surfaces, segments);
}

}  // namespace

void NUVCollectPlacedGeometry(NUVRep* rep, const NUV4x4Matrix& placement,
                              std::vector<NUVPlacedSurface>& surfaces,
                              std::vector<NUVPlacedSegment>* segments) {
  Walk(rep, placement, 0, surfaces, segments);
}

NUVRepSignature NUVRepSignature::Of(const NUVSurfacicRep& rep) {
  NUVRepSignature s;
  const int n = rep.GeomNumberOfFaces();
  s.items_.reserve(std::size_t(n > 0 ? n : 0));
  s.held_.reserve(std::size_t(n > 0 ? n : 0));
  for (int f = 0; f < n; ++f) {
    NUV3DFaceGP* face = rep.GeomFace(f);
    if (!face) continue;
    const NUVFaceData d = face->Get();
    s.items_.push_back(
        {face, face->GetModelPositions(), d.nbVertexFloats, d.nbTriangles, d.nbStrips, d.nbFans});
    s.held_.emplace_back(face);
  }
  return s;
}

// The signature's own hold counts as one, so a count above 1 means that someone else still uses
// the face. A signature without faces is an orphan at once.
bool NUVRepSignature::IsOrphan() const {
  for (const auto& f : held_)
    if (f->RefCount() > 1) return false;
  return true;
}
