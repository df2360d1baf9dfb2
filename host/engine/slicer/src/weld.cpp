#include <algorithm>
#include <bit>
#include <cmath>
#include <unordered_map>

#include "accel_data.h"
#include "nuv/geom/weld.h"

namespace nuv::slicer::detail {
namespace {

std::uint64_t Mix(std::uint64_t h) {
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ULL;
  h ^= h >> 33;
  return h;
}

struct Key {
  std::uint64_t x, y, z;
  bool operator==(const Key&) const = default;
};

Key KeyOf(std::span<const double> p, std::size_t i) {
  return {geom::PositionBits(p[3 * i]), geom::PositionBits(p[3 * i + 1]),
          geom::PositionBits(p[3 * i + 2])};
}

struct Entry {
  std::uint64_t hash;
  std::uint32_t index;
};

std::uint64_t HashOf(const Key& k) {
  return Mix(k.x ^ Mix(k.y ^ Mix(k.z + 0x9e3779b97f4a7c15ULL)));
}

}  // namespace

// Vertices are spread over buckets by hash, each bucket keeping input order, and each bucket is
// welded on its own: the representative is the first occurrence whatever the thread count.
Buffer<std::uint32_t> WeldExact(std::span<const double> positions,
                                const Buffer<std::uint8_t>& valid, int max_threads) {
  const std::size_t n = valid.size();
  Buffer<std::uint32_t> rep(n, kNone);
  Buffer<std::uint64_t> hash(n);
  ParallelFor(n, 1 << 14, max_threads, [&](std::size_t b, std::size_t e) {
    for (std::size_t i = b; i < e; ++i)
      if (valid[i]) hash[i] = HashOf(KeyOf(positions, i));
  });

  int bucket_bits = 0;
  while (bucket_bits < 12 && (std::size_t{1} << bucket_bits) * 2048 < n) ++bucket_bits;
  const std::size_t buckets = std::size_t{1} << bucket_bits;
  const auto bucket_of = [&](std::size_t i) -> std::size_t {
    return bucket_bits == 0 ? 0 : static_cast<std::size_t>(hash[i] >> (64 - bucket_bits));
  };
  const std::size_t chunk = std::size_t{1} << 18;
  const std::size_t chunks = (n + chunk - 1) / chunk;

  Buffer<std::uint32_t> offset(chunks * buckets, 0);
  ParallelFor(chunks, 1, max_threads, [&](std::size_t b, std::size_t e) {
    for (std::size_t c = b; c < e; ++c) {
      std::uint32_t* h = &offset[c * buckets];
      for (std::size_t i = c * chunk; i < std::min(n, (c + 1) * chunk); ++i)
        if (valid[i]) ++h[bucket_of(i)];
    }
  });
  Buffer<std::uint32_t> bucket_start(buckets + 1, 0);
  std::uint32_t run = 0;
  for (std::size_t k = 0; k < buckets; ++k) {
    bucket_start[k] = run;
    for (std::size_t c = 0; c < chunks; ++c) {
      const std::uint32_t cnt = offset[c * buckets + k];
      offset[c * buckets + k] = run;
      run += cnt;
    }
  }
  bucket_start[buckets] = run;
  // Each bucket's hashes travel with their indices, so the weld pass reads them in order and
  // fetches positions only for equal hashes (a vertex seen before, or a rare collision).
  Buffer<Entry> order(run);
  ParallelFor(chunks, 1, max_threads, [&](std::size_t b, std::size_t e) {
    for (std::size_t c = b; c < e; ++c) {
      std::uint32_t* o = &offset[c * buckets];
      for (std::size_t i = c * chunk; i < std::min(n, (c + 1) * chunk); ++i)
        if (valid[i]) order[o[bucket_of(i)]++] = {hash[i], static_cast<std::uint32_t>(i)};
    }
  });

  ParallelFor(buckets, 4, max_threads, [&](std::size_t b, std::size_t e) {
    Buffer<std::uint32_t> table;
    for (std::size_t k = b; k < e; ++k) {
      const std::uint32_t first = bucket_start[k], last = bucket_start[k + 1];
      std::size_t size = 16;
      while (size < 2 * std::size_t{last - first}) size *= 2;
      table.assign(size, kNone);
      const std::size_t mask = size - 1;
      const Entry* entries = order.data() + first;
      for (std::uint32_t j = 0; j < last - first; ++j) {
        const Entry& in = entries[j];
        std::size_t slot = in.hash & mask;
        while (true) {
          const std::uint32_t t = table[slot];
          if (t == kNone) {
            table[slot] = j;
            rep[in.index] = in.index;
            break;
          }
          const Entry& seen = entries[t];
          if (seen.hash == in.hash && KeyOf(positions, seen.index) == KeyOf(positions, in.index)) {
            rep[in.index] = seen.index;
            break;
          }
          slot = (slot + 1) & mask;
        }
      }
    }
  });
  return rep;
}

Buffer<std::uint32_t> WeldWithin(std::span<const double> positions,
                                 const Buffer<std::uint8_t>& valid, double tolerance,
                                 const Vec3& box_min) {
  const std::size_t n = valid.size();
  Buffer<std::uint32_t> rep(n, kNone);
  struct CellHash {
    std::size_t operator()(const std::array<std::int64_t, 3>& c) const {
      return static_cast<std::size_t>(
          Mix(static_cast<std::uint64_t>(c[0]) ^
              Mix(static_cast<std::uint64_t>(c[1]) ^ Mix(static_cast<std::uint64_t>(c[2])))));
    }
  };
  // Cell lists hold kept vertices in increasing index order; lookups only, never iterated.
  std::unordered_map<std::array<std::int64_t, 3>, Buffer<std::uint32_t>, CellHash> cells;
  const double tol2 = tolerance * tolerance;
  const double origin[3] = {box_min.x, box_min.y, box_min.z};
  for (std::size_t i = 0; i < n; ++i) {
    if (!valid[i]) continue;
    const double* p = &positions[3 * i];
    std::array<std::int64_t, 3> cell;
    for (int a = 0; a < 3; ++a)
      cell[a] = static_cast<std::int64_t>(std::floor((p[a] - origin[a]) / tolerance));
    std::uint32_t best = kNone;
    for (int dx = -1; dx <= 1; ++dx)
      for (int dy = -1; dy <= 1; ++dy)
        for (int dz = -1; dz <= 1; ++dz) {
          auto it = cells.find({cell[0] + dx, cell[1] + dy, cell[2] + dz});
          if (it == cells.end()) continue;
          for (std::uint32_t j : it->second) {
            if (j >= best) break;
            const double* q = &positions[3 * j];
            const double ex = p[0] - q[0], ey = p[1] - q[1], ez = p[2] - q[2];
            if (ex * ex + ey * ey + ez * ez <= tol2) {
              best = j;
              break;
            }
          }
        }
    if (best != kNone) {
      rep[i] = best;
    } else {
      rep[i] = static_cast<std::uint32_t>(i);
      cells[cell].push_back(static_cast<std::uint32_t>(i));
    }
  }
  return rep;
}

}  // namespace nuv::slicer::detail
