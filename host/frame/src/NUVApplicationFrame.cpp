/*
 * Links workshops into one global chain in the order they are made, and gives each its workbenches
 * and containers, on which it holds references. The current workbench is a plain pointer into the
 * workshop's own list. NUVGetCurrentWorkbenchName joins the two sides: it takes the workshop's
 * name from the frame, finds that workshop in the chain and asks it for its current workbench.
 */
#include "NUVApplicationFrame.h"

#include "NUVCommandHeader.h"

#include <algorithm>

NUVImplementHostClass(NUVCmdAccess, NUVBaseUnknown);
NUVImplementHostClass(NUVCmdWorkbench, NUVCmdAccess);
NUVImplementHostClass(NUVCmdWorkshop, NUVCmdAccess);
NUVImplementHostClass(NUVApplicationFrame, NUVBaseUnknown);

namespace {
NUVCmdWorkshop* g_firstWorkshop = nullptr;
NUVApplicationFrame* g_frame = nullptr;
}  // namespace

NUVCmdWorkshop::NUVCmdWorkshop(const NUVString& name) : NUVCmdAccess(name) {
  if (!g_firstWorkshop) {
    g_firstWorkshop = this;
    return;
  }
  NUVCmdAccess* last = g_firstWorkshop;
  while (last->GetNext()) last = last->GetNext();
  // The chain holds no references; the destructor takes the workshop out again.
  last->SetNext(this);
}

NUVCmdWorkshop::~NUVCmdWorkshop() {
  for (NUVCmdContainer* c : containers_) c->Release();
  if (g_firstWorkshop == this) {
    // The constructor puts only workshops in this chain, so the cast needs no check.
    g_firstWorkshop = static_cast<NUVCmdWorkshop*>(GetNext());
  } else {
    // The chain has no back links, so the predecessor is searched for: in A, B, C, removing B
    // makes A point to C.
    for (NUVCmdAccess* a = g_firstWorkshop; a; a = a->GetNext())
      if (a->GetNext() == this) {
        a->SetNext(GetNext());
        break;
      }
  }
  for (NUVCmdWorkbench* w : workbenches_) w->Release();
}

NUVCmdWorkshop* NUVCmdWorkshop::GetGlobal() {
  return g_firstWorkshop;
}

void NUVCmdWorkshop::AddWorkbench(NUVCmdWorkbench* workbench) {
  if (!workbench ||
      std::find(workbenches_.begin(), workbenches_.end(), workbench) != workbenches_.end())
    return;
  workbench->AddRef();
  // Workbenches are also chained in the order they are added, so GetNext walks them as it does
  // workshops.
  if (!workbenches_.empty()) workbenches_.back()->SetNext(workbench);
  workbenches_.push_back(workbench);
  if (!current_) current_ = workbench;
}

NUVCmdWorkbench* NUVCmdWorkshop::FindWorkbench(const char* name) const {
  for (NUVCmdWorkbench* w : workbenches_)
    if (w->GetName() == name) return w;
  return nullptr;
}

// Null is accepted and leaves no current workbench. One that was not added is refused and the
// current one stays, because only the workshop's list keeps the pointer alive.
HRESULT NUVCmdWorkshop::SetCurrentWorkbench(NUVCmdWorkbench* workbench) {
  if (workbench &&
      std::find(workbenches_.begin(), workbenches_.end(), workbench) == workbenches_.end())
    return E_INVALIDARG;
  current_ = workbench;
  return S_OK;
}

NUVApplicationFrame::NUVApplicationFrame(const NUVString& applicationName)
    : applicationName_(applicationName) {
  // Only a frame made while there is none becomes the global one; a second frame does not take
  // over when the first dies.
  if (!g_frame) g_frame = this;
}

NUVApplicationFrame::~NUVApplicationFrame() {
  if (g_frame == this) g_frame = nullptr;
}

NUVApplicationFrame* NUVApplicationFrame::GetFrame() {
  return g_frame;
}

NUVString NUVGetCurrentWorkbenchName() {
  NUVApplicationFrame* frame = NUVApplicationFrame::GetFrame();
  if (!frame) return NUVString();
  const NUVString& shop = frame->GetCurrentWorkshop();
  for (NUVCmdAccess* a = NUVCmdWorkshop::GetGlobal(); a; a = a->GetNext()) {
    if (a->GetName() != shop) continue;
    auto* workshop = dynamic_cast<NUVCmdWorkshop*>(a);
    NUVCmdWorkbench* bench = workshop ? workshop->GetCurrentWorkbench() : nullptr;
    // The first workshop with the right name decides, even when it has no current workbench and
    // the result is empty.
    return bench ? bench->GetName() : NUVString();
  }
  return NUVString();
}

void NUVCmdWorkshop::AddContainer(NUVCmdContainer* container) {
  if (!container) return;
  container->AddRef();
  // Duplicates are not filtered: a container added twice holds two references, and the destructor
  // releases both.
  containers_.push_back(container);
}

NUVCmdContainer* NUVCmdWorkshop::GetContainer(const char* name) const {
  if (!name) return nullptr;
  for (NUVCmdContainer* c : containers_)
    if (c->GetName() == name) return c;
  return nullptr;
}
