// Custom representations: lists of graphic primitives, each with its attribute set.
#pragma once

#include <vector>

#include "NUVGraphicAttributeSet.h"
#include "NUVRep.h"

// The primitive list shared by 3D and 2D custom representations.
class NUVPrimitiveList {
 public:
  NUVPrimitiveList() = default;
  NUVPrimitiveList(const NUVPrimitiveList&) = delete;
  NUVPrimitiveList& operator=(const NUVPrimitiveList&) = delete;

  // Appends gp with a copy of attribute and takes a reference on gp; false for a null gp.
  bool Add(NUVGraphicPrimitive* gp, const NUVGraphicAttributeSet& attribute);
  // Removes entry index (0-based); false out of range.
  bool Remove(int index);
  void Clear() { entries_.clear(); }
  int Size() const { return int(entries_.size()); }
  NUVGraphicPrimitive* Get(int index) const;
  NUVGraphicAttributeSet* GetAttribute(int index);
  const NUVGraphicAttributeSet* GetAttribute(int index) const;

 private:
  struct Entry {
    NUVVar<NUVGraphicPrimitive> gp;
    NUVGraphicAttributeSet attribute;
  };
  std::vector<Entry> entries_;
};

class NUV3DCustomRep : public NUV3DRep {
  NUVDeclareClass public : NUV3DCustomRep() = default;
  // A custom rep made on one primitive: gp is added with attribute.
  NUV3DCustomRep(NUVGraphicPrimitive* gp, const NUVGraphicAttributeSet& attribute);

  // Appends gp (the rep takes a reference) with a copy of attribute; 0 for a null gp, else 1.
  int AddGP(NUVGraphicPrimitive* gp, const NUVGraphicAttributeSet& attribute);
  // Appends gp with the rep's own attribute.
  int AddGP(NUVGraphicPrimitive* gp) { return AddGP(gp, GetGraphicAttributeSet()); }
  int RemoveGP(int index);
  void Empty() override;

  int GetGPSize() const { return list_.Size(); }
  // Primitive index (0-based), null out of range.
  NUVGraphicPrimitive* GetGP(int index) const { return list_.Get(index); }
  // Attribute of primitive index, changeable in place; null out of range.
  NUVGraphicAttributeSet* GetAttribut(int index) { return list_.GetAttribute(index); }
  const NUVGraphicAttributeSet* GetAttribut(int index) const { return list_.GetAttribute(index); }

  int GetPrimitiveCount() const override { return GetGPSize(); }
  NUVGraphicPrimitive* GetPrimitive(int index) const override { return GetGP(index); }
  const NUVGraphicAttributeSet* GetPrimitiveAttribute(int index) const override {
    return GetAttribut(index);
  }

 protected:
  ~NUV3DCustomRep() override = default;

 private:
  NUVPrimitiveList list_;
};

// Custom representation of a penetration surface.
class NUVSiSurfRep : public NUV3DCustomRep {
  NUVDeclareClass public : NUVSiSurfRep() = default;

 protected:
  ~NUVSiSurfRep() override = default;
};
