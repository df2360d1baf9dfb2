/*
 * Turns placed representations into meshes for the hidden-line library, runs its projection for
 * one view and hands the visible polylines back as flat coordinate arrays. AddBody flattens a
 * representation into surfaces, obtains a prepared mesh for each and records the library ids under
 * one host body id. Compute needs a view set beforehand and keeps a result only on success;
 * GetResult then gives a browser that copies the selected body's polylines out of that result.
 * Adding a body or starting a new computation discards the result, so Compute must run again
 * before GetResult returns a browser.
 */
#include "NUVHLRComputer.h"

#include <cmath>
#include <exception>

#include "NUV4x4Matrix.h"
#include "NUVRep.h"
#include "NUVRepGeometry.h"
#include "nuv/hlr/hlr.h"

namespace hlr = nuv::hlr;

namespace {

// One cache for the whole process, built on first use, so separate computers reuse each other's
// preparations.
NUVRepCache<hlr::Mesh>& MeshCache() {
  static NUVRepCache<hlr::Mesh> cache;
  return cache;
}

// A representation read from a file projects its shared mesh in place, prepared once and kept
// with that mesh; one made face by face is prepared from its faces and cached until it goes.
hlr::Mesh MeshOf(const NUVSurfacicRep& rep) {
  if (const auto& shared = rep.GetSharedMesh()) {
    const auto prepared = shared->Derived<hlr::Mesh>(0.0, [&] {
      const nuv::geom::MeshData& m = shared->Data();
      hlr::MeshOptions options;
      options.welded = true;
      // Creases from the B-rep where the source has one; the mesh angle rule drops shallow ones.
      options.givenFeatures = !m.featureEdges.empty();
      options.featureEdges = m.featureEdges;
      options.deflection = m.deflection;
      // Kept inside the shared mesh, so it must not hold it: the copies handed out below do.
      const std::shared_ptr<const void> keptByMesh(std::shared_ptr<const void>(), &m);
      // The pointer passed as owner shares no ownership, though it points at the mesh data. A
      // counted reference here would form a cycle, and neither the mesh nor its preparation would
      // ever be freed.
      return std::make_shared<const hlr::Mesh>(
          hlr::Mesh::Build(keptByMesh, m.positions, m.triangles, options));
    });
    return prepared->HeldBy(shared);
  }
  // Find and Store must use the same second key, 0.0 here, or a stored mesh would never be found
  // again.
  if (auto m = MeshCache().Find(rep, 0.0)) return *m;
  const NUVRepTriangles tris = NUVExtractTriangles(rep);
  auto mesh = std::make_shared<const hlr::Mesh>(hlr::Mesh::Build(tris.positions, tris.indices));
  MeshCache().Store(rep, 0.0, mesh);
  return *mesh;
}

hlr::Matrix4 ToMatrix(const NUV4x4Matrix& m) {
  hlr::Matrix4 r{};
  // Column-major order: row 1, column 3 lands at index 4 * 3 + 1 = 13.
  for (int c = 0; c < 4; ++c)
    for (int row = 0; row < 4; ++row) r[std::size_t(4 * c + row)] = m.Get(row, c);
  return r;
}

bool Finite(const NUVMathPoint& p) {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

}  // namespace

std::size_t NUVHLRCachedMeshes() {
  return MeshCache().Size();
}

double NUVGet3DFixedAccuracy() {
  return 0.001;
}

NUVHLRComputerBase::NUVHLRComputerBase() : computer_(std::make_unique<hlr::Computer>()) {}
NUVHLRComputerBase::~NUVHLRComputerBase() = default;

int NUVHLRComputerBase::AddBody(NUVBaseUnknown* object, const NUVMathTransformation& placement,
                                int) {
  auto* rep = dynamic_cast<NUVRep*>(object);
  if (!rep) {
    error_ = "the body is not a representation";
    return -1;
  }
  const NUV4x4Matrix m(placement);
  bool finite = true;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) finite = finite && std::isfinite(m.Get(r, c));
  // Written as a negated comparison so that a NaN determinant is refused too, which a plain test
  // for zero would let through.
  if (!finite || !(std::abs(placement.GetDeterminant()) > 0.0)) {
    error_ = "the body's placement is singular or not finite";
    return -1;
  }
  std::vector<NUVPlacedSurface> surfaces;
  try {
    // Preparations of representations that are gone are dropped here.
    MeshCache().Prune();
    NUVCollectPlacedGeometry(rep, m, surfaces);
    std::vector<int> ids;
    for (const auto& s : surfaces) {
      const hlr::Mesh mesh = MeshOf(*s.rep);
      // A surface that failed to prepare or has no triangles is left out without failing the whole
      // body.
      if (mesh.status() != hlr::Status::kOk || mesh.triangleCount() == 0) continue;
      const int id = computer_->AddBody(mesh, ToMatrix(s.toWorld));
      if (id >= 0) ids.push_back(id);
    }
    // Pushed even when empty, because the host body id is the position in this list. An exception
    // in the loop skips this step, so no id is used up.
    meshesOfBody_.push_back(std::move(ids));
  } catch (const std::exception& e) {
    error_ = std::string("the body could not be prepared: ") + e.what();
    return -1;
  }
  // The old result was computed without this body, whose triangles may hide edges of the others.
  result_.reset();
  return int(meshesOfBody_.size()) - 1;
}

HRESULT NUVHLRComputerBase::SetViewParameters(const NUVMathPoint& eye, const NUVMathPoint& target,
                                              int projectionType) {
  // Everything is checked before anything is stored, so a refused call leaves the previous view in
  // force. Equal points would give a zero view normal.
  if (!Finite(eye) || !Finite(target) || eye.IsEqual(target) ||
      (projectionType != 0 && projectionType != 1))
    return E_INVALIDARG;
  eye_ = eye;
  target_ = target;
  projection_ = projectionType;
  hasView_ = true;
  return S_OK;
}

HRESULT NUVHLRComputerBase::SetHaloMode(int mode) {
  return mode == 0 ? S_OK : E_NOTIMPL;
}

HRESULT NUVHLRComputerBase::Compute() {
  // Dropped first, so that a failed computation can't leave an earlier result to be read as the
  // current one.
  result_.reset();
  if (!hasView_) {
    error_ = "no view is set";
    return E_FAIL;
  }
  try {
    const hlr::Vec3 origin{target_.x, target_.y, target_.z};
    // Points from the target toward the eye and isn't scaled to unit length.
    const hlr::Vec3 normal{eye_.x - target_.x, eye_.y - target_.y, eye_.z - target_.z};
    const hlr::Projection view =
        projection_ == 0 ? hlr::Projection::Parallel(origin, normal)
                         : hlr::Projection::Perspective(origin, normal, {eye_.x, eye_.y, eye_.z});
    hlr::ComputeOptions opt;
    opt.collectHidden = visu_;
    opt.minimumLength = sag_;
    auto result = std::make_unique<hlr::Result>(computer_->Compute(view, opt));
    if (result->status != hlr::Status::kOk) {
      error_ = "hidden-line computation failed: " + result->reason;
      return E_FAIL;
    }
    result_ = std::move(result);
  } catch (const std::exception& e) {
    error_ = std::string("hidden-line computation failed: ") + e.what();
    return E_FAIL;
  }
  error_.clear();
  return S_OK;
}

// The sag and the visualisation mode survive; only bodies, view, result and error text are
// cleared.
void NUVHLRComputerBase::ResetBase() {
  computer_->Clear();
  meshesOfBody_.clear();
  result_.reset();
  hasView_ = false;
  error_.clear();
}

NUVHLRComputer::NUVHLRComputer(void*, int) {}
NUVHLRComputer::~NUVHLRComputer() = default;

void NUVHLRComputer::Reset() {
  ResetBase();
  // Pointers obtained earlier from GetResult dangle after this.
  browser_.reset();
}

NUVHLRResultBrowser* NUVHLRComputer::GetResult() {
  if (!result_) return nullptr;
  // The browser is reused across computations, so its selected body and projection plane carry
  // over; the refresh below replaces its edges with those of the current result.
  if (!browser_) browser_.reset(new NUVHLRResultBrowser(*this));
  browser_->Refresh();
  return browser_.get();
}

void NUVHLRResultBrowser::SetProjectionDatas(const NUVMathPlane& plane) {
  plane_ = plane;
  hasPlane_ = true;
  Refresh();
}

HRESULT NUVHLRResultBrowser::SetBody(int bodyId) {
  if (!owner_.result_ || bodyId < 0 || bodyId >= int(owner_.meshesOfBody_.size())) {
    // A failed selection also drops the previous one, so the browser then reports no edges.
    body_ = -1;
    edges_.clear();
    return E_FAIL;
  }
  body_ = bodyId;
  Refresh();
  return S_OK;
}

void NUVHLRResultBrowser::Refresh() {
  edges_.clear();
  if (!owner_.result_ || body_ < 0 || body_ >= int(owner_.meshesOfBody_.size())) return;
  const NUVMathPoint o = plane_.GetOrigin();
  NUVMathVector n = plane_.GetNormal();
  const double nn = n.Dot(n);
  for (int id : owner_.meshesOfBody_[std::size_t(body_)]) {
    if (id < 0 || std::size_t(id) >= owner_.result_->bodies.size()) continue;
    for (const auto& pl : owner_.result_->bodies[std::size_t(id)].visible) {
      // Every stored edge thus has at least one segment, and edge numbers count only the polylines
      // kept.
      if (pl.points.size() < 2) continue;
      std::vector<double> xyz;
      xyz.reserve(3 * pl.points.size());
      for (const auto& p : pl.points) {
        NUVMathPoint q(p.x, p.y, p.z);
        // Dividing by n · n makes a normal of any length work: with o at the origin and n = (0, 0,
        // 2), the point (1, 2, 3) gives 6 / 4 = 1.5 and moves by (0, 0, 3) to (1, 2, 0). A zero
        // normal leaves points where they are.
        if (hasPlane_ && nn > 0.0) q = q - n * ((q - o).Dot(n) / nn);
        xyz.insert(xyz.end(), {q.x, q.y, q.z});
      }
      edges_.push_back(std::move(xyz));
    }
  }
}

int NUVHLRResultBrowser::GetEdgeCount() const {
  return int(edges_.size());
}

int NUVHLRResultBrowser::GetSegmentCount(int edge) const {
  if (edge < 0 || edge >= int(edges_.size())) return 0;
  // Three doubles per point: 12 values are 4 points, hence 3 segments.
  return int(edges_[std::size_t(edge)].size() / 3) - 1;
}

const double* NUVHLRResultBrowser::GetEdgePoints(int edge) const {
  if (edge < 0 || edge >= int(edges_.size())) return nullptr;
  return edges_[std::size_t(edge)].data();
}
