// The projection pipeline: vertices to image space, facing per triangle, feature segments for the
// view, occluders, visibility, chains.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <new>

#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include "mesh_data.h"
#include "nuv/hlr/hlr.h"
#include "parallel.h"
#include "scene.h"

namespace nuv::hlr {
namespace {

using detail::EdgeRecord;
using detail::kNone;
using detail::MeshData;
using detail::Occluder;
using detail::Segment;

double Dot(const Vec3& a, const Vec3& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec3 Cross(const Vec3& a, const Vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
Vec3 Scale(const Vec3& a, double s) {
  return {a.x * s, a.y * s, a.z * s};
}
Vec3 Sub(const Vec3& a, const Vec3& b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
double Norm(const Vec3& a) {
  return std::hypot(a.x, a.y, a.z);
}
bool Finite(const Vec3& a) {
  return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z);
}

// Matrices are stored by columns, so the translation sits in m[12], m[13] and m[14]: row 1, column
// 3 reads m[13].
double MatrixAt(const Matrix4& m, int row, int col) {
  return m[4 * col + row];
}

// Determinant of the upper-left 3x3 block. AddBody uses its size to reject placements that flatten
// a body, and BuildOccluders uses its sign, negative for a mirroring placement.
double Determinant3(const Matrix4& m) {
  const Vec3 c0{m[0], m[1], m[2]}, c1{m[4], m[5], m[6]}, c2{m[8], m[9], m[10]};
  return Dot(c0, Cross(c1, c2));
}

// Returns an empty string when the frame is usable. Finiteness is tested first because a NaN would
// make the "greater than tolerance" tests below false and so pass them.
std::string CheckProjection(const Projection& p) {
  if (!Finite(p.origin) || !Finite(p.u) || !Finite(p.v) || !Finite(p.w)) {
    return "the projection frame is not finite";
  }
  const double tol = 1e-9;
  for (const Vec3* a : {&p.u, &p.v, &p.w}) {
    // This also catches the all-zero axes that MakeFrame returns for an unusable normal, whose
    // length is 0 instead of 1.
    if (std::fabs(Norm(*a) - 1.0) > tol) return "the projection frame is not orthonormal";
  }
  if (std::fabs(Dot(p.u, p.v)) > tol || std::fabs(Dot(p.u, p.w)) > tol ||
      std::fabs(Dot(p.v, p.w)) > tol) {
    return "the projection frame is not orthonormal";
  }
  // With unit, mutually perpendicular axes this product is close to +1 or -1, so its sign alone
  // settles the handedness.
  if (Dot(Cross(p.u, p.v), p.w) <= 0.0) return "the projection frame is not right-handed";
  if (p.perspective) {
    if (!Finite(p.eye)) return "the eye point is not finite";
    // This height of the eye above the plane becomes s_, the factor of each perspective division,
    // so it must be strictly positive. The negated form also rejects a NaN.
    if (!(Dot(Sub(p.eye, p.origin), p.w) > 0.0)) {
      return "the eye point is not on the viewer's side of the plane";
    }
  }
  return {};
}

// Starts inside out, so the first point added sets both ends and merging an empty box changes
// nothing. maxAbs keeps the largest coordinate magnitude, from which the rounding part of the
// tolerances is derived.
struct Bounds {
  double lo[3] = {DBL_MAX, DBL_MAX, DBL_MAX};
  double hi[3] = {-DBL_MAX, -DBL_MAX, -DBL_MAX};
  double maxAbs = 0.0;
  void Add(const double* p) {
    for (int a = 0; a < 3; ++a) {
      lo[a] = std::min(lo[a], p[a]);
      hi[a] = std::max(hi[a], p[a]);
      maxAbs = std::max(maxAbs, std::fabs(p[a]));
    }
  }
  void Merge(const Bounds& o) {
    for (int a = 0; a < 3; ++a) {
      lo[a] = std::min(lo[a], o.lo[a]);
      hi[a] = std::max(hi[a], o.hi[a]);
    }
    maxAbs = std::max(maxAbs, o.maxAbs);
  }
  // One axis is enough, since Add updates all three together.
  bool Empty() const { return lo[0] > hi[0]; }
  // With axes = 2 this is the diagonal in the image plane, with 3 it includes depth. An empty box
  // gives 0 rather than an overflowed difference.
  double Diagonal(int axes) const {
    if (Empty()) return 0.0;
    double s = 0.0;
    for (int a = 0; a < axes; ++a) s += (hi[a] - lo[a]) * (hi[a] - lo[a]);
    return std::sqrt(s);
  }
};

// Bounds of the points i of [0, n) for which keep(i) holds; min and max do not depend on the
// order of reduction.
template <class Keep>
Bounds ReduceBounds(const double* xyz, std::size_t n, Keep&& keep) {
  // Rounded up, so kChunk + 1 points make two chunks. With no points there are no parts and the
  // result stays empty.
  const std::size_t chunks = (n + detail::kChunk - 1) / detail::kChunk;
  // Each chunk fills its own box, so the workers need no lock.
  std::vector<Bounds> parts(chunks);
  detail::ForChunks(n, detail::kChunk, [&](std::size_t b, std::size_t e, std::size_t c) {
    for (std::size_t i = b; i < e; ++i) {
      if (keep(i)) parts[c].Add(xyz + 3 * i);
    }
  });
  Bounds all;
  for (const Bounds& p : parts) all.Merge(p);
  return all;
}

// Working state of a single computation. It keeps references to the bodies, projection and
// options, which must outlive it. Run is meant for one call per object, because segments_ and
// occluders_ are appended to and scaleAbs_ only grows.
class Pipeline {
 public:
  struct Body {
    const MeshData* mesh;
    const Matrix4* matrix;
  };

  Pipeline(const std::vector<Body>& bodies, const Projection& projection,
           const ComputeOptions& options)
      : bodies_(bodies), p_(projection), options_(options) {}

  // The order of the stages matters. ToView finds scaleAbs_, which ToImage and Facing turn into
  // tolerances; BuildSegments needs the facing flags and tol_; BuildOccluders needs the segments
  // to know which region counts, and may move image_, so visibility comes after it.
  void Run(Result& result) {
    const std::size_t nb = bodies_.size();
    result.bodies.assign(nb, {});
    // Running totals: body b owns the scene-wide ids from base[b] up to, but not including, base[b
    // + 1]. Bodies of 8 and 5 vertices give 0, 8, 13, so vertex 2 of the second body is vertex 10
    // of the scene.
    vertexBase_.assign(nb + 1, 0);
    triangleBase_.assign(nb + 1, 0);
    for (std::size_t b = 0; b < nb; ++b) {
      vertexBase_[b + 1] = vertexBase_[b] + bodies_[b].mesh->xyz.size() / 3;
      triangleBase_[b + 1] = triangleBase_[b] + bodies_[b].mesh->tris.size() / 3;
    }
    // Scene-wide ids are held in 32 bits and kNone marks an absent one, so the totals must stay
    // below it.
    if (vertexBase_[nb] >= kNone || triangleBase_[nb] >= kNone) {
      result.status = Status::kInvalidInput;
      result.reason = "the scene is too large (more than 2^32 vertices or triangles)";
      return;
    }
    ToView();
    // Keeps the product of two view coordinates finite: 1e150 squared is 1e300, under the largest
    // double of about 1.8e308. The negated form would also stop on a NaN.
    if (!(scaleAbs_ <= 1e150)) {
      result.status = Status::kInvalidInput;
      result.reason = "coordinates too large once the bodies are placed in the view";
      return;
    }
    ToImage();
    Facing();
    BuildSegments();
    BuildOccluders();
    result.occluderCount = occluders_.size();
    const detail::Visibility visibility =
        detail::ComputeVisibility(segments_, occluders_, image_, tol_);

    const detail::PlaneFrame frame{{p_.origin.x, p_.origin.y, p_.origin.z},
                                   {p_.u.x, p_.u.y, p_.u.z},
                                   {p_.v.x, p_.v.y, p_.v.z}};
    // Each task handles the segment range of one body and fills that body's result. Coincident
    // lines are therefore merged within a body only; two bodies that share a line both keep it.
    tbb::parallel_for(std::size_t{0}, nb, [&](std::size_t b) {
      BodyResult& out = result.bodies[b];
      for (std::size_t i = segmentBase_[b]; i < segmentBase_[b + 1]; ++i) {
        // Counted before visibility is applied, so hidden edges and edges seen end-on are
        // included.
        ++out.featureEdges[static_cast<std::size_t>(segments_[i].kind)];
      }
      // A visible stretch is drawn once, whatever edges of the body lie on it.
      const detail::Visibility drawn =
          detail::RemoveCoincident(segments_, segmentBase_[b], segmentBase_[b + 1], visibility,
                                   tol_.minLength, tol_.minLength);
      detail::ChainBody(segments_, segmentBase_[b], segmentBase_[b + 1],
                        static_cast<std::uint32_t>(vertexBase_[b]),
                        static_cast<std::uint32_t>(vertexBase_[b + 1]), visibility, drawn, frame,
                        options_.collectHidden, out);
    });
  }

 private:
  // View coordinates: along U, V and W from the plane origin.
  void ToView() {
    // Placement and view frame are combined into one 3x4 matrix per body, so each vertex needs a
    // single transform.
    const std::size_t nv = vertexBase_.back();
    view_.resize(3 * nv);
    const Vec3 rows[3] = {p_.u, p_.v, p_.w};
    for (std::size_t b = 0; b < bodies_.size(); ++b) {
      const Matrix4& m = *bodies_[b].matrix;
      double a[3][4];
      for (int i = 0; i < 3; ++i) {
        const double r[3] = {rows[i].x, rows[i].y, rows[i].z};
        for (int c = 0; c < 3; ++c) {
          a[i][c] = r[0] * MatrixAt(m, 0, c) + r[1] * MatrixAt(m, 1, c) + r[2] * MatrixAt(m, 2, c);
        }
        // The plane origin is taken off the translation before the products, so large offsets
        // cancel once per body and not at each vertex. A translation of 1000002 along x with the
        // origin at 1000000 leaves 2.
        a[i][3] = r[0] * (MatrixAt(m, 0, 3) - p_.origin.x) +
                  r[1] * (MatrixAt(m, 1, 3) - p_.origin.y) +
                  r[2] * (MatrixAt(m, 2, 3) - p_.origin.z);
        // Magnitude of the terms summed for a view coordinate: the scale of its rounding.
        const double bound = (std::fabs(a[i][0]) + std::fabs(a[i][1]) + std::fabs(a[i][2])) *
                                 bodies_[b].mesh->maxAbs +
                             std::fabs(a[i][3]);
        scaleAbs_ = std::max(scaleAbs_, bound);
      }
      // The origin must count separately: when it equals the translation, the subtraction above
      // leaves 0 in a[i][3] and hides how large the rounded terms were.
      scaleAbs_ = std::max(
          {scaleAbs_, std::fabs(p_.origin.x), std::fabs(p_.origin.y), std::fabs(p_.origin.z)});
      if (p_.perspective) {
        scaleAbs_ =
            std::max({scaleAbs_, std::fabs(p_.eye.x), std::fabs(p_.eye.y), std::fabs(p_.eye.z)});
      }
      const double* pos = bodies_[b].mesh->xyz.data();
      double* out = view_.data() + 3 * vertexBase_[b];
      detail::ForEach(vertexBase_[b + 1] - vertexBase_[b], [&](std::size_t i) {
        const double* q = pos + 3 * i;
        for (int k = 0; k < 3; ++k) {
          out[3 * i + k] = a[k][0] * q[0] + a[k][1] * q[1] + a[k][2] * q[2] + a[k][3];
        }
      });
    }
  }

  // Image coordinates and tolerances. A perspective view maps (x, y, d) with distance
  // z = s - d from the eye to x' = ex + (x - ex) s / z, y' likewise, d' = s (s / z - 1):
  // lines stay lines, planes stay planes and depth order along each ray is kept.
  void ToImage() {
    // Sets image_, front_ and tol_, which the later stages read. scaleAbs_ must be final by now.
    const std::size_t nv = vertexBase_.back();
    const Bounds viewBounds = ReduceBounds(view_.data(), nv, [](std::size_t) { return true; });
    if (!p_.perspective) {
      // A parallel view needs no second array: view coordinates are image coordinates. view_ must
      // not be resized from here on, or image_ would dangle.
      image_ = view_.data();
      front_.assign(nv, 1);
    } else {
      const Vec3 e = Sub(p_.eye, p_.origin);
      eu_ = Dot(e, p_.u);
      ev_ = Dot(e, p_.v);
      s_ = Dot(e, p_.w);
      // Nearest distance from the eye that is still projected. The second term keeps it positive
      // even for a scene without extent, so divisions by the distance stay bounded. With a
      // diagonal of 10 and s_ = 100 it is max(0.001, 0.0000001) = 0.001.
      zNear_ = std::max(1e-4 * viewBounds.Diagonal(3), 1e-9 * s_);
      projected_.resize(3 * nv);
      front_.assign(nv, 0);
      detail::ForEach(nv, [&](std::size_t i) {
        const double* q = view_.data() + 3 * i;
        const double z = s_ - q[2];
        // Such a vertex keeps front_ = 0 and zeros as image coordinates, which must not be used as
        // a position. Segments and triangles that reach it are clipped in view space instead.
        if (z < zNear_) return;
        front_[i] = 1;
        Project(q, projected_.data() + 3 * i);
      });
      image_ = projected_.data();
    }
    // Vertices that were not projected hold zeros, which would falsely stretch the bounds toward
    // the image origin.
    const Bounds imageBounds =
        p_.perspective ? ReduceBounds(image_, nv, [&](std::size_t i) { return front_[i] != 0; })
                       : viewBounds;
    const double extent = imageBounds.Diagonal(3);
    const double scale = std::max(scaleAbs_, imageBounds.maxAbs);
    // The first term follows the size of the drawing, the second the rounding of its coordinates.
    // An extent of 1 at a scale of 1e6 gives 1e-10 + 1.4e-8, so far from the origin rounding
    // decides.
    tol_.image = 1e-10 * extent + 64.0 * DBL_EPSILON * scale;
    tol_.depth = tol_.image;
    // A minimum length of 0 means automatic: a diagonal of 100 gives 1e-5.
    const double minLength =
        options_.minimumLength > 0.0 ? options_.minimumLength : 1e-7 * imageBounds.Diagonal(2);
    // A shorter length asked for by the caller is raised, so that no stretch within the noise
    // counts as drawable.
    tol_.minLength = std::max(minLength, 16.0 * tol_.image);
  }

  // The caller must ensure that q lies at least zNear_ from the eye. Points of depth 0 keep their
  // place, since f is 1. With eu_ = 0 and s_ = 10, a point at x = 2 and depth 5 has f = 2 and
  // lands at x = 4 with depth 10.
  void Project(const double* q, double* out) const {
    const double f = s_ / (s_ - q[2]);
    out[0] = eu_ + (q[0] - eu_) * f;
    out[1] = ev_ + (q[1] - ev_) * f;
    out[2] = s_ * (f - 1.0);
  }

  // Per triangle: 1 when its winding normal points toward the viewer, beyond rounding noise.
  void Facing() {
    const std::size_t nt = triangleBase_.back();
    facing_.assign(nt, 0);
    const double noise = 8.0 * DBL_EPSILON * scaleAbs_;
    for (std::size_t b = 0; b < bodies_.size(); ++b) {
      const std::uint32_t* tri = bodies_[b].mesh->tris.data();
      const std::size_t vb = vertexBase_[b];
      std::uint8_t* out = facing_.data() + triangleBase_[b];
      detail::ForEach(triangleBase_[b + 1] - triangleBase_[b], [&](std::size_t t) {
        const double* p0 = view_.data() + 3 * (vb + tri[3 * t]);
        const double* p1 = view_.data() + 3 * (vb + tri[3 * t + 1]);
        const double* p2 = view_.data() + 3 * (vb + tri[3 * t + 2]);
        const double a[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
        const double c[3] = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
        if (!p_.perspective) {
          const double xy = a[0] * c[1];
          const double yx = a[1] * c[0];
          // The first term covers the rounding of the two products, the second the error in the
          // coordinates, which grows with the edge lengths. Edge-on and zero-area triangles fall
          // within it and get 0, the same as triangles turned away.
          const double tolerance =
              1e-12 * (std::fabs(xy) + std::fabs(yx)) +
              noise * (std::fabs(a[0]) + std::fabs(a[1]) + std::fabs(c[0]) + std::fabs(c[1]));
          out[t] = (xy - yx) > tolerance ? 1 : 0;
        } else {
          const double n[3] = {a[1] * c[2] - a[2] * c[1], a[2] * c[0] - a[0] * c[2],
                               a[0] * c[1] - a[1] * c[0]};
          // In perspective the line of sight differs per triangle, so the normal is compared with
          // the direction from a corner to the eye. View coordinates are used because they exist
          // for vertices behind the near plane too.
          const double e[3] = {eu_ - p0[0], ev_ - p0[1], s_ - p0[2]};
          const double dot = n[0] * e[0] + n[1] * e[1] + n[2] * e[2];
          auto norm = [](const double* x) {
            return std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]);
          };
          const double el = norm(e);
          const double tolerance = 1e-12 * norm(n) * el + noise * (norm(a) + norm(c)) * el;
          out[t] = dot > tolerance ? 1 : 0;
        }
      });
    }
  }

  // Segments are stored body by body, features before silhouettes, so segmentBase_ delimits one
  // contiguous range per body. Run passes these ranges on, and RemoveCoincident breaks ties by the
  // index assigned here.
  void BuildSegments() {
    segmentBase_.assign(bodies_.size() + 1, 0);
    deflection_.assign(bodies_.size(), 0.0);
    for (std::size_t b = 0; b < bodies_.size(); ++b) {
      const Matrix4& m = *bodies_[b].matrix;
      // The mesh deflection is in the mesh's own units. It grows with the longest matrix column,
      // so a placement scaling by 1, 1 and 3 triples it.
      const double scale = std::max({std::hypot(m[0], m[1], m[2]), std::hypot(m[4], m[5], m[6]),
                                     std::hypot(m[8], m[9], m[10])});
      deflection_[b] = bodies_[b].mesh->deflection * scale;
    }
    for (std::size_t b = 0; b < bodies_.size(); ++b) {
      const MeshData& m = *bodies_[b].mesh;
      const std::uint8_t* facing = facing_.data() + triangleBase_[b];
      std::vector<Segment> features = detail::Gather<Segment>(
          m.features.size(), detail::kChunk,
          [&](std::size_t i, std::vector<Segment>& out) {
            out.push_back(MakeSegment(b, m.features[i], m.features[i].kind));
          },
          1);
      std::vector<Segment> silhouettes = detail::Gather<Segment>(
          m.smooth.size(), 1, [&](std::size_t c, std::vector<Segment>& out) {
            // Both triangle ids are used without a test for kNone, so edges listed as smooth must
            // have two triangles.
            for (const EdgeRecord& e : m.smooth[c]) {
              // Windings that disagree along the edge swap the meaning of facing on one side.
              if ((facing[e.t0] != facing[e.t1]) != e.flipped) {
                out.push_back(MakeSegment(b, e, EdgeKind::kSilhouette));
                // Both neighbours must be edge-on. The flag widens the reach within which
                // RemoveCoincident lets another line replace this one.
                out.back().edgeOn = EdgeOn(b, e.t0) && EdgeOn(b, e.t1);
              }
            }
          });
      segments_.insert(segments_.end(), features.begin(), features.end());
      segments_.insert(segments_.end(), silhouettes.begin(), silhouettes.end());
      segmentBase_[b + 1] = segments_.size();
    }
  }

  // The triangle's normal is within about 3 degrees of the image plane (parallel views only).
  bool EdgeOn(std::size_t b, std::uint32_t t) const {
    if (p_.perspective) return false;
    const std::uint32_t* tri = bodies_[b].mesh->tris.data();
    const std::size_t vb = vertexBase_[b];
    const double* p0 = view_.data() + 3 * (vb + tri[3 * t]);
    const double* p1 = view_.data() + 3 * (vb + tri[3 * t + 1]);
    const double* p2 = view_.data() + 3 * (vb + tri[3 * t + 2]);
    const Vec3 a{p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
    const Vec3 c{p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
    const Vec3 n = Cross(a, c);
    // 0.05 is the sine of about 2.9 degrees. Multiplying by the length avoids a division, and a
    // zero-area triangle, with its zero normal, counts as edge-on.
    return std::fabs(n.z) <= 0.05 * Norm(n);
  }

  // Turns body-local ids into scene-wide ones and finds the image ends. tol_ and deflection_ must
  // already be set.
  Segment MakeSegment(std::size_t b, const EdgeRecord& e, EdgeKind kind) const {
    Segment s{};
    s.va = static_cast<std::uint32_t>(vertexBase_[b] + e.v0);
    s.vb = static_cast<std::uint32_t>(vertexBase_[b] + e.v1);
    s.ta = static_cast<std::uint32_t>(triangleBase_[b] + e.t0);
    s.tb = e.t1 == kNone ? kNone : static_cast<std::uint32_t>(triangleBase_[b] + e.t1);
    s.body = static_cast<std::uint32_t>(b);
    s.kind = kind;
    // All vertices count as in front in a parallel view, so there is nothing to clip.
    if (!p_.perspective) {
      std::copy_n(image_ + 3 * std::size_t{s.va}, 3, s.a);
      std::copy_n(image_ + 3 * std::size_t{s.vb}, 3, s.b);
    } else {
      const double* qa = view_.data() + 3 * std::size_t{s.va};
      const double* qb = view_.data() + 3 * std::size_t{s.vb};
      const double za = s_ - qa[2];
      const double zb = s_ - qb[2];
      // The segment is marked as a point instead of being left out, so it still counts as a
      // feature edge while the later steps pass over it.
      if (za < zNear_ && zb < zNear_) {
        s.point = true;
        return s;
      }
      double ca[3], cb[3];
      std::copy_n(qa, 3, ca);
      std::copy_n(qb, 3, cb);
      // Just one end can be behind the near plane here, so the divisor is positive. With zNear_ =
      // 1, za = -1 and zb = 3, t is 2 / 4 = 0.5. The new end is no mesh vertex, so its id becomes
      // kNone and it cannot match an end of another segment.
      if (za < zNear_) {
        const double t = (zNear_ - za) / (zb - za);
        for (int k = 0; k < 3; ++k) ca[k] = qa[k] + t * (qb[k] - qa[k]);
        s.va = kNone;
      } else if (zb < zNear_) {
        const double t = (zNear_ - zb) / (za - zb);
        for (int k = 0; k < 3; ++k) cb[k] = qb[k] + t * (qa[k] - qb[k]);
        s.vb = kNone;
      }
      // An unclipped end takes the stored vertex position, so segments that meet at a vertex end
      // at exactly the same coordinates.
      if (s.va != kNone) {
        std::copy_n(image_ + 3 * std::size_t{s.va}, 3, s.a);
      } else {
        Project(ca, s.a);
      }
      if (s.vb != kNone) {
        std::copy_n(image_ + 3 * std::size_t{s.vb}, 3, s.b);
      } else {
        Project(cb, s.b);
      }
    }
    // Seen end-on, the segment has no reliable direction in the image, and code that divides by
    // its length must skip it.
    s.point = std::hypot(s.b[0] - s.a[0], s.b[1] - s.a[1]) <= 4.0 * tol_.image;
    s.deflection = deflection_[b];
    if (p_.perspective && s.deflection > 0.0) {
      // Magnified as the segment's middle is.
      const double* qa = view_.data() + 3 * vertexBase_[b] + 3 * std::size_t{e.v0};
      const double* qb = view_.data() + 3 * vertexBase_[b] + 3 * std::size_t{e.v1};
      // This is the factor of Project at the middle depth: s_ = 10 and a middle depth of 5 double
      // the deflection. The ends are taken before clipping, so the middle may lie behind the near
      // plane; zNear_ then keeps the divisor positive.
      s.deflection *= s_ / std::max(s_ - 0.5 * (qa[2] + qb[2]), zNear_);
    }
    return s;
  }

  void BuildOccluders() {
    // Only triangles over the region where segments lie can hide anything.
    double sx0 = DBL_MAX, sx1 = -DBL_MAX, sy0 = DBL_MAX, sy1 = -DBL_MAX;
    for (const Segment& s : segments_) {
      if (s.point) continue;
      sx0 = std::min({sx0, s.a[0], s.b[0]});
      sx1 = std::max({sx1, s.a[0], s.b[0]});
      sy0 = std::min({sy0, s.a[1], s.b[1]});
      sy1 = std::max({sy1, s.a[1], s.b[1]});
    }
    const double g = 2.0 * tol_.image;
    sx0 -= g;
    sx1 += g;
    sy0 -= g;
    sy1 += g;
    // Without any segment that has length in the image, the limits are still inverted and nothing
    // needs hiding.
    if (sx0 > sx1) return;
    auto usable = [&](const double* a, const double* b, const double* c) {
      if (std::max({a[0], b[0], c[0]}) < sx0 || std::min({a[0], b[0], c[0]}) > sx1 ||
          std::max({a[1], b[1], c[1]}) < sy0 || std::min({a[1], b[1], c[1]}) > sy1) {
        return false;
      }
      // Twice the signed area, which is also longest side times height. The test below thus asks
      // whether the height exceeds tol_.image, squared to avoid roots: a base of 4 and a height of
      // 0.5 give 2, and 4 > tolerance squared times 16 holds below 0.5.
      const double area2 = (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
      auto sq = [](const double* p, const double* q) {
        return (q[0] - p[0]) * (q[0] - p[0]) + (q[1] - p[1]) * (q[1] - p[1]);
      };
      const double longest2 = std::max({sq(a, b), sq(b, c), sq(c, a)});
      // Seen edge-on: thinner than the tolerance that neighbouring triangles are grown by.
      return area2 * area2 > tol_.image * tol_.image * longest2;
    };

    // Cutting a triangle by one plane leaves at most four corners.
    struct Clipped {
      double q[4][3];
      int count;
      std::uint32_t triangle;
    };
    std::vector<Clipped> clipped;
    for (std::size_t b = 0; b < bodies_.size(); ++b) {
      const MeshData& m = *bodies_[b].mesh;
      const std::uint32_t* tri = m.tris.data();
      const std::uint32_t vb = static_cast<std::uint32_t>(vertexBase_[b]);
      const std::size_t tb = triangleBase_[b];
      // On a closed surface a point seen through a back face is also behind a front face, so
      // only the faces turned to the viewer need testing.
      const bool cull = m.closed;
      // Facing was computed from placed vertices, so a mirroring placement reverses it. With
      // outward = 1 and a negative determinant the product is -1, and the triangles with facing 0
      // are the ones to keep.
      const bool keepFacing = m.outward * (Determinant3(*bodies_[b].matrix) > 0.0 ? 1 : -1) > 0;
      auto kept = [&](std::size_t t) { return !cull || (facing_[tb + t] != 0) == keepFacing; };
      // True only if all three corners were projected. The two passes below split on it, so a
      // triangle is handled by one of them and not by both.
      auto inFront = [&](std::size_t t) {
        return !p_.perspective || (front_[vb + tri[3 * t]] && front_[vb + tri[3 * t + 1]] &&
                                   front_[vb + tri[3 * t + 2]]);
      };
      std::vector<Occluder> part = detail::Gather<Occluder>(
          triangleBase_[b + 1] - tb, detail::kChunk,
          [&](std::size_t t, std::vector<Occluder>& out) {
            if (!kept(t) || !inFront(t)) return;
            const Occluder o{{vb + tri[3 * t], vb + tri[3 * t + 1], vb + tri[3 * t + 2]},
                             static_cast<std::uint32_t>(tb + t)};
            if (usable(image_ + 3 * std::size_t{o.v[0]}, image_ + 3 * std::size_t{o.v[1]},
                       image_ + 3 * std::size_t{o.v[2]})) {
              out.push_back(o);
            }
          },
          1);
      if (occluders_.empty()) {
        occluders_ = std::move(part);
      } else {
        occluders_.insert(occluders_.end(), part.begin(), part.end());
      }
      if (!p_.perspective) continue;
      // Triangles that cross the near plane: clipped in view space, then projected.
      std::vector<Clipped> cut = detail::Gather<Clipped>(
          triangleBase_[b + 1] - tb, detail::kChunk, [&](std::size_t t, std::vector<Clipped>& out) {
            if (!kept(t) || inFront(t)) return;
            Clipped c{};
            c.triangle = static_cast<std::uint32_t>(tb + t);
            // Walks the outline, emitting each corner in front and then the crossing of its
            // outgoing edge, which keeps the corners in order. One corner in front gives three
            // points, two give four, and none gives no points, so the triangle is dropped.
            for (int k = 0; k < 3; ++k) {
              const double* p = view_.data() + 3 * (vb + tri[3 * t + k]);
              const double* q = view_.data() + 3 * (vb + tri[3 * t + (k + 1) % 3]);
              const double zp = s_ - p[2];
              const double zq = s_ - q[2];
              if (zp >= zNear_) Project(p, c.q[c.count++]);
              if ((zp >= zNear_) != (zq >= zNear_)) {
                // The ends lie on opposite sides of the near plane, so the divisor is not zero.
                const double t01 = (zNear_ - zp) / (zq - zp);
                double x[3];
                for (int a = 0; a < 3; ++a) x[a] = p[a] + t01 * (q[a] - p[a]);
                Project(x, c.q[c.count++]);
              }
            }
            if (c.count >= 3) out.push_back(c);
          });
      clipped.insert(clipped.end(), cut.begin(), cut.end());
    }
    // Clipped pieces get vertices of their own after the mesh vertices.
    for (const Clipped& c : clipped) {
      // Appending may move the buffer, so image_ must not be read in this loop; usable gets the
      // corners of the piece itself.
      const auto first = static_cast<std::uint32_t>(projected_.size() / 3);
      for (int k = 0; k < c.count; ++k) projected_.insert(projected_.end(), c.q[k], c.q[k] + 3);
      // Splits the piece into a fan from its first corner: four corners give 0 1 2 and 0 2 3. Both
      // keep the id of the triangle they were cut from.
      for (int k = 1; k + 1 < c.count; ++k) {
        if (usable(c.q[0], c.q[k], c.q[k + 1])) {
          occluders_.push_back({{first, first + k, first + k + 1}, c.triangle});
        }
      }
    }
    // Points image_ at the buffer again after the growth, so the new vertex ids in occluders_ can
    // be looked up.
    if (p_.perspective) image_ = projected_.data();
  }

  const std::vector<Body>& bodies_;
  const Projection& p_;
  const ComputeOptions& options_;
  std::vector<std::size_t> vertexBase_, triangleBase_, segmentBase_;
  std::vector<double> view_, projected_;
  // Borrowed from view_ in a parallel view and from projected_ in perspective.
  const double* image_ = nullptr;
  std::vector<std::uint8_t> front_;   // per vertex: in front of the near plane
  std::vector<std::uint8_t> facing_;  // per triangle
  std::vector<Segment> segments_;
  std::vector<double> deflection_;  // per body, in view units
  std::vector<Occluder> occluders_;
  detail::Tolerances tol_;
  double scaleAbs_ = 0.0;
  // The eye in view coordinates and the near distance; they stay 0 in a parallel view.
  double eu_ = 0.0, ev_ = 0.0, s_ = 0.0, zNear_ = 0.0;
};

// Builds a right-handed frame with w along the normal and u as close to the hint as the plane
// allows. It reports no error itself: an unusable normal gives zero axes, which CheckProjection
// rejects later.
Projection MakeFrame(const Vec3& origin, const Vec3& normal, const Vec3& uHint) {
  Projection p;
  p.origin = origin;
  const double len = Norm(normal);
  if (!Finite(normal) || !(len > 0.0) || !std::isfinite(len)) {
    p.u = p.v = p.w = Vec3{};
    return p;
  }
  p.w = Scale(normal, 1.0 / len);
  Vec3 u{};
  const double hint = Norm(uHint);
  if (Finite(uHint) && hint > 0.0 && std::isfinite(hint)) {
    // Removes the part of the hint along w. If almost nothing is left, the hint was parallel to
    // the normal and the rest is rounding noise, so a coordinate axis is used instead.
    u = Sub(uHint, Scale(p.w, Dot(uHint, p.w)));
    if (Norm(u) <= 1e-9 * hint) u = Vec3{};
  }
  if (Norm(u) == 0.0) {
    // Picks the axis along which w is smallest, x winning ties, so the remainder cannot vanish. A
    // normal of (0, 0, 1) gives u = x and v = y; a normal of (1, 0, 0) gives u = y and v = z.
    const double ax = std::fabs(p.w.x), ay = std::fabs(p.w.y), az = std::fabs(p.w.z);
    Vec3 axis{1.0, 0.0, 0.0};
    if (ay < ax && ay <= az) {
      axis = {0.0, 1.0, 0.0};
    } else if (az < ax && az < ay) {
      axis = {0.0, 0.0, 1.0};
    }
    u = Sub(axis, Scale(p.w, Dot(axis, p.w)));
  }
  p.u = Scale(u, 1.0 / Norm(u));
  p.v = Cross(p.w, p.u);
  return p;
}

}  // namespace

Matrix4 IdentityMatrix() {
  return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

// The axes become the columns and o the translation. The bottom row is 0 0 0 1, as AddBody
// demands.
Matrix4 MatrixFromAxes(const Vec3& x, const Vec3& y, const Vec3& z, const Vec3& o) {
  return {x.x, x.y, x.z, 0, y.x, y.y, y.z, 0, z.x, z.y, z.z, 0, o.x, o.y, o.z, 1};
}

Projection Projection::Parallel(const Vec3& origin, const Vec3& normal, const Vec3& uHint) {
  return MakeFrame(origin, normal, uHint);
}

Projection Projection::Perspective(const Vec3& origin, const Vec3& normal, const Vec3& eye,
                                   const Vec3& uHint) {
  // The eye is stored unchecked; Compute reports a bad one.
  Projection p = MakeFrame(origin, normal, uHint);
  p.perspective = true;
  p.eye = eye;
  return p;
}

// Returns the body's position in the list, which is also its position in Result::bodies, or -1
// when the body is refused.
int Computer::AddBody(const Mesh& mesh, const Matrix4& m) {
  if (!mesh.data_ || mesh.data_->status != Status::kOk) return -1;
  for (double x : m) {
    if (!std::isfinite(x)) return -1;
  }
  // ToView ignores the bottom row, so a matrix with a projective part would be applied wrongly.
  if (std::fabs(m[3]) > 1e-12 || std::fabs(m[7]) > 1e-12 || std::fabs(m[11]) > 1e-12 ||
      std::fabs(m[15] - 1.0) > 1e-12) {
    return -1;
  }
  const double c0 = std::hypot(m[0], m[1], m[2]);
  const double c1 = std::hypot(m[4], m[5], m[6]);
  const double c2 = std::hypot(m[8], m[9], m[10]);
  // Measured against the column lengths, so a small uniform scale passes while a flattened body
  // does not. A zero column fails too, since 0 > 0 is false.
  if (!(std::fabs(Determinant3(m)) > 1e-12 * c0 * c1 * c2)) return -1;
  try {
    bodies_.push_back({mesh.data_, m});
  } catch (const std::bad_alloc&) {
    return -1;
  }
  return static_cast<int>(bodies_.size() - 1);
}

// Bad input and standard exceptions from the pipeline are reported through the status and reason
// of the result.
Result Computer::Compute(const Projection& projection, const ComputeOptions& options) const {
  Result result;
  const std::string problem = CheckProjection(projection);
  if (!problem.empty()) {
    result.status = Status::kInvalidProjection;
    result.reason = problem;
    return result;
  }
  if (!(options.minimumLength >= 0.0) || !std::isfinite(options.minimumLength)) {
    result.status = Status::kInvalidInput;
    result.reason = "the minimum length must be finite and not negative";
    return result;
  }
  try {
    std::vector<Pipeline::Body> bodies;
    bodies.reserve(bodies_.size());
    // Raw pointers are enough here, as bodies_ keeps the meshes for the whole call.
    for (const Body& b : bodies_) bodies.push_back({b.mesh.get(), &b.matrix});
    auto run = [&] { Pipeline(bodies, projection, options).Run(result); };
    if (options.threads > 0) {
      // The arena limits the parallel loops started inside it. With threads = 0 the work runs in
      // the caller's own arena.
      tbb::task_arena arena(static_cast<int>(options.threads));
      arena.execute(run);
    } else {
      run();
    }
  } catch (const std::bad_alloc&) {
    // Discards whatever the pipeline had filled in before it stopped.
    result = Result{};
    result.status = Status::kOutOfMemory;
    result.reason = "out of memory while computing the projection";
  } catch (const std::exception& e) {
    result = Result{};
    result.status = Status::kInternalError;
    result.reason = e.what();
  }
  // A failed result still has one empty entry per body, so indices from AddBody remain valid.
  if (result.status != Status::kOk) result.bodies.assign(bodies_.size(), {});
  return result;
}

}  // namespace nuv::hlr
