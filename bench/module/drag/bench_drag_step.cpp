// One drag step of the section editor on a 2-million-triangle product: the translation handle
// moves by a little along the plane's normal, and the plane (dynamic update on, 3D cut on)
// recomputes its section with the product's acceleration structure kept from the previous step,
// the result's filled 3D representation is rebuilt in the main 3D viewer and the section
// window's (filled) in the window.
//
//   DragStep/threads:0   the whole step (a redraw, then a manipulate notification of "ManTrans"),
//                        all cores
//   DragStep/threads:1   the same on one thread
//   Section/threads:N    the build step alone (the plane's update, no viewer showing the result)
//   Fill/threads:N       the result's filled 3D representation of a new cut alone
//   WindowRep/threads:N  the section window's representation of a new cut alone, after the 3D
//                        one (as in a step: the two share one fill)
//
// The product is a rippled tube around a (2, 3) torus knot (2000 x 500 quads), cut across its
// loops by a plane of normal z.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <tbb/global_control.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "NUV3DFaceGP.h"
#include "NUV3DManipulator.h"
#include "NUVApplication.h"
#include "NUVDocument.h"
#include "NUVDocumentServices.h"
#include "NUVFrmLayout.h"
#include "NUVISiList.h"
#include "NUVISiSectionPlane.h"
#include "NUVISiSectionPlaneFactory.h"
#include "NUVISiSectionResult.h"
#include "NUVISpecObject.h"
#include "NUVIVisu.h"
#include "NUVProductLoader.h"
#include "NUVSceneTraversal.h"
#include "NUVSiLaSectionEditor.h"
#include "NUVSiLaSectionViewer.h"
#include "NUVViewer.h"
#include "NUVVisManager.h"
#include "NUVZEBWindow.h"
#include "knot_tube.h"

namespace {

nuv::import::Assembly KnotTube(int along, int around) {
  nuv::import::MeshData m;
  nuv_bench::KnotTube(along, around, 0, m.positions, m.triangles);
  nuv::import::Assembly a;
  a.nodes.resize(1);
  a.root = 0;
  a.nodes[0].name = "knot";
  a.nodes[0].rep = 0;
  nuv::import::Representation rep;
  rep.name = "knot";
  rep.data = std::move(m);
  a.reps.push_back(std::move(rep));
  return a;
}

struct Scene {
  NUVApplication* app = new NUVApplication("bench_drag_step");
  NUVDocument* doc = nullptr;
  NUVVar<NUVFrmLayout> layout;
  NUVVar<NUVFrmEditor> frm;
  NUVVar<NUV3DViewer> main;
  NUVVar<NUVFrmNavigGraphicWindow> window;
  NUVISiSectionPlane_var plane;
  NUVISiSectionResult_var result;
  NUVISpecObject_var spec;
  NUVSiLaSectionEditor* editor = nullptr;
  NUV3DManipulator* trans = nullptr;
  NUVViewpoint* windowView = nullptr;
  std::size_t triangles = 0;
  int step = 0;

  Scene() {
    // Settings of its own: none of the user's preferences reach the figures.
    std::string dir = (std::filesystem::temp_directory_path() / "nuv_drag_XXXXXX").string();
    if (mkdtemp(dir.data())) setenv("NUV_SETTINGS_DIR", dir.c_str(), 1);
    doc = NUVDocument::Create("NUVProduct", "bench");
    layout = NUVVar<NUVFrmLayout>::Adopt(new NUVFrmLayout());
    layout->SetCurrent();
    frm = NUVVar<NUVFrmEditor>::Adopt(new NUVFrmEditor(doc));
    NUVFrmEditor::SetCurrentEditor(frm.get());
    main = NUVVar<NUV3DViewer>::Adopt(new NUV3DViewer("Main3D", 800, 600));
    window = NUVVar<NUVFrmNavigGraphicWindow>::Adopt(
        new NUVFrmNavigGraphicWindow("MainWindow", frm.get()));
    window->SetViewer(main.get());
    layout->AddWindow(window.get());

    const NUVProductLoadResult r = NUVAddProducts(doc, KnotTube(2000, 500));
    triangles = r.triangles;
    NUVISiListFactory_var lists(static_cast<NUVBaseUnknown*>(doc));
    NUVISiList_var list = lists->CreateList("products", NUVSiListExplicitType, 0);
    for (const auto& l : r.leaves) NUVISiListExplicit_var(list.get())->AddObject(l.get());
    NUVISiSectionPlaneFactory_var factory(static_cast<NUVBaseUnknown*>(doc));
    const int modes[4] = {0, 0, 0, 1};
    NUVISpecObject_var f = factory->CreateSectionPlane(
        "plane", nullptr, NUVBaseUnknown_var(list.get()), modes, nullptr);
    plane = NUVISiSectionPlane_var(f.get());
    spec = NUVISpecObject_var(f.get());
    plane->SetHeight(200, 0);
    plane->SetWidth(200, 0);
    plane->SetPosition(NUVMathAxis(NUVMathPoint(0, 0, 1)), 0);

    editor = new NUVSiLaSectionEditor(nullptr, plane.get());
    editor->GetPlaneAndResult(plane, result);
    plane->SetDynamicUpdate(1);
    plane->Set3DCutMode(1);
    result->SetFillMode(1);
    // The section in the main 3D view and in its section window, as the user sees it.
    NUVVisManager::GetVisManager()->AttachTo(NUVPathElement(result->GetImpl()),
                                             main->GetMain3DViewpoint());
    editor->OpenSectionViewer(1);
    trans = editor->GetManipulator(NUVSiLaSectionEditor::kTrans);
    NUVSiLaSectionViewer* w = editor->GetSectionViewer();
    windowView = w && w->GetViewer() ? w->GetViewer()->GetMain3DViewpoint() : nullptr;
    spec->Update();
  }

  // The next small move along the normal: back and forth over 2 mm, never the same cut twice.
  double NextMove() {
    const int k = step++ % 400;
    return k < 200 ? 0.01 : -0.01;
  }
};

Scene& TheScene() {
  static Scene* s = new Scene();
  return *s;
}

std::unique_ptr<tbb::global_control> Threads(int n) {
  if (n <= 0) return nullptr;
  return std::make_unique<tbb::global_control>(tbb::global_control::max_allowed_parallelism,
                                               std::size_t(n));
}

void Counters(benchmark::State& state, Scene& s) {
  state.counters["triangles"] = double(s.triangles);
  int points = 0;
  for (int i = 0; i < s.result->GetNbContours(); ++i) {
    int id, count, polylines, r, g, b, kind, n;
    NUVRepPath* path;
    double *coords, *pts;
    int* per;
    if (SUCCEEDED(s.result->GetContour(i, id, path, coords, count, per, polylines, r, g, b, kind, n,
                                       pts)))
      points += count / 3;
  }
  state.counters["section_points"] = points;
}

void BM_DragStep(benchmark::State& state) {
  Scene& s = TheScene();
  auto limit = Threads(int(state.range(0)));
  s.trans->BeginDrag(NUVMathPoint(0, 0, 0));
  // Moves reach the plane once per redraw of the editor's 3D view: each step follows one (the
  // redraw's notification only, not the drawing).
  NUV3DViewer* viewer = s.editor->GetViewer3D();
  for (auto _ : state) {
    if (viewer) viewer->Draw();
    s.trans->DragBy(NUVMathVector(0, 0, s.NextMove()));
  }
  s.trans->EndDrag();
  Counters(state, s);
}

// While it lives, no viewer shows the result: its representations are not rebuilt by an update.
struct Unshown {
  NUVVisManager* vm = NUVVisManager::GetVisManager();
  NUVBaseUnknown* object;
  std::vector<std::pair<NUVViewpoint*, IID>> shown;
  explicit Unshown(Scene& s) : object(s.result->GetImpl()) {
    if (vm->DetachFrom(object, s.main->GetMain3DViewpoint()) == S_OK)
      shown.emplace_back(s.main->GetMain3DViewpoint(), IID_NUVI3DGeoVisu);
    // The section window and the editor's preview.
    for (NUVZEBWindow* w : NUVZEBWindow::GetWindows())
      if (NUVViewer* v = w->GetViewer())
        if (vm->DetachFrom(object, v->GetMain3DViewpoint()) == S_OK)
          shown.emplace_back(v->GetMain3DViewpoint(), IID_NUVIZEBGeoVisu);
  }
  ~Unshown() {
    for (const auto& [viewpoint, iid] : shown) vm->AttachTo(NUVPathElement(object), viewpoint, iid);
  }
};

// The next cut, with no viewer showing it.
void NextSection(Scene& s) {
  std::unique_ptr<NUVMathAxis> a(s.plane->GetPosition());
  a->SetOrigin(a->GetOrigin() + NUVMathVector(0, 0, s.NextMove()));
  s.plane->SetPosition(*a, 0);
  s.spec->Update();
}

void BM_Section(benchmark::State& state) {
  Scene& s = TheScene();
  auto limit = Threads(int(state.range(0)));
  Unshown unshown(s);
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<NUVMathAxis> a(s.plane->GetPosition());
    a->SetOrigin(a->GetOrigin() + NUVMathVector(0, 0, s.NextMove()));
    s.plane->SetPosition(*a, 0);
    state.ResumeTiming();
    s.spec->Update();
  }
  Counters(state, s);
}

// One representation of a new cut through iid, as the step builds it: the 3D one first, then the
// window's (which shares the fill the 3D one made).
void BM_Rep(benchmark::State& state, const IID& iid) {
  Scene& s = TheScene();
  auto limit = Threads(int(state.range(0)));
  Unshown unshown(s);
  NUVIVisu* visu3D = NUVQueryVisu(s.result->GetImpl(), IID_NUVI3DGeoVisu);
  NUVIVisu* visu = NUVQueryVisu(s.result->GetImpl(), iid);
  const bool window = iid == IID_NUVIZEBGeoVisu;
  NUVRep* rep = nullptr;
  for (auto _ : state) {
    state.PauseTiming();
    NextSection(s);
    if (window && visu3D) visu3D->RebuildRep();
    state.ResumeTiming();
    benchmark::DoNotOptimize(rep = visu ? visu->RebuildRep() : nullptr);
  }
  // The representation is the filled section: its face triangles.
  std::size_t triangles = 0;
  NUVTraverseScene(rep, [&](const NUVSceneItem& item) {
    if (auto* face = dynamic_cast<NUV3DPlanarFaceGP*>(item.primitive))
      triangles += face->GetTriangleVertices().size();
  });
  state.counters["fill_triangles"] = double(triangles);
  if (visu) visu->Release();
  if (visu3D) visu3D->Release();
  Counters(state, s);
}

void BM_Fill(benchmark::State& state) {
  BM_Rep(state, IID_NUVI3DGeoVisu);
}
void BM_WindowRep(benchmark::State& state) {
  BM_Rep(state, IID_NUVIZEBGeoVisu);
}

}  // namespace

BENCHMARK(BM_DragStep)
    ->Name("DragStep")
    ->ArgName("threads")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Section)
    ->Name("Section")
    ->ArgName("threads")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Fill)->Name("Fill")->ArgName("threads")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowRep)
    ->Name("WindowRep")
    ->ArgName("threads")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
