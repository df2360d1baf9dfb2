/*
 * Default extensions that give a feature its NUVISpecObject and LifeCycleObject behaviour. Calls
 * that need the feature resolve it through CoreOf and work on its name, container, callbacks and
 * upToDate flag; without one they return an empty value, null or E_FAIL, or do nothing. Update
 * runs the Build of the extension in force and then publishes the result.
 */
#include "NUVSpecObjectExt.h"

#include "NUVSiMuSpecServices.h"
#include "NUVSpecLifeCycleObjectExt.h"
#include "NUVSpecObjectImpl.h"

namespace {
NUVSpecObjectImpl* CoreOf(NUVBaseUnknown* ext) {
  return NUVSpecObjectImpl::From(ext);
}
}  // namespace

NUVImplementExtensionClass(NUVSpecObjectExt, TypeOfClassHostClass, NUVISpecObject, "")

    NUVSpecObjectExt::NUVSpecObjectExt() = default;
NUVSpecObjectExt::~NUVSpecObjectExt() = default;

NUVUnicodeString NUVSpecObjectExt::GetName() {
  NUVSpecObjectImpl* core = CoreOf(this);
  return core ? core->Name() : NUVUnicodeString();
}

HRESULT NUVSpecObjectExt::SetName(const NUVUnicodeString& name) {
  NUVSpecObjectImpl* core = CoreOf(this);
  if (!core) return E_FAIL;
  core->Rename(name);
  return S_OK;
}

NUVUnicodeString NUVSpecObjectExt::GetDisplayName() {
  NUVSpecObjectImpl* core = CoreOf(this);
  if (!core) return NUVUnicodeString();
  // An unnamed feature shows its base name without a number, and nothing is stored.
  return core->Name().IsEmpty() ? core->AutoNameBase() : core->Name();
}

const char* NUVSpecObjectExt::GetType() {
  NUVSpecObjectImpl* core = CoreOf(this);
  return core ? core->IsA() : "";
}

NUVISpecObject_var NUVSpecObjectExt::GetFather() {
  NUVSpecObjectImpl* core = CoreOf(this);
  NUVSpecContainerImpl* c = core ? core->Container() : nullptr;
  return c ? NUVISpecObject_var(static_cast<NUVBaseUnknown*>(c)) : nullptr;
}

NUVIContainer_var NUVSpecObjectExt::GetFeatContainer() {
  NUVSpecObjectImpl* core = CoreOf(this);
  NUVSpecContainerImpl* c = core ? core->Container() : nullptr;
  return c ? NUVIContainer_var(static_cast<NUVIContainer*>(c)) : nullptr;
}

HRESULT NUVSpecObjectExt::SetAutoNameFather(NUVBaseUnknown* father) {
  NUVSpecObjectImpl* core = CoreOf(this);
  if (!core) return E_FAIL;
  // father has no effect on the result: the numbering looks at the members of the feature's own
  // container.
  return NUVSiMuManageAutoNaming(static_cast<NUVBaseUnknown*>(core), father);
}

HRESULT NUVSpecObjectExt::Update(NUVBaseUnknown*) {
  NUVSpecObjectImpl* core = CoreOf(this);
  if (!core) return E_FAIL;
  // A Build that leads back to Update on the same feature ends here instead of recursing.
  if (core->updating) return S_FALSE;
  // Keeps the feature alive if Build or a callback takes it out of its container.
  NUVVar<NUVSpecObjectImpl> hold(core);
  // The build of whichever extension answers NUVISpecObject now, even when this one is an
  // older default that a later registration replaced.
  NUVISpecObject_var current(static_cast<NUVBaseUnknown*>(core));
  if (!current) return E_FAIL;
  ++core->updating;
  int built = current->Build();
  --core->updating;
  // Stored before the event, so listeners read the new state. The event is sent after a failed
  // build too.
  core->upToDate = built != 0;
  core->GetCallbackManager()->DispatchCallbacks(NUVSpecNewEvents::UpdateStampEvent(), nullptr,
                                                core);
  return built ? S_OK : E_FAIL;
}

int NUVSpecObjectExt::IsUpToDate() {
  NUVSpecObjectImpl* core = CoreOf(this);
  return core && core->upToDate ? 1 : 0;
}

void NUVSpecObjectExt::MarkForRebuild() {
  // Only the flag changes: no event, no build. Update does not look at the flag and builds in
  // either case.
  if (NUVSpecObjectImpl* core = CoreOf(this)) core->upToDate = false;
}

int NUVSpecObjectExt::Build() {
  // With nothing to build, Update succeeds and marks the feature up to date.
  return 1;
}
int NUVSpecObjectExt::BuildShape() {
  return 1;
}

NUVCallbackManager* NUVSpecObjectExt::GetCallbackManager() {
  NUVSpecObjectImpl* core = CoreOf(this);
  return core ? core->GetCallbackManager() : nullptr;
}

// ---- Life cycle
// -----------------------------------------------------------------------------------

NUVImplementExtensionClass(NUVSpecLifeCycleObjectExt, TypeOfClassHostClass, LifeCycleObject, "")

    NUVSpecLifeCycleObjectExt::NUVSpecLifeCycleObjectExt() = default;
NUVSpecLifeCycleObjectExt::~NUVSpecLifeCycleObjectExt() = default;

void NUVSpecLifeCycleObjectExt::remove(int) {
  NUVSpecObjectImpl* core = CoreOf(this);
  if (!core || !core->Container()) return;
  // Discard sends the delete events and drops links to the feature, which releasing it alone would
  // not do.
  core->Container()->Discard(core);
}
