// A user's drag of one of the editor's manipulators, as the runtime's journal replays it: the
// pointer comes over the handle, presses on it, moves in steps and releases it, the 3D view
// redrawn after each move as it is in a session.
#include <cstring>
#include <memory>

#include "NUV3DManipulator.h"
#include "NUVSiLaClipEntries.h"
#include "NUVSiLaSectionCommand.h"
#include "NUVSiLaSectionEditor.h"
#include "NUVViewer.h"

NUVMathPoint NUVSiLaSectionEditor::HandlePoint(int manip) const {
  std::unique_ptr<NUVMathAxis> a(_Plane ? _Plane->GetPosition() : nullptr);
  if (!a) return NUVMathPoint(0, 0, 0);
  const NUVMathPoint o = a->GetOrigin();
  if (manip == kThickness) return o + a->GetThirdDirection() * _Plane->GetThickness();
  if (manip < kBackX || manip > kFrontY) return o;
  // The middle of the dragged edge: half the extent along the face's direction.
  const bool alongU = manip == kBackX || manip == kFrontX;
  const bool height = alongU != nuv_orv::SwapHeightWidthOn();
  const double half = (height ? _Plane->GetHeight() : _Plane->GetWidth()) / 2;
  const NUVMathVector d = alongU ? a->GetFirstDirection() : a->GetSecondDirection();
  const bool front = manip == kFrontX || manip == kFrontY;
  return o + d * (front ? half : -half);
}

int NUVSiLaSectionEditor::DragManipulator(const char* name, const NUVMathVector& move,
                                          double degrees, int rotation, int steps) {
  int manip = -1;
  for (int i = 0; name && i < kManips; ++i)
    if (std::strcmp(ManipName(i), name) == 0) manip = i;
  // Kept alive across the drag: a handler may end the editing and destroy it.
  NUVVar<NUV3DManipulator> m(GetManipulator(manip));
  if (!m) return 2;
  const bool turns = manip == kRotX || manip == kRotY || manip == kRotZ;
  if (steps < 1 || turns != (rotation != 0)) return 2;
  if (FAILED(m->Preactivate()) || m->BeginDrag(HandlePoint(manip)) != S_OK) return 1;
  AddRef();  // the drag may end the editing; the editor stays readable until it returns
  int rc = 0;
  for (int i = 0; i < steps && rc == 0; ++i) {
    const HRESULT hr = turns ? m->RotateBy(degrees / steps) : m->DragBy(move * (1.0 / steps));
    if (hr != S_OK) rc = 1;
    if (NUV3DViewer* viewer = GetViewer3D()) viewer->Draw();
  }
  if (m->IsDragging() && m->EndDrag() != S_OK) rc = 1;
  Release();
  return rc;
}

// For the runtime's journal: drags the manipulator called name of the running section command's
// editor by move (three numbers, a displacement) or, with rotation 1, by move[0] degrees, in
// steps moves. 0 done, 1 the drag was refused, 2 no manipulator of that name (or the wrong kind of
// motion for it), 3 no section editor is open.
extern "C" int NUVOrvSectionEditorDrag(const char* name, const double* move, int rotation,
                                       int steps) {
  NUVSiLaSectionCommand* command = NUVSiLaSectionCommand::GetRunning();
  NUVSiLaSectionEditor* editor = command ? command->GetEditor() : nullptr;
  if (!editor) return 3;
  if (!move) return 2;
  return editor->DragManipulator(name, NUVMathVector(move[0], move[1], move[2]), move[0], rotation,
                                 steps);
}
