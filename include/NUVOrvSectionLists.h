// The module's exported list classes.
#pragma once

#include "NUVISiSectionResult.h"
#include "NUVList.h"

class NUVSiLaSectionContour;

// Pointers to planar contour sets; the list owns no contour.
class NUVListPtrNUVSiLaSectionContour : public NUVListPtr<NUVSiLaSectionContour> {
 public:
  using NUVListPtr<NUVSiLaSectionContour>::NUVListPtr;
  NUVListPtrNUVSiLaSectionContour();
  ~NUVListPtrNUVSiLaSectionContour();
  NUVListPtrNUVSiLaSectionContour(const NUVListPtrNUVSiLaSectionContour&);
  NUVListPtrNUVSiLaSectionContour& operator=(const NUVListPtrNUVSiLaSectionContour&);
  // The elements of both lists (in this list's order), without duplicates.
  NUVListPtrNUVSiLaSectionContour Intersection(const NUVListPtrNUVSiLaSectionContour& other) const;
  // 1 when both hold the same pointers in the same order.
  int Compare(const NUVListPtrNUVSiLaSectionContour& other) const { return *this == other ? 1 : 0; }
};

// Section results by counted reference, 1-based; Locate and equality compare the objects.
class NUVListValNUVISiSectionResult_var : public NUVListVal<NUVISiSectionResult_var> {
 public:
  using NUVListVal<NUVISiSectionResult_var>::NUVListVal;
  NUVListValNUVISiSectionResult_var();
  ~NUVListValNUVISiSectionResult_var();
  NUVListValNUVISiSectionResult_var(const NUVListValNUVISiSectionResult_var&);
  NUVListValNUVISiSectionResult_var& operator=(const NUVListValNUVISiSectionResult_var&);
  // First position from start whose element is the same object as result; 0 when none.
  int Locate(const NUVISiSectionResult_var& result, int start = 1) const;
  bool operator==(const NUVListValNUVISiSectionResult_var& other) const;
  bool operator!=(const NUVListValNUVISiSectionResult_var& other) const {
    return !(*this == other);
  }
};
