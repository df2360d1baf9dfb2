// The records-to-filled-faces step of a section: the closed loops of 64 planes through a
// watertight 1.7-million-triangle mesh, stored as contour records of section results, turned into
// filled faces by NUVSiLaSectionVisuServices::BuildSurfacicResult (chaining, plane frame,
// tessellation, faces). Beside it, CGAL's constrained Delaunay triangulation with domain marking
// fills the same loops.
//
//   fill/closed     the watertight mesh: every loop closed
//   fill/open       the same mesh with a band of triangles removed: open chains among the loops
//   cgal_cdt/closed the reference
//
// Before the timings, a check pass prints per-family statistics and the largest relative
// difference between the filled area (signed sum over the face triangles, in double) and the
// exact area of the loops (outers minus holes) over all planes.
#include <benchmark/benchmark.h>

#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Triangulation_face_base_with_info_2.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "NUV3DBagRep.h"
#include "NUV3DFaceGP.h"
#include "NUV3DPrimitives.h"
#include "NUVApplication.h"
#include "NUVDocument.h"
#include "NUVDocumentServices.h"
#include "NUVISiSectionPlane.h"
#include "NUVISiSectionPlaneFactory.h"
#include "NUVISiSectionResult.h"
#include "NUVISiSectionResultFactory.h"
#include "NUVISpecObject.h"
#include "NUVMathAxis.h"
#include "NUVSceneTraversal.h"
#include "NUVSiLaSectionVisuServices.h"
#include "knot_tube.h"
#include "nuv/slicer/slice.h"

namespace {

namespace sl = nuv::slicer;

// Flat arrays: three coordinates per vertex in pos, three vertex indices per triangle in idx.
struct MeshData {
  std::vector<double> pos;
  std::vector<std::uint32_t> idx;
};

// The rippled knot tube of the benchmarks (band > 0: an open mesh).
MeshData KnotTube(int along, int around, int band = 0) {
  MeshData m;
  nuv_bench::KnotTube(along, around, band, m.pos, m.idx);
  return m;
}

// One cut in two forms: result holds the contour record that the fill reads, local the same points
// in 2D for CdtArea. The exact area is the yardstick for both.
struct PlaneCut {
  NUVISiSectionResult_var result;
  NUVMathAxis axis;
  // Open chains are stored here too, and no loop repeats its first point.
  std::vector<std::vector<double>> local;  // each loop in the plane's frame (x, y pairs)
  double exactArea = 0;                    // outers minus holes
  int loops = 0, open = 0, points = 0;
};

struct Family {
  std::string name;
  std::size_t triangles = 0;
  std::vector<PlaneCut> planes;
};

// Makes all the input once: two meshes, each cut by the same 64 planes. Family 0 is the closed
// mesh and family 1 the open one, and the benchmarks pick them by that index.
struct Setup {
  NUVApplication* app = new NUVApplication("bench_section_fill");
  NUVDocument* doc = NUVDocument::Create("NUVProduct", "bench");
  std::vector<Family> families;

  Setup() {
    for (int variant = 0; variant < 2; ++variant) {
      Family f;
      f.name = variant == 0 ? "closed" : "open";
      // 2000 x 425 quads of two triangles each make the 1.7 million of the closed mesh.
      const MeshData mesh = KnotTube(2000, 425, variant == 0 ? 0 : 40);
      f.triangles = mesh.idx.size() / 3;
      const auto accel = sl::SliceAccel::Build({mesh.pos, mesh.idx});
      std::vector<sl::CutFace> faces;
      for (int k = 0; k < 64; ++k) {
        // The planes sit in the middle of 64 equal slabs between -21 and 21: the first at
        // -20.671875, the last at 20.671875, 0.65625 apart.
        const double z = -21.0 + 42.0 * (k + 0.5) / 64;
        faces.push_back(sl::CutFace::Plane({0.3, -0.2, z}, {0, 0, 1}));
      }
      const auto cuts = sl::SliceMany(*accel, sl::Mat4d::Identity(), faces);
      // Cuts and faces are paired by index, so each cut gets the origin of the plane that made it.
      for (std::size_t k = 0; k < cuts.size(); ++k) f.planes.push_back(MakeCut(cuts[k], faces[k]));
      families.push_back(std::move(f));
    }
  }

  // Turns one slice into a section result with a single contour record, and gathers the 2D loops,
  // the exact area and the counts on the way.
  PlaneCut MakeCut(const sl::SliceResult& cut, const sl::CutFace& face) {
    PlaneCut pc;
    NUVISiSectionPlaneFactory_var factory(static_cast<NUVBaseUnknown*>(doc));
    NUVISpecObject_var f = factory->CreateSectionPlane("", nullptr, nullptr, nullptr, nullptr);
    NUVISiSectionPlane_var plane(f.get());
    pc.axis = NUVMathAxis(NUVMathPoint(face.origin.x, face.origin.y, face.origin.z),
                          NUVMathVector(1, 0, 0), NUVMathVector(0, 1, 0), NUVMathVector(0, 0, 1));
    plane->SetPosition(pc.axis, 0);
    // The result the build step makes for a plane: through the plane's own factory.
    NUVISiSectionResultFactory_var results(plane.get());
    if (results) {
      NUVISpecObject_var r =
          results->CreateSectionResult("", NUVBaseUnknown_var(plane.get()), nullptr);
      pc.result = NUVISiSectionResult_var(r.get());
    }
    // Without a result there is nothing to store the contours in, so the cut goes back with only
    // its axis set.
    if (!pc.result) return pc;
    std::vector<double> xyz;
    std::vector<int> counts;
    NUV4x4Matrix inverse;
    // Takes model coordinates into the plane's frame: with the origin at (0.3, -0.2, z), the model
    // point (0, 0, z) becomes (-0.3, 0.2, 0). Only x and y are kept, since z is zero on the plane.
    NUV4x4Matrix(pc.axis).GetInvertedMatrix(inverse);
    for (const sl::Polyline& p : cut.polylines) {
      std::vector<double> loop2;
      for (const sl::Vec3& q : p.points) {
        xyz.insert(xyz.end(), {q.x, q.y, q.z});
        const NUVMathPoint l = inverse.Apply(NUVMathPoint(q.x, q.y, q.z));
        loop2.insert(loop2.end(), {l.x, l.y});
      }
      int n = int(p.points.size());
      // The slicer's closed loops do not repeat their first point, so it is appended for the
      // record and counted in n: a loop of 3 points is stored as 4 points, 12 doubles. The 2D loop
      // and the point statistics leave the repeat out.
      if (p.closed && n >= 3) {
        const sl::Vec3& q = p.points.front();
        xyz.insert(xyz.end(), {q.x, q.y, q.z});
        ++n;
        double a = 0;
        const int m = int(loop2.size() / 2);
        // Shoelace sum. The unit square (0,0), (1,0), (1,1), (0,1) gives 0 + 1 + 1 + 0 = 2, so an
        // area of 1, and -1 when run the other way round. Holes therefore subtract by winding
        // against their outer loop, with no test for nesting.
        for (int i = 0; i < m; ++i) {
          const int j = (i + 1) % m;
          a += loop2[2 * i] * loop2[2 * j + 1] - loop2[2 * j] * loop2[2 * i + 1];
        }
        pc.exactArea += a / 2;
        ++pc.loops;
      } else {
        // A closed polyline of fewer than three points lands here as well; it encloses no area.
        ++pc.open;
      }
      pc.points += int(p.points.size());
      counts.push_back(n);
      pc.local.push_back(std::move(loop2));
    }
    pc.result->AllocateContours(1);
    // Plain arrays from new[], not deleted here, so they outlive the local vectors behind the
    // pointers given to SetContour.
    auto* c = new double[xyz.size()];
    std::copy(xyz.begin(), xyz.end(), c);
    auto* n = new int[counts.size()];
    std::copy(counts.begin(), counts.end(), n);
    // The first length counts doubles, not points; the second counts polylines, with one entry of
    // n for each.
    pc.result->SetContour(0, 1, nullptr, c, int(xyz.size()), n, int(counts.size()), 180, 180, 40, 0,
                          nullptr, 0);
    return pc;
  }
};

// Built on the first call, which main makes through Check, so slicing and setup stay out of the
// timings.
Setup& Data() {
  static Setup* s = new Setup();
  return *s;
}

// Signed area of the fill faces below rep, in their own (plane) frame, from double vertices.
double FilledArea(NUVRep* rep, int* openChains) {
  double area = 0;
  int open = 0;
  NUVTraverseScene(rep, [&](const NUVSceneItem& item) {
    if (auto* face = dynamic_cast<NUV3DPlanarFaceGP*>(item.primitive)) {
      for (const auto& t : face->GetTriangleVertices()) {
        const NUVMathPoint p = face->GetVertex(t[0]), q = face->GetVertex(t[1]),
                           r = face->GetVertex(t[2]);
        // Half the cross product of two edges: (0,0), (2,0), (0,1) gives 0.5 * (2 * 1 - 0 * 0) =
        // 1. The sign is kept, so a triangle turned against the others lowers the sum and shows up
        // as an area error.
        area += 0.5 * ((q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x));
      }
    } else if (dynamic_cast<NUV3DPolylineGP*>(item.primitive) && item.attributes.GetType() == 0) {
      // Only polylines with attribute type 0 count as open chains; others in the representation
      // are passed over.
      ++open;
    }
  });
  if (openChains) *openChains = open;
  return area;
}

// ---- CGAL reference -----------------------------------------------------------------------

struct FaceInfo {
  // -1 means not reached yet; otherwise the number of loop edges crossed on the way in from
  // outside.
  int nesting = -1;
};
using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using Vb = CGAL::Triangulation_vertex_base_2<K>;
using Fbb = CGAL::Triangulation_face_base_with_info_2<FaceInfo, K>;
using Fb = CGAL::Constrained_triangulation_face_base_2<K, Fbb>;
using Tds = CGAL::Triangulation_data_structure_2<Vb, Fb>;
using Cdt = CGAL::Constrained_Delaunay_triangulation_2<K, Tds, CGAL::Exact_predicates_tag>;

// Fills the loops by even-odd nesting: triangulates with the loop edges as constraints, numbers
// the faces level by level from the outside, and sums the odd levels. The winding of the loops
// plays no part.
double CdtArea(const PlaneCut& pc) {
  std::vector<Cdt::Point> points;
  std::vector<std::pair<std::size_t, std::size_t>> constraints;
  for (const auto& loop : pc.local) {
    const std::size_t n = loop.size() / 2, base = points.size();
    for (std::size_t i = 0; i < n; ++i) points.emplace_back(loop[2 * i], loop[2 * i + 1]);
    // Indices are shifted by the points already stored, and the modulo closes the loop: a 3-point
    // loop after a 4-point one gives (4,5), (5,6), (6,4).
    for (std::size_t i = 0; i < n; ++i) constraints.emplace_back(base + i, base + (i + 1) % n);
  }
  Cdt cdt;
  cdt.insert_constraints(points.begin(), points.end(), constraints.begin(), constraints.end());
  for (auto f = cdt.all_faces_begin(); f != cdt.all_faces_end(); ++f) f->info().nesting = -1;
  // The infinite face lies outside every loop, so the numbering starts there with level 0.
  std::deque<Cdt::Face_handle> border{cdt.infinite_face()};
  for (int level = 0; !border.empty(); ++level) {
    // The queue floods one level without crossing a constraint; faces across a constraint wait in
    // border and seed the next level.
    std::deque<Cdt::Face_handle> queue(border.begin(), border.end());
    border.clear();
    while (!queue.empty()) {
      const Cdt::Face_handle f = queue.front();
      queue.pop_front();
      // A face can be queued from several neighbours before its turn comes; the first visit sets
      // its level and later ones are dropped.
      if (f->info().nesting != -1) continue;
      f->info().nesting = level;
      for (int i = 0; i < 3; ++i) {
        // Neighbour i lies across the edge opposite vertex i, the same edge that the constraint
        // test below names.
        const Cdt::Face_handle n = f->neighbor(i);
        if (n->info().nesting != -1) continue;
        (cdt.is_constrained(Cdt::Edge(f, i)) ? border : queue).push_back(n);
      }
    }
  }
  double area = 0;
  for (auto f = cdt.finite_faces_begin(); f != cdt.finite_faces_end(); ++f) {
    // Odd levels are material: 1 inside an outer loop, 2 in its hole, 3 on an island in that hole.
    if (f->info().nesting % 2 != 1) continue;
    const auto &a = f->vertex(0)->point(), &b = f->vertex(1)->point(), &c = f->vertex(2)->point();
    area += 0.5 * ((b.x() - a.x()) * (c.y() - a.y()) - (b.y() - a.y()) * (c.x() - a.x()));
  }
  return area;
}

// The rate is planes times iterations over the time, and kInvert turns it into seconds per plane:
// 64 planes and 10 iterations in 3.2 s give 3.2 / 640 = 0.005 s.
void SetPerPlane(benchmark::State& state, std::size_t planes) {
  state.counters["per_plane"] = benchmark::Counter(
      double(planes), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Fill(benchmark::State& state, int family) {
  Family& f = Data().families[std::size_t(family)];
  for (auto _ : state)
    for (const PlaneCut& pc : f.planes) {
      // Each call gives a new representation, released within the loop, so its destruction is part
      // of the measured time.
      NUV3DBagRep* bag =
          NUVSiLaSectionVisuServices::BuildSurfacicResult(pc.result, 1, 0, 0, 255, 255, 255);
      benchmark::DoNotOptimize(bag);
      bag->Release();
    }
  SetPerPlane(state, f.planes.size());
}

void BM_Cdt(benchmark::State& state) {
  // Only the closed family will do: CdtArea joins the last point of each chain to its first, which
  // would turn an open chain into a false loop.
  Family& f = Data().families[0];
  for (auto _ : state)
    for (const PlaneCut& pc : f.planes) benchmark::DoNotOptimize(CdtArea(pc));
  SetPerPlane(state, f.planes.size());
}

void Check() {
  for (const Family& f : Data().families) {
    double worst = 0, worstCdt = 0;
    int loops = 0, points = 0, open = 0, drawnOpen = 0, problems = 0;
    for (const PlaneCut& pc : f.planes) {
      NUV3DBagRep* bag =
          NUVSiLaSectionVisuServices::BuildSurfacicResult(pc.result, 1, 0, 0, 255, 255, 255);
      int chains = 0;
      const double filled = FilledArea(bag, &chains);
      bag->Release();
      // The problems are those of the latest fill, so they are read before the next plane is
      // built.
      problems += int(NUVSiLaSectionVisuServices::GetLastFillProblems().size());
      // Absolute values are compared, so the overall winding does not matter. An exact area of 200
      // filled as 199.98 gives an error of 1e-4.
      const double exact = std::fabs(pc.exactArea);
      worst = std::max(worst, std::fabs(std::fabs(filled) - exact) / exact);
      if (f.name == "closed")
        worstCdt = std::max(worstCdt, std::fabs(std::fabs(CdtArea(pc)) - exact) / exact);
      loops += pc.loops, points += pc.points, open += pc.open, drawnOpen += chains;
    }
    std::printf(
        "%s: %zu triangles, 64 planes, %d closed loops, %d open chains, %d loop points; "
        "open chains drawn as polylines %d, refused fills %d; worst relative area error %.3g",
        f.name.c_str(), f.triangles, loops, open, points, drawnOpen, problems, worst);
    if (f.name == "closed") std::printf(" (cgal cdt %.3g)", worstCdt);
    std::printf("\n");
  }
}

}  // namespace

int main(int argc, char** argv) {
  // The last argument 0 keeps a value already set in the environment. This comes before Check,
  // which creates the application.
  setenv("NUV_RESOURCES", NUV_SOURCE_DIR "/resources", 0);
  Check();
  // The trailing number is the family index passed to BM_Fill.
  benchmark::RegisterBenchmark("fill/closed", BM_Fill, 0)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("fill/open", BM_Fill, 1)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("cgal_cdt/closed", BM_Cdt)->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  // An unknown argument ends the run before any timing, though the check pass has already printed
  // its lines.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
