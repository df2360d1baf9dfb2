// Section speed of nuv_slicer against CGAL's Polygon_mesh_slicer on the same meshes and planes.
//
//   bench_slicer [google benchmark flags]      all benchmarks, then the comparison table
//   NUV_SLICER_STL=/path/file.stl bench_slicer  another real mesh (binary or ASCII STL) than
//                                               the sample head.stl of Open CASCADE's data
//   NUV_SLICER_KNOT=3450x1000 bench_slicer      another size of knot tube (here 6.9 M
//                                               triangles)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <list>
#include <map>
#include <memory>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <CGAL/AABB_halfedge_graph_segment_primitive.h>
#include <CGAL/AABB_traits.h>
#include <CGAL/AABB_tree.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/polygon_soup_to_polygon_mesh.h>
#include <CGAL/Polygon_mesh_processing/repair_polygon_soup.h>
#include <CGAL/Polygon_mesh_slicer.h>
#include <CGAL/Surface_mesh.h>

#include "knot_tube.h"
#include "nuv/slicer/slice.h"

namespace {

namespace sl = nuv::slicer;

using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using CgalMesh = CGAL::Surface_mesh<K::Point_3>;
using CgalPrimitive = CGAL::AABB_halfedge_graph_segment_primitive<CgalMesh>;
using CgalTree = CGAL::AABB_tree<CGAL::AABB_traits<K, CgalPrimitive>>;
using CgalSlicer = CGAL::Polygon_mesh_slicer<CgalMesh, K>;
using CgalPolylines = std::list<std::vector<K::Point_3>>;

// Flat indexed triangle mesh: three doubles per vertex in pos, three entries per triangle in idx.
// An index counts vertices, not doubles, so vertex i starts at pos[3 * i].
struct MeshData {
  std::vector<double> pos;
  std::vector<std::uint32_t> idx;
  // Sets only the positions and indices; a caller that wants the mesh taken as welded sets that
  // flag on the returned view itself.
  sl::Mesh View() const { return {pos, idx}; }
  std::size_t Triangles() const { return idx.size() / 3; }
};

// The rippled knot tube of the benchmarks: closed, genus one, knotted, so that most planes cut
// several loops. along × around quads, twice as many triangles.
MeshData KnotTube(int along, int around) {
  MeshData m;
  nuv_bench::KnotTube(along, around, 0, m.pos, m.idx);
  return m;
}

// STL reader with exact vertex welding (CGAL needs an indexed mesh). Empty on failure.
MeshData ReadStl(const std::string& path) {
  MeshData m;
  std::ifstream in(path, std::ios::binary);
  if (!in) return m;
  // The whole file is kept in memory because the format is decided from its size and either branch
  // then parses the same bytes.
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<double> soup;
  std::uint32_t count = 0;
  // A file under 84 bytes leaves count at 0 and fails the size test below, so it is read as text.
  if (bytes.size() >= 84) std::memcpy(&count, bytes.data() + 80, 4);
  // Binary STL is recognised by its exact size, 84 bytes of header and count plus 50 per triangle:
  // two triangles make 184 bytes. In an ASCII file the count is just four characters of text, and
  // the size then rules it out.
  if (bytes.size() == 84 + 50 * std::size_t(count)) {
    for (std::uint32_t t = 0; t < count; ++t)
      for (int k = 0; k < 3; ++k)
        for (int a = 0; a < 3; ++a) {
          float f;
          // Each record starts with a 12-byte normal, which is skipped. Triangle 1, corner 2, axis
          // y is at 84 + 50 + 12 + 24 + 4 = 174. Records of 50 bytes leave floats unaligned, hence
          // memcpy rather than a pointer cast.
          std::memcpy(&f, bytes.data() + 84 + 50 * std::size_t(t) + 12 + 12 * k + 4 * a, 4);
          soup.push_back(f);
        }
  } else {
    std::istringstream text(bytes);
    std::string word;
    // Only the numbers after the word "vertex" matter; normals, names and loop keywords are passed
    // over as plain words.
    while (text >> word)
      if (word == "vertex") {
        double x, y, z;
        text >> x >> y >> z;
        soup.insert(soup.end(), {x, y, z});
      }
    // Drops the corners of an unfinished last triangle, so that the index count stays a multiple
    // of three: 21 doubles (seven corners) are cut to 18.
    soup.resize(soup.size() / 9 * 9);
  }
  // Corners merge only when all three coordinates compare equal; there is no tolerance, so nearly
  // equal points stay separate vertices.
  std::map<std::array<double, 3>, std::uint32_t> ids;
  for (std::size_t i = 0; i < soup.size(); i += 3) {
    const std::array<double, 3> p{soup[i], soup[i + 1], soup[i + 2]};
    // The next free number is offered for each corner. If the point is known, emplace changes
    // nothing and returns the old entry, so vertices are numbered in order of first appearance.
    auto [it, fresh] = ids.emplace(p, static_cast<std::uint32_t>(m.pos.size() / 3));
    if (fresh) m.pos.insert(m.pos.end(), p.begin(), p.end());
    m.idx.push_back(it->second);
  }
  return m;
}

// A path from the environment is returned without trying to open it, while the sample is returned
// only if it opens. An empty result means there is no second mesh.
std::string StlPath() {
  if (const char* p = std::getenv("NUV_SLICER_STL")) return p;
  const std::string sample = "/usr/share/opencascade/data/stl/head.stl";
  return std::ifstream(sample).good() ? sample : std::string();
}

// NUV_SLICER_KNOT=ALONGxAROUND sizes the knot tube (2 x along x around triangles); 2000x500
// (2 M triangles) unless given.
std::pair<int, int> KnotSize() {
  const char* env = std::getenv("NUV_SLICER_KNOT");
  int along = 0, around = 0;
  // Both numbers must parse and lie in 3 to 20000, otherwise the default size is used without a
  // message. At the upper limit there are 400 million vertices, which still fit the 32-bit
  // indices.
  if (env && std::sscanf(env, "%dx%d", &along, &around) == 2 && along >= 3 && around >= 3 &&
      along <= 20000 && around <= 20000)
    return {along, around};
  return {2000, 500};
}

// One mesh with everything both sides need to cut it. Subjects() fills all but the tree, and holds
// each Subject by pointer, so the addresses handed to benchmarks stay put.
struct Subject {
  std::string name;
  MeshData mesh;     // what CGAL accepts: both sides are timed on it
  MeshData as_read;  // the mesh as read: the agreement is checked on it
  std::shared_ptr<const sl::SliceAccel> accel;
  // The same object as accel when CGAL refused nothing.
  std::shared_ptr<const sl::SliceAccel> accel_as_read;
  CgalMesh cgal;
  // Null until Tree() is first called. It refers to cgal, so it is declared after it and is
  // destroyed before it.
  std::unique_ptr<CgalTree> tree;
  // Both sides cut with these same planes, which are placed from the bounding box of accel.
  std::vector<sl::CutFace> parallel, random;
  std::size_t cgal_skipped = 0;
  // The indices refer to as_read.pos. MakeCgal filters triangles but never vertices, so the
  // numbering is the same in mesh and as_read.
  std::vector<std::uint32_t> refused;  // triangles CGAL refused, three vertex indices each
};

// Horizontal planes through the middles of n equal slabs of the box, so none lies on its top or
// bottom. With z from 0 to 64 and n = 64 they are at 0.5, 1.5, up to 63.5.
std::vector<sl::CutFace> ParallelPlanes(const sl::SliceAccel& a, int n) {
  std::vector<sl::CutFace> f;
  const double lo = a.BoxMin().z, hi = a.BoxMax().z;
  for (int i = 0; i < n; ++i)
    f.push_back(sl::CutFace::Plane({0, 0, lo + (hi - lo) * (i + 0.5) / n}, {0, 0, 1}));
  return f;
}

// The fixed seed gives the same planes in every run with the same standard library. Three normal
// deviates make a direction with no preferred axis, and the point stays within the middle 80% of
// the box on each axis, so every plane passes through the box.
std::vector<sl::CutFace> RandomPlanes(const sl::SliceAccel& a, int n) {
  std::mt19937_64 rng(12345);
  std::normal_distribution<double> g;
  std::uniform_real_distribution<double> u(0.1, 0.9);
  std::vector<sl::CutFace> f;
  const sl::Vec3 lo = a.BoxMin(), hi = a.BoxMax();
  for (int i = 0; i < n; ++i) {
    const sl::Vec3 nrm{g(rng), g(rng), g(rng)};
    const sl::Vec3 p{lo.x + (hi.x - lo.x) * u(rng), lo.y + (hi.y - lo.y) * u(rng),
                     lo.z + (hi.z - lo.z) * u(rng)};
    f.push_back(sl::CutFace::Plane(p, nrm));
  }
  return f;
}

// The meshes CGAL accepts as a Surface_mesh; faces it refuses are dropped from the timed mesh
// (like with like), while the mesh as read is kept for the agreement check.
void MakeCgal(Subject& s) {
  // Must come before the filtering below, since this copy is what keeps the refused triangles.
  s.as_read = s.mesh;
  CgalMesh& cm = s.cgal;
  // Vertices are added in our order to an empty mesh, so CGAL's vertex i is our vertex i. The face
  // loop relies on this when it turns indices straight into Vertex_index.
  for (std::size_t i = 0; i < s.mesh.pos.size(); i += 3)
    cm.add_vertex(K::Point_3(s.mesh.pos[i], s.mesh.pos[i + 1], s.mesh.pos[i + 2]));
  std::vector<std::uint32_t> kept;
  for (std::size_t t = 0; t < s.mesh.idx.size(); t += 3) {
    const auto v = [&](int k) { return CgalMesh::Vertex_index(s.mesh.idx[t + k]); };
    // add_face returns the null face when a triangle would break the manifold, for example as the
    // third one on an edge. Which triangle is refused therefore depends on their order, as earlier
    // ones have already taken the edge.
    if (cm.add_face(v(0), v(1), v(2)) == CgalMesh::null_face()) {
      ++s.cgal_skipped;
      s.refused.insert(s.refused.end(), {s.mesh.idx[t], s.mesh.idx[t + 1], s.mesh.idx[t + 2]});
    } else {
      kept.insert(kept.end(), {s.mesh.idx[t], s.mesh.idx[t + 1], s.mesh.idx[t + 2]});
    }
  }
  // Only the indices are replaced; vertices used by refused triangles alone stay in pos.
  s.mesh.idx = std::move(kept);
}

// Loads and prepares the meshes once, on the first call. Benchmarks reach it through SubjectOf
// before their timed loop, so loading is not measured. Entry 0 is the knot tube, entry 1 the STL
// if it loaded.
std::vector<std::unique_ptr<Subject>>& Subjects() {
  static std::vector<std::unique_ptr<Subject>> all = [] {
    std::vector<std::unique_ptr<Subject>> v;
    auto knot = std::make_unique<Subject>();
    const auto [along, around] = KnotSize();
    knot->name = along == 2000 && around == 500
                     ? "knot_tube_2M"
                     : "knot_tube_" + std::to_string(along) + "x" + std::to_string(around);
    knot->mesh = KnotTube(along, around);
    v.push_back(std::move(knot));
    const std::string stl = StlPath();
    if (!stl.empty()) {
      auto real = std::make_unique<Subject>();
      real->name = stl.substr(stl.find_last_of('/') + 1);
      real->mesh = ReadStl(stl);
      // A file that cannot be read or holds no triangles is left out, and the benchmarks
      // registered for entry 1 are then skipped by SubjectOf.
      if (!real->mesh.idx.empty()) v.push_back(std::move(real));
    }
    for (auto& s : v) {
      // MakeCgal goes first because it reduces mesh to the triangles CGAL accepts; accel is built
      // from that reduced mesh, and the planes need the box of accel.
      MakeCgal(*s);
      s->accel = sl::SliceAccel::Build(s->mesh.View());
      s->accel_as_read = s->cgal_skipped == 0 ? s->accel : sl::SliceAccel::Build(s->as_read.View());
      s->parallel = ParallelPlanes(*s->accel, 64);
      s->random = RandomPlanes(*s->accel, 64);
    }
    return v;
  }();
  return all;
}

// The subject named by the benchmark's first argument; null (and the benchmark skipped) when
// that mesh did not load.
Subject* SubjectOf(benchmark::State& st) {
  const auto i = static_cast<std::size_t>(st.range(0));
  // SubjectArgs registers by path alone, before anything is read, so an index can point past the
  // meshes that loaded.
  if (i >= Subjects().size()) {
    st.SkipWithError("mesh not loaded");
    return nullptr;
  }
  return Subjects()[i].get();
}

// Builds the tree on first use and keeps it for later callers. The explicit build() does the work
// here; CGAL would otherwise put it off until the first query and charge it to a slice.
CgalTree& Tree(Subject& s) {
  if (!s.tree) {
    s.tree = std::make_unique<CgalTree>(edges(s.cgal).first, edges(s.cgal).second, s.cgal);
    s.tree->build();
  }
  return *s.tree;
}

// The normal is u × v and the last term makes the plane pass through the origin of f. With u =
// (1,0,0), v = (0,1,0) and origin (0,0,5) the result is (0, 0, 1, -5). The normal is not scaled to
// unit length, so evaluating the plane gives a sign, not a distance.
K::Plane_3 ToCgal(const sl::CutFace& f) {
  const sl::Vec3& u = f.u;
  const sl::Vec3& v = f.v;
  const double a = u.y * v.z - u.z * v.y, b = u.z * v.x - u.x * v.z, c = u.x * v.y - u.y * v.x;
  return K::Plane_3(a, b, c, -(a * f.origin.x + b * f.origin.y + c * f.origin.z));
}

const std::vector<sl::CutFace>& Planes(Subject& s, int set) {
  return set == 0 ? s.parallel : s.random;
}

// The flags multiply the planes by the iterations, divide by the time and invert, which gives
// seconds per plane. For 64 planes, 10 iterations and 2 s that is 1 / (640 / 2) = 3.125 ms.
void SetPerPlane(benchmark::State& st, std::size_t planes) {
  st.counters["per_plane"] = benchmark::Counter(
      static_cast<double>(planes),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// args: subject, plane set (0 parallel, 1 random), threads (0 = all)
void BM_NuvSlice(benchmark::State& st) {
  Subject* subject = SubjectOf(st);
  if (!subject) return;
  Subject& s = *subject;
  const auto& planes = Planes(s, static_cast<int>(st.range(1)));
  for (auto _ : st) {
    // One call cuts the whole plane set. The result is also destroyed inside the loop, so freeing
    // it is part of the time, as it is for CGAL's polylines.
    auto r =
        sl::SliceMany(*s.accel, sl::Mat4d::Identity(), planes, {}, static_cast<int>(st.range(2)));
    benchmark::DoNotOptimize(r);
  }
  SetPerPlane(st, planes.size());
  st.SetLabel(s.name);
}

void BM_CgalSlice(benchmark::State& st) {
  Subject* subject = SubjectOf(st);
  if (!subject) return;
  Subject& s = *subject;
  const auto& planes = Planes(s, static_cast<int>(st.range(1)));
  // Fetched before the loop, so that only slicing is timed, just as accel is ready beforehand on
  // the other side.
  CgalTree& tree = Tree(s);
  CgalSlicer slicer(s.cgal, tree);
  for (auto _ : st)
    for (const sl::CutFace& f : planes) {
      CgalPolylines out;
      slicer(ToCgal(f), std::back_inserter(out));
      benchmark::DoNotOptimize(out);
    }
  SetPerPlane(st, planes.size());
  st.SetLabel(s.name);
}

// Args: subject, threads (0 = all). The view is not marked as welded here, unlike in
// BM_NuvBuildWelded.
void BM_NuvBuild(benchmark::State& st) {
  Subject* subject = SubjectOf(st);
  if (!subject) return;
  Subject& s = *subject;
  sl::BuildOptions o;
  o.max_threads = static_cast<int>(st.range(1));
  for (auto _ : st) benchmark::DoNotOptimize(sl::SliceAccel::Build(s.mesh.View(), o));
  st.SetLabel(s.name);
}

// The structure from a welded mesh (as products load it): no weld. Args: subject, threads.
void BM_NuvBuildWelded(benchmark::State& st) {
  Subject* subject = SubjectOf(st);
  if (!subject) return;
  Subject& s = *subject;
  sl::BuildOptions o;
  o.max_threads = static_cast<int>(st.range(1));
  sl::Mesh mesh = s.mesh.View();
  // Changes only this local view. For the STL mesh the claim rests on ReadStl, which merges equal
  // points.
  mesh.welded = true;
  for (auto _ : st) benchmark::DoNotOptimize(sl::SliceAccel::Build(mesh, o));
  st.SetLabel(s.name);
}

// Each triangle its own three corners.
MeshData SoupOf(const MeshData& m) {
  MeshData soup;
  // Shared vertices are copied out once per use: a cube of 8 vertices and 12 triangles becomes 36
  // vertices.
  for (std::uint32_t i : m.idx) soup.pos.insert(soup.pos.end(), &m.pos[3 * i], &m.pos[3 * i] + 3);
  for (std::uint32_t i = 0; i < m.idx.size(); ++i) soup.idx.push_back(i);
  return soup;
}

void BM_NuvBuildSoup(benchmark::State& st) {
  Subject* subject = SubjectOf(st);
  if (!subject) return;
  Subject& s = *subject;
  // The soup is made before the loop, so the time covers only the build from unshared corners.
  const MeshData soup = SoupOf(s.mesh);
  sl::BuildOptions o;
  o.max_threads = static_cast<int>(st.range(1));
  for (auto _ : st) benchmark::DoNotOptimize(sl::SliceAccel::Build(soup.View(), o));
  st.SetLabel(s.name);
}

void BM_CgalTreeBuild(benchmark::State& st) {
  Subject* subject = SubjectOf(st);
  if (!subject) return;
  Subject& s = *subject;
  for (auto _ : st) {
    // A local tree rather than the cached one of Tree(), so each iteration pays for collecting the
    // edges as well as for building the nodes.
    CgalTree tree(edges(s.cgal).first, edges(s.cgal).second, s.cgal);
    tree.build();
    benchmark::DoNotOptimize(tree);
  }
  st.SetLabel(s.name);
}

// The same work from the same soup on CGAL's side: its points merged, the mesh made from the
// soup, then the tree. Turning our arrays into CGAL's point and polygon vectors is not timed.
void BM_CgalTreeBuildSoup(benchmark::State& st) {
  Subject* subject = SubjectOf(st);
  if (!subject) return;
  // Starts from the mesh without the refused triangles, so that the merged soup can become a
  // Surface_mesh again.
  const MeshData soup = SoupOf(subject->mesh);
  std::vector<K::Point_3> points;
  for (std::size_t i = 0; i < soup.pos.size(); i += 3)
    points.emplace_back(soup.pos[i], soup.pos[i + 1], soup.pos[i + 2]);
  std::vector<std::array<std::size_t, 3>> polygons;
  for (std::size_t t = 0; t < soup.idx.size(); t += 3)
    polygons.push_back({soup.idx[t], soup.idx[t + 1], soup.idx[t + 2]});
  for (auto _ : st) {
    st.PauseTiming();
    // Merging rewrites points and polygons in place, so every iteration needs fresh copies, made
    // while the clock is paused.
    std::vector<K::Point_3> p = points;
    std::vector<std::array<std::size_t, 3>> f = polygons;
    st.ResumeTiming();
    CGAL::Polygon_mesh_processing::merge_duplicate_points_in_polygon_soup(p, f);
    CgalMesh mesh;
    CGAL::Polygon_mesh_processing::polygon_soup_to_polygon_mesh(p, f, mesh);
    CgalTree tree(edges(mesh).first, edges(mesh).second, mesh);
    tree.build();
    benchmark::DoNotOptimize(tree);
    // A different face count would mean that another mesh was timed than in the other benchmarks,
    // so the run is reported as an error.
    if (num_faces(mesh) != subject->cgal.number_of_faces()) st.SkipWithError("soup mesh differs");
  }
  st.SetLabel(subject->name);
}

// One-shot cuts, nothing prepared beforehand: ours scans the indexed mesh for each plane and
// walks the crossed triangles; CGAL builds its tree and slices, per plane. The first four planes
// of the set (building CGAL's tree once per plane is slow). Args: subject, set, threads.
constexpr std::size_t kOneShotPlanes = 4;

void BM_NuvScan(benchmark::State& st) {
  Subject* subject = SubjectOf(st);
  if (!subject) return;
  Subject& s = *subject;
  const auto& planes = Planes(s, static_cast<int>(st.range(1)));
  sl::Mesh mesh = s.mesh.View();
  mesh.welded = true;
  for (auto _ : st)
    for (std::size_t i = 0; i < kOneShotPlanes && i < planes.size(); ++i)
      benchmark::DoNotOptimize(
          sl::SliceScan(mesh, sl::Mat4d::Identity(), planes[i], {}, static_cast<int>(st.range(2))));
  // Must use the same limit as the loop above, or the time per plane would be divided by planes
  // that were not cut.
  SetPerPlane(st, std::min(kOneShotPlanes, planes.size()));
  st.SetLabel(s.name);
}

void BM_CgalOneShot(benchmark::State& st) {
  Subject* subject = SubjectOf(st);
  if (!subject) return;
  Subject& s = *subject;
  const auto& planes = Planes(s, static_cast<int>(st.range(1)));
  for (auto _ : st)
    for (std::size_t i = 0; i < kOneShotPlanes && i < planes.size(); ++i) {
      // Built from the mesh alone, the slicer makes its own tree. A new one for each plane keeps
      // that cost in every cut.
      CgalSlicer slicer(s.cgal);
      CgalPolylines out;
      slicer(ToCgal(planes[i]), std::back_inserter(out));
      benchmark::DoNotOptimize(out);
    }
  SetPerPlane(st, std::min(kOneShotPlanes, planes.size()));
  st.SetLabel(s.name);
}

// The order of the arguments must match the st.range() calls: subject, then set if with_sets, then
// threads. Without sets the thread count moves up to range(1). With both, each subject gets four
// runs.
void SubjectArgs(benchmark::internal::Benchmark* b, bool with_sets, bool threads) {
  // Runs during registration, before main, so it looks only at the path and does not load the
  // meshes.
  const std::size_t n = StlPath().empty() ? 1 : 2;
  for (std::size_t i = 0; i < n; ++i) {
    const auto ii = static_cast<std::int64_t>(i);
    if (!with_sets) {
      if (threads) {
        b->Args({ii, 1});
        b->Args({ii, 0});
      } else {
        b->Args({ii});
      }
      continue;
    }
    for (std::int64_t set : {0, 1}) {
      if (threads) {
        b->Args({ii, set, 1});
        b->Args({ii, set, 0});
      } else {
        b->Args({ii, set});
      }
    }
  }
}

// Every build runs as many times a repetition as CGAL's, so both medians are of like runs (the
// first build of a repetition meets colder memory than the next).
BENCHMARK(BM_NuvBuild)->Apply([](auto* b) {
                        SubjectArgs(b, false, true);
                      }) -> Unit(benchmark::kMillisecond) -> Iterations(2);
BENCHMARK(BM_NuvBuildWelded)->Apply([](auto* b) {
                              SubjectArgs(b, false, true);
                            }) -> Unit(benchmark::kMillisecond) -> Iterations(2);
BENCHMARK(BM_NuvBuildSoup)->Apply([](auto* b) {
                            SubjectArgs(b, false, true);
                          }) -> Unit(benchmark::kMillisecond) -> Iterations(2);
BENCHMARK(BM_CgalTreeBuild)->Apply([](auto* b) {
                             SubjectArgs(b, false, false);
                           }) -> Unit(benchmark::kMillisecond) -> Iterations(2);
BENCHMARK(BM_CgalTreeBuildSoup)->Apply([](auto* b) {
                                 SubjectArgs(b, false, false);
                               }) -> Unit(benchmark::kMillisecond) -> Iterations(2);
// Wall time is used because the library's default CPU time covers only the main thread and would
// miss the work of other threads.
BENCHMARK(BM_NuvSlice)->Apply([](auto* b) {
                        SubjectArgs(b, true, true);
                      }) -> Unit(benchmark::kMillisecond) -> UseRealTime();
BENCHMARK(BM_CgalSlice)
    ->Apply([](auto* b) { SubjectArgs(b, true, false); }) -> Unit(benchmark::kMillisecond);
BENCHMARK(BM_NuvScan)->Apply([](auto* b) {
                       SubjectArgs(b, true, true);
                     }) -> Unit(benchmark::kMillisecond) -> UseRealTime();
BENCHMARK(BM_CgalOneShot)->Apply([](auto* b) {
                           SubjectArgs(b, true, false);
                         }) -> Unit(benchmark::kMillisecond) -> Iterations(1);

// Shortest wall time of reps calls, in seconds; the minimum is least disturbed by other load. reps
// must be at least 1, or the start value 1e30 is returned.
double Seconds(const auto& f, int reps) {
  double best = 1e30;
  for (int i = 0; i < reps; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    best = std::min(best,
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  return best;
}

double CgalLength(const CgalPolylines& ls) {
  double s = 0;
  // A closed loop already repeats its first point, so its closing segment is counted without
  // special care. Writing i + 1 < size() also keeps an empty polyline from wrapping the unsigned
  // size.
  for (const auto& l : ls)
    for (std::size_t i = 0; i + 1 < l.size(); ++i)
      s += std::sqrt(CGAL::squared_distance(l[i], l[i + 1]));
  return s;
}

// Whether the plane of f crosses or touches a triangle CGAL refused: there the two cuts differ
// by what CGAL could not read.
bool MeetsRefused(const Subject& s, const sl::CutFace& f) {
  const K::Plane_3 p = ToCgal(f);
  for (std::size_t t = 0; t < s.refused.size(); t += 3) {
    int below = 0, above = 0;
    for (int k = 0; k < 3; ++k) {
      const double* q = &s.as_read.pos[3 * std::size_t(s.refused[t + std::size_t(k)])];
      const double d = p.a() * q[0] + p.b() * q[1] + p.c() * q[2] + p.d();
      // A corner exactly on the plane counts on both sides, so touching is enough. Values 0, 2, 5
      // give below = 1 and above = 3, a hit; 1, 2, 5 give below = 0, a miss.
      below += d <= 0, above += d >= 0;
    }
    if (below > 0 && above > 0) return true;
  }
  return false;
}

// CGAL hands a closed loop back with its first point repeated at the end.
std::size_t CgalClosed(const CgalPolylines& ls) {
  std::size_t n = 0;
  // The size test keeps a two-point polyline with equal ends from counting as a loop.
  for (const auto& l : ls) n += l.size() > 2 && l.front() == l.back();
  return n;
}

std::size_t NuvClosed(const sl::SliceResult& r) {
  std::size_t n = 0;
  for (const sl::Polyline& p : r.polylines) n += p.closed;
  return n;
}

double NuvLength(const sl::SliceResult& r) {
  double s = 0;
  for (const sl::Polyline& p : r.polylines) {
    const std::size_t n = p.points.size();
    // Our closed polylines do not repeat the first point, so the modulo adds the closing segment.
    // Four points give segments 0 to 3 when closed, the last from point 3 to point 0, and 0 to 2
    // when open. A closed polyline without points never enters the loop, so n = 0 is not used as a
    // divisor.
    for (std::size_t i = 0; i + 1 < n + (p.closed ? 1 : 0); ++i) {
      const sl::Vec3& a = p.points[i];
      const sl::Vec3& b = p.points[(i + 1) % n];
      s += std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) +
                     (a.z - b.z) * (a.z - b.z));
    }
  }
  return s;
}

// Best-of timings (on the mesh CGAL accepts, both sides), and the agreement of polyline counts,
// closed-loop counts and lengths between CGAL and our cut of the mesh as read, as one table.
void Summary() {
  std::printf("\n%-28s %-8s %12s %12s %12s %9s %9s %s\n", "mesh", "planes", "nuv 1T ms",
              "nuv all ms", "cgal ms", "1T ratio", "all ratio",
              "agreement on the mesh as read (polylines, closed loops, length)");
  for (auto& sp : Subjects()) {
    Subject& s = *sp;
    sl::BuildOptions one;
    one.max_threads = 1;
    const double build_all = Seconds([&] { sl::SliceAccel::Build(s.mesh.View()); }, 3);
    const double build_one = Seconds([&] { sl::SliceAccel::Build(s.mesh.View(), one); }, 2);
    const double tree = Seconds(
        [&] {
          // Tree() would return the cached tree, so it is dropped first to force a build. The new
          // tree stays in s.tree, which the slicer below needs.
          s.tree.reset();
          Tree(s);
        },
        1);
    for (int set : {0, 1}) {
      const auto& planes = Planes(s, set);
      const double n = static_cast<double>(planes.size());
      // Divided by the number of planes, so all the slicing columns are times per plane.
      const double one_t =
          Seconds([&] { sl::SliceMany(*s.accel, sl::Mat4d::Identity(), planes, {}, 1); }, 5) / n;
      const double all_t =
          Seconds([&] { sl::SliceMany(*s.accel, sl::Mat4d::Identity(), planes, {}, 0); }, 10) / n;
      CgalSlicer slicer(s.cgal, *s.tree);
      const double cg = Seconds(
                            [&] {
                              for (const auto& f : planes) {
                                CgalPolylines out;
                                slicer(ToCgal(f), std::back_inserter(out));
                              }
                            },
                            3) /
                        n;
      // Not timed, and cut from the mesh as read, so triangles that CGAL refused can show up as
      // differences below.
      const auto ours = sl::SliceMany(*s.accel_as_read, sl::Mat4d::Identity(), planes);
      int same_count = 0, same_closed = 0, same_length = 0, clear = 0, clear_same = 0;
      double worst = 0;
      for (std::size_t i = 0; i < planes.size(); ++i) {
        CgalPolylines out;
        slicer(ToCgal(planes[i]), std::back_inserter(out));
        const bool count = out.size() == ours[i].polylines.size();
        const bool closed = CgalClosed(out) == NuvClosed(ours[i]);
        const double lc = CgalLength(out), ln = NuvLength(ours[i]);
        // Difference relative to the longer cut; the tiny lower bound avoids 0 / 0 when both cuts
        // are empty. Lengths 100 and 100.00000005 differ by 5e-10 and pass the 1e-9 limit.
        const double rel = std::abs(lc - ln) / std::max(1e-300, std::max(lc, ln));
        worst = std::max(worst, lc == ln ? 0.0 : rel);
        same_count += count, same_closed += closed, same_length += rel < 1e-9;
        // Away from refused triangles both sides cut the same surface, so these planes are counted
        // apart from those where a difference has a known cause.
        if (!MeetsRefused(s, planes[i])) {
          ++clear;
          clear_same += count && closed && rel < 1e-9;
        }
      }
      // The ratios are CGAL's time over ours, so above 1 means that ours is faster.
      std::printf(
          "%-28s %-8s %12.4f %12.4f %12.4f %8.1fx %8.1fx %d/%zu, %d/%zu, %d/%zu (worst rel %.1e); "
          "all three on %d of the %d planes clear of refused faces\n",
          s.name.substr(0, 28).c_str(), set == 0 ? "parallel" : "random", one_t * 1e3, all_t * 1e3,
          cg * 1e3, cg / one_t, cg / all_t, same_count, planes.size(), same_closed, planes.size(),
          same_length, planes.size(), worst, clear_same, clear);
    }
    // The ratio sets CGAL's tree build against our build on all cores. The triangle count is that
    // of the filtered mesh; adding the refused ones gives the count as read.
    std::printf(
        "%-28s build: nuv %.1f ms all cores, %.1f ms one thread; cgal tree %.1f ms; "
        "ratio %.1fx; %zu triangles, cgal refused %zu\n",
        s.name.substr(0, 28).c_str(), build_all * 1e3, build_one * 1e3, tree * 1e3,
        tree / build_all, s.mesh.Triangles(), s.cgal_skipped);
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Initialize has removed the flags it knows from argv, so anything left is an error and stops
  // the program before a mesh is loaded.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Comes after the benchmarks and does its own timing, so the table covers every loaded mesh even
  // when a filter left out some benchmarks.
  Summary();
  return 0;
}
