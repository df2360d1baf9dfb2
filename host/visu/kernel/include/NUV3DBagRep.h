// Bag: a 3D representation that holds children, optionally placed by a matrix.
#pragma once

#include <memory>
#include <vector>

#include "NUV4x4Matrix.h"
#include "NUVRep.h"

class NUV3DBagRep : public NUV3DRep {
  NUVDeclareClass public : NUV3DBagRep() = default;

  // Appends child and takes a reference on it: S_OK; S_FALSE when child is already a child of
  // this bag (nothing changes); E_INVALIDARG for a null child, the bag itself or a representation
  // that holds the bag (a cycle).
  HRESULT AddChild(NUVRep* child);
  // Removes child and drops the bag's reference: S_OK, or E_FAIL when it is not a child.
  HRESULT RemoveChild(NUVRep* child);
  // Removes every child.
  void RemoveAllChildren();
  void Empty() override { RemoveAllChildren(); }

  // The children in order, or null when the bag has none.
  const std::vector<NUVRep*>* GetChildren() const {
    return children_.empty() ? nullptr : &children_;
  }
  int GetChildCount() const { return int(children_.size()); }
  // Child index (0-based), null out of range.
  NUVRep* GetChild(int index) const;
  // 0-based position of child, -1 when it is not a child.
  int GetChildPosition(const NUVRep* child) const;

  // Placement of the children in the bag's parent, column-vector convention: a child point p
  // maps to M * p, and a path from the top composes M_top * ... * M_leaf.
  void SetMatrix(const NUV4x4Matrix& matrix);
  void SetMatrix(const NUV4x4Matrix* matrix) { matrix ? SetMatrix(*matrix) : ClearMatrix(); }
  void ClearMatrix();
  // The bag's matrix, or null when it has none (identity placement).
  const NUV4x4Matrix* GetMatrix() const { return matrix_.get(); }

  // Sets the declared bounding sphere to the union of the children's spheres placed by their
  // matrices; with recursive non-zero the child bags recompute theirs first.
  void ComputeBoundingElement(int recursive = 1);

  int GetSubRepCount() const override { return GetChildCount(); }
  NUVRep* GetSubRep(int index) const override { return GetChild(index); }
  const NUV4x4Matrix* GetSubRepPlacement() const override { return GetMatrix(); }

 protected:
  ~NUV3DBagRep() override;

 private:
  std::vector<NUVRep*> children_;
  std::unique_ptr<NUV4x4Matrix> matrix_;
};
