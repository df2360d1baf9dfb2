// Taking the plane's handles away from the manipulators and destroying the manipulators.
#include "NUV3DManipulator.h"
#include "NUVRep.h"
#include "NUVSiLaSectionEditor.h"

void NUVSiLaSectionEditor::DetachPlaneRepFromManipulators() {
  // Exactly what the attach gave, whatever the plane's style or cut mode became since.
  std::vector<std::pair<int, NUVRep*>> attached;
  attached.swap(_Attached);
  for (auto& [i, child] : attached) {
    if (NUV3DManipulator* m = _Manips[size_t(i)]) m->RemoveRepToManipulate(child);
    child->Release();
  }
}

void NUVSiLaSectionEditor::DestroyManipulators() {
  DetachPlaneRepFromManipulators();
  EndViewerUpdate();
  EndDragAnnotation();
  for (int i = 0; i < kManips; ++i) {
    NUV3DManipulator* m = _Manips[size_t(i)];
    for (NUVCallback id : _ManipCBs[size_t(i)])
      if (m) m->GetCallbackManager()->RemoveCallback(id);
    _ManipCBs[size_t(i)].clear();
    if (!m) continue;
    _Manips[size_t(i)] = nullptr;
    m->Destroy();  // hands the editor's reference over
  }
  DropWorkMode();
}
