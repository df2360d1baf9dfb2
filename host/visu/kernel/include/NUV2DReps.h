// 2D representations (drawn in the plane z = 0 of wherever they are placed) and the 2D-to-3D
// representation that places them in 3D.
#pragma once

#include <memory>
#include <vector>

#include "NUV3DCustomRep.h"
#include "NUV3x3Matrix.h"
#include "NUVRep.h"

class NUV2DRep : public NUVRep {
  NUVDeclareClass protected : NUV2DRep() = default;
  ~NUV2DRep() override = default;
};

class NUV2DBagRep : public NUV2DRep {
  NUVDeclareClass public : NUV2DBagRep() = default;

  // As NUV3DBagRep::AddChild / RemoveChild.
  HRESULT AddChild(NUVRep* child);
  HRESULT RemoveChild(NUVRep* child);
  void RemoveAllChildren();
  void Empty() override { RemoveAllChildren(); }
  const std::vector<NUVRep*>* GetChildren() const {
    return children_.empty() ? nullptr : &children_;
  }
  int GetChildCount() const { return int(children_.size()); }
  NUVRep* GetChild(int index) const;

  // Placement of the children in the plane (see NUV3x3Matrix); null when none.
  void SetMatrix(const NUV3x3Matrix& matrix);
  void ClearMatrix();
  const NUV3x3Matrix* GetMatrix() const { return matrix_.get(); }

  int GetSubRepCount() const override { return GetChildCount(); }
  NUVRep* GetSubRep(int index) const override { return GetChild(index); }
  const NUV4x4Matrix* GetSubRepPlacement() const override { return placement_.get(); }

 protected:
  ~NUV2DBagRep() override;

 private:
  std::vector<NUVRep*> children_;
  std::unique_ptr<NUV3x3Matrix> matrix_;
  std::unique_ptr<NUV4x4Matrix> placement_;
};

class NUV2DCustomRep : public NUV2DRep {
  NUVDeclareClass public : NUV2DCustomRep() = default;
  NUV2DCustomRep(NUVGraphicPrimitive* gp, const NUVGraphicAttributeSet& attribute);

  int AddGP(NUVGraphicPrimitive* gp, const NUVGraphicAttributeSet& attribute);
  int AddGP(NUVGraphicPrimitive* gp) { return AddGP(gp, GetGraphicAttributeSet()); }
  int RemoveGP(int index);
  void Empty() override;
  int GetGPSize() const { return list_.Size(); }
  NUVGraphicPrimitive* GetGP(int index) const { return list_.Get(index); }
  NUVGraphicAttributeSet* GetAttribut(int index) { return list_.GetAttribute(index); }
  const NUVGraphicAttributeSet* GetAttribut(int index) const { return list_.GetAttribute(index); }

  int GetPrimitiveCount() const override { return GetGPSize(); }
  NUVGraphicPrimitive* GetPrimitive(int index) const override { return GetGP(index); }
  const NUVGraphicAttributeSet* GetPrimitiveAttribute(int index) const override {
    return GetAttribut(index);
  }

 protected:
  ~NUV2DCustomRep() override = default;

 private:
  NUVPrimitiveList list_;
};

// Places a 2D representation in 3D: its x axis along first, its y axis along second, its origin
// at origin (the placement matrix has columns first, second, first x second, origin). flag is
// kept for the drawing.
class NUV2DTo3DRep : public NUV3DRep {
  NUVDeclareClass public
      : NUV2DTo3DRep(NUVRep* rep2D, const NUVMathPointf& origin, const NUVMathVectorf& first,
                     const NUVMathVectorf& second, int flag = 0);
  NUV2DTo3DRep(NUVRep* rep2D, const NUVMathPoint& origin, const NUVMathVector& first,
               const NUVMathVector& second, int flag = 0);

  // The placed representation (held by this one), or null.
  NUVRep* Get2DRep() const { return rep_; }
  const NUV4x4Matrix& GetMatrix() const { return matrix_; }
  int GetFlag() const { return flag_; }
  void Empty() override;

  int GetSubRepCount() const override { return rep_ ? 1 : 0; }
  NUVRep* GetSubRep(int index) const override { return index == 0 ? rep_ : nullptr; }
  const NUV4x4Matrix* GetSubRepPlacement() const override { return &matrix_; }

 protected:
  ~NUV2DTo3DRep() override;

 private:
  NUVRep* rep_ = nullptr;
  NUV4x4Matrix matrix_;
  int flag_;
};
