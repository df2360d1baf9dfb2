// Chaining of a record's open polylines into contours, and the pick of a contour at a point.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <unordered_map>
#include <vector>

#include "NUVSiLaSectionResult_SectionResult.h"

namespace {

constexpr double kTolerance = 0.001;

bool Equal(const double* p, const double* q) {
  return std::fabs(p[0] - q[0]) < kTolerance && std::fabs(p[1] - q[1]) < kTolerance &&
         std::fabs(p[2] - q[2]) < kTolerance;
}

// The polylines of one record, checked.
struct Polylines {
  int count = 0;
  const int* sizes = nullptr;
  const double* xyz = nullptr;
  std::vector<long> offsets;  // first double of each polyline
  long total = 0;             // N: points of all polylines

  // False when the counts are negative or overflow.
  bool Init(int n, const int* pointsPerPolyline, const double* coordinates) {
    if (n < 1 || !pointsPerPolyline || !coordinates) return false;
    count = n, sizes = pointsPerPolyline, xyz = coordinates;
    offsets.resize(std::size_t(n));
    for (int i = 0; i < n; ++i) {
      if (sizes[i] < 0) return false;
      offsets[std::size_t(i)] = 3 * total;
      total += sizes[i];
      if (total > (std::numeric_limits<int>::max() - 1) / 6) return false;
    }
    return true;
  }
  int Size(int i) const { return sizes[i]; }
  const double* First(int i) const { return xyz + offsets[std::size_t(i)]; }
  const double* Last(int i) const { return xyz + offsets[std::size_t(i)] + 3L * (sizes[i] - 1); }
};

// Free polylines by the cells of their end points, so that the lowest-numbered polyline that fits
// an end of the chain is found without scanning every polyline after each attachment. Cells are
// as wide as the point tolerance, so equal points lie in neighbouring cells.
class EndIndex {
 public:
  // False when coordinates are too large or not finite for cells (the caller scans instead).
  bool Build(const Polylines& p) {
    for (int i = 0; i < p.count; ++i) {
      if (p.Size(i) < 1) continue;
      for (const double* q : {p.First(i), p.Last(i)}) {
        std::uint64_t key;
        if (!Key(q, 0, 0, 0, key)) return false;
        auto& v = cells_[key];
        if (v.empty() || v.back() != i) v.push_back(i);
      }
    }
    return true;
  }
  // Polylines with an end point in the cells around q (may repeat, may include used ones).
  template <class F>
  void ForEachNear(const double* q, F&& f) const {
    for (int dx = -1; dx <= 1; ++dx)
      for (int dy = -1; dy <= 1; ++dy)
        for (int dz = -1; dz <= 1; ++dz) {
          std::uint64_t key;
          if (!Key(q, dx, dy, dz, key)) continue;
          auto it = cells_.find(key);
          if (it == cells_.end()) continue;
          for (int i : it->second) f(i);
        }
  }

 private:
  static bool Key(const double* q, int dx, int dy, int dz, std::uint64_t& key) {
    std::int64_t c[3];
    const int d[3] = {dx, dy, dz};
    for (int k = 0; k < 3; ++k) {
      const double v = q[k] / kTolerance;
      if (!std::isfinite(v) || std::fabs(v) > 1e15) return false;
      c[k] = static_cast<std::int64_t>(std::floor(v)) + d[k];
    }
    std::uint64_t h = 1469598103934665603ull;
    for (std::int64_t v : c) h = (h ^ static_cast<std::uint64_t>(v)) * 1099511628211ull;
    key = h;
    return true;
  }
  std::unordered_map<std::uint64_t, std::vector<int>> cells_;
};

struct Chain {
  bool closed = false;
  std::vector<double> points;  // the chain, 3 doubles per point
  int nextStart = 0;
};

// Grows the chain from polyline start as the result's chaining does: at each step the
// lowest-numbered free polyline that shares an end point with the chain is attached (the chain's
// end against its first then its last point, then the chain's beginning against its last then
// its first point), until the chain closes or nothing fits. flags: one "used" flag per polyline.
Chain RunChain(const Polylines& p, int start, int* flags) {
  Chain out;
  const long n3 = 3 * p.total;
  // Grows both ways from the middle; only what lies between s and t is ever read, so it is left
  // uninitialised (zeroing it cost more than the chaining on a large record).
  const std::unique_ptr<double[]> buf(new double[std::size_t(2 * n3 + 1)]);
  long s = n3, t = n3;
  flags[start] = 1;
  if (p.Size(start) > 0) {
    std::copy(p.First(start), p.First(start) + 3L * p.Size(start), buf.get() + s);
    t = s + 3L * p.Size(start);
  }
  auto F = [&] { return buf.get() + s; };
  auto L = [&] { return buf.get() + t - 3; };

  EndIndex index;
  const bool indexed = p.count > 16 && index.Build(p);
  auto fits = [&](int i) {
    if (flags[i] || p.Size(i) < 1) return false;
    return Equal(L(), p.First(i)) || Equal(L(), p.Last(i)) || Equal(F(), p.Last(i)) ||
           Equal(F(), p.First(i));
  };
  auto lowestFit = [&]() {
    int best = -1;
    if (indexed) {
      auto consider = [&](int i) {
        if ((best < 0 || i < best) && fits(i)) best = i;
      };
      index.ForEachNear(L(), consider);
      index.ForEachNear(F(), consider);
    } else {
      for (int i = 0; i < p.count && best < 0; ++i)
        if (fits(i)) best = i;
    }
    return best;
  };

  if (t != s) {
    out.closed = Equal(F(), L());
    while (!out.closed) {
      const int i = lowestFit();
      if (i < 0) break;
      const long ni = 3L * p.Size(i);
      const double* a = p.First(i);
      if (Equal(L(), p.First(i))) {
        std::copy(a, a + ni, buf.get() + (t - 3));
        t += ni - 3;
      } else if (Equal(L(), p.Last(i))) {
        for (long k = 0; k < p.Size(i); ++k)
          std::copy(p.Last(i) - 3 * k, p.Last(i) - 3 * k + 3, buf.get() + (t - 3 + 3 * k));
        t += ni - 3;
      } else if (Equal(F(), p.Last(i))) {
        std::copy(a, a + ni, buf.get() + (s + 3 - ni));
        s -= ni - 3;
      } else {
        for (long k = 0; k < p.Size(i); ++k)
          std::copy(p.Last(i) - 3 * k, p.Last(i) - 3 * k + 3, buf.get() + (s + 3 - ni + 3 * k));
        s -= ni - 3;
      }
      flags[i] = 1;
      out.closed = Equal(F(), L());
    }
  }
  out.points.assign(buf.get() + s, buf.get() + t);
  const long pointCount = (t - s) / 3;
  out.nextStart = 0;
  if (pointCount < p.total - 1)
    for (int i = 0; i < p.count; ++i)
      if (!flags[i]) {
        out.nextStart = i;
        break;
      }
  return out;
}

double* NewCopy(const std::vector<double>& v) {
  auto* out = new double[v.empty() ? 1 : v.size()];
  std::copy(v.begin(), v.end(), out);
  return out;
}

}  // namespace

HRESULT NUVSiLaSectionResult_SectionResult::ChainPolylineArrays(
    int polylineCount, const int* pointsPerPolyline, int start, const double* coordinates,
    int resetFlags, int& pointCount, double*& points, int& nextStart, int& totalPoints) {
  Polylines p;
  if (!p.Init(polylineCount, pointsPerPolyline, coordinates) || start < 0 || start >= polylineCount)
    return E_FAIL;
  // Flags left from another set of polylines, or from a chaining that did not go on from where it
  // stopped (the start is already taken), are made anew.
  if (resetFlags == 1 || !chainFlags_ || chainFlagCount_ != polylineCount || chainFlags_[start]) {
    chainFlags_ = std::make_unique<int[]>(std::size_t(polylineCount));
    chainFlagCount_ = polylineCount;
  }
  Chain c = RunChain(p, start, chainFlags_.get());
  totalPoints = static_cast<int>(p.total);
  nextStart = c.nextStart;
  pointCount = static_cast<int>(c.points.size() / 3);
  points = pointCount > 0 ? NewCopy(c.points) : nullptr;
  if (nextStart == 0) {
    chainFlags_.reset();
    chainFlagCount_ = 0;
  }
  return c.closed && pointCount > 4 ? S_OK : E_FAIL;
}

HRESULT NUVSiLaSectionResult_SectionResult::GetChainedContour(int keepFlags, int record, int start,
                                                              int& pointCount, double*& points,
                                                              int& red, int& green, int& blue,
                                                              int& nextStart, int& totalPoints) {
  if (record < 0) return E_FAIL;
  bool built = false;
  if (GetNbContours() == 0) {
    BuildContoursFromInterferences(record);
    built = true;
    if (record >= GetNbContours()) record = 0;
  } else if (record >= GetNbContours()) {
    // Out of range on records that are not converted yet: they must survive the call.
    return E_FAIL;
  }
  struct Release {
    NUVSiLaSectionResult_SectionResult* self;
    bool built;
    ~Release() {
      if (built) self->ClearContours();
    }
  } release{this, built};

  const NUVSiLaSectionContourRecord* r = GetRecord(record);
  Polylines p;
  if (!r || !r->HasConsistentPolylines() ||
      !p.Init(r->polylineCount, r->pointsPerPolyline, r->coordinates) || start < 0 ||
      start >= r->polylineCount)
    return E_FAIL;

  if (keepFlags == 0 || !chainFlags_ || chainFlagCount_ != r->polylineCount || chainFlags_[start]) {
    chainFlags_ = std::make_unique<int[]>(std::size_t(r->polylineCount));
    chainFlagCount_ = r->polylineCount;
  }
  Chain c = RunChain(p, start, chainFlags_.get());
  totalPoints = static_cast<int>(p.total);
  nextStart = c.nextStart;
  pointCount = static_cast<int>(c.points.size() / 3);
  points = nullptr;
  if (pointCount > 0) {
    points = NewCopy(c.points);
    red = r->red, green = r->green, blue = r->blue;
  }
  if (keepFlags == 0 || nextStart == 0) {
    chainFlags_.reset();
    chainFlagCount_ = 0;
  }
  return c.closed && pointCount >= 4 ? S_OK : E_FAIL;
}

namespace {

// The record and polyline of the segment nearest to point. Rule: a segment is a candidate when
// its distance to the point is at most the pick tolerance, 2 % of the diagonal of the box of all
// the result's polylines (never below the point tolerance 0.001 mm), so that a pick has the same
// reach on a part of a metre and on one of a millimetre; among candidates the nearest wins, the
// first in record and polyline order on a tie. Records without coordinates are passed over.
HRESULT FindContourAt(NUVSiLaSectionResult_SectionResult& result, const double point[3],
                      int& record, int& polyline) {
  double lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
  auto usable = [](const NUVSiLaSectionContourRecord* r) {
    return r && r->coordinateCount >= 1 && r->coordinates && r->polylineCount >= 1 &&
           r->HasConsistentPolylines();
  };
  for (int ri = 0; ri < result.GetNbContours(); ++ri) {
    const NUVSiLaSectionContourRecord* r = result.GetRecord(ri);
    if (!usable(r)) continue;
    for (int i = 0; i < r->CoordinatePointCount(); ++i)
      for (int k = 0; k < 3; ++k) {
        lo[k] = std::min(lo[k], r->coordinates[3 * i + k]);
        hi[k] = std::max(hi[k], r->coordinates[3 * i + k]);
      }
  }
  if (!(lo[0] <= hi[0])) return E_FAIL;
  const double diagonal =
      std::sqrt((hi[0] - lo[0]) * (hi[0] - lo[0]) + (hi[1] - lo[1]) * (hi[1] - lo[1]) +
                (hi[2] - lo[2]) * (hi[2] - lo[2]));
  const double tolerance = std::max(0.001, 0.02 * diagonal);
  double best = tolerance * tolerance;
  HRESULT found = E_FAIL;
  for (int ri = 0; ri < result.GetNbContours(); ++ri) {
    const NUVSiLaSectionContourRecord* r = result.GetRecord(ri);
    if (!usable(r)) continue;
    long at = 0;
    for (int j = 0; j < r->polylineCount; ++j) {
      const int n = r->pointsPerPolyline[j];
      for (int i = 0; i + 1 < n; ++i) {
        const double* A = r->coordinates + 3 * (at + i);
        const double* B = A + 3;
        const double ab[3] = {B[0] - A[0], B[1] - A[1], B[2] - A[2]};
        const double ap[3] = {point[0] - A[0], point[1] - A[1], point[2] - A[2]};
        const double length2 = result.DotProduct(ab, ab);
        const double t =
            length2 > 0.0 ? std::clamp(result.DotProduct(ap, ab) / length2, 0.0, 1.0) : 0.0;
        const double d[3] = {ap[0] - t * ab[0], ap[1] - t * ab[1], ap[2] - t * ab[2]};
        const double distance2 = result.DotProduct(d, d);
        if (distance2 < best || (found != S_OK && distance2 <= best)) {
          best = distance2;
          found = S_OK;
          record = ri;
          polyline = j;
        }
      }
      at += n;
    }
  }
  return found;
}

}  // namespace

void NUVSiLaSectionResult_SectionResult::PickContour(const float point[3], int& pointCount,
                                                     double*& points) {
  if (!point) return;
  bool built = false;
  if (GetNbContours() == 0) {
    BuildContoursFromInterferences(-1);
    built = true;
  }
  if (GetNbContours() == 0) {
    pointCount = 0;
    return;
  }
  const double p[3] = {point[0], point[1], point[2]};
  int record = 0, polyline = 0;
  if (FindContourAt(*this, p, record, polyline) == S_OK) {
    int red = 0, green = 0, blue = 0, nextStart = 0, totalPoints = 0;
    GetChainedContour(0, record, polyline, pointCount, points, red, green, blue, nextStart,
                      totalPoints);
  }
  if (built) ClearContours();
}
