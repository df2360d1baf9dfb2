// Tessellation of 64 procedural section planes: nuv::tess against a constrained Delaunay
// triangulation with domain marking (the usual polygon-with-holes recipe), time per plane and the
// largest relative area error over all planes.
#include <benchmark/benchmark.h>

#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Triangulation_face_base_with_info_2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "nuv/tess/tessellate.h"
#include "section_contours.h"

namespace {

using nuv::tess::bench::SectionPlane;

// Stored in each face of the triangulation. -1 means not reached yet; otherwise it is the number
// of constrained edges crossed on the way in from outside.
struct FaceInfo {
  int nesting = -1;
};
using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using Vb = CGAL::Triangulation_vertex_base_2<K>;
using Fbb = CGAL::Triangulation_face_base_with_info_2<FaceInfo, K>;
using Fb = CGAL::Constrained_triangulation_face_base_2<K, Fbb>;
using Tds = CGAL::Triangulation_data_structure_2<Vb, Fb>;
using Cdt = CGAL::Constrained_Delaunay_triangulation_2<K, Tds, CGAL::Exact_predicates_tag>;

// Made once and kept until exit; Family hands out pointers into this vector, so it must not change
// after the first call.
const std::vector<SectionPlane>& Planes() {
  static const std::vector<SectionPlane> planes = nuv::tess::bench::MakeSectionPlanes();
  return planes;
}

// Constrained triangulation of the rings, faces flooded from the infinite face across constrained
// edges; odd nesting is the filled region. Returns the filled area.
double CdtArea(const SectionPlane& plane, std::size_t* triangles) {
  // Bulk insertion (spatially sorted points, then the constraints as index pairs): inserting the
  // ring points one by one in walking order costs many times more in Delaunay flips.
  std::vector<Cdt::Point> points;
  std::vector<std::pair<std::size_t, std::size_t>> constraints;
  points.reserve(plane.points.size());
  for (const auto& p : plane.points) points.emplace_back(p.x, p.y);
  std::size_t offset = 0;
  for (const int size : plane.sizes) {
    const std::size_t n = static_cast<std::size_t>(size);
    // The modulo closes each ring within its own index range. With sizes {4, 3} the second ring
    // starts at offset 4 and gives the pairs 4-5, 5-6 and 6-4.
    for (std::size_t i = 0; i < n; ++i) constraints.emplace_back(offset + i, offset + (i + 1) % n);
    offset += n;
  }
  Cdt cdt;
  cdt.insert_constraints(points.begin(), points.end(), constraints.begin(), constraints.end());
  // Infinite faces need the mark as well, because the flood starts from one of them.
  for (auto f = cdt.all_faces_begin(); f != cdt.all_faces_end(); ++f) f->info().nesting = -1;
  std::deque<Cdt::Face_handle> border{cdt.infinite_face()};
  int level = 0;
  std::vector<Cdt::Face_handle> next;
  // Each pass labels one nesting level. Unconstrained edges keep the flood on the level, while
  // faces behind constrained edges wait in border for the next one. An outer ring with a hole and
  // an island gives 0 outside, 1 in the wall, 2 in the hole and 3 in the island.
  while (!border.empty()) {
    next.clear();
    std::deque<Cdt::Face_handle> queue(border.begin(), border.end());
    border.clear();
    while (!queue.empty()) {
      const Cdt::Face_handle f = queue.front();
      queue.pop_front();
      // A face can be queued from several neighbours before it is labelled; the first visit wins,
      // which also ends the flood.
      if (f->info().nesting != -1) continue;
      f->info().nesting = level;
      for (int i = 0; i < 3; ++i) {
        const Cdt::Face_handle n = f->neighbor(i);
        if (n->info().nesting != -1) continue;
        // Edge (f, i) lies opposite vertex i, so it is the one shared with neighbor(i).
        if (cdt.is_constrained(Cdt::Edge(f, i))) {
          border.push_back(n);
        } else {
          queue.push_back(n);
        }
      }
    }
    ++level;
  }
  double area = 0;
  std::size_t count = 0;
  for (auto f = cdt.finite_faces_begin(); f != cdt.finite_faces_end(); ++f) {
    if (f->info().nesting % 2 != 1) continue;
    const auto& a = f->vertex(0)->point();
    const auto& b = f->vertex(1)->point();
    const auto& c = f->vertex(2)->point();
    // CGAL keeps finite faces counter-clockwise, so each term is positive and no absolute value is
    // needed.
    area += 0.5 * ((b.x() - a.x()) * (c.y() - a.y()) - (b.y() - a.y()) * (c.x() - a.x()));
    ++count;
  }
  if (triangles) *triangles = count;
  return area;
}

// Sums signed areas, so a triangle with reversed winding lowers the total and shows up as an
// error. Returns NaN if the run fails; out stays filled for the caller, and Summary reads its
// status, reason and triangle count.
double TessArea(nuv::tess::Tessellator& tess, nuv::tess::Tessellation& out,
                const SectionPlane& plane) {
  tess.Run(plane.points, plane.sizes, out);
  if (!out.ok()) return std::nan("");
  double area = 0;
  for (const auto& t : out.triangles) {
    const auto& a = plane.points[static_cast<std::size_t>(t[0])];
    const auto& b = plane.points[static_cast<std::size_t>(t[1])];
    const auto& c = plane.points[static_cast<std::size_t>(t[2])];
    area += 0.5 * ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x));
  }
  return area;
}

// "all" selects every plane; a name that matches no family gives an empty list.
std::vector<const SectionPlane*> Family(const std::string& family) {
  std::vector<const SectionPlane*> chosen;
  for (const SectionPlane& plane : Planes()) {
    if (family == "all" || plane.family == family) chosen.push_back(&plane);
  }
  return chosen;
}

void SetPerPlane(benchmark::State& state, std::size_t planes) {
  // The counter becomes planes * iterations / time, then is inverted to seconds per plane. For
  // example, 64 planes in 10 iterations taking 1.28 s give 500 planes per second, reported as
  // 0.002 s.
  state.counters["per_plane"] = benchmark::Counter(
      static_cast<double>(planes),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_NuvTess(benchmark::State& state, const std::string& family) {
  const auto planes = Family(family);
  // One tessellator and one output serve all planes and passes, so storage they hold on to can be
  // reused. CdtArea builds a new triangulation for each plane.
  nuv::tess::Tessellator tess;
  nuv::tess::Tessellation out;
  for (auto _ : state) {
    for (const SectionPlane* plane : planes) {
      tess.Run(plane->points, plane->sizes, out);
      benchmark::DoNotOptimize(out.triangles.data());
    }
  }
  SetPerPlane(state, planes.size());
}

void BM_CgalCdt(benchmark::State& state, const std::string& family) {
  const auto planes = Family(family);
  for (auto _ : state) {
    // The time covers building the triangulation, marking the nesting and summing the area.
    for (const SectionPlane* plane : planes) benchmark::DoNotOptimize(CdtArea(*plane, nullptr));
  }
  SetPerPlane(state, planes.size());
}

// Per family: planes, loops, points, and the largest relative area error of each method.
bool Summary() {
  const auto& planes = Planes();
  nuv::tess::Tessellator tess;
  nuv::tess::Tessellation out;
  std::size_t loops = 0, points = 0;
  double worstTess = 0, worstCdt = 0;
  bool ok = true;
  std::printf("%-8s %6s %6s %8s %10s %10s %12s %12s\n", "plane", "family", "loops", "points",
              "tris", "cdt tris", "tess err", "cdt err");
  for (std::size_t i = 0; i < planes.size(); ++i) {
    const SectionPlane& plane = planes[i];
    loops += plane.sizes.size();
    points += plane.points.size();
    const double a = TessArea(tess, out, plane);
    std::size_t cdtTriangles = 0;
    const double c = CdtArea(plane, &cdtTriangles);
    // plane.area is the reference, added up from the rings when the plane was generated: outer
    // loops and islands count as positive, holes as negative.
    const double errTess = std::abs(a - plane.area) / plane.area;
    const double errCdt = std::abs(c - plane.area) / plane.area;
    if (!out.ok()) {
      std::printf("plane %zu: %s: %s\n", i, nuv::tess::TessStatusName(out.status),
                  out.reason.c_str());
      ok = false;
    }
    // std::max would keep the old value when given NaN and so hide a failed plane. Counting it as
    // an error of 1.0 puts the result far above the limit.
    worstTess = std::max(worstTess, std::isnan(errTess) ? 1.0 : errTess);
    worstCdt = std::max(worstCdt, errCdt);
    // Prints planes 0, 8, 16 and so on up to 56, plus those that failed; the totals still cover
    // all planes.
    if (i % 8 == 0 || !out.ok()) {
      std::printf("%-8zu %6s %6zu %8zu %10zu %10zu %12.3g %12.3g\n", i, plane.family.c_str(),
                  plane.sizes.size(), plane.points.size(), out.triangles.size(), cdtTriangles,
                  errTess, errCdt);
    }
  }
  std::printf("%zu planes, %zu loops, %zu points (%.0f points per plane)\n", planes.size(), loops,
              points, static_cast<double>(points) / static_cast<double>(planes.size()));
  std::printf("largest relative area error: nuv::tess %.3g, constrained Delaunay %.3g\n", worstTess,
              worstCdt);
  // Only nuv::tess decides the result; the Delaunay error is printed for comparison.
  return ok && worstTess <= 1e-9;
}

}  // namespace

int main(int argc, char** argv) {
  // Runs before the command line is parsed, so the accuracy check covers all planes whatever
  // benchmark filter is given, and its result sets the exit code.
  const bool ok = Summary();
  for (const std::string family : {"all", "annulus", "axial", "nested", "gear"}) {
    // Registration must come before RunSpecifiedBenchmarks. The family name is copied into each
    // benchmark, so it outlives the loop variable.
    benchmark::RegisterBenchmark(("tess/" + family).c_str(), BM_NuvTess, family)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(1.0);
    benchmark::RegisterBenchmark(("cdt/" + family).c_str(), BM_CgalCdt, family)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(1.0);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return ok ? 0 : 1;
}
