#include <algorithm>
#include <atomic>

#include "accel_data.h"

namespace nuv::slicer::detail {

// Half-edges are grouped by their smaller vertex; each group is sorted by (other vertex, id), so
// the pairing is the same whatever order the parallel scatter wrote them in.
EdgeCounts BuildTwins(const Buffer<std::uint32_t>& tris, const Buffer<std::uint32_t>& orig,
                      std::size_t vertex_count, int max_threads, Buffer<std::uint32_t>& twins,
                      Buffer<std::uint8_t>& dup) {
  const std::size_t half_edges = tris.size();
  const std::size_t tri_count = half_edges / 3;
  twins.resize(half_edges);  // every entry is written below
  dup.assign(tri_count, 0);
  const auto lo_of = [&](std::size_t h) {
    const std::uint32_t a = tris[h], b = tris[h % 3 == 2 ? h - 2 : h + 1];
    return std::min(a, b);
  };
  const auto hi_of = [&](std::size_t h) {
    const std::uint32_t a = tris[h], b = tris[h % 3 == 2 ? h - 2 : h + 1];
    return std::max(a, b);
  };

  // Below 2^31 half-edges an entry keeps, beside the id, whether its edge runs from the larger
  // vertex: two entries of a pair then tell one triangle twice (the same way round) without
  // reading the triangles back.
  const bool with_way = half_edges < (std::size_t{1} << 31);
  const std::uint64_t way_bit = with_way ? std::uint64_t{1} << 31 : 0;
  const std::uint32_t id_mask = with_way ? 0x7fffffffu : 0xffffffffu;
  const auto id_of = [&](std::uint64_t e) { return static_cast<std::uint32_t>(e) & id_mask; };

  // One thread counts and places without locked instructions, which would serialise the loads.
  const bool alone = max_threads == 1 || half_edges <= (1 << 16);
  Buffer<std::uint32_t> start(vertex_count + 1, 0);
  if (alone) {
    for (std::size_t t = 0; t < tri_count; ++t) {
      const std::uint32_t a = tris[3 * t], b = tris[3 * t + 1], c = tris[3 * t + 2];
      ++start[std::min(a, b)];
      ++start[std::min(b, c)];
      ++start[std::min(c, a)];
    }
  } else {
    ParallelFor(half_edges, 1 << 16, max_threads, [&](std::size_t b, std::size_t e) {
      for (std::size_t h = b; h < e; ++h)
        std::atomic_ref<std::uint32_t>(start[lo_of(h)]).fetch_add(1, std::memory_order_relaxed);
    });
  }
  std::uint32_t run = 0;
  for (std::size_t v = 0; v < vertex_count; ++v) {
    const std::uint32_t c = start[v];
    start[v] = run;
    run += c;
  }
  start[vertex_count] = run;
  Buffer<std::uint32_t> cursor(start.begin(), start.end() - 1);
  Buffer<std::uint64_t> entry(half_edges);
  if (alone) {
    for (std::size_t t = 0; t < tri_count; ++t) {
      const std::uint32_t v[3] = {tris[3 * t], tris[3 * t + 1], tris[3 * t + 2]};
      for (int k = 0; k < 3; ++k) {
        const std::uint32_t a = v[k], b = v[k == 2 ? 0 : k + 1];
        entry[cursor[std::min(a, b)]++] =
            (std::uint64_t{std::max(a, b)} << 32) | (a > b ? way_bit : 0) | (3 * t + k);
      }
    }
  } else {
    ParallelFor(half_edges, 1 << 16, max_threads, [&](std::size_t b, std::size_t e) {
      for (std::size_t h = b; h < e; ++h) {
        const std::uint32_t slot = std::atomic_ref<std::uint32_t>(cursor[lo_of(h)])
                                       .fetch_add(1, std::memory_order_relaxed);
        entry[slot] = (std::uint64_t{hi_of(h)} << 32) | (tris[h] != lo_of(h) ? way_bit : 0) | h;
      }
    });
  }

  // A triangle can be flagged from its three edges, possibly on different threads.
  const auto dup_flag = [&](std::size_t t) {
    std::atomic_ref<std::uint8_t>(dup[t]).store(1, std::memory_order_relaxed);
  };
  std::atomic<std::size_t> boundary{0}, non_manifold{0};
  ParallelFor(vertex_count, 1 << 12, max_threads, [&](std::size_t b, std::size_t e) {
    std::size_t nb = 0, nm = 0;
    struct RunKey {
      std::uint64_t corners;
      std::uint32_t orig, tri;
      bool operator<(const RunKey& o) const {
        return corners != o.corners ? corners < o.corners : orig < o.orig;
      }
    };
    std::vector<RunKey> run_keys;
    for (std::size_t v = b; v < e; ++v) {
      std::uint64_t* first = entry.data() + start[v];
      std::uint64_t* last = entry.data() + start[v + 1];
      if (last - first <= 16) {
        InsertionSort(first, static_cast<std::size_t>(last - first));
      } else {
        std::sort(first, last);
      }
      for (std::uint64_t* g = first; g != last;) {
        std::uint64_t* g_end = g + 1;
        while (g_end != last && (*g_end >> 32) == (*g >> 32)) ++g_end;
        const std::size_t size = static_cast<std::size_t>(g_end - g);
        if (size == 1) {
          twins[id_of(g[0])] = kBoundary;
          ++nb;
        } else {
          if (size == 2) {
            const std::uint32_t h0 = id_of(g[0]), h1 = id_of(g[1]);
            twins[h0] = h1;
            twins[h1] = h0;
          } else {
            ++nm;
            for (std::uint64_t* x = g; x != g_end; ++x) twins[id_of(*x)] = kNonManifold;
          }
          // Same directed edge and same third corner: the same triangle twice.
          const auto corners_of = [&](std::uint32_t h) {
            return (std::uint64_t{tris[h]} << 32) | tris[3 * (h / 3) + (h % 3 + 2) % 3];
          };
          if (size == 2) {
            // Twins run opposite ways and start at different corners; only two half-edges
            // leaving the same corner can be one triangle twice.
            const std::uint32_t h0 = id_of(g[0]), h1 = id_of(g[1]);
            const bool same_way = with_way ? ((g[0] ^ g[1]) & way_bit) == 0 : tris[h0] == tris[h1];
            if (same_way && corners_of(h0) == corners_of(h1))
              dup_flag(orig[h0 / 3] < orig[h1 / 3] ? h1 / 3 : h0 / 3);
            g = g_end;
            continue;
          }
          run_keys.clear();
          for (std::uint64_t* x = g; x != g_end; ++x) {
            const std::uint32_t h = id_of(*x);
            run_keys.push_back({corners_of(h), orig[h / 3], h / 3});
          }
          std::sort(run_keys.begin(), run_keys.end());
          for (std::size_t i = 1; i < run_keys.size(); ++i)
            if (run_keys[i].corners == run_keys[i - 1].corners) dup_flag(run_keys[i].tri);
        }
        g = g_end;
      }
    }
    boundary += nb;
    non_manifold += nm;
  });
  return {boundary.load(), non_manifold.load()};
}

}  // namespace nuv::slicer::detail
