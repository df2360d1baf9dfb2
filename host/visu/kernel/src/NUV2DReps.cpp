/*
 * Groups 2D representations in a bag, keeps a list of primitives with their attributes, and places
 * a 2D representation on a plane in 3D. The bag and the plane holder tie their children to
 * themselves with AttachSubRep and let go with DetachSubRep, keeping their own pointers in step
 * with these calls. Changes to a bag's matrix or to the primitive list invalidate the bounds.
 */
#include "NUV2DReps.h"

#include <algorithm>

NUVImplementHostClass(NUV2DRep, NUVRep) NUVImplementHostClass(NUV2DBagRep, NUV2DRep)
    NUVImplementHostClass(NUV2DCustomRep, NUV2DRep) NUVImplementHostClass(NUV2DTo3DRep, NUV3DRep)

        NUV2DBagRep::~NUV2DBagRep() {
  RemoveAllChildren();
}

HRESULT NUV2DBagRep::AddChild(NUVRep* child) {
  if (!child) return E_INVALIDARG;
  // A child is listed once at most, so that one detach matches one attach.
  if (std::find(children_.begin(), children_.end(), child) != children_.end()) return S_FALSE;
  // Attached before it is listed: a child that is refused never enters children_.
  if (!AttachSubRep(child)) return E_INVALIDARG;
  children_.push_back(child);
  return S_OK;
}

HRESULT NUV2DBagRep::RemoveChild(NUVRep* child) {
  auto it = std::find(children_.begin(), children_.end(), child);
  if (!child || it == children_.end()) return E_FAIL;
  children_.erase(it);
  DetachSubRep(child);
  return S_OK;
}

void NUV2DBagRep::RemoveAllChildren() {
  std::vector<NUVRep*> old;
  // The list is emptied first, so children_ holds no child that is being detached.
  old.swap(children_);
  for (NUVRep* c : old) DetachSubRep(c);
}

NUVRep* NUV2DBagRep::GetChild(int index) const {
  return index >= 0 && index < GetChildCount() ? children_[size_t(index)] : nullptr;
}

void NUV2DBagRep::SetMatrix(const NUV3x3Matrix& matrix) {
  matrix_ = std::make_unique<NUV3x3Matrix>(matrix);
  // The 4x4 form is derived from the same matrix and must change with it; ClearMatrix drops both.
  placement_ = std::make_unique<NUV4x4Matrix>(matrix.To4x4());
  InvalidateBounds();
}

void NUV2DBagRep::ClearMatrix() {
  matrix_.reset();
  placement_.reset();
  InvalidateBounds();
}

NUV2DCustomRep::NUV2DCustomRep(NUVGraphicPrimitive* gp, const NUVGraphicAttributeSet& attribute) {
  list_.Add(gp, attribute);
}

int NUV2DCustomRep::AddGP(NUVGraphicPrimitive* gp, const NUVGraphicAttributeSet& attribute) {
  if (!list_.Add(gp, attribute)) return 0;
  InvalidateBounds();
  return 1;
}

int NUV2DCustomRep::RemoveGP(int index) {
  if (!list_.Remove(index)) return 0;
  InvalidateBounds();
  return 1;
}

void NUV2DCustomRep::Empty() {
  list_.Clear();
  InvalidateBounds();
}

NUV2DTo3DRep::NUV2DTo3DRep(NUVRep* rep2D, const NUVMathPointf& origin, const NUVMathVectorf& first,
                           const NUVMathVectorf& second, int flag)
    : NUV2DTo3DRep(rep2D, NUVMathPoint(origin), NUVMathVector(first), NUVMathVector(second), flag) {
}

NUV2DTo3DRep::NUV2DTo3DRep(NUVRep* rep2D, const NUVMathPoint& origin, const NUVMathVector& first,
                           const NUVMathVector& second, int flag)
    : matrix_(first, second, first.Cross(second), origin), flag_(flag) {
  // rep_ stays null when the attachment is refused, so Empty detaches only what was attached.
  if (AttachSubRep(rep2D)) rep_ = rep2D;
}

NUV2DTo3DRep::~NUV2DTo3DRep() {
  Empty();
}

void NUV2DTo3DRep::Empty() {
  if (NUVRep* r = rep_) {
    // Cleared before the detach, which also makes a second call, such as the destructor's, do
    // nothing.
    rep_ = nullptr;
    DetachSubRep(r);
  }
}
