// The default plane of a new section: made in the current document, given the products to cut
// from the selection (all products without one), placed on them and oriented by the settings.
#include <cmath>
#include <string>

#include "LifeCycleObject.h"
#include "NUVCSO.h"
#include "NUVDocument.h"
#include "NUVFrmLayout.h"
#include "NUVISiAxis.h"
#include "NUVISiInterference.h"
#include "NUVISiList.h"
#include "NUVISiSectionPlaneFactory.h"
#include "NUVISpecObject.h"
#include "NUVMathAxis.h"
#include "NUVMsgCatalog.h"
#include "NUVSettingRepository.h"
#include "NUVSiLaSectionEditor.h"
#include "NUVSiMuSpecServices.h"
#include "NUVStateCommand.h"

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
    NUVISiList_var candidate(element);
    if (!candidate || NUVISiInterference_var(element)) continue;
    NUVListValNUVBaseUnknown_var objects;
    candidate->GetListOfObjects(objects);
    if (objects.Size() > 0) list = candidate;
  }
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
  std::unique_ptr<NUVMathAxis> position(plane->GetPosition());
  double v[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  if (position) position->GetValues(v);
  double* u = v;
  double* w = v + 3;
  double* n = v + 6;
  double* o = v + 9;
  _NormalAxis = static_cast<int>(normal);
  auto put = [](double* d, double x, double y, double z) { d[0] = x, d[1] = y, d[2] = z; };
  if (normal == 1) put(u, 0, 1, 0), put(w, 0, 0, 1), put(n, 1, 0, 0);
  if (normal == 2) put(u, -1, 0, 0), put(w, 0, 0, 1), put(n, 0, 1, 0);
  if (normal == 3) put(u, -1, 0, 0), put(w, 0, -1, 0), put(n, 0, 0, 1);
  if (origin == 0) put(o, 0, 0, 0);
  NUVMathAxis placed(NUVMathPoint(o[0], o[1], o[2]), Unit(u[0], u[1], u[2]), Unit(w[0], w[1], w[2]),
                     Unit(n[0], n[1], n[2]));
  plane->SetPosition(placed, 2);
  return plane;
}
