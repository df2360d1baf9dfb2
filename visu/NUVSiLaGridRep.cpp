/*
 * Draws the section grid inside a child bag of the plane's bag and snaps world points onto it for
 * the labels. A plane move recomputes a chain of matrices: the orientation frame, the child matrix
 * with its possible shift, the placement in the world and its inverse. Points come in through the
 * inverse placement, are rounded in the grid frame, and become label values through the placement
 * or the child matrix. Changing size, steps, style or display mode rebuilds the drawing, while a
 * move only updates its matrix and bounds.
 */
#include "NUVSiLaGridRep.h"

#include <cmath>

#include "NUVSiLaSectionVisuServices.h"

NUVOrvImplementClass(NUVSiLaGridRep, Implementation, NUV3DBagRep, "");

namespace {
// The vectors are the directions of n, s and t in the plane's frame. With orientation 0 the grid
// point (0, 200, 300) becomes (200, 300, 0); values other than 0 and 2 leave the axes unchanged.
NUV4x4Matrix OrientationFrame(int orientation) {
  if (orientation == 0)
    return NUV4x4Matrix(NUVMathVector(0, 0, 1), NUVMathVector(1, 0, 0), NUVMathVector(0, 1, 0),
                        NUVMathPoint(0, 0, 0));
  if (orientation == 2)
    return NUV4x4Matrix(NUVMathVector(0, 1, 0), NUVMathVector(-1, 0, 0), NUVMathVector(0, 0, 1),
                        NUVMathPoint(0, 0, 0));
  return NUV4x4Matrix();
}
NUVMathPointf ToF(const NUVMathPoint& p) {
  return NUVMathPointf(float(p.x), float(p.y), float(p.z));
}
NUVMathPoint ToD(const NUVMathPointf& p) {
  return NUVMathPoint(p.x, p.y, p.z);
}
}  // namespace

NUVSiLaGridRep::NUVSiLaGridRep(float firstStep, float secondStep, float firstExtent,
                               float secondExtent, int orientation)
    : orientation_(orientation),
      step1_(firstStep == 0 ? firstExtent / 10 : firstStep),
      step2_(secondStep == 0 ? secondExtent / 10 : secondStep),
      extent1_(firstExtent),
      extent2_(secondExtent) {
  frame_ = OrientationFrame(orientation);
  child_ = frame_;
  childBag_ = new NUV3DBagRep();
  childBag_->SetControllerId(nullptr);
  childBag_->SetMatrix(child_);
  AddChild(childBag_);
  placement_ = child_;
  inversePlacement_ = placement_.GetInvertedMatrix();
  // The corners must be computed first, because the geometry takes its bounds and its bounding
  // sphere from them.
  ComputeCorners();
  CreateGeometry();
}

NUVSiLaGridRep::~NUVSiLaGridRep() {
  if (childBag_) childBag_->Release();
}

void NUVSiLaGridRep::ComputeCorners() {
  // Corners are held in the child bag's frame, so a shift of the child is taken out again: the
  // drawn area stays centred on the plane's origin while the lines move. Without a shift, extents
  // of 1000 give (0, 500, 500) and (0, -500, -500).
  const NUV4x4Matrix inv = child_.GetInvertedMatrix();
  cornerA_ = ToF(inv * (frame_ * NUVMathPoint(0, extent1_ / 2, extent2_ / 2)));
  cornerB_ = ToF(inv * (frame_ * NUVMathPoint(0, -extent1_ / 2, -extent2_ / 2)));
  if (gp_) gp_->SetBounds(cornerB_, cornerA_);
}

void NUVSiLaGridRep::CreateGeometry() {
  // This object gave up its own references to the rep and its primitive when it built them, so
  // neither pointer may be used once the bag has dropped the rep.
  if (customRep_) {
    childBag_->RemoveChild(customRep_);
    customRep_ = nullptr, gp_ = nullptr;
  }
  auto* gp =
      new NUVSiLaGridGP(step1_, step2_, extent1_, extent2_, style_, coordMode_, displayMode_);
  gp->SetMatrix(&placement_);
  gp->SetBounds(cornerB_, cornerA_);
  NUVGraphicAttributeSet att(NUVGraphicAttributeSet::kBaseWord0,
                             NUVGraphicAttributeSet::kBaseWord1);
  uint32_t w0 = att.GetWord(0);
  w0 &= ~0x3E020u;
  w0 |= 0x1010u;
  att.SetWord(0, w0);
  auto* rep = new NUV3DCustomRep(gp, att);
  rep->SetControllerId(nullptr);
  // The sphere surrounds the frame where it really lies: in absolute mode the frame sits off the
  // child bag's origin by the snapping shift.
  const NUVMathPointf c((cornerA_.x + cornerB_.x) / 2, (cornerA_.y + cornerB_.y) / 2,
                        (cornerA_.z + cornerB_.z) / 2);
  // Half the diagonal of the grid plus a tenth: extents of 1000 by 1000 give about 778.
  const double radius =
      1.1 * std::sqrt(double(extent1_) * extent1_ / 4 + double(extent2_) * extent2_ / 4);
  rep->SetBoundingElement(NUV3DBoundingSphere(c, float(radius)));
  childBag_->AddChild(rep);
  customRep_ = rep, gp_ = gp;
  rep->Release();
  gp->Release();
  SetColor(255);
  SetColor(253);
}

void NUVSiLaGridRep::SetMatrix(const NUV4x4Matrix& planeMatrix) {
  NUV3DBagRep::SetMatrix(planeMatrix);
  if (gp_) {
    // The primitive gets the unshifted placement before it is asked for the absolute offset;
    // otherwise the shift of the previous move would still be in its matrix.
    placement_ = planeMatrix * frame_;
    inversePlacement_ = placement_.GetInvertedMatrix();
    gp_->SetMatrix(&placement_);
    if (coordMode_ == 0) {
      const NUVMathVectorf o = gp_->ComputeAbsoluteOffset();
      NUV4x4Matrix rotation = planeMatrix;
      rotation.SetTranslation(NUVMathVector(0, 0, 0));
      // The offset is in world axes but the child matrix lives in the plane's frame, so the
      // plane's rotation is undone here. Multiplying by the plane matrix later turns it back, and
      // the grid moves by exactly o in the world.
      const NUVMathVector local = rotation.GetInvertedMatrix() * NUVMathVector(o.x, o.y, o.z);
      child_ = frame_;
      child_.SetTranslation(local);
      childBag_->SetMatrix(child_);
      placement_ = planeMatrix * child_;
      inversePlacement_ = placement_.GetInvertedMatrix();
      gp_->SetMatrix(&placement_);
    } else {
      child_ = frame_;
      childBag_->SetMatrix(child_);
    }
    // The corners depend on the child matrix just set, and the sphere below depends on the
    // corners, so this order must be kept.
    ComputeCorners();
    customRep_->SetBoundingElement(NUV3DBoundingSphere(
        NUVMathPointf((cornerA_.x + cornerB_.x) / 2, (cornerA_.y + cornerB_.y) / 2,
                      (cornerA_.z + cornerB_.z) / 2),
        float(1.1 * std::sqrt(double(extent1_) * extent1_ / 4 + double(extent2_) * extent2_ / 4))));
    InvalidateBounds();
  }
  // Fixed labels keep their grid position, but in absolute mode their world values change with the
  // plane.
  UpdateCoordinates();
}

void NUVSiLaGridRep::SetSizeGrid(float e1, float e2) {
  // Two finite floats cannot overflow a double product, so the finite test fails only when an
  // argument is itself infinite or not a number.
  const double p = double(e1) * e2;
  if (!(p > 0) || !std::isfinite(p) || (e1 == extent1_ && e2 == extent2_)) return;
  extent1_ = e1, extent2_ = e2;
  ComputeCorners();
  CreateGeometry();
}

void NUVSiLaGridRep::GetSizeGrid(float& e1, float& e2) const {
  e1 = extent1_, e2 = extent2_;
}

void NUVSiLaGridRep::SetStepsGrid(float s1, float s2) {
  const double p = double(s1) * s2;
  if (!(p > 0) || !std::isfinite(p) || (s1 == step1_ && s2 == step2_)) return;
  step1_ = s1, step2_ = s2;
  CreateGeometry();
}

void NUVSiLaGridRep::GetStepsGrid(float& s1, float& s2) const {
  s1 = step1_, s2 = step2_;
}

void NUVSiLaGridRep::SetStyle(int style) {
  if ((style != 0 && style != 1) || style == style_) return;
  style_ = style;
  CreateGeometry();
}

void NUVSiLaGridRep::SetDisplayMode(int mode) {
  if ((mode != 0 && mode != 1) || mode == displayMode_) return;
  displayMode_ = mode;
  CreateGeometry();
}

void NUVSiLaGridRep::SetCoordMode(int mode) {
  if ((mode != 0 && mode != 1) || mode == coordMode_) return;
  coordMode_ = mode;
  if (gp_) gp_->SetCoordMode(mode);
  const NUV4x4Matrix* m = NUV3DBagRep::GetMatrix();
  // Running the current matrix through SetMatrix again adds or removes the child's shift for the
  // new mode; identity stands in when no matrix is set.
  SetMatrix(m ? *m : NUV4x4Matrix());
  UpdateCoordinates();
  // The pointer label still shows a value of the old mode, and UpdateCoordinates refreshes fixed
  // labels only, so it is removed until the next pointer move.
  EndFurtivesCoordinates();
}

NUVMathPointf NUVSiLaGridRep::GetIntersection(const NUVMathPointf& p) const {
  const NUVMathPoint q = inversePlacement_ * ToD(p);
  // Rounding works on the magnitude and restores the sign, so both sides of the origin behave
  // alike: with h = 100, 260 gives 300, -260 gives -300 and 150 gives 100. A zero step or an
  // overflowing quotient returns x unsnapped.
  auto snap = [](double x, double h) {
    if (!(h != 0) || !std::isfinite(x / h)) return x;
    const double a = std::abs(x / h);
    double n = std::floor(a);
    if (a - n > 0.5) n += 1;  // exactly half rounds toward zero
    return std::copysign(n, x) * h;
  };
  return NUVMathPointf(0, float(snap(q.y, step1_)), float(snap(q.z, step2_)));
}

NUVMathPointf NUVSiLaGridRep::ShownValue(const NUVMathPointf& q) const {
  return coordMode_ == 0 ? ToF(placement_ * ToD(q)) : ToF(child_ * ToD(q));
}

void NUVSiLaGridRep::SetCoordinates(const NUVMathPointf& picked) {
  const NUVMathPointf q = GetIntersection(picked);
  auto* label = new NUVSiLaCoordRep(q);
  label->SetControllerId(nullptr);
  label->SetDisplayedCoordinates(ShownValue(q));
  label->SetBoundingElement(NUV3DBoundingSphere(q, 0.0f));
  // The label bag is made on first use and again after CleanCoordinates; the child bag then holds
  // it, and the pointer is only borrowed.
  if (!fixedLabels_) {
    fixedLabels_ = new NUV3DBagRep();
    fixedLabels_->SetControllerId(nullptr);
    fixedLabels_->SetColor(246);
    fixedLabels_->SetBoundingElement(NUV3DBoundingSphere(NUVMathPointf(0, 0, 0), 100.0f));
    childBag_->AddChild(fixedLabels_);
    fixedLabels_->Release();
  }
  fixedLabels_->AddChild(label);
  label->Release();
}

void NUVSiLaGridRep::SetFurtivesCoordinates(const NUVMathPointf& pointed) {
  const NUVMathPointf q = GetIntersection(pointed);
  // One label is reused for successive pointer positions; only its position and value change.
  if (!pointerLabel_) {
    pointerLabel_ = new NUVSiLaCoordRep();
    pointerLabel_->SetControllerId(nullptr);
    pointerLabel_->SetBoundingElement(NUV3DBoundingSphere(NUVMathPointf(0, 0, 0), 100.0f));
    childBag_->AddChild(pointerLabel_);
    pointerLabel_->Release();
  }
  pointerLabel_->SetPosition(q);
  pointerLabel_->SetDisplayedCoordinates(ShownValue(q));
}

void NUVSiLaGridRep::EndFurtivesCoordinates() {
  if (!pointerLabel_) return;
  childBag_->RemoveChild(pointerLabel_);
  pointerLabel_ = nullptr;  // gone with the bag's reference: never used again
}

void NUVSiLaGridRep::CleanCoordinates() {
  if (fixedLabels_) childBag_->RemoveChild(fixedLabels_);
  fixedLabels_ = nullptr;
  EndFurtivesCoordinates();
}

void NUVSiLaGridRep::UpdateCoordinates() {
  if (!fixedLabels_) return;
  for (int i = 0; i < fixedLabels_->GetSubRepCount(); ++i)
    if (auto* label = dynamic_cast<NUVSiLaCoordRep*>(fixedLabels_->GetSubRep(i)))
      label->SetDisplayedCoordinates(ShownValue(label->GetAnchor()));
}
