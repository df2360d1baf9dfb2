// Host lists and raw collections. Every index is 1-based and checked: an index out of range
// reads as an absent (default) value and writes nothing.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "NUVBaseUnknown.h"
#include "NUVString.h"

template <class T>
class NUVListVal {
 public:
  NUVListVal() = default;
  explicit NUVListVal(int reserve) { v_.reserve(reserve > 0 ? size_t(reserve) : 0); }
  NUVListVal(const T* array, int n) {
    for (int i = 0; array && i < n; ++i) v_.push_back(array[i]);
  }

  int Size() const { return static_cast<int>(v_.size()); }
  bool IsValidIndex(int i) const { return i >= 1 && i <= Size(); }

  void Append(const T& x) { v_.push_back(x); }
  void Append(const NUVListVal& o) { v_.insert(v_.end(), o.v_.begin(), o.v_.end()); }
  // Inserts before position i (1..Size()+1); other positions are refused.
  int InsertAt(int i, const T& x) {
    if (i < 1 || i > Size() + 1) return 0;
    v_.insert(v_.begin() + (i - 1), x);
    return 1;
  }
  // Position (from start on) of the first element equal to x, 0 when none.
  int Locate(const T& x, int start = 1) const {
    for (int i = std::max(1, start); i <= Size(); ++i)
      if (v_[size_t(i - 1)] == x) return i;
    return 0;
  }
  int NbOccur(const T& x) const { return static_cast<int>(std::count(v_.begin(), v_.end(), x)); }
  int RemoveValue(const T& x) {
    int p = Locate(x);
    if (p) RemovePosition(p);
    return p;
  }
  int RemovePosition(int i) {
    if (!IsValidIndex(i)) return 0;
    v_.erase(v_.begin() + (i - 1));
    return 1;
  }
  void RemoveAll() { v_.clear(); }
  void RemoveDuplicates() {
    std::vector<T> out;
    for (auto& x : v_)
      if (std::find(out.begin(), out.end(), x) == out.end()) out.push_back(x);
    v_.swap(out);
  }
  void Swap(int i, int j) {
    if (IsValidIndex(i) && IsValidIndex(j)) std::swap(v_[size_t(i - 1)], v_[size_t(j - 1)]);
  }
  // Writes x at i when i is valid.
  int Set(int i, const T& x) {
    if (!IsValidIndex(i)) return 0;
    v_[size_t(i - 1)] = x;
    return 1;
  }
  // Element i, or an absent value out of range.
  T Get(int i) const { return IsValidIndex(i) ? v_[size_t(i - 1)] : T(); }
  const T& operator[](int i) const { return IsValidIndex(i) ? v_[size_t(i - 1)] : Absent(); }
  // Writable element; out of range gives a scratch value that is reset at each such access.
  T& operator[](int i) {
    if (IsValidIndex(i)) return v_[size_t(i - 1)];
    static thread_local T scratch;
    scratch = T();
    return scratch;
  }
  bool operator==(const NUVListVal& o) const { return v_ == o.v_; }
  bool operator!=(const NUVListVal& o) const { return !(*this == o); }

  auto begin() const { return v_.begin(); }
  auto end() const { return v_.end(); }
  auto begin() { return v_.begin(); }
  auto end() { return v_.end(); }
  const std::vector<T>& Values() const { return v_; }

 private:
  static const T& Absent() {
    static const T absent{};
    return absent;
  }
  std::vector<T> v_;
};

// Raw collection of values of a plain type (1-based).
template <class T>
class NUVRawColl : public NUVListVal<T> {
 public:
  using NUVListVal<T>::NUVListVal;
  // Copies the elements into array (which holds at least Size() entries).
  void FillArray(T* array) const {
    int i = 0;
    for (const T& x : *this) array[i++] = x;
  }
  void QuickSort() {
    std::vector<T> v(this->begin(), this->end());
    std::sort(v.begin(), v.end());
    this->RemoveAll();
    for (auto& x : v) this->Append(x);
  }
};
using NUVRawCollint = NUVRawColl<int>;
using NUVRawColldouble = NUVRawColl<double>;
using NUVRawCollPV = NUVRawColl<void*>;

// List of plain pointers to T (owns nothing).
template <class T>
class NUVListPtr : public NUVRawColl<T*> {
 public:
  using NUVRawColl<T*>::NUVRawColl;
  void RemoveNulls() {
    NUVListPtr out;
    for (T* p : *this)
      if (p) out.Append(p);
    *this = out;
  }
};

using NUVListValNUVBaseUnknown_var = NUVListVal<NUVVar<NUVBaseUnknown>>;
using NUVListValNUVString = NUVListVal<NUVString>;
using NUVListValNUVUnicodeString = NUVListVal<NUVUnicodeString>;
