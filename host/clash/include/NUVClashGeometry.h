// Geometry of the clash computation between two tessellated products, in world coordinates.
//
// A mesh is a list of vertices (x, y, z doubles) and triangles (three 0-based vertex numbers
// each). Triangles with an index out of range, a repeated vertex or a non-finite vertex are
// ignored. Lengths are in the mesh's own units (millimetres in the host).
#pragma once

#include <vector>

struct NUVClashMesh {
  std::vector<double> vertices;  // 3 per vertex
  std::vector<int> triangles;    // 3 per triangle

  int GetNbVertices() const { return static_cast<int>(vertices.size() / 3); }
  int GetNbTriangles() const { return static_cast<int>(triangles.size() / 3); }
  void AddTriangle(int a, int b, int c) { triangles.insert(triangles.end(), {a, b, c}); }
  int AddVertex(double x, double y, double z) {
    vertices.insert(vertices.end(), {x, y, z});
    return GetNbVertices() - 1;
  }
};

// The contact pieces of the two surfaces: for every pair of triangles, one of each mesh, that
// cross or touch, the segment they share (6 doubles: its two ends; both ends equal when they
// touch at one point). Coplanar triangle pairs add nothing: a face-to-face contact is bounded by
// the segments where the faces around it meet the other surface, so only its boundary appears.
// Ends that lie on a mesh edge are computed from that edge alone, so the pieces of one contact
// curve share their ends exactly. Feed the result to NUVCheckContact in segment mode.
std::vector<double> NUVClashContactSegments(const NUVClashMesh& a, const NUVClashMesh& b);

// Smallest distance between the two surfaces. out: distance, point on a (x, y, z), point on b.
// The distance is 0 when the surfaces cross or touch. False (out untouched) when a mesh has no
// valid triangle.
bool NUVClashMinimumDistance(const NUVClashMesh& a, const NUVClashMesh& b, double out[7]);
