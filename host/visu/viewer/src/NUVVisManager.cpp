/*
 * Links model objects to the viewpoints that show them and keeps the display in step with the
 * model. AttachTo gets a representation from the object's visu interface and records the pair in a
 * table; model events then look objects up there to rebuild or detach what is shown, while moves
 * and property changes act on the current representation directly. Callbacks set for attached
 * objects feed a second table of manipulators laid on them. Picks go the opposite way, from
 * representations back to the objects that control them.
 */
#include "NUVVisManager.h"

#include <algorithm>
#include <cmath>

#include "NUV3DBagRep.h"
#include "NUVNotification.h"
#include "NUVSiMuModelEvents.h"
#include "NUVViewer.h"
#include "NUVVisuNotifications.h"

NUVImplementHostClass(NUVModelForRep, NUVBaseUnknown)
    NUVImplementHostClass(NUVModelForRep3D, NUVModelForRep)
        NUVImplementHostClass(NUVAddManipulatorOnPath, NUVNotification)
            NUVImplementHostClass(NUVRemoveManipulatorOnPath, NUVAddManipulatorOnPath)

                namespace {
  NUVVisManager* g_manager = nullptr;

  bool Same(NUVBaseUnknown * a, NUVBaseUnknown * b) {
    // One object can be reached through several interface pointers, so the implementations are
    // compared. Null matches nothing, not even another null.
    return a && b && a->GetImpl() == b->GetImpl();
  }

}  // namespace

void NUVVisManagerForgetViewpoint(NUVViewpoint* viewpoint) {
  // Reads the pointer directly instead of calling GetVisManager, so that destroying a viewpoint
  // does not create a manager.
  if (g_manager) g_manager->ForgetViewpoint(viewpoint);
}

NUVIVisu* NUVQueryVisu(NUVBaseUnknown* object, const IID& iid) {
  if (!object) return nullptr;
  void* out = nullptr;
  // The void pointer must be cast to the same interface that was queried, hence one branch per
  // interface. Any other identifier falls through to the 3D one. The caller releases a non-null
  // result.
  if (iid == IID_NUVIZEBGeoVisu) {
    if (FAILED(object->QueryInterface(IID_NUVIZEBGeoVisu, &out))) return nullptr;
    return static_cast<NUVIZEBGeoVisu*>(out);
  }
  if (FAILED(object->QueryInterface(IID_NUVI3DGeoVisu, &out))) return nullptr;
  return static_cast<NUVI3DGeoVisu*>(out);
}

NUVVisManager* NUVVisManager::GetVisManager() {
  // Never destroyed: representations it keeps may belong to libraries unloaded before exit.
  if (!g_manager) g_manager = new NUVVisManager();
  return g_manager;
}

NUVVisManager::NUVVisManager() {
  NUVGetModelEventsPublisher()->GetCallbackManager()->AddCallback(
      nullptr, nullptr,
      [this](NUVCallbackEvent, NUVBaseUnknown*, NUVNotification* n, NUVSubscriberData,
             NUVCallback) { OnModelEvent(n); });
}

NUVRep* NUVVisManager::BuildRep(const NUVModelIdentificator& id, const IID& iid) {
  NUVIVisu* visu = NUVQueryVisu(id.GetId(), iid);
  if (!visu) return nullptr;
  NUVRep* rep = visu->GetRep();
  visu->Release();
  return rep;
}

HRESULT NUVVisManager::AttachTo(const NUVPathElement& element, NUVViewpoint* viewpoint,
                                const IID& iid) {
  NUVBaseUnknown* leaf = element.GetLeafElement();
  if (!leaf || !viewpoint) return E_FAIL;
  // The interface is not compared: an object already shown in this viewpoint gives S_FALSE even
  // when asked for through another one, so the table holds one entry per object and viewpoint.
  for (const Attachment& a : attached_)
    if (a.viewpoint == viewpoint && Same(a.object.get(), leaf)) return S_FALSE;
  NUVRep* rep = BuildRep(NUVModelIdentificator(leaf), iid);
  if (!rep) return E_FAIL;
  viewpoint->AddRep(rep);
  Attachment a{NUVBaseUnknown_var(leaf->GetImpl()), viewpoint, iid, NUVVar<NUVRep>(rep)};
  // Manipulators laid on the object's path are heard where the object is shown.
  auto hear = [this](NUVCallbackEvent, NUVBaseUnknown*, NUVNotification* n, NUVSubscriberData,
                     NUVCallback) { OnManipulatorOnPath(n); };
  // The callback handles are kept in the entry, because each way of dropping an attachment has to
  // remove them.
  a.laidCB = AddCallback(nullptr, leaf, "NUVAddManipulatorOnPath", hear);
  a.unlaidCB = AddCallback(nullptr, leaf, "NUVRemoveManipulatorOnPath", hear);
  attached_.push_back(std::move(a));
  return S_OK;
}

HRESULT NUVVisManager::DetachFrom(NUVBaseUnknown* object, NUVViewpoint* viewpoint) {
  auto it = std::find_if(attached_.begin(), attached_.end(), [&](const Attachment& a) {
    return a.viewpoint == viewpoint && Same(a.object.get(), object);
  });
  if (it == attached_.end()) return E_FAIL;
  // The representation and the callback handles are read from the entry, so erasing it comes last.
  if (it->rep) viewpoint->RemoveRep(it->rep.get());
  RemoveCallback(it->laidCB), RemoveCallback(it->unlaidCB);
  attached_.erase(it);
  return S_OK;
}

int NUVVisManager::DetachAllFrom(NUVViewpoint* viewpoint) {
  int n = 0;
  std::erase_if(attached_, [&](const Attachment& a) {
    // A null viewpoint detaches nothing and the result is 0.
    if (!viewpoint || a.viewpoint != viewpoint) return false;
    if (a.rep) viewpoint->RemoveRep(a.rep.get());
    RemoveCallback(a.laidCB), RemoveCallback(a.unlaidCB);
    ++n;
    return true;
  });
  return n;
}

bool NUVVisManager::IsAttached(NUVBaseUnknown* object, const NUVViewpoint* viewpoint) const {
  if (!object || !viewpoint) return false;
  for (const Attachment& a : attached_)
    if (a.viewpoint == viewpoint && Same(a.object.get(), object)) return true;
  return false;
}

void NUVVisManager::ForgetViewpoint(NUVViewpoint* viewpoint) {
  // The representations are not taken out of the viewpoint here, unlike in DetachFrom: this runs
  // from the viewpoint's destructor, which releases its whole list right afterwards.
  std::erase_if(attached_, [&](const Attachment& a) {
    if (a.viewpoint != viewpoint) return false;
    RemoveCallback(a.laidCB), RemoveCallback(a.unlaidCB);
    return true;
  });
}

void NUVVisManager::OnManipulatorOnPath(NUVNotification* n) {
  // The remove notification derives from the add one, so this cast accepts both; the second cast
  // below tells them apart.
  auto* laid = dynamic_cast<NUVAddManipulatorOnPath*>(n);
  if (!laid) return;
  NUVBaseUnknown* object = laid->GetPath().GetLeafElement();
  NUVBaseUnknown* manipulator = laid->GetManipulator();
  if (!object || !manipulator) return;
  // Heard once per attachment of the object: the table keeps each pair once.
  auto same = [&](const Laid& l) {
    return Same(l.object.get(), object) && l.manipulator.get() == manipulator;
  };
  if (dynamic_cast<NUVRemoveManipulatorOnPath*>(n)) {
    std::erase_if(laid_, same);
    return;
  }
  if (std::none_of(laid_.begin(), laid_.end(), same))
    laid_.push_back({NUVBaseUnknown_var(object->GetImpl()), NUVBaseUnknown_var(manipulator),
                     laid->GetVisuInterface()});
}

bool NUVVisManager::IsManipulatorLaid(const void* manipulator) const {
  return std::any_of(laid_.begin(), laid_.end(), [&](const Laid& l) {
    return static_cast<const void*>(l.manipulator.get()) == manipulator;
  });
}

// Lists the manipulators whose object lies on the pick path, deepest first. If one is laid on the
// object shown at index 1 and another on the object at index 3, the second comes first.
std::vector<NUVBaseUnknown*> NUVVisManager::GetManipulatorsOnPick(const NUVRepPath& pick) const {
  std::vector<std::pair<int, NUVBaseUnknown*>> found;
  for (const Laid& l : laid_) {
    // The object's representation as it is shown: an attachment's, else its current one.
    NUVRep* rep = nullptr;
    // With several attachments of the same object, the last one that has a representation is used.
    for (const Attachment& a : attached_)
      if (Same(a.object.get(), l.object.get()) && a.rep) rep = a.rep.get();
    if (!rep) {
      NUVIVisu* visu = NUVQueryVisu(l.object.get(), l.iid);
      if (visu) rep = visu->GiveRep(), visu->Release();
    }
    // Searched from the leaf upwards, so a representation that occurs twice counts at its deepest
    // position.
    for (int i = pick.GetSize() - 1; rep && i >= 0; --i)
      if (pick.GetRep(i) == rep) {
        found.emplace_back(i, l.manipulator.get());
        break;
      }
  }
  // The stable sort leaves manipulators at equal depth in the order in which they were laid.
  std::stable_sort(found.begin(), found.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<NUVBaseUnknown*> out;
  // A manipulator laid on several objects of the path is returned once, at its deepest place.
  for (const auto& f : found)
    if (std::find(out.begin(), out.end(), f.second) == out.end()) out.push_back(f.second);
  return out;
}

// The representation is moved, not rebuilt: viewers, pictures made later and the manipulators
// holding its children keep the one the object gives, and a drag does not rebuild it each step.
void NUVVisManager::Place(NUVBaseUnknown* object, const double* m) {
  NUVIVisu* visu = NUVQueryVisu(object, IID_NUVI3DGeoVisu);
  if (!visu) return;
  auto* bag = dynamic_cast<NUV3DBagRep*>(visu->GiveRep());
  visu->Release();
  // Only a bag can be moved; other representations stay as they are. The null test has to come
  // before the twelve values are read.
  if (!bag || !m || !std::all_of(m, m + 12, [](double v) { return std::isfinite(v); })) return;
  // Three axis vectors followed by the origin: 1,0,0, 0,1,0, 0,0,1, 5,0,0 keeps the orientation
  // and places the object 5 along X.
  const NUVMathVector u(m[0], m[1], m[2]), v(m[3], m[4], m[5]), w(m[6], m[7], m[8]);
  // A null placement (the event's matrix may be all zeros) would squash the representation.
  if (u.Norm() == 0 || v.Norm() == 0 || w.Norm() == 0) return;
  bag->SetMatrix(NUV4x4Matrix(u, v, w, NUVMathPoint(m[9], m[10], m[11])));
}

// Picks the cheapest answer to a model event. Property changes other than show are applied in
// place and matrix changes move the representation; both return before the rebuild test. What
// remains either detaches the object or rebuilds it, and other notifications are ignored.
void NUVVisManager::OnModelEvent(NUVNotification* n) {
  auto* m = dynamic_cast<NUVModelNotification*>(n);
  if (!m || !m->GetObject()) return;
  // A line or surface property change goes to the extensions that drew the object: they change
  // their current representation in place (one call per extension object).
  if (auto* change = dynamic_cast<NUVModifyVisProperties*>(n);
      change && change->GetPropertyType() != NUVPropertyShow) {
    const void* done = nullptr;
    for (const IID* iid : {&IID_NUVI3DGeoVisu, &IID_NUVIZEBGeoVisu}) {
      NUVIVisu* visu = NUVQueryVisu(m->GetObject(), *iid);
      if (!visu) continue;
      // The cast to void gives the address of the complete object, so an extension that implements
      // both interfaces is recognised the second time and not called again.
      const void* self = dynamic_cast<const void*>(visu);
      if (self != done && visu->GiveRep()) visu->ModifyRep(n);
      done = self;
      visu->Release();
    }
    return;
  }
  if (auto* moved = dynamic_cast<NUVModifyMatrix*>(n)) {
    Place(m->GetObject(), moved->GetMatrix());
    return;
  }
  const bool deleted = dynamic_cast<NUVDelete*>(n) != nullptr;
  const bool rebuild = dynamic_cast<NUVModifyRep*>(n) || dynamic_cast<NUVModify*>(n);
  if (!deleted && !rebuild) return;
  // Work on a copy: a rebuild may send events of its own.
  std::vector<Attachment> todo;
  for (const Attachment& a : attached_)
    if (Same(a.object.get(), m->GetObject())) todo.push_back(a);
  // One representation per interface, shown in every viewpoint that shows the object through it
  // (a section window and a preview): the extension keeps one current representation, which is
  // what the viewpoints then show and decode.
  std::vector<std::pair<IID, NUVRep*>> built;
  for (const Attachment& a : todo) {
    if (deleted) {
      // DetachFrom shrinks the attachment table, which is harmless to this loop because it walks
      // the copy.
      DetachFrom(a.object.get(), a.viewpoint);
      continue;
    }
    // For an object shown in two viewpoints through the same interface, the first pass builds and
    // the second finds the stored pair. A null result is stored too, so a failed build is not
    // repeated.
    auto same =
        std::find_if(built.begin(), built.end(), [&](const auto& b) { return b.first == a.iid; });
    NUVRep* fresh = nullptr;
    if (same != built.end()) {
      fresh = same->second;
    } else {
      NUVIVisu* visu = NUVQueryVisu(a.object.get(), a.iid);
      if (!visu) continue;
      fresh = visu->RebuildRep();
      visu->Release();
      built.emplace_back(a.iid, fresh);
    }
    // The entry is looked up again, since events sent during the rebuild may have changed the
    // table; an attachment dropped meanwhile is simply not found.
    for (Attachment& b : attached_)
      if (b.viewpoint == a.viewpoint && Same(b.object.get(), a.object.get())) {
        // The old one goes out before the new one comes in. If the rebuild returned the same
        // pointer, AddRep would refuse it as a duplicate and the removal would then leave nothing
        // shown.
        if (b.rep) b.viewpoint->RemoveRep(b.rep.get());
        b.rep = fresh;
        if (fresh) b.viewpoint->AddRep(fresh);
      }
  }
}

HRESULT NUVVisManager::DecodeNextGraphicElement(const NUVPickPath& pick, NUVPathElement& element) {
  // Walking the path advances the position kept inside the pick, which is why the const is cast
  // away.
  auto& path = const_cast<NUVPickPath&>(pick);
  const IID iid = pick.GetViewer() ? pick.GetViewer()->GetVisuInterface() : IID_NUVI3DGeoVisu;
  while (NUVRep* rep = path.NextChildRep()) {
    NUVBaseUnknown* object = rep->GetControllerId();
    // Representations without a controller, or controlled by another representation, stand for no
    // model object and add nothing to the element.
    if (!object || dynamic_cast<NUVRep*>(object->GetImpl())) continue;
    if (NUVIVisu* visu = NUVQueryVisu(object, iid)) {
      const HRESULT hr = visu->DecodeGraphic(pick, element);
      visu->Release();
      // E_NOTIMPL means the extension leaves the decoding to this loop: the object itself is
      // appended and the walk goes on. Any other result, success or failure, ends it.
      if (hr != E_NOTIMPL) return hr;
    }
    element.AddChildElement(object->GetImpl());
  }
  return S_OK;
}

HRESULT NUVVisManager::DecodePick(NUVPickPath& pick, NUVPathElement& element) {
  // Rewinds the pick, so decoding starts at the top even if the path was already walked.
  pick.InitToTopRep();
  return DecodeNextGraphicElement(pick, element);
}
