/*
 * Implements the graph of graphic representations and the containers that fill it. AttachSubRep
 * and DetachSubRep keep the child's reference count and its list of parents in step, while each
 * container keeps its own list of children. Bounding spheres are computed on demand from
 * primitives and sub-representations and cached; a change clears the cache here and in the parents
 * above. Editing methods therefore finish by calling InvalidateBounds. Surfacic representations
 * can also take their bounds from a shared mesh and make their wireframe on first request.
 */
#include "NUVRep.h"

#include <algorithm>
#include <cassert>

#include "NUV3DBagRep.h"
#include "NUV3DCustomRep.h"
#include "NUVSurfacicRep.h"

NUVImplementHostClass(NUVRep, NUVBaseUnknown) NUVImplementHostClass(NUV3DRep, NUVRep)
    NUVImplementHostClass(NUV3DBagRep, NUV3DRep) NUVImplementHostClass(NUV3DCustomRep, NUV3DRep)
        NUVImplementHostClass(NUVSiSurfRep, NUV3DCustomRep)
            NUVImplementHostClass(NUVSurfacicRep, NUV3DRep)

    // ---- NUVRep
    // ----------------------------------------------------------------------------------

    NUVRep::~NUVRep() {
  // Holders keep a reference, so a representation cannot die while it has parents.
  assert(parents_.empty());
}

void NUVRep::SetGraphicAttributeSet(const NUVGraphicAttributeSet& attribute) {
  // Visibility survives a change of look: without this, assigning a new attribute set could reveal
  // a hidden representation.
  const int hidden = attribute_.IsHidden();
  attribute_ = attribute;
  attribute_.SetHidden(hidden);
  flags_ |= kAttributeSetFlag;
}

void NUVRep::SetColor(unsigned marker) {
  attribute_.SetColor(marker);
  flags_ |= kColorSetFlag;
}

void NUVRep::SetColorRGBA(unsigned red, unsigned green, unsigned blue, unsigned alpha) {
  // The own-colour marker makes the RGBA values count, so the two are set together.
  attribute_.SetColor(NUVGraphicAttributeSet::kOwnColor);
  attribute_.SetColorRGBA(red, green, blue, alpha);
  flags_ |= kColorSetFlag;
}

void NUVRep::SetShowMode(int mode, int) {
  attribute_.SetHidden(mode != 0);
}

// The flag records the negative: a nonzero mode makes the representation unpickable.
void NUVRep::SetPickMode(int mode, int) {
  if (mode != 0)
    flags_ |= kNoPickFlag;
  else
    flags_ &= ~kNoPickFlag;
}

const NUV3DBoundingSphere& NUVRep::GetBoundingElement() const {
  if (!boundsValid_) {
    // The result covers both the declared sphere and the content, so a declared sphere can enlarge
    // the bounds but not shrink them below what is actually there.
    NUV3DBoundingSphere s = declared_;
    s.AddSphere(ComputeContentBounds());
    bounds_ = s;
    boundsValid_ = true;
  }
  return bounds_;
}

void NUVRep::SetBoundingElement(const NUV3DBoundingSphere& sphere) {
  declared_ = sphere;
  InvalidateBounds();
}

void NUVRep::InvalidateBounds() {
  // A valid sphere implies valid spheres below it, so an invalid one has invalid ones above.
  if (!boundsValid_) return;
  // Cleared before going up, so a parent reached by two routes stops at the test above the second
  // time.
  boundsValid_ = false;
  for (NUVRep* p : parents_) p->InvalidateBounds();
}

NUV3DBoundingSphere NUVRep::ComputeContentBounds() const {
  std::vector<NUVMathPoint> pts;
  for (int i = 0, n = GetPrimitiveCount(); i < n; ++i)
    if (const NUVGraphicPrimitive* gp = GetPrimitive(i)) gp->GetBoundsPoints(pts);
  NUV3DBoundingSphere sphere = NUV3DBoundingSphere::FromPoints(pts);
  // The placement applies to sub-representations alone; the primitives are already in this
  // representation's own coordinates.
  const NUV4x4Matrix* placement = GetSubRepPlacement();
  for (int i = 0, n = GetSubRepCount(); i < n; ++i) {
    if (const NUVRep* r = GetSubRep(i)) {
      // Asking a child for its sphere also makes the child's cache valid, which InvalidateBounds
      // relies on when it stops at a sphere that is already invalid.
      const NUV3DBoundingSphere& child = r->GetBoundingElement();
      sphere.AddSphere(placement ? child.Transformed(*placement) : child);
    }
  }
  return sphere;
}

bool NUVRep::HasAncestorOrSelf(const NUVRep* rep) const {
  // Walks upwards through the parents. The seen list keeps shared ancestors from being expanded
  // again and again.
  std::vector<const NUVRep*> todo{this}, seen;
  while (!todo.empty()) {
    const NUVRep* r = todo.back();
    todo.pop_back();
    if (r == rep) return true;
    if (std::find(seen.begin(), seen.end(), r) != seen.end()) continue;
    seen.push_back(r);
    todo.insert(todo.end(), r->parents_.begin(), r->parents_.end());
  }
  return false;
}

bool NUVRep::AttachSubRep(NUVRep* child) {
  // Refuses null, the representation itself and anything above it. If a bag holds a child, the
  // child cannot take the bag in turn, since the bag is found among its ancestors. Bounds and
  // drawing could otherwise recurse without end.
  if (!child || HasAncestorOrSelf(child)) return false;
  child->AddRef();
  // Parent entries are plain pointers without a reference, so a container must detach its children
  // before it dies. Attaching twice makes two entries, each with its own reference.
  child->parents_.push_back(this);
  InvalidateBounds();
  return true;
}

void NUVRep::DetachSubRep(NUVRep* child) {
  if (!child) return;
  auto it = std::find(child->parents_.begin(), child->parents_.end(), this);
  if (it == child->parents_.end()) return;
  // Removes a single entry, matching one earlier attach. The release comes last because it may
  // destroy the child.
  child->parents_.erase(it);
  InvalidateBounds();
  child->Release();
}

void NUV3DRep::DrawShading(NUVRender& render, int) {
  // A refusal by the render skips the primitives. Sub-representations are not drawn from here.
  if (!render.AcceptRep(*this)) return;
  for (int i = 0, n = GetPrimitiveCount(); i < n; ++i)
    if (NUVGraphicPrimitive* gp = GetPrimitive(i)) gp->ImmediateDraw(render, nullptr, nullptr);
}

// ---- NUV3DBagRep -----------------------------------------------------------------------------

NUV3DBagRep::~NUV3DBagRep() {
  // Children outlive the bag when others hold them, so their links back to it must go first.
  RemoveAllChildren();
}

// A bag holds a child at most once: a repeat returns S_FALSE and changes nothing. Null, or a child
// that would close a cycle, gives E_INVALIDARG.
HRESULT NUV3DBagRep::AddChild(NUVRep* child) {
  if (!child) return E_INVALIDARG;
  if (GetChildPosition(child) >= 0) return S_FALSE;
  if (!AttachSubRep(child)) return E_INVALIDARG;
  children_.push_back(child);
  return S_OK;
}

HRESULT NUV3DBagRep::RemoveChild(NUVRep* child) {
  const int at = GetChildPosition(child);
  if (at < 0) return E_FAIL;
  // Leaves the list before detaching, since DetachSubRep may free the child.
  children_.erase(children_.begin() + at);
  DetachSubRep(child);
  return S_OK;
}

void NUV3DBagRep::RemoveAllChildren() {
  std::vector<NUVRep*> old;
  // The bag is already empty while its children are being released.
  old.swap(children_);
  for (NUVRep* c : old) DetachSubRep(c);
}

NUVRep* NUV3DBagRep::GetChild(int index) const {
  return index >= 0 && index < GetChildCount() ? children_[size_t(index)] : nullptr;
}

int NUV3DBagRep::GetChildPosition(const NUVRep* child) const {
  if (!child) return -1;
  // The child's parent list is short; look there before scanning the children.
  if (std::find(child->GetParents().begin(), child->GetParents().end(), this) ==
      child->GetParents().end())
    return -1;
  auto it = std::find(children_.begin(), children_.end(), child);
  return it == children_.end() ? -1 : int(it - children_.begin());
}

void NUV3DBagRep::SetMatrix(const NUV4x4Matrix& matrix) {
  matrix_ = std::make_unique<NUV4x4Matrix>(matrix);
  // The matrix moves the children within this bag, so its own sphere and those above go stale,
  // while the children's spheres stay valid.
  InvalidateBounds();
}

void NUV3DBagRep::ClearMatrix() {
  matrix_.reset();
  InvalidateBounds();
}

void NUV3DBagRep::ComputeBoundingElement(int recursive) {
  NUV3DBoundingSphere s;
  for (NUVRep* c : children_) {
    // Nested bags are updated first, because their declared spheres feed into the bounds read just
    // below.
    if (recursive)
      if (auto* bag = dynamic_cast<NUV3DBagRep*>(c)) bag->ComputeBoundingElement(recursive);
    const NUV3DBoundingSphere& cs = c->GetBoundingElement();
    s.AddSphere(matrix_ ? cs.Transformed(*matrix_) : cs);
  }
  // Stored as the declared sphere, in this bag's coordinates after the matrix. It remains part of
  // the bounds until another one is set, even if children are removed later.
  SetBoundingElement(s);
}

// ---- custom reps -------------------------------------------------------------------------------

bool NUVPrimitiveList::Add(NUVGraphicPrimitive* gp, const NUVGraphicAttributeSet& attribute) {
  if (!gp) return false;
  entries_.push_back({NUVVar<NUVGraphicPrimitive>(gp), attribute});
  return true;
}

// Later entries move down by one, so indices held by a caller need adjusting after a removal.
bool NUVPrimitiveList::Remove(int index) {
  if (index < 0 || index >= Size()) return false;
  entries_.erase(entries_.begin() + index);
  return true;
}

NUVGraphicPrimitive* NUVPrimitiveList::Get(int index) const {
  return index >= 0 && index < Size() ? entries_[size_t(index)].gp.get() : nullptr;
}

// The pointer leads into the list's own storage; adding or removing entries can invalidate it.
NUVGraphicAttributeSet* NUVPrimitiveList::GetAttribute(int index) {
  return index >= 0 && index < Size() ? &entries_[size_t(index)].attribute : nullptr;
}

const NUVGraphicAttributeSet* NUVPrimitiveList::GetAttribute(int index) const {
  return index >= 0 && index < Size() ? &entries_[size_t(index)].attribute : nullptr;
}

NUV3DCustomRep::NUV3DCustomRep(NUVGraphicPrimitive* gp, const NUVGraphicAttributeSet& attribute) {
  // A null primitive is refused by the list, which leaves the representation empty.
  list_.Add(gp, attribute);
}

int NUV3DCustomRep::AddGP(NUVGraphicPrimitive* gp, const NUVGraphicAttributeSet& attribute) {
  if (!list_.Add(gp, attribute)) return 0;
  InvalidateBounds();
  return 1;
}

int NUV3DCustomRep::RemoveGP(int index) {
  if (!list_.Remove(index)) return 0;
  InvalidateBounds();
  return 1;
}

void NUV3DCustomRep::Empty() {
  list_.Clear();
  InvalidateBounds();
}

// ---- surfacic reps ----------------------------------------------------------------------------

int NUVSurfacicRep::AddGeomFace(NUV3DFaceGP* face, const NUVGraphicAttributeSet& attribute) {
  if (!face) return 0;
  faces_.push_back({NUVVar<NUV3DFaceGP>(face), attribute});
  // The shared mesh does not cover a face added later, and the bounds would miss that face if they
  // were still read from the mesh. SetSharedMesh therefore has to come after the faces are added.
  mesh_.reset();
  InvalidateBounds();
  return 1;
}

void NUVSurfacicRep::Empty() {
  faces_.clear();
  mesh_.reset();
  {
    const std::lock_guard lock(wireframeMutex_);
    // The pending maker is dropped along with the finished wireframe, or the next GetWireframe
    // would bring the old one back.
    makeWireframe_ = nullptr;
    wireframe_.reset();
  }
  InvalidateBounds();
}

void NUVSurfacicRep::SetWireframe(std::shared_ptr<const NUVRepWireframe> wireframe) {
  const std::lock_guard lock(wireframeMutex_);
  makeWireframe_ = nullptr;
  wireframe_ = std::move(wireframe);
}

// Stores a recipe instead of a result and discards the previous wireframe; the cost is paid at the
// first GetWireframe.
void NUVSurfacicRep::SetWireframe(std::function<std::shared_ptr<const NUVRepWireframe>()> make) {
  const std::lock_guard lock(wireframeMutex_);
  makeWireframe_ = std::move(make);
  wireframe_.reset();
}

std::shared_ptr<const NUVRepWireframe> NUVSurfacicRep::GetWireframe() const {
  const std::lock_guard lock(wireframeMutex_);
  if (makeWireframe_) {
    // The maker is moved out and the member cleared explicitly, as a moved-from std::function has
    // no guaranteed state. It runs once, under the lock, so other threads wait for the same
    // result; a null result is kept and not retried.
    auto make = std::move(makeWireframe_);
    makeWireframe_ = nullptr;
    wireframe_ = make();
  }
  return wireframe_;
}

void NUVSurfacicRep::SetSharedMesh(std::shared_ptr<const nuv::geom::SharedMesh> mesh) {
  mesh_ = std::move(mesh);
  InvalidateBounds();
}

NUV3DBoundingSphere NUVSurfacicRep::ComputeContentBounds() const {
  // The faces' vertices are the mesh's; reading the mesh spares making the faces' arrays.
  if (!mesh_) return NUVRep::ComputeContentBounds();
  // Sub-representations are added below just as in the base version, since the mesh covers the
  // faces alone.
  NUV3DBoundingSphere s = NUV3DBoundingSphere::FromPositions(mesh_->Data().positions);
  const NUV4x4Matrix* placement = GetSubRepPlacement();
  for (int i = 0, n = GetSubRepCount(); i < n; ++i)
    if (const NUVRep* r = GetSubRep(i)) {
      const NUV3DBoundingSphere& child = r->GetBoundingElement();
      s.AddSphere(placement ? child.Transformed(*placement) : child);
    }
  return s;
}

NUV3DFaceGP* NUVSurfacicRep::GeomFace(int index) const {
  return index >= 0 && index < GeomNumberOfFaces() ? faces_[size_t(index)].gp.get() : nullptr;
}

NUVGraphicAttributeSet* NUVSurfacicRep::GeomFaceAttribut(int index) {
  return index >= 0 && index < GeomNumberOfFaces() ? &faces_[size_t(index)].attribute : nullptr;
}

const NUVGraphicAttributeSet* NUVSurfacicRep::GeomFaceAttribut(int index) const {
  return index >= 0 && index < GeomNumberOfFaces() ? &faces_[size_t(index)].attribute : nullptr;
}

int NUVSurfacicRep::SetGeomFaceAttribut(int index, const NUVGraphicAttributeSet& attribute) {
  // The lookup does the range check, so a bad index returns 0 without touching anything.
  NUVGraphicAttributeSet* a = GeomFaceAttribut(index);
  if (!a) return 0;
  *a = attribute;
  return 1;
}
