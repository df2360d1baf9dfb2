// Picking: a ray through the screen position against the scene's faces, lines and points.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>

#include "NUV3DFaceGP.h"
#include "NUV3DPrimitives.h"
#include "NUVPickPath.h"
#include "NUVSceneTraversal.h"
#include "NUVSurfacicRep.h"
#include "NUVViewer.h"
#include "NUVViewerDrawer.h"

// Without a hit this returns false and leaves the caller's point untouched.
bool NUVPickPath::GetGlobalIntersection(NUVMathPoint& point) const {
  if (hit_ == Hit::kNone) return false;
  point = point_;
  return true;
}

bool NUVPickPath::GetGlobalNormal(NUVMathVector& normal) const {
  if (hit_ == Hit::kNone) return false;
  normal = normal_;
  return true;
}

// The kind set here decides whether the global getters answer. The local intersection and the
// feature are not touched and are set separately, for face hits.
void NUVPickPath::SetHit(Hit kind, const NUVMathPoint& point, const NUVMathVector& normal,
                         double depth, int primitive, int element, NUVViewer* viewer) {
  hit_ = kind;
  point_ = point;
  normal_ = normal;
  depth_ = depth;
  primitive_ = primitive;
  element_ = element;
  viewer_ = viewer;
}

// ---- picking --------------------------------------------------------------------------------

namespace {

using V = NUVMathVector;
using P = NUVMathPoint;

// The best hit on one path so far. The infinite rank lets the first finite hit win, and a kind
// still at kNone means nothing was hit. sub holds the primitive index, then the element index
// within it.
struct Candidate {
  std::vector<NUVRep*> path;
  NUVPickPath::Hit kind = NUVPickPath::Hit::kNone;
  P point;
  V normal;
  double depth = std::numeric_limits<double>::infinity();
  double rank = std::numeric_limits<double>::infinity();  // depth with lines pulled forward
  std::vector<int> sub;
  P local;             // face hits: the hit point in the leaf's frame
  NUV4x4Matrix world;  // the leaf's placement in the world
};

// Pick fills this as an aggregate, so the order of the members must match its initialiser list.
// The camera is a reference and must outlive the picker.
struct Picker {
  const nuv::raster::Camera& cam;
  P eye;          // ray origin
  V dir;          // unit ray direction
  V sight;        // unit sight of the camera
  P sightOrg;     // camera eye for depths
  double px, py;  // pick position, raster pixels
  double tol;     // pixels
  std::vector<NUVViewerClipSet> clip;
  std::vector<nuv::raster::ClipPlane> mask;

  // Tells whether a world point is drawn opaque, by the same rules as the passes of
  // NUVExpandClipPasses: all planes of a volume set, at least one of a union set, and none of the
  // mask planes. A point exactly on a plane counts as kept by it, so on a mask plane it is masked.
  bool Kept(const P& q) const {
    auto keeps = [&](const nuv::raster::ClipPlane& c) {
      return c.normal.x * q.x + c.normal.y * q.y + c.normal.z * q.z + c.d >= 0.0;
    };
    for (const NUVViewerClipSet& s : clip) {
      if (s.planes.empty()) continue;
      const bool ok = s.volume ? std::all_of(s.planes.begin(), s.planes.end(), keeps)
                               : std::any_of(s.planes.begin(), s.planes.end(), keeps);
      if (!ok) return false;
    }
    return !std::any_of(mask.begin(), mask.end(), keeps);
  }

  // Measured along the camera's sight, not along the pick ray, so it is the distance in front of
  // the eye plane.
  double Depth(const P& q) const { return (q - sightOrg).Dot(sight); }

  // Pixel distance of a world point from the pick position; infinity when it does not project.
  double PixelDistance(const P& q) const {
    const auto s = cam.WorldToPixel({q.x, q.y, q.z});
    if (!s) return std::numeric_limits<double>::infinity();
    return std::hypot(s->x - px, s->y - py);
  }

  // Ray / triangle (both sides); t along the ray, (u, v) the hit's barycentric place.
  bool HitTriangle(const P& a, const P& b, const P& c, double& t, V& n) const {
    double u, v;
    return HitTriangle(eye, dir, a, b, c, t, n, u, v);
  }
  // Solves for the crossing with cross products, without building the plane first. u is the weight
  // of b and v that of c, with the rest on a. t may come out negative for a triangle behind the
  // origin, so callers have to test it.
  static bool HitTriangle(const P& eye, const V& dir, const P& a, const P& b, const P& c, double& t,
                          V& n, double& u, double& v) {
    const V e1 = b - a, e2 = c - a;
    const V pv = dir.Cross(e2);
    const double det = e1.Dot(pv);
    const double scale = e1.Norm() * e2.Norm();
    // The determinant is compared with the edge lengths, so a triangle is not rejected just for
    // being small. Degenerate triangles and those parallel to the ray end here, before the
    // division.
    if (!(std::fabs(det) > 1e-14 * scale)) return false;
    const double inv = 1.0 / det;
    const V tv = eye - a;
    u = tv.Dot(pv) * inv;
    if (u < 0.0 || u > 1.0) return false;
    const V qv = tv.Cross(e1);
    v = dir.Dot(qv) * inv;
    if (v < 0.0 || u + v > 1.0) return false;
    t = e2.Dot(qv) * inv;
    n = e1.Cross(e2);
    n.Normalize();
    // The normal is turned against the ray, so it faces the origin whichever way the triangle is
    // wound.
    if (n.Dot(dir) > 0) n = -n;
    return true;
  }

  // Closest point of segment a-b to the ray.
  P ClosestOnSegment(const P& a, const P& b) const { return ClosestOnSegment(eye, dir, a, b); }
  static P ClosestOnSegment(const P& eye, const V& dir, const P& a, const P& b) {
    const V d = b - a;
    const V w = a - eye;
    const double A = d.Dot(d), B = d.Dot(dir), C = dir.Dot(dir), D = d.Dot(w), E = dir.Dot(w);
    const double den = A * C - B * B;
    // s is the place on the segment, 0 at a and 1 at b; a segment of zero length keeps 0 and gives
    // a. The ray counts as a full line. With the eye at the origin looking along z, a = (-1, 2, 5)
    // and b = (3, 2, 5): A = 16, B = 0, C = 1, D = -4, so s = 4 / 16 = 0.25 and the point is (0,
    // 2, 5). If the two are parallel, the eye is projected onto the segment instead.
    double s = 0.0;
    if (A > 0.0) s = den > 1e-18 * A * C ? (B * E - C * D) / den : -D / A;
    s = std::clamp(s, 0.0, 1.0);
    return a + d * s;
  }
};

// Calls fn(world a, b, c, local a, b, c, index) for each triangle of a face-bearing primitive.
template <class F>
void ForEachTriangle(const NUVSceneItem& item, F&& fn) {
  const NUVGraphicPrimitive* gp = item.primitive;
  const NUV4x4Matrix& w = item.world;
  if (auto* face = dynamic_cast<const NUV3DFaceGP*>(gp)) {
    const int nv = face->GetNbVertices();
    std::vector<P> local(static_cast<std::size_t>(nv)), v(local.size());
    for (int i = 0; i < nv; ++i) {
      local[std::size_t(i)] = face->GetVertex(i);
      v[std::size_t(i)] = w.Apply(local[std::size_t(i)]);
    }
    // The index follows the order of GetTriangleVertices, because FeatureFinder::Find later uses
    // it to look up the same triangle in that list.
    int k = 0;
    for (const auto& t : face->GetTriangleVertices()) {
      const auto a = std::size_t(t[0]), b = std::size_t(t[1]), c = std::size_t(t[2]);
      fn(v[a], v[b], v[c], local[a], local[b], local[c], k++);
    }
  } else if (!dynamic_cast<const NUV3DPolylineGP*>(gp) && !dynamic_cast<const NUV3DLineGP*>(gp) &&
             !dynamic_cast<const NUV3DMarkerGP*>(gp)) {
    NUVPrimitiveGeometry g;
    gp->GetGeometry(g);
    int k = 0;
    for (const auto& t : g.triangles)
      fn(w.Apply(t[0]), w.Apply(t[1]), w.Apply(t[2]), t[0], t[1], t[2], k++);
  }
}

// Vertices and edges near a face hit: the nearest of them the eye sees.
struct FeatureFinder {
  // Borrows the picker and the viewpoint's list of representations, so it must not outlive either.
  const Picker& pk;
  NUVRep* const* tops;
  std::size_t topCount;

  // Nothing pickable lies between the eye and q (closer than two pixels before it).
  bool Visible(const P& q) const {
    // The ray is cast through the pixel of q itself, not through the pick position, since a
    // feature may lie some pixels away from the cursor.
    const auto s = pk.cam.WorldToPixel({q.x, q.y, q.z});
    const auto ray = s ? pk.cam.PixelToRay(s->x, s->y) : std::nullopt;
    if (!ray || !pk.Kept(q)) return false;
    const P o(ray->origin.x, ray->origin.y, ray->origin.z);
    const V d(ray->direction.x, ray->direction.y, ray->direction.z);
    // Stopping two pixels short keeps the faces that meet at q from hiding it: at distance 100
    // with 0.1 units per pixel, only hits before 99.8 count.
    const double limit = (q - o).Dot(d) - 2.0 * pk.cam.PixelSize({q.x, q.y, q.z});
    bool hidden = false;
    NUVTraversalOptions options;
    options.pickableOnly = true;
    auto visit = [&](const NUVSceneItem& item) {
      // The traversal is not stopped from here, so once something hides q the remaining items are
      // skipped one by one.
      if (hidden || dynamic_cast<const NUVDynamicGP*>(item.primitive)) return;
      ForEachTriangle(item,
                      [&](const P& a, const P& b, const P& c, const P&, const P&, const P&, int) {
                        double t, u, v;
                        V n;
                        if (hidden || !Picker::HitTriangle(o, d, a, b, c, t, n, u, v)) return;
                        // A hit that clipping or the mask removes does not hide q.
                        hidden = t >= 0.0 && t < limit && pk.Kept(o + d * t);
                      });
    };
    for (std::size_t i = 0; i < topCount && !hidden; ++i) NUVTraverseScene(tops[i], visit, options);
    return !hidden;
  }

  struct Near {
    double pixels;
    int index;
    P point, local;
  };

  // The first of near (sorted by pixel distance; a few at most) that the eye sees.
  bool FirstSeen(std::vector<Near>& near, NUVPickFeature::Kind kind, NUVPickFeature& out) const {
    std::sort(near.begin(), near.end(),
              [](const Near& a, const Near& b) { return a.pixels < b.pixels; });
    // Each Visible test may traverse the whole scene, so only the eight nearest candidates are
    // tried. If all of those are hidden, no feature is reported even when a farther one could be
    // seen.
    for (std::size_t i = 0; i < near.size() && i < 8; ++i)
      if (Visible(near[i].point)) {
        out = {kind, near[i].index, near[i].point, near[i].local};
        return true;
      }
    return false;
  }

  // Only face hits on a surfacic representation get a feature. With a wireframe, its vertices are
  // tried before its edges and the mesh is never consulted; without one, the corners of the hit
  // triangle are tried.
  NUVPickFeature Find(const Candidate& c) const {
    NUVPickFeature feature;
    auto* rep = dynamic_cast<NUVSurfacicRep*>(c.path.back());
    if (!rep || c.kind != NUVPickPath::Hit::kFace) return feature;
    const NUV4x4Matrix& w = c.world;
    std::vector<Near> near;
    if (const auto& wire = rep->GetWireframe()) {
      for (std::size_t i = 0; i < wire->vertices.size(); ++i) {
        const P q = w.Apply(wire->vertices[i]);
        const double px = pk.PixelDistance(q);
        if (px <= pk.tol) near.push_back({px, int(i), q, wire->vertices[i]});
      }
      // A visible vertex within tolerance wins even when an edge is closer to the cursor, as the
      // edges ending in it would otherwise often take its place.
      if (FirstSeen(near, NUVPickFeature::Kind::kBRepVertex, feature)) return feature;
      near.clear();
      const NUV4x4Matrix inverse = w.GetInvertedMatrix();
      for (std::size_t e = 0; e < wire->edges.size(); ++e) {
        const auto& pts = wire->edges[e];
        // One entry per edge: its segments compete for the closest point, and the index names the
        // edge, not the segment.
        Near best{std::numeric_limits<double>::infinity(), int(e), P(), P()};
        for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
          const P q = pk.ClosestOnSegment(w.Apply(pts[i]), w.Apply(pts[i + 1]));
          const double px = pk.PixelDistance(q);
          if (px < best.pixels) best.pixels = px, best.point = q;
        }
        if (best.pixels <= pk.tol) {
          // The point was found in world space, so it is taken back through the inverse placement
          // to the leaf's frame.
          best.local = inverse.Apply(best.point);
          near.push_back(best);
        }
      }
      FirstSeen(near, NUVPickFeature::Kind::kBRepEdge, feature);
      return feature;
    }
    const auto* face = dynamic_cast<const NUV3DFaceGP*>(rep->GeomFace(c.sub[0]));
    const std::vector<std::array<int, 3>> triangles =
        face ? face->GetTriangleVertices() : std::vector<std::array<int, 3>>{};
    // A face that is not a NUV3DFaceGP leaves the triangle list empty, so this test also covers a
    // null face before it is used below.
    if (c.sub[1] < 0 || std::size_t(c.sub[1]) >= triangles.size()) return feature;
    for (int corner : triangles[std::size_t(c.sub[1])]) {
      const P local = face->GetVertex(corner), q = w.Apply(local);
      const double px = pk.PixelDistance(q);
      if (px <= pk.tol) near.push_back({px, corner, q, local});
    }
    FirstSeen(near, NUVPickFeature::Kind::kMeshVertex, feature);
    return feature;
  }
};

}  // namespace

// Gathers at most one candidate per path, sorts them by rank and turns them into pick paths,
// returning how many were appended. Style 5 keeps every path and other styles only the nearest. An
// invalid camera or ray returns 0 before current_ is touched.
int NUVViewer::Pick(const NUVMathPoint2D& position, int style, int width, int height, void*, int,
                    NUVPickPathList& out) {
  const NUV3DViewpoint* vp = GetMain3DViewpoint();
  const nuv::raster::Camera cam =
      vp->ToCamera(support_.width, support_.height, vp->GetSceneBoundingSphere());
  if (!cam.Validate()) return 0;
  // The position counts y upwards from the bottom while the raster counts downwards: with a height
  // of 600, y = 100 becomes 500.
  const double px = position.x, py = support_.height - position.y;
  const auto ray = cam.PixelToRay(px, py);
  if (!ray) return 0;
  const auto sight = cam.Sight();
  // The tolerance is half the larger side of the pick window, so 10 by 4 gives 5 pixels, and never
  // less than half a pixel.
  Picker pk{cam,
            P(ray->origin.x, ray->origin.y, ray->origin.z),
            V(ray->direction.x, ray->direction.y, ray->direction.z),
            V(sight.x, sight.y, sight.z),
            P(cam.eye.x, cam.eye.y, cam.eye.z),
            px,
            py,
            std::max(0.5, 0.5 * std::max(width, height)),
            GetClipSets(),
            GetMaskPlanes()};

  std::vector<Candidate> hits;
  // Several primitives may share one path; only the hit with the lowest rank stays, so a path is
  // not reported twice.
  auto consider = [&](const NUVSceneItem& item, Candidate c) {
    for (Candidate& h : hits)
      if (h.path == *item.path) {
        if (c.rank < h.rank) h = std::move(c);
        return;
      }
    hits.push_back(std::move(c));
  };

  NUVTraversalOptions options;
  options.pickableOnly = true;
  auto visit = [&](const NUVSceneItem& item) {
    const NUVGraphicPrimitive* gp = item.primitive;
    if (dynamic_cast<const NUVDynamicGP*>(gp)) return;
    const NUV4x4Matrix& w = item.world;
    Candidate best;
    best.path = *item.path;
    best.world = w;
    auto lineHit = [&](const P& a, const P& b, int index) {
      const P q = pk.ClosestOnSegment(a, b);
      if (pk.PixelDistance(q) > pk.tol || !pk.Kept(q)) return;
      const double d = pk.Depth(q);
      // Lines lying on faces are drawn in front of them: pick them in front too.
      const double rank = d - 2.0 * cam.PixelSize({q.x, q.y, q.z});
      // With 0.1 units per pixel, a line at depth 100 ranks 99.8 and beats the face it lies on.
      // The stored depth stays 100.
      if (rank < best.rank) {
        best.kind = NUVPickPath::Hit::kLine, best.point = q, best.depth = d, best.rank = rank;
        // A line has no normal of its own, so the hit gets one that points back along the ray.
        best.normal = -pk.dir;
        best.sub = {item.primitiveIndex, index};
      }
    };
    auto pointHit = [&](const P& q, int index) {
      if (pk.PixelDistance(q) > pk.tol || !pk.Kept(q)) return;
      const double d = pk.Depth(q);
      // Points are pulled forward by three pixels against two for lines, so an end point wins over
      // the line through it at the same depth.
      const double rank = d - 3.0 * cam.PixelSize({q.x, q.y, q.z});
      if (rank < best.rank) {
        best.kind = NUVPickPath::Hit::kPoint, best.point = q, best.depth = d, best.rank = rank;
        best.normal = -pk.dir;
        best.sub = {item.primitiveIndex, index};
      }
    };
    auto faceHit = [&](const P& a, const P& b, const P& c, const P& la, const P& lb, const P& lc,
                       int index) {
      double t, u, v;
      V n;
      if (!Picker::HitTriangle(pk.eye, pk.dir, a, b, c, t, n, u, v) || t < 0.0) return;
      const P q = pk.eye + pk.dir * t;
      if (!pk.Kept(q)) return;
      const double d = pk.Depth(q);
      if (d < best.rank) {
        best.kind = NUVPickPath::Hit::kFace, best.point = q, best.depth = d, best.rank = d;
        best.normal = n;
        best.sub = {item.primitiveIndex, index};
        // The weights u and v found in world space hold in the leaf's frame too, because an affine
        // placement preserves them, so no inverse matrix is needed.
        best.local = la + (lb - la) * u + (lc - la) * v;
      }
    };
    auto pointsOf = [&](const float* xyz, int n) {
      std::vector<P> pts;
      for (int i = 0; xyz && i < n; ++i)
        pts.push_back(w.Apply(P(xyz[3 * i], xyz[3 * i + 1], xyz[3 * i + 2])));
      return pts;
    };

    if (dynamic_cast<const NUV3DFaceGP*>(gp)) {
      ForEachTriangle(item, faceHit);
    } else if (auto* poly = dynamic_cast<const NUV3DPolylineGP*>(gp)) {
      const auto pts = pointsOf(poly->GetPoints(), poly->GetNbPoints());
      for (std::size_t i = 0; i + 1 < pts.size(); ++i) lineHit(pts[i], pts[i + 1], int(i));
      // A polyline of one point has no segment to hit and is picked as a point instead.
      if (pts.size() == 1) pointHit(pts[0], 0);
    } else if (auto* line = dynamic_cast<const NUV3DLineGP*>(gp)) {
      const auto pts = pointsOf(line->GetPoints(), line->GetNbPoints());
      // The points come in separate pairs, hence the step of 2, and i / 2 is the segment's number.
      // An unpaired last point is ignored.
      for (std::size_t i = 0; i + 1 < pts.size(); i += 2) lineHit(pts[i], pts[i + 1], int(i / 2));
    } else if (auto* marker = dynamic_cast<const NUV3DMarkerGP*>(gp)) {
      const auto pts = pointsOf(marker->GetPoints(), marker->GetNbPoints());
      for (std::size_t i = 0; i < pts.size(); ++i) pointHit(pts[i], int(i));
    } else {
      ForEachTriangle(item, faceHit);
      NUVPrimitiveGeometry g;
      gp->GetGeometry(g);
      int k = 0;
      for (const auto& s : g.segments) lineHit(w.Apply(s[0]), w.Apply(s[1]), k++);
      // Numbering restarts for the points, so an element index has a meaning only together with
      // the kind of hit.
      k = 0;
      for (const P& q : g.points) pointHit(w.Apply(q), k++);
    }
    if (best.kind != NUVPickPath::Hit::kNone) consider(item, std::move(best));
  };
  for (NUVRep* rep : vp->GetReps()) NUVTraverseScene(rep, visit, options);

  // The stable sort keeps hits of equal rank in traversal order, so repeated picks of the same
  // scene agree.
  std::stable_sort(hits.begin(), hits.end(),
                   [](const Candidate& a, const Candidate& b) { return a.rank < b.rank; });
  if (style != 5 && hits.size() > 1) hits.resize(1);
  const std::vector<NUVRep*>& tops = vp->GetReps();
  const FeatureFinder features{pk, tops.data(), tops.size()};

  // Cleared before the loop so that a pick without hits leaves no current path behind; otherwise
  // the loop stores a copy of the nearest hit.
  current_.reset();
  int n = 0;
  for (Candidate& c : hits) {
    auto path = std::make_unique<NUVPickPath>();
    // Only the leaf carries the primitive index; the representations above it get 0.
    for (std::size_t i = 0; i < c.path.size(); ++i)
      path->AddRep(c.path[i], i + 1 == c.path.size() ? c.sub[0] : 0);
    path->SetHit(c.kind, c.point, c.normal, c.depth, c.sub[0], c.sub[1], this);
    if (c.kind == NUVPickPath::Hit::kFace) {
      path->SetLocalIntersection(c.local);
      path->SetFeature(features.Find(c));
    }
    // The copy has to be made before the path is moved into the list on the next line.
    if (!current_) current_ = std::make_unique<NUVPickPath>(*path);
    out.Append(std::move(path));
    ++n;
  }
  return n;
}

// Remembers the position in mouse_ even when nothing is hit, in which case the result is null. The
// list is local and counts from 1, so its first path is copied out for the caller to own.
std::unique_ptr<NUVPickPath> NUVViewer::PickAt(const NUVMathPoint2D& position) {
  mouse_ = position;
  NUVPickPathList list;
  if (Pick(position, 0, pickWindow_, pickWindow_, nullptr, 3, list) == 0) return nullptr;
  return std::make_unique<NUVPickPath>(*list.Get(1));
}
