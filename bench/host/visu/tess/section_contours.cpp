#include "section_contours.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <random>

namespace nuv::tess::bench {
namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

class Random {
 public:
  explicit Random(unsigned seed) : engine_(seed) {}
  double Uniform(double lo, double hi) { return lo + (hi - lo) * Unit(); }
  int Int(int lo, int hi) { return lo + static_cast<int>(Unit() * (hi - lo + 1)) % (hi - lo + 1); }

 private:
  double Unit() { return static_cast<double>(engine_() >> 11) * 0x1p-53; }
  std::mt19937_64 engine_;
};

// Smooth periodic displacement: a few harmonics with random phases.
struct Waves {
  std::vector<double> amplitude, phase;
  std::vector<int> order;
  double operator()(double t) const {
    double s = 0;
    for (std::size_t i = 0; i < order.size(); ++i)
      s += amplitude[i] * std::sin(order[i] * t + phase[i]);
    return s;
  }
};

Waves MakeWaves(Random& rnd, double total, int maxOrder, int count) {
  Waves w;
  for (int i = 0; i < count; ++i) {
    w.order.push_back(rnd.Int(1, maxOrder));
    w.phase.push_back(rnd.Uniform(0, kTwoPi));
    w.amplitude.push_back(total / count * rnd.Uniform(0.3, 1.0));
  }
  return w;
}

// A star-shaped loop around (cx, cy), counter-clockwise, sampled at jittered angles like the cut
// points of mesh edges. Inside `flats` angular windows the loop follows the chord between the
// window's ends, as the cut of a large planar facet does. Coordinates go through single precision,
// as slice points do.
std::vector<Point2> StarLoop(Random& rnd, double cx, double cy, int n,
                             const std::function<double(double)>& radius, int flats) {
  std::vector<double> angles(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i)
    angles[static_cast<std::size_t>(i)] = kTwoPi * (i + rnd.Uniform(-0.4, 0.4)) / n;
  struct Window {
    double t0, t1;
  };
  std::vector<Window> windows;
  for (int k = 0; k < flats; ++k) {
    const double t0 = kTwoPi * (k + rnd.Uniform(0.1, 0.6)) / flats;
    windows.push_back({t0, t0 + rnd.Uniform(0.01, 0.05)});
  }
  const auto polar = [&](double t) {
    const double r = radius(t);
    return Point2{cx + r * std::cos(t), cy + r * std::sin(t)};
  };
  std::vector<Point2> loop;
  loop.reserve(static_cast<std::size_t>(n));
  for (const double t : angles) {
    Point2 p = polar(t);
    for (const Window& w : windows) {
      if (t > w.t0 && t < w.t1) {
        // Where the ray at angle t meets the chord between the window's end points.
        const Point2 a = polar(w.t0), b = polar(w.t1);
        const double dx = std::cos(t), dy = std::sin(t);
        const double ex = b.x - a.x, ey = b.y - a.y;
        const double s = ((a.x - cx) * ey - (a.y - cy) * ex) / (dx * ey - dy * ex);
        p = {cx + s * dx, cy + s * dy};
      }
    }
    loop.push_back({static_cast<float>(p.x), static_cast<float>(p.y)});
  }
  return loop;
}

void AddRing(SectionPlane& plane, std::vector<Point2> ring, bool hole, bool reverse) {
  if (reverse) std::reverse(ring.begin(), ring.end());
  const double area = std::abs(RingSignedArea(ring));
  plane.area += hole ? -area : area;
  plane.points.insert(plane.points.end(), ring.begin(), ring.end());
  plane.sizes.push_back(static_cast<int>(ring.size()));
  plane.holes.push_back(hole);
}

// Cut across the axis of a thin-walled, displaced torus: one long wavy wall, outer and hole.
SectionPlane Annulus(unsigned seed) {
  Random rnd(seed);
  SectionPlane plane;
  plane.family = "annulus";
  const double major = rnd.Uniform(38, 46);
  const Waves centre = MakeWaves(rnd, 5, 9, 5);
  const Waves wall = MakeWaves(rnd, 0.25, 6, 3);
  const double half = rnd.Uniform(0.6, 2.5);
  const auto outer = [&](double t) { return major + centre(t) + half * (1 + wall(t)); };
  const auto inner = [&](double t) { return major + centre(t) - half * (1 + wall(t)); };
  const bool slicer = seed % 3 != 0;  // slicer orientation, or arbitrary
  AddRing(plane, StarLoop(rnd, 0, 0, rnd.Int(2500, 2800), outer, 8), false, !slicer && seed % 2);
  AddRing(plane, StarLoop(rnd, 0, 0, rnd.Int(2300, 2600), inner, 8), true, slicer || seed % 2);
  return plane;
}

// Cut through the axis of a hollow torus carrying a cable: per side a wall (outer and hole) and
// the cable inside the hole (island).
SectionPlane AxialCut(unsigned seed) {
  Random rnd(seed);
  SectionPlane plane;
  plane.family = "axial";
  const double major = rnd.Uniform(35, 45);
  for (const double side : {-1.0, 1.0}) {
    const double tube = rnd.Uniform(9, 12);
    const Waves shape = MakeWaves(rnd, 1.5, 7, 4);
    const double half = rnd.Uniform(0.4, 1.2);
    const double cable = tube * rnd.Uniform(0.3, 0.45);
    const Waves cableShape = MakeWaves(rnd, 0.8, 5, 3);
    const double cx = side * major + rnd.Uniform(-1, 1);
    const double cy = rnd.Uniform(-1, 1);
    AddRing(
        plane,
        StarLoop(
            rnd, cx, cy, rnd.Int(950, 1050), [&](double t) { return tube + shape(t) + half; }, 5),
        false, false);
    AddRing(
        plane,
        StarLoop(
            rnd, cx, cy, rnd.Int(850, 950), [&](double t) { return tube + shape(t) - half; }, 5),
        true, true);
    AddRing(plane,
            StarLoop(
                rnd, cx + rnd.Uniform(-0.5, 0.5), cy, rnd.Int(650, 750),
                [&](double t) { return cable + cableShape(t); }, 3),
            false, false);
  }
  return plane;
}

// A gear with 30 round holes on two pitch circles.
SectionPlane Gear(unsigned seed) {
  Random rnd(seed);
  SectionPlane plane;
  plane.family = "gear";
  const int teeth = rnd.Int(40, 56);
  const int perTooth = 2500 / teeth;
  const double root = 36, tip = 40;
  std::vector<Point2> outer;
  for (int k = 0; k < teeth; ++k) {
    for (int i = 0; i < perTooth; ++i) {
      // Root land, rising flank, tip land, falling flank: a quarter of the tooth pitch each.
      const double u = static_cast<double>(i) / perTooth;
      const double t = kTwoPi * (k + u) / teeth;
      const double q = 4 * u;
      const double r = q < 1   ? root
                       : q < 2 ? root + (tip - root) * (q - 1)
                       : q < 3 ? tip
                               : tip - (tip - root) * (q - 3);
      const double rr = q >= 1 && q < 2 ? r : r + 0.002 * std::sin(40 * t);
      outer.push_back({static_cast<float>(rr * std::cos(t)), static_cast<float>(rr * std::sin(t))});
    }
  }
  AddRing(plane, outer, false, seed % 2 == 0);
  const double rot = rnd.Uniform(0, 1);
  for (int h = 0; h < 30; ++h) {
    const bool innerRow = h < 12;
    const double pitch = innerRow ? 15 : 27;
    const double a = kTwoPi * ((innerRow ? h : h - 12) + rot) / (innerRow ? 12 : 18);
    const double rad = rnd.Uniform(1.2, 2.0);
    AddRing(plane,
            StarLoop(
                rnd, pitch * std::cos(a), pitch * std::sin(a), rnd.Int(80, 100),
                [&](double) { return rad; }, 0),
            true, true);
  }
  return plane;
}

// Wavy nested loops: outer, hole, island in the hole, hole in the island, and two small
// separate outers.
SectionPlane Nested(unsigned seed) {
  Random rnd(seed);
  SectionPlane plane;
  plane.family = "nested";
  const double radii[4] = {40, 31, 22, 12};
  const int counts[4] = {1900, 1400, 900, 400};
  for (int k = 0; k < 4; ++k) {
    const Waves w = MakeWaves(rnd, 2.5, 11, 4);
    const double r0 = radii[k];
    AddRing(plane,
            StarLoop(
                rnd, 0, 0, counts[k], [&](double t) { return r0 + w(t); }, 4),
            k % 2 == 1, k % 2 == 1);
  }
  for (const double cx : {-60.0, 58.0}) {
    const Waves w = MakeWaves(rnd, 1, 6, 3);
    AddRing(plane,
            StarLoop(
                rnd, cx, rnd.Uniform(-20, 20), 300, [&](double t) { return 8 + w(t); }, 2),
            false, false);
  }
  return plane;
}

}  // namespace

std::vector<SectionPlane> MakeSectionPlanes() {
  std::vector<SectionPlane> planes;
  for (unsigned i = 0; i < 64; ++i) {
    const unsigned seed = 1000 + i;
    if (i < 24) {
      planes.push_back(Annulus(seed));
    } else if (i < 44) {
      planes.push_back(AxialCut(seed));
    } else if (i < 56) {
      planes.push_back(Nested(seed));
    } else {
      planes.push_back(Gear(seed));
    }
  }
  return planes;
}

}  // namespace nuv::tess::bench
