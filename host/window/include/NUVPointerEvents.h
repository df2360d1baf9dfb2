// The user's pointer in a viewer: moves and clicks at a screen position (pixels, y upward from
// the bottom-left corner, as NUVViewer::Pick takes them) with the modifier flags of the device
// (NUVDeviceEvent::kShift, kControl).
//
// Each action makes the viewer the current one, sets its mouse position and picks the nearest
// representation there (NUVViewer::GetCurrentPath holds it). When the pick goes through what a
// manipulator laid on a path shows (NUVAddManipulatorOnPath), the manipulator nearest the leaf
// receives the action: a move sends NUVPreactivate first when the pointer comes from elsewhere,
// then NUVMove; a click sends NUVActivate. The manipulator the pointer leaves gets
// NUVEndPreactivate. Each notification carries the pick path and the modifiers.
#pragma once

#include "NUVMath2DCoordinates.h"

class NUVViewer;
class NUVManipulator;

// 1 when a manipulator laid on a path received the action, 0 when none did (nothing hit, or
// nothing with a manipulator), -1 without viewer.
int NUVPointerMove(NUVViewer* viewer, const NUVMathPoint2D& position, int modifiers = 0);
int NUVPointerClick(NUVViewer* viewer, const NUVMathPoint2D& position, int modifiers = 0);

// The manipulator the pointer is over (laid on a path), or null. No reference added.
NUVManipulator* NUVGetPreactivatedManipulator();
