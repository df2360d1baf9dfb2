#include "NUVOrvSectioningGlobals.h"

#include "NUVSession.h"
#include "NUVSystem.h"

int NUVOrvComputeOldEditorDesign() {
  if (!NUVGetEnv("ORV_ErgoR10") && !NUVGetEnv("QEM_TRV_TMP")) return 0;
  return NUVGetEnv("ORV_ErgoR11") ? 0 : 1;
}

// Construction order fixes the destruction order at unload: the two SIMUTRACE channels first,
// then the result, the plane, and the module's own trace channel last.
static NUVTrace NUVOE0SECPLTrace("NUVOE0SECPLTrace", "Traces for module NUVOrvSectioning", 1,
                                 "STDERR", 1024);
NUVISiSectionPlane_var CurrentSectionPlane;
NUVISiSectionResult_var CurrentSectionResult;
int OldEditorDesign = NUVOrvComputeOldEditorDesign();
static NUVTrace SIMUTRACE1("SIMUTRACE1", "Traces activated at all time", 1, "STDOUT", 1024);
static NUVTrace SIMUTRACE2("SIMUTRACE2", "Traces are unactivated and on the STDERR", 0, "STDERR",
                           1024);

namespace {
// Before the session unloads a module it closes the documents and destroys every extension: the
// plane and result the two pointers hold are extensions, so the pointers let go first (the
// session runs the hooks registered last first, and this one is registered at load).
struct ReleaseBeforeUnload {
  ReleaseBeforeUnload()
      : id(NUVSession::Get().AddBeforeUnloadHook([] {
          CurrentSectionResult = nullptr;
          CurrentSectionPlane = nullptr;
        })) {}
  ~ReleaseBeforeUnload() { NUVSession::Get().RemoveBeforeUnloadHook(id); }
  int id;
};
const ReleaseBeforeUnload releaseBeforeUnload;
}  // namespace
