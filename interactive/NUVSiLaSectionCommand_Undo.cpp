// Undo and redo of a whole section command, on the command's own section only.
//
// A new section that was kept is undone by removing it (its window closes, its 3D cut leaves the
// view, the emptied section container goes) and redone by making it again from the values
// recorded when it was undone. An edited plane is undone by giving it back the values it had
// when the command started, and redone with those it had when it was undone. The history holds
// the document and the section by counted references and checks that both are still alive.
#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "LifeCycleObject.h"
#include "NUVCommandHeader.h"
#include "NUVDocument.h"
#include "NUVDocumentServices.h"
#include "NUVISiList.h"
#include "NUVISiSectionPlaneFactory.h"
#include "NUVISpecObject.h"
#include "NUVMathAxis.h"
#include "NUVOrvSectioningGlobals.h"
#include "NUVSiLaModelTools.h"
#include "NUVSiLaSectionCommand.h"
#include "NUVSiLaSectionExchange.h"
#include "NUVSiMuModelEvents.h"
#include "NUVSiMuSpecServices.h"
#include "NUVVisProperties.h"

namespace {

bool Alive(NUVBaseUnknown* object) {
  return object && nuv_orv::DocumentOf(object) != nullptr;
}

// The values of a plane and its result that the user changes through the command.
struct SectionValues {
  NUVString planeName, resultName;
  std::unique_ptr<NUVMathAxis> axis;
  double height = 0, width = 0, thickness = 0;
  int style = 1, cut = 0, update = 0, dynamic = 1, planeVisu = 0, hideShow = 0;
  unsigned char volume = 0;
  NUVISiList_var list;
  // To make the list again when it went with its plane.
  NUVUnicodeString listName;
  int listType = 0, listExplicit = 0;
  NUVListValNUVBaseUnknown_var listObjects;
  bool hasResult = false;
  int visuMode = 0, freeze = 0, fill = 0, fillStyle = 0;
  // The plane's colour and opacity for its surfaces, points and lines (the editor colours them).
  bool hasLooks = false;
  std::array<NUVVisPropertiesValues, 3> looks;
};

constexpr int kLookGeometries[] = {NUVGeomMesh, NUVGeomPoint, NUVGeomLine};
constexpr int kLookTypes[] = {NUVPropertyColor, NUVPropertyOpacity};

std::vector<NUVBaseUnknown*> Members(NUVISiList* list) {
  NUVListValNUVBaseUnknown_var objects;
  if (list) list->GetListOfObjects(objects);
  std::vector<NUVBaseUnknown*> out;
  for (int i = 1; i <= objects.Size(); ++i)
    out.push_back(objects[i] ? objects[i]->GetImpl() : nullptr);
  return out;
}

// An explicit list that lives on gets back the recorded members that still live.
void RestoreListContent(NUVISiList* list, const SectionValues& v) {
  NUVISiListExplicit_var e(list);
  if (!e || !v.listExplicit || !e->GetExplicit()) return;
  std::vector<NUVBaseUnknown*> wanted;
  for (int i = 1; i <= v.listObjects.Size(); ++i)
    if (Alive(v.listObjects[i].get())) wanted.push_back(v.listObjects[i]->GetImpl());
  if (Members(list) == wanted) return;
  e->RemoveAllObjects();
  for (NUVBaseUnknown* object : wanted) e->AddObject(object);
  list->MarkForRebuild(0);
}

SectionValues Capture(NUVISiSectionPlane* plane) {
  SectionValues v;
  v.planeName = nuv_orv::ExchangeNameOf(plane->GetImpl());
  v.axis.reset(plane->GetPosition());
  v.height = plane->GetHeight();
  v.width = plane->GetWidth();
  v.thickness = plane->GetThickness();
  v.style = plane->GetSectionStyle();
  v.cut = plane->Get3DCutMode();
  v.update = plane->GetUpdateMode();
  v.dynamic = plane->GetDynamicUpdate();
  v.volume = plane->GetVolumeCutMode();
  v.planeVisu = plane->GetPlaneModeVisu();
  v.hideShow = plane->GetHideShowState();
  v.list = plane->GetList();
  if (v.list) {
    v.listName = v.list->GetListName();
    v.listType = v.list->GetType();
    if (NUVISiListExplicit_var e{v.list.get()}) v.listExplicit = e->GetExplicit();
    v.list->GetListOfObjects(v.listObjects);
  }
  if (NUVIVisProperties_var vp{static_cast<NUVBaseUnknown*>(plane)}) {
    v.hasLooks = true;
    for (size_t g = 0; g < v.looks.size(); ++g)
      for (int type : kLookTypes) vp->GetPropertiesAtt(v.looks[g], type, kLookGeometries[g]);
  }
  if (NUVISiSectionResult_var r = plane->GetSectionResult()) {
    v.hasResult = true;
    v.resultName = nuv_orv::ExchangeNameOf(r->GetImpl());
    v.visuMode = r->GetResultVisuMode();
    v.freeze = r->GetFreezeMode();
    v.fill = r->GetFillMode();
    v.fillStyle = r->GetFillStyle();
  }
  return v;
}

// The recorded list, or a new one like it when it went with its plane.
NUVISiList_var ListFor(SectionValues& v, NUVDocument* document) {
  if (!v.list || Alive(v.list.get())) return v.list;
  NUVISiListFactory_var lists(static_cast<NUVBaseUnknown*>(document));
  NUVISiList_var list = lists ? lists->CreateList(v.listName, v.listType, 1) : nullptr;
  if (!list) return nullptr;
  list->SetListName(v.listName);
  if (NUVISiTemporaryObject_var t{list.get()}) t->SetTemporary(1);
  if (NUVISiListExplicit_var e{list.get()}; e && v.listExplicit) {
    e->SetExplicit(1);
    for (int i = 1; i <= v.listObjects.Size(); ++i)
      if (Alive(v.listObjects[i].get())) e->AddObject(v.listObjects[i].get());
  }
  list->MarkForRebuild(0);
  v.list = list;
  return list;
}

void Apply(NUVISiSectionPlane* plane, SectionValues& v, NUVDocument* document) {
  NUVISiSectionResult_var result = plane->GetSectionResult();
  // A frozen result would not follow the plane: it is frozen again after the update.
  if (result) result->SetFreezeMode(0);
  NUVISiList_var list = ListFor(v, document);
  if (list && (!plane->GetList() || plane->GetList()->GetImpl() != list->GetImpl()))
    plane->SetList(list, 0);
  if (list) RestoreListContent(list.get(), v);
  plane->SetHeight(v.height, 0);
  plane->SetWidth(v.width, 0);
  plane->SetThickness(v.thickness, 0);
  plane->SetSectionStyle(v.style);
  plane->Set3DCutMode(v.cut);
  plane->SetUpdateMode(v.update);
  plane->SetDynamicUpdate(v.dynamic);
  plane->SetVolumeCutMode(v.volume);
  if (v.axis) plane->SetPosition(*v.axis, 0);
  if (NUVISpecObject_var spec{plane}) spec->Update();
  plane->SetPlaneModeVisu(v.planeVisu);
  plane->SetHideShowState(v.hideShow);
  result = plane->GetSectionResult();
  if (result && v.hasResult) {
    result->SetResultVisuMode(v.visuMode);
    result->SetFillMode(v.fill);
    result->SetFillStyle(v.fillStyle);
    result->SetFreezeMode(v.freeze);
    if (!v.resultName.IsEmpty()) nuv_orv::SetExchangeName(result->GetImpl(), v.resultName);
  }
  if (!v.planeName.IsEmpty()) nuv_orv::SetExchangeName(plane->GetImpl(), v.planeName);
  if (v.hasLooks)
    for (size_t g = 0; g < v.looks.size(); ++g)
      for (int type : kLookTypes)
        nuv_orv::SetAnnouncedLook(static_cast<NUVBaseUnknown*>(plane), v.looks[g], type,
                                  kLookGeometries[g]);
  NUVSiMuModify3DRepEvent(plane->GetImpl());
  if (result) NUVSiMuModify3DRepEvent(result->GetImpl());
}

}  // namespace

// What the undo and redo objects of one command share with it.
struct NUVSiLaSectionHistory {
  NUVBaseUnknown_var document;   // the command's document, held
  NUVISiSectionPlane_var plane;  // the section as it is now; null while a new one is undone
  bool created = false;          // the command made the section
  std::unique_ptr<SectionValues> start, end;

  NUVDocument* Document() const {
    auto* d = dynamic_cast<NUVDocument*>(document.get());
    return d && d->IsOpen() ? d : nullptr;
  }
  bool PlaneAlive() const { return plane && Alive(plane.get()) && Document(); }
  // The document closes: nothing of it is held any more, and nothing is undone in it.
  void Forget() {
    plane = nullptr;
    document = nullptr;
    start.reset();
    end.reset();
  }

  // The section container goes when it is left empty, as the section command's header asks.
  void DropEmptyContainer() const {
    NUVCommandHeader* header = NUVCommandHeader::GetHeaderFromList("NUVSiLaSectionCommand", 1);
    if (header && header->GetCmdState() == 1)
      nuv_orv::RemoveContainerIfEmpty(Document(), "contsectionplane");
  }

  void RemoveSection() {
    if (PlaneAlive()) {
      end = std::make_unique<SectionValues>(Capture(plane.get()));
      NUVISiSectionResult_var result = plane->GetSectionResult();
      // The result's removal closes its window and removes its plane, whose cut leaves the view.
      if (LifeCycleObject_var life{result ? static_cast<NUVBaseUnknown*>(result.get())
                                          : static_cast<NUVBaseUnknown*>(plane.get())})
        life->remove(0);
    }
    plane = nullptr;
    DropEmptyContainer();
  }

  void MakeSectionAgain() {
    NUVDocument* doc = Document();
    if (plane || !end || !doc) return;
    NUVIContainer_var container =
        NUVSiMuFindContainers(doc, "NUVISiSectionPlaneFactory", "contsectionplane", 1);
    NUVISiSectionPlaneFactory_var factory(container.get());
    if (!factory) return;
    NUVISpecObject_var feature =
        factory->CreateSectionPlane("", nullptr, nullptr, nullptr, nullptr);
    NUVISiSectionPlane_var made(feature.get());
    if (!made) return;
    factory->NotifyCreation(feature);
    Apply(made.get(), *end, doc);
    plane = made;
  }

  void RestoreStart() {
    if (!PlaneAlive() || !start) return;
    end = std::make_unique<SectionValues>(Capture(plane.get()));
    Apply(plane.get(), *start, Document());
  }
  void RestoreEnd() {
    if (PlaneAlive() && end) Apply(plane.get(), *end, Document());
  }
};

namespace {
// Every history alive, so that a closing document takes back what its histories hold of it.
std::vector<std::weak_ptr<NUVSiLaSectionHistory>>& Histories() {
  static auto* all = new std::vector<std::weak_ptr<NUVSiLaSectionHistory>>();
  return *all;
}

void ForgetDocument(NUVDocument* document) {
  // The current pair is read by the code that follows the running command: a closed
  // document's section is nobody's current section.
  if (CurrentSectionResult && nuv_orv::DocumentOf(CurrentSectionResult.get()) == document)
    CurrentSectionResult = nullptr;
  if (CurrentSectionPlane && nuv_orv::DocumentOf(CurrentSectionPlane.get()) == document)
    CurrentSectionPlane = nullptr;
  auto& all = Histories();
  for (const auto& weak : all)
    if (std::shared_ptr<NUVSiLaSectionHistory> h = weak.lock(); h && h->document.get() == document)
      h->Forget();
  all.erase(std::remove_if(all.begin(), all.end(), [](const auto& w) { return w.expired(); }),
            all.end());
}

// Entered when the module is loaded and taken out when it is unloaded.
struct Registration {
  Registration() { NUVDocumentServices::AddRemoveHook(&ForgetDocument); }
  ~Registration() { NUVDocumentServices::RemoveRemoveHook(&ForgetDocument); }
} registration;
}  // namespace

// Before the editor starts: it changes the plane it edits (colours, update modes, list).
void NUVSiLaSectionCommand::StartHistory() {
  _History = std::make_shared<NUVSiLaSectionHistory>();
  Histories().push_back(_History);
  _History->document = static_cast<NUVBaseUnknown*>(_Document);
  if (_Plane) _History->start = std::make_unique<SectionValues>(Capture(_Plane.get()));
}

void NUVSiLaSectionCommand::KeepSectionInHistory() {
  if (!_History) return;
  _History->plane = _Plane;
  _History->created = _CreatedPlane != 0;
  if (_CreatedPlane) _History->start.reset();
}

void NUVSiLaSectionCommand::ForgetRemovedSection() {
  if (_History) _History->plane = nullptr;
}

NUVCommandGlobalUndo* NUVSiLaSectionCommand::GetGlobalUndo() {
  std::shared_ptr<NUVSiLaSectionHistory> h = _History;
  if (_Refused || !h) return nullptr;
  if (_Cancelled) {
    // Run at the end, after the end removed a new section: only the emptied container is left.
    return new NUVCommandGlobalUndo([h] { h->DropEmptyContainer(); });
  }
  if (!_Validated || !h->plane) return nullptr;
  if (h->created) {
    auto* undo = new NUVCommandGlobalUndo([h] { h->RemoveSection(); });
    undo->SetRedoObject(new NUVCommandGlobalUndo({}, [h] { h->MakeSectionAgain(); }));
    return undo;
  }
  auto* undo = new NUVCommandGlobalUndo([h] { h->RestoreStart(); });
  undo->SetRedoObject(new NUVCommandGlobalUndo({}, [h] { h->RestoreEnd(); }));
  return undo;
}
