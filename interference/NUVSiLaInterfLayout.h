// Layouts of the interference attribute lists, with every position checked.
//
// Stored lists are outside input: a list read from a document may be short, hold negative counts
// or counts that point past its end. These helpers compute positions in 64 bits and answer
// "absent" for anything that does not lie inside the list, so no caller reads out of bounds.
#pragma once

#include <cstdint>
#include <vector>

#include "NUVISpecAttrAccess.h"
#include "NUVKeySetNUVSiMuStUpDocument.h"

namespace nuv_interf {

using Keys = NUVKeySetNUVSiMuStUpDocument;

// Whole-list reads; false (out empty) when the key is missing or the list cannot be read.
bool ReadInts(NUVISpecAttrAccess* access, const NUVSpecAttrKey* key, std::vector<int>& out);
bool ReadDoubles(NUVISpecAttrAccess* access, const NUVSpecAttrKey* key, std::vector<double>& out);
bool ReadLinks(NUVISpecAttrAccess* access, const NUVSpecAttrKey* key,
               NUVListValNUVBaseUnknown_var& out);
HRESULT WriteInts(NUVISpecAttrAccess* access, const NUVSpecAttrKey* key,
                  const std::vector<int>& values);
HRESULT WriteDoubles(NUVISpecAttrAccess* access, const NUVSpecAttrKey* key,
                     const std::vector<double>& values);
// Whether the feature carries the attribute called name (older start-ups lack some).
bool Carries(NUVISpecAttrAccess* access, const char* name);

// Value at 1-based position of a list; fallback outside it.
inline int At(const std::vector<int>& v, int64_t position, int fallback = 0) {
  return position >= 1 && position <= int64_t(v.size()) ? v[size_t(position - 1)] : fallback;
}
inline bool Inside(const std::vector<int>& v, int64_t position) {
  return position >= 1 && position <= int64_t(v.size());
}

// "InterfInfos": colour 1-3, layout flag 4, n 5, type / any-entry flag 6, entry flags 7 .. n+6,
// then values and state by layout (full when position 4 is 0, compact otherwise).
struct Infos {
  std::vector<int> v;

  int64_t N() const { return At(v, 5); }
  bool Compact() const { return At(v, 4) != 0; }
  // Position of the entry value k (k = -1: the whole interference).
  int64_t ValuePosition(int64_t k) const {
    return k == -1 ? N() + 7 : Compact() ? N() + k + 7 : N() + k + 8;
  }
  int64_t StatePosition() const { return Compact() ? 2 * N() + 7 : 2 * N() + 8; }
  // The list holds every position its entry count asks for.
  bool Consistent() const {
    return v.size() >= 5 && N() >= 0 && StatePosition() <= int64_t(v.size());
  }
  // The entry count for callers that loop over entries: 0 for an inconsistent list.
  int Entries() const { return Consistent() ? int(N()) : 0; }
};

// "InterfCoord": -1, -1, P, first block, Q, second block, 0.0 or 7.0 and distance data.
// Indices here are 0-based into the list.
struct Coord {
  int64_t p = 0, q = 0;      // value counts of the two blocks
  int64_t first = 3;         // index of the first value of the first block
  int64_t second = 0;        // index of the first value of the second block
  int64_t marker = 0;        // index of the distance marker
  bool hasDistance = false;  // marker non-zero and the seven values present
  bool valid = false;

  // Reads the layout of c; invalid when a count is not a whole non-negative number or a block
  // runs past the end.
  static Coord Parse(const std::vector<double>& c);
};

// "InterfNbPt" written by the factory for n = 1 in the polyline form: the negated point counts
// of the polylines, then the second point count. Told apart from the point-set form by its first
// non-zero count (a zero-length first polyline stores 0 in front).
bool IsPolylineLayout(const std::vector<int>& nbPt);

}  // namespace nuv_interf
