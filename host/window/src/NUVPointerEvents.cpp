#include "NUVPointerEvents.h"

#include <memory>

#include "NUV3DManipulator.h"
#include "NUVViewer.h"
#include "NUVVisManager.h"

namespace {

// Not held, and dereferenced only while it is still laid on a path (the table holds it then).
NUVManipulator* g_over = nullptr;
const void* g_overId = nullptr;  // its NUVBaseUnknown address, taken while it was alive

NUVManipulator* Over() {
  return g_over && NUVVisManager::GetVisManager()->IsManipulatorLaid(g_overId) ? g_over : nullptr;
}

void SetOver(NUVManipulator* m) {
  g_over = m;
  g_overId = m ? static_cast<const void*>(static_cast<NUVBaseUnknown*>(m)) : nullptr;
}

NUVManipulator* Receiver(const NUVPickPath* pick) {
  if (!pick) return nullptr;
  for (NUVBaseUnknown* laid : NUVVisManager::GetVisManager()->GetManipulatorsOnPick(*pick))
    if (auto* m = dynamic_cast<NUVManipulator*>(laid); m && !m->IsDestroyed()) return m;
  return nullptr;
}

// The pointer leaves the manipulator it was over (when it is still one laid on a path).
void Leave(NUVManipulator* next, const NUVPickPath* pick, NUVViewer* viewer, int modifiers) {
  NUVManipulator* over = Over();
  SetOver(next);
  if (!over || over == next || over->IsDestroyed()) return;
  over->SendPointerEvent(over->GetRUREndPreactivate(), pick, viewer, modifiers);
}

int Act(NUVViewer* viewer, const NUVMathPoint2D& position, int modifiers, bool click) {
  if (!viewer) return -1;
  NUVViewer::SetCurrentViewer(viewer);
  std::unique_ptr<NUVPickPath> pick = viewer->PickAt(position);
  NUVManipulator* m = Receiver(pick.get());
  NUVVar<NUVManipulator> hold(m);
  const bool entering = m && m != Over();
  Leave(m, pick.get(), viewer, modifiers);
  if (!m) return 0;
  if (entering) m->SendPointerEvent(m->GetRURPreactivate(), pick.get(), viewer, modifiers);
  if (click)
    m->SendPointerEvent(m->GetRURActivate(), pick.get(), viewer, modifiers);
  else
    m->SendPointerEvent(m->GetRURMove(), pick.get(), viewer, modifiers);
  return 1;
}

}  // namespace

int NUVPointerMove(NUVViewer* viewer, const NUVMathPoint2D& position, int modifiers) {
  return Act(viewer, position, modifiers, false);
}

int NUVPointerClick(NUVViewer* viewer, const NUVMathPoint2D& position, int modifiers) {
  return Act(viewer, position, modifiers, true);
}

NUVManipulator* NUVGetPreactivatedManipulator() {
  NUVManipulator* over = Over();
  return over && !over->IsDestroyed() ? over : nullptr;
}
