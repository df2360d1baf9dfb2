/*
 * Cuts a triangle mesh with a plane or a bounded face and returns the section as world-space
 * polylines, plus isolated touch points on request. MakeFrame checks the matrix and face and
 * carries the plane into the mesh frame, where CutChains produces chains; Finish maps these to
 * world space, clips them to a bounded face and puts them in a fixed order. Slice, SliceMany and
 * SliceScan all end in SliceOne, SliceScan after building a small structure from just the
 * triangles the plane meets. Exceptions become statuses in Guarded, and each thread keeps its own
 * ChainSet, so jobs can run side by side on a shared structure.
 */
#include "nuv/slicer/slice.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <new>
#include <tuple>
#include <utility>

#include "chains.h"

namespace nuv::slicer {
namespace {

using detail::Chain;
using detail::ChainSet;

Vec3 Sub(const Vec3& a, const Vec3& b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec3 Cross(const Vec3& a, const Vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Dot(const Vec3& a, const Vec3& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec3 Scale(const Vec3& a, double s) {
  return {a.x * s, a.y * s, a.z * s};
}
bool Finite(const Vec3& a) {
  return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z);
}
// Exact comparison without a tolerance; it must agree with Less, or std::unique in Finish would
// miss equal points.
bool Same(const Vec3& a, const Vec3& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z;
}
bool Less(const Vec3& a, const Vec3& b) {
  if (a.x != b.x) return a.x < b.x;
  if (a.y != b.y) return a.y < b.y;
  return a.z < b.z;
}

// Filled by MakeFrame. The origin, the duals and the slab are set only for a bounded face, so
// check bounded before using S, T or Inside.
struct Frame {
  Mat4d m;
  bool flip = false;
  detail::PlaneFn plane;  // in the mesh frame
  bool bounded = false;
  Vec3 origin, s_dual, t_dual;  // world: s(x) = (x - origin)·s_dual
  detail::Slab slab;

  // The matrix is stored column by column, with the translation in elements 12 to 14. The last row
  // is ignored, which is why MakeFrame insists on an affine matrix.
  Vec3 World(const Vec3& p) const {
    const auto& a = m.m;
    return {a[0] * p.x + a[4] * p.y + a[8] * p.z + a[12],
            a[1] * p.x + a[5] * p.y + a[9] * p.z + a[13],
            a[2] * p.x + a[6] * p.y + a[10] * p.z + a[14]};
  }
  // The duals give s = 1 along u and 0 along v, and the reverse for t, even when u and v are not
  // perpendicular. With u = (2,0,0) and v = (0,3,0), s_dual is (0.5,0,0), so x = 2 gives s = 1.
  double S(const Vec3& x) const { return Dot(Sub(x, origin), s_dual); }
  double T(const Vec3& x) const { return Dot(Sub(x, origin), t_dual); }
  bool Inside(const Vec3& x) const {
    const double s = S(x), t = T(x);
    return s >= 0 && s <= 1 && t >= 0 && t <= 1;
  }
};

// Empty string when fine, else the reason.
const char* MakeFrame(const SliceAccel::Data& d, const Mat4d& m, const CutFace& face, Frame& fr) {
  for (double v : m.m)
    if (!std::isfinite(v)) return "the mesh-to-world matrix is not finite";
  if (m(3, 0) != 0 || m(3, 1) != 0 || m(3, 2) != 0 || m(3, 3) != 1)
    return "the mesh-to-world matrix is not affine (last row must be 0 0 0 1)";
  if (!Finite(face.origin) || !Finite(face.u) || !Finite(face.v))
    return "the cutting face is not finite";
  const Vec3 cr = Cross(face.u, face.v);
  const double len = std::sqrt(Dot(cr, cr));
  // The length is the area of the parallelogram. The negated test also rejects NaN, and the finite
  // test rejects products that overflowed.
  if (!(len > 0) || !std::isfinite(len)) return "the cutting face has no area";
  const Vec3 n = Scale(cr, 1 / len);
  // A tiny but positive length can make 1 / len overflow, so the normal is checked again.
  if (!Finite(n)) return "the cutting face has no area";
  fr.m = m;
  const Vec3 col[3] = {
      {m(0, 0), m(1, 0), m(2, 0)}, {m(0, 1), m(1, 1), m(2, 1)}, {m(0, 2), m(1, 2), m(2, 2)}};
  const Vec3 t{m(0, 3), m(1, 3), m(2, 3)};
  // A negative determinant means the matrix mirrors the mesh, such as a scale of -1 along x, which
  // reverses the winding of its triangles in world space.
  fr.flip = Dot(col[0], Cross(col[1], col[2])) < 0;
  // n·(M p - origin) = (Aᵀn)·p - n·(origin - t)
  fr.plane = {Dot(col[0], n), Dot(col[1], n), Dot(col[2], n), Dot(n, Sub(face.origin, t))};
  // Finite inputs can still overflow in the products above. No matrix inverse is involved, and the
  // mapped normal need not have unit length: a uniform scale of 2 turns (0,0,1) into (0,0,2).
  if (!std::isfinite(fr.plane.nx) || !std::isfinite(fr.plane.ny) || !std::isfinite(fr.plane.nz) ||
      !std::isfinite(fr.plane.c))
    return "the cutting plane does not map into the mesh frame";
  fr.bounded = face.bounded;
  if (!face.bounded) return "";
  fr.origin = face.origin;
  fr.s_dual = Scale(Cross(face.v, n), 1 / len);
  fr.t_dual = Scale(Cross(n, face.u), 1 / len);
  if (!Finite(fr.s_dual) || !Finite(fr.t_dual)) return "the cutting face is too thin";
  const double extent =
      std::max({std::abs(d.box_min.x), std::abs(d.box_min.y), std::abs(d.box_min.z),
                std::abs(d.box_max.x), std::abs(d.box_max.y), std::abs(d.box_max.z)});
  // Rewrites a face coordinate as a function of mesh points, s(M p) = w·p + c, so boxes can be
  // tested without being transformed. The margin grows with the size of the terms: w = (0.5,0,0),
  // c = 0 and extent 2 give 1e-9 * (1 + 0 + 1) = 2e-9.
  const auto lin = [&](const Vec3& dual, Vec3& w, double& c, double& margin) {
    w = {Dot(col[0], dual), Dot(col[1], dual), Dot(col[2], dual)};
    c = Dot(Sub(t, face.origin), dual);
    // Only decides which boxes are skipped; clipping is exact in the world frame.
    margin = 1e-9 * (1 + std::abs(c) + (std::abs(w.x) + std::abs(w.y) + std::abs(w.z)) * extent);
  };
  lin(fr.s_dual, fr.slab.s_n, fr.slab.s_c, fr.slab.s_margin);
  lin(fr.t_dual, fr.slab.t_n, fr.slab.t_c, fr.slab.t_margin);
  return "";
}

// The chain's key and the piece's position within that chain; Finish sorts on the pair, so the
// pieces of one chain come out in the order Clip met them.
struct Piece {
  std::uint32_t key;
  std::uint32_t index;
  Polyline line;
};

// Cuts a world polyline to the face: pieces inside, in the polyline's order.
void Clip(const Frame& fr, Polyline&& pl, std::uint32_t key, std::vector<Piece>& out) {
  const std::vector<Vec3>& q = pl.points;
  const std::size_t n = q.size();
  std::vector<double> s(n), t(n);
  bool all_inside = true;
  for (std::size_t i = 0; i < n; ++i) {
    s[i] = fr.S(q[i]);
    t[i] = fr.T(q[i]);
    all_inside = all_inside && s[i] >= 0 && s[i] <= 1 && t[i] >= 0 && t[i] <= 1;
  }
  // The face is convex, so if all points are inside, the segments between them are too. The line
  // passes through whole and keeps its closed flag; pieces made further down are open.
  if (all_inside) {
    out.push_back({key, 0, std::move(pl)});
    return;
  }
  std::vector<Polyline> pieces;
  bool open_piece = false;
  bool first_from_start = false;
  // A closed line has one more segment, from the last point back to the first. An open one needs
  // at least one point here, or n - 1 would wrap around; Finish passes lines of two or more.
  const std::size_t segs = pl.closed ? n : n - 1;
  for (std::size_t i = 0; i < segs; ++i) {
    const std::size_t j = (i + 1) % n;
    // The part of the segment inside the face, as fractions of the way from q[i] to q[j]; each
    // bound can only narrow it.
    double lo = 0, hi = 1;
    // Liang-Barsky against 0 <= s <= 1 and 0 <= t <= 1.
    const auto limit = [&](double a, double b) {
      const double da = b - a;
      for (const double bound : {0.0, 1.0}) {
        const bool lower = bound == 0.0;
        // lower: a + x·da >= 0; upper: a + x·da <= 1
        const double num = lower ? -a : 1 - a;
        // The segment runs parallel to this bound: it is either wholly on the right side, or hi =
        // -1 makes the range empty.
        if (da == 0) {
          if (lower ? a < 0 : a > 1) hi = -1;
          continue;
        }
        const double x = num / da;
        // Moving towards the inside of a bound raises lo, moving out lowers hi. From a = -0.5 to b
        // = 1.5, da is 2: the lower bound gives lo = 0.25 and the upper one hi = 0.75.
        if ((da > 0) == lower) {
          lo = std::max(lo, x);
        } else {
          hi = std::min(hi, x);
        }
      }
    };
    limit(s[i], s[j]);
    limit(t[i], t[j]);
    if (lo > hi) {
      open_piece = false;
      continue;
    }
    // Ends that are not cut return the stored point itself rather than an interpolated one, so
    // neighbouring segments share identical coordinates and Same can recognise them.
    const auto at = [&](double x) -> Vec3 {
      if (x <= 0) return q[i];
      if (x >= 1) return q[j];
      return {q[i].x + x * (q[j].x - q[i].x), q[i].y + x * (q[j].y - q[i].y),
              q[i].z + x * (q[j].z - q[i].z)};
    };
    // The current piece continues only if the previous segment reached its end inside the face and
    // this one is inside from its start; otherwise a new piece begins.
    if (!(open_piece && lo <= 0)) {
      pieces.emplace_back();
      pieces.back().points.push_back(at(lo));
      if (i == 0 && lo <= 0) first_from_start = true;
    }
    Polyline& cur = pieces.back();
    const Vec3 e = at(hi);
    if (!Same(e, cur.points.back())) cur.points.push_back(e);
    open_piece = hi >= 1;
  }
  // A closed loop that starts inside: its last piece runs on into its first.
  if (pl.closed && open_piece && first_from_start && pieces.size() > 1) {
    // The last piece ends at q[0] and the first begins there, so the shared point is skipped:
    // [q0..a] and [b..q0] become [b..q0..a]. With a single piece both references would name the
    // same line, hence the size test.
    Polyline& last = pieces.back();
    const Polyline& first = pieces.front();
    last.points.insert(last.points.end(), first.points.begin() + 1, first.points.end());
    pieces.erase(pieces.begin());
  }
  std::uint32_t index = 0;
  // A piece that only touches the face in one point is dropped, and the index counts just the
  // pieces kept.
  for (Polyline& p : pieces)
    if (p.points.size() >= 2) out.push_back({key, index++, std::move(p)});
}

SliceResult Finish(const SliceAccel::Data& d, const Frame& fr, ChainSet& cs,
                   const SliceOptions& options) {
  SliceResult res;
  std::vector<Piece> pieces;
  std::vector<Vec3> points;
  bool finite = true;
  for (const Chain& c : cs.chains) {
    const Vec3* p = cs.points.data() + c.first;
    Polyline pl;
    pl.closed = c.closed;
    pl.points.reserve(c.count);
    for (std::size_t i = 0; i < c.count; ++i) {
      const Vec3 w = fr.World(p[i]);
      finite = finite && Finite(w);
      // Distinct mesh points can land on the same world point after rounding or under a flattening
      // matrix; repeats in a row are dropped.
      if (pl.points.empty() || !Same(w, pl.points.back())) pl.points.push_back(w);
    }
    // The closing segment is implied, so a last point equal to the first would add a segment of
    // zero length.
    if (c.closed)
      while (pl.points.size() > 1 && Same(pl.points.back(), pl.points.front()))
        pl.points.pop_back();
    if (pl.points.size() == 1) {
      // The whole chain shrank to one point in world space, so it counts as an isolated point or
      // is left out.
      if (options.isolated_points) points.push_back(pl.points.front());
      continue;
    }
    if (pl.points.empty()) continue;
    if (fr.bounded) {
      Clip(fr, std::move(pl), c.key, pieces);
    } else {
      pieces.push_back({c.key, 0, std::move(pl)});
    }
  }
  if (options.isolated_points && !cs.touch.empty()) {
    // Sorting brings the records of one vertex together for the grouping below. A single
    // disqualified record rules the vertex out, whatever its other records say.
    std::sort(cs.touch.begin(), cs.touch.end());
    for (std::size_t i = 0; i < cs.touch.size();) {
      std::size_t j = i;
      bool disq = false;
      for (; j < cs.touch.size() && cs.touch[j].vertex == cs.touch[i].vertex; ++j)
        disq = disq || cs.touch[j].disqualified;
      if (!disq) {
        const Vec3 w = fr.World(d.vertices[cs.touch[i].vertex]);
        finite = finite && Finite(w);
        points.push_back(w);
      }
      i = j;
    }
  }
  // Must come before the sorts: NaN coordinates would break the ordering that Less has to provide.
  // One bad point fails the whole section, and the result goes back without any geometry.
  if (!finite) {
    res.status = Status::kInvalidInput;
    res.message = "the mesh-to-world matrix sends the section out of the finite range";
    return res;
  }
  // Clip has only handled the polylines; the points still need their own test against the face,
  // whose border counts as inside.
  if (fr.bounded)
    points.erase(
        std::remove_if(points.begin(), points.end(), [&](const Vec3& x) { return !fr.Inside(x); }),
        points.end());
  // Equal points become neighbours, so unique removes every repeat, including a collapsed chain
  // that coincides with a touched vertex.
  std::sort(points.begin(), points.end(), Less);
  points.erase(std::unique(points.begin(), points.end(), Same), points.end());
  res.points = std::move(points);

  std::sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) {
    return a.key != b.key ? a.key < b.key : a.index < b.index;
  });
  res.polylines.reserve(pieces.size());
  for (Piece& pc : pieces) res.polylines.push_back(std::move(pc.line));
  return res;
}

// Runs cut(res), turning whatever it throws into a status: no exception leaves the slicer.
template <class Cut>
SliceResult Guarded(const Cut& cut) {
  SliceResult res;
  try {
    return cut(res);
  } catch (const std::bad_alloc&) {
    // Drops whatever the cut had written before it threw, so a failure never carries a partial
    // section.
    res = {};
    res.status = Status::kOutOfMemory;
    res.message = "not enough memory for the section";
  } catch (const std::exception& e) {
    res = {};
    res.status = Status::kInternalError;
    res.message = e.what();
  } catch (...) {
    res = {};
    res.status = Status::kInternalError;
    res.message = "unknown failure in the slicer";
  }
  return res;
}

SliceResult SliceOne(const SliceAccel& accel, const Mat4d& m, const CutFace& face,
                     const SliceOptions& options) {
  return Guarded([&](SliceResult& res) {
    const SliceAccel::Data& d = accel.Internals();
    Frame fr;
    const char* why = MakeFrame(d, m, face, fr);
    if (*why) {
      res.status = Status::kInvalidInput;
      res.message = why;
      return res;
    }
    // Tested after the frame, so a bad matrix or face is reported even when the mesh is empty.
    if (d.tris.empty()) return res;
    // One set per thread, kept between calls: on entry to CutChains it can still hold what the
    // previous section left behind.
    thread_local ChainSet cs;
    // The join tolerance is a fraction of this size, in mesh units. A box of 3 x 4 x 0 has a
    // diagonal of 5, so 0.001 allows gaps of 0.005. Under SliceScan the box covers just the
    // crossed triangles; a positive join_size makes the tolerance independent of it.
    double size = options.join_size;
    if (!(size > 0) || !std::isfinite(size)) {
      const Vec3 diag = Sub(d.box_max, d.box_min);
      size = std::sqrt(Dot(diag, diag));
    }
    detail::CutChains(d, fr.plane, fr.flip, fr.bounded ? &fr.slab : nullptr,
                      options.isolated_points, options.join_tolerance * size, cs);
    return Finish(d, fr, cs, options);
  });
}

}  // namespace

// The edges need not be perpendicular and their lengths count: the face spans s and t from 0 to 1
// along u and v. MakeFrame does the checking, not this function.
CutFace CutFace::Rectangle(const Vec3& corner, const Vec3& u, const Vec3& v) {
  return {corner, u, v, true};
}

CutFace CutFace::Plane(const Vec3& point, const Vec3& normal) {
  // Any in-plane pair with u × v along the normal; a zero normal gives a face without area.
  const double ax = std::abs(normal.x), ay = std::abs(normal.y), az = std::abs(normal.z);
  // The axis where the normal is smallest is far from parallel to it, so the cross product cannot
  // nearly vanish. For (0,0,5) the x axis is taken, giving u = (0,-1,0), v = (1,0,0) and u × v =
  // (0,0,1).
  const Vec3 helper =
      ax <= ay && ax <= az ? Vec3{1, 0, 0} : (ay <= az ? Vec3{0, 1, 0} : Vec3{0, 0, 1});
  Vec3 u = Cross(helper, normal);
  const double lu = std::sqrt(Dot(u, u));
  // A zero or overflowing length leaves the vector unscaled rather than dividing by it; MakeFrame
  // then rejects the face.
  if (lu > 0 && std::isfinite(lu)) u = Scale(u, 1 / lu);
  const double ln = std::sqrt(Dot(normal, normal));
  const Vec3 nn = ln > 0 && std::isfinite(ln) ? Scale(normal, 1 / ln) : normal;
  const Vec3 v = Cross(nn, u);
  return {point, u, v, false};
}

SliceResult Slice(const SliceAccel& accel, const Mat4d& mesh_to_world, const CutFace& face,
                  const SliceOptions& options) {
  return SliceOne(accel, mesh_to_world, face, options);
}

namespace {

// The triangles of mesh that the plane meets (a corner at or below it and one at or above: the
// walk's crossed triangles and touch candidates), as a small mesh in input order whose vertices
// keep their input order.
Mesh Crossed(const Mesh& mesh, const detail::PlaneFn& f, int threads, std::vector<double>& pos,
             std::vector<std::uint32_t>& idx) {
  const std::size_t nv = mesh.positions.size() / 3, nt = mesh.indices.size() / 3;
  const double* p = mesh.positions.data();
  const std::uint32_t* in = mesh.indices.data();
  // Per vertex: bit 0 at or below the plane, bit 1 at or above, 0 unusable.
  detail::Buffer<std::uint8_t> side(nv);
  detail::ParallelFor(nv, 1 << 15, threads, [&](std::size_t b, std::size_t e) {
    for (std::size_t i = b; i < e; ++i) {
      const Vec3 v{p[3 * i], p[3 * i + 1], p[3 * i + 2]};
      // Written as a negated test so that NaN also counts as unusable.
      if (!(std::abs(v.x) <= detail::kMaxCoordinate && std::abs(v.y) <= detail::kMaxCoordinate &&
            std::abs(v.z) <= detail::kMaxCoordinate)) {
        side[i] = 0;
        continue;
      }
      const double d = f(v);
      // A vertex exactly on the plane sets both bits, so a triangle that merely touches the plane
      // there passes the test below.
      side[i] = static_cast<std::uint8_t>((d <= 0 ? 1 : 0) | (d >= 0 ? 2 : 0));
    }
  });
  const std::size_t chunk = 1 << 16, chunks = (nt + chunk - 1) / chunk;
  // Each chunk writes to its own list, and the lists are read back in chunk order, so the
  // triangles keep their input order whatever the thread count.
  std::vector<std::vector<std::uint32_t>> found(chunks);
  detail::ParallelFor(chunks, 1, threads, [&](std::size_t b, std::size_t e) {
    for (std::size_t c = b; c < e; ++c)
      for (std::size_t t = c * chunk; t < std::min(nt, (c + 1) * chunk); ++t) {
        const std::uint32_t a = in[3 * t], b2 = in[3 * t + 1], c2 = in[3 * t + 2];
        // Has to come before side is read, which has only nv entries.
        if (a >= nv || b2 >= nv || c2 >= nv) continue;
        const std::uint8_t sa = side[a], sb = side[b2], sc = side[c2];
        if (sa == 0 || sb == 0 || sc == 0) continue;
        // The corners together must cover both sides: 1, 1, 2 combine to 3 and are kept, while 1,
        // 1, 1 lie wholly below and are not.
        if (((sa | sb | sc) & 1) && ((sa | sb | sc) & 2)) found[c].push_back(std::uint32_t(t));
      }
  });
  std::vector<std::uint32_t> verts;
  std::size_t count = 0;
  for (const auto& fc : found) count += fc.size();
  verts.reserve(3 * count);
  for (const auto& fc : found)
    for (std::uint32_t t : fc) verts.insert(verts.end(), in + 3 * std::size_t{t}, in + 3 * t + 3);
  // Taken before the sort, since idx needs the corners in triangle order. A triangle (7,2,9)
  // leaves verts as {2,7,9} and is renumbered to (1,0,2) by its positions there.
  idx = verts;
  std::sort(verts.begin(), verts.end());
  verts.erase(std::unique(verts.begin(), verts.end()), verts.end());
  pos.resize(3 * verts.size());
  for (std::size_t i = 0; i < verts.size(); ++i)
    for (std::size_t k = 0; k < 3; ++k) pos[3 * i + k] = p[3 * std::size_t{verts[i]} + k];
  for (std::uint32_t& v : idx)
    v = static_cast<std::uint32_t>(std::lower_bound(verts.begin(), verts.end(), v) - verts.begin());
  return {pos, idx, mesh.welded};
}

}  // namespace

SliceResult SliceScan(const Mesh& mesh, const Mat4d& mesh_to_world, const CutFace& face,
                      const SliceOptions& options, int max_threads) {
  return Guarded([&](SliceResult& res) {
    if (mesh.positions.size() % 3 != 0 || mesh.indices.size() % 3 != 0) {
      res.status = Status::kInvalidInput;
      res.message = "the position and index arrays must hold whole triples";
      return res;
    }
    // The plane in the mesh frame, checked as Slice checks it.
    const SliceAccel::Data none;
    Frame fr;
    if (const char* why = MakeFrame(none, mesh_to_world, face, fr); *why) {
      res.status = Status::kInvalidInput;
      res.message = why;
      return res;
    }
    // Declared outside Crossed so that the arrays behind the small mesh live through the build.
    std::vector<double> pos;
    std::vector<std::uint32_t> idx;
    const Mesh part = Crossed(mesh, fr.plane, max_threads, pos, idx);
    if (idx.empty()) return res;
    BuildOptions build;
    // The thread limit given by the caller applies to the scan over the full mesh; the build of
    // the small part stays on one thread.
    build.max_threads = 1;
    const auto accel = SliceAccel::Build(part, build);
    // A failed build returns an empty structure, which would slice to an empty section and hide
    // the failure, so its report is passed on first.
    if (accel->Report().status != Status::kOk) {
      res.status = accel->Report().status;
      res.message = accel->Report().message;
      return res;
    }
    return SliceOne(*accel, mesh_to_world, face, options);
  });
}

namespace {

template <class JobAt>
std::vector<SliceResult> RunJobs(std::size_t count, const JobAt& job_at,
                                 const SliceOptions& options, int max_threads) {
  // Each job writes only its own slot, so no lock is needed and result i belongs to job i.
  std::vector<SliceResult> out(count);
  try {
    detail::ParallelFor(count, 1, max_threads, [&](std::size_t b, std::size_t e) {
      for (std::size_t i = b; i < e; ++i) {
        const auto [accel, m, face] = job_at(i);
        // A job without a structure keeps its default-constructed result.
        if (accel) out[i] = SliceOne(*accel, *m, *face, options);
      }
    });
  } catch (...) {
    // SliceOne catches its own faults: only the thread pool can get here.
    for (SliceResult& r : out) {
      // Results that were already finished are overwritten too, so the caller does not get a
      // mixture of sections and slots that never ran.
      r = {};
      r.status = Status::kInternalError;
      r.message = "the slicer's thread pool failed";
    }
  }
  return out;
}

}  // namespace

std::vector<SliceResult> SliceMany(std::span<const SliceJob> jobs, const SliceOptions& options,
                                   int max_threads) {
  return RunJobs(
      jobs.size(),
      [&](std::size_t i) {
        // The matrix and face are passed by address, not copied; the caller's jobs must stay in
        // place until the call returns.
        return std::tuple(jobs[i].accel, &jobs[i].mesh_to_world, &jobs[i].face);
      },
      options, max_threads);
}

std::vector<SliceResult> SliceMany(const SliceAccel& accel, const Mat4d& mesh_to_world,
                                   std::span<const CutFace> faces, const SliceOptions& options,
                                   int max_threads) {
  return RunJobs(
      faces.size(), [&](std::size_t i) { return std::tuple(&accel, &mesh_to_world, &faces[i]); },
      options, max_threads);
}

}  // namespace nuv::slicer
