// The default plane of a new section: made in the current document, given the products to cut
// from the selection (all products without one), placed on them and oriented by the settings.
#include <cmath>
#include <string>
#include <vector>

#include "LifeCycleObject.h"
#include "NUVCSO.h"
#include "NUVDocument.h"
#include "NUVFrmLayout.h"
#include "NUVINewScene.h"
#include "NUVIProduct.h"
#include "NUVISiAxis.h"
#include "NUVISiITFClashResult.h"
#include "NUVISiInterference.h"
#include "NUVISiList.h"
#include "NUVISiSectionPlaneFactory.h"
#include "NUVISpecObject.h"
#include "NUVIVisu.h"
#include "NUVMathAxis.h"
#include "NUVMsgCatalog.h"
#include "NUVSettingRepository.h"
#include "NUVSiLaModelTools.h"
#include "NUVSiLaSectionEditor.h"
#include "NUVSiMuSpecServices.h"
#include "NUVStateCommand.h"
#include "NUVViewer.h"
#include "NUVViewpoint.h"

namespace {
int DefaultPlaneCount = 0;

NUVMathVector Unit(double x, double y, double z) {
  const double n = std::sqrt(x * x + y * y + z * z);
  if (!(n > 0) || !std::isfinite(n)) return NUVMathVector(1, 0, 0);
  return NUVMathVector(x / n, y / n, z / n);
}
// A list made for the plane alone is removed with it.
void MarkTemporary(NUVISiList* list) {
  if (NUVISiTemporaryObject_var temporary{list}) temporary->SetTemporary(1);
}
// The product whose scene data decides for object: from its own product up through its fathers
// to the first without a 3D representation of its own, the root at most; null for a non-product.
NUVBaseUnknown_var SceneProduct(NUVBaseUnknown* object) {
  NUVIProduct_var p(object);
  while (p) {
    NUVI3DGeoVisu_var visu(p.get());
    if (!visu || !visu->GetRep()) break;
    NUVIProduct_var father = p->GetFatherProduct();
    if (!father) break;
    p = father;
  }
  return p ? NUVBaseUnknown_var(p->GetImpl()) : nullptr;
}

// The current editor's work scene narrows the plane's own list to the products the scene holds
// (a scene that keeps no product data, or holds none of them, leaves it whole).
void NarrowToWorkScene(NUVISiList* list) {
  NUVINewSceneController_var controller(
      static_cast<NUVBaseUnknown*>(NUVFrmEditor::GetCurrentEditor()));
  NUVIWorkScene_var scene = controller ? controller->GetWorkScene() : nullptr;
  NUVINewScene_var data(scene.get());
  NUVISiListExplicit_var explicitList(list);
  if (!data || !explicitList) return;
  NUVListValNUVBaseUnknown_var objects;
  list->GetListOfObjects(objects);
  std::vector<NUVBaseUnknown_var> kept;
  for (int i = 1; i <= objects.Size(); ++i) {
    NUVBaseUnknown_var product = SceneProduct(objects[i].get()), found;
    if (product && SUCCEEDED(data->GetSceneData(product.get(), 1, found)) && found)
      kept.push_back(objects[i]);
  }
  if (kept.empty() || static_cast<int>(kept.size()) == objects.Size()) return;
  // Kept as narrowed: a rebuild of a list of all products would bring every product back.
  explicitList->SetExplicit(1);
  explicitList->RemoveAllObjects();
  for (const auto& object : kept) explicitList->AddObject(object.get());
}
}  // namespace

int NUVSiLaSectionEditor::GetDefaultPlaneCount() {
  return DefaultPlaneCount;
}

NUVISiSectionPlane_var NUVSiLaSectionEditor::CreateDefaultPlane() {
  ++DefaultPlaneCount;
  // The catalog's text is data, never a format: the count is appended to it.
  NUVMsgCatalog catalog;
  catalog.LoadMsgCatalog("NUVSiLaSectionEditor");
  const std::string generic =
      catalog.GetCatalogMsg("SectionPlanesGenericName").str() + std::to_string(DefaultPlaneCount);
  const std::string group = generic + " Group";

  NUVFrmEditor* editor = NUVFrmEditor::GetCurrentEditor();
  NUVDocument* doc = editor ? editor->GetDocument() : nullptr;
  if (!doc) return nullptr;
  NUVIContainer_var container =
      NUVSiMuFindContainers(doc, "NUVISiSectionPlaneFactory", "contsectionplane", 1);
  NUVISiSectionPlaneFactory_var factory(container.get());
  if (!factory) return nullptr;

  NUVCSO& cso = NUVGetCSO();
  NUVISiAxis_var axis;
  for (int i = 1; i <= cso.GetSize() && !axis; ++i) axis = NUVISiAxis_var(cso.GetElement(i));
  NUVISpecObject_var feature = factory->CreateSectionPlane("", axis, nullptr, nullptr, nullptr);
  NUVISiSectionPlane_var plane(feature.get());
  if (!plane) return nullptr;

  NUVISiList_var list;
  for (int i = 1; i <= cso.GetSize() && !list; ++i) {
    NUVBaseUnknown* element = cso.GetElement(i);
    if (NUVISiInterference_var(element)) continue;
    // A clash result gives the interference to look at; the search ends with it.
    if (NUVISiITFClashResult_var clash{element}) {
      NUVISpecObject_var chosen = ChooseClashInterference(clash.get());
      if (chosen) {
        list = NUVISiList_var(chosen.get());
        break;
      }
      continue;
    }
    NUVISiList_var candidate(element);
    if (!candidate) continue;
    NUVListValNUVBaseUnknown_var objects;
    candidate->GetListOfObjects(objects);
    if (objects.Size() > 0) list = candidate;
  }
  // A list the user chose is cut as it stands; only the plane's own list follows the work scene.
  const bool ownList = !list;
  if (!list) {
    NUVISiListFactory_var lists(static_cast<NUVBaseUnknown*>(doc));
    if (lists) {
      list = lists->CreateList(NUVString(group.c_str()), 2, 1);
      if (list) list->SetListName(NUVString(group.c_str()));
      MarkTemporary(list.get());
      NUVListValNUVBaseUnknown_var objects;
      if (list) list->GetListOfObjects(objects);
      if (list && objects.Size() == 0) {
        if (LifeCycleObject_var life{list.get()}) life->remove(0);
        list = lists->CreateList(NUVString(group.c_str()), 4, 1);
        if (list) {
          list->SetListName(NUVString(group.c_str()));
          // The plane's own list goes with it, like the one it replaces.
          MarkTemporary(list.get());
          list->MarkForRebuild(0);
        }
      } else if (NUVISiListExplicit_var explicitList{list.get()}) {
        explicitList->SetExplicit(1);
      }
    }
  }
  if (list && ownList) NarrowToWorkScene(list.get());
  if (list) plane->SetList(list, 2);

  if (axis) {
    feature->Update();
    return plane;
  }
  NUVSettingRepository* repo = NUVSettingRepository::GetRepository("SectioningRepository");
  unsigned int normal = 1;
  int origin = 1;
  if (repo) {
    repo->ReadSetting("PlaneNormale", &normal, 1);
    repo->ReadSetting("PlaneOrigine", &origin, 1);
  }
  if (repo && normal > 3 && origin != 0) {
    feature->Update();
    return plane;
  }
  _NormalAxis = static_cast<int>(normal);
  std::unique_ptr<NUVMathAxis> position(plane->GetPosition());
  // The 3D cut shows the side the normal points away from: it faces the viewer's sight.
  NUVMathVector sight;
  const NUVMathVector* facing = nullptr;
  if (plane->Get3DCutMode() == 1)
    if (auto* viewer = dynamic_cast<NUV3DViewer*>(nuv_orv::CutViewer()))
      if (NUV3DViewpoint* vp = viewer->GetMain3DViewpoint()) {
        sight = vp->GetSightDirection();
        facing = &sight;
      }
  const NUVMathAxis placed = OrientDefaultPlane(position.get(), normal, origin, facing);
  plane->SetPosition(placed, 2);
  return plane;
}

NUVISpecObject_var NUVSiLaSectionEditor::ChooseClashInterference(NUVISiITFClashResult* clash) {
  if (!clash) return nullptr;
  NUVListVal<NUVISpecObject_var> interferences;
  clash->GetInterferences(interferences, 1);
  NUVISpecObject_var chosen;
  int smallest = 666;
  for (int i = 1; i <= interferences.Size(); ++i) {
    NUVISiInterference_var interference(interferences[i].get());
    // The caller owns the flags: one array per interference, freed once; none when unreadable.
    const std::unique_ptr<int[]> flags(interference ? interference->GetEntryFlags() : nullptr);
    if (!flags || flags[0] == 0) continue;
    const int value = interference->GetEntryValue(-1);
    if (value < smallest) {
      smallest = value;
      chosen = interferences[i];
    }
  }
  if (!chosen && interferences.Size() > 0) chosen = interferences[interferences.Size()];
  return chosen;
}

NUVMathAxis NUVSiLaSectionEditor::OrientDefaultPlane(const NUVMathAxis* position,
                                                     unsigned int normal, int origin,
                                                     const NUVMathVector* sight) {
  double v[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  if (position) position->GetValues(v);
  double* u = v;
  double* w = v + 3;
  double* n = v + 6;
  double* o = v + 9;
  auto put = [](double* d, double x, double y, double z) { d[0] = x, d[1] = y, d[2] = z; };
  if (normal == 1) put(u, 0, 1, 0), put(w, 0, 0, 1), put(n, 1, 0, 0);
  if (normal == 2) put(u, -1, 0, 0), put(w, 0, 0, 1), put(n, 0, 1, 0);
  if (normal == 3) put(u, -1, 0, 0), put(w, 0, -1, 0), put(n, 0, 0, 1);
  if (origin == 0) put(o, 0, 0, 0);
  if (sight && sight->x * n[0] + sight->y * n[1] + sight->z * n[2] < 0) {
    // Both turned: the frame stays direct.
    put(n, -n[0], -n[1], -n[2]);
    put(u, -u[0], -u[1], -u[2]);
  }
  return NUVMathAxis(NUVMathPoint(o[0], o[1], o[2]), Unit(u[0], u[1], u[2]), Unit(w[0], w[1], w[2]),
                     Unit(n[0], n[1], n[2]));
}
