// One full update of a section plane: the build step from the cutting faces to the records.
//
//   Sample/...       the sample assembly (data/sample_assembly.step), five parts
//   Dense2M/Cold     a 2-million-triangle product, acceleration structures built in the update
//   Dense2M/Warm     the same product, structures kept from the previous update (a moving plane)
// Each update moves the plane a little, so that no update sees the same cut twice.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

#include "NUVDocument.h"
#include "NUVDocumentServices.h"
#include "NUVISiList.h"
#include "NUVISiSectionPlane.h"
#include "NUVISiSectionPlaneFactory.h"
#include "NUVISiSectionResult.h"
#include "NUVISpecObject.h"
#include "NUVProductLoader.h"
#include "NUVSectionCutter.h"
#include "NUVSession.h"

namespace {

// One product, the explicit list of its leaves and the plane that cuts them. The benchmarks
// construct it, call MakePlane once, then alternate Place and Update.
struct Scene {
  NUVDocument* doc = NUVDocument::Create("NUVProduct", "bench");
  NUVISiList_var list;
  NUVISiSectionPlane_var plane;
  NUVISpecObject_var spec;
  std::size_t triangles = 0;

  // Load is called once, here in the constructor, with the new document; the leaves it returns go
  // into the list that MakePlane hands to the plane.
  template <class Load>
  explicit Scene(Load load) {
    const NUVProductLoadResult r = load(doc);
    triangles = r.triangles;
    NUVISiListFactory_var lists(static_cast<NUVBaseUnknown*>(doc));
    list = lists->CreateList("products", NUVSiListExplicitType, 0);
    for (const auto& l : r.leaves) NUVISiListExplicit_var(list.get())->AddObject(l.get());
  }
  ~Scene() {
    // The handles let go of their objects before the document they were made in is removed.
    plane = nullptr;
    spec = nullptr;
    list = nullptr;
    NUVDocumentServices::Remove(doc);
  }
  void MakePlane(double size) {
    NUVISiSectionPlaneFactory_var factory(static_cast<NUVBaseUnknown*>(doc));
    const int modes[4] = {0, 0, 0, 1};
    NUVISpecObject_var f = factory->CreateSectionPlane(
        "plane", nullptr, NUVBaseUnknown_var(list.get()), modes, nullptr);
    // Two handles on one object: plane sets its geometry, spec runs its update.
    plane = NUVISiSectionPlane_var(f.get());
    spec = NUVISpecObject_var(f.get());
    plane->SetHeight(size, 0);
    plane->SetWidth(size, 0);
  }
  // Moves only the origin, along z, and keeps the axes; a call of Update has to follow to count
  // the records of the new cut.
  void Place(double z) {
    plane->SetPosition(NUVMathAxis(NUVMathPoint(0, 0, z), NUVMathVector(1, 0, 0),
                                   NUVMathVector(0, 1, 0), NUVMathVector(0, 0, 1)),
                       0);
  }
  // Gives the number of contour records after the update, or 0 when the plane has no result.
  int Update() {
    spec->Update();
    NUVISiSectionResult_var result = plane->GetSectionResult();
    return result ? result->GetNbContours() : 0;
  }
};

Scene* SampleScene() {
  // Made on the first call and kept for the whole process, so repeated runs of the benchmark
  // function share one loaded product.
  static Scene* scene = new Scene([](NUVDocument* doc) {
    return NUVLoadProducts(doc, std::string(NUV_SOURCE_DIR) + "/data/sample_assembly.step");
  });
  return scene;
}

// A bumpy sphere of 2 000 000 triangles (1000 slices, 1001 stacks).
Scene* DenseScene() {
  static Scene* scene = [] {
    const int slices = 1000, stacks = 1001;
    const double pi = std::numbers::pi, r0 = 100.0;
    nuv::import::MeshData m;
    auto add = [&](double th, double ph) {
      // The ripple keeps the radius between 95 and 105. At both poles sin(12 * th) is about zero,
      // so the radius there is 100.
      const double r = r0 * (1.0 + 0.05 * std::sin(12 * th) * std::cos(12 * ph));
      m.positions.insert(m.positions.end(), {r * std::sin(th) * std::cos(ph),
                                             r * std::sin(th) * std::sin(ph), r * std::cos(th)});
      // Three doubles per vertex: after the first add the size is 3, which gives index 0.
      return std::uint32_t(m.positions.size() / 3 - 1);
    };
    const auto north = add(0, 0);
    // The poles are single vertices outside this table, which leaves 1000 rings of 1000 vertices;
    // row 0 holds stack 1.
    std::vector<std::uint32_t> ring(std::size_t(slices) * (stacks - 1));
    for (int i = 1; i < stacks; ++i)
      for (int j = 0; j < slices; ++j)
        ring[std::size_t(i - 1) * slices + j] = add(pi * i / stacks, 2 * pi * j / slices);
    const auto south = add(pi, 0);
    // The modulo joins the last slice to the first on shared vertices: at(i, 1000) is at(i, 0), so
    // the surface closes.
    auto at = [&](int i, int j) { return ring[std::size_t(i) * slices + std::size_t(j % slices)]; };
    // Each slice gives one triangle at each pole and 2 * 999 between the rings, 2000 in all, hence
    // 2 000 000 over 1000 slices. The corners run counterclockwise seen from outside.
    for (int j = 0; j < slices; ++j) {
      m.triangles.insert(m.triangles.end(), {north, at(0, j), at(0, j + 1)});
      for (int i = 0; i + 1 < stacks - 1; ++i) {
        m.triangles.insert(m.triangles.end(), {at(i, j), at(i + 1, j), at(i + 1, j + 1)});
        m.triangles.insert(m.triangles.end(), {at(i, j), at(i + 1, j + 1), at(i, j + 1)});
      }
      m.triangles.insert(m.triangles.end(), {at(stacks - 2, j), south, at(stacks - 2, j + 1)});
    }
    nuv::import::Assembly a;
    a.nodes.resize(1);
    a.root = 0;
    a.nodes[0].name = "dense";
    a.nodes[0].rep = 0;
    nuv::import::Representation rep;
    rep.name = "dense";
    rep.data = std::move(m);
    a.reps.push_back(std::move(rep));
    // Capturing a by reference works because the constructor calls the lambda before a goes out of
    // scope.
    return new Scene([&a](NUVDocument* doc) { return NUVAddProducts(doc, a); });
  }();
  return scene;
}

void BM_SampleUpdate(benchmark::State& state) {
  Scene* s = SampleScene();
  // The library may call this function several times while it settles the iteration count; the
  // scene outlives each call, so the plane is made once.
  if (!s->plane) s->MakePlane(400);
  int step = 0, records = 0;
  for (auto _ : state) {
    // z runs from -4.0 to -1.001 in steps of 0.001 and starts over after 3000 updates.
    s->Place(-4.0 + 0.001 * (step++ % 3000));
    records = s->Update();
  }
  state.counters["records"] = records;
  state.counters["triangles"] = double(s->triangles);
}

void BM_DenseUpdate(benchmark::State& state) {
  const bool cold = state.range(0) == 0;
  Scene* s = DenseScene();
  if (!s->plane) s->MakePlane(400);
  int step = 0, records = 0;
  s->Place(0.0);
  s->Update();  // the warm case starts with its structure built
  for (auto _ : state) {
    // The clearing is inside the timed loop, so its own cost counts in the cold figure along with
    // the rebuild.
    if (cold) NUVCutClearCache();
    // z runs from -50 to 49.99, well within the smallest radius of 95, so the plane meets the
    // sphere at every step.
    s->Place(-50.0 + 0.01 * (step++ % 10000));
    records = s->Update();
  }
  state.counters["records"] = records;
  state.counters["triangles"] = double(s->triangles);
}

}  // namespace

BENCHMARK(BM_SampleUpdate)->Name("Sample/Update")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DenseUpdate)->Name("Dense2M/Cold")->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DenseUpdate)->Name("Dense2M/Warm")->Arg(1)->Unit(benchmark::kMillisecond);
// The module is loaded before any benchmark runs; if that fails, the error is printed and nothing
// is measured.
int main(int argc, char** argv) {
  std::string error;
  if (!NUVSession::Get().LoadModule(NUV_MODULE, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
