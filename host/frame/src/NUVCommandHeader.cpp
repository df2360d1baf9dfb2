/*
 * Registers every command header in a global list while it lives and finds headers by identifier,
 * the newest first, so a later header hides an earlier one of the same name. The list holds no
 * references. Starters, separators and containers are the entries built on top, and a container
 * looks up its starters by name.
 */
#include "NUVCommandHeader.h"

#include <algorithm>

NUVImplementHostClass(NUVCommandHeader, NUVBaseUnknown);
NUVImplementHostClass(NUVFrmRadioHeader, NUVCommandHeader);
NUVImplementHostClass(NUVCmdSeparator, NUVCmdAccess);
NUVImplementHostClass(NUVCmdStarter, NUVCmdAccess);
NUVImplementHostClass(NUVCmdContainer, NUVCmdAccess);

namespace {
std::vector<NUVCommandHeader*>& Headers() {
  // Made on first use, so headers built during static initialisation find it ready.
  static std::vector<NUVCommandHeader*> headers;
  return headers;
}
}  // namespace

NUVCommandHeader::NUVCommandHeader(const NUVString& name) : name_(name) {
  Headers().push_back(this);
}

NUVCommandHeader::~NUVCommandHeader() {
  auto& h = Headers();
  h.erase(std::remove(h.begin(), h.end(), this), h.end());
}

NUVCommandHeader* NUVCommandHeader::GetHeaderFromList(const char* name, int) {
  if (!name) return nullptr;
  auto& h = Headers();
  for (auto it = h.rbegin(); it != h.rend(); ++it)
    if ((*it)->GetID() == name) return *it;
  return nullptr;
}

NUVCommandHeader* ORV_GetHeader(const char* commandClass, const char* /*library*/, int immersive) {
  if (!commandClass) return nullptr;
  const NUVString review("NUVZEBImmersiveReview");
  auto newest = [commandClass](auto&& takes) -> NUVCommandHeader* {
    auto& h = Headers();
    for (auto it = h.rbegin(); it != h.rend(); ++it)
      if ((*it)->GetID() == commandClass && takes(**it)) return *it;
    return nullptr;
  };
  // If a header is made for an ordinary workbench and then one of the same name for the review,
  // immersive 1 gives the second and immersive 0 the first. Without a review header, immersive 1
  // falls back to the ordinary one.
  if (immersive) {
    if (NUVCommandHeader* own =
            newest([&](const NUVCommandHeader& h) { return h.GetWorkbench() == review; }))
      return own;
  }
  return newest([&](const NUVCommandHeader& h) { return h.GetWorkbench() != review; });
}

NUVCmdStarter::NUVCmdStarter(const NUVString& name, NUVCommandHeader* header)
    : NUVCmdAccess(name), header_(header) {}

void NUVCmdContainer::AddChild(NUVCmdStarter* starter) {
  if (starter) starters_.emplace_back(starter);
}

NUVCmdStarter* NUVCmdContainer::GetChild(const char* name) const {
  if (!name) return nullptr;
  // Starters from AddChild win over those chained from child_; the cast below skips chain entries
  // of other kinds, such as separators.
  for (const auto& s : starters_)
    if (s->GetName() == name) return s.get();
  for (NUVCmdAccess* a = child_; a; a = a->GetNext())
    if (auto* s = dynamic_cast<NUVCmdStarter*>(a); s && s->GetName() == name) return s;
  return nullptr;
}
