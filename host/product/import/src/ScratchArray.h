#pragma once

#include <cstddef>
#include <new>
#include <type_traits>

#include "nuv/geom/huge_pages.h"

namespace nuv::import::detail {

// Uninitialised array of a trivial type for large temporaries. Big ones go on huge pages:
// first-touch page faults, not arithmetic, dominate a fresh 80 MB buffer.
template <class T>
class ScratchArray {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

 public:
  explicit ScratchArray(std::size_t n) : size_(n) {
    bytes_ = n * sizeof(T);
    if (bytes_ >= kMapThreshold) {
      data_ = static_cast<T*>(geom::AcquireHuge(bytes_));
      mapped_ = true;
    } else if (n > 0) {
      data_ = static_cast<T*>(::operator new(bytes_));
    }
  }
  ~ScratchArray() {
    if (mapped_) {
      geom::ReleaseHuge(data_, bytes_);
    } else {
      ::operator delete(data_);
    }
  }
  ScratchArray(const ScratchArray&) = delete;
  ScratchArray& operator=(const ScratchArray&) = delete;

  T& operator[](std::size_t i) { return data_[i]; }
  const T& operator[](std::size_t i) const { return data_[i]; }
  T* Data() { return data_; }
  std::size_t Size() const { return size_; }

 private:
  static constexpr std::size_t kMapThreshold = std::size_t(4) << 20;
  T* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t bytes_ = 0;
  bool mapped_ = false;
};

}  // namespace nuv::import::detail
