/*
 * Reads and places the section plane for the host by querying the extended object anew on each
 * call, so no position or sphere is cached here. Where the plane, its representation or its
 * position is missing, the outputs keep the values the caller passed in.
 */
#include "NUVSiLaSectionPlane_Manipulable.h"

#include <memory>

#include "NUV3DBoundingSphere.h"
#include "NUVISiSectionPlane.h"
#include "NUVRep.h"

NUVOrvImplementClass(NUVSiLaSectionPlane_Manipulable, TransientExtension, NUVISiManipulable,
                     "SECTIONPLANE");
NUVOrvBOARow(NUVISiManipulable, NUVSiLaSectionPlane_Manipulable);

void NUVSiLaSectionPlane_Manipulable::GetBoundingSphere(double centre[3], double& radius) {
  NUVISiSectionPlane_var plane(GetImpl());
  NUVRep* rep = plane ? plane->GetRep() : nullptr;
  if (!rep || !centre) return;
  const NUV3DBoundingSphere& sphere = rep->GetBoundingElement();
  centre[0] = sphere.GetCenter().x, centre[1] = sphere.GetCenter().y;
  centre[2] = sphere.GetCenter().z;
  radius = sphere.GetRadius();
}

NUVI3DGeoVisu_var NUVSiLaSectionPlane_Manipulable::GetGeoVisu(int which) {
  if (which != 0) return nullptr;
  return NUVI3DGeoVisu_var(GetImpl());
}

NUVMathAxis NUVSiLaSectionPlane_Manipulable::GetPosition(NUVMathAxis& out) {
  NUVISiSectionPlane_var plane(GetImpl());
  // The axis handed over by the plane is owned here and freed on return; the caller gets copies of
  // its value, in out and as the result.
  std::unique_ptr<NUVMathAxis> position(plane ? plane->GetPosition() : nullptr);
  if (position) out = *position;
  return out;
}

HRESULT NUVSiLaSectionPlane_Manipulable::SetPosition(const NUVMathAxis& axis) {
  if (NUVISiSectionPlane_var plane{GetImpl()}) plane->SetPosition(axis, 1);
  return S_OK;
}
