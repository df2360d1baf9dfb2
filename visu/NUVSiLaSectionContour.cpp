/*
 * Stores 2D contours back to back in one float array, with a parallel list of point counts, and
 * turns them to a consistent direction. Orientation compares two answers for a contour, whether it
 * is a hole by nesting and on which side its interior lies, and reverses it when they coincide.
 * Public contour numbers start at 1, while the offset and box helpers count from 0.
 */
#include "NUVSiLaSectionContour.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "NUVOrvRegistration.h"
#include "nuv/tess/rings.h"

namespace {

double Abs(float v) {
  return std::fabs(static_cast<double>(v));
}

}  // namespace

NUVMetaClass* NUVSiLaSectionContour::MetaObject() {
  static NUVMetaClass* meta =
      fct_RetrieveMetaObject("NUVSiLaSectionContour", Implementation, NUVBaseUnknown::MetaObject(),
                             "", NUVOrvFrameworkName, sizeof(NUVSiLaSectionContour));
  return meta;
}

NUVMetaClass* NUVSiLaSectionContour::GetMetaObject() const {
  return MetaObject();
}

// Takes ownership of points, which must come from new[] and must not be used afterwards. Null or
// empty input still creates contour 1, with no points, so later contours are numbered from 2.
NUVSiLaSectionContour::NUVSiLaSectionContour(int nbPoints, float* points) {
  const int n = points && nbPoints > 0 ? nbPoints : 0;
  points_.assign(points, points + 2 * static_cast<std::size_t>(n));
  delete[] points;
  sizes_.push_back(n);
  total_ = n;
}

NUVSiLaSectionContour::~NUVSiLaSectionContour() = default;

// Unlike the constructor this copies and leaves the array with the caller; empty input adds no
// contour and uses up no number.
void NUVSiLaSectionContour::AddContour(int nbPoints, const float* points) {
  if (!points || nbPoints < 1) return;
  points_.insert(points_.end(), points, points + 2 * static_cast<std::size_t>(nbPoints));
  sizes_.push_back(nbPoints);
  total_ += nbPoints;
}

// The pointers lead into this object's own vectors, so a later AddContour can invalidate them.
void NUVSiLaSectionContour::GetContourData(int& nbContours, int*& pointsPerContour,
                                           int& totalPoints, float*& points) {
  nbContours = GetNbContours();
  pointsPerContour = sizes_.empty() ? nullptr : sizes_.data();
  totalPoints = total_;
  points = points_.empty() ? nullptr : points_.data();
}

long NUVSiLaSectionContour::StartOf(int k0) const {
  if (k0 < 0 || k0 >= GetNbContours()) return -1;
  // The offset counts floats, two per point: after contours of 4 and 3 points the third starts at
  // 14.
  long start = 0;
  for (int i = 0; i < k0; ++i) start += 2L * sizes_[static_cast<std::size_t>(i)];
  return start;
}

void NUVSiLaSectionContour::ReverseContour(int k) {
  const long start = StartOf(k - 1);
  if (start < 0) return;
  const int n = sizes_[static_cast<std::size_t>(k - 1)];
  float* p = points_.data() + start;
  // Points are swapped as x, y pairs; with an odd count the middle one stays in place.
  for (int i = 0, j = n - 1; i < j; ++i, --j) {
    std::swap(p[2 * i], p[2 * j]);
    std::swap(p[2 * i + 1], p[2 * j + 1]);
  }
}

int NUVSiLaSectionContour::IntersectRaySegment(const float ray[4], const float segment[4],
                                               int& beyond, int& continueFlag,
                                               int& parallel) const {
  // The outputs are reset first, so early returns leave a defined "no hit, carry on" answer.
  beyond = 0;
  continueFlag = 1;
  parallel = 0;
  const float ox = ray[0], oy = ray[1], rx = ray[2], ry = ray[3];
  const float px = segment[0], py = segment[1], qx = segment[2], qy = segment[3];

  const float sx = qx - px;
  if (Abs(sx) < 1e-5 && Abs(qy - py) < 1e-5) return 0;
  const float sy = qy - py;
  const float L = std::sqrt(sx * sx + sy * sy);
  if (L == 0.0f) return 0;
  const float ux = sx / L, uy = sy / L;
  const float M = std::sqrt(rx * rx + ry * ry);
  if (M == 0.0f) return 0;
  const float vx = rx / M, vy = ry / M;

  if (Abs(std::fabs(ux) - std::fabs(vx)) < 1e-5 && Abs(std::fabs(uy) - std::fabs(vy)) < 1e-5) {
    parallel = 1;
    return 0;
  }

  float X, Y;
  // A nearly vertical ray has no usable slope, so X comes from the ray and Y from the segment's
  // line; the next branch does the reverse for a vertical segment.
  if (Abs(vx) < 1e-3) {
    if (Abs(sx) < 1e-6) return 0;
    const float ms = sy / sx;
    X = ox;
    Y = ms * ox + (qy - ms * qx);
  } else if (Abs(ux) < 1e-3) {
    if (Abs(rx) < 1e-6) return 0;
    const float mr = ry / rx;
    X = px;
    Y = mr * px + (oy - mr * ox);
  } else {
    if (Abs(rx) < 1e-6 || Abs(sx) < 1e-6) return 0;
    // Both lines are written as y = m * x + b. A ray from (0, 0) towards (1, 1) and a segment from
    // (0, 4) to (4, 0) give slopes 1 and -1, intercepts 0 and 4, and so the point (2, 2).
    const float mr = ry / rx, br = oy - mr * ox;
    const float ms = sy / sx, bs = qy - ms * qx;
    if (Abs(mr - ms) < 1e-7) return 0;
    X = (bs - br) / (mr - ms);
    Y = mr * X + br;
  }

  const float t = (X - ox) * vx + (Y - oy) * vy;
  // This is the dot product of the vectors from the two ends to the crossing point, negative only
  // between them; in the example above it is -8. t is the signed distance along the ray, negative
  // behind its origin.
  const float d = (X - qx) * (X - px) + (Y - py) * (Y - qy);
  if (d < 0.0f) return t >= 0.0f ? 1 : 0;
  // A crossing at the end point q counts as a hit and clears continueFlag. Other points not
  // strictly inside the segment only set beyond, when they lie ahead of the ray.
  if (Abs(qx - X) < 1e-5 && Abs(qy - Y) < 1e-5) {
    if (t < 0.0f) return 0;
    continueFlag = 0;
    return 1;
  }
  if (t >= 0.0f) beyond = 1;
  return 0;
}

const NUVSiLaSectionContour::Box& NUVSiLaSectionContour::BoxOf(int k0) {
  // The boxes are rebuilt only when the number of contours has changed. Reversing a contour keeps
  // its points, so the cached box remains right.
  if (boxes_.size() != sizes_.size()) {
    boxes_.clear();
    boxes_.reserve(sizes_.size());
    std::size_t at = 0;
    for (int n : sizes_) {
      // An empty contour keeps this inverted box, which rejects every finite point.
      Box b{INFINITY, INFINITY, -INFINITY, -INFINITY};
      for (int i = 0; i < n; ++i, at += 2) {
        b.minX = std::min(b.minX, points_[at]);
        b.maxX = std::max(b.maxX, points_[at]);
        b.minY = std::min(b.minY, points_[at + 1]);
        b.maxY = std::max(b.maxY, points_[at + 1]);
      }
      boxes_.push_back(b);
    }
  }
  return boxes_[static_cast<std::size_t>(k0)];
}

int NUVSiLaSectionContour::IsInsideOtherContour(int k) {
  const int count = GetNbContours();
  if (k < 1 || k > count) return 0;
  std::vector<nuv::tess::Point2> ring;
  auto load = [&](int c0) {
    const long start = StartOf(c0);
    const int n = sizes_[static_cast<std::size_t>(c0)];
    ring.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
      ring[static_cast<std::size_t>(i)] = {points_[static_cast<std::size_t>(start + 2 * i)],
                                           points_[static_cast<std::size_t>(start + 2 * i + 1)]};
  };
  const long startK = StartOf(k - 1);
  const int nK = sizes_[static_cast<std::size_t>(k - 1)];
  int inside = 0;
  for (int j = 0; j < count; ++j) {
    if (j == k - 1 || sizes_[static_cast<std::size_t>(j)] < 3) continue;
    const Box& b = BoxOf(j);
    bool loaded = false;
    // The first vertex not on the boundary of contour j decides for the whole contour; if all of
    // them lie on it, j is not counted.
    for (int i = 0; i < nK; ++i) {
      const float x = points_[static_cast<std::size_t>(startK + 2 * i)];
      const float y = points_[static_cast<std::size_t>(startK + 2 * i + 1)];
      if (x < b.minX || x > b.maxX || y < b.minY || y > b.maxY) break;  // outside contour j
      if (!loaded) load(j), loaded = true;
      const auto where = nuv::tess::LocateInRing({x, y}, ring);
      if (where == nuv::tess::Location::kBoundary) continue;
      if (where == nuv::tess::Location::kInside) ++inside;
      break;
    }
  }
  // Only the parity matters: a contour inside one other is a hole, and one inside two is an island
  // within a hole and gives 0.
  return inside & 1;
}

int NUVSiLaSectionContour::IsInteriorOnRight(int k) const {
  const long start = StartOf(k - 1);
  if (start < 0) return 0;
  const int n = sizes_[static_cast<std::size_t>(k - 1)];
  // Contours of three points or fewer get 0 without any area being computed.
  if (n <= 3) return 0;
  std::vector<nuv::tess::Point2> ring(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i)
    ring[static_cast<std::size_t>(i)] = {points_[static_cast<std::size_t>(start + 2 * i)],
                                         points_[static_cast<std::size_t>(start + 2 * i + 1)]};
  return nuv::tess::RingSignedArea(ring) < 0.0 ? 1 : 0;
}

void NUVSiLaSectionContour::OrientContours() {
  for (int k = 1; k <= GetNbContours(); ++k) {
    const int hole = IsInsideOtherContour(k);
    const int right = IsInteriorOnRight(k);
    // A hole with its interior on the right, or an outer contour without it, is reversed. Reversal
    // moves no points, so the nesting answers for the remaining contours do not change.
    if (hole == right) ReverseContour(k);
  }
}
