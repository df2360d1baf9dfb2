/*
 * Turns raw triangle arrays into the prepared mesh that hidden-line work reads: welded vertices,
 * kept triangles and edges sorted into kinds. Build runs BuildMesh, inside a thread arena if a
 * thread count is given, and turns rejected input and exceptions into a status with a reason.
 * BuildMesh validates, bounds the vertices, welds them, drops degenerate triangles, then either
 * adopts the caller's arrays or writes compacted copies. From there it reads the chosen arrays,
 * groups half-edges by lower vertex, classifies the edges and, for a closed mesh, finds which way
 * the winding faces. Parallel loops write to per-chunk or per-item slots, or through atomics, and
 * serial steps merge them in chunk order.
 */
#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <new>
#include <numeric>
#include <unordered_set>

#include <tbb/parallel_sort.h>
#include <tbb/task_arena.h>

#include "mesh_data.h"
#include "nuv/geom/weld.h"
#include "nuv/hlr/hlr.h"
#include "parallel.h"

namespace nuv::hlr {
namespace {

using detail::EdgeRecord;
using detail::kNone;
using detail::MeshData;

// Starts inverted, with lo at the largest double and hi at the lowest, so the first min/max with a
// real point sets both bounds. A box that saw no point stays inverted, and merging it into another
// changes nothing.
struct Box {
  double lo[3] = {std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
                  std::numeric_limits<double>::max()};
  double hi[3] = {-std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
                  -std::numeric_limits<double>::max()};
  bool empty() const { return lo[0] > hi[0]; }
  double diagonal() const {
    // Without this test the inverted bounds would give a huge length instead of zero.
    if (empty()) return 0.0;
    return std::hypot(hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]);
  }
};

// Finite and far enough from overflow that products of coordinates stay finite.
bool Usable(const double* p) {
  // The square of 1e150 is 1e300, still below the double maximum of about 1.8e308. NaN fails the
  // comparisons below and so counts as unusable, as infinity does.
  constexpr double kLimit = 1e150;
  return std::fabs(p[0]) <= kLimit && std::fabs(p[1]) <= kLimit && std::fabs(p[2]) <= kLimit;
}

// A vertex tagged with its grid cell. The x and y cell numbers share one 64-bit word, x in the
// upper half, so a cell is ordered with two integer comparisons.
struct CellKey {
  std::uint64_t xy;
  std::uint32_t z;
  std::uint32_t index;
};

bool SameCell(const CellKey& a, const CellKey& b) {
  return a.xy == b.xy && a.z == b.z;
}
// Leaves the index out on purpose, so that equal_range with a probe of index 0 returns the whole
// run of a cell. It must order cells just as the parallel sort does.
bool CellLess(const CellKey& a, const CellKey& b) {
  return a.xy != b.xy ? a.xy < b.xy : a.z < b.z;
}

// For every finite vertex, the lowest index of the vertices it is welded to; kNone for the others.
std::vector<std::uint32_t> WeldRepresentatives(const double* xyz, std::size_t n,
                                               const std::vector<std::uint8_t>& finite,
                                               const Box& box, double relTolerance) {
  std::vector<std::uint32_t> rep(n, kNone);
  const double diagonal = box.diagonal();
  // An absolute distance, scaled from the box diagonal. It is zero for exact welding and also when
  // all usable vertices coincide.
  const double tol = relTolerance * diagonal;
  // Cells much larger than the tolerance keep most vertices away from a cell face, so only few
  // need to look into a neighbouring cell. Exact welding uses the same cells.
  const double rel = relTolerance > 0.0 ? relTolerance : 1e-10;
  // The lower bound keeps the divisions by cell defined when the diagonal is zero.
  const double cell = std::max(64.0 * rel * diagonal, std::numeric_limits<double>::min());
  // In cell units. The tolerance is 1/64 of a cell, about 0.0156, so a margin of 0.02 catches any
  // vertex whose partner may lie across a face. Lowering the factor 64 means raising this margin.
  const double margin = 0.02;
  // Fits in 32 bits. The smallest nonzero tolerance the caller passes, 1e-10, gives about 1 / (64
  // * 1e-10) = 1.6e8 cells along the diagonal, far below this cap.
  const double maxKey = 4.0e9;

  std::vector<CellKey> keys = detail::Gather<CellKey>(
      n, detail::kChunk,
      [&](std::size_t i, std::vector<CellKey>& out) {
        if (!finite[i]) return;
        std::uint32_t k[3];
        for (int a = 0; a < 3; ++a) {
          const double f = std::clamp((xyz[3 * i + a] - box.lo[a]) / cell, 0.0, maxKey);
          k[a] = static_cast<std::uint32_t>(f);
        }
        out.push_back({(std::uint64_t{k[0]} << 32) | k[1], k[2], static_cast<std::uint32_t>(i)});
      },
      1);
  // The index breaks ties, which makes the order unique and puts the lower indices of a cell
  // first. The look-back below relies on that.
  tbb::parallel_sort(keys.begin(), keys.end(), [](const CellKey& a, const CellKey& b) {
    if (a.xy != b.xy) return a.xy < b.xy;
    if (a.z != b.z) return a.z < b.z;
    return a.index < b.index;
  });

  auto close = [&](std::uint32_t i, std::uint32_t j) {
    const double* p = xyz + 3 * std::size_t{i};
    const double* q = xyz + 3 * std::size_t{j};
    // Exact welding compares coordinates directly, so 0.0 and -0.0 count as equal.
    if (tol <= 0.0) return p[0] == q[0] && p[1] == q[1] && p[2] == q[2];
    const double dx = p[0] - q[0], dy = p[1] - q[1], dz = p[2] - q[2];
    return dx * dx + dy * dy + dz * dz <= tol * tol;
  };

  using Pair = std::pair<std::uint32_t, std::uint32_t>;
  const std::size_t count = keys.size();
  std::vector<Pair> pairs =
      detail::Gather<Pair>(count, detail::kChunk, [&](std::size_t s, std::vector<Pair>& out) {
        const CellKey& me = keys[s];
        // Same cell: the earlier entries have lower indices. Long runs only happen on
        // pathological input; a bounded look-back keeps them linear.
        for (std::size_t t = s, steps = 0; t > 0 && steps < 64; ++steps) {
          --t;
          if (!SameCell(keys[t], me)) break;
          if (close(me.index, keys[t].index)) out.emplace_back(me.index, keys[t].index);
        }
        // Equal coordinates give equal cell numbers, so exact welding has no partners in other
        // cells.
        if (tol <= 0.0) return;
        int lo[3], hi[3];
        const std::uint32_t k[3] = {static_cast<std::uint32_t>(me.xy >> 32),
                                    static_cast<std::uint32_t>(me.xy & 0xffffffffu), me.z};
        for (int a = 0; a < 3; ++a) {
          // Position inside the cell, from 0 to 1. At 0.01 the vertex looks one cell down, at 0.99
          // one cell up, and at 0.5 it stays in its own cell on this axis.
          const double f = (xyz[3 * std::size_t{me.index} + a] - box.lo[a]) / cell - k[a];
          // The test on k keeps cell 0 from wrapping round to the largest key.
          lo[a] = (f < margin && k[a] > 0) ? -1 : 0;
          hi[a] = (f > 1.0 - margin) ? 1 : 0;
        }
        // Near one face this visits one neighbour, near an edge three and near a corner seven,
        // since the offsets of the axes combine.
        for (int dx = lo[0]; dx <= hi[0]; ++dx) {
          for (int dy = lo[1]; dy <= hi[1]; ++dy) {
            for (int dz = lo[2]; dz <= hi[2]; ++dz) {
              if (dx == 0 && dy == 0 && dz == 0) continue;
              // An offset of -1 converts to the largest unsigned value, and the addition wraps to
              // k - 1 as intended.
              const std::uint64_t nx = std::uint64_t{k[0]} + dx;
              const std::uint64_t ny = std::uint64_t{k[1]} + dy;
              const CellKey probe{(nx << 32) | ny, static_cast<std::uint32_t>(k[2] + dz), 0};
              auto range = std::equal_range(keys.begin(), keys.end(), probe, CellLess);
              std::size_t steps = 0;
              for (auto it = range.first; it != range.second && steps < 64; ++it, ++steps) {
                // The pair is recorded from its higher index alone. That vertex is itself within
                // the tolerance of the shared face, so its own search reaches this cell.
                if (it->index < me.index && close(me.index, it->index)) {
                  out.emplace_back(me.index, it->index);
                }
              }
            }
          }
        }
      });

  // Joining is transitive: if a is close to b and b to c, all three become one vertex even where a
  // and c are further apart than the tolerance. The joins run serially, after the parallel search
  // has finished.
  geom::UnionFind sets(n);
  for (const Pair& p : pairs) sets.Unite(p.first, p.second);
  for (std::size_t i = 0; i < n; ++i) {
    if (finite[i]) rep[i] = sets.Find(static_cast<std::uint32_t>(i));
  }
  return rep;
}

// Computes (b - a) x (c - a) without normalising. The length is twice the triangle's area, and the
// direction follows the order of the corners.
void Cross(const double* a, const double* b, const double* c, double* n) {
  const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  const double v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
  n[0] = u[1] * v[2] - u[2] * v[1];
  n[1] = u[2] * v[0] - u[0] * v[2];
  n[2] = u[0] * v[1] - u[1] * v[0];
}

// Welded edges (lower id << 32 | upper id, compacted ids) that the given input vertex pairs
// name; a pair with an index out of range, or whose ends weld together, names nothing.
std::unordered_set<std::uint64_t> GivenFeatures(std::size_t n,
                                                const std::vector<std::uint32_t>& rep,
                                                const std::vector<std::uint32_t>& newId,
                                                std::span<const std::uint32_t> edges) {
  std::unordered_set<std::uint64_t> out;
  out.reserve(edges.size() / 2);
  // Goes from input vertex to representative to compacted id. A vertex that was unusable, or that
  // no kept triangle uses, comes out as kNone.
  auto id = [&](std::uint32_t v) { return v < n && rep[v] != kNone ? newId[rep[v]] : kNone; };
  // A single index left at the end of an odd-length list is ignored.
  for (std::size_t e = 0; e + 2 <= edges.size(); e += 2) {
    const std::uint32_t a = id(edges[e]), b = id(edges[e + 1]);
    if (a == kNone || b == kNone || a == b) continue;
    // The lower id goes in the upper half, so the pairs (7, 3) and (3, 7) make the same key. The
    // edge classification looks edges up with the same packing.
    out.insert((std::uint64_t{std::min(a, b)} << 32) | std::max(a, b));
  }
  return out;
}

// Every triangle is kept (keep(t, v) true) and every vertex is used by one.
template <class Keep>
bool AllKeptAndUsed(std::size_t n, std::size_t triangleCount,
                    std::span<const std::uint32_t> triangles, const Keep& keep) {
  std::atomic<bool> all{true};
  detail::ForChunks(triangleCount, detail::kChunk, [&](std::size_t b, std::size_t e, std::size_t) {
    std::uint32_t v[3];
    for (std::size_t t = b; t < e && all.load(std::memory_order_relaxed); ++t)
      if (!keep(t, v)) all.store(false, std::memory_order_relaxed);
  });
  // This return must come before the next loop, which uses the triangle indices as subscripts. The
  // keep test has by then shown them all to be below n.
  if (!all.load()) return false;
  // Bytes are atomic because triangles in different chunks may mark the same vertex at once.
  // Relaxed order is enough, since the loop ends before the bytes are read.
  std::vector<std::atomic<std::uint8_t>> inUse(n);
  detail::ForEach(3 * triangleCount,
                  [&](std::size_t c) { inUse[triangles[c]].store(1, std::memory_order_relaxed); });
  detail::ForChunks(n, detail::kChunk, [&](std::size_t b, std::size_t e, std::size_t) {
    for (std::size_t i = b; i < e && all.load(std::memory_order_relaxed); ++i)
      if (!inUse[i].load(std::memory_order_relaxed)) all.store(false, std::memory_order_relaxed);
  });
  return all.load();
}

// With an owner, the caller's arrays are used in place where nothing needs dropping or
// renumbering (a welded mesh, every vertex used, every triangle kept).
void BuildMesh(MeshData& m, std::shared_ptr<const void> owner, std::span<const double> positions,
               std::span<const std::uint32_t> triangles, const MeshOptions& options) {
  if (positions.size() % 3 != 0) {
    m.status = Status::kInvalidInput;
    m.reason = "the position array does not hold whole x, y, z triples";
    return;
  }
  if (triangles.size() % 3 != 0) {
    m.status = Status::kInvalidInput;
    m.reason = "the triangle array does not hold whole index triples";
    return;
  }
  const std::size_t n = positions.size() / 3;
  const std::size_t inputTriangles = triangles.size() / 3;
  // Vertex ids and half-edge numbers are stored in 32 bits, with kNone reserved as the mark for no
  // vertex, so both counts must stay below it.
  if (n >= kNone || triangles.size() >= kNone) {
    m.status = Status::kInvalidInput;
    m.reason = "the mesh is too large (more than 2^32 vertices or indices)";
    return;
  }
  // Written as negated range checks so that NaN, which fails any comparison, is rejected too.
  if (!(options.sharpAngleDegrees >= 0.0 && options.sharpAngleDegrees <= 180.0) ||
      !(options.weldTolerance >= 0.0 && std::isfinite(options.weldTolerance))) {
    m.status = Status::kInvalidInput;
    m.reason = "sharp angle must lie in [0, 180] degrees and the weld tolerance be finite and >= 0";
    return;
  }
  const double* xyz = positions.data();
  if (options.deflection > 0.0 && std::isfinite(options.deflection))
    m.deflection = options.deflection;

  std::vector<std::uint8_t> finite(n);
  // Rounds up, so a last partial chunk gets its own slot: kChunk + 1 vertices need two.
  const std::size_t boxChunks = (n + detail::kChunk - 1) / detail::kChunk;
  std::vector<Box> boxes(boxChunks);
  std::vector<double> magnitudes(boxChunks, 0.0);
  detail::ForChunks(n, detail::kChunk, [&](std::size_t b, std::size_t e, std::size_t c) {
    for (std::size_t i = b; i < e; ++i) {
      finite[i] = Usable(xyz + 3 * i) ? 1 : 0;
      if (!finite[i]) continue;
      for (int a = 0; a < 3; ++a) {
        boxes[c].lo[a] = std::min(boxes[c].lo[a], xyz[3 * i + a]);
        boxes[c].hi[a] = std::max(boxes[c].hi[a], xyz[3 * i + a]);
        magnitudes[c] = std::max(magnitudes[c], std::fabs(xyz[3 * i + a]));
      }
    }
  });
  Box box;
  // The box covers all usable vertices, including those that no triangle uses. The weld tolerance
  // scales with it, so a stray far vertex widens the welding.
  for (std::size_t c = 0; c < boxChunks; ++c) {
    for (int a = 0; a < 3; ++a) {
      box.lo[a] = std::min(box.lo[a], boxes[c].lo[a]);
      box.hi[a] = std::max(box.hi[a], boxes[c].hi[a]);
    }
    m.maxAbs = std::max(m.maxAbs, magnitudes[c]);
  }
  double rel = options.weldTolerance;
  // Zero is left alone because it asks for exact welding. The range keeps the grid's cell numbers
  // within 32 bits and the cells small against the box.
  if (rel > 0.0) rel = std::clamp(rel, 1e-10, 1e-3);
  std::vector<std::uint32_t> rep;
  if (options.welded) {
    rep.resize(n);
    // Input declared as welded is not searched: each usable vertex represents itself, even if
    // another has the same position.
    detail::ForEach(n, [&](std::size_t i) { rep[i] = finite[i] ? std::uint32_t(i) : kNone; });
  } else {
    rep = WeldRepresentatives(xyz, n, finite, box, rel);
  }

  // A triangle is kept when its corners are usable, distinct after welding and span an area;
  // v gets its corners on representative vertex indices.
  auto keep = [&](std::size_t t, std::uint32_t v[3]) {
    for (int k = 0; k < 3; ++k) {
      const std::uint32_t i = triangles[3 * t + k];
      // The range test comes first because it guards the lookup in rep.
      if (i >= n || rep[i] == kNone) return false;
      v[k] = rep[i];
    }
    if (v[0] == v[1] || v[1] == v[2] || v[0] == v[2]) return false;
    double nrm[3];
    Cross(xyz + 3 * std::size_t{v[0]}, xyz + 3 * std::size_t{v[1]}, xyz + 3 * std::size_t{v[2]},
          nrm);
    const double* p0 = xyz + 3 * std::size_t{v[0]};
    const double* p1 = xyz + 3 * std::size_t{v[1]};
    const double* p2 = xyz + 3 * std::size_t{v[2]};
    auto sq = [](const double* a, const double* b) {
      return (b[0] - a[0]) * (b[0] - a[0]) + (b[1] - a[1]) * (b[1] - a[1]) +
             (b[2] - a[2]) * (b[2] - a[2]);
    };
    const double area2 = nrm[0] * nrm[0] + nrm[1] * nrm[1] + nrm[2] * nrm[2];
    // Collinear within rounding: no normal, no area to hide anything.
    return area2 > 1e-24 * sq(p0, p1) * sq(p0, p2) && std::isfinite(area2);
  };

  std::unordered_set<std::uint64_t> given;
  // The order matters: rep is the identity map only when the input is declared welded, and the
  // keep scan runs only if there is an owner to keep the arrays alive.
  if (owner && options.welded && AllKeptAndUsed(n, inputTriangles, triangles, keep)) {
    // Nothing to drop or renumber: the caller's arrays are the prepared ones.
    m.xyz = positions;
    m.tris = triangles;
    // The views set above point into the caller's memory, so this reference has to live as long as
    // the mesh data does.
    m.owner = std::move(owner);
    // Here rep maps usable vertices to themselves, so it can also stand in for the table of new
    // ids.
    if (options.givenFeatures) given = GivenFeatures(n, rep, rep, options.featureEdges);
  } else {
    // Kept triangles, in input order, on representative vertex indices.
    std::vector<std::uint32_t> kept = detail::Gather<std::uint32_t>(
        inputTriangles, detail::kChunk,
        [&](std::size_t t, std::vector<std::uint32_t>& out) {
          std::uint32_t v[3];
          if (keep(t, v)) out.insert(out.end(), v, v + 3);
        },
        3);
    m.skipped = inputTriangles - kept.size() / 3;

    // Compact the vertices to those in use, keeping their order.
    std::vector<std::atomic<std::uint8_t>> inUse(n);
    detail::ForEach(kept.size(),
                    [&](std::size_t i) { inUse[kept[i]].store(1, std::memory_order_relaxed); });
    std::vector<std::uint32_t> newId(n, kNone);
    std::uint32_t used = 0;
    // Numbering is serial so that ids follow input order. If vertices 0, 2 and 5 are in use they
    // become 0, 1 and 2.
    for (std::size_t i = 0; i < n; ++i) {
      if (inUse[i].load(std::memory_order_relaxed)) newId[i] = used++;
    }
    std::vector<std::atomic<std::uint8_t>>().swap(inUse);
    m.positions.resize(3 * std::size_t{used});
    detail::ForEach(n, [&](std::size_t i) {
      if (newId[i] == kNone) return;
      for (int a = 0; a < 3; ++a) m.positions[3 * std::size_t{newId[i]} + a] = xyz[3 * i + a];
    });
    m.triangles.resize(kept.size());
    detail::ForEach(kept.size(), [&](std::size_t i) { m.triangles[i] = newId[kept[i]]; });
    if (options.givenFeatures) given = GivenFeatures(n, rep, newId, options.featureEdges);
    // Views of the mesh's own vectors, taken after their final resize. Resizing either vector
    // later would leave these dangling.
    m.xyz = m.positions;
    m.tris = m.triangles;
  }
  std::vector<std::uint32_t>().swap(rep);
  const std::uint32_t used = static_cast<std::uint32_t>(m.xyz.size() / 3);

  const std::size_t triangleCount = m.tris.size() / 3;
  const double* pos = m.xyz.data();
  const std::uint32_t* tri = m.tris.data();
  auto normal = [&](std::uint32_t t, double* nrm) {
    Cross(pos + 3 * std::size_t{tri[3 * t]}, pos + 3 * std::size_t{tri[3 * t + 1]},
          pos + 3 * std::size_t{tri[3 * t + 2]}, nrm);
    const double len = std::sqrt(nrm[0] * nrm[0] + nrm[1] * nrm[1] + nrm[2] * nrm[2]);
    // The length is not zero here, because the keep test dropped triangles without area.
    for (int a = 0; a < 3; ++a) nrm[a] /= len;
  };

  // The half-edges at their lower vertex, where each edge is classified. Offsets come from a
  // prefix sum over fixed chunks; big arrays are first touched by the parallel loops that fill
  // them.
  auto lowerEnd = [&](std::size_t h) { return std::min(tri[h], tri[h - h % 3 + (h % 3 + 1) % 3]); };
  std::vector<std::atomic<std::uint32_t>> counts(used);
  detail::ForEach(3 * triangleCount, [&](std::size_t h) {
    counts[lowerEnd(h)].fetch_add(1, std::memory_order_relaxed);
  });
  std::unique_ptr<std::size_t[]> first(new std::size_t[std::size_t{used} + 1]);
  const std::size_t sumChunks = (std::size_t{used} + detail::kChunk - 1) / detail::kChunk;
  std::vector<std::size_t> chunkStart(sumChunks + 1, 0);
  detail::ForChunks(used, detail::kChunk, [&](std::size_t b, std::size_t e, std::size_t c) {
    std::size_t sum = 0;
    for (std::size_t v = b; v < e; ++v) sum += counts[v].load(std::memory_order_relaxed);
    chunkStart[c + 1] = sum;
  });
  // Turns chunk totals into start offsets: totals of 5 and 7 become 0, 5, 12. The last entry is
  // the number of half-edges.
  for (std::size_t c = 0; c < sumChunks; ++c) chunkStart[c + 1] += chunkStart[c];
  detail::ForChunks(used, detail::kChunk, [&](std::size_t b, std::size_t e, std::size_t c) {
    std::size_t at = chunkStart[c];
    for (std::size_t v = b; v < e; ++v) {
      first[v] = at;
      at += counts[v].load(std::memory_order_relaxed);
      // Reset because the fill loop below uses the same counters as the next free slot of each
      // vertex.
      counts[v].store(0, std::memory_order_relaxed);
    }
  });
  first[used] = chunkStart[sumChunks];
  std::unique_ptr<std::uint32_t[]> around(new std::uint32_t[3 * triangleCount]);
  detail::ForEach(3 * triangleCount, [&](std::size_t h) {
    const std::uint32_t v = lowerEnd(h);
    around[first[v] + counts[v].fetch_add(1, std::memory_order_relaxed)] =
        static_cast<std::uint32_t>(h);
  });
  std::vector<std::atomic<std::uint32_t>>().swap(counts);

  // Every edge is classified once, at its lower vertex, from the half-edges that use it there,
  // sorted by (upper vertex, half-edge) so the result does not depend on the fill order above.
  const double cosSharp = std::cos(options.sharpAngleDegrees * (3.14159265358979323846 / 180.0));
  struct Lists {
    std::vector<EdgeRecord> features;
    std::vector<EdgeRecord> smooth;
    bool open = false;
  };
  constexpr std::size_t kVertexChunk = 4096;
  const std::size_t chunks = (std::size_t{used} + kVertexChunk - 1) / kVertexChunk;
  std::vector<Lists> lists(chunks);
  // One chunk covers a fixed range of lower vertices whatever the thread count, so joining the
  // lists in chunk order gives edges ordered by lower, then upper vertex.
  detail::ForChunks(used, kVertexChunk, [&](std::size_t vb, std::size_t ve, std::size_t chunk) {
    Lists& out = lists[chunk];
    // A closed triangle mesh has roughly three edges per vertex.
    out.smooth.reserve(3 * (ve - vb));
    std::vector<std::uint64_t> local;
    for (std::size_t v = vb; v < ve; ++v) {
      local.clear();
      for (std::size_t k = first[v]; k < first[v + 1]; ++k) {
        const std::uint32_t h = around[k];
        const std::uint32_t a = tri[h], b = tri[h - h % 3 + (h % 3 + 1) % 3];
        // With the upper vertex in the high half, a plain integer sort groups the half-edges of
        // one edge and orders them by number within the group.
        local.push_back((std::uint64_t{std::max(a, b)} << 32) | h);
      }
      std::sort(local.begin(), local.end());
      for (std::size_t s = 0; s < local.size();) {
        const std::uint32_t upper = static_cast<std::uint32_t>(local[s] >> 32);
        // The run from s to e holds the half-edges of one edge. Its length is the number of
        // triangles meeting there, since a kept triangle has three distinct corners and uses an
        // edge once.
        std::size_t e = s + 1;
        while (e < local.size() && static_cast<std::uint32_t>(local[e] >> 32) == upper) ++e;
        const std::uint32_t h0 = static_cast<std::uint32_t>(local[s]);
        EdgeRecord r;
        r.v0 = static_cast<std::uint32_t>(v);
        r.v1 = upper;
        r.t0 = h0 / 3;
        bool smooth = false;
        if (e - s == 1) {
          r.kind = EdgeKind::kBoundary;
          out.open = true;
        } else {
          const std::uint32_t h1 = static_cast<std::uint32_t>(local[s + 1]);
          r.t1 = h1 / 3;
          // With three or more triangles there is no single pair of faces to compare, so the edge
          // becomes a feature without an angle test.
          if (e - s > 2) {
            r.kind = EdgeKind::kNonManifold;
            out.open = true;
          } else {
            // A half-edge runs forward when it starts at the lower vertex.
            r.flipped = (tri[h0] == v) == (tri[h1] == v);
            if (r.flipped) out.open = true;
            double n0[3], n1[3];
            normal(r.t0, n0);
            normal(r.t1, n1);
            double dot = n0[0] * n1[0] + n0[1] * n1[1] + n0[2] * n1[2];
            // With opposed winding the normals point to different sides of the surface. Negating
            // the product compares them as if one triangle were turned round, so a flat pair gives
            // 1 and not -1.
            if (r.flipped) dot = -dot;
            // Given features replace the angle test entirely: a steep edge that is not named stays
            // smooth. With the angle test at 30 degrees the limit is about 0.866, so a cube's
            // edge, with product 0, is sharp.
            const bool sharp = options.givenFeatures
                                   ? given.count((std::uint64_t{r.v0} << 32) | r.v1) != 0
                                   : dot < cosSharp;
            if (sharp) {
              r.kind = EdgeKind::kSharp;
            } else {
              r.kind = EdgeKind::kSilhouette;
              smooth = true;
            }
          }
        }
        (smooth ? out.smooth : out.features).push_back(r);
        s = e;
      }
    }
  });
  around.reset();
  first.reset();

  // An empty mesh is not closed. Otherwise a single boundary, non-manifold or inconsistently wound
  // edge is enough to make it open.
  bool closed = triangleCount > 0;
  std::size_t nf = 0, ns = 0;
  for (const Lists& l : lists) {
    nf += l.features.size();
    ns += l.smooth.size();
    if (l.open) closed = false;
  }
  m.features.reserve(nf);
  for (const Lists& l : lists) {
    m.features.insert(m.features.end(), l.features.begin(), l.features.end());
  }
  for (const EdgeRecord& r : m.features) ++m.counts[static_cast<std::size_t>(r.kind)];
  m.smooth.resize(chunks);
  // Smooth edges stay in their per-vertex-range lists, which are moved rather than joined.
  for (std::size_t c = 0; c < chunks; ++c) m.smooth[c] = std::move(lists[c].smooth);
  m.closed = closed;
  // The sign means something only when the surface encloses a volume with consistent winding, so
  // an open mesh keeps the default orientation.
  if (closed) {
    // Signed volume about the box centre, summed per fixed chunk so the sign is reproducible.
    const double c[3] = {0.5 * (box.lo[0] + box.hi[0]), 0.5 * (box.lo[1] + box.hi[1]),
                         0.5 * (box.lo[2] + box.hi[2])};
    const std::size_t parts = (triangleCount + detail::kChunk - 1) / detail::kChunk;
    std::vector<double> sums(parts, 0.0);
    detail::ForChunks(triangleCount, detail::kChunk,
                      [&](std::size_t b, std::size_t e, std::size_t k) {
                        double s = 0.0;
                        for (std::size_t t = b; t < e; ++t) {
                          double p[3][3];
                          for (int j = 0; j < 3; ++j) {
                            for (int a = 0; a < 3; ++a) {
                              p[j][a] = pos[3 * std::size_t{tri[3 * t + j]} + a] - c[a];
                            }
                          }
                          // The triple product is six times the signed volume of the tetrahedron
                          // from the centre to this triangle. The factor is left in because only
                          // the sign of the total is used.
                          s += p[0][0] * (p[1][1] * p[2][2] - p[1][2] * p[2][1]) +
                               p[0][1] * (p[1][2] * p[2][0] - p[1][0] * p[2][2]) +
                               p[0][2] * (p[1][0] * p[2][1] - p[1][1] * p[2][0]);
                        }
                        sums[k] = s;
                      });
    double volume = 0.0;
    for (double s : sums) volume += s;
    // Positive when the corners run counter-clockwise seen from outside, in right-handed axes. A
    // total of exactly zero counts as outward.
    m.outward = volume >= 0.0 ? 1 : -1;
  }
}

}  // namespace

const char* EdgeKindName(EdgeKind kind) {
  switch (kind) {
    case EdgeKind::kBoundary:
      return "boundary";
    case EdgeKind::kNonManifold:
      return "non-manifold";
    case EdgeKind::kSharp:
      return "sharp";
    case EdgeKind::kSilhouette:
      return "silhouette";
  }
  // Reached when the value matches none of the named kinds, for instance after a cast from an
  // integer.
  return "unknown";
}

// Gives even a default mesh its own data object, so the accessors can read through the pointer
// without a null check.
Mesh::Mesh() : data_(std::make_shared<MeshData>()) {}

Mesh Mesh::Build(std::span<const double> positions, std::span<const std::uint32_t> triangles,
                 const MeshOptions& options) {
  // Without an owner BuildMesh always copies, so the caller may release the arrays once this
  // returns.
  return Build(nullptr, positions, triangles, options);
}

Mesh Mesh::Build(std::shared_ptr<const void> owner, std::span<const double> positions,
                 std::span<const std::uint32_t> triangles, const MeshOptions& options) {
  Mesh mesh;
  try {
    // Built in a local object and attached at the end, so an exception part way through does not
    // leave a half-filled mesh behind.
    auto data = std::make_shared<MeshData>();
    if (options.threads > 0) {
      tbb::task_arena arena(static_cast<int>(options.threads));
      // The arena limits how many threads the parallel loops inside may use. An exception thrown
      // in there comes out of execute and reaches the handlers below.
      arena.execute([&] { BuildMesh(*data, std::move(owner), positions, triangles, options); });
    } else {
      BuildMesh(*data, std::move(owner), positions, triangles, options);
    }
    if (data->status != Status::kOk) {
      // Fresh data carries over just the status and the reason, dropping anything else set before
      // the rejection.
      auto failed = std::make_shared<MeshData>();
      failed->status = data->status;
      failed->reason = data->reason;
      data = failed;
    }
    mesh.data_ = std::move(data);
  } catch (const std::bad_alloc&) {
    // Must stay ahead of the std::exception handler, which would otherwise catch bad_alloc as well
    // and report an internal error.
    auto failed = std::make_shared<MeshData>();
    failed->status = Status::kOutOfMemory;
    failed->reason = "out of memory while preparing the mesh";
    mesh.data_ = failed;
  } catch (const std::exception& e) {
    auto failed = std::make_shared<MeshData>();
    failed->status = Status::kInternalError;
    failed->reason = e.what();
    mesh.data_ = failed;
  }
  return mesh;
}

Mesh Mesh::HeldBy(std::shared_ptr<const void> holder) const {
  Mesh mesh;
  // The aliasing constructor points at this mesh's data but shares ownership with the holder
  // alone. The holder must therefore keep that data alive itself, for example by containing this
  // mesh.
  mesh.data_ = std::shared_ptr<const MeshData>(std::move(holder), data_.get());
  return mesh;
}

bool Mesh::usesCallerArrays() const {
  // The owner is stored only when the arrays were adopted. If something had to be dropped or
  // renumbered this is false, even though an owner was passed to Build.
  return data_->owner != nullptr;
}

Status Mesh::status() const {
  return data_->status;
}
const std::string& Mesh::reason() const {
  return data_->reason;
}
std::size_t Mesh::vertexCount() const {
  // Counts vertices after welding and compaction, so it can be lower than the input count.
  return data_->xyz.size() / 3;
}
std::size_t Mesh::triangleCount() const {
  return data_->tris.size() / 3;
}
std::size_t Mesh::skippedTriangleCount() const {
  // Triangles dropped for bad indices, unusable or merged corners, or lack of area. Together with
  // triangleCount they add up to the input count.
  return data_->skipped;
}
std::size_t Mesh::edgeCount(EdgeKind kind) const {
  return data_->counts[static_cast<std::size_t>(kind)];
}
bool Mesh::closed() const {
  return data_->closed;
}

}  // namespace nuv::hlr
