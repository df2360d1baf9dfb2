// 3D representation of the section-plane container: a bag of the representations of the members
// that are shown in the scene (planes, results, and other types by the rules of BuildRep).
#pragma once

#include "NUVIVisu.h"
#include "NUVOrvRegistration.h"

class NUVSiLaSectionCont_3DGeoVisu : public NUVExtIVisu {
  // clang-format off
  NUVOrvDeclareClass
  // clang-format on
 public:
  NUVSiLaSectionCont_3DGeoVisu() = default;
  // A new bag (the caller's reference), null when the object is not a container. Left out:
  // "INTERFERENCE", "DIMENSION", "DISTANCE_RESULT", "NUVCameraFeat", "NUV3DMarker"; "MEASURE"
  // and other types whose name holds "RESULT" (but "SECTION_RESULT") only without father;
  // "SHUTTLE" when it references a shuttle.
  NUVRep* BuildRep() override;
  // NUVSiLaModifySectionCont adds the representations of its planes and results to the current
  // bag; a show change goes to every drawable member and to the container's graphic properties.
  int ModifyRep(NUVBaseUnknown* notification) override;
  int PropagateAttribut() override { return 0; }

 protected:
  ~NUVSiLaSectionCont_3DGeoVisu() override = default;
};
