#pragma once
// Welds a triangle soup with float corners (STL) into an indexed mesh, merging corners whose
// coordinates have identical bit patterns (+0 and -0 count as equal).
//
// Vertices are numbered by first occurrence in corner order and triangles keep file order, so
// the result does not depend on the thread count. Work is split by a hash of the corner key into
// partitions small enough for their hash tables to stay in cache; each partition is welded by
// one thread.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <limits>
#include <vector>

#include "Parallel.h"
#include "ScratchArray.h"
#include "nuv/geom/weld.h"
#include "nuv/import/Model.h"

namespace nuv::import::detail {

struct WeldReport {
  std::size_t droppedNonFinite = 0;
  std::size_t droppedDegenerate = 0;  // two corners at the same point
  // LoadTriangle gave other corners on a later pass than on the first (a file that changed while
  // it was read): nothing was welded and `out` is empty.
  bool inconsistent = false;
};

struct CornerKey {
  std::uint32_t x, y, z;
  bool operator==(const CornerKey&) const = default;
};

inline bool FiniteBits(std::uint32_t u) {
  return (u & 0x7f800000u) != 0x7f800000u;
}

inline std::uint64_t KeyHash(const CornerKey& k) {
  std::uint64_t h = ((std::uint64_t(k.x) << 32) | k.y) * 0x9E3779B97F4A7C15ull;
  h ^= (std::uint64_t(k.z) + 0x632BE59BD9B4E019ull) * 0xC2B2AE3D27D4EB4Full;
  h ^= h >> 29;
  h *= 0xBF58476D1CE4E5B9ull;
  h ^= h >> 32;
  return h;
}

// LoadTriangle(t, float out[9]) fills the three corners (xyz each) of triangle t. It is called
// concurrently for different t, in increasing t within each run of kWeldChunkTriangles
// triangles, several times for each t. `triangleCount * 3` must be below the uint32 maximum.
inline constexpr std::size_t kWeldChunkTriangles = 16384;

template <class LoadTriangle>
WeldReport WeldFloatTriangles(std::size_t triangleCount, const LoadTriangle& loadTriangle,
                              unsigned threads, MeshData& out) {
  constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
  constexpr int kPartitionBits = 10;
  constexpr std::size_t kPartitions = std::size_t(1) << kPartitionBits;
  constexpr std::size_t kChunkTriangles = kWeldChunkTriangles;
  enum : std::uint8_t { kKept, kNonFinite, kDegenerate };

  out = MeshData{};
  const std::size_t n = triangleCount;
  const std::size_t chunks = (n + kChunkTriangles - 1) / kChunkTriangles;
  auto range = [&](std::size_t c) {
    return std::pair{c * kChunkTriangles, std::min(n, (c + 1) * kChunkTriangles)};
  };
  auto keysOf = [&](std::size_t t, CornerKey k[3]) {
    float f[9];
    loadTriangle(t, f);
    for (int i = 0; i < 3; ++i) {
      k[i] = {geom::PositionBits(f[3 * i]), geom::PositionBits(f[3 * i + 1]),
              geom::PositionBits(f[3 * i + 2])};
    }
  };
  auto partitionOf = [](const CornerKey& k) { return KeyHash(k) >> (64 - kPartitionBits); };

  struct ChunkInfo {
    std::size_t nonFinite = 0, degenerate = 0;
    std::uint32_t firsts = 0, kept = 0;  // prefix sums after their passes
    Box box;
  };
  std::vector<ChunkInfo> info(chunks + 1);
  ScratchArray<std::uint8_t> state(n);
  std::vector<std::uint32_t> counts(chunks * kPartitions, 0);
  ParallelFor(chunks, threads, [&](std::size_t c) {
    const auto [b, e] = range(c);
    std::uint32_t* cnt = &counts[c * kPartitions];
    for (std::size_t t = b; t < e; ++t) {
      CornerKey k[3];
      keysOf(t, k);
      bool finite = true;
      for (const auto& key : k) {
        finite = finite && FiniteBits(key.x) && FiniteBits(key.y) && FiniteBits(key.z);
      }
      if (!finite) {
        state[t] = kNonFinite;
        ++info[c].nonFinite;
      } else if (k[0] == k[1] || k[1] == k[2] || k[0] == k[2]) {
        state[t] = kDegenerate;
        ++info[c].degenerate;
      } else {
        state[t] = kKept;
        for (const auto& key : k) ++cnt[partitionOf(key)];
      }
    }
  });

  // Partition-major offsets, chunk order inside a partition: each partition then lists its
  // corners in increasing order, which is what makes "first occurrence" well defined.
  std::vector<std::size_t> offsets(chunks * kPartitions);
  std::vector<std::size_t> partitionStart(kPartitions + 1);
  std::size_t running = 0;
  for (std::size_t p = 0; p < kPartitions; ++p) {
    partitionStart[p] = running;
    for (std::size_t c = 0; c < chunks; ++c) {
      offsets[c * kPartitions + p] = running;
      running += counts[c * kPartitions + p];
    }
  }
  partitionStart[kPartitions] = running;

  struct Entry {
    std::uint32_t corner;
    CornerKey key;
  };
  // first[c]: the first corner with the same key (c itself for a first occurrence); only
  // written, and read, for corners of kept triangles.
  ScratchArray<std::uint32_t> first(3 * n);
  {
    // The entries (16 bytes a corner) go before the output arrays are made.
    ScratchArray<Entry> entries(running);
    std::atomic<bool> overflow{false};
    ParallelFor(chunks, threads, [&](std::size_t c) {
      const auto [b, e] = range(c);
      std::size_t* off = &offsets[c * kPartitions];
      const std::uint32_t* cnt = &counts[c * kPartitions];
      // Where each partition's run of this chunk ends; a corner past it means the loader gave
      // other keys than on the first pass.
      std::vector<std::size_t> end(kPartitions);
      for (std::size_t p = 0; p < kPartitions; ++p) end[p] = off[p] + cnt[p];
      for (std::size_t t = b; t < e; ++t) {
        if (state[t] != kKept) continue;
        CornerKey k[3];
        keysOf(t, k);
        for (int i = 0; i < 3; ++i) {
          const std::size_t p = partitionOf(k[i]);
          if (off[p] == end[p]) {
            overflow = true;
            return;
          }
          entries[off[p]++] = {static_cast<std::uint32_t>(3 * t + i), k[i]};
        }
      }
    });
    offsets = {};
    counts = {};
    // Every entry is written exactly when none overflowed (the totals match).
    if (overflow) {
      WeldReport failed;
      failed.inconsistent = true;
      return failed;
    }

    ParallelFor(kPartitions, threads, [&](std::size_t p) {
      const std::size_t b = partitionStart[p], e = partitionStart[p + 1];
      if (b == e) return;
      std::size_t capacity = 16;
      while (capacity < 2 * (e - b)) capacity *= 2;
      const std::size_t mask = capacity - 1;
      std::vector<Entry> table(capacity, Entry{kNone, {}});
      for (std::size_t i = b; i < e; ++i) {
        const Entry& en = entries[i];
        std::size_t slot = KeyHash(en.key) & mask;
        while (table[slot].corner != kNone && !(table[slot].key == en.key))
          slot = (slot + 1) & mask;
        if (table[slot].corner == kNone) table[slot] = en;
        first[en.corner] = table[slot].corner;
      }
    });
  }

  ParallelFor(chunks, threads, [&](std::size_t c) {
    const auto [b, e] = range(c);
    std::uint32_t k = 0, kept = 0;
    for (std::size_t t = b; t < e; ++t) {
      if (state[t] != kKept) continue;
      ++kept;
      for (std::size_t corner = 3 * t; corner < 3 * t + 3; ++corner) k += first[corner] == corner;
    }
    info[c + 1].firsts = k;
    info[c + 1].kept = kept;
  });
  for (std::size_t c = 0; c < chunks; ++c) {
    info[c + 1].firsts += info[c].firsts;
    info[c + 1].kept += info[c].kept;
  }
  const std::size_t vertexCount = info[chunks].firsts;

  // Vertex ids for first occurrences, then every other corner takes its first's id.
  ScratchArray<std::uint32_t> cornerVertex(3 * n);
  out.positions.resize(3 * vertexCount);
  ParallelFor(chunks, threads, [&](std::size_t c) {
    const auto [b, e] = range(c);
    std::uint32_t id = info[c].firsts;
    Box& box = info[c + 1].box;
    for (std::size_t t = b; t < e; ++t) {
      if (state[t] != kKept) continue;
      float f[9];
      bool loaded = false;
      for (int i = 0; i < 3; ++i) {
        const std::size_t corner = 3 * t + i;
        if (first[corner] != corner) continue;
        if (!loaded) {
          loadTriangle(t, f);
          loaded = true;
        }
        double* p = &out.positions[3 * std::size_t(id)];
        for (int j = 0; j < 3; ++j) p[j] = f[3 * i + j];
        box.Add(p[0], p[1], p[2]);
        cornerVertex[corner] = id++;
      }
    }
  });
  out.triangles.resize(3 * std::size_t(info[chunks].kept));
  ParallelFor(chunks, threads, [&](std::size_t c) {
    const auto [b, e] = range(c);
    std::size_t o = 3 * std::size_t(info[c].kept);
    for (std::size_t t = b; t < e; ++t) {
      if (state[t] != kKept) continue;
      for (std::size_t corner = 3 * t; corner < 3 * t + 3; ++corner) {
        out.triangles[o++] = cornerVertex[first[corner]];
      }
    }
  });

  WeldReport report;
  for (std::size_t c = 0; c <= chunks; ++c) {
    report.droppedNonFinite += info[c].nonFinite;
    report.droppedDegenerate += info[c].degenerate;
    out.box.Add(info[c].box);
  }
  return report;
}

}  // namespace nuv::import::detail
