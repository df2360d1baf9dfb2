// The contour records of a section result as the visualisation reads them: the records the
// result holds, or, for a result whose section is stored as section interferences (every
// result kept with a document), records made from those interferences, with their products.
// The result itself is left as it is.
#pragma once

#include <memory>
#include <vector>

#include "NUVISiSectionResult.h"

class NUVSiLaResultRecords {
 public:
  struct Record {
    int identifier = 0;
    const double* coordinates = nullptr;
    int coordinateCount = 0;
    const int* pointsPerPolyline = nullptr;
    int polylineCount = 0;
    int red = 0, green = 0, blue = 0;
    int kind = 0;
    const double* points = nullptr;
    int pointCount = 0;
    NUVRepPath* path = nullptr;  // the cut product's path (held records only; not owned)
  };

  // Reads the records of result (null: none).
  explicit NUVSiLaResultRecords(NUVISiSectionResult* result);
  ~NUVSiLaResultRecords();
  NUVSiLaResultRecords(const NUVSiLaResultRecords&) = delete;
  NUVSiLaResultRecords& operator=(const NUVSiLaResultRecords&) = delete;

  int Count() const { return static_cast<int>(records_.size()); }
  // True when the records were made from the result's section interferences.
  bool FromInterferences() const { return fromInterferences_; }
  // Record i (0-based), null out of range. Valid while this object lives.
  const Record* Get(int i) const;
  // The cut product of record i (an object answering NUVIProduct): the first product on its
  // product path, or its interference's product. Null when there is none.
  NUVBaseUnknown_var GetProduct(int i) const;
  // The interference record i was made from (null for held records).
  NUVISiInterference_var GetInterference(int i) const;

 private:
  struct Owned;
  std::vector<Record> records_;
  std::vector<std::unique_ptr<Owned>> owned_;
  bool fromInterferences_ = false;
};
