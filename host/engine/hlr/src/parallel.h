// Deterministic parallel building blocks: work is split into fixed chunks whose boundaries do not
// depend on the thread count, and results are assembled in chunk order.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

namespace nuv::hlr::detail {

constexpr std::size_t kChunk = 8192;

// f(begin, end, chunk) for every chunk of [0, n).
template <class F>
void ForChunks(std::size_t n, std::size_t chunk, F&& f) {
  const std::size_t chunks = (n + chunk - 1) / chunk;
  tbb::parallel_for(tbb::blocked_range<std::size_t>(0, chunks, 1),
                    [&](const tbb::blocked_range<std::size_t>& r) {
                      for (std::size_t c = r.begin(); c != r.end(); ++c) {
                        f(c * chunk, std::min(n, (c + 1) * chunk), c);
                      }
                    });
}

// f(i) for every i of [0, n), in parallel.
template <class F>
void ForEach(std::size_t n, F&& f) {
  ForChunks(n, kChunk, [&](std::size_t b, std::size_t e, std::size_t) {
    for (std::size_t i = b; i < e; ++i) f(i);
  });
}

// f(i, out) may append any number of T to out; the result holds them in the order of i.
// perItem is the expected output per item, reserved up front.
template <class T, class F>
std::vector<T> Gather(std::size_t n, std::size_t chunk, F&& f, std::size_t perItem = 0) {
  const std::size_t chunks = (n + chunk - 1) / chunk;
  std::vector<std::vector<T>> parts(chunks);
  ForChunks(n, chunk, [&](std::size_t b, std::size_t e, std::size_t c) {
    parts[c].reserve((e - b) * perItem);
    for (std::size_t i = b; i < e; ++i) f(i, parts[c]);
  });
  std::vector<std::size_t> at(chunks + 1, 0);
  for (std::size_t c = 0; c < chunks; ++c) at[c + 1] = at[c] + parts[c].size();
  std::vector<T> out(at[chunks]);
  ForEach(chunks, [&](std::size_t c) {
    std::copy(parts[c].begin(), parts[c].end(), out.begin() + static_cast<std::ptrdiff_t>(at[c]));
    std::vector<T>().swap(parts[c]);
  });
  return out;
}

}  // namespace nuv::hlr::detail
