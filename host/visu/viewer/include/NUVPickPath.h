// Pick paths: what a pick in a viewer hit. A pick path is the path of representations from the
// scene's top to the representation hit (the leaf, NUVRepPath), with the hit point and the
// surface normal there in world coordinates, and the elements hit.
#pragma once

#include <memory>
#include <vector>

#include "NUVMathPoint.h"
#include "NUVMathVector.h"
#include "NUVRep.h"
#include "NUVRepPath.h"

class NUVViewer;

// What a face pick came near besides the face: a vertex or an edge of the B-rep kept with the
// representation (NUVSurfacicRep::GetWireframe; index i is vertex or edge i + 1), or, on a
// representation without B-rep, a corner of the triangle hit. Only what the eye sees counts.
struct NUVPickFeature {
  enum class Kind { kNone, kBRepVertex, kBRepEdge, kMeshVertex };
  Kind kind = Kind::kNone;
  int index = -1;      // B-rep vertex or edge index (0-based), or the face primitive's vertex
  NUVMathPoint point;  // world: the vertex, or the edge's point nearest the pick's ray
  NUVMathPoint local;  // the same in the leaf representation's frame
};

class NUVPickPath : public NUVRepPath {
 public:
  // What the pick met on the leaf representation.
  enum class Hit { kNone, kFace, kLine, kPoint };

  NUVPickPath() = default;
  // A path made on one representation (the top, also the leaf), as indicators are given one.
  explicit NUVPickPath(NUVRep* top) { AddRep(top); }
  NUVPickPath(const NUVPickPath&) = default;
  NUVPickPath& operator=(const NUVPickPath&) = default;
  ~NUVPickPath() override = default;

  // Depth-test mode kept for the drawing of furtive paths (2: over the scene).
  void SetZBuffer(int mode) { zbuffer_ = mode; }
  int GetZBuffer() const { return zbuffer_; }

  Hit GetHitKind() const { return hit_; }
  // Hit point and unit normal (faces: the side facing the eye; lines and points: towards the
  // eye), world coordinates. false (outputs untouched) when the path holds no hit.
  bool GetGlobalIntersection(NUVMathPoint& point) const;
  bool GetGlobalNormal(NUVMathVector& normal) const;
  // Index of the primitive hit in the leaf representation (-1 without hit); the path's
  // sub-element list (NUVRepPath::GetSubElementList) carries it for the leaf.
  int GetCurrentSubElement() const { return primitive_; }
  // Index of the triangle, segment or point hit within that primitive (-1 without hit).
  int GetHitElement() const { return element_; }
  // The hit point in the leaf representation's frame (false, untouched, without hit).
  bool GetLocalIntersection(NUVMathPoint& point) const {
    if (hit_ == Hit::kNone) return false;
    point = local_;
    return true;
  }
  // The vertex or edge near a face hit (kind kNone when none, and for other hits).
  const NUVPickFeature& GetFeature() const { return feature_; }
  void SetFeature(const NUVPickFeature& feature) { feature_ = feature; }
  void SetLocalIntersection(const NUVMathPoint& point) { local_ = point; }
  // Distance from the eye plane along the sight (smaller is nearer).
  double GetDepth() const { return depth_; }
  // The viewer picked in (not held), or null.
  NUVViewer* GetViewer() const { return viewer_; }

  // Filled by the picking.
  void SetHit(Hit kind, const NUVMathPoint& point, const NUVMathVector& normal, double depth,
              int primitive, int element, NUVViewer* viewer);

 private:
  int zbuffer_ = 0;
  Hit hit_ = Hit::kNone;
  NUVMathPoint point_;
  NUVMathPoint local_;
  NUVPickFeature feature_;
  NUVMathVector normal_;
  double depth_ = 0.0;
  int primitive_ = -1;
  int element_ = -1;
  NUVViewer* viewer_ = nullptr;
};

// Pick paths of one pick, nearest first; the list owns them.
class NUVPickPathList {
 public:
  void Append(std::unique_ptr<NUVPickPath> path) {
    if (path) paths_.push_back(std::move(path));
  }
  int Size() const { return static_cast<int>(paths_.size()); }
  // 1-based, null out of range.
  NUVPickPath* Get(int i) const {
    return i >= 1 && i <= Size() ? paths_[std::size_t(i - 1)].get() : nullptr;
  }
  void Clear() { paths_.clear(); }

 private:
  std::vector<std::unique_ptr<NUVPickPath>> paths_;
};
