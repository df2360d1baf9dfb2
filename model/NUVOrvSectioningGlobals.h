// Process-wide objects of the module, made at load.
#pragma once

#include "NUVISiSectionPlane.h"
#include "NUVISiSectionResult.h"

// The plane and the result that the running section command works on (null when none).
extern NUVISiSectionPlane_var CurrentSectionPlane;
extern NUVISiSectionResult_var CurrentSectionResult;
// 1 when the section editor builds its older dialog design (from the environment, at load).
extern int OldEditorDesign;

// The editor-design flag as the environment gives it: only whether a variable is defined counts.
int NUVOrvComputeOldEditorDesign();

// 0 from the moment a section-plane container is initialised (a document opened or created)
// until the application's next idle moment, then 1. Product changes do not mark manual results
// out of date while it is 0.
extern int NUVOrvFirstIdleFlag;
