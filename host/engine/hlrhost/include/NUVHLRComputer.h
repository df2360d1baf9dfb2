// The host's hidden-line computer: the visible edges of tessellated bodies seen from a view,
// projected onto a plane.
//
// A body is a representation with everything below it (each surfacic representation one mesh),
// placed in the world by a transformation. The view looks from the eye toward the target, in
// parallel (projection type 0) or in perspective (1); the projection plane goes through the
// target, normal to eye - target. Edges are boundary, sharp and silhouette edges; an edge point
// is hidden behind the triangles of every body added (see nuv/hlr/hlr.h for the rules).
//
// Results are read through the result browser, body by body: edges are the visible polylines
// of the selected body, their points in world coordinates (millimetres, double) on the browser's
// projection plane. Lengths are millimetres. Nothing here throws: failures are return codes with
// a reason in GetLastError.
//
// Preparation of a representation's mesh is reused by every computer: a representation read from
// a file keeps it with its shared mesh (it goes with the mesh); one made face by face keeps it in
// a cache (NUVRepCache) until its faces change, dropped when the representation is gone.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "NUVBaseUnknown.h"
#include "NUVMathPlane.h"
#include "NUVMathPoint.h"
#include "NUVMathTransformation.h"

namespace nuv::hlr {
class Computer;
struct Result;
}  // namespace nuv::hlr

// Preparations kept for representations made face by face (for tests).
std::size_t NUVHLRCachedMeshes();

// The host's fixed 3D accuracy: the length (mm) under which two model points are the same.
double NUVGet3DFixedAccuracy();

class NUVHLRComputer;

class NUVHLRResultBrowser {
 public:
  // Points are given projected orthogonally onto plane; without a plane, on the view's plane.
  void SetProjectionDatas(const NUVMathPlane& plane);
  // Selects the body whose edges are read. E_FAIL for an id the computation does not know.
  HRESULT SetBody(int bodyId);
  int GetBody() const { return body_; }
  // Visible edges (polylines) of the selected body; 0 when none is selected.
  int GetEdgeCount() const;
  // Segments of edge e (0-based): its point count minus one; 0 out of range.
  int GetSegmentCount(int edge) const;
  // 3 * (segments + 1) doubles, x, y, z per point, or null out of range. Valid until the next
  // SetBody, SetProjectionDatas, Compute or Reset.
  const double* GetEdgePoints(int edge) const;

 private:
  friend class NUVHLRComputer;
  explicit NUVHLRResultBrowser(const NUVHLRComputer& owner) : owner_(owner) {}
  void Refresh();

  const NUVHLRComputer& owner_;
  int body_ = -1;
  bool hasPlane_ = false;
  NUVMathPlane plane_;
  std::vector<std::vector<double>> edges_;
};

class NUVHLRComputerBase {
 public:
  NUVHLRComputerBase();
  virtual ~NUVHLRComputerBase();
  NUVHLRComputerBase(const NUVHLRComputerBase&) = delete;
  NUVHLRComputerBase& operator=(const NUVHLRComputerBase&) = delete;

  // object: a representation (NUVRep). Returns the body id (0, 1, ... in adding order), or -1
  // when object is no representation or the placement is singular or not finite. A
  // representation without triangles is a body without edges. flag: 0 (no other value is used).
  int AddBody(NUVBaseUnknown* object, const NUVMathTransformation& placement, int flag = 0);
  int GetBodyCount() const { return int(meshesOfBody_.size()); }
  // E_INVALIDARG when eye and target are the same point or not finite, or the type is not 0 or 1.
  HRESULT SetViewParameters(const NUVMathPoint& eye, const NUVMathPoint& target,
                            int projectionType = 0);
  // Visible pieces shorter than sag (mm) merge into their neighbours; 0 lets the computer choose.
  void SetSag(double sag) { sag_ = sag > 0.0 ? sag : 0.0; }
  // The visualisation mode collects the hidden pieces as well; off by default.
  void SetVisuMode() { visu_ = true; }
  void UnsetVisuMode() { visu_ = false; }
  // Halo (gaps cut into edges that pass behind others): only 0 (off) is supported; other values
  // are refused with E_NOTIMPL.
  HRESULT SetHaloMode(int mode);
  // E_FAIL without a view or when the computation fails (the reason in GetLastError).
  HRESULT Compute();
  const std::string& GetLastError() const { return error_; }

 protected:
  void ResetBase();

  std::unique_ptr<nuv::hlr::Result> result_;
  std::string error_;

 private:
  friend class NUVHLRResultBrowser;
  bool hasView_ = false;
  NUVMathPoint eye_, target_;
  int projection_ = 0;
  double sag_ = 0.0;
  bool visu_ = false;
  std::vector<std::vector<int>> meshesOfBody_;  // hlr body ids of each body
  std::unique_ptr<nuv::hlr::Computer> computer_;
};

class NUVHLRComputer : public NUVHLRComputerBase {
 public:
  // Both arguments are kept for callers that pass them (null and 0 in every use).
  explicit NUVHLRComputer(void* softwareConfiguration = nullptr, int scaleCategory = 0);
  ~NUVHLRComputer() override;

  // Forgets the bodies, the view and the result.
  void Reset();
  // The browser of the last successful Compute (owned by the computer), null before one.
  NUVHLRResultBrowser* GetResult();

 private:
  std::unique_ptr<NUVHLRResultBrowser> browser_;
};
