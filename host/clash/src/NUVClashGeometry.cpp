/*
 * Finds where two triangle meshes touch and how far apart they are. Both entry points first turn
 * the meshes into checked triangles with plane and box; the contact search then uses a grid over
 * the second mesh to pick candidate pairs and cuts them pair by pair. The distance search runs the
 * contact search first and measures triangle pairs when that finds nothing. Tolerances follow the
 * largest coordinate of the two meshes, and nothing is kept between calls.
 */
#include "NUVClashGeometry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace {

struct V {
  double x = 0, y = 0, z = 0;
};
V operator+(V a, V b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}
V operator-(V a, V b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
V operator*(V a, double s) {
  return {a.x * s, a.y * s, a.z * s};
}
double Dot(V a, V b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
V Cross(V a, V b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Norm(V a) {
  return std::sqrt(Dot(a, a));
}
double Comp(V a, int c) {
  return c == 0 ? a.x : c == 1 ? a.y : a.z;
}

// One triangle with what the pair tests need again and again. The vertex numbers are kept beside
// the points because PlanePoints orders an edge by them.
struct Tri {
  std::array<int, 3> index;  // vertex numbers in the mesh
  std::array<V, 3> p;
  V normal;           // unit
  double offset = 0;  // plane: Dot(normal, x) + offset = 0
  V lo, hi;
};

// Drops triangles with a bad index, a coordinate that is not finite, a repeated vertex or no area.
// The result can therefore be shorter than the mesh, and positions in it are not triangle numbers
// of the mesh.
std::vector<Tri> Prepare(const NUVClashMesh& m) {
  std::vector<Tri> out;
  const int nv = m.GetNbVertices();
  auto finite = [](V v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); };
  for (int t = 0; t < m.GetNbTriangles(); ++t) {
    Tri tri;
    bool ok = true;
    for (int k = 0; k < 3 && ok; ++k) {
      const int i = m.triangles[size_t(3 * t + k)];
      if (i < 0 || i >= nv) {
        ok = false;
        break;
      }
      tri.index[size_t(k)] = i;
      tri.p[size_t(k)] = {m.vertices[size_t(3) * size_t(i)], m.vertices[size_t(3) * size_t(i) + 1],
                          m.vertices[size_t(3) * size_t(i) + 2]};
      ok = finite(tri.p[size_t(k)]);
    }
    if (!ok || tri.index[0] == tri.index[1] || tri.index[1] == tri.index[2] ||
        tri.index[0] == tri.index[2])
      continue;
    const V n = Cross(tri.p[1] - tri.p[0], tri.p[2] - tri.p[0]);
    const double len = Norm(n);
    // Written as a negated test so that a NaN length is refused too.
    if (!(len > 0.0) || !std::isfinite(len)) continue;  // degenerate: no plane
    tri.normal = n * (1.0 / len);
    tri.offset = -Dot(tri.normal, tri.p[0]);
    tri.lo = tri.hi = tri.p[0];
    for (int k = 1; k < 3; ++k) {
      const V q = tri.p[size_t(k)];
      tri.lo = {std::min(tri.lo.x, q.x), std::min(tri.lo.y, q.y), std::min(tri.lo.z, q.z)};
      tri.hi = {std::max(tri.hi.x, q.x), std::max(tri.hi.y, q.y), std::max(tri.hi.z, q.z)};
    }
    out.push_back(tri);
  }
  return out;
}

// Largest absolute coordinate, not the extent: rounding errors grow with the distance from the
// origin, even for a small part. The floor keeps the tolerance above zero when all coordinates are
// zero.
double Scale(const std::vector<Tri>& a, const std::vector<Tri>& b) {
  double s = 0;
  for (const auto* list : {&a, &b})
    for (const Tri& t : *list)
      s = std::max({s, std::fabs(t.lo.x), std::fabs(t.lo.y), std::fabs(t.lo.z), std::fabs(t.hi.x),
                    std::fabs(t.hi.y), std::fabs(t.hi.z)});
  return std::max(s, 1e-300);
}

bool BoxesOverlap(const Tri& a, const Tri& b, double eps) {
  for (int c = 0; c < 3; ++c)
    if (Comp(a.lo, c) > Comp(b.hi, c) + eps || Comp(b.lo, c) > Comp(a.hi, c) + eps) return false;
  return true;
}

// Uniform grid over the boxes of one mesh's triangles, to find the triangles near a box.
class Grid {
 public:
  // Holds a reference to the triangles, so the list must outlive the grid and stay unchanged.
  Grid(const std::vector<Tri>& tris, double eps) : tris_(tris), eps_(eps) {
    if (tris.empty()) return;
    lo_ = tris[0].lo, hi_ = tris[0].hi;
    for (const Tri& t : tris) {
      lo_ = {std::min(lo_.x, t.lo.x), std::min(lo_.y, t.lo.y), std::min(lo_.z, t.lo.z)};
      hi_ = {std::max(hi_.x, t.hi.x), std::max(hi_.y, t.hi.y), std::max(hi_.z, t.hi.z)};
    }
    // The cube root gives about one cell per triangle: 30 triangles make 3 cells per axis, 27 in
    // all. The limit of 64 per axis bounds the memory for large meshes.
    const int per = std::clamp(int(std::cbrt(double(tris.size()))), 1, 64);
    for (int c = 0; c < 3; ++c) {
      n_[c] = per;
      const double ext = Comp(hi_, c) - Comp(lo_, c);
      // A flat mesh has no extent along one axis; a size of 1 avoids dividing by zero and puts
      // everything in the first layer.
      size_[c] = ext > 0 ? ext / per : 1.0;
    }
    cells_.resize(size_t(n_[0]) * size_t(n_[1]) * size_t(n_[2]));
    for (int i = 0; i < int(tris.size()); ++i) {
      int a[3], b[3];
      // A triangle is entered in all cells its box covers, so a query can meet it more than once.
      Range(tris[size_t(i)].lo, tris[size_t(i)].hi, a, b);
      for (int x = a[0]; x <= b[0]; ++x)
        for (int y = a[1]; y <= b[1]; ++y)
          for (int z = a[2]; z <= b[2]; ++z) cells_[Cell(x, y, z)].push_back(i);
    }
    // Queries must use tickets other than -1 and a new one each time: a repeated ticket would hide
    // the triangles already found under it.
    stamp_.assign(tris.size(), -1);
  }
  // Indices of the triangles whose box meets the box lo..hi (grown by eps), ascending.
  void Query(V lo, V hi, int ticket, std::vector<int>& out) {
    out.clear();
    if (tris_.empty()) return;
    // Needed before Range, which clamps to the grid and would give a box far outside the border
    // cells.
    for (int c = 0; c < 3; ++c)
      if (Comp(lo, c) > Comp(hi_, c) + eps_ || Comp(hi, c) < Comp(lo_, c) - eps_) return;
    int a[3], b[3];
    Range(lo, hi, a, b);
    for (int x = a[0]; x <= b[0]; ++x)
      for (int y = a[1]; y <= b[1]; ++y)
        for (int z = a[2]; z <= b[2]; ++z)
          for (int i : cells_[Cell(x, y, z)])
            if (stamp_[size_t(i)] != ticket) stamp_[size_t(i)] = ticket, out.push_back(i);
    // Sorting makes the order of the results independent of how the triangles fell into cells.
    std::sort(out.begin(), out.end());
  }

 private:
  size_t Cell(int x, int y, int z) const {
    // z runs fastest: with 3 cells per axis, cell (1, 2, 0) is (1*3+2)*3+0 = 15.
    return (size_t(x) * size_t(n_[1]) + size_t(y)) * size_t(n_[2]) + size_t(z);
  }
  void Range(V lo, V hi, int a[3], int b[3]) const {
    for (int c = 0; c < 3; ++c) {
      const double o = Comp(lo_, c);
      // The clamp also catches the upper face of the box: with an extent of 9 and cells of 3, a
      // coordinate of 9 gives index 3 and goes into the last cell, 2.
      a[c] = std::clamp(int(std::floor((Comp(lo, c) - eps_ - o) / size_[c])), 0, n_[c] - 1);
      b[c] = std::clamp(int(std::floor((Comp(hi, c) + eps_ - o) / size_[c])), 0, n_[c] - 1);
    }
  }
  const std::vector<Tri>& tris_;
  double eps_;
  V lo_, hi_;
  int n_[3] = {1, 1, 1};
  double size_[3] = {1, 1, 1};
  std::vector<std::vector<int>> cells_;
  std::vector<int> stamp_;
};

// Points of t on the plane of other: vertices on it, and edge crossings computed from the edge
// alone (its lower-numbered vertex first) so that neighbouring pairs agree bit for bit.
int PlanePoints(const Tri& t, const double d[3], V out[3]) {
  // Expects distances already snapped to exactly 0.0 near the plane, and not all three zero. At
  // most two points result: two vertices, a vertex and the opposite crossing, or two crossings.
  int n = 0;
  for (int k = 0; k < 3; ++k)
    if (d[k] == 0.0) out[n++] = t.p[size_t(k)];
  for (int k = 0; k < 3; ++k) {
    int u = k, w = (k + 1) % 3;
    if (!((d[u] < 0 && d[w] > 0) || (d[u] > 0 && d[w] < 0))) continue;
    if (t.index[size_t(u)] > t.index[size_t(w)]) std::swap(u, w);
    // The crossing divides the edge in the ratio of the distances: -1 and 3 give -1 / -4 = 0.25 of
    // the way from u. The signs differ, so the divisor is not zero.
    out[n++] = t.p[size_t(u)] + (t.p[size_t(w)] - t.p[size_t(u)]) * (d[u] / (d[u] - d[w]));
  }
  return n;
}

// The segment shared by two triangles that are not coplanar; false when none.
bool Intersect(const Tri& a, const Tri& b, double eps, V& s0, V& s1) {
  double db[3], da[3];
  int pos = 0, neg = 0;
  // Signed distances of b's corners from the plane of a. Those within eps become exactly zero, so
  // a corner resting on the plane is one point instead of two crossings beside it.
  for (int k = 0; k < 3; ++k) {
    db[k] = Dot(a.normal, b.p[size_t(k)]) + a.offset;
    if (std::fabs(db[k]) <= eps) db[k] = 0.0;
    pos += db[k] > 0, neg += db[k] < 0;
  }
  if (pos == 3 || neg == 3 || pos + neg == 0) return false;  // apart, or coplanar
  pos = neg = 0;
  for (int k = 0; k < 3; ++k) {
    da[k] = Dot(b.normal, a.p[size_t(k)]) + b.offset;
    if (std::fabs(da[k]) <= eps) da[k] = 0.0;
    pos += da[k] > 0, neg += da[k] < 0;
  }
  if (pos == 3 || neg == 3 || pos + neg == 0) return false;
  V dir = Cross(a.normal, b.normal);
  const double len = Norm(dir);
  if (!(len > 1e-14)) return false;  // parallel planes that the snapping did not merge
  dir = dir * (1.0 / len);
  V pa[3], pb[3];
  const int na = PlanePoints(a, da, pa), nb = PlanePoints(b, db, pb);
  if (na == 0 || nb == 0) return false;
  // Finds the outermost points along the common line. It keeps the points themselves, so the ends
  // of the segment are exact copies and not recomputed from a position on the line.
  auto interval = [&](const V* p, int n, V& plo, V& phi, double& lo, double& hi) {
    lo = hi = Dot(dir, p[0]);
    plo = phi = p[0];
    for (int i = 1; i < n; ++i) {
      const double t = Dot(dir, p[i]);
      if (t < lo) lo = t, plo = p[i];
      if (t > hi) hi = t, phi = p[i];
    }
  };
  V alo, ahi, blo, bhi;
  double la, ha, lb, hb;
  interval(pa, na, alo, ahi, la, ha);
  interval(pb, nb, blo, bhi, lb, hb);
  // The shared part runs from the later start to the earlier end: 0..4 and 3..7 share 3..4, with
  // s0 taken from b and s1 from a.
  const double lo = std::max(la, lb), hi = std::min(ha, hb);
  if (lo > hi + eps) return false;
  s0 = la >= lb ? alo : blo;
  s1 = ha <= hb ? ahi : bhi;
  // A gap no wider than eps counts as touching in one point, returned as a segment of no length.
  if (lo > hi) s1 = s0;
  return true;
}

// Tests the corners and edges in turn and returns as soon as p lies in the region of one; what
// remains projects inside the triangle. The later tests rely on the earlier ones having failed, so
// their order matters.
V ClosestOnTriangle(V p, const Tri& t) {
  const V a = t.p[0], b = t.p[1], c = t.p[2];
  const V ab = b - a, ac = c - a, ap = p - a;
  const double d1 = Dot(ab, ap), d2 = Dot(ac, ap);
  if (d1 <= 0 && d2 <= 0) return a;
  const V bp = p - b;
  const double d3 = Dot(ab, bp), d4 = Dot(ac, bp);
  if (d3 >= 0 && d4 <= d3) return b;
  const double vc = d1 * d4 - d3 * d2;
  if (vc <= 0 && d1 >= 0 && d3 <= 0) return a + ab * (d1 / (d1 - d3));
  const V cp = p - c;
  const double d5 = Dot(ab, cp), d6 = Dot(ac, cp);
  if (d6 >= 0 && d5 <= d6) return c;
  const double vb = d5 * d2 - d1 * d6;
  if (vb <= 0 && d2 >= 0 && d6 <= 0) return a + ac * (d2 / (d2 - d6));
  const double va = d3 * d6 - d5 * d4;
  if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0)
    return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
  // va, vb and vc are the unscaled weights of a, b and c. Their sum would be zero for a triangle
  // without area, which Prepare has dropped.
  const double denom = 1.0 / (va + vb + vc);
  return a + ab * (vb * denom) + ac * (vc * denom);
}

// s and t are positions from 0 to 1 along the two segments. Segments of no length are handled
// apart, since a or e would be a zero divisor.
void ClosestSegmentSegment(V p1, V q1, V p2, V q2, V& c1, V& c2) {
  const V d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
  const double a = Dot(d1, d1), e = Dot(d2, d2), f = Dot(d2, r);
  double s = 0, t = 0;
  if (a <= 0 && e <= 0) {
    c1 = p1, c2 = p2;
    return;
  }
  if (a <= 0) {
    t = std::clamp(f / e, 0.0, 1.0);
  } else {
    const double c = Dot(d1, r);
    if (e <= 0) {
      s = std::clamp(-c / a, 0.0, 1.0);
    } else {
      const double b = Dot(d1, d2), denom = a * e - b * b;
      // Parallel segments have no single closest pair, so s starts at 0 and t follows from it.
      s = denom > 0 ? std::clamp((b * f - c * e) / denom, 0.0, 1.0) : 0.0;
      t = (b * s + f) / e;
      // When t leaves its segment it is set to the end and s is worked out again for that end. For
      // (0,0,0)-(4,0,0) and (1,2,0)-(1,1,0), s is 0.25 and t is 2; t becomes 1, s stays 0.25, and
      // the points are (1,0,0) and (1,1,0).
      if (t < 0) {
        t = 0, s = std::clamp(-c / a, 0.0, 1.0);
      } else if (t > 1) {
        t = 1, s = std::clamp((b - c) / a, 0.0, 1.0);
      }
    }
  }
  c1 = p1 + d1 * s, c2 = p2 + d2 * t;
}

// Squared gap between the boxes, which the distance of the triangles cannot undercut. Gaps of 3, 4
// and 0 give 25; overlapping boxes give 0.
double BoxDistance2(const Tri& a, const Tri& b) {
  double s = 0;
  for (int c = 0; c < 3; ++c) {
    const double gap =
        std::max({0.0, Comp(a.lo, c) - Comp(b.hi, c), Comp(b.lo, c) - Comp(a.hi, c)});
    s += gap * gap;
  }
  return s;
}

}  // namespace

std::vector<double> NUVClashContactSegments(const NUVClashMesh& ma, const NUVClashMesh& mb) {
  std::vector<double> out;
  const std::vector<Tri> a = Prepare(ma), b = Prepare(mb);
  if (a.empty() || b.empty()) return out;
  // Coordinates up to 1000 give a tolerance of 1e-7.
  const double eps = 1e-10 * Scale(a, b);
  Grid grid(b, eps);
  std::vector<int> candidates;
  for (int i = 0; i < int(a.size()); ++i) {
    // The triangle number serves as ticket, so it differs for each query.
    grid.Query(a[size_t(i)].lo, a[size_t(i)].hi, i, candidates);
    for (int j : candidates) {
      // The grid returns whatever shares a cell; this compares the boxes themselves before the
      // costlier cut.
      if (!BoxesOverlap(a[size_t(i)], b[size_t(j)], eps)) continue;
      V s0, s1;
      if (!Intersect(a[size_t(i)], b[size_t(j)], eps, s0, s1)) continue;
      // Six doubles per segment, ordered by triangle of the first mesh, then of the second. Pairs
      // that meet along a shared edge can each add the same segment.
      out.insert(out.end(), {s0.x, s0.y, s0.z, s1.x, s1.y, s1.z});
    }
  }
  return out;
}

bool NUVClashMinimumDistance(const NUVClashMesh& ma, const NUVClashMesh& mb, double out[7]) {
  const std::vector<Tri> a = Prepare(ma), b = Prepare(mb);
  if (a.empty() || b.empty()) return false;
  // A contact settles the distance as 0, and the first end of the first segment serves as the
  // point on both meshes. Coplanar triangles give no segment and are measured by the search below.
  const std::vector<double> contact = NUVClashContactSegments(ma, mb);
  if (!contact.empty()) {
    out[0] = 0.0;
    for (int c = 0; c < 3; ++c) out[1 + c] = out[4 + c] = contact[size_t(c)];
    return true;
  }
  double best = std::numeric_limits<double>::infinity();
  V bestA, bestB;
  auto consider = [&](V p, V q) {
    const double d = Norm(p - q);
    // Strictly smaller, so the first of several equal pairs is kept.
    if (d < best) best = d, bestA = p, bestB = q;
  };
  for (const Tri& ta : a)
    for (const Tri& tb : b) {
      // Skips pairs whose boxes are already as far apart as the best found. While best is
      // infinite, no pair with finite box distance is skipped.
      if (BoxDistance2(ta, tb) >= best * best) continue;
      // The closest points of two triangles that do not cross include a corner of one of them or
      // lie on two edges. So the six corners against the other triangle and the nine edge pairs
      // are enough. The point on the first mesh is passed first in each call.
      for (int k = 0; k < 3; ++k) {
        consider(ta.p[size_t(k)], ClosestOnTriangle(ta.p[size_t(k)], tb));
        consider(ClosestOnTriangle(tb.p[size_t(k)], ta), tb.p[size_t(k)]);
      }
      for (int k = 0; k < 3; ++k)
        for (int l = 0; l < 3; ++l) {
          V c1, c2;
          ClosestSegmentSegment(ta.p[size_t(k)], ta.p[size_t((k + 1) % 3)], tb.p[size_t(l)],
                                tb.p[size_t((l + 1) % 3)], c1, c2);
          consider(c1, c2);
        }
    }
  out[0] = best;
  out[1] = bestA.x, out[2] = bestA.y, out[3] = bestA.z;
  out[4] = bestB.x, out[5] = bestB.y, out[6] = bestB.z;
  return true;
}
