// Geometry of representations as the engines read it: the triangles of a surfacic
// representation, the surfaces and lines placed below a representation, and a cache of what an
// engine derives from a representation's triangles (cutting or projection structures).
//
// Coordinates are millimetres in double: faces that keep their model positions give them as they
// are, other faces give their float vertices widened. Placements follow the kernel's convention
// (column vectors, M_top * ... * M_leaf).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "NUV3DFaceGP.h"
#include "NUV4x4Matrix.h"
#include "NUVMathPoint.h"
#include "NUVRep.h"
#include "NUVSurfacicRep.h"

// Triangles of one surfacic representation, in its own coordinates: x, y, z per vertex and three
// 0-based vertex indices per triangle. Faces are appended one after another without welding
// (vertices shared by two faces appear once per face, with the same numbers).
struct NUVRepTriangles {
  std::vector<double> positions;
  std::vector<std::uint32_t> indices;
};

// Every valid triangle of every face of rep (triangle lists, strips and fans; triangles with a
// bad index are left out, as the face itself reports them).
NUVRepTriangles NUVExtractTriangles(const NUVSurfacicRep& rep);

struct NUVPlacedSurface {
  NUVSurfacicRep* rep = nullptr;  // not owned; valid while the graph it came from lives
  NUV4x4Matrix toWorld;
};

// Line pieces of the line primitives (polylines and independent segments) below a
// representation, in world coordinates.
struct NUVPlacedSegment {
  NUVMathPoint a, b;
};

// Walks rep and everything below it, depth first in drawing order, hidden representations
// included: each surfacic representation with its placement (placement composed with the
// placements of the representations on the way), and, when segments is not null, every segment
// of the line primitives of custom representations. A representation reached twice is reported
// twice (once per way to it). The walk stops at depth 64.
void NUVCollectPlacedGeometry(NUVRep* rep, const NUV4x4Matrix& placement,
                              std::vector<NUVPlacedSurface>& surfaces,
                              std::vector<NUVPlacedSegment>* segments = nullptr);

// What identifies the triangles of a surfacic representation: its face primitives (held by the
// signature, so that a primitive cannot be freed and another made at its address while the
// signature exists) and their sizes. Primitives copy their arrays and do not change them, so the
// same primitives with the same sizes give the same triangles.
class NUVRepSignature {
 public:
  static NUVRepSignature Of(const NUVSurfacicRep& rep);
  bool operator==(const NUVRepSignature& o) const { return items_ == o.items_; }
  // True when nobody but this signature holds the representation's primitives any more.
  bool IsOrphan() const;

 private:
  struct Item {
    const NUV3DFaceGP* face = nullptr;
    const double* model = nullptr;
    int vertexFloats = 0, triangles = 0, strips = 0, fans = 0;
    bool operator==(const Item&) const = default;
  };
  std::vector<Item> items_;
  std::vector<NUVVar<NUV3DFaceGP>> held_;
};

// A process-wide cache of values derived from the triangles of surfacic representations, by
// representation and build parameter. An entry is valid while the representation keeps the same
// face primitives; Prune drops the entries whose primitives nobody else holds any more (their
// representation is gone). Thread-safe. Lookups go by address, never iterated for output.
template <class T>
class NUVRepCache {
 public:
  // The stored value when it was built for rep's current faces and for parameter; null otherwise.
  std::shared_ptr<const T> Find(const NUVSurfacicRep& rep, double parameter) const {
    NUVRepSignature sig = NUVRepSignature::Of(rep);
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = entries_.find(&rep);
    if (it == entries_.end() || it->second.parameter != parameter || !(it->second.sig == sig))
      return nullptr;
    ++hits_;
    return it->second.value;
  }
  // Stores value for rep's current faces (replacing what was stored for rep).
  void Store(const NUVSurfacicRep& rep, double parameter, std::shared_ptr<const T> value) {
    Entry e{NUVRepSignature::Of(rep), parameter, std::move(value)};
    std::lock_guard<std::mutex> lock(mutex_);
    ++builds_;
    entries_.insert_or_assign(&rep, std::move(e));
  }
  void Prune() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = entries_.begin(); it != entries_.end();)
      it = it->second.sig.IsOrphan() ? entries_.erase(it) : std::next(it);
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.clear();
  }
  std::size_t Size() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return entries_.size();
  }
  // Values stored and values found since the process started.
  std::size_t Builds() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return builds_;
  }
  std::size_t Hits() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return hits_;
  }

 private:
  struct Entry {
    NUVRepSignature sig;
    double parameter = 0.0;
    std::shared_ptr<const T> value;
  };
  mutable std::mutex mutex_;
  std::unordered_map<const NUVSurfacicRep*, Entry> entries_;
  std::size_t builds_ = 0;
  mutable std::size_t hits_ = 0;
};
