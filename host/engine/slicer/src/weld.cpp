#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <vector>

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

// An entry carries its coordinates, so that the buckets are welded from their own entries in
// order instead of fetching each vertex from wherever it lies in the input. Half of a 64-bit
// hash is plenty to spread and to filter them (equal keys decide).
struct Entry {
  double p[3];
  std::uint32_t hash;
  std::uint32_t index;
};

std::uint32_t HashOf(const Key& k) {
  return static_cast<std::uint32_t>(Mix(k.x ^ Mix(k.y ^ Mix(k.z + 0x9e3779b97f4a7c15ULL))) >> 32);
}

// The entries for the buckets, a stretch of chunk places for each chunk of vertices, of which a
// chunk of a soup fills a small head. Once they are sorted out, the heads are given back for
// reuse and what was never written goes straight back to the system.
class Listed {
 public:
  explicit Listed(std::size_t n) : bytes_(n * sizeof(Entry)), huge_(bytes_ >= kHugeBytes) {
    data_ = huge_ ? static_cast<Entry*>(geom::AcquireHuge(bytes_)) : new Entry[n];
  }
  ~Listed() { Release({}, 0); }
  Listed(const Listed&) = delete;
  Listed& operator=(const Listed&) = delete;

  Entry& operator[](std::size_t i) { return data_[i]; }
  const Entry& operator[](std::size_t i) const { return data_[i]; }

  // left[c]: the places used at the start of chunk c's stretch.
  void Release(const std::vector<std::size_t>& left, std::size_t chunk) noexcept {
    if (!data_) return;
    if (!huge_) {
      delete[] data_;
    } else if (left.empty()) {
      geom::ReleaseHuge(data_, bytes_);
    } else {
      const std::size_t mapped = geom::HugeRounded(bytes_), stretch = chunk * sizeof(Entry);
      char* const base = reinterpret_cast<char*>(data_);
      for (std::size_t c = 0; c < left.size(); ++c) {
        const std::size_t from = c * stretch, to = std::min(mapped, from + stretch);
        const std::size_t used = std::min(geom::HugeRounded(left[c] * sizeof(Entry)), to - from);
        if (used > 0) geom::ReleaseHuge(base + from, used);
        geom::DiscardHuge(base + from + used, to - from - used);
      }
    }
    data_ = nullptr;
  }

 private:
  std::size_t bytes_;
  bool huge_;
  Entry* data_;
};

}  // namespace

// Vertices are spread over buckets by hash, each bucket keeping input order, and each bucket is
// welded on its own: the representative is the first occurrence whatever the thread count.
ExactWeld WeldExact(std::span<const double> positions, int max_threads) {
  const std::size_t n = positions.size() / 3;
  ExactWeld out;
  Buffer<std::uint32_t>& rep = out.rep;
  rep.resize(n);
  const std::size_t chunk = std::size_t{1} << 18;
  const std::size_t chunks = (n + chunk - 1) / chunk;
  // A soup repeats each vertex in triangles near each other, so a small table of the vertices
  // met last in the chunk catches most repeats in one sequential pass; only the others go
  // through the buckets. A chunk lists those, with their coordinates and hashes, from the start
  // of its own stretch of `missed`, and every vertex first names the place in `missed` of an
  // entry of its position (its own, if it has one). The first occurrence of a position is never
  // found in the table, so the buckets still see it first. Where an entry lands in the bucket
  // order, and what the buckets make of it, are then looked up in one sequential pass at the end,
  // instead of each entry writing its result back across the whole input.
  Listed missed(n);
  std::vector<std::size_t> left(chunks, 0);   // per chunk: vertices for the buckets
  std::vector<std::size_t> found(chunks, 0);  // per chunk: repeats found in the table
  ParallelFor(chunks, 1, max_threads, [&](std::size_t b, std::size_t e) {
    constexpr std::size_t kRecentBits = 13;
    struct Recent {
      Key key;
      std::uint32_t at;  // in missed
    };
    Buffer<Recent> recent(std::size_t{1} << kRecentBits);
    for (std::size_t c = b; c < e; ++c) {
      const std::size_t end = std::min(n, (c + 1) * chunk);
      Entry* to_bucket = &missed[c * chunk];
      const auto base = static_cast<std::uint32_t>(c * chunk);
      std::uint32_t unmatched = 0;
      std::size_t hits = 0;
      std::size_t i = c * chunk;
      const auto take = [&](std::size_t v, Key& key) {
        if (!InRange(&positions[3 * v])) {
          rep[v] = kNone;
          return false;
        }
        key = KeyOf(positions, v);
        return true;
      };
      const auto list = [&](std::size_t v, const Key& key) {
        const double* p = &positions[3 * v];
        rep[v] = base + unmatched;
        to_bucket[unmatched++] = {{p[0], p[1], p[2]}, HashOf(key), static_cast<std::uint32_t>(v)};
      };
      for (Recent& r : recent) r.at = kNone;
      std::size_t probed = 0;
      for (; i < end && !(probed >= 4096 && hits * 16 < probed); ++i) {
        Key key;
        if (!take(i, key)) continue;
        ++probed;
        // A cheap slot for the table; the full hash only for the vertices the buckets take.
        const std::uint64_t slot = (key.x * 0x9e3779b97f4a7c15ULL) ^
                                   (key.y * 0xc2b2ae3d27d4eb4fULL) ^
                                   (key.z * 0x165667b19e3779f9ULL);
        Recent& r = recent[slot >> (64 - kRecentBits)];
        if (r.at != kNone && r.key == key) {
          rep[i] = r.at;
          ++hits;
          continue;
        }
        r = {key, base + unmatched};
        list(i, key);
      }
      // An indexed mesh repeats almost nothing: once a chunk's start shows that, the rest of it
      // goes straight to the buckets.
      for (; i < end; ++i) {
        Key key;
        if (take(i, key)) list(i, key);
      }
      left[c] = unmatched;
      found[c] = hits;
    }
  });
  std::size_t to_bucket = 0, repeats = 0;
  std::vector<std::size_t> listed_before(chunks);  // per chunk: entries of the chunks before
  for (std::size_t c = 0; c < chunks; ++c) {
    listed_before[c] = to_bucket;
    to_bucket += left[c];
    repeats += found[c];
  }

  int bucket_bits = 0;
  while (bucket_bits < 12 && (std::size_t{1} << bucket_bits) * 2048 < to_bucket) ++bucket_bits;
  const std::size_t buckets = std::size_t{1} << bucket_bits;
  const auto bucket_of = [&](const Entry& m) -> std::size_t {
    return bucket_bits == 0 ? 0 : static_cast<std::size_t>(m.hash >> (32 - bucket_bits));
  };
  Buffer<std::uint32_t> offset(chunks * buckets, 0);
  ParallelFor(chunks, 1, max_threads, [&](std::size_t b, std::size_t e) {
    for (std::size_t c = b; c < e; ++c) {
      std::uint32_t* h = &offset[c * buckets];
      for (std::size_t j = c * chunk; j < c * chunk + left[c]; ++j) ++h[bucket_of(missed[j])];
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
  // Each bucket's entries in a row, so that the weld pass reads them in order.
  Buffer<Entry> order(run);
  // Per entry, chunk after chunk: its place in order.
  Buffer<std::uint32_t> landed(to_bucket);
  ParallelFor(chunks, 1, max_threads, [&](std::size_t b, std::size_t e) {
    for (std::size_t c = b; c < e; ++c) {
      std::uint32_t* o = &offset[c * buckets];
      std::uint32_t* at = &landed[listed_before[c]];
      for (std::size_t j = c * chunk; j < c * chunk + left[c]; ++j) {
        const std::uint32_t to = o[bucket_of(missed[j])]++;
        order[to] = missed[j];
        *at++ = to;
      }
    }
  });
  missed.Release(left, chunk);

  // When most vertices repeat (a soup), the positions that stay are copied out here, each at
  // its entry's place in the bucket order, from the entry: the input is
  // several times larger and every later pass would read it through the representatives.
  const bool compact = repeats * 4 >= n;
  if (compact) out.compact.resize(3 * std::size_t{run});
  Buffer<std::uint32_t> welded(run);  // per place in order: what its vertex welds to
  // Per bucket, the box of the positions it copied out.
  std::vector<Box> boxes(compact ? buckets : 0);
  // Each entry's key is kept beside the bucket's table: a duplicate compares against the key of
  // the first occurrence in cache.
  ParallelFor(buckets, 4, max_threads, [&](std::size_t b, std::size_t e) {
    Buffer<std::uint32_t> table;
    Buffer<Key> keys;
    for (std::size_t k = b; k < e; ++k) {
      const std::uint32_t first = bucket_start[k], last = bucket_start[k + 1];
      const std::uint32_t count = last - first;
      std::size_t size = 16;
      while (size < 2 * std::size_t{count}) size *= 2;
      table.assign(size, kNone);
      keys.resize(count);
      const std::size_t mask = size - 1;
      const Entry* entries = order.data() + first;
      Box box;
      for (std::uint32_t j = 0; j < count; ++j) {
        const Entry& in = entries[j];
        keys[j] = {geom::PositionBits(in.p[0]), geom::PositionBits(in.p[1]),
                   geom::PositionBits(in.p[2])};
        std::size_t slot = in.hash & mask;
        while (true) {
          const std::uint32_t t = table[slot];
          if (t == kNone) {
            table[slot] = j;
            if (compact) {
              const std::size_t to = 3 * (std::size_t{first} + j);
              for (int a = 0; a < 3; ++a) out.compact[to + a] = in.p[a];
              box.Add(in.p);
              welded[first + j] = first + j;
            } else {
              welded[first + j] = in.index;
            }
            break;
          }
          if (entries[t].hash == in.hash && keys[t] == keys[j]) {
            welded[first + j] = compact ? first + t : entries[t].index;
            break;
          }
          slot = (slot + 1) & mask;
        }
      }
      if (compact) boxes[k] = box;
    }
  });
  for (const Box& box : boxes) out.box.Add(box);
  ParallelFor(n, 1 << 16, max_threads, [&](std::size_t b, std::size_t e) {
    for (std::size_t i = b; i < e; ++i) {
      const std::uint32_t at = rep[i];
      if (at != kNone) rep[i] = welded[landed[listed_before[at / chunk] + at % chunk]];
    }
  });
  return out;
}

std::size_t CompactWelded(std::span<const double> positions, int max_threads,
                          Buffer<std::uint32_t>& rep, Buffer<double>& compact) {
  const std::size_t n = rep.size();
  const std::size_t chunk = 1 << 16;
  const std::size_t chunks = (n + chunk - 1) / chunk;
  std::vector<std::size_t> reps_in(chunks + 1, 0);
  std::vector<std::size_t> valid_in(chunks, 0);
  ParallelFor(chunks, 1, max_threads, [&](std::size_t b, std::size_t e) {
    for (std::size_t c = b; c < e; ++c) {
      std::size_t reps = 0, valids = 0;
      for (std::size_t i = c * chunk; i < std::min(n, (c + 1) * chunk); ++i) {
        reps += rep[i] == i;
        valids += rep[i] != kNone;
      }
      reps_in[c + 1] = reps;
      valid_in[c] = valids;
    }
  });
  std::size_t valids = 0;
  for (std::size_t c = 0; c < chunks; ++c) {
    reps_in[c + 1] += reps_in[c];
    valids += valid_in[c];
  }
  if (reps_in[chunks] == valids) return n;
  compact.resize(3 * reps_in[chunks]);
  // Representatives first (each is its own), then the others through theirs; a merged vertex
  // always points at a representative, never at another merged one.
  Buffer<std::uint8_t> is_rep(n);
  ParallelFor(chunks, 1, max_threads, [&](std::size_t b, std::size_t e) {
    for (std::size_t c = b; c < e; ++c) {
      auto id = static_cast<std::uint32_t>(reps_in[c]);
      for (std::size_t i = c * chunk; i < std::min(n, (c + 1) * chunk); ++i) {
        is_rep[i] = rep[i] == i;
        if (!is_rep[i]) continue;
        for (int a = 0; a < 3; ++a) compact[3 * std::size_t{id} + a] = positions[3 * i + a];
        rep[i] = id++;
      }
    }
  });
  ParallelFor(n, 1 << 15, max_threads, [&](std::size_t b, std::size_t e) {
    for (std::size_t i = b; i < e; ++i)
      if (!is_rep[i] && rep[i] != kNone) rep[i] = rep[rep[i]];
  });
  return reps_in[chunks];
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
