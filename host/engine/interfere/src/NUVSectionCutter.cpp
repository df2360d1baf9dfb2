/*
 * Cuts placed bodies by finite parallelograms and gathers the resulting polylines and points per
 * product. NUVCutSection first turns the cutting chains into world faces, then lists the bodies
 * and finds or builds the structure each is cut from, or sets up a scan instead. A bounding-sphere
 * test picks the body and face pairs to cut, and results are stored by job number, so thread
 * timing does not affect their order. Last, the pieces of each body are joined across faces,
 * filtered and closed, and separate points are sorted. The structure cache and the structure
 * policy are shared by the whole process.
 */
#include "NUVSectionCutter.h"

#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <memory>
#include <unordered_map>

#include "NUV3DFaceGP.h"
#include "NUVProgress.h"
#include "NUVRepGeometry.h"
#include "NUVSceneTraversal.h"
#include "NUVSurfacicRep.h"
#include "nuv/slicer/slice.h"
#include "nuv/slicer/slice_accel.h"

namespace sl = nuv::slicer;

namespace {

// Holds structures only for representations without a shared mesh; the others keep theirs on the
// mesh. The function-local static is made on first use, which C++ does safely when several threads
// arrive at once.
NUVRepCache<sl::SliceAccel>& Cache() {
  static NUVRepCache<sl::SliceAccel> cache;
  return cache;
}

sl::Vec3 V(const NUVMathPoint& p) {
  return {p.x, p.y, p.z};
}
NUVMathPoint P(const sl::Vec3& v) {
  return NUVMathPoint(v.x, v.y, v.z);
}
sl::Vec3 Sub(const sl::Vec3& a, const sl::Vec3& b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
sl::Vec3 Add(const sl::Vec3& a, const sl::Vec3& b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}
sl::Vec3 Mul(const sl::Vec3& a, double s) {
  return {a.x * s, a.y * s, a.z * s};
}
double Dot(const sl::Vec3& a, const sl::Vec3& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
sl::Vec3 Cross(const sl::Vec3& a, const sl::Vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Norm(const sl::Vec3& a) {
  return std::sqrt(Dot(a, a));
}
bool Finite(const sl::Vec3& a) {
  return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z);
}

sl::Mat4d ToMat(const NUV4x4Matrix& m) {
  sl::Mat4d r;
  for (int c = 0; c < 4; ++c)
    for (int row = 0; row < 4; ++row) r(row, c) = m.Get(row, c);
  return r;
}

// Largest column length of the linear part: how much the matrix can stretch a radius.
double Stretch(const NUV4x4Matrix& m) {
  double s = 0.0;
  for (int c = 0; c < 3; ++c) {
    const double l = std::sqrt(m.Get(0, c) * m.Get(0, c) + m.Get(1, c) * m.Get(1, c) +
                               m.Get(2, c) * m.Get(2, c));
    s = std::max(s, l);
  }
  return s;
}

// A cutting parallelogram in world coordinates with its bounding sphere. The sphere and the unit
// normal serve the pre-test; the normal also gives the signed distances in Pierce.
struct Face {
  sl::CutFace cut;
  sl::Vec3 normal;  // unit
  sl::Vec3 centre;
  double radius = 0.0;
};

// What a body without a structure is cut from: its shared mesh, or the faces' triangles.
struct ScanSource {
  std::shared_ptr<const nuv::geom::SharedMesh> mesh;
  NUVRepTriangles soup;
  sl::Mesh View() const {
    if (mesh) return {mesh->Data().positions, mesh->Data().triangles, true};
    return {soup.positions, soup.indices};
  }
};

struct Body {
  int product = 0;
  std::shared_ptr<const sl::SliceAccel> accel;
  // Points into the scans map of NUVCutSection, which lives until the cuts are done; bodies of the
  // same representation share one source.
  const ScanSource* scan = nullptr;  // set when cut without a structure
  NUV4x4Matrix toWorld;
  sl::Vec3 centre;
  double radius = 0.0;
  double meshRadius = 0.0;  // in the mesh's own frame
};

// The faces of one cutting chain that are parallelograms, in world coordinates.
void ReadFaces(const NUVRepChain& chain, std::size_t index, std::vector<Face>& out,
               std::vector<int>& owner, std::vector<std::string>& messages) {
  std::vector<NUVPlacedSurface> surfaces;
  NUVCollectPlacedGeometry(chain.back(), NUVPathPlacement(chain), surfaces);
  for (const auto& s : surfaces)
    for (int f = 0; f < s.rep->GeomNumberOfFaces(); ++f) {
      const NUV3DFaceGP* gp = s.rep->GeomFace(f);
      if (!gp) continue;
      if (gp->GetNbVertices() != 4) {
        messages.push_back("cutting face " + std::to_string(index) + ": a primitive of " +
                           std::to_string(gp->GetNbVertices()) +
                           " vertices is not a parallelogram; left out");
        continue;
      }
      sl::Vec3 c[4];
      for (int k = 0; k < 4; ++k) c[k] = V(gp->GetVertex(k));
      sl::Vec3 u = Sub(c[1], c[0]), v = Sub(c[2], c[0]);
      // Makes the test below relative to the edge lengths: for edges of 100 and 50 mm the corner
      // sums may differ by 1.5e-4 mm. Parallel or zero edges fail through the cross product.
      const double size = Norm(u) + Norm(v);
      const bool parallelogram = Finite(c[0]) && Finite(c[1]) && Finite(c[2]) && Finite(c[3]) &&
                                 Norm(Sub(Add(c[0], c[3]), Add(c[1], c[2]))) <= 1e-6 * size &&
                                 Norm(Cross(u, v)) > 0.0;
      if (!parallelogram) {
        messages.push_back("cutting face " + std::to_string(index) +
                           ": its four vertices do not make a parallelogram; left out");
        continue;
      }
      // The cutting normal follows the face's own normal when it has one.
      sl::Vec3 corner = c[0], second = c[1], third = c[2];
      if (auto* planar = dynamic_cast<const NUV3DPlanarFaceGP*>(gp)) {
        const NUVMathVectorf n = planar->GetNormal();
        // Exchanging the two edges reverses u x v but spans the same parallelogram, so only the
        // sense in which loops turn changes. This is done before placement, while normal and
        // corners are both in the face's own coordinates.
        if (Dot(Cross(u, v), {n.x, n.y, n.z}) < 0.0) std::swap(second, third);
      }
      const NUV4x4Matrix& m = s.toWorld;
      Face face;
      const sl::Vec3 w0 = V(m.Apply(P(corner))), w1 = V(m.Apply(P(second))),
                     w2 = V(m.Apply(P(third)));
      u = Sub(w1, w0);
      v = Sub(w2, w0);
      const sl::Vec3 n = Cross(u, v);
      // A placement with a zero scale can flatten a good parallelogram; without this test the
      // division by the length of n would give no usable normal.
      if (!Finite(n) || Norm(n) == 0.0) {
        messages.push_back("cutting face " + std::to_string(index) +
                           ": its placement flattens it; left out");
        continue;
      }
      face.cut = sl::CutFace::Rectangle(w0, u, v);
      face.normal = Mul(n, 1.0 / Norm(n));
      face.centre = Add(w0, Mul(Add(u, v), 0.5));
      // u + v and u - v are the diagonals, and half the longer one reaches every corner from the
      // centre: edges (4, 0, 0) and (3, 3, 0) have diagonals of about 7.62 and 3.16, hence a
      // radius of about 3.81.
      face.radius = 0.5 * std::max(Norm(Add(u, v)), Norm(Sub(u, v)));
      out.push_back(face);
      owner.push_back(int(index));
    }
}

// Centre of the box of the mesh's finite vertices and the largest distance to them.
void SphereOf(const sl::Mesh& m, sl::Vec3& centre, double& radius) {
  // The box starts inside out, so a mesh with no finite vertex keeps lo above hi; the end of the
  // function tests this and gives a radius of 0 at the origin.
  double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
  const std::size_t n = m.positions.size() / 3;
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t a = 0; a < 3; ++a) {
      const double v = m.positions[3 * i + a];
      if (!std::isfinite(v)) continue;
      lo[a] = std::min(lo[a], v);
      hi[a] = std::max(hi[a], v);
    }
  centre = {(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2};
  double r2 = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const double* p = &m.positions[3 * i];
    const double dx = p[0] - centre.x, dy = p[1] - centre.y, dz = p[2] - centre.z;
    const double d2 = dx * dx + dy * dy + dz * dz;
    if (std::isfinite(d2)) r2 = std::max(r2, d2);
  }
  radius = lo[0] <= hi[0] ? std::sqrt(r2) : 0.0;
  if (!(lo[0] <= hi[0])) centre = {0, 0, 0};
}

std::atomic<int>& Policy() {
  static std::atomic<int> policy{kNUVStructureBuild};
  return policy;
}

// Open pieces are joined where their ends meet; closed pieces pass as they are.
struct Piece {
  std::vector<sl::Vec3> points;
  // A closed piece does not repeat its first point; the repeat is added only when the output
  // polyline is written.
  bool closed = false;
};

// A hash grid over both ends of the open pieces. It reads the pieces through a reference, so
// ChainPieces may reverse or move out only pieces it marks as used; a free piece has to keep its
// ends as they were indexed.
class EndIndex {
 public:
  EndIndex(const std::vector<Piece>& pieces, double tol) : pieces_(pieces), tol_(tol) {
    // With cells wider than the tolerance, two points that match are at most one cell apart on
    // each axis, so the 27 cells around a point are enough. With a tolerance of 0 only equal ends
    // match and the cell size does not matter.
    cell_ = tol > 0.0 ? 4.0 * tol : 1.0;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      if (pieces[i].closed || pieces[i].points.empty()) continue;
      Insert(pieces[i].points.front(), 2 * i);
      Insert(pieces[i].points.back(), 2 * i + 1);
    }
  }
  // The lowest free piece with an end at p (start before end): end id 2 i (start) or 2 i + 1.
  bool Find(const sl::Vec3& p, const std::vector<char>& used, std::size_t& endId) const {
    bool found = false;
    const auto [ix, iy, iz] = Key3(p);
    for (std::int64_t dx = -1; dx <= 1; ++dx)
      for (std::int64_t dy = -1; dy <= 1; ++dy)
        for (std::int64_t dz = -1; dz <= 1; ++dz) {
          auto it = cells_.find(Hash(ix + dx, iy + dy, iz + dz));
          if (it == cells_.end()) continue;
          // Cells that share a hash value only add candidates, because coordinates are compared
          // here. Keeping the smallest id makes the choice independent of the order in which cells
          // are visited.
          for (std::size_t id : it->second) {
            if (used[id / 2]) continue;
            const auto& pts = pieces_[id / 2].points;
            const sl::Vec3& q = (id & 1) ? pts.back() : pts.front();
            if (std::abs(q.x - p.x) > tol_ || std::abs(q.y - p.y) > tol_ ||
                std::abs(q.z - p.z) > tol_)
              continue;
            if (!found || id < endId) endId = id, found = true;
          }
        }
    return found;
  }

 private:
  static std::int64_t Clamp(double v) {
    // Written negated so that NaN lands here too. Converting a double outside the range of
    // std::int64_t is undefined; the bound of 4e18 lies inside that range and leaves room for the
    // neighbour steps of 1.
    if (!(v > -4e18)) return std::int64_t(-4e18);
    if (!(v < 4e18)) return std::int64_t(4e18);
    return std::int64_t(std::floor(v));
  }
  std::tuple<std::int64_t, std::int64_t, std::int64_t> Key3(const sl::Vec3& p) const {
    return {Clamp(p.x / cell_), Clamp(p.y / cell_), Clamp(p.z / cell_)};
  }
  static std::uint64_t Hash(std::int64_t x, std::int64_t y, std::int64_t z) {
    std::uint64_t h = std::uint64_t(x) * 0x9E3779B97F4A7C15ull;
    h ^= std::uint64_t(y) * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
    h ^= std::uint64_t(z) * 0x165667B19E3779F9ull + (h << 6) + (h >> 2);
    return h;
  }
  void Insert(const sl::Vec3& p, std::size_t id) {
    const auto [x, y, z] = Key3(p);
    cells_[Hash(x, y, z)].push_back(id);
  }
  const std::vector<Piece>& pieces_;
  double tol_, cell_;
  std::unordered_map<std::uint64_t, std::vector<std::size_t>> cells_;
};

bool Near(const sl::Vec3& a, const sl::Vec3& b, double tol) {
  return std::abs(a.x - b.x) <= tol && std::abs(a.y - b.y) <= tol && std::abs(a.z - b.z) <= tol;
}

// Takes the lowest free piece and grows it at its back, or at its front when nothing meets the
// back, until no free piece fits or the ends meet. From A-B, C-B and C-A it reverses the second,
// appends the third, reaches A, B, C, A and returns the closed loop A, B, C. The first piece of a
// chain sets the direction of the whole.
std::vector<Piece> ChainPieces(std::vector<Piece> pieces, double tol) {
  std::vector<Piece> out;
  std::vector<char> used(pieces.size(), 0);
  const EndIndex index(pieces, tol);
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (used[i]) continue;
    used[i] = 1;
    if (pieces[i].closed || pieces[i].points.size() < 2) {
      out.push_back(std::move(pieces[i]));
      continue;
    }
    std::vector<sl::Vec3> chain = std::move(pieces[i].points);
    bool closed = false;
    for (bool grown = true; grown && !closed;) {
      grown = false;
      std::size_t id = 0;
      if (index.Find(chain.back(), used, id)) {
        auto& pts = pieces[id / 2].points;
        // A match at the piece's end means that it runs towards the chain, so it is reversed to
        // lead away. Its first point is then the one the chain already has and is skipped.
        if (id & 1) std::reverse(pts.begin(), pts.end());
        chain.insert(chain.end(), pts.begin() + 1, pts.end());
        used[id / 2] = 1;
        grown = true;
      } else if (index.Find(chain.front(), used, id)) {
        auto& pts = pieces[id / 2].points;
        // A piece put in front must end where the chain starts, so here a match at its start is
        // the one to reverse, and its last point is the one left out.
        if (!(id & 1)) std::reverse(pts.begin(), pts.end());
        chain.insert(chain.begin(), pts.begin(), pts.end() - 1);
        used[id / 2] = 1;
        grown = true;
      }
      // Needs three points, so a two-point piece shorter than the tolerance stays open. The check
      // also runs when nothing was joined, which closes a single piece whose own ends meet.
      if (chain.size() >= 3 && Near(chain.front(), chain.back(), tol)) {
        chain.pop_back();
        closed = true;
      }
    }
    out.push_back({std::move(chain), closed});
  }
  return out;
}

double Length(const std::vector<sl::Vec3>& pts, bool closed) {
  double l = 0.0;
  for (std::size_t k = 1; k < pts.size(); ++k) l += Norm(Sub(pts[k], pts[k - 1]));
  if (closed && pts.size() > 1) l += Norm(Sub(pts.front(), pts.back()));
  return l;
}

// Where segment a-b crosses face (not when it lies in the face's plane).
bool Pierce(const Face& f, const NUVPlacedSegment& s, sl::Vec3& out) {
  const sl::Vec3 a = V(s.a), b = V(s.b);
  const double da = Dot(Sub(a, f.cut.origin), f.normal), db = Dot(Sub(b, f.cut.origin), f.normal);
  if (!std::isfinite(da) || !std::isfinite(db)) return false;
  // Both ends strictly on one side means no crossing, and both at 0 means that the segment lies in
  // the plane. One end exactly on the plane does count. Past this line da - db is not 0.
  if ((da > 0 && db > 0) || (da < 0 && db < 0) || (da == 0 && db == 0)) return false;
  // With da = 2 and db = -6 the crossing lies at t = 2 / 8 = 0.25 of the way from a to b.
  const double t = da / (da - db);
  const sl::Vec3 p = Add(a, Mul(Sub(b, a), t));
  // p - origin = s u + t v, solved through the Gram matrix.
  const sl::Vec3 d = Sub(p, f.cut.origin);
  // The edges need not be perpendicular or of unit length, so plain projections would not do. For
  // u = (2, 0, 0), v = (1, 1, 0) and d = (2, 0.5, 0): uu = 4, uv = 2, vv = 2, det = 4, du = 4 and
  // dv = 2.5, which gives ps = 0.75 and pt = 0.5, inside the face.
  const double uu = Dot(f.cut.u, f.cut.u), uv = Dot(f.cut.u, f.cut.v), vv = Dot(f.cut.v, f.cut.v);
  const double du = Dot(d, f.cut.u), dv = Dot(d, f.cut.v), det = uu * vv - uv * uv;
  if (!(det > 0.0)) return false;
  const double ps = (du * vv - dv * uv) / det, pt = (dv * uu - du * uv) / det;
  if (ps < 0.0 || ps > 1.0 || pt < 0.0 || pt > 1.0) return false;
  out = p;
  return true;
}

bool Less(const sl::Vec3& a, const sl::Vec3& b) {
  if (a.x != b.x) return a.x < b.x;
  if (a.y != b.y) return a.y < b.y;
  return a.z < b.z;
}

}  // namespace

// NUVCutSection reads the policy at most once per call, after it has looked for existing
// structures, so a change does not alter a cut that is past that point.
void NUVCutSetStructurePolicy(NUVCutStructurePolicy policy) {
  Policy() = policy;
}
NUVCutStructurePolicy NUVCutGetStructurePolicy() {
  return NUVCutStructurePolicy(Policy().load());
}

// Counts the process cache only; structures kept on a shared mesh are not part of it, and
// NUVCutClearCache leaves them in place.
std::size_t NUVCutCachedStructures() {
  return Cache().Size();
}
void NUVCutClearCache() {
  Cache().Clear();
}

std::vector<NUVCutProduct> NUVCutSection(const std::vector<NUVRepChain>& products,
                                         const std::vector<NUVRepChain>& faces,
                                         const NUVCutSettings& settings, NUVCutReport* report) {
  NUVCutReport local;
  NUVCutReport& rep = report ? *report : local;
  std::vector<NUVCutProduct> results;
  try {
    // Without this the cache would go on holding the faces of deleted representations through its
    // signatures.
    Cache().Prune();
    // Later code takes the chain's last element and walks down from it, so an empty chain or a
    // null link has to be turned away first.
    auto usable = [](const NUVRepChain& c) {
      return !c.empty() && std::find(c.begin(), c.end(), nullptr) == c.end();
    };

    std::vector<Face> cutFaces;
    std::vector<int> faceOwner;
    for (std::size_t i = 0; i < faces.size(); ++i) {
      if (!usable(faces[i])) {
        rep.messages.push_back("cutting face " + std::to_string(i) + " has no representation");
        continue;
      }
      ReadFaces(faces[i], i, cutFaces, faceOwner, rep.messages);
    }

    // Bodies, and the acceleration structures that are missing.
    std::vector<Body> bodies;
    std::vector<std::vector<NUVPlacedSegment>> wires(products.size());
    std::vector<const NUVSurfacicRep*> missing;
    // One entry per distinct representation, null while it has no structure. A representation
    // placed three times gives three bodies but is looked up once and enters missing at most once.
    std::unordered_map<const NUVSurfacicRep*, std::shared_ptr<const sl::SliceAccel>> found;
    std::vector<const NUVSurfacicRep*> bodyRep;
    for (std::size_t p = 0; p < products.size(); ++p) {
      if (!usable(products[p])) {
        if (!products[p].empty())
          rep.messages.push_back("product " + std::to_string(p) + " has a broken path");
        continue;
      }
      std::vector<NUVPlacedSurface> surfaces;
      NUVCollectPlacedGeometry(products[p].back(), NUVPathPlacement(products[p]), surfaces,
                               settings.points && settings.wirePoints ? &wires[p] : nullptr);
      for (const auto& s : surfaces) {
        Body b;
        b.product = int(p);
        b.toWorld = s.toWorld;
        bodies.push_back(b);
        bodyRep.push_back(s.rep);
        if (found.count(s.rep)) continue;
        // A shared mesh carries its own structures per weld tolerance; without one the process
        // cache is asked, which also checks that the faces are still the same.
        const auto& mesh = s.rep->GetSharedMesh();
        auto accel = mesh ? mesh->Find<sl::SliceAccel>(settings.weldTolerance)
                          : Cache().Find(*s.rep, settings.weldTolerance);
        found[s.rep] = accel;
        if (!accel) missing.push_back(s.rep);
      }
    }
    rep.bodies = bodies.size();

    // A one-shot cut scans the bodies that have no structure yet instead of building one.
    std::unordered_map<const NUVSurfacicRep*, std::unique_ptr<ScanSource>> scans;
    if (settings.scan || NUVCutGetStructurePolicy() == kNUVStructureScan) {
      for (const NUVSurfacicRep* r : missing) {
        auto src = std::make_unique<ScanSource>();
        src->mesh = r->GetSharedMesh();
        if (!src->mesh) src->soup = NUVExtractTriangles(*r);
        scans[r] = std::move(src);
      }
      // Emptied so that the build steps below have nothing to do and structuresBuilt becomes 0.
      // Representations that already had a structure still use it.
      missing.clear();
    }
    // One slot per missing representation, written only by the task that builds it, so the
    // parallel loop needs no lock.
    std::vector<std::shared_ptr<const sl::SliceAccel>> built(missing.size());
    const int threads = settings.threads;
    auto buildOne = [&](std::size_t i, int buildThreads) {
      sl::BuildOptions opt;
      opt.weld_tolerance = settings.weldTolerance;
      opt.max_threads = buildThreads;
      if (const auto& mesh = missing[i]->GetSharedMesh()) {
        // The shared mesh is welded already and is read in place.
        const nuv::geom::MeshData& m = mesh->Data();
        built[i] = sl::SliceAccel::Build({m.positions, m.triangles, true}, opt);
      } else {
        const NUVRepTriangles tris = NUVExtractTriangles(*missing[i]);
        built[i] = sl::SliceAccel::Build({tris.positions, tris.indices}, opt);
      }
    };
    if (!missing.empty()) NUVReportProgress("structure", 0.0);
    // A single mesh gets all the threads inside its build. With several, the meshes are spread
    // over the arena and each is built on one thread.
    if (missing.size() == 1) {
      buildOne(0, threads);
    } else if (missing.size() > 1) {
      tbb::task_arena arena(threads > 0 ? threads : tbb::task_arena::automatic);
      arena.execute([&] {
        tbb::parallel_for(std::size_t(0), missing.size(), [&](std::size_t i) { buildOne(i, 1); });
      });
    }
    for (std::size_t i = 0; i < missing.size(); ++i) {
      // Done after the parallel loop, on the calling thread: messages and found have no lock, and
      // this way messages follow the order of missing.
      const auto& r = built[i]->Report();
      if (r.status != sl::Status::kOk)
        rep.messages.push_back("a representation could not be prepared for cutting: " + r.message);
      // Kept with the shared mesh, it goes when the representation's mesh goes.
      if (const auto& mesh = missing[i]->GetSharedMesh()) {
        found[missing[i]] =
            mesh->Derived<sl::SliceAccel>(settings.weldTolerance, [&] { return built[i]; });
      } else {
        Cache().Store(*missing[i], settings.weldTolerance, built[i]);
        found[missing[i]] = built[i];
      }
    }
    rep.structuresBuilt = missing.size();

    for (std::size_t b = 0; b < bodies.size(); ++b) {
      Body& body = bodies[b];
      body.accel = found[bodyRep[b]];
      sl::Vec3 c{0, 0, 0};
      double radius = 0.0;
      if (body.accel) {
        c = body.accel->SphereCenter();
        radius = body.accel->SphereRadius();
      } else {
        body.scan = scans.at(bodyRep[b]).get();
        SphereOf(body.scan->View(), c, radius);
      }
      body.centre = V(body.toWorld.Apply(NUVMathPoint(c.x, c.y, c.z)));
      // The centre takes the whole placement, the radius only its linear part: a uniform scale of
      // 2 doubles it. The unscaled radius is kept for the join size of a scan, which is given in
      // the mesh's own frame.
      body.radius = radius * Stretch(body.toWorld);
      body.meshRadius = radius;
    }

    // One job per body and face that the sphere pre-test keeps.
    struct JobRef {
      std::size_t body, face;
    };
    std::vector<sl::SliceJob> jobs;
    std::vector<JobRef> refs;
    for (std::size_t b = 0; b < bodies.size(); ++b) {
      const Body& body = bodies[b];
      if (body.accel ? body.accel->Empty() : body.scan->View().indices.empty()) continue;
      const sl::Mat4d m = ToMat(body.toWorld);
      for (std::size_t f = 0; f < cutFaces.size(); ++f) {
        const Face& face = cutFaces[f];
        const double slack = 1e-9 * (body.radius + face.radius);
        const double reach = body.radius + face.radius * (1.0 + settings.sphereMargin) + slack;
        const double gap = Norm(Sub(body.centre, face.centre));
        // With a body radius of 10, a face radius of 5 and a margin of 0.05 the centres may be
        // 15.25 apart. A body 12 away passes that, yet is left out when its centre lies 11 off the
        // plane, which its sphere then does not reach.
        const double height = std::abs(Dot(Sub(body.centre, face.cut.origin), face.normal));
        // The negated comparisons also leave out a pair whose distances are NaN.
        if (!(gap <= reach) || !(height <= body.radius + slack)) {
          ++rep.culled;
          continue;
        }
        // A null structure marks the job for a scan. refs grows in step with jobs, so refs[j]
        // gives the body and face of job j.
        jobs.push_back({body.accel.get(), m, face.cut});
        refs.push_back({b, f});
      }
    }
    rep.jobs = jobs.size();
    sl::SliceOptions opt;
    opt.isolated_points = settings.points;
    // Jobs with a structure run side by side; each scan runs in parallel inside.
    std::vector<sl::SliceJob> structured;
    for (const sl::SliceJob& j : jobs)
      if (j.accel) structured.push_back(j);
    if (!jobs.empty()) NUVReportProgress("cut", 0.0);
    std::vector<sl::SliceResult> done = sl::SliceMany(structured, opt, threads);
    std::vector<sl::SliceResult> cuts(jobs.size());
    // structured kept the order of jobs, so taking done one by one returns each result to its job:
    // with jobs 0 and 2 structured and job 1 a scan, done[0] and done[1] go to cuts[0] and
    // cuts[2].
    for (std::size_t j = 0, k = 0; j < jobs.size(); ++j) {
      if (jobs[j].accel) {
        cuts[j] = std::move(done[k++]);
      } else {
        const Body& body = bodies[refs[j].body];
        // Cracks are joined relative to the whole mesh, as on a structure built from all of it.
        sl::SliceOptions whole = opt;
        whole.join_size = 2.0 * body.meshRadius;
        cuts[j] =
            sl::SliceScan(body.scan->View(), jobs[j].mesh_to_world, jobs[j].face, whole, threads);
        NUVReportProgress("cut", double(j + 1) / double(jobs.size()));
      }
    }

    // Per product: its bodies' pieces in body order, each body's faces in face order.
    std::vector<std::vector<std::size_t>> jobsOfBody(bodies.size());
    // Jobs were made body by body with faces ascending, so each list comes out in face order,
    // whichever cut finished first.
    for (std::size_t j = 0; j < refs.size(); ++j) jobsOfBody[refs[j].body].push_back(j);
    std::vector<NUVCutProduct> perProduct(products.size());
    for (std::size_t p = 0; p < products.size(); ++p) perProduct[p].product = int(p);
    std::vector<std::vector<sl::Vec3>> points(products.size());
    for (std::size_t b = 0; b < bodies.size(); ++b) {
      const auto p = std::size_t(bodies[b].product);
      std::vector<Piece> pieces;
      double faceRadius = 0.0;
      std::vector<int> facesUsed;
      for (std::size_t j : jobsOfBody[b]) {
        sl::SliceResult& r = cuts[j];
        const Face& face = cutFaces[refs[j].face];
        // One failed cut is reported and left out; the body's other faces still count.
        if (r.status != sl::Status::kOk) {
          rep.messages.push_back("cut of product " + std::to_string(p) + " failed: " + r.message);
          continue;
        }
        if (r.polylines.empty() && r.points.empty()) continue;
        const int owner = faceOwner[refs[j].face];
        // The bit is that of the cutting chain, not of the single primitive: chain 3 adds the
        // value 8, while chain 31 and those after it share bit 31.
        perProduct[p].faceMask |= owner < 31 ? (1u << owner) : (1u << 31);
        faceRadius = std::max(faceRadius, face.radius);
        if (!r.polylines.empty() &&
            std::find(facesUsed.begin(), facesUsed.end(), owner) == facesUsed.end())
          facesUsed.push_back(owner);
        for (auto& pl : r.polylines) pieces.push_back({std::move(pl.points), pl.closed});
        points[p].insert(points[p].end(), r.points.begin(), r.points.end());
      }
      // Joining needs polylines from at least two cutting chains. With a body radius of 100 and a
      // largest face radius of 400, the default tolerance is 1e-7 * 500 = 5e-5 mm.
      if (settings.chain && facesUsed.size() > 1) {
        const double tol = settings.chainTolerance > 0.0 ? settings.chainTolerance
                                                         : 1e-7 * (bodies[b].radius + faceRadius);
        pieces = ChainPieces(std::move(pieces), tol);
      }
      for (auto& piece : pieces) {
        if (piece.points.empty()) continue;
        // Applied after joining, so short pieces that add up to a long polyline survive. Closed
        // loops are kept whatever their length.
        if (!piece.closed && settings.minimumLength > 0.0 &&
            Length(piece.points, false) < settings.minimumLength)
          continue;
        NUVCutPolyline out;
        out.closed = piece.closed;
        out.points.reserve(piece.points.size() + 1);
        for (const auto& q : piece.points) out.points.push_back(P(q));
        if (piece.closed) out.points.push_back(out.points.front());
        perProduct[p].polylines.push_back(std::move(out));
      }
    }
    // Tests every collected segment against every face, without a pre-test. A hit sets the face's
    // bit too, so a product crossed only along its lines is still returned.
    if (settings.points && settings.wirePoints)
      for (std::size_t p = 0; p < products.size(); ++p)
        for (const auto& s : wires[p])
          for (std::size_t f = 0; f < cutFaces.size(); ++f) {
            sl::Vec3 q;
            if (Pierce(cutFaces[f], s, q)) {
              points[p].push_back(q);
              const int owner = faceOwner[f];
              perProduct[p].faceMask |= owner < 31 ? (1u << owner) : (1u << 31);
            }
          }

    for (std::size_t p = 0; p < products.size(); ++p) {
      NUVCutProduct& out = perProduct[p];
      auto& pts = points[p];
      std::sort(pts.begin(), pts.end(), Less);
      // Two segments that meet on a face can report the same point twice; sorting has put such
      // twins side by side. Only exactly equal coordinates merge, so points that differ slightly
      // both stay.
      pts.erase(std::unique(pts.begin(), pts.end(),
                            [](const sl::Vec3& a, const sl::Vec3& b) {
                              return a.x == b.x && a.y == b.y && a.z == b.z;
                            }),
                pts.end());
      for (const auto& q : pts) out.points.push_back(P(q));
      // Products without output are dropped here, so a position in results is not the product's
      // number; the product field holds that.
      if (out.polylines.empty() && out.points.empty()) continue;
      out.mode = out.polylines.empty() ? kNUVCutPointsOnly : kNUVCutClosed;
      for (const auto& pl : out.polylines)
        if (!pl.closed) out.mode = kNUVCutOpen;
      results.push_back(std::move(out));
    }
  } catch (const std::exception& e) {
    // Products finished before the exception are dropped too, so a failed call returns nothing
    // instead of part of the answer.
    results.clear();
    rep.messages.push_back(std::string("section computation failed: ") + e.what());
  } catch (...) {
    results.clear();
    rep.messages.push_back("section computation failed");
  }
  return results;
}
