// Internal representation of a prepared mesh.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "nuv/hlr/hlr.h"

namespace nuv::hlr::detail {

constexpr std::uint32_t kNone = 0xffffffffu;

struct EdgeRecord {
  std::uint32_t v0 = 0;  // v0 < v1, welded vertex ids
  std::uint32_t v1 = 0;
  std::uint32_t t0 = kNone;  // the first two triangles using the edge
  std::uint32_t t1 = kNone;
  EdgeKind kind = EdgeKind::kSharp;
  // The two triangles run along the edge in the same direction: their windings disagree.
  bool flipped = false;
};

struct MeshData {
  MeshData() = default;
  // The views below may point into this record's own arrays.
  MeshData(const MeshData&) = delete;
  MeshData& operator=(const MeshData&) = delete;

  Status status = Status::kOk;
  std::string reason;
  // What the projection reads: the welded vertices (x y z) and the kept triangles (welded ids),
  // either the copies below or the caller's arrays, used in place and kept alive by owner.
  std::span<const double> xyz;
  std::span<const std::uint32_t> tris;
  std::shared_ptr<const void> owner;
  std::vector<double> positions;  // own copies; empty where the caller's arrays are used
  std::vector<std::uint32_t> triangles;
  std::vector<EdgeRecord> features;  // boundary, non-manifold and sharp edges
  // Other two-triangle edges, the silhouette candidates, in blocks of consecutive lower vertices.
  std::vector<std::vector<EdgeRecord>> smooth;
  double maxAbs = 0.0;  // largest coordinate magnitude of the welded vertices
  std::size_t skipped = 0;
  std::array<std::size_t, kEdgeKindCount> counts{};
  bool closed = false;
  // +1 when the winding of a closed mesh faces outward (positive volume), -1 when inward.
  int outward = 1;
  double deflection = 0.0;  // MeshOptions::deflection, 0 when unknown
};

}  // namespace nuv::hlr::detail
