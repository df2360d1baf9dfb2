/*
 * Defines the members of two list classes, one of contour pointers and one of section result
 * handles. Positions count from 1 in the result list, which leaves 0 free to mean "not found".
 * Results are compared by object identity through NUVIsSameObject, not by their contents.
 */
#include "NUVOrvSectionLists.h"

NUVListPtrNUVSiLaSectionContour::NUVListPtrNUVSiLaSectionContour() = default;
NUVListPtrNUVSiLaSectionContour::~NUVListPtrNUVSiLaSectionContour() = default;
NUVListPtrNUVSiLaSectionContour::NUVListPtrNUVSiLaSectionContour(
    const NUVListPtrNUVSiLaSectionContour&) = default;
NUVListPtrNUVSiLaSectionContour& NUVListPtrNUVSiLaSectionContour::operator=(
    const NUVListPtrNUVSiLaSectionContour&) = default;

// The order follows this list, and a contour held twice comes out once: [a, b, a] with [a, c]
// gives [a]. The output holds the same contour pointers as the inputs, not new contours.
NUVListPtrNUVSiLaSectionContour NUVListPtrNUVSiLaSectionContour::Intersection(
    const NUVListPtrNUVSiLaSectionContour& other) const {
  NUVListPtrNUVSiLaSectionContour out;
  for (NUVSiLaSectionContour* c : *this)
    if (other.Locate(c) && !out.Locate(c)) out.Append(c);
  return out;
}

NUVListValNUVISiSectionResult_var::NUVListValNUVISiSectionResult_var() = default;
NUVListValNUVISiSectionResult_var::~NUVListValNUVISiSectionResult_var() = default;
NUVListValNUVISiSectionResult_var::NUVListValNUVISiSectionResult_var(
    const NUVListValNUVISiSectionResult_var&) = default;
NUVListValNUVISiSectionResult_var& NUVListValNUVISiSectionResult_var::operator=(
    const NUVListValNUVISiSectionResult_var&) = default;

// A start below 1 is raised to 1, and one past the end skips the loop and gives 0.
int NUVListValNUVISiSectionResult_var::Locate(const NUVISiSectionResult_var& result,
                                              int start) const {
  for (int i = std::max(1, start); i <= Size(); ++i)
    if (NUVIsSameObject((*this)[i].get(), result.get())) return i;
  return 0;
}

// Order counts, so [a, b] differs from [b, a]; two empty lists are equal. Comparing the sizes
// first keeps other[i] within its range.
bool NUVListValNUVISiSectionResult_var::operator==(
    const NUVListValNUVISiSectionResult_var& other) const {
  if (Size() != other.Size()) return false;
  for (int i = 1; i <= Size(); ++i)
    if (!NUVIsSameObject((*this)[i].get(), other[i].get())) return false;
  return true;
}
