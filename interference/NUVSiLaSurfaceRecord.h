// Record formats of penetration surfaces (NUVSiSurfGP) inside the interference lists.
//
// Split record (written): a double part in "InterfCoord" (its size D, vertex values, normal
// values, radius, centre x, y, z; D = vertex values + normal values + 5) and an integer part in
// "InterfIndice" (its size I, vertex value count, normal value count, triangle count, triangle
// indices, strip count, [strip sizes, their sum, strip indices], fan count, [fan sizes, their
// sum, fan indices]; I = 3 * (triangles + 2), plus 1 + strips + sum of strip sizes when the strip
// part is present, the same for fans). The strip (fan) part is present when the face has at least
// one strip (fan) and its indices. An empty slot or a surface without face is written as a double
// part (1.0) and an integer part (1).
//
// All-double record (read only, older data): size, vertex value count, vertex values, normal
// value count, normal values, triangle count, indices, strip count, [sizes, sum, indices], fan
// count, [sizes, sum, indices], radius, centre.
//
// Offsets are 0-based indices into the lists. Unpacking checks every count against the record's
// size and the list's end, and every index against the vertex values (a multiple of 3 below the
// vertex value count); a record that fails gives no surface.
#pragma once

#include <cstdint>
#include <vector>

class NUVSiSurfGP;

namespace nuv_interf {

struct SurfaceSizes {
  std::vector<int64_t> doubles, integers;  // per entry
  int64_t totalDoubles = 0, totalIntegers = 0;
};

// Sizes D and I of the records of a set of n surfaces (null entries allowed).
SurfaceSizes ComputeSurfaceSizes(NUVSiSurfGP* const* set, int n);
// Appends the records of one surface (or the empty record for null).
void PackSurface(const NUVSiSurfGP* surface, std::vector<double>& doubles,
                 std::vector<int>& integers);
// Rebuilds a face, radius and centre into surface from the split record at the offsets.
bool UnpackSurface(NUVSiSurfGP* surface, const std::vector<double>& doubles, int64_t doubleOffset,
                   const std::vector<int>& integers, int64_t integerOffset);
// The same from an all-double record.
bool UnpackSurfaceDoubles(NUVSiSurfGP* surface, const std::vector<double>& doubles, int64_t offset);

}  // namespace nuv_interf
