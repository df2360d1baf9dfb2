// Lines (thick, optionally dashed) and point markers, rasterised directly in sample space.
#include <algorithm>
#include <cmath>

#include "canvas_impl.h"

namespace nuv::raster {
namespace {

// A dash pattern of alternating on and off lengths measured along a line. The period must equal
// the sum of the lengths and be above zero whenever the list is not empty, since On reduces
// distances modulo it. An empty list means a solid line.
struct Dash {
  std::vector<double> lengths;  // samples
  double period = 0;

  // Walks the pattern until the running sum passes the wrapped distance; even entries are drawn
  // and odd ones are gaps. With lengths {4, 2} and period 6, s = 7 wraps to 1 and is on, while s =
  // 5 falls in the gap.
  bool On(double s) const {
    if (lengths.empty()) return true;
    double m = std::fmod(s, period);
    if (m < 0) m += period;
    double acc = 0;
    for (std::size_t i = 0; i < lengths.size(); ++i) {
      acc += lengths[i];
      // The strict comparison skips zero-length entries, because they leave the sum where the
      // previous test already failed.
      if (m < acc) return i % 2 == 0;
    }
    return false;
  }
};

// Segment endpoint after projection: sample coordinates, depth, 1/w, plane distances.
struct LinePoint {
  double x, y;
  float z, invw;
  // Interpolated in clip space and not divided by w, so a user has to weight it with invw.
  float clip[kMaxClipPlanes];
};

// The paint shared by the samples of one draw call. The same colour is held twice: packed is
// stored directly when opaque, rgba feeds the blend.
struct Fragment {
  std::uint32_t packed;
  float rgba[4];
  bool opaque;
  bool depth_test;
};

// Writes one sample. There is no bounds check, so callers clamp x and y to the target first.
void Plot(const detail::Target& t, int x, int y, float z, const Fragment& f) {
  const std::size_t idx = std::size_t(y) * std::size_t(t.w) + std::size_t(x);
  if (f.depth_test && !(z < t.depth[idx])) return;
  if (f.opaque) {
    t.color[idx] = f.packed;
    // Without a depth test an opaque sample stores the nearest depth, 0, so anything tested later
    // with z of 0 or more stays behind it. The blended branch leaves depth untouched.
    t.depth[idx] = f.depth_test ? z : 0.0f;
  } else {
    t.color[idx] = detail::BlendOver(f.rgba, t.color[idx]);
  }
}

// The float colour is unpacked from the packed word, so both forms describe the same colour. Alpha
// 254 already takes the blending path.
Fragment MakeFragment(Rgba c, bool depth_test) {
  Fragment f;
  f.packed = detail::Pack(c);
  detail::Unpack(f.packed, f.rgba);
  f.opaque = c.a == 255;
  f.depth_test = depth_test;
  return f;
}

// Cuts the clip-space segment a-b to the near plane and the guard band; false if nothing is left.
bool ClipSegment(const Vec4& a, const Vec4& b, double gx, double gy, double* t0, double* t1) {
  double lo = 0, hi = 1;
  // Signed distances to the near plane and the four guard sides, negative outside. They are linear
  // along the segment, so two end values locate a crossing. The far plane is not among them.
  const double fa[5] = {a.z, gx * a.w - a.x, gx * a.w + a.x, gy * a.w - a.y, gy * a.w + a.y};
  const double fb[5] = {b.z, gx * b.w - b.x, gx * b.w + b.x, gy * b.w - b.y, gy * b.w + b.y};
  for (int i = 0; i < 5; ++i) {
    if (fa[i] < 0 && fb[i] < 0) return false;
    // The distance is zero at fa / (fa - fb): with fa = -1 and fb = 3 the segment enters at 0.25.
    // The signs differ here, so the divisor is not zero.
    if (fa[i] < 0) lo = std::max(lo, fa[i] / (fa[i] - fb[i]));
    if (fb[i] < 0) hi = std::min(hi, fa[i] / (fa[i] - fb[i]));
  }
  *t0 = lo;
  *t1 = hi;
  // Different planes can cut away both ends until they overlap, for example entering at 0.6 but
  // leaving at 0.4; then nothing remains.
  return lo <= hi;
}

}  // namespace

// Validates the whole request, then projects each segment and fills the samples whose centre lies
// within half a width of it. With segments set, the points are taken in separate pairs; otherwise
// consecutive points are joined.
Status Canvas::Impl::DrawPolyline(std::span<const double> points, const LineStyle& style,
                                  bool segments) {
  if (points.size() % 3 != 0)
    return Status::Error("line points must be x y z triples (got " + std::to_string(points.size()) +
                         " values)");
  if (!std::isfinite(style.width) || !(style.width > 0) || style.width > 1000)
    return Status::Error("line width must be in (0, 1000] pixels");
  Dash dash;
  for (double d : style.dash) {
    if (!std::isfinite(d) || d < 0 || d > 1e6)
      return Status::Error("dash lengths must be finite and not negative");
    dash.lengths.push_back(d * ss);
  }
  if (!dash.lengths.empty()) {
    // An odd pattern is repeated once so that on and off keep alternating across the wrap: {1, 2,
    // 3} becomes {1, 2, 3, 1, 2, 3}. The count is taken before the loop because the vector grows
    // inside it.
    if (dash.lengths.size() % 2 == 1) {
      const std::size_t n = dash.lengths.size();
      for (std::size_t i = 0; i < n; ++i) dash.lengths.push_back(dash.lengths[i]);
    }
    for (double d : dash.lengths) dash.period += d;
    // A zero period would make the modulo in Dash::On return NaN.
    if (!(dash.period > 0)) return Status::Error("dash pattern has zero length");
  }
  const std::size_t n = points.size() / 3;
  if (segments && n % 2 != 0) return Status::Error("line segments need an even number of points");
  if (n < 2) return Status::Ok();
  Touch();

  const int np = int(planes.size());
  const double gx = 1 + 2 * detail::kGuardSamples / sw, gy = 1 + 2 * detail::kGuardSamples / sh;
  // Half the width in samples, at least 0.5 so that a very thin line does not slip between sample
  // centres. The squared value avoids a root per sample.
  const double hw = std::max(style.width * ss / 2, 0.5), hw2 = hw * hw;
  const bool dashed = !dash.lengths.empty();
  const Fragment frag = MakeFragment(style.color, style.depth_test);
  const detail::Target tgt = target();
  double arc = 0;  // samples along the projected polyline, for the dash phase

  auto point = [&](std::size_t i) {
    return Vec3{points[3 * i], points[3 * i + 1], points[3 * i + 2]};
  };
  auto draw_segment = [&](const Vec3& pa, const Vec3& pb) {
    // A non-finite point drops the segments that touch it; the rest of the line is still drawn.
    if (!IsFinite(pa) || !IsFinite(pb)) return;
    const Vec4 ca = mvp * Vec4{pa.x, pa.y, pa.z, 1}, cb = mvp * Vec4{pb.x, pb.y, pb.z, 1};
    double t0, t1;
    if (!ClipSegment(ca, cb, gx, gy, &t0, &t1)) return;
    float da[kMaxClipPlanes] = {}, db[kMaxClipPlanes] = {};
    if (np > 0) {
      PlaneDistances(model.TransformPoint(pa), da);
      PlaneDistances(model.TransformPoint(pb), db);
    }
    // Bit k is set when plane k cuts the segment and needs a test per sample. All ones marks a
    // segment with both ends behind one plane.
    std::uint32_t mask = 0;
    for (int k = 0; k < np; ++k) {
      if (da[k] < 0 && db[k] < 0) mask = ~0u;
      if (da[k] < 0 || db[k] < 0) mask |= 1u << k;
    }
    // Interpolates in clip space and divides by w afterwards, because t0 and t1 are clip-space
    // parameters. The y axis is flipped, as rows count downwards.
    auto at = [&](double s) {
      const Vec4 c{ca.x + (cb.x - ca.x) * s, ca.y + (cb.y - ca.y) * s, ca.z + (cb.z - ca.z) * s,
                   ca.w + (cb.w - ca.w) * s};
      LinePoint p;
      const double iw = 1.0 / c.w;
      p.x = (c.x * iw + 1) * 0.5 * sw;
      p.y = (1 - c.y * iw) * 0.5 * sh;
      p.z = float(c.z * iw);
      p.invw = float(iw);
      for (int k = 0; k < np; ++k) p.clip[k] = da[k] + (db[k] - da[k]) * float(s);
      return p;
    };
    const LinePoint a = at(t0), b = at(t1);
    const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy, len = std::sqrt(len2);
    const double s0 = arc;
    arc += len;
    // Leaving only after arc has advanced keeps the dash phase of later segments independent of
    // whether the clip planes hide this one.
    if (mask == ~0u) return;

    // Sample y has its centre at y + 0.5, hence the shift by 0.5. For a lowest y of 10.2 and hw =
    // 1, ceil(8.7) gives row 9, whose centre 9.5 is the first at or past 9.2.
    const int y0 = std::max(0, int(std::ceil(std::min(a.y, b.y) - hw - 0.5)));
    const int y1 = std::min(sh - 1, int(std::floor(std::max(a.y, b.y) + hw - 0.5)));
    const double ylo_seg = std::min(a.y, b.y), yhi_seg = std::max(a.y, b.y);
    for (int y = y0; y <= y1; ++y) {
      const double yc = y + 0.5;
      // Columns that can be within hw of the segment on this row.
      double xl, xr;
      if (std::abs(dy) > 1e-9) {
        // Only the stretch of the segment within hw of this row can matter. Its two ends, widened
        // by hw, bound the columns; the distance test below makes the final choice.
        const double ya = std::clamp(yc - hw, ylo_seg, yhi_seg);
        const double yb = std::clamp(yc + hw, ylo_seg, yhi_seg);
        const double xa = a.x + (ya - a.y) * dx / dy, xb = a.x + (yb - a.y) * dx / dy;
        xl = std::min(xa, xb) - hw;
        xr = std::max(xa, xb) + hw;
      } else {
        xl = std::min(a.x, b.x) - hw;
        xr = std::max(a.x, b.x) + hw;
      }
      const int x0 = std::max(0, int(std::ceil(xl - 0.5)));
      const int x1 = std::min(sw - 1, int(std::floor(xr - 0.5)));
      for (int x = x0; x <= x1; ++x) {
        const double vx = x + 0.5 - a.x, vy = yc - a.y;
        // Position of the closest point along the segment, 0 at a and 1 at b. A segment of zero
        // length uses 0 and so becomes a dot.
        const double t = len2 > 0 ? (vx * dx + vy * dy) / len2 : 0.0;
        double tc;
        if (dashed) {
          // Dashed segments end flat because samples beyond the ends are dropped. Solid ones clamp
          // instead, which gives round ends that also fill the joints.
          if (t < 0 || t > 1) continue;
          if (!dash.On(s0 + t * len)) continue;
          tc = t;
        } else {
          tc = std::clamp(t, 0.0, 1.0);
        }
        const double ex = vx - tc * dx, ey = vy - tc * dy;
        if (ex * ex + ey * ey > hw2) continue;
        if (mask != 0) {
          // Weights divided by w make the plane distance perspective-correct. Only its sign is
          // needed, so the division by qa + qb is left out.
          const float qa = float(1 - tc) * a.invw, qb = float(tc) * b.invw;
          bool keep = true;
          for (int k = 0; k < np && keep; ++k)
            keep = !((mask >> k) & 1u) || qa * a.clip[k] + qb * b.clip[k] >= 0;
          if (!keep) continue;
        }
        // Depth after the divide by w is linear on screen, so it needs no invw weights.
        const float zc = a.z + float(tc) * (b.z - a.z);
        const float z = zc - LineBias(zc);
        Plot(tgt, x, y, z, frag);
      }
    }
  };

  if (segments) {
    for (std::size_t i = 0; i + 1 < n; i += 2) {
      // Each separate pair starts the dash pattern afresh, whereas a joined polyline carries the
      // phase across its points.
      arc = 0;
      draw_segment(point(i), point(i + 1));
    }
  } else {
    for (std::size_t i = 0; i + 1 < n; ++i) draw_segment(point(i), point(i + 1));
    // With two points the closing segment would only retrace the first one.
    if (style.closed && n > 2) draw_segment(point(n - 1), point(0));
  }
  return Status::Ok();
}

// Draws markers of fixed screen size. A marker is kept or dropped by its centre and uses the
// centre's depth throughout, so clip planes do not cut through it.
Status Canvas::DrawPoints(std::span<const double> points, const PointStyle& style) {
  if (!impl_) return Status::Error("canvas was moved from");
  Impl& m = *impl_;
  if (points.size() % 3 != 0)
    return Status::Error("points must be x y z triples (got " + std::to_string(points.size()) +
                         " values)");
  if (!std::isfinite(style.size) || !(style.size > 0) || style.size > 1000 ||
      !std::isfinite(style.stroke) || !(style.stroke > 0) || style.stroke > 1000)
    return Status::Error("marker size and stroke must be in (0, 1000] pixels");
  if (points.empty()) return Status::Ok();
  m.Touch();

  const int np = int(m.planes.size());
  // The farthest a point can be from the nearest sample centre is about 0.7071, so a radius of
  // 0.71 lets the smallest dot still cover a sample.
  const double r = std::max(style.size * m.ss / 2, 0.71);
  const double hs = std::max(style.stroke * m.ss / 2, 0.5);
  // The value |dx - dy| is sqrt(2) times the distance to the diagonal, so this bound gives a cross
  // the same stroke thickness as a plus.
  const double diag = hs * std::sqrt(2.0);
  const Fragment frag = MakeFragment(style.color, style.depth_test);
  const detail::Target tgt = m.target();
  for (std::size_t i = 0; i + 2 < points.size(); i += 3) {
    const Vec3 p{points[i], points[i + 1], points[i + 2]};
    if (!IsFinite(p)) continue;
    const Vec4 c = m.mvp * Vec4{p.x, p.y, p.z, 1};
    if (!(c.w > 0) || c.z < 0 || c.z > c.w) continue;
    if (np > 0) {
      float d[kMaxClipPlanes];
      m.PlaneDistances(m.model.TransformPoint(p), d);
      if (std::any_of(d, d + np, [](float v) { return v < 0; })) continue;
    }
    const double cx = (c.x / c.w + 1) * 0.5 * m.sw, cy = (1 - c.y / c.w) * 0.5 * m.sh;
    // Bounds the centre before the conversions to int below, which would otherwise overflow; the
    // negated form also rejects NaN.
    if (!(std::abs(cx) < 1e7 && std::abs(cy) < 1e7)) continue;
    const float zc = float(c.z / c.w);
    const float z = zc - m.LineBias(zc);
    const int x0 = std::max(0, int(std::ceil(cx - r - 0.5)));
    const int x1 = std::min(m.sw - 1, int(std::floor(cx + r - 0.5)));
    const int y0 = std::max(0, int(std::ceil(cy - r - 0.5)));
    const int y1 = std::min(m.sh - 1, int(std::floor(cy + r - 0.5)));
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x <= x1; ++x) {
        const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
        bool in = false;
        switch (style.shape) {
          case Marker::kDot:
            in = dx * dx + dy * dy <= r * r;
            break;
          case Marker::kSquare:
            in = true;
            break;
          case Marker::kPlus:
            in = std::abs(dx) <= hs || std::abs(dy) <= hs;
            break;
          case Marker::kCross:
            in = std::abs(dx - dy) <= diag || std::abs(dx + dy) <= diag;
            break;
        }
        if (in) Plot(tgt, x, y, z, frag);
      }
    }
  }
  return Status::Ok();
}

}  // namespace nuv::raster
