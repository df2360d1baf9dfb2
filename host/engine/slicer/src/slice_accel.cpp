#include "nuv/slicer/slice_accel.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <limits>
#include <new>

#include "accel_data.h"

namespace nuv::slicer {
namespace {

using detail::Box;
using detail::Buffer;
using detail::kNone;

enum TriState : std::uint8_t { kKept, kBadIndex, kNonFinite, kDegenerate };

void BuildInto(SliceAccel::Data& d, const Mesh& mesh, const BuildOptions& options) {
  BuildReport& r = d.report;
  const int threads = options.max_threads;
  if (mesh.positions.size() % 3 != 0 || mesh.indices.size() % 3 != 0) {
    r.status = Status::kInvalidInput;
    r.message = "the position and index arrays must hold whole triples";
    return;
  }
  const std::size_t nv = mesh.positions.size() / 3;
  const std::size_t nt = mesh.indices.size() / 3;
  r.input_vertices = nv;
  r.input_triangles = nt;
  // Half-edge ids must fit in 32 bits beside the two marker values.
  if (nv >= kNone || nt > (std::size_t{detail::kNonManifold} - 1) / 3) {
    r.status = Status::kInvalidInput;
    r.message = "the mesh has too many vertices or triangles";
    return;
  }
  const std::span<const double> pos = mesh.positions;
  const std::span<const std::uint32_t> idx = mesh.indices;

  // The exact weld of an unwelded mesh finds the vertices to leave out in its own pass over the
  // positions; the other two paths need them first.
  const bool may_tolerate = std::isfinite(options.weld_tolerance) && options.weld_tolerance > 1e-15;
  Buffer<std::uint8_t> valid;
  if (may_tolerate || mesh.welded) {
    valid.resize(nv);
    detail::ParallelFor(nv, 1 << 15, threads, [&](std::size_t b, std::size_t e) {
      for (std::size_t i = b; i < e; ++i) valid[i] = detail::InRange(&pos[3 * i]);
    });
  }

  // A tolerance is relative to the box of the vertices used by well-formed triangles, so it
  // needs a pass of its own before the weld; without one the weld comes first and a single pass
  // sorts the triangles out and takes the box of the kept ones.
  Buffer<std::uint8_t> state(nt);
  const auto classify = [&](std::size_t t) {
    const std::uint32_t* v = &idx[3 * t];
    if (v[0] >= nv || v[1] >= nv || v[2] >= nv) return kBadIndex;
    if (!valid[v[0]] || !valid[v[1]] || !valid[v[2]]) return kNonFinite;
    return kKept;
  };
  Buffer<std::uint32_t> rep;
  bool rep_exact = true;
  if (may_tolerate) {
    Box used;
    const std::size_t chunk = 1 << 15;
    std::vector<Box> boxes((nt + chunk - 1) / chunk);
    detail::ParallelFor(boxes.size(), 1, threads, [&](std::size_t b, std::size_t e) {
      for (std::size_t c = b; c < e; ++c) {
        Box box;
        for (std::size_t t = c * chunk; t < std::min(nt, (c + 1) * chunk); ++t) {
          state[t] = classify(t);
          if (state[t] == kKept)
            for (int k = 0; k < 3; ++k) box.Add(&pos[3 * std::size_t{idx[3 * t + k]}]);
        }
        boxes[c] = box;
      }
    });
    for (const Box& b : boxes) used.Add(b);
    const double diag = used.Empty() ? 0.0
                                     : std::hypot(used.hi[0] - used.lo[0], used.hi[1] - used.lo[1],
                                                  used.hi[2] - used.lo[2]);
    const double tol = options.weld_tolerance * diag;
    // Below this the grid of the tolerant weld would not fit its integer cells.
    if (std::isfinite(tol) && tol > diag * 1e-15 && tol > 0) {
      rep = detail::WeldWithin(pos, valid, tol, Vec3{used.lo[0], used.lo[1], used.lo[2]});
      rep_exact = false;
    }
  }
  // A soup's representatives lie scattered over an input several times larger, and every later
  // pass reads them: after a weld that merged vertices they continue on a compact copy, which
  // the weld makes itself when most vertices repeat.
  std::span<const double> wpos = pos;
  std::size_t wnv = nv;
  Buffer<double> compact;
  // A soup's vertices are all corners: when it lists them in order and keeps every triangle, the
  // box of the positions the weld copied out is the box of the kept triangles.
  bool box_later = false;
  Box welded_box;
  if (rep_exact) {
    if (mesh.welded) {
      rep.resize(nv);
      detail::ParallelFor(nv, 1 << 15, threads, [&](std::size_t b, std::size_t e) {
        for (std::size_t i = b; i < e; ++i)
          rep[i] = valid[i] ? static_cast<std::uint32_t>(i) : kNone;
      });
    } else {
      detail::ExactWeld weld = detail::WeldExact(pos, threads);
      rep = std::move(weld.rep);
      box_later = !weld.compact.empty() && nv == 3 * nt;
      if (box_later) welded_box = weld.box;
      compact = std::move(weld.compact);
      if (compact.empty()) wnv = detail::CompactWelded(pos, threads, rep, compact);
      if (!compact.empty()) {
        wpos = compact;
        wnv = compact.size() / 3;
      }
    }
  }

  // Kept triangles in welded ids. An exact weld leaves every vertex where it was, so the box of
  // the kept triangles comes with this pass; a tolerant one moves them, so it takes its own.
  Buffer<std::uint32_t> kept_tris;
  Buffer<std::uint32_t> kept_orig;
  std::size_t nk = 0;
  bool in_place = false;
  bool own_corners = false;
  Box kept_box;
  {
    const std::size_t chunk = 1 << 15;
    const std::size_t chunks = (nt + chunk - 1) / chunk;
    std::vector<std::size_t> kept_in(chunks + 1, 0), bad(chunks, 0), nonfinite(chunks, 0),
        degenerate(chunks, 0);
    std::vector<Box> boxes(chunks);
    std::vector<std::uint8_t> renamed(chunks, 0), listed(chunks, 0);
    // Tallies stay local to a chunk: neighbouring chunks' slots share cache lines.
    detail::ParallelFor(chunks, 1, threads, [&](std::size_t b, std::size_t e) {
      for (std::size_t c = b; c < e; ++c) {
        std::size_t kept = 0, n_bad = 0, n_nonfinite = 0, n_degenerate = 0;
        bool any_renamed = false, in_order = true;
        Box box;
        for (std::size_t t = c * chunk; t < std::min(nt, (c + 1) * chunk); ++t) {
          const std::uint32_t* v = &idx[3 * t];
          in_order &= (v[0] == 3 * t) & (v[1] == 3 * t + 1) & (v[2] == 3 * t + 2);
          // A vertex left out has no representative.
          if (!may_tolerate) state[t] = v[0] >= nv || v[1] >= nv || v[2] >= nv ? kBadIndex : kKept;
          if (state[t] == kBadIndex) {
            ++n_bad;
          } else if (state[t] == kNonFinite) {
            ++n_nonfinite;
          } else {
            const std::uint32_t a = rep[v[0]], b2 = rep[v[1]], c2 = rep[v[2]];
            if (a == kNone || b2 == kNone || c2 == kNone) {
              state[t] = kNonFinite;
              ++n_nonfinite;
            } else if (a == b2 || b2 == c2 || c2 == a) {
              state[t] = kDegenerate;
              ++n_degenerate;
            } else {
              ++kept;
              any_renamed |= (a != v[0]) | (b2 != v[1]) | (c2 != v[2]);
              // An exact weld keeps every coordinate, so the input's corners give the box.
              if (rep_exact && !box_later)
                for (int k = 0; k < 3; ++k) box.Add(&pos[3 * std::size_t{v[k]}]);
            }
          }
        }
        kept_in[c + 1] = kept;
        bad[c] = n_bad;
        nonfinite[c] = n_nonfinite;
        degenerate[c] = n_degenerate;
        renamed[c] = any_renamed;
        listed[c] = in_order;
        boxes[c] = box;
      }
    });
    for (std::size_t c = 0; c < chunks; ++c) {
      kept_in[c + 1] += kept_in[c];
      r.skipped_bad_index += bad[c];
      r.skipped_non_finite += nonfinite[c];
      r.skipped_degenerate += degenerate[c];
      kept_box.Add(boxes[c]);
    }
    nk = kept_in[chunks];
    // Every triangle kept under its own vertex ids (a welded mesh, or one with no shared
    // positions): the input serves as it is.
    in_place = nk == nt && std::none_of(renamed.begin(), renamed.end(), [](auto f) { return f; });
    // A soup that lists every corner in order, all kept: its representatives are the welded
    // triangles.
    own_corners = !in_place && nk == nt && nv == 3 * nt &&
                  std::all_of(listed.begin(), listed.end(), [](auto f) { return f; });
    if (!in_place && !own_corners) {
      kept_tris.resize(3 * nk);
      if (nk < nt) kept_orig.resize(nk);
      detail::ParallelFor(chunks, 1, threads, [&](std::size_t b, std::size_t e) {
        for (std::size_t c = b; c < e; ++c) {
          std::size_t w = kept_in[c];
          for (std::size_t t = c * chunk; t < std::min(nt, (c + 1) * chunk); ++t) {
            if (state[t] != kKept) continue;
            for (int k = 0; k < 3; ++k) kept_tris[3 * w + k] = rep[idx[3 * t + k]];
            if (nk < nt) kept_orig[w] = static_cast<std::uint32_t>(t);
            ++w;
          }
        }
      });
    }
  }
  const std::span<const std::uint32_t> ktris =
      in_place ? idx : std::span<const std::uint32_t>(own_corners ? rep : kept_tris);
  const auto korig = [&](std::size_t t) {
    return nk == nt ? static_cast<std::uint32_t>(t) : kept_orig[t];
  };
  if (box_later && own_corners) kept_box = welded_box;
  if (!rep_exact || (box_later && !own_corners)) {
    const std::size_t chunk = 1 << 15;
    std::vector<Box> boxes((nk + chunk - 1) / chunk);
    detail::ParallelFor(boxes.size(), 1, threads, [&](std::size_t b, std::size_t e) {
      for (std::size_t c = b; c < e; ++c) {
        Box box;
        for (std::size_t j = 3 * c * chunk; j < 3 * std::min(nk, (c + 1) * chunk); ++j)
          box.Add(&wpos[3 * std::size_t{ktris[j]}]);
        boxes[c] = box;
      }
    });
    for (const Box& b : boxes) kept_box.Add(b);
  }
  if (nk == 0) return;
  // What the passes below no longer need goes now, for them to reuse.
  if (!own_corners) detail::Free(rep);
  detail::Free(state);
  detail::Free(valid);

  Buffer<std::uint32_t> order;
  Buffer<std::uint64_t> codes;
  // With every triangle kept, an exact weld's centroids come from the input as it lies, in
  // order for a soup, rather than through the welded ids.
  const bool from_input = rep_exact && nk == nt;
  detail::MortonOrder(from_input ? idx : ktris, from_input ? pos : wpos,
                      Vec3{kept_box.lo[0], kept_box.lo[1], kept_box.lo[2]},
                      Vec3{kept_box.hi[0], kept_box.hi[1], kept_box.hi[2]}, threads, order, codes);

  // Vertices are numbered in first use along the Morton order, so that a leaf's
  // corners sit close together in memory.
  Buffer<std::uint32_t> renum(wnv, kNone);
  std::uint32_t next = 0;
  Buffer<std::uint32_t> tris(3 * nk), orig(nk), twins;
  // The Morton order jumps about the input: its triangles are fetched some steps ahead.
  constexpr std::size_t kAhead = 16;
  if (threads == 1) {
    // One pass: number each vertex where it is first met, and renumber the
    // triangles with it.
    for (std::size_t i = 0; i < nk; ++i) {
      const std::size_t t = order[i];
      if (i + kAhead < nk) __builtin_prefetch(&ktris[3 * std::size_t{order[i + kAhead]}]);
      for (int k = 0; k < 3; ++k) {
        std::uint32_t& id = renum[ktris[3 * t + k]];
        if (id == kNone) id = next++;
        tris[3 * i + k] = id;
      }
      orig[i] = korig(t);
    }
  } else {
    // First use is the smallest key 3 * position + corner; keys are distinct,
    // so ranking them gives the sequential first-touch numbering.
    Buffer<std::uint32_t> first_key(wnv, kNone);
    detail::ParallelFor(nk, 1 << 14, threads, [&](std::size_t b, std::size_t e) {
      for (std::size_t i = b; i < e; ++i) {
        if (i + kAhead < e) __builtin_prefetch(&ktris[3 * std::size_t{order[i + kAhead]}]);
        for (int k = 0; k < 3; ++k) {
          const std::uint32_t v = ktris[3 * std::size_t{order[i]} + k];
          const auto key = static_cast<std::uint32_t>(3 * i + k);
          std::atomic_ref<std::uint32_t> slot(first_key[v]);
          std::uint32_t cur = slot.load(std::memory_order_relaxed);
          while (key < cur && !slot.compare_exchange_weak(cur, key, std::memory_order_relaxed)) {
          }
        }
      }
    });
    Buffer<std::uint32_t> owner(3 * nk);
    detail::ParallelFor(3 * nk, 1 << 16, threads, [&](std::size_t b, std::size_t e) {
      std::fill(owner.begin() + static_cast<std::ptrdiff_t>(b),
                owner.begin() + static_cast<std::ptrdiff_t>(e), kNone);
    });
    detail::ParallelFor(wnv, 1 << 15, threads, [&](std::size_t b, std::size_t e) {
      for (std::size_t v = b; v < e; ++v)
        if (first_key[v] != kNone) owner[first_key[v]] = static_cast<std::uint32_t>(v);
    });
    detail::Free(first_key);
    {
      const std::size_t chunk = 1 << 16;
      const std::size_t chunks = (3 * nk + chunk - 1) / chunk;
      Buffer<std::uint32_t> start(chunks + 1, 0);
      detail::ParallelFor(chunks, 1, threads, [&](std::size_t b, std::size_t e) {
        for (std::size_t c = b; c < e; ++c) {
          std::uint32_t firsts = 0;
          for (std::size_t j = c * chunk; j < std::min(3 * nk, (c + 1) * chunk); ++j)
            firsts += owner[j] != kNone;
          start[c + 1] = firsts;
        }
      });
      for (std::size_t c = 0; c < chunks; ++c) start[c + 1] += start[c];
      next = start[chunks];
      detail::ParallelFor(chunks, 1, threads, [&](std::size_t b, std::size_t e) {
        for (std::size_t c = b; c < e; ++c) {
          std::uint32_t id = start[c];
          for (std::size_t j = c * chunk; j < std::min(3 * nk, (c + 1) * chunk); ++j)
            if (owner[j] != kNone) renum[owner[j]] = id++;
        }
      });
    }
    detail::Free(owner);
    detail::ParallelFor(nk, 1 << 14, threads, [&](std::size_t b, std::size_t e) {
      for (std::size_t i = b; i < e; ++i) {
        const std::size_t t = order[i];
        if (i + kAhead < e) __builtin_prefetch(&ktris[3 * std::size_t{order[i + kAhead]}]);
        for (int k = 0; k < 3; ++k) tris[3 * i + k] = renum[ktris[3 * t + k]];
        orig[i] = korig(t);
      }
    });
  }
  detail::Free(kept_tris);
  detail::Free(kept_orig);
  detail::Free(rep);
  d.vertices.resize(next);
  detail::ParallelFor(wnv, 1 << 15, threads, [&](std::size_t b, std::size_t e) {
    for (std::size_t v = b; v < e; ++v)
      if (renum[v] != kNone) d.vertices[renum[v]] = {wpos[3 * v], wpos[3 * v + 1], wpos[3 * v + 2]};
  });
  detail::Free(renum);
  detail::Free(compact);
  detail::Free(order);

  Buffer<std::uint8_t> dup;
  detail::EdgeCounts edges = detail::BuildTwins(tris, orig, d.vertices.size(), threads, twins, dup);
  const auto dups = static_cast<std::size_t>(std::count(dup.begin(), dup.end(), 1));
  if (dups > 0) {
    std::size_t w = 0;
    for (std::size_t t = 0; t < orig.size(); ++t) {
      if (dup[t]) continue;
      for (int k = 0; k < 3; ++k) tris[3 * w + k] = tris[3 * t + k];
      orig[w] = orig[t];
      codes[w] = codes[t];
      ++w;
    }
    tris.resize(3 * w);
    orig.resize(w);
    codes.resize(w);
    edges = detail::BuildTwins(tris, orig, d.vertices.size(), threads, twins, dup);
  }
  r.skipped_duplicate = dups;
  r.boundary_edges = edges.boundary;
  r.non_manifold_edges = edges.non_manifold;
  r.triangles = orig.size();
  r.vertices = d.vertices.size();

  detail::BuildBvh(tris, d.vertices, codes, threads, d.nodes, d.insets);
  detail::Free(codes);
  d.tris.resize(orig.size());
  detail::ParallelFor(orig.size(), 1 << 14, threads, [&](std::size_t b, std::size_t e) {
    for (std::size_t t = b; t < e; ++t) {
      detail::TriRecord& rec = d.tris[t];
      for (int k = 0; k < 3; ++k) {
        rec.v[k] = tris[3 * t + k];
        rec.twin[k] = twins[3 * t + k];
      }
      rec.orig = orig[t];
      rec.spare = 0;
    }
  });

  d.box_min = {kept_box.lo[0], kept_box.lo[1], kept_box.lo[2]};
  d.box_max = {kept_box.hi[0], kept_box.hi[1], kept_box.hi[2]};
  d.sphere_center = {(kept_box.lo[0] + kept_box.hi[0]) / 2, (kept_box.lo[1] + kept_box.hi[1]) / 2,
                     (kept_box.lo[2] + kept_box.hi[2]) / 2};
  double r2 = 0;
  for (const Vec3& p : d.vertices) {
    const double dx = p.x - d.sphere_center.x, dy = p.y - d.sphere_center.y,
                 dz = p.z - d.sphere_center.z;
    r2 = std::max(r2, dx * dx + dy * dy + dz * dz);
  }
  d.sphere_radius = std::sqrt(r2);
}

}  // namespace

SliceAccel::SliceAccel(std::unique_ptr<Data> data) : data_(std::move(data)) {}
SliceAccel::~SliceAccel() = default;

std::shared_ptr<const SliceAccel> SliceAccel::Build(const Mesh& mesh, const BuildOptions& options) {
  BuildReport failure;
  try {
    // The passes free what the next ones take: fresh pages only up to the peak.
    const geom::HugeReuse reuse;
    auto data = std::make_unique<Data>();
    BuildInto(*data, mesh, options);
    if (data->report.status == Status::kOk)
      return std::shared_ptr<const SliceAccel>(new SliceAccel(std::move(data)));
    failure = data->report;
  } catch (const std::bad_alloc&) {
    failure.status = Status::kOutOfMemory;
    failure.message = "not enough memory for the acceleration structure";
  } catch (const std::exception& e) {
    failure.status = Status::kInternalError;
    failure.message = e.what();
  } catch (...) {
    failure.status = Status::kInternalError;
    failure.message = "unknown failure while building the acceleration structure";
  }
  // Whatever was half built is gone by now; an empty structure carries the
  // reason.
  failure.input_vertices = mesh.positions.size() / 3;
  failure.input_triangles = mesh.indices.size() / 3;
  auto empty = std::make_unique<Data>();
  empty->report = failure;
  return std::shared_ptr<const SliceAccel>(new SliceAccel(std::move(empty)));
}

const BuildReport& SliceAccel::Report() const {
  return data_->report;
}
std::size_t SliceAccel::TriangleCount() const {
  return data_->tris.size();
}
std::size_t SliceAccel::VertexCount() const {
  return data_->vertices.size();
}
bool SliceAccel::IsClosed() const {
  return !Empty() && data_->report.boundary_edges == 0 && data_->report.non_manifold_edges == 0;
}
Vec3 SliceAccel::BoxMin() const {
  return data_->box_min;
}
Vec3 SliceAccel::BoxMax() const {
  return data_->box_max;
}
Vec3 SliceAccel::SphereCenter() const {
  return data_->sphere_center;
}
double SliceAccel::SphereRadius() const {
  return data_->sphere_radius;
}

}  // namespace nuv::slicer
