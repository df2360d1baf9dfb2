// A path of representations from a top representation down to a leaf, as a pick or a product
// gives it: each representation holds (or places) the next one.
//
// The path holds a reference on each representation. Positions are 0-based from the top. The
// cursor walks the path in one of two orders:
//   InitToTopRep, then NextChildRep: top first, down to the leaf, then null;
//   InitToLeafRep, then NextFatherRep: leaf first, up to the top, then null.
#pragma once

#include <vector>

#include "NUV4x4Matrix.h"
#include "NUVBaseUnknown.h"
#include "NUVList.h"

class NUVRep;

class NUVRepPath {
 public:
  NUVRepPath() = default;
  NUVRepPath(const NUVRepPath& other);
  NUVRepPath& operator=(const NUVRepPath& other);
  virtual ~NUVRepPath();

  // Appends rep below the leaf, with the index of the sub-element picked in it (0 for none).
  // A null rep is refused (0); 1 otherwise.
  int AddRep(NUVRep* rep, int subElement = 0);
  // Removes the leaf (0 when the path is empty).
  int RemoveLeafRep();
  void Empty();

  int GetSize() const { return static_cast<int>(reps_.size()); }
  // Representation at position (0-based from the top), null out of range. No reference added.
  NUVRep* GetRep(int position) const;
  NUVRep* GetTopRep() const { return GetRep(0); }
  NUVRep* GetLeafRep() const { return GetRep(GetSize() - 1); }
  // Sub-element index of each representation, top first.
  const NUVRawCollint& GetSubElementList() const { return subElements_; }

  void InitToTopRep() { cursor_ = -1, down_ = true; }
  NUVRep* NextChildRep();
  void InitToLeafRep() { cursor_ = GetSize(), down_ = false; }
  NUVRep* NextFatherRep();

  // A furtive path is not kept by whoever receives it (picks made while moving the mouse).
  void SetFurtive(int furtive) { furtive_ = furtive != 0; }
  int IsFurtive() const { return furtive_ ? 1 : 0; }

  // Placement of the leaf's coordinates in the top's parent: the placements that each
  // representation gives the next, composed from the top (M_top * ... ).
  NUV4x4Matrix GetPlacement() const;

  bool operator==(const NUVRepPath& other) const;

 private:
  std::vector<NUVRep*> reps_;  // one reference each
  NUVRawCollint subElements_;
  int cursor_ = -1;
  bool down_ = true;
  bool furtive_ = false;
};
