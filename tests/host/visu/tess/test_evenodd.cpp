// Even-odd fills of crossing and touching contours, against the exact even-odd area.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "nuv/tess/evenodd.h"

namespace nuv::tess {
namespace {

// Rings lie end to end in points, and sizes holds the corner count of each. The closing edge is
// implied, so the first corner is not repeated.
struct Rings {
  std::vector<Point2> points;
  std::vector<int> sizes;
  // Returning a reference lets calls chain; from a temporary, the result must be copied within the
  // same expression, as the case table does.
  Rings& Add(std::vector<Point2> ring) {
    points.insert(points.end(), ring.begin(), ring.end());
    sizes.push_back(int(ring.size()));
    return *this;
  }
};

// The even-odd area by vertical slabs between every vertex and crossing abscissa: inside a slab
// the edges do not cross, so the filled part is trapezoids between pairs of edges.
double SlabArea(const Rings& r) {
  struct Seg {
    Point2 a, b;
  };
  std::vector<Seg> segs;
  std::size_t at = 0;
  for (const int n : r.sizes) {
    // The modulo joins the last corner back to the first.
    for (int i = 0; i < n; ++i) segs.push_back({r.points[at + i], r.points[at + (i + 1) % n]});
    at += n;
  }
  std::vector<double> xs;
  for (const Seg& s : segs) xs.insert(xs.end(), {s.a.x, s.b.x});
  for (std::size_t i = 0; i < segs.size(); ++i)
    for (std::size_t j = i + 1; j < segs.size(); ++j) {
      const Seg &p = segs[i], &q = segs[j];
      const double d = (p.b.x - p.a.x) * (q.b.y - q.a.y) - (p.b.y - p.a.y) * (q.b.x - q.a.x);
      // Parallel edges add no crossing. If they overlap, the overlap starts and ends at vertices,
      // which are already in xs.
      if (d == 0) continue;
      // t and u are the positions of the crossing along p and q. For the bow tie's diagonals d is
      // 8 and t is 4 / 8, which puts the crossing at x = 1.
      const double t = ((q.a.x - p.a.x) * (q.b.y - q.a.y) - (q.a.y - p.a.y) * (q.b.x - q.a.x)) / d;
      const double u = ((q.a.x - p.a.x) * (p.b.y - p.a.y) - (q.a.y - p.a.y) * (p.b.x - p.a.x)) / d;
      // Strict bounds suffice, because a crossing at an end of p or q is a vertex already listed.
      if (t > 0 && t < 1 && u > 0 && u < 1) xs.push_back(p.a.x + t * (p.b.x - p.a.x));
    }
  std::sort(xs.begin(), xs.end());
  xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
  double area = 0;
  for (std::size_t k = 0; k + 1 < xs.size(); ++k) {
    const double x0 = xs[k], x1 = xs[k + 1], xm = (x0 + x1) / 2;
    struct Y {
      double y0, y1, ym;
    };
    std::vector<Y> ys;
    for (const Seg& s : segs) {
      // Every edge end is a slab border, so an edge either spans the slab or misses it. Vertical
      // edges bound no width and would divide by zero below.
      if (std::min(s.a.x, s.b.x) > x0 || std::max(s.a.x, s.b.x) < x1 || s.a.x == s.b.x) continue;
      const auto y = [&](double x) {
        return s.a.y + (s.b.y - s.a.y) * (x - s.a.x) / (s.b.x - s.a.x);
      };
      ys.push_back({y(x0), y(x1), y(xm)});
    }
    // Edges may meet at a slab border and tie there, so the order is taken from the middle.
    std::sort(ys.begin(), ys.end(), [](const Y& a, const Y& b) { return a.ym < b.ym; });
    // Going up, the region is filled between the first and second edge, empty up to the third, and
    // so on. In the bow tie's slab from 0 to 1 the gap shrinks from 2 to 0, giving area 1; the
    // other slab gives the same.
    for (std::size_t i = 0; i + 1 < ys.size(); i += 2)
      area += ((ys[i + 1].y0 - ys[i].y0) + (ys[i + 1].y1 - ys[i].y1)) / 2 * (x1 - x0);
  }
  return area;
}

// The fill's triangles cover exactly the even-odd region of the input.
void ExpectEvenOddFill(const Rings& r, double area) {
  const EvenOddFill f = FillEvenOdd(r.points, r.sizes);
  // A failed ASSERT leaves only this helper; the calling test carries on.
  ASSERT_TRUE(f.tess.ok()) << f.note;
  double sum = 0;
  for (const auto& t : f.tess.triangles) {
    // Triangles index the fill's own points, which need not be the input points after a repair.
    const Point2 a = f.points[t[0]], b = f.points[t[1]], c = f.points[t[2]];
    const double ta = ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) / 2;
    // Triangles must be counter-clockwise and not degenerate, so no negative area can offset an
    // overlap in the sum.
    EXPECT_GT(ta, 0);
    sum += ta;
    const Point2 g{(a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3};
    // On a cancelled edge the centroid lies on an input ring, never outside the region.
    EXPECT_NE(LocateInRings(g, r.points, r.sizes), Location::kOutside) << g.x << " " << g.y;
  }
  // The sum catches gaps and overlaps, while the centroid check catches triangles placed outside
  // the region.
  EXPECT_NEAR(sum, area, 1e-9 * (1 + area));
}

TEST(EvenOddFill, CrossingAndTouchingContoursFillTheExactEvenOddArea) {
  struct Case {
    const char* name;
    Rings rings;
    double area;
  };
  // Areas are worked out by hand, with doubly covered parts counting as empty. The overlapping
  // outers give 4 + 4 - 2 * 1 = 6, and the hole across the outline gives 16 + 2 - 2 * 1 = 16.
  const Case cases[] = {
      {"bow tie", Rings().Add({{0, 0}, {2, 2}, {2, 0}, {0, 2}}), 2.0},
      {"overlapping outers",
       Rings().Add({{0, 0}, {2, 0}, {2, 2}, {0, 2}}).Add({{1, 1}, {3, 1}, {3, 3}, {1, 3}}), 6.0},
      {"shared edge",
       Rings().Add({{0, 0}, {1, 0}, {1, 1}, {0, 1}}).Add({{1, 0}, {2, 0}, {2, 1}, {1, 1}}), 2.0},
      {"edges overlapping in part",
       Rings().Add({{0, 0}, {2, 0}, {2, 1}, {0, 1}}).Add({{1, 1}, {3, 1}, {3, 2}, {1, 2}}), 4.0},
      {"spike", Rings().Add({{0, 0}, {2, 0}, {2, 2}, {1, 2}, {1, 3}, {1, 2}, {0, 2}}), 4.0},
      {"hole across the outline",
       Rings().Add({{0, 0}, {4, 0}, {4, 4}, {0, 4}}).Add({{3, 1}, {3, 2}, {5, 2}, {5, 1}}), 16.0},
      {"loop through itself",
       Rings().Add({{0, 0}, {4, 0}, {4, 4}, {1, 4}, {1, 1}, {3, 1}, {3, 3}, {0, 3}}),
       16.0 - 4.0 - 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(SlabArea(c.rings), c.area, 1e-12);  // the reference agrees with the hand figure
    // Before repair these are refused outright.
    EXPECT_FALSE(Tessellate(c.rings.points, c.rings.sizes).ok());
    ExpectEvenOddFill(c.rings, c.area);
    const EvenOddFill f = FillEvenOdd(c.rings.points, c.rings.sizes);
    EXPECT_TRUE(f.repaired);
    EXPECT_NE(f.note.find("even-odd"), std::string::npos);
  }
}

TEST(EvenOddFill, RandomSelfCrossingRingsMatchTheSlabArea) {
  // The fixed seed repeats the same rings on each run with a given standard library, so a failing
  // round can be reproduced.
  std::mt19937_64 rng(9);
  std::uniform_real_distribution<double> u(-10, 10);
  for (int round = 0; round < 200; ++round) {
    Rings r;
    const int rings = 1 + round % 3;
    for (int k = 0; k < rings; ++k) {
      std::vector<Point2> ring;
      // From 3 to 11 corners. A lone triangle cannot cross itself, so this test makes no claim
      // about the repaired flag.
      const int n = 3 + int(rng() % 9);
      for (int i = 0; i < n; ++i) ring.push_back({u(rng), u(rng)});
      r.Add(ring);
    }
    SCOPED_TRACE(round);
    ExpectEvenOddFill(r, SlabArea(r));
  }
}

TEST(EvenOddFill, SoundContoursAreNotTouched) {
  // A counter-clockwise square with a clockwise hole strictly inside it, so nothing crosses or
  // touches.
  const Rings r =
      Rings().Add({{0, 0}, {4, 0}, {4, 4}, {0, 4}}).Add({{1, 1}, {1, 2}, {2, 2}, {2, 1}});
  const EvenOddFill f = FillEvenOdd(r.points, r.sizes);
  ASSERT_TRUE(f.tess.ok());
  EXPECT_FALSE(f.repaired);
  EXPECT_TRUE(f.note.empty());
  // Same points in the same order, so triangle indices also hold for the caller's own array.
  EXPECT_EQ(f.points, r.points);
}

TEST(EvenOddFill, NoRuleForAPointOrNonFiniteInput) {
  // One NaN coordinate must fail the whole fill, even though the other three corners would form a
  // valid triangle.
  Rings bad = Rings().Add({{0, 0}, {1, 1}, {NAN, 0}, {0, 1}});
  const EvenOddFill f = FillEvenOdd(bad.points, bad.sizes);
  EXPECT_FALSE(f.tess.ok());
  EXPECT_FALSE(f.note.empty());
}

}  // namespace
}  // namespace nuv::tess
